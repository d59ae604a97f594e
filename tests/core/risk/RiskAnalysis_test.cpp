// Risk runs of TestData.qvd: every trial and every tornado point equals an appraisal of
// a saved copy of the scheme with those inputs set by hand through the objects' own
// setters and opened as the command opens a file; the figures do not depend on the
// number of workers; a linear case's percentiles are the analytic ones; failed trials
// are counted with their reason; a cancelled run leaves the scheme alone; bad settings
// are refused naming the variable.
#include "risk/RiskAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/QuentivaError.h"
#include "ledger/QuenCashflow.h"
#include "reports/dmQuenReporter.h"
#include "scheme/QuenScheme.h"
#include "support/AppraisedScheme.h"
#include "RiskTestItems.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::ItemOf;
using testing::TFormatSettingsScope;
using testing::TTempFolder;

// TestData.qvd as the command opens it, under the residual type asked for.
std::unique_ptr<TQuenScheme> OpenTestData(TResidualType type) {
    auto scheme = testing::OpenScheme(ExampleFile("TestData.qvd"));
    if (scheme->ResidualType() != type) {
        scheme->SetResidualType(type);
        scheme->CalculateAsOpened();
    }
    return scheme;
}

// The figures of a scheme file opened the way 'quentiva appraise --json' opens and reads
// it: the report dataset's figures, the peak debt from the opened scheme's ledger.
TRiskFigures AppraiseFile(const std::string& file) {
    const auto scheme = testing::OpenScheme(file);
    TdmdQuenReporter reporter;
    reporter.SetScheme(scheme.get(), TdmdQuenReporter::rdScheme);
    const TQuenDataTable& t = reporter.cdScheme;
    TRiskFigures f{};
    f[rr_SiteValue] = t.FieldByName("SiteValue").AsFloat();
    f[rr_ProfitAmount] = t.FieldByName("ProfitAmount").AsFloat();
    f[rr_ProfitOnCost] = t.FieldByName("ProfitPercentage").AsFloat() / 100;
    f[rr_ProfitOnGDV] = t.FieldByName("ProfitGDV").AsFloat() / 100;
    f[rr_IRR] = t.FieldByName("IRR").AsFloat() / 100;
    f[rr_NPV] = t.FieldByName("NPVValue").AsFloat();
    double peak = 0;
    const TQuenCashflow& ledger = scheme->Cashflow();
    for (int m = 1; m <= ledger.NumberOfPaymentCollections(); ++m)
        peak = std::max(peak, ledger.GetPaymentCollectionForMonth(m)->TotalLoanBalance());
    f[rr_PeakDebt] = peak;
    return f;
}

// A copy of the scheme with the changes set by hand through the objects' setters
// (build cost by a percentage of the rate, build duration in months, the loan rate in
// percentage points), saved and appraised.
TRiskFigures AppraiseByHand(const TLines& schemeText, const TRiskSettings& settings,
                            const std::vector<double>& changes, const TTempFolder& folder) {
    TQuenScheme copy;
    copy.LoadFromLines(schemeText);
    const auto objects = RiskObjects(copy);
    for (std::size_t v = 0; v < settings.Variables.size(); ++v) {
        const TRiskVariable& variable = settings.Variables[v];
        IQuenSensitivity* object = objects[static_cast<std::size_t>(variable.Item)];
        const double x = changes[v];
        if (auto* unit = dynamic_cast<TQuenUnit*>(object); unit && variable.Field == sen_BuildCost) {
            EXPECT_EQ(variable.Type, stype_Percentage);
            unit->SetBuildRate(unit->BuildRate() + x * unit->BuildRate());
        } else if (unit && variable.Field == sen_BuildDuration) {
            EXPECT_EQ(x, std::round(x)) << "whole months only here";
            unit->SetBuildDurationMonths(unit->BuildDurationMonths() + static_cast<int>(x));
        } else if (auto* loan = dynamic_cast<TQuenLoan*>(object)) {
            EXPECT_EQ(variable.Type, stype_Amount);
            loan->SetInterestRate(loan->InterestRate() + x / 100);
        } else {
            ADD_FAILURE() << "no setter in this test for variable " << v;
        }
    }
    const std::string file = folder.File("byhand.qvd");
    copy.SaveToFile(file);
    return AppraiseFile(file);
}

