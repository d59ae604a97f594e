/*
 * Turns a calculated scheme into a flat list of keyed figures. The report component fills its
 * scheme dataset, from which most results are read by field name, while payment-type totals and
 * per-unit and per-loan values come from the ledger, the units and the loans. Unit and loan names
 * are made unique first so each key prefix is distinct, and their positions line up with the
 * managers' order. FindFigure then looks a figure up by key.
 */
#include "reports/AppraisalFigures.h"

#include <array>
#include <map>

#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/unQuenTypes.h"
#include "ledger/QuenCashflow.h"
#include "reports/dmQuenReporter.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

// Numbers repeats by how often a name has been seen: ["A", "B", "A", "A"] becomes ["A", "B", "A
// #2", "A #3"], and the first occurrence keeps its name.
std::vector<std::string> Unique(std::vector<std::string> names) {
    std::map<std::string, int> seen;
    for (auto& name : names) {
        const int n = ++seen[name];
        if (n > 1) name += " #" + std::to_string(n);
    }
    return names;
}

}  // namespace

std::string_view PaymentTypeCaption(int paymentType) {
    // Out-of-range types give an empty view rather than indexing past the table.
    if (paymentType < 0 || paymentType >= CashflowPaymentTypeCount) return {};
    return PaymentTypeTexts[static_cast<std::size_t>(paymentType)].Caption;
}

std::vector<std::string> UniqueUnitNames(const TQuenScheme& scheme) {
    std::vector<std::string> names;
    const TQuenUnitManager& units = scheme.UnitManager();
    // Kept in unit index order, so position i matches unit i in CollectAppraisalFigures.
    for (int i = 0; i < units.NumberOfUnits(); ++i) names.push_back(units.GetUnit(i).UnitNameDev());
    return Unique(std::move(names));
}

std::vector<std::string> UniqueLoanNames(const TQuenScheme& scheme) {
    std::vector<std::string> names;
    const TQuenLoanManager& loans = scheme.LoanManager();
    for (int i = 0; i < loans.NumberOfLoans(); ++i) names.push_back(loans.GetLoan(i)->LenderName());
    return Unique(std::move(names));
}

std::vector<TAppraisalFigure> CollectAppraisalFigures(TQuenScheme& scheme) {
    // The reporter is local and t refers into it, so the number lambda is valid only inside this
    // function.
    TdmdQuenReporter reporter;
    reporter.SetScheme(&scheme, TdmdQuenReporter::rdScheme);
    const TQuenDataTable& t = reporter.cdScheme;
    auto number = [&t](const char* field) { return t.FieldByName(field).AsFloat(); };
    const TQuenCashflow& ledger = scheme.Cashflow();

    std::vector<TAppraisalFigure> figures;
    auto add = [&figures](std::string key, std::string caption, double value, TFigureUnit unit) {
        figures.push_back({std::move(key), std::move(caption), value, unit});
    };
    using enum TFigureUnit;
    // As the appraisal's JSON gives them: the results, then the totals.
    add("SiteValue", "Site value", number("SiteValue"), fuMoney);
    add("ProfitAmount", "Profit", number("ProfitAmount"), fuMoney);
    add("ProfitPercentage", "Profit on cost", scheme.ProfitPercentage(), fuFraction);
    // These dataset fields hold percentages and are divided by 100 to match fuFraction, so 18.5
    // becomes 0.185; ProfitPercentage and DCFRate are listed as the scheme returns them.
    add("ProfitOnGDV", "Profit on GDV", number("ProfitGDV") / 100, fuFraction);
    add("IRR", "IRR", number("IRR") / 100, fuFraction);
    add("DCFRate", "Discount rate", scheme.DCFRate(), fuFraction);
    add("NPV", "NPV", number("NPVValue"), fuMoney);
    add("DCF", "DCF value", number("DCFSiteValue"), fuMoney);
    add("TotalNumberOfMonths", "Number of months", number("TotalMonths"), fuCount);
    add("GrossValue", "Gross development value", number("GrossSaleValue"), fuMoney);
    add("NetValue", "Net development value", number("NetSaleValue"), fuMoney);
    add("TotalDevelopmentCosts", "Total development costs", number("TotalDevelopmentCosts"), fuMoney);
    add("DevCostsExcludingSite", "Development costs excluding site", number("DevCostsExcludingSiteAndFees"),
        fuMoney);
    add("FinanceCosts", "Finance costs", number("FinanceCosts"), fuMoney);
    // Skipped when the field is null, so FindFigure for "BuildFees" can return nullptr.
    if (!t.FieldByName("BuildFees").IsNull()) add("BuildFees", "Fees", number("BuildFees"), fuMoney);
    // One figure per payment type, keyed by its internal name and signed as the ledger holds it.
    for (int type = 0; type < CashflowPaymentTypeCount; ++type)
        add(std::string(CashflowPaymentTypeNames[static_cast<std::size_t>(type)]),
            std::string(PaymentTypeCaption(type)),
            ledger.GetTotalForPaymentType(static_cast<TCashflowPaymentType>(type)), fuMoney);

    const TQuenUnitManager& units = scheme.UnitManager();
    const std::vector<std::string> unitNames = UniqueUnitNames(scheme);
    for (int i = 0; i < units.NumberOfUnits(); ++i) {
        const TQuenUnit& unit = units.GetUnit(i);
        // For example, a second unit named "Block A" gets keys such as "units.Block A
        // #2.BuildTotal".
        const std::string key = "units." + unitNames[static_cast<std::size_t>(i)] + ".";
        const std::string& name = unitNames[static_cast<std::size_t>(i)];
        add(key + "BuildTotal", name + ": build total", unit.BuildTotal(), fuMoney);
        add(key + "GrossValue", name + ": gross value", unit.GetGrossValue(), fuMoney);
        add(key + "NetValue", name + ": net value", unit.GetNetValue(), fuMoney);
        add(key + "RentFreeAmount", name + ": rent-free deduction", unit.RentFreeAmount(), fuMoney);
        add(key + "RentReceived", name + ": rent received before sale", unit.GetRentReceived(), fuMoney);
    }

    const TQuenLoanManager& loans = scheme.LoanManager();
    const std::vector<std::string> loanNames = UniqueLoanNames(scheme);
    for (int i = 0; i < loans.NumberOfLoans(); ++i) {
        const TQuenLoan* loan = loans.GetLoan(i);
        // Picks the interest type from the loan's equity flag, so each loan's interest is read
        // from its own kind.
        const TCashflowPaymentType interest = loan->EquityLoan() ? cptEquityInterest : cptDebtInterest;
        const std::string key = "loans." + loanNames[static_cast<std::size_t>(i)] + ".";
        const std::string& name = loanNames[static_cast<std::size_t>(i)];
        add(key + "MaxLoanBorrowed", name + ": peak borrowing", loan->MaxLoanBorrowed(), fuMoney);
        add(key + "TotalBorrowed", name + ": total borrowed", ledger.GetTotalAmountBorrowedForLoan(loan), fuMoney);
        // Negated, so interest, which the ledger holds as a negative cost, is listed as a positive
        // amount.
        add(key + "TotalInterest", name + ": interest", -ledger.GetTotalForPaymentTypeForObject(interest, loan),
            fuMoney);
    }
    return figures;
}

const TAppraisalFigure* FindFigure(const std::vector<TAppraisalFigure>& figures, std::string_view key) {
    // Linear scan; the first match is returned, and nullptr when the key is absent.
    for (const auto& f : figures)
        if (f.Key == key) return &f;
    return nullptr;
}

}  // namespace quentiva
