// quentiva solve: goal seek on one input of the scheme ("the site value to £15m by
// changing the office's build cost"), run on the loaded scheme and reported with the
// figures before and at the value found and every trial of the search.
#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "CliArguments.h"
#include "CliCommon.h"
#include "Commands.h"
#include "GoalSeekCli.h"
#include "JsonWriter.h"
#include "SchemeSource.h"
#include "SensitivityItems.h"
#include "TextTable.h"
#include "foundation/NumberFormat.h"

namespace quentiva::cli {

namespace {

// Money results go through FormatCurrency, and every other result is a fraction shown as a
// percentage to three decimals, so 0.1234 gives "12.340%".
std::string ResultText(TSeekResult result, double value) {
    if (IsMoneyResult(result)) return FormatCurrency(value);
    return FormatFloat("0.000", value * 100) + "%";
}

// A change in the input's units, with its sign.
std::string SignedChangeText(TSeekUnit unit, double change) {
    // Every case except Change formats the magnitude and puts this sign in front of it; Change
    // receives the signed value itself. A zero change gets no sign.
    const std::string sign = change > 0 ? "+" : change < 0 ? "-" : "";
    const double size = std::fabs(change);
    switch (unit) {
        case TSeekUnit::Money: return sign + FormatCurrency(size);
        case TSeekUnit::Percent: return sign + FormatFloat("0.000", size * 100) + " percentage points";
        case TSeekUnit::Change: return SeekValueText(unit, change);
        // A change of a month number is a count of months, so it is written in the Months unit.
        case TSeekUnit::MonthNumber: return sign + SeekValueText(TSeekUnit::Months, size);
        default: return sign + SeekValueText(unit, size);
    }
}

std::string InputName(const TSeekInput& input) {
    // A caption ending in "s" takes a bare apostrophe: "Offices" gives "Offices' " before the
    // field, and "Tower" gives "Tower's ".
    return input.Caption + (input.Caption.ends_with('s') ? "' " : "'s ") + input.FieldText();
}

std::string SolveText(const TSeekInput& input, const TGoalSeekAnswer& a) {
    std::ostringstream out;
    out << "Goal seek: the " << SeekResultCaption(a.Result) << " to " << ResultText(a.Result, a.Target)
        << " by changing " << InputName(input) << "\n\n";
    // When the target is reached, the value found is set beside the current value, except in the
    // Change unit, where the value is itself a change. Otherwise the search's message, the nearest
    // value and the result it gave are shown.
    if (a.Reached) {
        out << "Found: " << SeekValueText(a.Unit, a.Value);
        if (a.Unit != TSeekUnit::Change) {
            out << " (now " << SeekValueText(a.Unit, a.CurrentValue) << "; change " << SignedChangeText(a.Unit, a.Change);
            if (a.RelativeChange) out << ", " << SeekValueText(TSeekUnit::Change, *a.RelativeChange);
            out << ")";
        }
        out << "\nWithin " << ResultText(a.Result, a.Tolerance) << " of the target\n";
    } else {
        out << "Not reached: " << a.Message << "\n";
        out << "Nearest: " << SeekValueText(a.Unit, a.Value) << " gives " << ResultText(a.Result, a.At.Of(a.Result))
            << "\n";
    }
    out << '\n';
    TTextTable figures;
    figures.SetHeader({"", "Now", a.Reached ? "At the value found" : "At the nearest value"});
    // Adds one row per result in SeekResults, with the caption's first letter upper-cased,
    // comparing the figures before the search with those at the value reported.
    for (TSeekResult r : SeekResults) {
        std::string caption(SeekResultCaption(r));
        caption[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(caption[0])));
        figures.AddRow({caption, ResultText(r, a.Before.Of(r)), ResultText(r, a.At.Of(r))});
    }
    out << figures.Render() << '\n';
    out << "Trials: " << a.Trials.size() << " (the current value first)\n";
    TTextTable trials;
    int n = 0;
    // Trials are numbered from 1 in the order they were tried, and a trial whose calculation
    // failed shows its error instead of a result.
    for (const auto& t : a.Trials)
        trials.AddRow({std::to_string(++n), SeekValueText(a.Unit, t.Value),
                       t.Error.empty() ? ResultText(a.Result, t.Result) : "failed: " + t.Error});
    out << trials.Render();
    return out.str();
}

std::string SolveJson(const TLoadedScheme& loaded, const TSeekInput& input, const TGoalSeekAnswer& a) {
    TJsonWriter json;
    json.BeginObject();
    // A built-in sample is reported as "sample" instead of a name.
    json.Member("source", loaded.IsSample ? std::string("sample") : loaded.Name);
    json.Member("item", input.Caption);
    json.Member("field", input.FieldText());
    json.Member("result", SeekResultKey(a.Result));
    json.Member("target", a.Target);
    WriteGoalSeekMembers(json, a);
    json.EndObject();
    return json.Text();
}

}  // namespace

int RunSolve(const TArguments& args, std::ostream& out) {
    const TParsedArguments parsed("solve", args,
                                  {{"--item", true}, {"--field", true}, {"--target", true}, {"--json", false}}, 1);
    for (const char* option : {"--item", "--field", "--target"})
        if (!parsed.Has(option))
            throw UsageError("the option " + Quote(option) + " is required" + HelpHint("solve"));
    // The target is read before the scheme is loaded, so a malformed target is refused without
    // reading any file.
    const TSeekTarget target = ReadSeekTarget(*parsed.Value("--target"), "--target");
    std::optional<std::string> file;
    // The scheme file is optional; with no positional argument, LoadScheme receives an empty
    // optional.
    if (!parsed.Positionals().empty()) file = parsed.Positionals().front();
    TLoadedScheme loaded = LoadScheme(file);
    const auto items = ListSensitivityItems(*loaded.Scheme);
    const TSeekInput input =
        ReadSeekInput(items, *parsed.Value("--item"), *parsed.Value("--field"), "--item", "--field");

    TGoalSeekAnswer answer;
    try {
        answer = GoalSeek(*loaded.Scheme, input, target.Result, target.Value);
    } catch (const ESeekNoEffect& e) {
        throw UsageError(e.what());
    } catch (const std::exception& e) {
        throw CalculationError("the goal seek failed: " + std::string(e.what()));
    }
    const std::string text =
        parsed.Has("--json") ? SolveJson(loaded, input, answer) : PrintableText(SolveText(input, answer));
    out << text;
    return ExitOk;
}

}  // namespace quentiva::cli
