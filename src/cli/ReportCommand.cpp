// quentiva report: a scheme's reports as one HTML document, its cashflow as
// spreadsheets, and (with Qt) charts and printable documents. Every output is
// replaced through a TFileReplacement committed only once all of them are complete,
// so a failure leaves older files as they were and no half-written file behind.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "CliArguments.h"
#include "CliCommon.h"
#include "Commands.h"
#include "DocumentOutputs.h"
#include "SchemeSource.h"
#include "TextTable.h"
#include "app/ChartSettings.h"
#include "app/ReportSettingsReader.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FileReplacement.h"
#include "foundation/TextHelpers.h"
#include "reports/ChartData.h"
#include "reports/ReportCatalogue.h"
#include "reports/dmQuenHTMLReporter.h"

namespace quentiva::cli {

namespace {

namespace fs = std::filesystem;
// The horizontal cashflow prints half a year per table, which fits the width of a
// portrait page with its descriptions.
constexpr int HorizontalMonthsPerTable = 6;

// Chart images need the chart renderer, which only the build with Qt has.
bool ChartsAvailable() { return DocumentOutputsAvailable(); }

// The outputs drawn with Qt.
constexpr const char* QtOutputs[] = {"--pdf", "--rtf", "--odt", "--png"};
// The option that names the pictures of an HTML report's charts, written beside it.
constexpr const char* HtmlChartOption = "--html (chart picture)";

const TReportCatalogueEntry* FindReport(const std::string& text) { return FindReportEntry(text); }

bool NeedsCharts(const TReportCatalogueEntry& report) { return !report.Charts.empty(); }

std::string ValidReportNames() {
    std::string names;
    for (const auto& report : ReportCatalogue()) {
        if (!names.empty()) names += ", ";
        names += std::string(report.Name) + " (" + std::to_string(report.Index) + ")";
    }
    return names;
}

// One line per report: name, caption, index, whether it is in the default set and
// whether this build can make it; texts left-aligned.
std::string ListText() {
    std::vector<std::vector<std::string>> rows{{"Report", "Caption", "Index", "Default", "Available"}};
    for (const auto& report : ReportCatalogue()) {
        const bool available = !NeedsCharts(report) || ChartsAvailable();
        rows.push_back({std::string(report.Name), std::string(report.Caption), std::to_string(report.Index),
                        report.InDefaultSet ? "yes" : "no", available ? "yes" : "no: this build cannot draw charts"});
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], CharacterCount(row[c]));
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? PadRight(row[c], widths[c] + 2) : row[c];
        text += line + "\n";
    }
    return text;
}

// A date written YYYY-MM-DD.
TDateTime ParseIsoDate(const std::string& text) {
    bool shaped = text.size() == 10;
    for (std::size_t i = 0; shaped && i < text.size(); ++i)
        shaped = (i == 4 || i == 7) ? text[i] == '-' : (text[i] >= '0' && text[i] <= '9');
    TDateTime date = 0;
    if (!shaped || !TryEncodeDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)),
                                  std::stoi(text.substr(8, 2)), date))
        throw UsageError("the date " + Quote(text) + " is not a valid date written YYYY-MM-DD" + HelpHint("report"));
    return date;
}

// One output file: checked before anything is calculated, then replaced through a
// TFileReplacement that is committed once every output is complete.
class TOutputFile {
public:
    TOutputFile(std::string option, std::string path) : fOption(std::move(option)), fPath(std::move(path)) {}

    const std::string& Path() const { return fPath; }
    const std::string& Option() const { return fOption; }

    // The folder must exist and take new files; the path must not be a folder.
    void Check() const {
        if (fPath.empty()) throw UsageError(fOption + " needs a file name" + HelpHint("report"));
        std::error_code ec;
        if (fs::is_directory(fPath, ec))
            throw InputError("cannot write " + Quote(fPath) + ": it is a folder");
        const fs::path parent = fs::path(fPath).parent_path();
        const fs::path folder = parent.empty() ? fs::path(".") : parent;
        if (!fs::is_directory(folder, ec))
            throw InputError("cannot write " + Quote(fPath) + ": the folder " + Quote(folder.string()) +
                             " does not exist");
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            throw InputError("cannot write " + Quote(fPath) + ": the folder " + Quote(folder.string()) +
                             " is not writable");
    }

