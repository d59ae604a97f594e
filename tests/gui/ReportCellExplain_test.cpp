// The figures of the reports shown in the viewer open their explanation (double click
// or "Explain..."), the same as the summary panel's: the explanation's total is the
// figure in the cell; a caption, an empty cell, an input or a line no figure covers
// opens nothing and disables the menu entry.
#include <QAction>
#include <QTableView>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "gui/analysis/ExplainDialog.h"
#include "foundation/NumberFormat.h"
#include "ledger/QuenCashflow.h"
#include "reports/FigureExplanation.h"
#include "gui/reports/CashflowGridModel.h"
#include "gui/reports/ReportCellFigures.h"
#include "reports/dmQuenHTMLReporter.h"
#include "gui/reports/frHTMLViewer.h"
#include "support/FormatSettingsScope.h"

using namespace quentiva;
using namespace quentiva::gui;
using quentiva::testing::TShell;

namespace {

// Every viewer in this file shows this example scheme, apart from the sweep over all examples.
const std::string TestData = std::string(QUENTIVA_EXAMPLES_DIR) + "/TestData.qvd";

// Selects from the cell's first to its last cursor position. Non-breaking spaces become plain
// spaces and runs of whitespace are simplified, so the text compares with strings such as
// "1,190,041".
QString Text(const QTextTableCell& cell) {
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar(QChar::Nbsp), ' ').simplified();
}

// Walks the frame tree depth first and collects the tables in document order. A table nested
// inside another frame is found too, after its parent.
void Tables(QTextFrame* frame, std::vector<QTextTable*>& out) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) out.push_back(table);
        Tables(child, out);
    }
}

// The cell `right` columns and `down` rows from the `occurrence`-th cell reading `text`.
QTextTableCell CellBeside(QTextDocument* document, const QString& text, int right, int down = 0, int occurrence = 0) {
    // A spanned cell reports the same cell for every position it covers. Only its own row and
    // column are matched, so each cell counts once. The occurrence counts down: with 1, the first
    // match is skipped and the second is used. The offsets may be negative; -1 reaches the cell
    // left of the caption. cellAt returns an invalid cell when the target lies outside the table.
    std::vector<QTextTable*> tables;
    Tables(document->rootFrame(), tables);
    for (QTextTable* table : tables)
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c || Text(cell) != text) continue;
                if (occurrence-- > 0) continue;
                return table->cellAt(r + down, c + right);
            }
    // Returns an invalid cell when the caption never appears, which the callers check with
    // isValid().
    return {};
}

// A point of the viewer's viewport inside the cell's text (at its left edge when empty),
// the cell scrolled into view.
QPoint PointOf(QTextBrowser* viewer, const QTextTableCell& cell) {
    // Puts the cursor halfway through the cell's text and scrolls it into view, so the point lies
    // on screen. For an empty cell the length is 0 and the point stays at the cell's start. The
    // 2-pixel shift moves the point off the caret's edge, into the text.
    QTextCursor c = cell.firstCursorPosition();
    const int length = cell.lastCursorPosition().position() - c.position();
    c.setPosition(c.position() + length / 2);
    viewer->setTextCursor(c);
    viewer->ensureCursorVisible();
    return viewer->cursorRect(c).center() + QPoint(2, 0);
}

// The amount as the reports print money (whole units, grouped, no sign), or a rate.
QString Printed(double amount) { return QString::fromStdString(FormatFloat("#,##0", std::fabs(amount))); }
// Multiplies the fraction by 100 before formatting, for example 0.15 gives "15.000%". Printed
// drops the sign with fabs, so -1190040.906 prints as "1,190,041".
QString PrintedRate(double fraction) { return QString::fromStdString(FormatFloat("0.000%", fraction * 100)); }

// Strips the U+00A3 currency sign and the parentheses of a negative amount, so "(3,513)" compares
// equal to the unsigned Printed(-3513).
QString Bare(QString text) { return text.remove(QStringLiteral("\u00A3")).remove('(').remove(')'); }

