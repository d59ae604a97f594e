/*
 * Finds, for each chosen input of a development scheme, how far it can move before the profit is
 * nil and before the profit on cost meets a target, and words the answers. Inputs are kept as
 * positions in the scheme's list of sensitivity-enabled objects, or as unit numbers, so that
 * ResolveBreakevenInput can turn the same input into a search on any copy. RunBreakeven records
 * starting figures on one copy, then shares the inputs among worker threads, each searching on its
 * own copy with the site value held. BreakevenSentence turns one finished row into text.
 */
#include "engine/Breakeven.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

// Target profit on cost, as a fraction (15%), for schemes whose residual type is not rtFromProfit.
constexpr double ResidualDefaultTarget = 0.15;

TSensitivityObjectList ObjectsOf(TQuenScheme& scheme) {
    TSensitivityObjectList objects;
    scheme.GetListOfAllObjectsSensitivityEnabled(objects);
    return objects;
}

// Objects are matched by address; -1 when the object is not in the list.
int PositionOf(const TSensitivityObjectList& objects, const IQuenSensitivity* object) {
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].Object == object) return static_cast<int>(i);
    return -1;
}

// A copy of the scheme made through its text form, its site value held at the one the
// scheme has now (for a scheme that solves it: the value it solved).
std::unique_ptr<TQuenScheme> HeldSiteValueCopy(const TQuenScheme& scheme) {
    auto copy = std::make_unique<TQuenScheme>();
    // The copy is a separate scheme built from the saved lines, so searches can change it without
    // touching the original.
    copy->PopulateFromFile(scheme.SaveToLines());
    // Updating stays set while both settings change, and one UpdateCalculation then recomputes
    // with the site value fixed.
    copy->SetUpdating(true);
    copy->SetResidualType(rtFromSiteValue);
    copy->SetSiteValue(scheme.SiteValue());
    copy->SetUpdating(false);
    copy->UpdateCalculation();
    return copy;
}

std::string ChangeAmountText(TSeekUnit unit, double change) {
    const double size = std::fabs(change);
    switch (unit) {
        case TSeekUnit::Money: return FormatCurrency(size);
        // Percent changes are fractions: 0.0125 reads as "1.250 percentage points". Months and
        // MonthNumber both print as a number of months.
        case TSeekUnit::Percent: return FormatFloat("0.000", size * 100) + " percentage points";
        case TSeekUnit::Months:
        case TSeekUnit::MonthNumber: return SeekValueText(TSeekUnit::Months, size);
        case TSeekUnit::Count: return SeekValueText(TSeekUnit::Count, size);
        // Change rows are worded in BreakevenSentence from PercentOf and a money total, so no
        // amount text is made here.
        case TSeekUnit::Change: break;
    }
    return {};
}

std::string PercentOf(double fraction) { return FormatFloat("0.000", std::fabs(fraction) * 100) + "%"; }
std::string SignedPercent(double fraction) { return FormatFloat("0.000", fraction * 100) + "%"; }

std::string ResultText(TSeekResult result, double value) {
    return IsMoneyResult(result) ? FormatCurrency(value) : SignedPercent(value);
}

}  // namespace

std::vector<TBreakevenInput> StandardBreakevenInputs(TQuenScheme& scheme) {
    const TSensitivityObjectList objects = ObjectsOf(scheme);
    std::vector<TBreakevenInput> inputs;
    TQuenUnitManager& units = scheme.UnitManager();
    const int all = PositionOf(objects, &units);
    if (all >= 0) {
        // -1 as the third field marks an input that is not a sales duration.
        inputs.push_back({all, sen_All_Units_Sale_Value, -1});
        inputs.push_back({all, sen_All_Units_BuildCost, -1});
    }
    const TQuenLoanManager& loans = scheme.LoanManager();
    for (int i = 0; i < loans.NumberOfLoans(); ++i) {
        const TQuenLoan* loan = loans.GetLoan(i);
        // Equity loans get no rate row.
        if (loan->EquityLoan()) continue;
        const int at = PositionOf(objects, loan);
        if (at >= 0) inputs.push_back({at, sen_LoanRate, -1});
    }
    for (int u = 0; u < units.NumberOfUnits(); ++u) {
        const int at = PositionOf(objects, &units.GetUnit(u));
        if (at >= 0) inputs.push_back({at, sen_BuildDuration, -1});
    }
    // Every unit gets a sales-duration row, by unit number and with no object position, whether or
    // not it is in the sensitivity list.
    for (int u = 0; u < units.NumberOfUnits(); ++u) inputs.push_back({-1, sen_NO_FIELD, u});
    return inputs;
}

