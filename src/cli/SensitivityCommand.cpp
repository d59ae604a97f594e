// quentiva items and quentiva sensitivity: the variable objects of a scheme, and a
// sensitivity table of one field or of two fields against each other, set up with
// the sensitivity viewer's defaults and run by the sensitivity runner.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "CliArguments.h"
#include "CliCommon.h"
#include "Commands.h"
#include "JsonWriter.h"
#include "SchemeSource.h"
#include "SensitivityItems.h"
#include "components/QuenUnitManager.h"
#include "TextTable.h"
#include "foundation/TextHelpers.h"
#include "sensitivity/dmSensitivityManager.h"

namespace quentiva::cli {

namespace {

// The number of steps either side of the original value when '-n' is not given; ReadEitherSide
// accepts 0 up to MaxEitherSide.
constexpr int DefaultEitherSide = 3;
constexpr int MaxEitherSide = 100;
// Thrown by CheckValidCombination for both kinds of clash: the same field of the same object, and
// an aggregate field that already covers the other axis.
constexpr const char* InvalidAnalysis =
    "the sensitivity analysis includes the same value being changed for the same item";

// One varied field as the user set it up.
struct TAxis {
    // Points into the items vector handed to ReadAxis, so that vector must outlive the axis;
    // RunSensitivity keeps it for the whole run.
    const TSensitivityItem* Item = nullptr;
    TQuenSensitivityField Field = sen_NO_FIELD;
    // Replaced by FieldStepType's choice and then by '--type', so this default only shows before
    // ReadAxis fills the axis.
    TQuenSensitivityType Type = stype_Percentage;
    // Held as the runner takes it: a per cent step is stored as a fraction, so "2.5%" becomes
    // 0.025, while an amount step is stored as typed.
    double Step = 0;
};

// The step type a field takes; `fixed` when the user cannot choose another.
TQuenSensitivityType FieldStepType(TQuenSensitivityField field, bool& fixed) {
    // Build duration, units sold and build month start can only step by amount; the two all-units
    // fields can only step by percentage; any other field starts at percentage but may be switched
    // with '--type'.
    switch (field) {
        case sen_BuildDuration:
        case sen_Sale_NumOfUnits:
        case sen_BuildMonthStart: fixed = true; return stype_Amount;
        case sen_All_Units_BuildCost:
        case sen_All_Units_Sale_Value: fixed = true; return stype_Percentage;
        default: fixed = false; return stype_Percentage;
    }
}

// Reads the first axis with suffix "" ('--item', '--field', '--step', '--type') and the second
// with "2" ('--item2' and so on).
TAxis ReadAxis(const TParsedArguments& args, const std::vector<TSensitivityItem>& items, const std::string& suffix) {
    const std::string itemOption = "--item" + suffix, fieldOption = "--field" + suffix;
    const std::string stepOption = "--step" + suffix, typeOption = "--type" + suffix;
    const auto itemText = args.Value(itemOption);
    const auto fieldText = args.Value(fieldOption);
    const auto stepText = args.Value(stepOption);
    // Checked in the order item, field, step, so the error names the first of them that is
    // missing.
    const std::pair<const std::string*, bool> required[] = {
        {&itemOption, itemText.has_value()}, {&fieldOption, fieldText.has_value()}, {&stepOption, stepText.has_value()}};
    for (const auto& [option, given] : required)
        if (!given) throw UsageError("the option " + Quote(*option) + " is required" + HelpHint("sensitivity"));

    TAxis axis;
    axis.Item = &FindItem(items, *itemText, itemOption);
    axis.Field = FindField(*axis.Item, *fieldText, fieldOption);

    bool fixed = false;
    axis.Type = FieldStepType(axis.Field, fixed);
    // An explicit '--type' overrides the field's default, but on a fixed field it is accepted only
    // when it names the type the field already has.
    if (const auto typeText = args.Value(typeOption)) {
        TQuenSensitivityType wanted;
        if (SameText(*typeText, "amount"))
            wanted = stype_Amount;
        else if (SameText(*typeText, "percentage"))
            wanted = stype_Percentage;
        else
            throw UsageError("the option " + Quote(typeOption) + " takes amount or percentage, not " +
                             Quote(*typeText));
        if (fixed && wanted != axis.Type)
            throw UsageError("the field " + Quote(SensitivityFieldToText(axis.Field)) + " always steps by " +
                             (axis.Type == stype_Amount ? "amount" : "percentage") + " (" + typeOption + ")");
        axis.Type = wanted;
    }

    // Example: '--step " 2.5% "' trims to "2.5%", the sign is found and removed, 2.5 is parsed and
    // Step becomes 0.025; a per cent sign on an amount field is refused.
    std::string step = TrimSpaces(*stepText);
    const bool perCent = !step.empty() && step.back() == '%';
    if (perCent) {
        if (axis.Type != stype_Percentage)
            throw UsageError("the step " + Quote(*stepText) + " for " + stepOption +
                             " has a per cent sign, but the field steps by amount");
        step.pop_back();
    }
    const auto value = ParseNumber(TrimSpaces(step));
    if (!value) throw UsageError("the step " + Quote(*stepText) + " for " + stepOption + " is not a number");
    axis.Step = perCent ? *value / 100 : *value;
    // A zero step is refused; a negative step passes and is handed to the runner as it is.
    if (axis.Step == 0) throw UsageError("the step for " + stepOption + " must not be 0");
    return axis;
}

TQuenSensitivityResultType ReadResultType(const std::optional<std::string>& text, const TQuenScheme& scheme) {
    // Without '--result', a scheme whose residual type is rtFromSiteValue shows profit percentage;
    // every other residual type shows site value.
    if (!text) return scheme.ResidualType() == rtFromSiteValue ? srt_ProfitPercentage : srt_SiteValue;
    static const std::pair<const char*, TQuenSensitivityResultType> names[] = {
        {"site-value", srt_SiteValue}, {"profit-amount", srt_ProfitAmount},
        {"profit-percentage", srt_ProfitPercentage}, {"irr", srt_IRR}};
    // Names are compared with SameText, so the first entry that matches decides the result type.
    for (const auto& [name, type] : names)
        if (SameText(*text, name)) return type;
    throw UsageError("the option '--result' takes site-value, profit-amount, profit-percentage or irr, not " +
                     Quote(*text));
}

int ReadEitherSide(const std::optional<std::string>& text) {
    if (!text) return DefaultEitherSide;
    // Example: "-n 5" gives 5 and "-n 0" gives 0, while "101", "-1" and "abc" all end in the usage
    // error.
    const auto n = ParseWholeNumber(TrimSpaces(*text));
    if (!n || *n < 0 || *n > MaxEitherSide)
        throw UsageError("the option '-n' takes a whole number from 0 to " + std::to_string(MaxEitherSide) + ", not " +
                         Quote(*text));
    return static_cast<int>(*n);
}

// The viewer's check: the same field of the same object twice, or an "all units" kind
// together with a field it already varies, gives no meaningful table.
void CheckValidCombination(const TAxis& a, const TAxis& b) {
    // Two axes on one object may still be combined as long as their fields differ.
    if (a.Item->Object == b.Item->Object && a.Field == b.Field) throw UsageError(InvalidAnalysis);
    // Only an aggregate axis whose object is a unit manager can collide; that manager is asked
    // whether the other axis's object and field fall under its aggregate field.
    auto collides = [](const TAxis& aggregate, const TAxis& other) {
        const auto* manager = dynamic_cast<const TQuenUnitManagerBase*>(aggregate.Item->Object);
        return manager != nullptr &&
               manager->IsObjectIncludedInSensitivity(other.Item->Object, aggregate.Field, other.Field);
    };
    // Tested both ways round, since either axis may be the aggregate one.
    if (collides(a, b) || collides(b, a)) throw UsageError(InvalidAnalysis);
}

// A bar on stderr, only when stderr is a terminal.
class TProgressBar {
public:
    // Decided once, when the bar is built: with stderr redirected to a file or a pipe, no bar is
    // ever drawn.
    TProgressBar() : fActive(::isatty(STDERR_FILENO) == 1) {}
    // Clears a bar still on screen, so any message printed afterwards starts on a clean line.
    ~TProgressBar() { Finish(); }
    // Copying is forbidden because the callback captures this; a copy would leave the runner
    // calling into the wrong object.
    TProgressBar(const TProgressBar&) = delete;
    TProgressBar& operator=(const TProgressBar&) = delete;

