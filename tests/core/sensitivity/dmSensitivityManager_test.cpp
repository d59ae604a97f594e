/*
 * Checks TSensitivityDM, which takes one or two scheme objects and fields, steps each around its
 * current value, recalculates the scheme for every combination and writes one record per
 * combination into cdSensitivity. BuildDisplayCDS then lays one chosen result out as a grid in
 * cdSensitivityDisplay, with the second field's values as rows and the first field's values as
 * columns. Every run needs SetScheme first, and BuildDisplayCDS reads the last run's records.
 * SampleScheme builds a scheme in memory and reloads it from its text, so inputs match those of a
 * saved file. RecordsOf copies a table so that sequential, parallel and cancelled runs can be
 * compared value for value.
 */
#include "sensitivity/dmSensitivityManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "scheme/QuenScheme.h"
#include "foundation/QuentivaError.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

using TRecords = std::vector<std::vector<TFieldValue>>;

// Copies every cell as its variant, so comparing two copies tells an empty cell from a number and
// needs each figure to be equal exactly.
TRecords RecordsOf(const TQuenDataTable& table) {
    TRecords out;
    for (int p = 0; p < table.RecordCount(); ++p) {
        std::vector<TFieldValue> row;
        for (int f = 0; f < table.FieldCount(); ++f) row.push_back(table.CellValue(p, f));
        out.push_back(std::move(row));
    }
    return out;
}

// The tolerance scales with the larger magnitude, but never below 1. With a = 1,000,000, b =
// 1,000,000.5 and a tolerance of 1e-9, the allowed gap is 1e-3, so the 0.5 gap fails. Near zero
// the tolerance acts as an absolute bound.
bool NearRelative(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// A scheme whose values have passed through the text form, as a file's have.
std::unique_ptr<TQuenScheme> SchemeFromLines(const TLines& lines) {
    auto scheme = std::make_unique<TQuenScheme>();
    scheme->LoadFromLines(lines);
    return scheme;
}

// The sample scheme: two units (Office, House & Flats), the sample cost groups, a debt
// loan (Barclays, 5%) and equity (6%), starting January 2024.
std::unique_ptr<TQuenScheme> SampleScheme(TResidualType type) {
    // Built in memory from the managers' test data, then passed through its saved lines, so the
    // scheme returned has been through the same text form as one read from a file.
    TQuenScheme s;
    s.SetStartDate(EncodeDate(2024, 1, 1));
    s.UnitManager().CreateTestData();
    s.CostGroupManager().CreateTestData();
    s.LoanManager().CreateTestData();
    s.SetProfitPercentage(0.15);
    s.SetSiteValue(1000000);
    s.SetResidualType(type);
    return SchemeFromLines(s.SaveToLines());
}

struct TFigures {
    double SiteValue, ProfitAmount, ProfitPercentage, IRR;
};

TFigures FiguresOf(TQuenScheme& s) {
    return {s.SiteValue(), s.ProfitAmount(), s.ProfitPercentage(), s.CalculateIRR()};
}

// std::get throws std::bad_variant_access on an empty cell, so this is only used where a figure is
// expected.
double Num(const TFieldValue& v) { return std::get<double>(v); }

class SensitivityTest : public ::testing::Test {
protected:
    // Positions follow the field order that RecordTableHasTheFieldsTypesAndFormatsOfTheRunner
    // checks.
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after

    // Field positions of cdSensitivity.
    static constexpr int cID = 0, cParamOneName = 1, cParamOneValue = 2, cParamTwoName = 3, cParamTwoValue = 4,
                         cProfitAmount = 5, cIRR = 6, cSiteValue = 7, cProfitPercentage = 8;
};

TEST_F(SensitivityTest, RecordTableHasTheFieldsTypesAndFormatsOfTheRunner) {
    TSensitivityDM dm;
    struct F {
        const char* name;
        TQuenFieldType type;
        const char* format;
    };
    const F fields[] = {
        {"ID", TQuenFieldType::ftString, ""},
        {"ParamOneName", TQuenFieldType::ftString, ""},
        {"ParamOneValue", TQuenFieldType::ftString, ""},
        {"ParamTwoName", TQuenFieldType::ftString, ""},
        {"ParamTwoValue", TQuenFieldType::ftString, ""},
        {"ProfitAmount", TQuenFieldType::ftCurrency, "###,###;(###,###);-"},
        {"IRR", TQuenFieldType::ftFloat, "#.00%"},
        {"SiteValue", TQuenFieldType::ftCurrency, "###,###;(###,###);-"},
        {"ProfitPercentage", TQuenFieldType::ftFloat, "#.00%"},
    };
    // Asserted so that the loop below never indexes past the expected list.
    ASSERT_EQ(dm.cdSensitivity.FieldCount(), static_cast<int>(std::size(fields)));
    for (int i = 0; i < dm.cdSensitivity.FieldCount(); ++i) {
        const TQuenField& f = dm.cdSensitivity.Fields(i);
        EXPECT_EQ(f.FieldName(), fields[i].name);
        EXPECT_EQ(f.DataType(), fields[i].type) << fields[i].name;
        EXPECT_EQ(f.DisplayFormat(), fields[i].format) << fields[i].name;
    }
    // The record table is open as soon as the runner is built, before any run.
    EXPECT_TRUE(dm.cdSensitivity.Active());
}

TEST_F(SensitivityTest, OneFieldWithNoValuesEitherSideGivesOneRecordAndAOneColumnTable) {
    auto scheme = SampleScheme(rtFromSiteValue);
    TQuenLoan* loan = scheme->LoanManager().GetLoan(0);
    TSensitivityDM dm;
    dm.SetScheme(scheme.get());
    dm.SetParallel(false);
    // Zero values either side leave only the loan's own 5%: one combination, and no second field.
    const TSensitivityRunResult run = dm.DoSensitivityCalc(loan, sen_LoanRate, stype_Amount, 1, 0);
    EXPECT_EQ(run.Combinations, 1);
    EXPECT_EQ(run.Recorded, 1);
    EXPECT_EQ(run.Failed, 0);
    EXPECT_FALSE(run.Cancelled);
    ASSERT_EQ(dm.cdSensitivity.RecordCount(), 1);
    EXPECT_EQ(dm.cdSensitivity.CellText(0, cParamOneName), "Loan rate");
    EXPECT_EQ(dm.cdSensitivity.CellText(0, cParamOneValue), "5%");
    EXPECT_EQ(dm.cdSensitivity.CellText(0, cParamTwoName), "");
    EXPECT_EQ(dm.cdSensitivity.CellText(0, cParamTwoValue), "");
    EXPECT_FALSE(dm.AnalysisOn2Objects());

    // The one record is the scheme's own result.
    const TFigures now = FiguresOf(*scheme);
    EXPECT_EQ(Num(dm.cdSensitivity.CellValue(0, cProfitAmount)), now.ProfitAmount);
    // Under a given site value the record keeps the 1,000,000 set in SampleScheme.
    EXPECT_EQ(Num(dm.cdSensitivity.CellValue(0, cSiteValue)), 1000000.0);
    EXPECT_EQ(Num(dm.cdSensitivity.CellValue(0, cProfitPercentage)), now.ProfitPercentage);
    EXPECT_EQ(Num(dm.cdSensitivity.CellValue(0, cIRR)), now.IRR);

    dm.BuildDisplayCDS(srt_SiteValue);
    const TQuenDataTable& t = dm.cdSensitivityDisplay;
    // ID, Value and a single value column, Field0, labelled with the one value.
    ASSERT_EQ(t.FieldCount(), 3);
    EXPECT_EQ(t.Fields(2).FieldName(), "Field0");
    EXPECT_EQ(t.Fields(2).DisplayLabel(), "5%");
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.CellText(0, "ID"), "1");
    EXPECT_EQ(t.CellText(0, "Value"), "");  // no second field
    EXPECT_EQ(t.CellText(0, "Field0"), "1,000,000");
}

