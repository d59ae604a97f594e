// How 'quentiva report' replaces its output files: what it refuses to replace, what a
// replaced file keeps, the temporary files beside it, and a disk that fills up while
// a document is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/CliTool.h"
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
using testing::TRun;
using testing::TTempFolder;
using testing::WriteWholeFile;

const std::string Example = std::string(QUENTIVA_EXAMPLES_DIR) + "/WorkedExample.qvd";
// Content planted in files that must survive or be replaced; any written report is longer than
// this, and that is how a replacement is told apart from the old file.
const std::string Older = "older\n";

// The report of the worked example to one output, with empty settings and home folders.
TRun Report(const TTempFolder& folder, const std::string& option, const std::string& path,
            const std::vector<std::string>& before = {}) {
    // `before` is a command prefix (such as prlimit) that runs the tool under it.
    std::vector<std::string> command = before;
    command.insert(command.end(), {QUENTIVA_CLI_PATH, "report", Example, "--date", "2024-03-05", option, path});
    // Both folders are paths inside the temporary folder that are never made, so no settings of
    // the user running the tests can change the output.
    return testing::RunProgram(command, {"QUENTIVA_CONFIG_HOME=" + folder.File("settings"),
                                         "QUENTIVA_HOME=" + folder.File("home")});
}

// `path` is a folder ending in '/', so the name is appended directly; the entry is backdated three
// days.
void MakeOld(const std::string& path, const std::string& name) {
    ASSERT_TRUE(SetDaysOld(path + name, 3)) << name;
}

// The outputs written as files of their own (chart pictures aside).
std::vector<std::string> FileOptions() {
    // HTML and XLSX are always written; PDF, RTF and ODT only in the build that can render.
    std::vector<std::string> options{"--html", "--xlsx"};
#ifdef QUENTIVA_RENDER
    options.insert(options.end(), {"--pdf", "--rtf", "--odt"});
#endif
    return options;
}

TEST(ReportOutputs, AnythingButAPlainFileItMayReplaceIsRefusedAndLeftAlone) {
    const TTempFolder folder;
    struct TCase {
        const char* Name;
        // A false result means this platform or user cannot make that kind of entry, and the case
        // is skipped with a printed note rather than failed.
        std::function<bool(const std::string&)> Make;  // false: cannot be made here
        std::string Reason;
    };
    const TCase cases[] = {
        {.Name = "fifo", .Make = MakeFifo, .Reason = "it is not a plain file"},
        {.Name = "device", .Make = MakeDeviceNode, .Reason = "it is not a plain file"},
        {.Name = "socket", .Make = MakeSocketFile, .Reason = "it is not a plain file"},
        {.Name = "folder", .Make = [](const std::string& p) { return fs::create_directory(p); },
         .Reason = "it is a folder"},
        {.Name = "link-to-fifo",
         .Make = [&](const std::string& p) {
             // The relative target "a-fifo" resolves beside the link, in the same folder; the
             // comma operator turns create_symlink's void result into true.
             return MakeFifo(folder.File("a-fifo")) && (fs::create_symlink("a-fifo", p), true);
         },
         .Reason = "it is not a plain file"},
        {.Name = "dangling", .Make = [](const std::string& p) { return fs::create_symlink("gone", p), true; },
         .Reason = "it is a link to a file that does not exist"},
        {.Name = "readonly",
         .Make = [](const std::string& p) { return WriteWholeFile(p, Older), ::chmod(p.c_str(), 0444) == 0; },
         .Reason = "it is read-only"},
        {.Name = "hardlinked",
         .Make = [&](const std::string& p) {
             WriteWholeFile(p, Older);
             // The second name raises the link count to two, which the expected message reports as
             // "1 other name(s)".
             fs::create_hard_link(p, folder.File("second-name"));
             return true;
         },
         .Reason = "it has 1 other name(s) (hard links) that saving would separate from it; save it under a new name"},
    };
    // All cases share one folder, so each path is made once and then tried with every output
    // option.
    for (const auto& c : cases) {
        const std::string path = folder.File(c.Name);
        if (!c.Make(path)) {
            std::printf("(%s cannot be made here: not checked)\n", c.Name);
            continue;
        }
        // symlink_status gives the type of the entry itself, not its target, so a link must still
        // be a link afterwards.
        const auto kind = fs::symlink_status(path).type();
        // Any temporary file left behind or any file created through a link would change this
        // snapshot.
        const std::set<std::string> before = FolderEntries(folder.Path());
        for (const std::string& option : FileOptions()) {
            SCOPED_TRACE(std::string(c.Name) + " " + option);
            const TRun run = Report(folder, option, path);
            EXPECT_EQ(run.Code, 2);
            EXPECT_EQ(run.Err, "quentiva: cannot write '" + path + "': " + c.Reason + "\n");
            EXPECT_EQ(fs::symlink_status(path).type(), kind);
            // Only the read-only and hard-linked cases are plain files with contents that can be
            // compared.
            if (kind == fs::file_type::regular) {
                EXPECT_EQ(ReadWholeFile(path), Older);
            }
            EXPECT_EQ(FolderEntries(folder.Path()), before);
        }
    }
}

