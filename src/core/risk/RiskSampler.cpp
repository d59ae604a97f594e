/*
 * Draws each risk variable's change in every trial from a stateless hash of (seed, trial, stream).
 * When any wanted correlation is nonzero, it then reorders each variable's draws among the trials
 * so that their ranks follow correlated normal scores; the values themselves are only permuted.
 * CheckRiskCorrelations must accept the correlations first, because the sampler factorises the
 * same score matrix that the check tests.
 */
#include "risk/RiskSampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include <Eigen/Cholesky>
#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <boost/math/distributions/normal.hpp>

#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

// The finaliser of SplitMix64: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// The score columns' shuffles draw from streams apart from the variables' own.
constexpr std::uint64_t ShuffleStreams = 0x8000000000000000ULL;

// The smallest eigenvalue a correlation matrix may have and still be factorised safely.
constexpr double SmallestEigenvalue = 1e-10;

using TMatrix = Eigen::MatrixXd;

TMatrix CorrelationMatrix(int size, const std::vector<TRiskCorrelation>& correlations) {
    TMatrix c = TMatrix::Identity(size, size);
    // Starts from the identity and writes each pair into both mirrored cells. Indices must be in
    // range and pairs unique, which CheckRiskCorrelations enforces, so no cell is written twice.
    for (const auto& r : correlations) c(r.First, r.Second) = c(r.Second, r.First) = r.Rho;
    return c;
}

// The rank correlation asked for becomes the product-moment correlation the normal
// scores need to show it: rho = 2 sin(pi rho_s / 6).
TMatrix ScoreCorrelation(const TMatrix& rankCorrelation) {
    TMatrix c = rankCorrelation;
    // Example: a rank correlation of 0.5 becomes 2 sin(pi/12), about 0.5176. The values 1, -1 and
    // 0 map to themselves, and the diagonal stays 1.
    for (Eigen::Index i = 0; i < c.rows(); ++i)
        for (Eigen::Index j = 0; j < c.cols(); ++j)
            if (i != j) c(i, j) = 2 * std::sin(std::numbers::pi * rankCorrelation(i, j) / 6);
    return c;
}

// Throws when the matrix is not safely positive definite, naming the pair whose
// correlation contributes most to the negative direction.
void CheckFactorisable(const TMatrix& c, const std::vector<std::string>& names) {
    const Eigen::SelfAdjointEigenSolver<TMatrix> eigen(c);
    const double lowest = eigen.eigenvalues()(0);
    Eigen::LLT<TMatrix> llt(c);
    // Both tests must pass: the Cholesky factorisation must succeed, and the smallest eigenvalue
    // (the eigenvalues come in ascending order) must exceed the margin.
    if (llt.info() == Eigen::Success && lowest > SmallestEigenvalue) return;
    const Eigen::VectorXd v = eigen.eigenvectors().col(0);
    Eigen::Index worstI = 0, worstJ = 1;
    double worst = 0;
    for (Eigen::Index i = 0; i < c.rows(); ++i)
        for (Eigen::Index j = i + 1; j < c.cols(); ++j) {
            // For the unit eigenvector v of the smallest eigenvalue, that eigenvalue equals v'Cv,
            // which is 1 from the diagonal plus 2 c(i,j) v(i) v(j) over each pair. The pair with
            // the most negative term drags it down furthest.
            const double share = 2 * c(i, j) * v(i) * v(j);
            if (share < worst) {
                worst = share;
                worstI = i;
                worstJ = j;
            }
        }
    throw EQuentivaError("the correlations cannot be factorised (the matrix is not positive definite): the pair "
                         "most at fault is " +
                         names[static_cast<std::size_t>(worstI)] + " and " + names[static_cast<std::size_t>(worstJ)] +
                         " (" + FloatToFileText(c(worstI, worstJ)) + ")");
}

// The order of the values, ties broken by position, as ranks 0..n-1.
std::vector<int> RanksOf(const std::vector<double>& values) {
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps equal values in position order. Example: {3, 1, 3} sorts to positions
    // 1, 0, 2, giving ranks {1, 0, 2}.
    std::stable_sort(order.begin(), order.end(), [&values](int a, int b) {
        return values[static_cast<std::size_t>(a)] < values[static_cast<std::size_t>(b)];
    });
    std::vector<int> ranks(values.size());
    for (std::size_t r = 0; r < order.size(); ++r) ranks[static_cast<std::size_t>(order[r])] = static_cast<int>(r);
    return ranks;
}

}  // namespace

double RiskUniform(std::uint64_t seed, std::uint64_t trial, std::uint64_t stream) {
    // Depends only on its three arguments and keeps no state, so any draw can be recomputed alone,
    // in any order.
    const std::uint64_t bits = Mix(Mix(Mix(seed) ^ trial) ^ Mix(stream ^ 0xD1B54A32D192ED03ULL));
    // (k + 0.5) / 2^53 never reaches 0 or 1.
    return (static_cast<double>(bits >> 11) + 0.5) * 0x1.0p-53;
}

