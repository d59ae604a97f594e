#pragma once
// Every figure of a scheme's appraisal as one flat list of named numbers: the results,
// the totals by payment type, each unit's values and each loan's borrowing and
// interest. The names are the appraisal's JSON keys (a unit's or loan's figures under
// "units.NAME." and "loans.NAME."), the captions those it prints. Comparisons, batch
// appraisals and explanations read figures from here, so all of them agree with the
// appraisal to the last digit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quentiva {

class TQuenScheme;

enum class TFigureUnit {
    fuMoney,     // in the scheme's currency; costs negative as the ledger holds them
    fuFraction,  // a rate or ratio as a fraction (0.15 for 15%)
    fuCount,     // a whole number (months)
    fuNumber     // a plain number (a years' purchase, a factor)
};

struct TAppraisalFigure {
    std::string Key;
    std::string Caption;
    double Value = 0;
    TFigureUnit Unit = TFigureUnit::fuMoney;
};

// The captions of the ledger's payment types ("Build costs", "Debt interest", ...).
std::string_view PaymentTypeCaption(int paymentType);

// The name under which a unit or loan's figures are listed: its own name, with " #2",
// " #3" ... after a name that an earlier one already has.
std::vector<std::string> UniqueUnitNames(const TQuenScheme& scheme);
std::vector<std::string> UniqueLoanNames(const TQuenScheme& scheme);

// Fills the report datasets of the calculated scheme as the appraisal does (which
// recalculates it for the discounted-cashflow figures) and lists its figures: the
// results, the totals, then per unit and per loan. The Fees total is listed only
// when the scheme has a "Fees" cost group.
std::vector<TAppraisalFigure> CollectAppraisalFigures(TQuenScheme& scheme);

// The figure of that key, if listed.
const TAppraisalFigure* FindFigure(const std::vector<TAppraisalFigure>& figures, std::string_view key);

}  // namespace quentiva
