#pragma once
// What a lender reads off a calculated scheme: the peak debt and equity, the debt at
// the site purchase, loan-to-cost and loan-to-value, the interest, the returns on the
// equity and the IRR before and after finance. Read from the ledger as calculated;
// docs/LENDER.md defines each figure. Debt means the loans that are not the equity
// tranche; without such a loan the debt figures have no value ("no debt").
#include <optional>
#include <string>
#include <vector>

namespace quentiva {

class TQuenScheme;

struct TLenderMonth {
    int Month = 0;  // from 1
    double DebtBalance = 0;
    double EquityBalance = 0;
};

struct TLenderMetrics {
    bool HasDebt = false;  // the scheme has a debt loan
    // Money is positive here; rates are fractions.
    std::optional<double> PeakDebt;
    std::optional<int> PeakDebtMonth;
    double PeakEquity = 0;
    std::optional<int> PeakEquityMonth;  // none when no equity is ever put in
    int SitePurchaseMonth = 1;
    std::optional<double> DayOneDebt;             // the debt balance in the site purchase's month
    std::optional<double> DayOneDebtShareOfSite;  // of the site value (none when that is not positive)
    double SiteValue = 0;
    double GrossValue = 0;
    double TotalDevelopmentCosts = 0;  // including the site, positive
    std::optional<double> LoanToCost;
    std::optional<double> LoanToGDV;
    std::optional<double> DebtInterest;
    double TotalInterest = 0;  // debt and equity interest: the finance costs
    std::optional<double> InterestShareOfCosts;
    double ProfitAmount = 0;
    double ProfitOnCost = 0;
    std::optional<double> ProfitOnGDV;
    std::optional<double> ReturnOnPeakEquity;
    double EquityIn = 0;
    double EquityOut = 0;
    std::optional<double> EquityMultiple;
    // The month from which the debt balance stays nil to the end; none without debt,
    // when nothing is ever borrowed or when the debt is still owed at the end.
    std::optional<int> DebtRepaidMonth;
    std::string DebtRepaidNote;  // "no debt", "never drawn", "not repaid" when there is no month
    std::optional<double> GearedIRR;
    std::optional<double> UngearedIRR;
    std::vector<TLenderMonth> Months;
};

// The scheme must be calculated with its ledger in line with its site value (as a
// file is after opening).
TLenderMetrics CalculateLenderMetrics(const TQuenScheme& scheme);

}  // namespace quentiva
