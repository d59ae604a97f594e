// quentiva risk: thousands of appraisals of a scheme with chosen inputs drawn from
// distributions, summarised as percentiles, the chance of a loss and of targets, and a
// tornado of each input alone at its 10th and 90th percentiles.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliArguments.h"
#include "CliCommon.h"
#include "Commands.h"
#include "JsonWriter.h"
#include "SchemeSource.h"
#include "SensitivityItems.h"
#include "TextTable.h"
#include "foundation/FileReplacement.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"
#include "risk/RiskAnalysis.h"
#include "risk/RiskSettingsFile.h"

namespace quentiva::cli {

namespace {

// Used only when the trials come from the command line; a settings file keeps its own count, and
// '--trials' overrides either.
constexpr int DefaultTrials = 1000;

// One --vary as written, before the scheme is read.
struct TVaryText {
    // Kept as typed; ReadVariable resolves them against the scheme's items once the scheme is
    // loaded.
    std::string Item, Field, Distribution;
};
// One '--correlate' as written: two places among the '--vary' options and the rank correlation,
// checked by ReadCorrelations.
struct TCorrelateText {
    std::string First, Second, Rho;
};

// The repeated options with several values, taken out before the others are parsed.
struct TRiskArguments {
    std::vector<TVaryText> Vary;
    std::vector<TCorrelateText> Correlate;
    std::vector<std::string> Targets;
    // Every argument not taken out, in its original order, including "--" and everything after it,
    // for TParsedArguments to read.
    TArguments Rest;
};

// Walks the arguments once, lifting out the repeatable options that take several values. '--vary'
// and '--correlate' each consume the next three arguments, '--target' one, and '--target=X'
// carries its value inline. Everything else passes through to Rest.
TRiskArguments SplitRiskArguments(const TArguments& args) {
    TRiskArguments split;
    // A value is missing when fewer than count arguments follow or any of them starts with "--".
    // For {"--vary","1","build"} at i=0, i+3 >= 3, so it is refused. A value such as "-10" is
    // accepted. Advancing i by count makes the loop's ++i land past the values.
    auto take = [&](std::size_t& i, std::size_t count, const std::string& option, const char* form) {
        bool missing = i + count >= args.size();
        for (std::size_t k = i + 1; !missing && k <= i + count; ++k) missing = args[k].starts_with("--");
        if (missing) throw UsageError("the option " + Quote(option) + " takes " + form + HelpHint("risk"));
        std::vector<std::string> values(args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                        args.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
        i += count;
        return values;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After "--" nothing is an option any more, so the rest is copied untouched and the parser
        // still sees the "--".
        if (a == "--") {
            split.Rest.insert(split.Rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (a == "--vary") {
            const auto v = take(i, 3, a, "ITEM FIELD DISTRIBUTION");
            split.Vary.push_back({v[0], v[1], v[2]});
        } else if (a == "--correlate") {
            const auto v = take(i, 3, a, "I J RHO");
            split.Correlate.push_back({v[0], v[1], v[2]});
        } else if (a == "--target") {
            split.Targets.push_back(take(i, 1, a, "RESULT<VALUE or RESULT>VALUE")[0]);
        } else if (a.starts_with("--target=")) {
            // Skips the nine characters of "--target=".
            split.Targets.push_back(a.substr(9));
        } else {
            split.Rest.push_back(a);
        }
    }
    return split;
}

// How the command names the results in text.
const char* ResultCaption(TRiskResult r) {
    // Indexed by the value of TRiskResult, so the order of these captions must follow the order of
    // the results.
    static const char* const captions[RiskResultCount] = {"site value", "profit",  "profit on cost", "profit on GDV",
                                                          "IRR",        "NPV",     "peak debt"};
    return captions[static_cast<int>(r)];
}

// Accepts a result's name with surrounding spaces; otherwise the message lists every name
// RiskResultName gives, in result order.
TRiskResult ReadResult(const std::string& text, const std::string& option) {
    if (const auto r = RiskResultFromName(TrimSpaces(text))) return *r;
    std::string names;
    for (int r = 0; r < RiskResultCount; ++r)
        names += std::string(r > 0 ? ", " : "") + RiskResultName(static_cast<TRiskResult>(r));
    throw UsageError("the option " + Quote(option) + " takes one of " + names + ", not " + Quote(text));
}

// A target the parser rejects is reported as a usage error, with the parser's own message.
TRiskTarget ReadTarget(const std::string& text) {
    try {
        return ParseRiskTarget(text);
    } catch (const EQuentivaError& e) {
        throw UsageError(e.what());
    }
}

// Returns fallback when the option is absent; low and high are both allowed. The whole-number
// check runs before the narrowing cast, so the cast cannot overflow while high fits an int.
int ReadCount(const std::optional<std::string>& text, const char* option, long long low, long long high, int fallback) {
    if (!text) return fallback;
    const auto n = ParseWholeNumber(TrimSpaces(*text));
    if (!n || *n < low || *n > high)
        throw UsageError("the option " + Quote(option) + " takes a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not " + Quote(*text));
    return static_cast<int>(*n);
}

// The run as the arguments describe it, with the texts the output shows.
struct TRiskPlan {
    // Filled from a settings file or from the command line, then checked as a whole by
    // CheckRiskSettings in ReadPlan.
    TRiskSettings Settings;
    // The three vectors run parallel to Settings.Variables and are filled only after the settings
    // pass their checks.
    std::vector<std::string> Descriptions;   // per variable: "Office - Build cost"
    std::vector<std::string> Distributions;  // per variable, as written: "triangular(-10,0,15)%"
    std::vector<int> ItemNumbers;            // per variable, as 'quentiva items' numbers them
};

// number is the 1-based place of this '--vary' and is used in every message. v.Item is zero-based;
// ReadPlan indexes items with it, so it relies on item k+1 sitting at index k.
TRiskVariable ReadVariable(const TVaryText& vary, int number, const std::vector<TSensitivityItem>& items) {
    const std::string option = "--vary " + std::to_string(number);
    const TSensitivityItem& item = FindItem(items, vary.Item, option);
    TRiskVariable v;
    v.Item = item.Number - 1;
    v.Field = FindField(item, vary.Field, option);
    v.Name = "variable " + std::to_string(number) + " (" + AxisDescription(items, item, v.Field) + ")";
    TRiskChange change;
    try {
        change = ParseRiskChange(vary.Distribution);
    } catch (const EQuentivaError& e) {
        throw UsageError(v.Name + ": " + e.what());
    }
    // Checked as written, so the message shows the user's own numbers.
    if (const std::string problem = change.Written.Problem(); !problem.empty())
        throw UsageError(v.Name + ": " + problem);
    // Whether the change was written as a percentage decides how the variable is applied and how
    // the tornado shows its changes.
    v.Type = change.Percentage ? stype_Percentage : stype_Amount;
    v.Distribution = change.Change();
    return v;
}

// count is the number of variables. Each '--correlate' names them 1 to count and they are stored
// zero-based, so "--correlate 1 3 0.5" with two variables is refused. Here rho is only checked to
// be a number.
std::vector<TRiskCorrelation> ReadCorrelations(const std::vector<TCorrelateText>& texts, int count) {
    std::vector<TRiskCorrelation> correlations;
    for (const auto& c : texts) {
        auto variable = [&](const std::string& text) {
            const auto n = ParseWholeNumber(TrimSpaces(text));
            if (!n || *n < 1 || *n > count)
                throw UsageError("the option '--correlate' names variables by their place among the '--vary' options, "
                                 "1 to " + std::to_string(count) + ", not " + Quote(text));
            return static_cast<int>(*n) - 1;
        };
        const int first = variable(c.First), second = variable(c.Second);
        const auto rho = ParseNumber(TrimSpaces(c.Rho));
        if (!rho) throw UsageError("the correlation " + Quote(c.Rho) + " of '--correlate' is not a number");
        correlations.push_back({first, second, *rho});
    }
    return correlations;
}

// The settings of a file written by the desktop or by hand; a variable the scheme can no
// longer vary is refused here, where a script would not see it dropped.
TRiskSettings ReadSettingsFile(const std::string& fileName, TQuenScheme& scheme) {
    // Prefixes every failure, so reading and parsing errors both name the file.
    const std::string where = "the risk settings " + Quote(fileName);
    std::string text;
    try {
        text = ReadRiskSettingsFile(fileName);
    } catch (const EQuentivaError& e) {
        throw InputError(where + ": " + e.what());
    }
    try {
        TRiskSettingsRead read = RiskSettingsFromJson(scheme, text);
        // A settings file that names even one variable the scheme cannot vary is refused as a
        // whole; only the first dropped entry is reported.
        if (!read.Dropped.empty()) throw InputError(where + ": " + read.Dropped.front());
        return read.Settings;
    } catch (const EQuentivaError& e) {
        throw InputError(where + ": " + e.what());
    }
}

// Builds the settings from either source and applies the overrides that hold for both. It then
// checks the result and derives the display texts.
TRiskPlan ReadPlan(const TRiskArguments& split, const TParsedArguments& parsed, TQuenScheme& scheme,
                   const std::vector<TSensitivityItem>& items) {
    TRiskPlan plan;
    TRiskSettings& s = plan.Settings;
    // The default tornado result depends on how the scheme solves its residual: profit on cost
    // when it starts from the site value, site value otherwise; '--result' replaces it.
    s.TornadoResult = scheme.ResidualType() == rtFromSiteValue ? rr_ProfitOnCost : rr_SiteValue;
    if (const auto file = parsed.Value("--settings")) {
        // A settings file and command-line variables, correlations or targets exclude each other,
        // so nothing is silently merged.
        if (!split.Vary.empty() || !split.Correlate.empty() || !split.Targets.empty())
            throw UsageError("'--settings' holds the variables, correlations and targets: give them there or on the "
                             "command line, not both" + HelpHint("risk"));
        s = ReadSettingsFile(*file, scheme);
    } else {
        s.Trials = DefaultTrials;
        if (split.Vary.empty()) throw UsageError("give at least one '--vary ITEM FIELD DISTRIBUTION'" + HelpHint("risk"));
        // Variables are numbered in the order their '--vary' options appear; ReadCorrelations
        // depends on that numbering.
        for (std::size_t i = 0; i < split.Vary.size(); ++i)
            s.Variables.push_back(ReadVariable(split.Vary[i], static_cast<int>(i) + 1, items));
        s.Correlations = ReadCorrelations(split.Correlate, static_cast<int>(s.Variables.size()));
        for (const auto& t : split.Targets) s.Targets.push_back(ReadTarget(t));
    }
    // '--trials' overrides both the default and a settings file's count; the limit is 1 to
    // MaxRiskTrials inclusive.
    if (const auto trials = parsed.Value("--trials")) {
        const auto n = ParseWholeNumber(TrimSpaces(*trials));
        if (!n || *n < 1 || *n > MaxRiskTrials)
            throw UsageError("the number of trials " + Quote(*trials) + " must be a whole number from 1 to " +
                             std::to_string(MaxRiskTrials));
        s.Trials = static_cast<int>(*n);
    }
    if (const auto seed = parsed.Value("--seed")) {
        const auto n = ParseWholeNumber(TrimSpaces(*seed));
        // Without '--seed', s.Seed keeps the value from the settings file or from TRiskSettings
        // itself, and the output reports it.
        if (!n || *n < 0) throw UsageError("the option '--seed' takes a whole number from 0, not " + Quote(*seed));
        s.Seed = static_cast<std::uint64_t>(*n);
    }
    if (const auto result = parsed.Value("--result")) s.TornadoResult = ReadResult(*result, "--result");
    try {
        // Runs after every override, so the trial count, seed and result given on the command line
        // are checked too.
        CheckRiskSettings(scheme, s);
    } catch (const EQuentivaError& e) {
        throw UsageError(e.what());
    }
    // The distribution text is rebuilt from the stored distribution rather than the typed text, so
    // variables read from a settings file get texts as well.
    for (const auto& v : s.Variables) {
        const TSensitivityItem& item = items[static_cast<std::size_t>(v.Item)];
        plan.Descriptions.push_back(AxisDescription(items, item, v.Field));
        plan.Distributions.push_back(RiskChangeOf(v.Distribution, v.Type == stype_Percentage).Text());
        plan.ItemNumbers.push_back(item.Number);
    }
    return plan;
}

// ---- Ctrl+C ----

std::atomic<bool> Interrupted{false};
// The handler only sets the atomic flag; the progress callback in RunRisk turns it into a stop
// request between trials.
extern "C" void OnInterrupt(int) { Interrupted = true; }

// Ctrl+C asks the run to stop for as long as the object lives.
class TInterruptScope {
public:
    // Remembers whichever handler was installed before and puts it back on destruction; copying is
    // disabled so that it is restored only once.
    TInterruptScope() { fPrevious = std::signal(SIGINT, OnInterrupt); }
    ~TInterruptScope() { std::signal(SIGINT, fPrevious); }
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;

private:
    void (*fPrevious)(int) = SIG_DFL;
};

// ---- output ----

std::string FigureText(double value, TRiskResult r) {
    // Money results have thousands separators and no decimals. Other results are ratios, scaled by
    // 100 before formatting with two decimals.
    return RiskResultIsMoney(r) ? FormatFloat("#,##0;-#,##0", value) : FormatFloat("0.00%", value * 100);
}

// A share from 0 to 1 as a percentage with one decimal: 0.125 gives "12.5%".
std::string PercentOf(double share) { return FormatFloat("0.0", share * 100) + "%"; }

// Must follow the order of StatisticValues: mean, sd, the seven percentiles from P5 to P95, then
// min and max. RiskJson and RiskCsv pair them by position.
const char* StatisticNames[] = {"mean", "sd", "p5", "p10", "p25", "p50", "p75", "p90", "p95", "min", "max"};

// Assumes Percentiles holds P5 to P95 in that order; every table, JSON object and CSV row takes
// its figures from here.
std::vector<double> StatisticValues(const TRiskStatistics& s) {
    std::vector<double> v{s.Mean, s.Sd};
    v.insert(v.end(), s.Percentiles.begin(), s.Percentiles.end());
    v.push_back(s.Min);
    v.push_back(s.Max);
    return v;
}

// For a target of profit below 0 met in 20% of trials this reads "a 20.0% chance that the profit
// falls below 0".
std::string TargetWords(const TRiskTarget& t, double probability) {
    return "a " + PercentOf(probability) + " chance that the " + ResultCaption(t.Result) + " " +
           (t.Below ? "falls below " : "rises above ") + FigureText(t.Value, t.Result);
}

// Text layout: the title and run line, the variables, the correlations, a table of results by
// statistic, loss and target chances, the tornado, then the failures.
std::string RiskText(const TRiskPlan& plan, const TRiskOutcome& o, const TQuenScheme& scheme) {
    const TRiskSettings& s = plan.Settings;
    std::ostringstream out;
    out << "Risk analysis - " << scheme.DisplayName() << '\n';
    // A stopped run shows how many of the planned trials were done, so the figures are read as
    // partial.
    out << o.Done << " trials" << (o.Cancelled ? " (stopped: " + std::to_string(o.Done) + " of " +
                                                     std::to_string(o.Planned) + " done, partial)"
                                               : std::string())
        << ", seed " << s.Seed << "\n\n";
    TTextTable variables;
    variables.SetHeader({"", "Variable", "Change"});
    for (std::size_t v = 0; v < plan.Descriptions.size(); ++v)
        variables.AddRow({std::to_string(v + 1), plan.Descriptions[v], plan.Distributions[v]});
    out << variables.Render();
    // Variables are stored zero-based but shown 1-based, matching the numbers in the variables
    // table.
    for (const auto& c : s.Correlations)
        out << "Rank correlation of " << c.First + 1 << " and " << c.Second + 1 << ": " << FloatToFileText(c.Rho)
            << '\n';
    out << '\n';

    // A column a result, a row a figure.
    TTextTable table;
    std::vector<std::string> header{""};
    for (int r = 0; r < RiskResultCount; ++r) header.emplace_back(ResultCaption(static_cast<TRiskResult>(r)));
    table.SetHeader(header);
    std::vector<std::string> base{"Base"};
    // The Base row stays blank when the unchanged scheme could not be calculated.
    for (int r = 0; r < RiskResultCount; ++r)
        base.push_back(o.BaseOk ? FigureText(o.Base[static_cast<std::size_t>(r)], static_cast<TRiskResult>(r)) : "");
    table.AddRow(base);
    // Parallel to StatisticValues; renaming or reordering one without the other mislabels the
    // rows.
    const char* rowNames[] = {"Mean", "SD", "P5", "P10", "P25", "P50", "P75", "P90", "P95", "Min", "Max"};
    for (std::size_t i = 0; i < std::size(rowNames); ++i) {
        std::vector<std::string> row{rowNames[i]};
        for (int r = 0; r < RiskResultCount; ++r) {
            const TRiskStatistics& st = o.Statistics[static_cast<std::size_t>(r)];
            // A result with no successful trial leaves its column blank instead of showing
            // meaningless statistics.
            row.push_back(st.Count > 0 ? FigureText(StatisticValues(st)[i], static_cast<TRiskResult>(r)) : "");
        }
        table.AddRow(row);
    }
    out << table.Render() << '\n';
    out << "Probability of a loss: " << PercentOf(o.ProbabilityOfLoss) << '\n';
    for (std::size_t t = 0; t < s.Targets.size(); ++t)
        out << "There is " << TargetWords(s.Targets[t], o.TargetProbabilities[t]) << ".\n";
    // The tornado section appears only when there are bars.
    if (!o.Tornado.empty()) {
        out << "\nTornado: " << ResultCaption(s.TornadoResult) << " with each variable alone at its P10 and P90\n";
        TTextTable tornado;
        tornado.SetHeader({"", "Variable", "P10 change", "P90 change", "At P10", "At P90", "Swing"});
        for (const auto& bar : o.Tornado) {
            const auto v = static_cast<std::size_t>(bar.Variable);
            const bool perCent = s.Variables[v].Type == stype_Percentage;
            // Percentage changes are shown times 100 with two decimals; amounts are shown with two
            // to four decimals.
            auto change = [perCent](double x) {
                return perCent ? FormatFloat("0.00", x * 100) + "%" : FormatFloat("0.00##", x);
            };
            const auto r = static_cast<std::size_t>(s.TornadoResult);
            tornado.AddRow({std::to_string(bar.Variable + 1), plan.Descriptions[v], change(bar.LowChange),
                            change(bar.HighChange), bar.LowOk ? FigureText(bar.Low[r], s.TornadoResult) : "failed",
                            bar.HighOk ? FigureText(bar.High[r], s.TornadoResult) : "failed",
                            bar.LowOk && bar.HighOk ? FigureText(bar.Swing, s.TornadoResult) : bar.Error});
        }
        out << tornado.Render();
    }
    if (o.Failed > 0) {
        out << '\n' << o.Failed << " of " << o.Done << " trials could not be calculated:\n";
        // Errors and ErrorCounts are parallel: each distinct message appears once, with the number
        // of trials that hit it.
        for (std::size_t e = 0; e < o.Errors.size(); ++e) out << "  " << o.ErrorCounts[e] << "  " << o.Errors[e] << '\n';
    }
    return out.str();
}

// "count" is always written; every statistic is null when no trial gave this result.
void StatisticsJson(TJsonWriter& json, const TRiskStatistics& st) {
    json.BeginObject();
    json.MemberInteger("count", st.Count);
    const auto values = StatisticValues(st);
    for (std::size_t i = 0; i < values.size(); ++i) {
        json.Key(StatisticNames[i]);
        json.OptionalNumber(st.Count > 0 ? std::optional<double>(values[i]) : std::nullopt);
    }
    json.EndObject();
}

// A failed calculation is a single null instead of an object, so readers can tell it from zero
// figures.
void FiguresJson(TJsonWriter& json, const TRiskFigures& figures, bool ok) {
    if (!ok) {
        json.Null();
        return;
    }
    json.BeginObject();
    for (int r = 0; r < RiskResultCount; ++r)
        json.Member(RiskResultName(static_cast<TRiskResult>(r)), figures[static_cast<std::size_t>(r)]);
    json.EndObject();
}

// Item numbers and correlation places are 1-based, as on the command line. Probabilities are
// shares from 0 to 1, and through Member(double) any non-finite figure becomes null.
std::string RiskJson(const TRiskPlan& plan, const TRiskOutcome& o, const TLoadedScheme& loaded) {
    const TRiskSettings& s = plan.Settings;
    TJsonWriter json;
    json.BeginObject();
    // A built-in sample is named "sample" instead of a file name.
    json.Member("source", loaded.IsSample ? std::string("sample") : loaded.Name);
    json.MemberInteger("trials", o.Planned);
    json.MemberInteger("done", o.Done);
    json.MemberBool("partial", o.Cancelled);
    json.MemberInteger("seed", static_cast<std::int64_t>(s.Seed));
    json.Key("variables");
    json.BeginArray();
    for (std::size_t v = 0; v < s.Variables.size(); ++v) {
        json.BeginObject();
        json.MemberInteger("item", plan.ItemNumbers[v]);
        json.Member("field", SensitivityFieldToText(s.Variables[v].Field));
        json.Member("description", plan.Descriptions[v]);
        json.Member("distribution", plan.Distributions[v]);
        json.Member("change", s.Variables[v].Type == stype_Percentage ? "percentage" : "amount");
        json.EndObject();
    }
    json.EndArray();
    json.Key("correlations");
    json.BeginArray();
    for (const auto& c : s.Correlations) {
        json.BeginObject();
        json.MemberInteger("first", c.First + 1);
        json.MemberInteger("second", c.Second + 1);
        json.Member("rho", c.Rho);
        json.EndObject();
    }
    json.EndArray();
    json.Key("base");
    FiguresJson(json, o.Base, o.BaseOk);
    json.Key("results");
    json.BeginObject();
    for (int r = 0; r < RiskResultCount; ++r) {
        json.Key(RiskResultName(static_cast<TRiskResult>(r)));
        StatisticsJson(json, o.Statistics[static_cast<std::size_t>(r)]);
    }
    json.EndObject();
    json.Member("probabilityOfLoss", o.ProbabilityOfLoss);
    json.Key("targets");
    json.BeginArray();
    for (std::size_t t = 0; t < s.Targets.size(); ++t) {
        json.BeginObject();
        json.Member("result", RiskResultName(s.Targets[t].Result));
        json.Member("comparison", s.Targets[t].Below ? "below" : "above");
        json.Member("value", s.Targets[t].Value);
        json.Member("probability", o.TargetProbabilities[t]);
        json.EndObject();
    }
    json.EndArray();
    json.Key("tornado");
    json.BeginObject();
    json.Member("result", RiskResultName(s.TornadoResult));
    json.Key("bars");
    json.BeginArray();
    for (const auto& bar : o.Tornado) {
        json.BeginObject();
        json.MemberInteger("variable", bar.Variable + 1);
        json.Member("lowChange", bar.LowChange);
        json.Member("highChange", bar.HighChange);
        json.Key("low");
        FiguresJson(json, bar.Low, bar.LowOk);
        json.Key("high");
        FiguresJson(json, bar.High, bar.HighOk);
        // The swing is written even when an end failed; in that case the "error" member explains
        // why.
        json.Member("swing", bar.Swing);
        if (!bar.Error.empty()) json.Member("error", bar.Error);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.Key("failed");
    json.BeginObject();
    json.MemberInteger("count", o.Failed);
    json.Key("reasons");
    json.BeginArray();
    for (std::size_t e = 0; e < o.Errors.size(); ++e) {
        json.BeginObject();
        json.Member("message", o.Errors[e]);
        json.MemberInteger("count", o.ErrorCounts[e]);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.EndObject();
    return json.Text();
}

// One row per result, with the base and each statistic in StatisticNames order. The numbers use
// the shortest text that reads back exactly, and cells are blank where the text table leaves them
// blank.
std::string RiskCsv(const TRiskOutcome& o) {
    std::ostringstream out;
    std::vector<std::string> header{"result", "base"};
    header.insert(header.end(), std::begin(StatisticNames), std::end(StatisticNames));
    out << CsvLine(header);
    for (int r = 0; r < RiskResultCount; ++r) {
        const TRiskStatistics& st = o.Statistics[static_cast<std::size_t>(r)];
        std::vector<std::string> row{RiskResultName(static_cast<TRiskResult>(r)),
                                     o.BaseOk ? TJsonWriter::NumberText(o.Base[static_cast<std::size_t>(r)]) : ""};
        for (const double v : StatisticValues(st)) row.push_back(st.Count > 0 ? TJsonWriter::NumberText(v) : "");
        out << CsvLine(row);
    }
    return out.str();
}

// Each trial's changes and results, a row a trial, written in blocks.
void WriteTrials(TFileReplacement& file, const TRiskPlan& plan, const TRiskOutcome& o) {
    std::vector<std::string> header{"trial"};
    for (const auto& d : plan.Descriptions) header.push_back(d + " change");
    for (int r = 0; r < RiskResultCount; ++r) header.emplace_back(RiskResultName(static_cast<TRiskResult>(r)));
    header.emplace_back("error");
    std::string block = CsvLine(header);
    for (int t = 0; t < o.Done; ++t) {
        std::vector<std::string> row{std::to_string(t + 1)};
        for (int v = 0; v < o.Variables; ++v) row.push_back(TJsonWriter::NumberText(o.Change(t, v)));
        // A negative value marks a trial that was calculated; otherwise it indexes Errors.
        const int error = o.TrialError[static_cast<std::size_t>(t)];
        for (int r = 0; r < RiskResultCount; ++r)
            row.push_back(error < 0 ? TJsonWriter::NumberText(o.Result(t, static_cast<TRiskResult>(r))) : "");
        row.push_back(error < 0 ? "" : o.Errors[static_cast<std::size_t>(error)]);
        block += CsvLine(row);
        // The text is handed over once a block passes 1 MiB, so memory stays bounded however many
        // trials ran. The final write sends the rest, which may be only the header.
        if (block.size() > (1u << 20)) {
            file.Write(block);
            block.clear();
        }
    }
    file.Write(block);
}

}  // namespace

int RunRisk(const TArguments& args, std::ostream& out) {
    // Splitting comes first, so the option parser never sees the multi-value options or their
    // values.
    const TRiskArguments split = SplitRiskArguments(args);
    const TParsedArguments parsed("risk", split.Rest,
                                  {{"--trials", true}, {"--seed", true}, {"--result", true}, {"--json", false},
                                   {"--csv", false}, {"--trials-out", true}, {"--jobs", true}, {"--settings", true}},
                                  1);
    if (parsed.Has("--csv") && parsed.Has("--json"))
        throw UsageError("choose one of '--csv' and '--json'" + HelpHint("risk"));
    // Allows 1 to 1024 jobs; the fallback 0 is passed to RunRiskAnalysis unchanged when '--jobs'
    // is absent.
    int jobs = ReadCount(parsed.Value("--jobs"), "--jobs", 1, 1024, 0);
    // Every worker holds a whole copy of the scheme: more workers than cores only cost memory.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    if (jobs > cores) {
        std::fprintf(stderr, "%s: warning: '--jobs %d' is more than the %d cores of this computer: %d are used\n",
                     ProgramName, jobs, cores, cores);
        jobs = cores;
    }

    std::optional<std::string> fileName;
    // The first positional argument, when given, is the scheme file; without one LoadScheme
    // decides what to load.
    if (!parsed.Positionals().empty()) fileName = parsed.Positionals().front();
    TLoadedScheme loaded = LoadScheme(fileName);
    TQuenScheme& scheme = *loaded.Scheme;
    const auto items = ListSensitivityItems(scheme);
    // The plan is read only after loading, because items and the residual type come from the
    // scheme.
    const TRiskPlan plan = ReadPlan(split, parsed, scheme, items);

    // A file that cannot be written is refused before anything runs.
    std::optional<TFileReplacement> trialsOut;
    // Opening the replacement now refuses an unusable '--trials-out' path before any trial runs.
    if (const auto name = parsed.Value("--trials-out")) {
        try {
            trialsOut.emplace(*name);
        } catch (const EQuentivaError& e) {
            throw InputError(std::string("cannot write the trials: ") + e.what());
        }
    }

    // Progress is drawn only on a terminal, so a redirected stderr gets no carriage-return lines.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::stop_source stop;
    TSensitivityProgress progress;
    progress.StopToken = stop.get_token();
    int shown = -1;
    // Runs on every progress report; this is where Ctrl+C becomes a stop request.
    progress.OnProgress = [&](int maximum, int position) {
        if (Interrupted) stop.request_stop();
        // A hundred steps at most: the line costs more than a trial.
        const int step = std::max(1, maximum / 100);
        if (terminal && (position / step != shown || position == maximum)) {
            shown = position / step;
            std::fprintf(stderr, "\rrisk: %d of %d trials", position, maximum);
            std::fflush(stderr);
        }
    };
    TRiskOutcome outcome;
    {
        // Cleared before the scope installs the handler, so a flag left by an earlier interrupt
        // cannot stop this run.
        Interrupted = false;
        const TInterruptScope interrupt;
        try {
            outcome = RunRiskAnalysis(scheme, plan.Settings, progress, jobs);
        } catch (const std::exception& e) {
            // Clears the progress line so the error message or output starts on a clean line.
            if (terminal) std::fputs("\r\033[K", stderr);
            throw CalculationError(std::string("the risk analysis failed: ") + e.what());
        }
        if (terminal) std::fputs("\r\033[K", stderr);
    }

    // The trials file is committed before the summary is printed; a stopped run still writes the
    // trials it finished.
    if (trialsOut) {
        WriteTrials(*trialsOut, plan, outcome);
        trialsOut->Commit();
    }
    if (parsed.Has("--json"))
        out << RiskJson(plan, outcome, loaded);
    else if (parsed.Has("--csv"))
        out << RiskCsv(outcome);
    else
        out << PrintableText(RiskText(plan, outcome, scheme));

    // The partial figures have already been printed, yet the run is still reported as failed so
    // scripts do not take them for a full run.
    if (outcome.Cancelled)
        throw CalculationError("stopped after " + std::to_string(outcome.Done) + " of " +
                               std::to_string(outcome.Planned) + " trials: the figures are of those trials only");
    // Done > 0 keeps an empty run from reaching this branch and reading the first error.
    if (outcome.Done > 0 && outcome.Failed == outcome.Done)
        throw CalculationError("no trial could be calculated: " + outcome.Errors.front());
    // Some failures are only a warning, naming the first recorded reason; the summary already
    // lists them all.
    if (outcome.Failed > 0)
        std::fprintf(stderr, "%s: warning: %d of %d trials could not be calculated (%s)\n", ProgramName, outcome.Failed,
                     outcome.Done, outcome.Errors.front().c_str());
    return ExitOk;
}

}  // namespace quentiva::cli