TEST_F(SensitivityTest, TwoObjectsGiveRecordsInSecondFieldOuterOrderAndAFiveByFiveTable) {
    auto scheme = SampleScheme(rtFromProfit);
    TQuenUnit& office = scheme->UnitManager().GetUnit(0);
    TQuenLoan* loan = scheme->LoanManager().GetLoan(0);
    // A build rate of 120 stepped by 10, two either side, gives 100 to 140. A loan at 1% stepped
    // by one point would reach -1%.
    office.SetBuildRate(120);
    loan->SetInterestRate(0.01);
    TSensitivityDM dm;
    dm.SetScheme(scheme.get());
    dm.SetParallel(false);
    const auto run = dm.DoSensitivityCalc(&office, loan, sen_BuildCost, sen_LoanRate, stype_Amount, stype_Amount,
                                          10, 1, 2);
    EXPECT_EQ(run.Combinations, 25);
    ASSERT_EQ(dm.cdSensitivity.RecordCount(), 25);
    EXPECT_EQ(dm.NumResultsObj1(), 5);
    EXPECT_EQ(dm.NumResultsObj2(), 5);
    EXPECT_TRUE(dm.AnalysisOn2Objects());

    // "\xC2\xA3" is the UTF-8 pound sign; it is split from the digits so that the hex escape does
    // not swallow them.
    const std::vector<std::string> rates{"\xC2\xA3" "100 /sq ft", "\xC2\xA3" "110 /sq ft", "\xC2\xA3" "120 /sq ft",
                                         "\xC2\xA3" "130 /sq ft", "\xC2\xA3" "140 /sq ft"};
    // A loan at 1% stepped by one point clips at zero: 0% to 4%.
    const std::vector<std::string> loanRates{"0%", "1%", "2%", "3%", "4%"};
    // The first field varies fastest and the second is outer. Record k has rate k % 5 and loan
    // rate k / 5, so record 7 is £120 at 1%.
    for (int k = 0; k < 25; ++k) {
        EXPECT_EQ(dm.cdSensitivity.CellText(k, cParamOneName), "Build cost");
        EXPECT_EQ(dm.cdSensitivity.CellText(k, cParamOneValue), rates[static_cast<std::size_t>(k % 5)]) << k;
        EXPECT_EQ(dm.cdSensitivity.CellText(k, cParamTwoName), "Loan rate");
        EXPECT_EQ(dm.cdSensitivity.CellText(k, cParamTwoValue), loanRates[static_cast<std::size_t>(k / 5)]) << k;
    }

    struct R {
        TQuenSensitivityResultType type;
        int field;
        double scale;
        const char* format;
    };
    // Percentage results are shown times 100, so a 0.15 profit percentage is held as 15 and
    // formatted as 15.000%. Money results keep the record's value.
    const R results[] = {{srt_SiteValue, cSiteValue, 1, "###,###;(###,###);0"},
                         {srt_ProfitAmount, cProfitAmount, 1, "###,###;(###,###);0"},
                         {srt_ProfitPercentage, cProfitPercentage, 100, "0.000%;(0.000%);0.000%"},
                         {srt_IRR, cIRR, 100, "0.000%;(0.000%);0.000%"}};
    for (const auto& r : results) {
        dm.BuildDisplayCDS(r.type);
        const TQuenDataTable& t = dm.cdSensitivityDisplay;
        ASSERT_EQ(t.FieldCount(), 7);
        EXPECT_EQ(t.Fields(0).FieldName(), "ID");
        // The ID column is required, hidden and 15 wide in every layout.
        EXPECT_TRUE(t.Fields(0).Required());
        EXPECT_FALSE(t.Fields(0).Visible());
        EXPECT_EQ(t.Fields(0).Size(), 15);
        EXPECT_EQ(t.Fields(1).FieldName(), "Value");
        ASSERT_EQ(t.RecordCount(), 5);
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(t.Fields(c + 2).FieldName(), "Field" + std::to_string(c));
            EXPECT_EQ(t.Fields(c + 2).DisplayLabel(), rates[static_cast<std::size_t>(c)]);
            EXPECT_EQ(t.Fields(c + 2).DisplayFormat(), r.format);
        }
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(t.CellText(row, "ID"), std::to_string(row + 1));
            // Rows are labelled by the second field, the loan rate.
            EXPECT_EQ(t.CellText(row, "Value"), loanRates[static_cast<std::size_t>(row)]);
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ(Num(t.CellValue(row, c + 2)), Num(dm.cdSensitivity.CellValue(row * 5 + c, r.field)) * r.scale)
                    << "row " << row << " column " << c;
        }
    }
    // Under a required profit every record keeps the 15% target: shown as 15.000%.
    dm.BuildDisplayCDS(srt_ProfitPercentage);
    // Row 2, Field3 is record 13, whose profit percentage is the required 15%.
    EXPECT_EQ(dm.cdSensitivityDisplay.CellText(2, "Field3"), "15.000%");
}

