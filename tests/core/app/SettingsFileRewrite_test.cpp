// Settings files are the user's too: rewriting one keeps whatever it held besides the
// values written, goes through a link to the file it names, keeps the file's
// permissions, and never waits on something that is not a plain file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "QuenManagerFixture.h"
#include "app/SettingsFile.h"
#include "foundation/QuentivaError.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

namespace fs = std::filesystem;
using testing::QuenManagerTest;
using testing::ReadWholeFile;
using testing::TTempFolder;
using testing::WriteWholeFile;

TEST(SettingsFileRewrite, KeepsCommentsUnknownKeysAndLinesBeforeTheFirstSection) {
    const std::string before =
        "; written by hand\r\n"
        "stray=line before any section\r\n"
        "\r\n"
        "[Currency]\r\n"
        "# the symbol in use\r\n"
        "Symbol=$\r\n"
        "Unknown=kept\r\n"
        "\r\n"
        "[WebLinks]\r\n"
        "VOA=https://voa.test\r\n"
        "  ; an indented comment\r\n"
        "[currency]\r\n"
        "Symbol=the second one is never read\r\n";
    TSettingsFile settings;
    settings.LoadFromText(before);
    settings.WriteString("Currency", "Symbol", "\xE2\x82\xAC");  // replaced in its line
    settings.WriteString("WebLinks", "GVA", "https://gva.test");  // after the section's last key
    settings.WriteString("UserDirectory", "HomeDirectory", "/h/");  // a new section at the end
    EXPECT_EQ(settings.ToText(),
              "; written by hand\n"
              "stray=line before any section\n"
              "\n"
              "[Currency]\n"
              "# the symbol in use\n"
              "Symbol=\xE2\x82\xAC\n"
              "Unknown=kept\n"
              "\n"
              "[WebLinks]\n"
              "VOA=https://voa.test\n"
              "GVA=https://gva.test\n"
              "  ; an indented comment\n"
              "[currency]\n"
              "Symbol=the second one is never read\n"
              "\n"
              "[UserDirectory]\n"
              "HomeDirectory=/h/\n");
    // Read back, the file holds the same settings.
    TSettingsFile reread;
    reread.LoadFromText(settings.ToText());
    EXPECT_EQ(reread.ReadString("currency", "symbol", ""), "\xE2\x82\xAC");
    EXPECT_EQ(reread.ReadString("Currency", "Unknown", ""), "kept");
    EXPECT_EQ(reread.ReadString("WebLinks", "GVA", ""), "https://gva.test");
    // A copy is a settings file of its own.
    TSettingsFile copy = reread;
    copy.WriteString("Currency", "Symbol", "kr");
    EXPECT_EQ(reread.ReadString("Currency", "Symbol", ""), "\xE2\x82\xAC");
    EXPECT_EQ(copy.ReadString("Currency", "Symbol", ""), "kr");
}

TEST(SettingsFileRewrite, WhatIsWrittenReadsBackToTheSameText) {
    // Line ends and byte-order marks are not kept, every one of them, so that the text
    // written reads back as it was written.
    for (const std::string& text : {std::string("x\r\r\n[A]\r\nk=1\r\r"), std::string("\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=1\n"),
                                   std::string("[A]\nk=a\rb\n\n\n"), std::string("\n"), std::string("no line end")}) {
        TSettingsFile first;
        first.LoadFromText(text);
        TSettingsFile second;
        second.LoadFromText(first.ToText());
        EXPECT_EQ(second.ToText(), first.ToText());
    }
}

TEST(SettingsFileRewrite, WritesThroughALinkAndKeepsThePermissions) {
    const TTempFolder temp;
    const std::string real = temp.File("dotfiles/quentiva.ini");
    const std::string link = temp.File("quentiva.ini");
    WriteWholeFile(real, "; mine\n[Currency]\nSymbol=$\n");
    ::chmod(real.c_str(), 0600);
    fs::create_symlink(real, link);
    TSettingsFile settings(link);
    settings.WriteString("Currency", "Symbol", "kr");
    settings.UpdateFile();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), "; mine\n[Currency]\nSymbol=kr\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms(0600));
}

TEST(SettingsFileRewrite, RefusesWhatIsNotAPlainFileWithoutWaiting) {
    const TTempFolder temp;
    const std::string fifo = temp.File("quentiva.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        TSettingsFile settings(fifo);
        ADD_FAILURE() << "read";
    } catch (const EQuentivaError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read the file \"" + fifo + "\": it is not a plain file");
    }
    TSettingsFile settings;
    settings.WriteString("Currency", "Symbol", "kr");
    EXPECT_THROW(settings.SaveToFile(fifo), EQuentivaError);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// The program starts (without waiting) when its settings or recent-files list are pipes.
TEST_F(QuenManagerTest, StartsWhenItsSettingsAndRecentFilesArePipes) {
    fs::create_directories(Config());
    fs::create_directories(Home() + "Settings");
    ASSERT_EQ(::mkfifo((Config() + "quentiva.ini").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((Home() + "Settings/RecentFileList.txt").c_str(), 0600), 0);
    TQuenManager& m = Start();
    EXPECT_EQ(m.RecentFileList().Count(), 0);
    EXPECT_EQ(m.HomeDirectory(), Home());
}

// The settings are read once for many look-ups, and again when another program changed them.
TEST_F(QuenManagerTest, SettingsChangedByAnotherProgramAreReadAgain) {
    TQuenManager& m = Start();
    fs::create_directories(Home() + "first");
    fs::create_directories(Home() + "second");
    WriteWholeFile(Config() + "quentiva.ini", "[UserDirectory]\nHomeDirectory=" + Home() + "first/\n");
    EXPECT_EQ(m.HomeDirectory(), Home() + "first/");
    WriteWholeFile(Config() + "quentiva.ini", "[UserDirectory]\nHomeDirectory=" + Home() + "second/\n");
    EXPECT_EQ(m.HomeDirectory(), Home() + "second/");
}

}  // namespace
}  // namespace quentiva
