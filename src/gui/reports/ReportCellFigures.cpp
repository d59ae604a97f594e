/*
 * Finds which appraisal figure a spot in a shown Summary or Residual report, or a cell of the
 * cashflow grid, stands for, as a figure key. FigureAtPosition locates the table cell under a
 * document position and reads its text. It then passes the cell to ResidualKey or SummaryKey,
 * which recognise tables by fixed heading texts. They build a key from the unit, loan or cost
 * group the row names, or from the caption in the cell to the left through the report catalogue. A
 * key counts only when FindFigure knows it and CellShowsFigure, through ParseCellNumber, finds the
 * cell's number equal to the figure rounded as shown. Wherever a shown name matches no unit, loan
 * or group, or more than one, the result is no key.
 */
#include "gui/reports/ReportCellFigures.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>
#include <string_view>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenCostGroupManager.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/FormatSettings.h"
#include "foundation/unQuenTypes.h"
#include "gui/reports/CashflowGridModel.h"
#include "reports/ReportCatalogue.h"
#include "reports/dmQuenHTMLReporter.h"
#include "reports/dmQuenReporter.h"
#include "scheme/QuenScheme.h"

namespace quentiva::gui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString CellText(const QTextTableCell& cell) {
    if (!cell.isValid()) return {};
    // The selection runs from the cell's first to its last cursor position, covering every
    // paragraph in the cell.
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QString text = c.selectedText();
    // selectedText marks paragraph breaks with a separator character; turning these and
    // non-breaking spaces into spaces before simplified lets a two-line caption compare as one
    // line of single spaces.
    for (QChar blank : {QChar(QChar::Nbsp), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        text.replace(blank, QLatin1Char(' '));
    return text.simplified();
}

// A label as the reports print it, without its colon.
QString Caption(QString text) {
    // Surrounding space is trimmed first so a trailing colon can be found: " Yield: " gives
    // "Yield", and "Total::" gives "Total".
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

// The texts of one table; a cell spanning columns answers for each of them.
class TTableText {
public:
    explicit TTableText(QTextTable* table) : fTable(table) {}
    int Rows() const { return fTable->rows(); }
    int Columns() const { return fTable->columns(); }
    int LastRow() const { return Rows() - 1; }
    // The range check lets callers probe fixed places such as (0, 3) or (last, 4) on any table and
    // get an empty string instead of an invalid cell.
    QString Text(int row, int column) const {
        if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return {};
        return CellText(fTable->cellAt(row, column));
    }

private:
    QTextTable* fTable;
};

// Depth-first over child frames, so tables come in document order, nested tables after the table
// holding them; SummaryKey relies on that order to number unit blocks.
void CollectTables(QTextFrame* frame, std::vector<QTextTable*>& tables) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) tables.push_back(table);
        CollectTables(child, tables);
    }
}

// The field the report prints beside a caption, as its templates pair them.
std::string_view CaptionField(const TReportCatalogueEntry& report, const QString& caption) {
    return ReportCaptionField(report, caption.toStdString());
}

// A figure of the scheme printed beside its caption, in the Summary and at the foot of
// the Residual.
std::string CaptionKey(const TReportCatalogueEntry& report, const QString& caption) {
    return std::string(ReportFieldFigure(TReportFieldScope::Scheme, CaptionField(report, caption)));
}

// The figure of a unit that a report field prints; `field` is the dataset's field.
std::string UnitKey(const TQuenScheme& scheme, int unit, const QString& shownName, std::string_view field) {
    // An empty figure, or a unit outside the manager's range, gives an empty key, which
    // FigureAtPosition treats as no figure.
    const std::string_view figure = ReportFieldFigure(TReportFieldScope::Unit, field);
    const TQuenUnitManager& units = scheme.UnitManager();
    if (figure.empty() || unit < 0 || unit >= units.NumberOfUnits()) return {};
    // The place and the name must agree, or the report is not the scheme's.
    if (!shownName.startsWith(Q(units.GetUnit(unit).UnitNameDev()).simplified())) return {};
    // The key is "units.", the unit's unique name and the figure, joined with dots, picked by the
    // unit's position in the manager.
    return "units." + UniqueUnitNames(scheme)[static_cast<std::size_t>(unit)] + "." + std::string(figure);
}

// A loan by the name its rows show; two loans of one name give nothing.
std::string LoanKey(const TQuenScheme& scheme, const QString& shownName, std::string_view field) {
    const std::string_view figure = ReportFieldFigure(TReportFieldScope::Loan, field);
    if (figure.empty()) return {};
    const TQuenLoanManager& loans = scheme.LoanManager();
    int found = -1;
    for (int i = 0; i < loans.NumberOfLoans(); ++i) {
        if (Q(loans.GetLoan(i)->DisplayName()).simplified() != shownName) continue;
        // A second loan with the same shown name makes the match ambiguous, so no key is given
        // rather than the first match.
        if (found >= 0) return {};
        found = i;
    }
    if (found < 0) return {};
    return "loans." + UniqueLoanNames(scheme)[static_cast<std::size_t>(found)] + "." + std::string(figure);
}

