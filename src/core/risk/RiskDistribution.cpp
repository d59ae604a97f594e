/*
 * Builds, checks, samples, writes and reads the distributions a risk variable's change is drawn
 * from. The factories fill only the fields their kind uses, and Problem checks those fields.
 * Quantile assumes they passed (PERT divides by the range, the normal by its standard deviation),
 * so Problem must come first. Quantile turns a cumulative probability into a change through
 * Boost.Math's inverse functions or, for discrete, a walk over the sorted values. Text and
 * ParseRiskDistribution write and read the short form, and ParseRiskChange strips a trailing per
 * cent sign, with Scaled moving between per cent and fractions.
 */
#include "risk/RiskDistribution.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/distributions/uniform.hpp>

#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

// Probabilities of a discrete distribution must add to 1 within this.
constexpr double ProbabilitySumTolerance = 1e-9;

// Used for messages and for Text(), so a value in an error reads as it would be written in the
// short form.
std::string Number(double value) { return FloatToFileText(value); }

// Needed before any ordering test because every comparison with NaN is false, so a check such as
// min > mostLikely would let a NaN through.
bool AllFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The three-point forms share their order rules.
std::string ThreePointProblem(double min, double mostLikely, double max) {
    // Example: triangular(5,3,10) passes this and fails the next test with "the minimum 5 is above
    // the most likely 3".
    if (!AllFinite({min, mostLikely, max})) return "the minimum, most likely and maximum must be numbers";
    if (min > mostLikely) return "the minimum " + Number(min) + " is above the most likely " + Number(mostLikely);
    if (mostLikely > max) return "the most likely " + Number(mostLikely) + " is above the maximum " + Number(max);
    // (4,4,4) passes both ordering tests, but its range would be 0, which the PERT quantile
    // divides by.
    if (!(min < max)) return "the minimum and the maximum must differ";
    return {};
}

// Bounds are turned into z-scores against this before their cumulative probability is read.
boost::math::normal_distribution<double> StandardNormal() { return boost::math::normal_distribution<double>(0, 1); }

}  // namespace

// Fields the kind does not use keep their zero defaults.
TRiskDistribution TRiskDistribution::Triangular(double min, double mostLikely, double max) {
    TRiskDistribution d;
    d.Kind = TRiskDistributionKind::Triangular;
    d.Min = min;
    d.MostLikely = mostLikely;
    d.Max = max;
    return d;
}

TRiskDistribution TRiskDistribution::Pert(double min, double mostLikely, double max) {
    // PERT keeps the triangular fields and differs only in kind.
    TRiskDistribution d = Triangular(min, mostLikely, max);
    d.Kind = TRiskDistributionKind::Pert;
    return d;
}

TRiskDistribution TRiskDistribution::Uniform(double min, double max) {
    TRiskDistribution d;
    d.Kind = TRiskDistributionKind::Uniform;
    d.Min = min;
    d.Max = max;
    return d;
}

TRiskDistribution TRiskDistribution::Normal(double mean, double sd) {
    TRiskDistribution d;
    d.Kind = TRiskDistributionKind::Normal;
    d.Mean = mean;
    d.Sd = sd;
    return d;
}

// Sets both bounds; a one-sided cut sets HasLower or HasUpper alone, as the parser does.
TRiskDistribution TRiskDistribution::TruncatedNormal(double mean, double sd, double lower, double upper) {
    TRiskDistribution d = Normal(mean, sd);
    d.HasLower = d.HasUpper = true;
    d.Lower = lower;
    d.Upper = upper;
    return d;
}

TRiskDistribution TRiskDistribution::Discrete(std::vector<double> values, std::vector<double> probabilities) {
    TRiskDistribution d;
    d.Kind = TRiskDistributionKind::Discrete;
    d.Values = std::move(values);
    d.Probabilities = std::move(probabilities);
    return d;
}

