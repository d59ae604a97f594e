// The lender block of appraise --json held to arithmetic on the same output's months,
// written out here; a scheme without a debt loan gives its debt figures as null; and
// solve and breakeven, end to end: an answer the appraisal confirms, and bad input
// refused with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/CliTool.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ParseJson;
using testing::RunTool;
using testing::TJson;
using testing::TRun;

const std::string Examples = QUENTIVA_EXAMPLES_DIR;

// sign picks which values are added: 0 adds all, positive adds only values above 0, negative adds
// only values below 0. For 5, -3 and 2 that gives 4, 7 and -3.
double Sum(const TJson& months, const char* key, int sign = 0) {
    double total = 0;
    for (const auto& m : months.A) {
        const double v = m[key].N;
        if (sign == 0 || (sign > 0 && v > 0) || (sign < 0 && v < 0)) total += v;
    }
    return total;
}

// The monthly rate at which the series discounts to nothing, month 1 undiscounted,
// by bisection between -0.99 and 2 (the series here change sign once).
double MonthlyIrr(const std::vector<double>& series) {
    const auto npv = [&series](double r) {
        double total = 0;
        for (std::size_t k = 0; k < series.size(); ++k) total += series[k] / std::pow(1 + r, static_cast<double>(k));
        return total;
    };
    double lo = -0.99, hi = 2;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        // If the value at mid has the same sign as at lo, the root lies above mid, so lo moves up.
        // Otherwise hi moves down.
        if ((npv(mid) > 0) == (npv(lo) > 0)) lo = mid;
        else hi = mid;
    }
    return (lo + hi) / 2;
}

TEST(QuentivaLender, MetricsFollowFromTheMonths) {
    for (const char* name : {"TestData.qvd", "WorkedExample.qvd", "LeaseholdLetUnits.qvd"}) {
        SCOPED_TRACE(name);
        const TRun run = RunTool({"appraise", Examples + "/" + name, "--json"});
        ASSERT_EQ(run.Code, 0) << run.Err;
        const TJson doc = ParseJson(run.Out);
        const TJson& months = doc["months"];
        const TJson& lender = doc["lender"];
        const TJson& results = doc["results"];
        const TJson& totals = doc["totals"];

        // The peaks start at 0, so a scheme that never borrows gives a peak of 0 in month 0. The
        // strict > keeps the first month of a tied peak.
        double peakDebt = 0, peakEquity = 0;
        int peakDebtMonth = 0, lastOwed = 0;
        double dayOne = NAN;
        std::vector<double> geared, ungeared;
        for (const auto& m : months.A) {
            const double debt = m["TotalLoanBalance"].N;
            if (debt > peakDebt) peakDebt = debt, peakDebtMonth = static_cast<int>(m["Month"].N);
            peakEquity = std::max(peakEquity, m["TotalEquityBalance"].N);
            // The last month owing at least half a cent. The debt counts as repaid in the month
            // after it.
            if (std::fabs(debt) >= 0.005) lastOwed = static_cast<int>(m["Month"].N);
            // The balance in the month dated on the purchase date. It stays NaN if no month has
            // that date, and then the DOUBLE_EQ below fails.
            if (m["Date"].S == results["PurchaseDate"].S) dayOne = debt;
            geared.push_back(m["cptAll"].N);
            // Ungeared flows are the total flows less debt principal, debt interest and equity
            // interest.
            ungeared.push_back(m["cptAll"].N - m["cptDebtPrincipal"].N - m["cptDebtInterest"].N -
                               m["cptEquityInterest"].N);
        }
        // Costs are negated, and interest below too, so these become positive and the ratios come
        // out positive.
        const double costs = -totals["TotalDevelopmentCosts"].N;
        const double equityIn = Sum(months, "cptEquityPrincipal", 1);
        const double equityOut = -Sum(months, "cptEquityPrincipal", -1);
        const double interest = -Sum(months, "cptDebtInterest") - Sum(months, "cptEquityInterest");

        EXPECT_TRUE(lender["HasDebt"].B);
        EXPECT_DOUBLE_EQ(lender["PeakDebt"].N, peakDebt);
        EXPECT_EQ(lender["PeakDebtMonth"].N, peakDebtMonth);
        EXPECT_DOUBLE_EQ(lender["PeakEquity"].N, peakEquity);
        EXPECT_DOUBLE_EQ(lender["DayOneDebt"].N, dayOne);
        // The site-value share is checked only for a positive site value, so the test never
        // divides by zero or by a negative value.
        if (results["SiteValue"].N > 0) {
            EXPECT_NEAR(lender["DayOneDebtShareOfSite"].N, dayOne / results["SiteValue"].N, 1e-12);
        }
        EXPECT_NEAR(lender["LoanToCost"].N, peakDebt / costs, 1e-12);
        EXPECT_NEAR(lender["LoanToGDV"].N, peakDebt / totals["GrossValue"].N, 1e-12);
        EXPECT_NEAR(lender["TotalInterest"].N, interest, 1e-6);
        EXPECT_NEAR(lender["TotalInterest"].N, -totals["FinanceCosts"].N, 1e-6);
        EXPECT_NEAR(lender["InterestShareOfCosts"].N, interest / costs, 1e-12);
        EXPECT_NEAR(lender["EquityIn"].N, equityIn, 1e-6);
        EXPECT_NEAR(lender["EquityOut"].N, equityOut, 1e-6);
        EXPECT_NEAR(lender["EquityMultiple"].N, equityOut / equityIn, 1e-12);
        EXPECT_NEAR(lender["ReturnOnPeakEquity"].N, results["ProfitAmount"].N / peakEquity, 1e-12);
        EXPECT_EQ(lender["DebtRepaidMonth"].N, lastOwed + 1);
        // The geared IRR is the appraisal's own IRR. The ungeared one is the monthly rate from
        // MonthlyIrr made yearly: 0.01 a month gives 1.01^12 - 1, about 0.1268.
        EXPECT_NEAR(lender["GearedIRR"].N, results["IRR"].N, 1e-9);
        EXPECT_NEAR(lender["UngearedIRR"].N, std::pow(1 + MonthlyIrr(ungeared), 12) - 1, 1e-6);
    }
}

