// quentiva report: a scheme's reports as one HTML document and its cashflow as
// spreadsheets. Every output is written to a temporary file in its own folder and
// renamed only once all of them are complete, so a failure leaves older files as
// they were and no half-written file behind.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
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

// One output file: checked before anything is calculated, written to a temporary file
// beside it, renamed over it at the end.
class TOutputFile {
public:
    TOutputFile(std::string option, std::string path) : fOption(std::move(option)), fPath(std::move(path)) {}
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    TOutputFile(TOutputFile&& other) noexcept
        : fOption(std::move(other.fOption)), fPath(std::move(other.fPath)), fTemporary(std::move(other.fTemporary)) {
        other.fTemporary.clear();
    }
    ~TOutputFile() { Discard(); }

    const std::string& Path() const { return fPath; }
    const std::string& Option() const { return fOption; }

    // The folder must exist and take new files; the path must not be a folder.
    void Check() const {
        if (fPath.empty()) throw UsageError(fOption + " needs a file name" + HelpHint("report"));
        std::error_code ec;
        if (fs::is_directory(fPath, ec))
            throw InputError("cannot write " + Quote(fPath) + ": it is a folder");
        const fs::path folder = Folder();
        if (!fs::is_directory(folder, ec))
            throw InputError("cannot write " + Quote(fPath) + ": the folder " + Quote(folder.string()) +
                             " does not exist");
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            throw InputError("cannot write " + Quote(fPath) + ": the folder " + Quote(folder.string()) +
                             " is not writable");
    }

    // A fresh name in the output's folder for the content to be written to.
    const std::string& Temporary() {
        if (fTemporary.empty()) {
            std::random_device random;
            const std::string base = (Folder() / ("." + fs::path(fPath).filename().string())).string();
            for (int attempt = 0; attempt < 100 && fTemporary.empty(); ++attempt) {
                const std::string candidate = base + ".tmp" + std::to_string(random() % 1000000);
                std::error_code ec;
                if (!fs::exists(candidate, ec)) fTemporary = candidate;
            }
            if (fTemporary.empty()) throw InputError("cannot write " + Quote(fPath) + ": no temporary name is free");
        }
        return fTemporary;
    }

    void WriteText(const std::string& text) {
        const std::string& temporary = Temporary();
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) throw InputError("cannot write " + Quote(fPath));
    }

    void Commit() {
        std::error_code ec;
        fs::rename(fTemporary, fPath, ec);
        if (ec) throw InputError("cannot write " + Quote(fPath) + ": " + ec.message());
        fTemporary.clear();
    }

    void Discard() {
        if (fTemporary.empty()) return;
        std::error_code ec;
        fs::remove(fTemporary, ec);
        fTemporary.clear();
    }

private:
    fs::path Folder() const {
        const fs::path parent = fs::path(fPath).parent_path();
        return parent.empty() ? fs::path(".") : parent;
    }

    std::string fOption;
    std::string fPath;
    std::string fTemporary;
};

// Whether two paths name the same file, existing or not.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    const fs::path ca = fs::weakly_canonical(a, ec);
    const fs::path cb = fs::weakly_canonical(b, ec);
    return ca == cb;
}

}  // namespace

