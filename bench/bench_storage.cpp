// Saving and loading the reference scheme (20 units, 84 months): the text of a scheme
// file, the file itself, and a load with the recalculation every load ends with.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "support/SchemeGenerator.h"
#include "scheme/QuenScheme.h"
#include "foundation/unQuenInterfaces.h"

namespace quentiva {
namespace {

std::string BenchFileName() {
    return (std::filesystem::temp_directory_path() / "quentiva_bench_reference.qvd").string();
}

// The scheme as the lines of a file, in memory.
void BM_SaveToLines(benchmark::State& state) {
    auto scheme = SolvedScheme(ReferenceShape);
    for (auto _ : state) {
        TLines lines = scheme->SaveToLines();
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetLabel(SizeLabel(ReferenceShape));
}
BENCHMARK(BM_SaveToLines)->Unit(benchmark::kMicrosecond)->Apply(Repeated);

// Writing the file (encoded, replaced atomically).
void BM_SaveToFile(benchmark::State& state) {
    auto scheme = SolvedScheme(ReferenceShape);
    const std::string file = BenchFileName();
    for (auto _ : state) scheme->SaveToFile(file);
    std::filesystem::remove(file);
    state.SetLabel(SizeLabel(ReferenceShape));
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMicrosecond)->Apply(Repeated);

// Reading the lines into a scheme, without the recalculation.
void BM_ReadLines(benchmark::State& state) {
    const TLines lines = SolvedScheme(ReferenceShape)->SaveToLines();
    TQuenScheme scheme;
    for (auto _ : state) {
        scheme.PopulateFromFile(lines);
        benchmark::DoNotOptimize(scheme.NumberOfUnits());
    }
    state.SetLabel(SizeLabel(ReferenceShape));
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMicrosecond)->Apply(Repeated);

// Loading the file as the application does: read, then recalculate, which solves the
// site value again starting from the one saved.
void BM_LoadFromFile(benchmark::State& state) {
    const std::string file = BenchFileName();
    SolvedScheme(ReferenceShape)->SaveToFile(file);
    TQuenScheme scheme;
    for (auto _ : state) {
        scheme.LoadFromFile(file);
        benchmark::DoNotOptimize(scheme.SiteValue());
    }
    std::filesystem::remove(file);
    state.SetLabel(SizeLabel(ReferenceShape));
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->Apply(Repeated);

}  // namespace
}  // namespace quentiva

int main(int argc, char** argv) { return quentiva::RunBenchmarks(argc, argv); }
