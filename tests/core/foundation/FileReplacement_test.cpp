// Replacing a file: what is refused before anything is written, what the replaced file
// keeps, and that every failure leaves the old file and no temporary file behind.
#include "foundation/FileReplacement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "support/SpecialFiles.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

namespace fs = std::filesystem;
using testing::FileMode;
using testing::FolderEntries;
using testing::MakeDeviceNode;
using testing::MakeFifo;
using testing::MakeSocketFile;
using testing::ReadWholeFile;
using testing::SetDaysOld;
using testing::TTempFolder;
using testing::WriteWholeFile;

// Old and New differ in length and both end in CR LF, so reading a whole file back shows byte for
// byte which one it holds.
const std::string Old = "old content\r\n";
const std::string New = "new content, longer than the old\r\n";

// Returns the EQuentivaError message, or '<written>' when replacing succeeds; any other exception
// escapes to the test.
std::string ErrorOfReplacing(const std::string& fileName, const std::string& bytes) {
    try {
        ReplaceFileContent(fileName, bytes);
    } catch (const EQuentivaError& e) {
        return e.what();
    }
    return "<written>";
}

// umask can only be read by setting it, so it is set to 0 and put straight back. A new file gets
// 0666 less the mask, for example 0644 under mask 022.
unsigned NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A missing path becomes a new file with the default mode, and an existing file keeps its mode.
// Through a symbolic link, the target gets the new content and keeps its mode while the link stays
// a link.
TEST(FileReplacement, ReplacesPlainFilesAndLinkTargetsKeepingTheirMode) {
    const TTempFolder folder;
    const std::string linked = folder.File("other/target");
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Make;  // what the path holds before
        std::string Replaced;                           // the file that changes; empty: the path
        unsigned Mode;
    };
    const TCase cases[] = {
        {.Name = "new", .Make = [](const std::string&) {}, .Replaced = "", .Mode = NewFileMode()},
        {.Name = "plain0640",
         .Make = [](const std::string& p) { WriteWholeFile(p, Old), ::chmod(p.c_str(), 0640); },
         .Replaced = "",
         .Mode = 0640},
        {.Name = "private0600",
         .Make = [](const std::string& p) { WriteWholeFile(p, Old), ::chmod(p.c_str(), 0600); },
         .Replaced = "",
         .Mode = 0600},
        {.Name = "link",
         .Make = [&](const std::string& p) {
             WriteWholeFile(linked, Old);
             ::chmod(linked.c_str(), 0604);
             // Resolved relative to the link's own folder 'sub', this path reaches
             // folder/other/target.
             fs::create_symlink("../other/target", p);
         },
         .Replaced = linked,
         .Mode = 0604},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh 'sub' folder that is removed at the end, so the entry check sees
        // only that case's files.
        fs::create_directories(folder.File("sub"));
        const std::string path = folder.File(std::string("sub/") + c.Name);
        c.Make(path);
        const bool wasLink = fs::is_symlink(path);
        EXPECT_EQ(ErrorOfReplacing(path, New), "<written>");
        const std::string replaced = c.Replaced.empty() ? path : c.Replaced;
        EXPECT_EQ(ReadWholeFile(replaced), New);
        EXPECT_EQ(FileMode(replaced), c.Mode);
        // Replacing must write through the link, not swap it for a plain file.
        EXPECT_EQ(fs::is_symlink(path), wasLink);
        // Nothing but the file (or the link and its target) is left.
        EXPECT_EQ(FolderEntries(folder.File("sub")), std::set<std::string>{c.Name});
        if (!c.Replaced.empty()) {
            EXPECT_EQ(FolderEntries(folder.File("other")), std::set<std::string>{"target"});
        }
        fs::remove_all(folder.File("sub"));
        fs::remove_all(folder.File("other"));
    }
}

