// Implausible inputs, end to end: `check` and `appraise` list each one's warning (text,
// JSON and batches), and an IRR that cannot be given reads "n/a" (null in JSON) with its
// reason among the warnings. The example files give no warning and keep their IRR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenUnit.h"
#include "finance/QuenLoan.h"
#include "scheme/QuenScheme.h"
#include "support/CliTool.h"
#include "support/FormatSettingsScope.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ParseJson;
using testing::RunTool;
using testing::TJson;
using testing::TRun;

const std::string Examples = QUENTIVA_EXAMPLES_DIR;
const std::string WorkedExample = Examples + "/WorkedExample.qvd";
constexpr const char* NoOutlay =
    "The IRR is n/a: no month of the cashflow is an outlay, so nothing is put in to earn a return";

// The worked example (one unit of 100 at £10 built in months 1 and 2, sold for £1,100
// in month 3; a 70% loan "Bank"; equity) changed and written to a file.
std::string Variant(const testing::TTempFolder& folder, const std::function<void(TQuenScheme&)>& change) {
    TQuenScheme s;
    s.LoadFromFile(WorkedExample);
    change(s);
    const std::string file = folder.File("variant.qvd");
    s.SaveToFile(file);
    return file;
}

TQuenLoan& Bank(TQuenScheme& s) { return *s.LoanManager().GetLoan(0); }
TQuenUnit& Unit1(TQuenScheme& s) { return s.UnitManager().GetUnit(0); }

std::vector<std::string> Texts(const TJson& array) {
    std::vector<std::string> out;
    for (const TJson& item : array.A) out.push_back(item.S);
    return out;
}

bool Lists(const std::string& checkText, const std::string& warning) {
    return checkText.find("\n  " + warning + "\n") != std::string::npos;
}

TEST(QuentivaPlausibility, CheckAndAppraiseListEachImplausibleInput) {
    struct TCase {
        std::string Name;
        std::function<void(TQuenScheme&)> Change;
        std::string Warning;
    };
    // en_GB figures, as the command runs under the C locale.
    const TCase cases[] = {
        {"negative gross area", [](TQuenScheme& s) { Unit1(s).SetGrossArea(-500); },
         "Unit 1: the Gross Area is -500 with a Build Rate of £10.00"},
        {"negative loan rate", [](TQuenScheme& s) { Bank(s).SetInterestRate(-0.05); },
         "Bank: the Interest Rate is negative (-5%)"},
        {"debt over the whole spending", [](TQuenScheme& s) { Bank(s).SetDebtRatio(1.2); },
         "Bank: the Debt % is 120.00%, more than the spending it funds"},
        {"an area of 1e20", [](TQuenScheme& s) { Unit1(s).SetGrossArea(1e20); },
         "Unit 1: the Gross Area of 1E20 is beyond any real scheme (over 1,000,000,000,000)"},
        {"empty unit name", [](TQuenScheme& s) { Unit1(s).SetUnitNameDev(""); }, "Unit 1: the Name is empty"},
        {"a sale line of no area", [](TQuenScheme& s) { Unit1(s).UnitSalesManager().GetUnitSale(0).SetSquareArea(0); },
         "Unit 1, sale line 1: the Area is 0 with a rate of £11.00"},
        {"manual payments of 85%",
         [](TQuenScheme& s) {
             TQuenCost* marketing = s.CostGroupManager().AddCostGroup("Costs")->AddCost(
                 "Marketing", 100000, btManualGlobal, cltManual, cmtManual, cctMisc, false);
             marketing->ClearMonthPercentages();
             marketing->AddMonthPercentage(1, 0.5);
             marketing->AddMonthPercentage(2, 0.35);
         },
         "Marketing: manual payments add up to 85.00%, so £15,000.00 of £100,000.00 is never paid"},
    };
    testing::TFormatSettingsScope settings;
    for (const auto& c : cases) {
        testing::TTempFolder folder;
        const std::string file = Variant(folder, c.Change);

        const TRun check = RunTool({"check", file});
        ASSERT_EQ(check.Code, 0) << c.Name << ": " << check.Err;
        EXPECT_TRUE(Lists(check.Out, c.Warning)) << c.Name << ":\n" << check.Out;

        const TRun text = RunTool({"appraise", file});
        ASSERT_EQ(text.Code, 0) << c.Name << ": " << text.Err;
        EXPECT_TRUE(Lists(text.Out, c.Warning)) << c.Name << ":\n" << text.Out;

        const TRun json = RunTool({"appraise", file, "--json"});
        ASSERT_EQ(json.Code, 0) << c.Name << ": " << json.Err;
        const std::vector<std::string> warnings = Texts(ParseJson(json.Out)["warnings"]);
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), c.Warning), warnings.end()) << c.Name;

        // A batch gives each file its own warnings.
        const TRun batch = RunTool({"appraise", file, WorkedExample, "--json"});
        ASSERT_EQ(batch.Code, 0) << c.Name << ": " << batch.Err;
        const TJson files = ParseJson(batch.Out)["files"];
        ASSERT_EQ(files.A.size(), 2u) << c.Name;
        const std::vector<std::string> changed = Texts(files[0]["warnings"]);
        EXPECT_NE(std::find(changed.begin(), changed.end(), c.Warning), changed.end()) << c.Name;
        EXPECT_TRUE(files[1]["warnings"].A.empty()) << c.Name;
    }
}

