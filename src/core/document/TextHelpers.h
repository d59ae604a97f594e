#pragma once
// Small text and file helpers shared by every layer.
#include <string>
#include <string_view>

namespace quentiva {

// Remove space characters (only ' ', not tabs) from the start, the end, or both.
std::string TrimLeadingSpaces(std::string_view text);
std::string TrimTrailingSpaces(std::string_view text);
std::string TrimSpaces(std::string_view text);

// ASCII case-insensitive comparison (property and section names).
bool SameText(std::string_view a, std::string_view b);

// count characters, each 'A' plus a random number below range.
std::string RandomLetters(int count, int range);
// The current date-time times 1,000,000 without decimals, then `letters` random capitals.
std::string UniqueName(int letters);

// Deletes every plain file directly inside the folder last written more than
// `days` days ago; errors on single files are ignored.
void DeleteOldFiles(const std::string& folder, double days);

// Hands a file or address to the desktop's opener (xdg-open) as one argument of an
// argument list, never through a shell; raises "Cannot launch " when it fails.
void OpenWithShell(const std::string& file, const std::string& parameters, const std::string& directory);

}  // namespace quentiva
