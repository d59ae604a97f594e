/*
 * Tests the number text routines with tables of cases. FormatFloat applies section format strings,
 * FloatToStrGeneral gives the shortest general form, and FloatToFileText with FileTextToFloat
 * gives text that ignores the locale. FormatFixed, RoundDecimal and FormatCurrency round halves
 * away from zero on the double's exact value, and TextToFloat, TextToInt and NumberFromDisplayText
 * read numbers back. Most rows run under a full-stop locale and a comma locale, to show that only
 * the separators change. TFormatSettingsScope swaps the current settings for a single block, which
 * shows that file text does not follow them.
 */
#include "foundation/NumberFormat.h"
#include "support/FormatSettingsScope.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

using testing::CommaFormatSettings;

// The UK settings serve as the baseline: full-stop decimals and comma grouping.
TFormatSettings FullStop() {
    return UKFormatSettings();
}

// A continental locale: comma decimals, full-stop grouping, euro after the amount.
TFormatSettings Comma() {
    // CommaFormatSettings supplies the separators, and only the currency fields are changed here.
    TFormatSettings s = CommaFormatSettings();
    s.CurrencyString = "\xE2\x82\xAC";  // euro sign
    s.CurrencyFormat = 3;               // "1 €"
    s.NegCurrFormat = 8;                // "-1 €"
    return s;
}

// One format and value, with the expected text under each locale.
struct FormatCase {
    const char* Format;
    double Value;
    const char* FullStopText;
    const char* CommaText;
};

// Sections are split on ";" as positive, negative and zero, and the section is chosen after
// rounding. So -0.4 under "###,###" rounds to 0 and takes the "-" section, while -1234567.5 rounds
// in magnitude to 1234568 inside the brackets. With no zero section, -0.0004 at three places
// prints "0.000" with no minus. An empty negative section falls back to the positive one with a
// minus sign. "#" leaves out a leading zero (".5"), and "0" pads with zeros. Digits fill from the
// right around literals, so 12 under "000-0000" gives "000-0012".
TEST(FormatFloat, SectionsDigitsGroupingAndLiterals) {
    const std::vector<FormatCase> cases = {
        // three sections: brackets for negatives, a dash for zero
        {"###,###;(###,###);-", 1234567.4, "1,234,567", "1.234.567"},
        {"###,###;(###,###);-", -1234567.5, "(1,234,568)", "(1.234.568)"},
        {"###,###;(###,###);-", 0, "-", "-"},
        {"###,###;(###,###);-", -0.4, "-", "-"},  // rounds to zero: zero section
        {"###,###;(###,###);-", 0.4, "-", "-"},
        {"###,###;(###,###);-", 0.5, "1", "1"},
        {"###,###;(###,###);-", -0.5, "(1)", "(1)"},
        {"###,###;(###,###);-", 999.5, "1,000", "1.000"},
        {"###,###;(###,###);-", 123, "123", "123"},
        // "%" is literal and does not scale
        {"0.000%", 12.3456, "12.346%", "12,346%"},
        {"0.000%", 0.0125, "0.013%", "0,013%"},
        {"0.000%", -0.0004, "0.000%", "0,000%"},  // no zero section: the positive one's zero
        {"0.000%", -7.5, "-7.500%", "-7,500%"},
        {"#,##0.00", 1234.5, "1,234.50", "1.234,50"},
        {"#,##0.00", -1234.567, "-1,234.57", "-1.234,57"},
        {"#,##0.00", 0, "0.00", "0,00"},
        {"#,##0.00", 1e9, "1,000,000,000.00", "1.000.000.000,00"},
        {"#,##0", 1234567890123.0, "1,234,567,890,123", "1.234.567.890.123"},
        {"#,##0", 999, "999", "999"},
        {"0", 2.5, "3", "3"},
        {"0", 3.5, "4", "4"},
        {"0", -2.5, "-3", "-3"},
        {"0", 0.4, "0", "0"},
        {"0", -0.4, "0", "0"},
        {"0", -0.6, "-1", "-1"},
        {"0", 1e20, "100000000000000000000", "100000000000000000000"},
        {"00000", 42, "00042", "00042"},
        {"0.0#", 1.5, "1.5", "1,5"},
        {"0.0#", 1.25, "1.25", "1,25"},
        {"0.0#", 1, "1.0", "1,0"},
        {"0.0#", 1.254, "1.25", "1,25"},
        {"#.##", 1.256, "1.26", "1,26"},
        {"#.##", 0.5, ".5", ",5"},
        {".00", 5.25, "5.25", "5,25"},
        {".00", 0.25, ".25", ",25"},
        // two sections: zero uses the first
        {"0.0;(0.0)", 0, "0.0", "0,0"},
        {"0.0;(0.0)", -1.25, "(1.3)", "(1,3)"},
        {"0.0;(0.0)", -0.04, "0.0", "0,0"},
        {"0;(0);zero", -0.4, "zero", "zero"},
        {"0;;zero", -3, "-3", "-3"},  // an empty negative section falls back to the positive one
        // literals
        {"\xC2\xA3#,##0;(\xC2\xA3#,##0)", -1500, "(\xC2\xA3" "1,500)", "(\xC2\xA3" "1.500)"},
        {"0 month(s)", 12, "12 month(s)", "12 month(s)"},
        {"n/a", 5, "n/a", "n/a"},
        {"#,##0 sq. ft", 1234, "1,234 sq. ft", "1.234 sq. ft"},
        {"approx. 0", 7, "approx. 7", "approx. 7"},
        {"000-0000", 5551234, "555-1234", "555-1234"},
        {"000-0000", 12, "000-0012", "000-0012"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatFloat(c.Format, c.Value, FullStop()), c.FullStopText) << c.Format << " " << c.Value;
        EXPECT_EQ(FormatFloat(c.Format, c.Value, Comma()), c.CommaText) << c.Format << " " << c.Value;
    }
}

