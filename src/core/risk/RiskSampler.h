#pragma once
// The changes of every trial of a risk run, drawn before any trial is calculated.
//
// Every number drawn is a function of (seed, trial, stream) alone, so the draws are the
// same however many threads later calculate the trials. Rank correlations are imposed
// on the independent draws by the Iman-Conover method: van der Waerden scores, given
// the wanted correlation through Cholesky factors, dictate the order in which each
// variable's sorted draws are dealt out to the trials; each variable keeps its own draws.
#include <cstdint>
#include <string>
#include <vector>

#include "risk/RiskDistribution.h"

namespace quentiva {

// A uniform number in the open interval (0, 1) for a position of the counter (seed,
// trial, stream): a 64-bit mix of the three, its top 53 bits made a fraction.
double RiskUniform(std::uint64_t seed, std::uint64_t trial, std::uint64_t stream);

// A wanted rank (Spearman) correlation between two variables, by position.
struct TRiskCorrelation {
    int First = 0;
    int Second = 0;
    double Rho = 0;
};

// Refuses correlations that name a variable not in the list, a variable with itself, a
// pair twice, a value outside [-1, 1], and a set that is not positive definite; the
// last message names the pair most at fault (the one that pulls the smallest
// eigenvalue furthest below zero). `names` names the variables in the messages.
void CheckRiskCorrelations(const std::vector<TRiskCorrelation>& correlations, const std::vector<std::string>& names);

// The change of each variable in each trial, trial after trial: [trial x variables + k].
// The distributions must be valid and the correlations checked.
std::vector<double> SampleRiskChanges(const std::vector<TRiskDistribution>& distributions,
                                      const std::vector<TRiskCorrelation>& correlations, int trials,
                                      std::uint64_t seed);

}  // namespace quentiva
