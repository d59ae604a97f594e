// quentiva compare, end to end: the worked example against a copy with a dearer build
// names that one input and bridges the profit by it; a file against itself differs in
// nothing; files of different currencies are compared with a warning; bad usage is refused.
#include <gtest/gtest.h>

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
const std::string WorkedExample = Examples + "/WorkedExample.qvd";

TEST(QuentivaCompare, NamesTheChangedBuildCostAndBridgesTheProfitByIt) {
    testing::TTempFolder folder;
    std::string text = testing::ReadWholeFile(WorkedExample);
    // The search text includes the line ending, so only a line whose value is exactly 1000 matches
    // and not one such as 10000. The 15 characters replaced are just "BuildTotal=1000", which
    // keeps the "\r\n" after it. Only the first such line in the file changes.
    const std::size_t at = text.find("BuildTotal=1000\r\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 15, "BuildTotal=1250");
    const std::string dearer = folder.File("dearer.qvd");
    testing::WriteWholeFile(dearer, text);

    // The exit code is asserted before anything else, so the JSON is parsed only after a
    // successful run.
    const TRun run = RunTool({"compare", WorkedExample, dearer, "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(run.Err.empty()) << run.Err;
    const TJson doc = ParseJson(run.Out);
    // Exactly one input may differ, because the copy changes a single line.
    ASSERT_EQ(doc["changes"].A.size(), 1u);
    EXPECT_EQ(doc["changes"][0]["object"].S, "Unit Unit 1");
    EXPECT_EQ(doc["changes"][0]["property"].S, "BuildTotal");
    EXPECT_EQ(doc["changes"][0]["a"].S, "1000");
    EXPECT_EQ(doc["changes"][0]["b"].S, "1250");

    // Worked example: profit 100 on costs of 1,000; 250 more build spend leaves -150.
    const TJson& bridge = doc["bridge"];
    EXPECT_EQ(bridge["of"].S, "ProfitAmount");
    EXPECT_NEAR(bridge["from"].N, 100, 1e-9);
    EXPECT_NEAR(bridge["to"].N, -150, 1e-9);
    double total = 0;
    // Each bridge step is checked on its own: the cptBuild step carries the whole -250, and every
    // other step carries nothing. The running total then shows that the steps add up to the move
    // from 100 to -150.
    for (const TJson& step : bridge["steps"].A) {
        total += step["amount"].N;
        EXPECT_NEAR(step["amount"].N, step["key"].S == "cptBuild" ? -250 : 0, 1e-9) << step["key"].S;
    }
    EXPECT_NEAR(total, -250, 0.005);
    // Only the ProfitAmount row is checked. If no row has that key, this loop asserts nothing.
    for (const TJson& f : doc["figures"].A)
        if (f["key"].S == "ProfitAmount") {
            EXPECT_NEAR(f["difference"].N, -250, 1e-9);
        }
}

TEST(QuentivaCompare, AFileAgainstItselfDiffersInNothing) {
    const std::string file = Examples + "/TestData.qvd";
    // A file compared with itself should give no input rows, and every figure row should show a
    // difference of 0.
    const TRun run = RunTool({"compare", file, file, "--csv"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    int figures = 0;
    std::size_t start = 0;
    // Lines are split on "\r\n". Each line, the last one included, is expected to end that way, so
    // that start then lands exactly on the end of the output.
    while (start < run.Out.size()) {
        const std::size_t end = run.Out.find("\r\n", start);
        const std::string line = run.Out.substr(start, end - start);
        start = end + 2;
        // rfind(prefix, 0) == 0 is a starts-with test. No line may begin "input,", because
        // identical files differ in no input.
        EXPECT_NE(line.rfind("input,", 0), 0u) << line;
        if (line.rfind("figure,", 0) == 0) {
            ++figures;
            // section,key,caption,a,b,difference,relative: the difference is 0.
            const std::size_t last = line.rfind(',');
            // The difference is the second-to-last column. For "figure,NPV,Net present
            // value,5,5,0,0", last is the final comma, before is the comma ahead of it, and the
            // text between them is "0".
            const std::size_t before = line.rfind(',', last - 1);
            EXPECT_EQ(line.substr(before + 1, last - before - 1), "0") << line;
        }
    }
    // More than 20 figure rows must be seen, so the zero checks cannot pass on a nearly empty
    // output.
    EXPECT_GT(figures, 20);
    // Without --json or --csv the plain text report is printed. It must say outright that no input
    // differs.
    const TRun text = RunTool({"compare", file, file});
    EXPECT_NE(text.Out.find("Inputs that differ: none"), std::string::npos);
}

TEST(QuentivaCompare, WarnsOfDifferentCurrenciesAndRefusesBadUsage) {
    // The two example schemes use different currencies. The comparison still runs: exit code 0, a
    // warning on stderr naming the first file, and the bridge on stdout.
    const TRun run = RunTool({"compare", WorkedExample, Examples + "/LeaseholdLetUnits.qvd"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Err.find("warning: '" + WorkedExample + "' is in \xC2\xA3 and"), std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find("Bridge of the profit from A to B"), std::string::npos);

    struct TCase {
        std::vector<std::string> Args;
        const char* ErrorHolds;
    };
    // Every bad usage ends with exit code 2 and a message on stderr that holds the given words,
    // and prints nothing on stdout.
    for (const TCase& c : {TCase{{"compare", WorkedExample}, "needs two scheme files"},
                           TCase{{"compare", WorkedExample, WorkedExample, "--json", "--csv"}, "choose one"},
                           TCase{{"compare", WorkedExample, Examples + "/none.qvd"}, "no such file"}}) {
        const TRun bad = RunTool(c.Args);
        EXPECT_EQ(bad.Code, 2) << c.ErrorHolds;
        EXPECT_NE(bad.Err.find(c.ErrorHolds), std::string::npos) << bad.Err;
        EXPECT_TRUE(bad.Out.empty());
    }
}

}  // namespace
}  // namespace quentiva
