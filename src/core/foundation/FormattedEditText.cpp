#include "foundation/FormattedEditText.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/DateTimeUtils.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

constexpr std::string_view Pound = "\xC2\xA3";
constexpr std::string_view Euro = "\xE2\x82\xAC";

bool HasDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasNonZeroDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// "#,##0" with the decimals asked for, forced ("0") or optional ("#").
std::string GroupedPattern(int decimals, bool optional) {
    std::string pattern = "#,##0";
    if (decimals > 0) pattern += "." + std::string(static_cast<std::size_t>(decimals), optional ? '#' : '0');
    return pattern;
}

int ClampDecimals(int decimals) { return std::clamp(decimals, 0, 30); }

bool IsPerpetualText(std::string_view text) {
    return text.size() > 1 && (text[0] == 'P' || text[0] == 'p') && (text[1] == 'E' || text[1] == 'e');
}

// A date shown by a formatted date type; "Perp" for the perpetual date.
std::string DateText(TDateTime date, const TEditTextFormat& format, const TFormatSettings& settings) {
    if (date == PerpetualDate) return std::string(PerpetualText);
    switch (format.DataType) {
        case dtDateFull:
            return FormatDateTime(format.DateFormat == dfShort ? std::string_view(settings.ShortDateFormat)
                                                               : std::string_view("dd-mmm-yyyy"),
                                  date, settings);
        case dtDateYearly: return FormatDateTime("yyyy", date, settings);
        case dtDateMonthly: return FormatDateTime(format.DateFormat == dfShort ? "m/yyyy" : "mmm/yyyy", date, settings);
        default: return {};
    }
}

// A number formatted for a numeric data type; nothing when it cannot be shown.
std::optional<std::string> NumberText(double value, const TEditTextFormat& format, const TFormatSettings& settings) {
    if (!std::isfinite(value)) return std::nullopt;
    const int decimals = ClampDecimals(format.DecimalPlaces);
    const bool optional = format.OptionalDecimals;
    switch (format.DataType) {
        case dtCurrency: {
            TFormatSettings money = settings;
            money.CurrencyDecimals = decimals;
            return FormatCurrency(value, money);
        }
        case dtNumber: return FormatFloat(GroupedPattern(decimals, optional), value, settings);
        case dtNumberSuffix: return FormatFloat(GroupedPattern(decimals, optional), value, settings) + format.Suffix;
        case dtPercentage: return FormatFloat(GroupedPattern(decimals, optional) + "%", value, settings);
        default: return std::nullopt;
    }
}

// Years before 100 are shown with four digits ("0061") but read back as two-digit
// years (1961), so the edits take dates from the year 100 on.
bool ShowableDate(TDateTime date) {
    int year = 0, month = 0, day = 0;
    try {
        DecodeDate(date, year, month, day);
    } catch (const EQuentivaError&) {
        return false;
    }
    return year >= 100;
}

TFormattedEditText Refused(std::string_view text) { return {std::string(text), 0, true}; }

TFormattedEditText FormatDate(std::string_view text, const TEditTextFormat& format, const TFormatSettings& settings) {
    const std::string trimmed = TrimSpaces(text);
    TDateTime date = 0;
    // A yearly field shows the four-digit year, which must read back as that year
    // (the date reading takes four digits above 4000 for a day serial).
    if (format.DataType == dtDateYearly && trimmed.size() == 4 && IsDigits(trimmed))
        TryEncodeDate(std::stoi(trimmed), 1, 1, date);
    else
        date = DateFromEnteredText(text, false, settings);
    if (date == 0) {
        // A day serial as a plain number ("45000.5"), which the date reading does not
        // take. Day 0 (30 December 1899) stands for no date.
        const std::optional<double> serial = TextToFloat(trimmed, settings);
        if (serial && std::trunc(*serial) != 0) date = *serial;
    }
    if (date == 0 || !ShowableDate(date)) return Refused(text);
    try {
        return {DateText(date, format, settings), date, false};
    } catch (const EQuentivaError&) {
        return Refused(text);  // outside the calendar the program can show
    }
}

}  // namespace

bool IsDateDataType(TDataType type) {
    return type == dtDateFull || type == dtDateYearly || type == dtDateMonthly || type == dtDateFullWithMonthNames;
}

double EditTextValue(std::string_view text, const TFormatSettings& settings) {
    return NumberFromDisplayText(text, settings);
}

double ShorthandMultiplier(std::string_view text, TDataType type, const TFormatSettings& settings) {
    if (type != dtCurrency && type != dtNumber) return 1;
    const std::string& currency = settings.CurrencyString;
    if (currency != Pound && currency != "$" && currency != Euro) return 1;
    if (text.find('K') != std::string_view::npos) return 1000;
    if (text.find('M') != std::string_view::npos) return 1'000'000;
    if (text.find('k') != std::string_view::npos) return 1000;
    if (text.find('m') != std::string_view::npos) return 1'000'000;
    return 1;
}

TFormattedEditText FormatEditText(std::string_view text, const TEditTextFormat& format,
                                  const TFormatSettings& settings) {
    const TDataType type = format.DataType;
    if (type == dtText) return {std::string(text), 0, false};
    const std::string trimmed = TrimSpaces(text);
    if (trimmed.empty()) return {};

    if (IsDateDataType(type)) {
        if (IsPerpetualText(text)) return {std::string(PerpetualText), PerpetualDate, false};
        if (format.BlankIfZero && EditTextValue(text, settings) == 0 && HasDigit(text)) return {};
        if (type == dtDateFullWithMonthNames) return {std::string(text), 0, false};
        return FormatDate(text, format, settings);
    }

    // A number typed with so many digits that it has no finite value reads as 0 in
    // the plain reading; that is no number either.
    const double number = EditTextValue(text, settings);
    if (!HasDigit(text) || (number == 0 && HasNonZeroDigit(text))) return Refused(text);
    if (format.BlankIfZero && number == 0) return {};
    const std::optional<std::string> shown =
        NumberText(number * ShorthandMultiplier(text, type, settings), format, settings);
    if (!shown) return Refused(text);
    // An amount that rounds to zero in the decimals shown is zero too.
    if (format.BlankIfZero && EditTextValue(*shown, settings) == 0) return {};
    return {*shown, 0, false};
}

TFormattedEditText EditTextForValue(double value, const TEditTextFormat& format, const TFormatSettings& settings) {
    if (!std::isfinite(value)) return Refused({});
    const TDataType type = format.DataType;
    if (type == dtText || type == dtDateFullWithMonthNames) return {FloatToStrGeneral(value, settings), 0, false};
    if (format.BlankIfZero && value == 0) return {};
    if (IsDateDataType(type)) {
        if (value == 0) return {};
        if (!ShowableDate(value)) return Refused({});
        try {
            return {DateText(value, format, settings), value, false};
        } catch (const EQuentivaError&) {
            return Refused({});
        }
    }
    // Shown from the value itself: the general text of a large amount is scientific
    // ("1E20"), which the text reading would take for 120.
    const std::optional<std::string> shown = NumberText(value, format, settings);
    if (!shown) return Refused({});
    if (format.BlankIfZero && EditTextValue(*shown, settings) == 0) return {};
    return {*shown, 0, false};
}

}  // namespace quentiva