TEST_F(SensitivityTest, TheSameObjectTwiceVariesItsTwoSlots) {
    auto scheme = SampleScheme(rtFromSiteValue);
    TQuenUnit& office = scheme->UnitManager().GetUnit(0);
    TSensitivityDM dm;
    dm.SetScheme(scheme.get());
    dm.SetParallel(false);
    // The same office fills both slots: build rate stepped by 5 and duration by 1 month, one
    // either side of each, giving 3 x 3 records.
    dm.DoSensitivityCalc(&office, &office, sen_BuildCost, sen_BuildDuration, stype_Amount, stype_Amount, 5, 1, 1);
    EXPECT_TRUE(dm.AnalysisOn2Objects());
    EXPECT_EQ(dm.Interface1(), &office);
    EXPECT_EQ(dm.Interface2(), &office);
    ASSERT_EQ(dm.cdSensitivity.RecordCount(), 9);
    // Office: build rate 125, duration 12 months.
    const std::vector<std::string> rates{"\xC2\xA3" "120 /sq ft", "\xC2\xA3" "125 /sq ft", "\xC2\xA3" "130 /sq ft"};
    const std::vector<std::string> durations{"11 mths", "12 mths", "13 mths"};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(dm.cdSensitivity.CellText(k, cParamOneValue), rates[static_cast<std::size_t>(k % 3)]);
        EXPECT_EQ(dm.cdSensitivity.CellText(k, cParamTwoName), "Build duration");
        EXPECT_EQ(dm.cdSensitivity.CellText(k, cParamTwoValue), durations[static_cast<std::size_t>(k / 3)]);
    }
    // Both slots are put back after the run, to the office's 125 and 12 months.
    EXPECT_EQ(office.BuildRate(), 125.0);
    EXPECT_EQ(office.BuildDurationMonths(), 12);
}

