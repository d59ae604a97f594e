#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/EngineTestSupport.h"
#include "storage/SchemeText.h"

namespace quentiva {
namespace {

using namespace enginetest;

// A fresh scheme read from another's text, as a user would reopen it.
void CopyInto(const TQuenScheme& from, TQuenScheme& to) { to.LoadFromLines(from.SaveToLines()); }

TEST(ResidualSolver, ProfitFromSiteValue) {
    struct TCase {
        double Build, Value, SiteValue;
        double Profit, OnCost;
    };
    const TCase cases[] = {
        {1000, 1100, 0, 100, 0.1},
        {1000, 900, 0, -100, -0.1},
        {1000, 1300, 300, 0, 0},
        {800, 1100, 200, 100, 0.1},
        {0, 500, 0, 500, 0},  // no costs at all: no profit on cost
    };
    for (const auto& c : cases) {
        TPlainScheme t(c.Build, c.Value);
        t.S.SetSiteValue(c.SiteValue);
        t.Calculate();
        EXPECT_EQ(t.S.Cashflow().GetTotalDevelopmentCosts(), -(c.Build + c.SiteValue));
        EXPECT_EQ(t.S.ProfitAmount(), c.Profit);
        EXPECT_EQ(t.S.ProfitPercentage(), c.OnCost);
        EXPECT_EQ(t.S.SiteValue(), c.SiteValue);
    }
}

TEST(ResidualSolver, SiteValueForTheRequiredProfit) {
    struct TCase {
        double Build, Value, Target, StartSiteValue;
    };
    const TCase cases[] = {
        {1000000, 1500000, 0.15, 0}, {1000000, 1500000, 0.2, 250000}, {2000000, 2600000, 0.1, 1},
        {500000, 2500000, 0.25, 5000000}, {1000000, 1100000, 0.15, 0},  // a negative site value
    };
    for (const auto& c : cases) {
        TPlainScheme t(c.Build, c.Value);
        t.S.SetSiteValue(c.StartSiteValue);
        t.S.SetProfitPercentage(c.Target);
        t.S.UpdateCalculation();
        ASSERT_TRUE(t.S.CashflowWarnings().empty()) << c.Value;
        const double solved = t.S.SiteValue();
        const double exact = (c.Value - c.Build - c.Target * c.Build) / (1 + c.Target);
        EXPECT_LE(std::fabs((t.ProfitOnCost(solved) - c.Target) / c.Target), 0.0001) << c.Value;
        EXPECT_NEAR(solved, exact, 0.001 * std::fabs(c.Build)) << c.Value;
        EXPECT_EQ(t.S.ProfitPercentage(), c.Target);
        EXPECT_NEAR(t.S.ProfitAmount(), c.Value - c.Build - solved, 1e-6);
        // The scheme's own ledger still holds the site value the build started with.
        const double purchase = t.Period(1).GetTotalForMonth(cptInitialPurchase);
        EXPECT_EQ(purchase, -c.StartSiteValue);
    }
}

TEST(ResidualSolver, TargetOfZeroMeansFifteenPercent) {
    TPlainScheme t(1000000, 1500000);
    t.S.SetProfitPercentage(0);
    t.S.UpdateCalculation();
    EXPECT_EQ(t.S.ProfitPercentage(), 0.15);
    EXPECT_LE(std::fabs(t.ProfitOnCost(t.S.SiteValue()) / 0.15 - 1), 0.0001);
}

TEST(ResidualSolver, UnsolvableSchemeSaysSo) {
    // Nothing to sell: no site value gives a profit.
    TPlainScheme t(1000000, 0);
    t.S.SetSiteValue(400000);
    t.S.SetProfitAmount(12345);
    t.S.SetProfitPercentage(0.2);
    t.S.UpdateCalculation();
    // The site value it had stays, with the profit that leaves: 0 - 1,000,000 - 400,000.
    EXPECT_EQ(t.S.SiteValue(), 400000);
    EXPECT_EQ(t.S.ProfitAmount(), -1400000);
    EXPECT_FALSE(t.S.SiteValueSolved());
    EXPECT_EQ(t.S.ProfitPercentage(), 0.2);
    EXPECT_EQ(t.S.CashflowWarnings(), std::vector<std::string>{TQuenScheme::SiteValueNotSolvedWarning});
    EXPECT_EQ(std::string(TQuenScheme::SiteValueNotSolvedWarning),
              "The site value could not be solved for the required profit within 50 trials");
    // A scratch copy never searches.
    TPlainScheme scratch(1000000, 1500000);
    scratch.S.SetTemporaryObject(true);
    scratch.S.SetSiteValue(7);
    scratch.S.UpdateCalculation();
    EXPECT_EQ(scratch.S.SiteValue(), 7);
}

TEST(ResidualSolver, LowerBoundIsTheFirstTrialAboveTheTargetByLessThanTwo) {
    struct TCase {
        double Value;
        double Expected;
    };
    // Build 1,000,000, target 0.15. Trials -2,000,000 and -1,000,000 leave no costs.
    const TCase cases[] = {
        {1300000, -500000},   // (300,000 + 500,000) / 500,000 = 1.6
        {2500000, -125000},   // 4.0 and 2.33 are too high; 1.857 is not
        {100, 100000},        // never above the target
        {5000000, 100000},    // always too far above it
    };
    for (const auto& c : cases) {
        TPlainScheme t(1000000, c.Value);
        t.S.SetProfitPercentage(0.15);
        TQuenScheme scratch;
        scratch.SetTemporaryObject(true);
        CopyInto(t.S, scratch);
        scratch.SetResidualType(rtFromSiteValue);
        scratch.SetSiteValue(4321);
        EXPECT_EQ(t.S.FindLowerSiteValueBound(scratch), c.Expected) << c.Value;
        EXPECT_EQ(scratch.SiteValue(), 4321);
        // The independent reading of the rule on the closed form.
        double expected = 100000;
        for (double s = -2000000; s <= -1953.125; s /= 2) {
            const double excess = t.ProfitOnCost(s) - 0.15;
            if (1000000 + s > 0 && excess > 0 && excess < 2) {
                expected = s;
                break;
            }
        }
        EXPECT_EQ(expected, c.Expected);
    }
}

TEST(ResidualSolver, SensitivitySearchStartsFromAMillion) {
    // At 200,000 the profit on cost is exactly 300,000 / 1,200,000 = 0.25.
    TPlainScheme a(1000000, 1500000), b(1000000, 1500000);
    for (TPlainScheme* t : {&a, &b}) {
        t->S.SetSiteValue(200000);
        t->S.SetProfitPercentage(0.25);
    }
    b.S.SetIsSensitivityCalc(true);
    a.S.UpdateCalculation();
    b.S.UpdateCalculation();
    // Started from the answer, the first trial converges; started from 1,000,000, the
    // search ends near it, not on it.
    EXPECT_EQ(a.S.SiteValue(), 200000);
    EXPECT_NE(b.S.SiteValue(), 200000);
    EXPECT_LE(std::fabs(b.ProfitOnCost(b.S.SiteValue()) / 0.25 - 1), 0.0001);
}

// Every example file that solves for the site value: recalculated from the solved
// site value, its profit on cost is within 0.01% of the target.
TEST(ResidualSolver, SolvedSiteValueGivesTheTargetWhenRecalculated) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(QUENTIVA_EXAMPLES_DIR)) {
        const auto ext = entry.path().extension().string();
        if (ext == ".qvd" || ext == ".qvt") files.push_back(entry.path().string());
    }
    ASSERT_FALSE(files.empty());
    int solved = 0;
    for (const auto& file : files) {
        TQuenScheme scheme;
        scheme.LoadFromLines(ReadLinesFromFile(file));
        auto unsolved = [&] {
            return !scheme.CashflowWarnings().empty() &&
                   scheme.CashflowWarnings().back() == TQuenScheme::SiteValueNotSolvedWarning;
        };
        if (file.find("DefaultTemplate") != std::string::npos) {
            // The template's figures are all zero: nothing to solve.
            scheme.SetResidualType(rtFromProfit);
            EXPECT_TRUE(unsolved()) << file;
            EXPECT_EQ(scheme.SiteValue(), 0);
            EXPECT_EQ(scheme.ProfitAmount(), 0);
            continue;
        }
        // Loading calculated it: a file that solves for the site value has done so.
        if (scheme.ResidualType() != rtFromProfit) continue;
        const double used = scheme.ProfitPercentage();
        ASSERT_FALSE(unsolved()) << file;
        TQuenScheme check;
        CopyInto(scheme, check);
        check.SetResidualType(rtFromSiteValue);
        // The file text keeps 15 significant digits.
        EXPECT_NEAR(check.SiteValue(), scheme.SiteValue(), 1e-14 * std::fabs(scheme.SiteValue())) << file;
        EXPECT_LE(std::fabs((check.ProfitPercentage() - used) / used), 0.0001) << file;
        EXPECT_NEAR(check.ProfitAmount(), scheme.ProfitAmount(), 1e-9 * std::fabs(scheme.ProfitAmount())) << file;
        ++solved;
    }
    EXPECT_GE(solved, 1);
}

