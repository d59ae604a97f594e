#pragma once
// The headline totals that the summary and the scheme report compose from a calculated
// scheme's ledger, and when the summary shows an IRR at all.
#include <optional>
#include <string_view>

#include "engine/Returns.h"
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

// What an IRR that cannot be found reads, wherever it is shown.
inline constexpr std::string_view IRRNotAvailableText = "n/a";

// The IRR the summary shows: nothing (a blank field) when the site value is within
// IRRSiteValueThreshold of nothing, else the ledger's finding: a rate, or none and why.
std::optional<TIRRFinding> SummaryIRR(const TQuenScheme& scheme);

}  // namespace quentiva