// Ties are judged on the stored binary value, not on the decimal that was written. 0.0625 is
// exact, so it goes away from zero to 0.063 rather than to even. 9.995 is stored just below and
// gives 9.99, while 99.995 is stored just above and carries to 100.00.
TEST(FormatFloat, HalvesRoundAwayFromZeroOnTheExactDecimalValue) {
    struct Case {
        const char* Format;
        double Value;
        const char* Text;
    };
    const std::vector<Case> cases = {
        {"0.000", 0.0125, "0.013"},
        {"0.000", 0.0625, "0.063"},    // an exact tie: away from zero, not to even
        {"0.000", -0.0625, "-0.063"},
        {"0.00", 0.125, "0.13"},
        {"0.0", 0.25, "0.3"},
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0.00", 1.005, "1.00"},       // the double nearest 1.005 lies below it
        {"0.00", 0.005, "0.01"},       // and the one nearest 0.005 above it
        {"0.00000", 0.015625, "0.01563"},
        {"0.00000", 0.078125, "0.07813"},
        {"0.00", 9.995, "9.99"},       // 9.99499999999999957...
        {"0.00", 99.995, "100.00"},    // 99.99500000000000454...
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.Format, c.Value, FullStop()), c.Text) << c.Format << " " << c.Value;
}

// The general form still uses the locale's decimal separator. NaN and infinity ignore the
// pattern's grouping.
TEST(FormatFloat, EmptyFormatAndNonFiniteValuesUseTheGeneralFormat) {
    EXPECT_EQ(FormatFloat("", 1234.5, Comma()), "1234,5");
    EXPECT_EQ(FormatFloat("#,##0", std::numeric_limits<double>::quiet_NaN(), FullStop()), "NAN");
    EXPECT_EQ(FormatFloat("#,##0", -std::numeric_limits<double>::infinity(), FullStop()), "-INF");
}

