// Sensitivity runs whose values or combinations cannot be what the table says: runs
// refused before they start, and combinations that count as failed.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "components/QuenUnitManager.h"
#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"
#include "sensitivity/dmSensitivityManager.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::TFormatSettingsScope;

TEST(SensitivityFailures, AnAggregateRunBelowMinusOneHundredPercentIsRefusedBeforeAnythingChanges) {
    const TFormatSettingsScope format;
    TQuenScheme scheme;
    scheme.LoadFromLines(ReadLinesFromFile(ExampleFile("TestData.qvd")));
    // The saved text before any run; each case, refused or run, must leave it unchanged, so a
    // refusal comes before any unit takes a candidate value and a run puts every unit back.
    const TLines before = scheme.SaveToLines();
    TSensitivityDM runner;
    runner.SetScheme(&scheme);
    // Compared in full against what(), so any change to the wording of the refusal fails every
    // refused case.
    const std::string refusal =
        "The step and the number of values take the values below -100%: use a smaller step or fewer values";
    struct TCase {
        TQuenSensitivityField Field;
        double Step;
        int EitherSide;
        bool Refused;
    };
    // The lowest value is minus Step times EitherSide: 0.5 x 8 gives -400% and 0.3 x 4 gives
    // -120%, both refused. 0.25 x 4 stops at -100% exactly and runs. A negative step of -0.5 x 3
    // is refused as well.
    const TCase cases[] = {
        {.Field = sen_All_Units_BuildCost, .Step = 0.5, .EitherSide = 8, .Refused = true},  // down to -400%
        {.Field = sen_All_Units_Sale_Value, .Step = 0.3, .EitherSide = 4, .Refused = true},  // -120%
        {.Field = sen_All_Units_BuildCost, .Step = -0.5, .EitherSide = 3, .Refused = true},  // a negative step too
        {.Field = sen_All_Units_BuildCost, .Step = 0.25, .EitherSide = 4, .Refused = false},  // -100% exactly
    };
    // One runner serves every case, so a refused case must not leave state that changes the next
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Step) + " x " + std::to_string(c.EitherSide));
        if (c.Refused) {
            // ADD_FAILURE records a failure without leaving the test, so the later cases still run
            // if this call returns. An exception of another type than EQuentivaError is not caught
            // here and ends the test.
            try {
                runner.DoSensitivityCalc(&scheme.UnitManager(), c.Field, stype_Percentage, c.Step, c.EitherSide);
                ADD_FAILURE() << "ran";
            } catch (const EQuentivaError& e) {
                EXPECT_EQ(std::string(e.what()), refusal);
            }
        } else {
            const TSensitivityRunResult run =
                runner.DoSensitivityCalc(&scheme.UnitManager(), c.Field, stype_Percentage, c.Step, c.EitherSide);
            // Four steps either side plus the value as it is: 2 x 4 + 1 = 9 combinations.
            EXPECT_EQ(run.Recorded, 9);
            // The display has ID and Value before the value columns, so column 2 is the lowest
            // step, labelled -100%.
            runner.BuildDisplayCDS(srt_SiteValue);
            EXPECT_EQ(runner.cdSensitivityDisplay.Fields(2).DisplayLabel(), "-100%");
        }
        // No unit was left with a candidate value.
        EXPECT_EQ(scheme.SaveToLines(), before);
    }
    // Two aggregates against each other: refused on either axis.
    EXPECT_THROW(runner.DoSensitivityCalc(&scheme.UnitManager(), &scheme.UnitManager(), sen_All_Units_BuildCost,
                                          sen_All_Units_Sale_Value, stype_Percentage, stype_Percentage, 0.1, 0.5, 3),
                 EQuentivaError);
    // Checked once more after the two-aggregate refusal, which throws on the second axis's range.
    EXPECT_EQ(scheme.SaveToLines(), before);
}

// A step of 1.0 with one value either side gives -100%, 0% and +100% of every unit's sale value:
// three combinations, of which only -100% fails.
TEST(SensitivityFailures, ACombinationWhoseSiteValueWasNotFoundIsAFailedCombination) {
    const TFormatSettingsScope format;
    for (bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel" : "one after another");
        TQuenScheme scheme;
        scheme.LoadFromLines(ReadLinesFromFile(ExampleFile("TestData.qvd")));
        // The failure comes from solving for the site value, so the file must still be a
        // required-profit scheme.
        ASSERT_EQ(scheme.ResidualType(), rtFromProfit);
        TSensitivityDM runner;
        runner.SetScheme(&scheme);
        runner.SetParallel(parallel);
        // At -100% nothing is sold, so no site value gives the required profit.
        const TSensitivityRunResult run =
            runner.DoSensitivityCalc(&scheme.UnitManager(), sen_All_Units_Sale_Value, stype_Percentage, 1.0, 1);
        // A failed combination still counts as recorded: 3 recorded, 1 of them failed.
        EXPECT_EQ(run.Recorded, 3);
        EXPECT_EQ(run.Failed, 1);
        EXPECT_EQ(run.FirstError, TQuenScheme::SiteValueNotSolvedWarning);
        runner.BuildDisplayCDS(srt_SiteValue);
        // With one field the display has a single row, and one value column per combination.
        ASSERT_EQ(runner.cdSensitivityDisplay.RecordCount(), 1);
        // The failed combination is an empty cell, never a site value of 0.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(runner.cdSensitivityDisplay.CellValue(0, 2)));
        // Columns 3 and 4 are 0% and +100%, which solve and hold numbers.
        EXPECT_TRUE(std::holds_alternative<double>(runner.cdSensitivityDisplay.CellValue(0, 3)));
        EXPECT_TRUE(std::holds_alternative<double>(runner.cdSensitivityDisplay.CellValue(0, 4)));
    }
}