TEST_F(SensitivityTest, EachRecordEqualsAPlainRecalculationWithThoseInputsSetByHand) {
    for (TResidualType type : {rtFromProfit, rtFromSiteValue}) {
        auto scheme = SampleScheme(type);
        scheme->UnitManager().GetUnit(0).SetBuildRate(120);
        scheme->LoanManager().GetLoan(0)->SetInterestRate(0.05);
        // The text after setting 120 and 5% is the starting point for every recalculation by hand.
        const TLines before = scheme->SaveToLines();
        TSensitivityDM dm;
        dm.SetScheme(scheme.get());
        dm.SetParallel(false);
        dm.DoSensitivityCalc(&scheme->UnitManager().GetUnit(0), scheme->LoanManager().GetLoan(0), sen_BuildCost,
                             sen_LoanRate, stype_Amount, stype_Amount, 10, 1, 1);
        ASSERT_EQ(dm.cdSensitivity.RecordCount(), 9);
        const double buildRates[] = {110, 120, 130};
        const double loanRates[] = {0.04, 0.05, 0.06};
        for (int k = 0; k < 9; ++k) {
            // Each combination starts from a fresh copy, so one combination's inputs cannot leak
            // into the next.
            auto byHand = SchemeFromLines(before);
            byHand->UnitManager().GetUnit(0).SetBuildRate(buildRates[k % 3]);
            byHand->LoanManager().GetLoan(0)->SetInterestRate(loanRates[k / 3]);
            // The figures by hand are worked out with the scheme in sensitivity mode, as the run's
            // own were.
            byHand->SetIsSensitivityCalc(true);
            byHand->UpdateCalculation();
            const double site = byHand->SiteValue();
            EXPECT_TRUE(NearRelative(Num(dm.cdSensitivity.CellValue(k, cSiteValue)), site, 1e-9)) << k;
            EXPECT_TRUE(NearRelative(Num(dm.cdSensitivity.CellValue(k, cProfitAmount)), byHand->ProfitAmount(), 1e-9))
                << k;
            EXPECT_TRUE(NearRelative(Num(dm.cdSensitivity.CellValue(k, cProfitPercentage)),
                                     byHand->ProfitPercentage(), 1e-9))
                << k;
            // The IRR is that of the cashflow at this combination's own site value.
            byHand->SetIsSensitivityCalc(false);
            byHand->SetSiteValue(site);
            byHand->SetResidualType(rtFromSiteValue);
            EXPECT_TRUE(NearRelative(Num(dm.cdSensitivity.CellValue(k, cIRR)), byHand->CalculateIRR(), 1e-9)) << k;
        }
        // The combinations differ, so a record cannot pass by repeating another's figures.
        EXPECT_NE(Num(dm.cdSensitivity.CellValue(0, cProfitAmount)), Num(dm.cdSensitivity.CellValue(8, cProfitAmount)));
    }
}

TEST_F(SensitivityTest, AfterARunTheVariedInputsHoldTheirValuesAndTheSchemeIsRecalculated) {
    struct Case {
        TQuenSensitivityField field;
        TQuenSensitivityType type;
        double step;
        bool parallel;
    };
    // Build-cost and build-duration runs, each sequential and parallel, all on the house against
    // the loan rate.
    for (const Case c : {Case{sen_BuildCost, stype_Percentage, 0.1, false}, Case{sen_BuildCost, stype_Percentage, 0.1, true},
                         Case{sen_BuildDuration, stype_Amount, 2, false}, Case{sen_BuildDuration, stype_Amount, 2, true}}) {
        auto scheme = SampleScheme(rtFromSiteValue);
        TQuenUnit& house = scheme->UnitManager().GetUnit(1);
        TQuenLoan* loan = scheme->LoanManager().GetLoan(0);
        const double rate = house.BuildRate();
        const int duration = house.BuildDurationMonths();
        const double loanRate = loan->InterestRate();
        // The whole text is kept for the build-cost cases, which must leave it unchanged.
        const TLines text = scheme->SaveToLines();
        TSensitivityDM dm;
        dm.SetScheme(scheme.get());
        dm.SetParallel(c.parallel);
        dm.SetThreadCount(2);
        dm.DoSensitivityCalc(&house, loan, c.field, sen_LoanRate, c.type, stype_Amount, c.step, 1, 2);
        // LastRun reports whether the run just made actually used threads.
        EXPECT_EQ(dm.LastRun().RanInParallel, c.parallel);
        EXPECT_EQ(house.BuildRate(), rate);
        EXPECT_EQ(house.BuildDurationMonths(), duration);
        EXPECT_EQ(loan->InterestRate(), loanRate);
        // The sensitivity mode is switched off again after the run.
        EXPECT_FALSE(scheme->IsSensitivityCalc());
        // The figures are those of the restored inputs: a copy calculated afresh agrees.
        auto fresh = SchemeFromLines(scheme->SaveToLines());
        const TFigures after = FiguresOf(*scheme);
        const TFigures expected = FiguresOf(*fresh);
        EXPECT_EQ(after.ProfitAmount, expected.ProfitAmount);
        EXPECT_EQ(after.ProfitPercentage, expected.ProfitPercentage);
        EXPECT_EQ(after.IRR, expected.IRR);
        // A build-cost run leaves the whole scheme as it was, results included. (Setting a
        // duration moves a tracking sale start after the build, by the unit's own rule.)
        if (c.field == sen_BuildCost) {
            EXPECT_EQ(scheme->SaveToLines(), text) << "parallel " << c.parallel;
        }
    }
    // Under a required profit the restored scheme is solved again, to the solver's tolerance.
    auto scheme = SampleScheme(rtFromProfit);
    TSensitivityDM dm;
    dm.SetScheme(scheme.get());
    dm.DoSensitivityCalc(&scheme->UnitManager().GetUnit(1), sen_BuildCost, stype_Percentage, 0.1, 2);
    // The house's own build rate is back after stepping it by 10% either side.
    EXPECT_EQ(scheme->UnitManager().GetUnit(1).BuildRate(), 85.0);
    auto check = SchemeFromLines(scheme->SaveToLines());
    // Reloaded as a given site value, the copy reports the profit percentage that the solved site
    // value gives. It must be within 0.01% of the 15% target.
    check->SetResidualType(rtFromSiteValue);
    EXPECT_LE(std::fabs(check->ProfitPercentage() - 0.15) / 0.15, 1e-4);
}

