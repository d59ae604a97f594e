// Signs in the printed reports: a negative net present value keeps its sign, shown in
// brackets as every negative money figure of the reports is.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/CliTool.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::RunTool;
using testing::TRun;

const std::string WorkedExample = std::string(QUENTIVA_EXAMPLES_DIR) + "/WorkedExample.qvd";

// The texts of the cells right after each cell reading `caption`.
std::vector<std::string> CellsAfter(const std::string& html, const std::string& caption) {
    std::vector<std::string> cells;
    for (std::size_t at = html.find(caption + "</TD>"); at != std::string::npos;
         at = html.find(caption + "</TD>", at + 1)) {
        const std::size_t open = html.find('>', html.find("<TD", at) + 1);
        cells.push_back(html.substr(open + 1, html.find("</TD>", open) - open - 1));
    }
    return cells;
}

TEST(ReportSigns, ANegativeNetPresentValueIsBracketed) {
    struct TCase {
        std::string SaleRate;
        std::string Npv;
    };
    // The worked example (build 500 in months 1 and 2, 70% debt, 100 of area sold in
    // month 3) sold at 5 and at 11 a unit of area: its monthly cashflow is -150, -150,
    // then the sale less the 700 owed, discounted at 8% a year.
    const double m = std::pow(1.08, 0.083333333) - 1;
    auto npv = [m](double sale) {
        return -150 / (1 + m) - 150 / std::pow(1 + m, 2) + (sale - 700) / std::pow(1 + m, 3);
    };
    const TCase cases[] = {
        {"5", "(" + std::to_string(std::lround(-npv(500))) + ")"},
        {"11", std::to_string(std::lround(npv(1100)))},
    };
    EXPECT_EQ(cases[0].Npv, "(493)");
    for (const auto& c : cases) {
        testing::TTempFolder folder;
        std::string text = testing::ReadWholeFile(WorkedExample);
        const std::size_t at = text.find("\r\nRate=11\r\n");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 11, "\r\nRate=" + c.SaleRate + "\r\n");
        const std::string scheme = folder.File("scheme.qvd");
        testing::WriteWholeFile(scheme, text);
        const std::string html = folder.File("summary.html");
        const TRun run = RunTool({"report", scheme, "summary", "--html", html, "--date", "2024-03-05", "--dcf"});
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(CellsAfter(testing::ReadWholeFile(html), "NPV:"), std::vector<std::string>{c.Npv}) << c.SaleRate;
    }
}

}  // namespace
}  // namespace quentiva
