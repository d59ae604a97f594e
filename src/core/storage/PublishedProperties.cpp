/*
 * Converts property values to and from the text of scheme-file lines and finds a property's value
 * among a section's lines. On writing, PropertyValueToText renders the value by kind.
 * AppendPropertyLines then emits "Name=value", plus a "Name.Encoded=" line holding the whole
 * percent-encoded text when the plain one-line form had to cut or alter it. On reading,
 * FindPropertyValueText scans for the first line of a name, while TPropertyLineIndex looks the
 * name up in an index built once. Both take the text after the first "=" and let a well-formed
 * companion on the very next line replace it, before PropertyValueFromText converts the text by
 * kind.
 */
#include "storage/PublishedProperties.h"

#include <cmath>
#include <limits>

#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

constexpr std::string_view EncodedSuffix = ".Encoded";

// Only ASCII a to z are folded; every other byte, including the bytes of multi-byte UTF-8
// characters, passes through unchanged.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperName(std::string_view name) {
    std::string result(name);
    for (char& c : result) c = UpperAscii(c);
    return result;
}

// Only spaces are trimmed; tabs stay part of the text.
std::string_view TrimView(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The value is everything after the first "=", so a value may itself contain "=". A line without
// any "=" yields an empty value.
std::string_view ValueOfLine(std::string_view line) {
    const auto pos = line.find('=');
    return pos == std::string_view::npos ? std::string_view{} : line.substr(pos + 1);
}

// Letters, digits and "-._~ " stay as they are in an encoded value.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == ' ';
}

// Every other byte becomes "%" and two upper-case hex digits: a line feed becomes "%0A" and "*"
// becomes "%2A". This keeps line breaks and "[*" out of the companion line.
std::string PercentEncode(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            result += ch;
        } else {
            result += '%';
            result += Hex[c >> 4];
            result += Hex[c & 0x0F];
        }
    }
    return result;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Nothing when the text is not well-formed percent-encoded UTF-8 (the plain value then stands).
std::optional<std::string> PercentDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // A "%" needs two more characters, so "abc%4" fails here instead of reading past the end.
        // Lower-case hex digits are accepted as well as upper-case ones.
        if (text.size() - i < 3) return std::nullopt;
        const int hi = HexDigit(text[i + 1]);
        const int lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        result += static_cast<char>((hi << 4) | lo);
        i += 2;
    }
    // The decoded bytes must pass IsValidUtf8. Otherwise the whole value is rejected, not just the
    // bad sequence.
    if (!IsValidUtf8(result)) return std::nullopt;
    return result;
}

// The plain line's value: cut at the first line break, every "[*" broken up so that
// the line can never be taken for a section marker.
std::string PlainTextValue(std::string_view text) {
    const auto cut = text.find_first_of("\r\n");
    if (cut != std::string_view::npos) text = text.substr(0, cut);
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        // A space goes after each "[" that is followed by "*", judged on the unmodified text. So
        // "a[*b" becomes "a[ *b" and "[[*" becomes "[[ *".
        if (text[i] == '[' && i + 1 < text.size() && text[i + 1] == '*') result += ' ';
    }
    return result;
}

// Applies an encoded companion line (when it is the line right after the plain one
// and decodes cleanly) over the plain value.
void ApplyEncodedCompanion(const TLines& lines, std::size_t plainLine, std::string_view name,
                           std::string& valueText) {
    // Only the line straight after the plain one is considered; a companion separated from it by
    // any other line is ignored.
    if (plainLine + 1 >= lines.size()) return;
    const std::string& next = lines[plainLine + 1];
    const auto eq = next.find('=');
    // The companion's name must be exactly the name plus ".Encoded", which is 8 characters. For
    // the name "Notes", the "=" has to sit at position 13.
    if (eq == std::string::npos || eq != name.size() + EncodedSuffix.size()) return;
    const std::string_view nextName(next.data(), eq);
    if (!SameText(nextName.substr(0, name.size()), name) || !SameText(nextName.substr(name.size()), EncodedSuffix))
        return;
    // A companion that fails to decode leaves the plain value in place.
    if (auto decoded = PercentDecode(std::string_view(next).substr(eq + 1))) valueText = std::move(*decoded);
}

