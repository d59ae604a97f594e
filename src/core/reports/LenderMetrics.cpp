/*
 * Works out the lender figures from a calculated scheme by reading its ledger month by month in
 * one pass. That pass records the debt and equity balances and their peaks, the equity put in and
 * taken out, the interest, and two cash series: one after finance and one before. The ratios and
 * the annual IRRs are then derived from those totals and from scheme-level values. The debt
 * figures stay empty when every loan is an equity loan. The repayment month comes from scanning
 * back from the last month over the run of nil debt balances.
 */
#include "reports/LenderMetrics.h"

#include <cmath>
#include <span>

#include "components/ZEBValuationsLib.h"
#include "engine/Returns.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "ledger/QuenCashflow.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

// A balance below half a cent is nil.
constexpr double NilBalance = 0.005;

// Gives no value unless the denominator is positive. The negated test also turns a NaN denominator
// away.
std::optional<double> Ratio(double numerator, double denominator) {
    if (!(denominator > 0)) return std::nullopt;
    return numerator / denominator;
}

// Turns the monthly IRR of the series into an annual rate, and gives no value when no monthly rate
// can be found.
std::optional<double> AnnualIRR(std::span<const double> series) {
    const std::optional<double> monthly = MonthlyInternalRateOfReturn(series);
    if (!monthly) return std::nullopt;
    return AnnualRate(0, *monthly);
}

}  // namespace

TLenderMetrics CalculateLenderMetrics(const TQuenScheme& scheme) {
    TLenderMetrics m;
    const TQuenCashflow& ledger = scheme.Cashflow();
    const TQuenLoanManager& loans = scheme.LoanManager();
    // One loan that is not an equity loan is enough for the scheme to count as carrying debt.
    for (int i = 0; i < loans.NumberOfLoans(); ++i)
        if (!loans.GetLoan(i)->EquityLoan()) m.HasDebt = true;

    const int months = ledger.NumberOfPaymentCollections();
    std::vector<double> geared, ungeared;
    double peakDebt = 0, debtInterest = 0, equityInterest = 0;
    int peakDebtMonth = 0;
    for (int month = 1; month <= months; ++month) {
        const TQuenPaymentCollectionPeriod* period = ledger.GetPaymentCollectionForMonth(month);
        const TPaymentTypeTotals t = period->GetTotalsForMonth();
        const double debt = period->TotalLoanBalance();
        const double equity = period->TotalEquityBalance();
        m.Months.push_back({month, debt, equity});
        if (debt > peakDebt) {
            peakDebt = debt;
            peakDebtMonth = month;
        }
        if (equity > m.PeakEquity) {
            m.PeakEquity = equity;
            m.PeakEquityMonth = month;
        }
        // Positive equity principal counts as money put in, and anything else, negated, as money
        // paid back. For example, +500 adds 500 to EquityIn and -700 adds 700 to EquityOut.
        if (t[cptEquityPrincipal] > 0) m.EquityIn += t[cptEquityPrincipal];
        else m.EquityOut -= t[cptEquityPrincipal];
        // Interest is negated so that charges booked as outflows add up to positive totals.
        debtInterest -= t[cptDebtInterest];
        equityInterest -= t[cptEquityInterest];
        geared.push_back(t[cptAll]);
        // Before finance: no loan drawn or repaid, no interest charged.
        ungeared.push_back(t[cptAll] - t[cptDebtPrincipal] - t[cptDebtInterest] - t[cptEquityInterest]);
    }

    m.SiteValue = scheme.SiteValue();
    m.GrossValue = scheme.UnitManager().GetTotalGrossValue();
    // Negated so the costs are positive, as the metrics hold money.
    m.TotalDevelopmentCosts = -ledger.GetTotalDevelopmentCosts();
    m.TotalInterest = debtInterest + equityInterest;
    m.InterestShareOfCosts = Ratio(m.TotalInterest, m.TotalDevelopmentCosts);
    m.ProfitAmount = scheme.ProfitAmount();
    m.ProfitOnCost = scheme.ProfitPercentage();
    // The profit on GDV arrives as a percentage and is stored as a fraction. It is left empty when
    // the gross value is not positive.
    if (m.GrossValue > 0) m.ProfitOnGDV = scheme.ProfitOnGDV(m.GrossValue) / 100;
    m.ReturnOnPeakEquity = Ratio(m.ProfitAmount, m.PeakEquity);
    m.EquityMultiple = Ratio(m.EquityOut, m.EquityIn);
    m.GearedIRR = AnnualIRR(geared);
    m.UngearedIRR = AnnualIRR(ungeared);
    // For example, a deferral of 3 months puts the site purchase in month 4.
    m.SitePurchaseMonth = scheme.DeferInMonths() + 1;

    if (!m.HasDebt) {
        m.DebtRepaidNote = "no debt";
        return m;
    }
    m.PeakDebt = peakDebt;
    // peakDebtMonth stays 0 when no month's debt balance rises above zero.
    if (peakDebtMonth > 0) m.PeakDebtMonth = peakDebtMonth;
    // The Months vector is indexed from month 1, so month N sits at N-1. A purchase month outside
    // the ledger leaves DayOneDebt empty.
    if (m.SitePurchaseMonth >= 1 && m.SitePurchaseMonth <= months) {
        m.DayOneDebt = m.Months[static_cast<std::size_t>(m.SitePurchaseMonth - 1)].DebtBalance;
        m.DayOneDebtShareOfSite = Ratio(*m.DayOneDebt, m.SiteValue);
    }
    m.LoanToCost = Ratio(peakDebt, m.TotalDevelopmentCosts);
    m.LoanToGDV = Ratio(peakDebt, m.GrossValue);
    m.DebtInterest = debtInterest;

    if (peakDebtMonth == 0) {
        m.DebtRepaidNote = "never drawn";
    } else if (months > 0 && std::fabs(m.Months.back().DebtBalance) >= NilBalance) {
        m.DebtRepaidNote = "not repaid";
    } else {
        // Steps back while the month before is still nil. With balances 100, 50, 0, 0 over 4
        // months, the walk starts at 4, finds month 3 nil and moves to 3, then stops because month
        // 2 holds 50, so the repaid month is 3.
        int repaid = months;
        while (repaid > 1 && std::fabs(m.Months[static_cast<std::size_t>(repaid - 2)].DebtBalance) < NilBalance) --repaid;
        m.DebtRepaidMonth = repaid;
    }
    return m;
}

}  // namespace quentiva