    // Begins the replacement: a path that may not be replaced (a device, a FIFO, a
    // read-only file, a link that leads nowhere ...) is refused here, before any work.
    void Open() {
        try {
            fReplacement.emplace(fPath);
        } catch (const EFileReplacementError& e) {
            throw InputError("cannot write " + Quote(fPath) + ": " + e.Reason());
        }
    }

    TFileReplacement& Replacement() { return *fReplacement; }

private:
    std::string fOption;
    std::string fPath;
    std::optional<TFileReplacement> fReplacement;  // removed unless committed
};

// Whether two paths name the same file, existing or not.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    const fs::path ca = fs::weakly_canonical(a, ec);
    const fs::path cb = fs::weakly_canonical(b, ec);
    return ca == cb;
}

// What the command line asks for.
struct TReportRequest {
    explicit TReportRequest(const TArguments& args)
        : Parsed("report", args,
                 {{"--all", false},
                  {"--html", true},
                  {"--xlsx", true},
                  {"--xlsx-horizontal", true},
                  {"--date", true},
                  {"--dcf", false},
                  {"--no-dcf", false},
                  {"--no-settings", false},
                  {"--list", false},
                  {"--pdf", true},
                  {"--rtf", true},
                  {"--odt", true},
                  {"--png", true},
                  {"--landscape", false}},
                 1000) {}

    TParsedArguments Parsed;
    std::optional<std::string> File;
    std::vector<const TReportCatalogueEntry*> Named;  // reports named on the command line
    TDateTime ReportDate = 0;
};

// The scheme file and the named reports, and the combinations that are refused.
void ParseRequest(TReportRequest& request) {
    const TParsedArguments& parsed = request.Parsed;
    // FILE is the first argument unless it names a report; "./summary" is a file.
    std::vector<std::string> positionals = parsed.Positionals();
    if (!positionals.empty() && FindReport(positionals.front()) == nullptr) {
        request.File = positionals.front();
        positionals.erase(positionals.begin());
    }
    for (const auto& text : positionals) {
        const TReportCatalogueEntry* report = FindReport(text);
        if (report == nullptr)
            throw UsageError("unknown report " + Quote(text) + "; the reports are " + ValidReportNames());
        if (NeedsCharts(*report) && !ChartsAvailable())
            throw UsageError("the " + std::string(report->Caption) +
                             " report is not available: this build cannot draw charts");
        request.Named.push_back(report);
    }
    if (parsed.Has("--all") && !request.Named.empty())
        throw UsageError("--all cannot be combined with report names" + HelpHint("report"));
    if (parsed.Has("--dcf") && parsed.Has("--no-dcf"))
        throw UsageError("--dcf and --no-dcf cannot be combined" + HelpHint("report"));
    for (const char* option : QtOutputs)
        if (parsed.Value(option) && !DocumentOutputsAvailable())
            throw UsageError(std::string(option) + " needs the build with Qt: this build cannot draw charts or documents");
    request.ReportDate = parsed.Value("--date") ? ParseIsoDate(*parsed.Value("--date")) : std::floor(Now());
}

// The output files and, among them, the chart pictures (output position, chart number).
struct TOutputs {
    std::vector<TOutputFile> Files;
    std::vector<std::pair<std::size_t, int>> Charts;

