#pragma once
// Small text and file helpers shared by every layer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Deletes every plain file directly inside the folder last written more than
// `days` days ago; errors on single files are ignored.
void DeleteOldFiles(const std::string& folder, double days);

// Hands a file or address to the desktop's opener (xdg-open) as one argument of an
// argument list, never through a shell; raises "Cannot launch " when it fails: the
// opener cannot be started, the working directory is unusable, or a local file
// does not exist. The opener takes one file or address only, so `parameters` are
// not passed on; `directory`, when given, is the opener's working directory and the
// folder a relative file name is found in.
void OpenWithShell(const std::string& file, const std::string& parameters = {}, const std::string& directory = {});

// Starts a program found on PATH with exactly these arguments (argv[0] first), in
// the given working directory (empty: this process's). No shell is involved.
// Returns the child's process id, or -1 when it could not be started; the caller
// waits for it.
int SpawnWithoutShell(const std::vector<std::string>& argv, const std::string& directory);

}  // namespace quentiva
