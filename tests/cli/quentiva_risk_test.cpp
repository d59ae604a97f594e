// quentiva risk end to end: every trial written by --trials-out equals 'quentiva appraise
// --json' of a copy of the scheme with those changes set by hand; the JSON is the same on
// one thread and on two and for the same seed twice; bad input is one line, exit 2, and
// nothing run or written.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "scheme/QuenScheme.h"
#include "support/CliTool.h"
#include "support/FormatSettingsScope.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::RunTool;
using testing::TJson;
using testing::TJsonReader;
using testing::TRun;
using testing::TTempFolder;

// The examples folder comes from the build as QUENTIVA_EXAMPLES_DIR, and every test opens this one
// scheme.
const std::string TestData = std::string(QUENTIVA_EXAMPLES_DIR) + "/TestData.qvd";

// Items 4 and 6 of TestData.qvd are its two units, item 25 its first debt loan.
const std::vector<std::string> ThreeVariables = {
    "--vary", "4",  "Build cost",     "triangular(-10,0,25)%", "--vary",      "6",  "Build duration",
    "discrete(-2:0.25,0:0.5,3:0.25)", "--vary",  "25", "Loan rate", "uniform(-1,2)", "--correlate", "1", "3",
    "0.5"};

// Takes the head by value and appends the tail. This lets a fixed command prefix, a case's options
// and a trailing option be chained, as the bad-input loop does.
std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Each quote only toggles the in-quotes state and is itself dropped, so a comma inside quotes
// stays in the cell: 1,"a,b",2 gives 1 / a,b / 2. A trailing comma yields a final empty cell,
// which is how an empty error column still counts as a cell.
std::vector<std::string> CsvCells(const std::string& line) {
    // The trials file quotes only the texts of errors and descriptions, never numbers.
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(cell);
    return cells;
}

TEST(QuentivaRisk, EveryTrialEqualsAnAppraisalOfACopyWithItsChangesSetByHand) {
    const testing::TFormatSettingsScope format;
    const TTempFolder folder;
    const std::string trialsFile = folder.File("trials.csv");
    const TRun run =
        RunTool(Args({"risk", TestData, "--trials", "50", "--seed", "7", "--json", "--trials-out", trialsFile},
                     ThreeVariables));
    ASSERT_EQ(run.Code, 0) << run.Err;
    std::istringstream lines(testing::ReadWholeFile(trialsFile));
    std::string line;
    // The first line is the header; a trailing carriage return is stripped so lines ending in CR
    // LF compare the same as LF ones.
    std::getline(lines, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto header = CsvCells(line);
    // Twelve columns: the trial number, the three changes in --vary order, the six figures below,
    // and the error text last in column 11.
    ASSERT_EQ(header.size(), 12u);
    EXPECT_EQ(header[1], "Office - Build cost change");
    EXPECT_EQ(header[3], "Loan: Barclays / 5.000% - Loan rate change");
    // The results the appraisal shows, by their column in the trials file and their name there.
    const struct {
        std::size_t Column;
        const char* Appraisal;
        // Money figures must match within 0.005, while percentages and the IRR must match within
        // 1e-9.
        double Tolerance;
    } figures[] = {{4, "SiteValue", 0.005},   {5, "ProfitAmount", 0.005}, {6, "ProfitPercentage", 1e-9},
                   {7, "ProfitOnGDV", 1e-9}, {8, "IRR", 1e-9},           {9, "NPV", 0.005}};
    // Counted so the end of the test can confirm exactly 50 data rows, one per trial.
    int trials = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto cells = CsvCells(line);
        ASSERT_EQ(cells.size(), 12u) << line;
        SCOPED_TRACE("trial " + cells[0]);
        EXPECT_EQ(cells[11], "") << "no trial fails here";
        // The scheme as the command opens it, then the changes through the setters.
        TQuenScheme copy;
        copy.LoadFromFile(TestData);
        copy.CalculateAsOpened();
        // Unit 0 is the Office (item 4, as the header shows), unit 1 the second unit (item 6) and
        // loan 0 the Barclays loan (item 25).
        TQuenUnit& office = copy.UnitManager().GetUnit(0);
        TQuenUnit& houses = copy.UnitManager().GetUnit(1);
        TQuenLoan& loan = *copy.LoanManager().GetLoan(0);
        // The build cost cell is a fraction of the rate, so 0.12 on a rate of 100 gives 112. The
        // loan cell is in percentage points, so 1.5 turns a 0.05 rate into 0.065.
        const double buildCost = std::stod(cells[1]), months = std::stod(cells[2]), points = std::stod(cells[3]);
        office.SetBuildRate(office.BuildRate() + buildCost * office.BuildRate());
        // The duration change is drawn from -2, 0 or 3 months and must be whole before the cast to
        // int.
        ASSERT_EQ(months, std::round(months));
        houses.SetBuildDurationMonths(houses.BuildDurationMonths() + static_cast<int>(months));
        loan.SetInterestRate(loan.InterestRate() + points / 100);
        // The same file is overwritten on every trial; each appraisal reads it before the next
        // save.
        const std::string file = folder.File("copy.qvd");
        copy.SaveToFile(file);
        const TRun appraisal = RunTool({"appraise", file, "--json"});
        ASSERT_EQ(appraisal.Code, 0) << appraisal.Err;
        const TJson results = TJsonReader(appraisal.Out).Document()["results"];
        for (const auto& f : figures)
            EXPECT_NEAR(std::stod(cells[f.Column]), results[f.Appraisal].N, f.Tolerance) << f.Appraisal;
        ++trials;
    }
    EXPECT_EQ(trials, 50);
    // The summary is the risk run's own --json output, which reports all 50 trials done and none
    // cut short.
    const TJson summary = TJsonReader(run.Out).Document();
    EXPECT_EQ(summary["done"].N, 50);
    EXPECT_FALSE(summary["partial"].B);
}

