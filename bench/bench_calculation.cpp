// The calculation a user waits for after every edit: one cashflow build, a whole
// UpdateCalculation with either residual direction, and how the build grows with
// the number of units and the length of the scheme.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "BenchSupport.h"
#include "support/SchemeGenerator.h"
#include "scheme/QuenScheme.h"
#include "engine/BuildCounter.h"

namespace quentiva {
namespace {

std::int64_t EntryCount(const TQuenCashflow& cashflow) {
    std::int64_t count = 0;
    for (int m = 1; m <= cashflow.NumberOfPaymentCollections(); ++m) {
        const TQuenPaymentCollectionPeriod& period = *cashflow.GetPaymentCollectionForMonth(m);
        count += static_cast<std::int64_t>(period.NumberOfPayments());
        for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u)
            count += static_cast<std::int64_t>(period.GetUnitPaymentCollection(u).NumberOfPayments());
    }
    return count;
}

void BuildCashflowOf(benchmark::State& state, const TSchemeShape& shape) {
    auto scheme = SolvedScheme(shape);
    for (auto _ : state) {
        scheme->BuildCashflow();
        benchmark::DoNotOptimize(scheme->Cashflow().NumberOfPaymentCollections());
    }
    state.SetLabel(SizeLabel(shape));
    state.counters["entries"] = static_cast<double>(EntryCount(scheme->Cashflow()));
}

// One build of the reference scheme: the monthly pass, every cost and the funding.
void BM_BuildCashflow(benchmark::State& state) { BuildCashflowOf(state, ReferenceShape); }
BENCHMARK(BM_BuildCashflow)->Unit(benchmark::kMicrosecond)->Apply(Repeated);

// UpdateCalculation of the reference scheme with the site value given: one build and the profit.
void BM_UpdateCalculation_FromSiteValue(benchmark::State& state) {
    auto scheme = SolvedScheme(ReferenceShape);
    scheme->SetResidualType(rtFromSiteValue);
    for (auto _ : state) {
        scheme->UpdateCalculation();
        benchmark::DoNotOptimize(scheme->ProfitAmount());
    }
    state.SetLabel(SizeLabel(ReferenceShape));
}
BENCHMARK(BM_UpdateCalculation_FromSiteValue)->Unit(benchmark::kMicrosecond)->Apply(Repeated);

// Reports the cashflow builds one solve ran, on average.
void CountBuilds(benchmark::State& state, std::uint64_t before) {
    state.counters["builds"] = benchmark::Counter(static_cast<double>(CashflowBuildCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}

// UpdateCalculation of the reference scheme solving the site value for 15% profit on
// cost from a cold start: no site value yet, so the search starts from its default.
void BM_UpdateCalculation_FromProfit_Cold(benchmark::State& state) {
    auto scheme = GenerateScheme(ReferenceShape);
    const std::uint64_t before = CashflowBuildCount();
    for (auto _ : state) {
        scheme->SetSiteValue(0);
        scheme->UpdateCalculation();
        benchmark::DoNotOptimize(scheme->SiteValue());
    }
    CountBuilds(state, before);
    state.SetLabel(SizeLabel(ReferenceShape));
}
BENCHMARK(BM_UpdateCalculation_FromProfit_Cold)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// The cold solve against the builds it runs, measured side by side in each iteration
// so that both see the same machine: as many builds of the solved scheme, back to back,
// as the solve runs, then the cold solve. The time reported is the solve's;
// "vs_builds" is the solves' time over the builds' time, so 1.3 means that a solve
// spends 30% on top of its builds.
void BM_ColdSolveAgainstItsBuilds(benchmark::State& state) {
    auto solved = SolvedScheme(ReferenceShape);
    auto scheme = GenerateScheme(ReferenceShape);
    using TClock = std::chrono::steady_clock;
    std::uint64_t builds = CashflowBuildCount();
    scheme->UpdateCalculation();
    builds = CashflowBuildCount() - builds;
    double buildSeconds = 0;
    double solveSeconds = 0;
    std::uint64_t buildsInSolves = 0;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        for (std::uint64_t i = 0; i < builds; ++i) solved->BuildCashflow();
        const auto t1 = TClock::now();
        const std::uint64_t before = CashflowBuildCount();
        scheme->SetSiteValue(0);
        scheme->UpdateCalculation();
        const auto t2 = TClock::now();
        buildsInSolves += CashflowBuildCount() - before;
        buildSeconds += std::chrono::duration<double>(t1 - t0).count();
        const double solve = std::chrono::duration<double>(t2 - t1).count();
        solveSeconds += solve;
        state.SetIterationTime(solve);
    }
    if (state.iterations() > 0 && builds > 0) {
        const double oneBuild = buildSeconds / static_cast<double>(state.iterations() * builds);
        state.counters["builds"] = static_cast<double>(buildsInSolves) / static_cast<double>(state.iterations());
        state.counters["build_us"] = oneBuild * 1e6;
        state.counters["vs_builds"] = solveSeconds / (static_cast<double>(buildsInSolves) * oneBuild);
    }
    state.SetLabel(SizeLabel(ReferenceShape));
}
BENCHMARK(BM_ColdSolveAgainstItsBuilds)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(Repeated);

// The same solve after an edit that leaves the site value close: the search starts
// from the site value found before.
void BM_UpdateCalculation_FromProfit_Warm(benchmark::State& state) {
    auto scheme = SolvedScheme(ReferenceShape);
    const std::uint64_t before = CashflowBuildCount();
    for (auto _ : state) {
        scheme->UpdateCalculation();
        benchmark::DoNotOptimize(scheme->SiteValue());
    }
    CountBuilds(state, before);
    state.SetLabel(SizeLabel(ReferenceShape));
}
BENCHMARK(BM_UpdateCalculation_FromProfit_Warm)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// The scaling family: units at the reference length, then months at the reference unit count.
void BM_BuildCashflow_Units(benchmark::State& state) {
    BuildCashflowOf(state, {static_cast<int>(state.range(0)), ReferenceShape.Months});
}
BENCHMARK(BM_BuildCashflow_Units)
    ->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(50)->Arg(100)->Arg(200)
    ->Unit(benchmark::kMicrosecond)->Apply(Repeated);

void BM_BuildCashflow_Months(benchmark::State& state) {
    BuildCashflowOf(state, {ReferenceShape.Units, static_cast<int>(state.range(0))});
}
BENCHMARK(BM_BuildCashflow_Months)
    ->Arg(12)->Arg(24)->Arg(60)->Arg(120)->Arg(240)->Arg(600)
    ->Unit(benchmark::kMicrosecond)->Apply(Repeated);

}  // namespace
}  // namespace quentiva

int main(int argc, char** argv) { return quentiva::RunBenchmarks(argc, argv); }
