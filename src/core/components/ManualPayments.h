#pragma once
// Shares of a manually allocated cost, in millionths of the cost, so that they are
// written with 6 decimals and always add up to exactly the whole cost.
#include <cstdint>
#include <string>
#include <vector>

namespace quentiva {

inline constexpr std::int64_t PaymentWhole = 1'000'000;

// n equal shares: every share but the last is 1/n rounded to millionths, the last is
// the whole less the others. None for n below 1.
std::vector<std::int64_t> EqualPaymentShares(int n);
// n shares weighted by an enabled S-curve of n periods, shared out the same way.
std::vector<std::int64_t> SCurvedPaymentShares(int n);
// A fraction rounded to millionths (a typed percentage, 33.3333% is 333333).
std::int64_t PaymentShareOf(double fraction);
// The fraction with 6 decimals and "." ("0.333333", "1.000000", "-0.250000").
std::string PaymentShareText(std::int64_t share);

}  // namespace quentiva
