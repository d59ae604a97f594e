#pragma once
// The internal rate of return of a monthly cashflow series.
#include <optional>
#include <span>

namespace quentiva {

// The monthly rate x at which the series, month k discounted by (1 + x)^k (the
// first month undiscounted), sums to 0. A series with exactly one change of sign
// has exactly one such rate above -1, found to a relative precision of 1e-12 by
// Newton's method kept inside a bracket (with bisection where Newton strays),
// starting from 0.1. For other series: the root that the same method reaches from
// 0.1, searching outward for the nearest change of sign; nothing when it finds none.
std::optional<double> MonthlyInternalRateOfReturn(std::span<const double> series);

}  // namespace quentiva