void ExpectSameFigures(const TRiskFigures& run, const TRiskFigures& byHand) {
    for (int r = 0; r < RiskResultCount; ++r) {
        SCOPED_TRACE(RiskResultName(static_cast<TRiskResult>(r)));
        // Money to the cent; rates to far below a displayed digit.
        EXPECT_NEAR(run[static_cast<std::size_t>(r)], byHand[static_cast<std::size_t>(r)],
                    RiskResultIsMoney(static_cast<TRiskResult>(r)) ? 0.005 : 1e-9);
    }
}

// Three variables: a unit's build cost (triangular, percent), another unit's build
// duration (discrete whole months), the first debt loan's rate (uniform, points).
TRiskSettings ThreeVariables(TQuenScheme& scheme, int trials) {
    TRiskSettings s;
    s.Trials = trials;
    s.Seed = 29;
    s.Variables = {
        {.Item = ItemOf<TQuenUnit>(scheme, 0),
         .Field = sen_BuildCost,
         .Type = stype_Percentage,
         .Distribution = TRiskDistribution::Triangular(-0.1, 0, 0.25),
         .Name = "office build cost"},
        {.Item = ItemOf<TQuenUnit>(scheme, 1),
         .Field = sen_BuildDuration,
         .Type = stype_Amount,
         .Distribution = TRiskDistribution::Discrete({-2, 0, 3}, {0.25, 0.5, 0.25}),
         .Name = "houses build duration"},
        {.Item = ItemOf<TQuenLoan>(scheme, 0),
         .Field = sen_LoanRate,
         .Type = stype_Amount,
         .Distribution = TRiskDistribution::Uniform(-1, 2),
         .Name = "loan rate"},
    };
    s.Correlations = {{0, 2, 0.5}};
    s.Targets = {{.Result = rr_ProfitOnCost, .Below = true, .Value = 0.15}};
    return s;
}

TEST(RiskAnalysis, EveryTrialEqualsAnAppraisalWithItsInputsSetByHand) {
    const TFormatSettingsScope format;
    const TTempFolder folder;
    for (const TResidualType type : {rtFromProfit, rtFromSiteValue}) {
        SCOPED_TRACE(type == rtFromProfit ? "site value solved" : "site value given");
        auto scheme = OpenTestData(type);
        const TLines text = scheme->SaveToLines();
        const TRiskSettings settings = ThreeVariables(*scheme, type == rtFromProfit ? 50 : 20);
        const TRiskOutcome outcome = RunRiskAnalysis(*scheme, settings, {}, 2);
        ASSERT_EQ(outcome.Done, settings.Trials);
        ASSERT_EQ(outcome.Failed, 0) << (outcome.Errors.empty() ? "" : outcome.Errors.front());
        for (int t = 0; t < outcome.Done; ++t) {
            SCOPED_TRACE("trial " + std::to_string(t));
            std::vector<double> changes;
            TRiskFigures figures{};
            for (int v = 0; v < 3; ++v) changes.push_back(outcome.Change(t, v));
            for (int r = 0; r < RiskResultCount; ++r)
                figures[static_cast<std::size_t>(r)] = outcome.Result(t, static_cast<TRiskResult>(r));
            ExpectSameFigures(figures, AppraiseByHand(text, settings, changes, folder));
        }
        // The scheme itself is only read.
        EXPECT_EQ(scheme->SaveToLines(), text);
        // The base figures are the scheme's own.
        ExpectSameFigures(outcome.Base, AppraiseByHand(text, settings, {0, 0, 0}, folder));
    }
}

