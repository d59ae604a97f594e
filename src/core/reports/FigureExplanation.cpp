/*
 * Explains an appraisal figure as a tree of parts that shows how it was reached. ExplainFigure
 * looks the figure up by key, checks the month, takes the first entry of FigureKinds whose Takes
 * function accepts the key, and calls that kind's Explain function with a TExplaining that bundles
 * the scheme, the figures, the key, the month, any recorded site-value searches and the
 * explanation being filled. Ledger totals are rebuilt from the cashflow's entries grouped by
 * source. Unit values are recomputed step by step from the unit's inputs, sums and ratios are
 * built from other figures, the site value comes from the solver's search trials, and IRR, NPV and
 * DCF come from the monthly flows. MatchFigure and NearestFigures resolve a typed name by
 * comparing folded keys and captions, and PartsAddUp checks the nodes that are marked as adding
 * up.
 */
#include "reports/FigureExplanation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenCostGroupManager.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "components/QuenUnitSale.h"
#include "components/ZEBValuationsLib.h"
#include "engine/Returns.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "ledger/QuenCashflow.h"
#include "reports/dmQuenReporter.h"

namespace quentiva {

namespace {

using enum TFigureUnit;

// Two decimals with thousands separators. The three sections are the positive, negative and zero
// formats, so zero prints as "0.00".
std::string Money(double value) { return FormatFloat("#,##0.00;-#,##0.00;0.00", value); }
// Takes a fraction and formats it multiplied by 100, so a yield held as 0.05 is printed as a
// percentage with three decimals.
std::string Percent(double fraction) { return FormatFloat("0.000%", fraction * 100); }
// At most six decimals, with the optional digits dropped when they are zero. Used for factors and
// counts that are not money.
std::string Plain(double value) { return FormatFloat("#,##0.######", value); }

// Lower case letters and digits only: how names are compared.
std::string Folded(std::string_view text) {
    std::string out;
    for (unsigned char c : text)
        if (std::isalnum(c) || c >= 0x80) out += static_cast<char>(std::tolower(c));
    return out;
}

// Levenshtein distance kept in a single row. Before row[j] is overwritten, `diagonal` holds the
// previous row's value at j - 1. For example, "npv" against "nvp" gives 2.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Drops a leading "results." or "totals.". The prefix is compared after folding, so case and the
// dot are ignored. A name that is only the prefix is kept whole, because the size must be strictly
// larger.
std::string_view WithoutSection(std::string_view name) {
    for (std::string_view prefix : {"results.", "totals."})
        if (name.size() > prefix.size() && Folded(name.substr(0, prefix.size())) == Folded(prefix))
            return name.substr(prefix.size());
    return name;
}

// Figures no explanation opens: inputs taken as they are and a peak.
bool IsExplainable(const TAppraisalFigure& figure) {
    // Both inputs are matched by exact key.
    static const std::set<std::string, std::less<>> inputs = {"DCFRate", "TotalNumberOfMonths"};
    if (inputs.count(figure.Key) != 0) return false;
    const auto ends = [&figure](std::string_view tail) {
        return figure.Key.size() > tail.size() && figure.Key.compare(figure.Key.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Any "loans.NAME.MaxLoanBorrowed" key is excluded. The suffix test needs the key to be longer
    // than the tail, so a bare ".MaxLoanBorrowed" does not count.
    return !(figure.Key.rfind("loans.", 0) == 0 && ends(".MaxLoanBorrowed"));
}

// ---------------------------------------------------------------- the ledger

// What each source of an entry is called in an explanation.
class TSourceNames {
public:
    // Keys are the payment sources as pointers. The scheme itself is the source of the site's
    // entries, and every unit, cost and loan is keyed by its own object. Unit and loan labels take
    // the unique names at the same index as the manager's list.
    explicit TSourceNames(const TQuenScheme& scheme) {
        FNames[static_cast<TPaymentSource>(&scheme)] = "Site";
        const auto units = UniqueUnitNames(scheme);
        for (int i = 0; i < scheme.UnitManager().NumberOfUnits(); ++i)
            FNames[static_cast<TPaymentSource>(&scheme.UnitManager().GetUnit(i))] =
                "Unit: " + units[static_cast<std::size_t>(i)];
        const TQuenCostGroupManager& groups = scheme.CostGroupManager();
        for (int g = 0; g < groups.NumberOfCostGroups(); ++g) {
            const TQuenCostGroup* group = groups.GetCostGroup(g);
            for (int c = 0; c < group->NumberOfCosts(); ++c) {
                const TQuenCost* cost = group->GetCost(c);
                FNames[static_cast<TPaymentSource>(cost)] = "Cost: " + group->GroupName() + " / " + cost->CostName();
            }
        }
        const auto loans = UniqueLoanNames(scheme);
        for (int i = 0; i < scheme.LoanManager().NumberOfLoans(); ++i) {
            const TQuenLoan* loan = scheme.LoanManager().GetLoan(i);
            FNames[static_cast<TPaymentSource>(loan)] =
                (loan->EquityLoan() ? "Equity: " : "Loan: ") + loans[static_cast<std::size_t>(i)];
        }
    }
    // A source that none of the scheme's objects registered is labelled "Other" rather than
    // failing.
    std::string Name(TPaymentSource source) const {
        const auto it = FNames.find(source);
        return it != FNames.end() ? it->second : std::string("Other");
    }

private:
    std::map<TPaymentSource, std::string> FNames;
};

// Which entries a ledger total takes, and the total of one month as the ledger gives it.
struct TLedgerSelection {
    // Filters the entries that go into the tree. MonthTotal gives one month's figure as the ledger
    // totals it, and is used only when a single month is explained.
    std::function<bool(const TQuenCashflowPayment&)> Takes;
    std::function<double(const TQuenPaymentCollectionPeriod&)> MonthTotal;
    // -1 for totals shown as positive costs.
    double Sign = 1;
};

// A list of payment types. cptAll takes every entry except equity principal. MonthTotal adds the
// ledger's own per-type month totals in list order.
TLedgerSelection OfTypes(std::vector<TCashflowPaymentType> types) {
    TLedgerSelection s;
    s.Takes = [types](const TQuenCashflowPayment& p) {
        for (TCashflowPaymentType t : types) {
            if (t == cptAll && p.PaymentType() != cptEquityPrincipal) return true;
            if (t == p.PaymentType()) return true;
        }
        return false;
    };
    s.MonthTotal = [types](const TQuenPaymentCollectionPeriod& period) {
        double total = 0;
        for (TCashflowPaymentType t : types) total += period.GetTotalForMonth(t);
        return total;
    };
    return s;
}

// Entries grouped by source (in the order the sources first occur), each with its month.
TExplanationNode LedgerTree(const TQuenScheme& scheme, const TLedgerSelection& selection, int month) {
    const TSourceNames names(scheme);
    const TQuenCashflow& ledger = scheme.Cashflow();
    TExplanationNode root;
    root.PartsAddUp = true;
    // Holds an index into root.Parts rather than a pointer, because push_back may reallocate and a
    // pointer would then dangle.
    std::map<TPaymentSource, std::size_t> groupOf;
    auto take = [&](const TQuenUnitPaymentCollection& collection, const TQuenUnit* unit) {
        for (const TQuenCashflowPayment& p : collection.Payments()) {
            if (!selection.Takes(p)) continue;
            auto [it, added] = groupOf.try_emplace(p.Source(), root.Parts.size());
            if (added) {
                TExplanationNode group;
                group.Caption = names.Name(p.Source());
                group.PartsAddUp = true;
                root.Parts.push_back(std::move(group));
            }
            TExplanationNode& group = root.Parts[it->second];
            TExplanationNode entry;
            entry.Caption = p.Description();
            // An entry inside a unit's collection whose source is not that unit (for example a
            // cost tied to the unit) gets the unit's label in parentheses, so the user can tell
            // which unit it came from.
            if (unit != nullptr && static_cast<TPaymentSource>(unit) != p.Source())
                entry.Caption += " (" + names.Name(static_cast<TPaymentSource>(unit)) + ")";
            // With Sign -1, negative ledger costs appear as positive amounts. The group total adds
            // the signed amounts.
            entry.Amount = selection.Sign * p.Amount();
            entry.Month = p.Month();
            group.Amount += entry.Amount;
            group.Parts.push_back(std::move(entry));
        }
    };
    // Month 0 means the whole ledger, months 1 to NumberOfPaymentCollections(). Any other month
    // covers just that one.
    const int first = month > 0 ? month : 1;
    const int last = month > 0 ? month : ledger.NumberOfPaymentCollections();
    for (int m = first; m <= last; ++m) {
        const TQuenPaymentCollectionPeriod* period = ledger.GetPaymentCollectionForMonth(m);
        if (period == nullptr) continue;
        // The period's own entries come before its units' collections, so sources are grouped in
        // that order of first occurrence.
        take(*period, nullptr);
        for (int u = 0; u < period->NumberOfUnitPaymentCollections(); ++u) {
            const TQuenUnitPaymentCollection& collection = period->GetUnitPaymentCollection(u);
            take(collection, collection.Source());
        }
    }
    return root;
}

// Tried in order: a raw payment type name, then the combined names, then the build fees, then each
// loan's "loans.NAME.TotalInterest". No match returns nullopt, which is how TakesLedgerTotal
// rejects a key.
std::optional<TLedgerSelection> LedgerSelectionOf(const TQuenScheme& scheme, const std::string& key) {
    for (int type = 0; type < CashflowPaymentTypeCount; ++type)
        if (key == CashflowPaymentTypeNames[static_cast<std::size_t>(type)])
            return OfTypes({static_cast<TCashflowPaymentType>(type)});
    if (key == "FinanceCosts") return OfTypes({cptDebtInterest, cptEquityInterest});
    if (key == "TotalDevelopmentCosts")
        // The types GetTotalDevelopmentCosts adds, in its order.
        return OfTypes({cptBuild, cptAdditionalBuildCosts, cptDebtInterest, cptSaleCosts, cptSiteCosts,
                        cptInitialPurchase, cptManualCostsGlobal, cptEquityInterest, cptPreSaleRentCosts,
                        cptBuildAndAdditionalCosts, cptPreSaleRentReceived, cptMiscCosts});
    // The build fees are the costs of the group named TdmdQuenReporter::FeesGroupName. Without
    // that group the key is not a ledger total at all.
    if (key == "BuildFees") {
        const TQuenCostGroup* fees = scheme.CostGroupManager().GetCostGroupByName(TdmdQuenReporter::FeesGroupName);
        if (fees == nullptr) return std::nullopt;
        std::vector<TPaymentSource> costs;
        for (int c = 0; c < fees->NumberOfCosts(); ++c) costs.push_back(static_cast<TPaymentSource>(fees->GetCost(c)));
        TLedgerSelection s;
        s.Takes = [costs](const TQuenCashflowPayment& p) {
            return std::find(costs.begin(), costs.end(), p.Source()) != costs.end();
        };
        s.MonthTotal = [costs](const TQuenPaymentCollectionPeriod& period) {
            double total = 0;
            // Subtracting each cost's month total turns the ledger's negative costs positive,
            // which matches Sign -1 on the entries.
            for (TPaymentSource c : costs) total -= period.GetTotalForMonthForObject(c);
            return total;
        };
        s.Sign = -1;
        return s;
    }
    // A loan's interest is cptEquityInterest for an equity loan and cptDebtInterest otherwise. The
    // selection takes only that loan's entries of that type.
    const auto loans = UniqueLoanNames(scheme);
    for (int i = 0; i < scheme.LoanManager().NumberOfLoans(); ++i) {
        if (key != "loans." + loans[static_cast<std::size_t>(i)] + ".TotalInterest") continue;
        const TQuenLoan* loan = scheme.LoanManager().GetLoan(i);
        const TPaymentSource source = static_cast<TPaymentSource>(loan);
        const TCashflowPaymentType interest = loan->EquityLoan() ? cptEquityInterest : cptDebtInterest;
        TLedgerSelection s;
        s.Takes = [source, interest](const TQuenCashflowPayment& p) {
            return p.Source() == source && p.PaymentType() == interest;
        };
        s.MonthTotal = [source, interest](const TQuenPaymentCollectionPeriod& period) {
            return -period.GetTotalForMonthForObject(source, interest);
        };
        s.Sign = -1;
        return s;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- valuations

TExplanationNode Leaf(std::string caption, double amount, TFigureUnit unit, std::string detail = {}) {
    TExplanationNode n;
    n.Caption = std::move(caption);
    n.Amount = amount;
    n.Unit = unit;
    n.Detail = std::move(detail);
    return n;
}

// One part per sale line, numbered from 1 when the line has no description. The amount is the
// manager's TotalERV, and PartsAddUp compares it with the sum of the lines' values.
TExplanationNode RentNode(const TQuenUnit& unit) {
    TExplanationNode rent = Leaf("Rent (estimated rental value of the sale lines)", 0, fuMoney);
    rent.PartsAddUp = true;
    const TQuenUnitSalesManager& sales = unit.UnitSalesManager();
    for (int i = 0; i < sales.NumberOfSales(); ++i) {
        const TQuenUnitSale& line = sales.GetUnitSale(i);
        rent.Parts.push_back(Leaf(line.Description().empty() ? "Sale line " + std::to_string(i + 1) : line.Description(),
                                  line.TotalERV(), fuMoney));
    }
    rent.Amount = sales.TotalERV();
    return rent;
}

// Any basis outside the three cases yields an empty text.
std::string_view BasisText(TDevValuationType basis) {
    switch (basis) {
        case dtAnnuallyInArrears: return "annually in arrears";
        case dtQuarterlyInAdvance: return "quarterly in advance";
        case dtMonthlyInAdvance: return "monthly in advance";
    }
    return "";
}

// The amount is always the unit's own RentFreeAmount. The detail only describes how it arises:
// none when the unit is let before sale or not valued on its rent, otherwise rent x months / 12,
// optionally discounted.
TExplanationNode RentFreeNode(const TQuenUnit& unit) {
    const double amount = unit.RentFreeAmount();
    std::string detail;
    if (unit.LetPriorToSale() || !unit.CapitalisedValuation())
        detail = "none: the unit is let before sale or not valued on its rent";
    else {
        detail = "rent " + Money(unit.UnitSalesManager().TotalERV()) + " x " + std::to_string(unit.RentFreePeriod()) +
                 " months / 12";
        if (unit.RentFreeUsesPV())
            detail += ", discounted at the valuation yield " + Percent(unit.ValuationYield()) +
                      " from the sale start (month " + std::to_string(unit.SalesStartMonth()) + ")";
    }
    return Leaf("Rent-free deduction", amount, fuMoney, detail);
}

// A unit's gross value, step by step as the unit computes it.
TExplanationNode GrossValueNode(const TQuenUnit& unit, const std::string& name) {
    TExplanationNode node = Leaf(name + ": gross value", 0, fuMoney);
    const TQuenInflation inflation = unit.InflationFields();
    const TExplanationNode rent = RentNode(unit);
    node.Parts.push_back(rent);
    // Non-capitalised: the sale lines' total, times the inflation factor to the sale start when
    // qniNonCapitalisedSales is among the unit's inflation fields.
    if (!unit.CapitalisedValuation()) {
        node.Detail = "the sale lines' total " + Money(rent.Amount);
        node.Amount = rent.Amount;
        if (inflation.Contains(qniNonCapitalisedSales)) {
            const double factor = InflationFactor(unit.SalesStartMonth(), unit.InflationRate());
            node.Parts.push_back(Leaf("Inflation to the sale start", factor, fuNumber));
            node.Detail += " x inflation " + Plain(factor);
            node.Amount *= factor;
        }
        node.Detail += " = " + Money(node.Amount);
        return node;
    }
    // E is the annual rent, less ground rent for a leasehold. The term n is the head lease's
    // remaining years for a leasehold and 999 years otherwise.
    double E = rent.Amount;
    double n = 999;
    if (unit.IsLeasehold()) {
        n = unit.HeadLeaseYearsRemaining();
        E -= unit.GroundRentAmount();
        node.Parts.push_back(Leaf("Ground rent", unit.GroundRentAmount(), fuMoney, "taken off the rent (leasehold)"));
    }
    const TDevValuationType basis = unit.ValuationBasis();
    // Annual in arrears uses the yield itself. The two in-advance bases use PeriodRate with the
    // argument shown.
    const double i = basis == dtAnnuallyInArrears    ? unit.ValuationYield()
                     : basis == dtQuarterlyInAdvance ? PeriodRate(2, unit.ValuationYield())
                                                     : PeriodRate(0, unit.ValuationYield());
    double capital = 0;
    double yp = 0;
    std::string arithmetic;
    switch (basis) {
        case dtAnnuallyInArrears:
            yp = YearsPurchase(i, n);
            capital = E * yp;
            arithmetic = Money(E) + " x " + Plain(yp);
            break;
        case dtQuarterlyInAdvance:
            yp = YearsPurchase(i, 4 * n);
            // In advance, the first quarter's rent is received at once. So the value is a
            // quarter's rent times the years' purchase over 4n quarters, plus one more quarter.
            // For example, E = 100,000 and yp = 20 give 25,000 x 20 + 25,000 = 525,000.
            capital = (E / 4) * yp + E / 4;
            arithmetic = "(" + Money(E) + " / 4) x " + Plain(yp) + " + " + Money(E) + " / 4";
            break;
        case dtMonthlyInAdvance:
            yp = YearsPurchase(i, 12 * n);
            capital = (E / 12) * yp + E / 12;
            arithmetic = "(" + Money(E) + " / 12) x " + Plain(yp) + " + " + Money(E) + " / 12";
            break;
    }
    node.Parts.push_back(Leaf("Valuation yield", unit.ValuationYield(), fuFraction, std::string(BasisText(basis))));
    node.Parts.push_back(Leaf("Years' purchase", yp, fuNumber,
                              "at " + Percent(i) + " a period over " + Plain(n) + " years"));
    node.Parts.push_back(Leaf("Capitalised rent", capital, fuMoney, arithmetic));
    const TExplanationNode rentFree = RentFreeNode(unit);
    node.Parts.push_back(rentFree);
    node.Detail = "capitalised rent " + Money(capital) + " - rent-free " + Money(rentFree.Amount);
    // The rent-free deduction is taken off before inflation, so the factor applies to the
    // difference and the detail is wrapped in parentheses.
    node.Amount = capital - rentFree.Amount;
    if (inflation.Contains(qniCapitalisedSales)) {
        const double factor = InflationFactor(unit.SalesStartMonth(), unit.InflationRate());
        node.Parts.push_back(Leaf("Inflation to the sale start", factor, fuNumber));
        node.Detail = "(" + node.Detail + ") x inflation " + Plain(factor);
        node.Amount *= factor;
    }
    node.Detail += " = " + Money(node.Amount);
    return node;
}

// The net value divides the gross value by one plus the purchaser's costs. For example, a gross
// value of 1,068,000 with costs of 0.068 gives 1,068,000 / 1.068 = 1,000,000.
TExplanationNode NetValueNode(const TQuenUnit& unit, const std::string& name) {
    TExplanationNode gross = GrossValueNode(unit, name);
    const double costs = unit.PurchasersCostsForValuation();
    TExplanationNode node = Leaf(name + ": net value", gross.Amount / (1 + costs), fuMoney);
    node.Detail = "gross value " + Money(gross.Amount) + " / (1 + purchaser's costs " + Percent(costs) + ") = " +
                  Money(node.Amount);
    node.Parts.push_back(std::move(gross));
    node.Parts.push_back(Leaf("Purchaser's costs", costs, fuFraction));
    return node;
}

// ---------------------------------------------------------------- other figures

TExplanationNode FigureLeaf(const std::vector<TAppraisalFigure>& figures, std::string_view key, double sign = 1) {
    const TAppraisalFigure* f = FindFigure(figures, key);
    if (f == nullptr) return Leaf(std::string(key), 0, fuMoney);
    return Leaf(f->Caption, sign * f->Value, f->Unit, "explain '" + f->Key + "' for its parts");
}

// With dcf, each month's flow is TQuenScheme::DCFMonthFlow of the month's totals, which the detail
// says leaves out the site purchase and site costs. Otherwise the flow is the cptAll total. Month
// m is multiplied by PresentValueFactor at the monthly rate.
TExplanationNode DiscountedMonths(TQuenScheme& scheme, bool dcf) {
    TExplanationNode root;
    root.PartsAddUp = true;
    const TQuenCashflow& ledger = scheme.Cashflow();
    const double monthly = PeriodRate(0, scheme.DCFRate());
    for (int m = 1; m <= ledger.NumberOfPaymentCollections(); ++m) {
        const TQuenPaymentCollectionPeriod* period = ledger.GetPaymentCollectionForMonth(m);
        const double flow = dcf ? TQuenScheme::DCFMonthFlow(period->GetTotalsForMonth()) : period->GetTotalForMonth(cptAll);
        const double factor = PresentValueFactor(monthly, m);
        TExplanationNode month = Leaf("Month " + std::to_string(m), flow * factor, fuMoney,
                                      Money(flow) + " x " + Plain(factor));
        month.Month = m;
        root.Parts.push_back(std::move(month));
    }
    root.Detail = "each month's cashflow" + std::string(dcf ? " without the site purchase and site costs" : "") +
                  " x 1 / (1 + " + Percent(monthly) + ")^month (" + Percent(scheme.DCFRate()) + " a year)";
    return root;
}

// ---------------------------------------------------------------- the kinds of figure

// One figure being explained: what its kind reads and where it writes the kind's
// extras (the series of the IRR, the searches of the site value).
struct TExplaining {
    TQuenScheme& Scheme;
    const std::vector<TAppraisalFigure>& Figures;
    const std::string& Key;
    // 0 for the whole figure; only ledger totals take a month.
    int Month;
    // The searches the solver recorded. These may be null or empty, in which case SiteValue runs
    // the search again.
    const std::vector<TQuenScheme::TResidualSearch>* Searches;
    TFigureExplanation& Explanation;
};

// The unit whose figure of that name the key is ("units.NAME.field"), with its name.
std::optional<int> UnitOfKey(const TQuenScheme& scheme, const std::string& key, std::string_view field) {
    const auto units = UniqueUnitNames(scheme);
    for (std::size_t i = 0; i < units.size(); ++i)
        if (key == "units." + units[i] + "." + std::string(field)) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> LoanOfKey(const TQuenScheme& scheme, const std::string& key, std::string_view field) {
    const auto loans = UniqueLoanNames(scheme);
    for (std::size_t i = 0; i < loans.size(); ++i)
        if (key == "loans." + loans[i] + "." + std::string(field)) return static_cast<int>(i);
    return std::nullopt;
}

// Which keys a kind takes: its name as the key, a unit's or a loan's figure of that
// name, or any ledger total.
bool TakesKey(const TQuenScheme&, const std::string& key, std::string_view name) { return key == name; }
bool TakesUnitField(const TQuenScheme& scheme, const std::string& key, std::string_view name) {
    return UnitOfKey(scheme, key, name).has_value();
}
bool TakesLoanField(const TQuenScheme& scheme, const std::string& key, std::string_view name) {
    return LoanOfKey(scheme, key, name).has_value();
}
bool TakesLedgerTotal(const TQuenScheme& scheme, const std::string& key, std::string_view) {
    return LedgerSelectionOf(scheme, key).has_value();
}

// Dereferencing the selection relies on KindOf, which chose this kind only when LedgerSelectionOf
// found one. For month 0 the root amount is later replaced by the figure's value.
TExplanationNode LedgerTotal(TExplaining& x) {
    const TLedgerSelection selection = *LedgerSelectionOf(x.Scheme, x.Key);
    TExplanationNode tree = LedgerTree(x.Scheme, selection, x.Month);
    if (x.Month > 0) tree.Amount = selection.MonthTotal(*x.Scheme.Cashflow().GetPaymentCollectionForMonth(x.Month));
    tree.Detail = selection.Sign < 0 ? "ledger entries, costs shown as positive amounts"
                                     : "ledger entries, money going out negative";
    return tree;
}

TExplanationNode LoanBorrowing(TExplaining& x) {
    const TQuenLoan* loan = x.Scheme.LoanManager().GetLoan(*LoanOfKey(x.Scheme, x.Key, "TotalBorrowed"));
    const int months = x.Scheme.Cashflow().NumberOfPaymentCollections();
    TExplanationNode tree;
    tree.PartsAddUp = true;
    tree.Detail = "drawn month by month from the loan ledger";
    // Month 0 walks every month. Otherwise the range is just the one month.
    for (int m = x.Month > 0 ? x.Month : 1; m <= (x.Month > 0 ? x.Month : months); ++m) {
        const double drawn =
            x.Scheme.Cashflow().GetPaymentCollectionForMonth(m)->LoanPaymentManager().GetTotalAmountBorrowedForLoan(loan);
        // Months with nothing drawn are left out of the tree.
        if (drawn == 0) continue;
        TExplanationNode n = Leaf("Month " + std::to_string(m), drawn, fuMoney);
        n.Month = m;
        tree.Amount += drawn;
        tree.Parts.push_back(std::move(n));
    }
    return tree;
}

// The unit a unit's figure belongs to and the name it is listed under.
std::pair<const TQuenUnit*, std::string> KeyUnit(const TExplaining& x, std::string_view field) {
    const int i = *UnitOfKey(x.Scheme, x.Key, field);
    return {&x.Scheme.UnitManager().GetUnit(i), UniqueUnitNames(x.Scheme)[static_cast<std::size_t>(i)]};
}

TExplanationNode UnitGrossValue(TExplaining& x) {
    const auto [unit, name] = KeyUnit(x, "GrossValue");
    return GrossValueNode(*unit, name);
}

TExplanationNode UnitNetValue(TExplaining& x) {
    const auto [unit, name] = KeyUnit(x, "NetValue");
    return NetValueNode(*unit, name);
}

TExplanationNode UnitRentFree(TExplaining& x) { return RentFreeNode(*KeyUnit(x, "RentFreeAmount").first); }

TExplanationNode UnitBuildTotal(TExplaining& x) {
    const TQuenUnit& unit = *KeyUnit(x, "BuildTotal").first;
    // The amount is the unit's own BuildTotal. The detail only describes the two ways it can be
    // entered.
    return Leaf("", unit.BuildTotal(), fuMoney,
                "build rate " + Money(unit.BuildRate()) + " x gross area " + Plain(unit.GrossArea()) +
                    " (or entered as a total)");
}

TExplanationNode UnitRentReceived(TExplaining& x) {
    const TQuenUnit& unit = *KeyUnit(x, "RentReceived").first;
    // The months after the build and the rent-free months, before the sale.
    const long long letMonths =
        unit.LetPriorToSale()
            ? std::max<long long>(0, unit.SalesStartMonth() - unit.BuildMonthEnd() - unit.RentFreePeriod() - 1)
            : 0;
    const double rent = unit.UnitSalesManager().TotalERV();
    TExplanationNode tree = Leaf("", letMonths > 0 ? rent / 12 * static_cast<double>(letMonths) : 0, fuMoney,
                                 unit.LetPriorToSale() ? "rent / 12 x the months let before the sale"
                                                       : "none: the unit is not let before sale");
    tree.Parts.push_back(RentNode(unit));
    TExplanationNode let = Leaf("Months let before the sale", static_cast<double>(letMonths), fuCount,
                                "from month " + std::to_string(unit.BuildMonthEnd() + unit.RentFreePeriod() + 1) +
                                    " to the month before the sale start " + std::to_string(unit.SalesStartMonth()));
    tree.Parts.push_back(std::move(let));
    return tree;
}

// Serves both the "GrossValue" and "NetValue" keys, with one unit node per unit. As ekSum it shows
// the figure's value, and PartsAddUp compares that with the units' own amounts.
TExplanationNode UnitsValue(TExplaining& x) {
    const bool gross = x.Key == "GrossValue";
    const TQuenUnitManager& unitManager = x.Scheme.UnitManager();
    const auto units = UniqueUnitNames(x.Scheme);
    TExplanationNode tree;
    tree.PartsAddUp = true;
    for (int i = 0; i < unitManager.NumberOfUnits(); ++i) {
        const std::string& name = units[static_cast<std::size_t>(i)];
        tree.Parts.push_back(gross ? GrossValueNode(unitManager.GetUnit(i), name)
                                   : NetValueNode(unitManager.GetUnit(i), name));
    }
    tree.Detail = "the units' " + std::string(gross ? "gross" : "net") + " values";
    return tree;
}

// The parts add up only while the development-costs figure plus the site value equals this figure.
TExplanationNode CostsExcludingSite(TExplaining& x) {
    TExplanationNode tree;
    tree.PartsAddUp = true;
    tree.Parts.push_back(FigureLeaf(x.Figures, "TotalDevelopmentCosts"));
    tree.Parts.push_back(Leaf("Site value added back", x.Scheme.SiteValue(), fuMoney));
    tree.Detail = "total development costs with the site value added back";
    return tree;
}

// The costs figure is added as it stands. The parts add up only while that figure carries a
// negative sign, which ProfitRatio's negation of it for a positive divisor also assumes.
TExplanationNode Profit(TExplaining& x) {
    TExplanationNode tree;
    tree.PartsAddUp = true;
    tree.Parts.push_back(FigureLeaf(x.Figures, "NetValue"));
    tree.Parts.push_back(FigureLeaf(x.Figures, "TotalDevelopmentCosts"));
    tree.Detail = "net development value less total development costs";
    return tree;
}

// Profit on cost or on the gross development value.
TExplanationNode ProfitRatio(TExplaining& x) {
    const TAppraisalFigure* profit = FindFigure(x.Figures, "ProfitAmount");
    const bool onCost = x.Key == "ProfitPercentage";
    const TAppraisalFigure* base = FindFigure(x.Figures, onCost ? "TotalDevelopmentCosts" : "GrossValue");
    TExplanationNode tree;
    tree.Parts.push_back(FigureLeaf(x.Figures, "ProfitAmount"));
    tree.Parts.push_back(FigureLeaf(x.Figures, base->Key, onCost ? -1 : 1));
    const double divisor = onCost ? -base->Value : base->Value;
    tree.Detail =
        Money(profit->Value) + " / " + Money(divisor) + " = " + Percent(divisor != 0 ? profit->Value / divisor : 0);
    // When the site value is solved for a required profit, the profit on cost is the input and the
    // kind changes to ekInput.
    if (onCost && x.Scheme.ResidualType() == rtFromProfit) {
        x.Explanation.Kind = TExplanationKind::ekInput;
        tree.Detail = "the required profit on cost, an input: the site value is solved for it (the profit " +
                      tree.Detail + " reached)";
    }
    return tree;
}

TExplanationNode SiteValue(TExplaining& x) {
    TExplanationNode tree;
    // Any residual type other than rtFromProfit treats the site value as entered.
    if (x.Scheme.ResidualType() != rtFromProfit) {
        x.Explanation.Kind = TExplanationKind::ekInput;
        tree.Detail = "an input of the scheme: the profit is calculated from it";
        return tree;
    }
    std::vector<TQuenScheme::TResidualSearch> again;
    const std::vector<TQuenScheme::TResidualSearch>* searches = x.Searches;
    if (searches == nullptr || searches->empty()) {
        // Searched again, on a copy, from the solved value.
        TQuenScheme copy;
        // The recorder is set before loading because the load's own calculation runs the search.
        // It is cleared once the load has returned.
        copy.SetResidualSearchRecorder(&again);
        copy.LoadFromLines(x.Scheme.SaveToLines());
        copy.SetResidualSearchRecorder(nullptr);
        searches = &again;
    }
    x.Explanation.Searches = *searches;
    const TQuenScheme::TResidualSearch& last = x.Explanation.Searches.back();
    int n = 0;
    for (const auto& trial : last.Trials) {
        ++n;
        // Only the last trial of a converged search is marked accepted.
        const bool accepted = last.Converged && n == static_cast<int>(last.Trials.size());
        tree.Parts.push_back(Leaf("Trial " + std::to_string(n), trial.SiteValue, fuMoney,
                                  "profit on cost " + Percent(trial.ProfitPercentage) +
                                      (accepted ? " (accepted)" : "")));
    }
    tree.Detail = "the site value that leaves a profit on cost of " + Percent(last.TargetProfit) +
                  " (within 0.01% of it), found by a bracketing search over whole recalculations";
    return tree;
}

TExplanationNode InternalRate(TExplaining& x) {
    TFigureExplanation& e = x.Explanation;
    const TQuenCashflow& ledger = x.Scheme.Cashflow();
    // The series is the cptAll total of each month, from month 1, and is kept in the explanation.
    for (int m = 1; m <= ledger.NumberOfPaymentCollections(); ++m)
        e.Series.push_back(ledger.GetPaymentCollectionForMonth(m)->GetTotalForMonth(cptAll));
    const std::optional<double> rate = MonthlyInternalRateOfReturn(e.Series);
    e.MonthlyRate = rate.value_or(0);
    TExplanationNode tree;
    double discounted = 0;
    for (std::size_t i = 0; i < e.Series.size(); ++i) {
        // The exponent starts at 0, so month 1 is undiscounted. With no rate every factor is 1.
        const double factor = rate ? std::pow(1 + *rate, -static_cast<double>(i)) : 1;
        TExplanationNode month =
            Leaf("Month " + std::to_string(i + 1), e.Series[i], fuMoney, "discounted " + Money(e.Series[i] * factor));
        month.Month = static_cast<int>(i) + 1;
        discounted += e.Series[i] * factor;
        tree.Parts.push_back(std::move(month));
    }
    tree.Detail = rate ? "the monthly rate " + Percent(*rate) + " discounts the monthly cashflow (month 1 "
                             "undiscounted) to " + Money(discounted) + "; (1 + " + Percent(*rate) +
                             ")^12 - 1 = " + Percent(AnnualRate(0, *rate))
                       : "no rate discounts the monthly cashflow to 0 (it has no change of sign): 0";
    // AnnualRate returns 0 for a non-zero monthly rate only in the capped case the note describes.
    if (rate && AnnualRate(0, *rate) == 0 && *rate != 0) tree.Detail += " (a monthly rate above 200% counts as 0)";
    return tree;
}

// The "DCF" key discounts the DCF month flows and "NPV" the full monthly cashflow.
TExplanationNode Discounted(TExplaining& x) { return DiscountedMonths(x.Scheme, x.Key == "DCF"); }

// One row of the dispatch table: which keys the kind accepts, what kind of figure it is, whether a
// month applies and the function that builds the tree.
struct TFigureKind {
    // Passed to Takes: the key, or the name of a unit's or loan's figure.
    std::string_view Name;
    bool (*Takes)(const TQuenScheme& scheme, const std::string& key, std::string_view name);
    // How the figure is made; the explaining may set another (an input instead of a search).
    TExplanationKind Kind;
    // Whether a single month of it can be explained: only the ledger's totals.
    bool Monthly;
    TExplanationNode (*Explain)(TExplaining& x);
};

using enum TExplanationKind;

// The first kind that takes a key explains it.
constexpr TFigureKind FigureKinds[] = {
    {"", TakesLedgerTotal, ekLedger, true, LedgerTotal},
    {"TotalBorrowed", TakesLoanField, ekLedger, true, LoanBorrowing},
    {"GrossValue", TakesUnitField, ekValuation, false, UnitGrossValue},
    {"NetValue", TakesUnitField, ekValuation, false, UnitNetValue},
    {"RentFreeAmount", TakesUnitField, ekValuation, false, UnitRentFree},
    {"BuildTotal", TakesUnitField, ekInput, false, UnitBuildTotal},
    {"RentReceived", TakesUnitField, ekValuation, false, UnitRentReceived},
    {"GrossValue", TakesKey, ekSum, false, UnitsValue},
    {"NetValue", TakesKey, ekSum, false, UnitsValue},
    {"DevCostsExcludingSite", TakesKey, ekSum, false, CostsExcludingSite},
    {"ProfitAmount", TakesKey, ekSum, false, Profit},
    {"ProfitPercentage", TakesKey, ekRatio, false, ProfitRatio},
    {"ProfitOnGDV", TakesKey, ekRatio, false, ProfitRatio},
    {"SiteValue", TakesKey, ekSearch, false, SiteValue},
    {"IRR", TakesKey, ekRate, false, InternalRate},
    {"NPV", TakesKey, ekDiscounted, false, Discounted},
    {"DCF", TakesKey, ekDiscounted, false, Discounted},
};

// The first kind that accepts the key wins, so ledger totals are tried before all others. The two
// "GrossValue" and "NetValue" pairs are told apart by their Takes function: a unit's field against
// the bare key.
const TFigureKind* KindOf(const TQuenScheme& scheme, const std::string& key) {
    for (const TFigureKind& kind : FigureKinds)
        if (kind.Takes(scheme, key, kind.Name)) return &kind;
    return nullptr;
}

}  // namespace

// Keeps the order of the input list.
std::vector<TAppraisalFigure> ExplainableFigures(const std::vector<TAppraisalFigure>& figures) {
    std::vector<TAppraisalFigure> out;
    for (const auto& f : figures)
        if (IsExplainable(f)) out.push_back(f);
    return out;
}

// The first figure whose folded key or caption equals the folded name wins. The name is first
// stripped of a "results." or "totals." section.
const TAppraisalFigure* MatchFigure(const std::vector<TAppraisalFigure>& figures, std::string_view name) {
    const std::string folded = Folded(WithoutSection(name));
    if (folded.empty()) return nullptr;
    for (const auto& f : figures)
        if (Folded(f.Key) == folded || Folded(f.Caption) == folded) return &f;
    // The printed captions of the discounted figures carry their rate: "NPV at 8.000%".
    for (std::string_view key : {"NPV", "DCF"}) {
        const TAppraisalFigure* f = FindFigure(figures, key);
        // Matches when the folded name starts with the figure's folded caption followed by "at".
        // For example, if the caption is "NPV", then "NPV at 8.000%" folds to "npvat8000", which
        // starts with "npvat".
        if (f != nullptr && folded.rfind(Folded(f->Caption) + "at", 0) == 0) return f;
    }
    return nullptr;
}

// Ranks each figure by the smaller edit distance of its key and caption. An exact folded match
// scores 0, so it ranks ahead of a figure that merely contains the name.
std::vector<const TAppraisalFigure*> NearestFigures(const std::vector<TAppraisalFigure>& figures,
                                                    std::string_view name, std::size_t count) {
    const std::string folded = Folded(WithoutSection(name));
    std::vector<std::pair<std::size_t, const TAppraisalFigure*>> ranked;
    for (const auto& f : figures) {
        std::size_t d = std::min(EditDistance(folded, Folded(f.Key)), EditDistance(folded, Folded(f.Caption)));
        // A name that holds what was typed is nearer than any spelling distance says.
        if (!folded.empty() && (Folded(f.Key).find(folded) != std::string::npos ||
                                Folded(f.Caption).find(folded) != std::string::npos))
            d = std::min<std::size_t>(d, 1);
        ranked.emplace_back(d, &f);
    }
    // The stable sort keeps ties in list order. At most `count` figures are returned.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const TAppraisalFigure*> out;
    for (std::size_t i = 0; i < ranked.size() && i < count; ++i) out.push_back(ranked[i].second);
    return out;
}

TFigureExplanation ExplainFigure(TQuenScheme& scheme, const std::vector<TAppraisalFigure>& figures,
                                 std::string_view key, int month,
                                 const std::vector<TQuenScheme::TResidualSearch>* searches) {
    const TAppraisalFigure* figure = FindFigure(figures, key);
    // Checks run in order: the figure must exist and be explainable, the month must lie in 0 to
    // the ledger's months, and a kind must take the key. A month on a kind that is not monthly
    // gets the ledger-total message, even when no kind matched.
    if (figure == nullptr || !IsExplainable(*figure))
        throw EQuentivaError("'" + std::string(key) + "' is not a figure that can be explained");
    const int months = scheme.Cashflow().NumberOfPaymentCollections();
    if (month < 0 || month > months)
        throw EQuentivaError("month " + std::to_string(month) + " is outside the cashflow (months 1 to " +
                             std::to_string(months) + ")");
    const TFigureKind* kind = KindOf(scheme, figure->Key);
    if (month > 0 && (kind == nullptr || !kind->Monthly))
        throw EQuentivaError("'" + figure->Caption + "' is not a ledger total: a month applies only to ledger totals");
    if (kind == nullptr) throw EQuentivaError("'" + figure->Caption + "' is not a figure that can be explained");

    TFigureExplanation e;
    e.Key = figure->Key;
    e.Caption = figure->Caption;
    e.Month = month;
    // Set before Explain runs, so the explaining can override it, as ProfitRatio and SiteValue do.
    e.Kind = kind->Kind;
    TExplaining explaining{scheme, figures, figure->Key, month, searches, e};
    TExplanationNode tree = kind->Explain(explaining);
    tree.Caption = figure->Caption;
    tree.Unit = figure->Unit;
    // A valuation keeps the amount its own arithmetic reached; everything else shows the figure.
    if (month == 0 && e.Kind != TExplanationKind::ekValuation) tree.Amount = figure->Value;
    e.Tree = std::move(tree);
    if (month > 0) e.Tree.Caption += " in month " + std::to_string(month);
    return e;
}

// Works depth first and reports the first node whose parts differ from its amount by 0.005 or
// more. The negated comparison also fails a NaN total. Nodes without the flag are only descended
// into.
bool PartsAddUp(const TExplanationNode& node, std::string* where) {
    if (node.PartsAddUp && !node.Parts.empty()) {
        double total = 0;
        for (const auto& p : node.Parts) total += p.Amount;
        if (!(std::fabs(total - node.Amount) < 0.005)) {
            if (where != nullptr) *where = node.Caption + ": parts " + Money(total) + ", figure " + Money(node.Amount);
            return false;
        }
    }
    for (const auto& p : node.Parts)
        if (!PartsAddUp(p, where)) return false;
    return true;
}

}  // namespace quentiva