// Built for £600 and a loan of 150% of the spending: the 150 drawn beyond the
// spending each month goes straight back to the loan, so months 1 and 2 net to 0
// and month 3 receives £1,100 less the £600 owed. Nothing is put in: no IRR.
std::string BorrowingBeyondItsSpending(const testing::TTempFolder& folder) {
    return Variant(folder, [](TQuenScheme& s) {
        Unit1(s).SetBuildTotal(600);
        Bank(s).SetDebtRatio(1.5);
    });
}

TEST(QuentivaPlausibility, AnIrrThatCannotBeGivenReadsNotAvailable) {
    testing::TFormatSettingsScope settings;
    testing::TTempFolder folder;
    const std::string file = BorrowingBeyondItsSpending(folder);
    const std::string debtWarning = "Bank: the Debt % is 150.00%, more than the spending it funds";

    const TRun text = RunTool({"appraise", file});
    ASSERT_EQ(text.Code, 0) << text.Err;
    const std::size_t irr = text.Out.find("\nIRR ");
    ASSERT_NE(irr, std::string::npos) << text.Out;
    const std::string line = text.Out.substr(irr + 1, text.Out.find('\n', irr + 1) - irr - 1);
    EXPECT_TRUE(line.ends_with(" n/a")) << line;
    EXPECT_TRUE(Lists(text.Out, debtWarning)) << text.Out;
    EXPECT_TRUE(Lists(text.Out, NoOutlay)) << text.Out;

    const TRun json = RunTool({"appraise", file, "--json"});
    ASSERT_EQ(json.Code, 0) << json.Err;
    const TJson doc = ParseJson(json.Out);
    EXPECT_EQ(doc["results"]["IRR"].Kind, TJson::Null);
    EXPECT_EQ(Texts(doc["warnings"]), (std::vector<std::string>{debtWarning, NoOutlay}));
}

// The line of the text or CSV that begins with the text; the words of a text-table row.
std::string LineStarting(const std::string& text, const std::string& start) {
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos) return {};
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(line);
    if (separator == ' ') {
        for (std::string word; in >> word;) parts.push_back(word);
    } else {
        for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    }
    return parts;
}

