/*
 * Tests the published-property persistence that saves an object as "Name=value" lines and loads it
 * back. A class lists getter/setter pairs with a value kind in a static table.
 * WritePublishedProperties emits one line per entry in table order. ReadPublishedProperties
 * matches lines to entries by case-insensitive name and calls the setters. Text that cannot sit
 * safely on one plain line gets a companion "Name.Encoded=" percent-encoded line, which is used
 * only when it directly follows its plain line. The kind-level converters and the line lookup
 * helpers are also tested on their own.
 */
#include "storage/PublishedProperties.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace quentiva {
namespace {

// A small persistable class with one property of every kind.
class TSample {
public:
    int Count() const { return fCount; }
    // Throws before the counter moves, so a refused value leaves fCountSets unchanged. The read
    // tests rely on this to show that a throwing setter is skipped and reading goes on.
    void SetCount(int v) {
        if (v < 0) throw std::invalid_argument("negative count");
        fCount = v;
        ++fCountSets;
    }
    double Rate() const { return fRate; }
    void SetRate(double v) { fRate = v; }
    TDateTime Start() const { return fStart; }
    void SetStart(TDateTime v) { fStart = v; }
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool v) { fEnabled = v; }
    TLoanType Kind() const { return fKind; }
    void SetKind(TLoanType v) { fKind = v; }
    TQuenInflation Fields() const { return fFields; }
    void SetFields(TQuenInflation v) { fFields = v; }
    const std::string& Title() const { return fTitle; }
    void SetTitle(const std::string& v) { fTitle = v; }
    // Unlike Title, this getter returns by value and the setter takes by value, so the table has
    // to accept both signature shapes for text properties.
    std::string Notes() const { return fNotes; }
    void SetNotes(std::string v) { fNotes = std::move(v); }
    int CountSets() const { return fCountSets; }

    static const TPropertyTable<TSample>& PublishedProperties() {
        // A function-local static, built on first call and shared by every TSample. Entry order is
        // the order lines are written. Kind and Fields carry the name lists that convert their
        // integer values to and from names.
        static const TPropertyTable<TSample> table = {
            Published<TSample>("Count", TPropertyKind::pkInteger, &TSample::Count, &TSample::SetCount),
            Published<TSample>("Rate", TPropertyKind::pkDouble, &TSample::Rate, &TSample::SetRate),
            Published<TSample>("Start", TPropertyKind::pkDateTime, &TSample::Start, &TSample::SetStart),
            Published<TSample>("Enabled", TPropertyKind::pkBoolean, &TSample::Enabled, &TSample::SetEnabled),
            Published<TSample>("Kind", TPropertyKind::pkEnumeration, &TSample::Kind, &TSample::SetKind,
                               LoanTypeNames),
            Published<TSample>("Fields", TPropertyKind::pkSet, &TSample::Fields, &TSample::SetFields,
                               QuenInflationFieldsNames),
            Published<TSample>("Title", TPropertyKind::pkText, &TSample::Title, &TSample::SetTitle),
            Published<TSample>("Notes", TPropertyKind::pkText, &TSample::Notes, &TSample::SetNotes),
        };
        return table;
    }

private:
    // The read tests compare against these defaults (7, 0.5, 40000, false, ltAmortised, empty
    // notes) to prove that an unapplied line left a property untouched.
    int fCount = 7;
    double fRate = 0.5;
    TDateTime fStart = 40000;
    bool fEnabled = false;
    TLoanType fKind = ltAmortised;
    TQuenInflation fFields;
    std::string fTitle = "untitled";
    std::string fNotes;
    int fCountSets = 0;
};

// Helper that collects the written lines for one sample.
TLines WriteLines(const TSample& s) {
    TLines lines;
    WritePublishedProperties(lines, s);
    return lines;
}