template <class V>
const V* Get(const TPropertyValue& value) {
    return std::get_if<V>(&value);
}

std::string ValueName(std::span<const std::string_view> names, std::int32_t ordinal) {
    if (ordinal >= 0 && static_cast<std::size_t>(ordinal) < names.size())
        return std::string(names[static_cast<std::size_t>(ordinal)]);
    // An ordinal without a name is written as its number, which no reader converts.
    return std::to_string(ordinal);
}

bool OrdinalOfName(std::span<const std::string_view> names, std::string_view text, std::int32_t& ordinal) {
    // The first matching name wins, so a duplicated name always reads back as the lower ordinal.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (SameText(names[i], text)) {
            ordinal = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string PropertyLineName(std::string_view line) {
    const auto pos = line.find('=');
    if (pos == std::string_view::npos) return {};
    return std::string(line.substr(0, pos));
}

std::string PropertyValueToText(const TPropertyValue& value, TPropertyKind kind,
                                std::span<const std::string_view> valueNames) {
    // The kind, not the alternative held, decides what is read. A value of the wrong type falls
    // through to the empty text at the end.
    switch (kind) {
        case TPropertyKind::pkInteger:
            if (auto v = Get<std::int32_t>(value)) return std::to_string(*v);
            break;
        case TPropertyKind::pkDouble:
        case TPropertyKind::pkDateTime:
            if (auto v = Get<double>(value)) return FloatToFileText(*v);
            break;
        case TPropertyKind::pkBoolean:
            if (auto v = Get<bool>(value)) return *v ? "True" : "False";
            break;
        case TPropertyKind::pkEnumeration:
            if (auto v = Get<std::int32_t>(value)) return ValueName(valueNames, *v);
            break;
        case TPropertyKind::pkSet:
            if (auto v = Get<std::int32_t>(value)) {
                // Members in ordinal order, joined by "," without spaces or brackets.
                std::string result;
                const auto mask = static_cast<std::uint32_t>(*v);
                // Bit i stands for valueNames[i]; bits beyond the names or beyond 32 are dropped
                // without notice. With names A, B and C, a mask of 5 gives "A,C" and a mask of 0
                // gives an empty text.
                for (std::size_t i = 0; i < valueNames.size() && i < 32; ++i) {
                    if ((mask & (1u << i)) == 0) continue;
                    if (!result.empty()) result += ',';
                    result += valueNames[i];
                }
                return result;
            }
            break;
        case TPropertyKind::pkText:
            if (auto v = Get<std::string>(value)) return *v;
            break;
    }
    return {};
}

bool PropertyValueFromText(std::string_view text, TPropertyKind kind, std::span<const std::string_view> valueNames,
                           TPropertyValue& value) {
    switch (kind) {
        case TPropertyKind::pkInteger: {
            const auto v = TextToInt(text);
            if (!v) return false;
            value = static_cast<std::int32_t>(*v);
            return true;
        }
        case TPropertyKind::pkDouble:
        case TPropertyKind::pkDateTime: {
            // Files hold "." decimals, older ones may hold ","; NAN, INF and overflowing
            // exponents do not convert.
            const auto v = FileTextToFloat(text);
            if (!v || !std::isfinite(*v)) return false;
            value = *v;
            return true;
        }
        case TPropertyKind::pkBoolean:
            // Only the words True and False are compared, with SameText; "1", "0" or "yes" do not
            // convert.
            if (SameText(text, "True")) {
                value = true;
                return true;
            }
            if (SameText(text, "False")) {
                value = false;
                return true;
            }
            return false;
        case TPropertyKind::pkEnumeration: {
            std::int32_t ordinal = 0;
            if (!OrdinalOfName(valueNames, text, ordinal)) return false;
            value = ordinal;
            return true;
        }
        case TPropertyKind::pkSet: {
            std::string_view rest = TrimView(text);
            // The surrounding brackets are optional, so with names A, B and C both "A,C" and "[A,
            // C]" give mask 5. An empty text or "[]" gives the empty set.
            if (!rest.empty() && rest.front() == '[') {
                if (rest.back() != ']' || rest.size() < 2) return false;
                rest = TrimView(rest.substr(1, rest.size() - 2));
            }
            std::uint32_t mask = 0;
            while (!rest.empty()) {
                const auto comma = rest.find(',');
                const std::string_view item = TrimView(rest.substr(0, comma));
                std::int32_t ordinal = 0;
                // An empty item as in "A,,C", an unknown name, or an ordinal that would not fit
                // the 32-bit mask rejects the whole text.
                if (item.empty() || !OrdinalOfName(valueNames, item, ordinal) || ordinal >= 32) return false;
                mask |= 1u << ordinal;
                if (comma == std::string_view::npos) break;
                rest = rest.substr(comma + 1);
                if (TrimView(rest).empty()) return false;  // a trailing comma
            }
            value = static_cast<std::int32_t>(mask);
            return true;
        }
        case TPropertyKind::pkText:
            // Any text converts unchanged, including an empty one.
            value = std::string(text);
            return true;
    }
    // Reached only for a kind value that none of the cases names.
    return false;
}

void AppendPropertyLines(TLines& list, std::string_view name, TPropertyKind kind,
                         std::span<const std::string_view> valueNames, const TPropertyValue& value) {
    const std::string text = PropertyValueToText(value, kind, valueNames);
    // A text keeps the plain one-line form that every reader understands; when that
    // form loses anything (a line break, a "[*"), an encoded companion line carries
    // the whole value.
    const bool isText = kind == TPropertyKind::pkText;
    // Only texts pass through PlainTextValue; other kinds are written exactly as
    // PropertyValueToText rendered them.
    const std::string plain = isText ? PlainTextValue(text) : std::string();
    const std::string& shown = isText ? plain : text;
    // The line is composed in place, once.
    std::string& line = list.emplace_back();
    line.reserve(name.size() + 1 + shown.size());
    line.append(name).append(1, '=').append(shown);
    // The companion is pushed directly after the plain line, the only place ApplyEncodedCompanion
    // looks for it.
    if (isText && plain != text) {
        std::string encoded(name);
        encoded += EncodedSuffix;
        encoded += '=';
        encoded += PercentEncode(text);
        list.push_back(std::move(encoded));
    }
}

bool FindPropertyValueText(const TLines& lines, std::string_view name, std::string& valueText) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const auto eq = line.find('=');
        // The name must fill everything before the first "=", so "Rate" does not match a line
        // "RateType=...".
        if (eq == std::string_view::npos || eq != name.size() || !SameText(line.substr(0, eq), name)) continue;
        valueText = std::string(ValueOfLine(line));
        ApplyEncodedCompanion(lines, i, name, valueText);
        return true;
    }
    return false;
}

