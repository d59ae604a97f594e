/*
 * Converts doubles to display text and reads numbers back. Every formatter first turns the double
 * into its exact decimal digits (TDecimal), rounds those digits half away from zero, then splits
 * them into integer and fraction strings. Each public entry lays these strings out in its own way:
 * the general shortest form, fixed decimals, the "pos;neg;zero" display-format notation, or the
 * locale's currency pattern. The display-format path parses a section into tokens and placeholder
 * counts, rounds to that section's fraction placeholders, and writes digits slot by slot. Reading
 * goes through ParseNumber, which rebuilds the text as ASCII with "." and hands it to
 * std::from_chars.
 */
#include "foundation/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace quentiva {

namespace {

// A double as its exact decimal value: 0.Digits × 10^Point. Rounding works on these
// digits, so a half is a half in decimal whatever the binary neighbours are.
struct TDecimal {
    // Negative comes from the sign bit, so -0 is also marked negative; printers check IsZero
    // before writing a sign.
    bool Negative = false;
    std::string Digits;  // no leading or trailing zeros; empty for zero
    // Value = 0.Digits × 10^Point: 12.5 is "125" with Point 2, and 0.05 is "5" with Point -1.
    int Point = 0;

    bool IsZero() const { return Digits.empty(); }
};

// Point is reset when no digits remain, so zero has a single form and IsZero, which looks only at
// Digits, stays correct.
void StripTrailingZeros(TDecimal& d) {
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    if (d.Digits.empty()) d.Point = 0;
}

// Finite values only.
TDecimal ExactDecimal(double value) {
    TDecimal d;
    d.Negative = std::signbit(value);
    const double a = std::fabs(value);
    if (a == 0) return d;
    // a = M × 2^e with M odd: exactly max(0, -e) decimals, so the text below is exact.
    int e2 = 0;
    // frexp gives m in [0.5, 1), and scaling it by 2^53 makes an integer mantissa (subnormals have
    // fewer bits but are still whole); stripping its trailing binary zeros makes M odd. For
    // example, 0.375 = 3×2^-3 gives e = -3 and needs exactly 3 decimals.
    const double m = std::frexp(a, &e2);
    auto M = static_cast<std::uint64_t>(std::ldexp(m, 53));
    int e = e2 - 53;
    while ((M & 1u) == 0) M >>= 1, ++e;
    const int precision = e < 0 ? -e : 0;
    char buffer[1500];  // 309 integer digits + 1074 decimals at most
    // With exactly that precision, the fixed text prints the binary value exactly, so no rounding
    // happens here.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::fixed, precision);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    std::string digits;
    digits.reserve(whole.size() + fraction.size());
    digits.append(whole);
    digits.append(fraction);
    // Point starts as the count of whole digits, and each leading zero dropped moves it down one:
    // "0.375" gives "0375" with point 1, then "375" with point 0.
    int point = static_cast<int>(whole.size());
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead, --point;
    d.Digits = digits.substr(lead);
    d.Point = point;
    StripTrailingZeros(d);
    return d;
}

// Keeps the first `keep` digits, halves away from zero.
void RoundToDigits(TDecimal& d, int keep) {
    if (d.IsZero()) return;
    if (keep < 0) {
        d.Digits.clear();
        d.Point = 0;
        return;
    }
    if (static_cast<std::size_t>(keep) >= d.Digits.size()) return;
    // Only the first dropped digit decides. Since it is taken from the exact decimal and the sign
    // is held apart, a true half rounds up in magnitude.
    const bool up = d.Digits[static_cast<std::size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        std::size_t i = d.Digits.size();
        while (i > 0 && d.Digits[i - 1] == '9') d.Digits[--i] = '0';
        if (i == 0) {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Point;
        } else {
            ++d.Digits[i - 1];
        }
    }
    StripTrailingZeros(d);
}

// The digit position to keep is Point + decimals: 2.5 ("25", Point 1) to 0 decimals keeps 1 digit,
// drops '5', and gives 3. With keep 0, 0.6 becomes "1" with Point 1.
void RoundToDecimals(TDecimal& d, int decimals) {
    if (!d.IsZero()) RoundToDigits(d, d.Point + decimals);
}

// The digits before the decimal point; empty when the integer part is zero.
std::string IntegerDigits(const TDecimal& d) {
    if (d.IsZero() || d.Point <= 0) return {};
    const auto point = static_cast<std::size_t>(d.Point);
    std::string result = d.Digits.substr(0, std::min(point, d.Digits.size()));
    if (point > d.Digits.size()) result.append(point - d.Digits.size(), '0');
    return result;
}

// The digits after the decimal point, without trailing zeros.
std::string FractionDigits(const TDecimal& d) {
    if (d.IsZero()) return {};
    if (d.Point >= 0) {
        const auto point = static_cast<std::size_t>(d.Point);
        return point < d.Digits.size() ? d.Digits.substr(point) : std::string();
    }
    // A negative Point means zeros right after the separator: "5" with Point -1 gives "05".
    return std::string(static_cast<std::size_t>(-d.Point), '0') + d.Digits;
}

// A separator follows every digit whose distance from the right end is a nonzero multiple of 3:
// "1234567" becomes "1,234,567".
std::string Grouped(const std::string& digits, const std::string& separator) {
    if (separator.empty() || digits.size() <= 3) return digits;
    std::string result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        result += digits[i];
        const std::size_t fromRight = digits.size() - 1 - i;
        if (fromRight > 0 && fromRight % 3 == 0) result += separator;
    }
    return result;
}