// The title keeps its spaces and inner "=" unchanged, and an empty string still produces a
// "Notes=" line.
TEST(PublishedPropertiesWrite, LinesInDeclarationOrderWithValueTextsByKind) {
    TSample s;
    s.SetCount(42);
    s.SetRate(-1234.5);
    s.SetStart(45000.25);
    s.SetEnabled(true);
    s.SetKind(ltDrawDown);
    s.SetFields({qniBuildCosts, qniNonCapitalisedSales});
    s.SetTitle("Plot A = B");
    s.SetNotes("");
    const TLines expected = {"Count=42",          "Rate=-1234.5",
                             "Start=45000.25",    "Enabled=True",
                             "Kind=ltDrawDown",   "Fields=qniBuildCosts,qniNonCapitalisedSales",
                             "Title=Plot A = B",  "Notes="};
    EXPECT_EQ(WriteLines(s), expected);
}

TEST(PublishedPropertiesWrite, ValueTextTable) {
    struct Case {
        TPropertyValue value;
        TPropertyKind kind;
        std::span<const std::string_view> names;
        std::string text;
    };
    // Set values are bit masks indexed by name position: bit 0 is qniBuildCosts, bit 1 is
    // qniCapitalisedSales and bit 2 is qniNonCapitalisedSales. So 7 lists all three in order, 2
    // lists only the second, and 0 gives empty text. Doubles use the shortest form with an
    // uppercase "E" and no "+". Writing the minimum as -2147483647 - 1 keeps the expression an
    // int.
    const std::vector<Case> cases = {
        {std::int32_t{-2147483647 - 1}, TPropertyKind::pkInteger, {}, "-2147483648"},
        {std::int32_t{0}, TPropertyKind::pkInteger, {}, "0"},
        {0.0, TPropertyKind::pkDouble, {}, "0"},
        {0.15, TPropertyKind::pkDouble, {}, "0.15"},
        {1e20, TPropertyKind::pkDouble, {}, "1E20"},
        {1e-6, TPropertyKind::pkDouble, {}, "1E-6"},
        {false, TPropertyKind::pkBoolean, {}, "False"},
        {std::int32_t{1}, TPropertyKind::pkEnumeration, ResidualTypeNames, "rtFromSiteValue"},
        {std::int32_t{0}, TPropertyKind::pkSet, QuenInflationFieldsNames, ""},
        {std::int32_t{7}, TPropertyKind::pkSet, QuenInflationFieldsNames,
         "qniBuildCosts,qniCapitalisedSales,qniNonCapitalisedSales"},
        {std::int32_t{2}, TPropertyKind::pkSet, QuenInflationFieldsNames, "qniCapitalisedSales"},
        {std::string("a=b"), TPropertyKind::pkText, {}, "a=b"},
    };
    for (const auto& c : cases) EXPECT_EQ(PropertyValueToText(c.value, c.kind, c.names), c.text) << c.text;
}