// The example schemes, and the sample scheme both ways round.
std::vector<std::pair<std::string, TLines>> ExampleSchemes() {
    std::vector<std::pair<std::string, TLines>> out;
    out.emplace_back("sample, required profit", SampleScheme(rtFromProfit)->SaveToLines());
    out.emplace_back("sample, given site value", SampleScheme(rtFromSiteValue)->SaveToLines());
    std::vector<std::filesystem::path> files;
    // Only .qvd files in QUENTIVA_EXAMPLES_DIR are taken, and they are sorted because
    // directory_iterator gives no fixed order.
    for (const auto& entry : std::filesystem::directory_iterator(QUENTIVA_EXAMPLES_DIR))
        if (entry.path().extension() == ".qvd") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    {
        // Loading a file applies its currency to the format settings, so the current settings are
        // kept and come back when this block ends.
        const TFormatSettingsScope keep(CurrentFormatSettings());  // opening a file applies its currency
        for (const auto& file : files) {
            TQuenScheme s;
            s.LoadFromFile(file.string());
            out.emplace_back(file.filename().string(), s.SaveToLines());
        }
    }
    return out;
}

TEST_F(SensitivityTest, ParallelRunsGiveTheSequentialTablesOnTheExampleSchemes) {
    const auto examples = ExampleSchemes();
    // The two sample schemes alone would give only 2, so fewer than 3 means no example file was
    // found.
    ASSERT_GE(examples.size(), 3u) << "the example schemes are missing from " << QUENTIVA_EXAMPLES_DIR;
    for (const auto& [name, lines] : examples) {
        auto scheme = SchemeFromLines(lines);
        // Unit 0 is used below, so schemes with no units are skipped.
        if (scheme->UnitManager().NumberOfUnits() == 0) continue;
        TSensitivityObjectList objects;
        scheme->GetListOfAllObjectsSensitivityEnabled(objects);
        // The first object in the list is taken as the all-units object used for
        // sen_All_Units_Sale_Value.
        IQuenSensitivity* allUnits = objects.front().Object;
        IQuenSensitivity* unit = &scheme->UnitManager().GetUnit(0);
        IQuenSensitivity* second = objects.back().Object;  // the last loan, or the last cost
        std::vector<std::string> secondFieldTexts;
        second->GetListOfSensitivityFields(secondFieldTexts);
        ASSERT_FALSE(secondFieldTexts.empty()) << name;
        // The first field the second object offers, turned from its text back to a field.
        const TQuenSensitivityField secondField = SensitivityFieldFromText(secondFieldTexts.front());

        using TRun = std::function<TSensitivityRunResult(TSensitivityDM&)>;
        const std::vector<std::pair<const char*, TRun>> runs = {
            {"two objects",
             [&](TSensitivityDM& dm) {
                 return dm.DoSensitivityCalc(unit, second, sen_BuildCost, secondField, stype_Percentage,
                                             stype_Percentage, 0.1, 0.1, 2);
             }},
            {"one object, two fields",
             [&](TSensitivityDM& dm) {
                 return dm.DoSensitivityCalc(unit, sen_BuildCost, sen_BuildDuration, stype_Percentage, stype_Amount,
                                             0.05, 1, 2);
             }},
            {"all units, one field",
             [&](TSensitivityDM& dm) {
                 return dm.DoSensitivityCalc(allUnits, sen_All_Units_Sale_Value, stype_Percentage, 0.05, 3);
             }},
        };
        for (const auto& [what, run] : runs) {
            TSensitivityDM sequential;
            sequential.SetScheme(scheme.get());
            sequential.SetParallel(false);
            // The sequential run gives the reference table, and it must hold one record per
            // combination.
            const auto s = run(sequential);
            const TRecords expected = RecordsOf(sequential.cdSensitivity);
            ASSERT_EQ(static_cast<int>(expected.size()), s.Combinations) << name << ", " << what;
            // With 25 combinations (or 7 for the all-units run), neither 2 nor 3 threads gives an
            // even split.
            for (int threads : {2, 3}) {
                TSensitivityDM parallel;
                parallel.SetScheme(scheme.get());
                // SetParallel is left at its default here, and the run must still report that it
                // used threads.
                parallel.SetThreadCount(threads);
                const auto p = run(parallel);
                EXPECT_TRUE(p.RanInParallel) << name << ", " << what;
                EXPECT_EQ(p.Failed, s.Failed);
                EXPECT_EQ(p.FirstError, s.FirstError);
                // Compared exactly, not within a tolerance, and failures must match too.
                EXPECT_EQ(RecordsOf(parallel.cdSensitivity), expected) << name << ", " << what << ", " << threads;
            }
        }
    }
}

