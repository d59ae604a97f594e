/*
 * Runs a Monte Carlo risk analysis of a scheme. The settings are checked, the scheme is saved to
 * text, and every trial's changes are sampled up front, k per trial, with the settings'
 * correlations. Each worker thread loads its own copy from that text and takes trial numbers from
 * a shared atomic counter; a trial sets each variable's change through its object's sensitivity
 * slots, recalculates, reads seven figures and restores the inputs. The unbroken front of finished
 * trials goes into the outcome with failures grouped by message, then statistics and target
 * probabilities are summarised and, unless cancelled, a tornado of 10th and 90th percentile swings
 * runs on the calling thread's copy.
 */
#include "risk/RiskAnalysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <numeric>
#include <thread>
#include <unordered_map>

#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "components/QuenUnitSale.h"
#include "components/ZEBValuationsLib.h"
#include "foundation/ErrorMessage.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/SensitivitySlots.h"
#include "foundation/TextHelpers.h"
#include "ledger/QuenCashflow.h"
#include "scheme/QuenScheme.h"
#include "sensitivity/SchemeHold.h"

namespace quentiva {

namespace {

// Indexed by TRiskResult; these are the names that targets are parsed from and written back with,
// matched by RiskResultFromName through SameText.
constexpr const char* ResultNames[RiskResultCount] = {"site-value", "profit-amount", "profit-on-cost", "profit-on-gdv",
                                                      "irr",        "npv",           "peak-debt"};

// True when one of the texts in the object's list of sensitivity fields converts to field.
bool Offers(const IQuenSensitivity* object, TQuenSensitivityField field) {
    std::vector<std::string> texts;
    object->GetListOfSensitivityFields(texts);
    return std::any_of(texts.begin(), texts.end(),
                       [field](const std::string& t) { return SensitivityFieldFromText(t) == field; });
}

// An object counts as a group of units when it derives from TQuenUnitManagerBase; such groups face
// the extra checks in CheckRiskSettings.
bool IsAggregate(const IQuenSensitivity* object) {
    return dynamic_cast<const TQuenUnitManagerBase*>(object) != nullptr;
}

// The lowest and highest change a distribution can give.
std::pair<double, double> Support(const TRiskDistribution& d) {
    switch (d.Kind) {
        case TRiskDistributionKind::Triangular:
        case TRiskDistributionKind::Pert:
        case TRiskDistributionKind::Uniform: return {d.Min, d.Max};
        case TRiskDistributionKind::Normal:
            // A normal without a bound is unbounded on that side, so a group of units with such a
            // normal always fails the -100% to 100% check.
            return {d.HasLower ? d.Lower : -HUGE_VAL, d.HasUpper ? d.Upper : HUGE_VAL};
        case TRiskDistributionKind::Discrete: {
            const auto [lo, hi] = std::minmax_element(d.Values.begin(), d.Values.end());
            return {*lo, *hi};
        }
    }
    return {0, 0};
}

// ---------------------------------------------------------------- one trial

// Which slot of its object each variable is set through.
struct TSlotPlan {
    std::vector<int> Slot;     // 1 or 2, per variable
    std::vector<int> Partner;  // for a variable in slot 1: the one in slot 2 of its item, or -1
};

// The first variable on an item takes slot 1 and the second takes slot 2, becoming the first's
// partner; any further one is marked 3. Items 4, 7, 4, 4 give slots 1, 1, 2, 3 and partners 2, -1,
// -1, -1.
TSlotPlan PlanSlots(const TRiskSettings& settings) {
    TSlotPlan plan;
    std::unordered_map<int, int> first;
    for (std::size_t v = 0; v < settings.Variables.size(); ++v) {
        const int item = settings.Variables[v].Item;
        const auto [at, isFirst] = first.emplace(item, static_cast<int>(v));
        plan.Slot.push_back(isFirst ? 1 : 2);
        plan.Partner.push_back(-1);
        if (!isFirst && plan.Slot[static_cast<std::size_t>(at->second)] == 1 &&
            plan.Partner[static_cast<std::size_t>(at->second)] < 0)
            plan.Partner[static_cast<std::size_t>(at->second)] = static_cast<int>(v);
        else if (!isFirst)
            plan.Slot.back() = 3;  // more than two: refused by the checks
    }
    return plan;
}

// A worker's copy of the scheme and the objects of the variables in it.
struct TRiskWorker {
    std::unique_ptr<TQuenScheme> Scheme;
    std::vector<IQuenSensitivity*> Objects;  // per variable
    double SiteValue = 0;
    bool UseSiteValue = true;

