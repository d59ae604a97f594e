// Loading scheme files into the one scheme the application keeps: what a file lacks,
// what stands before its first marker, what it holds in excess and what it is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::TFormatSettingsScope;
using testing::TTempFolder;

// The example file's lines with the scheme section's lines of the given names replaced
// (or removed when the value is null).
struct TSchemeLine {
    const char* Name;
    const char* Value;
};

TLines ExampleWithSchemeLines(const std::vector<TSchemeLine>& changes) {
    TLines lines = ReadLinesFromFile(ExampleFile("TestData.qvd"));
    TLines out;
    bool inScheme = true;
    for (const auto& line : lines) {
        if (line == "[*UNIT_MANAGER]") inScheme = false;
        bool dropped = false;
        if (inScheme) {
            for (const auto& change : changes) {
                if (line.rfind(std::string(change.Name) + "=", 0) != 0) continue;
                if (change.Value != nullptr) out.push_back(std::string(change.Name) + "=" + change.Value);
                dropped = true;
            }
        }
        if (!dropped) out.push_back(line);
    }
    return out;
}

TEST(SchemeLoading, AFileNeverTakesValuesFromTheSchemeOpenBefore) {
    const TFormatSettingsScope format;
    const TTempFolder folder;
    // A: a deferred site purchase, the profit from a site value, inflation on, metric.
    const std::string a = folder.File("a.qvd");
    WriteLinesToFile(a, ExampleWithSchemeLines({{"DeferInMonths", "6"},
                                                {"ResidualType", "rtFromSiteValue"},
                                                {"SiteValue", "1000000"},
                                                {"ProfitPercentage", "0.3"},
                                                {"InflationRate", "0.04"},
                                                {"InflationFields", "qniBuildCosts,qniCapitalisedSales"},
                                                {"MetricDimensions", "True"},
                                                {"IsSensitivityCalc", "True"}}));
    // B: an older file that has none of those lines.
    const std::string b = folder.File("b.qvd");
    WriteLinesToFile(b, ExampleWithSchemeLines({{"DeferInMonths", nullptr},
                                                {"ResidualType", nullptr},
                                                {"ProfitPercentage", nullptr},
                                                {"ProfitAmount", nullptr},
                                                {"InflationRate", nullptr},
                                                {"InflationFields", nullptr},
                                                {"MetricDimensions", nullptr},
                                                {"IsSensitivityCalc", nullptr}}));

    TQuenScheme alone;
    alone.LoadFromFile(b);
    TQuenScheme afterA;
    afterA.LoadFromFile(a);
    ASSERT_EQ(afterA.DeferInMonths(), 6);
    afterA.LoadFromFile(b);

    EXPECT_EQ(afterA.DeferInMonths(), 0);
    EXPECT_EQ(afterA.ResidualType(), rtFromProfit);
    EXPECT_FALSE(afterA.MetricDimensions());
    EXPECT_FALSE(afterA.IsSensitivityCalc());
    EXPECT_EQ(afterA.InflationRate(), 0);
    // Every line of the file the scheme would now write, results included.
    EXPECT_EQ(afterA.SaveToLines(), alone.SaveToLines());
    EXPECT_EQ(afterA.SiteValue(), alone.SiteValue());
    EXPECT_EQ(afterA.ProfitAmount(), alone.ProfitAmount());
}

// ---- What stands before the scheme marker ----

TEST(SchemeLoading, LeadingBlankLinesAreSkippedAndOtherTextRefusesTheFile) {
    const TFormatSettingsScope format;
    const TTempFolder folder;
    const std::string example = testing::ReadWholeFile(ExampleFile("TestData.qvd"));
    TQuenScheme reference;
    reference.LoadFromFile(ExampleFile("TestData.qvd"));

    struct TCase {
        const char* Name;
        std::string Before;
        bool Loads;
    };
    const TCase cases[] = {
        {.Name = "blank line", .Before = "\r\n", .Loads = true},
        {.Name = "blank lines with spaces and tabs", .Before = "\r\n  \r\n\t\r\n", .Loads = true},
        {.Name = "a stray byte", .Before = "x", .Loads = false},
        {.Name = "a line of text", .Before = "Dear Sir,\r\n", .Loads = false},
        {.Name = "a property line", .Before = "SchemeName=Other\r\n", .Loads = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = folder.File("before.qvd");
        testing::WriteWholeFile(file, c.Before + example);
        TQuenScheme scheme;
        scheme.SetSchemeName("Open before");
        if (c.Loads) {
            scheme.LoadFromFile(file);
            // The scheme's own lines were read, not only its units, costs and loans.
            EXPECT_EQ(scheme.SaveToLines(), reference.SaveToLines());
            continue;
        }
        try {
            scheme.LoadFromFile(file);
            ADD_FAILURE() << "loaded";
        } catch (const EQuentivaError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + file + "' is not a Quentiva scheme file: it does not start with [*SCHEME]");
        }
        // Refused before anything changed.
        EXPECT_EQ(scheme.SchemeName(), "Open before");
        EXPECT_FALSE(scheme.Updating());
    }
}

