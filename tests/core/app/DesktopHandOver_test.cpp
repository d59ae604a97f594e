/*
 * Tests for handing work to desktop programs. XdgEmailArguments builds an xdg-email argument list
 * from a TMailMessage and raises for recipients or attachment paths that could be misread.
 * SendMailThroughClient copies attachments under plain names into a folder, then gives the list to
 * a runner callback and raises on a non-zero exit. RunProgram and SpawnWithoutShell start programs
 * with each argument passed as-is. DeleteOldFiles removes old plain files, and OpenWithShell
 * raises for what it cannot launch.
 */
#include "app/DesktopHandOver.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using testing::TTempFolder;

// Writes one byte so the file exists, and returns its path so the test can later change its time
// or link to it.
fs::path MakeFile(const fs::path& folder, const std::string& name) {
    const fs::path file = folder / name;
    std::ofstream(file) << "x";
    return file;
}

TEST(MailHandOverTest, ArgumentListKeepsEveryPartSeparate) {
    struct TCase {
        const char* Name;
        TMailMessage Message;
        Args Expected;
    };
    // The order is --utf8, then subject, body, one --attach per file, then one --to per recipient;
    // an empty subject or body adds nothing.
    const std::vector<TCase> cases = {
        {"attachment only", {"", "", {}, {"/h/Appraisal.qvd"}}, {"xdg-email", "--utf8", "--attach", "/h/Appraisal.qvd"}},
        // Each recipient follows "--to": a bare address would be read as a mailto address.
        {"everything",
         {"Development Appraisal", "Report attached.", {"a@x.test", "b@y.test"}, {"/h/a b.pdf", "/h/Cashflow.pdf"}},
         {"xdg-email", "--utf8", "--subject", "Development Appraisal", "--body", "Report attached.", "--attach",
          "/h/a b.pdf", "--attach", "/h/Cashflow.pdf", "--to", "a@x.test", "--to", "b@y.test"}},
        {"shell characters stay text",
         {"$(rm -rf ~); `x` \"q\"", "", {}, {"/h/it s.qvd"}},
         {"xdg-email", "--utf8", "--subject", "$(rm -rf ~); `x` \"q\"", "--attach", "/h/it s.qvd"}},
    };
    for (const auto& c : cases) EXPECT_EQ(XdgEmailArguments(c.Message), c.Expected) << c.Name;
    // Attachments go over as copies under plain names: any other path is refused.
    for (const char* path : {"/h/it's; rm -rf ~.qvd", "--help", "/h/a,b.qvd", "/h/x?attach=y.qvd", "/h/.hidden"}) {
        const TMailMessage message{"", "", {}, {path}};
        EXPECT_THROW(XdgEmailArguments(message), EQuentivaError) << path;
    }
}

// ParseRecipients splits on commas and semicolons, trims spaces and drops empty pieces. The bad
// addresses below are checked where XdgEmailArguments builds the list.
TEST(MailHandOverTest, RecipientsFromASetting) {
    EXPECT_EQ(ParseRecipients(""), Args{});
    EXPECT_EQ(ParseRecipients(" , ;"), Args{});
    EXPECT_EQ(ParseRecipients("support@zeb.test"), Args{"support@zeb.test"});
    EXPECT_EQ(ParseRecipients(" a@x.test ;b@y.test,  c@z.test "), (Args{"a@x.test", "b@y.test", "c@z.test"}));
    for (const char* bad : {"--attach=/etc/passwd", "-x@y", "a b@x.test", "nobody", "a@x.test\n--attach", "a@\tx",
                            // what a mail program would read as more than one plain address
                            "mailto:a@x.test", "MAILTO:a@x.test", "a@x.test?attach=/etc/passwd", "a@x.test&cc=b@y",
                            "a%40x@y.test", "\"a\"@x.test", "o'brien@x.test", "a@x.test,b@y.test"})
        EXPECT_THROW(XdgEmailArguments({"", "", {bad}, {}}), EQuentivaError) << bad;
    // A default message with only an option-looking recipient still raises, even with no subject
    // or attachment.
    TMailMessage message;
    message.Recipients = {"--attach"};
    EXPECT_THROW(XdgEmailArguments(message), EQuentivaError);
}