std::string TRiskDistribution::Problem() const {
    switch (Kind) {
        case TRiskDistributionKind::Triangular:
        case TRiskDistributionKind::Pert: return ThreePointProblem(Min, MostLikely, Max);
        case TRiskDistributionKind::Uniform:
            if (!AllFinite({Min, Max})) return "the minimum and maximum must be numbers";
            if (Min > Max) return "the minimum " + Number(Min) + " is above the maximum " + Number(Max);
            // Reached when Min equals Max, which the test above lets through.
            if (!(Min < Max)) return "the minimum and the maximum must differ";
            return {};
        case TRiskDistributionKind::Normal: {
            if (!AllFinite({Mean, Sd})) return "the mean and standard deviation must be numbers";
            if (Sd < 0) return "the standard deviation " + Number(Sd) + " is negative";
            // A zero spread would divide by zero in the z-scores below and in Quantile.
            if (Sd == 0) return "the standard deviation must be above 0";
            if ((HasLower && !std::isfinite(Lower)) || (HasUpper && !std::isfinite(Upper)))
                return "the bounds must be numbers";
            if (HasLower && HasUpper && !(Lower < Upper))
                return "the lower bound " + Number(Lower) + " is not below the upper bound " + Number(Upper);
            // Bounds so far out that nothing lies between them leave nothing to draw.
            const auto z = StandardNormal();
            // The probability left between the bounds. Example: mean 0, sd 1, bounds 10 and 20
            // give two cumulative values that are both 1 in double precision, so the gap is 0 and
            // the distribution is refused.
            const double from = HasLower ? boost::math::cdf(z, (Lower - Mean) / Sd) : 0.0;
            const double to = HasUpper ? boost::math::cdf(z, (Upper - Mean) / Sd) : 1.0;
            // Written as a negated test so a NaN gap also fails.
            if (!(to - from > 1e-12)) return "the bounds leave no probability between them";
            return {};
        }
        case TRiskDistributionKind::Discrete: {
            if (Values.empty()) return "a discrete distribution needs at least one value";
            if (Values.size() != Probabilities.size()) return "every value needs a probability";
            double sum = 0;
            for (std::size_t i = 0; i < Values.size(); ++i) {
                if (!AllFinite({Values[i], Probabilities[i]})) return "the values and probabilities must be numbers";
                if (Probabilities[i] < 0) return "the probability " + Number(Probabilities[i]) + " is negative";
                sum += Probabilities[i];
            }
            // A tolerance is needed because sums such as 0.1 + 0.2 + 0.7 need not come to exactly
            // 1 in floating point.
            if (std::fabs(sum - 1) > ProbabilitySumTolerance)
                return "the probabilities add to " + Number(sum) + ", not 1";
            return {};
        }
    }
    // Reached only for a kind outside the enumeration.
    return "unknown distribution";
}

