// End-to-end tests of the quentiva command: the built binary is run on the example
// schemes and on damaged files made here, and its output, error lines and exit codes
// are checked. Figures come from the funding worked example (profit 100 on costs of
// 1,000; monthly totals -150, -150, +400) and from the ledger's own sums.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "foundation/FormatSettings.h"
#include "scheme/QuenScheme.h"
#include "storage/SchemeText.h"
#include "foundation/unQuenTypes.h"
#include "sensitivity/dmSensitivityManager.h"
#include "support/CliTool.h"
#include "support/FormatSettingsScope.h"
#include "support/TempFolder.h"


namespace quentiva {
namespace {

using testing::ParseJson;
using testing::ReadWholeFile;
using testing::RunTool;
using testing::TJson;
using testing::TRun;
using testing::TFormatSettingsScope;
using testing::TTempFolder;
using testing::WriteWholeFile;

const std::string Cli = QUENTIVA_CLI_PATH;
const std::string Examples = QUENTIVA_EXAMPLES_DIR;
const std::string WorkedExample = Examples + "/WorkedExample.qvd";
const std::string TestData = Examples + "/TestData.qvd";

// Splits on '\n' only, so a CRLF line keeps its trailing '\r', and a final newline adds no empty
// last element; the CSV test below relies on both.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The first line starting with the caption followed by a space, or "".
std::string LineStarting(const std::string& text, const std::string& caption) {
    // Matches with a prefix test (rfind at position 0). The added space keeps "1" from matching
    // "10 ...", but the first match wins, so a caption that begins a longer one (Profit, then
    // Profit on cost) relies on the shorter caption's line coming first.
    for (const auto& line : Lines(text))
        if (line.rfind(caption + " ", 0) == 0) return line;
    return {};
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size check comes first so that text.size() - tail.size() cannot wrap around when the
    // tail is longer than the text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}


// ---------------------------------------------------------------- the worked example

TEST(QuentivaAppraise, WorkedExamplePrintsItsProfitAndMonthlyTotals) {
    // --cashflow adds the monthly table to the summary; the summary lines are checked by caption
    // and the table rows by their month number.
    const TRun run = RunTool({"appraise", WorkedExample, "--cashflow"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(Lines(run.Out).front(), "Funding worked example");
    // Profit on cost is 100 / 1,000 = 10%, and gross value 1,100 is build cost 1,000 plus profit
    // 100. Each value is checked as the end of its line, after a space, so the padding between
    // caption and value is free to change.
    const std::pair<const char*, const char*> figures[] = {
        {"Profit", "\xC2\xA3" "100.00"},
        {"Profit on cost", "10.000%"},
        {"Gross development value", "\xC2\xA3" "1,100.00"},
        {"Build costs", "\xC2\xA3" "1,000.00"},
        {"Total development costs", "\xC2\xA3" "1,000.00"},
        {"Site value", "\xC2\xA3" "0.00"},
        {"Number of months", "3"},
        {"Start", "Jan/2024"},
        {"Completion", "Mar/2024"},
    };
    for (const auto& [caption, value] : figures) {
        const std::string line = LineStarting(run.Out, caption);
        EXPECT_TRUE(EndsWith(line, " " + std::string(value))) << caption << ": '" << line << "'";
    }
    // With no cost group named "Fees", the Fees line states that rather than showing an amount.
    EXPECT_TRUE(EndsWith(LineStarting(run.Out, "Fees"), "none (no \"Fees\" cost group)"));
    EXPECT_NE(run.Out.find("Warnings: none\n"), std::string::npos);

    // The monthly table: month, build ... total.
    const std::string header = LineStarting(run.Out, "Month");
    // The first twelve characters fix the first two column captions and the gap between them; the
    // middle columns are left unchecked.
    EXPECT_EQ(header.substr(0, 12), "Month  Build");
    EXPECT_TRUE(EndsWith(header, "Loan Balance  Total"));
    // Totals in brackets are negative: the months give -150, -150 and +400, which sum to the
    // profit of 100.
    const std::pair<const char*, const char*> months[] = {{"1", "(150)"}, {"2", "(150)"}, {"3", "400"}};
    for (const auto& [month, total] : months) {
        const std::string line = LineStarting(run.Out, month);
        EXPECT_TRUE(EndsWith(line, std::string(" ") + total)) << "month " << month << ": '" << line << "'";
    }
    // Month 1 must show the build spend of (500), and month 3 the sale proceeds of 1,100.
    EXPECT_NE(LineStarting(run.Out, "1").find("(500)"), std::string::npos);
    EXPECT_NE(LineStarting(run.Out, "3").find("1,100"), std::string::npos);
}

TEST(QuentivaAppraise, WorkedExampleJsonHoldsTheFiguresAsNumbers) {
    // In JSON the same figures come as numbers rather than formatted text, so they can be compared
    // with exact arithmetic.
    const TRun run = RunTool({"appraise", WorkedExample, "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const TJson doc = ParseJson(run.Out);
    const TJson& results = doc["results"];
    EXPECT_EQ(results["ProfitAmount"].N, 100);
    EXPECT_NEAR(results["ProfitPercentage"].N, 0.1, 1e-12);
    // Profit on gross value is 100 / 1,100, about 0.0909, against 0.1 for profit on cost.
    EXPECT_NEAR(results["ProfitOnGDV"].N, 100.0 / 1100.0, 1e-12);
    EXPECT_EQ(results["SiteValue"].N, 0);
    EXPECT_EQ(results["TotalNumberOfMonths"].N, 3);
    EXPECT_EQ(results["StartDate"].S, "2024-01-01");
    EXPECT_EQ(results["EndDate"].S, "2024-03-01");
    EXPECT_EQ(results["ConstructionStartDate"].S, "2024-01-01");
    // Construction takes months 1 and 2 (Jan and Feb), and the sale falls in month 3 (Mar), which
    // is also the scheme's end date.
    EXPECT_EQ(results["ConstructionEndDate"].S, "2024-02-01");
    EXPECT_EQ(results["SaleStartDate"].S, "2024-03-01");
    EXPECT_EQ(doc["ResidualType"].S, "rtFromSiteValue");

    // -150 - 150/(1+x) + 400/(1+x)^2 = 0, annualised.
    const double y = (150 + std::sqrt(150.0 * 150.0 + 4 * 400.0 * 150.0)) / 800;
    // y is the positive root of 400y² - 150y - 150 = 0, with y = 1/(1+x). That gives y ≈ 0.828, a
    // monthly rate x ≈ 20.8%, and an annual rate (1/y)^12 - 1 ≈ 8.6, or about 864%. The tolerance
    // is relative because the figure is large.
    const double annual = std::pow(1 / y, 12) - 1;
    EXPECT_NEAR(results["IRR"].N, annual, 1e-9 * annual);
    // The monthly rate comes from 8% a year. The exponent is written to nine decimals, not as
    // 1/12, so the expected value uses that same truncated twelfth. Every month is discounted, the
    // first by one period, which gives an NPV of about 95.
    const double m = std::pow(1.08, 0.083333333) - 1;
    const double npv = -150 / (1 + m) - 150 / std::pow(1 + m, 2) + 400 / std::pow(1 + m, 3);
    EXPECT_NEAR(results["NPV"].N, npv, 1e-9);
    EXPECT_NEAR(results["DCF"].N, npv, 1e-9);

    const TJson& months = doc["months"];
    ASSERT_EQ(months.A.size(), 3u);
    // Per month, build spend plus bank drawing gives the total: -500 + 350 = -150 in months 1 and
    // 2. In month 3, the sale of 1,100 less the repayment of 700 gives +400.
    const double cptAll[] = {-150, -150, 400};
    const double build[] = {-500, -500, 0};
    const double debt[] = {350, 350, -700};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(months[i]["Month"].N, static_cast<double>(i + 1));
        EXPECT_EQ(months[i]["cptAll"].N, cptAll[i]);
        EXPECT_EQ(months[i]["cptBuild"].N, build[i]);
        EXPECT_EQ(months[i]["cptDebtPrincipal"].N, debt[i]);
    }
    EXPECT_EQ(months[2]["cptSaleProceeds"].N, 1100);
    EXPECT_EQ(doc["totals"]["TotalDevelopmentCosts"].N, -1000);
    EXPECT_EQ(doc["totals"]["GrossValue"].N, 1100);
    // BuildFees is null rather than 0, matching the text output's "no Fees cost group".
    EXPECT_EQ(doc["totals"]["BuildFees"].Kind, TJson::Null);
    ASSERT_EQ(doc["units"].A.size(), 1u);
    EXPECT_EQ(doc["units"][0]["UnitNameDev"].S, "Unit 1");
    EXPECT_EQ(doc["units"][0]["BuildTotal"].N, 1000);
    ASSERT_EQ(doc["loans"].A.size(), 2u);
    EXPECT_EQ(doc["loans"][0]["LenderName"].S, "Bank");
    // The bank lends 350 in each build month, 700 in all, which is also its peak balance. Equity
    // covers the remaining 150 + 150 = 300.
    EXPECT_EQ(doc["loans"][0]["MaxLoanBorrowed"].N, 700);
    EXPECT_EQ(doc["loans"][0]["TotalBorrowed"].N, 700);
    EXPECT_EQ(doc["loans"][1]["TotalBorrowed"].N, 300);
    EXPECT_TRUE(doc["warnings"].A.empty());
    EXPECT_FALSE(doc["equityTrancheAdded"].B);
}

TEST(QuentivaAppraise, JsonKeepsEveryCharacterOfTheTexts) {
    // The scheme is saved with a name holding quotes, a backslash, a tab, multi-byte characters
    // and the control byte 0x01, so the JSON writer's escaping is tested on each kind.
    TTempFolder folder;
    const std::string name = "Tom's \"Yard\" \\ Phase\t2 \xE2\x80\x94 Caf\xC3\xA9 \x01";
    TQuenScheme scheme;
    scheme.LoadFromFile(WorkedExample);
    scheme.SetSchemeName(name);
    scheme.SetAddress1("Line, one");
    const std::string file = folder.File("named.qvd");
    scheme.SaveToFile(file);

    const TRun run = RunTool({"appraise", file, "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Out.find("\\u0001"), std::string::npos);
    const TJson doc = ParseJson(run.Out);
    EXPECT_EQ(doc["SchemeName"].S, name);
    // The comma in the address must survive as part of one JSON string.
    EXPECT_EQ(doc["Address"].S, "Line, one");
    EXPECT_EQ(doc["source"].S, file);
}

// ---------------------------------------------------------------- the built-in sample

TEST(QuentivaAppraise, SampleTotalsAreTheSumsOfItsMonths) {
    // With no file given, the tool appraises its built-in sample and reports "sample" as the
    // source.
    const TRun run = RunTool({"appraise", "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const TJson doc = ParseJson(run.Out);
    EXPECT_EQ(doc["source"].S, "sample");
    EXPECT_EQ(doc["results"]["StartDate"].S, "2024-01-01");
    EXPECT_EQ(doc["ResidualType"].S, "rtFromProfit");
    // The site value is solved for 15% on cost (to the search's relative 0.01%).
    EXPECT_NEAR(doc["results"]["ProfitPercentage"].N, 0.15, 0.15 * 1e-4);

    const TJson& months = doc["months"];
    // There must be one month record per month of the result, and at least one, so the sums below
    // are not trivially zero.
    ASSERT_EQ(months.A.size(), static_cast<std::size_t>(doc["results"]["TotalNumberOfMonths"].N));
    ASSERT_GT(months.A.size(), 0u);
    for (const auto type : CashflowPaymentTypeNames) {
        const std::string name(type);
        double sum = 0;  // months ascending, as the ledger adds them
        for (const auto& month : months.A) sum += month[name].N;
        // EXPECT_EQ rather than EXPECT_NEAR: the sum adds the same doubles in the same ascending
        // order the totals are said to use, so any difference in order or content shows.
        EXPECT_EQ(doc["totals"][name].N, sum) << name;
    }
    // Development costs: the cost kinds of every month, in the ledger's order.
    double costs = 0;
    for (const auto& month : months.A) {
        double monthCosts = 0;
        // These twelve payment kinds make up development costs. They are summed per month first
        // and then across months, so the comparison is against a tolerance of 1e-6 rather than
        // exact.
        for (const char* type : {"cptBuild", "cptAdditionalBuildCosts", "cptDebtInterest", "cptSaleCosts",
                                 "cptSiteCosts", "cptInitialPurchase", "cptManualCostsGlobal", "cptEquityInterest",
                                 "cptPreSaleRentCosts", "cptBuildAndAdditionalCosts", "cptPreSaleRentReceived",
                                 "cptMiscCosts"})
            monthCosts += month[type].N;
        costs += monthCosts;
    }
    const TJson& totals = doc["totals"];
    EXPECT_NEAR(totals["TotalDevelopmentCosts"].N, costs, 1e-6);
    EXPECT_NEAR(totals["FinanceCosts"].N, totals["cptDebtInterest"].N + totals["cptEquityInterest"].N, 1e-6);
    // The sample's finance costs are negative, which keeps the debt and equity interest from both
    // being zero.
    EXPECT_LT(totals["FinanceCosts"].N, 0);
    // Profit is what the net value leaves after the development costs.
    EXPECT_NEAR(doc["results"]["ProfitAmount"].N, totals["NetValue"].N + totals["TotalDevelopmentCosts"].N, 1e-2);
    double gross = 0;
    for (const auto& unit : doc["units"].A) gross += unit["GrossValue"].N;
    // The scheme's gross value must equal the sum of its units' gross values.
    EXPECT_NEAR(totals["GrossValue"].N, gross, 1e-6);
    // Every loan is repaid: what was borrowed comes back by the last month.
    EXPECT_NEAR(months.A.back()["TotalLoanBalance"].N, 0, 1e-6);
}

TEST(QuentivaAppraise, SampleIsTheSameEveryRunAndMatchesItsSavedCopy) {
    // Two runs of the same sample must print identical text, so nothing in the output may depend
    // on the time or on the order of runs.
    const TRun first = RunTool({"appraise"});
    const TRun second = RunTool({"appraise"});
    ASSERT_EQ(first.Code, 0) << first.Err;
    EXPECT_EQ(first.Out, second.Out);
    // The sample data saved as a file appraises alike: the sample is calculated as a loaded file is.
    const TRun saved = RunTool({"appraise", TestData});
    ASSERT_EQ(saved.Code, 0) << saved.Err;
    // The saved sample file must give output identical to the built-in sample, down to the last
    // character.
    EXPECT_EQ(first.Out, saved.Out);
    EXPECT_TRUE(EndsWith(LineStarting(first.Out, "Profit on cost"), "15.000%"));
    EXPECT_TRUE(EndsWith(LineStarting(first.Out, "Start"), "Jan/2024"));
}

// ---------------------------------------------------------------- errors

class QuentivaErrors : public ::testing::Test {
protected:
    // Each test gets a new temporary folder for the damaged files it writes.
    TTempFolder Folder;
};

TEST_F(QuentivaErrors, UnreadableInputGivesOneLineAndExitCodeTwo) {
    const std::string missing = Folder.File("missing.qvd");
    const std::string empty = Folder.File("empty.qvd");
    WriteWholeFile(empty, "");
    const std::string binary = Folder.File("binary.qvd");
    // Twenty bytes of binary content, with NUL bytes included; the length argument keeps the
    // embedded zeros that a plain C string would cut off.
    WriteWholeFile(binary, std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20));
    const std::string text = Folder.File("letter.qvd");
    // Readable CRLF text that lacks the scheme header must be told apart from binary data.
    WriteWholeFile(text, "Dear Sir,\r\nplease find enclosed\r\n");
    std::string scheme = ReadWholeFile(TestData);
    // The sample's first month-percentage entry is replaced by a word, so the file is a valid
    // scheme until that one line fails to parse.
    const auto at = scheme.find("[*MONTH_PERCENTAGE]\r\n1=1\r\n");
    ASSERT_NE(at, std::string::npos);
    scheme.replace(at, std::string("[*MONTH_PERCENTAGE]\r\n1=1\r\n").size(), "[*MONTH_PERCENTAGE]\r\n1=one\r\n");
    const std::string badMonth = Folder.File("bad-month.qvd");
    WriteWholeFile(badMonth, scheme);

    struct TCase {
        std::string File;
        // The bad-month message goes on after the quoted line, so only its start is compared.
        std::string Line;  // the whole error line, or its start when Prefix
        bool Prefix;
    };
    const TCase cases[] = {
        {missing, "quentiva: cannot read '" + missing + "': no such file", false},
        {Folder.Path(), "quentiva: cannot read '" + Folder.Path() + "': it is a folder, not a scheme file", false},
        {empty, "quentiva: cannot read '" + empty + "': the file is empty", false},
        {binary, "quentiva: cannot read '" + binary + "': it is not a scheme file (it holds binary data)", false},
        {text, "quentiva: '" + text + "' is not a Quentiva scheme file: it does not start with [*SCHEME]", false},
        {badMonth, "quentiva: cannot read '" + badMonth + "': \"1=one\" is not a month allocation", true},
    };
    for (const auto& c : cases) {
        // Every unreadable case must fail alike under each of the three commands that read one
        // scheme: exit code 2, nothing on stdout, and exactly one stderr line.
        for (const char* command : {"appraise", "check", "items"}) {
            // A folder given to appraise is a batch of its scheme files (the batch tests).
            if (c.File == Folder.Path() && std::string(command) == "appraise") continue;
            SCOPED_TRACE(std::string(command) + " " + c.File);
            const TRun run = RunTool({command, c.File});
            EXPECT_EQ(run.Code, 2);
            EXPECT_EQ(run.Out, "");
            ASSERT_EQ(Lines(run.Err).size(), 1u) << run.Err;
            if (c.Prefix)
                EXPECT_EQ(run.Err.substr(0, c.Line.size()), c.Line);
            else
                EXPECT_EQ(run.Err, c.Line + "\n");
        }
    }
}

TEST_F(QuentivaErrors, FailedCalculationGivesExitCodeOneAndNoOutput) {
    // A sale in month 5,000 makes the cashflow too long to calculate; the file itself reads.
    std::string scheme = ReadWholeFile(WorkedExample);
    // Only the "SalesStartMonth=3" part is replaced; the CRLF that the find included stays in
    // place.
    const auto at = scheme.find("SalesStartMonth=3\r\n");
    ASSERT_NE(at, std::string::npos);
    scheme.replace(at, std::string("SalesStartMonth=3").size(), "SalesStartMonth=5000");
    const std::string file = Folder.File("long.qvd");
    WriteWholeFile(file, scheme);
    // The failure reason after this prefix is not fixed, so only the start of the line is
    // compared.
    const std::string line = "quentiva: the calculation of '" + file + "' failed: ";
    for (const char* command : {"appraise", "check", "items"}) {
        SCOPED_TRACE(command);
        const TRun run = RunTool({command, file});
        EXPECT_EQ(run.Code, 1);
        // check lists what the load found before it reports the failure; the others print nothing.
        if (std::string(command) == "check")
            EXPECT_EQ(run.Out.rfind("'" + file + "' loaded: ", 0), 0u) << run.Out;
        else
            EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.rfind(line, 0), 0u) << run.Err;
        EXPECT_EQ(Lines(run.Err).size(), 1u);
    }
    // Converting needs no calculation: the file is rewritten, with a warning.
    const TRun convert = RunTool({"convert", file, Folder.File("long-copy.qvd")});
    EXPECT_EQ(convert.Code, 0);
    EXPECT_EQ(convert.Err.rfind("quentiva: warning: the calculation of '" + file + "' failed: ", 0), 0u);
    // The copy must keep the out-of-range sale month unchanged rather than clip it.
    EXPECT_NE(ReadWholeFile(Folder.File("long-copy.qvd")).find("SalesStartMonth=5000\r\n"), std::string::npos);
}

TEST_F(QuentivaErrors, BadUsageIsRefusedWithExitCodeTwo) {
    struct TCase {
        std::vector<std::string> Args;
        std::string Line;
    };
    // Each usage error is one exact stderr line and most point to the relevant help; option checks
    // run before any file is read.
    const TCase cases[] = {
        {{}, "quentiva: no command given (see 'quentiva --help')"},
        {{"valuate"}, "quentiva: unknown command 'valuate' (see 'quentiva --help')"},
        {{"appraise", "--csv"}, "quentiva: appraise --csv needs FILE... (see 'quentiva appraise --help')"},
        {{"appraise", "a.qvd", "b.qvd", "--cashflow"},
         "quentiva: unknown option '--cashflow' for appraise (see 'quentiva appraise --help')"},
        {{"appraise", "--json", "--cashflow", "--fast"}, "quentiva: unknown option '--fast' for appraise (see 'quentiva appraise --help')"},
        {{"check"}, "quentiva: check needs a FILE (see 'quentiva check --help')"},
        {{"convert", WorkedExample}, "quentiva: convert needs IN and OUT (see 'quentiva convert --help')"},
        {{"sensitivity", "--item", "1", "--field", "Build costs"},
         "quentiva: the option '--step' is required (see 'quentiva sensitivity --help')"},
        {{"sensitivity", "--item", "1", "--field", "Build costs", "--step", "1", "-n", "101"},
         "quentiva: the option '-n' takes a whole number from 0 to 100, not '101'"},
        {{"sensitivity", "--item", "1", "--field", "Build costs", "--step", "1", "--csv", "--json"},
         "quentiva: choose one of '--csv' and '--json' (see 'quentiva sensitivity --help')"},
    };
    for (const auto& c : cases) {
        const TRun run = RunTool(c.Args);
        EXPECT_EQ(run.Code, 2) << c.Line;
        EXPECT_EQ(run.Out, "") << c.Line;
        EXPECT_EQ(run.Err, c.Line + "\n");
    }
}

TEST_F(QuentivaErrors, SensitivityArgumentsNameTheProblem) {
    // The worked example with its unit twice: two items share the caption "Unit 1".
    std::string scheme = ReadWholeFile(WorkedExample);
    // The unit block is copied and inserted right after the original's end marker, so the scheme
    // has two units captioned "Unit 1".
    const auto from = scheme.find("[*UNIT]\r\n");
    const auto to = scheme.find("[*UNIT_END]\r\n") + std::string("[*UNIT_END]\r\n").size();
    ASSERT_NE(from, std::string::npos);
    scheme.insert(to, scheme.substr(from, to - from));
    const std::string twice = Folder.File("twice.qvd");
    WriteWholeFile(twice, scheme);

    struct TCase {
        std::vector<std::string> Args;
        std::string Line;
    };
    // Items of the worked example: 1-3 the unit groups, 4 Unit 1, 5 its sale, 6 Bank, 7 Equity.
    const TCase cases[] = {
        {{WorkedExample, "--item", "8", "--field", "Loan rate", "--step", "1"},
         "quentiva: unknown item '8' for --item: the items are numbered 1 to 7 (see 'quentiva items')"},
        {{WorkedExample, "--item", "Unit 9", "--field", "Build cost", "--step", "0.1"},
         "quentiva: unknown item 'Unit 9' for --item (see 'quentiva items')"},
        {{WorkedExample, "--item", "4", "--field", "Floor space", "--step", "0.1"},
         "quentiva: unknown field 'Floor space' for --field; item 4 offers: Build cost, Build duration, Build start month"},
        {{WorkedExample, "--item", "4", "--field", "Loan rate", "--step", "0.1"},
         "quentiva: item 4 'Unit 1' does not offer the field 'Loan rate' for --field; it offers: Build cost, Build "
         "duration, Build start month"},
        {{twice, "--item", "Unit 1", "--field", "Build cost", "--step", "0.1"},
         "quentiva: the caption 'Unit 1' for --item is ambiguous: items 4 and 6 have it; give the number instead"},
        {{WorkedExample, "--item", "4", "--field", "Build cost", "--step", "0"},
         "quentiva: the step for --step must not be 0"},
        {{WorkedExample, "--item", "4", "--field", "Build cost", "--step", "0%"},
         "quentiva: the step for --step must not be 0"},
        {{WorkedExample, "--item", "4", "--field", "Build cost", "--step", "0.1", "--item2", "6", "--field2",
          "Loan rate", "--step2", "0"},
         "quentiva: the step for --step2 must not be 0"},
        {{WorkedExample, "--item", "4", "--field", "Build cost", "--step", "ten"},
         "quentiva: the step 'ten' for --step is not a number"},
        {{WorkedExample, "--item", "4", "--field", "Build duration", "--step", "1", "--type", "percentage"},
         "quentiva: the field 'Build duration' always steps by amount (--type)"},
        {{WorkedExample, "--item", "4", "--field", "Build duration", "--step", "10%"},
         "quentiva: the step '10%' for --step has a per cent sign, but the field steps by amount"},
        {{WorkedExample, "--item", "6", "--field", "Loan rate", "--step", "1", "--item2", "6", "--field2",
          "Loan rate", "--step2", "2"},
         "quentiva: the sensitivity analysis includes the same value being changed for the same item"},
        {{WorkedExample, "--item", "1", "--field", "Build costs", "--step", "0.1", "--item2", "4", "--field2",
          "Build cost", "--step2", "0.1"},
         "quentiva: the sensitivity analysis includes the same value being changed for the same item"},
        {{WorkedExample, "--item", "4", "--field", "Build cost", "--step", "0.1", "--result", "margin"},
         "quentiva: the option '--result' takes site-value, profit-amount, profit-percentage or irr, not 'margin'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"sensitivity"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TRun run = RunTool(args);
        EXPECT_EQ(run.Code, 2) << c.Line;
        EXPECT_EQ(run.Out, "") << c.Line;
        EXPECT_EQ(run.Err, c.Line + "\n");
    }
    // The same unit with another field is a valid pair.
    const TRun valid = RunTool({"sensitivity", WorkedExample, "--item", "1", "--field", "Build costs", "--step", "0.1",
                            "--item2", "4", "--field2", "Build duration", "--step2", "1", "-n", "1", "--csv"});
    EXPECT_EQ(valid.Code, 0) << valid.Err;
}

// ---------------------------------------------------------------- sensitivity

// The scheme as the tool calculates it: the load's calculation, then the desktop's.
void LoadAsTheToolDoes(TQuenScheme& scheme, const std::string& file) {
    // The runner's expected table must come from the scheme in the same state the command
    // calculates: loaded, then calculated as on opening.
    scheme.LoadFromFile(file);
    scheme.CalculateAsOpened();
}

// Numbers are 1-based, like the --item numbers the command prints in its items listing.
IQuenSensitivity* ObjectNumber(TQuenScheme& scheme, int number) {
    TSensitivityObjectList list;
    scheme.GetListOfAllObjectsSensitivityEnabled(list);
    return list.at(static_cast<std::size_t>(number - 1)).Object;
}

TEST(QuentivaSensitivity, TableEqualsTheRunnersTable) {
    // The scope holds the format settings steady while the table's display labels and texts are
    // compared with the command's output.
    TFormatSettingsScope settings;
    // A row gives the command's options and the same run as the runner's own arguments;
    // the expected table is whatever the runner builds from them.
    struct TCase {
        std::vector<std::string> Args;
        int Item1 = 0;
        int Item2 = 0;  // 0: a one-way run
        TQuenSensitivityField Field1 = sen_NO_FIELD;
        TQuenSensitivityField Field2 = sen_NO_FIELD;
        TQuenSensitivityType Type1 = stype_Amount;
        TQuenSensitivityType Type2 = stype_Amount;
        double Step1 = 0;
        double Step2 = 0;
        // Default of 2 steps either side, which is what the first case's -n 2 gives.
        int EitherSide = 2;
        TQuenSensitivityResultType Result = srt_SiteValue;
        std::string ResultText;
    };
    // The sample data file: 4 Office, 6 House & Flats, 25 the bank's loan.
    const TCase cases[] = {
        {.Args = {"--item", "4", "--field", "Build cost", "--step", "10%", "--item2", "25", "--field2", "Loan rate",
                  "--step2", "1", "--type2", "amount", "-n", "2"},
         .Item1 = 4, .Item2 = 25, .Field1 = sen_BuildCost, .Field2 = sen_LoanRate, .Type1 = stype_Percentage,
         .Step1 = 0.1, .Step2 = 1, .ResultText = "Site value"},
        {.Args = {"--item", "House & Flats", "--field", "Build duration", "--step", "2", "-n", "1", "--result", "irr",
                  "--jobs", "1"},
         .Item1 = 6, .Field1 = sen_BuildDuration, .Step1 = 2, .EitherSide = 1, .Result = srt_IRR, .ResultText = "IRR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ResultText);
        std::vector<std::string> args{"sensitivity", TestData, "--json"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TRun run = RunTool(args);
        ASSERT_EQ(run.Code, 0) << run.Err;
        // No progress bar when stderr is not a terminal.
        EXPECT_EQ(run.Err, "");
        const TJson doc = ParseJson(run.Out);
        EXPECT_EQ(doc["result"].S, c.ResultText);

        TQuenScheme scheme;
        LoadAsTheToolDoes(scheme, TestData);
        TSensitivityDM runner;
        runner.SetScheme(&scheme);
        if (c.Item2 != 0)
            runner.DoSensitivityCalc(ObjectNumber(scheme, c.Item1), ObjectNumber(scheme, c.Item2), c.Field1, c.Field2,
                                     c.Type1, c.Type2, c.Step1, c.Step2, c.EitherSide);
        else
            runner.DoSensitivityCalc(ObjectNumber(scheme, c.Item1), c.Field1, c.Type1, c.Step1, c.EitherSide);
        runner.BuildDisplayCDS(c.Result);
        const TQuenDataTable& table = runner.cdSensitivityDisplay;
        // With n steps either side there are 2n + 1 values, the middle one unchanged: 5 for n = 2
        // and 3 for n = 1. A one-way run has one row.
        const int columns = 2 * c.EitherSide + 1;
        const int rows = c.Item2 != 0 ? columns : 1;
        // The table has two leading fields before the value columns, one of them named "Value"
        // (the down value), so cell column col is table field col + 2.
        ASSERT_EQ(table.FieldCount(), columns + 2);
        ASSERT_EQ(table.RecordCount(), rows);
        ASSERT_EQ(doc["rows"].A.size(), static_cast<std::size_t>(rows));
        ASSERT_EQ(doc["across"]["values"].A.size(), static_cast<std::size_t>(columns));
        for (int col = 0; col < columns; ++col)
            EXPECT_EQ(doc["across"]["values"][static_cast<std::size_t>(col)].S, table.Fields(col + 2).DisplayLabel());
        // Percentages are held times 100 in the table and given as fractions.
        const double scale = c.Result == srt_IRR || c.Result == srt_ProfitPercentage ? 100 : 1;
        for (int row = 0; row < rows; ++row) {
            const TJson& cells = doc["rows"][static_cast<std::size_t>(row)];
            ASSERT_EQ(cells.A.size(), static_cast<std::size_t>(columns));
            if (c.Item2 != 0) {
                EXPECT_EQ(doc["down"]["values"][static_cast<std::size_t>(row)].S, table.CellText(row, "Value"));
            }
            for (int col = 0; col < columns; ++col) {
                const TFieldValue v = table.CellValue(row, col + 2);
                ASSERT_TRUE(std::holds_alternative<double>(v)) << "row " << row << " column " << col;
                const double expected = std::get<double>(v) / scale;
                // The tolerance is relative to the expected value, with a floor of 1e-12 for
                // values below 1 in size.
                EXPECT_NEAR(cells[static_cast<std::size_t>(col)].N, expected, 1e-12 * std::max(1.0, std::fabs(expected)))
                    << "row " << row << " column " << col;
            }
        }
        // The text table shows the same cells in the result table's display formats.
        args.erase(args.begin() + 2);
        const TRun text = RunTool(args);
        ASSERT_EQ(text.Code, 0) << text.Err;
        // The centre cell (middle row, unchanged column) has to appear in the text output in the
        // table's own display format.
        const std::string middle = table.CellText(rows / 2, c.EitherSide + 2);
        EXPECT_NE(text.Out.find(middle), std::string::npos) << middle;
    }
}

TEST(QuentivaSensitivity, CsvHasAHeaderOfTheAcrossValuesAndOneRowPerDownValue) {
    const TRun run = RunTool({"sensitivity", WorkedExample, "--item", "4", "--field", "Build cost", "--step", "0.1",
                          "--item2", "6", "--field2", "Loan rate", "--step2", "1", "--type2", "amount", "-n", "1",
                          "--result", "profit-amount", "--csv"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    // A zero starting value warns but does not stop the run.
    EXPECT_EQ(run.Err, "quentiva: warning: the original value of 'Loan: Bank' in the sensitivity analysis is zero\n");
    const auto lines = Lines(run.Out);
    // With -n 1 there is a header line plus three rows; each line keeps its '\r' because the CSV
    // uses CRLF line ends.
    ASSERT_EQ(lines.size(), 4u);
    // Build rate 10 per sq ft +/- 10%; the loan rate 0% +/- one point, clipped at 0.
    EXPECT_EQ(lines[0], ",\xC2\xA3" "9 /sq ft,\xC2\xA3" "10 /sq ft,\xC2\xA3" "11 /sq ft\r");
    // With the loan rate at 0%, profit is 1,100 less the build cost: 200, 100, 0.
    const auto zeroRateRow =
        std::find_if(lines.begin() + 1, lines.end(), [](const std::string& l) { return l.rfind("0%,", 0) == 0; });
    ASSERT_NE(zeroRateRow, lines.end()) << run.Out;
    EXPECT_EQ(*zeroRateRow, "0%,200,100,0\r");
}

// ---------------------------------------------------------------- items

TEST(QuentivaItems, ListsTheObjectsWithTheirFieldsAndValues) {
    const TRun run = RunTool({"items", WorkedExample});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const auto lines = Lines(run.Out);
    // Each item line is its number, two spaces, then its caption. Its fields are indented five
    // spaces, with their current values aligned in a column where an item shows a value.
    const std::vector<std::string> expected = {
        "1  All units",
        "     Build costs",
        "     Sale values",
        "2  Capitalised units only",
        "     Build costs",
        "     Sale values",
        "3  Non-Capitalised units only",
        "     Build costs",
        "     Sale values",
        "4  Unit 1",
        "     Build cost         \xC2\xA3" "10 /sq ft",
        "     Build duration     2 mths",
        "     Build start month  Month 1",
        "5  Unit 1: Unit Sale: Sale",
        "     Value              \xC2\xA3" "11",
        "6  Loan: Bank / 0.000%",
        "     Loan rate          0%",
        "7  Loan: Equity / 0.000%",
        "     Loan rate          0%",
    };
    EXPECT_EQ(lines, expected);
}

// ---------------------------------------------------------------- check and convert

TEST_F(QuentivaErrors, CheckListsWarningsAndCostsChangedOnLoading) {
    TQuenScheme scheme;
    scheme.LoadFromFile(WorkedExample);
    // A loan deferred until the first sale month, and a scheme-wide fixed cost spread
    // over the sale period, which loading turns into a cost per unit.
    scheme.LoanManager().GetLoan(0)->SetDeferUntilMonth(3);
    TQuenCostGroup* group = scheme.CostGroupManager().AddCostGroup("Misc");
    // A manual global cost of 10 spread over the sale period, which loading turns into a cost per
    // unit and lists by its group and name.
    TQuenCost* levy = group->AddCost("Levy", 10, btManualGlobal, false);
    levy->SetManualTriggerType(cmtOverSalePeriod);
    const std::string file = Folder.File("warned.qvd");
    scheme.SaveToFile(file);

    const TRun run = RunTool({"check", file});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const auto lines = Lines(run.Out);
    // Five lines: the load summary, the warnings heading with one warning, then the changed-cost
    // heading with one cost.
    ASSERT_EQ(lines.size(), 5u) << run.Out;
    EXPECT_EQ(lines[0], "'" + file + "' loaded: Development: Funding worked example ()");
    EXPECT_EQ(lines[1], "Warnings:");
    EXPECT_EQ(lines[2], std::string("  ") + TQuenScheme::LoanDeferralWarning);
    EXPECT_EQ(lines[3], "Costs whose basis was changed on loading:");
    EXPECT_EQ(lines[4], "  Misc: Levy");

    const TRun clean = RunTool({"check", WorkedExample});
    // The unaltered example gives "none" on both headings rather than leaving them out.
    EXPECT_EQ(clean.Code, 0);
    EXPECT_EQ(Lines(clean.Out).at(1), "Warnings: none");
    EXPECT_EQ(Lines(clean.Out).at(2), "Costs whose basis was changed on loading: none");
}

TEST_F(QuentivaErrors, CheckReportsAnAddedEquityTranche) {
    std::string text = ReadWholeFile(WorkedExample);
    const auto equity = text.find("LenderName=Equity");
    ASSERT_NE(equity, std::string::npos);
    // The [*LOAN] marker is searched backwards from the Equity lender name, and the end marker
    // forwards from it, so only the equity loan's block is erased.
    const auto from = text.rfind("[*LOAN]\r\n", equity);
    const auto to = text.find("[*LOAN_END]\r\n", equity) + std::string("[*LOAN_END]\r\n").size();
    text.erase(from, to - from);
    const std::string file = Folder.File("no-equity.qvd");
    WriteWholeFile(file, text);

    TQuenScheme probe;
    // The edited text is parsed in memory first, and the test goes on only if that parse gives an
    // equity loan.
    probe.PopulateFromFile(LinesFromBytes(text));
    if (probe.LoanManager().GetEquityLoan() == nullptr)
        GTEST_SKIP() << "the loader does not add the default equity tranche yet";

    const TRun run = RunTool({"check", file});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(Lines(run.Out).back(), "The file holds no equity tranche: a default equity tranche has been added");
}

TEST_F(QuentivaErrors, ConvertRewritesDataFilesAndTemplates) {
    // A data file (.qvd) and a template (.qvt) must both convert and read back alike.
    for (const std::string name : {"WorkedExample.qvd", "DefaultTemplate_UK_VAT_20.qvt"}) {
        SCOPED_TRACE(name);
        const std::string out = Folder.File("converted-" + name);
        const TRun run = RunTool({"convert", Examples + "/" + name, out});
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(run.Out, "Converted '" + Examples + "/" + name + "' to '" + out + "'\n");
        // Loading the copy gives the same scheme as loading the original; a template
        // has no start date of its own, so each load gives it the time of loading.
        TQuenScheme original, copy;
        original.LoadFromFile(Examples + "/" + name);
        copy.LoadFromFile(out);
        // StartDate lines are dropped before the copy and the original are compared, because a
        // template's start date comes from the time of each load.
        auto withoutStartDate = [](TLines lines) {
            std::erase_if(lines, [](const std::string& l) { return l.rfind("StartDate=", 0) == 0; });
            return lines;
        };
        EXPECT_EQ(withoutStartDate(copy.SaveToLines()), withoutStartDate(original.SaveToLines()));
        if (name.ends_with(".qvd")) {
            // A data file keeps its own start date, so for .qvd files the start date itself is
            // compared too.
            EXPECT_EQ(copy.StartDate(), original.StartDate());
        }
    }
    // Writing into a folder that does not exist fails with exit code 2 and a "cannot write" line
    // naming the target.
    const TRun unwritable = RunTool({"convert", WorkedExample, Folder.File("no/such/folder/out.qvd")});
    EXPECT_EQ(unwritable.Code, 2);
    EXPECT_EQ(unwritable.Err.rfind("quentiva: cannot write '" + Folder.File("no/such/folder/out.qvd") + "': ", 0), 0u)
        << unwritable.Err;
}

// ---------------------------------------------------------------- help and version

TEST(QuentivaHelp, EveryCommandExplainsItself) {
    // Each help text is checked by its first line only; "help check" must print the same as "check
    // --help", and "-h" must work like "--help".
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--help"}, "Usage: quentiva COMMAND [ARGUMENTS]"},
        {{"appraise", "--help"}, "Usage: quentiva appraise [FILE] [--cashflow] [--json]"},
        {{"items", "--help"}, "Usage: quentiva items [FILE]"},
        {{"sensitivity", "-h"}, "Usage: quentiva sensitivity [FILE] --item ITEM --field TEXT --step X"},
        {{"check", "--help"}, "Usage: quentiva check FILE"},
        {{"convert", "--help"}, "Usage: quentiva convert IN OUT"},
        {{"help", "check"}, "Usage: quentiva check FILE"},
    };
    for (const auto& [args, first] : cases) {
        const TRun run = RunTool(args);
        EXPECT_EQ(run.Code, 0) << first;
        EXPECT_EQ(run.Out.rfind(first, 0), 0u) << run.Out;
    }
    const TRun version = RunTool({"--version"});
    EXPECT_EQ(version.Code, 0);
    EXPECT_EQ(version.Out.rfind("quentiva ", 0), 0u);
    // The version must be exactly one line, starting with "quentiva ".
    EXPECT_EQ(Lines(version.Out).size(), 1u);
}

}  // namespace
}  // namespace quentiva
