// What the reports cost once a scheme is calculated: the report datasets and every
// HTML report of a document, and the two cashflow spreadsheets; and the appraisal that
// `quentiva appraise` runs, by the number of units.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "foundation/DateTimeUtils.h"
#include "reports/dmQuenHTMLReporter.h"
#include "reports/dmQuenReporter.h"
#include "scheme/QuenScheme.h"
#include "support/AllReports.h"
#include "support/SchemeGenerator.h"

namespace quentiva {
namespace {

using testing::AllReportIndexes;

// A generated scheme whose site value is given (no residual solve), calculated.
std::unique_ptr<TQuenScheme> SiteValueGiven(const TSchemeShape& shape) {
    auto scheme = SolvedScheme(shape);
    scheme->SetResidualType(rtFromSiteValue);
    scheme->UpdateCalculation();
    return scheme;
}

// The datasets built from the calculated scheme and the document of all reports.
void AllReportsOf(benchmark::State& state, const TSchemeShape& shape) {
    auto scheme = SiteValueGiven(shape);
    TReportOptions options;
    options.ReportDate = EncodeDate(2024, 3, 5);
    options.HorizontalMonthsPerTable = 6;
    std::size_t bytes = 0;
    for (auto _ : state) {
        TdmdHTMLReporter reporter(options);
        reporter.SetScheme(scheme.get());
        const std::string html = reporter.GetDocument(AllReportIndexes, TTitlePageTexts{});
        bytes = html.size();
        benchmark::DoNotOptimize(html.data());
    }
    state.SetLabel(SizeLabel(shape));
    state.counters["html_bytes"] = static_cast<double>(bytes);
}

void BM_AllReportsHTML_Reference(benchmark::State& state) { AllReportsOf(state, ReferenceShape); }
BENCHMARK(BM_AllReportsHTML_Reference)->Unit(benchmark::kMillisecond)->Apply(Repeated);

void BM_AllReportsHTML_20Units2400Months(benchmark::State& state) { AllReportsOf(state, {20, 2400}); }
BENCHMARK(BM_AllReportsHTML_20Units2400Months)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// One spreadsheet written from the datasets already built (the export of the viewer).
void SpreadsheetOf(benchmark::State& state, const TSchemeShape& shape, bool horizontal) {
    auto scheme = SiteValueGiven(shape);
    TdmdHTMLReporter reporter;
    reporter.SetScheme(scheme.get());
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("quentiva-bench-" + std::to_string(::getpid()) + (horizontal ? "-h" : "-v") + ".xlsx"))
                                 .string();
    for (auto _ : state) {
        if (horizontal)
            reporter.ExportHorizontalCashflowToExcel(file);
        else
            reporter.ExportVerticalCashflowToExcel(file);
    }
    state.counters["xlsx_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
    state.SetLabel(SizeLabel(shape));
}

void BM_VerticalCashflowXlsx_600Months(benchmark::State& state) { SpreadsheetOf(state, {20, 600}, false); }
BENCHMARK(BM_VerticalCashflowXlsx_600Months)->Unit(benchmark::kMillisecond)->Apply(Repeated);
void BM_HorizontalCashflowXlsx_600Months(benchmark::State& state) { SpreadsheetOf(state, {20, 600}, true); }
BENCHMARK(BM_HorizontalCashflowXlsx_600Months)->Unit(benchmark::kMillisecond)->Apply(Repeated);
void BM_VerticalCashflowXlsx_2400Months(benchmark::State& state) { SpreadsheetOf(state, {20, 2400}, false); }
BENCHMARK(BM_VerticalCashflowXlsx_2400Months)->Unit(benchmark::kMillisecond)->Apply(Repeated);
void BM_HorizontalCashflowXlsx_2400Months(benchmark::State& state) { SpreadsheetOf(state, {20, 2400}, true); }
BENCHMARK(BM_HorizontalCashflowXlsx_2400Months)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// What `quentiva appraise` runs after loading: the calculation, the build without the
// residual step and the tables it prints, for a scheme of N units over 12 months with
// the site value given.
void BM_Appraisal_Units(benchmark::State& state) {
    const TSchemeShape shape{static_cast<int>(state.range(0)), 12};
    // A site value in proportion to the scheme, given rather than solved.
    auto scheme = GenerateLargeScheme(shape);
    scheme->SetResidualType(rtFromSiteValue);
    scheme->SetSiteValue(50000.0 * shape.Units);
    scheme->UpdateCalculation();
    for (auto _ : state) {
        scheme->UpdateCalculation();
        scheme->BuildCashflow();
        TdmdQuenReporter reporter;
        reporter.SetScheme(scheme.get(), TdmdQuenReporter::rdScheme | TdmdQuenReporter::rdUnits |
                                             TdmdQuenReporter::rdCashflow);
        benchmark::DoNotOptimize(reporter.cdUnits.RecordCount());
    }
    state.SetLabel(SizeLabel(shape));
}
BENCHMARK(BM_Appraisal_Units)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Apply(Repeated);

}  // namespace
}  // namespace quentiva

int main(int argc, char** argv) { return quentiva::RunBenchmarks(argc, argv); }
