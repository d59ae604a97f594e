// Replacing a scheme file: what the writer refuses before it touches anything, what it
// leaves behind, and how a file-size limit ends a save.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::TTempFolder;
using testing::WriteWholeFile;

// Runs an atomic write and turns its outcome into text for a single EXPECT_EQ: the message of an
// EQuentivaError, or "<written>" when the call returns normally; any other exception type passes
// straight out to the test.
std::string ErrorOfWriting(const std::string& fileName, const std::string& bytes) {
    try {
        WriteFileBytesAtomically(fileName, bytes);
    } catch (const EQuentivaError& e) {
        return e.what();
    }
    return "<written>";
}

// Lists the bare names directly in a folder, not inside subfolders, so a test can see whether a
// save left or removed a temporary file; a set makes the comparison ignore iteration order.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Both limits are inclusive and checked apart: counts exactly at MaxSchemeFileLines and
// MaxSchemeFileBytes pass, while one past either is refused even when the other count is small.
TEST(SchemeFileWriting, NeverWritesAFileTheReaderWouldRefuse) {
    // The check below passes MaxSchemeFileLines + 1, so this text also pins that limit at 2000000
    // lines.
    const std::string tooMany = "Cannot save file \"x.qvd\": the scheme needs 2000001 lines, more than the 2000000 a "
                                "scheme file may hold, so it could not be opened again";
    struct TCase {
        std::size_t Lines;
        std::size_t Bytes;
        bool Refused;
    };
    const TCase cases[] = {
        {.Lines = MaxSchemeFileLines, .Bytes = MaxSchemeFileBytes, .Refused = false},
        {.Lines = MaxSchemeFileLines + 1, .Bytes = 100, .Refused = true},
        {.Lines = 10, .Bytes = MaxSchemeFileBytes + 1, .Refused = true},
    };
    for (const auto& c : cases) {
        if (c.Refused)
            EXPECT_THROW(CheckSchemeFileLimits("x.qvd", c.Lines, c.Bytes), EQuentivaError);
        else
            EXPECT_NO_THROW(CheckSchemeFileLimits("x.qvd", c.Lines, c.Bytes));
    }
    try {
        CheckSchemeFileLimits("x.qvd", MaxSchemeFileLines + 1, 0);
    } catch (const EQuentivaError& e) {
        EXPECT_EQ(std::string(e.what()), tooMany);
    }

    // Lines one past what the reader takes: the old file stays as it was.
    const TTempFolder folder;
    const std::string file = folder.File("x.qvd");
    WriteWholeFile(file, "[*SCHEME]\r\n");
    const TLines lines(MaxSchemeFileLines + 1);
    EXPECT_THROW(WriteLinesToFile(file, lines), EQuentivaError);
    EXPECT_EQ(ReadWholeFile(file), "[*SCHEME]\r\n");
    // Only x.qvd remains, so the refusal left no temporary file behind.
    EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"x.qvd"});
}

TEST(SchemeFileWriting, RefusesReadOnlyFilesLinksThatLeadNowhereAndHardLinks) {
    const TTempFolder folder;
    const std::string old = "old content\r\n";
    // Read-only, whoever runs the program (the owner may be allowed to replace it).
    const std::string readOnly = folder.File("t.qvd");
    WriteWholeFile(readOnly, old);
    ::chmod(readOnly.c_str(), 0444);
    EXPECT_EQ(ErrorOfWriting(readOnly, "new"), "'" + readOnly + "' is read-only");
    EXPECT_EQ(ReadWholeFile(readOnly), old);

    const std::string dangling = folder.File("dangling.qvd");
    // The link names gone.qvd, which is never created, so it leads nowhere.
    fs::create_symlink(folder.File("gone.qvd"), dangling);
    EXPECT_EQ(ErrorOfWriting(dangling, "new"),
              "Cannot save file \"" + dangling + "\": it is a link to a file that does not exist");
    EXPECT_TRUE(fs::is_symlink(dangling));
    // The link is kept, and saving through it must not create the file it names.
    EXPECT_FALSE(fs::exists(folder.File("gone.qvd")));

    const std::string loop = folder.File("loop.qvd");
    // A link that names itself, so resolving it goes round for ever; the writer reports this apart
    // from a missing target.
    fs::create_symlink(loop, loop);
    EXPECT_EQ(ErrorOfWriting(loop, "new"), "Cannot save file \"" + loop + "\": it is a link that leads round in a loop");
    EXPECT_TRUE(fs::is_symlink(loop));

    const std::string original = folder.File("original.qvd");
    const std::string second = folder.File("second-name.qvd");
    WriteWholeFile(original, old);
    // Two names for one file give it a link count of 2, which the message reports as one other
    // name; saving second-name.qvd would leave original.qvd holding the old data.
    fs::create_hard_link(original, second);
    EXPECT_EQ(ErrorOfWriting(second, "new"),
              "Cannot save file \"" + second +
                  "\": it has 1 other name(s) (hard links) that saving would separate from it; save it under a new "
                  "name");
    EXPECT_EQ(ReadWholeFile(original), old);
    // Both names still share one file and its old content.
    EXPECT_EQ(fs::hard_link_count(original), 2u);

    // A link to a plain file replaces the file it names, keeping the link and the mode.
    const std::string target = folder.File("target.qvd");
    const std::string link = folder.File("link.qvd");
    WriteWholeFile(target, old);
    ::chmod(target.c_str(), 0640);
    fs::create_symlink(target, link);
    EXPECT_EQ(ErrorOfWriting(link, "new"), "<written>");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(target), "new");
    // Only the permission bits are compared; the replaced target must keep 0640 rather than
    // whatever mode a newly made file would get.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
}