    TSensitivityProgress Callback() {
        TSensitivityProgress progress;
        // When inactive, the progress object is handed to the runner without any OnProgress hook.
        if (fActive) progress.OnProgress = [this](int maximum, int position) { Show(maximum, position); };
        return progress;
    }
    void Finish() {
        // A carriage return and an erase-to-end-of-line remove the bar without leaving an empty
        // line behind.
        if (fActive && fShown) std::fputs("\r\033[K", stderr);
        fShown = false;
    }

private:
    void Show(int maximum, int position) {
        constexpr int width = 40;
        // Multiplied in long long so width times position cannot overflow. Example: maximum 49 and
        // position 20 give 800 / 49 = 16 filled marks; a maximum of 0 gives none.
        const int filled = maximum > 0 ? static_cast<int>(static_cast<long long>(width) * position / maximum) : 0;
        // The leading carriage return draws each update over the one before it.
        std::fprintf(stderr, "\r[%s%s] %d/%d", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), position, maximum);
        std::fflush(stderr);
        fShown = true;
    }
    bool fActive;
    bool fShown = false;
};

// Only cells holding a double give a number, divided by scale, so 12.5 with scale 100 gives 0.125;
// every other kind of cell gives no value.
std::optional<double> CellNumber(const TQuenDataTable& table, int row, int field, double scale) {
    const TFieldValue v = table.CellValue(row, field);
    if (const double* d = std::get_if<double>(&v)) return *d / scale;
    return std::nullopt;
}

}  // namespace

