/*
 * Trims spaces, compares text case-insensitively for ASCII, checks UTF-8 one sequence at a time
 * and builds random-letter and time-stamped names. IsValidUtf8 walks the text with DecodeUtf8.
 * UniqueName joins a fixed-format time number to RandomLetters.
 */
#include "foundation/TextHelpers.h"

#include <algorithm>
#include <random>

#include "foundation/DateTimeUtils.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

std::string TrimLeadingSpaces(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    // A text that is empty or all spaces gives an empty string.
    return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

std::string TrimTrailingSpaces(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    // Taking a length of end + 1 keeps the last character that is not a space.
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string TrimSpaces(std::string_view text) {
    return TrimTrailingSpaces(TrimLeadingSpaces(text));
}

bool SameText(std::string_view a, std::string_view b) {
    // Comparison is byte by byte, so texts of different lengths never match. Non-ASCII bytes must
    // be equal exactly.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i) {
    if (i >= text.size()) return std::nullopt;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    // The lead bytes 0xC0 and 0xC1 can only begin overlong two-byte forms, so they fall to the
    // refusal below. The same goes for bytes above 0xF4, which would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return std::nullopt;
    }
    // This counts the bytes after the lead, which cannot underflow because i is below the size. In
    // a 3-byte text with a three-byte lead at index 1, only 1 byte follows, so it is refused.
    if (extra > text.size() - 1 - i) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (cc & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    // i moves only on success, so after a failure it still points at the lead byte.
    i += extra + 1;
    return cp;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size())
        if (!DecodeUtf8(text, i)) return false;
    return true;
}

std::string RandomLetters(int count, int range) {
    // Each thread seeds its own generator once, from random_device.
    thread_local std::mt19937 generator{std::random_device{}()};
    if (count <= 0) return {};
    // Kept within printable ASCII ('A' to '~') so the text is always valid UTF-8.
    range = std::clamp(range, 1, '~' - 'A' + 1);
    std::uniform_int_distribution<int> pick(0, range - 1);
    std::string result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) result += static_cast<char>('A' + pick(generator));
    return result;
}

std::string UniqueName(int letters) {
    // UK settings keep the digits the same whatever the current locale. Calls that get the same
    // time value differ only in their letters.
    return FormatFixed(Now() * 1000000.0, 0, UKFormatSettings()) + RandomLetters(letters, 26);
}

}  // namespace quentiva