TEST(QuentivaRisk, SameJsonOnOneThreadAndTwoAndForTheSameSeed) {
    // No --seed is given here, so the first three runs share whatever seed the command uses by
    // default.
    const auto args = Args({"risk", TestData, "--trials", "60", "--json", "--target", "profit-on-cost<15%",
                            "--target", "site-value>16000000"},
                           ThreeVariables);
    const TRun one = RunTool(Args(args, {"--jobs", "1"}));
    const TRun two = RunTool(Args(args, {"--jobs", "2"}));
    const TRun twoAgain = RunTool(Args(args, {"--jobs", "2"}));
    const TRun otherSeed = RunTool(Args(args, {"--jobs", "2", "--seed", "2"}));
    ASSERT_EQ(one.Code, 0) << one.Err;
    // The output must be byte for byte the same whether the trials run on one job or two.
    EXPECT_EQ(one.Out, two.Out);
    EXPECT_EQ(two.Out, twoAgain.Out);
    // A different seed must change the output, proving the seed actually drives the draws.
    EXPECT_NE(two.Out, otherSeed.Out);
    const TJson json = TJsonReader(one.Out).Document();
    // One tornado bar per varied variable and one entry per --target.
    EXPECT_EQ(json["tornado"]["bars"].A.size(), 3u);
    EXPECT_EQ(json["targets"].A.size(), 2u);
    // The percentiles of each result run in order.
    for (const char* result : {"site-value", "profit-amount", "irr", "npv", "peak-debt"}) {
        const TJson& r = json["results"][result];
        // Starting from the minimum, each percentile and finally the maximum must be no lower than
        // the one before; equal values are allowed.
        double last = r["min"].N;
        for (const char* p : {"p5", "p10", "p25", "p50", "p75", "p90", "p95", "max"}) {
            EXPECT_LE(last, r[p].N) << result << " " << p;
            last = r[p].N;
        }
    }
}

TEST(QuentivaRisk, SettingsFileRunsAsTheSameOptionsDo) {
    const TTempFolder folder;
    // The settings file is named after the scheme with .risk.json added.
    const std::string settings = folder.File("TestData.qvd.risk.json");
    // Correlations name variables by their 1-based position in the variables list, as --correlate
    // does.
    testing::WriteWholeFile(settings, R"json({"version": 1, "trials": 40, "seed": 3, "result": "profit-amount",
      "variables": [{"item": "Office", "number": 4, "field": "Build cost", "change": "triangular(-10,0,20)%"},
                    {"item": "Loan: Barclays / 5.000%", "number": 25, "field": "Loan rate", "change": "uniform(-1,2)"}],
      "correlations": [{"first": 1, "second": 2, "rho": 0.4}],
      "targets": ["profit-on-cost<15%"]})json");
    const TRun fromFile = RunTool({"risk", TestData, "--settings", settings, "--json"});
    const TRun fromOptions =
        RunTool({"risk", TestData, "--vary", "4", "Build cost", "triangular(-10,0,20)%", "--vary", "25", "Loan rate",
                 "uniform(-1,2)", "--correlate", "1", "2", "0.4", "--target", "profit-on-cost<15%", "--trials", "40",
                 "--seed", "3", "--result", "profit-amount", "--json"});
    ASSERT_EQ(fromFile.Code, 0) << fromFile.Err;
    // The file and the equivalent options must give identical JSON.
    EXPECT_EQ(fromFile.Out, fromOptions.Out);
    // The command line's count wins over the file's.
    const TRun fewer = RunTool({"risk", TestData, "--settings", settings, "--json", "--trials", "10"});
    EXPECT_EQ(TJsonReader(fewer.Out).Document()["done"].N, 10);

    std::string text = testing::ReadWholeFile(settings);
    // Replaces "Office" with its quotes (8 characters) by "Annexe". Item number 4 is kept, so the
    // name no longer matches any item and the variable is dropped with an error.
    text.replace(text.find("\"Office\""), 8, "\"Annexe\"");
    testing::WriteWholeFile(settings, text);
    // Run without --json; the failure must still be exit 2 with one line on stderr.
    const TRun dropped = RunTool({"risk", TestData, "--settings", settings});
    EXPECT_EQ(dropped.Code, 2);
    EXPECT_EQ(dropped.Out, "");
    EXPECT_EQ(dropped.Err, "quentiva: the risk settings '" + settings +
                               "': variable 1 (Annexe - Build cost) was dropped: the scheme has no item \"Annexe\"\n");
}