// The total of a cost group's table: the fees, or the ledger's total of the one payment
// type all the group's costs make.
std::string CostGroupTotalKey(const TQuenScheme& scheme, const QString& shownName) {
    const TQuenCostGroupManager& groups = scheme.CostGroupManager();
    const TQuenCostGroup* group = nullptr;
    for (int g = 0; g < groups.NumberOfCostGroups(); ++g) {
        if (Q(groups.GetCostGroup(g)->GroupName()).simplified() != shownName) continue;
        if (group != nullptr) return {};
        group = groups.GetCostGroup(g);
    }
    if (group == nullptr || group->NumberOfCosts() == 0) return {};
    // The fees group is matched by its name before any payment-type check and always maps to
    // "BuildFees".
    if (group->GroupName() == TdmdQuenReporter::FeesGroupName) return "BuildFees";
    const TCashflowPaymentType type = group->GetCost(0)->GetPaymentTypeFromCostCashflowType();
    // Every cost must share the first cost's payment type; one that differs means the table's
    // total matches no single ledger and gives no key.
    for (int c = 1; c < group->NumberOfCosts(); ++c)
        if (group->GetCost(c)->GetPaymentTypeFromCostCashflowType() != type) return {};
    return std::string(CashflowPaymentTypeNames[static_cast<std::size_t>(type)]);
}

std::string ResidualKey(const TReportCatalogueEntry& report, const TTableText& t, int row, int column,
                        const TQuenScheme& scheme) {
    const int last = t.LastRow();
    const QString heading = t.Text(0, 0);
    // Tables with a heading row: a row per unit, cost or loan, the total last.
    if (heading == QLatin1String("Build Costs") && t.Text(0, 3) == QLatin1String("Build Total")) {
        // Row 0 holds the column headings, and only the Build Total column holds figures.
        if (row == 0 || column != 3) return {};
        if (row == last) return t.Text(last, 0) == QLatin1String("TOTAL") ? "cptBuild" : "";
        // The unit index is row - 1 because of the heading row: row 1 is unit 0, and UnitKey still
        // checks the row's name against that unit.
        return UnitKey(scheme, row - 1, t.Text(row, 0), "BuildTotal");
    }
    if (heading == QLatin1String("Presales Rent") && t.Text(0, 3) == QLatin1String("Rent Received")) {
        if (row == 0 || column != 3) return {};
        if (row == last) return t.Text(last, 0) == QLatin1String("TOTAL") ? "cptPreSaleRentReceived" : "";
        return UnitKey(scheme, row - 1, t.Text(row, 0), "RentReceived");
    }
    if (heading == QLatin1String("Finance") && t.Text(0, 4) == QLatin1String("Total Borrowing") &&
        t.Text(0, 5) == QLatin1String("Total Interest")) {
        if (row == 0 || (column != 4 && column != 5)) return {};
        // On the total row only the Total Interest column has a key; the borrowing total gives
        // none.
        if (row == last) return column == 5 && t.Text(last, 0) == QLatin1String("TOTAL") ? "FinanceCosts" : "";
        return LoanKey(scheme, t.Text(row, 0), column == 4 ? "TotalBorrowing" : "TotalInterest");
    }
    if (t.Columns() == 4 && t.Text(0, 1) == QLatin1String("Amount") && t.Text(0, 2) == QLatin1String("Basis") &&
        t.Text(0, 3) == QLatin1String("Total")) {
        // A single cost's line is no figure of the appraisal; its group's total may be.
        if (row != last || row == 0 || column != 3 || t.Text(last, 0) != QLatin1String("TOTAL")) return {};
        return CostGroupTotalKey(scheme, heading);
    }

    // The remaining tables pair a caption with the value to its right, so column 0 has no caption
    // to look up.
    if (column == 0) return {};
    const QString caption = Caption(t.Text(row, column - 1));
    // The units' values: each unit's heading row, its sales, its gross and net value;
    // the total development value last.
    if (t.Text(last, 4) == QLatin1String("Total Development Value")) {
        if (row == last) return CaptionKey(report, caption);
        const std::string_view field = CaptionField(report, caption);
        if (field.empty()) return {};
        // Each row above with text in column 0 starts a unit, so the count gives the unit index.
        // With rows 0 and 3 filled and row 5 asked, unit is 1 and headingRow is 3. With none
        // filled, unit stays -1 and UnitKey gives nothing.
        int unit = -1, headingRow = -1;
        for (int r = 0; r < row; ++r)
            if (!t.Text(r, 0).isEmpty()) {
                ++unit;
                headingRow = r;
            }
        return UnitKey(scheme, unit, t.Text(headingRow, 0), field);
    }
    return CaptionKey(report, caption);
}

