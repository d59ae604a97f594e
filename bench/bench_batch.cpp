// The batch appraisal: 'quentiva appraise FOLDER --csv' over 200 generated scheme files
// (4 units over 48 months each, the site value solved for a 15% profit on cost), on
// every core against '--jobs 1'. Each iteration runs the built command once.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "scheme/QuenScheme.h"
#include "support/CliTool.h"
#include "support/SchemeGenerator.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

constexpr int FileCount = 200;
constexpr TSchemeShape FileShape{4, 48};

// The folder of generated files, written once for every benchmark of the program.
const testing::TTempFolder& BatchFolder() {
    static const testing::TTempFolder folder;
    static const bool written = [] {
        for (int i = 0; i < FileCount; ++i) {
            auto scheme = GenerateScheme({FileShape.Units, FileShape.Months + i % 12});
            char name[32];
            std::snprintf(name, sizeof name, "scheme%03d.qvd", i);
            scheme->SaveToFile(folder.File(name));
        }
        return true;
    }();
    (void)written;
    return folder;
}

void AppraiseBatch(benchmark::State& state, const char* jobs) {
    const std::string folder = BatchFolder().Path();
    for (auto _ : state) {
        const testing::TRun run = testing::RunTool({"appraise", folder, "--csv", "--jobs", jobs});
        if (run.Code != 0) throw std::runtime_error("the batch failed: " + run.Err);
        benchmark::DoNotOptimize(run.Out.size());
    }
    state.counters["files"] = FileCount;
}

void BM_BatchOneJob(benchmark::State& state) { AppraiseBatch(state, "1"); }
void BM_BatchEveryCore(benchmark::State& state) {
    AppraiseBatch(state, std::to_string(std::max(1u, std::thread::hardware_concurrency())).c_str());
}

BENCHMARK(BM_BatchOneJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_BatchEveryCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace quentiva

BENCHMARK_MAIN();