TEST(QuentivaRisk, BadInputIsOneLineAndNothingRuns) {
    const TTempFolder folder;
    const std::string out = folder.File("never.csv");
    // Each case pairs options with the exact message after "quentiva: ". In the non-factorisable
    // case the pairs give correlations 0.95, 0.85 and 0 for variables 1 and 3. The determinant is
    // 1 - 0.9025 - 0.7225 = -0.625, so the matrix is not positive definite. The discrete case's
    // probabilities add to 0.5 + 0.4 = 0.9.
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"--vary", "4", "Build cost", "triangular(5,0,10)%"},
         "variable 1 (Office - Build cost): the minimum 5 is above the most likely 0"},
        {{"--vary", "4", "Build cost", "normal(0,-2)%"},
         "variable 1 (Office - Build cost): the standard deviation -2 is negative"},
        {{"--vary", "25", "Loan rate", "discrete(0:0.5,1:0.4)"},
         "variable 1 (Loan: Barclays / 5.000% - Loan rate): the probabilities add to 0.9, not 1"},
        {{"--vary", "99", "Build cost", "uniform(0,1)"},
         "unknown item '99' for --vary 1: the items are numbered 1 to 26 (see 'quentiva items')"},
        {{"--vary", "4", "Colour", "uniform(0,1)"},
         "unknown field 'Colour' for --vary 1; item 4 offers: Build cost, Build duration, Build start month, "
         "Valuation yield"},
        {{"--vary", "4", "Build cost", "uniform(0,1)%", "--vary", "25", "Loan rate", "uniform(0,1)", "--correlate",
          "1", "2", "1.5"},
         "the correlation of variable 1 (Office - Build cost) and variable 2 (Loan: Barclays / 5.000% - Loan rate) "
         "is 1.5: it must be from -1 to 1"},
        {{"--vary", "4", "Build cost", "uniform(0,1)%", "--vary", "6", "Build cost", "uniform(0,1)%", "--vary", "25",
          "Loan rate", "uniform(0,1)", "--correlate", "1", "2", "0.95", "--correlate", "2", "3", "0.85"},
         "the correlations cannot be factorised (the matrix is not positive definite): the pair most at fault is "
         "variable 1 (Office - Build cost) and variable 2 (House & Flats - Build cost) (0.95)"},
        {{"--vary", "4", "Build cost", "uniform(0,1)%", "--trials", "0"},
         "the number of trials '0' must be a whole number from 1 to 10000000"},
        {{"--vary", "4", "Build cost", "uniform(0,1)%", "--trials", "10000001"},
         "the number of trials '10000001' must be a whole number from 1 to 10000000"},
        {{"--vary", "4", "Build cost"}, "the option '--vary' takes ITEM FIELD DISTRIBUTION (see 'quentiva risk --help')"},
        {{"--vary", "4", "Build cost", "uniform(0,1)%", "--target", "irr=5%"},
         "the target 'irr=5%' is not RESULT<VALUE or RESULT>VALUE (such as profit-on-cost<15%)"},
        {{"--trials", "10"}, "give at least one '--vary ITEM FIELD DISTRIBUTION' (see 'quentiva risk --help')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        // --trials-out is appended to every case so the check that follows can confirm no trials
        // file content was written on failure.
        const TRun run = RunTool(Args(Args({"risk", TestData}, c.Args), {"--trials-out", out}));
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Out, "");
        // The whole message is a single line ending in one newline, with nothing on stdout.
        EXPECT_EQ(run.Err, "quentiva: " + c.Message + "\n");
        EXPECT_EQ(testing::ReadWholeFile(out), "") << "nothing written";
    }
}

}  // namespace
}  // namespace quentiva
