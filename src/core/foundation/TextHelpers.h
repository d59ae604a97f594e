#pragma once
// Small text helpers shared by every layer (no files, no processes).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quentiva {

// Remove space characters (only ' ', not tabs) from the start, the end, or both.
std::string TrimLeadingSpaces(std::string_view text);
std::string TrimTrailingSpaces(std::string_view text);
std::string TrimSpaces(std::string_view text);

// The small letter of an ASCII capital; any other character as it is.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII case-insensitive comparison (property and section names).
bool SameText(std::string_view a, std::string_view b);

// The code point of the UTF-8 sequence at text[i], moving i past it; nothing, with i
// unchanged, when the sequence there is not well formed (truncated, a stray or bad
// continuation byte, an overlong form, a surrogate, or beyond U+10FFFF) or i is at the end.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i);
// Whether the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// count characters, each 'A' plus a random number below range.
std::string RandomLetters(int count, int range);
// The current date-time times 1,000,000 without decimals, then `letters` random capitals.
std::string UniqueName(int letters);

}  // namespace quentiva
