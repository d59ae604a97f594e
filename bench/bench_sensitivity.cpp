// The two-field sensitivity table on the reference scheme (20 units, 84 months):
// "All units" / "Build costs" in 5% steps across, the first debt loan's "Loan rate" in
// quarter-point steps down, ten values either side (21 x 21 = 441 combinations), the
// site value recorded, so that every combination is a whole residual solve.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "support/SchemeGenerator.h"
#include "scheme/QuenScheme.h"
#include "engine/BuildCounter.h"
#include "finance/QuenLoan.h"
#include "sensitivity/dmSensitivityManager.h"

namespace quentiva {
namespace {

constexpr int ValuesEitherSide = 10;
constexpr int Combinations = (2 * ValuesEitherSide + 1) * (2 * ValuesEitherSide + 1);

void SensitivityTable(benchmark::State& state, bool parallel) {
    auto scheme = SolvedScheme(ReferenceShape);
    std::vector<TQuenLoan*> debts;
    scheme->LoanManager().GetListOfLoansInOrderOfPriority(debts, false);
    TSensitivityDM runner;
    runner.SetScheme(scheme.get());
    runner.SetParallel(parallel);

    const std::uint64_t before = CashflowBuildCount();
    for (auto _ : state) {
        const TSensitivityRunResult result =
            runner.DoSensitivityCalc(&scheme->UnitManager(), debts.front(), sen_All_Units_BuildCost, sen_LoanRate,
                                     stype_Percentage, stype_Amount, 0.05, 0.25, ValuesEitherSide);
        runner.BuildDisplayCDS(srt_SiteValue);
        if (result.Recorded != Combinations || result.Failed != 0 || result.RanInParallel != parallel) {
            state.SkipWithError(("the run recorded " + std::to_string(result.Recorded) + " combinations, " +
                                 std::to_string(result.Failed) + " failed: " + result.FirstError)
                                    .c_str());
            break;
        }
    }
    state.SetLabel(SizeLabel(ReferenceShape) + ", 21 x 21");
    state.counters["combinations"] = Combinations;
    // Builds run on this thread: all of them in a sequential run, only the restoring
    // recalculation in a parallel one.
    state.counters["builds_here"] = benchmark::Counter(static_cast<double>(CashflowBuildCount() - before),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_Sensitivity21x21_Sequential(benchmark::State& state) { SensitivityTable(state, false); }
BENCHMARK(BM_Sensitivity21x21_Sequential)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Repeated);

// On every core, each worker solving its share on its own copy of the scheme.
void BM_Sensitivity21x21_AllCores(benchmark::State& state) { SensitivityTable(state, true); }
BENCHMARK(BM_Sensitivity21x21_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Repeated);

}  // namespace
}  // namespace quentiva

int main(int argc, char** argv) { return quentiva::RunBenchmarks(argc, argv); }