std::string NonFiniteText(double value) {
    // NaN prints without a sign.
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// The shortest decimal that reads back as the value, when it has at most `digits`
// significant digits: then it is also the value's exact decimal rounded to that many
// digits, since a normal double's neighbours lie closer together than the steps of
// 15 digits (no tie can arise). False for other values.
bool ShortDecimal(double value, int digits, TDecimal& d) {
    const double a = std::fabs(value);
    // The negated test also rejects NaN, zero and subnormals; they take the exact-decimal path.
    if (!(a >= std::numeric_limits<double>::min()) || digits > 15) return false;
    char buffer[32];
    // Without a precision, scientific to_chars gives the shortest text that reads back as the
    // value, such as "1.25e+02".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    std::string mantissa;
    for (char c : text.substr(0, e))
        if (c != '.') mantissa += c;
    if (mantissa.size() > static_cast<std::size_t>(digits)) return false;
    int exponent = 0;
    // The '+' of the exponent is skipped, but '-' is left for from_chars to read. "1.25e+02"
    // yields mantissa "125" and exponent 2, hence Point 3.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    d.Negative = std::signbit(value);
    d.Digits = std::move(mantissa);
    d.Point = exponent + 1;
    StripTrailingZeros(d);
    return true;
}

// A value whose shortest form needs more than 15 digits falls back to its exact decimal rounded to
// 15 significant digits: 0.1 + 0.2 (shortest form 0.30000000000000004) shows as "0.3".
std::string GeneralText(double value, const std::string& decimalSeparator) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    TDecimal d;
    if (!ShortDecimal(value, 15, d)) {
        d = ExactDecimal(value);
        RoundToDigits(d, 15);
    }
    // Zero, including -0, is written without a sign.
    if (d.IsZero()) return "0";
    std::string result = d.Negative ? "-" : "";
    const int exponent = d.Point - 1;  // of the first significant digit
    // Point 16 means 16 integer digits, so 1E15 goes scientific while 999999999999999 stays fixed.
    // 0.00001 (exponent -5) stays fixed, and 0.000001 becomes "1E-6".
    if (d.Point <= 15 && exponent >= -5) {
        const std::string whole = IntegerDigits(d);
        const std::string fraction = FractionDigits(d);
        result += whole.empty() ? "0" : whole;
        if (!fraction.empty()) result += decimalSeparator + fraction;
    } else {
        result += d.Digits[0];
        if (d.Digits.size() > 1) result += decimalSeparator + d.Digits.substr(1);
        result += 'E' + std::to_string(exponent);
    }
    return result;
}