// Up to fifteen significant digits, with trailing zeros trimmed. The exponent has no plus sign and
// no leading zeros. 0.1 + 0.2 is 0.30000000000000004, which gives "0.3" at fifteen digits. As
// these rows show, 999999999999999 stays fixed while 1e15 becomes "1E15", and 0.00001 stays fixed
// while 1e-6 becomes "1E-6".
TEST(FloatToStrGeneral, ShortestTextWithFifteenSignificantDigits) {
    struct Case {
        double Value;
        const char* FullStopText;
        const char* CommaText;
    };
    const std::vector<Case> cases = {
        {0, "0", "0"},
        {-0.0, "0", "0"},
        {1e20, "1E20", "1E20"},
        {1e-6, "1E-6", "1E-6"},
        {0.00001, "0.00001", "0,00001"},
        {0.000012345, "0.000012345", "0,000012345"},
        {123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
        {0.1 + 0.2, "0.3", "0,3"},
        {2.5, "2.5", "2,5"},
        {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
        {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
        {-1234.5, "-1234.5", "-1234,5"},
        {100, "100", "100"},
        {999999999999999.0, "999999999999999", "999999999999999"},  // 15 digits: fixed
        {1e15, "1E15", "1E15"},                                      // 16 digits: scientific
        {0.99999999999999994, "1", "1"},
        {1.5e-7, "1.5E-7", "1,5E-7"},
        {-2.5e300, "-2.5E300", "-2,5E300"},
        {DBL_MAX, "1.79769313486232E308", "1,79769313486232E308"},
        {5e-324, "4.94065645841247E-324", "4,94065645841247E-324"},
        {123456.7, "123456.7", "123456,7"},
        {0.15, "0.15", "0,15"},
        {45000.75, "45000.75", "45000,75"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToStrGeneral(c.Value, FullStop()), c.FullStopText) << c.Value;
        EXPECT_EQ(FloatToStrGeneral(c.Value, Comma()), c.CommaText) << c.Value;
    }
    EXPECT_EQ(FloatToStrGeneral(std::numeric_limits<double>::quiet_NaN(), FullStop()), "NAN");
    EXPECT_EQ(FloatToStrGeneral(std::numeric_limits<double>::infinity(), FullStop()), "INF");
}

// Fifteen significant digits of the value's exact decimal, halves away from zero,
// whether the value has a short decimal form or not.
TEST(FloatToFileText, FifteenDigitsOfTheExactValue) {
    struct Case {
        double Value;
        const char* Text;
    };
    const std::vector<Case> cases = {
        {1e23, "1E23"},                                  // 9.99999999999999991611392E22 rounds up
        {1e22, "1E22"},
        {2.2250738585072014e-308, "2.2250738585072E-308"},  // the smallest normal double
        {4.9406564584124654e-324, "4.94065645841247E-324"},
        {7e-310, "6.99999999999998E-310"},               // below the normal range: the exact digits count
        {123456789012345.5, "123456789012346"},          // a half at the sixteenth digit
        {1234567890123445.0, "1.23456789012345E15"},     // a half after an even digit still goes up
        {1234567890123455.0, "1.23456789012346E15"},
        {0.083333333, "0.083333333"},
        {23456789.123456789, "23456789.1234568"},
        {-0.1, "-0.1"},
        {1e-5, "0.00001"},
        {1.25e-5, "0.0000125"},
        {99999999999999.98, "100000000000000"},
        {999999999999999.9, "1E15"},
        {0.000123456789012345678, "0.000123456789012346"},
        {3.0, "3"},
        {6.02214076e23, "6.02214076E23"},
        {-1.7976931348623157e308, "-1.79769313486232E308"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToFileText(c.Value), c.Text) << c.Text;
}

TEST(FloatToFileText, AlwaysUsesAFullStopAndReadsBack) {
    {
        // The comma locale is current only inside this block, and the file text still uses a full
        // stop.
        const TFormatSettingsScope comma(Comma());
        EXPECT_EQ(FloatToFileText(1234.5), "1234.5");
        EXPECT_EQ(FloatToFileText(0.25), "0.25");
        EXPECT_EQ(FloatToFileText(-1.5e-7), "-1.5E-7");
    }
    // For each value listed, fifteen digits are enough for FileTextToFloat to give back the very
    // same double.
    for (double v : {0.0, 0.1, -7.25, 1e20, 1e-6, 123456789.123456, 0.083333333, 1e300, -4.5e-300}) {
        const std::optional<double> back = FileTextToFloat(FloatToFileText(v));
        ASSERT_TRUE(back.has_value()) << v;
        EXPECT_EQ(*back, v) << FloatToFileText(v);
    }
}

// FormatFixed uses no grouping. A value that rounds to zero shows no minus, and negative decimals
// are treated as zero, so 0.5 gives "1".
TEST(FormatFixed, ExactDecimalsWithoutGrouping) {
    EXPECT_EQ(FormatFixed(1234.5, 2, FullStop()), "1234.50");
    EXPECT_EQ(FormatFixed(1234.5, 2, Comma()), "1234,50");
    EXPECT_EQ(FormatFixed(2.5, 0, FullStop()), "3");
    EXPECT_EQ(FormatFixed(-2.5, 0, FullStop()), "-3");
    EXPECT_EQ(FormatFixed(-0.004, 2, FullStop()), "0.00");
    EXPECT_EQ(FormatFixed(45000.5 * 1000000.0, 0, FullStop()), "45000500000");
    EXPECT_EQ(FormatFixed(0.5, -3, FullStop()), "1");  // negative decimals count as none
}

// The result is a double. 1.005 is stored below the tie and gives 1.0, -0.0004 at three places
// gives 0, and NaN passes through.
TEST(RoundDecimal, HalvesAwayFromZero) {
    struct Case {
        double Value;
        int Decimals;
        double Expected;
    };
    const std::vector<Case> cases = {
        {0.015625, 5, 0.01563}, {0.078125, 5, 0.07813}, {2.5, 0, 3}, {-2.5, 0, -3}, {1.005, 2, 1.0},
        {0.125, 2, 0.13},       {1234.5678, 2, 1234.57}, {-0.0004, 3, 0}, {0.3, 15, 0.3},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundDecimal(c.Value, c.Decimals), c.Expected) << c.Value << " " << c.Decimals;
    EXPECT_TRUE(std::isnan(RoundDecimal(std::numeric_limits<double>::quiet_NaN(), 2)));
}

// The UK settings give two currency decimals. With the decimals set to 0, each CurrencyFormat code
// from 0 to 3 and each NegCurrFormat code from 0 to 15 is checked by indexing the expected table
// with the code. The -2.0005 row shows that CurrencyDecimals sets the number of places.
TEST(FormatCurrency, PlacesTheLocaleCurrency) {
    EXPECT_EQ(FormatCurrency(1234.5, FullStop()), "\xC2\xA3" "1,234.50");
    EXPECT_EQ(FormatCurrency(-1234.5, FullStop()), "-\xC2\xA3" "1,234.50");
    EXPECT_EQ(FormatCurrency(0.005, FullStop()), "\xC2\xA3" "0.01");
    EXPECT_EQ(FormatCurrency(-0.004, FullStop()), "\xC2\xA3" "0.00");  // no minus on a shown zero
    EXPECT_EQ(FormatCurrency(1234567.891, Comma()), "1.234.567,89 \xE2\x82\xAC");
    EXPECT_EQ(FormatCurrency(-1234.5, Comma()), "-1.234,50 \xE2\x82\xAC");

    TFormatSettings s = FullStop();
    s.CurrencyString = "$";
    s.CurrencyDecimals = 0;
    const std::vector<const char*> positive = {"$1", "1$", "$ 1", "1 $"};
    for (int f = 0; f < 4; ++f) {
        s.CurrencyFormat = f;
        EXPECT_EQ(FormatCurrency(1, s), positive[static_cast<std::size_t>(f)]) << f;
    }
    const std::vector<const char*> negative = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)",  "-1$",  "1-$",   "1$-",
                                               "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    for (int f = 0; f < 16; ++f) {
        s.NegCurrFormat = f;
        EXPECT_EQ(FormatCurrency(-1, s), negative[static_cast<std::size_t>(f)]) << f;
    }
    s.CurrencyDecimals = 3;
    s.NegCurrFormat = 1;
    EXPECT_EQ(FormatCurrency(-2.0005, s), "-$2.001");
}

// Parsing is strict. Only the locale's decimal separator is accepted, with no grouping, and spaces
// only around the number. An optional sign is allowed, and the separator may come first or last.
// An exponent needs digits after it. Underflow gives 0, while overflow, NaN, INF, hex and trailing
// letters give no value.
TEST(TextToFloat, ReadsPlainNumbersWithTheLocaleSeparator) {
    struct Case {
        const char* Text;
        std::optional<double> FullStopValue;
        std::optional<double> CommaValue;
    };
    const std::optional<double> none;
    const std::vector<Case> cases = {
        {"-1234.5", -1234.5, none},
        {"-1234,5", none, -1234.5},
        {"1E-6", 1e-6, 1e-6},
        {"2.5e3", 2500.0, none},
        {" 12 ", 12.0, 12.0},
        {"+3", 3.0, 3.0},
        {".5", 0.5, none},
        {"5.", 5.0, none},
        {"1e-400", 0.0, 0.0},  // too small to hold is zero
        {"1,234.5", none, none},
        {"1.234,5", none, none},
        {"1 234", none, none},
        {"NAN", none, none},
        {"INF", none, none},
        {"-inf", none, none},
        {"1E999", none, none},
        {"-1E400", none, none},
        {"", none, none},
        {".", none, none},
        {"-", none, none},
        {"1.5.2", none, none},
        {"0x10", none, none},
        {"1e", none, none},
        {"1e+", none, none},
        {"12abc", none, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToFloat(c.Text, FullStop()), c.FullStopValue) << c.Text;
        EXPECT_EQ(TextToFloat(c.Text, Comma()), c.CommaValue) << c.Text;
    }
}

// Either separator is accepted but not both, and only finite results count, so "1E999" fails while
// the DBL_MAX literal is read.
TEST(FileTextToFloat, AcceptsEitherSeparatorAndOnlyFiniteNumbers) {
    struct Case {
        const char* Text;
        std::optional<double> Value;
    };
    const std::vector<Case> cases = {
        {"1.5", 1.5},       {"1,5", 1.5},         {"-2.5E-3", -0.0025}, {"45000", 45000.0},
        {"1,234.5", {}},    {"1.234,5", {}},      {"NAN", {}},          {"INF", {}},
        {"-INF", {}},       {"nan(0x1)", {}},     {"1E999", {}},        {"", {}},
        {"1e308", 1e308},   {"1.7976931348623157e308", DBL_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(FileTextToFloat(c.Text), c.Value) << c.Text;
}

// Values must fit in 32 bits: INT_MAX and INT_MIN are accepted, and one beyond either is refused.
// Leading zeros and surrounding spaces are fine, but inner spaces and decimals are not.
TEST(TextToInt, ReadsThirtyTwoBitWholeNumbers) {
    struct Case {
        const char* Text;
        std::optional<int> Value;
    };
    const std::vector<Case> cases = {
        {"42", 42},          {"-7", -7},           {"+3", 3},
        {" 5 ", 5},          {"007", 7},           {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN}, {"2147483648", {}}, {"-2147483649", {}},
        {"99999999999999999999", {}}, {"1.0", {}},  {"", {}},
        {"-", {}},           {"12a", {}},          {"1 2", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToInt(c.Text), c.Value) << c.Text;
}

// Only the digits and the locale's decimal separator are kept, and brackets or a leading minus
// make the value negative. Under the comma locale, "1,250.50" drops the "." and reads "1,25050",
// which is 1.2505. Two separators, as in "1.2.3" under the full-stop locale, give 0, and a
// trailing minus is ignored.
TEST(NumberFromDisplayText, KeepsDigitsAndTheDecimalSeparator) {
    struct Case {
        const char* Text;
        double FullStopValue;
        double CommaValue;
    };
    const std::vector<Case> cases = {
        {"(250.50)", -250.5, -25050},
        {"(250,50)", -25050, -250.5},
        {"abc", 0, 0},
        {"12%", 12, 12},
        // the other locale's grouping mark reads as a decimal separator
        {"\xC2\xA3" "1,250.50", 1250.5, 1.2505},
        {"-\xC2\xA3" "1,250.50", -1250.5, -1.2505},
        {"1.250,50 \xE2\x82\xAC", 1.2505, 1250.5},
        {"   (3)", -3, -3},
        {"", 0, 0},
        {"   ", 0, 0},
        {"1.2.3", 0, 123},
        {"12 -", 12, 12},
        {"-0", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberFromDisplayText(c.Text, FullStop()), c.FullStopValue) << c.Text;
        EXPECT_EQ(NumberFromDisplayText(c.Text, Comma()), c.CommaValue) << c.Text;
    }
}

}  // namespace
}  // namespace quentiva
