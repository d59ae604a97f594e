// The calculation an opened scheme gets: the ledger ends up built with the site value
// the residual step solved, which the load's own calculation alone does not give.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/EngineTestSupport.h"

namespace quentiva {
namespace {

using namespace enginetest;

TEST(OpenedCalculation, LedgerHoldsTheSolvedSiteValue) {
    struct TCase {
        double Build, Value, Target, StartSiteValue;
    };
    const TCase cases[] = {
        {1000000, 1500000, 0.15, 0},
        {1000000, 1500000, 0.2, 250000},
        {500000, 2500000, 0.25, 5000000},
        {1000000, 1100000, 0.15, 0},  // a negative site value
    };
    for (const auto& c : cases) {
        TPlainScheme t(c.Build, c.Value);
        t.S.SetSiteValue(c.StartSiteValue);
        t.S.SetProfitPercentage(c.Target);
        // What a load ends with: the site value is solved, the ledger still holds the old one.
        t.S.UpdateCalculation();
        ASSERT_EQ(t.Period(1).GetTotalForMonth(cptInitialPurchase), -c.StartSiteValue) << c.Value;

        t.S.CalculateAsOpened();
        ASSERT_TRUE(t.S.CashflowWarnings().empty()) << c.Value;
        const double solved = t.S.SiteValue();
        EXPECT_LE(std::fabs((t.ProfitOnCost(solved) - c.Target) / c.Target), 0.0001) << c.Value;
        EXPECT_EQ(t.Period(1).GetTotalForMonth(cptInitialPurchase), -solved) << c.Value;
        EXPECT_NEAR(t.S.Cashflow().GetTotalDevelopmentCosts(), -(c.Build + solved), 1e-6) << c.Value;
        EXPECT_NEAR(t.S.ProfitAmount(), c.Value - c.Build - solved, 1e-6) << c.Value;
    }
}

TEST(OpenedCalculation, AGivenSiteValueGivesTheProfitItLeaves) {
    // (value - build - site) and that over (build + site), worked by hand.
    struct TCase {
        double Build, Value, SiteValue, Profit, OnCost;
    };
    const TCase cases[] = {{1000, 1100, 0, 100, 0.1}, {800, 1100, 200, 100, 0.1}, {1000, 1300, 300, 0, 0}};
    for (const auto& c : cases) {
        TPlainScheme t(c.Build, c.Value);
        t.S.SetResidualType(rtFromSiteValue);
        t.S.SetSiteValue(c.SiteValue);
        t.S.CalculateAsOpened();
        EXPECT_EQ(t.S.SiteValue(), c.SiteValue);
        EXPECT_EQ(t.S.ProfitAmount(), c.Profit);
        EXPECT_EQ(t.S.ProfitPercentage(), c.OnCost);
        EXPECT_EQ(t.S.Cashflow().GetTotalDevelopmentCosts(), -(c.Build + c.SiteValue));
    }
}

TEST(OpenedCalculation, OpeningAgainChangesNoFigure) {
    TPlainScheme t(1000000, 1500000);
    t.S.SetProfitPercentage(0.15);
    t.S.UpdateCalculation();
    t.S.CalculateAsOpened();
    const double siteValue = t.S.SiteValue();
    const double costs = t.S.Cashflow().GetTotalDevelopmentCosts();
    t.S.CalculateAsOpened();
    // The search starts at the solved value and accepts it at once.
    EXPECT_EQ(t.S.SiteValue(), siteValue);
    EXPECT_EQ(t.S.Cashflow().GetTotalDevelopmentCosts(), costs);
}

}  // namespace
}  // namespace quentiva
