#include "engine/binary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quentiva {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

struct Trial {
    double input;
    double result;
};

struct SearchCase {
    std::string what;
    double target;
    std::vector<Trial> trials;
    double expected;
    double lastPercentageOut = -1;  // reported with the last trial
};

TZEBBinarySearch MakeSearch(double target, const std::vector<Trial>& trials, double lastPercentageOut = -1,
                            double startMin = 1000, double startMax = 5000) {
    TZEBBinarySearch search;
    search.SetTargetValue(target);
    search.SetStartMin(startMin);
    search.SetStartMax(startMax);
    for (std::size_t i = 0; i < trials.size(); ++i)
        search.AddResults(trials[i].input, trials[i].result, i + 1 == trials.size() ? lastPercentageOut : -1);
    return search;
}

// n trials, all with outcomes on one side of the target, the most extreme last.
std::vector<Trial> OneSided(int n, double firstResult, double stepResult, double lastInput) {
    std::vector<Trial> trials;
    for (int i = 0; i < n - 1; ++i) trials.push_back({100.0 + i, firstResult + i * stepResult});
    trials.push_back({lastInput, firstResult + (n - 1) * stepResult});
    return trials;
}

TEST(BinarySearch, NextInput) {
    const std::vector<SearchCase> cases = {
        {"no trials: the first start", 0.2, {}, 5000},
        {"one trial: the second start", 0.2, {{5000, 0.5}}, 1000},
        {"one trial below the target: still the second start", 0.2, {{5000, 0.1}}, 1000},
        // False position between the closest pair.
        {"bracketed pair", 0.20, {{100, 0.30}, {300, 0.10}}, 200},
        {"bracketed pair reported the other way", 0.20, {{300, 0.10}, {100, 0.30}}, 200},
        {"closest pair of many", 0.20, {{50, 0.9}, {100, 0.5}, {200, 0.3}, {400, 0.1}, {500, 0.05}},
         200 + (400 - 200) * ((0.20 - 0.1) / (0.3 - 0.1))},
        // An outcome equal to the target brackets nothing; stepping from it by a miss of 0 stays put.
        {"an outcome equal to the target", 0.20, {{100, 0.20}, {300, 0.10}}, 100},
        {"rising relation interpolates too", 0.20, {{100, 0.10}, {300, 0.40}}, 100 + 200 * (0.10 / 0.30)},
        // All outcomes below the target: step down from the highest by the relative miss.
        {"all below, proportional", 0.15, {{100, 0.05}, {200, 0.10}}, 200 - 200 * (0.05 / 0.10)},
        {"all below, ties go to the earliest", 0.15, {{100, 0.10}, {300, 0.10}}, 100 - 100 * (0.05 / 0.10)},
        {"all below, negative outcome", 0.15, {{100, -0.20}, {200, -0.10}}, 200 - 200 * (0.25 / 0.10)},
        {"all below, highest outcome 0", 0.20, {{100, -0.10}, {50, 0}}, 2 * 50},
        // All outcomes above the target: step up from the lowest.
        {"all above, proportional", 0.20, {{100, 0.50}, {200, 0.40}}, 200 + 200 * (0.20 / 0.40)},
        {"all above, ties go to the earliest", 0.20, {{200, 0.40}, {100, 0.40}}, 200 + 200 * (0.20 / 0.40)},
        {"all above, lowest outcome exactly 0: fixed factor", -0.10, {{100, 0.20}, {150, 0}}, 10 * 150},
        // Fixed factors from the tenth trial on, unless the last miss was below 100%.
        {"nine trials, all below: proportional", 0.5, OneSided(9, 0.01, 0.01, 700), 700 - 700 * (0.41 / 0.09)},
        {"ten trials, all below: doubled", 0.5, OneSided(10, 0.01, 0.01, 700), 1400},
        {"ten trials, all above: times ten", 0.0, OneSided(10, 0.9, -0.05, 700), 7000},
        {"ten trials, last miss 0.5: proportional", 0.5, OneSided(10, 0.01, 0.01, 700),
         700 - 700 * (0.40 / 0.10), 0.5},
        {"ten trials, last miss -0.5 counts as 0.5", 0.5, OneSided(10, 0.01, 0.01, 700),
         700 - 700 * (0.40 / 0.10), -0.5},
        {"ten trials, last miss 1: doubled", 0.5, OneSided(10, 0.01, 0.01, 700), 1400, 1},
        {"ten trials, last miss 2.5: doubled", 0.5, OneSided(10, 0.01, 0.01, 700), 1400, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TZEBBinarySearch search = MakeSearch(c.target, c.trials, c.lastPercentageOut);
        EXPECT_NEAR(search.NextInput(), c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected)));
    }
}

TEST(BinarySearch, AnEarlierMissIsKeptUntilAnotherIsReported) {
    TZEBBinarySearch search;
    search.SetTargetValue(0.5);
    for (const Trial& t : OneSided(10, 0.01, 0.01, 700)) search.AddResults(t.input, t.result, t.input == 100 ? 0.2 : -1);
    // The 0.2 reported with the first trial still allows proportional steps.
    EXPECT_NEAR(search.NextInput(), 700 - 700 * (0.40 / 0.10), 1e-9);
    // A miss of 300% switches to the fixed factor: twice the input of the highest trial (700, 0.10).
    search.AddResults(800, 0.05, 3);
    EXPECT_DOUBLE_EQ(search.NextInput(), 1400);
}

