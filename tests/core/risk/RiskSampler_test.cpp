// The draws of a run: rank correlations imposed within 0.02 of those asked while each
// variable keeps its own draws; correlation sets that cannot be factorised refused
// with the pair most at fault named.
#include "risk/RiskSampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

// Spearman's correlation: the product-moment correlation of the ranks (no ties here).
double RankCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    // The rank of each value is its position in sorted order. Indices are sorted by value, then
    // index order[k] gets rank k, so ranks run from 0 to n-1.
    auto ranks = [](const std::vector<double>& x) {
        std::vector<std::size_t> order(x.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&x](std::size_t i, std::size_t j) { return x[i] < x[j]; });
        std::vector<double> r(x.size());
        for (std::size_t k = 0; k < order.size(); ++k) r[order[k]] = static_cast<double>(k);
        return r;
    };
    const auto ra = ranks(a), rb = ranks(b);
    // Ranks 0 to n-1 have mean (n-1)/2; for n = 5, ranks 0 to 4 give 2. Both rank vectors share
    // this mean and the same spread, so saa equals sbb.
    const double mean = (static_cast<double>(a.size()) - 1) / 2;
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (ra[i] - mean) * (rb[i] - mean);
        saa += (ra[i] - mean) * (ra[i] - mean);
        sbb += (rb[i] - mean) * (rb[i] - mean);
    }
    return sab / std::sqrt(saa * sbb);
}

// Draws are stored trial by trial, so variable v of trial t sits at t x variables + v. With 4
// variables and v = 2, the column collects indices 2, 6, 10 and so on.
std::vector<double> Column(const std::vector<double>& draws, std::size_t variables, std::size_t v) {
    std::vector<double> c;
    for (std::size_t i = v; i < draws.size(); i += variables) c.push_back(draws[i]);
    return c;
}

TEST(RiskSampler, AchievedRankCorrelationsAreThoseAskedAndEachVariableKeepsItsDraws) {
    const std::vector<TRiskDistribution> distributions = {
        TRiskDistribution::Triangular(-10, 0, 20), TRiskDistribution::Uniform(-1, 2),
        TRiskDistribution::Normal(0, 5), TRiskDistribution::Pert(-3, 0, 9)};
    const std::vector<TRiskCorrelation> correlations = {{0, 1, 0.6}, {0, 2, -0.4}, {1, 3, 0.3}, {2, 3, 0.8}};
    constexpr int trials = 20000;
    // This throws EQuentivaError on a set it refuses, as the last test shows. The four pairs must
    // pass before sampling.
    CheckRiskCorrelations(correlations, {"A", "B", "C", "D"});
    // Both runs use seed 11, so they start from the same independent draws. The per-variable
    // comparison below depends on that.
    const auto correlated = SampleRiskChanges(distributions, correlations, trials, 11);
    const auto independent = SampleRiskChanges(distributions, {}, trials, 11);
    // One value per variable per trial: 4 x 20000.
    ASSERT_EQ(correlated.size(), 4u * trials);

    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            // A pair that is not listed is expected to come out near 0. Only the order in which
            // each correlation was written is matched, and every listed pair here has First below
            // Second.
            double wanted = 0;
            for (const auto& r : correlations)
                if (r.First == a && r.Second == b) wanted = r.Rho;
            SCOPED_TRACE(std::to_string(a) + " with " + std::to_string(b));
            EXPECT_NEAR(RankCorrelation(Column(correlated, 4, static_cast<std::size_t>(a)),
                                        Column(correlated, 4, static_cast<std::size_t>(b))),
                        wanted, 0.02);
        }
    // The method only deals each variable's own draws out in another order.
    for (std::size_t v = 0; v < 4; ++v) {
        // Sorting both columns compares them as multisets. Reordering keeps them equal, but
        // changing any value does not.
        auto x = Column(correlated, 4, v), y = Column(independent, 4, v);
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        EXPECT_EQ(x, y) << "variable " << v;
    }
    // Without correlations the variables are independent.
    EXPECT_NEAR(RankCorrelation(Column(independent, 4, 0), Column(independent, 4, 1)), 0, 0.02);
}

TEST(RiskSampler, DrawsDependOnTheSeedAndNothingElse) {
    const std::vector<TRiskDistribution> distributions = {TRiskDistribution::Uniform(0, 1),
                                                          TRiskDistribution::Normal(0, 1)};
    const std::vector<TRiskCorrelation> correlations = {{0, 1, 0.5}};
    const auto first = SampleRiskChanges(distributions, correlations, 500, 3);
    // The same seed must reproduce every value, and a different seed must change at least one.
    EXPECT_EQ(first, SampleRiskChanges(distributions, correlations, 500, 3));
    EXPECT_NE(first, SampleRiskChanges(distributions, correlations, 500, 4));
    // A trial's independent draws are its own: the first trials of a longer run are the same.
    const auto shortRun = SampleRiskChanges(distributions, {}, 10, 3);
    const auto longRun = SampleRiskChanges(distributions, {}, 1000, 3);
    // Only the first 20 values of the long run are compared. Trials are stored one after another,
    // so these are its first 10 trials.
    EXPECT_TRUE(std::equal(shortRun.begin(), shortRun.end(), longRun.begin()));
}

TEST(RiskSampler, RefusesCorrelationsThatCannotBeUsed) {
    // The quotes are part of the names and appear in the messages exactly as given.
    const std::vector<std::string> names = {"'A'", "'B'", "'C'", "'D'"};
    const struct {
        const char* Case;
        std::vector<TRiskCorrelation> Correlations;
        const char* Message;
    } cases[] = {
        // Eigenvalues 1 and 1 +- sqrt(0.95² + 0.85²): the smallest is below 0, and the
        // A-B term pulls it down most.
        {"not positive definite",
         {{0, 1, 0.95}, {1, 2, 0.85}, {0, 2, 0}},
         "the correlations cannot be factorised (the matrix is not positive definite): the pair most at fault is "
         "'A' and 'B' (0.95)"},
        {"perfectly correlated",
         {{2, 3, 1}},
         "the correlations cannot be factorised (the matrix is not positive definite): the pair most at fault is "
         "'C' and 'D' (1)"},
        {"outside -1 to 1", {{0, 3, -1.5}}, "the correlation of 'A' and 'D' is -1.5: it must be from -1 to 1"},
        {"with itself", {{1, 1, 0.5}}, "the correlation of 'B' with itself is always 1"},
        {"twice", {{0, 1, 0.5}, {1, 0, 0.2}}, "the correlation of 'B' and 'A' is given twice"},
        {"unknown variable", {{0, 4, 0.5}}, "a correlation names variable 5, but there are 4 variables"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Each case must throw. Falling through to ADD_FAILURE means the set was accepted.
        try {
            CheckRiskCorrelations(c.Correlations, names);
            ADD_FAILURE() << "accepted";
        } catch (const EQuentivaError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
    }
    // A valid set close to the limit: the determinant is 1 + 2 x 0.9 x 0.9 x 0.8 - 0.81 - 0.81 -
    // 0.64 = 0.036, which is still above 0, so it must be accepted.
    EXPECT_NO_THROW(CheckRiskCorrelations({{0, 1, 0.9}, {1, 2, 0.9}, {0, 2, 0.8}}, names));
}

}  // namespace
}  // namespace quentiva