// The constructor must refuse every case with EFileReplacementError. Afterwards the path's kind, a
// plain file's content and the folder's entries must be unchanged, so no temporary was created.
TEST(FileReplacement, RefusesBeforeWritingAnythingButAPlainFileItMayReplace) {
    const TTempFolder folder;
    struct TCase {
        const char* Name;
        std::function<bool(const std::string&)> Make;  // false: cannot be made here
        std::string Reason;
    };
    const TCase cases[] = {
        {.Name = "readonly",
         .Make = [](const std::string& p) { return WriteWholeFile(p, Old), ::chmod(p.c_str(), 0444) == 0; },
         .Reason = "it is read-only"},
        {.Name = "folder", .Make = [](const std::string& p) { return fs::create_directory(p); },
         .Reason = "it is not a plain file"},
        {.Name = "fifo", .Make = MakeFifo, .Reason = "it is not a plain file"},
        {.Name = "device", .Make = MakeDeviceNode, .Reason = "it is not a plain file"},
        {.Name = "socket", .Make = MakeSocketFile, .Reason = "it is not a plain file"},
        {.Name = "link-to-fifo",
         .Make = [&](const std::string& p) {
             // The link is followed, so its fifo target decides the refusal.
             return MakeFifo(folder.File("a-fifo")) && (fs::create_symlink("a-fifo", p), true);
         },
         .Reason = "it is not a plain file"},
        {.Name = "dangling", .Make = [](const std::string& p) { return fs::create_symlink("gone", p), true; },
         .Reason = "it is a link to a file that does not exist"},
        {.Name = "loop", .Make = [](const std::string& p) { return fs::create_symlink("loop", p), true; },
         .Reason = "it is a link that leads round in a loop"},
        {.Name = "hardlinked",
         .Make = [&](const std::string& p) {
             // The second name raises the link count to 2, which the reason reports as 1 other
             // name.
             WriteWholeFile(p, Old);
             fs::create_hard_link(p, folder.File("second-name"));
             return true;
         },
         .Reason = "it has 1 other name(s) (hard links) that saving would separate from it; save it under a new name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.File(c.Name);
        // A case that cannot be set up here is reported and skipped, not failed.
        if (!c.Make(path)) {
            std::printf("(%s cannot be made here: not checked)\n", c.Name);
            continue;
        }
        const std::set<std::string> before = FolderEntries(folder.Path());
        const auto kind = fs::symlink_status(path).type();
        // Content is read only from a plain file; reading a fifo would block.
        const std::string content = kind == fs::file_type::regular ? ReadWholeFile(path) : std::string();
        try {
            TFileReplacement replacement(path);
            ADD_FAILURE() << "not refused";
        } catch (const EFileReplacementError& e) {
            EXPECT_EQ(e.Reason(), c.Reason);
            EXPECT_EQ(e.FileName(), path);
            // A read-only file has its own message form; every other reason follows the 'Cannot
            // save file' form.
            const std::string expected = c.Reason == "it is read-only"
                                             ? "'" + path + "' is read-only"
                                             : "Cannot save file \"" + path + "\": " + c.Reason;
            EXPECT_EQ(std::string(e.what()), expected);
        }
        EXPECT_EQ(fs::symlink_status(path).type(), kind);
        if (kind == fs::file_type::regular) {
            EXPECT_EQ(ReadWholeFile(path), content);
        }
        EXPECT_EQ(FolderEntries(folder.Path()), before);
    }
}

// The temporary must be named after the target and lie in the same folder. It must exist as an
// empty plain file of mode 0600 before anything is written, and it must ignore the planted links:
// neither the victim nor 'elsewhere/new' may be written, and both links stay.
TEST(FileReplacement, TemporaryIsAFreshFileBesideTheTargetAndPlantedLinksAreNotFollowed) {
    const TTempFolder folder;
    const std::string file = folder.File("report.pdf");
    WriteWholeFile(file, Old);
    // Links named like the writer's left-overs, old enough to be removed as such, one
    // leading to a file elsewhere and one leading nowhere.
    const std::string victim = folder.File("elsewhere/victim");
    WriteWholeFile(victim, "victim");
    fs::create_symlink(victim, folder.File(".report.pdf.AAAAAA"));
    fs::create_symlink(folder.File("elsewhere/new"), folder.File(".report.pdf.BBBBBB"));
    for (const char* link : {".report.pdf.AAAAAA", ".report.pdf.BBBBBB"}) ASSERT_TRUE(SetDaysOld(folder.File(link), 3));

    TFileReplacement replacement(file);
    const std::string temporary = replacement.TemporaryPath();
    EXPECT_EQ(fs::path(temporary).parent_path(), fs::path(file).parent_path());
    const std::string name = fs::path(temporary).filename().string();
    // The name must be the twelve-character prefix '.report.pdf.' plus six more characters, the
    // same length as the pattern.
    ASSERT_EQ(name.size(), std::string(".report.pdf.XXXXXX").size());
    EXPECT_EQ(name.substr(0, 12), ".report.pdf.");
    EXPECT_EQ(fs::symlink_status(temporary).type(), fs::file_type::regular);  // made, not just named
    EXPECT_EQ(FileMode(temporary), 0600u);                                      // private while written
    EXPECT_EQ(ReadWholeFile(temporary), "");

    // A writer that opens the temporary by name, as the document libraries do.
    {
        // Opening by name with truncation replaces what is at that path, so Commit has to take
        // what is on disk there, not only what went through Write.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << New;
    }
    replacement.Commit();
    EXPECT_EQ(ReadWholeFile(file), New);
    EXPECT_EQ(ReadWholeFile(victim), "victim");
    EXPECT_FALSE(fs::exists(folder.File("elsewhere/new")));
    EXPECT_EQ(FolderEntries(folder.Path()),
              (std::set<std::string>{"report.pdf", "elsewhere", ".report.pdf.AAAAAA", ".report.pdf.BBBBBB"}));
}

// Each way of ending without a commit must leave the old content and remove the temporary, so the
// folder holds only 'out.rtf'.
TEST(FileReplacement, WithoutCommitTheOldFileStaysAndNoTemporaryIsLeft) {
    const TTempFolder folder;
    const std::string file = folder.File("out.rtf");
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Act;
    };
    const TCase cases[] = {
        {.Name = "destroyed", .Act = [](const std::string& f) { TFileReplacement(f).Write(New); }},
        {.Name = "an exception while writing",
         .Act = [](const std::string& f) {
             try {
                 TFileReplacement r(f);
                 r.Write(New);
                 throw std::runtime_error("drawing failed");
             } catch (const std::runtime_error&) {
             }
         }},
        {.Name = "cancelled, then committed",
         .Act = [](const std::string& f) {
             TFileReplacement r(f);
             r.Write(New);
             r.Cancel();
             EXPECT_THROW(r.Commit(), EQuentivaError);
             EXPECT_THROW(r.Write(New), EQuentivaError);
         }},
        {.Name = "moved away and destroyed",
         .Act = [](const std::string& f) {
             // Moves twice. Destroying the moved-from object must leave the temporary that 'other'
             // now owns, since 'other' writes to it afterwards.
             auto moved = std::make_unique<TFileReplacement>(TFileReplacement(f));
             moved->Write(New);
             TFileReplacement other = std::move(*moved);
             moved.reset();
             other.Write(New);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rewritten each round so that every case starts from Old.
        WriteWholeFile(file, Old);
        c.Act(file);
        EXPECT_EQ(ReadWholeFile(file), Old);
        EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"out.rtf"});
    }
    // A moved replacement commits as the original would have.
    TFileReplacement first(file);
    first.Write(New);
    TFileReplacement second(std::move(first));
    second.Commit();
    EXPECT_EQ(ReadWholeFile(file), New);
    EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"out.rtf"});
}

// Run in a child process under a file-size limit of 4 KB: the write past it fails with
// the system's message, the old file keeps every byte and no temporary is left; ends
// with 0 when all of that holds.
[[noreturn]] void ReplaceUnderAFileSizeLimit(const std::string& folder, const std::string& file) {
    // The limit applies only in the forked child, and writing 100000 bytes passes the 4096-byte
    // limit. std::_Exit ends the child without running destructors or exit handlers, so only the
    // exit code reports the result.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string error = ErrorOfReplacing(file, std::string(100000, 'x'));
    const bool ok = error == "Cannot save file \"" + file + "\": File too large" && ReadWholeFile(file) == Old &&
                    FolderEntries(folder) == std::set<std::string>{"kept.odt"};
    std::_Exit(ok ? 0 : 1);
}

TEST(FileReplacementDeathTest, AFailedWriteLeavesTheOldFileByteForByte) {
    const TTempFolder folder;
    const std::string file = folder.File("kept.odt");
    WriteWholeFile(file, Old);
    // EXPECT_EXIT runs the function in a child process and checks its exit code; the empty pattern
    // accepts any error output.
    EXPECT_EXIT(ReplaceUnderAFileSizeLimit(folder.Path(), file), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quentiva
