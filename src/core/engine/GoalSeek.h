#pragma once
// Goal seek: the value of one input that brings one result of the appraisal to a
// target ("set the site value to £15m by changing the office's build cost"), found by
// whole recalculations with the bracketing search. The input is varied through the
// sensitivity slot its object offers (or, for a unit's sales duration, through the
// unit's setter) and put back afterwards, so the scheme ends as it began.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QuentivaError.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

class TQuenScheme;
class TQuenUnit;

// The results a goal seek can aim at.
enum class TSeekResult { SiteValue, ProfitAmount, ProfitOnCost, ProfitOnGDV, IRR, NPV };
inline constexpr TSeekResult SeekResults[] = {TSeekResult::SiteValue,   TSeekResult::ProfitAmount,
                                              TSeekResult::ProfitOnCost, TSeekResult::ProfitOnGDV,
                                              TSeekResult::IRR,          TSeekResult::NPV};

// The key of a result as `appraise --json` names it ("SiteValue", ...).
std::string_view SeekResultKey(TSeekResult result);
// The result in a sentence ("site value", "profit", "profit on cost", ...).
std::string_view SeekResultCaption(TSeekResult result);
// The result as a command line names it ("site-value", "profit", "profit-on-cost",
// "profit-on-gdv", "irr", "npv").
std::string_view SeekResultOption(TSeekResult result);
// The result named by its option, key or caption (letter case, spaces, '-' and '_' ignored).
std::optional<TSeekResult> SeekResultFromText(std::string_view text);
// Money (as against a rate held as a fraction).
bool IsMoneyResult(TSeekResult result);

// The appraisal's figures at one value of the input. Rates are fractions.
struct TSeekFigures {
    double SiteValue = 0;
    double ProfitAmount = 0;
    double ProfitOnCost = 0;
    double ProfitOnGDV = 0;
    double IRR = 0;
    double NPV = 0;
    double GrossValue = 0;
    double BuildCosts = 0;  // the units' build totals
    double TotalDevelopmentCosts = 0;  // negative, as the ledger holds it
    double Of(TSeekResult result) const;
};

// How an input's values are measured. Percent inputs are held as fractions (0.05 is
// 5%); a change of all units' values is the fraction they change by (-0.1 is a fall
// of 10%).
enum class TSeekUnit { Money, Percent, Months, MonthNumber, Count, Change };

inline constexpr std::string_view SalesDurationFieldText = "Sales duration";

// One input: a field of an object the sensitivity tables vary, or a unit's sales
// duration (SalesDurationOf set, Object and Field unused).
struct TSeekInput {
    IQuenSensitivity* Object = nullptr;
    TQuenSensitivityField Field = sen_NO_FIELD;
    TQuenUnit* SalesDurationOf = nullptr;
    std::string Caption;  // the item's caption, for sentences
    std::string FieldText() const;
};

struct TSeekTrial {
    double Value = 0;   // in the input's units
    double Result = 0;  // the result aimed at; meaningless when Error is set
    std::string Error;  // why the appraisal failed at this value
};

struct TGoalSeekAnswer {
    TSeekResult Result = TSeekResult::SiteValue;
    double Target = 0;
    TSeekUnit Unit = TSeekUnit::Money;
    bool WholeNumber = false;
    // The range searched, in the input's units.
    double RangeLow = 0;
    double RangeHigh = 0;
    // The largest miss accepted: a scheme that solves its site value for a profit is
    // only as exact as that search.
    double Tolerance = 0;
    bool Reached = false;
    double CurrentValue = 0;
    double Value = 0;  // the value found, or the one nearest the target when not reached
    double Change = 0;  // Value - CurrentValue
    // Change / |CurrentValue| (for a change of all units: the change itself); none
    // when the current value is 0.
    std::optional<double> RelativeChange;
    TSeekFigures Before;  // the figures at the current value
    TSeekFigures At;      // the figures at Value
    // For a whole-number input whose target falls between two values: those two.
    std::optional<double> WholeBelow;
    std::optional<double> WholeAbove;
    std::vector<TSeekTrial> Trials;  // the current value first
    std::string Message;  // a sentence saying what was found, or why not
};

// Thrown for a field that does not move the result ("Changing Office's Sales
// duration does not change the site value").
class ESeekNoEffect : public EQuentivaError {
public:
    using EQuentivaError::EQuentivaError;
};

// The unit and range of an input (throws EQuentivaError for an input it cannot vary).
struct TSeekInputShape {
    TSeekUnit Unit = TSeekUnit::Money;
    bool WholeNumber = false;
    double Low = 0;
    double High = 0;
    double Current = 0;
};
TSeekInputShape DescribeSeekInput(const TSeekInput& input);

// Finds the value of the input at which the scheme's result equals the target. The
// scheme must be calculated; it is left with its inputs and figures as they were. A
// target out of reach within the input's range gives Reached false with the nearest
// value; an input that does not move the result throws ESeekNoEffect; an error of the
// calculation at the current value reaches the caller.
// withReturns false leaves the IRR and NPV of Before and At at 0 (each costs another
// recalculation) unless the result aimed at is one of them.
TGoalSeekAnswer GoalSeek(TQuenScheme& scheme, const TSeekInput& input, TSeekResult result, double target,
                         bool withReturns = true);

// Sets the input to the value (in its units) for good, through the same slot a goal
// seek's trials use; returns the value it took. The caller recalculates.
double ApplySeekValue(const TSeekInput& input, double value);

// The input's value in a sentence ("£112.50", "4.25%", "14 months", "-14.2%").
std::string SeekValueText(TSeekUnit unit, double value);

}  // namespace quentiva
