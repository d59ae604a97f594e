// quentiva breakeven: how far each of the standard inputs (and one the user adds) can
// move, with the site value held, before the profit is nil and before the profit on
// cost falls to a target.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CliArguments.h"
#include "CliCommon.h"
#include "Commands.h"
#include "GoalSeekCli.h"
#include "JsonWriter.h"
#include "SchemeSource.h"
#include "SensitivityItems.h"
#include "TextTable.h"
#include "engine/Breakeven.h"
#include "foundation/NumberFormat.h"

namespace quentiva::cli {

namespace {

// Formats with three decimals after scaling by 100, then appends the sign: 0.2 gives "20.000%".
std::string Percent(double fraction) { return FormatFloat("0.000", fraction * 100) + "%"; }

// Both lists walk the same rows, first toward a nil profit and then toward the target profit on
// cost.
std::string BreakevenText(const TBreakevenResult& r) {
    std::ostringstream out;
    out << "Breakeven headroom with the site value held at " << FormatCurrency(r.SiteValue) << "\n";
    out << "Now: profit " << FormatCurrency(r.Before.ProfitAmount) << ", profit on cost "
        << Percent(r.Before.ProfitOnCost) << "; target profit on cost " << Percent(r.TargetProfitOnCost) << "\n\n";
    out << "To a nil profit:\n";
    for (const auto& row : r.Rows) out << "  " << BreakevenSentence(row, false, r.TargetProfitOnCost) << '\n';
    out << "\nTo a profit on cost of " << Percent(r.TargetProfitOnCost) << ":\n";
    for (const auto& row : r.Rows) out << "  " << BreakevenSentence(row, true, r.TargetProfitOnCost) << '\n';
    return out.str();
}

// A row with an Error writes null for the search instead of an object; otherwise toTarget picks
// which of the row's two answers is written.
void WriteSearch(TJsonWriter& json, std::string_view key, const TBreakevenRow& row, bool toTarget, double target) {
    json.Key(key);
    if (!row.Error.empty()) {
        json.Null();
        return;
    }
    const TGoalSeekAnswer& a = toTarget ? row.ToTarget : row.ToNilProfit;
    json.BeginObject();
    json.Member("sentence", BreakevenSentence(row, toTarget, target));
    json.MemberBool("reached", a.Reached);
    json.Member("message", a.Message);
    json.Member("value", a.Value);
    json.Member("change", a.Change);
    json.Key("relativeChange");
    json.OptionalNumber(a.RelativeChange);
    json.Key("wholeBelow");
    json.OptionalNumber(a.WholeBelow);
    json.Key("wholeAbove");
    json.OptionalNumber(a.WholeAbove);
    // Only the number of trials is written, not the trials themselves.
    json.Member("trials", static_cast<double>(a.Trials.size()));
    json.Key("at");
    WriteSeekFigures(json, a.At, false);
    json.EndObject();
}

std::string BreakevenJson(const TLoadedScheme& loaded, const TBreakevenResult& r) {
    TJsonWriter json;
    json.BeginObject();
    // A sample scheme is reported as "sample" rather than by its name.
    json.Member("source", loaded.IsSample ? std::string("sample") : loaded.Name);
    json.Member("SiteValue", r.SiteValue);
    json.Member("TargetProfitOnCost", r.TargetProfitOnCost);
    json.Key("before");
    WriteSeekFigures(json, r.Before);
    json.Key("rows");
    json.BeginArray();
    for (const auto& row : r.Rows) {
        json.BeginObject();
        json.Member("item", row.Caption);
        json.Member("field", row.FieldText);
        json.Member("unit", SeekUnitName(row.Unit));
        json.Member("currentValue", row.CurrentValue);
        json.Key("error");
        // An empty Error string means no error and is written as null.
        if (row.Error.empty())
            json.Null();
        else
            json.String(row.Error);
        // Both searches are written for every row, as null when the row has an error.
        WriteSearch(json, "nilProfit", row, false, r.TargetProfitOnCost);
        WriteSearch(json, "targetProfitOnCost", row, true, r.TargetProfitOnCost);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

// Quotes only text holding a comma, a quote or a newline, doubling inner quotes: a"b,c becomes
// "a""b,c".
std::string CsvCell(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The JSON writer's number text, so CSV and JSON show the same digits.
std::string Number(double value) { return TJsonWriter::NumberText(value); }

std::string BreakevenCsv(const TBreakevenResult& r) {
    std::ostringstream out;
    // Five fixed columns and four per goal, thirteen in all.
    out << "Item,Field,Unit,CurrentValue,Error";
    for (const char* goal : {"NilProfit", "TargetProfitOnCost"})
        out << ',' << goal << "Reached," << goal << "Value," << goal << "Change," << goal << "RelativeChange";
    out << '\n';
    for (const auto& row : r.Rows) {
        out << CsvCell(row.Caption) << ',' << CsvCell(row.FieldText) << ',' << SeekUnitName(row.Unit) << ','
            << Number(row.CurrentValue) << ',' << CsvCell(row.Error);
        for (const bool toTarget : {false, true}) {
            const TGoalSeekAnswer& a = toTarget ? row.ToTarget : row.ToNilProfit;
            if (!row.Error.empty()) {
                // Four empty cells per goal keep an error row at thirteen columns.
                out << ",,,,";
                continue;
            }
            out << ',' << (a.Reached ? "true" : "false") << ',' << Number(a.Value) << ',' << Number(a.Change) << ','
                << (a.RelativeChange ? Number(*a.RelativeChange) : std::string());
        }
        out << '\n';
    }
    return out.str();
}

}  // namespace

int RunBreakeven(const TArguments& args, std::ostream& out) {
    // At most one positional, the scheme file.
    const TParsedArguments parsed("breakeven", args,
                                  {{"--target", true},
                                   {"--item", true},
                                   {"--field", true},
                                   {"--json", false},
                                   {"--csv", false}},
                                  1);
    if (parsed.Has("--csv") && parsed.Has("--json"))
        throw UsageError("choose one of '--csv' and '--json'" + HelpHint("breakeven"));
    // Both or neither; one without the other throws.
    if (parsed.Has("--item") != parsed.Has("--field"))
        throw UsageError("the options '--item' and '--field' go together" + HelpHint("breakeven"));
    // Left empty when --target is absent, and passed on to the search that way.
    std::optional<double> target;
    if (const auto text = parsed.Value("--target")) {
        // "profit-on-cost=20%" or the number alone.
        if (text->find('=') != std::string::npos) {
            const TSeekTarget t = ReadSeekTarget(*text, "--target");
            if (t.Result != TSeekResult::ProfitOnCost)
                throw UsageError("the option '--target' of breakeven takes a profit on cost, not " +
                                 Quote(std::string(SeekResultOption(t.Result))));
            target = t.Value;
        } else {
            target = ReadTargetNumber(*text, true, "the target profit on cost");
        }
    }
    std::optional<std::string> file;
    if (!parsed.Positionals().empty()) file = parsed.Positionals().front();
    TLoadedScheme loaded = LoadScheme(file);
    TQuenScheme& scheme = *loaded.Scheme;
    // The standard inputs come first, so an added input is always the last row.
    std::vector<TBreakevenInput> inputs = StandardBreakevenInputs(scheme);
    if (parsed.Has("--item")) {
        const auto items = ListSensitivityItems(scheme);
        const TSeekInput added =
            ReadSeekInput(items, *parsed.Value("--item"), *parsed.Value("--field"), "--item", "--field");
        // A sales-duration input is found by matching the unit's address to get its index; if no
        // unit matches, nothing is added.
        if (added.SalesDurationOf != nullptr) {
            for (int u = 0; u < scheme.NumberOfUnits(); ++u)
                if (&scheme.UnitManager().GetUnit(u) == added.SalesDurationOf) inputs.push_back({-1, sen_NO_FIELD, u});
        } else {
            inputs.push_back(BreakevenInputOf(scheme, added.Object, added.Field));
        }
    }

    TBreakevenResult result;
    try {
        // Only std::exception types become a CalculationError; anything else passes through
        // unchanged.
        result = quentiva::RunBreakeven(scheme, inputs, target);
    } catch (const std::exception& e) {
        throw CalculationError("the breakeven search failed: " + std::string(e.what()));
    }
    const std::string text = parsed.Has("--json")  ? BreakevenJson(loaded, result)
                             : parsed.Has("--csv") ? BreakevenCsv(result)
                                                   : PrintableText(BreakevenText(result));
    out << text;
    // The exit code is ExitOk even when a search did not reach its goal.
    return ExitOk;
}

}  // namespace quentiva::cli