    // Checks the files from `from` on against the scheme file and each other, then
    // begins their replacements.
    void CheckFrom(std::size_t from, const std::optional<std::string>& schemeFile) {
        for (std::size_t i = from; i < Files.size(); ++i) {
            Files[i].Check();
            if (schemeFile && SameFile(*schemeFile, Files[i].Path()))
                throw InputError(Files[i].Option() + " " + Quote(Files[i].Path()) + " would overwrite the scheme file");
            for (std::size_t j = 0; j < i; ++j)
                if (SameFile(Files[i].Path(), Files[j].Path()))
                    throw UsageError(Files[j].Option() + " and " + Files[i].Option() + " name the same file " +
                                     Quote(Files[i].Path()));
        }
        for (std::size_t i = from; i < Files.size(); ++i) Files[i].Open();
    }
};

// The outputs the options name, checked before anything is calculated.
TOutputs CheckOutputs(const TReportRequest& request) {
    const TParsedArguments& parsed = request.Parsed;
    TOutputs outputs;
    for (const char* option : {"--html", "--xlsx", "--xlsx-horizontal", "--pdf", "--rtf", "--odt"})
        if (const auto path = parsed.Value(option)) outputs.Files.emplace_back(option, *path);
    if (const auto folder = parsed.Value("--png")) {
        if (folder->empty()) throw UsageError("--png needs a folder" + HelpHint("report"));
        for (int chart = 1; chart <= ChartCount; ++chart) {
            outputs.Charts.emplace_back(outputs.Files.size(), chart);
            outputs.Files.emplace_back("--png", (fs::path(*folder) / ("Chart" + std::to_string(chart) + ".png")).string());
        }
    }
    if (outputs.Files.empty())
        throw UsageError("report needs an output: --html, --xlsx, --xlsx-horizontal, --pdf, --rtf, --odt or --png" +
                         HelpHint("report"));
    outputs.CheckFrom(0, request.File);
    return outputs;
}

// The reports of the document in document order, and those this build leaves out.
struct TChosenReports {
    std::vector<int> Indexes;
    std::vector<std::string> LeftOut;
};

TChosenReports ChooseReports(const TReportRequest& request) {
    TChosenReports chosen;
    for (const auto& report : ReportCatalogue()) {
        const bool wanted = !request.Named.empty()
                                ? std::find(request.Named.begin(), request.Named.end(), &report) != request.Named.end()
                                : request.Parsed.Has("--all") || report.InDefaultSet;
        if (!wanted) continue;
        if (NeedsCharts(report) && !ChartsAvailable()) {
            chosen.LeftOut.emplace_back(report.Caption);
            continue;
        }
        chosen.Indexes.push_back(report.Index);
    }
    return chosen;
}

// An HTML report's charts go beside it as OUT's name + "-Chart1.png" and so on; they
// join the outputs, checked as the others. Returns the pictures' name prefix.
std::string AddHtmlCharts(const TReportRequest& request, const TChosenReports& chosen, TOutputs& outputs) {
    const auto html = request.Parsed.Value("--html");
    if (!html || !ChartsAvailable()) return {};
    const std::string prefix = fs::path(*html).stem().string() + "-";
    const std::size_t first = outputs.Files.size();
    for (const int index : chosen.Indexes) {
        for (const int chart : FindReportEntry(index)->Charts) {
            outputs.Charts.emplace_back(outputs.Files.size(), chart);
            outputs.Files.emplace_back(HtmlChartOption,
                                       (fs::path(*html).parent_path() / (prefix + "Chart" + std::to_string(chart) + ".png"))
                                           .string());
        }
    }
    outputs.CheckFrom(first, request.File);
    return prefix;
}

