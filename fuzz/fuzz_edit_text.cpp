// Any bytes typed into a formatted edit of every data type, under two locales: the
// rules never crash; a text that is not refused is shown as a text that formats to
// itself (leaving a field twice changes nothing) and reads back as a finite number;
// a refused text is kept as typed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/FormattedEditText.h"

namespace {

using namespace quentiva;

void Check(bool condition) {
    if (!condition) std::abort();
}

TFormatSettings Continental() {
    TFormatSettings s = UKFormatSettings();
    s.DecimalSeparator = ",";
    s.ThousandSeparator = ".";
    s.CurrencyString = "\xE2\x82\xAC";
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    s.DateSeparator = ".";
    s.ShortDateFormat = "dd/mm/yyyy";
    s.ShortMonthNames[2] = "M\xC3\xA4r";
    return s;
}

void Exercise(std::string_view text, const TEditTextFormat& format, const TFormatSettings& settings) {
    const TFormattedEditText shown = FormatEditText(text, format, settings);
    Check(std::isfinite(EditTextValue(shown.Text, settings)));
    if (shown.Refused) {
        Check(shown.Text == text);
        return;
    }
    Check(std::isfinite(shown.Date));
    // Shown text is stable: formatting it again gives the same text. Texts the rules
    // leave alone (plain text, dates with month names) are stable trivially.
    const TFormattedEditText again = FormatEditText(shown.Text, format, settings);
    Check(!again.Refused);
    Check(again.Text == shown.Text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const TFormatSettings uk = UKFormatSettings();
    static const TFormatSettings continental = Continental();
    for (const TFormatSettings* settings : {&uk, &continental}) {
        for (int type = dtCurrency; type <= dtDateFullWithMonthNames; ++type) {
            for (const TDateFormat dateFormat : {dfLong, dfShort}) {
                for (const bool optional : {false, true}) {
                    const TEditTextFormat format{static_cast<TDataType>(type), 2, dateFormat, " months", false, optional};
                    Exercise(text, format, *settings);
                }
            }
        }
        Exercise(text, {dtCurrency, 0, dfLong, "", true, false}, *settings);
    }
    return 0;
}