// A shown viewer of TestData.qvd opened on one report. Open is replaced by a no-op so nothing is
// handed to the desktop. The fixed size and show() give the document a layout, so viewport points
// map to cells. The scheme is set before the report is selected.
struct TViewer {
    TShell Shell;
    std::unique_ptr<THTMLViewerFrame> Frame;

    explicit TViewer(int report, bool useDCF = false) {
        Shell.Load(TestData);
        Shell.Manager->SetUseDCF(useDCF);
        TReportsEnvironment env = TReportsEnvironment::Desktop();
        env.Open = [](const std::string&) {};
        Frame = std::make_unique<THTMLViewerFrame>(*Shell.Manager, Shell.Prompts, nullptr, env);
        Frame->resize(1200, 800);
        Frame->SetScheme(&Shell.Scheme());
        Frame->show();
        Frame->SelectReport(report);
    }
    QTextBrowser* Browser() const { return Frame->Viewer(); }
    QTextDocument* Document() const { return Browser()->document(); }
    // The menu is built for the point and owned here. True only when it has an enabled action
    // named actExplainFigure.
    bool MenuOffersExplain(const QPoint& at) const {
        std::unique_ptr<QMenu> menu(Frame->ViewerMenu(at));
        auto* explain = menu->findChild<QAction*>("actExplainFigure");
        return explain != nullptr && explain->isEnabled();
    }
};

// One expected figure: where its cell is, the explanation key it must map to, and how its value is
// computed from the scheme. Rate chooses the percentage printing over the money printing.
struct TFigureCell {
    const char* Name;
    bool Rate;
    // The caption the figure's cell is found by, and the cell's place from it.
    const char* Caption;
    int Right;
    int Down;
    int Occurrence;
    const char* Key;
    std::function<double(TQuenScheme&)> Expected;
};

// Finance costs are the ledger's debt interest plus its equity interest over the whole scheme.
double FinanceCosts(TQuenScheme& s) {
    return s.Cashflow().GetTotalForPaymentType(cptDebtInterest) + s.Cashflow().GetTotalForPaymentType(cptEquityInterest);
}

// A cell that must open nothing, located the same way as a figure's cell.
struct TNoFigureCell {
    const char* Name;
    const char* Caption;
    int Right;
    int Down;
};

}  // namespace

class ReportCellExplainTest : public QObject {
    Q_OBJECT
private:
    // Each figure's cell offers "Explain...", and a double click on it opens the
    // explanation of that figure, whose total is the figure in the cell.
    static void CheckFigures(int report, const std::vector<TFigureCell>& cases, bool useDCF = false) {
        // The last report index is checked first, so the cells searched are known to belong to the
        // requested report.
        TViewer v(report, useDCF);
        QCOMPARE(v.Frame->LastReportIndex(), report);
        for (const TFigureCell& c : cases) {
            const QTextTableCell cell = CellBeside(v.Document(), QString::fromUtf8(c.Caption), c.Right, c.Down, c.Occurrence);
            QVERIFY2(cell.isValid(), c.Name);
            const double expected = c.Expected(v.Shell.Scheme());
            // The printed cell must already equal the computed value before any click, which shows
            // the locator found the intended cell.
            QCOMPARE(Bare(Text(cell)), c.Rate ? PrintedRate(expected) : Printed(expected));
            const QPoint at = PointOf(v.Browser(), cell);
            const auto figure = v.Frame->FigureAt(at);
            QVERIFY2(figure.has_value(), c.Name);
            QCOMPARE(figure->Key, std::string(c.Key));
            QVERIFY2(v.MenuOffersExplain(at), c.Name);

            // The dialog is found as a child of the frame's window and deleted at the end of the
            // case, so the next findChild sees only the next dialog.
            QTest::mouseDClick(v.Browser()->viewport(), Qt::LeftButton, {}, at);
            auto* dialog = v.Frame->window()->findChild<TExplainDialog*>();
            QVERIFY2(dialog != nullptr, c.Name);
            QCOMPARE(dialog->Explanation().Key, std::string(c.Key));
            const double amount = dialog->Explanation().Tree.Amount;
            if (c.Rate) {
                QCOMPARE(PrintedRate(amount), Bare(Text(cell)));
            } else {
                // Money is compared to the cent via llround(x * 100), for example 1190040.906
                // gives 119004091, and again as printed in whole units.
                QCOMPARE(std::llround(amount * 100), std::llround(expected * 100));
                QCOMPARE(Printed(amount), Bare(Text(cell)));
            }
            delete dialog;
        }
        QVERIFY(v.Shell.Prompts.Errors.empty());
    }