TEST(ResidualSolver, SampleSchemeSolvesAndCopiesOnThreadsAgree) {
    auto sample = [](TQuenScheme& s) {
        s.UnitManager().CreateTestData();
        s.CostGroupManager().CreateTestData();
        s.LoanManager().CreateTestData();
        s.SetProfitPercentage(0.15);
        s.SetResidualType(rtFromProfit);
    };
    TQuenScheme sequential;
    sample(sequential);
    ASSERT_TRUE(sequential.CashflowWarnings().empty());
    TQuenScheme check;
    CopyInto(sequential, check);
    check.SetResidualType(rtFromSiteValue);
    EXPECT_LE(std::fabs(check.ProfitPercentage() / 0.15 - 1), 0.0001);

    // Solves on two threads at once share nothing and give the sequential figures.
    const TLines text = sequential.SaveToLines();
    double results[2][2] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            TQuenScheme s;
            s.LoadFromLines(text);
            s.UpdateCalculation();
            results[i][0] = s.SiteValue();
            results[i][1] = s.ProfitAmount();
        });
    for (auto& t : threads) t.join();
    TQuenScheme reloaded;
    reloaded.LoadFromLines(text);
    reloaded.UpdateCalculation();
    for (const auto& r : results) {
        EXPECT_EQ(r[0], reloaded.SiteValue());
        EXPECT_EQ(r[1], reloaded.ProfitAmount());
    }
}

}  // namespace
}  // namespace quentiva