// Decimals outside 0 to 30 are clamped.
std::string FixedText(double value, int decimals, const std::string& decimalSeparator) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    decimals = std::clamp(decimals, 0, 30);
    TDecimal d = ExactDecimal(value);
    RoundToDecimals(d, decimals);
    std::string whole = IntegerDigits(d);
    std::string fraction = FractionDigits(d);
    fraction.resize(static_cast<std::size_t>(decimals), '0');
    // The sign is taken after rounding, so -0.004 to 2 decimals prints "0.00", not "-0.00".
    std::string result = (d.Negative && !d.IsZero()) ? "-" : "";
    result += whole.empty() ? "0" : whole;
    if (decimals > 0) result += decimalSeparator + fraction;
    return result;
}

// ---- the display-format notation ----

enum class TTokenKind { Literal, IntegerDigit, DecimalPoint, FractionDigit };

struct TToken {
    TTokenKind Kind;
    std::string Text;  // literal text
};

struct TSectionLayout {
    std::vector<TToken> Tokens;
    int IntegerPlaceholders = 0;
    // The number of integer places from the first '0' to the end of the integer part: "#0.0#" has
    // 2 integer placeholders and forces 1.
    int ForcedIntegerDigits = 0;
    int FractionPlaceholders = 0;
    // One more than the index of the last '0' among the fraction placeholders: ".0#0#" forces 3.
    // Without any '0' it is 0.
    int ForcedFractionDigits = 0;
    // Only whether grouping is on is kept. Where the commas stand does not matter; groups are
    // always three digits.
    bool Grouping = false;
};

bool IsPlaceholder(char c) { return c == '0' || c == '#'; }

TSectionLayout ParseSection(std::string_view section) {
    TSectionLayout layout;
    const std::size_t npos = std::string_view::npos;
    std::size_t firstPlaceholder = npos, lastPlaceholder = npos;
    for (std::size_t i = 0; i < section.size(); ++i)
        if (IsPlaceholder(section[i])) {
            if (firstPlaceholder == npos) firstPlaceholder = i;
            lastPlaceholder = i;
        }
    // The decimal point is the first "." that has a placeholder after it and either
    // a placeholder before it or one right after it; a full stop in a caption such as
    // "approx. 0" or "0 sq. ft" stays literal.
    std::size_t decimalPoint = npos;
    // "0 sq. ft" has no placeholder after its '.', and "approx. 0" has none before and none right
    // after, so both stay literal, while ".00" has a decimal point.
    if (firstPlaceholder != npos)
        for (std::size_t i = 0; i < section.size(); ++i) {
            if (section[i] != '.') continue;
            const bool placeholderAfter = lastPlaceholder > i;
            const bool placeholderBefore = firstPlaceholder < i;
            const bool nextIsPlaceholder = i + 1 < section.size() && IsPlaceholder(section[i + 1]);
            if (placeholderAfter && (placeholderBefore || nextIsPlaceholder)) {
                decimalPoint = i;
                break;
            }
        }
    // Grouping commas sit between the first placeholder and the end of the integer part.
    const std::size_t integerEnd = decimalPoint != npos ? decimalPoint : lastPlaceholder;

    // Consecutive literal characters are merged into one token.
    auto addLiteral = [&](char c) {
        if (layout.Tokens.empty() || layout.Tokens.back().Kind != TTokenKind::Literal)
            layout.Tokens.push_back({TTokenKind::Literal, {}});
        layout.Tokens.back().Text += c;
    };
    int firstForcedInteger = -1, lastForcedFraction = -1;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (IsPlaceholder(c)) {
            // Every placeholder after the decimal point is a fraction digit, even with literals in
            // between.
            if (decimalPoint == npos || i < decimalPoint) {
                if (c == '0' && firstForcedInteger < 0) firstForcedInteger = layout.IntegerPlaceholders;
                ++layout.IntegerPlaceholders;
                layout.Tokens.push_back({TTokenKind::IntegerDigit, {}});
            } else {
                if (c == '0') lastForcedFraction = layout.FractionPlaceholders;
                ++layout.FractionPlaceholders;
                layout.Tokens.push_back({TTokenKind::FractionDigit, {}});
            }
        } else if (i == decimalPoint) {
            layout.Tokens.push_back({TTokenKind::DecimalPoint, {}});
        } else if (c == ',' && firstPlaceholder != npos && i > firstPlaceholder && i < integerEnd) {
            layout.Grouping = true;
        } else {
            addLiteral(c);
        }
    }
    if (firstForcedInteger >= 0) layout.ForcedIntegerDigits = layout.IntegerPlaceholders - firstForcedInteger;
    // lastForcedFraction stays -1 when no '0' follows the point, which gives 0 forced decimals.
    layout.ForcedFractionDigits = lastForcedFraction + 1;
    return layout;
}

