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
    const std::vector<TCase> cases = {
        {"attachment only", {"", "", {}, {"/h/Appraisal.qvd"}}, {"xdg-email", "--utf8", "--attach", "/h/Appraisal.qvd"}},
        {"everything",
         {"Development Appraisal", "Report attached.", {"a@x.test", "b@y.test"}, {"/h/a b.pdf", "/h/Cashflow.pdf"}},
         {"xdg-email", "--utf8", "--subject", "Development Appraisal", "--body", "Report attached.", "--attach",
          "/h/a b.pdf", "--attach", "/h/Cashflow.pdf", "a@x.test", "b@y.test"}},
        {"shell characters stay text",
         {"$(rm -rf ~); `x` \"q\"", "", {}, {"/h/it's; rm -rf ~.qvd"}},
         {"xdg-email", "--utf8", "--subject", "$(rm -rf ~); `x` \"q\"", "--attach", "/h/it's; rm -rf ~.qvd"}},
        {"option-like attachment is a value", {"", "", {}, {"--help"}}, {"xdg-email", "--utf8", "--attach", "--help"}},
    };
    for (const auto& c : cases) EXPECT_EQ(XdgEmailArguments(c.Message), c.Expected) << c.Name;
}

TEST(MailHandOverTest, RecipientsFromASetting) {
    EXPECT_EQ(ParseRecipients(""), Args{});
    EXPECT_EQ(ParseRecipients(" , ;"), Args{});
    EXPECT_EQ(ParseRecipients("support@zeb.test"), Args{"support@zeb.test"});
    EXPECT_EQ(ParseRecipients(" a@x.test ;b@y.test,  c@z.test "), (Args{"a@x.test", "b@y.test", "c@z.test"}));
    for (const char* bad : {"--attach=/etc/passwd", "-x@y", "a b@x.test", "nobody", "a@x.test\n--attach", "a@\tx"})
        EXPECT_THROW(ParseRecipients(bad), EQuentivaError) << bad;
    TMailMessage message;
    message.Recipients = {"--attach"};
    EXPECT_THROW(XdgEmailArguments(message), EQuentivaError);
}

TEST(MailHandOverTest, SendingRunsTheMailProgramAndReportsFailure) {
    TMailMessage message{"S", "", {"a@x.test"}, {"/h/f.qvd"}};
    Args seen;
    SendMailThroughClient(message, [&](const Args& argv) {
        seen = argv;
        return 0;
    });
    EXPECT_EQ(seen, XdgEmailArguments(message));
    EXPECT_THROW(SendMailThroughClient(message, [](const Args&) { return 3; }), EQuentivaError);
}

TEST(MailHandOverTest, ProgramsRunWithoutAShell) {
    testing::TTempFolder temp;
    // Through a shell this would be two commands and a substitution; as one argument
    // it is one odd file name.
    const std::string odd = temp.Path() + "x; touch injected $(echo y) 'q\"";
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

    DeleteOldFiles(root.string(), 60);
    EXPECT_FALSE(fs::exists(old1));
    EXPECT_FALSE(fs::exists(old2));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(sub));      // folders stay
    EXPECT_TRUE(fs::exists(inner));    // and so does what is inside them
    EXPECT_TRUE(fs::is_symlink(link)); // a link is no plain file

    DeleteOldFiles(root.parent_path().string(), 30);  // without the trailing separator too
    EXPECT_FALSE(fs::exists(recent));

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
    const int pid = SpawnWithoutShell({"touch", name}, root.string());
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(root / name));
    EXPECT_FALSE(fs::exists(root / "pwned"));
    EXPECT_FALSE(fs::exists(root / "pwned2"));
    EXPECT_FALSE(fs::exists(root / "pwned3"));

    EXPECT_EQ(SpawnWithoutShell({"quentiva-no-such-program"}, ""), -1);
    EXPECT_EQ(SpawnWithoutShell({"touch", "x"}, (root / "missing").string()), -1);
    EXPECT_EQ(SpawnWithoutShell({}, ""), -1);
}

TEST(DesktopHandOver, OpenWithShellRefusesWhatCannotBeLaunched) {
    TTempFolder temp;
    const fs::path root = temp.Path();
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
            EXPECT_STREQ(e.what(), "Cannot launch ");
        }
    }
}

}  // namespace
}  // namespace quentiva
