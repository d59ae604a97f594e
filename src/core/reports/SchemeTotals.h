#pragma once
// The headline totals that the summary and the scheme report compose from a calculated
// scheme's ledger, and when the summary shows an IRR at all.
#include <optional>

#include "scheme/QuenScheme.h"

namespace quentiva {

// Signed as the ledger holds them: costs negative, the site value positive.
struct TSchemeTotals {
    double BuildCosts = 0;
    // Debt and equity interest.
    double FinanceCosts = 0;
    double SaleCosts = 0;
    // Every cost of the ledger, the site purchase included.
    double DevelopmentCosts = 0;
    double SiteValue = 0;

    // The development costs without the site purchase.
    double DevelopmentCostsExcludingSite() const { return DevelopmentCosts + SiteValue; }
};

// The totals of the scheme's ledger as it stands (nothing is recalculated).
TSchemeTotals SchemeTotals(const TQuenScheme& scheme);

// A site value of at most this, either way, gives no meaningful IRR.
inline constexpr double IRRSiteValueThreshold = 10'000;

// The IRR the summary shows: the ledger's, or none when the site value is within
// IRRSiteValueThreshold of nothing.
std::optional<double> SummaryIRR(const TQuenScheme& scheme);

}  // namespace quentiva