// Writes an already rounded, non-negative value through a section.
std::string ApplySection(const TSectionLayout& layout, const TDecimal& d, const TFormatSettings& settings) {
    std::string whole = IntegerDigits(d);
    // Left-pads to the forced count: 5 through "000" becomes "005".
    if (static_cast<int>(whole.size()) < layout.ForcedIntegerDigits)
        whole.insert(0, static_cast<std::size_t>(layout.ForcedIntegerDigits) - whole.size(), '0');
    std::string fraction = FractionDigits(d);  // at most FractionPlaceholders long after rounding
    // Optional '#' decimals appear only as far as the value has them: "0.0#" shows 2.5 as "2.5"
    // and 2 as "2.0".
    const int shownFraction = std::max(layout.ForcedFractionDigits, static_cast<int>(fraction.size()));
    fraction.resize(static_cast<std::size_t>(shownFraction), '0');

    const std::string separator = layout.Grouping ? settings.ThousandSeparator : std::string();
    const int length = static_cast<int>(whole.size());
    std::string out;
    // fromRight is the digit's place counted from the units. A separator follows each place that
    // is a nonzero multiple of 3, so groups follow the value's digits, not the placeholders.
    auto emitDigit = [&](int fromRight) {
        out += whole[static_cast<std::size_t>(length - 1 - fromRight)];
        if (fromRight > 0 && fromRight % 3 == 0) out += separator;
    };
    // Integer slots are numbered from the right, so slot k shows the digit at place k.
    int integerSlot = layout.IntegerPlaceholders;  // counts down to 0 as slots pass
    int fractionSlot = 0;
    bool wholeWritten = layout.IntegerPlaceholders > 0;
    // For a format with no integer placeholders, the whole part is written at the first decimal
    // point or fraction token; the flag keeps it from being written twice.
    auto writeWholeWithoutPlaceholders = [&] {
        // a format like ".00": the integer digits stand before the decimals
        if (!wholeWritten) {
            for (int p = length - 1; p >= 0; --p) emitDigit(p);
            wholeWritten = true;
        }
    };
    for (const TToken& token : layout.Tokens) {
        switch (token.Kind) {
            case TTokenKind::Literal: out += token.Text; break;
            case TTokenKind::IntegerDigit: {
                --integerSlot;
                // The first slot met is the leftmost placeholder, and it writes every digit at its
                // place and above. "#0" with 1234 writes "123" there and "4" in the last slot. For
                // 5 with "##0", only the units slot writes.
                if (integerSlot == layout.IntegerPlaceholders - 1) {
                    // the leftmost placeholder takes every digit that has no slot of its own
                    for (int p = length - 1; p >= integerSlot; --p) emitDigit(p);
                } else if (integerSlot < length) {
                    emitDigit(integerSlot);
                }
                break;
            }
            case TTokenKind::DecimalPoint:
                writeWholeWithoutPlaceholders();
                // "0.##" shows 3 as "3", with no trailing separator.
                if (shownFraction > 0) out += settings.DecimalSeparator;
                break;
            case TTokenKind::FractionDigit:
                writeWholeWithoutPlaceholders();
                // Slots past the shown fraction write nothing, but still advance.
                if (fractionSlot < shownFraction) out += fraction[static_cast<std::size_t>(fractionSlot)];
                ++fractionSlot;
                break;
        }
    }
    return out;
}