TEST(MailHandOverTest, SendingRunsTheMailProgramAndReportsFailure) {
    TTempFolder temp;
    const fs::path file = MakeFile(temp.Path(), "f.qvd");
    TMailMessage message{"S", "", {"a@x.test"}, {file.string()}};
    Args seen;
    // The runner receives the argument list and returns an exit code. The third argument is the
    // copy folder, so the attach path is "out/f.qvd", not the original file.
    SendMailThroughClient(
        message,
        [&](const Args& argv) {
            seen = argv;
            return 0;
        },
        temp.Path() + "out");
    EXPECT_EQ(seen, (Args{"xdg-email", "--utf8", "--subject", "S", "--attach", temp.Path() + "out/f.qvd", "--to",
                          "a@x.test"}));
    // A runner exit code of 3 is turned into EQuentivaError.
    EXPECT_THROW(SendMailThroughClient(message, [](const Args&) { return 3; }, temp.Path() + "out"), EQuentivaError);
}

TEST(MailHandOverTest, AttachmentsGoOverAsCopiesUnderPlainNames) {
    TTempFolder temp;
    // A file name made to add compose fields, in a folder the mail program could misread.
    const std::string odd = temp.Path() + "it's, odd";
    fs::create_directories(odd);
    const fs::path crafted = MakeFile(odd, "x',attachment='~ssh'.qvd");
    struct TCase {
        const char* Name;
        std::string Folder;
        std::string ExpectedCopy;  // empty: somewhere in the system's temporary folder
    };
    // In the plain name each quote, comma, equals sign and tilde becomes "_". The folder "it's,
    // odd" is itself not plain, so the copy goes to the system's temporary folder instead.
    const TCase cases[] = {
        {"into the given folder", temp.Path() + "mail", temp.Path() + "mail/x__attachment___ssh_.qvd"},
        {"not into a folder that is not plain", odd, ""},
    };
    for (const auto& c : cases) {
        Args seen;
        SendMailThroughClient(
            {"", "", {}, {crafted.string()}},
            [&](const Args& argv) {
                seen = argv;
                return 0;
            },
            c.Folder);
        // With no subject, body or recipients, the list is xdg-email, --utf8, --attach and the
        // copy's path, so the copy is the fourth entry.
        ASSERT_EQ(seen.size(), 4u) << c.Name;
        const std::string copy = seen[3];
        if (!c.ExpectedCopy.empty()) {
            EXPECT_EQ(copy, c.ExpectedCopy) << c.Name;
        }
        EXPECT_EQ(fs::path(copy).filename(), "x__attachment___ssh_.qvd") << c.Name;
        EXPECT_EQ(copy.find_first_of("',="), std::string::npos) << c.Name;
        EXPECT_TRUE(fs::exists(copy)) << c.Name;
        EXPECT_TRUE(fs::exists(crafted)) << c.Name;  // the original stays where it was
    }
    // A leading dash or dot becomes "_" and an empty name becomes "Attachment". IsPlainFileName
    // refuses parentheses but accepts spaces and digits.
    EXPECT_EQ(PlainFileName("-rf .qvd"), "_rf .qvd");
    EXPECT_EQ(PlainFileName(".profile"), "_profile");
    EXPECT_EQ(PlainFileName(""), "Attachment");
    EXPECT_FALSE(IsPlainFileName("Appraisal (2).qvd"));
    EXPECT_TRUE(IsPlainFileName("Appraisal 2.qvd"));
}

TEST(MailHandOverTest, ProgramsRunWithoutAShell) {
    testing::TTempFolder temp;
    // Through a shell this would be two commands and a substitution; as one argument
    // it is one odd file name.
    const std::string odd = temp.Path() + "x; touch injected $(echo y) 'q\"";
    // RunProgram returns the program's exit status, so "false" gives 1. It raises when the program
    // cannot be found or the list is empty.
    EXPECT_EQ(RunProgram({"touch", odd}), 0);
    EXPECT_TRUE(std::filesystem::exists(odd));
    EXPECT_FALSE(std::filesystem::exists(temp.Path() + "x"));
    EXPECT_EQ(RunProgram({"false"}), 1);
    EXPECT_THROW(RunProgram({"quentiva-no-such-program-here"}), EQuentivaError);
    EXPECT_THROW(RunProgram({}), EQuentivaError);
}

