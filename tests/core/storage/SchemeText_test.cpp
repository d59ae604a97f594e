#include "storage/SchemeText.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/QuentivaError.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::TTempFolder;
using testing::WriteWholeFile;

// The names in a folder, in no set order.
std::vector<std::string> Entries(const TTempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.Path())) names.push_back(e.path().filename().string());
    return names;
}

TEST(SchemeTextSections, SplitterTable) {
    struct Case {
        TLines lines;
        std::vector<std::pair<std::string, TLines>> sections;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"[*SCHEME]"}, {}},
        {{"[*SCHEME]", "A=1", "B=2"}, {}},  // lines after the last marker belong to no section
        {{"[*SCHEME]", "A=1", "[*SCHEME_END]", "Currency=\xC2\xA3"}, {{"[*SCHEME]", {"A=1"}}}},
        // Line 0 is a marker whatever it holds.
        {{"not a marker", "x", "[*UNIT]", "[*UNIT_END]", "y", "[*SCHEME_END]", "Currency=$"},
         {{"not a marker", {"x"}}, {"[*UNIT]", {}}, {"[*UNIT_END]", {"y"}}}},
        // "[*" anywhere makes a marker; "[ *" does not.
        {{"[*A]", "Notes=see [ *B]", "text [*C] inside", "z=1", "[*END]"},
         {{"[*A]", {"Notes=see [ *B]"}}, {"text [*C] inside", {"z=1"}}}},
        {{"", "", "[*X]", "[*X]", ""}, {{"", {""}}, {"[*X]", {}}}},
    };
    for (const auto& c : cases) {
        // Copying the lines or taking them over splits alike.
        for (const bool taken : {false, true}) {
            SCOPED_TRACE(taken ? "lines taken over" : "lines copied");
            TLines lines = c.lines;
            const TSectionList sections = taken ? SplitIntoSections(std::move(lines)) : SplitIntoSections(lines);
            ASSERT_EQ(sections.size(), c.sections.size()) << (c.lines.empty() ? "" : c.lines.front());
            for (std::size_t i = 0; i < sections.size(); ++i) {
                EXPECT_EQ(sections[i].Name, c.sections[i].first);
                EXPECT_EQ(sections[i].Lines, c.sections[i].second);
            }
        }
    }
}

TEST(SchemeTextDecoding, EncodingsAndLineEnds) {
    struct Case {
        std::string bytes;
        TLines lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
        // Windows-1252 without a mark: pound, euro, e acute, en dash, an unassigned byte.
        {"Currency=\xA3\r\n\x80\xE9\x96\x81", {"Currency=\xC2\xA3", "\xE2\x82\xAC\xC3\xA9\xE2\x80\x93\xC2\x81"}},
        // UTF-8 with a mark; a malformed byte becomes U+FFFD.
        {"\xEF\xBB\xBF" "Caf\xC3\xA9\r\n\xFF", {"Caf\xC3\xA9", "\xEF\xBF\xBD"}},
        // UTF-16 little and big endian with a surrogate pair (U+1F600) and CRLF.
        {std::string("\xFF\xFE" "A\0\xA3\0\r\0\n\0=\0\x3D\xD8\x00\xDE", 16),
         {"A\xC2\xA3", "=\xF0\x9F\x98\x80"}},
        {std::string("\xFE\xFF\0A\x20\xAC\0\n\0B", 10), {"A\xE2\x82\xAC", "B"}},
        // A lone surrogate and an odd last byte.
        {std::string("\xFF\xFE\x00\xDC" "a", 5), {"\xEF\xBF\xBD\xEF\xBF\xBD"}},
    };
    for (const auto& c : cases) EXPECT_EQ(LinesFromBytes(c.bytes), c.lines) << c.bytes;
}