// Finds the decimal separator at text[i]; its length, or 0.
std::size_t SeparatorAt(std::string_view text, std::size_t i, std::string_view separator) {
    // substr clips at the end of the text, so a partial separator at the end gives 0.
    if (!separator.empty() && text.substr(i, separator.size()) == separator) return separator.size();
    return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [spaces] [sign] digits [separator digits] [E [sign] digits] [spaces], with at least
// one mantissa digit; the separator is any of the given ones.
std::optional<double> ParseNumber(std::string_view text, std::initializer_list<std::string_view> separators) {
    // Only spaces and tabs are trimmed; other whitespace makes the text fail to parse.
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    std::string ascii;
    ascii.reserve(text.size());
    std::size_t i = 0;
    // A '+' is dropped from the ASCII copy because std::from_chars does not accept a leading plus
    // sign.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') ascii += '-';
        ++i;
    }
    std::string mantissa;  // integer and fraction digits together, for the size check
    int integerDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ascii += text[i], mantissa += text[i++], ++integerDigits;
    std::size_t separatorLength = 0;
    // The first separator that matches at this position wins, so the order of the list matters.
    for (std::string_view separator : separators)
        if (i < text.size() && (separatorLength = SeparatorAt(text, i, separator)) > 0) break;
    if (separatorLength > 0) {
        ascii += '.';
        i += separatorLength;
        while (i < text.size() && IsDigit(text[i])) ascii += text[i], mantissa += text[i++];
    }
    // ".5" and "5." are accepted, but ".", "-" and "E5" are not.
    if (mantissa.empty()) return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ascii += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ascii += text[i++];
        }
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) {
            // Digits beyond the cap are still consumed but no longer added, so a long exponent
            // cannot overflow long long and still reads as huge for the range check below.
            if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
            ascii += text[i++];
        }
        if (i == start) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    // Any character left over refuses the whole text: "12a", or "1,234" when only "." is a
    // separator.
    if (i != text.size()) return std::nullopt;

    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ptr != ascii.data() + ascii.size()) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is no number.
        const std::size_t firstNonZero = mantissa.find_first_not_of('0');
        if (firstNonZero == std::string::npos) return 0.0;
        // The decimal exponent of the first nonzero digit. "0.001e-400" gives 1 - 1 - 3 - 400 =
        // -403, so it reads as zero with its sign kept; "1e400" gives 400 and is refused.
        const long long magnitude = static_cast<long long>(integerDigits) - 1 - static_cast<long long>(firstNonZero) + exponent;
        if (magnitude < 0) return ascii.front() == '-' ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string FloatToStrGeneral(double value, const TFormatSettings& settings) {
    return GeneralText(value, settings.DecimalSeparator);
}

std::string FloatToFileText(double value) {
    return GeneralText(value, ".");
}

std::string FormatFixed(double value, int decimals, const TFormatSettings& settings) {
    return FixedText(value, decimals, settings.DecimalSeparator);
}

// Rounds by writing the value with "." as separator and reading it back; if that read fails, the
// input is returned unchanged.
double RoundDecimal(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    const std::string text = FixedText(value, decimals, ".");
    double result = value;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), result);
    if (r.ec != std::errc()) return value;
    return result;
}

std::string FormatFloat(std::string_view format, double value, const TFormatSettings& settings) {
    if (!std::isfinite(value) || format.empty()) return GeneralText(value, settings.DecimalSeparator);
    std::vector<std::string_view> sections;
    // At most three sections are taken; text after a third ';' is ignored.
    for (std::size_t start = 0;;) {
        const std::size_t semicolon = format.find(';', start);
        sections.push_back(format.substr(start, semicolon == std::string_view::npos ? semicolon : semicolon - start));
        if (semicolon == std::string_view::npos || sections.size() == 3) break;
        start = semicolon + 1;
    }
    // An empty second section counts as missing: "0;;0" prints negatives through the first section
    // with a "-".
    const bool hasNegative = sections.size() >= 2 && !sections[1].empty();
    const bool hasZero = sections.size() >= 3 && !sections[2].empty();

    TDecimal d = ExactDecimal(value);
    const bool negative = d.Negative && !d.IsZero();
    const bool useNegativeSection = negative && hasNegative;
    const TSectionLayout layout = ParseSection(useNegativeSection ? sections[1] : sections[0]);
    // Rounding uses the chosen section's own decimal places. The sign is then cleared, because
    // sections carry it as literals or it is prefixed below.
    RoundToDecimals(d, layout.FractionPlaceholders);
    d.Negative = false;

    // Both sign and zero test are judged after rounding: -0.004 through "0.00;(0.00)" has no zero
    // section, so it shows "0.00" from the positive section.
    if (d.IsZero()) {
        // shown as zero in the digits it has: the zero section, else the positive one's zero
        if (hasZero) return ApplySection(ParseSection(sections[2]), d, settings);
        return ApplySection(useNegativeSection ? ParseSection(sections[0]) : layout, d, settings);
    }
    std::string text = ApplySection(layout, d, settings);
    if (negative && !useNegativeSection) text.insert(0, "-");
    return text;
}

