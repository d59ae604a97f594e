/*
 * Forms a field's step from its increment and lists the run of candidate texts around its current
 * value. Each candidate is formatted in the given settings. A run longer than the cap is refused
 * before any text is built, and so are non-finite inputs.
 */
#include "foundation/SensitivityCandidates.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/NumberFormat.h"
#include "foundation/PropertyChecks.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

// Nearest whole number, halves to even.
double RoundHalfEven(double x) {
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Any other
    // value uses ordinary rounding.
    if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
    return std::round(x);
}

}  // namespace

void CheckSensitivityValuesEitherSide(int valuesEitherSide) {
    if (valuesEitherSide > MaxSensitivityValuesEitherSide)
        throw RangeError("Sensitivity values either side", std::to_string(valuesEitherSide), 0,
                         MaxSensitivityValuesEitherSide);
}

double SensitivityStep(double currentValue, double incrementAmount, TQuenSensitivityType incrementType,
                       bool amountInPercentagePoints, bool wholeNumber) {
    double step = 0;
    // A percentage increment is a fraction of the current value: an increment of 0.1 on 200 gives
    // a step of 20. A percentage-point amount of 0.5 gives 0.005.
    if (incrementType == stype_Percentage) step = incrementAmount * currentValue;
    else step = amountInPercentagePoints ? incrementAmount / 100 : incrementAmount;
    // For a whole-number field, an increment of 0.1 on 25 gives 2.5, which rounds to 2.
    return wholeNumber ? RoundHalfEven(step) : step;
}

std::vector<std::string> SensitivityCandidateTexts(double currentValue, int valuesEitherSide, double step,
                                                   const TFormatSettings& settings) {
    std::vector<std::string> texts;
    if (valuesEitherSide < 0) return texts;  // 2N + 1 is then not positive: no candidates
    CheckSensitivityValuesEitherSide(valuesEitherSide);
    // Checking here lets the error name both inputs, before any non-finite value can reach a
    // candidate.
    if (!std::isfinite(currentValue) || !std::isfinite(step))
        throw EQuentivaError("Cannot vary a value of " + FloatToStrGeneral(currentValue, settings) + " by " +
                             FloatToStrGeneral(step, settings));
    // The count is worked out in 64 bits. The largest allowed N gives 2,000,001.
    const std::int64_t count = 2 * static_cast<std::int64_t>(valuesEitherSide) + 1;
    texts.reserve(static_cast<std::size_t>(count));
    // With v=10, N=2 and s=3 the run is 4, 7, 10, 13, 16. With v=2 the start -4 is clipped to 0,
    // giving 0, 3, 6, 9, 12, and v itself is then not in the list.
    double c = currentValue - valuesEitherSide * step;
    for (std::int64_t i = 0; i < count; ++i) {
        // A run that starts below zero is clipped and carries on upward from 0.
        if (!(c > 0)) c = 0;
        // Repeated additions of a very large step can overflow to infinity. That is refused here
        // rather than formatted.
        if (!std::isfinite(c))
            throw EQuentivaError("Sensitivity value out of range after " + FloatToStrGeneral(currentValue, settings));
        texts.push_back(FloatToStrGeneral(c, settings));
        c += step;
    }
    return texts;
}

}  // namespace quentiva
