// Risk runs of the reference scheme (20 units, 84 months): 10,000 trials varying
// "All units" build costs (triangular -10% / 0 / +15%) and sale values (PERT -15% / 0 /
// +10%), rank-correlated 0.3, and the first debt loan's rate (uniform -1 to +2 points),
// with the tornado. Once with the site value given (profit from the site value) and
// once solving the site value for the required profit on every trial; both on every
// core. A third measures the memory of 100,000 trials, site value given.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "components/QuenUnitManager.h"
#include "engine/BuildCounter.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "risk/RiskAnalysis.h"
#include "scheme/QuenScheme.h"
#include "support/SchemeGenerator.h"

namespace quentiva {
namespace {

TRiskSettings ReferenceSettings(TQuenScheme& scheme, int trials) {
    std::vector<TQuenLoan*> debts;
    scheme.LoanManager().GetListOfLoansInOrderOfPriority(debts, false);
    const auto objects = RiskObjects(scheme);
    int allUnits = -1, loan = -1;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] == &scheme.UnitManager()) allUnits = static_cast<int>(i);
        if (objects[i] == debts.front()) loan = static_cast<int>(i);
    }
    TRiskSettings s;
    s.Trials = trials;
    s.Seed = 1;
    s.Variables = {{.Item = allUnits,
                    .Field = sen_All_Units_BuildCost,
                    .Type = stype_Percentage,
                    .Distribution = TRiskDistribution::Triangular(-0.10, 0, 0.15),
                    .Name = "build costs"},
                   {.Item = allUnits,
                    .Field = sen_All_Units_Sale_Value,
                    .Type = stype_Percentage,
                    .Distribution = TRiskDistribution::Pert(-0.15, 0, 0.10),
                    .Name = "sale values"},
                   {.Item = loan,
                    .Field = sen_LoanRate,
                    .Type = stype_Amount,
                    .Distribution = TRiskDistribution::Uniform(-1, 2),
                    .Name = "loan rate"}};
    s.Correlations = {{0, 1, 0.3}};
    s.Targets = {{.Result = rr_ProfitOnCost, .Below = true, .Value = 0.15}};
    return s;
}

std::unique_ptr<TQuenScheme> Reference(TResidualType type) {
    auto scheme = SolvedScheme(ReferenceShape);
    if (type != scheme->ResidualType()) {
        scheme->SetResidualType(type);
        scheme->UpdateCalculation();
    }
    return scheme;
}

// Cashflow builds per trial, counted on one thread (the count is kept per thread).
double BuildsPerTrial(TQuenScheme& scheme) {
    constexpr int trials = 200;
    const std::uint64_t before = CashflowBuildCount();
    const TRiskOutcome o = RunRiskAnalysis(scheme, ReferenceSettings(scheme, trials), {}, 1);
    // The base and the tornado's six points are trials too.
    return static_cast<double>(CashflowBuildCount() - before) / (o.Done + 1 + 2 * o.Variables);
}

void RiskRun(benchmark::State& state, TResidualType type) {
    auto scheme = Reference(type);
    const TRiskSettings settings = ReferenceSettings(*scheme, 10000);
    for (auto _ : state) {
        const TRiskOutcome o = RunRiskAnalysis(*scheme, settings);
        if (o.Done != settings.Trials || o.Failed != 0) {
            state.SkipWithError(("done " + std::to_string(o.Done) + ", failed " + std::to_string(o.Failed) +
                                 (o.Errors.empty() ? std::string() : ": " + o.Errors.front()))
                                    .c_str());
            break;
        }
        benchmark::DoNotOptimize(o.Statistics);
    }
    state.SetLabel(SizeLabel(ReferenceShape) + ", 10,000 trials, 3 variables");
    state.counters["builds_per_trial"] = BuildsPerTrial(*scheme);
}

void BM_Risk10000_SiteValueGiven(benchmark::State& state) { RiskRun(state, rtFromSiteValue); }
BENCHMARK(BM_Risk10000_SiteValueGiven)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply(Repeated);

void BM_Risk10000_SiteValueSolved(benchmark::State& state) { RiskRun(state, rtFromProfit); }
BENCHMARK(BM_Risk10000_SiteValueSolved)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Apply(Repeated);

// The process's resident size now and its peak, in KiB, from /proc/self/status.
long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// The peak resident memory a run of 100,000 trials adds to the process holding the
// scheme: the peak is reset before the run (writing 5 to clear_refs), and the resident
// size before the run is taken from it.
void BM_Risk100000_Memory(benchmark::State& state) {
    auto scheme = Reference(rtFromSiteValue);
    const TRiskSettings settings = ReferenceSettings(*scheme, 100000);
    double growthMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::FILE* reset = std::fopen("/proc/self/clear_refs", "w");
        if (reset != nullptr) {
            std::fputs("5", reset);
            std::fclose(reset);
        }
        const long before = StatusKiB("VmRSS");
        state.ResumeTiming();
        const TRiskOutcome o = RunRiskAnalysis(*scheme, settings);
        state.PauseTiming();
        growthMiB = static_cast<double>(StatusKiB("VmHWM") - before) / 1024.0;
        benchmark::DoNotOptimize(o.Statistics);
        if (o.Done != settings.Trials) state.SkipWithError("the run stopped early");
        state.ResumeTiming();
    }
    state.SetLabel(SizeLabel(ReferenceShape) + ", 100,000 trials, site value given");
    state.counters["peak_MiB_added"] = growthMiB;
}
BENCHMARK(BM_Risk100000_Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

}  // namespace
}  // namespace quentiva

int main(int argc, char** argv) { return quentiva::RunBenchmarks(argc, argv); }