TEST_F(SensitivityTest, ProgressRunsFromZeroToTheNumberOfCombinations) {
    for (bool parallel : {false, true}) {
        auto scheme = SampleScheme(rtFromSiteValue);
        TSensitivityDM dm;
        dm.SetScheme(scheme.get());
        dm.SetParallel(parallel);
        dm.SetThreadCount(2);
        std::vector<std::pair<int, int>> calls;
        TSensitivityProgress progress;
        progress.OnProgress = [&calls](int maximum, int position) { calls.emplace_back(maximum, position); };
        dm.DoSensitivityCalc(&scheme->UnitManager().GetUnit(0), scheme->LoanManager().GetLoan(1), sen_BuildCost,
                             sen_LoanRate, stype_Percentage, stype_Amount, 0.1, 1, 1, progress);
        ASSERT_FALSE(calls.empty());
        // The first report is 0 of 9, before any combination, and the last is 9 of 9.
        EXPECT_EQ(calls.front(), std::make_pair(9, 0));
        EXPECT_EQ(calls.back(), std::make_pair(9, 9));
        for (std::size_t c = 1; c < calls.size(); ++c) {
            EXPECT_EQ(calls[c].first, 9);
            // Positions only rise, but a parallel run may skip some.
            EXPECT_GT(calls[c].second, calls[c - 1].second);
        }
    }
}

TEST_F(SensitivityTest, CancellingStopsRestoresAndRecalculates) {
    // Under a required profit every combination is a full solve, so a run takes a while.
    auto reference = SampleScheme(rtFromProfit);
    const TLines text = reference->SaveToLines();
    TSensitivityDM full;
    full.SetScheme(reference.get());
    full.SetParallel(false);
    // A full sequential run gives the 25 records that every cancelled run must match from its
    // start.
    full.DoSensitivityCalc(&reference->UnitManager().GetUnit(0), reference->LoanManager().GetLoan(0), sen_BuildCost,
                           sen_LoanRate, stype_Percentage, stype_Amount, 0.1, 1, 2);
    const TRecords all = RecordsOf(full.cdSensitivity);
    ASSERT_EQ(all.size(), 25u);

    struct Case {
        bool parallel;
        int stopAt;  // progress position at which Cancel is pressed; -1 before the run starts
    };
    // Stop at position 3 sequentially or 2 in parallel, or request the stop before the run starts,
    // both ways.
    for (const Case c : {Case{false, 3}, Case{true, 2}, Case{false, -1}, Case{true, -1}}) {
        auto scheme = SchemeFromLines(text);
        TQuenUnit& office = scheme->UnitManager().GetUnit(0);
        TQuenLoan* loan = scheme->LoanManager().GetLoan(0);
        TSensitivityDM dm;
        dm.SetScheme(scheme.get());
        dm.SetParallel(c.parallel);
        dm.SetThreadCount(2);
        std::stop_source cancel;
        // A token stopped before the run starts gives a cancelled run with no records.
        if (c.stopAt < 0) cancel.request_stop();
        TSensitivityProgress progress;
        progress.StopToken = cancel.get_token();
        progress.OnProgress = [&](int, int position) {
            // Parallel progress may step over a position.
            if (c.stopAt >= 0 && position >= c.stopAt) cancel.request_stop();
        };
        const auto run = dm.DoSensitivityCalc(&office, loan, sen_BuildCost, sen_LoanRate, stype_Percentage,
                                              stype_Amount, 0.1, 1, 2, progress);
        EXPECT_EQ(run.Combinations, 25);
        if (c.stopAt < 0) {
            EXPECT_TRUE(run.Cancelled);
            EXPECT_EQ(run.Recorded, 0);
        } else if (!c.parallel) {
            EXPECT_TRUE(run.Cancelled);
            // Sequentially, the stop asked for on the report of position 3 is honoured before the
            // fourth combination, so exactly 3 are recorded.
            EXPECT_EQ(run.Recorded, c.stopAt);
        } else {
            // Workers finish the calculation in hand; a run whose last combination was done
            // before the request counts as complete.
            EXPECT_EQ(run.Cancelled, run.Recorded < run.Combinations);
        }
        // What was recorded is the front of the full run, figure for figure.
        const TRecords got = RecordsOf(dm.cdSensitivity);
        // Records kept match the count the run reports, even when cancelled.
        ASSERT_EQ(static_cast<int>(got.size()), run.Recorded);
        // Cancelled records are the same as the full run's first ones, in the same order.
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], all[k]) << k;
        // Inputs restored, and the scheme solved again for them.
        EXPECT_EQ(office.BuildRate(), 125.0);
        EXPECT_EQ(loan->InterestRate(), 0.05);
        EXPECT_FALSE(scheme->IsSensitivityCalc());
        // Reloaded as a given site value to check that the restored scheme was solved again to the
        // 15% target.
        auto check = SchemeFromLines(scheme->SaveToLines());
        check->SetResidualType(rtFromSiteValue);
        EXPECT_LE(std::fabs(check->ProfitPercentage() - 0.15) / 0.15, 1e-4);
    }
}