// The office's BuildMonthStart steps by 1 either side, giving months 0, 1 and 2. The sale values
// step by 100% either side. That gives 3 x 3 = 9 combinations, five of which fail: the three in
// month 0 and the two other cells in the -100% row.
TEST(SensitivityFailures, EachFailedCombinationKeepsItsOwnMessage) {
    const TFormatSettingsScope format;
    const std::string monthZero =
        "The cost \"Demolitions\" falls in month 0, before the first month of the development: check the "
        "BuildMonthStart of unit \"Office\" (0)";
    const std::string notSolved = TQuenScheme::SiteValueNotSolvedWarning;
    // Across: the office's first build month 0, 1, 2; down: every unit's sale values at
    // -100%, as they are and +100%. Month 0 puts the demolitions before the development;
    // with nothing sold no site value gives the required profit.
    struct TCell {
        int Row, Column;
        const std::string* Error;  // nullptr: calculated
    };
    // Column 0 fails for every row with the month-0 message, which shows it takes precedence over
    // the site-value failure in cell (0, 0).
    const TCell cells[] = {
        {.Row = 0, .Column = 0, .Error = &monthZero}, {.Row = 0, .Column = 1, .Error = &notSolved},
        {.Row = 0, .Column = 2, .Error = &notSolved}, {.Row = 1, .Column = 0, .Error = &monthZero},
        {.Row = 1, .Column = 1, .Error = nullptr},    {.Row = 1, .Column = 2, .Error = nullptr},
        {.Row = 2, .Column = 0, .Error = &monthZero}, {.Row = 2, .Column = 1, .Error = nullptr},
        {.Row = 2, .Column = 2, .Error = nullptr},
    };
    for (bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel" : "one after another");
        TQuenScheme scheme;
        scheme.LoadFromLines(ReadLinesFromFile(ExampleFile("TestData.qvd")));
        ASSERT_EQ(scheme.ResidualType(), rtFromProfit);
        // The expected message names unit "Office", so unit 0 must be it.
        TQuenUnit& office = scheme.UnitManager().GetUnit(0);
        ASSERT_EQ(office.UnitNameDev(), "Office");
        TSensitivityDM runner;
        runner.SetScheme(&scheme);
        runner.SetParallel(parallel);
        runner.SetThreadCount(2);
        const TSensitivityRunResult run =
            runner.DoSensitivityCalc(&office, &scheme.UnitManager(), sen_BuildMonthStart, sen_All_Units_Sale_Value,
                                     stype_Amount, stype_Percentage, 1, 1.0, 1);
        // Failed combinations are recorded too, so all 9 are recorded.
        ASSERT_EQ(run.Recorded, 9);
        EXPECT_EQ(run.Failed, 5);
        // Even in parallel the first error expected is the one of record 0, month 0 at -100%.
        EXPECT_EQ(run.FirstError, monthZero);
        // Two reasons, each held once.
        EXPECT_EQ(run.Errors, (std::vector<std::string>{monthZero, notSolved}));
        runner.BuildDisplayCDS(srt_ProfitAmount);
        for (const TCell& c : cells) {
            SCOPED_TRACE("row " + std::to_string(c.Row) + ", column " + std::to_string(c.Column));
            // A calculated cell gives an empty string, so the expected value comes from the
            // table's null pointer.
            EXPECT_EQ(runner.CombinationError(c.Row, c.Column), c.Error ? *c.Error : std::string());
            // Display columns are shifted by 2 for ID and Value, so combination column c sits at c
            // + 2.
            const bool empty = std::holds_alternative<std::monostate>(
                runner.cdSensitivityDisplay.CellValue(c.Row, c.Column + 2));
            EXPECT_EQ(empty, c.Error != nullptr);
        }
        // Outside the table there is no message.
        EXPECT_EQ(runner.CombinationError(3, 0), "");
        EXPECT_EQ(runner.CombinationError(0, 3), "");
        EXPECT_EQ(runner.CombinationError(-1, 0), "");
    }
}

}  // namespace
}  // namespace quentiva