double TRiskDistribution::Quantile(double p) const {
    switch (Kind) {
        case TRiskDistributionKind::Triangular:
            return boost::math::quantile(boost::math::triangular_distribution<double>(Min, MostLikely, Max), p);
        case TRiskDistributionKind::Pert: {
            // The PERT form: a beta distribution stretched over [min, max] whose mean is
            // (min + 4 x most likely + max) / 6.
            const double range = Max - Min;
            // Example: min 0, most likely 2.5, max 10 gives alpha 2 and beta 4. The beta mean is
            // 1/3, so the stretched mean is 3.33, which equals (0 + 4 x 2.5 + 10) / 6.
            const double alpha = 1 + 4 * (MostLikely - Min) / range;
            const double beta = 1 + 4 * (Max - MostLikely) / range;
            return Min + range * boost::math::quantile(boost::math::beta_distribution<double>(alpha, beta), p);
        }
        case TRiskDistributionKind::Uniform:
            return boost::math::quantile(boost::math::uniform_distribution<double>(Min, Max), p);
        case TRiskDistributionKind::Normal: {
            const auto z = StandardNormal();
            // A cut normal: p is spread over the probability between the bounds.
            const double from = HasLower ? boost::math::cdf(z, (Lower - Mean) / Sd) : 0.0;
            const double to = HasUpper ? boost::math::cdf(z, (Upper - Mean) / Sd) : 1.0;
            // Maps p into the band between the bounds. Example: a lower bound at the mean and no
            // upper bound give from 0.5 and to 1, so p 0.5 becomes q 0.75, and x is the mean plus
            // about 0.674 sd.
            const double q = from + p * (to - from);
            // Clamping keeps the standard normal quantile off 0 and 1, where it has no finite
            // value.
            double x = Mean + Sd * boost::math::quantile(z, std::clamp(q, 1e-300, 1 - 1e-16));
            // Rounding can put x just past a bound, so it is clamped back.
            if (HasLower) x = std::max(x, Lower);
            if (HasUpper) x = std::min(x, Upper);
            return x;
        }
        case TRiskDistributionKind::Discrete: {
            // The smallest value whose cumulative probability reaches p.
            std::vector<std::size_t> order(Values.size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            // The values are ordered so the cumulative sum runs from the smallest up, and ties
            // keep their written order. Example: discrete(10:0.5,0:0.5) at p 0.3 returns 0, and at
            // p 0.7 returns 10.
            std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return Values[a] < Values[b]; });
            double cumulative = 0;
            for (const std::size_t i : order) {
                cumulative += Probabilities[i];
                // A value with probability 0 is never returned, even when the running sum has
                // already reached p.
                if (p <= cumulative && Probabilities[i] > 0) return Values[i];
            }
            // Rounding left the sum a little under 1: the largest value with a probability.
            for (auto it = order.rbegin(); it != order.rend(); ++it)
                if (Probabilities[*it] > 0) return Values[*it];
            // Reached only when no value has a positive probability, which the sum check in
            // Problem rules out.
            return Values[order.back()];
        }
    }
    // Reached only for a kind outside the enumeration.
    throw EQuentivaError("Unknown distribution");
}

TRiskDistribution TRiskDistribution::Scaled(double factor) const {
    TRiskDistribution d = *this;
    // Scales every numeric field, used or not; unused ones stay meaningless. Example:
    // triangular(-10,0,15) with 0.01 becomes (-0.1,0,0.15).
    for (double* x : {&d.Min, &d.MostLikely, &d.Max, &d.Mean, &d.Sd, &d.Lower, &d.Upper}) *x *= factor;
    for (double& v : d.Values) v *= factor;
    return d;
}

const char* RiskDistributionKindName(TRiskDistributionKind kind) {
    switch (kind) {
        case TRiskDistributionKind::Triangular: return "triangular";
        case TRiskDistributionKind::Pert: return "pert";
        case TRiskDistributionKind::Uniform: return "uniform";
        case TRiskDistributionKind::Normal: return "normal";
        case TRiskDistributionKind::Discrete: return "discrete";
    }
    // An out-of-range kind gets an empty name.
    return "";
}

std::string TRiskDistribution::Text() const {
    std::string text = RiskDistributionKindName(Kind);
    text += '(';
    switch (Kind) {
        case TRiskDistributionKind::Triangular:
        case TRiskDistributionKind::Pert: text += Number(Min) + "," + Number(MostLikely) + "," + Number(Max); break;
        case TRiskDistributionKind::Uniform: text += Number(Min) + "," + Number(Max); break;
        case TRiskDistributionKind::Normal:
            text += Number(Mean) + "," + Number(Sd);
            // An unset bound is left empty between commas. For example, a lower bound alone gives
            // "normal(0,2,-5,)", which the parser reads back with the lower bound only.
            if (HasLower || HasUpper)
                text += "," + (HasLower ? Number(Lower) : std::string()) + "," +
                        (HasUpper ? Number(Upper) : std::string());
            break;
        case TRiskDistributionKind::Discrete:
            for (std::size_t i = 0; i < Values.size(); ++i)
                text += (i > 0 ? "," : "") + Number(Values[i]) + ":" +
                        Number(i < Probabilities.size() ? Probabilities[i] : 0.0);
            break;
    }
    return text + ')';
}

namespace {

// Empty parts are kept, so "-5," gives two parts and empty text gives one empty part; the normal's
// empty bounds rely on this.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

}  // namespace