TEST(BinarySearch, RangeAndExtremes) {
    TZEBBinarySearch search;
    search.SetTargetValue(0.2);
    EXPECT_FALSE(search.HaveFoundRange());
    EXPECT_EQ(search.HighestValue(), -2147483647.0);
    EXPECT_EQ(search.LowestValue(), 2147483647.0);

    struct Step {
        Trial trial;
        bool range;
        double highest;
        double lowest;
    };
    const std::vector<Step> steps = {
        {{100, 0.5}, false, 0.5, 0.5},
        {{200, 0.2}, false, 0.5, 0.2},  // equal to the target: neither side
        {{300, 0.25}, false, 0.5, 0.2},
        {{400, -3e9}, true, 0.5, -3e9},  // outcomes beyond the 32-bit sentinels count as they are
        {{50, 4e9}, true, 4e9, -3e9},
    };
    for (const auto& s : steps) {
        search.AddResults(s.trial.input, s.trial.result);
        SCOPED_TRACE("after input " + std::to_string(s.trial.input));
        EXPECT_EQ(search.HaveFoundRange(), s.range);
        EXPECT_EQ(search.HighestValue(), s.highest);
        EXPECT_EQ(search.LowestValue(), s.lowest);
    }
    EXPECT_EQ(search.Results().size(), steps.size());
    EXPECT_EQ(search.Results()[3].Input, 400);
    EXPECT_EQ(search.Results()[3].Result, -3e9);
}

TEST(BinarySearch, NeverProposesANonFiniteInput) {
    const double nan = std::nan("");
    const std::vector<SearchCase> cases = {
        // An infinite outcome brackets the target but leaves the interpolation finite.
        {"infinite outcome above", 0.2, {{100, Inf}, {300, 0.1}}, 300},
        // Infinite outcomes on both sides: the interpolation is undefined, so halve the bracket.
        {"infinite outcomes both sides", 0.2, {{100, Inf}, {300, -Inf}}, 200},
        // The proportional step overflows: the fixed factor instead.
        {"proportional step overflows", -1, {{1, 5}, {1e300, 1e-300}}, 1e301},
        {"proportional step overflows upward", 1, {{1, -5}, {1e300, -1e-300}}, 2e300},
        // The fixed factor overflows too: stay at the trial's input.
        {"fixed factor overflows", 0.0, OneSided(10, 0.9, -0.05, 1e308), 1e308},
        {"doubling overflows", 0.5, OneSided(10, 0.01, 0.01, -1e308), -1e308},
        // Outcomes that are no number are left out of every look-up.
        {"no-number outcome ignored", 0.15, {{100, nan}, {200, 0.10}}, 200 - 200 * (0.05 / 0.10)},
        {"no-number outcome beside a bracket", 0.2, {{100, 0.3}, {150, nan}, {300, 0.1}}, 200},
        {"only no-number outcomes: the first start", 0.2, {{100, nan}, {200, nan}}, 5000},
        {"no-number input: the first start", 0.15, {{nan, 0.10}, {nan, 0.05}}, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double next = MakeSearch(c.target, c.trials, c.lastPercentageOut).NextInput();
        EXPECT_TRUE(std::isfinite(next)) << next;
        EXPECT_DOUBLE_EQ(next, c.expected);
    }
    // Starts that are no finite number are not proposed either.
    EXPECT_EQ(MakeSearch(0.2, {}, -1, 1000, nan).NextInput(), 0.0);
    EXPECT_EQ(MakeSearch(0.2, {{10, 0.5}}, -1, Inf, 5000).NextInput(), 0.0);
    const TZEBBinarySearch noNumbers = MakeSearch(0.2, {{100, nan}});
    EXPECT_FALSE(noNumbers.HaveFoundRange());
    EXPECT_EQ(noNumbers.HighestValue(), -2147483647.0);
    EXPECT_EQ(noNumbers.LowestValue(), 2147483647.0);
}

TEST(BinarySearch, ConvergesOnAFallingCurve) {
    // Outcome 1 - input / 1000: the target 0.25 is reached at 750.
    TZEBBinarySearch search;
    search.SetTargetValue(0.25);
    search.SetStartMax(2000);
    search.SetStartMin(100);
    double input = 0;
    for (int i = 0; i < 50; ++i) {
        input = search.NextInput();
        const double outcome = 1 - input / 1000;
        if (std::fabs(outcome - 0.25) < 1e-12) break;
        search.AddResults(input, outcome, (outcome - 0.25) / 0.25);
    }
    EXPECT_NEAR(input, 750, 1e-6);
}

TEST(BinarySearch, ListOfResultsHasOneEmptyItemPerTrial) {
    struct ListCase {
        int trials;
        std::string text;
    };
    for (const auto& c : std::vector<ListCase>{{0, ""}, {1, "\"\""}, {2, ","}, {4, ",,,"}}) {
        SCOPED_TRACE(c.trials);
        TZEBBinarySearch search;
        for (int i = 0; i < c.trials; ++i) search.AddResults(i, i);
        EXPECT_EQ(search.GetListOfResults(), c.text);
    }
}

}  // namespace
}  // namespace quentiva