TEST(RiskAnalysis, TornadoPointsEqualOneAtATimeAppraisals) {
    const TFormatSettingsScope format;
    const TTempFolder folder;
    auto scheme = OpenTestData(rtFromSiteValue);
    const TLines text = scheme->SaveToLines();
    TRiskSettings settings = ThreeVariables(*scheme, 5);
    settings.TornadoResult = rr_ProfitAmount;
    const TRiskOutcome outcome = RunRiskAnalysis(*scheme, settings, {}, 1);
    ASSERT_EQ(outcome.Tornado.size(), 3u);
    for (std::size_t b = 0; b < outcome.Tornado.size(); ++b) {
        const TRiskTornadoBar& bar = outcome.Tornado[b];
        SCOPED_TRACE(settings.Variables[static_cast<std::size_t>(bar.Variable)].Name);
        const TRiskDistribution& d = settings.Variables[static_cast<std::size_t>(bar.Variable)].Distribution;
        ASSERT_TRUE(bar.LowOk && bar.HighOk) << bar.Error;
        EXPECT_EQ(bar.LowChange, d.Quantile(0.10));
        EXPECT_EQ(bar.HighChange, d.Quantile(0.90));
        std::vector<double> changes(3, 0.0);
        changes[static_cast<std::size_t>(bar.Variable)] = bar.LowChange;
        ExpectSameFigures(bar.Low, AppraiseByHand(text, settings, changes, folder));
        changes[static_cast<std::size_t>(bar.Variable)] = bar.HighChange;
        ExpectSameFigures(bar.High, AppraiseByHand(text, settings, changes, folder));
        EXPECT_DOUBLE_EQ(bar.Swing, std::fabs(bar.High[rr_ProfitAmount] - bar.Low[rr_ProfitAmount]));
        if (b > 0) {
            EXPECT_GE(outcome.Tornado[b - 1].Swing, bar.Swing) << "widest swing first";
        }
    }
}

TEST(RiskAnalysis, FiguresDoNotDependOnTheWorkersAndFollowTheSeed) {
    const TFormatSettingsScope format;
    auto scheme = OpenTestData(rtFromSiteValue);
    TRiskSettings settings = ThreeVariables(*scheme, 40);
    const TRiskOutcome one = RunRiskAnalysis(*scheme, settings, {}, 1);
    const TRiskOutcome two = RunRiskAnalysis(*scheme, settings, {}, 2);
    const TRiskOutcome again = RunRiskAnalysis(*scheme, settings, {}, 2);
    // Bit for bit: compared as doubles with ==.
    EXPECT_EQ(one.Changes, two.Changes);
    EXPECT_EQ(one.Results, two.Results);
    EXPECT_EQ(two.Results, again.Results);
    for (int r = 0; r < RiskResultCount; ++r) {
        EXPECT_EQ(one.Statistics[static_cast<std::size_t>(r)].Mean, two.Statistics[static_cast<std::size_t>(r)].Mean);
        EXPECT_EQ(one.Statistics[static_cast<std::size_t>(r)].Percentiles,
                  two.Statistics[static_cast<std::size_t>(r)].Percentiles);
    }
    settings.Seed = 30;
    EXPECT_NE(RunRiskAnalysis(*scheme, settings, {}, 2).Results, one.Results);
}

TEST(RiskAnalysis, TrialsWithTheSameChangesGiveTheSameFigures) {
    // Both fields of "All units" at once, each change one of two values: every trial
    // starts from the restored scheme, so trials with the same pair of changes agree to
    // the last digit, and the four pairs give four different sets of figures.
    const TFormatSettingsScope format;
    auto scheme = OpenTestData(rtFromSiteValue);
    const int allUnits = ItemOf<TQuenUnitManager>(*scheme, 0);
    TRiskSettings settings;
    settings.Trials = 24;
    settings.Variables = {{.Item = allUnits,
                           .Field = sen_All_Units_BuildCost,
                           .Type = stype_Percentage,
                           .Distribution = TRiskDistribution::Discrete({-0.1, 0.1}, {0.5, 0.5}),
                           .Name = "all build costs"},
                          {.Item = allUnits,
                           .Field = sen_All_Units_Sale_Value,
                           .Type = stype_Percentage,
                           .Distribution = TRiskDistribution::Discrete({-0.05, 0.05}, {0.5, 0.5}),
                           .Name = "all sale values"}};
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(std::to_string(jobs) + " workers");
        const TRiskOutcome outcome = RunRiskAnalysis(*scheme, settings, {}, jobs);
        ASSERT_EQ(outcome.Failed, 0);
        std::vector<std::pair<std::pair<double, double>, std::vector<double>>> seen;
        for (int t = 0; t < outcome.Done; ++t) {
            const std::pair<double, double> changes{outcome.Change(t, 0), outcome.Change(t, 1)};
            const std::vector<double> figures(outcome.Results.begin() + t * RiskResultCount,
                                              outcome.Results.begin() + (t + 1) * RiskResultCount);
            const auto same = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == changes; });
            if (same == seen.end())
                seen.emplace_back(changes, figures);
            else
                EXPECT_EQ(same->second, figures) << "trial " << t;
        }
        EXPECT_EQ(seen.size(), 4u);
        for (std::size_t a = 0; a < seen.size(); ++a)
            for (std::size_t b = a + 1; b < seen.size(); ++b) EXPECT_NE(seen[a].second, seen[b].second);
        // Cheaper building and dearer sales give the most profit.
        const auto best = std::max_element(seen.begin(), seen.end(), [](const auto& x, const auto& y) {
            return x.second[rr_ProfitAmount] < y.second[rr_ProfitAmount];
        });
        EXPECT_EQ(best->first, (std::pair<double, double>{-0.1, 0.05}));
    }
}

