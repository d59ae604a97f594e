#pragma once
// The distributions a risk variable's change is drawn from, sampled by their inverse
// cumulative distribution function: a uniform number in (0, 1) goes in, the change
// with that cumulative probability comes out. The quantile functions are Boost.Math's.
#include <optional>
#include <string>
#include <vector>

namespace quentiva {

enum class TRiskDistributionKind { Triangular, Pert, Uniform, Normal, Discrete };

struct TRiskDistribution {
    TRiskDistributionKind Kind = TRiskDistributionKind::Uniform;
    // Triangular and PERT: minimum, most likely, maximum. Uniform: minimum, maximum.
    double Min = 0, MostLikely = 0, Max = 0;
    // Normal: mean and standard deviation, cut at the bounds that are set.
    double Mean = 0, Sd = 0;
    bool HasLower = false, HasUpper = false;
    double Lower = 0, Upper = 0;
    // Discrete: each value with its probability.
    std::vector<double> Values;
    std::vector<double> Probabilities;

    static TRiskDistribution Triangular(double min, double mostLikely, double max);
    static TRiskDistribution Pert(double min, double mostLikely, double max);
    static TRiskDistribution Uniform(double min, double max);
    static TRiskDistribution Normal(double mean, double sd);
    static TRiskDistribution TruncatedNormal(double mean, double sd, double lower, double upper);
    static TRiskDistribution Discrete(std::vector<double> values, std::vector<double> probabilities);

    // Empty when the parameters make a distribution, else why not ("the minimum 5 is
    // above the most likely 3").
    std::string Problem() const;
    // The change with cumulative probability p, 0 < p < 1. The parameters must be valid.
    double Quantile(double p) const;

    // The same distribution with every change multiplied by the factor (probabilities
    // stay): per cent written as fractions with 0.01, and back with 100.
    TRiskDistribution Scaled(double factor) const;

    // The short form the command line and the settings file use: "triangular(-5,0,10)",
    // "normal(0,2,-5,5)", "discrete(0:0.5,10:0.5)".
    std::string Text() const;
};

// Reads the short form; throws EQuentivaError saying what is wrong with the text.
// The parameters are not checked (Problem() does that).
TRiskDistribution ParseRiskDistribution(const std::string& text);

// A number as the short forms write it, "." the decimal separator whatever the locale.
std::optional<double> ParseRiskNumber(const std::string& text);

// A change as the user writes it: the distribution with a trailing "%" when its
// numbers are per cent of the field's value ("triangular(-10,0,15)%"), without when they
// are amounts in the field's units.
struct TRiskChange {
    TRiskDistribution Written;  // the numbers as written
    bool Percentage = false;
    // The distribution the analysis draws from: per cent as fractions.
    TRiskDistribution Change() const { return Percentage ? Written.Scaled(0.01) : Written; }
    std::string Text() const { return Written.Text() + (Percentage ? "%" : ""); }
};
TRiskChange ParseRiskChange(const std::string& text);
// The written form of a change the analysis draws from.
TRiskChange RiskChangeOf(const TRiskDistribution& change, bool percentage);

// Name of a kind as the short form writes it.
const char* RiskDistributionKindName(TRiskDistributionKind kind);

}  // namespace quentiva
