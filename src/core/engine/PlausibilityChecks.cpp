// Inputs that calculate but that a surveyor rarely means: negative areas, rates and
// yields, loans lending more than the spending, manual payments that lose part of a
// cost, nameless objects, figures beyond any real scheme. They are warned about, never
// refused: a negative cost may be modelled on purpose.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenUnit.h"
#include "finance/QuenLoan.h"
#include "foundation/NumberFormat.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

// Beyond this no money figure or area of a real scheme goes.
constexpr double LargestPlausibleFigure = 1e12;
// Manual shares are kept in millionths: a sum within half of one is whole.
constexpr double ShareTolerance = 0.5e-6;

// The object's name, or its kind and position when it has none.
std::string Label(const std::string& name, const std::string& kind, int index) {
    return name.empty() ? kind + " " + std::to_string(index + 1) : name;
}

std::string Money(double value) { return FormatCurrency(value); }
std::string Number(double value) { return FloatToStrGeneral(value); }
std::string Rate(double fraction) { return FloatToStrGeneral(fraction * 100) + "%"; }

// A sum of shares in percent with two decimals, more where two would read as whole.
std::string SharePercent(double fraction) {
    std::string text;
    for (int decimals = 2; decimals <= 4; ++decimals) {
        text = FormatFixed(fraction * 100, decimals);
        if (text != FormatFixed(100, decimals)) break;
    }
    return text + "%";
}

class TFindings {
public:
    void Add(const std::string& object, const std::string& finding) { FList.push_back(object + ": " + finding); }

    void Large(const std::string& object, const std::string& caption, double value, bool money) {
        if (std::fabs(value) > LargestPlausibleFigure)
            Add(object, "the " + caption + " of " + (money ? Money(value) : Number(value)) +
                            " is beyond any real scheme (over " + FormatFloat("#,##0", LargestPlausibleFigure) + ")");
    }

    void Empty(const std::string& object, const std::string& caption, const std::string& value) {
        if (value.empty()) Add(object, "the " + caption + " is empty");
    }

    std::vector<std::string> Take() { return std::move(FList); }

private:
    std::vector<std::string> FList;
};

void CheckUnit(const TQuenUnit& unit, int index, TFindings& f) {
    const std::string name = Label(unit.UnitNameDev(), "Unit", index);
    f.Empty(name, "Name", unit.UnitNameDev());
    if (unit.GrossArea() < 0 || (unit.GrossArea() == 0 && unit.BuildRate() != 0))
        f.Add(name, "the Gross Area is " + Number(unit.GrossArea()) + " with a Build Rate of " + Money(unit.BuildRate()));
    if (unit.BuildRate() < 0) f.Add(name, "the Build Rate is negative (" + Money(unit.BuildRate()) + ")");
    if (unit.CapitalisedValuation() && unit.ValuationYield() <= 0)
        f.Add(name, "the Yield is " + Rate(unit.ValuationYield()) + ": a capitalised rent needs a yield above 0");
    f.Large(name, "Gross Area", unit.GrossArea(), false);
    f.Large(name, "Net Area", unit.NetArea(), false);
    f.Large(name, "Build Rate", unit.BuildRate(), true);
    f.Large(name, "build Total", unit.BuildTotal(), true);
    f.Large(name, "ground rent", unit.GroundRentAmount(), true);

    const TQuenUnitSalesManager& sales = unit.UnitSalesManager();
    if (sales.NumberOfSales() == 0) f.Add(name, "there is no sale line, so the unit is worth nothing");
    for (int i = 0; i < sales.NumberOfSales(); ++i) {
        const TQuenUnitSale& line = sales.GetUnitSale(i);
        const std::string lineName = name + ", sale line " + std::to_string(i + 1);
        // A line of no area and no rate is a blank one; a rate on no area is lost.
        const bool perUnit = line.AdvancedView() && !line.ParentUnitCapitalised();
        if (line.SquareArea() < 0 || (line.SquareArea() == 0 && line.Rate() != 0 && !perUnit))
            f.Add(lineName, "the Area is " + Number(line.SquareArea()) + " with a rate of " + Money(line.Rate()));
        f.Large(lineName, "Area", line.SquareArea(), false);
        f.Large(lineName, unit.CapitalisedValuation() ? "ERV" : "Value", line.Rate(), true);
        f.Large(lineName, "Value / Unit", line.ValuePerUnit(), true);
    }
}