TEST(QuentivaPlausibility, ABatchGivesAnIrrThatCannotBeFoundAsASingleAppraisalDoes) {
    // The variant without an IRR beside the example.
    testing::TFormatSettingsScope settings;
    testing::TTempFolder folder;
    const std::string file = BorrowingBeyondItsSpending(folder);
    const std::vector<std::string> files{file, WorkedExample};

    const TRun json = RunTool({"appraise", file, WorkedExample, "--json"});
    ASSERT_EQ(json.Code, 0) << json.Err;
    const TJson rows = ParseJson(json.Out)["files"];
    ASSERT_EQ(rows.A.size(), 2u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const TJson single = ParseJson(RunTool({"appraise", files[i], "--json"}).Out);
        ASSERT_EQ(rows[i]["IRR"].Kind, single["results"]["IRR"].Kind);
        EXPECT_EQ(rows[i]["IRR"].N, single["results"]["IRR"].N);
        EXPECT_EQ(Texts(rows[i]["warnings"]), Texts(single["warnings"]));
    }
    EXPECT_EQ(rows[0]["IRR"].Kind, TJson::Null);
    EXPECT_EQ(rows[1]["IRR"].Kind, TJson::Number);
    const std::vector<std::string> warnings = Texts(rows[0]["warnings"]);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), NoOutlay), warnings.end());

    // The table: File, Site value, GDV, Development costs, Profit, On cost, On GDV, IRR,
    // NPV, Months, Warnings.
    const TRun text = RunTool({"appraise", file, WorkedExample});
    ASSERT_EQ(text.Code, 0) << text.Err;
    const std::vector<std::string> variantRow = Split(LineStarting(text.Out, file), ' ');
    const std::vector<std::string> exampleRow = Split(LineStarting(text.Out, WorkedExample), ' ');
    ASSERT_EQ(variantRow.size(), 11u) << text.Out;
    ASSERT_EQ(exampleRow.size(), 11u) << text.Out;
    EXPECT_EQ(variantRow[7], "n/a");
    EXPECT_EQ(variantRow[10], std::to_string(warnings.size()));
    EXPECT_TRUE(exampleRow[7].ends_with("%")) << exampleRow[7];

    // The CSV leaves the figure empty: File, SchemeName, Currency, SiteValue, GrossValue,
    // TotalDevelopmentCosts, ProfitAmount, ProfitPercentage, ProfitOnGDV, IRR, ...
    const TRun csv = RunTool({"appraise", file, WorkedExample, "--csv"});
    ASSERT_EQ(csv.Code, 0) << csv.Err;
    ASSERT_EQ(Split(csv.Out.substr(0, csv.Out.find('\n')), ',').at(9), "IRR");
    const std::vector<std::string> variantCsv = Split(LineStarting(csv.Out, file), ',');
    const std::vector<std::string> exampleCsv = Split(LineStarting(csv.Out, WorkedExample), ',');
    ASSERT_GT(variantCsv.size(), 10u) << csv.Out;
    ASSERT_GT(exampleCsv.size(), 10u) << csv.Out;
    EXPECT_EQ(variantCsv[9], "");
    EXPECT_EQ(std::stod(exampleCsv[9]), rows[1]["IRR"].N);
}

TEST(QuentivaPlausibility, ExamplesGiveNoWarningAndKeepTheirIrr) {
    for (const char* name : {"WorkedExample.qvd", "TestData.qvd", "LeaseholdLetUnits.qvd"}) {
        const std::string file = Examples + "/" + name;
        const TRun check = RunTool({"check", file});
        ASSERT_EQ(check.Code, 0) << name << ": " << check.Err;
        EXPECT_NE(check.Out.find("\nWarnings: none\n"), std::string::npos) << name << ":\n" << check.Out;

        const TRun json = RunTool({"appraise", file, "--json"});
        ASSERT_EQ(json.Code, 0) << name << ": " << json.Err;
        const TJson doc = ParseJson(json.Out);
        EXPECT_TRUE(doc["warnings"].A.empty()) << name;
        ASSERT_EQ(doc["results"]["IRR"].Kind, TJson::Number) << name;
        EXPECT_GT(doc["results"]["IRR"].N, 0) << name;
    }
    // The worked example's monthly cashflow of -150, -150, +400 returns about 20.78% a
    // month (its funding's worked figures).
    const TRun worked = RunTool({"appraise", WorkedExample, "--json"});
    const double annual = ParseJson(worked.Out)["results"]["IRR"].N;
    EXPECT_NEAR(std::pow(1 + annual, 1.0 / 12) - 1, 0.2078, 0.00005);
}

}  // namespace
}  // namespace quentiva