TBreakevenInput BreakevenInputOf(TQuenScheme& scheme, const IQuenSensitivity* object, TQuenSensitivityField field) {
    const int at = PositionOf(ObjectsOf(scheme), object);
    if (at < 0) throw EQuentivaError("The item is not one of the scheme's");
    return {at, field, -1};
}

TSeekInput ResolveBreakevenInput(TQuenScheme& scheme, const TBreakevenInput& input) {
    TSeekInput seek;
    // A unit number takes precedence: the input then searches that unit's sales duration and
    // ObjectIndex and Field are ignored.
    if (input.SalesDurationUnit >= 0) {
        TQuenUnit& unit = scheme.UnitManager().GetUnit(input.SalesDurationUnit);
        seek.SalesDurationOf = &unit;
        seek.Caption = unit.UnitNameDev();
        return seek;
    }
    const TSensitivityObjectList objects = ObjectsOf(scheme);
    // The position is checked against this scheme's own list, since the input may have been built
    // on another copy; the message counts from 1.
    if (input.ObjectIndex < 0 || static_cast<std::size_t>(input.ObjectIndex) >= objects.size())
        throw EQuentivaError("Item " + std::to_string(input.ObjectIndex + 1) + " is not one of the scheme's");
    const auto& entry = objects[static_cast<std::size_t>(input.ObjectIndex)];
    seek.Object = entry.Object;
    seek.Field = input.Field;
    seek.Caption = TrimSpaces(entry.Caption);
    return seek;
}

double DefaultBreakevenTarget(const TQuenScheme& scheme) {
    // A scheme that solves from profit is aimed at its own profit percentage; any other at 15%.
    return scheme.ResidualType() == rtFromProfit ? scheme.ProfitPercentage() : ResidualDefaultTarget;
}

