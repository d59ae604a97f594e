/*
 * Tests the recent-file list. It keeps at most ten paths, newest first, and drops a duplicate
 * found without regard to letter case. It refuses empty paths and paths holding a line break. It
 * is indexed from zero, and an index out of range gives an empty string or does nothing. It saves
 * one path per line, and loading applies the same rules in the file's order. ExtractFileName is
 * tested last.
 */
#include "app/RecentFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ReadWholeFile;
using testing::TTempFolder;
using testing::WriteWholeFile;

// Counts down from `from` to `to` inclusive, so Numbered(11, 2) gives file11 first and file2 last,
// the order the list shows after adding file1 to file11; `from` below `to` gives an empty vector.
std::vector<std::string> Numbered(int from, int to) {
    std::vector<std::string> paths;
    for (int i = from; i >= to; --i) paths.push_back("/h/file" + std::to_string(i) + ".qvd");
    return paths;
}

TEST(RecentFileListTest, KeepsTenMostRecentFirst) {
    TRecentFileList list;
    // Each addition goes on top, so the eleventh pushes file1 past the ten-entry limit.
    for (int i = 1; i <= 11; ++i) list.Add("/h/file" + std::to_string(i) + ".qvd");
    // The eleventh addition drops the oldest (file1).
    EXPECT_EQ(list.Paths(), Numbered(11, 2));
    EXPECT_EQ(list.Count(), 10);

    // Re-adding an existing entry, in other letter case, moves it to the top once.
    list.Add("/H/FILE5.QVD");
    // The new spelling goes on top, and the lower-case file5 leaves its old place; the other nine
    // keep their order and the count stays ten.
    std::vector<std::string> expected{"/H/FILE5.QVD"};
    for (const auto& p : Numbered(11, 2))
        if (p != "/h/file5.qvd") expected.push_back(p);
    EXPECT_EQ(list.Paths(), expected);
}

TEST(RecentFileListTest, IgnoresEmptyAndMultiLinePaths) {
    TRecentFileList list;
    list.Add("/a.qvd");
    list.Add("");
    // A path with a line feed or carriage return is refused whole rather than split into lines, so
    // only "/a.qvd" remains.
    list.Add("/b\n/c.qvd");
    list.Add("/d\r.qvd");
    EXPECT_EQ(list.Paths(), (std::vector<std::string>{"/a.qvd"}));
}

TEST(RecentFileListTest, IndexesRemovalAndDisplayNames) {
    TRecentFileList list;
    list.Add("/home/u/Quentiva/Tower.qvd");
    list.Add("relative.qvd");
    list.Add("/home/u/Quentiva/Templates/Office.qvt");
    // A display name is the part after the last "/", newest first; a name without "/" shows as it
    // is.
    EXPECT_EQ(list.DisplayNames(), (std::vector<std::string>{"Office.qvt", "relative.qvd", "Tower.qvd"}));
    // Index 0 is the newest entry, so index 2 is the first path added and index 3 is one past the
    // end.
    EXPECT_EQ(list.Get(2), "/home/u/Quentiva/Tower.qvd");
    EXPECT_EQ(list.Get(3), "");
    EXPECT_EQ(list.Get(-1), "");
    // Index 1 is the middle entry, "relative.qvd".
    list.Remove(1);
    list.Remove(7);   // out of range: nothing
    list.Remove(-1);  // out of range: nothing
    EXPECT_EQ(list.Paths(), (std::vector<std::string>{"/home/u/Quentiva/Templates/Office.qvt",
                                                      "/home/u/Quentiva/Tower.qvd"}));
}

TEST(RecentFileListTest, SavesAndLoadsOnePathPerLine) {
    TTempFolder temp;
    const std::string fileName = temp.Path() + "Settings/RecentFileList.txt";
    TRecentFileList list;
    list.Add("/x/one.qvd");
    list.Add("/x/two words.qvd");
    list.SaveToFile(fileName);
    // Saved newest first, each line ending in "\n" including the last, with the space inside a
    // path left alone.
    EXPECT_EQ(ReadWholeFile(fileName), "/x/two words.qvd\n/x/one.qvd\n");

    TRecentFileList loaded;
    // The stale entry shows that loading replaces the list instead of adding to it.
    loaded.Add("/stale.qvd");
    loaded.LoadFromFile(fileName);
    EXPECT_EQ(loaded.Paths(), list.Paths());

    // A missing file raises nothing and still clears what the list held.
    loaded.LoadFromFile(temp.Path() + "missing.txt");
    EXPECT_EQ(loaded.Count(), 0);
}

TEST(RecentFileListTest, LoadingAppliesTheListRules) {
    TTempFolder temp;
    const std::string fileName = temp.Path() + "RecentFileList.txt";
    // The file holds CR LF line ends, an empty line, a line of only blanks and an upper-case
    // duplicate of the first path, followed by twelve more paths. Loading drops the blank lines
    // and the duplicate, keeps "/top.qvd" first, then keeps more1 to more9 until ten entries, so
    // more10 to more12 are cut.
    std::string text = "/top.qvd\r\n\r\n   \n/TOP.QVD\n";
    for (int i = 1; i <= 12; ++i) text += "/more" + std::to_string(i) + ".qvd\n";
    WriteWholeFile(fileName, text);
    TRecentFileList list;
    list.LoadFromFile(fileName);
    std::vector<std::string> expected{"/top.qvd"};
    for (int i = 1; i <= 9; ++i) expected.push_back("/more" + std::to_string(i) + ".qvd");
    EXPECT_EQ(list.Paths(), expected);
}

TEST(RecentFileListTest, ExtractFileName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b/c.qvd", "c.qvd"}, {"c.qvd", "c.qvd"}, {"/a/b/", ""}, {"", ""}, {"/x", "x"}};
    for (const auto& [path, name] : cases) EXPECT_EQ(ExtractFileName(path), name) << path;
}

}  // namespace
}  // namespace quentiva