TEST(ReportOutputs, AReplacedFileKeepsItsModeAndALinkIsWrittenThrough) {
    const TTempFolder folder;
    // umask can only be read by setting it, so it is set and then restored; a new file is expected
    // to get 0666 less this mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Make;
        std::string Replaced;  // the file that changes; empty: the output itself
        unsigned Mode;
    };
    // The link's target lies outside "out", so the entry check below sees only the link itself.
    const std::string linked = folder.File("elsewhere/target");
    const TCase cases[] = {
        {.Name = "new", .Make = [](const std::string&) {}, .Replaced = "", .Mode = 0666u & ~mask},
        {.Name = "private",
         .Make = [](const std::string& p) { WriteWholeFile(p, Older), ::chmod(p.c_str(), 0600); },
         .Replaced = "",
         .Mode = 0600},
        {.Name = "shared",
         .Make = [](const std::string& p) { WriteWholeFile(p, Older), ::chmod(p.c_str(), 0664); },
         .Replaced = "",
         .Mode = 0664},
        {.Name = "link",
         .Make = [&](const std::string& p) {
             WriteWholeFile(linked, Older);
             ::chmod(linked.c_str(), 0640);
             fs::create_symlink(linked, p);
         },
         .Replaced = linked,
         .Mode = 0640},
    };
    for (const std::string& option : FileOptions()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " " + option);
            // "out" is made fresh for every case and removed at the end, so each check sees only
            // that case's entries.
            fs::create_directories(folder.File("out"));
            const std::string path = folder.File("out/") + c.Name;
            c.Make(path);
            const TRun run = Report(folder, option, path);
            ASSERT_EQ(run.Code, 0) << run.Err;
            const std::string replaced = c.Replaced.empty() ? path : c.Replaced;
            // Growing beyond the planted text shows that the file was rewritten.
            EXPECT_GT(ReadWholeFile(replaced).size(), Older.size());
            EXPECT_EQ(FileMode(replaced), c.Mode);
            // Only the link case keeps a symlink at the output path: the report is written through
            // it to the target, not over it.
            EXPECT_EQ(fs::is_symlink(path), c.Replaced == linked);
            // Only the output (and, for HTML, its chart pictures) is left.
            std::set<std::string> left = FolderEntries(folder.File("out"));
            // The HTML output writes its chart pictures beside itself, so they are left out of the
            // comparison.
            std::erase_if(left, [&](const std::string& n) { return n.find("-Chart") != std::string::npos; });
            EXPECT_EQ(left, std::set<std::string>{c.Name});
            fs::remove_all(folder.File("out"));
            fs::remove_all(folder.File("elsewhere"));
        }
    }
}

