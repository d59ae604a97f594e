/*
 * Builds indented JSON text in fText and tracks nesting in fStack, where each level records
 * whether it is an object, how many items it holds and whether a key is waiting for its value.
 * Every value writer calls BeforeValue, which allows only one top-level value, requires a Key
 * before each object member, and puts commas and line breaks between array elements, while Key
 * does the same for object members. Misuse throws std::logic_error instead of producing malformed
 * text. Strings are escaped by Quoted and numbers formatted by NumberText.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace quentiva::cli {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    // Bytes are read as unsigned char so that comparisons with 0x80 and the bit masks do not
    // depend on whether char is signed.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (b0 < 0x80) return 1;
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start sequences of two, three and four bytes; a
    // stray continuation byte or 0xF8 and above gives 0.
    if ((b0 & 0xE0) == 0xC0) { length = 2; code = b0 & 0x1Fu; }
    else if ((b0 & 0xF0) == 0xE0) { length = 3; code = b0 & 0x0Fu; }
    else if ((b0 & 0xF8) == 0xF0) { length = 4; code = b0 & 0x07u; }
    else return 0;
    // A sequence that would run past the end of the text is treated as invalid, not read beyond
    // the end.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        // Each following byte must have the form 10xxxxxx and adds its low six bits to the code
        // point.
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not valid.
    static constexpr std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Example: C0 80 decodes to 0, which is below the two-byte minimum of 0x80, so this overlong
    // form is rejected.
    if (code < minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

// Valid UTF-8 sequences are copied unchanged, and each invalid byte becomes U+FFFD on its own.
// This means the next byte is examined again from the start, and the output is always valid UTF-8.
std::string TJsonWriter::Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(u));
                    out += buffer;
                } else {
                    out += c;
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string TJsonWriter::NumberText(double value) {
    // NaN and the infinities have no JSON form, so they are written as null.
    if (!std::isfinite(value)) return "null";
    // A negated zero (minus a total of nothing) is written as plain 0.
    if (value == 0) return "0";
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same double, so 0.1
    // is written as "0.1" and not with all its digits.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "null";
    return std::string(buffer, end);
}

void TJsonWriter::NewLine() {
    fText += '\n';
    // Indents by two spaces for each open level, so callers must push or pop fStack before calling
    // NewLine to get the right depth.
    fText.append(2 * fStack.size(), ' ');
}

void TJsonWriter::BeforeValue() {
    if (fStack.empty()) {
        // Only one root value is allowed; a second one throws instead of producing two JSON
        // documents.
        if (fWroteRoot) throw std::logic_error("JSON: a second top-level value");
        fWroteRoot = true;
        return;
    }
    TLevel& level = fStack.back();
    if (level.IsObject) {
        if (!level.KeyPending) throw std::logic_error("JSON: an object member without a name");
        level.KeyPending = false;
        return;
    }
    // Because of the post-increment, the comma goes only before the second and later elements of
    // an array.
    if (level.Count++ > 0) fText += ',';
    NewLine();
}

void TJsonWriter::Key(std::string_view name) {
    // Refused when no object is open, when the open level is an array, or when the previous key
    // has not yet received its value.
    if (fStack.empty() || !fStack.back().IsObject || fStack.back().KeyPending)
        throw std::logic_error("JSON: a member name outside an object");
    TLevel& level = fStack.back();
    // Object members are counted by their keys, so the comma comes before each key after the first
    // and the value then follows on the same line.
    if (level.Count++ > 0) fText += ',';
    NewLine();
    fText += Quoted(name);
    fText += ": ";
    level.KeyPending = true;
}

void TJsonWriter::Open(char bracket, bool isObject) {
    BeforeValue();
    fText += bracket;
    // The new level starts with a count of 0 and no pending key.
    fStack.push_back({isObject, 0, false});
}

void TJsonWriter::Close(char bracket, bool isObject) {
    // Closing must match the kind of the open level, and a key left without a value counts as
    // unbalanced.
    if (fStack.empty() || fStack.back().IsObject != isObject || fStack.back().KeyPending)
        throw std::logic_error("JSON: unbalanced close");
    const bool empty = fStack.back().Count == 0;
    fStack.pop_back();
    // The level is popped before NewLine, so the closing bracket of a non-empty container aligns
    // with its parent, while an empty one closes on the same line as "{}" or "[]".
    if (!empty) NewLine();
    fText += bracket;
    // The text ends with a line break once the root value closes.
    if (fStack.empty()) fText += '\n';
}

void TJsonWriter::BeginObject() { Open('{', true); }
void TJsonWriter::EndObject() { Close('}', true); }
void TJsonWriter::BeginArray() { Open('[', false); }
void TJsonWriter::EndArray() { Close(']', false); }

void TJsonWriter::String(std::string_view text) {
    BeforeValue();
    fText += Quoted(text);
}

void TJsonWriter::Number(double value) {
    BeforeValue();
    fText += NumberText(value);
}

void TJsonWriter::Integer(std::int64_t value) {
    BeforeValue();
    fText += std::to_string(value);
}

void TJsonWriter::Bool(bool value) {
    BeforeValue();
    fText += value ? "true" : "false";
}

void TJsonWriter::Null() {
    BeforeValue();
    fText += "null";
}

void TJsonWriter::OptionalNumber(const std::optional<double>& value) {
    if (value)
        Number(*value);
    else
        Null();
}

}  // namespace quentiva::cli
