#include "engine/GoalSeek.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "components/QuenCost.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "engine/binary.h"
#include "foundation/NumberFormat.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

constexpr int MaxTrials = 60;
// The residual search accepts a profit on cost within this share of the required
// one, so every figure of a scheme that solves its site value wobbles by that much.
constexpr double SolvedSiteValueBand = 0.0001;
constexpr double MoneyTolerance = 0.5;
constexpr double RateTolerance = 1e-7;
// The first step away from the current value, as a share of it (or of the range).
constexpr double FirstStepShare = 0.1;

struct TResultNames {
    TSeekResult Result;
    std::string_view Key;
    std::string_view Caption;
    std::string_view Option;
};
constexpr TResultNames ResultNames[] = {
    {TSeekResult::SiteValue, "SiteValue", "site value", "site-value"},
    {TSeekResult::ProfitAmount, "ProfitAmount", "profit", "profit"},
    {TSeekResult::ProfitOnCost, "ProfitPercentage", "profit on cost", "profit-on-cost"},
    {TSeekResult::ProfitOnGDV, "ProfitOnGDV", "profit on GDV", "profit-on-gdv"},
    {TSeekResult::IRR, "IRR", "IRR", "irr"},
    {TSeekResult::NPV, "NPV", "NPV", "npv"},
};

const TResultNames& NamesOf(TSeekResult result) {
    for (const auto& n : ResultNames)
        if (n.Result == result) return n;
    throw EQuentivaError("Unknown goal seek result");
}

