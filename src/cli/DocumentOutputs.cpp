/*
 * Gives 'quentiva report' its Qt-dependent outputs behind one interface that is built in one of
 * two ways. With QUENTIVA_RENDER, TDocumentRenderer owns a started Qt runtime and a chart image
 * source for one scheme, and its methods draw charts, save them as PNG files and write PDF, RTF
 * and ODT documents. Without it, DocumentOutputsAvailable is false, the constructor and each
 * output method raise a usage error (exit 2), and DrawnCharts returns nothing. A renderer has to
 * exist before any chart is asked for, because constructing it starts Qt. ReadDocumentAuthor needs
 * no Qt, so both builds have it.
 */
#include "DocumentOutputs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "CliCommon.h"
#include "app/ReportSettingsReader.h"

#ifdef QUENTIVA_RENDER
#include "foundation/FileReplacement.h"
#include "render/ChartImageSource.h"
#include "render/DocumentWriters.h"
#include "render/QtRuntime.h"
#include "render/ReportDocument.h"
#include "render/RtfWriter.h"
#include "reports/dmQuenHTMLReporter.h"
#include "scheme/QuenScheme.h"
#endif

namespace quentiva::cli {

// Reads the main settings file from the default settings folder.
std::string ReadDocumentAuthor() { return ReadReportAuthor(DefaultReportSettingsFolders().SettingsFolder); }

#ifdef QUENTIVA_RENDER

bool DocumentOutputsAvailable() { return true; }

// Qt is declared before Source, so it is constructed first and destroyed last, and the chart
// source only exists while Qt is running.
struct TDocumentRenderer::TImpl {
    TQtRuntime Qt;
    TChartImageSource Source;
    // Cost charts are drawn as bars when asked; values always carry the currency.
    TImpl(const TQuenScheme& scheme, bool costsAsBars, const std::string& prefix)
        : Source(scheme, TChartStyle{.CostsAsBars = costsAsBars, .ValuesWithCurrency = true}, prefix) {}
};

namespace {

// Starts Qt; a missing offscreen plugin would make Qt abort the process, so it is
// looked for first and reported as a failure of the command.
std::unique_ptr<TDocumentRenderer::TImpl> StartRenderer(const TQuenScheme& scheme, bool costsAsBars,
                                                        const std::string& prefix) {
    // MissingOffscreenPlugin gives the folder it searched when the plugin is absent; the command
    // then fails with exit 1 before any Qt object is made.
    if (const auto searched = TQtRuntime::MissingOffscreenPlugin())
        throw ECliError("cannot draw charts or documents: Qt's offscreen platform plugin (libqoffscreen.so) is "
                        "missing from " + *searched,
                        ExitCalculationFailed);
    return std::make_unique<TDocumentRenderer::TImpl>(scheme, costsAsBars, prefix);
}

// "Writing page 3 of 40" on a terminal; nothing in scripts and logs.
TDocumentProgress TerminalProgress(const std::string& what) {
    // An empty progress callback when stderr is not a terminal.
    if (::isatty(STDERR_FILENO) == 0) return {};
    return [what](int done, int total) {
        // "\r" rewrites the same line on each call; the newline is written once done reaches
        // total.
        std::fprintf(stderr, "\r%s: %s %d of %d", ProgramName, what.c_str(), done, total);
        if (done >= total) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    };
}

}  // namespace

TDocumentRenderer::TDocumentRenderer(const TQuenScheme& scheme, bool costsAsBars, const std::string& chartPrefix)
    : fImpl(StartRenderer(scheme, costsAsBars, chartPrefix)) {}

TDocumentRenderer::~TDocumentRenderer() = default;

IChartImageSource& TDocumentRenderer::Charts() { return fImpl->Source; }

// Lists only the images already held by the source, as chart number and the file name the pages
// use.
std::vector<std::pair<int, std::string>> TDocumentRenderer::DrawnCharts() const {
    std::vector<std::pair<int, std::string>> drawn;
    for (const auto& [chart, image] : fImpl->Source.Images()) drawn.emplace_back(chart, image.FileName);
    return drawn;
}

// Reuses an image already drawn for the reports; otherwise draws the chart now, at the report size
// for its kind.
void TDocumentRenderer::WriteChart(int chart, TFileReplacement& out) {
    const auto found = fImpl->Source.Images().find(chart);
    const TChartImageSize size = ReportChartImageSize(static_cast<TChartKind>(chart));
    SaveImageFile(found != fImpl->Source.Images().end() ? found->second.Image
                                                        : fImpl->Source.Image(chart, size.Width, size.Height).Image,
                  out);
}

void TDocumentRenderer::WriteDocuments(TdmdHTMLReporter& reporter, const TDocumentJob& job) {
    // With no document file named, nothing is drawn and no progress is shown.
    if (job.Pdf == nullptr && job.Rtf == nullptr && job.Odt == nullptr) return;
    std::vector<std::string> warnings;
    TDocumentRequest request;
    request.Reports = job.Reports;
    request.TitlePage = job.TitlePage;
    request.Page.Landscape = job.Landscape;
    // Warnings are collected rather than printed at once, so that repeats can be dropped once all
    // writing is done.
    request.Warning = [&warnings](const std::string& text) { warnings.push_back(text); };
    // The PDF is laid out and drawn a part at a time; the word processors' files need
    // the whole document.
    if (job.Pdf != nullptr) {
        request.Progress = TerminalProgress("part");
        WriteReportsPdf(reporter, fImpl->Source, request, TPdfSettings{job.Author, job.Title}, *job.Pdf);
    }
    if (job.Rtf != nullptr || job.Odt != nullptr) {
        request.Progress = TerminalProgress("report");
        // One assembled document serves both RTF and ODT.
        auto doc = AssembleReportDocument(reporter, fImpl->Source, request);
        if (job.Rtf != nullptr) WriteRtf(*doc, request.Page, *job.Rtf);
        if (job.Odt != nullptr) WriteOdt(*doc, *job.Odt);
    }
    // A picture that cannot be shown leaves its place empty; the document is still made.
    std::vector<std::string> seen;
    // Prints each distinct warning once, in the order first seen; the same text raised for two
    // places gives one line.
    for (const std::string& text : warnings) {
        if (std::find(seen.begin(), seen.end(), text) != seen.end()) continue;
        seen.push_back(text);
        std::fprintf(stderr, "%s: warning: %s\n", ProgramName, text.c_str());
    }
}

#else

bool DocumentOutputsAvailable() { return false; }

struct TDocumentRenderer::TImpl {};

// In a build without Qt every attempt at charts or documents fails here as bad usage (exit 2).
TDocumentRenderer::TDocumentRenderer(const TQuenScheme&, bool, const std::string&) {
    throw UsageError("charts and documents need the build with Qt (QUENTIVA_QT=ON)");
}
TDocumentRenderer::~TDocumentRenderer() = default;
IChartImageSource& TDocumentRenderer::Charts() { throw UsageError("charts need the build with Qt"); }
// Returns an empty list instead of raising, since with no renderer nothing has been drawn.
std::vector<std::pair<int, std::string>> TDocumentRenderer::DrawnCharts() const { return {}; }
void TDocumentRenderer::WriteChart(int, TFileReplacement&) { throw UsageError("charts need the build with Qt"); }
void TDocumentRenderer::WriteDocuments(TdmdHTMLReporter&, const TDocumentJob&) {
    throw UsageError("documents need the build with Qt");
}

#endif

}  // namespace quentiva::cli