TEST(DesktopHandOver, DeleteOldFilesRemovesOnlyOldPlainFiles) {
    TTempFolder temp;
    const fs::path root = temp.Path();
    const auto now = fs::file_time_type::clock::now();
    const auto daysAgo = [&](int days) { return now - std::chrono::hours(24 * days); };
    const fs::path old1 = MakeFile(root, "old.qvd");
    const fs::path old2 = MakeFile(root, "older.txt");
    const fs::path recent = MakeFile(root, "recent.qvd");
    // Ages of 61 and 400 days are past the limit of 60; 59 is inside it.
    fs::last_write_time(old1, daysAgo(61));
    fs::last_write_time(old2, daysAgo(400));
    fs::last_write_time(recent, daysAgo(59));
    const fs::path sub = root / "sub";
    fs::create_directory(sub);
    const fs::path inner = sub / "inner.qvd";
    std::ofstream(inner) << "x";
    fs::last_write_time(inner, daysAgo(100));
    fs::last_write_time(sub, daysAgo(100));
    const fs::path link = root / "link";
    fs::create_symlink(old1, link);

    // Only plain files directly in the folder go: the old subfolder, the file inside it and the
    // link to an old file all stay.
    DeleteOldFiles(root.string(), 60);
    EXPECT_FALSE(fs::exists(old1));
    EXPECT_FALSE(fs::exists(old2));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(sub));      // folders stay
    EXPECT_TRUE(fs::exists(inner));    // and so does what is inside them
    EXPECT_TRUE(fs::is_symlink(link)); // a link is no plain file

    // A 30-day limit now also takes the 59-day file. The folder is given without its trailing
    // separator and is still read.
    DeleteOldFiles(root.parent_path().string(), 30);  // without the trailing separator too
    EXPECT_FALSE(fs::exists(recent));

    // A missing folder, an empty path and limits far outside any real day count must all pass
    // without raising.
    EXPECT_NO_THROW(DeleteOldFiles((root / "missing/").string(), 1));
    EXPECT_NO_THROW(DeleteOldFiles("", 1));
    EXPECT_NO_THROW(DeleteOldFiles(root.string(), 1e300));
    EXPECT_NO_THROW(DeleteOldFiles(root.string(), -1e300));
}

TEST(DesktopHandOver, SpawnWithoutShellPassesArgumentsVerbatim) {
    TTempFolder temp;
    const fs::path root = temp.Path();
    // Shell syntax inside an argument stays text: the file gets exactly this name.
    const std::string name = "a b; touch pwned $(touch pwned2) `touch pwned3` *";
    // The second argument is the working directory, which is why touch creates the name inside
    // root. The child's pid is returned and the caller reaps it with waitpid.
    const int pid = SpawnWithoutShell({"touch", name}, root.string());
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(root / name));
    EXPECT_FALSE(fs::exists(root / "pwned"));
    EXPECT_FALSE(fs::exists(root / "pwned2"));
    EXPECT_FALSE(fs::exists(root / "pwned3"));

    // An unknown program, a missing working directory and an empty list each give -1 rather than a
    // pid.
    EXPECT_EQ(SpawnWithoutShell({"quentiva-no-such-program"}, ""), -1);
    EXPECT_EQ(SpawnWithoutShell({"touch", "x"}, (root / "missing").string()), -1);
    EXPECT_EQ(SpawnWithoutShell({}, ""), -1);
}

TEST(DesktopHandOver, OpenWithShellRefusesWhatCannotBeLaunched) {
    TTempFolder temp;
    const fs::path root = temp.Path();
    // An empty name, a missing file, a relative name that is missing in its directory, a URL with
    // a missing directory, and a name that looks like an option.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {(root / "missing.pdf").string(), ""},
        {"missing.pdf", root.string()},
        {"https://example.invalid/", (root / "no-such-folder").string()},
        {"-rf", root.string()},
    };
    for (const auto& [file, directory] : cases) {
        try {
            OpenWithShell(file, "", directory);
            ADD_FAILURE() << "no error for '" << file << "' in '" << directory << "'";
        } catch (const EQuentivaError& e) {
            // Every refusal carries the same message, "Cannot launch " with nothing after the
            // space.
            EXPECT_STREQ(e.what(), "Cannot launch ");
        }
    }
}

}  // namespace
}  // namespace quentiva
