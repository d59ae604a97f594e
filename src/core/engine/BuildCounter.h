#pragma once
// How many cashflow builds the calling thread has run: the measure of what a
// residual solve or a sensitivity run costs, read by the benchmarks and tests.
// Each thread counts its own builds, so parallel runs do not share a counter.
#include <cstdint>

namespace quentiva {

inline thread_local std::uint64_t CashflowBuildsOnThisThread = 0;

inline std::uint64_t CashflowBuildCount() { return CashflowBuildsOnThisThread; }

}  // namespace quentiva
