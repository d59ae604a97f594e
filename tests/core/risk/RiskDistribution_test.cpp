// Each distribution sampled 200,000 times through its quantile function: the sample's
// mean, variance and three quantiles against the analytic values written out below,
// within their statistical tolerance; and the short form read and written back.
#include "risk/RiskDistribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <boost/math/special_functions/beta.hpp>

#include "foundation/QuentivaError.h"
#include "risk/RiskSampler.h"

namespace quentiva {
namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }
double PhiDensity(double x) { return std::exp(-x * x / 2) / std::sqrt(2 * std::numbers::pi); }

// The truncated standard normal on [-1, 2], shifted and scaled to mean 0, sd 1 before the cut.
constexpr double CutLow = -1, CutHigh = 2;
const double CutMass = Phi(CutHigh) - Phi(CutLow);
const double CutMean = (PhiDensity(CutLow) - PhiDensity(CutHigh)) / CutMass;
const double CutVariance =
    1 + (CutLow * PhiDensity(CutLow) - CutHigh * PhiDensity(CutHigh)) / CutMass - CutMean * CutMean;

struct TDistributionCase {
    const char* Name;
    TRiskDistribution Distribution;
    double Mean;
    double Variance;
    // The cumulative distribution function (continuous cases), written independently of
    // the sampler: the quantiles are checked through it.
    std::function<double(double)> Cdf;
    // Discrete cases: the exact 5th, 50th and 95th percentiles instead.
    std::vector<double> DiscreteQuantiles;
};

std::vector<TDistributionCase> Cases() {
    // Triangular (a, m, b) = (-10, 0, 20): mean (a + m + b) / 3, variance
    // (a² + m² + b² - am - ab - mb) / 18 = (100 + 400 + 200) / 18.
    auto triangularCdf = [](double x) {
        if (x <= 0) return (x + 10) * (x + 10) / (30.0 * 10.0);
        return 1 - (20 - x) * (20 - x) / (30.0 * 20.0);
    };
    // PERT (-10, 0, 20): a beta(alpha, beta) on [-10, 20] with alpha = 1 + 4 x 10 / 30,
    // beta = 1 + 4 x 20 / 30; mean (a + 4m + b) / 6; variance
    // alpha beta / ((alpha + beta)² (alpha + beta + 1)) x 30².
    const double alpha = 1 + 4.0 * 10 / 30, beta = 1 + 4.0 * 20 / 30;
    const double pertVariance = alpha * beta / ((alpha + beta) * (alpha + beta) * (alpha + beta + 1)) * 900;
    auto pertCdf = [alpha, beta](double x) { return boost::math::ibeta(alpha, beta, (x + 10) / 30); };
    return {
        {"triangular", TRiskDistribution::Triangular(-10, 0, 20), 10.0 / 3, 700.0 / 18, triangularCdf, {}},
        {"pert", TRiskDistribution::Pert(-10, 0, 20), 10.0 / 6, pertVariance, pertCdf, {}},
        // Uniform (-5, 15): mean 5, variance 20² / 12.
        {"uniform", TRiskDistribution::Uniform(-5, 15), 5, 400.0 / 12, [](double x) { return (x + 5) / 20; }, {}},
        {"normal", TRiskDistribution::Normal(2, 3), 2, 9, [](double x) { return Phi((x - 2) / 3); }, {}},
        // Normal (4, 2) cut at 2 and 8: the standard normal cut at -1 and 2, scaled by 2.
        {"normal cut at both ends", TRiskDistribution::TruncatedNormal(4, 2, 2, 8), 4 + 2 * CutMean, 4 * CutVariance,
         [](double x) { return (Phi((x - 4) / 2) - Phi(CutLow)) / CutMass; }, {}},
        // Discrete: mean -5 x 0.2 + 10 x 0.3 = 2; E[x²] = 25 x 0.2 + 100 x 0.3 = 35; variance 31.
        // Cumulative 0.2, 0.7, 1: the 5th percentile is -5, the median 0, the 95th 10.
        {"discrete", TRiskDistribution::Discrete({10, -5, 0}, {0.3, 0.2, 0.5}), 2, 31, nullptr, {-5, 0, 10}},
    };
}

