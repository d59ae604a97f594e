/*
 * Splits a cost into shares counted in millionths (PaymentWhole) whose sum is always exactly
 * PaymentWhole. EqualPaymentShares and SCurvedPaymentShares build one weight per period and pass
 * them to SharedOut. SharedOut rounds every weight but the last through PaymentShareOf and gives
 * the last whatever remains. PaymentShareText turns a share back into text with six decimals.
 */
#include "components/ManualPayments.h"

#include <cmath>
#include <cstdlib>

#include "components/ZEBSCurve.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

// Weights are read as fractions of the whole and are not normalised here, so any rounding drift,
// or any gap between their sum and 1, lands on the last share. For three weights of 1/3 this gives
// 333333, 333333 and 1000000 - 666666 = 333334.
std::vector<std::int64_t> SharedOut(const std::vector<double>& weights) {
    std::vector<std::int64_t> shares;
    if (weights.empty()) return shares;
    std::int64_t given = 0;
    // Stops one short of the end because the last share is computed from the remainder rather than
    // rounded.
    for (std::size_t i = 0; i + 1 < weights.size(); ++i) {
        shares.push_back(PaymentShareOf(weights[i]));
        given += shares.back();
    }
    // The last takes what is left, so the shares add up to the whole.
    shares.push_back(PaymentWhole - given);
    return shares;
}

}  // namespace

std::vector<std::int64_t> EqualPaymentShares(int n) {
    if (n < 1) return {};
    // For n = 4 each weight is 0.25, giving 250000 three times and 250000 as the remainder.
    return SharedOut(std::vector<double>(static_cast<std::size_t>(n), 1.0 / n));
}

std::vector<std::int64_t> SCurvedPaymentShares(int n) {
    if (n < 1) return {};
    if (n > TZEBSCurve::MaxPeriods) throw EQuentivaError("An S-curve has at most " +
                                                         std::to_string(TZEBSCurve::MaxPeriods) + " periods");
    TZEBSCurve curve;
    curve.SetPeriods(n);
    curve.SetSCurveEnabled(true);
    std::vector<double> weights;
    // The curve's value for each period is used as that period's weight; whatever they sum to, the
    // last share still brings the total to PaymentWhole.
    for (int i = 0; i < n; ++i) weights.push_back(curve.GetValue(i));
    return SharedOut(weights);
}

std::int64_t PaymentShareOf(double fraction) {
    // The 1e12 bound keeps fraction * 1e6 at or below 1e18, inside the int64 range that llround
    // must return; NaN and infinity are rejected for the same reason.
    if (!std::isfinite(fraction) || std::fabs(fraction) > 1e12) throw EQuentivaError("A payment share must be a number");
    // llround rounds halves away from zero: 1/3 becomes 333333.33... and then 333333.
    return static_cast<std::int64_t>(std::llround(fraction * static_cast<double>(PaymentWhole)));
}

std::string PaymentShareText(std::int64_t share) {
    const std::int64_t magnitude = std::llabs(share);
    std::string decimals = std::to_string(magnitude % PaymentWhole);
    // Pads the remainder to six digits, so a share of 5 gives "000005" and the text "0.000005".
    decimals.insert(0, 6 - decimals.size(), '0');
    // The sign is written separately because both the quotient and the remainder come from the
    // magnitude: -250000 gives "-" + "0" + "." + "250000".
    return std::string(share < 0 ? "-" : "") + std::to_string(magnitude / PaymentWhole) + "." + decimals;
}

}  // namespace quentiva
