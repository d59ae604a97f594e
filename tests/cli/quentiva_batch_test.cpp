// quentiva appraise with many files, end to end: each row equals the single-file
// appraisal of its file, rows keep the order given whatever the number of threads,
// a file that fails gets an error row without stopping the batch (exit 1 at the end),
// and a folder without scheme files is refused.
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

// The folder of example files, fixed at build time.
const std::string Examples = QUENTIVA_EXAMPLES_DIR;

// For each file, the batch row is compared with a separate single-file run, down to exact doubles.
TEST(QuentivaBatch, EachRowEqualsTheSingleFileAppraisal) {
    const std::vector<std::string> files = {Examples + "/WorkedExample.qvd", Examples + "/TestData.qvd",
                                            Examples + "/LeaseholdLetUnits.qvd"};
    std::vector<std::string> args{"appraise"};
    args.insert(args.end(), files.begin(), files.end());
    args.emplace_back("--json");
    const TRun batch = RunTool(args);
    ASSERT_EQ(batch.Code, 0) << batch.Err;
    const TJson doc = ParseJson(batch.Out);
    ASSERT_EQ(doc["files"].A.size(), files.size());
    EXPECT_EQ(doc["failed"].N, 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const TRun single = RunTool({"appraise", files[i], "--json"});
        ASSERT_EQ(single.Code, 0) << single.Err;
        const TJson one = ParseJson(single.Out);
        const TJson& row = doc["files"][i];
        EXPECT_EQ(row["source"].S, files[i]);
        // A file that succeeded carries a JSON null as its error.
        EXPECT_EQ(row["error"].Kind, TJson::Null);
        EXPECT_EQ(row["SchemeName"].S, one["SchemeName"].S);
        EXPECT_EQ(row["Currency"].S, one["Currency"].S);
        // The same doubles, digit for digit.
        for (const char* key : {"SiteValue", "ProfitAmount", "ProfitPercentage", "ProfitOnGDV", "IRR", "NPV",
                                "TotalNumberOfMonths"})
            EXPECT_EQ(row[key].N, one["results"][key].N) << key;
        for (const char* key : {"GrossValue", "TotalDevelopmentCosts"}) EXPECT_EQ(row[key].N, one["totals"][key].N) << key;
        ASSERT_EQ(row["warnings"].A.size(), one["warnings"].A.size());
        for (std::size_t w = 0; w < row["warnings"].A.size(); ++w)
            EXPECT_EQ(row["warnings"][w].S, one["warnings"][w].S);
    }
}

TEST(QuentivaBatch, AFailingFileGetsItsRowInPlaceAndTheBatchGoesOn) {
    testing::TTempFolder folder;
    const std::string broken = folder.File("broken.qvd");
    testing::WriteWholeFile(broken, "not a scheme\r\n");
    const std::string worked = Examples + "/WorkedExample.qvd";
    // The order is a good file, a broken one and a missing one, then five good files, so rows 1
    // and 4 to 8 must be identical.
    std::vector<std::string> args{"appraise", worked, broken, folder.File("missing.qvd")};
    for (int i = 0; i < 5; ++i) args.push_back(worked);
    args.emplace_back("--csv");

    // This first run uses the default number of threads.
    const TRun parallel = RunTool(args);
    // One failure sets exit code 1, yet every row is still written.
    EXPECT_EQ(parallel.Code, 1);
    std::vector<std::string> lines;
    // Splits stdout into lines on CRLF; each line, the last included, is expected to end with one.
    for (std::size_t start = 0; start < parallel.Out.size();) {
        const std::size_t end = parallel.Out.find("\r\n", start);
        lines.push_back(parallel.Out.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 9u);  // the header and eight rows
    // rfind at 0 checks that the line begins with the path and a comma.
    EXPECT_EQ(lines[1].rfind(worked + ",", 0), 0u);
    EXPECT_EQ(lines[2].rfind(broken + ",", 0), 0u);
    EXPECT_NE(lines[2].find("is not a Quentiva scheme file"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("no such file"), std::string::npos) << lines[3];
    for (std::size_t i = 4; i < lines.size(); ++i) EXPECT_EQ(lines[i], lines[1]);

    // One thread gives the same rows.
    args.emplace_back("--jobs");
    args.emplace_back("1");
    const TRun serial = RunTool(args);
    EXPECT_EQ(serial.Code, 1);
    // The serial run must match the parallel output byte for byte.
    EXPECT_EQ(serial.Out, parallel.Out);
}

TEST(QuentivaBatch, AFolderGivesItsSchemeFilesAndAnEmptyOneIsRefused) {
    testing::TTempFolder folder;
    testing::WriteWholeFile(folder.File("notes.txt"), "not a scheme");
    // A folder holding only notes.txt counts as having no scheme files. It must give exit code 2,
    // a message and empty stdout.
    const TRun empty = RunTool({"appraise", folder.Path()});
    EXPECT_EQ(empty.Code, 2);
    EXPECT_NE(empty.Err.find("holds no scheme files"), std::string::npos) << empty.Err;
    EXPECT_TRUE(empty.Out.empty());

    // b.qvd is written before a.qvd, so the rows coming out as a then b show they follow name
    // order, not the order the files were written.
    testing::WriteWholeFile(folder.File("b.qvd"), testing::ReadWholeFile(Examples + "/WorkedExample.qvd"));
    testing::WriteWholeFile(folder.File("a.qvd"), testing::ReadWholeFile(Examples + "/TestData.qvd"));
    const TRun run = RunTool({"appraise", folder.Path(), "--json"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const TJson doc = ParseJson(run.Out);
    ASSERT_EQ(doc["files"].A.size(), 2u);
    EXPECT_EQ(doc["files"][0]["source"].S, folder.File("a.qvd"));
    EXPECT_EQ(doc["files"][1]["source"].S, folder.File("b.qvd"));
}

}  // namespace
}  // namespace quentiva