TEST(SchemeFileWriting, RemovesItsOwnStaleTemporaryFilesAndNothingElse) {
    const TTempFolder folder;
    // Old enough to count as the leftover of a killed save, as the first case expects; files left
    // at the current time are kept.
    const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    struct TCase {
        const char* Name;
        bool Old;
        bool Removed;
    };
    // Together the cases fix the pattern: a dot, the saved file's name, a dot, then exactly six
    // ASCII letters or digits, and the file must also be old.
    const TCase cases[] = {
        {.Name = ".x.qvd.aB3xZ9", .Old = true, .Removed = true},    // a killed save of x.qvd
        {.Name = ".x.qvd.Qq0000", .Old = false, .Removed = false},  // a save that may still be running
        {.Name = ".x.qvd.abc", .Old = true, .Removed = false},      // not the writer's pattern
        {.Name = ".x.qvd.abcdefg", .Old = true, .Removed = false},
        {.Name = ".x.qvd.ab-d_f", .Old = true, .Removed = false},
        {.Name = ".y.qvd.ABCDEF", .Old = true, .Removed = false},   // another file's
        {.Name = "x.qvd.ABCDEF", .Old = true, .Removed = false},
        {.Name = "notes.txt", .Old = true, .Removed = false},
    };
    for (const auto& c : cases) {
        WriteWholeFile(folder.File(c.Name), "left over");
        if (c.Old) fs::last_write_time(folder.File(c.Name), twoDaysAgo);
    }
    // Saving x.qvd is what sweeps the folder, and only leftovers named after x.qvd are candidates.
    WriteFileBytesAtomically(folder.File("x.qvd"), "saved");
    const std::set<std::string> left = FilesIn(folder.Path());
    for (const auto& c : cases) EXPECT_EQ(left.count(c.Name), c.Removed ? 0u : 1u) << c.Name;
    EXPECT_EQ(left.count("x.qvd"), 1u);
    // x.qvd plus the eight leftovers, less the one removed: 1 + 8 - 1 = 8.
    EXPECT_EQ(left.size(), 1 + std::size(cases) - 1);
}

// Run in a child process: saves past a file-size limit of 4 KB, then ends with 0 when
// the save failed with its message and left no file.
[[noreturn]] void SaveUnderAFileSizeLimit(const std::string& file) {
    // Soft and hard limits are both 4096 bytes; an unprivileged process cannot raise a lowered
    // hard limit again, which is why this runs in a death-test child.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string error = ErrorOfWriting(file, std::string(100000, 'x'));
    // This function does not ignore SIGXFSZ, whose default action ends the process, so exit code 0
    // needs the writer to return an error holding the system's "File too large" text and leave no
    // file at the path; _Exit skips destructors and atexit handlers in the child.
    std::_Exit(error.find("File too large") != std::string::npos && !fs::exists(file) ? 0 : 1);
}

TEST(SchemeFileWritingDeathTest, AFileSizeLimitIsAnErrorNotTheEndOfTheProgram) {
    const TTempFolder folder;
    // The empty pattern accepts any output on stderr; only the exit code decides.
    EXPECT_EXIT(SaveUnderAFileSizeLimit(folder.File("big.qvd")), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quentiva