TEST_F(SensitivityTest, AFailingCombinationGivesEmptyCellsAndTheRunGoesOn) {
    for (bool parallel : {false, true}) {
        auto scheme = SampleScheme(rtFromSiteValue);
        // A fixed scheme-wide cost at the start of the build: with the first build month at 0
        // it would fall in month 0.
        TQuenCost* demolitions = scheme->CostGroupManager().GetCostGroup(1)->GetCost(0);
        ASSERT_EQ(demolitions->CostName(), "Demolitions");
        demolitions->SetAmount(50000);
        TQuenUnit& office = scheme->UnitManager().GetUnit(0);
        ASSERT_EQ(office.BuildMonthStart(), 1);
        TSensitivityDM dm;
        dm.SetScheme(scheme.get());
        dm.SetParallel(parallel);
        dm.SetThreadCount(2);
        // BuildMonthStart stepped by 1 either side of 1 gives months 0, 1 and 2. Only month 0
        // fails, and the run goes on to the other two.
        const auto run = dm.DoSensitivityCalc(&office, sen_BuildMonthStart, stype_Amount, 1, 1);
        EXPECT_FALSE(run.Cancelled);
        EXPECT_EQ(run.Recorded, 3);
        EXPECT_EQ(run.Failed, 1);
        EXPECT_EQ(run.FirstError,
                  "The cost \"Demolitions\" falls in month 0, before the first month of the development: check the "
                  "BuildMonthStart of unit \"Office\" (0)");
        EXPECT_EQ(dm.LastRun().Failed, 1);
        ASSERT_EQ(dm.cdSensitivity.RecordCount(), 3);
        const char* const months[] = {"Month 0", "Month 1", "Month 2"};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(dm.cdSensitivity.CellText(k, cParamOneValue), months[k]);
            // All four result fields are empty for record 0 only, and numbers for records 1 and 2.
            for (int f : {cProfitAmount, cIRR, cSiteValue, cProfitPercentage})
                EXPECT_EQ(std::holds_alternative<std::monostate>(dm.cdSensitivity.CellValue(k, f)), k == 0)
                    << "record " << k << " field " << f;
        }
        dm.BuildDisplayCDS(srt_ProfitAmount);
        // The failed combination shows as an empty cell in the grid, while its neighbour shows
        // text.
        EXPECT_EQ(dm.cdSensitivityDisplay.CellText(0, "Field0"), "");
        EXPECT_NE(dm.cdSensitivityDisplay.CellText(0, "Field1"), "");
        // The office's first build month is put back to 1 after the failed combination.
        EXPECT_EQ(office.BuildMonthStart(), 1);
    }
}

// An exception thrown by the progress callback leaves the run, but only after the inputs and the
// scheme have been put back.
TEST_F(SensitivityTest, AFailedRunRestoresTheInputsBeforeTheErrorArrives) {
    for (bool parallel : {false, true}) {
        auto scheme = SampleScheme(rtFromSiteValue);
        const TLines text = scheme->SaveToLines();
        const TFigures before = FiguresOf(*scheme);
        TSensitivityDM dm;
        dm.SetScheme(scheme.get());
        dm.SetParallel(parallel);
        dm.SetThreadCount(2);
        TSensitivityProgress progress;
        // Throws on the first report at position 2 or later, in the middle of the 25 combinations.
        progress.OnProgress = [](int, int position) {
            if (position >= 2) throw std::runtime_error("progress display failed");
        };
        EXPECT_THROW(dm.DoSensitivityCalc(&scheme->UnitManager().GetUnit(0), scheme->LoanManager().GetLoan(0),
                                          sen_BuildCost, sen_LoanRate, stype_Percentage, stype_Amount, 0.1, 1, 2,
                                          progress),
                     std::runtime_error);
        // The saved text is unchanged in both modes, so the restore came before the exception
        // reached the caller.
        EXPECT_EQ(scheme->SaveToLines(), text) << "parallel " << parallel;
        EXPECT_FALSE(scheme->IsSensitivityCalc());
        EXPECT_EQ(FiguresOf(*scheme).ProfitAmount, before.ProfitAmount);
        // The record table is left in browse state rather than part-way through an edit.
        EXPECT_EQ(dm.cdSensitivity.State(), TQuenTableState::dsBrowse);
    }
}