// Without a file argument, the items of the built-in sample are listed.
int RunItems(const TArguments& args, std::ostream& out) {
    const TParsedArguments parsed("items", args, {}, 1);
    std::optional<std::string> file;
    if (!parsed.Positionals().empty()) file = parsed.Positionals().front();
    TLoadedScheme loaded = LoadScheme(file);
    const auto items = ListSensitivityItems(*loaded.Scheme);

    // The width of the digits of the item count, for example 2 for 12 items, so the item numbers
    // line up on the right.
    const std::size_t numberWidth = std::to_string(items.size()).size();
    std::size_t fieldWidth = 0;
    for (const auto& item : items)
        for (const auto& text : item.FieldTexts) fieldWidth = std::max(fieldWidth, CharacterCount(text));
    std::ostringstream text;
    for (const auto& item : items) {
        text << PadLeft(std::to_string(item.Number), numberWidth) << "  " << item.Caption << '\n';
        for (std::size_t f = 0; f < item.Fields.size(); ++f) {
            // Field lines are indented past the number column and padded to the longest field
            // text, so the original values form their own column.
            std::string line = std::string(numberWidth + 4, ' ') + PadRight(item.FieldTexts[f], fieldWidth);
            const std::string value = item.Object->GetOriginalValueForFieldAsString(item.Fields[f]);
            // Fields with an empty original value get no value column, and the trim removes the
            // padding left behind.
            if (!value.empty()) line += "  " + value;
            text << TrimTrailingSpaces(line) << '\n';
        }
    }
    out << PrintableText(text.str());
    return ExitOk;
}

