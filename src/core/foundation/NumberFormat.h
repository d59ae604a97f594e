#pragma once
// Number text: the general format, the display-format notation of report tables
// and grids, the locale currency format, and reading numbers back.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/FormatSettings.h"

namespace quentiva {

// Shortest text with up to 15 significant digits: trailing zeros and an unneeded
// decimal separator dropped, no thousands separator; fixed notation when the value
// is 0 or its magnitude is at least 0.00001 with at most 15 digits before the
// separator, otherwise scientific (1E20, 1E-6). Halves round away from zero.
std::string FloatToStrGeneral(double value, const TFormatSettings& settings = CurrentFormatSettings());
// The same with "." as decimal separator, whatever the locale (scheme files).
std::string FloatToFileText(double value);

// The display-format notation: up to three sections "pos;neg;zero", "0" forced and
// "#" optional digits, "," grouping, "." decimals, everything else literal, "%"
// not scaling. Halves round away from zero on the decimal value. A value that
// rounds to zero in the digits shown uses the zero section.
std::string FormatFloat(std::string_view format, double value,
                        const TFormatSettings& settings = CurrentFormatSettings());

// The locale's currency format: currency string and its placement, thousands
// separators, CurrencyDecimals decimals.
std::string FormatCurrency(double value, const TFormatSettings& settings = CurrentFormatSettings());

// Fixed-point text with exactly `decimals` decimals (0 to 30), no grouping, halves
// away from zero on the decimal value.
std::string FormatFixed(double value, int decimals, const TFormatSettings& settings = CurrentFormatSettings());

// The value rounded to `decimals` decimals (0 to 30), halves away from zero on the
// decimal value of the double (2.5 gives 3, 0.015625 to 5 decimals gives 0.01563),
// returned as the nearest double. Non-finite values come back unchanged.
double RoundDecimal(double value, int decimals);

// Reads a plain number ("-1234.5", "1E-6") with the settings' decimal separator;
// nothing when the text is not a finite number.
std::optional<double> TextToFloat(std::string_view text, const TFormatSettings& settings = CurrentFormatSettings());
// Reads a number from a scheme file: "." or "," as decimal separator, no grouping;
// nothing when the text is not a finite number.
std::optional<double> FileTextToFloat(std::string_view text);
// Reads a whole number (optional sign, digits); nothing when it does not fit 32 bits.
std::optional<int> TextToInt(std::string_view text);

// Reads a number out of formatted text such as "(£1,250.50)"; 0 when none.
double NumberFromDisplayText(std::string_view text, const TFormatSettings& settings = CurrentFormatSettings());

}  // namespace quentiva