TPropertyLineIndex::TPropertyLineIndex(const TLines& lines) : fLines(lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto eq = lines[i].find('=');
        // Lines without "=", or with nothing before it, are not indexed. try_emplace keeps the
        // first line of each upper-cased name, so a later duplicate is never returned.
        if (eq == std::string::npos || eq == 0) continue;
        fFirstLine.try_emplace(UpperName(std::string_view(lines[i]).substr(0, eq)), i);
    }
}

std::string PropertyValueTextAt(const TLines& lines, std::size_t index, std::string_view name) {
    // index must be a valid position in lines, and it is not checked here. name is used only to
    // recognise the companion line.
    std::string valueText(ValueOfLine(lines[index]));
    ApplyEncodedCompanion(lines, index, name, valueText);
    return valueText;
}

bool TPropertyLineIndex::Find(std::string_view name, std::string& valueText) const {
    if (name.empty()) return false;
    // The query is upper-cased the same way as the index keys, so a name that differs only in
    // ASCII case still finds its line.
    const auto found = fFirstLine.find(UpperName(name));
    if (found == fFirstLine.end()) return false;
    valueText = std::string(ValueOfLine(fLines[found->second]));
    ApplyEncodedCompanion(fLines, found->second, name, valueText);
    return true;
}

}  // namespace quentiva
