/*
 * Tests the folder helpers: adding a trailing slash, creating folders, and choosing the settings
 * and home folders from environment variables, the documents entry of the desktop user-dirs file,
 * and the password database. TScopedEnv sets or unsets a variable and puts it back when it goes
 * out of scope. TTempFolder gives each test its own scratch folder, so creating folders leaves
 * nothing behind.
 */
#include "foundation/AppFolders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

using testing::TScopedEnv;
using testing::TTempFolder;
using testing::WriteWholeFile;

// A slash is added only when missing; "" stays empty and "/" stays as it is.
TEST(AppFoldersTest, TrailingDelimiter) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"/", "/"}, {"", ""}, {"rel", "rel/"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(IncludeTrailingPathDelimiter(in), out) << in;
}

// QUENTIVA_CONFIG_HOME is used as given, then XDG_CONFIG_HOME plus "quentiva", then HOME plus
// ".config/quentiva". A variable set to an empty string counts as unset.
TEST(AppFoldersTest, SettingsFolderFollowsTheEnvironment) {
    TTempFolder temp;
    struct TCase {
        const char* Name;
        std::optional<std::string> QuentivaConfig, XdgConfig, Home;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        {"override", temp.Path() + "cfg", temp.Path() + "xdg", temp.Path() + "home", temp.Path() + "cfg/"},
        {"xdg", std::nullopt, temp.Path() + "xdg/", temp.Path() + "home", temp.Path() + "xdg/quentiva/"},
        {"home", std::nullopt, std::nullopt, temp.Path() + "home", temp.Path() + "home/.config/quentiva/"},
        {"empty values count as unset", std::string(), std::string(), temp.Path() + "h2",
         temp.Path() + "h2/.config/quentiva/"},
    };
    for (const auto& c : cases) {
        TScopedEnv a("QUENTIVA_CONFIG_HOME", c.QuentivaConfig);
        TScopedEnv b("XDG_CONFIG_HOME", c.XdgConfig);
        TScopedEnv h("HOME", c.Home);
        EXPECT_EQ(QuentivaSettingsFolder(), c.Expected) << c.Name;
        // The chosen settings folder is also created.
        EXPECT_TRUE(FolderExists(c.Expected)) << c.Name;
    }
}

// QUENTIVA_HOME wins. Otherwise the XDG_DOCUMENTS_DIR line of user-dirs.dirs under XDG_CONFIG_HOME
// is read, with $HOME expanded, and "Quentiva" is added. A missing file, "$HOME/" alone or a
// relative path falls back to HOME plus "Documents".
TEST(AppFoldersTest, HomeFolderFollowsTheEnvironmentAndUserDirs) {
    TTempFolder temp;
    const std::string home = temp.Path() + "home/";
    const std::string config = temp.Path() + "config/";
    struct TCase {
        const char* Name;
        std::optional<std::string> QuentivaHome;
        std::optional<std::string> UserDirs;  // content of user-dirs.dirs, none: no file
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        {"override", temp.Path() + "qh", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", temp.Path() + "qh/"},
        {"no user dirs", std::nullopt, std::nullopt, home + "Documents/Quentiva/"},
        {"relative to home", std::nullopt, "# c\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         home + "Dokumente/Quentiva/"},
        {"absolute", std::nullopt, "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs/Quentiva/"},
        {"home itself means unset", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home + "Documents/Quentiva/"},
        {"relative path ignored", std::nullopt, "XDG_DOCUMENTS_DIR=\"docs\"\n", home + "Documents/Quentiva/"},
    };
    for (const auto& c : cases) {
        // The config folder persists across rows, so the previous row's file is removed first.
        std::filesystem::remove(config + "user-dirs.dirs");
        if (c.UserDirs) WriteWholeFile(config + "user-dirs.dirs", *c.UserDirs);
        TScopedEnv q("QUENTIVA_HOME", c.QuentivaHome);
        TScopedEnv x("XDG_CONFIG_HOME", config);
        TScopedEnv h("HOME", home);
        EXPECT_EQ(DefaultQuentivaHomeFolder(), c.Expected) << c.Name;
    }
}

// A folder that was chosen is created and returned; without one, or when it cannot be made, the
// default from QUENTIVA_HOME is used.
TEST(AppFoldersTest, HomeFolderRuleTakesTheChoiceElseTheDefault) {
    TTempFolder temp;
    TScopedEnv q("QUENTIVA_HOME", temp.Path() + "qh");
    EXPECT_EQ(QuentivaHomeFolder(temp.Path() + "chosen"), temp.Path() + "chosen/");
    EXPECT_TRUE(FolderExists(temp.Path() + "chosen"));
    EXPECT_EQ(QuentivaHomeFolder(), temp.Path() + "qh/");
    // A chosen folder that cannot be made (a file stands there) falls back to the default.
    WriteWholeFile(temp.Path() + "file", "x");
    EXPECT_EQ(QuentivaHomeFolder(temp.Path() + "file/sub"), temp.Path() + "qh/");
}

TEST(AppFoldersTest, MissingHomeVariableFallsBackToThePasswordDatabase) {
    TTempFolder temp;
    TScopedEnv q("QUENTIVA_HOME", std::nullopt);
    TScopedEnv x("XDG_CONFIG_HOME", temp.Path() + "config");
    TScopedEnv h("HOME", std::nullopt);
    const passwd* entry = ::getpwuid(::getuid());
    // Mirrors the fallback: the password entry's home directory when it is non-empty, otherwise
    // "/tmp/".
    const std::string expected =
        entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0'
            ? IncludeTrailingPathDelimiter(entry->pw_dir) : std::string("/tmp/");
    EXPECT_EQ(UserHomeFolder(), expected);
    EXPECT_EQ(DefaultQuentivaHomeFolder(), expected + "Documents/Quentiva/");
}

// Parent folders are created as needed. A path occupied by a file, a path under a file, and an
// empty path all raise. The exists checks tell files and folders apart.
TEST(AppFoldersTest, ForceFolderCreatesParentsOrRaises) {
    TTempFolder temp;
    EXPECT_EQ(ForceFolder(temp.Path() + "a/b/c"), temp.Path() + "a/b/c/");
    EXPECT_TRUE(FolderExists(temp.Path() + "a/b/c"));
    WriteWholeFile(temp.Path() + "file", "x");
    EXPECT_THROW(ForceFolder(temp.Path() + "file"), EQuentivaError);
    EXPECT_THROW(ForceFolder(temp.Path() + "file/sub"), EQuentivaError);
    EXPECT_THROW(ForceFolder(""), EQuentivaError);
    EXPECT_TRUE(FileExists(temp.Path() + "file"));
    EXPECT_FALSE(FileExists(temp.Path() + "a"));
    EXPECT_FALSE(FolderExists(temp.Path() + "file"));
}

}  // namespace
}  // namespace quentiva