// ---- Damaged files ----

TEST(SchemeLoading, AFileCutShortSaysWhichEndMarkersItLacks) {
    const TFormatSettingsScope format;
    const std::string example = testing::ReadWholeFile(ExampleFile("TestData.qvd"));
    struct TCase {
        const char* Name;
        std::string CutBefore;  // the file ends right before this text
        std::vector<std::string> Messages;
    };
    const auto ends = [](std::vector<std::string> markers) {
        for (auto& m : markers) m = "The file ends before " + m + ": it may be incomplete";
        return markers;
    };
    const TCase cases[] = {
        {.Name = "whole", .CutBefore = "", .Messages = {}},
        {.Name = "without its currency line", .CutBefore = "Currency=", .Messages = {}},
        {.Name = "without the scheme's end", .CutBefore = "[*SCHEME_END]", .Messages = ends({"[*SCHEME_END]"})},
        {.Name = "inside the loans",
         .CutBefore = "[*LOAN_END]",
         .Messages = ends({"[*LOAN_END]", "[*LOAN_MANAGER_END]", "[*SCHEME_END]"})},
        {.Name = "inside a cost's months",
         .CutBefore = "[*MONTH_PERCENTAGE_END]",
         .Messages = ends({"[*MONTH_PERCENTAGE_END]", "[*COST_END]", "[*COST_GROUP_END]", "[*COST_GROUP_MANAGER_END]",
                           "[*LOAN_MANAGER_END]", "[*SCHEME_END]"})},
        {.Name = "before the loans",
         .CutBefore = "[*LOAN_MANAGER]",
         .Messages = ends({"[*LOAN_MANAGER_END]", "[*SCHEME_END]"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::size_t at = c.CutBefore.empty() ? example.size() : example.find(c.CutBefore);
        ASSERT_NE(at, std::string::npos);
        TQuenScheme scheme;
        scheme.LoadFromLines(LinesFromBytes(example.substr(0, at)));
        EXPECT_EQ(scheme.LoadMessages(), c.Messages);
    }
}

TEST(SchemeLoading, LinesTheReaderSkipsAreCounted) {
    const TFormatSettingsScope format;
    const std::string example = testing::ReadWholeFile(ExampleFile("TestData.qvd"));
    // Each change makes lines the reader cannot apply, wherever they stand.
    struct TReplacement {
        std::string Find;
        std::string Replace;
    };
    struct TCase {
        const char* Name;
        std::vector<TReplacement> Changes;
        std::vector<std::string> Messages;
    };
    const TCase cases[] = {
        {.Name = "read whole", .Changes = {}, .Messages = {}},
        {.Name = "an unknown name",
         .Changes = {{"[*UNIT]\r\n", "[*UNIT]\r\nFloorCount=3\r\n"}},
         .Messages = {"1 line could not be read"}},
        {.Name = "values that do not convert",
         .Changes = {{"BuildRate=125\r\n", "BuildRate=lots\r\n"}, {"BuildMonthStart=1\r\n", "BuildMonthStart=first\r\n"}},
         .Messages = {"2 lines could not be read"}},
        {.Name = "text without a name, and blank lines that do not count",
         .Changes = {{"[*LOAN]\r\n", "[*LOAN]\r\nnothing here\r\n\r\n   \r\n"}},
         .Messages = {"1 line could not be read"}},
        {.Name = "lines under an end marker, no loader reads them",
         .Changes = {{"[*UNIT_END]\r\n", "[*UNIT_END]\r\nBuildRate=10\r\nGrossArea=20\r\nNetArea=30\r\n"}},
         .Messages = {"3 lines could not be read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text = example;
        for (const auto& change : c.Changes) {
            const auto at = text.find(change.Find);
            ASSERT_NE(at, std::string::npos) << change.Find;
            text.replace(at, change.Find.size(), change.Replace);
        }
        TQuenScheme scheme;
        scheme.LoadFromLines(LinesFromBytes(text));
        EXPECT_EQ(scheme.LoadMessages(), c.Messages);
    }
    // The report is the last load's: a whole file after a damaged one has none.
    TQuenScheme scheme;
    scheme.LoadFromLines(LinesFromBytes("[*SCHEME]\r\nOops\r\n" + example.substr(example.find("[*UNIT_MANAGER]"))));
    EXPECT_EQ(scheme.LoadMessages(), std::vector<std::string>{"1 line could not be read"});
    scheme.LoadFromLines(LinesFromBytes(example));
    EXPECT_TRUE(scheme.LoadMessages().empty());
}

// ---- The currency symbol of a file ----

TEST(SchemeLoading, AFilesCurrencySymbolIsTakenOnlyWhenItIsShortAndPrintable) {
    const TFormatSettingsScope format;
    const TTempFolder folder;
    const std::string example = testing::ReadWholeFile(ExampleFile("TestData.qvd"));
    const std::string pound = "\xA3";  // the file is Windows-1252
    ASSERT_NE(example.find("\r\nCurrency=" + pound + "\r\n"), std::string::npos);
    struct TCase {
        std::string Symbol;  // as the file holds it (Windows-1252)
        std::string Used;    // the process's symbol after the load (UTF-8)
        bool Refused;
    };
    const TCase cases[] = {
        {.Symbol = "\x80", .Used = "\xE2\x82\xAC", .Refused = false},  // the euro sign
        {.Symbol = "CHF", .Used = "CHF", .Refused = false},
        {.Symbol = "12345678", .Used = "12345678", .Refused = false},
        {.Symbol = "123456789", .Used = "kr", .Refused = true},
        {.Symbol = std::string(100000, 'X'), .Used = "kr", .Refused = true},
        {.Symbol = "$\x1B[2J", .Used = "kr", .Refused = true},
        {.Symbol = "$\x81", .Used = "kr", .Refused = true},  // a C1 control in Windows-1252
        {.Symbol = "$\x7F", .Used = "kr", .Refused = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Symbol.substr(0, 12));
        SetCurrentCurrencyString("kr");
        std::string text = example;
        text.replace(text.find("\r\nCurrency=" + pound), 11 + pound.size(), "\r\nCurrency=" + c.Symbol);
        const std::string file = folder.File("currency.qvd");
        testing::WriteWholeFile(file, text);
        TQuenScheme scheme;
        scheme.LoadFromFile(file);
        EXPECT_EQ(CurrentFormatSettings().CurrencyString, c.Used);
        EXPECT_EQ(scheme.LoadMessages(),
                  c.Refused ? std::vector<std::string>{TQuenScheme::CurrencyRefusedMessage} : std::vector<std::string>{});
    }
}

// ---- Files that cannot be opened ----

std::string LoadError(const std::string& file) {
    TQuenScheme scheme;
    try {
        scheme.LoadFromFile(file);
    } catch (const EQuentivaError& e) {
        return e.what();
    }
    return "<loaded>";
}

// Run in a child process: reads a file the process may not read (as an ordinary user
// when the tests run as the superuser, who may read anything), ends with 0 when the
// message names the reason.
[[noreturn]] void LoadWithoutPermission(const std::string& file) {
    ::chmod(file.c_str(), 0);
    if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(2);
    const std::string expected = "Cannot open file \"" + file + "\": Permission denied";
    std::_Exit(LoadError(file) == expected ? 0 : 1);
}

TEST(SchemeLoading, AFileThatCannotBeOpenedSaysWhy) {
    const TTempFolder folder;
    const std::string plain = folder.File("plain.qvd");
    testing::WriteWholeFile(plain, "[*SCHEME]\r\n");
    const std::string fifo = folder.File("pipe.qvd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct TCase {
        std::string File;
        std::string Error;
    };
    const TCase cases[] = {
        {folder.File("missing.qvd"), "Cannot open file \"" + folder.File("missing.qvd") + "\": No such file or directory"},
        {plain + "/inner.qvd", "Cannot open file \"" + plain + "/inner.qvd\": Not a directory"},
        // Opened without waiting for a writer, then refused.
        {fifo, "Cannot open file \"" + fifo + "\": it is not a plain file"},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadError(c.File), c.Error) << c.File;
    EXPECT_EXIT(LoadWithoutPermission(plain), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quentiva
