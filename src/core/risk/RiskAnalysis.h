#pragma once
// The risk run: thousands of appraisals of one scheme, each with the inputs of the
// chosen variables changed by amounts drawn from their distributions, summarised as
// percentiles, the chance of a loss and of the user's targets, and a tornado.
//
// A variable is a field that the sensitivity tables can vary (the same items, numbered
// as 'quentiva items' numbers them, from 0 here). Each trial sets its changes through
// the items' sensitivity slots, calculates as the desktop does (the site value solved,
// when the scheme solves it, from the scheme's own solved site value), reads the
// results and restores the inputs. The trials run on copies of the scheme made from
// its text form, one per worker, so the scheme given is only read and the figures do
// not depend on how many workers there are.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"
#include "risk/RiskDistribution.h"
#include "risk/RiskSampler.h"
#include "sensitivity/dmSensitivityManager.h"

namespace quentiva {

class TQuenScheme;

enum TRiskResult : int {
    rr_SiteValue,
    rr_ProfitAmount,
    rr_ProfitOnCost,
    rr_ProfitOnGDV,
    rr_IRR,
    rr_NPV,
    rr_PeakDebt
};
inline constexpr int RiskResultCount = 7;

// "site-value", "profit-amount", "profit-on-cost", "profit-on-gdv", "irr", "npv", "peak-debt".
const char* RiskResultName(TRiskResult result);
// The result a name stands for (letter case ignored); nothing for an unknown name.
std::optional<TRiskResult> RiskResultFromName(std::string_view name);
// Money results are amounts; the others are fractions (0.15 for 15%).
bool RiskResultIsMoney(TRiskResult result);

inline constexpr int MaxRiskTrials = 10'000'000;
// The percentiles every result is summarised by.
inline constexpr std::array<int, 7> RiskPercentiles = {5, 10, 25, 50, 75, 90, 95};

struct TRiskVariable {
    int Item = 0;  // position among the scheme's varying objects that are set
    TQuenSensitivityField Field = sen_NO_FIELD;
    // Percentage: changes are fractions of the current value (0.05 = +5%). Amount:
    // changes in the field's own units (percentage points for rates and yields, whole
    // months for durations, which round).
    TQuenSensitivityType Type = stype_Percentage;
    TRiskDistribution Distribution;
    std::string Name;  // how messages and results name it; "variable N" when empty
};

// The chance that a result falls below (or rises above) a value.
struct TRiskTarget {
    TRiskResult Result = rr_ProfitOnCost;
    bool Below = true;
    double Value = 0;
};

// "profit-on-cost<15%", "site-value>2000000": money as a plain number, rates as a
// fraction or with a per cent sign. Throws EQuentivaError saying what is wrong.
TRiskTarget ParseRiskTarget(const std::string& text);
std::string RiskTargetText(const TRiskTarget& target);

struct TRiskSettings {
    std::vector<TRiskVariable> Variables;
    std::vector<TRiskCorrelation> Correlations;  // by position in Variables
    int Trials = 1000;
    std::uint64_t Seed = 1;
    std::vector<TRiskTarget> Targets;
    TRiskResult TornadoResult = rr_ProfitOnCost;
};

struct TRiskStatistics {
    int Count = 0;  // trials calculated
    double Mean = 0, Sd = 0, Min = 0, Max = 0;
    std::array<double, RiskPercentiles.size()> Percentiles{};  // linear between order statistics
};

using TRiskFigures = std::array<double, RiskResultCount>;

// One variable alone at the 10th and 90th percentiles of its distribution.
struct TRiskTornadoBar {
    int Variable = 0;
    double LowChange = 0, HighChange = 0;
    bool LowOk = false, HighOk = false;
    TRiskFigures Low{}, High{};
    std::string Error;  // why a point could not be calculated
    double Swing = 0;   // |high - low| of the settings' tornado result; 0 when a point failed
};

struct TRiskOutcome {
    int Planned = 0;
    int Done = 0;  // trials calculated or failed, from the first on (fewer than planned when cancelled)
    bool Cancelled = false;
    int Variables = 0;
    std::vector<double> Changes;  // Done x Variables, trial after trial
    std::vector<double> Results;  // Done x RiskResultCount
    std::vector<int> TrialError;  // per trial: -1, or the position of its message in Errors
    std::vector<std::string> Errors;  // distinct messages of failed trials, in order of first appearance
    std::vector<int> ErrorCounts;
    int Failed = 0;

    bool BaseOk = false;
    TRiskFigures Base{};  // the scheme as it stands, calculated the way the trials are
    std::array<TRiskStatistics, RiskResultCount> Statistics{};
    double ProbabilityOfLoss = 0;               // of the calculated trials, the share with a profit below 0
    std::vector<double> TargetProbabilities;    // one per target
    std::vector<TRiskTornadoBar> Tornado;       // widest swing first; empty for a cancelled run

    double Change(int trial, int variable) const {
        return Changes[static_cast<std::size_t>(trial) * static_cast<std::size_t>(Variables) +
                       static_cast<std::size_t>(variable)];
    }
    double Result(int trial, TRiskResult result) const {
        return Results[static_cast<std::size_t>(trial) * RiskResultCount + static_cast<std::size_t>(result)];
    }
};

// The objects a variable's Item counts among: the scheme's varying objects that are set,
// in the order 'quentiva items' numbers them.
std::vector<IQuenSensitivity*> RiskObjects(TQuenScheme& scheme);

// A variable's name in messages: its own, or "variable N".
std::string RiskVariableName(const TRiskSettings& settings, int variable);

// Refuses settings the scheme cannot run, with one message naming the variable: a trial
// count outside 1..MaxRiskTrials, an unknown item, a field the item does not offer,
// bad distribution parameters, a field varied twice or an item varied in more fields
// than it has slots, an "all units" item together with a field it already varies,
// bad correlations, a target that is not a number.
void CheckRiskSettings(TQuenScheme& scheme, const TRiskSettings& settings);

// Checks, draws and runs. Progress is reported on the calling thread; a stop request
// ends the run after the trials in hand, keeping the unbroken run of trials from the
// first. jobs: workers (0 = one per core). Settings that do not check raise EQuentivaError
// before anything is calculated.
TRiskOutcome RunRiskAnalysis(TQuenScheme& scheme, const TRiskSettings& settings,
                             const TSensitivityProgress& progress = {}, int jobs = 0);

// The summary of a set of figures (non-empty): mean, sample standard deviation, extremes
// and the percentiles, each the linear interpolation at (n - 1) p between sorted figures.
TRiskStatistics SummariseRiskFigures(std::vector<double> figures);

}  // namespace quentiva