// What a manual allocation leaves unpaid, or pays beyond the whole.
std::string AllocationFinding(const TQuenCost& cost, double share, double paid) {
    const std::string verb = cost.RevenueItem() ? "received" : "paid";
    std::string text = "manual payments add up to " + SharePercent(share) + ", so ";
    // A fixed sum for the scheme is the whole itself; otherwise the whole is what the
    // ledger holds for the cost divided by the share that reached it.
    double whole = 0;
    if (cost.Basis() == btManualGlobal)
        whole = std::fabs(cost.Amount());
    else if (share != 0 && paid != 0)
        whole = std::fabs(paid / share);
    if (whole == 0) {
        const double rest = std::fabs(1 - share);
        return text + FormatFixed(rest * 100, 2) + "%" + (share < 1 ? " of the cost is never " + verb : " more than the cost is " + verb);
    }
    const std::string gap = Money(std::fabs(1 - share) * whole);
    return text + gap + (share < 1 ? " of " + Money(whole) + " is never " + verb : " more than " + Money(whole) + " is " + verb);
}

void CheckCost(const TQuenScheme& scheme, const TQuenCost& cost, const std::string& groupName, int index,
               TFindings& f) {
    const std::string name = cost.CostName().empty() ? groupName + ", cost " + std::to_string(index + 1)
                                                     : cost.CostName();
    f.Empty(name, "Name", cost.CostName());
    if (cost.IsFixedAmount()) f.Large(name, "Amount", cost.Amount(), true);
    if (!cost.IsManuallyAllocated()) return;
    double share = 0;
    for (int i = 0; i < cost.NumberOfMonthPercentages(); ++i) share += cost.GetMonthPercentage(i).Percentage;
    if (std::fabs(share - 1) <= ShareTolerance) return;
    f.Add(name, AllocationFinding(cost, share, scheme.Cashflow().GetTotalForObject(&cost)));
}

// The share of a month's spending of one kind that a debt loan lends.
struct TLoanCategory {
    const char* Caption;
    bool (TQuenLoan::*Linked)() const;
    double (TQuenLoan::*Share)() const;
};
constexpr TLoanCategory LoanCategories[] = {
    {"Build Costs", &TQuenLoan::LinkToBuildCosts, &TQuenLoan::PercentageOfBuildCosts},
    {"Additional Build", &TQuenLoan::LinkToAdditionalBuildCosts, &TQuenLoan::PercentageOfAdditionalBuildCosts},
    {"Site Purchase", &TQuenLoan::LinkToSitePurchase, &TQuenLoan::PercentageOfSitePurchase},
    {"Site Costs", &TQuenLoan::LinkToSiteCosts, &TQuenLoan::PercentageOfSiteCosts},
    {"Build & Additional", &TQuenLoan::LinkToBuildAndAdditionalCosts,
     &TQuenLoan::PercentageOfBuildAndAdditionalCosts},
    {"Misc.Costs", &TQuenLoan::LinkToMiscCosts, &TQuenLoan::PercentageOfMiscCosts},
};

double ShareOf(const TQuenLoan& loan, const TLoanCategory& category) {
    if (!loan.SplitDebtRatio()) return loan.DebtRatio();
    return (loan.*category.Linked)() ? (loan.*category.Share)() : 0;
}

struct TDebtLoan {
    const TQuenLoan* Loan;
    std::string Name;
    // The months in which it draws: not its final month.
    int FirstDraw;
    int LastDraw;
};