TEST_F(SensitivityTest, BadArgumentsAreRefusedWithoutTouchingTheScheme) {
    auto scheme = SampleScheme(rtFromSiteValue);
    const TLines text = scheme->SaveToLines();
    TQuenLoan* loan = scheme->LoanManager().GetLoan(0);
    TSensitivityDM noScheme;
    // A runner with no scheme refuses a run outright.
    EXPECT_THROW(noScheme.DoSensitivityCalc(loan, sen_LoanRate, stype_Amount, 1, 1), EQuentivaError);

    TSensitivityDM dm;
    dm.SetScheme(scheme.get());
    struct Case {
        IQuenSensitivity* object;
        TQuenSensitivityField field;
        int eitherSide;
    };
    // No object, a negative count, one above MaxResultsEitherSide, and a field the loan does not
    // offer; each throws EQuentivaError and leaves the text unchanged.
    const Case cases[] = {
        {nullptr, sen_LoanRate, 1},
        {loan, sen_LoanRate, -1},
        {loan, sen_LoanRate, TSensitivityDM::MaxResultsEitherSide + 1},
        {loan, sen_BuildCost, 1},  // a field the loan does not offer
    };
    for (const auto& c : cases) {
        EXPECT_THROW(dm.DoSensitivityCalc(c.object, c.field, stype_Amount, 1, c.eitherSide), EQuentivaError);
        EXPECT_EQ(scheme->SaveToLines(), text);
    }
    // A missing second object is refused in the two-object form as well.
    EXPECT_THROW(dm.DoSensitivityCalc(loan, nullptr, sen_LoanRate, sen_LoanRate, stype_Amount, stype_Amount, 1, 1, 1),
                 EQuentivaError);
    // A negative thread count is refused by the setter itself.
    EXPECT_THROW(dm.SetThreadCount(-1), EQuentivaError);
}

TEST_F(SensitivityTest, SettingTheSchemeClosesTheResultTable) {
    auto scheme = SampleScheme(rtFromSiteValue);
    TSensitivityDM dm;
    dm.SetScheme(scheme.get());
    dm.DoSensitivityCalc(scheme->LoanManager().GetLoan(0), sen_LoanRate, stype_Amount, 1, 1);
    dm.BuildDisplayCDS(srt_IRR);
    EXPECT_TRUE(dm.cdSensitivityDisplay.Active());
    auto other = SampleScheme(rtFromProfit);
    // Setting another scheme closes the display table.
    dm.SetScheme(other.get());
    EXPECT_FALSE(dm.cdSensitivityDisplay.Active());
    EXPECT_EQ(dm.Scheme(), other.get());
    // One value either side of the loan rate gave 3 records, which SetScheme keeps.
    EXPECT_EQ(dm.cdSensitivity.RecordCount(), 3);  // the records stay until the next run
}

TEST_F(SensitivityTest, TheTimingTestRecordsTheFirstSevenBuildDurations) {
    auto scheme = SampleScheme(rtFromProfit);
    TSensitivityDM dm;
    dm.SetScheme(scheme.get());
    // DoTestSensitivity needs no object or field: it steps the office's build duration itself and
    // records 7 combinations.
    dm.DoTestSensitivity();
    const TQuenDataTable& t = dm.cdSensitivity;
    ASSERT_EQ(t.RecordCount(), 7);
    for (int k = 0; k < 7; ++k) {
        // IDs are zero-padded to three digits, from "000" to "006".
        EXPECT_EQ(t.CellText(k, cID), "00" + std::to_string(k));
        EXPECT_EQ(t.CellText(k, cParamOneName), "Build Duration Office");
        // Office builds over 12 months: 7 either side of 12 starts at 5.
        EXPECT_EQ(t.CellText(k, cParamOneValue), std::to_string(5 + k) + " mths");
        // This test keeps percentages times 100; the target profit stays 15%.
        EXPECT_NEAR(Num(t.CellValue(k, cProfitPercentage)), 15.0, 1e-9);
    }
    // The office is back to its 12 months after the timing run.
    EXPECT_EQ(scheme->UnitManager().GetUnit(0).BuildDurationMonths(), 12);
    // The elapsed time is given in seconds with exactly three decimals, such as 0.250.
    EXPECT_TRUE(std::regex_match(dm.SensitivityTimeInSeconds(), std::regex(R"(\d+\.\d{3})")))
        << dm.SensitivityTimeInSeconds();

    TQuenScheme empty;
    dm.SetScheme(&empty);
    // A scheme with no units has no office to step, so the timing run is refused.
    EXPECT_THROW(dm.DoTestSensitivity(), EQuentivaError);
}

}  // namespace
}  // namespace quentiva