// Letters and digits only, lower case: "Profit on cost", "profit-on-cost" and
// "ProfitOnCost" read alike.
std::string Folded(std::string_view text) {
    std::string out;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsAggregate(const IQuenSensitivity* object) { return dynamic_cast<const TQuenUnitManagerBase*>(object) != nullptr; }

// The slot numbers of a field are in display units: rates and percentage costs (and a
// fixed cost, which steps in hundredths) show a hundred times what they hold.
bool ShownTimesHundred(const TSeekInput& input) {
    return input.Field == sen_ValuationYield || input.Field == sen_LoanRate || input.Field == sen_Cost_Value;
}

// Sets trial values of one input and puts the original back, through the sensitivity
// slot's own preparing and restoring: each trial prepares slot 1 with one step whose
// first candidate is the trial value, so the value reaches the object through its
// setter exactly as a sensitivity table's candidate does.
class TInputDriver {
public:
    explicit TInputDriver(const TSeekInput& input) : fInput(input) {
        if (fInput.SalesDurationOf != nullptr) {
            fOriginalMonths = fInput.SalesDurationOf->SalesDurationMonth();
            return;
        }
        fAggregate = IsAggregate(fInput.Object);
        fFactor = ShownTimesHundred(fInput) ? 0.01 : 1.0;
        // No step: the one candidate is the current value.
        fInput.Object->PrepareForSensitivity(fInput.Field, 0, 0, stype_Amount);
        fPrepared = true;
        fCurrentShown = fAggregate ? 0.0 : fInput.Object->GetSensitivityValue(0);
    }

    // The current value in the input's units.
    double Current() const {
        if (fInput.SalesDurationOf != nullptr) return fOriginalMonths;
        return fAggregate ? 0.0 : fCurrentShown * fFactor;
    }

    // Sets the input; returns the value it took (a run clips below 0, whole numbers round).
    double Apply(double value) {
        if (fInput.SalesDurationOf != nullptr) {
            const int months = static_cast<int>(std::lround(value));
            fInput.SalesDurationOf->SetSalesDurationMonth(months);
            return months;
        }
        Restore();
        if (fAggregate) {
            // The aggregate's run is of percentage steps: its first candidate is -step.
            fInput.Object->PrepareForSensitivity(fInput.Field, 1, -value, stype_Percentage);
        } else {
            fInput.Object->PrepareForSensitivity(fInput.Field, 1, fCurrentShown - value / fFactor, stype_Amount);
        }
        fPrepared = true;
        fInput.Object->ChangeToSensitivityValue(0);
        const double shown = fInput.Object->GetSensitivityValue(0);
        return fAggregate ? shown / 100 : shown * fFactor;
    }

    void Restore() {
        if (fInput.SalesDurationOf != nullptr) {
            fInput.SalesDurationOf->SetSalesDurationMonth(fOriginalMonths);
            return;
        }
        if (fPrepared) fInput.Object->RestoreOriginalValues();
        fPrepared = false;
    }

private:
    TSeekInput fInput;
    bool fAggregate = false;
    bool fPrepared = false;
    double fFactor = 1;
    double fCurrentShown = 0;
    int fOriginalMonths = 0;
};

bool SiteValueNotSolved(const TQuenScheme& scheme) {
    const auto& w = scheme.CashflowWarnings();
    return std::find(w.begin(), w.end(), TQuenScheme::SiteValueNotSolvedWarning) != w.end();
}

// The figures as `appraise` reads them: the residual, then (when asked) the ledger
// brought in line with a solved site value, its IRR and its NPV.
TSeekFigures Calculate(TQuenScheme& scheme, bool withReturns) {
    scheme.UpdateCalculation();
    // A site value the search did not find is no result, whatever figure it left.
    if (SiteValueNotSolved(scheme)) throw EQuentivaError(TQuenScheme::SiteValueNotSolvedWarning);
    TSeekFigures f;
    f.SiteValue = scheme.SiteValue();
    f.ProfitAmount = scheme.ProfitAmount();
    f.ProfitOnCost = scheme.ProfitPercentage();
    f.GrossValue = scheme.UnitManager().GetTotalGrossValue();
    f.ProfitOnGDV = scheme.ProfitOnGDV(f.GrossValue) / 100;
    f.BuildCosts = scheme.UnitManager().GetTotalBuildCosts();
    if (withReturns) {
        if (scheme.ResidualType() == rtFromProfit) scheme.BuildCashflow();
        f.TotalDevelopmentCosts = scheme.Cashflow().GetTotalDevelopmentCosts();
        f.IRR = scheme.CalculateIRR();
        // Recalculates; a solved site value's search starts from the value just found.
        f.NPV = scheme.CalculateNPV();
    } else {
        f.TotalDevelopmentCosts = scheme.Cashflow().GetTotalDevelopmentCosts();
    }
    for (double v : {f.SiteValue, f.ProfitAmount, f.ProfitOnCost, f.ProfitOnGDV, f.IRR, f.NPV})
        if (!std::isfinite(v)) throw EQuentivaError("The calculation gave a figure that is not a number");
    return f;
}

double ToleranceFor(TSeekResult result, const TQuenScheme& scheme, const TSeekFigures& before, double target) {
    const bool solved = scheme.ResidualType() == rtFromProfit;
    const double required = std::fabs(scheme.ProfitPercentage());
    if (IsMoneyResult(result))
        return solved ? std::max(MoneyTolerance, SolvedSiteValueBand * required * std::fabs(before.TotalDevelopmentCosts))
                      : MoneyTolerance;
    return solved ? std::max(RateTolerance, SolvedSiteValueBand * std::max(required, std::fabs(target))) : RateTolerance;
}

std::string ResultText(TSeekResult result, double value) {
    if (IsMoneyResult(result)) return FormatCurrency(value);
    return FormatFloat("0.000", value * 100) + "%";
}

std::string Possessive(const std::string& caption) {
    if (caption.empty()) return {};
    return caption + (caption.back() == 's' ? "' " : "'s ");
}

}  // namespace

std::string_view SeekResultKey(TSeekResult result) { return NamesOf(result).Key; }
std::string_view SeekResultCaption(TSeekResult result) { return NamesOf(result).Caption; }
std::string_view SeekResultOption(TSeekResult result) { return NamesOf(result).Option; }