void CheckRiskCorrelations(const std::vector<TRiskCorrelation>& correlations, const std::vector<std::string>& names) {
    const int size = static_cast<int>(names.size());
    for (std::size_t a = 0; a < correlations.size(); ++a) {
        const auto& r = correlations[a];
        // The index test comes before any lookup in names. The message counts the offending index
        // from 1: First = 5 with three names reports variable 6.
        if (r.First < 0 || r.First >= size || r.Second < 0 || r.Second >= size)
            throw EQuentivaError("a correlation names variable " +
                                 std::to_string((r.First < 0 || r.First >= size ? r.First : r.Second) + 1) +
                                 ", but there are " + std::to_string(size) + " variables");
        const std::string pair = names[static_cast<std::size_t>(r.First)] + " and " +
                                 names[static_cast<std::size_t>(r.Second)];
        if (r.First == r.Second)
            throw EQuentivaError("the correlation of " + names[static_cast<std::size_t>(r.First)] +
                                 " with itself is always 1");
        if (!std::isfinite(r.Rho) || r.Rho < -1 || r.Rho > 1)
            throw EQuentivaError("the correlation of " + pair + " is " + FloatToFileText(r.Rho) +
                                 ": it must be from -1 to 1");
        // Each entry is compared with the ones before it in either order, so (0, 1) after (1, 0)
        // is refused.
        for (std::size_t b = 0; b < a; ++b) {
            const auto& o = correlations[b];
            if ((o.First == r.First && o.Second == r.Second) || (o.First == r.Second && o.Second == r.First))
                throw EQuentivaError("the correlation of " + pair + " is given twice");
        }
    }
    if (correlations.empty()) return;
    const TMatrix c = CorrelationMatrix(size, correlations);
    CheckFactorisable(c, names);
    // The sampler factorises the score matrix, not the rank one, so both must pass.
    CheckFactorisable(ScoreCorrelation(c), names);
}

std::vector<double> SampleRiskChanges(const std::vector<TRiskDistribution>& distributions,
                                      const std::vector<TRiskCorrelation>& correlations, int trials,
                                      std::uint64_t seed) {
    const auto k = distributions.size();
    // A negative trial count yields an empty result.
    const auto n = static_cast<std::size_t>(std::max(trials, 0));
    std::vector<double> changes(n * k);
    // Variable v draws from stream v, so its value in trial t does not depend on the other
    // variables or on how many there are.
    for (std::size_t t = 0; t < n; ++t)
        for (std::size_t v = 0; v < k; ++v)
            changes[t * k + v] = distributions[v].Quantile(RiskUniform(seed, t, v));
    const bool correlated =
        std::any_of(correlations.begin(), correlations.end(), [](const TRiskCorrelation& r) { return r.Rho != 0; });
    // All-zero correlations, a single trial or a single variable leave the independent draws as
    // they are.
    if (!correlated || n < 2 || k < 2) return changes;

    // Van der Waerden scores, each column in its own random order.
    const auto z = boost::math::normal_distribution<double>(0, 1);
    std::vector<double> scores(n);
    // Example: n = 3 takes the normal quantiles of 0.25, 0.5 and 0.75, about -0.674, 0 and 0.674.
    // Every column holds the same scores, so all the columns share one standard deviation.
    for (std::size_t i = 0; i < n; ++i)
        scores[i] = boost::math::quantile(z, static_cast<double>(i + 1) / static_cast<double>(n + 1));
    TMatrix s(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(k));
    for (std::size_t v = 0; v < k; ++v) {
        std::vector<double> keys(n);
        // The shuffle keys come from streams offset by ShuffleStreams, apart from the draws'
        // streams 0..k-1. Each trial gets the score at its key's rank.
        for (std::size_t t = 0; t < n; ++t) keys[t] = RiskUniform(seed, t, ShuffleStreams + v);
        const std::vector<int> place = RanksOf(keys);
        for (std::size_t t = 0; t < n; ++t)
            s(static_cast<Eigen::Index>(t), static_cast<Eigen::Index>(v)) = scores[static_cast<std::size_t>(place[t])];
    }

    // The shuffled scores' own correlation E = F F' is taken out and the wanted one
    // C = P P' put in: T = S (F')^-1 P'.
    const TMatrix centred = s.rowwise() - s.colwise().mean();
    TMatrix e = (centred.transpose() * centred) / static_cast<double>(n - 1);
    const Eigen::VectorXd sd = e.diagonal().cwiseSqrt();
    // Scaling by the inverse standard deviations on both sides turns the covariance into a
    // correlation, and the n - 1 divisor cancels here.
    e = sd.cwiseInverse().asDiagonal() * e * sd.cwiseInverse().asDiagonal();
    const TMatrix f = Eigen::LLT<TMatrix>(e).matrixL();
    const TMatrix p = Eigen::LLT<TMatrix>(ScoreCorrelation(CorrelationMatrix(static_cast<int>(k), correlations)))
                          .matrixL();
    // Solves F' M = P' through the upper triangle instead of forming an inverse. S M then has the
    // sample correlation P P', which is C.
    const TMatrix m = f.transpose().triangularView<Eigen::Upper>().solve(p.transpose());
    const TMatrix target = s * m;

    // Each variable's draws dealt out in the order of its target column.
    for (std::size_t v = 0; v < k; ++v) {
        std::vector<double> column(n), order(n);
        for (std::size_t t = 0; t < n; ++t) {
            column[t] = changes[t * k + v];
            order[t] = target(static_cast<Eigen::Index>(t), static_cast<Eigen::Index>(v));
        }
        std::vector<double> sorted = column;
        std::stable_sort(sorted.begin(), sorted.end());
        const std::vector<int> rank = RanksOf(order);
        // Trial t receives the rank[t]-th smallest draw. Example: draws {0.3, -0.1, 0.2} with
        // targets {-2, 5, 1} give ranks {0, 2, 1}, so the changes become {-0.1, 0.3, 0.2}.
        for (std::size_t t = 0; t < n; ++t) changes[t * k + v] = sorted[static_cast<std::size_t>(rank[t])];
    }
    return changes;
}

}  // namespace quentiva