// Debt loans drawing in the same month lend the sum of their shares of its spending.
void CheckDebtRatios(const std::vector<TDebtLoan>& debts, TFindings& f) {
    const bool split = std::any_of(debts.begin(), debts.end(), [](const TDebtLoan& d) { return d.Loan->SplitDebtRatio(); });
    for (const TLoanCategory& category : LoanCategories) {
        double worst = 0;
        std::vector<std::string> lenders;
        // The largest sum of overlapping months is reached at one of their first months.
        for (const TDebtLoan& at : debts) {
            double total = 0;
            std::vector<std::string> names;
            for (const TDebtLoan& d : debts) {
                const double share = ShareOf(*d.Loan, category);
                if (share == 0 || d.FirstDraw > at.FirstDraw || d.LastDraw < at.FirstDraw) continue;
                total += share;
                names.push_back(d.Name);
            }
            if (total > worst) {
                worst = total;
                lenders = std::move(names);
            }
        }
        // One loan over the whole is named by its own finding.
        if (worst <= 1 || lenders.size() < 2) {
            if (!split) break;
            continue;
        }
        std::string list;
        for (std::size_t i = 0; i < lenders.size(); ++i)
            list += (i == 0 ? "" : i + 1 == lenders.size() ? " and " : ", ") + lenders[i];
        f.Add("Loans", "the Debt % of " + list + " add up to " + SharePercent(worst) + " of the " +
                           (split ? std::string(category.Caption) : std::string("spending")) +
                           " in the same months, more than there is to fund");
        if (!split) break;
    }
}

void CheckLoans(const TQuenScheme& scheme, TFindings& f) {
    const TQuenLoanManager& loans = scheme.LoanManager();
    const int lastMonth = scheme.TotalNumberOfMonths();
    std::vector<TDebtLoan> debts;
    for (int i = 0; i < loans.NumberOfLoans(); ++i) {
        const TQuenLoan& loan = *loans.GetLoan(i);
        const std::string name = Label(loan.LenderName(), "Loan", i);
        f.Empty(name, "Lender/Name", loan.LenderName());
        if (loan.InterestRate() < 0) f.Add(name, "the Interest Rate is negative (" + Rate(loan.InterestRate()) + ")");
        f.Large(name, "Loan Cap", loan.MaximumBalance(), true);
        f.Large(name, "arrangement fee", loan.ArrangementFeeAmount(), true);
        if (loan.EquityLoan()) continue;
        if (!loan.SplitDebtRatio() && loan.DebtRatio() > 1)
            f.Add(name, "the Debt % is " + SharePercent(loan.DebtRatio()) + ", more than the spending it funds");
        if (loan.SplitDebtRatio())
            for (const TLoanCategory& category : LoanCategories)
                if ((loan.*category.Linked)() && (loan.*category.Share)() > 1)
                    f.Add(name, "the " + std::string(category.Caption) + " share is " +
                                    SharePercent((loan.*category.Share)()) + ", more than the spending it funds");
        if (loan.RepayOverDevelopmentPeriod())
            debts.push_back({&loan, name, 1, lastMonth - 1});
        else
            debts.push_back({&loan, name, loan.LoanStartMonth(), loan.LoanEndMonth() - 1});
    }
    CheckDebtRatios(debts, f);
}

}  // namespace

std::vector<std::string> TQuenScheme::CheckPlausibility() const {
    TFindings f;
    f.Large("Scheme", "site value", FSiteValue, true);
    for (int i = 0; i < FUnitManager->NumberOfUnits(); ++i) CheckUnit(FUnitManager->GetUnit(i), i, f);
    for (int g = 0; g < FCostGroupManager->NumberOfCostGroups(); ++g) {
        const TQuenCostGroup& group = *FCostGroupManager->GetCostGroup(g);
        const std::string groupName = Label(group.GroupName(), "Cost group", g);
        f.Empty(groupName, "Group Name", group.GroupName());
        for (int c = 0; c < group.NumberOfCosts(); ++c) CheckCost(*this, *group.GetCost(c), groupName, c, f);
    }
    CheckLoans(*this, f);
    return f.Take();
}

}  // namespace quentiva