TEST(QuentivaLender, NoDebtLoanGivesNoDebtFigures) {
    testing::TTempFolder folder;
    std::string text = testing::ReadWholeFile(Examples + "/WorkedExample.qvd");
    // The first loan section is the bank's; the equity tranche stays.
    const std::size_t from = text.find("[*LOAN]\r\n");
    const std::size_t to = text.find("[*LOAN_END]\r\n", from);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(text.find("LenderName=Bank", from), std::string::npos);
    text.erase(from, to + 13 - from);
    const std::string file = folder.File("equity-only.qvd");
    testing::WriteWholeFile(file, text);

    const TRun run = RunTool({"appraise", file, "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const TJson lender = ParseJson(run.Out)["lender"];
    EXPECT_FALSE(lender["HasDebt"].B);
    // With no debt loan, each debt figure must be null rather than 0, and the repaid note says
    // why.
    for (const char* key : {"PeakDebt", "PeakDebtMonth", "DayOneDebt", "DayOneDebtShareOfSite", "LoanToCost",
                            "LoanToGDV", "DebtInterest", "DebtRepaidMonth"})
        EXPECT_EQ(lender[key].Kind, TJson::Null) << key;
    EXPECT_EQ(lender["DebtRepaidNote"].S, "no debt");
    // The equity tranche is still there, so the equity peak stays positive.
    EXPECT_GT(lender["PeakEquity"].N, 0);
}

TEST(QuentivaSolve, AnswerIsConfirmedAndTrialsListed) {
    // Unit 1's build cost is solved for a profit on cost of 20%. The answer must be confirmed
    // within the tolerance the output reports.
    const TRun run = RunTool({"solve", Examples + "/WorkedExample.qvd", "--item", "Unit 1", "--field", "Build cost",
                              "--target", "profit-on-cost=20%", "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const TJson doc = ParseJson(run.Out);
    ASSERT_TRUE(doc["reached"].B) << doc["message"].S;
    EXPECT_EQ(doc["result"].S, "ProfitPercentage");
    EXPECT_DOUBLE_EQ(doc["target"].N, 0.2);
    EXPECT_NEAR(doc["at"]["ProfitPercentage"].N, 0.2, doc["tolerance"].N);
    // change is exactly value minus currentValue. The trials start at the current value and end at
    // the answer.
    EXPECT_DOUBLE_EQ(doc["change"].N, doc["value"].N - doc["currentValue"].N);
    ASSERT_GE(doc["trials"].A.size(), 2u);
    EXPECT_EQ(doc["trials"][0]["value"].N, doc["currentValue"].N);
    EXPECT_EQ(doc["trials"].A.back()["value"].N, doc["value"].N);
}

TEST(QuentivaSolve, BadInputIsRefused) {
    const std::string testData = Examples + "/TestData.qvd";
    struct TCase {
        std::vector<std::string> Args;
        std::string Message;
    };
    // Each case must exit with code 2, print exactly this message on stderr and print nothing on
    // stdout. Messages are matched whole, the final newline included.
    const TCase cases[] = {
        {{"solve", testData, "--item", "Office", "--field", "Build cost", "--target", "margin=5"},
         "quentiva: unknown result 'margin' for --target; the results are site-value, profit, profit-on-cost, "
         "profit-on-gdv, irr, npv\n"},
        {{"solve", testData, "--item", "Office", "--field", "Build cost", "--target", "site-value=lots"},
         "quentiva: the target of site-value 'lots' is not a number\n"},
        {{"solve", testData, "--item", "Office", "--field", "Build cost", "--target", "site-value=5%"},
         "quentiva: the target of site-value '5%' has a per cent sign, but it is an amount of money\n"},
        {{"solve", testData, "--item", "Office", "--field", "Build cost", "--target", "15000000"},
         "quentiva: the option '--target' takes RESULT=VALUE (for example profit-on-cost=20%), not '15000000'\n"},
        {{"solve", testData, "--item", "Shop", "--field", "Build cost", "--target", "site-value=1"},
         "quentiva: unknown item 'Shop' for --item (see 'quentiva items')\n"},
        {{"solve", testData, "--item", "Office", "--field", "Colour", "--target", "site-value=1"},
         "quentiva: unknown field 'Colour' for --field; item 4 offers: Build cost, Build duration, Build start "
         "month, Valuation yield\n"},
        // The site value is solved for the required profit: no input moves the profit on cost.
        {{"solve", testData, "--item", "Office", "--field", "Sales duration", "--target", "profit-on-cost=20%"},
         "quentiva: Changing Office's Sales duration does not change the profit on cost\n"},
        {{"solve", testData, "--item", "Office", "--field", "Build cost"},
         "quentiva: the option '--target' is required (see 'quentiva solve --help')\n"},
        {{"breakeven", testData, "--target", "irr=5%"},
         "quentiva: the option '--target' of breakeven takes a profit on cost, not 'irr'\n"},
        {{"breakeven", testData, "--item", "Office"},
         "quentiva: the options '--item' and '--field' go together (see 'quentiva breakeven --help')\n"},
    };
    for (const auto& c : cases) {
        const TRun run = RunTool(c.Args);
        EXPECT_EQ(run.Code, 2) << c.Message;
        EXPECT_EQ(run.Err, c.Message);
        EXPECT_TRUE(run.Out.empty()) << run.Out;
    }
}

TEST(QuentivaBreakeven, JsonRowsAndCsvAgree) {
    const std::string file = Examples + "/WorkedExample.qvd";
    // breakeven takes a bare percentage as its target, where solve takes RESULT=VALUE.
    const TRun json = RunTool({"breakeven", file, "--target", "20%", "--json"});
    ASSERT_EQ(json.Code, 0) << json.Err;
    const TJson doc = ParseJson(json.Out);
    EXPECT_DOUBLE_EQ(doc["TargetProfitOnCost"].N, 0.2);
    // All units' sale values and build costs, the bank's rate, Unit 1's build and sales durations.
    ASSERT_EQ(doc["rows"].A.size(), 5u);
    const TJson& sales = doc["rows"][0];
    EXPECT_EQ(sales["field"].S, "Sale values");
    ASSERT_TRUE(sales["nilProfit"]["reached"].B);
    EXPECT_NEAR(sales["nilProfit"]["at"]["ProfitAmount"].N, 0, 1.0);
    EXPECT_NEAR(sales["targetProfitOnCost"]["at"]["ProfitPercentage"].N, 0.2, 1e-6);
    // Profit £100 on a value of £1,100: sale values can fall by about 100/1100.
    EXPECT_NEAR(sales["nilProfit"]["value"].N, -100.0 / 1100, 0.01);

    const TRun csv = RunTool({"breakeven", file, "--target", "20%", "--csv"});
    ASSERT_EQ(csv.Code, 0) << csv.Err;
    // rfind(prefix, 0) == 0 checks that the CSV starts with this header.
    EXPECT_EQ(csv.Out.rfind("Item,Field,Unit,CurrentValue,Error,NilProfitReached,", 0), 0u) << csv.Out;
    // The first row: item, field, unit, current value, error, then the nil-profit columns.
    const std::size_t start = csv.Out.find('\n') + 1;
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = start; i < csv.Out.size() && csv.Out[i] != '\n'; ++i) {
        if (csv.Out[i] == ',') cells.push_back(cell), cell.clear();
        else cell += csv.Out[i];
    }
    cells.push_back(cell);
    ASSERT_GE(cells.size(), 7u) << csv.Out;
    EXPECT_EQ(cells[0], "All units");
    EXPECT_EQ(cells[1], "Sale values");
    EXPECT_EQ(cells[5], "true");
    // The nil-profit value printed in the CSV must parse back to exactly the JSON's value.
    EXPECT_DOUBLE_EQ(std::stod(cells[6]), sales["nilProfit"]["value"].N);
}

}  // namespace
}  // namespace quentiva
