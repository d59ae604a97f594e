#include "engine/binary.h"

#include <cmath>
#include <initializer_list>

namespace quentiva {

namespace {

// Below this many trials the steps are proportional to the miss.
constexpr std::size_t ProportionalTrials = 10;
constexpr double FixedFactorUp = 2;     // stepping from the highest outcome
constexpr double FixedFactorDown = 10;  // stepping from the lowest outcome

// The first finite candidate; 0 when there is none.
double FirstFinite(std::initializer_list<double> candidates) {
    for (double c : candidates)
        if (std::isfinite(c)) return c;
    return 0;
}

}  // namespace

void TZEBBinarySearch::AddResults(double iInput, double iResult, double iPercentageOut) {
    fResults.push_back(TZEBSearchResults{iInput, iResult});
    if (iPercentageOut != -1) FLastPercentageOut = std::fabs(iPercentageOut);
}

// The look-ups keep the earliest trial on ties. A trial whose outcome is not a number
// compares with nothing, so it never brackets the target and is never chosen.
const TZEBSearchResults* TZEBBinarySearch::NearestAbove() const {
    const TZEBSearchResults* best = nullptr;
    for (const auto& r : fResults)
        if (r.Result > fTargetValue && (!best || r.Result < best->Result)) best = &r;
    return best;
}

const TZEBSearchResults* TZEBBinarySearch::NearestBelow() const {
    const TZEBSearchResults* best = nullptr;
    for (const auto& r : fResults)
        if (r.Result < fTargetValue && (!best || r.Result > best->Result)) best = &r;
    return best;
}

const TZEBSearchResults* TZEBBinarySearch::HighestTrial() const {
    const TZEBSearchResults* best = nullptr;
    for (const auto& r : fResults)
        if (!std::isnan(r.Result) && (!best || r.Result > best->Result)) best = &r;
    return best;
}

const TZEBSearchResults* TZEBBinarySearch::LowestTrial() const {
    const TZEBSearchResults* best = nullptr;
    for (const auto& r : fResults)
        if (!std::isnan(r.Result) && (!best || r.Result < best->Result)) best = &r;
    return best;
}

bool TZEBBinarySearch::HaveFoundRange() const { return NearestAbove() && NearestBelow(); }

double TZEBBinarySearch::HighestValue() const {
    const TZEBSearchResults* t = HighestTrial();
    return t ? t->Result : -2147483647.0;
}

double TZEBBinarySearch::LowestValue() const {
    const TZEBSearchResults* t = LowestTrial();
    return t ? t->Result : 2147483647.0;
}

// Outside a bracket a higher input is taken to give a lower outcome.
int TZEBBinarySearch::Direction() const {
    if (!HaveFoundRange()) return -1;
    return LowestTrial()->Input <= HighestTrial()->Input ? 1 : -1;
}

bool TZEBBinarySearch::UseProportionalSteps() const {
    if (fResults.size() < ProportionalTrials) return true;
    return FLastPercentageOut != -1 && FLastPercentageOut < 1;
}

double TZEBBinarySearch::StepFromHighest() const {
    const TZEBSearchResults* t = fResults.empty() ? nullptr : HighestTrial();
    if (!t) return FirstFinite({fStartMax});
    const double x = t->Input;
    const double r = t->Result;
    const double fixed = FixedFactorUp * x;
    double next = fixed;
    if (UseProportionalSteps() && r != 0) next = x + Direction() * std::fabs(x * (fTargetValue - r) / r);
    // Never propose a non-number: fall back to the fixed factor, then the trial itself.
    return FirstFinite({next, fixed, x, fStartMax});
}

double TZEBBinarySearch::StepFromLowest() const {
    const TZEBSearchResults* t = fResults.size() < 2 ? nullptr : LowestTrial();
    if (!t) return FirstFinite({fStartMin});
    const double x = t->Input;
    const double r = t->Result;
    const double fixed = FixedFactorDown * x;
    double next = fixed;
    // An outcome of exactly 0 leaves nothing to scale the step by: use the fixed factor.
    if (UseProportionalSteps() && r != 0) next = x - Direction() * std::fabs(x * (r - fTargetValue) / r);
    return FirstFinite({next, fixed, x, fStartMin});
}

double TZEBBinarySearch::NextInput() const {
    if (fResults.empty()) return StepFromHighest();
    if (fResults.size() == 1) return StepFromLowest();
    const TZEBSearchResults* above = NearestAbove();
    const TZEBSearchResults* below = NearestBelow();
    if (!above || !below) return above ? StepFromLowest() : StepFromHighest();
    // False position between the closest pair either side of the target.
    const double x1 = above->Input, r1 = above->Result;
    const double x0 = below->Input, r0 = below->Result;
    const double f = r1 == r0 ? (fTargetValue - r0) / 2 : (fTargetValue - r0) / (r1 - r0);
    const double next = x0 + (x1 - x0) * f;
    // Where the interpolation overflows, halve the bracket instead.
    return FirstFinite({next, x0 / 2 + x1 / 2, x0, x1});
}

std::string TZEBBinarySearch::GetListOfResults() const {
    // The trials carry no text: one empty item per trial. A lone empty item is
    // quoted so that the text reads back as one item rather than none.
    if (fResults.size() == 1) return "\"\"";
    return fResults.empty() ? std::string() : std::string(fResults.size() - 1, ',');
}

}  // namespace quentiva
