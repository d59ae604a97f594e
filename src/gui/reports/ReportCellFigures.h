#pragma once
// Which appraisal figure a table cell of a shown report prints. The report's own
// layout says it: a figure's caption in the cell to its left, or, in the tables of
// build costs, cost groups, loans and rents, the column's heading and the row's unit,
// group or loan. A figure is taken only when its value, rounded as the cell shows it,
// is the cell's number; anything else (a caption, an empty cell, an input, a line no
// explanation covers) is no figure. The report's HTML stays as it is: the cell is
// read from the document the viewer shows.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/AppraisalFigures.h"

class QTextDocument;

namespace quentiva {
class TQuenScheme;
}

namespace quentiva::gui {

struct TReportCellFigure {
    // The figure's key, as the explanations take it.
    std::string Key;
    // The cell's text as shown.
    QString CellText;
};

// The figures an explanation can open, with their values; asked for only when a cell
// names one, since making them calculates a copy of the scheme.
using TFigureSource = std::function<const std::vector<TAppraisalFigure>&()>;

// The figure in the table cell at `position` of `document`, which shows the report of
// index `reportIndex` (Summary or Residual) of `scheme`.
std::optional<TReportCellFigure> FigureAtPosition(const QTextDocument& document, int position, int reportIndex,
                                                  const TQuenScheme& scheme, const TFigureSource& figures);

class TCashflowGridModel;

// A ledger total's line of the cashflow grid and the month of a column: the total
// line, the site purchase and a loan's interest. Other lines (a unit's, a cost's) are
// no figure of the appraisal.
struct TGridFigure {
    std::string Key;
    int Month = 0;
};
std::optional<TGridFigure> GridFigureAt(const TCashflowGridModel& grid, int row, int column,
                                        const TQuenScheme& scheme);

// The number a report cell shows ("£1,234", "(1,234)", "12.500%", "-" for nothing), in
// the current number settings, and how many decimals it shows; nothing for other text.
struct TCellNumber {
    double Value = 0;
    int Decimals = 0;
    bool Percent = false;
};
std::optional<TCellNumber> ParseCellNumber(const QString& text);

// Whether the cell's number is the figure rounded as shown. Costs are held negative
// and printed positive, so the sign is not compared.
bool CellShowsFigure(const QString& cellText, const TAppraisalFigure& figure);

}  // namespace quentiva::gui