TEST(RiskAnalysis, LinearCasePercentilesAreTheAnalyticOnes) {
    // One uniform change of a unit's build cost, site value given: the profit moves in a
    // straight line with it, so its p-th percentile is the profit at the change's p-th
    // percentile, a + p (b - a), within the sampling error of that percentile,
    // (b - a) sqrt(p (1 - p) / n) in the change.
    // The loans are made free of interest, which otherwise grows with the balance it
    // is charged on.
    const TFormatSettingsScope format;
    const TTempFolder folder;
    auto scheme = OpenTestData(rtFromSiteValue);
    for (int i = 0; i < scheme->LoanManager().NumberOfLoans(); ++i) scheme->LoanManager().GetLoan(i)->SetInterestRate(0);
    scheme->CalculateAsOpened();
    const TLines text = scheme->SaveToLines();
    TRiskSettings settings;
    settings.Trials = 2000;
    settings.Variables = {{.Item = ItemOf<TQuenUnit>(*scheme, 0),
                           .Field = sen_BuildCost,
                           .Type = stype_Percentage,
                           .Distribution = TRiskDistribution::Uniform(-0.2, 0.3),
                           .Name = "office build cost"}};
    const TRiskOutcome outcome = RunRiskAnalysis(*scheme, settings, {}, 2);
    ASSERT_EQ(outcome.Failed, 0);
    const double a = -0.2, b = 0.3;
    const double low = AppraiseByHand(text, settings, {a}, folder)[rr_ProfitAmount];
    const double high = AppraiseByHand(text, settings, {b}, folder)[rr_ProfitAmount];
    const double middle = AppraiseByHand(text, settings, {(a + b) / 2}, folder)[rr_ProfitAmount];
    ASSERT_NEAR(middle, (low + high) / 2, 0.01) << "the profit is not linear in the build cost";
    ASSERT_LT(high, low);
    const TRiskStatistics& profit = outcome.Statistics[rr_ProfitAmount];
    const struct {
        int Percentile;
        std::size_t Position;
    } checks[] = {{10, 1}, {50, 3}, {90, 5}};
    for (const auto& c : checks) {
        SCOPED_TRACE("P" + std::to_string(c.Percentile));
        ASSERT_EQ(RiskPercentiles[c.Position], c.Percentile);
        // Profit falls as the cost rises: the profit's p-th percentile is at the change's (1 - p)-th.
        const double p = 1 - c.Percentile / 100.0;
        const double analytic = low + p * (high - low);
        const double error = std::fabs(high - low) * std::sqrt(p * (1 - p) / settings.Trials);
        EXPECT_NEAR(profit.Percentiles[c.Position], analytic, 4 * error);
    }
    EXPECT_NEAR(profit.Mean, middle, 4 * std::fabs(high - low) / std::sqrt(12.0 * settings.Trials));
}

