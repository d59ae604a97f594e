#include "app/RecentFiles.h"

#include <filesystem>
#include <system_error>

#include "app/SettingsFile.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {
// One path per line is all a list of ten needs; anything much longer is not ours.
constexpr std::size_t MaxListFileSize = 1024 * 1024;
}  // namespace

void TRecentFileList::Add(std::string_view path) {
    // A path with a line break could not be kept in the one-per-line file.
    if (path.empty() || path.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return;
    std::erase_if(fPaths, [&](const std::string& p) { return SameText(p, path); });
    fPaths.insert(fPaths.begin(), std::string(path));
    if (fPaths.size() > static_cast<std::size_t>(MaxEntries)) fPaths.resize(MaxEntries);
}

void TRecentFileList::Remove(int index) {
    if (index < 0 || index >= Count()) return;
    fPaths.erase(fPaths.begin() + index);
}

std::string TRecentFileList::Get(int index) const {
    if (index < 0 || index >= Count()) return {};
    return fPaths[static_cast<std::size_t>(index)];
}

std::vector<std::string> TRecentFileList::DisplayNames() const {
    std::vector<std::string> names;
    names.reserve(fPaths.size());
    for (const auto& p : fPaths) names.push_back(ExtractFileName(p));
    return names;
}

void TRecentFileList::LoadFromFile(const std::string& fileName) {
    fPaths.clear();
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) return;
    const std::string text = ReadTextFile(fileName, MaxListFileSize);
    std::vector<std::string> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos || TrimSpaces(line).empty()) continue;
        lines.emplace_back(line);
    }
    // Adding from the oldest keeps the file's order and applies the list's own rules.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) Add(*it);
}

void TRecentFileList::SaveToFile(const std::string& fileName) const {
    std::string text;
    for (const auto& p : fPaths) text += p + '\n';
    WriteTextFileAtomically(fileName, text);
}

std::string ExtractFileName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace quentiva