// CurrencyFormat values other than 1 to 3 use the currency-first layout, and NegCurrFormat values
// not listed use "-" followed by currency and amount.
std::string FormatCurrency(double value, const TFormatSettings& settings) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    const int decimals = std::clamp(settings.CurrencyDecimals, 0, 30);
    TDecimal d = ExactDecimal(value);
    RoundToDecimals(d, decimals);
    // Negativity is judged after rounding, so an amount that rounds to zero uses the positive
    // pattern.
    const bool negative = d.Negative && !d.IsZero();
    std::string whole = IntegerDigits(d);
    if (whole.empty()) whole = "0";
    std::string amount = Grouped(whole, settings.ThousandSeparator);
    if (decimals > 0) {
        std::string fraction = FractionDigits(d);
        fraction.resize(static_cast<std::size_t>(decimals), '0');
        amount += settings.DecimalSeparator + fraction;
    }
    const std::string& c = settings.CurrencyString;
    if (!negative) {
        switch (settings.CurrencyFormat) {
            case 1: return amount + c;
            case 2: return c + " " + amount;
            case 3: return amount + " " + c;
            default: return c + amount;
        }
    }
    switch (settings.NegCurrFormat) {
        case 0: return "(" + c + amount + ")";
        case 2: return c + "-" + amount;
        case 3: return c + amount + "-";
        case 4: return "(" + amount + c + ")";
        case 5: return "-" + amount + c;
        case 6: return amount + "-" + c;
        case 7: return amount + c + "-";
        case 8: return "-" + amount + " " + c;
        case 9: return "-" + c + " " + amount;
        case 10: return amount + " " + c + "-";
        case 11: return c + " " + amount + "-";
        case 12: return c + " -" + amount;
        case 13: return amount + "- " + c;
        case 14: return "(" + c + " " + amount + ")";
        case 15: return "(" + amount + " " + c + ")";
        default: return "-" + c + amount;
    }
}

std::optional<double> TextToFloat(std::string_view text, const TFormatSettings& settings) {
    // An empty decimal separator falls back to ".".
    const std::string_view separator = settings.DecimalSeparator.empty() ? std::string_view(".")
                                                                         : std::string_view(settings.DecimalSeparator);
    return ParseNumber(text, {separator});
}

std::optional<double> FileTextToFloat(std::string_view text) {
    return ParseNumber(text, {".", ","});
}

std::optional<int> TextToInt(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        // Accumulation stops just past INT_MAX + 1, so long long cannot overflow. INT_MAX + 1
        // itself is let through for "-2147483648", and the range check then refuses it without the
        // minus.
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// Only the first non-space character decides the sign ("-" or "("). After that, everything but
// digits and the decimal separator is dropped, so "(£1,250.50)" keeps "1250.50" and returns
// -1250.5.
double NumberFromDisplayText(std::string_view text, const TFormatSettings& settings) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) return 0;
    const bool negative = text.front() == '-' || text.front() == '(';
    const std::string_view separator = settings.DecimalSeparator;
    std::string kept;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = SeparatorAt(text, i, separator)) {
            kept.append(separator);
            i += n;
        } else {
            if (IsDigit(text[i])) kept += text[i];
            ++i;
        }
    }
    const std::optional<double> value = TextToFloat(kept, settings);
    // Text that does not parse, such as one with two decimal separators, gives 0. A zero result is
    // returned as plain 0, never -0.
    if (!value || *value == 0) return 0;
    return negative ? -*value : *value;
}

}  // namespace quentiva