// Loads and calculates the scheme and writes every output into its replacement. A
// write that fails (a full disk) names the output and the reason.
void RenderOutputs(const TReportRequest& request, const TChosenReports& chosen, const std::string& htmlChartPrefix,
                   TOutputs& outputs) {
    const TParsedArguments& parsed = request.Parsed;
    const TReportSettings settings = parsed.Has("--no-settings") ? TReportSettings{} : ReadReportSettings();
    const bool needsQt =
        !outputs.Charts.empty() || parsed.Value("--pdf") || parsed.Value("--rtf") || parsed.Value("--odt");

    TLoadedScheme loaded = LoadScheme(request.File);
    TReportOptions options;
    options.Fonts = settings.Fonts;
    options.UseDCF = parsed.Has("--dcf") || (!parsed.Has("--no-dcf") && settings.UseDCF);
    options.ReportDate = request.ReportDate;
    options.HorizontalMonthsPerTable = HorizontalMonthsPerTable;
    try {
        // Qt starts only for an output that draws.
        std::unique_ptr<TDocumentRenderer> renderer;
        if (needsQt) {
            const bool costsAsBars = parsed.Has("--no-settings") || ReadCostsChartBarFormat();
            renderer = std::make_unique<TDocumentRenderer>(*loaded.Scheme, costsAsBars, htmlChartPrefix);
            options.Charts = &renderer->Charts();
        }
        TdmdHTMLReporter reporter(options);
        reporter.SetScheme(loaded.Scheme.get());
        TDocumentJob job;
        for (TOutputFile& output : outputs.Files) {
            TFileReplacement& file = output.Replacement();
            if (output.Option() == "--html")
                file.Write(reporter.GetDocument(chosen.Indexes, settings.TitlePage));
            else if (output.Option() == "--xlsx")
                reporter.ExportVerticalCashflowToExcel(file);
            else if (output.Option() == "--xlsx-horizontal")
                reporter.ExportHorizontalCashflowToExcel(file);
            else if (output.Option() == "--pdf")
                job.Pdf = &file;
            else if (output.Option() == "--rtf")
                job.Rtf = &file;
            else if (output.Option() == "--odt")
                job.Odt = &file;
        }
        for (const auto& [position, chart] : outputs.Charts)
            renderer->WriteChart(chart, outputs.Files[position].Replacement());
        if (renderer) {
            job.Reports = chosen.Indexes;
            job.TitlePage = settings.TitlePage;
            job.Landscape = parsed.Has("--landscape");
            job.Author = parsed.Has("--no-settings") ? std::string() : ReadDocumentAuthor();
            job.Title = loaded.Scheme->SchemeName();
            renderer->WriteDocuments(reporter, job);
        }
    } catch (const ECliError&) {
        throw;
    } catch (const EFileReplacementError& e) {
        throw CalculationError("cannot write " + Quote(e.FileName()) + ": " + e.Reason());
    } catch (const std::exception& e) {
        throw CalculationError("the reports of " + (loaded.IsSample ? loaded.Name : Quote(loaded.Name)) +
                               " failed: " + e.what());
    }
}

// Every output replaces its older file only now that all of them are complete.
void CommitOutputs(TOutputs& outputs) {
    for (TOutputFile& output : outputs.Files) {
        try {
            output.Replacement().Commit();
        } catch (const EFileReplacementError& e) {
            throw CalculationError("cannot write " + Quote(output.Path()) + ": " + e.Reason());
        }
    }
}

}  // namespace

int RunReport(const TArguments& args, std::ostream& out) {
    TReportRequest request(args);
    if (request.Parsed.Has("--list")) {
        out << ListText();
        return ExitOk;
    }
    ParseRequest(request);
    TOutputs outputs = CheckOutputs(request);
    const TChosenReports chosen = ChooseReports(request);
    const std::string htmlChartPrefix = AddHtmlCharts(request, chosen, outputs);
    RenderOutputs(request, chosen, htmlChartPrefix, outputs);
    CommitOutputs(outputs);

    if (request.Parsed.Value("--html") && !chosen.LeftOut.empty()) {
        std::string list;
        for (const auto& caption : chosen.LeftOut) list += (list.empty() ? "" : " and ") + caption;
        std::fprintf(stderr, "%s: %s left out: this build cannot draw charts\n", ProgramName, list.c_str());
    }
    for (const TOutputFile& output : outputs.Files) out << "Wrote " << Quote(output.Path()) << '\n';
    return ExitOk;
}

}  // namespace quentiva::cli
