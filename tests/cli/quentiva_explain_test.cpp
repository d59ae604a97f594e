// quentiva explain, end to end: every figure it lists explains to the number that
// 'appraise --json' prints for it, its parts adding up; unknown names and bad months
// are refused with the nearest names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/CliTool.h"

namespace quentiva {
namespace {

using testing::ParseJson;
using testing::RunTool;
using testing::TJson;
using testing::TRun;

const std::string Examples = QUENTIVA_EXAMPLES_DIR;

// Adds the "amount" of each direct child under "parts". It does not descend into the children's
// own parts.
double SumOfParts(const TJson& node) {
    double total = 0;
    for (const TJson& part : node["parts"].A) total += part["amount"].N;
    return total;
}

// Every node whose parts should add up does, to the cent.
void ExpectPartsAddUp(const TJson& node, const std::string& where) {
    // The node's member names are scanned, so only nodes that carry a "parts" key are checked and
    // descended into. A leaf with no parts ends the recursion.
    for (std::size_t i = 0; i < node.Names.size(); ++i) {
        if (node.Names[i] != "parts") continue;
        // Only nodes flagged partsAddUp are held to the sum, to half a cent. Nodes without the
        // flag are still descended into, so flagged nodes deeper down are checked.
        if (node["partsAddUp"].B) {
            EXPECT_NEAR(SumOfParts(node), node["amount"].N, 0.005) << where;
        }
        // The trace grows with each caption, so a failure names the path down the tree, for
        // example "TestData.qvd cptBuild / " followed by the captions on the way.
        for (const TJson& part : node["parts"].A) ExpectPartsAddUp(part, where + " / " + part["caption"].S);
    }
}

TEST(QuentivaExplain, ExplainsTheAppraisalsFiguresToTheCent) {
    // Both schemes go through the same checks. The expected values are taken from appraise --json
    // on the same file, not written into the test.
    for (const char* name : {"WorkedExample.qvd", "TestData.qvd"}) {
        const std::string file = Examples + "/" + name;
        const TRun appraise = RunTool({"appraise", file, "--json"});
        ASSERT_EQ(appraise.Code, 0) << appraise.Err;
        const TJson doc = ParseJson(appraise.Out);
        // Figures by JSON key, as the appraisal prints them.
        struct TFigure {
            const char* Key;
            double Value;
        };
        const std::vector<TFigure> figures = {
            {"SiteValue", doc["results"]["SiteValue"].N},
            {"ProfitAmount", doc["results"]["ProfitAmount"].N},
            {"NPV", doc["results"]["NPV"].N},
            {"DCF", doc["results"]["DCF"].N},
            {"IRR", doc["results"]["IRR"].N},
            {"GrossValue", doc["totals"]["GrossValue"].N},
            {"NetValue", doc["totals"]["NetValue"].N},
            {"TotalDevelopmentCosts", doc["totals"]["TotalDevelopmentCosts"].N},
            {"FinanceCosts", doc["totals"]["FinanceCosts"].N},
            {"cptBuild", doc["totals"]["cptBuild"].N},
            {"cptSaleProceeds", doc["totals"]["cptSaleProceeds"].N},
        };
        for (const TFigure& f : figures) {
            const TRun run = RunTool({"explain", file, f.Key, "--json"});
            ASSERT_EQ(run.Code, 0) << name << ' ' << f.Key << ": " << run.Err;
            const TJson e = ParseJson(run.Out);
            // Small values such as an IRR of 0.12 must match to 1e-9, and amounts of money to half
            // a cent. For example, a site value of 1,000,000 may differ by 0.004.
            EXPECT_NEAR(e["value"].N, f.Value, std::fabs(f.Value) < 10 ? 1e-9 : 0.005) << name << ' ' << f.Key;
            ExpectPartsAddUp(e["tree"], std::string(name) + ' ' + f.Key);
        }
    }
}

TEST(QuentivaExplain, ALedgerTotalOfOneMonthIsThatMonthsColumn) {
    const std::string file = Examples + "/TestData.qvd";
    // The exit code of this appraisal is not checked. A failed run would show up in the ASSERT
    // below.
    const TJson doc = ParseJson(RunTool({"appraise", file, "--json"}).Out);
    // The first month that pays debt interest.
    std::size_t index = 0;
    while (index < doc["months"].A.size() && doc["months"][index]["cptDebtInterest"].N == 0) ++index;
    ASSERT_LT(index, doc["months"].A.size());
    const TJson& month = doc["months"][index];
    const std::string number = std::to_string(index + 1);
    const TRun run = RunTool({"explain", file, "Debt interest", "--month", number, "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const TJson e = ParseJson(run.Out);
    EXPECT_EQ(e["month"].N, static_cast<double>(index + 1));
    EXPECT_NEAR(e["value"].N, month["cptDebtInterest"].N, 0.005);
    // For a single month, the tree's top-level parts must add up to that month's column in the
    // appraisal.
    EXPECT_NEAR(SumOfParts(e["tree"]), month["cptDebtInterest"].N, 0.005);
    ASSERT_FALSE(e["tree"]["parts"].A.empty());
    // The tree has two levels, groups and then entries, and every entry must be dated in the
    // requested month.
    for (const TJson& group : e["tree"]["parts"].A)
        for (const TJson& entry : group["parts"].A) EXPECT_EQ(entry["month"].N, static_cast<double>(index + 1));
}

TEST(QuentivaExplain, TheSolvedSiteValuesSearchEndsInTheSiteValue) {
    const std::string file = Examples + "/TestData.qvd";
    const TJson doc = ParseJson(RunTool({"appraise", file, "--json"}).Out);
    // The site value is searched for only when the scheme solves it from the profit. The assertion
    // stops the test on any other scheme.
    ASSERT_EQ(doc["ResidualType"].S, "rtFromProfit");
    const TRun run = RunTool({"explain", file, "site value", "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const TJson e = ParseJson(run.Out);
    EXPECT_EQ(e["kind"].S, "search");
    // Only the last search is checked. It must have converged, and its final trial must equal the
    // reported site value exactly.
    const TJson& last = e["searches"].A.back();
    EXPECT_TRUE(last["Converged"].B);
    EXPECT_EQ(last["trials"].A.back()["SiteValue"].N, doc["results"]["SiteValue"].N);
}

TEST(QuentivaExplain, RefusesUnknownNamesAndMonthsWithTheNearestNames) {
    const std::string file = Examples + "/WorkedExample.qvd";
    struct TCase {
        std::vector<std::string> Args;
        const char* ErrorHolds;
    };
    // The first case ends in ", " because more of the nearest names follow. Month 0 and month 99
    // fail for different reasons, and IRR is refused because it is not a ledger total. Each case
    // exits with code 2 and prints nothing on stdout.
    for (const TCase& c : {
             TCase{{"explain", file, "finanse costs"}, "unknown figure 'finanse costs'; the nearest: FinanceCosts (Finance costs), "},
             TCase{{"explain", file, "cptBuild", "--month", "99"}, "month 99 is outside the cashflow"},
             TCase{{"explain", file, "cptBuild", "--month", "0"}, "takes a month number"},
             TCase{{"explain", file, "IRR", "--month", "1"}, "is not a ledger total"},
             TCase{{"explain"}, "needs the FIGURE"},
         }) {
        const TRun run = RunTool(c.Args);
        EXPECT_EQ(run.Code, 2) << c.ErrorHolds;
        EXPECT_NE(run.Err.find(c.ErrorHolds), std::string::npos) << run.Err;
        EXPECT_TRUE(run.Out.empty());
    }
}

}  // namespace
}  // namespace quentiva