TEST(RiskAnalysis, FailedTrialsAreCountedWithTheirReason) {
    // All sale values cut by 100% in half the trials: nothing is sold, no site value
    // gives the profit asked for, and those trials fail; the others are calculated.
    const TFormatSettingsScope format;
    auto scheme = OpenTestData(rtFromProfit);
    TRiskSettings settings;
    settings.Trials = 8;
    settings.Variables = {{.Item = ItemOf<TQuenUnitManager>(*scheme, 0),
                           .Field = sen_All_Units_Sale_Value,
                           .Type = stype_Percentage,
                           .Distribution = TRiskDistribution::Discrete({-1, 0.05}, {0.5, 0.5}),
                           .Name = "all sale values"}};
    settings.Targets = {{.Result = rr_SiteValue, .Below = false, .Value = 0}};
    const TRiskOutcome outcome = RunRiskAnalysis(*scheme, settings, {}, 2);
    ASSERT_EQ(outcome.Done, 8);
    int cut = 0;
    for (int t = 0; t < outcome.Done; ++t) {
        const bool failed = outcome.TrialError[static_cast<std::size_t>(t)] >= 0;
        EXPECT_EQ(failed, outcome.Change(t, 0) == -1) << "trial " << t;
        cut += outcome.Change(t, 0) == -1;
    }
    ASSERT_GT(cut, 0);
    ASSERT_LT(cut, 8);
    EXPECT_EQ(outcome.Failed, cut);
    ASSERT_EQ(outcome.Errors.size(), 1u);
    EXPECT_EQ(outcome.Errors.front(), TQuenScheme::SiteValueNotSolvedWarning);
    EXPECT_EQ(outcome.ErrorCounts.front(), cut);
    // The statistics are those of the calculated trials only.
    EXPECT_EQ(outcome.Statistics[rr_SiteValue].Count, 8 - cut);
    EXPECT_EQ(outcome.TargetProbabilities.at(0), 1.0);
}

TEST(RiskAnalysis, CancelKeepsTheTrialsDoneAndLeavesTheSchemeAlone) {
    const TFormatSettingsScope format;
    auto scheme = OpenTestData(rtFromSiteValue);
    const TLines text = scheme->SaveToLines();
    const TRiskSettings settings = ThreeVariables(*scheme, 200);
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(std::to_string(jobs) + " workers");
        std::stop_source stop;
        TSensitivityProgress progress;
        progress.StopToken = stop.get_token();
        progress.OnProgress = [&stop](int, int position) {
            if (position >= 5) stop.request_stop();
        };
        const TRiskOutcome partial = RunRiskAnalysis(*scheme, settings, progress, jobs);
        EXPECT_TRUE(partial.Cancelled);
        EXPECT_GE(partial.Done, 4);
        EXPECT_LT(partial.Done, 200);
        EXPECT_TRUE(partial.Tornado.empty());
        EXPECT_EQ(scheme->SaveToLines(), text);
        // The trials kept are the first ones of the whole run, figure for figure.
        const TRiskOutcome whole = RunRiskAnalysis(*scheme, settings, {}, jobs);
        ASSERT_EQ(whole.Done, 200);
        EXPECT_TRUE(std::equal(partial.Changes.begin(), partial.Changes.end(), whole.Changes.begin()));
        EXPECT_TRUE(std::equal(partial.Results.begin(), partial.Results.end(), whole.Results.begin()));
    }
}

