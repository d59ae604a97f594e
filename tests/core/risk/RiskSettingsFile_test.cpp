// The risk settings file: written and read back to the same settings; a hand-written
// file with plain numbers read; a variable whose item the scheme no longer has dropped
// with a line naming it (its correlations with it); text that is no such file refused.
#include "risk/RiskSettingsFile.h"

#include <gtest/gtest.h>

#include <string>

#include "components/QuenUnit.h"
#include "finance/QuenLoan.h"
#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"
#include "storage/SchemeText.h"
#include "RiskTestItems.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::ItemOf;

// Builds three variables on items found by kind (unit 1, the first loan, unit 0), each with a
// different distribution, plus two correlations and two targets. Every Name is left empty so the
// read-back test can show that reading fills it in.
TRiskSettings Sample(TQuenScheme& scheme) {
    TRiskSettings s;
    s.Trials = 2500;
    s.Seed = 77;
    s.TornadoResult = rr_NPV;
    s.Variables = {{.Item = ItemOf<TQuenUnit>(scheme, 1),
                    .Field = sen_BuildCost,
                    .Type = stype_Percentage,
                    .Distribution = TRiskDistribution::Pert(-0.1, 0.025, 0.3),
                    .Name = ""},
                   {.Item = ItemOf<TQuenLoan>(scheme),
                    .Field = sen_LoanRate,
                    .Type = stype_Amount,
                    .Distribution = TRiskDistribution::TruncatedNormal(0.5, 1, -1, 3),
                    .Name = ""},
                   {.Item = ItemOf<TQuenUnit>(scheme, 0),
                    .Field = sen_BuildDuration,
                    .Type = stype_Amount,
                    .Distribution = TRiskDistribution::Discrete({-1, 0, 2}, {0.25, 0.5, 0.25}),
                    .Name = ""}};
    // Correlations name variables by their position from 0 in Variables, so {0, 1, 0.4} ties unit
    // 1's build cost to the loan rate. The hand-written JSON in the tests below counts from 1
    // instead.
    s.Correlations = {{0, 1, 0.4}, {2, 0, -0.25}};
    s.Targets = {{.Result = rr_ProfitOnCost, .Below = true, .Value = 0.15},
                 {.Result = rr_SiteValue, .Below = false, .Value = 15000000}};
    return s;
}

TEST(RiskSettingsFile, WrittenAndReadBackToTheSameSettings) {
    const testing::TFormatSettingsScope format;
    TQuenScheme scheme;
    scheme.LoadFromLines(ReadLinesFromFile(ExampleFile("TestData.qvd")));
    const TRiskSettings written = Sample(scheme);
    const testing::TTempFolder folder;
    // The settings file name is the scheme file name with ".risk.json" added, placed in the
    // temporary folder.
    const std::string file = folder.File(RiskSettingsFileName("TestData.qvd"));
    EXPECT_EQ(file, folder.File("TestData.qvd.risk.json"));
    WriteRiskSettingsFile(file, scheme, written);
    // Dropped stays empty because every item and field of the sample exists in TestData.qvd.
    const TRiskSettingsRead read = RiskSettingsFromJson(scheme, ReadRiskSettingsFile(file));
    EXPECT_TRUE(read.Dropped.empty());
    const TRiskSettings& s = read.Settings;
    EXPECT_EQ(s.Trials, 2500);
    EXPECT_EQ(s.Seed, 77u);
    EXPECT_EQ(s.TornadoResult, rr_NPV);
    ASSERT_EQ(s.Variables.size(), 3u);
    for (std::size_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(s.Variables[v].Item, written.Variables[v].Item);
        EXPECT_EQ(s.Variables[v].Field, written.Variables[v].Field);
        EXPECT_EQ(s.Variables[v].Type, written.Variables[v].Type);
        // Distributions are compared through their text, which holds every parameter of the
        // distribution.
        EXPECT_EQ(s.Variables[v].Distribution.Text(), written.Variables[v].Distribution.Text());
    }
    // The empty name written for variable 1 comes back built from its position counted from 1, the
    // item's name and the field's caption.
    EXPECT_EQ(s.Variables[0].Name, "variable 1 (House & Flats - Build cost)");
    ASSERT_EQ(s.Correlations.size(), 2u);
    EXPECT_EQ(s.Correlations[1].First, 2);
    EXPECT_EQ(s.Correlations[1].Second, 0);
    EXPECT_EQ(s.Correlations[1].Rho, -0.25);
    ASSERT_EQ(s.Targets.size(), 2u);
    // A fraction result reads as a percentage, so 0.15 with Below gives "<15%". The site value is
    // shown as a plain amount after ">".
    EXPECT_EQ(RiskTargetText(s.Targets[0]), "profit-on-cost<15%");
    EXPECT_EQ(RiskTargetText(s.Targets[1]), "site-value>15000000");
    // The settings as read must pass the scheme check unchanged.
    EXPECT_NO_THROW(CheckRiskSettings(scheme, s));
}