namespace {

// ---- parse ----

TParsedArguments ParseSensitivityArguments(const TArguments& args) {
    TParsedArguments parsed("sensitivity", args,
                            {{"--item", true}, {"--field", true}, {"--step", true}, {"--type", true},
                             {"--item2", true}, {"--field2", true}, {"--step2", true}, {"--type2", true},
                             {"-n", true}, {"--result", true}, {"--csv", false}, {"--json", false},
                             {"--jobs", true}},
                            1);
    // The two output formats cannot be combined, and this is checked before any scheme is loaded.
    if (parsed.Has("--csv") && parsed.Has("--json"))
        throw UsageError("choose one of '--csv' and '--json'" + HelpHint("sensitivity"));
    // Second-axis options without '--item2' are refused, not ignored.
    if (!parsed.Has("--item2"))
        for (const char* option : {"--field2", "--step2", "--type2"})
            if (parsed.Has(option))
                throw UsageError("the option " + Quote(option) + " needs '--item2'" + HelpHint("sensitivity"));
    return parsed;
}

std::optional<int> ReadJobs(const TParsedArguments& parsed) {
    const auto jobsText = parsed.Value("--jobs");
    // Without '--jobs', the runner keeps its own parallel settings.
    if (!jobsText) return std::nullopt;
    const auto k = ParseWholeNumber(TrimSpaces(*jobsText));
    if (!k || *k < 1 || *k > 1024)
        throw UsageError("the option '--jobs' takes a whole number from 1 to 1024, not " + Quote(*jobsText));
    // Every worker holds a whole copy of the scheme: more workers than cores only cost memory.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // Example: '--jobs 64' on 8 cores warns and returns 8.
    if (*k > cores) {
        std::fprintf(stderr, "%s: warning: '--jobs %d' is more than the %d cores of this computer: %d are used\n",
                     ProgramName, static_cast<int>(*k), cores, cores);
        return cores;
    }
    return static_cast<int>(*k);
}

// ---- load ----

// What to vary and what to show, read against the loaded scheme's items.
struct TSensitivityPlan {
    // The plan is read only after the scheme is loaded, because items, fields and the default
    // result all depend on it.
    TAxis First;
    std::optional<TAxis> Second;
    TQuenSensitivityResultType Result;
    int EitherSide;
};

TSensitivityPlan ReadPlan(const TParsedArguments& parsed, const std::vector<TSensitivityItem>& items,
                          const TQuenScheme& scheme) {
    const int eitherSide = ReadEitherSide(parsed.Value("-n"));
    // '-n' is read first, so a bad '-n' is reported before any problem with the axes.
    TSensitivityPlan plan{ReadAxis(parsed, items, ""), std::nullopt, srt_SiteValue, eitherSide};
    if (parsed.Has("--item2")) {
        plan.Second = ReadAxis(parsed, items, "2");
        // Checked only once both axes are known.
        CheckValidCombination(plan.First, *plan.Second);
    }
    plan.Result = ReadResultType(parsed.Value("--result"), scheme);

    // A zero value warns but does not stop the run, as in the viewer.
    std::string zero = plan.First.Item->Object->IsOriginalValueForFieldZero(plan.First.Field);
    // Only the first zero value found is named, the first axis before the second.
    if (zero.empty() && plan.Second) zero = plan.Second->Item->Object->IsOriginalValueForFieldZero(plan.Second->Field);
    if (!zero.empty())
        std::fprintf(stderr, "%s: warning: the original value of '%s' in the sensitivity analysis is zero\n",
                     ProgramName, zero.c_str());
    return plan;
}

// ---- run ----

TSensitivityRunResult RunPlan(TSensitivityDM& runner, TQuenScheme& scheme, const TSensitivityPlan& plan,
                              std::optional<int> jobs) {
    runner.SetScheme(&scheme);
    // Jobs of 1 switches the runner to serial work, and any larger number sets its thread count.
    if (jobs) {
        if (*jobs == 1)
            runner.SetParallel(false);
        else
            runner.SetThreadCount(*jobs);
    }
    // The bar must outlive the calculation, since the runner calls it while it works.
    TProgressBar bar;
    try {
        TSensitivityRunResult outcome;
        const TAxis& first = plan.First;
        if (plan.Second)
            outcome = runner.DoSensitivityCalc(first.Item->Object, plan.Second->Item->Object, first.Field,
                                               plan.Second->Field, first.Type, plan.Second->Type, first.Step,
                                               plan.Second->Step, plan.EitherSide, bar.Callback());
        else
            outcome = runner.DoSensitivityCalc(first.Item->Object, first.Field, first.Type, first.Step,
                                               plan.EitherSide, bar.Callback());
        // Fills runner.cdSensitivityDisplay for the chosen result, which RunSensitivity reads once
        // this returns.
        runner.BuildDisplayCDS(plan.Result);
        return outcome;
    } catch (const std::exception& e) {
        // The bar is cleared before the error is raised, so the error line is not written over the
        // bar.
        bar.Finish();
        throw CalculationError(std::string("the sensitivity analysis failed: ") + e.what());
    }
}

// ---- print ----

// The display table as the command prints it: its axis texts and its cells.
struct TSensitivityTable {
    // A reference to the runner's display table, so this struct must not outlive the runner.
    const TQuenDataTable& Table;
    int Columns;   // result columns (ID and Value come first in the table)
    double Scale;  // the table holds percentages times 100; scripts get fractions
    std::string Across, Down;
    std::vector<std::string> ColumnTexts;
};

// 'down' is null for a one-axis table; empty cells in 'rows' are null through OptionalNumber and
// carry their reason under 'errors'.
std::string SensitivityJson(const TSensitivityTable& t, const TSensitivityPlan& plan, const TSensitivityDM& runner) {
    TJsonWriter json;
    json.BeginObject();
    json.Member("result", SensitivityResultTypeToText(plan.Result));
    json.Key("across");
    json.BeginObject();
    json.Member("description", t.Across);
    json.Key("values");
    json.BeginArray();
    for (const auto& text : t.ColumnTexts) json.String(text);
    json.EndArray();
    json.EndObject();
    json.Key("down");
    if (plan.Second) {
        json.BeginObject();
        json.Member("description", t.Down);
        json.Key("values");
        json.BeginArray();
        for (int row = 0; row < t.Table.RecordCount(); ++row) json.String(t.Table.CellText(row, "Value"));
        json.EndArray();
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("rows");
    json.BeginArray();
    for (int row = 0; row < t.Table.RecordCount(); ++row) {
        json.BeginArray();
        // Result column c sits at table field c + 2, after the ID and Value fields.
        for (int c = 0; c < t.Columns; ++c) json.OptionalNumber(CellNumber(t.Table, row, c + 2, t.Scale));
        json.EndArray();
    }
    json.EndArray();
    // Each empty cell's own reason.
    json.Key("errors");
    json.BeginArray();
    for (int row = 0; row < t.Table.RecordCount(); ++row)
        for (int c = 0; c < t.Columns; ++c) {
            // The error is indexed by row and by result column, not by table field.
            const std::string& message = runner.CombinationError(row, c);
            if (message.empty()) continue;
            json.BeginObject();
            json.MemberInteger("row", row);
            json.MemberInteger("column", c);
            json.Member("message", message);
            json.EndObject();
        }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

std::string SensitivityCsv(const TSensitivityTable& t) {
    std::ostringstream text;
    // The first header cell is empty, above the column of row labels taken from the Value field.
    std::vector<std::string> header{""};
    header.insert(header.end(), t.ColumnTexts.begin(), t.ColumnTexts.end());
    text << CsvLine(header);
    for (int row = 0; row < t.Table.RecordCount(); ++row) {
        std::vector<std::string> cells{t.Table.CellText(row, "Value")};
        for (int c = 0; c < t.Columns; ++c) {
            const auto v = CellNumber(t.Table, row, c + 2, t.Scale);
            // Numbers are scaled as in the JSON, and a missing value leaves an empty CSV cell.
            cells.push_back(v ? TJsonWriter::NumberText(*v) : std::string());
        }
        text << CsvLine(cells);
    }
    return text.str();
}

std::string SensitivityText(const TSensitivityTable& t, const TSensitivityPlan& plan, const TQuenScheme& scheme) {
    std::ostringstream text;
    text << "Sensitivity analysis for " << SensitivityResultTypeToText(plan.Result) << " - " << scheme.DisplayName()
         << '\n';
    text << "Across: " << t.Across << '\n';
    if (plan.Second) text << "Down:   " << t.Down << '\n';
    text << '\n';
    TTextTable grid;
    std::vector<std::string> header{""};
    header.insert(header.end(), t.ColumnTexts.begin(), t.ColumnTexts.end());
    grid.SetHeader(header);
    for (int row = 0; row < t.Table.RecordCount(); ++row) {
        std::vector<std::string> cells{t.Table.CellText(row, "Value")};
        // The text table prints the cells' own texts, unscaled, unlike the CSV and the JSON.
        for (int c = 0; c < t.Columns; ++c) cells.push_back(t.Table.CellText(row, c + 2));
        grid.AddRow(cells);
    }
    text << grid.Render();
    return text.str();
}

void ReportFailedCombinations(const TSensitivityRunResult& outcome) {
    // Silent only when the run was not cancelled, no combination failed and every combination was
    // recorded. Otherwise, for example, 3 failed of 49 gives "3 of 49 combinations could not be
    // calculated", followed by the first error.
    if (!outcome.Cancelled && outcome.Failed == 0 && outcome.Recorded >= outcome.Combinations) return;
    std::string message = std::to_string(outcome.Failed) + " of " + std::to_string(outcome.Combinations) +
                          " combinations could not be calculated (their cells are empty)";
    if (!outcome.FirstError.empty()) message += ": " + outcome.FirstError;
    throw CalculationError(message);
}

}  // namespace

int RunSensitivity(const TArguments& args, std::ostream& out) {
    const TParsedArguments parsed = ParseSensitivityArguments(args);
    // '--jobs' is checked before the scheme is loaded, so usage errors come without reading the
    // file.
    const std::optional<int> jobs = ReadJobs(parsed);

    std::optional<std::string> file;
    if (!parsed.Positionals().empty()) file = parsed.Positionals().front();
    TLoadedScheme loaded = LoadScheme(file);
    TQuenScheme& scheme = *loaded.Scheme;
    const auto items = ListSensitivityItems(scheme);
    const TSensitivityPlan plan = ReadPlan(parsed, items, scheme);

    TSensitivityDM runner;
    const TSensitivityRunResult outcome = RunPlan(runner, scheme, plan, jobs);

    const TQuenDataTable& table = runner.cdSensitivityDisplay;
    // Profit percentage and IRR cells hold percentages times 100, so their machine-readable output
    // is divided by 100.
    const bool percentage = plan.Result == srt_ProfitPercentage || plan.Result == srt_IRR;
    // Every field after ID and Value is one result column.
    TSensitivityTable shown{table, table.FieldCount() - 2, percentage ? 100.0 : 1.0,
                            AxisDescription(items, *plan.First.Item, plan.First.Field),
                            plan.Second ? AxisDescription(items, *plan.Second->Item, plan.Second->Field) : std::string(),
                            {}};
    for (int c = 0; c < shown.Columns; ++c) shown.ColumnTexts.push_back(table.Fields(c + 2).DisplayLabel());
    if (parsed.Has("--json"))
        out << SensitivityJson(shown, plan, runner);
    else if (parsed.Has("--csv"))
        out << SensitivityCsv(shown);
    else
        out << PrintableText(SensitivityText(shown, plan, scheme));

    // Runs after the table is written, so a partial table is still printed before the calculation
    // error ends the command.
    ReportFailedCombinations(outcome);
    return ExitOk;
}

}  // namespace quentiva::cli
