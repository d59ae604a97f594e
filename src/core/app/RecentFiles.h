#pragma once
// The recent-files list: at most ten full paths, most recent first, one per line in
// "RecentFileList.txt".
#include <string>
#include <string_view>
#include <vector>

namespace quentiva {

class TRecentFileList {
public:
    static constexpr int MaxEntries = 10;

    // Removes any entry equal to the path without regard to case, puts the path at the
    // top and drops entries beyond the tenth. An empty path, or one holding a line
    // break, is ignored.
    void Add(std::string_view path);
    // Out-of-range indexes do nothing.
    void Remove(int index);
    void Clear() { fPaths.clear(); }

    int Count() const { return static_cast<int>(fPaths.size()); }
    // The path at the index, or the empty text when there is none.
    std::string Get(int index) const;
    const std::vector<std::string>& Paths() const { return fPaths; }
    // The entries reduced to their file names (no folders), same order.
    std::vector<std::string> DisplayNames() const;

    // Replaces the list with the file's lines (blank lines skipped, duplicates and
    // entries beyond the tenth dropped); a missing file gives an empty list.
    void LoadFromFile(const std::string& fileName);
    // Raises EQuentivaError when the file cannot be written.
    void SaveToFile(const std::string& fileName) const;

private:
    std::vector<std::string> fPaths;
};

// The last component of a path ("/a/b/c.qvd" gives "c.qvd").
std::string ExtractFileName(std::string_view path);

}  // namespace quentiva