    // For each cell no figure is found at its point, the menu entry is missing or disabled, and a
    // double click leaves the window without an explanation dialog.
    static void CheckNoFigures(int report, const std::vector<TNoFigureCell>& cases) {
        TViewer v(report);
        for (const TNoFigureCell& c : cases) {
            const QTextTableCell cell = CellBeside(v.Document(), QString::fromUtf8(c.Caption), c.Right, c.Down);
            QVERIFY2(cell.isValid(), c.Name);
            const QPoint at = PointOf(v.Browser(), cell);
            QVERIFY2(!v.Frame->FigureAt(at).has_value(), c.Name);
            QVERIFY2(!v.MenuOffersExplain(at), c.Name);
            QTest::mouseDClick(v.Browser()->viewport(), Qt::LeftButton, {}, at);
            QVERIFY2(v.Frame->window()->findChild<TExplainDialog*>() == nullptr, c.Name);
        }
        QVERIFY(v.Shell.Prompts.Errors.empty());
    }

private Q_SLOTS:
    // Right and Down are offsets from the caption's cell. "Total Interest" heads a column whose
    // total is three rows down, and Occurrence 1 takes the second "Gross Value" caption, which
    // belongs to the second unit.
    void residualFiguresOpenTheirExplanation() {
        CheckFigures(TdmdHTMLReporter::riResidual,
                     {
                         {.Name = "site value", .Rate = false, .Caption = "Residual Site Value", .Right = 1, .Down = 0, .Occurrence = 0,
                          .Key = "SiteValue", .Expected = [](TQuenScheme& s) { return s.SiteValue(); }},
                         {.Name = "profit", .Rate = false, .Caption = "Net Profit", .Right = 1, .Down = 0, .Occurrence = 0,
                          .Key = "ProfitAmount", .Expected = [](TQuenScheme& s) { return s.ProfitAmount(); }},
                         // The finance table's total of interest.
                         {.Name = "finance costs", .Rate = false, .Caption = "Total Interest", .Right = 0, .Down = 3, .Occurrence = 0,
                          .Key = "FinanceCosts", .Expected = FinanceCosts},
                         // The first unit's line of the build costs.
                         {.Name = "build costs of a unit", .Rate = false, .Caption = "Build Total", .Right = 0, .Down = 1,
                          .Occurrence = 0, .Key = "units.Office.BuildTotal",
                          .Expected = [](TQuenScheme& s) { return s.UnitManager().GetUnit(0).BuildTotal(); }},
                         // The second unit's net value, below its gross value.
                         {.Name = "net value of the second unit", .Rate = false, .Caption = "Gross Value", .Right = 1, .Down = 1,
                          .Occurrence = 1, .Key = "units.House & Flats.NetValue",
                          .Expected = [](TQuenScheme& s) { return s.UnitManager().GetUnit(1).GetNetValue(); }},
                         {.Name = "total development value", .Rate = false, .Caption = "Total Development Value", .Right = 2,
                          .Down = 0, .Occurrence = 0, .Key = "NetValue",
                          .Expected = [](TQuenScheme& s) { return s.UnitManager().GetTotalNetValue(); }},
                     });
    }

