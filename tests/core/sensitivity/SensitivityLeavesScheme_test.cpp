// A finished, failed or cancelled run leaves the scheme exactly as it was: the saved
// text, site value included to its last digit, does not change by looking at a table.
#include <gtest/gtest.h>

#include <stop_token>
#include <string>

#include "components/QuenUnitManager.h"
#include "scheme/QuenScheme.h"
#include "sensitivity/dmSensitivityManager.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeGenerator.h"

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

// Five cases, each run on a fresh reference scheme. Unit 0's build duration steps by 1 month and
// every unit's sale value steps by 5%, two either side of each: 5 x 5 = 25 combinations.
TEST(SensitivityLeavesScheme, SavedTextIsUnchangedAfterRunsUnderEitherResidualType) {
    const TFormatSettingsScope format;
    struct TCase {
        TResidualType Residual;
        bool Parallel;
        bool Cancel;
    };
    const TCase cases[] = {
        {.Residual = rtFromProfit, .Parallel = false, .Cancel = false},
        {.Residual = rtFromProfit, .Parallel = true, .Cancel = false},
        {.Residual = rtFromProfit, .Parallel = false, .Cancel = true},
        {.Residual = rtFromSiteValue, .Parallel = false, .Cancel = false},
        {.Residual = rtFromSiteValue, .Parallel = false, .Cancel = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Residual == rtFromProfit ? "from profit" : "from site value") +
                     (c.Parallel ? ", parallel" : ", one at a time") + (c.Cancel ? ", cancelled" : ""));
        auto scheme = ReferenceScheme();
        scheme->SetResidualType(c.Residual);
        // Calculated before saving, so the text compared afterwards already holds the scheme's own
        // figures.
        scheme->UpdateCalculation();
        const TLines before = scheme->SaveToLines();

        TSensitivityDM runner;
        runner.SetScheme(scheme.get());
        runner.SetParallel(c.Parallel);
        std::stop_source stop;
        TSensitivityProgress progress;
        progress.StopToken = stop.get_token();
        // Only the cancelled cases stop, when the report for position 3 arrives, so fewer than 25
        // are recorded.
        progress.OnProgress = [&](int, int position) {
            if (c.Cancel && position == 3) stop.request_stop();
        };
        TQuenUnit& unit = scheme->UnitManager().GetUnit(0);
        const TSensitivityRunResult run =
            runner.DoSensitivityCalc(&unit, &scheme->UnitManager(), sen_BuildDuration, sen_All_Units_Sale_Value,
                                     stype_Amount, stype_Percentage, 1, 0.05, 2, progress);
        EXPECT_EQ(run.Combinations, 25);
        EXPECT_EQ(run.Cancelled, c.Cancel);
        if (c.Cancel) {
            EXPECT_LT(run.Recorded, run.Combinations);
        }
        // The saved text includes the site value, so a restore that differs in the last digit
        // fails here.
        EXPECT_EQ(scheme->SaveToLines(), before);
    }
}

}  // namespace
}  // namespace quentiva