TEST(SchemeTextEncoding, Windows1252WhenEverythingFitsElseUtf8WithMark) {
    struct Case {
        TLines lines;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"[*SCHEME]", ""}, "[*SCHEME]\r\n\r\n"},
        {{"Currency=\xC2\xA3", "\xE2\x82\xAC\xC3\xA9"}, "Currency=\xA3\r\n\x80\xE9\r\n"},
        // The rouble sign is not in the code page: the whole file goes UTF-8.
        {{"Currency=\xE2\x82\xBD", "\xC3\xA9"}, "\xEF\xBB\xBF" "Currency=\xE2\x82\xBD\r\n\xC3\xA9\r\n"},
        // Text that is not valid UTF-8 is written with U+FFFD rather than as stray bytes.
        {{"a\xFF"}, "\xEF\xBB\xBF" "a\xEF\xBF\xBD\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BytesFromLines(c.lines), c.bytes);
    }
    // Every assigned and unassigned byte of the code page survives a decode and an encode.
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') all += static_cast<char>(b);
    EXPECT_EQ(BytesFromLines(LinesFromBytes(all)), all + "\r\n");
    EXPECT_TRUE(FitsWindows1252(Windows1252ToUtf8(all)));
    EXPECT_FALSE(FitsWindows1252("\xE2\x82\xBD"));
}

TEST(SchemeTextFiles, WriteThenReadAndReplace) {
    TTempFolder folder;
    const std::string file = folder.File("scheme.qvd");
    const TLines first = {"[*SCHEME]", "SchemeName=Caf\xC3\xA9", "[*SCHEME_END]", "Currency=\xC2\xA3"};
    WriteLinesToFile(file, first);
    EXPECT_EQ(ReadWholeFile(file), "[*SCHEME]\r\nSchemeName=Caf\xE9\r\n[*SCHEME_END]\r\nCurrency=\xA3\r\n");
    EXPECT_EQ(ReadLinesFromFile(file), first);
    const TLines second = {"replaced"};
    WriteLinesToFile(file, second);
    EXPECT_EQ(ReadLinesFromFile(file), second);
    // No temporary file is left behind.
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"scheme.qvd"});
}

TEST(SchemeTextFiles, FailedSaveLeavesTheOldFileIntact) {
    TTempFolder folder;
    const std::string file = folder.File("scheme.qvd");
    WriteWholeFile(file, "old content\r\n");

    // A write that runs out of room: the file-size limit makes write() fail part way.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TLines big(2000, std::string(100, 'x'));
    bool raised = false;
    try {
        WriteLinesToFile(file, big);
    } catch (const EQuentivaError& e) {
        raised = std::string(e.what()).find("scheme.qvd") != std::string::npos;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(raised);
    EXPECT_EQ(ReadWholeFile(file), "old content\r\n");
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"scheme.qvd"});

    // A folder that does not exist, and a folder in the way of the file.
    EXPECT_THROW(WriteLinesToFile(folder.File("missing/scheme.qvd"), {"x"}), EQuentivaError);
    fs::create_directory(folder.File("taken.qvd"));
    EXPECT_THROW(WriteLinesToFile(folder.File("taken.qvd"), {"x"}), EQuentivaError);
    EXPECT_TRUE(fs::is_directory(folder.File("taken.qvd")));
}

TEST(SchemeTextFiles, SaveThroughALinkReplacesTheLinkedFile) {
    TTempFolder folder;
    const std::string real = folder.File("real.qvd");
    const std::string link = folder.File("link.qvd");
    WriteWholeFile(real, "old\r\n");
    fs::create_symlink(real, link);
    WriteLinesToFile(link, {"new"});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), "new\r\n");
}

TEST(SchemeTextFiles, UnreadableOrOversizedFilesRaiseErrors) {
    TTempFolder folder;
    EXPECT_THROW(ReadLinesFromFile(folder.File("none.qvd")), EQuentivaError);
    fs::create_directory(folder.File("dir.qvd"));
    EXPECT_THROW(ReadLinesFromFile(folder.File("dir.qvd")), EQuentivaError);
    // A sparse file just over the limit is refused without being read whole.
    const std::string huge = folder.File("huge.qvd");
    WriteWholeFile(huge, "");
    fs::resize_file(huge, MaxSchemeFileBytes + 1);
    EXPECT_THROW(ReadLinesFromFile(huge), EQuentivaError);
    // An endless device is refused too.
    EXPECT_THROW(ReadFileBytes("/dev/zero"), EQuentivaError);
    // A file of nothing but line breaks is refused before it becomes millions of lines.
    EXPECT_THROW(LinesFromBytes(std::string(MaxSchemeFileLines + 1, '\n')), EQuentivaError);
    EXPECT_EQ(LinesFromBytes(std::string(3, '\n')).size(), 3u);
}

}  // namespace
}  // namespace quentiva
