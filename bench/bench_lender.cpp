// Goal seek and breakeven on the reference scheme (20 units, 84 months): "All units" /
// "Build costs" sought for a site value 5% below the solved one (each trial a whole
// residual solve), the same input sought for half the profit with the site value given
// (each trial one build), and the breakeven of the standard set (sale values, build
// costs, three debt loans' rates, 20 build and 20 sales durations: 45 inputs, two
// searches each) on two threads.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "engine/Breakeven.h"
#include "engine/GoalSeek.h"
#include "scheme/QuenScheme.h"
#include "support/SchemeGenerator.h"

namespace quentiva {
namespace {

TSeekInput AllUnitsBuildCosts(TQuenScheme& scheme) {
    return {&scheme.UnitManager(), sen_All_Units_BuildCost, nullptr, "All units"};
}

void Seek(benchmark::State& state, TQuenScheme& scheme, TSeekResult result, double target) {
    std::size_t trials = 0;
    for (auto _ : state) {
        const TGoalSeekAnswer a = GoalSeek(scheme, AllUnitsBuildCosts(scheme), result, target);
        if (!a.Reached) {
            state.SkipWithError(("not reached: " + a.Message).c_str());
            break;
        }
        trials = a.Trials.size();
    }
    state.SetLabel(SizeLabel(ReferenceShape));
    state.counters["trials"] = static_cast<double>(trials);
}

void BM_GoalSeek_FromProfit(benchmark::State& state) {
    auto scheme = SolvedScheme(ReferenceShape);
    scheme->BuildCashflow();
    Seek(state, *scheme, TSeekResult::SiteValue, scheme->SiteValue() * 0.95);
}
BENCHMARK(BM_GoalSeek_FromProfit)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Repeated);

void BM_GoalSeek_FromSiteValue(benchmark::State& state) {
    auto scheme = SolvedScheme(ReferenceShape);
    scheme->SetResidualType(rtFromSiteValue);
    Seek(state, *scheme, TSeekResult::ProfitAmount, scheme->ProfitAmount() * 0.5);
}
BENCHMARK(BM_GoalSeek_FromSiteValue)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Repeated);

void BM_Breakeven_StandardSet_TwoThreads(benchmark::State& state) {
    auto scheme = SolvedScheme(ReferenceShape);
    scheme->BuildCashflow();
    const auto inputs = StandardBreakevenInputs(*scheme);
    for (auto _ : state) {
        const TBreakevenResult r = RunBreakeven(*scheme, inputs, std::nullopt, 2);
        benchmark::DoNotOptimize(r.Rows.data());
    }
    state.SetLabel(SizeLabel(ReferenceShape) + ", " + std::to_string(inputs.size()) + " inputs");
}
BENCHMARK(BM_Breakeven_StandardSet_TwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Repeated);

}  // namespace
}  // namespace quentiva

int main(int argc, char** argv) { return quentiva::RunBenchmarks(argc, argv); }