    void summaryFiguresOpenTheirExplanation() {
        CheckFigures(TdmdHTMLReporter::riSummary,
                     {
                         {.Name = "site value", .Rate = false, .Caption = "Site Value:", .Right = 1, .Down = 0, .Occurrence = 0,
                          .Key = "SiteValue", .Expected = [](TQuenScheme& s) { return s.SiteValue(); }},
                         {.Name = "profit", .Rate = false, .Caption = "Profit:", .Right = 1, .Down = 0, .Occurrence = 0,
                          .Key = "ProfitAmount", .Expected = [](TQuenScheme& s) { return s.ProfitAmount(); }},
                         {.Name = "finance costs", .Rate = false, .Caption = "Finance Costs:", .Right = 1, .Down = 0,
                          .Occurrence = 0, .Key = "FinanceCosts", .Expected = FinanceCosts},
                         {.Name = "build costs", .Rate = false, .Caption = "Build Costs", .Right = 1, .Down = 0, .Occurrence = 0,
                          .Key = "cptBuild", .Expected = [](TQuenScheme& s) { return s.Cashflow().GetTotalBuildCosts(); }},
                         // The second unit's block: its place in the report names the unit.
                         {.Name = "net value of the second unit", .Rate = false, .Caption = "Net Value:", .Right = 1, .Down = 0,
                          .Occurrence = 1, .Key = "units.House & Flats.NetValue",
                          .Expected = [](TQuenScheme& s) { return s.UnitManager().GetUnit(1).GetNetValue(); }},
                     });
    }

    // Passes true for useDCF so the summary prints the discounted figures IRR and NPV. The IRR and
    // profit on cost are rates and are compared as printed percentages.
    void summaryRatesAndDiscountedFiguresOpenTheirExplanation() {
        CheckFigures(TdmdHTMLReporter::riSummary,
                     {
                         {.Name = "profit on cost", .Rate = true, .Caption = "Profit on Cost:", .Right = 1, .Down = 0,
                          .Occurrence = 0, .Key = "ProfitPercentage",
                          .Expected = [](TQuenScheme& s) { return s.ProfitPercentage(); }},
                         {.Name = "IRR", .Rate = true, .Caption = "IRR:", .Right = 1, .Down = 0, .Occurrence = 0,
                          .Key = "IRR", .Expected = [](TQuenScheme& s) { return s.CalculateIRR(); }},
                         {.Name = "NPV", .Rate = false, .Caption = "NPV:", .Right = 1, .Down = 0, .Occurrence = 0,
                          .Key = "NPV", .Expected = [](TQuenScheme& s) { return s.CalculateNPV(); }},
                     },
                     true);
    }

    // The cells are the caption itself, the empty cell left of it (Right -1), inputs, and lines
    // that no figure of the appraisal covers.
    void captionsEmptyCellsAndInputsOpenNothing() {
        CheckNoFigures(TdmdHTMLReporter::riResidual,
                       {
                           {.Name = "a caption", .Caption = "Residual Site Value", .Right = 0, .Down = 0},
                           {.Name = "an empty cell", .Caption = "Residual Site Value", .Right = -1, .Down = 0},
                           {.Name = "an input", .Caption = "Valuation Yield", .Right = 1, .Down = 0},
                           {.Name = "a unit's build rate", .Caption = "Build Rate", .Right = 0, .Down = 1},
                           // No figure of the appraisal is one cost's line.
                           {.Name = "one cost's line", .Caption = "Stamp Duty", .Right = 3, .Down = 0},
                           // The units' build totals add up to less than the ledger's
                           // build costs, which explain something else.
                           {.Name = "the build costs' total", .Caption = "Build Total", .Right = 0, .Down = 3},
                       });
        CheckNoFigures(TdmdHTMLReporter::riSummary,
                       {
                           {.Name = "a caption", .Caption = "Site Value:", .Right = 0, .Down = 0},
                           {.Name = "a spacer", .Caption = "Site Value:", .Right = 2, .Down = 0},
                           {.Name = "a date", .Caption = "Projected Start:", .Right = 1, .Down = 0},
                           {.Name = "an input rate", .Caption = "Yield:", .Right = 1, .Down = 0},
                       });
    }

