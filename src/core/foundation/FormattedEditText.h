#pragma once
// The text rules of the formatted edit control, without the control: how typed or
// stored text is shown for each data type (currency, numbers, percentages, dates),
// the money shorthand ("300k", "1.5m"), the perpetual date "Perp", and reading a
// value back out of the text shown. The control in the desktop application is a thin
// shell over these functions, so every rule can be checked without a window.
#include <string>
#include <string_view>

#include "foundation/FormatSettings.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

enum TDataType {
    dtCurrency, dtNumber, dtNumberSuffix, dtPercentage, dtDateFull, dtDateYearly, dtDateMonthly, dtText,
    dtDateFullWithMonthNames
};
enum TDateFormat { dfLong, dfShort };

// 20 December 3016: the date of a lease that never ends, shown as "Perp".
inline constexpr TDateTime PerpetualDate = 407966;
inline constexpr std::string_view PerpetualText = "Perp";

struct TEditTextFormat {
    TDataType DataType = dtNumber;
    int DecimalPlaces = 0;  // 0 to 30
    TDateFormat DateFormat = dfLong;
    std::string Suffix;     // appended by dtNumberSuffix
    bool BlankIfZero = false;
    // Decimals are shown only as far as the number has them ("2.5", "2"): for whole
    // counts that a typed fraction must reach unrounded (months deferred, lease years).
    bool OptionalDecimals = false;
};

struct TFormattedEditText {
    std::string Text;
    // The date the text stands for (date types); 0 otherwise.
    TDateTime Date = 0;
    // The text holds no number (no date, for the date types) or one that cannot be
    // shown: the caller keeps its stored value and says so. Text is then unchanged.
    bool Refused = false;
};

bool IsDateDataType(TDataType type);

// The number in a formatted text: separators, currency signs, "%" and letters are
// ignored, a leading "-" or "(" makes it negative, no number gives 0. For a
// percentage the number of percent (15 for "15.000%").
double EditTextValue(std::string_view text, const TFormatSettings& settings = CurrentFormatSettings());

// The multiplier of the money shorthand: 1000 for "K", else 1,000,000 for "M", else
// 1000 for "k", else 1,000,000 for "m" - only for currency and number edits while the
// currency text is the pound, dollar or euro sign; 1 otherwise.
double ShorthandMultiplier(std::string_view text, TDataType type,
                           const TFormatSettings& settings = CurrentFormatSettings());

// Reformats a text for its data type (what the control does on leaving the field).
TFormattedEditText FormatEditText(std::string_view text, const TEditTextFormat& format,
                                  const TFormatSettings& settings = CurrentFormatSettings());

// The text a value is shown as: a number (for a percentage the number of percent), or
// a date serial for the date types. Non-finite values are refused.
TFormattedEditText EditTextForValue(double value, const TEditTextFormat& format,
                                    const TFormatSettings& settings = CurrentFormatSettings());

}  // namespace quentiva