TEST(PublishedPropertiesRead, ConvertsByKindAndRefusesWhatDoesNotFit) {
    struct Case {
        std::string text;
        TPropertyKind kind;
        std::span<const std::string_view> names;
        bool converts;
        TPropertyValue value;
    };
    // Integers must be whole and fit in 32 bits. Doubles also accept a comma decimal separator,
    // but refuse NaN, infinities and overflow. Booleans accept only True/False in any case.
    // Enumerations match names case-insensitively, never ordinals. Sets allow optional brackets
    // and spaces around names, and 5 is bits 0 and 2. A trailing comma or an unclosed bracket
    // refuses the whole set. Text is kept verbatim.
    const std::vector<Case> cases = {
        {"12", TPropertyKind::pkInteger, {}, true, std::int32_t{12}},
        {"-2147483648", TPropertyKind::pkInteger, {}, true, std::int32_t{-2147483647 - 1}},
        {"2147483647", TPropertyKind::pkInteger, {}, true, std::int32_t{2147483647}},
        {"2147483648", TPropertyKind::pkInteger, {}, false, {}},
        {"99999999999999999999", TPropertyKind::pkInteger, {}, false, {}},
        {"1.5", TPropertyKind::pkInteger, {}, false, {}},
        {"", TPropertyKind::pkInteger, {}, false, {}},
        {"1.25", TPropertyKind::pkDouble, {}, true, 1.25},
        {"1,25", TPropertyKind::pkDouble, {}, true, 1.25},
        {"-0,075", TPropertyKind::pkDateTime, {}, true, -0.075},
        {"1E-6", TPropertyKind::pkDouble, {}, true, 1e-6},
        {"NAN", TPropertyKind::pkDouble, {}, false, {}},
        {"INF", TPropertyKind::pkDouble, {}, false, {}},
        {"-INF", TPropertyKind::pkDouble, {}, false, {}},
        {"1E999", TPropertyKind::pkDouble, {}, false, {}},
        {"abc", TPropertyKind::pkDouble, {}, false, {}},
        {"", TPropertyKind::pkDouble, {}, false, {}},
        {"tRuE", TPropertyKind::pkBoolean, {}, true, true},
        {"FALSE", TPropertyKind::pkBoolean, {}, true, false},
        {"1", TPropertyKind::pkBoolean, {}, false, {}},
        {"yes", TPropertyKind::pkBoolean, {}, false, {}},
        {"LTINTERESTONLY", TPropertyKind::pkEnumeration, LoanTypeNames, true, std::int32_t{ltInterestOnly}},
        {"ltDrawDownWithInterestRepayments", TPropertyKind::pkEnumeration, LoanTypeNames, true,
         std::int32_t{ltDrawDownWithInterestRepayments}},
        {"ltNoSuchType", TPropertyKind::pkEnumeration, LoanTypeNames, false, {}},
        {"1", TPropertyKind::pkEnumeration, LoanTypeNames, false, {}},
        {"", TPropertyKind::pkSet, QuenInflationFieldsNames, true, std::int32_t{0}},
        {"[]", TPropertyKind::pkSet, QuenInflationFieldsNames, true, std::int32_t{0}},
        {"[qniBuildCosts, QNINONCAPITALISEDSALES]", TPropertyKind::pkSet, QuenInflationFieldsNames, true,
         std::int32_t{5}},
        {" qniCapitalisedSales ,qniBuildCosts", TPropertyKind::pkSet, QuenInflationFieldsNames, true,
         std::int32_t{3}},
        {"qniBuildCosts,qniNothing", TPropertyKind::pkSet, QuenInflationFieldsNames, false, {}},
        {"qniBuildCosts,", TPropertyKind::pkSet, QuenInflationFieldsNames, false, {}},
        {"[qniBuildCosts", TPropertyKind::pkSet, QuenInflationFieldsNames, false, {}},
        {"  two  spaces ", TPropertyKind::pkText, {}, true, std::string("  two  spaces ")},
    };
    for (const auto& c : cases) {
        // A sentinel of a different alternative, so a failed conversion can be shown to leave the
        // output untouched.
        TPropertyValue value = std::string("unchanged");
        EXPECT_EQ(PropertyValueFromText(c.text, c.kind, c.names, value), c.converts) << '"' << c.text << '"';
        if (c.converts) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(value, TPropertyValue(std::string("unchanged"))) << '"' << c.text << '"';
        }
    }
}

TEST(PublishedPropertiesText, AwkwardTextsSurviveAWriteAndARead) {
    // Each text mixes line breaks, section-marker openings, "=" signs, percent signs, backslashes,
    // multibyte UTF-8 or emptiness, all of which must survive a write followed by a read.
    const std::vector<std::string> texts = {
        "first line\r\nsecond line",
        "cr only\rnext",
        "lf only\nnext\n",
        "\r\nstarts with a break",
        "[*LOAN]",
        "a [*b] and [*c",
        "[[**",
        "x=y=z",
        "100% of 50%25",
        "C:\\schemes\\plot\\",
        "Caf\xC3\xA9 \xE2\x82\xAC 5 \xE2\x80\x93 Stra\xC3\x9F" "e",
        "%2A literal percent code",
        "ends with [ *",
        "",
    };
    for (const auto& text : texts) {
        TSample s;
        s.SetNotes(text);
        const TLines lines = WriteLines(s);
        // Every line is a single line that no reader takes for a section marker.
        for (const auto& line : lines) {
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
            EXPECT_EQ(line.find("[*"), std::string::npos) << line;
        }
        TSample back;
        ReadPublishedProperties(lines, back);
        // The encoded companion line, not the plain one, must restore the full value.
        EXPECT_EQ(back.Notes(), text);
    }
}

