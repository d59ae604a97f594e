// A value typed wrongly and put back leaves the scheme as opening its file does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QuenManagerFixture.h"
#include "scheme/QuenScheme.h"

namespace quentiva::testing {
namespace {

class TypoRoundTripTest : public QuenManagerTest {};

// The figures a user reads: money to the cent, the IRR to a millionth of a percent.
struct TFigures {
    long long SiteValue = 0, ProfitAmount = 0, Costs = 0, IRR = 0;
    std::vector<std::string> Warnings;
};

TFigures FiguresOf(const TQuenScheme& s) {
    const auto cents = [](double amount) { return std::llround(amount * 100); };
    return {cents(s.SiteValue()), cents(s.ProfitAmount()), cents(s.Cashflow().GetTotalDevelopmentCosts()),
            std::llround(s.CalculateIRR() * 1e8), s.CashflowWarnings()};
}

TEST_F(TypoRoundTripTest, GrossAreaTypoPutBackEqualsAFreshOpen) {
    for (const char* example : {"TestData.qvd", "LeaseholdLetUnits.qvd", "WorkedExample.qvd"}) {
        SCOPED_TRACE(example);
        const std::string file = std::string(QUENTIVA_EXAMPLES_DIR) + "/" + example;
        TQuenManager& m = Start();
        Prompts.SetDefaultAnswer(TPromptAnswer::paNo);
        ASSERT_TRUE(m.LoadFile(file, false));
        // What opening the file shows, as the command-line tool calculates it.
        TQuenScheme fresh;
        fresh.LoadFromFile(file);
        fresh.CalculateAsOpened();
        const TFigures opened = FiguresOf(fresh);
        ASSERT_TRUE(opened.Warnings.empty());
        for (int i = 0; i < m.Scheme().UnitManager().NumberOfUnits(); ++i) {
            TQuenUnit& unit = m.Scheme().UnitManager().GetUnit(i);
            const double area = unit.GrossArea();
            unit.SetGrossArea(area * 100);
            m.UpdateAndBroadcast();
            unit.SetGrossArea(area);
            m.UpdateAndBroadcast();
            const TFigures after = FiguresOf(m.Scheme());
            EXPECT_EQ(after.SiteValue, opened.SiteValue) << unit.DisplayName();
            EXPECT_EQ(after.ProfitAmount, opened.ProfitAmount) << unit.DisplayName();
            EXPECT_EQ(after.Costs, opened.Costs) << unit.DisplayName();
            EXPECT_EQ(after.IRR, opened.IRR) << unit.DisplayName();
            EXPECT_EQ(after.Warnings, opened.Warnings) << unit.DisplayName();
        }
        Stop();
    }
}

}  // namespace
}  // namespace quentiva::testing
