// Any bytes as typed text (numbers and dates a user enters) and as a display format:
// reading never crashes and gives finite numbers and real dates only; formatting
// never crashes; a number written in the general format reads back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/DateTimeUtils.h"
#include "foundation/NumberFormat.h"

namespace {

using namespace quentiva;

TFormatSettings Continental() {
    TFormatSettings s = UKFormatSettings();
    s.DecimalSeparator = "\xD9\xAB";         // a two-byte decimal separator
    s.ThousandSeparator = "\xE2\x80\xAF";    // narrow no-break space
    s.CurrencyString = "\xE2\x82\xAC";
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 15;
    s.ShortDateFormat = "mm/dd/yyyy";
    s.DateSeparator = ".";
    s.ShortMonthNames[2] = "M\xC3\xA4r";
    return s;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

void ReadsBack(double value, const TFormatSettings& settings) {
    // 15 digits of the very largest doubles round above the largest double.
    if (std::fabs(value) > 1.79769313486231e308) return;
    const std::optional<double> back = TextToFloat(FloatToStrGeneral(value, settings), settings);
    Check(back.has_value());
    Check(std::fabs(*back - value) <= std::fabs(value) * 1e-14);
    const std::optional<double> file = FileTextToFloat(FloatToFileText(value));
    Check(file.has_value() && *file == *back);
}

void Exercise(std::string_view text, const TFormatSettings& settings) {
    if (const std::optional<double> v = TextToFloat(text, settings)) {
        Check(std::isfinite(*v));
        ReadsBack(*v, settings);
        (void)FormatCurrency(*v, settings);
        (void)FormatFloat("#,##0.00;(#,##0.00);-", *v, settings);
    }
    const double display = NumberFromDisplayText(text, settings);
    Check(std::isfinite(display));

    for (bool serialOnly : {false, true}) {
        const TDateTime date = DateFromEnteredText(text, serialOnly, settings);
        Check(std::isfinite(date));
        if (date != 0) {
            int y = 0, m = 0, d = 0;
            DecodeDate(date, y, m, d);  // throws, and so aborts the run, on an impossible date
            Check(EncodeDate(y, m, d) == date);
        }
    }

    if (text.size() <= 256) {
        for (double value : {0.0, -0.4, 2.5, -1234.5678, 1e300, -5e-324, 45000.75})
            (void)FormatFloat(text, value, settings);
        (void)FormatDateTime(text, 45000.75, settings);
        (void)FormatDateTime(text, -693593, settings);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<double> v = FileTextToFloat(text)) {
        Check(std::isfinite(*v));
        ReadsBack(*v, UKFormatSettings());
    }
    if (const std::optional<int> n = TextToInt(text)) Check(TextToInt(std::to_string(*n)) == n);
    Exercise(text, UKFormatSettings());
    Exercise(text, Continental());
    return 0;
}
