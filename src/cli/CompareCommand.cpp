// quentiva compare: two schemes' appraisals side by side, the inputs that differ and
// a bridge of the profit (or the solved site value) from the first to the second.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "CliArguments.h"
#include "CliCommon.h"
#include "Commands.h"
#include "JsonWriter.h"
#include "SchemeSource.h"
#include "TextTable.h"
#include "foundation/FormatSettings.h"
#include "foundation/NumberFormat.h"
#include "reports/AppraisalFigures.h"
#include "reports/SchemeComparison.h"
#include "scheme/QuenScheme.h"

namespace quentiva::cli {

namespace {

// One scheme as compare sees it: the loaded scheme, the currency string read straight after
// loading it, and its appraisal figures, which CompareSchemes pairs with the other side's.
struct TSide {
    TLoadedScheme Loaded;
    std::string Currency;
    std::vector<TAppraisalFigure> Figures;
};

// LoadScheme runs outside the try, so whatever it raises passes through unchanged; only a failure
// while collecting figures becomes a calculation error (exit 1) that names the file.
TSide LoadSide(const std::string& file) {
    TSide side;
    side.Loaded = LoadScheme(file);
    // Loading applies the file's currency to the process: read it before the next load.
    side.Currency = CurrentFormatSettings().CurrencyString;
    try {
        side.Figures = CollectAppraisalFigures(*side.Loaded.Scheme);
    } catch (const std::exception& e) {
        throw CalculationError("the appraisal of " + Quote(file) + " failed: " + e.what());
    }
    return side;
}

// Writes "-" when the figure is missing on that side. A fraction is shown as a percentage with
// three decimals, so 0.1234 becomes "12.340%"; the money pattern's third section writes zero as
// "0.00".
std::string Figure(const std::optional<double>& value, TFigureUnit unit) {
    if (!value) return "-";
    switch (unit) {
        case TFigureUnit::fuMoney: return FormatFloat("#,##0.00;-#,##0.00;0.00", *value);
        case TFigureUnit::fuFraction: return FormatFloat("0.000%", *value * 100);
        case TFigureUnit::fuCount: return FormatFloat("0", *value);
        case TFigureUnit::fuNumber: return FormatFloat("#,##0.######", *value);
    }
    return {};
}

std::string DifferenceText(const TFigureComparison& f) {
    // A rate's difference in percentage points.
    if (f.Unit == TFigureUnit::fuFraction) return FormatFloat("0.000", f.Difference * 100) + " pts";
    return Figure(f.Difference, f.Unit);
}

// Used by the text, JSON and CSV outputs, so all three spell the change kinds alike.
std::string_view KindText(TInputChangeKind kind) {
    switch (kind) {
        case TInputChangeKind::icChanged: return "changed";
        case TInputChangeKind::icAdded: return "added";
        case TInputChangeKind::icRemoved: return "removed";
    }
    return "";
}

// Builds three sections in turn: the figure table, the inputs that differ, and the bridge. a and b
// are the file arguments as they were given.
std::string ComparisonText(const TSchemeComparison& c, const std::string& a, const std::string& b) {
    std::ostringstream out;
    out << "A: " << a << "\nB: " << b << "\n\n";
    TTextTable table;
    table.SetHeader({"Figure", "A", "B", "Difference", "Relative"});
    for (const auto& f : c.Figures)
        table.AddRow({f.Caption, Figure(f.A, f.Unit), Figure(f.B, f.Unit), DifferenceText(f),
                      f.Relative ? FormatFloat("0.00%", *f.Relative * 100) : std::string("-")});
    out << table.Render();

    // When nothing differs, "none" goes on the heading line itself.
    out << "\nInputs that differ:" << (c.Changes.empty() ? " none\n" : "\n");
    for (const auto& ch : c.Changes) {
        // Added and removed objects have no pair of values to show, so their line only says what
        // happened to them in B.
        if (ch.Kind == TInputChangeKind::icChanged)
            out << "  " << ch.Object << ": " << ch.Property << " " << ch.A << " -> " << ch.B << '\n';
        else
            out << "  " << ch.Object << ": " << KindText(ch.Kind) << " in B\n";
    }

    // The bridge follows the site value only when CompareSchemes chose the key "SiteValue"; any
    // other key is labelled as profit.
    const bool site = c.BridgeKey == "SiteValue";
    out << "\nBridge of the " << (site ? "site value" : "profit") << " from A to B\n";
    TTextTable bridge;
    bridge.AddRow({std::string(site ? "Site value" : "Profit") + " of A", Figure(c.BridgeFrom, TFigureUnit::fuMoney)});
    // Zero steps are dropped from this table only; the JSON and CSV outputs list every step.
    for (const auto& step : c.Bridge)
        if (step.Amount != 0) bridge.AddRow({"  " + step.Caption, Figure(step.Amount, TFigureUnit::fuMoney)});
    bridge.AddRow({std::string(site ? "Site value" : "Profit") + " of B", Figure(c.BridgeTo, TFigureUnit::fuMoney)});
    out << bridge.Render();
    return out.str();
}

// Writes the key even when the value is absent, so each figure object has the same keys;
// OptionalNumber decides how the absence is written.
void OptionalMember(TJsonWriter& json, std::string_view key, const std::optional<double>& value) {
    json.Key(key);
    json.OptionalNumber(value);
}

// Writes one object whose members are "a", "b", "figures", "changes" and "bridge", in that order.
std::string ComparisonJson(const TSchemeComparison& c, const TSide& a, const TSide& b) {
    TJsonWriter json;
    json.BeginObject();
    // The member name is chosen by comparing addresses, so the first pass writes "a" and the
    // second writes "b".
    for (const auto* side : {&a, &b}) {
        json.Key(side == &a ? "a" : "b");
        json.BeginObject();
        json.Member("source", side->Loaded.IsSample ? std::string("sample") : side->Loaded.Name);
        json.Member("SchemeName", side->Loaded.Scheme->SchemeName());
        json.Member("Currency", side->Currency);
        json.EndObject();
    }
    json.Key("figures");
    json.BeginArray();
    for (const auto& f : c.Figures) {
        json.BeginObject();
        json.Member("key", f.Key);
        json.Member("caption", f.Caption);
        OptionalMember(json, "a", f.A);
        OptionalMember(json, "b", f.B);
        // The difference is written as the raw value; a rate's difference stays a fraction here,
        // not percentage points as in the text.
        json.Member("difference", f.Difference);
        OptionalMember(json, "relative", f.Relative);
        json.EndObject();
    }
    json.EndArray();
    json.Key("changes");
    json.BeginArray();
    for (const auto& ch : c.Changes) {
        json.BeginObject();
        json.Member("change", KindText(ch.Kind));
        json.Member("object", ch.Object);
        json.Member("property", ch.Property);
        json.Member("a", ch.A);
        json.Member("b", ch.B);
        json.EndObject();
    }
    json.EndArray();
    json.Key("bridge");
    json.BeginObject();
    json.Member("of", c.BridgeKey);
    json.Member("from", c.BridgeFrom);
    json.Member("to", c.BridgeTo);
    json.Key("steps");
    json.BeginArray();
    for (const auto& s : c.Bridge) {
        json.BeginObject();
        json.Member("key", s.Key);
        json.Member("caption", s.Caption);
        json.Member("amount", s.Amount);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.EndObject();
    return json.Text();
}

// An absent value becomes an empty cell, so the later columns stay in place.
std::string Number(const std::optional<double>& value) {
    return value ? TJsonWriter::NumberText(*value) : std::string();
}

// One header, then rows tagged "figure", "input" or "bridge" in the first column; every section
// uses the same seven columns and leaves the ones it does not use empty.
std::string ComparisonCsv(const TSchemeComparison& c) {
    std::string text = CsvLine({"section", "key", "caption", "a", "b", "difference", "relative"});
    for (const auto& f : c.Figures)
        text += CsvLine({"figure", f.Key, f.Caption, Number(f.A), Number(f.B), Number(f.Difference), Number(f.Relative)});
    for (const auto& ch : c.Changes)
        text += CsvLine({"input", ch.Object, ch.Property.empty() ? std::string(KindText(ch.Kind)) : ch.Property, ch.A,
                         ch.B, "", ""});
    for (const auto& s : c.Bridge)
        text += CsvLine({"bridge", s.Key, s.Caption, "", "", Number(s.Amount), ""});
    return text;
}

}  // namespace

// A limit of two positionals already refuses a third; the check below catches fewer than two.
int RunCompare(const TArguments& args, std::ostream& out) {
    const TParsedArguments parsed("compare", args, {{"--json", false}, {"--csv", false}}, 2);
    if (parsed.Positionals().size() != 2) throw UsageError("'compare' needs two scheme files, A and B" + HelpHint("compare"));
    if (parsed.Has("--json") && parsed.Has("--csv")) throw UsageError("choose one of '--json' and '--csv'" + HelpHint("compare"));
    const std::string& fileA = parsed.Positionals()[0];
    const std::string& fileB = parsed.Positionals()[1];
    // The order matters: LoadSide reads the process-wide currency right after each load, so A's
    // currency must be taken before B is loaded.
    const TSide a = LoadSide(fileA);
    const TSide b = LoadSide(fileB);
    // Different currencies give a warning, not an error. stdout is flushed first so that output
    // already buffered there comes out before the warning.
    if (a.Currency != b.Currency) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: warning: %s is in %s and %s in %s; the figures are compared as they stand\n",
                     ProgramName, Quote(fileA).c_str(), a.Currency.c_str(), Quote(fileB).c_str(), b.Currency.c_str());
    }
    const TSchemeComparison c = CompareSchemes(*a.Loaded.Scheme, a.Figures, *b.Loaded.Scheme, b.Figures);
    // Plain text is the default when neither option is given.
    if (parsed.Has("--json"))
        out << ComparisonJson(c, a, b);
    else if (parsed.Has("--csv"))
        out << ComparisonCsv(c);
    else
        out << ComparisonText(c, fileA, fileB);
    return ExitOk;
}

}  // namespace quentiva::cli
