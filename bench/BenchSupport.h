#pragma once
// What every benchmark program shares: the repetitions behind the reported medians
// and the label that states the size of the scheme measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/SchemeGenerator.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

// Five runs of each benchmark, reported as mean, median, spread and variation.
inline void Repeated(benchmark::internal::Benchmark* b) { b->Repetitions(5)->DisplayAggregatesOnly(true); }

// The programs' main: the runs of different benchmarks are interleaved in random
// order unless the command line says otherwise, so that a slow spell of a shared
// machine falls on several benchmarks instead of all the runs of one.
inline int RunBenchmarks(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    const bool given = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
    });
    if (!given) args.insert(args.begin() + (args.empty() ? 0 : 1), interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline std::string SizeLabel(const TSchemeShape& shape) {
    return std::to_string(shape.Units) + " units, " + std::to_string(shape.Months) + " months";
}

// A generated scheme with its site value solved once, so that every build places
// the site purchase and the site costs as a real appraisal does.
inline std::unique_ptr<TQuenScheme> SolvedScheme(const TSchemeShape& shape) {
    auto scheme = GenerateScheme(shape);
    scheme->UpdateCalculation();
    return scheme;
}

}  // namespace quentiva