// The Summary's block of one unit: its name, then rows of label and value pairs.
bool IsSummaryUnitTable(const TTableText& t) {
    // A unit block is recognised only by exactly five rows with these captions at rows 1 and 3.
    return t.Rows() == 5 && t.Text(1, 0) == QLatin1String("Build Start:") && t.Text(3, 0) == QLatin1String("Yield:");
}

std::string SummaryKey(const TReportCatalogueEntry& report, const std::vector<QTextTable*>& tables,
                       QTextTable* table, const TTableText& t, int row, int column, const TQuenScheme& scheme) {
    if (column == 0) return {};
    const QString caption = Caption(t.Text(row, column - 1));
    if (IsSummaryUnitTable(t)) {
        // The units come in the unit manager's order, one block each.
        int unit = 0;
        for (QTextTable* other : tables) {
            if (other == table) break;
            if (IsSummaryUnitTable(TTableText(other))) ++unit;
        }
        return UnitKey(scheme, unit, t.Text(0, 0), CaptionField(report, caption));
    }
    // The Summary's loan table is recognised by two column headings, and each row's first cell is
    // the loan's shown name.
    if (t.Text(0, 3) == QLatin1String("Interest Rate") && t.Text(0, 6) == QLatin1String("Total Borrowing"))
        return LoanKey(scheme, t.Text(row, 0), CaptionField(report, caption));
    return CaptionKey(report, caption);
}

}  // namespace

std::optional<TGridFigure> GridFigureAt(const TCashflowGridModel& grid, int row, int column,
                                        const TQuenScheme& scheme) {
    // An unfilled grid or a cell out of range has no figure.
    if (!grid.IsFilled() || row < 0 || row >= grid.rowCount() || column < 0 || column >= grid.columnCount())
        return std::nullopt;
    // Month columns are captioned "N. Mmm-yy".
    const QString caption = grid.ColumnCaption(column);
    bool ok = false;
    // The text before the first dot is read as the month: "12. Mmm-yy" gives 12, which must lie
    // between 1 and the scheme's month count.
    const int month = caption.section(QLatin1Char('.'), 0, 0).trimmed().toInt(&ok);
    if (!ok || month < 1 || month > scheme.TotalNumberOfMonths()) return std::nullopt;
    const QString line = grid.Description(row).simplified();
    // The line's block: the lines above it up to a blank one or a heading.
    QString block;
    // Walking upward, block takes each non-blank description in turn and stops after a heading or
    // just below a blank line. It ends as the nearest heading above, or the first line after a
    // blank.
    for (int r = row - 1; r >= 0; --r) {
        const QString above = grid.Description(r).simplified();
        if (above.isEmpty()) break;
        block = above;
        if (grid.IsHeadingRow(r)) break;
    }
    // TOTAL is tested before the heading test, so a TOTAL line gives the overall ledger even when
    // it is flagged as a heading.
    if (line == QLatin1String("TOTAL")) return TGridFigure{"cptAll", month};
    // Other heading lines are captions.
    if (grid.IsHeadingRow(row)) return std::nullopt;
    if (line == QLatin1String("Site Value") && block == QLatin1String("Site Value"))
        return TGridFigure{"cptInitialPurchase", month};
    if (block == QLatin1String("Interest:")) {
        // A loan by its lender's name; two loans of one name give nothing.
        const TQuenLoanManager& loans = scheme.LoanManager();
        int found = -1;
        for (int i = 0; i < loans.NumberOfLoans(); ++i) {
            // Loans in the grid are matched by lender name, not by the display name the report
            // tables use.
            if (Q(loans.GetLoan(i)->LenderName()).simplified() != line) continue;
            if (found >= 0) return std::nullopt;
            found = i;
        }
        if (found < 0) return std::nullopt;
        return TGridFigure{"loans." + UniqueLoanNames(scheme)[static_cast<std::size_t>(found)] + ".TotalInterest", month};
    }
    return std::nullopt;
}

