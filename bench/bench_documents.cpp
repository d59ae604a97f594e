// What the printable documents cost: the chart pictures of the reports, and the PDF
// of all reports of a scheme (the datasets, the HTML, the assembled document, its
// layout and every page drawn), as `quentiva report --all --pdf` makes it. Qt runs on
// the offscreen platform; no display is needed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "foundation/DateTimeUtils.h"
#include "render/ChartImageSource.h"
#include "render/DocumentWriters.h"
#include "render/QtRuntime.h"
#include "render/ReportCharts.h"
#include "render/ReportDocument.h"
#include "reports/dmQuenHTMLReporter.h"
#include "scheme/QuenScheme.h"
#include "support/AllReportsJob.h"
#include "support/SchemeGenerator.h"

namespace quentiva {
namespace {

// A generated scheme whose site value is given (no residual solve), calculated.
std::unique_ptr<TQuenScheme> SiteValueGiven(const TSchemeShape& shape) {
    auto scheme = SolvedScheme(shape);
    scheme->SetResidualType(rtFromSiteValue);
    scheme->UpdateCalculation();
    return scheme;
}

// One chart of R drawn at its report size.
void BM_ChartImage_Reference(benchmark::State& state) {
    const auto scheme = SiteValueGiven(ReferenceShape);
    const auto kind = static_cast<TChartKind>(state.range(0));
    const TChartImageSize size = ReportChartImageSize(kind);
    for (auto _ : state) {
        const QImage image = ChartImage(kind, *scheme, size.Width, size.Height);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::string(ChartTitle(kind)) + ", " + SizeLabel(ReferenceShape));
}
BENCHMARK(BM_ChartImage_Reference)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->Apply(Repeated);

// The pages of a PDF written by Qt: its page objects.
int PdfPages(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    for (std::size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1))
        if (text.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

// The PDF of all seven reports, from the calculated scheme to the written file, made as
// `quentiva report --pdf` makes it (a part at a time).
void PdfOfAllReports(benchmark::State& state, const TSchemeShape& shape) {
    const auto scheme = SiteValueGiven(shape);
    const std::string file = std::filesystem::temp_directory_path() / ("bench-" + std::to_string(::getpid()) + ".pdf");
    int pages = 0;
    for (auto _ : state) {
        testing::TAllReportsJob job(*scheme, EncodeDate(2024, 3, 5));
        WriteReportsPdf(job.Reporter, job.Charts, job.Request, {}, file);
    }
    pages = PdfPages(file);
    std::filesystem::remove(file);
    state.SetLabel(SizeLabel(shape));
    state.counters["pages"] = pages;
}

void BM_PdfOfAllReports_Reference(benchmark::State& state) { PdfOfAllReports(state, ReferenceShape); }
BENCHMARK(BM_PdfOfAllReports_Reference)->Unit(benchmark::kMillisecond)->Apply(Repeated);

void BM_PdfOfAllReports_20Units2400Months(benchmark::State& state) { PdfOfAllReports(state, {20, 2400}); }
BENCHMARK(BM_PdfOfAllReports_20Units2400Months)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->DisplayAggregatesOnly(true);

}  // namespace
}  // namespace quentiva

int main(int argc, char** argv) {
    quentiva::TQtRuntime qt;
    return quentiva::RunBenchmarks(argc, argv);
}
