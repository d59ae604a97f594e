#pragma once
// Explains one figure of a calculated scheme: the figure and the tree of what makes
// it. A ledger total opens into its entries grouped by the unit, cost or loan that
// caused them, each with its month; a unit's value into its valuation arithmetic; a
// sum or ratio of figures into those figures; the solved site value into the search's
// trials; the IRR into the monthly series and the rate; the NPV and DCF value into
// each month's discounted cashflow.
#include <string>
#include <string_view>
#include <vector>

#include "reports/AppraisalFigures.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

// One step of an explanation. When PartsAddUp is true the parts' amounts add up to
// Amount (to the cent); otherwise the parts are the inputs of the arithmetic that
// Detail writes out.
struct TExplanationNode {
    std::string Caption;
    double Amount = 0;
    TFigureUnit Unit = TFigureUnit::fuMoney;
    // The ledger month of one entry, or of a month's line; 0 otherwise.
    int Month = 0;
    // The arithmetic of this step, in words and figures ("12,000 x 16.6667 years' purchase").
    std::string Detail;
    bool PartsAddUp = false;
    std::vector<TExplanationNode> Parts;
};

enum class TExplanationKind {
    ekLedger,      // entries of the ledger grouped by source
    ekSum,         // a sum of other figures
    ekRatio,       // one figure divided by another
    ekValuation,   // a unit's gross or net value
    ekInput,       // an input of the scheme, taken as it is
    ekSearch,      // the site value solved for the required profit
    ekRate,        // the IRR of the monthly series
    ekDiscounted   // a sum of discounted monthly cashflows
};

struct TFigureExplanation {
    std::string Key;
    std::string Caption;
    TExplanationKind Kind = TExplanationKind::ekLedger;
    // The restriction to one month of a ledger total; 0 for the whole cashflow.
    int Month = 0;
    // The tree; its Amount is the figure.
    TExplanationNode Tree;
    // A solved site value: every run of the search, the last one ending in the figure.
    std::vector<TQuenScheme::TResidualSearch> Searches;
    // The IRR: the monthly series (month 1 first) and the monthly rate found for it.
    std::vector<double> Series;
    double MonthlyRate = 0;
};

// The names of every figure that can be explained (the JSON key and the caption of
// each), in the appraisal's order.
std::vector<TAppraisalFigure> ExplainableFigures(const std::vector<TAppraisalFigure>& figures);

// The figures whose key or caption is nearest the name, nearest first (case, spaces
// and punctuation ignored).
std::vector<const TAppraisalFigure*> NearestFigures(const std::vector<TAppraisalFigure>& figures,
                                                    std::string_view name, std::size_t count);

// The figure with that key or caption (case, spaces and punctuation ignored; "results."
// and "totals." before a key are allowed); null when there is none.
const TAppraisalFigure* MatchFigure(const std::vector<TAppraisalFigure>& figures, std::string_view name);

// Explains the figure of `figures` (collected from this scheme as it now stands) with
// that key. `month` (1 to the last month, 0 for all) restricts a ledger total to one
// month. `searches` are the site-value searches recorded while the scheme was
// calculated; without them, a solved site value is searched again from its value to
// show the trials. Raises EQuentivaError for a figure that is not listed, a month out
// of range, or a month given for a figure that is not a ledger total.
TFigureExplanation ExplainFigure(TQuenScheme& scheme, const std::vector<TAppraisalFigure>& figures,
                                 std::string_view key, int month = 0,
                                 const std::vector<TQuenScheme::TResidualSearch>* searches = nullptr);

// Every node's parts that should add up do, within half a cent (false names the first
// node that does not, in `where`).
bool PartsAddUp(const TExplanationNode& node, std::string* where = nullptr);

}  // namespace quentiva
