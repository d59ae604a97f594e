#pragma once
// What every benchmark program shares: the repetitions behind the reported medians
// and the label that states the size of the scheme measured.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "SchemeGenerator.h"
#include "document/QuenScheme.h"

namespace quentiva {

// Five runs of each benchmark, reported as mean, median, spread and variation.
inline void Repeated(benchmark::internal::Benchmark* b) { b->Repetitions(5)->DisplayAggregatesOnly(true); }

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