std::optional<double> ParseRiskNumber(const std::string& text) {
    const std::string t = TrimSpaces(text);
    if (t.empty()) return std::nullopt;
    double value = 0;
    const char* first = t.data();
    // from_chars does not accept a leading plus sign, so one is skipped.
    if (*first == '+') ++first;
    // from_chars ignores the locale, so "." is always the decimal separator.
    const auto [end, error] = std::from_chars(first, t.data() + t.size(), value);
    // The whole trimmed text must be consumed, so "5x" is refused rather than read as 5.
    if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

TRiskChange ParseRiskChange(const std::string& source) {
    std::string text = TrimSpaces(source);
    TRiskChange change;
    // The per cent sign is looked for after trimming. The numbers stay as written, and Change()
    // turns them into fractions.
    change.Percentage = !text.empty() && text.back() == '%';
    if (change.Percentage) text.pop_back();
    change.Written = ParseRiskDistribution(text);
    return change;
}

TRiskChange RiskChangeOf(const TRiskDistribution& change, bool percentage) {
    // Example: a drawn change of 0.05 as a percentage is written back as 5.
    return {percentage ? change.Scaled(100) : change, percentage};
}

TRiskDistribution ParseRiskDistribution(const std::string& source) {
    const std::string text = TrimSpaces(source);
    const auto open = text.find('(');
    // Empty text has no '(' and fails the first test, so back() is never read on it.
    if (open == std::string::npos || text.back() != ')')
        throw EQuentivaError("\"" + text + "\" is not a distribution: write for example triangular(-10,0,15)");
    std::string name = TrimSpaces(text.substr(0, open));
    for (char& c : name) c = AsciiLower(c);
    // The part between the first '(' and the final ')'. "uniform()" yields one empty part and
    // fails the count check.
    const std::vector<std::string> parts = SplitOn(text.substr(open + 1, text.size() - open - 2), ',');
    auto number = [&](const std::string& part) {
        const auto value = ParseRiskNumber(part);
        if (!value) throw EQuentivaError("\"" + TrimSpaces(part) + "\" in \"" + text + "\" is not a number");
        return *value;
    };
    auto expect = [&](std::size_t count, const char* form) {
        if (parts.size() != count)
            throw EQuentivaError("\"" + text + "\" takes " + std::to_string(count) + " numbers: " + form);
    };
    // The name was lowercased, so "PERT(...)" is accepted too.
    if (name == "triangular" || name == "pert") {
        expect(3, "min, most likely, max");
        const double a = number(parts[0]), m = number(parts[1]), b = number(parts[2]);
        return name == "pert" ? TRiskDistribution::Pert(a, m, b) : TRiskDistribution::Triangular(a, m, b);
    }
    if (name == "uniform") {
        expect(2, "min, max");
        return TRiskDistribution::Uniform(number(parts[0]), number(parts[1]));
    }
    if (name == "normal") {
        if (parts.size() != 2 && parts.size() != 4)
            throw EQuentivaError("\"" + text + "\" takes 2 numbers (mean, sd) or 4 (mean, sd, lower, upper; a bound may be left empty)");
        TRiskDistribution d = TRiskDistribution::Normal(number(parts[0]), number(parts[1]));
        if (parts.size() == 4) {
            // A bound left blank stays unset.
            if (!TrimSpaces(parts[2]).empty()) {
                d.HasLower = true;
                d.Lower = number(parts[2]);
            }
            if (!TrimSpaces(parts[3]).empty()) {
                d.HasUpper = true;
                d.Upper = number(parts[3]);
            }
        }
        return d;
    }
    if (name == "discrete") {
        std::vector<double> values, probabilities;
        for (const auto& part : parts) {
            // Each part must hold exactly one colon.
            const auto pair = SplitOn(part, ':');
            if (pair.size() != 2)
                throw EQuentivaError("\"" + TrimSpaces(part) + "\" in \"" + text + "\" is not value:probability");
            values.push_back(number(pair[0]));
            probabilities.push_back(number(pair[1]));
        }
        return TRiskDistribution::Discrete(std::move(values), std::move(probabilities));
    }
    // The name is quoted after lowercasing, not as typed.
    throw EQuentivaError("unknown distribution \"" + name +
                         "\": use triangular, pert, uniform, normal or discrete");
}

}  // namespace quentiva