    // Raising the profit percentage changes the residual site value. After UpdateAndBroadcast the
    // viewer's cell and a new explanation must both show the new value. ExplainAt returns the
    // dialog directly, without a double click.
    void aChangedSchemeIsExplainedWithItsNewFigures() {
        TViewer v(TdmdHTMLReporter::riResidual);
        v.Shell.Scheme().SetProfitPercentage(v.Shell.Scheme().ProfitPercentage() + 0.05);
        v.Shell.Manager->UpdateAndBroadcast();
        const QTextTableCell cell = CellBeside(v.Document(), QStringLiteral("Residual Site Value"), 1);
        QCOMPARE(Bare(Text(cell)), Printed(v.Shell.Scheme().SiteValue()));
        TExplainDialog* dialog = v.Frame->ExplainAt(PointOf(v.Browser(), cell));
        QVERIFY(dialog != nullptr);
        QCOMPARE(std::llround(dialog->Explanation().Tree.Amount * 100), std::llround(v.Shell.Scheme().SiteValue() * 100));
        delete dialog;
        // Other views have no cells to explain.
        v.Frame->SetView(THTMLViewerFrame::vCashflow);
        QVERIFY(!v.Frame->FigureAt(QPoint(50, 50)).has_value());
    }

    // The grid's months of the ledger's totals open their explanation for that month:
    // the total line, the site purchase, a loan's interest. A unit's or a cost's line is
    // no figure of the appraisal.
    void cashflowGridMonthsOfLedgerTotalsOpenTheirExplanation() {
        // The cashflow view fills a grid model. A column is month minus one, so month 1 is column
        // 0.
        TViewer v(TdmdHTMLReporter::riResidual);
        v.Frame->SetView(THTMLViewerFrame::vCashflow);
        TCashflowGridModel& grid = v.Frame->GridModel();
        QVERIFY(grid.IsFilled());
        // The post-decrement makes occurrence 0 match the first line with the description and 1
        // the second. Returns -1 when there are too few matches.
        auto rowOf = [&grid](const QString& description, int occurrence = 0) {
            for (int r = 0; r < grid.rowCount(); ++r)
                if (grid.Description(r) == description && occurrence-- == 0) return r;
            return -1;
        };
        const TQuenCashflow& ledger = v.Shell.Scheme().Cashflow();
        struct TCase {
            const char* Name;
            const char* Line;
            int Occurrence;
            int Month;
            const char* Key;
            double Expected;
        };
        const TCase cases[] = {
            {.Name = "the total of month 1", .Line = "TOTAL", .Occurrence = 0, .Month = 1, .Key = "cptAll",
             .Expected = ledger.GetPaymentCollectionForMonth(1)->GetTotalForMonth(cptAll)},
            {.Name = "the site purchase", .Line = "Site Value", .Occurrence = 1, .Month = 1,
             .Key = "cptInitialPurchase", .Expected = -v.Shell.Scheme().SiteValue()},
            // The line called just "Equity" is the one in the interest block.
            {.Name = "the equity's interest of month 3", .Line = "Equity", .Occurrence = 0, .Month = 3,
             .Key = "loans.Equity.TotalInterest",
             .Expected = ledger.GetPaymentCollectionForMonth(3)->GetTotalForMonth(cptEquityInterest)},
        };
        for (const TCase& c : cases) {
            const int row = rowOf(QString::fromLatin1(c.Line), c.Occurrence);
            QVERIFY2(row >= 0, c.Name);
            const QModelIndex index = grid.index(row, c.Month - 1);
            // The grid prints unsigned amounts, so the site purchase, expected as the negative
            // site value, still compares with Printed.
            QCOMPARE(Bare(grid.Text(row, c.Month - 1)), Printed(c.Expected));
            const auto figure = v.Frame->GridFigureAt(index);
            QVERIFY2(figure.has_value(), c.Name);
            QCOMPARE(figure->Key, std::string(c.Key));
            QCOMPARE(figure->Month, c.Month);
            TExplainDialog* dialog = v.Frame->ExplainGridAt(index);
            QVERIFY2(dialog != nullptr, c.Name);
            QCOMPARE(dialog->Explanation().Month, c.Month);
            // Magnitudes are compared to the cent, so the explanation's sign need not match the
            // ledger's.
            QCOMPARE(std::llround(std::fabs(dialog->Explanation().Tree.Amount) * 100), std::llround(std::fabs(c.Expected) * 100));
            delete dialog;
        }
        // A double click on the grid opens the same.
        const QModelIndex total = grid.index(rowOf("TOTAL"), 0);
        v.Frame->Grid()->scrollTo(total);
        const QPoint at = v.Frame->Grid()->visualRect(total).center();
        // A view takes a double click only on the cell the first click pressed.
        QTest::mouseClick(v.Frame->Grid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(v.Frame->Grid()->viewport(), Qt::LeftButton, {}, at);
        auto* opened = v.Frame->window()->findChild<TExplainDialog*>();
        QVERIFY(opened != nullptr);
        QCOMPARE(opened->Explanation().Key, std::string("cptAll"));
        delete opened;

        // Unit lines, cost lines, cumulative and borrowed lines map to no figure, and
        // ExplainGridAt returns null for them.
        for (const auto& [line, occurrence] : {std::pair{"Office", 0}, std::pair{"Build Costs", 0},
                                                std::pair{"Stamp Duty", 0}, std::pair{"Cumulative Loan Debt", 0},
                                                std::pair{"Barclays: Borrowed", 0}}) {
            const int row = rowOf(QString::fromLatin1(line), occurrence);
            QVERIFY2(row >= 0, line);
            QVERIFY2(!v.Frame->GridFigureAt(grid.index(row, 0)).has_value(), line);
            QVERIFY2(v.Frame->ExplainGridAt(grid.index(row, 0)) == nullptr, line);
        }
        QVERIFY(v.Shell.Prompts.Errors.empty());
    }

    // Every cell of the Summary and the Residual of every example: a cell taken as a
    // figure prints that figure's explanation, rounded as shown; each report offers its
    // headline figures.
    void everyCellTakenAsAFigurePrintsItsExplanation() {
        // A scheme may bring its own currency; the next tests keep theirs.
        const quentiva::testing::TFormatSettingsScope keep(CurrentFormatSettings());
        for (const char* example : {"TestData.qvd", "WorkedExample.qvd", "LeaseholdLetUnits.qvd"}) {
            TShell shell;
            shell.Load(std::string(QUENTIVA_EXAMPLES_DIR) + "/" + example);
            shell.Manager->SetUseDCF(true);
            TReportsEnvironment env = TReportsEnvironment::Desktop();
            THTMLViewerFrame frame(*shell.Manager, shell.Prompts, nullptr, env);
            frame.SetScheme(&shell.Scheme());
            // The figures are collected from an explained copy of the scheme and filtered to the
            // explainable ones. The source lambda returns a reference to that vector, so the
            // vector must outlive every FigureAtPosition call in this iteration.
            const auto copy = ExplainedCopy(shell.Scheme());
            const auto figures = ExplainableFigures(CollectAppraisalFigures(*copy));
            const TFigureSource source = [&figures]() -> const std::vector<TAppraisalFigure>& { return figures; };
            for (int report : {int(TdmdHTMLReporter::riResidual), int(TdmdHTMLReporter::riSummary)}) {
                frame.SelectReport(report);
                QTextDocument* document = frame.Viewer()->document();
                std::vector<QTextTable*> tables;
                Tables(document->rootFrame(), tables);
                std::set<std::string> keys;
                for (QTextTable* table : tables)
                    for (int r = 0; r < table->rows(); ++r)
                        for (int c = 0; c < table->columns(); ++c) {
                            const QTextTableCell cell = table->cellAt(r, c);
                            // Skips positions covered by a spanning cell, so each cell is examined
                            // once.
                            if (cell.row() != r || cell.column() != c) continue;
                            const auto figure = FigureAtPosition(*document, cell.firstCursorPosition().position(),
                                                                 report, shell.Scheme(), source);
                            if (!figure) continue;
                            const TFigureExplanation explanation = ExplainFigure(*copy, figures, figure->Key);
                            // Builds a figure carrying the explanation's own total and unit, so
                            // CellShowsFigure checks the printed cell against the explanation
                            // rather than the collected figure.
                            const TAppraisalFigure explained{figure->Key, "", explanation.Tree.Amount,
                                                             explanation.Tree.Unit};
                            QVERIFY2(CellShowsFigure(Text(cell), explained),
                                     (std::string(example) + ": " + figure->Key).c_str());
                            keys.insert(figure->Key);
                        }
                // keys is a set, so a count of 1 just means the headline was found somewhere in
                // this report.
                for (const char* headline : {"SiteValue", "ProfitAmount", "FinanceCosts", "NetValue"})
                    QVERIFY2(keys.count(headline) == 1, (std::string(example) + " lacks " + headline).c_str());
                // A unit's and a loan's figures too.
                QVERIFY2(std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k.rfind("units.", 0) == 0; }),
                         example);
                // Checks that at least one key names a loan, by its "loans." prefix.
                QVERIFY2(std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k.rfind("loans.", 0) == 0; }),
                         example);
            }
            QVERIFY(shell.Prompts.Errors.empty());
        }
    }

    void cellNumbersAreReadAsPrinted() {
        // The default scope gives the en_GB separators the first cases use.
        const quentiva::testing::TFormatSettingsScope uk;
        struct TCase {
            const char* Text;
            bool Number;
            double Value;
            int Decimals;
            bool Percent;
        };
        // Parentheses mean negative and "-" reads as zero. A percentage keeps its printed value,
        // 15 rather than 0.15, with its decimals counted. Text mixing words and digits, a sign
        // inside parentheses, and empty text are not numbers.
        const TCase cases[] = {
            {.Text = "1,190,041", .Number = true, .Value = 1190041, .Decimals = 0, .Percent = false},
            {.Text = "\xC2\xA3" "125.00", .Number = true, .Value = 125, .Decimals = 2, .Percent = false},
            {.Text = "(3,513)", .Number = true, .Value = -3513, .Decimals = 0, .Percent = false},
            {.Text = "-42", .Number = true, .Value = -42, .Decimals = 0, .Percent = false},
            {.Text = "15.000%", .Number = true, .Value = 15, .Decimals = 3, .Percent = true},
            {.Text = "-", .Number = true, .Value = 0, .Decimals = 0, .Percent = false},
            {.Text = "Month 15", .Number = false, .Value = 0, .Decimals = 0, .Percent = false},
            {.Text = "12 month(s)", .Number = false, .Value = 0, .Decimals = 0, .Percent = false},
            {.Text = "Jan/2024", .Number = false, .Value = 0, .Decimals = 0, .Percent = false},
            {.Text = "(-5)", .Number = false, .Value = 0, .Decimals = 0, .Percent = false},
            {.Text = "", .Number = false, .Value = 0, .Decimals = 0, .Percent = false},
        };
        for (const TCase& c : cases) {
            const auto n = ParseCellNumber(QString::fromUtf8(c.Text));
            QCOMPARE(n.has_value(), c.Number);
            if (!n) continue;
            QCOMPARE(n->Value, c.Value);
            QCOMPARE(n->Decimals, c.Decimals);
            QCOMPARE(n->Percent, c.Percent);
        }
        // Rounded as shown, either sign; a rate only as a percentage.
        const TAppraisalFigure finance{"FinanceCosts", "Finance costs", -1190040.906, TFigureUnit::fuMoney};
        const TAppraisalFigure profitOnCost{"ProfitPercentage", "Profit on cost", 0.15, TFigureUnit::fuFraction};
        QVERIFY(CellShowsFigure("1,190,041", finance));
        QVERIFY(!CellShowsFigure("1,190,040", finance));
        QVERIFY(CellShowsFigure("1,190,040.91", finance));
        QVERIFY(!CellShowsFigure("1,190,040.90", finance));
        QVERIFY(CellShowsFigure("15.000%", profitOnCost));
        QVERIFY(!CellShowsFigure("0.150", profitOnCost));
        QVERIFY(!CellShowsFigure("15.100%", profitOnCost));
        QVERIFY(!CellShowsFigure("1,190,041%", finance));
        {
            // The separators are the settings' own.
            const quentiva::testing::TFormatSettingsScope comma(quentiva::testing::CommaFormatSettings());
            const auto n = ParseCellNumber(QStringLiteral("1.190.040,91"));
            QVERIFY(n.has_value());
            QCOMPARE(n->Value, 1190040.91);
            QCOMPARE(n->Decimals, 2);
            QVERIFY(CellShowsFigure("1.190.041", finance));
            QVERIFY(!CellShowsFigure("1,190,041", finance));
        }
    }
};

QUENTIVA_GUI_TEST_MAIN(ReportCellExplainTest)
#include "ReportCellExplain_test.moc"
