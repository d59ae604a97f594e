#pragma once
// The candidate values that an object offers for one sensitivity field.
#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

// The longest run either side of the current value that a field accepts.
inline constexpr int MaxSensitivityValuesEitherSide = 1000000;

// Refuses a longer run: "Sensitivity values either side <n> is not a valid value: from 0
// to <max>". A negative count is let through: it asks for no candidates.
void CheckSensitivityValuesEitherSide(int valuesEitherSide);

// The step of a field: IncrementAmount x currentValue for a percentage step;
// for an amount step IncrementAmount itself, or IncrementAmount / 100 when the
// field is held as a fraction but stepped in percentage points.
// Whole-number fields round the step to the nearest integer, halves to even.
double SensitivityStep(double currentValue, double incrementAmount, TQuenSensitivityType incrementType,
                       bool amountInPercentagePoints, bool wholeNumber);

// 2N + 1 candidates in the general number format: c = v - N*s, each negative
// candidate clipped to 0, and each next one continues from the value appended plus s.
std::vector<std::string> SensitivityCandidateTexts(double currentValue, int valuesEitherSide, double step,
                                                   const TFormatSettings& settings = CurrentFormatSettings());

}  // namespace quentiva