std::optional<TSeekResult> SeekResultFromText(std::string_view text) {
    const std::string wanted = Folded(text);
    if (wanted.empty()) return std::nullopt;
    for (const auto& n : ResultNames)
        if (wanted == Folded(n.Key) || wanted == Folded(n.Caption) || wanted == Folded(n.Option)) return n.Result;
    if (wanted == "profitamount") return TSeekResult::ProfitAmount;
    return std::nullopt;
}

bool IsMoneyResult(TSeekResult result) {
    return result == TSeekResult::SiteValue || result == TSeekResult::ProfitAmount || result == TSeekResult::NPV;
}

double TSeekFigures::Of(TSeekResult result) const {
    switch (result) {
        case TSeekResult::SiteValue: return SiteValue;
        case TSeekResult::ProfitAmount: return ProfitAmount;
        case TSeekResult::ProfitOnCost: return ProfitOnCost;
        case TSeekResult::ProfitOnGDV: return ProfitOnGDV;
        case TSeekResult::IRR: return IRR;
        case TSeekResult::NPV: return NPV;
    }
    return 0;
}

std::string TSeekInput::FieldText() const {
    if (SalesDurationOf != nullptr) return std::string(SalesDurationFieldText);
    return SensitivityFieldToText(Field);
}

TSeekInputShape DescribeSeekInput(const TSeekInput& input) {
    TSeekInputShape shape;
    if (input.SalesDurationOf != nullptr) {
        shape.Unit = TSeekUnit::Months;
        shape.WholeNumber = true;
        shape.Current = input.SalesDurationOf->SalesDurationMonth();
        shape.Low = 1;
        shape.High = std::max(60.0, 4 * shape.Current);
        shape.Low = std::min(shape.Low, shape.Current);
        return shape;
    }
    if (input.Object == nullptr) throw EQuentivaError("No item has been chosen for the goal seek");
    std::vector<std::string> offered;
    input.Object->GetListOfSensitivityFields(offered);
    if (std::find(offered.begin(), offered.end(), SensitivityFieldToText(input.Field)) == offered.end())
        throw EQuentivaError(Possessive(input.Caption) + "fields do not include \"" + input.FieldText() + "\"");

    TInputDriver driver(input);
    const double v = driver.Current();
    driver.Restore();
    shape.Current = v;
    const auto tenTimes = [v](double fallback) { return v > 0 ? 10 * v : fallback; };
    switch (input.Field) {
        case sen_All_Units_BuildCost:
        case sen_All_Units_Sale_Value:
            // An "all units" step cannot take the values below nothing or above double.
            shape.Unit = TSeekUnit::Change;
            shape.Low = -1;
            shape.High = 1;
            break;
        case sen_BuildDuration:
            shape.Unit = TSeekUnit::Months;
            shape.WholeNumber = true;
            shape.Low = 1;
            shape.High = std::min<double>(TQuenUnit::MaxBuildDuration, std::max(60.0, 4 * v));
            break;
        case sen_BuildMonthStart: {
            // The run offers start months before the unit's current last build month.
            shape.Unit = TSeekUnit::MonthNumber;
            shape.WholeNumber = true;
            const auto* unit = dynamic_cast<const TQuenUnit*>(input.Object);
            shape.Low = 1;
            shape.High = unit != nullptr ? static_cast<double>(std::max<std::int64_t>(1, unit->BuildMonthEnd() - 1)) : v;
            break;
        }
        case sen_Sale_NumOfUnits:
            shape.Unit = TSeekUnit::Count;
            shape.WholeNumber = true;
            shape.Low = 0;
            shape.High = std::max(100.0, 10 * v);
            break;
        case sen_ValuationYield:
            shape.Unit = TSeekUnit::Percent;
            shape.Low = 0.001;
            shape.High = std::max(0.5, 2 * v);
            break;
        case sen_LoanRate:
            shape.Unit = TSeekUnit::Percent;
            shape.Low = 0;
            shape.High = std::max(1.0, 2 * v);
            break;
        case sen_Cost_Value: {
            const auto* cost = dynamic_cast<const TQuenCost*>(input.Object);
            if (cost != nullptr && cost->IsFixedAmount()) {
                shape.Unit = TSeekUnit::Money;
                shape.High = tenTimes(10000000);
            } else {
                shape.Unit = TSeekUnit::Percent;
                shape.High = std::max(1.0, 10 * v);
            }
            shape.Low = 0;
            break;
        }
        default:
            shape.Unit = TSeekUnit::Money;
            shape.Low = 0;
            shape.High = tenTimes(1000000);
            break;
    }
    shape.Low = std::min(shape.Low, v);
    shape.High = std::max(shape.High, v);
    return shape;
}