TEST(ReportOutputs, PlantedTemporaryNamesAreNeverFollowedAndOwnLeftOversGo) {
    const TTempFolder folder;
    const std::string out = folder.File("out/");
    fs::create_directories(out);
    WriteWholeFile(folder.File("victim"), "victim");
    // Links named as the writer's temporary files were and are, leading out of the folder.
    for (const std::string name : {".r.html.tmp1", ".r.html.tmp999999", ".r.html.AAAAAA"}) {
        fs::create_symlink(folder.File("victim"), out + name);
        MakeOld(out, name);
    }
    // A dangling link: following it would create its target, which the test checks does not exist.
    fs::create_symlink(folder.File("made-through-a-link"), out + ".r.html.BBBBBB");
    MakeOld(out, ".r.html.BBBBBB");
    // The writer's own left-overs: one from a run killed days ago, one that may still run.
    WriteWholeFile(out + ".r.html.Killed", "half");
    // A three-day-old left-over counts as abandoned and must be removed; the fresh one below may
    // belong to a writer still running and must stay.
    MakeOld(out, ".r.html.Killed");
    WriteWholeFile(out + ".r.html.Recent", "half");

    const TRun run = Report(folder, "--html", out + "r.html");
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(ReadWholeFile(out + "r.html").find("<HTML>"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(folder.File("victim")), "victim");
    EXPECT_FALSE(fs::exists(folder.File("made-through-a-link")));
    // Every planted link stays, and of the writer's own left-overs only the recent one remains.
    std::set<std::string> left = FolderEntries(out);
    std::erase_if(left, [](const std::string& n) { return n.find("-Chart") != std::string::npos; });
    EXPECT_EQ(left, (std::set<std::string>{"r.html", ".r.html.tmp1", ".r.html.tmp999999", ".r.html.AAAAAA",
                                           ".r.html.BBBBBB", ".r.html.Recent"}));
}

// A disk that fills up while the report is written (a file-size limit has the same
// effect and needs no mount): every output fails with the reason and exit 1, the older
// file keeps every byte and nothing half-written is left.
TEST(ReportOutputs, AFullDiskFailsWithTheReasonAndLeavesTheOlderFile) {
    const TTempFolder folder;
    for (const std::string& option : FileOptions()) {
        SCOPED_TRACE(option);
        const std::string out = folder.File("out/");
        fs::create_directories(out);
        // The option without its dashes names the file, such as "--xlsx" giving "report.xlsx".
        const std::string name = "report." + option.substr(2);
        const std::string path = out + name;
        WriteWholeFile(path, Older);
        // prlimit caps every file the tool writes at 4096 bytes, soft and hard, so larger writes
        // fail with "File too large" as a full disk would.
        const TRun run = Report(folder, option, path, {"prlimit", "--fsize=4096:4096"});
        EXPECT_EQ(run.Code, 1) << run.Err;
        // The last line is the command's (the spreadsheet library writes its own before it).
        const std::size_t last = run.Err.rfind('\n', run.Err.size() - 2);
        const std::string message = run.Err.substr(last == std::string::npos ? 0 : last + 1);
        // rfind from position 0 is a starts-with check.
        EXPECT_EQ(message.rfind("quentiva: ", 0), 0u) << run.Err;
        EXPECT_NE(message.find("File too large"), std::string::npos) << run.Err;
        EXPECT_NE(message.find(path), std::string::npos) << run.Err;
        // The XLSX message must still carry the path and the reason, but only the other outputs
        // are held to the exact wording.
        if (option != "--xlsx") {
            EXPECT_EQ(message, "quentiva: cannot write '" + path + "': File too large\n");
        }
        EXPECT_EQ(ReadWholeFile(path), Older);
        // Only the older file remains: no temporary file of the failed write is left.
        EXPECT_EQ(FolderEntries(out), std::set<std::string>{name});
        fs::remove_all(out);
    }
}

}  // namespace
}  // namespace quentiva
