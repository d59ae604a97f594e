/*
 * Tests TSettingsFile, an INI-style store of sections and keys. Reading text trims blanks and
 * drops quotes, matches names without regard to case, keeps the first key and merges repeated
 * sections, and leaves out malformed lines. Typed reads fall back to their defaults. Written
 * values read back unchanged, and names or values that would not read back are refused. Deleting
 * and saving are tested, and a failure raises EQuentivaError and leaves the old file as it was.
 */
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

using testing::ReadWholeFile;
using testing::TTempFolder;
using testing::WriteWholeFile;

struct TReadCase {
    const char* Name;
    std::string Text;
    const char* Section;
    const char* Key;
    // A null Expected means the key must be absent: ReadString gives the default and ValueExists
    // gives false.
    const char* Expected;  // nullptr: the default "<none>"
};

TEST(SettingsFileTest, ReadsValuesFromText) {
    // After a broken "[B" or an empty "[]" section line, the keys that follow belong to no
    // section, not to A. A line with a lone carriage return or a NUL is dropped whole, while the
    // next line still reads. The NUL case gives its length, 10, because the string would otherwise
    // end at the NUL.
    const std::vector<TReadCase> cases = {
        {"plain", "[Currency]\nSymbol=$\n", "Currency", "Symbol", "$"},
        {"crlf line ends", "[Currency]\r\nSymbol=EUR\r\n", "Currency", "Symbol", "EUR"},
        {"no final line end", "[DCF]\nUseDCF=1", "DCF", "UseDCF", "1"},
        {"byte-order mark", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
        {"section case ignored", "[UserDirectory]\nHomeDirectory=/x/\n", "userdirectory", "HOMEDIRECTORY", "/x/"},
        {"blanks trimmed", "  [ A ]  \n\t key \t=  some value  \n", "A", "key", "some value"},
        {"quotes removed", "[A]\nk=\"  padded \"\n", "A", "k", "  padded "},
        {"single quotes removed", "[A]\nk='x'\n", "A", "k", "x"},
        {"unmatched quote kept", "[A]\nk=\"x'\n", "A", "k", "\"x'"},
        {"equals sign in value", "[A]\nk=a=b=c\n", "A", "k", "a=b=c"},
        {"empty value", "[A]\nk=\n", "A", "k", ""},
        {"first key wins", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        {"repeated section merges", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", "A", "z", "3"},
        {"repeated section keeps first key", "[A]\nx=1\n[a]\nx=3\n", "A", "x", "1"},
        {"comment line", "[A]\n;k=1\n#k=2\nk=3\n", "A", "k", "3"},
        {"key before any section", "k=1\n[A]\n", "A", "k", nullptr},
        {"line without equals", "[A]\njustaword\n", "A", "justaword", nullptr},
        {"empty key", "[A]\n=v\n", "A", "", nullptr},
        {"broken section line", "[A]\nx=1\n[B\ny=2\n", "A", "y", nullptr},
        {"other section", "[A]\nk=1\n[B]\n", "B", "k", nullptr},
        {"empty section name", "[A]\n[]\nk=1\n", "A", "k", nullptr},
        {"stray carriage return", "[A]\nk=a\rb\nj=2\n", "A", "k", nullptr},
        {"line after stray carriage return", "[A]\nk=a\rb\nj=2\n", "A", "j", "2"},
        {"nul in line", std::string("[A]\nk=a\0b\n", 10), "A", "k", nullptr},
        {"non-ASCII value", "[Currency]\nSymbol=\xE2\x82\xAC\n", "Currency", "Symbol", "\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        TSettingsFile settings;
        settings.LoadFromText(c.Text);
        EXPECT_EQ(settings.ReadString(c.Section, c.Key, "<none>"), c.Expected ? c.Expected : "<none>") << c.Name;
        // ValueExists has to agree with ReadString, so a missing key and an empty value stay
        // apart.
        EXPECT_EQ(settings.ValueExists(c.Section, c.Key), c.Expected != nullptr) << c.Name;
    }
}

TEST(SettingsFileTest, ReadsIntegersAndBooleansOrFallsBackToTheDefault) {
    struct TCase {
        const char* Value;
        // A read that falls back shows as -7, a value no case stores.
        int Integer;  // read with default -7
        int Bool;     // read with default true: 1 true, 0 false
    };
    // ReadInteger takes only whole decimal numbers, signed or not, that fit in an int, so "",
    // "1.5", "12abc" and 99999999999 give -7. With a default of true, any value ReadBool cannot
    // read also shows 1, so the true cases here do not prove a value was understood.
    const std::vector<TCase> cases = {
        {"0", 0, 0},        {"1", 1, 1},          {"-12", -12, 1},      {"+5", 5, 1},
        {"True", -7, 1},    {"false", -7, 0},     {"YES", -7, 1},       {"no", -7, 0},
        {"", -7, 1},        {"1.5", -7, 1},       {"12abc", -7, 1},     {"99999999999", -7, 1},
        {" 3", 3, 1},  // blanks are trimmed on reading
    };
    for (const auto& c : cases) {
        TSettingsFile settings;
        settings.LoadFromText(std::string("[S]\nk=") + c.Value + "\n");
        EXPECT_EQ(settings.ReadInteger("S", "k", -7), c.Integer) << c.Value;
        EXPECT_EQ(settings.ReadBool("S", "k", true), c.Bool == 1) << c.Value;
    }
    TSettingsFile settings;
    settings.LoadFromText("[S]\nk=nonsense\n");
    // With a default of false, "nonsense" giving false shows that ReadBool falls back rather than
    // reading the word as true.
    EXPECT_FALSE(settings.ReadBool("S", "k", false));
    EXPECT_FALSE(settings.ReadBool("S", "missing", false));
    EXPECT_EQ(settings.ReadInteger("Missing", "k", 42), 42);
}

TEST(SettingsFileTest, WrittenValuesReadBackUnchanged) {
    // These values have leading or trailing blanks, quotes, an equals sign, bracket or comment
    // shapes and a backslash, yet each must come back exactly through the trimming and quote
    // removal done on reading.
    const std::vector<std::string> values = {
        "",          "plain",         "  leading",      "trailing\t", "\"quoted\"",      "'single'",
        "\"",        "a=b",           "[not a section]", ";not a comment", "#nor this", "\xC2\xA3",
        "C:\\x\\y",  "\"half",        "x\"",
    };
    TSettingsFile written;
    for (std::size_t i = 0; i < values.size(); ++i) written.WriteString("Values", "k" + std::to_string(i), values[i]);
    // The lowest int is spelled this way because 2147483648 does not fit in an int literal.
    written.WriteInteger("Numbers", "n", -2147483647 - 1);
    written.WriteBool("Numbers", "b", true);

    TSettingsFile read;
    read.LoadFromText(written.ToText());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(read.ReadString("Values", "k" + std::to_string(i), "<none>"), values[i]) << i;
    EXPECT_EQ(read.ReadInteger("Numbers", "n", 0), -2147483647 - 1);
    EXPECT_TRUE(read.ReadBool("Numbers", "b", false));
    // Sections are listed in the order they were first written.
    EXPECT_EQ(read.ReadSections(), (std::vector<std::string>{"Values", "Numbers"}));
}

TEST(SettingsFileTest, WritesTheUsualLayout) {
    TSettingsFile settings;
    settings.WriteString("Currency", "Symbol", "$");
    settings.WriteString("UserDirectory", "HomeDirectory", "/home/a/Quentiva/");
    // The names match without regard to case, so the value is replaced, and the section and key
    // keep their first spelling.
    settings.WriteString("currency", "SYMBOL", "\xE2\x82\xAC");  // replaces, keeps the first spelling
    // Written text puts one empty line between sections and ends every line with "\n".
    EXPECT_EQ(settings.ToText(),
              "[Currency]\nSymbol=\xE2\x82\xAC\n\n[UserDirectory]\nHomeDirectory=/home/a/Quentiva/\n");
}

TEST(SettingsFileTest, RefusesNamesAndValuesThatWouldNotReadBack) {
    struct TCase {
        const char* Name;
        std::string Section, Key, Value;
    };
    // Each case would break the one-line key=value form: a line break or NUL in the value, an
    // empty name, "]" or a line break in a section, or a key holding "=", starting like a section
    // or comment, or padded with a blank.
    const std::vector<TCase> cases = {
        {"line feed in value", "S", "k", "a\nb"},
        {"carriage return in value", "S", "k", "a\rInjected=1"},
        {"nul in value", "S", "k", std::string("a\0b", 3)},
        {"empty section", "", "k", "v"},
        {"bracket in section", "S]x", "k", "v"},
        {"line break in section", "S\n[T", "k", "v"},
        {"empty key", "S", "", "v"},
        {"equals in key", "S", "a=b", "v"},
        {"key like a section", "S", "[T]", "v"},
        {"key like a comment", "S", ";k", "v"},
        {"padded key", "S", " k", "v"},
    };
    for (const auto& c : cases) {
        TSettingsFile settings;
        settings.WriteString("Keep", "k", "1");
        // Taken before the refused write, to show that nothing is changed, not even in part.
        const std::string before = settings.ToText();
        EXPECT_THROW(settings.WriteString(c.Section, c.Key, c.Value), EQuentivaError) << c.Name;
        EXPECT_EQ(settings.ToText(), before) << c.Name;
    }
}

TEST(SettingsFileTest, DeletesKeysAndSections) {
    TSettingsFile settings;
    settings.LoadFromText("[A]\nx=1\ny=2\n[B]\nz=3\n");
    // DeleteKey matches section and key without regard to case too.
    settings.DeleteKey("a", "X");
    EXPECT_EQ(settings.ReadSection("A"), (std::vector<std::string>{"y"}));
    settings.EraseSection("b");
    EXPECT_FALSE(settings.SectionExists("B"));
    EXPECT_TRUE(settings.SectionExists("A"));
    settings.DeleteKey("Missing", "x");  // nothing to do
    // Erasing B removes its header line as well as its keys, and deleting from a missing section
    // is no error.
    EXPECT_EQ(settings.ToText(), "[A]\ny=2\n");
}

TEST(SettingsFileTest, SavesAndReloadsThroughTheFile) {
    TTempFolder temp;
    // Both folders on the path are missing, and saving creates them.
    const std::string fileName = temp.Path() + "new/folder/quentiva.ini";
    {
        // A missing file is not an error at construction; the settings start empty.
        TSettingsFile missing(fileName);  // a missing file gives empty settings
        EXPECT_TRUE(missing.ReadSections().empty());
        missing.WriteString("Currency", "Symbol", "$");
        // UpdateFile writes to the file the object was constructed with.
        missing.UpdateFile();
    }
    EXPECT_EQ(ReadWholeFile(fileName), "[Currency]\nSymbol=$\n");
    TSettingsFile reread(fileName);
    EXPECT_EQ(reread.ReadString("Currency", "Symbol", ""), "$");
    // No temporary file is left next to the settings.
    int files = 0;
    // Exactly one entry means any temporary file used while saving is gone afterwards.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.Path() + "new/folder")) ++files;
    EXPECT_EQ(files, 1);
}

TEST(SettingsFileTest, FailedSaveRaisesAndKeepsTheOldFile) {
    TTempFolder temp;
    const std::string fileName = temp.Path() + "quentiva.ini";
    WriteWholeFile(fileName, "[Old]\nk=1\n");
    // The target is a folder that cannot be replaced by a file.
    const std::string folderTarget = temp.Path() + "taken";
    std::filesystem::create_directories(folderTarget + "/inside");
    TSettingsFile settings;
    settings.WriteString("New", "k", "2");
    EXPECT_THROW(settings.SaveToFile(folderTarget), EQuentivaError);
    // A parent that is a plain file cannot be created as a folder.
    EXPECT_THROW(settings.SaveToFile(fileName + "/child.ini"), EQuentivaError);
    // Neither failed save touched the existing file.
    EXPECT_EQ(ReadWholeFile(fileName), "[Old]\nk=1\n");
    // A default-constructed file names no path, so UpdateFile has nowhere to write and raises.
    EXPECT_THROW(TSettingsFile().UpdateFile(), EQuentivaError);
}

TEST(SettingsFileTest, UnreadableOrHugeFilesRaise) {
    TTempFolder temp;
    const std::string huge = temp.Path() + "huge.ini";
    // One byte over MaxFileSize is enough for construction to raise.
    WriteWholeFile(huge, std::string(TSettingsFile::MaxFileSize + 1, 'x'));
    EXPECT_THROW(TSettingsFile{huge}, EQuentivaError);
    // ReadTextFile takes a path and a size limit, and a missing file raises here, unlike the
    // TSettingsFile constructor, which treats it as empty.
    EXPECT_THROW(ReadTextFile(temp.Path() + "missing.txt", 100), EQuentivaError);
}

}  // namespace
}  // namespace quentiva