TBreakevenResult RunBreakeven(const TQuenScheme& scheme, const std::vector<TBreakevenInput>& inputs,
                              std::optional<double> targetProfitOnCost, int threads) {
    TBreakevenResult result;
    result.SiteValue = scheme.SiteValue();
    result.TargetProfitOnCost = targetProfitOnCost ? *targetProfitOnCost : DefaultBreakevenTarget(scheme);
    if (!std::isfinite(result.TargetProfitOnCost)) throw EQuentivaError("The target profit on cost is not a number");
    // Rows are sized before any thread starts, so each worker writes only the rows it was handed
    // and needs no lock for them.
    result.Rows.resize(inputs.size());

    // The figures the searches start from, on a copy of their own.
    {
        auto copy = HeldSiteValueCopy(scheme);
        TQuenScheme& s = *copy;
        result.Before.SiteValue = s.SiteValue();
        result.Before.ProfitAmount = s.ProfitAmount();
        result.Before.ProfitOnCost = s.ProfitPercentage();
        result.Before.GrossValue = s.UnitManager().GetTotalGrossValue();
        result.Before.BuildCosts = s.UnitManager().GetTotalBuildCosts();
        // ProfitOnGDV's answer is divided by 100 here, so this figure is kept as a fraction.
        result.Before.ProfitOnGDV = s.ProfitOnGDV(result.Before.GrossValue) / 100;
        result.Before.TotalDevelopmentCosts = s.Cashflow().GetTotalDevelopmentCosts();
        result.Before.IRR = s.CalculateIRR();
        result.Before.NPV = s.CalculateNPV();
    }

    // Each fetch_add hands out a fresh row index, so every input is searched exactly once, by
    // whichever worker draws it.
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto worker = [&] {
        try {
            // Each worker makes its copy once and runs all its rows on it.
            auto copy = HeldSiteValueCopy(scheme);
            for (std::size_t k = next.fetch_add(1); k < inputs.size(); k = next.fetch_add(1)) {
                TBreakevenRow& row = result.Rows[k];
                row.Input = inputs[k];
                try {
                    const TSeekInput seek = ResolveBreakevenInput(*copy, inputs[k]);
                    row.Caption = seek.Caption;
                    row.FieldText = seek.FieldText();
                    const TSeekInputShape shape = DescribeSeekInput(seek);
                    row.Unit = shape.Unit;
                    row.CurrentValue = shape.Current;
                    // The sentences and checks read no IRR or NPV: leave them out of the figures.
                    row.ToNilProfit = GoalSeek(*copy, seek, TSeekResult::ProfitAmount, 0, false);
                    row.ToTarget =
                        GoalSeek(*copy, seek, TSeekResult::ProfitOnCost, result.TargetProfitOnCost, false);
                } catch (const std::exception& e) {
                    // One input that cannot be searched leaves the others to go on.
                    row.Error = e.what();
                }
            }
        } catch (...) {
            // A failure outside a single row, such as building the copy, is kept only if it is the
            // first and is rethrown once every worker has stopped.
            const std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    // 0 or less asks for the hardware count; the count is then capped at the number of inputs and
    // kept at least 1, so 8 threads and 3 inputs give 3 workers and no inputs give 1.
    int workers = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
    workers = std::max(1, std::min<int>(workers, static_cast<int>(inputs.size())));
    if (workers == 1) {
        worker();
    } else {
        // jthreads join when the pool leaves scope, so all workers have finished before failure is
        // read.
        std::vector<std::jthread> pool;
        for (int w = 0; w < workers; ++w) pool.emplace_back(worker);
    }
    if (failure) std::rethrow_exception(failure);
    return result;
}

std::string BreakevenSentence(const TBreakevenRow& row, bool toTarget, double targetProfitOnCost) {
    // Change rows use the field text alone; others lead with the caption, with a bare apostrophe
    // after a final s: "Flats' " but "Unit 1's ".
    const std::string subject =
        row.Unit == TSeekUnit::Change ? row.FieldText
                                       : row.Caption + (row.Caption.ends_with('s') ? "' " : "'s ") + row.FieldText;
    if (!row.Error.empty()) return subject + ": " + row.Error;
    const TGoalSeekAnswer& a = toTarget ? row.ToTarget : row.ToNilProfit;
    const std::string goal = toTarget ? "the profit on cost is " + SignedPercent(targetProfitOnCost)
                                      : std::string("the profit is nil");
    if (!a.Reached) {
        // When both whole-number neighbours are known, the sentence names the two values the goal
        // lies between.
        if (a.WholeBelow && a.WholeAbove)
            return subject + ": " + goal + " between " + SeekValueText(a.Unit, *a.WholeBelow) + " and " +
                   SeekValueText(a.Unit, *a.WholeAbove);
        // The search's own message is matched on "cannot reach" to report the range searched and
        // the nearest result it found.
        if (a.Message.find("cannot reach") != std::string::npos)
            return subject + ": no value from " + SeekValueText(a.Unit, a.RangeLow) + " to " +
                   SeekValueText(a.Unit, a.RangeHigh) + " gives " + (toTarget ? goal : "a nil profit") +
                   " (nearest: " + ResultText(a.Result, a.At.Of(a.Result)) + " at " +
                   SeekValueText(a.Unit, a.Value) + ")";
        return subject + ": " + a.Message;
    }
    if (a.Change == 0) return subject + ": " + goal + " already";
    // Starting above the target means the input has room to move before the result falls to it
    // ("can"); otherwise it has to move to reach it ("must").
    const bool headroom = a.Before.Of(a.Result) > a.Target;
    const std::string verb = a.Change < 0 ? "fall" : "rise";
    std::string by;
    std::string to;
    if (a.Unit == TSeekUnit::Change) {
        by = PercentOf(a.Change);
        // For a Change row the new total is the gross value when the field is all units' sale
        // value, otherwise the build costs.
        const bool sales = row.FieldText == SensitivityFieldToText(sen_All_Units_Sale_Value);
        to = FormatCurrency(sales ? a.At.GrossValue : a.At.BuildCosts);
    } else {
        by = ChangeAmountText(a.Unit, a.Change);
        // The relative change follows in brackets, as in "3.000 months (25.000%)".
        if (a.RelativeChange) by += " (" + PercentOf(*a.RelativeChange) + ")";
        to = SeekValueText(a.Unit, a.Value);
    }
    const std::string after =
        headroom ? (toTarget ? "before the profit on cost falls to " + SignedPercent(targetProfitOnCost)
                             : std::string("before the profit is nil"))
                 : (toTarget ? "for the profit on cost to reach " + SignedPercent(targetProfitOnCost)
                             : std::string("for the profit to reach nil"));
    return subject + (headroom ? " can " : " must ") + verb + " by " + by + ", to " + to + ", " + after;
}

}  // namespace quentiva