TEST(RiskSettingsFile, AVariableTheSchemeNoLongerHasIsDroppedWithALine) {
    const testing::TFormatSettingsScope format;
    TQuenScheme scheme;
    scheme.LoadFromLines(ReadLinesFromFile(ExampleFile("TestData.qvd")));
    // Written by hand, numbers plain; the first item has since been renamed away.
    const std::string text = R"json({"version": 1, "trials": 300, "seed": 5, "result": "irr",
        "variables": [
          {"item": "Warehouse", "number": 4, "field": "Build cost", "change": "uniform(-5,5)%"},
          {"item": "Office", "number": 4, "field": "Build cost", "change": "triangular(-10,0,20)%"},
          {"item": "Office", "number": 4, "field": "Loan rate", "change": "uniform(0,1)"}],
        "correlations": [{"first": 1, "second": 2, "rho": 0.3}],
        "targets": ["irr<12.5%"]})json";
    // A trailing "%" divides a distribution's numbers by 100, so triangular(-10,0,20)% becomes
    // triangular(-0.1,0,0.2), and "irr<12.5%" becomes 0.125. The correlation names variables 1 and
    // 2 of the file; variable 1 is dropped, so the correlation goes with it.
    const TRiskSettingsRead read = RiskSettingsFromJson(scheme, text);
    ASSERT_EQ(read.Dropped.size(), 2u);
    EXPECT_EQ(read.Dropped[0],
              "variable 1 (Warehouse - Build cost) was dropped: the scheme has no item \"Warehouse\"");
    EXPECT_EQ(read.Dropped[1],
              "variable 3 (Office - Loan rate) was dropped: the item does not offer the field \"Loan rate\"");
    ASSERT_EQ(read.Settings.Variables.size(), 1u);
    // The one variable kept, Office, is the first unit the scheme's risk items hold.
    EXPECT_EQ(read.Settings.Variables[0].Item, ItemOf<TQuenUnit>(scheme, 0));
    EXPECT_EQ(read.Settings.Variables[0].Distribution.Text(), "triangular(-0.1,0,0.2)");
    EXPECT_TRUE(read.Settings.Correlations.empty()) << "its correlation goes with the dropped variable";
    EXPECT_EQ(read.Settings.Trials, 300);
    EXPECT_EQ(read.Settings.TornadoResult, rr_IRR);
    ASSERT_EQ(read.Settings.Targets.size(), 1u);
    EXPECT_DOUBLE_EQ(read.Settings.Targets[0].Value, 0.125);
}

TEST(RiskSettingsFile, TextThatIsNoSettingsFileIsRefused) {
    const testing::TFormatSettingsScope format;
    TQuenScheme scheme;
    scheme.LoadFromLines(ReadLinesFromFile(ExampleFile("TestData.qvd")));
    // The head holds every required field, so each case that uses it fails only on the part it
    // adds.
    const std::string head = R"json({"version": 1, "trials": 10, "seed": 1, "result": "irr", )json";
    const struct {
        std::string Text;
        std::string Message;
    } cases[] = {
        {"{\"version\": 1,", "the risk settings are not JSON: line 1: "},
        {R"json({"version": 2})json", "the risk settings are of version 2, not 1"},
        {R"json({"version": 1, "seed": 1, "result": "irr"})json", "the risk settings lack \"trials\""},
        {R"json({"version": 1, "trials": 2.5, "seed": 1, "result": "irr"})json",
         "the risk settings' \"trials\" is not a whole number: 2.5"},
        {R"json({"version": 1, "trials": 10, "seed": 1, "result": "luck"})json",
         "the risk settings' \"result\" names no result: luck"},
        {head + R"json("variables": [{"item": "Office", "number": 4, "field": "Build cost", "change": "uniform(5,1)%"}]})json",
         "variable 1 (Office - Build cost): the minimum 5 is above the maximum 1"},
        {head + R"json("variables": [{"item": "Office", "number": 4, "field": "Build cost"}]})json",
         "the risk settings lack \"change\" of variable 1"},
        {head + R"json("correlations": [{"first": 1, "second": 3, "rho": 0.5}]})json",
         "correlation 1 of the risk settings names a variable the file does not hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            RiskSettingsFromJson(scheme, c.Text);
            // Reached only when the text was accepted without an error.
            ADD_FAILURE() << "accepted";
        } catch (const EQuentivaError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.Message.size()), c.Message);
        }
    }
}

}  // namespace
}  // namespace quentiva