    // Records the copy's site value and whether it is used, which every trial restores before
    // calculating; items index the same RiskObjects order that CheckRiskSettings checked on the
    // original, and Load only checks that each index is in range.
    void Load(const TLines& text, const TRiskSettings& settings) {
        Scheme = std::make_unique<TQuenScheme>();
        Scheme->LoadFromLines(text);
        SiteValue = Scheme->SiteValue();
        UseSiteValue = Scheme->UseSiteValue();
        const auto objects = RiskObjects(*Scheme);
        Objects.clear();
        for (const auto& v : settings.Variables) {
            if (v.Item < 0 || static_cast<std::size_t>(v.Item) >= objects.size())
                throw EQuentivaError("The scheme copy differs from the scheme");
            Objects.push_back(objects[static_cast<std::size_t>(v.Item)]);
        }
    }
};

// Error carries the message by which the run groups failed trials.
struct TTrialResult {
    bool Ok = false;
    TRiskFigures Figures{};
    std::string Error;
};

// The figures of the scheme as it now stands, calculated as the desktop shows them.
TTrialResult CalculateFigures(TRiskWorker& worker) {
    TQuenScheme& scheme = *worker.Scheme;
    TTrialResult r;
    // Every trial's search starts from the scheme's own solved site value.
    scheme.SetSiteValue(worker.SiteValue);
    scheme.SetUseSiteValue(worker.UseSiteValue);
    scheme.UpdateCalculation();
    const auto& warnings = scheme.CashflowWarnings();
    // A trial whose site value could not be solved counts as failed, with that warning as its
    // message.
    if (std::find(warnings.begin(), warnings.end(), TQuenScheme::SiteValueNotSolvedWarning) != warnings.end()) {
        r.Error = TQuenScheme::SiteValueNotSolvedWarning;
        return r;
    }
    TRiskFigures& f = r.Figures;
    f[rr_SiteValue] = scheme.SiteValue();
    f[rr_ProfitAmount] = scheme.ProfitAmount();
    f[rr_ProfitOnCost] = scheme.ProfitPercentage();
    // Divided by 100 to match ParseRiskTarget, which turns a per-cent target such as 15% into
    // 0.15.
    f[rr_ProfitOnGDV] = scheme.ProfitOnGDV(scheme.UnitManager().GetTotalGrossValue()) / 100;
    // A solved site value is not yet in the ledger: the returns and the debt belong to
    // the cashflow of the solved site value, as in a scheme opened with it.
    if (scheme.ResidualType() == rtFromProfit) scheme.BuildCashflow();
    const TQuenCashflow& ledger = scheme.Cashflow();
    f[rr_IRR] = scheme.CalculateIRR();
    // NPV discounts each month's total at the monthly rate derived from the DCF rate, month m by
    // PresentValueFactor(monthly, m); peak debt is the largest loan balance over the months and
    // stays 0 when no balance is positive.
    const double monthly = PeriodRate(0, scheme.DCFRate());
    double npv = 0, peak = 0;
    for (int m = 1; m <= ledger.NumberOfPaymentCollections(); ++m) {
        const TQuenPaymentCollectionPeriod* period = ledger.GetPaymentCollectionForMonth(m);
        npv += period->GetTotalForMonth(cptAll) * PresentValueFactor(monthly, m);
        peak = std::max(peak, period->TotalLoanBalance());
    }
    f[rr_NPV] = npv;
    f[rr_PeakDebt] = peak;
    // Any NaN or infinite figure fails the trial, which keeps such values out of the statistics.
    if (!std::all_of(f.begin(), f.end(), [](double x) { return std::isfinite(x); })) {
        r.Error = "The calculation gave a figure that is not a number";
        return r;
    }
    r.Ok = true;
    return r;
}

// Sets the changes, calculates, restores. A worker whose inputs cannot be restored is
// loaded again from the text, so no trial inherits another's inputs.
TTrialResult RunTrial(TRiskWorker& worker, const TRiskSettings& settings, const TSlotPlan& slots,
                      const double* changes, const TLines& text) {
    TTrialResult r;
    const std::size_t count = settings.Variables.size();
    // The variables in slot 1 whose items have been prepared, in order.
    std::vector<std::size_t> prepared;
    prepared.reserve(count);
    try {
        for (std::size_t v = 0; v < count; ++v) {
            if (slots.Slot[v] != 1) continue;
            const TRiskVariable& first = settings.Variables[v];
            IQuenSensitivity* object = worker.Objects[v];
            // Recorded before preparing, so an object whose preparation throws is still restored
            // below.
            prepared.push_back(v);
            // The first candidate of a one-step run with the step -change is value + change
            // (a value that would go below 0 is clipped to 0, as in the tables).
            const int partner = slots.Partner[v];
            if (partner < 0) {
                object->PrepareForSensitivity(first.Field, 1, -changes[v], first.Type);
                object->ChangeToSensitivityValue(0);
            } else {
                // Both slots of one item are prepared together: a group of units keeps
                // the objects of its first slot only so.
                const TRiskVariable& second = settings.Variables[static_cast<std::size_t>(partner)];
                object->PrepareForSensitivity2Fields(first.Field, second.Field, 1, -changes[v],
                                                     -changes[partner], first.Type, second.Type);
                object->ChangeToSensitivityValue(0);
                object->ChangeToSensitivityValueField2(0);
            }
        }
        r = CalculateFigures(worker);
    } catch (...) {
        r = TTrialResult{};
        r.Error = ErrorMessage(std::current_exception(), "Unknown error");
        if (r.Error.empty()) r.Error = "Unknown error";
    }
    try {
        // Restored in reverse order of preparation; each item restores its first slot and, when it
        // has a partner, its second.
        for (auto it = prepared.rbegin(); it != prepared.rend(); ++it) {
            worker.Objects[*it]->RestoreOriginalValues();
            if (slots.Partner[*it] >= 0) worker.Objects[*it]->RestoreOriginalValuesField2();
        }
    } catch (...) {
        // If restoring throws, the copy is reloaded from text so the next trial starts from the
        // saved inputs; an exception from the reload itself leaves RunTrial.
        worker.Load(text, settings);
    }
    return r;
}

}  // namespace

// ---------------------------------------------------------------- names

std::vector<IQuenSensitivity*> RiskObjects(TQuenScheme& scheme) {
    TSensitivityObjectList list;
    scheme.GetListOfAllObjectsSensitivityEnabled(list);
    std::vector<IQuenSensitivity*> objects;
    for (const auto& entry : list)
        if (entry.Object != nullptr) objects.push_back(entry.Object);
    return objects;
}

const char* RiskResultName(TRiskResult result) { return ResultNames[static_cast<int>(result)]; }

std::optional<TRiskResult> RiskResultFromName(std::string_view name) {
    for (int r = 0; r < RiskResultCount; ++r)
        if (SameText(name, ResultNames[r])) return static_cast<TRiskResult>(r);
    return std::nullopt;
}

bool RiskResultIsMoney(TRiskResult result) {
    return result == rr_SiteValue || result == rr_ProfitAmount || result == rr_NPV || result == rr_PeakDebt;
}

// Splits at the first < or >: "profit-on-cost<15%" gives profit-on-cost with Below true and value
// 0.15. A trailing % is stripped only for results that are not money; on a money result it stays
// in the text handed to ParseRiskNumber.
TRiskTarget ParseRiskTarget(const std::string& text) {
    const auto at = text.find_first_of("<>");
    if (at == std::string::npos)
        throw EQuentivaError("the target '" + text + "' is not RESULT<VALUE or RESULT>VALUE (such as profit-on-cost<15%)");
    TRiskTarget target;
    const std::string name = TrimSpaces(text.substr(0, at));
    const auto result = RiskResultFromName(name);
    if (!result) {
        std::string names;
        for (int r = 0; r < RiskResultCount; ++r) names += std::string(r > 0 ? ", " : "") + ResultNames[r];
        throw EQuentivaError("the target '" + text + "' names no result: use one of " + names);
    }
    target.Result = *result;
    target.Below = text[at] == '<';
    std::string value = TrimSpaces(text.substr(at + 1));
    const bool perCent = !value.empty() && value.back() == '%' && !RiskResultIsMoney(target.Result);
    if (perCent) value.pop_back();
    const auto number = ParseRiskNumber(value);
    if (!number)
        throw EQuentivaError("the value of the target '" + text + "' is not " +
                             (RiskResultIsMoney(target.Result) ? "an amount" : "a number or a percentage"));
    target.Value = perCent ? *number / 100 : *number;
    return target;
}

std::string RiskTargetText(const TRiskTarget& target) {
    // Writes ratio results back as their value times 100 followed by %, money results as the plain
    // amount.
    return std::string(ResultNames[target.Result]) + (target.Below ? "<" : ">") +
           (RiskResultIsMoney(target.Result) ? FloatToFileText(target.Value) : FloatToFileText(target.Value * 100) + "%");
}

std::string RiskVariableName(const TRiskSettings& settings, int variable) {
    const std::string& name = settings.Variables[static_cast<std::size_t>(variable)].Name;
    // An unnamed variable is called by its 1-based number: index 0 gives "variable 1".
    return name.empty() ? "variable " + std::to_string(variable + 1) : name;
}

// ---------------------------------------------------------------- checks

void CheckRiskSettings(TQuenScheme& scheme, const TRiskSettings& settings) {
    if (settings.Trials < 1 || settings.Trials > MaxRiskTrials)
        throw EQuentivaError("the number of trials " + std::to_string(settings.Trials) + " must be from 1 to " +
                             std::to_string(MaxRiskTrials));
    if (settings.Variables.empty()) throw EQuentivaError("a risk analysis needs at least one variable");
    // Items index the original scheme's list of sensitivity objects; the workers' copies are
    // indexed the same way.
    const auto objects = RiskObjects(scheme);
    const int count = static_cast<int>(settings.Variables.size());
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(RiskVariableName(settings, i));
    const TSlotPlan slots = PlanSlots(settings);

    for (int i = 0; i < count; ++i) {
        const TRiskVariable& v = settings.Variables[static_cast<std::size_t>(i)];
        const std::string& name = names[static_cast<std::size_t>(i)];
        if (v.Item < 0 || static_cast<std::size_t>(v.Item) >= objects.size())
            throw EQuentivaError(name + ": there is no item " + std::to_string(v.Item + 1) + "; the scheme has " +
                                 std::to_string(objects.size()) + " items");
        IQuenSensitivity* object = objects[static_cast<std::size_t>(v.Item)];
        if (v.Field == sen_NO_FIELD || !Offers(object, v.Field))
            throw EQuentivaError(name + ": the item does not offer the field \"" + SensitivityFieldToText(v.Field) +
                                 "\"");
        if (const std::string problem = v.Distribution.Problem(); !problem.empty())
            throw EQuentivaError(name + ": " + problem);
        // A group of units takes only percentage changes, and the whole support of the
        // distribution must lie within -1 to 1: a uniform from -0.5 to 1.2 is refused.
        if (IsAggregate(object)) {
            if (v.Type != stype_Percentage)
                throw EQuentivaError(name + ": the items of a group of units change by a percentage only");
            const auto [lo, hi] = Support(v.Distribution);
            if (lo < -1 || hi > 1)
                throw EQuentivaError(name + ": the items of a group of units change by at most 100% either way; "
                                            "give the distribution bounds within -100% and 100%");
        }
        const int slot = slots.Slot[static_cast<std::size_t>(i)];
        // Slot 3 means a third variable on one item; slot 2 is refused for an object with a single
        // sensitivity slot.
        if (slot > 2 || (slot == 2 && dynamic_cast<const TSingleSensitivitySlot*>(object) != nullptr))
            throw EQuentivaError(name + ": its item can vary only " + std::string(slot > 2 ? "two fields" : "one field") +
                                 " in one analysis");
        // Each variable is compared with every earlier one for the same field of the same item, or
        // for two variables that would change the same inputs.
        for (int j = 0; j < i; ++j) {
            const TRiskVariable& w = settings.Variables[static_cast<std::size_t>(j)];
            IQuenSensitivity* other = objects[static_cast<std::size_t>(w.Item)];
            if (w.Item == v.Item && w.Field == v.Field)
                throw EQuentivaError(name + ": the same field of the same item is already " +
                                     names[static_cast<std::size_t>(j)]);
            // True when aggregate is a group of units whose field would include object2's field2
            // in its sensitivity.
            auto collides = [](IQuenSensitivity* aggregate, TQuenSensitivityField aggregateField,
                               IQuenSensitivity* object2, TQuenSensitivityField field2) {
                const auto* manager = dynamic_cast<const TQuenUnitManagerBase*>(aggregate);
                return manager != nullptr && manager->IsObjectIncludedInSensitivity(object2, aggregateField, field2);
            };
            // A group of units varies its units through their second slots.
            const bool bothAggregates = IsAggregate(object) && IsAggregate(other) && v.Field == w.Field;
            // Also refused: a group of units together with a separate item whose variable needs
            // slot 2, in either order, because the group drives its units through their second
            // slots.
            const bool slotShared = (IsAggregate(object) && slots.Slot[static_cast<std::size_t>(j)] == 2 &&
                                     dynamic_cast<const TQuenUnitManagerBase*>(other) == nullptr) ||
                                    (IsAggregate(other) && slot == 2 && !IsAggregate(object));
            if (collides(object, v.Field, other, w.Field) || collides(other, w.Field, object, v.Field) ||
                bothAggregates || slotShared)
                throw EQuentivaError(name + ": it changes what " + names[static_cast<std::size_t>(j)] +
                                     " already changes; vary one of them only");
        }
    }
    CheckRiskCorrelations(settings.Correlations, names);
    // Targets must be finite; the correlations were checked against the variable names just
    // before.
    for (const auto& t : settings.Targets)
        if (!std::isfinite(t.Value))
            throw EQuentivaError(std::string("the target for ") + RiskResultName(t.Result) + " is not a number");
}

// ---------------------------------------------------------------- statistics

TRiskStatistics SummariseRiskFigures(std::vector<double> figures) {
    TRiskStatistics s;
    s.Count = static_cast<int>(figures.size());
    if (figures.empty()) return s;
    const double n = static_cast<double>(figures.size());
    // Summed in trial order, before sorting, so the mean does not depend on ties.
    s.Mean = std::accumulate(figures.begin(), figures.end(), 0.0) / n;
    double squares = 0;
    for (const double x : figures) squares += (x - s.Mean) * (x - s.Mean);
    // Sample standard deviation with n - 1 as divisor; a single figure gives 0.
    s.Sd = figures.size() > 1 ? std::sqrt(squares / (n - 1)) : 0.0;
    std::sort(figures.begin(), figures.end());
    s.Min = figures.front();
    s.Max = figures.back();
    for (std::size_t i = 0; i < RiskPercentiles.size(); ++i) {
        // Each percentile interpolates linearly at position (n - 1)p/100 in the sorted figures:
        // with 5 figures the 10th percentile sits at 0.4, 40% of the way from the first to the
        // second. upper is clamped so the 100th percentile reads the last figure.
        const double h = (n - 1) * RiskPercentiles[i] / 100.0;
        const auto lower = static_cast<std::size_t>(std::floor(h));
        const std::size_t upper = std::min(lower + 1, figures.size() - 1);
        s.Percentiles[i] = figures[lower] + (h - static_cast<double>(lower)) * (figures[upper] - figures[lower]);
    }
    return s;
}

namespace {

// Only trials without error count: the statistics, the probability of loss (profit amount below 0)
// and each target's probability are taken over successful trials, with a share of 0 when none
// succeeded.
void Summarise(TRiskOutcome& outcome, const TRiskSettings& settings) {
    std::vector<int> ok;
    for (int t = 0; t < outcome.Done; ++t)
        if (outcome.TrialError[static_cast<std::size_t>(t)] < 0) ok.push_back(t);
    for (int r = 0; r < RiskResultCount; ++r) {
        std::vector<double> figures;
        figures.reserve(ok.size());
        for (const int t : ok) figures.push_back(outcome.Result(t, static_cast<TRiskResult>(r)));
        outcome.Statistics[static_cast<std::size_t>(r)] = SummariseRiskFigures(std::move(figures));
    }
    auto share = [&](auto&& holds) {
        if (ok.empty()) return 0.0;
        const auto hits = std::count_if(ok.begin(), ok.end(), holds);
        return static_cast<double>(hits) / static_cast<double>(ok.size());
    };
    outcome.ProbabilityOfLoss = share([&](int t) { return outcome.Result(t, rr_ProfitAmount) < 0; });
    outcome.TargetProbabilities.clear();
    for (const auto& target : settings.Targets)
        outcome.TargetProbabilities.push_back(share([&](int t) {
            const double x = outcome.Result(t, target.Result);
            // Comparisons are strict, so a figure equal to the target value does not count.
            return target.Below ? x < target.Value : x > target.Value;
        }));
}

// Moves one variable at a time, all others kept at 0, to its distribution's 10th and then 90th
// percentile. The bars are then sorted by the absolute swing of TornadoResult, largest first; a
// bar with a failed side gets no Swing set here, and the stable sort keeps variable order among
// equal swings.
void RunTornado(TRiskOutcome& outcome, TRiskWorker& worker, const TRiskSettings& settings, const TSlotPlan& slots,
                const TLines& text) {
    const std::size_t count = settings.Variables.size();
    std::vector<double> changes(count, 0.0);
    for (std::size_t v = 0; v < count; ++v) {
        TRiskTornadoBar bar;
        bar.Variable = static_cast<int>(v);
        bar.LowChange = settings.Variables[v].Distribution.Quantile(0.10);
        bar.HighChange = settings.Variables[v].Distribution.Quantile(0.90);
        changes[v] = bar.LowChange;
        const TTrialResult low = RunTrial(worker, settings, slots, changes.data(), text);
        changes[v] = bar.HighChange;
        const TTrialResult high = RunTrial(worker, settings, slots, changes.data(), text);
        changes[v] = 0;
        bar.LowOk = low.Ok;
        bar.HighOk = high.Ok;
        bar.Low = low.Figures;
        bar.High = high.Figures;
        // When both sides fail, the low side's error is the one kept.
        bar.Error = !low.Ok ? low.Error : high.Error;
        if (low.Ok && high.Ok) {
            const auto r = static_cast<std::size_t>(settings.TornadoResult);
            bar.Swing = std::fabs(high.Figures[r] - low.Figures[r]);
        }
        outcome.Tornado.push_back(std::move(bar));
    }
    std::stable_sort(outcome.Tornado.begin(), outcome.Tornado.end(),
                     [](const TRiskTornadoBar& a, const TRiskTornadoBar& b) { return a.Swing > b.Swing; });
}

}  // namespace

// ---------------------------------------------------------------- the run

TRiskOutcome RunRiskAnalysis(TQuenScheme& scheme, const TRiskSettings& settings, const TSensitivityProgress& progress,
                             int jobs) {
    CheckRiskSettings(scheme, settings);
    TLines text;
    {
        // Read on this thread only; the trials never touch the scheme itself.
        const TSchemeHeldByRun held(&scheme);
        text = scheme.SaveToLines();
    }
    std::vector<TRiskDistribution> distributions;
    for (const auto& v : settings.Variables) distributions.push_back(v.Distribution);
    // The changes form a trials x k matrix in row order: trial t's changes start at t * k.
    const std::vector<double> changes =
        SampleRiskChanges(distributions, settings.Correlations, settings.Trials, settings.Seed);

    const std::size_t k = settings.Variables.size();
    const auto n = static_cast<std::size_t>(settings.Trials);
    const TSlotPlan slots = PlanSlots(settings);
    TRiskOutcome outcome;
    outcome.Planned = settings.Trials;
    outcome.Variables = static_cast<int>(k);

    TRiskWorker main;
    main.Load(text, settings);
    {
        const std::vector<double> none(k, 0.0);
        // The base case runs through the same trial path with all changes 0, so its objects are
        // prepared and restored as in any trial.
        const TTrialResult base = RunTrial(main, settings, slots, none.data(), text);
        outcome.BaseOk = base.Ok;
        outcome.Base = base.Figures;
    }

    // Each slot of results and finished is written only by the thread that took that trial number,
    // so no lock is needed; the threads are joined before these are read.
    std::vector<TTrialResult> results(n);
    std::vector<char> finished(n, 0);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> failedSetup{false};
    const std::stop_token cancel = progress.StopToken;
    auto work = [&](TRiskWorker& worker, bool reports) {
        while (!stop && !cancel.stop_requested()) {
            // fetch_add hands out each trial number once; a number at or past n ends the loop.
            const std::size_t t = next.fetch_add(1);
            if (t >= n) break;
            results[t] = RunTrial(worker, settings, slots, changes.data() + t * k, text);
            finished[t] = 1;
            // Only the calling thread reports progress, counting trials handed out (capped at n)
            // rather than trials finished.
            if (reports && progress.OnProgress)
                progress.OnProgress(settings.Trials, static_cast<int>(std::min(next.load(), n)));
        }
    };

    // A hardware_concurrency of 0 still gives one worker through the max with 1, and there are
    // never more workers than trials.
    int workers = jobs > 0 ? jobs : static_cast<int>(std::thread::hardware_concurrency());
    workers = std::max(1, std::min<int>(workers, settings.Trials));
    if (progress.OnProgress) progress.OnProgress(settings.Trials, 0);
    {
        // The jthreads join when this block ends, so every worker has stopped before the results
        // are read.
        std::vector<std::jthread> threads;
        for (int w = 1; w < workers; ++w)
            threads.emplace_back([&] {
                TRiskWorker worker;
                try {
                    worker.Load(text, settings);
                } catch (...) {
                    // The others carry on; the calling thread always has its copy.
                    failedSetup = true;
                    return;
                }
                work(worker, false);
            });
        // The calling thread works with main, the copy the tornado later reuses.
        work(main, true);
    }
    (void)failedSetup;

    // Trials come out in order; a cancelled run keeps the unbroken front.
    std::size_t front = 0;
    while (front < n && finished[front]) ++front;
    // A trial finished after a gap is dropped: with finished flags 1, 1, 0, 1, Done is 2 and the
    // run counts as cancelled.
    outcome.Done = static_cast<int>(front);
    outcome.Cancelled = front < n;
    if (progress.OnProgress) progress.OnProgress(settings.Trials, outcome.Done);

    // Only the changes of kept trials are copied, k per trial.
    outcome.Changes.assign(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(front * k));
    outcome.Results.resize(front * RiskResultCount);
    outcome.TrialError.assign(front, -1);
    std::unordered_map<std::string, int> positions;
    for (std::size_t t = 0; t < front; ++t) {
        const TTrialResult& r = results[t];
        // Figures are copied for failed trials too, although Summarise leaves them out.
        std::copy(r.Figures.begin(), r.Figures.end(), outcome.Results.begin() + static_cast<std::ptrdiff_t>(t * RiskResultCount));
        if (r.Ok) continue;
        ++outcome.Failed;
        // Failures are grouped by exact message: Errors lists each distinct message once, in order
        // of its first trial, ErrorCounts counts it, and TrialError points each failed trial at
        // its message, leaving -1 for successes.
        const auto [at, added] = positions.emplace(r.Error, static_cast<int>(outcome.Errors.size()));
        if (added) {
            outcome.Errors.push_back(r.Error);
            outcome.ErrorCounts.push_back(0);
        }
        ++outcome.ErrorCounts[static_cast<std::size_t>(at->second)];
        outcome.TrialError[t] = at->second;
    }
    // The per-trial results are released before the tornado runs, since the outcome now holds
    // their figures.
    results.clear();
    results.shrink_to_fit();
    Summarise(outcome, settings);
    // The tornado runs only when every trial finished, on the calling thread's copy.
    if (!outcome.Cancelled) RunTornado(outcome, main, settings, slots, text);
    return outcome;
}

}  // namespace quentiva
