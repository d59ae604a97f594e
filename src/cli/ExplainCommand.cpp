// quentiva explain: one figure of the appraisal and the tree of what makes it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CliArguments.h"
#include "CliCommon.h"
#include "Commands.h"
#include "JsonWriter.h"
#include "SchemeSource.h"
#include "TextTable.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "reports/AppraisalFigures.h"
#include "reports/ExplainedScheme.h"
#include "reports/FigureExplanation.h"
#include "scheme/QuenScheme.h"

namespace quentiva::cli {

namespace {

// The most suggestions the unknown-figure message offers.
constexpr std::size_t NearestShown = 8;

// Formats as compare's figures do: a fraction of 0.05 becomes "5.000%", and money shows zero as
// "0.00".
std::string AmountText(double value, TFigureUnit unit) {
    switch (unit) {
        case TFigureUnit::fuMoney: return FormatFloat("#,##0.00;-#,##0.00;0.00", value);
        case TFigureUnit::fuFraction: return FormatFloat("0.000%", value * 100);
        case TFigureUnit::fuCount: return FormatFloat("0", value);
        case TFigureUnit::fuNumber: return FormatFloat("#,##0.######", value);
    }
    return {};
}

// The lowercase words written as the JSON "kind".
std::string_view KindName(TExplanationKind kind) {
    switch (kind) {
        case TExplanationKind::ekLedger: return "ledger";
        case TExplanationKind::ekSum: return "sum";
        case TExplanationKind::ekRatio: return "ratio";
        case TExplanationKind::ekValuation: return "valuation";
        case TExplanationKind::ekInput: return "input";
        case TExplanationKind::ekSearch: return "search";
        case TExplanationKind::ekRate: return "rate";
        case TExplanationKind::ekDiscounted: return "discounted";
    }
    return "";
}

// The searches the solver ran while the scheme was calculated as after opening it:
// the file (or the sample) read again as an explained copy. The copy is made from the
// file's own lines, not from the loaded scheme, whose solved site value would start
// the search where it ended.
std::vector<TQuenScheme::TResidualSearch> RecordedSearches(const std::optional<std::string>& file) {
    std::vector<TQuenScheme::TResidualSearch> searches;
    // Without a file, the built-in sample is made again and saved to lines, so it is read by the
    // same path a file is; ExplainedScheme fills the searches through the pointer.
    ExplainedScheme(file ? ReadSchemeFileLines(*file) : MakeBuiltInSample()->SaveToLines(), &searches);
    return searches;
}

// One line of the tree: caption (indented by depth), month, amount, the arithmetic.
struct TTreeLine {
    // Month is empty when the node has no month; Detail holds the node's arithmetic.
    std::string Caption, Month, Amount, Detail;
};

// Walks depth first, each node before its parts, indenting by two spaces per level: a part at
// depth 2 starts with four spaces.
void TreeLines(const TExplanationNode& node, int depth, std::vector<TTreeLine>& lines) {
    lines.push_back({std::string(static_cast<std::size_t>(depth) * 2, ' ') + node.Caption,
                     node.Month > 0 ? std::to_string(node.Month) : std::string(), AmountText(node.Amount, node.Unit),
                     node.Detail});
    for (const auto& part : node.Parts) TreeLines(part, depth + 1, lines);
}

// Captions and details left-aligned, months and amounts right-aligned.
std::string RenderTree(const std::vector<TTreeLine>& lines) {
    // The month width starts at 5, the length of "Month", since month cells are often empty.
    std::size_t caption = 0, month = 5, amount = 0;
    for (const auto& l : lines) {
        caption = std::max(caption, CharacterCount(l.Caption));
        month = std::max(month, CharacterCount(l.Month));
        amount = std::max(amount, CharacterCount(l.Amount));
    }
    // The header row leaves the caption column blank.
    std::string text = PadRight("", caption) + "  " + PadLeft("Month", month) + "  " + PadLeft("Amount", amount) + "\n";
    for (const auto& l : lines) {
        std::string line = PadRight(l.Caption, caption) + "  " + PadLeft(l.Month, month) + "  " + PadLeft(l.Amount, amount);
        // The detail is the last cell and is not padded. Trailing spaces are then trimmed, so rows
        // with empty cells do not end in blanks.
        if (!l.Detail.empty()) line += "  " + l.Detail;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

// Writes the figure and its detail, then the history of earlier searches for a searched figure,
// then the tree of its parts.
std::string ExplanationText(const TFigureExplanation& e) {
    std::ostringstream out;
    const TExplanationNode& tree = e.Tree;
    out << tree.Caption << ": " << AmountText(tree.Amount, tree.Unit) << '\n';
    if (!tree.Detail.empty()) out << tree.Detail << '\n';
    // Lists every search except the last one, each trial as the site value tried and the profit
    // percentage it gave. With 3 searches the text says "searched 3 times", lists searches 1 and
    // 2, and writes "The last search:" before the tree.
    if (e.Kind == TExplanationKind::ekSearch && e.Searches.size() > 1) {
        out << "\nThe site value was searched " << e.Searches.size()
            << " times while the scheme was calculated; earlier searches:\n";
        for (std::size_t s = 0; s + 1 < e.Searches.size(); ++s) {
            out << "  search " << s + 1 << ":";
            for (const auto& t : e.Searches[s].Trials)
                out << ' ' << AmountText(t.SiteValue, TFigureUnit::fuMoney) << " ("
                    << AmountText(t.ProfitPercentage, TFigureUnit::fuFraction) << ")";
            out << (e.Searches[s].Converged ? "\n" : " - not solved\n");
        }
        out << "The last search:\n";
    }
    // A last search with one trial means its starting site value was already the answer.
    if (e.Kind == TExplanationKind::ekSearch && e.Searches.back().Trials.size() == 1)
        out << "The site value the search started from already gave the required profit.\n";
    if (!tree.Parts.empty()) {
        std::vector<TTreeLine> lines;
        for (const auto& part : tree.Parts) TreeLines(part, 0, lines);
        // A Total row is added only when the node's parts add up to its amount.
        if (tree.PartsAddUp) lines.push_back({"Total", "", AmountText(tree.Amount, tree.Unit), ""});
        out << '\n' << RenderTree(lines);
    }
    return out.str();
}

// Writes each node with its parts nested recursively; month and detail appear only when set, and
// "parts" is always an array, empty for a leaf.
void NodeJson(TJsonWriter& json, const TExplanationNode& node) {
    json.BeginObject();
    json.Member("caption", node.Caption);
    json.Member("amount", node.Amount);
    if (node.Month > 0) json.MemberInteger("month", node.Month);
    if (!node.Detail.empty()) json.Member("detail", node.Detail);
    json.MemberBool("partsAddUp", node.PartsAddUp);
    json.Key("parts");
    json.BeginArray();
    for (const auto& p : node.Parts) NodeJson(json, p);
    json.EndArray();
    json.EndObject();
}

// Month is null for the figure of the whole scheme; searches appear only for a searched figure,
// and the monthly rate and series only for a rate.
std::string ExplanationJson(const TFigureExplanation& e, const std::string& source) {
    TJsonWriter json;
    json.BeginObject();
    json.Member("source", source);
    json.Member("figure", e.Key);
    json.Member("caption", e.Caption);
    json.Member("kind", KindName(e.Kind));
    json.Key("month");
    if (e.Month > 0)
        json.Integer(e.Month);
    else
        json.Null();
    json.Member("value", e.Tree.Amount);
    json.Key("tree");
    NodeJson(json, e.Tree);
    if (e.Kind == TExplanationKind::ekSearch) {
        json.Key("searches");
        json.BeginArray();
        for (const auto& s : e.Searches) {
            json.BeginObject();
            json.Member("TargetProfit", s.TargetProfit);
            json.MemberBool("Converged", s.Converged);
            json.Key("trials");
            json.BeginArray();
            for (const auto& t : s.Trials) {
                json.BeginObject();
                json.Member("SiteValue", t.SiteValue);
                json.Member("ProfitPercentage", t.ProfitPercentage);
                json.EndObject();
            }
            json.EndArray();
            json.EndObject();
        }
        json.EndArray();
    }
    if (e.Kind == TExplanationKind::ekRate) {
        json.Member("monthlyRate", e.MonthlyRate);
        json.Key("series");
        json.BeginArray();
        for (double v : e.Series) json.Number(v);
        json.EndArray();
    }
    json.EndObject();
    return json.Text();
}

// Pads keys to the longest one, so the captions line up.
std::string FigureList(const std::vector<TAppraisalFigure>& figures) {
    std::size_t width = 0;
    for (const auto& f : figures) width = std::max(width, CharacterCount(f.Key));
    std::string text;
    for (const auto& f : figures) text += PadRight(f.Key, width) + "  " + f.Caption + "\n";
    return text;
}

}  // namespace

// Positionals: with --list, an optional FILE; otherwise FIGURE or FILE FIGURE. The last positional
// is the figure in both forms.
int RunExplain(const TArguments& args, std::ostream& out) {
    const TParsedArguments parsed("explain", args, {{"--month", true}, {"--json", false}, {"--list", false}}, 2);
    const auto& positionals = parsed.Positionals();
    const bool list = parsed.Has("--list");
    std::optional<std::string> file;
    std::string name;
    if (list) {
        if (positionals.size() > 1) throw UsageError("'explain --list' takes at most a FILE" + HelpHint("explain"));
        if (!positionals.empty()) file = positionals.front();
    } else {
        if (positionals.empty()) throw UsageError("'explain' needs the FIGURE to explain" + HelpHint("explain"));
        if (positionals.size() == 2) file = positionals.front();
        name = positionals.back();
    }
    int month = 0;
    // Month 0 means no month was asked for. The option needs a whole number from 1 to MonthLimit,
    // so "0" and "2.5" are both refused.
    if (const auto text = parsed.Value("--month")) {
        const auto n = ParseWholeNumber(*text);
        if (!n || *n < 1 || *n > TQuenScheme::MonthLimit)
            throw UsageError("the option '--month' takes a month number from 1, not " + Quote(*text));
        month = static_cast<int>(*n);
    }

    TLoadedScheme loaded = LoadScheme(file);
    TQuenScheme& scheme = *loaded.Scheme;
    std::vector<TAppraisalFigure> figures;
    try {
        figures = CollectAppraisalFigures(scheme);
    } catch (const std::exception& e) {
        // A sample's name is shown as it is, a file's name in quotes.
        throw CalculationError("the appraisal of " + (loaded.IsSample ? loaded.Name : Quote(loaded.Name)) +
                               " failed: " + e.what());
    }
    // Both the list and the lookup use only the figures that can be explained.
    const std::vector<TAppraisalFigure> explainable = ExplainableFigures(figures);
    if (list) {
        out << FigureList(explainable);
        return ExitOk;
    }

    const TAppraisalFigure* figure = MatchFigure(explainable, name);
    if (figure == nullptr) {
        // One line, as every error is.
        std::string message = "unknown figure " + Quote(name) + "; the nearest:";
        const char* separator = " ";
        // Each suggestion is the key, with the caption in brackets when it differs from the key.
        for (const TAppraisalFigure* f : NearestFigures(explainable, name, NearestShown)) {
            message += separator + f->Key + (f->Caption != f->Key ? " (" + f->Caption + ")" : std::string());
            separator = ", ";
        }
        // The hint includes "FILE " only when a file was given, so it can be repeated as written.
        message += "; 'quentiva explain " + std::string(file ? "FILE " : "") + "--list' lists every figure";
        throw UsageError(message);
    }
    // MonthLimit is only the outer bound; the real bound is the cashflow's length, which is known
    // only after loading.
    if (month > scheme.Cashflow().NumberOfPaymentCollections())
        throw UsageError("month " + std::to_string(month) + " is outside the cashflow (months 1 to " +
                         std::to_string(scheme.Cashflow().NumberOfPaymentCollections()) + ")");

    std::vector<TQuenScheme::TResidualSearch> searches;
    // Searches are recorded only for the site value of a scheme with rtFromProfit residual type,
    // and only when no month is asked for.
    if (figure->Key == "SiteValue" && scheme.ResidualType() == rtFromProfit && month == 0) {
        try {
            searches = RecordedSearches(file);
        } catch (const std::exception&) {
            // The appraisal above read the same file: a failure here leaves the search
            // to be run again from the solved value.
            searches.clear();
        }
    }
    TFigureExplanation explanation;
    try {
        // Passes null when no searches were recorded. The explanation's own errors are reported as
        // bad usage (exit 2), not as calculation failures.
        explanation = ExplainFigure(scheme, figures, figure->Key, month, searches.empty() ? nullptr : &searches);
    } catch (const EQuentivaError& e) {
        throw UsageError(e.what());
    }
    const std::string source = loaded.IsSample ? std::string("sample") : loaded.Name;
    out << (parsed.Has("--json") ? ExplanationJson(explanation, source) : ExplanationText(explanation));
    return ExitOk;
}

}  // namespace quentiva::cli