double ApplySeekValue(const TSeekInput& input, double value) {
    (void)DescribeSeekInput(input);  // refuses a field the item does not offer
    TInputDriver driver(input);
    driver.Restore();
    // Not restored: the value stays.
    return driver.Apply(value);
}

std::string SeekValueText(TSeekUnit unit, double value) {
    switch (unit) {
        case TSeekUnit::Money: return FormatCurrency(value);
        case TSeekUnit::Percent: return FormatFloat("0.000", value * 100) + "%";
        case TSeekUnit::Months: {
            const long long n = std::llround(value);
            return std::to_string(n) + (n == 1 || n == -1 ? " month" : " months");
        }
        case TSeekUnit::MonthNumber: return "month " + std::to_string(std::llround(value));
        case TSeekUnit::Count: return std::to_string(std::llround(value)) + " units";
        case TSeekUnit::Change: return (value > 0 ? "+" : "") + FormatFloat("0.000", value * 100) + "%";
    }
    return FloatToStrGeneral(value);
}

TGoalSeekAnswer GoalSeek(TQuenScheme& scheme, const TSeekInput& input, TSeekResult result, double target,
                         bool withReturns) {
    if (!std::isfinite(target)) throw EQuentivaError("The goal seek's target is not a number");
    const TSeekInputShape shape = DescribeSeekInput(input);
    TGoalSeekAnswer answer;
    answer.Result = result;
    answer.Target = target;
    answer.Unit = shape.Unit;
    answer.WholeNumber = shape.WholeNumber;
    answer.RangeLow = shape.Low;
    answer.RangeHigh = shape.High;
    answer.CurrentValue = shape.Current;

    // The final recalculation starts its site-value search from the value held before,
    // as the sensitivity runner's does, so the scheme's figures come back unchanged.
    const double siteValueBefore = scheme.SiteValue();
    const bool useSiteValueBefore = scheme.UseSiteValue();
    TInputDriver driver(input);
    const auto restore = [&] {
        driver.Restore();
        scheme.SetSiteValue(siteValueBefore);
        scheme.SetUseSiteValue(useSiteValueBefore);
        scheme.UpdateCalculation();
        if (scheme.ResidualType() == rtFromProfit) scheme.BuildCashflow();
    };

    const bool trialReturns = result == TSeekResult::IRR || result == TSeekResult::NPV;
    const bool figureReturns = withReturns || trialReturns;
    const std::string inputName = Possessive(input.Caption) + input.FieldText();
    try {
        answer.Before = Calculate(scheme, figureReturns);
        answer.Tolerance = ToleranceFor(result, scheme, answer.Before, target);
        const double tol = answer.Tolerance;
        answer.Trials.push_back({shape.Current, answer.Before.Of(result), {}});

        const auto run = [&](double x) -> const TSeekTrial& {
            x = std::clamp(x, shape.Low, shape.High);
            if (shape.WholeNumber) x = std::round(x);
            TSeekTrial t;
            t.Value = x;
            try {
                t.Value = driver.Apply(x);
                t.Result = Calculate(scheme, trialReturns).Of(result);
            } catch (const std::exception& e) {
                t.Error = e.what();
            }
            answer.Trials.push_back(t);
            return answer.Trials.back();
        };
        const auto miss = [&](const TSeekTrial& t) { return t.Result - target; };

        const TSeekTrial first = answer.Trials.front();
        std::optional<TSeekTrial> found;
        if (std::fabs(miss(first)) <= tol) found = first;

        // Which way the result moves: a step up (or down from the top of the range),
        // then the other way and the ends of the range when the step changes nothing.
        double step = shape.Current != 0 && shape.Unit != TSeekUnit::Change
                          ? FirstStepShare * std::fabs(shape.Current)
                          : FirstStepShare * (shape.High - shape.Low);
        if (shape.WholeNumber) step = std::max(1.0, std::round(step));
        std::optional<TSeekTrial> moved;
        if (!found) {
            const double probes[] = {shape.Current + step, shape.Current - step, shape.High, shape.Low};
            for (double p : probes) {
                const double x = std::clamp(shape.WholeNumber ? std::round(p) : p, shape.Low, shape.High);
                if (x == shape.Current) continue;
                const TSeekTrial& t = run(x);
                if (!t.Error.empty() || t.Value == shape.Current) continue;
                if (std::fabs(miss(t)) <= tol) {
                    found = t;
                    break;
                }
                if (std::fabs(t.Result - first.Result) > tol) {
                    moved = t;
                    break;
                }
            }
            const auto failed = std::find_if(answer.Trials.begin() + 1, answer.Trials.end(),
                                             [](const TSeekTrial& t) { return !t.Error.empty(); });
            if (!found && !moved && failed != answer.Trials.end() &&
                std::all_of(answer.Trials.begin() + 1, answer.Trials.end(),
                            [](const TSeekTrial& t) { return !t.Error.empty(); }))
                throw EQuentivaError("The appraisal failed with " + inputName + " at " +
                                     SeekValueText(shape.Unit, failed->Value) + ": " + failed->Error);
            if (!found && !moved)
                throw ESeekNoEffect("Changing " + inputName + " does not change the " +
                                    std::string(SeekResultCaption(result)));
        }

        // Outward from the current value until the target lies between two trials.
        std::optional<TSeekTrial> low, high;  // the bracket, low < high in value
        const auto brackets = [&](const TSeekTrial& a, const TSeekTrial& b) {
            return (miss(a) < 0) != (miss(b) < 0);
        };
        if (!found) {
            // The way the first step says the result moves towards the target first;
            // then the other way, for a result that turns back.
            const double slope = (moved->Result - first.Result) / (moved->Value - first.Value);
            const double preferred = (target - first.Result) * slope > 0 ? 1 : -1;
            for (const double direction : {preferred, -preferred}) {
                if (found || low) break;
                TSeekTrial last = first;
                if ((moved->Value - first.Value) * direction > 0) {
                    if (brackets(first, *moved)) {
                        low = direction > 0 ? first : *moved;
                        high = direction > 0 ? *moved : first;
                        break;
                    }
                    last = *moved;
                }
                double reach = std::fabs(last.Value - first.Value);
                if (reach == 0) reach = step;
                // Below the first reach at which the calculation failed.
                double failedReach = INFINITY;
                const double bound = direction > 0 ? shape.High : shape.Low;
                const double smallest = shape.WholeNumber ? 1 : 1e-9 * std::max(1.0, std::fabs(first.Value));
                while (!low && static_cast<int>(answer.Trials.size()) < MaxTrials) {
                    if (last.Value == bound) break;
                    double next = reach * 2;
                    if (next >= failedReach) next = (reach + failedReach) / 2;
                    if (next - reach < smallest) break;
                    const TSeekTrial& t = run(first.Value + direction * next);
                    if (!t.Error.empty()) {
                        failedReach = next;
                        continue;
                    }
                    reach = std::fabs(t.Value - first.Value);
                    if (std::fabs(miss(t)) <= tol) {
                        found = t;
                        break;
                    }
                    if (brackets(last, t)) {
                        low = direction > 0 ? last : t;
                        high = direction > 0 ? t : last;
                    } else {
                        last = t;
                    }
                }
            }
        }

        // Inside the bracket: the bracketing search's false position, halving the
        // bracket instead when one end has stayed put twice running.
        if (!found && low && high) {
            TZEBBinarySearch search;
            // The search expects the result to fall as the input rises.
            const double sign = high->Result > low->Result ? -1 : 1;
            search.SetTargetValue(sign * target);
            search.AddResults(low->Value, sign * low->Result);
            search.AddResults(high->Value, sign * high->Result);
            int lowKept = 0, highKept = 0;
            while (static_cast<int>(answer.Trials.size()) < MaxTrials) {
                if (shape.WholeNumber && high->Value - low->Value <= 1) break;
                if (high->Value - low->Value <= 1e-12 * std::max(1.0, std::fabs(low->Value))) break;
                double x = search.NextInput();
                if (!(x > low->Value && x < high->Value) || lowKept >= 2 || highKept >= 2)
                    x = low->Value / 2 + high->Value / 2;
                if (shape.WholeNumber) {
                    x = std::round(x);
                    if (x <= low->Value) x = low->Value + 1;
                    if (x >= high->Value) x = high->Value - 1;
                }
                const TSeekTrial& t = run(x);
                if (!t.Error.empty()) {
                    answer.Message = "The appraisal failed with " + inputName + " at " +
                                     SeekValueText(shape.Unit, t.Value) + ": " + t.Error;
                    break;
                }
                search.AddResults(t.Value, sign * t.Result);
                if (std::fabs(miss(t)) <= tol) {
                    found = t;
                    break;
                }
                if ((miss(t) < 0) == (miss(*low) < 0)) {
                    low = t;
                    ++highKept;
                    lowKept = 0;
                } else {
                    high = t;
                    ++lowKept;
                    highKept = 0;
                }
            }
        }

        // The answer: the value found, or the trial nearest the target.
        TSeekTrial best = first;
        if (found) {
            best = *found;
            answer.Reached = true;
        } else {
            for (const auto& t : answer.Trials)
                if (t.Error.empty() && std::fabs(miss(t)) < std::fabs(miss(best))) best = t;
            if (low && high && shape.WholeNumber) {
                answer.WholeBelow = low->Value;
                answer.WholeAbove = high->Value;
            }
            if (answer.Message.empty()) {
                if (shape.WholeNumber && low && high)
                    answer.Message = "No whole value of " + inputName + " brings the " +
                                     std::string(SeekResultCaption(result)) + " to " + ResultText(result, target) +
                                     ": " + SeekValueText(shape.Unit, low->Value) + " gives " +
                                     ResultText(result, low->Result) + " and " +
                                     SeekValueText(shape.Unit, high->Value) + " gives " +
                                     ResultText(result, high->Result);
                else if (low && high)
                    answer.Message = "The search did not settle within " + std::to_string(MaxTrials) +
                                     " trials; the nearest " + std::string(SeekResultCaption(result)) + " is " +
                                     ResultText(result, best.Result);
                else
                    answer.Message = "The " + std::string(SeekResultCaption(result)) + " cannot reach " +
                                     ResultText(result, target) + " by changing " + inputName + " between " +
                                     SeekValueText(shape.Unit, shape.Low) + " and " +
                                     SeekValueText(shape.Unit, shape.High) + "; the nearest is " +
                                     ResultText(result, best.Result) + " at " + SeekValueText(shape.Unit, best.Value);
            }
        }
        answer.Value = best.Value;
        answer.Change = answer.Value - answer.CurrentValue;
        if (shape.Unit == TSeekUnit::Change)
            answer.RelativeChange = answer.Change;
        else if (answer.CurrentValue != 0)
            answer.RelativeChange = answer.Change / std::fabs(answer.CurrentValue);
        // The figures at the answer, read as `appraise` reads them.
        if (answer.Value == answer.CurrentValue) {
            driver.Restore();
            answer.At = Calculate(scheme, figureReturns);
        } else {
            driver.Apply(answer.Value);
            answer.At = Calculate(scheme, figureReturns);
        }
    } catch (...) {
        try {
            restore();
        } catch (...) {
            // The goal seek's own error is the one the caller reports.
        }
        throw;
    }
    restore();
    return answer;
}

}  // namespace quentiva
