#pragma once
// The internal rate of return of a monthly cashflow series.
#include <optional>
#include <span>
#include <string>

namespace quentiva {

// The monthly rate x at which the series, month k discounted by (1 + x)^k (the
// first month undiscounted), sums to 0. A series with exactly one change of sign
// has exactly one such rate above -1, found to a relative precision of 1e-12 by
// Newton's method kept inside a bracket (with bisection where Newton strays),
// starting from 0.1. For other series: the root that the same method reaches from
// 0.1, searching outward for the nearest change of sign; nothing when it finds none.
std::optional<double> MonthlyInternalRateOfReturn(std::span<const double> series);

class TQuenCashflow;

// The annual IRR of a calculated ledger's monthly cashflow, or why it has none.
struct TIRRFinding {
    // A fraction (0.2529 is 25.29%); nothing when no rate can be given.
    std::optional<double> Annual;
    // Why there is none, as a warning says it; empty when there is a rate.
    std::string Reason;
};

// A ledger without a single payment has nothing to return: its rate is 0. Otherwise
// no rate is given for a cashflow that never changes sign, one without a root, or
// a root above 200% a month.
TIRRFinding FindIRR(const TQuenCashflow& ledger);

}  // namespace quentiva
