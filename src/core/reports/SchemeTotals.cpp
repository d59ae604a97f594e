/*
 * Reads the headline totals straight from the scheme's ledger and site value without
 * recalculating, and withholds the IRR when the site value is too small to give one.
 */
#include "reports/SchemeTotals.h"

#include <cmath>

#include "ledger/QuenCashflow.h"

namespace quentiva {

TSchemeTotals SchemeTotals(const TQuenScheme& scheme) {
    const TQuenCashflow& ledger = scheme.Cashflow();
    TSchemeTotals totals;
    totals.BuildCosts = ledger.GetTotalBuildCosts();
    totals.FinanceCosts = ledger.GetTotalFinanceCosts();
    totals.SaleCosts = ledger.GetTotalForPaymentType(cptSaleCosts);
    totals.DevelopmentCosts = ledger.GetTotalDevelopmentCosts();
    totals.SiteValue = scheme.SiteValue();
    return totals;
}

std::optional<TIRRFinding> SummaryIRR(const TQuenScheme& scheme) {
    // A site value of -9,500 has magnitude 9,500, within the threshold, so no finding is returned;
    // -10,001 goes on to FindIRR.
    if (std::fabs(scheme.SiteValue()) <= IRRSiteValueThreshold) return std::nullopt;
    return FindIRR(scheme.Cashflow());
}

}  // namespace quentiva
