/*
 * Checks small helpers on byte strings: trimming spaces, comparing text ignoring ASCII case,
 * decoding one UTF-8 sequence at a time and validating whole strings, and building random capitals
 * and time-stamped names. Most tests are table-driven and print the failing input with each
 * expectation.
 */
#include "foundation/TextHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/DateTimeUtils.h"
#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

TEST(TextHelpers, TrimsRemoveOnlySpaces) {
    struct Case {
        const char* Text;
        const char* Leading;
        const char* Trailing;
        const char* Both;
    };
    // Only the space character is trimmed: tabs stay on either side, so " \tx\t " loses just its
    // outer spaces, and the bytes of a multi-byte character are left alone.
    const std::vector<Case> cases = {
        {"  a b  ", "a b  ", "  a b", "a b"},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
        {" \tx\t ", "\tx\t ", " \tx\t", "\tx\t"},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"abc", "abc", "abc", "abc"},
        {" \xC2\xA3 ", "\xC2\xA3 ", " \xC2\xA3", "\xC2\xA3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimLeadingSpaces(c.Text), c.Leading) << "'" << c.Text << "'";
        EXPECT_EQ(TrimTrailingSpaces(c.Text), c.Trailing) << "'" << c.Text << "'";
        EXPECT_EQ(TrimSpaces(c.Text), c.Both) << "'" << c.Text << "'";
    }
}

TEST(TextHelpers, SameTextIgnoresAsciiCaseOnly) {
    struct Case {
        const char* A;
        const char* B;
        bool Same;
    };
    // Only A to Z and a to z fold. "@" and "`" differ by the same bit as a case pair but are not
    // letters, and the two-byte UTF-8 letters differ because bytes above ASCII are compared as
    // they are.
    const std::vector<Case> cases = {
        {"BuildRate", "buildrate", true}, {"[*UNIT]", "[*unit]", true}, {"", "", true},
        {"abc", "abd", false},            {"abc", "abcd", false},       {"a b", "ab", false},
        {"\xC3\x84", "\xC3\xA4", false},  {"Z", "z", true},             {"@", "`", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SameText(c.A, c.B), c.Same) << c.A << " / " << c.B;
}

TEST(TextHelpers, DecodeUtf8TakesOneWellFormedSequence) {
    struct Case {
        const char* Name;
        std::string Text;
        std::size_t Start;
        std::optional<char32_t> CodePoint;
        std::size_t End;  // where i stands afterwards
    };
    // On success DecodeUtf8 returns the code point and moves i past the sequence. On any failure,
    // including at the end of the text, it returns nothing and leaves i where it was (End equals
    // Start), so the caller has to move past a bad byte itself.
    const std::vector<Case> cases = {
        {"ASCII", "Az", 1, U'z', 2},
        {"two bytes", "a\xC2\xA3", 1, U'\u00A3', 3},
        {"three bytes", "\xE2\x82\xAC!", 0, U'\u20AC', 3},
        {"four bytes, the last code point", "\xF4\x8F\xBF\xBF", 0, U'\U0010FFFF', 4},
        {"lowest three-byte form", "\xE0\xA0\x80", 0, U'\u0800', 3},
        {"lowest four-byte form", "\xF0\x90\x80\x80", 0, U'\U00010000', 4},
        {"NUL", std::string(1, '\0'), 0, U'\0', 1},
        {"stray continuation byte", "\x80", 0, std::nullopt, 0},
        {"overlong two-byte form", "\xC1\xBF", 0, std::nullopt, 0},
        {"overlong three-byte form", "\xE0\x9F\xBF", 0, std::nullopt, 0},
        {"overlong four-byte form", "\xF0\x8F\xBF\xBF", 0, std::nullopt, 0},
        {"surrogate", "\xED\xA0\x80", 0, std::nullopt, 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, std::nullopt, 0},
        {"lead byte F5", "\xF5\x80\x80\x80", 0, std::nullopt, 0},
        {"truncated", "x\xE2\x82", 1, std::nullopt, 1},
        {"bad continuation", "\xC3(", 0, std::nullopt, 0},
        {"at the end", "ab", 2, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        std::size_t i = c.Start;
        // The results are compared as std::optional, so a failure must be std::nullopt rather than
        // any replacement character.
        EXPECT_EQ(DecodeUtf8(c.Text, i), c.CodePoint) << c.Name;
        EXPECT_EQ(i, c.End) << c.Name;
    }
}

TEST(TextHelpers, IsValidUtf8OnlyWhenEverySequenceIsWellFormed) {
    // An empty string has no sequence that can fail, so it counts as valid.
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("Plain \xC2\xA3 12 \xE2\x82\xAC \xF0\x9F\x8F\xA0"));
    EXPECT_FALSE(IsValidUtf8("Plain \xA3 12"));           // Windows-1252 pound sign
    EXPECT_FALSE(IsValidUtf8("ends early \xF0\x9F\x8F"));  // a truncated last sequence
    EXPECT_FALSE(IsValidUtf8("\xED\xBF\xBF"));             // a low surrogate
}

TEST(TextHelpers, RandomLettersStayInRange) {
    struct Case {
        int Count, Range;
        char Highest;
    };
    // Range sets how many capitals from 'A' can appear: 3 gives A to C, 0 behaves like 1, and 1000
    // stops at '~', the 62nd character from 'A'. The counts are large enough that every character
    // in range is expected to turn up.
    const std::vector<Case> cases = {{2000, 26, 'Z'}, {500, 3, 'C'}, {50, 1, 'A'}, {200, 0, 'A'}, {2000, 1000, '~'}};
    for (const Case& c : cases) {
        const std::string letters = RandomLetters(c.Count, c.Range);
        ASSERT_EQ(letters.size(), static_cast<std::size_t>(c.Count));
        const std::set<char> seen(letters.begin(), letters.end());
        EXPECT_EQ(*seen.begin(), 'A') << c.Range;
        EXPECT_EQ(*seen.rbegin(), c.Highest) << c.Range;  // the whole range is reached, never more
    }
    // A zero or negative count gives an empty string rather than failing.
    EXPECT_EQ(RandomLetters(0, 26), "");
    EXPECT_EQ(RandomLetters(-3, 26), "");
}

TEST(TextHelpers, UniqueNameIsTheTimeInMillionthsOfADayAndCapitals) {
    // Now() is scaled by a million, as the digit prefix is, so the prefix must lie between the two
    // scaled readings taken around the call.
    const double before = Now() * 1000000.0;
    const std::string name = UniqueName(6);
    const double after = Now() * 1000000.0;
    // The name is digits followed by capitals, so the first non-digit marks where the letters
    // start.
    const std::size_t digits = name.find_first_not_of("0123456789");
    ASSERT_NE(digits, std::string::npos);
    ASSERT_EQ(name.size() - digits, 6u);
    for (std::size_t i = digits; i < name.size(); ++i) EXPECT_TRUE(name[i] >= 'A' && name[i] <= 'Z') << name;
    const double stamp = std::stod(name.substr(0, digits));
    EXPECT_GE(stamp, std::floor(before));
    EXPECT_LE(stamp, std::ceil(after));
    // Two names made one after the other differ even if the time has not moved, since each carries
    // twelve random capitals.
    EXPECT_NE(UniqueName(12), UniqueName(12));
}

}  // namespace
}  // namespace quentiva