TEST(RiskDistribution, SamplesMatchTheAnalyticMomentsAndQuantiles) {
    constexpr int n = 200000;
    const double probabilities[] = {0.05, 0.5, 0.95};
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(c.Distribution.Problem(), "");
        std::vector<double> x(n);
        for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = c.Distribution.Quantile(RiskUniform(7, i, 3));
        double mean = 0;
        for (const double v : x) mean += v;
        mean /= n;
        double m2 = 0, m4 = 0;
        for (const double v : x) {
            const double d = (v - mean) * (v - mean);
            m2 += d;
            m4 += d * d;
        }
        m2 /= n;
        m4 /= n;
        // Five standard errors: of the mean sd / sqrt(n), of the variance sqrt((m4 - m2²) / n).
        EXPECT_NEAR(mean, c.Mean, 5 * std::sqrt(c.Variance / n));
        EXPECT_NEAR(m2, c.Variance, 5 * std::sqrt((m4 - m2 * m2) / n));

        std::sort(x.begin(), x.end());
        for (std::size_t q = 0; q < 3; ++q) {
            const double p = probabilities[q];
            const double sampleQuantile = x[static_cast<std::size_t>(p * n)];
            SCOPED_TRACE("p = " + std::to_string(p));
            if (c.Cdf)
                EXPECT_NEAR(c.Cdf(sampleQuantile), p, 5 * std::sqrt(p * (1 - p) / n));
            else
                EXPECT_EQ(sampleQuantile, c.DiscreteQuantiles[q]);
        }
        // Every draw within the distribution's range.
        if (c.Distribution.Kind == TRiskDistributionKind::Normal && c.Distribution.HasLower) {
            EXPECT_GE(x.front(), 2);
            EXPECT_LE(x.back(), 8);
        }
    }
}

TEST(RiskDistribution, ProblemsNameTheParameterAtFault) {
    const struct {
        TRiskDistribution Distribution;
        const char* Problem;
    } cases[] = {
        {TRiskDistribution::Triangular(5, 3, 10), "the minimum 5 is above the most likely 3"},
        {TRiskDistribution::Pert(0, 12, 10), "the most likely 12 is above the maximum 10"},
        {TRiskDistribution::Triangular(4, 4, 4), "the minimum and the maximum must differ"},
        {TRiskDistribution::Uniform(3, -3), "the minimum 3 is above the maximum -3"},
        {TRiskDistribution::Normal(0, -2), "the standard deviation -2 is negative"},
        {TRiskDistribution::Normal(0, 0), "the standard deviation must be above 0"},
        {TRiskDistribution::TruncatedNormal(0, 1, 2, 1), "the lower bound 2 is not below the upper bound 1"},
        {TRiskDistribution::TruncatedNormal(0, 1, 40, 50), "the bounds leave no probability between them"},
        {TRiskDistribution::Discrete({1, 2}, {0.5, 0.4}), "the probabilities add to 0.9, not 1"},
        {TRiskDistribution::Discrete({1, 2}, {1.5, -0.5}), "the probability -0.5 is negative"},
        {TRiskDistribution::Discrete({}, {}), "a discrete distribution needs at least one value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Distribution.Text());
        EXPECT_EQ(c.Distribution.Problem(), c.Problem);
    }
}

TEST(RiskDistribution, ShortFormReadsBackToTheSameDistribution) {
    const char* texts[] = {"triangular(-10,0,15)", "pert(-5,1.5,20)", "uniform(-3,3)", "normal(0,2)",
                           "normal(0,2,-5,5)",     "normal(1,2,,4)",  "discrete(-5:0.25,0:0.5,10:0.25)"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const TRiskDistribution d = ParseRiskDistribution(text);
        EXPECT_EQ(d.Text(), text);
        EXPECT_EQ(d.Problem(), "");
    }
    EXPECT_EQ(ParseRiskDistribution(" Triangular( -1 , 0 , 2 ) ").Text(), "triangular(-1,0,2)");
    const struct {
        const char* Text;
        const char* Message;
    } bad[] = {
        {"gamma(1,2)", "unknown distribution \"gamma\": use triangular, pert, uniform, normal or discrete"},
        {"triangular(1,2)", "\"triangular(1,2)\" takes 3 numbers: min, most likely, max"},
        {"uniform(a,2)", "\"a\" in \"uniform(a,2)\" is not a number"},
        {"discrete(1;0.5)", "\"1;0.5\" in \"discrete(1;0.5)\" is not value:probability"},
        {"uniform 1 2", "\"uniform 1 2\" is not a distribution: write for example triangular(-10,0,15)"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.Text);
        try {
            ParseRiskDistribution(c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const EQuentivaError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
    }
}

}  // namespace
}  // namespace quentiva
