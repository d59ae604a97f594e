// The residual appraisal: the profit that a given site value leaves, or the site
// value that leaves a required profit on cost, searched on a scratch copy of the
// scheme by whole recalculations.
#include <algorithm>
#include <cmath>
#include <memory>

#include "scheme/QuenScheme.h"
#include "engine/CashflowBuild.h"
#include "engine/binary.h"

namespace quentiva {

namespace {

constexpr int MaxTrials = 50;
constexpr double ConvergedWithin = 0.0001;  // relative miss of the target profit on cost
constexpr double DefaultTargetProfit = 0.15;
constexpr double UntriedStart = 1000000;    // first trial when there is no site value to start from
constexpr double FallbackLowerBound = 100000;
constexpr double FirstLowerTrial = -2000000;
constexpr int LowerTrials = 11;
// A lower bound may leave the profit on cost above the target by less than this.
constexpr double MaxExcessProfit = 2;

// A copy of the scheme made through its own text form, in memory, marked temporary
// (before it is read, so that nothing it runs can start a search of its own) and
// switched to calculating the profit from a site value.
void MakeScratchCopy(const TQuenScheme& scheme, TQuenScheme& scratch) {
    scratch.SetTemporaryObject(true);
    scratch.PopulateFromFile(scheme.SaveToLines());
    // The recalculations that reading the copy and switching it would run are left
    // out: the first trial recalculates it anyway, and nothing reads them before.
    scratch.SetUpdating(true);
    scratch.SetResidualType(rtFromSiteValue);
    scratch.SetUpdating(false);
}

// One trial of the search: what the scratch's UpdateCalculation does (a build, then
// the profit from the site value), with the builds repeated by `build`, which keeps
// what the first one read from the units, costs and loans, since only the site value
// changes from one trial to the next. The scratch's warnings are not read.
void RunTrial(TQuenScheme& scratch, TRepeatedCashflowBuild& build) {
    if (scratch.Updating() || scratch.NumberOfUnits() == 0) return;
    build.BuildCashflow();
    scratch.CalculateProfitFromSiteValue();
}

}  // namespace

void TQuenScheme::CalculateProfitFromSiteValue() { CalculateProfitFromSiteValue(FUnitManager->GetTotalNetValue()); }

void TQuenScheme::CalculateProfitFromSiteValue(double netValue) {
    const double costs = FCashflow->GetTotalDevelopmentCosts();
    FProfitAmount = netValue + costs;
    FProfitPercentage = costs != 0 ? -FProfitAmount / costs : 0.0;
}

double TQuenScheme::FindLowerSiteValueBound(TQuenScheme& scratch) const {
    const double remembered = scratch.SiteValue();
    double accepted = FallbackLowerBound;
    double trial = FirstLowerTrial;
    for (int i = 0; i < LowerTrials; ++i, trial /= 2) {
        scratch.SetSiteValue(trial);
        scratch.UpdateCalculation();
        // Above the target, but not absurdly so.
        const double excess = scratch.ProfitPercentage() - FProfitPercentage;
        if (scratch.Cashflow().GetTotalDevelopmentCosts() < 0 && excess > 0 && excess < MaxExcessProfit) {
            accepted = trial;
            break;
        }
    }
    scratch.SetSiteValue(remembered);
    return accepted;
}

bool TQuenScheme::SiteValueSolved() const {
    return std::find(FstrlCashflowWarnings.begin(), FstrlCashflowWarnings.end(), SiteValueNotSolvedWarning) ==
           FstrlCashflowWarnings.end();
}

bool TQuenScheme::SearchSiteValue(TQuenScheme& scratch, TRepeatedCashflowBuild& build, double start,
                                  int maxTrials) {
    TZEBBinarySearch search;
    search.SetTargetValue(FProfitPercentage);
    search.SetStartMax(start);
    scratch.SetSiteValue(search.NextInput());

    TResidualSearch* record =
        FResidualSearchRecorder ? &FResidualSearchRecorder->emplace_back(TResidualSearch{FProfitPercentage, {}, false})
                                : nullptr;
    bool converged = false;
    for (int trial = 1; trial <= maxTrials; ++trial) {
        RunTrial(scratch, build);
        search.AddResults(scratch.SiteValue(), scratch.ProfitPercentage(), -1);
        if (record) record->Trials.push_back({scratch.SiteValue(), scratch.ProfitPercentage()});
        if (std::fabs((scratch.ProfitPercentage() - FProfitPercentage) / FProfitPercentage) <= ConvergedWithin) {
            converged = true;
            break;
        }
        if (trial == maxTrials) break;
        if (trial == 1) search.SetStartMin(FindLowerSiteValueBound(scratch));
        scratch.SetSiteValue(search.NextInput());
    }
    if (record) record->Converged = converged;
    return converged;
}

void TQuenScheme::CalculateSiteValueFromProfit() {
    if (FTemporaryObject) return;
    if (FProfitPercentage == 0) FProfitPercentage = DefaultTargetProfit;

    if (!FResidualScratch) FResidualScratch = std::make_unique<TQuenScheme>();
    TQuenScheme& scratch = *FResidualScratch;
    MakeScratchCopy(*this, scratch);

    const auto startAt = [this](double siteValue) {
        return siteValue == 0 || FIsSensitivityCalc ? UntriedStart : siteValue;
    };
    const double warmStart = startAt(scratch.SiteValue());
    double start = warmStart;
    TRepeatedCashflowBuild build(scratch);
    bool converged = false;
    if (FSiteValueSearchStart && startAt(*FSiteValueSearchStart) != warmStart) {
        // The value solved last stands while it still gives the target; otherwise the
        // search starts where it started when the scheme was read, so that the same
        // inputs give the same figures whatever edits led to them.
        converged = SearchSiteValue(scratch, build, warmStart, 1);
        start = startAt(*FSiteValueSearchStart);
    }
    if (!converged) converged = SearchSiteValue(scratch, build, start, MaxTrials);
    // A start far from the answer (a value solved for a typing slip, say) can lead the
    // search astray where the untried start does not.
    if (!converged && start != UntriedStart) converged = SearchSiteValue(scratch, build, UntriedStart, MaxTrials);

    if (converged) {
        SetSiteValue(scratch.SiteValue());
        FProfitAmount = scratch.UnitManager().GetTotalNetValue() + scratch.Cashflow().GetTotalDevelopmentCosts();
    } else {
        // The last solved site value stays, with the profit it leaves on the figures as
        // they are now; the warning marks them unsolved.
        FProfitAmount = FUnitManager->GetTotalNetValue() + FCashflow->GetTotalDevelopmentCosts();
        FstrlCashflowWarnings.emplace_back(SiteValueNotSolvedWarning);
    }
}

}  // namespace quentiva