std::optional<TCellNumber> ParseCellNumber(const QString& text) {
    const TFormatSettings& settings = CurrentFormatSettings();
    QString s = text;
    // Currency, non-breaking spaces and spaces are all removed first, so "£ 1,234" and "£1,234"
    // read the same.
    if (!settings.CurrencyString.empty()) s.remove(Q(settings.CurrencyString));
    s.remove(QChar(QChar::Nbsp));
    s.remove(QLatin1Char(' '));
    TCellNumber number;
    // A lone dash is read as zero with no decimals and no percent, the defaults of TCellNumber.
    if (s == QLatin1String("-")) return number;
    bool negative = false;
    // The size test keeps "()" from being read as a bracketed negative. Brackets are removed
    // before the percent sign, so "(12.5%)" reads as a negative percentage.
    if (s.size() > 2 && s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
        negative = true;
        s = s.mid(1, s.size() - 2);
    }
    if (s.endsWith(QLatin1Char('%'))) {
        number.Percent = true;
        s.chop(1);
    }
    if (s.startsWith(QLatin1Char('-'))) {
        // A minus inside brackets would be a double negative, so such text is refused.
        if (negative) return std::nullopt;
        negative = true;
        s.remove(0, 1);
    }
    const QString decimal = Q(settings.DecimalSeparator);
    const QString thousands = Q(settings.ThousandSeparator);
    // Thousand separators are removed only when they differ from the decimal separator, or the
    // decimal point itself would be lost.
    if (!thousands.isEmpty() && thousands != decimal) s.remove(thousands);
    const qsizetype point = decimal.isEmpty() ? -1 : s.indexOf(decimal);
    const QString whole = point >= 0 ? s.left(point) : s;
    const QString fraction = point >= 0 ? s.mid(point + decimal.size()) : QString();
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;
    // Both parts must be digits only, so a second decimal separator or any stray letter makes the
    // text no number.
    for (const QString& part : {whole, fraction})
        for (QChar c : part)
            if (!c.isDigit()) return std::nullopt;
    bool ok = false;
    const QString plain = (whole.isEmpty() ? QStringLiteral("0") : whole) + QLatin1Char('.') +
                          (fraction.isEmpty() ? QStringLiteral("0") : fraction);
    const double value = plain.toDouble(&ok);
    if (!ok) return std::nullopt;
    number.Value = negative ? -value : value;
    number.Decimals = static_cast<int>(fraction.size());
    return number;
}

bool CellShowsFigure(const QString& cellText, const TAppraisalFigure& figure) {
    const auto number = ParseCellNumber(cellText);
    if (!number) return false;
    double value = figure.Value;
    // A fraction figure must be shown as a percentage and is scaled to match it; any other figure
    // must not be shown with a percent sign.
    if (figure.Unit == TFigureUnit::fuFraction) {
        if (!number->Percent) return false;
        value *= 100;
    } else if (number->Percent) {
        return false;
    }
    if (!std::isfinite(value)) return false;
    // The tolerance is half a step of the last shown digit: 2 decimals give 0.005 and none gives
    // 0.5. A fraction of 0.125 shown as "12.500%" becomes 12.5 against 12.5 within 0.0005, so it
    // matches.
    const double halfStep = 0.5 * std::pow(10.0, -number->Decimals);
    // Half a unit of the last digit shown, and no more than the doubles' own error.
    return std::fabs(std::fabs(value) - std::fabs(number->Value)) <= halfStep + 1e-12 * std::max(1.0, std::fabs(value));
}

std::optional<TReportCellFigure> FigureAtPosition(const QTextDocument& document, int position, int reportIndex,
                                                  const TQuenScheme& scheme, const TFigureSource& figures) {
    // Only the Summary and Residual reports are read for figures; any other report index gives
    // nothing.
    if (reportIndex != TdmdHTMLReporter::riSummary && reportIndex != TdmdHTMLReporter::riResidual) return std::nullopt;
    const TReportCatalogueEntry& report = *FindReportEntry(reportIndex);
    const QTextBlock block = document.findBlock(position);
    if (!block.isValid()) return std::nullopt;
    QTextCursor cursor(block);
    cursor.setPosition(position);
    QTextTable* table = cursor.currentTable();
    // A position outside any table has no figure.
    if (table == nullptr) return std::nullopt;
    const QTextTableCell cell = table->cellAt(position);
    const QString text = CellText(cell);
    if (text.isEmpty()) return std::nullopt;
    const TTableText t(table);
    std::string key;
    if (reportIndex == TdmdHTMLReporter::riResidual) {
        key = ResidualKey(report, t, cell.row(), cell.column(), scheme);
    } else {
        std::vector<QTextTable*> tables;
        // The Summary needs every table in the document so SummaryKey can count the unit blocks
        // before this one.
        CollectTables(document.rootFrame(), tables);
        key = SummaryKey(report, tables, table, t, cell.row(), cell.column(), scheme);
    }
    if (key.empty()) return std::nullopt;
    // The figure source is called only once a key has been found, and a key whose figure's value
    // is not the cell's number is dropped.
    const TAppraisalFigure* figure = FindFigure(figures(), key);
    if (figure == nullptr || !CellShowsFigure(text, *figure)) return std::nullopt;
    return TReportCellFigure{key, text};
}

}  // namespace quentiva::gui
