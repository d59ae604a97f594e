// quentiva appraise FILE... : the headline figures of many schemes, one row per file
// in the order given, calculated in parallel. A file that cannot be read or
// calculated gets an error in its row and the batch goes on.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "BatchAppraisal.h"
#include "CliArguments.h"
#include "CliCommon.h"
#include "foundation/ErrorMessage.h"
#include "JsonWriter.h"
#include "SchemeSource.h"
#include "TextTable.h"
#include "foundation/NumberFormat.h"
#include "engine/Returns.h"
#include "reports/AppraisalFigures.h"
#include "reports/SchemeTotals.h"
#include "scheme/QuenScheme.h"
#include "storage/PublishedProperties.h"

namespace quentiva::cli {

namespace {

namespace fs = std::filesystem;

// Upper bound accepted for --jobs in RunBatchAppraise, whose usage message spells the same number
// out, so the two move together.
constexpr int MaxJobs = 1024;

// The headline figures of a row: key, caption, kind, as the appraisal's JSON keys them.
struct THeadline {
    // The name looked up among the collected appraisal figures, and also the CSV column name and
    // the JSON member name.
    const char* Key;
    const char* Caption;
};
// This order fixes the order of every row's Figures and of the output columns; FigureText and
// BatchJson compare these key strings to choose a format, so renaming a key changes its formatting
// too.
constexpr THeadline Headlines[] = {
    {"SiteValue", "Site value"},
    {"GrossValue", "GDV"},
    {"TotalDevelopmentCosts", "Development costs"},
    {"ProfitAmount", "Profit"},
    {"ProfitPercentage", "On cost"},
    {"ProfitOnGDV", "On GDV"},
    {"IRR", "IRR"},
    {"NPV", "NPV"},
    {"TotalNumberOfMonths", "Months"},
};

// One row per input file, filled by AppraiseFile. A failed row has Error set and Figures empty,
// but it may still carry the Currency, which is read before any loading.
struct TRow {
    std::string File;
    std::string SchemeName;
    std::string Currency;
    // In Headlines order; nothing where the figure cannot be given (an IRR without a rate).
    std::vector<std::optional<double>> Figures;
    // The loader's warnings, followed by the IRR search's reason when it gave one.
    std::vector<std::string> Warnings;
    std::optional<std::string> Error;
};

// Loads and calculates one file as 'appraise' does, without touching process-wide
// settings (its currency is read from its lines, not applied), so rows can be made at once.
TRow AppraiseFile(const std::string& file) {
    TRow row;
    row.File = file;
    try {
        // Any throw from reading lands in the outer catch and becomes this row's Error.
        const TLines lines = ReadSchemeFileLines(file);
        std::string currency;
        if (FindPropertyValueText(lines, "Currency", currency)) row.Currency = currency;
        {
            // A trial read without calculation tells an unreadable file from a failed calculation.
            TQuenScheme trial;
            trial.SetTemporaryObject(true);
            try {
                trial.PopulateFromFile(lines);
            } catch (...) {
                // Whatever the trial read throws is rewrapped as an InputError naming the file, so
                // the row's message says that the file could not be read.
                throw InputError("cannot read " + Quote(file) + ": " + ErrorMessage(std::current_exception(), "unknown error"));
            }
        }
        // WarningsOf takes the loaded wrapper, so the scheme is held in one here.
        TLoadedScheme loaded;
        loaded.Scheme = std::make_unique<TQuenScheme>();
        loaded.Name = file;
        TQuenScheme& scheme = *loaded.Scheme;
        try {
            scheme.LoadFromLines(lines);
            scheme.CalculateAsOpened();
        } catch (const std::exception& e) {
            // Only std::exception types are rewrapped as a calculation failure; anything else
            // reaches the outer catch with its own message.
            throw CalculationError("the calculation of " + Quote(file) + " failed: " + e.what());
        }
        row.SchemeName = scheme.SchemeName();
        // Read from the scheme as opened, as a single appraisal does (the figures recalculate it).
        const TIRRFinding irr = FindIRR(scheme.Cashflow());
        const std::vector<TAppraisalFigure> figures = CollectAppraisalFigures(scheme);
        for (const THeadline& h : Headlines) {
            const TAppraisalFigure* f = FindFigure(figures, h.Key);
            // Only the IRR can be empty, when no annual rate was found; a key missing from the
            // collected figures gives 0.0 instead.
            if (std::string_view(h.Key) == "IRR" && !irr.Annual)
                row.Figures.emplace_back();
            else
                row.Figures.emplace_back(f != nullptr ? f->Value : 0.0);
        }
        row.Warnings = WarningsOf(loaded);
        if (!irr.Reason.empty()) row.Warnings.push_back(irr.Reason);
    } catch (...) {
        // Catches everything, so one bad file never stops the batch; partial Figures are dropped
        // to keep the rule that an error row has none.
        row.Error = ErrorMessage(std::current_exception(), "unknown error");
        row.Figures.clear();
    }
    return row;
}

// Compares the extension case-insensitively, so "a.QVT" counts; a name with no extension gives an
// empty string and fails.
bool IsSchemeFileName(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".qvd" || ext == ".qvt";
}

// The files of the arguments: a folder gives its scheme files (.qvd, .qvt) by name.
std::vector<std::string> FilesOf(const std::vector<std::string>& arguments) {
    std::vector<std::string> files;
    for (const auto& argument : arguments) {
        std::error_code ec;
        // A path that is not a directory, or cannot be checked, is passed through as a file and
        // fails later in its own row.
        if (!fs::is_directory(argument, ec)) {
            files.push_back(argument);
            continue;
        }
        std::vector<std::string> found;
        // Lists the folder's own entries only, not subfolders; the loop stops at the first error,
        // whether from the iterator or from is_regular_file.
        for (fs::directory_iterator it(argument, ec), end; !ec && it != end; it.increment(ec))
            if (IsSchemeFileName(it->path()) && it->is_regular_file(ec)) found.push_back(it->path().string());
        // Unlike a bad file, a folder that cannot be read or holds no scheme files aborts the
        // whole batch with an InputError.
        if (ec) throw InputError("cannot read the folder " + Quote(argument) + ": " + ec.message());
        if (found.empty()) throw InputError("the folder " + Quote(argument) + " holds no scheme files (.qvd, .qvt)");
        // Sorted by full path within each folder; the folders themselves still follow the argument
        // order.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

std::vector<TRow> AppraiseAll(const std::vector<std::string>& files, int jobs) {
    // Sized up front so each worker writes only its own index, keeping the output in argument
    // order whatever order the files finish in.
    std::vector<TRow> rows(files.size());
    std::atomic<std::size_t> next{0};
    std::mutex progressLock;
    std::size_t done = 0;
    // Progress is drawn only when stderr is a terminal, so redirected runs get no carriage-return
    // output.
    const bool progress = isatty(STDERR_FILENO) != 0;
    auto work = [&] {
        // Each post-increment of the shared counter hands out one index exactly once; a worker
        // stops at the first index past the end.
        for (std::size_t i = next++; i < files.size(); i = next++) {
            rows[i] = AppraiseFile(files[i]);
            if (!progress) continue;
            const std::lock_guard<std::mutex> lock(progressLock);
            std::fprintf(stderr, "\rappraised %zu of %zu", ++done, files.size());
            std::fflush(stderr);
        }
    };
    // No more threads than files: with 8 jobs and 3 files there are 3, the calling thread plus two
    // spawned; with no files none are spawned and work returns at once.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(jobs), files.size());
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& thread : pool) thread.join();
    // Blanks the progress line with 40 spaces and returns the cursor to its start.
    if (progress) std::fprintf(stderr, "\r%*s\r", 40, "");
    return rows;
}

std::string FigureText(const std::optional<double>& figure, std::size_t headline) {
    // Only an IRR without an annual rate arrives empty here.
    if (!figure) return std::string(IRRNotAvailableText);
    const double value = *figure;
    const std::string key = Headlines[headline].Key;
    // These three figures are scaled by 100 before being formatted with three decimals.
    if (key == "ProfitPercentage" || key == "ProfitOnGDV" || key == "IRR") return FormatFloat("0.000%", value * 100);
    if (key == "TotalNumberOfMonths") return FormatFloat("0", value);
    // Whole amounts with thousands separators; the second section gives negatives a minus sign.
    return FormatFloat("#,##0;-#,##0;0", value);
}

std::string BatchText(const std::vector<TRow>& rows) {
    TTextTable table;
    std::vector<std::string> header{"File"};
    for (const auto& h : Headlines) header.emplace_back(h.Caption);
    header.emplace_back("Warnings");
    table.SetHeader(header);
    std::string errors;
    for (const auto& row : rows) {
        std::vector<std::string> cells{row.File};
        if (row.Error) {
            // An error row keeps the column count: every figure cell becomes "-" and the Warnings
            // cell says "error", with the message listed under the table.
            cells.resize(header.size(), "-");
            cells.back() = "error";
            errors += "  " + row.File + ": " + *row.Error + "\n";
        } else {
            for (std::size_t i = 0; i < row.Figures.size(); ++i) cells.push_back(FigureText(row.Figures[i], i));
            cells.push_back(std::to_string(row.Warnings.size()));
        }
        table.AddRow(cells);
    }
    std::string text = table.Render();
    if (!errors.empty()) text += "\nErrors:\n" + errors;
    return text;
}

std::string BatchCsv(const std::vector<TRow>& rows) {
    std::vector<std::string> header{"File", "SchemeName", "Currency"};
    for (const auto& h : Headlines) header.emplace_back(h.Key);
    header.emplace_back("Warnings");
    header.emplace_back("Error");
    std::string text = CsvLine(header);
    for (const auto& row : rows) {
        // SchemeName stays empty on a row that failed before its calculation finished.
        std::vector<std::string> cells{row.File, row.SchemeName, row.Currency};
        for (std::size_t i = 0; i < std::size(Headlines); ++i)
            cells.push_back(row.Error || !row.Figures[i] ? std::string() : TJsonWriter::NumberText(*row.Figures[i]));
        std::string warnings;
        for (const auto& w : row.Warnings) warnings += (warnings.empty() ? "" : "\n") + w;
        cells.push_back(warnings);
        cells.push_back(row.Error.value_or(""));
        text += CsvLine(cells);
    }
    return text;
}

std::string BatchJson(const std::vector<TRow>& rows) {
    TJsonWriter json;
    json.BeginObject();
    json.Key("files");
    json.BeginArray();
    std::int64_t failed = 0;
    for (const auto& row : rows) {
        json.BeginObject();
        json.Member("source", row.File);
        json.Member("SchemeName", row.SchemeName);
        json.Member("Currency", row.Currency);
        // The error member is always present, and null on a good row.
        json.Key("error");
        if (row.Error) {
            json.String(*row.Error);
            ++failed;
        } else {
            json.Null();
        }
        for (std::size_t i = 0; i < std::size(Headlines); ++i) {
            json.Key(Headlines[i].Key);
            if (row.Error || !row.Figures[i])
                json.Null();
            else if (std::string_view(Headlines[i].Key) == "TotalNumberOfMonths")
                json.Integer(static_cast<std::int64_t>(*row.Figures[i]));
            else
                json.Number(*row.Figures[i]);
        }
        json.Key("warnings");
        json.BeginArray();
        for (const auto& w : row.Warnings) json.String(w);
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.MemberInteger("failed", failed);
    json.EndObject();
    return json.Text();
}

}  // namespace

bool IsBatchAppraisal(const TArguments& args) {
    std::size_t positionals = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Either option anywhere makes it a batch, even with a single file.
        if (a == "--csv" || a == "--jobs" || a.rfind("--jobs=", 0) == 0) return true;
        if (!a.empty() && a[0] == '-') continue;
        ++positionals;
        std::error_code ec;
        // A single folder argument is enough for a batch.
        if (fs::is_directory(a, ec)) return true;
    }
    // Otherwise only more than one file name makes a batch.
    return positionals > 1;
}

int RunBatchAppraise(const TArguments& args, std::ostream& out) {
    const TParsedArguments parsed("appraise", args, {{"--csv", false}, {"--json", false}, {"--jobs", true}},
                                  static_cast<std::size_t>(-1));
    if (parsed.Has("--csv") && parsed.Has("--json"))
        throw UsageError("choose one of '--csv' and '--json'" + HelpHint("appraise"));
    // Reached with no files only when --csv or --jobs made this a batch, so the message names one
    // of the two, preferring --csv.
    if (parsed.Positionals().empty())
        throw UsageError(std::string("appraise ") + (parsed.Has("--csv") ? "--csv" : "--jobs") + " needs FILE..." +
                         HelpHint("appraise"));
    // hardware_concurrency may return 0, hence the floor of 1.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (const auto text = parsed.Value("--jobs")) {
        const auto k = ParseWholeNumber(*text);
        if (!k || *k < 1 || *k > MaxJobs)
            throw UsageError("the option '--jobs' takes a whole number from 1 to 1024, not " + Quote(*text));
        jobs = static_cast<int>(*k);
    }
    const std::vector<TRow> rows = AppraiseAll(FilesOf(parsed.Positionals()), jobs);
    // --json and --csv cannot both be set here, having been rejected above; with neither, the text
    // table is written.
    out << (parsed.Has("--json") ? BatchJson(rows) : parsed.Has("--csv") ? BatchCsv(rows) : BatchText(rows));
    const bool failed = std::any_of(rows.begin(), rows.end(), [](const TRow& r) { return r.Error.has_value(); });
    // Any row error gives the calculation-failed exit code, and only after all rows have been
    // written.
    return failed ? ExitCalculationFailed : ExitOk;
}

}  // namespace quentiva::cli