TEST(RiskAnalysis, BadSettingsAreRefusedNamingTheVariable) {
    const TFormatSettingsScope format;
    auto scheme = OpenTestData(rtFromSiteValue);
    const int office = ItemOf<TQuenUnit>(*scheme, 0);
    const int loan = ItemOf<TQuenLoan>(*scheme, 0);
    const int allUnits = ItemOf<TQuenUnitManager>(*scheme, 0);
    const int items = static_cast<int>(RiskObjects(*scheme).size());
    const struct {
        const char* Case;
        std::function<void(TRiskSettings&)> Change;
        std::string Message;
    } cases[] = {
        {"no trials", [](TRiskSettings& s) { s.Trials = 0; }, "the number of trials 0 must be from 1 to 10000000"},
        {"too many trials", [](TRiskSettings& s) { s.Trials = 10'000'001; },
         "the number of trials 10000001 must be from 1 to 10000000"},
        {"no variables", [](TRiskSettings& s) { s.Variables.clear(); }, "a risk analysis needs at least one variable"},
        {"unknown item", [items](TRiskSettings& s) { s.Variables[1].Item = items; },
         "houses build duration: there is no item " + std::to_string(items + 1) + "; the scheme has " +
             std::to_string(items) + " items"},
        {"field not offered", [](TRiskSettings& s) { s.Variables[2].Field = sen_BuildCost; },
         "loan rate: the item does not offer the field \"Build cost\""},
        {"parameters out of order",
         [](TRiskSettings& s) { s.Variables[0].Distribution = TRiskDistribution::Triangular(0.1, 0, 0.2); },
         "office build cost: the minimum 0.1 is above the most likely 0"},
        {"negative sd", [](TRiskSettings& s) { s.Variables[2].Distribution = TRiskDistribution::Normal(0, -1); },
         "loan rate: the standard deviation -1 is negative"},
        {"probabilities not adding to 1",
         [](TRiskSettings& s) { s.Variables[1].Distribution = TRiskDistribution::Discrete({0, 1}, {0.5, 0.6}); },
         "houses build duration: the probabilities add to 1.1, not 1"},
        {"correlation outside -1..1", [](TRiskSettings& s) { s.Correlations = {{0, 1, 1.2}}; },
         "the correlation of office build cost and houses build duration is 1.2: it must be from -1 to 1"},
        {"same field twice", [](TRiskSettings& s) { s.Variables[1] = s.Variables[0]; s.Variables[1].Name = "again"; },
         "again: the same field of the same item is already office build cost"},
        {"a second field of a loan",
         [loan](TRiskSettings& s) {
             s.Variables.push_back({.Item = loan, .Field = sen_LoanRate, .Type = stype_Amount,
                                    .Distribution = TRiskDistribution::Uniform(0, 1), .Name = "rate again"});
         },
         "rate again: its item can vary only one field in one analysis"},
        {"a group of units over a unit's own field",
         [allUnits](TRiskSettings& s) {
             s.Variables.push_back({.Item = allUnits, .Field = sen_All_Units_BuildCost, .Type = stype_Percentage,
                                    .Distribution = TRiskDistribution::Uniform(-0.1, 0.1), .Name = "all build"});
         },
         "all build: it changes what office build cost already changes; vary one of them only"},
        {"a group of units beyond -100%",
         [allUnits](TRiskSettings& s) {
             s.Variables = {{.Item = allUnits, .Field = sen_All_Units_Sale_Value, .Type = stype_Percentage,
                             .Distribution = TRiskDistribution::Normal(0, 0.1), .Name = "all sales"}};
         },
         "all sales: the items of a group of units change by at most 100% either way; give the distribution "
         "bounds within -100% and 100%"},
        {"a third field of a unit",
         [office](TRiskSettings& s) {
             s.Variables.push_back({.Item = office, .Field = sen_BuildDuration, .Type = stype_Amount,
                                    .Distribution = TRiskDistribution::Uniform(0, 1), .Name = "d"});
             s.Variables.push_back({.Item = office, .Field = sen_ValuationYield, .Type = stype_Amount,
                                    .Distribution = TRiskDistribution::Uniform(0, 1), .Name = "y"});
         },
         "y: its item can vary only two fields in one analysis"},
    };
    const std::vector<std::string> before = scheme->SaveToLines();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TRiskSettings settings = ThreeVariables(*scheme, 10);
        c.Change(settings);
        bool progressed = false;
        TSensitivityProgress progress;
        progress.OnProgress = [&progressed](int, int) { progressed = true; };
        try {
            RunRiskAnalysis(*scheme, settings, progress, 1);
            ADD_FAILURE() << "accepted";
        } catch (const EQuentivaError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
        EXPECT_FALSE(progressed) << "nothing runs";
    }
    EXPECT_EQ(scheme->SaveToLines(), before);
}

TEST(RiskAnalysis, SummaryStatisticsOfKnownFigures) {
    // 1..11: mean 6, sample sd sqrt(110 / 10) = sqrt(11); the p-th percentile at
    // position 10 p between the sorted figures: P5 = 1.5, P25 = 3.5, P50 = 6, P95 = 10.5.
    const TRiskStatistics s = SummariseRiskFigures({11, 3, 5, 1, 2, 4, 6, 8, 7, 10, 9});
    EXPECT_EQ(s.Count, 11);
    EXPECT_DOUBLE_EQ(s.Mean, 6);
    EXPECT_DOUBLE_EQ(s.Sd, std::sqrt(11.0));
    EXPECT_EQ(s.Min, 1);
    EXPECT_EQ(s.Max, 11);
    const double expected[] = {1.5, 2, 3.5, 6, 8.5, 10, 10.5};
    for (std::size_t i = 0; i < RiskPercentiles.size(); ++i)
        EXPECT_DOUBLE_EQ(s.Percentiles[i], expected[i]) << "P" << RiskPercentiles[i];
}

}  // namespace
}  // namespace quentiva