TEST(PublishedPropertiesText, PlainLineKeepsTheReadableFormAndEncodedLineFollowsOnlyWhenNeeded) {
    struct Case {
        std::string value;
        TLines lines;
    };
    // The plain line keeps the text only up to the first line break and splits "[*" into "[ *".
    // The encoded line is added only when the plain form loses something. It keeps letters,
    // digits, "-._~" and space, and writes every other byte as uppercase %XX, so the UTF-8 bytes
    // of é become %C3%A9.
    const std::vector<Case> cases = {
        {"plain text, 100% ok", {"Notes=plain text, 100% ok"}},
        {"a\r\nb", {"Notes=a", "Notes.Encoded=a%0D%0Ab"}},
        {"see [*UNIT]", {"Notes=see [ *UNIT]", "Notes.Encoded=see %5B%2AUNIT%5D"}},
        {"\xC3\xA9\n=%\\", {"Notes=\xC3\xA9", "Notes.Encoded=%C3%A9%0A%3D%25%5C"}},
        {"-._~ Az09\r", {"Notes=-._~ Az09", "Notes.Encoded=-._~ Az09%0D"}},
    };
    for (const auto& c : cases) {
        TLines lines;
        AppendPropertyLines(lines, "Notes", TPropertyKind::pkText, {}, c.value);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(PublishedPropertiesText, EncodedLineAppliesOnlyWhenItFollowsThePlainLineAndDecodes) {
    struct Case {
        TLines lines;
        std::string notes;
    };
    // The companion name matches case-insensitively. Bad escapes, truncated escapes and invalid
    // UTF-8 fall back to the plain value. Any line in between breaks the pairing. A lone encoded
    // line sets nothing. Only the first plain line and its companion count, giving "one".
    const std::vector<Case> cases = {
        {{"Notes=a", "notes.encoded=a%0Ab"}, "a\nb"},
        {{"Notes=a", "Notes.Encoded=%zz"}, "a"},               // not percent-encoding
        {{"Notes=a", "Notes.Encoded=%4"}, "a"},                // cut short
        {{"Notes=a", "Notes.Encoded=%C3%28"}, "a"},            // not UTF-8
        {{"Notes=a", "Count=3", "Notes.Encoded=b"}, "a"},      // not the companion
        {{"Notes.Encoded=b"}, ""},                             // no plain line
        {{"Notes=first", "Notes.Encoded=one", "Notes=second", "Notes.Encoded=two"}, "one"},
    };
    for (const auto& c : cases) {
        TSample s;
        ReadPublishedProperties(c.lines, s);
        // The first line labels which case failed.
        EXPECT_EQ(s.Notes(), c.notes) << c.lines.front();
    }
}

TEST(PublishedPropertiesRead, RoundTripOfEveryKind) {
    TSample s;
    s.SetCount(2147483647);
    // The sum is one ULP above 0.3, inside EXPECT_DOUBLE_EQ's tolerance, so the check passes
    // whether or not the written text carries that last digit.
    s.SetRate(0.1 + 0.2);
    s.SetStart(43831.0416666667);
    s.SetEnabled(true);
    s.SetKind(ltDrawDownWithInterestRepayments);
    s.SetFields({qniCapitalisedSales});
    // Only the first "=" separates name from value, so a value that begins with "=" survives.
    s.SetTitle("=leading equals");
    s.SetNotes("x");
    TSample back;
    ReadPublishedProperties(WriteLines(s), back);
    EXPECT_EQ(back.Count(), s.Count());
    // Fifteen significant digits survive.
    EXPECT_DOUBLE_EQ(back.Rate(), 0.3);
    EXPECT_NEAR(back.Start(), 43831.0416666667, 1e-9);
    EXPECT_TRUE(back.Enabled());
    EXPECT_EQ(back.Kind(), ltDrawDownWithInterestRepayments);
    EXPECT_EQ(back.Fields(), TQuenInflation{qniCapitalisedSales});
    EXPECT_EQ(back.Title(), "=leading equals");
    EXPECT_EQ(back.Notes(), "x");
}

TEST(PublishedPropertiesRead, LinesThatCannotBeAppliedAreSkippedOneByOne) {
    const TLines lines = {
        "Unknown=1",        // no such property
        "no equals sign",   // no name
        "=5",               // empty name
        "Rate=twelve",      // does not convert
        "Kind=ltNoSuch",    // not a value name
        "Count=-3",         // the setter refuses it
        "Enabled=true",
        "rate=2,5",         // names ignore case; comma decimals
        "TITLE=a=b=c",      // everything after the first "=" is the value
        "Start=",           // empty number
    };
    TSample s;
    ReadPublishedProperties(lines, s);
    // "Count=-3" made the setter throw, yet later lines such as Enabled and Title still applied.
    EXPECT_EQ(s.Count(), 7);
    EXPECT_EQ(s.CountSets(), 0);
    EXPECT_TRUE(s.Enabled());
    // "Rate=twelve" is the first Rate line, so both Rate lines apply "twelve" and fail.
    EXPECT_EQ(s.Rate(), 0.5);
    EXPECT_EQ(s.Kind(), ltAmortised);
    EXPECT_EQ(s.Title(), "a=b=c");
    // An empty number does not convert, so Start keeps its default.
    EXPECT_EQ(s.Start(), 40000);
    EXPECT_EQ(s.Notes(), "");
}

TEST(PublishedPropertiesRead, FirstValueWinsAndEveryOccurrenceRunsTheSetter) {
    TSample s;
    // Names match regardless of case, so all three Count lines address the same property.
    ReadPublishedProperties({"Count=1", "Title=t", "count=2", "COUNT=3"}, s);
    EXPECT_EQ(s.Count(), 1);
    // The first value, 1, wins, but the setter runs once per occurrence: each later line
    // re-applies that first value rather than its own.
    EXPECT_EQ(s.CountSets(), 3);
    EXPECT_EQ(s.Title(), "t");
}

// Reading never resets properties that have no line.
TEST(PublishedPropertiesRead, MissingPropertiesKeepTheirValues) {
    TSample s;
    s.SetTitle("kept");
    s.SetRate(9.75);
    ReadPublishedProperties({"Count=11"}, s);
    EXPECT_EQ(s.Count(), 11);
    EXPECT_EQ(s.Title(), "kept");
    EXPECT_EQ(s.Rate(), 9.75);
}

TEST(PublishedPropertiesLines, NameAndFirstValueLookUp) {
    struct NameCase {
        std::string line;
        std::string name;
    };
    // The name is everything before the first "=", or empty when there is none or the line starts
    // with "=".
    const std::vector<NameCase> names = {
        {"Rate=1", "Rate"}, {"A=b=c", "A"}, {"no equals", ""}, {"=x", ""}, {"Currency=", "Currency"}};
    for (const auto& c : names) EXPECT_EQ(PropertyLineName(c.line), c.name) << c.line;

    // The lookup must pass over a section marker and a line without "=", and match names
    // case-insensitively.
    const TLines lines = {"[*SCHEME]", "x", "currency=\xC2\xA3", "Currency=$", "Notes=a", "Notes.Encoded=a%0Ab"};
    std::string value = "none";
    EXPECT_TRUE(FindPropertyValueText(lines, "CURRENCY", value));
    // The first of the two currency lines wins.
    EXPECT_EQ(value, "\xC2\xA3");
    EXPECT_TRUE(FindPropertyValueText(lines, "notes", value));
    // A following encoded companion replaces the plain value with its decoded text.
    EXPECT_EQ(value, "a\nb");
    value = "none";
    EXPECT_FALSE(FindPropertyValueText(lines, "Missing", value));
    // An empty name finds nothing, and a failed lookup leaves the output value as it was.
    EXPECT_FALSE(FindPropertyValueText(lines, "", value));
    EXPECT_EQ(value, "none");
}

}  // namespace
}  // namespace quentiva