int RunReport(const TArguments& args, std::ostream& out) {
    const TParsedArguments parsed("report", args,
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
                                  1000);
    if (parsed.Has("--list")) {
        out << ListText();
        return ExitOk;
    }

    // FILE is the first argument unless it names a report; "./summary" is a file.
    std::vector<std::string> positionals = parsed.Positionals();
    std::optional<std::string> file;
    if (!positionals.empty() && FindReport(positionals.front()) == nullptr) {
        file = positionals.front();
        positionals.erase(positionals.begin());
    }
    std::vector<const TReportCatalogueEntry*> named;
    for (const auto& text : positionals) {
        const TReportCatalogueEntry* report = FindReport(text);
        if (report == nullptr)
            throw UsageError("unknown report " + Quote(text) + "; the reports are " + ValidReportNames());
        if (NeedsCharts(*report) && !ChartsAvailable())
            throw UsageError("the " + std::string(report->Caption) +
                             " report is not available: this build cannot draw charts");
        named.push_back(report);
    }
    if (parsed.Has("--all") && !named.empty())
        throw UsageError("--all cannot be combined with report names" + HelpHint("report"));
    if (parsed.Has("--dcf") && parsed.Has("--no-dcf"))
        throw UsageError("--dcf and --no-dcf cannot be combined" + HelpHint("report"));

    for (const char* option : QtOutputs)
        if (parsed.Value(option) && !DocumentOutputsAvailable())
            throw UsageError(std::string(option) + " needs the build with Qt: this build cannot draw charts or documents");
    std::vector<TOutputFile> outputs;
    // Chart pictures (output position, chart number).
    std::vector<std::pair<std::size_t, int>> chartOutputs;
    for (const char* option : {"--html", "--xlsx", "--xlsx-horizontal", "--pdf", "--rtf", "--odt"})
        if (const auto path = parsed.Value(option)) outputs.emplace_back(option, *path);
    if (const auto folder = parsed.Value("--png")) {
        if (folder->empty()) throw UsageError("--png needs a folder" + HelpHint("report"));
        for (int chart = 1; chart <= ChartCount; ++chart) {
            chartOutputs.emplace_back(outputs.size(), chart);
            outputs.emplace_back("--png", (fs::path(*folder) / ("Chart" + std::to_string(chart) + ".png")).string());
        }
    }
    if (outputs.empty())
        throw UsageError("report needs an output: --html, --xlsx, --xlsx-horizontal, --pdf, --rtf, --odt or --png" +
                         HelpHint("report"));
    const auto checkOutputs = [&](std::size_t from) {
        for (std::size_t i = from; i < outputs.size(); ++i) {
            outputs[i].Check();
            if (file && SameFile(*file, outputs[i].Path()))
                throw InputError(outputs[i].Option() + " " + Quote(outputs[i].Path()) +
                                 " would overwrite the scheme file");
            for (std::size_t j = 0; j < i; ++j)
                if (SameFile(outputs[i].Path(), outputs[j].Path()))
                    throw UsageError(outputs[j].Option() + " and " + outputs[i].Option() + " name the same file " +
                                     Quote(outputs[i].Path()));
        }
    };
    checkOutputs(0);

    const TDateTime reportDate = parsed.Value("--date") ? ParseIsoDate(*parsed.Value("--date")) : std::floor(Now());
    const TReportSettings settings = parsed.Has("--no-settings") ? TReportSettings{} : ReadReportSettings();

    // The reports of the document, in document order.
    std::vector<int> indexes;
    std::vector<std::string> leftOut;
    for (const auto& report : ReportCatalogue()) {
        const bool wanted = !named.empty() ? std::find(named.begin(), named.end(), &report) != named.end()
                                           : parsed.Has("--all") || report.InDefaultSet;
        if (!wanted) continue;
        if (NeedsCharts(report) && !ChartsAvailable()) {
            leftOut.emplace_back(report.Caption);
            continue;
        }
        indexes.push_back(report.Index);
    }

    // An HTML report's charts go beside it as OUT's name + "-Chart1.png" and so on.
    std::string htmlChartPrefix;
    if (const auto html = parsed.Value("--html"); html && ChartsAvailable()) {
        htmlChartPrefix = fs::path(*html).stem().string() + "-";
        const std::size_t first = outputs.size();
        for (const int index : indexes) {
            for (const int chart : FindReportEntry(index)->Charts) {
                chartOutputs.emplace_back(outputs.size(), chart);
                outputs.emplace_back(HtmlChartOption, (fs::path(*html).parent_path() /
                                                       (htmlChartPrefix + "Chart" + std::to_string(chart) + ".png"))
                                                          .string());
            }
        }
        checkOutputs(first);
    }
    const bool needsQt = !chartOutputs.empty() || parsed.Value("--pdf") || parsed.Value("--rtf") || parsed.Value("--odt");

    TLoadedScheme loaded = LoadScheme(file);
    TReportOptions options;
    options.Fonts = settings.Fonts;
    options.UseDCF = parsed.Has("--dcf") || (!parsed.Has("--no-dcf") && settings.UseDCF);
    options.ReportDate = reportDate;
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
        for (TOutputFile& output : outputs) {
            if (output.Option() == "--html")
                output.WriteText(reporter.GetDocument(indexes, settings.TitlePage));
            else if (output.Option() == "--xlsx")
                reporter.ExportVerticalCashflowToExcel(output.Temporary());
            else if (output.Option() == "--xlsx-horizontal")
                reporter.ExportHorizontalCashflowToExcel(output.Temporary());
            else if (output.Option() == "--pdf")
                job.PdfFile = output.Temporary();
            else if (output.Option() == "--rtf")
                job.RtfFile = output.Temporary();
            else if (output.Option() == "--odt")
                job.OdtFile = output.Temporary();
        }
        for (const auto& [position, chart] : chartOutputs) renderer->WriteChart(chart, outputs[position].Temporary());
        if (renderer) {
            job.Reports = indexes;
            job.TitlePage = settings.TitlePage;
            job.Landscape = parsed.Has("--landscape");
            job.Author = parsed.Has("--no-settings") ? std::string() : ReadDocumentAuthor();
            job.Title = loaded.Scheme->SchemeName();
            renderer->WriteDocuments(reporter, job);
        }
    } catch (const ECliError&) {
        throw;
    } catch (const std::exception& e) {
        throw CalculationError("the reports of " + (loaded.IsSample ? loaded.Name : Quote(loaded.Name)) +
                               " failed: " + e.what());
    }
    for (TOutputFile& output : outputs) output.Commit();

    if (parsed.Value("--html") && !leftOut.empty()) {
        std::string list;
        for (const auto& caption : leftOut) list += (list.empty() ? "" : " and ") + caption;
        std::fprintf(stderr, "%s: %s left out: this build cannot draw charts\n", ProgramName, list.c_str());
    }
    for (const TOutputFile& output : outputs) out << "Wrote " << Quote(output.Path()) << '\n';
    return ExitOk;
}

}  // namespace quentiva::cli
