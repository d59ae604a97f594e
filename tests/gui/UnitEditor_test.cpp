// The unit editor over a real application manager: what it shows, what it stores
// (all or nothing), the sales grid's calculated fields, and the keyboard rules.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <functional>
#include <string>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "components/QuenCostGroupManager.h"
#include "finance/QuenLoanManager.h"
#include <QStackedWidget>
#include "gui/editors/UnitSalesModel.h"
#include "gui/editors/frQuenUnit.h"
#include "gui/editors/frQuenCostGroup.h"
#include "gui/editors/frQuenLoan.h"
#include "foundation/FormatSettings.h"
#include "scheme/QuenScheme.h"
#include "storage/SchemeText.h"

using namespace quentiva;
using namespace quentiva::gui;

namespace {

// The examples folder comes from the build as a macro, so the tests read the example files in
// place, and each fixture path is this folder joined to a file name with "/".
const std::string Examples = QUENTIVA_EXAMPLES_DIR;
using testing::Leave;
using testing::TShell;
using testing::Type;

// Joins the lines the scheme would save, each ended by a newline, so whole-scheme comparisons can
// be done with one string compare. A scheme with no lines gives an empty string.
std::string SchemeText(const TQuenScheme& scheme) {
    std::string text;
    for (const auto& line : scheme.SaveToLines()) text += line + "\n";
    return text;
}

// The shell with an example loaded (TestData unless named) and a unit editor showing
// one of its units (the first unless named).
struct TUnitFixture {
    // Shell must stay declared above Frame, because members are built in declaration order and
    // Frame's constructor takes the shell's manager and prompts.
    TShell Shell;
    TQuenUnitFrame Frame;
    int UnitIndex;
    explicit TUnitFixture(const std::string& example = "TestData.qvd", int unit = 0)
            : Frame(*Shell.Manager, Shell.Prompts), UnitIndex(unit) {
        Shell.Load(Examples + "/" + example);
        Frame.resize(900, 420);
        Frame.show();
        // The unit is shown only after Load, since Unit() looks it up in the scheme the load has
        // just filled.
        Frame.SetQuenUnit(&Unit());
    }
    // Looks the unit up by index on every call, so each call reads whatever scheme the shell holds
    // at that moment.
    TQuenUnit& Unit() { return Shell.Scheme().UnitManager().GetUnit(UnitIndex); }
    // Edits one grid cell through the model, as a delegate would. A failing QVERIFY here returns
    // only from this helper; the failure is still recorded against the test.
    void Post(int row, TSaleField field, const QVariant& value) {
        TUnitSalesModel& model = *Frame.SalesModel();
        QVERIFY(model.setData(model.index(row, model.ColumnOf(field)), value, Qt::EditRole));
        // Lets anything the edit queued, such as the store, run before the caller checks the unit.
        QCoreApplication::processEvents();
    }
};

}  // namespace

class UnitEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init before each test, so every case parses and formats with UK settings. That
    // is why "12,000" below reads as twelve thousand.
    void init() { SetCurrentFormatSettings(UKFormatSettings()); }

    void residentialClearsCapitalisedAndRelabels() {
        TUnitFixture f;
        QVERIFY(f.Unit().CapitalisedValuation());
        f.Frame.cbType->setEditText("Residential");
        // setEditText alone does not finish the edit; the emitted editingFinished is what makes
        // the frame store the type.
        Q_EMIT f.Frame.cbType->lineEdit()->editingFinished();
        QVERIFY(!f.Unit().CapitalisedValuation());
        QCOMPARE(f.Unit().UnitType(), std::string("Residential"));
        QVERIFY(!f.Frame.cbCapitalised->isChecked());
        TUnitSalesModel& model = *f.Frame.SalesModel();
        // The rate and total columns are relabelled for a residential unit, and the yield edit is
        // disabled.
        QCOMPARE(model.headerData(model.ColumnOf(TSaleField::ERVpsf), Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Value"));
        QCOMPARE(model.headerData(model.ColumnOf(TSaleField::TotalERV), Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Total Value"));
        QVERIFY(!f.Frame.edYield->isEnabled());
    }

    void rentWarningNeedsAGapBetweenBuildAndSale() {
        struct {
            int SaleStart;
            bool Warned;
        } const cases[] = {{.SaleStart = 11, .Warned = true}, {.SaleStart = 12, .Warned = false}};
        for (const auto& c : cases) {
            TUnitFixture f;
            f.Unit().SetBuildMonthStart(1);
            f.Unit().SetBuildDurationMonths(10);
            f.Frame.ShowUnit();
            f.Frame.cbVoidAfterBuild->click();  // the sale start no longer tracks the build
            f.Frame.cbLetPriorToSale->click();
            f.Frame.spSalesStart->setValue(c.SaleStart);
            QCOMPARE(f.Unit().BuildMonthEnd(), 10);
            QCOMPARE(f.Unit().SalesStartMonth(), c.SaleStart);
            // isVisibleTo asks whether the label would be visible inside the frame, which does not
            // depend on how the top-level window is mapped.
            QCOMPARE(f.Frame.lbRentWarning->isVisibleTo(&f.Frame), c.Warned);
        }
    }

    void theLastSaleRowIsNeverDeleted() {
        TUnitFixture f;
        QCOMPARE(f.Unit().UnitSalesManager().NumberOfSales(), 1);
        // With one sale row, Delete leaves both the grid and the unit at one sale.
        f.Frame.btnDelete->click();
        QCOMPARE(f.Frame.SalesModel()->rowCount(), 1);
        QCOMPARE(f.Unit().UnitSalesManager().NumberOfSales(), 1);
        f.Frame.btnAdd->click();
        // The added row is given a description through the grid, after which the unit holds two
        // sales.
        f.Post(1, TSaleField::Description, "Second");
        QCOMPARE(f.Unit().UnitSalesManager().NumberOfSales(), 2);
        // Row 0 is made current so Delete removes it, and the surviving sale must be the one
        // posted as "Second".
        f.Frame.grSales->setCurrentIndex(f.Frame.SalesModel()->index(0, 0));
        f.Frame.btnDelete->click();
        QCOMPARE(f.Unit().UnitSalesManager().NumberOfSales(), 1);
        QCOMPARE(f.Unit().UnitSalesManager().GetUnitSale(0).Description(), std::string("Second"));
    }

    void netAreaOfASingleRowFollowsOnlyThatRow() {
        TUnitFixture f;
        // The click switches ratio tracking off, which the next check confirms, so the net area
        // becomes editable.
        f.Frame.cbTrackRatio->click();
        QVERIFY(!f.Unit().UseGrossToNetRatio());
        Type(f.Frame.edNetArea, "21000");
        QCOMPARE(f.Unit().NetArea(), 21000.0);
        // With a single row, the row's area takes the new net area of 21,000.
        QCOMPARE(f.Unit().UnitSalesManager().GetUnitSale(0).SquareArea(), 21000.0);
        // With two rows the rows keep their areas.
        f.Frame.btnAdd->click();
        f.Post(1, TSaleField::TotalArea, "500");
        // With two rows, a new net area of 30,000 leaves the rows at 21,000 and 500.
        Type(f.Frame.edNetArea, "30000");
        QCOMPARE(f.Unit().UnitSalesManager().GetUnitSale(0).SquareArea(), 21000.0);
        QCOMPARE(f.Unit().UnitSalesManager().GetUnitSale(1).SquareArea(), 500.0);
    }

    void aTypedTotalSetsTheRateBehindIt() {
        TUnitFixture f;
        f.Frame.cbYP->setCurrentIndex(2);
        // setCurrentIndex alone does not emit activated, and the frame stores the basis only on
        // that signal.
        Q_EMIT f.Frame.cbYP->activated(2);
        QCOMPARE(f.Unit().ValuationBasis(), dtMonthlyInAdvance);
        f.Post(0, TSaleField::TotalArea, "100");
        f.Post(0, TSaleField::TotalERV, "12,000");
        // 12,000 over an area of 100 is 120 per unit of area; the expected rate of 10 is a twelfth
        // of that under the monthly basis chosen at index 2.
        QCOMPARE(f.Unit().UnitSalesManager().GetUnitSale(0).Rate(), 10.0);
        QCOMPARE(f.Unit().UnitSalesManager().GetUnitSale(0).TotalERV(), 12000.0);
    }

    void aBadCellRefusesTheWholeStore() {
        TUnitFixture f;
        f.Frame.btnAdd->click();
        f.Post(1, TSaleField::TotalArea, "200");
        f.Frame.btnAdd->click();
        f.Post(2, TSaleField::TotalArea, "300");
        QCOMPARE(f.Unit().UnitSalesManager().NumberOfSales(), 3);
        // The text is taken after the three rows are stored, so any change from the bad post would
        // show up as a difference.
        const std::string before = SchemeText(f.Shell.Scheme());
        f.Shell.Prompts.Errors.clear();
        // "twelve" does not parse as a number, so the whole store is refused rather than the other
        // cells being written.
        f.Post(1, TSaleField::ERVpsf, "twelve");
        QCOMPARE(SchemeText(f.Shell.Scheme()), before);
        QCOMPARE(f.Shell.Prompts.Errors.size(), std::size_t(1));
        // Row index 1 is reported as "Sale row 2", so the message counts rows from one.
        QVERIFY(f.Shell.Prompts.Errors[0].starts_with("This is the error: Sale row 2"));
        // The rows show the model's values again.
        const TUnitSalesModel& model = *f.Frame.SalesModel();
        QCOMPARE(model.Rows().size(), std::size_t(3));
        // After the refusal the model holds no bad cell and still has all three rows.
        QVERIFY(!model.FirstBadCell());
        // A value a setter refuses (after others were written) changes nothing either.
        Type(f.Frame.edRentFree, "5000000000");
        QCOMPARE(SchemeText(f.Shell.Scheme()), before);
        QCOMPARE(f.Shell.Prompts.Errors.size(), std::size_t(2));
    }

    void refusedStoresLeaveTheFileTextIdentical() {
        // Each store writes fields, some with side effects on the sale line or the sale
        // start, before the rent-free period of five billion months is refused.
        struct TCase {
            const char* Name;
            std::function<void(TUnitFixture&)> Setup;  // stored before the text is taken
            std::function<void(TUnitFixture&)> Typed;  // pending when the store runs
        };
        // In each case, some writes made before the refused value have side effects, so an
        // all-or-nothing store has to undo them as well.
        const TCase cases[] = {
            {.Name = "a name and a net area that the single sale line follows",
             .Setup = [](TUnitFixture& f) { f.Frame.cbTrackRatio->click(); },
             .Typed =
                 [](TUnitFixture& f) {
                     f.Frame.edName->setText("Renamed");
                     f.Frame.edNetArea->setText("21000");
                 }},
            {.Name = "a gross area that the tracked net area and the sale line follow",
             .Setup = [](TUnitFixture&) {},
             .Typed = [](TUnitFixture& f) { f.Frame.edGrossArea->setText("40000"); }},
            {.Name = "a build start that the tracked sale start follows, and a sale row not yet posted",
             .Setup = [](TUnitFixture&) {},
             .Typed =
                 [](TUnitFixture& f) {
                     // Blocking the spin box's signals keeps the new build start pending, so it is
                     // written only by the store that the rent-free value then fails.
                     QSignalBlocker quiet(f.Frame.spBuildStart);
                     f.Frame.spBuildStart->setValue(f.Unit().BuildMonthStart() + 3);
                     TUnitSalesModel& model = *f.Frame.SalesModel();
                     // Blocked model signals leave the edited description unposted, so it too
                     // rides on the failing store.
                     QSignalBlocker unposted(model);
                     model.setData(model.index(0, model.ColumnOf(TSaleField::Description)), "Edited", Qt::EditRole);
                 }},
        };
        for (const TCase& c : cases) {
            TUnitFixture f;
            c.Setup(f);
            const std::string before = SchemeText(f.Shell.Scheme());
            const QString name = f.Frame.edName->text();
            f.Shell.Prompts.Errors.clear();
            c.Typed(f);
            Type(f.Frame.edRentFree, "5000000000");
            // QVERIFY2 with the case name reports which case broke the all-or-nothing rule.
            QVERIFY2(SchemeText(f.Shell.Scheme()) == before, c.Name);
            QCOMPARE(f.Shell.Prompts.Errors.size(), std::size_t(1));
            QVERIFY2(f.Shell.Prompts.Errors[0].starts_with("This is the error: "), c.Name);
            // The same unit, shown as it is again.
            QCOMPARE(f.Frame.QuenUnit(), &f.Unit());
            QCOMPARE(f.Frame.edName->text(), name);
            // The first row shows its stored description "Sale" again, not the unposted "Edited".
            QCOMPARE(f.Frame.SalesModel()->Rows()[0].Description, QString("Sale"));
        }
    }

    void areaEditsMoveTheSaleLineByTheUnitsOwnRule() {
        // Figures from the example files: TestData's and LeaseholdLetUnits' capitalised units
        // track ratios of 0.8 and 0.75 (30,000 -> 24,000 and 10,000 -> 7,500); WorkedExample's
        // unit, not capitalised, has a net area of 100 without a ratio. A single sale line
        // takes every new net area; a gross area without a ratio moves neither.
        using Edit = TZEBrzEdit* TQuenUnitFrame::*;
        struct TCase {
            const char* File;
            int Unit;
            Edit Field;
            const char* Typed;
            double Net;
            double LineArea;
            std::function<void(TQuenUnit&)> SameByTheUnit;  // the setter the store runs
        };
        // Worked figures: gross 40,000 at 0.8 gives 32,000; ratio 60% on a gross of 10,000 gives
        // 6,000; 25,000 at 0.8 gives 20,000; 12,000 at 0.75 gives 9,000. WorkedExample's net of
        // 120 is taken directly, and its gross of 150 leaves the net at 100.
        const TCase cases[] = {
            {"TestData.qvd", 0, &TQuenUnitFrame::edGrossArea, "40000", 32000, 32000,
             [](TQuenUnit& u) { u.SetGrossArea(40000); }},
            {"TestData.qvd", 1, &TQuenUnitFrame::edRatio, "60%", 6000, 6000,
             [](TQuenUnit& u) { u.SetGrossToNetRatio(0.6); }},
            {"LeaseholdLetUnits.qvd", 0, &TQuenUnitFrame::edGrossArea, "25000", 20000, 20000,
             [](TQuenUnit& u) { u.SetGrossArea(25000); }},
            {"LeaseholdLetUnits.qvd", 1, &TQuenUnitFrame::edGrossArea, "12000", 9000, 9000,
             [](TQuenUnit& u) { u.SetGrossArea(12000); }},
            {"WorkedExample.qvd", 0, &TQuenUnitFrame::edNetArea, "120", 120, 120,
             [](TQuenUnit& u) { u.SetNetArea(120); }},
            {"WorkedExample.qvd", 0, &TQuenUnitFrame::edGrossArea, "150", 100, 100,
             [](TQuenUnit& u) { u.SetGrossArea(150); }},
        };
        for (const TCase& c : cases) {
            const QString where = QString("%1 unit %2 typed %3").arg(c.File).arg(c.Unit).arg(c.Typed);
            TUnitFixture f(c.File, c.Unit);
            f.Shell.Prompts.Errors.clear();
            Type(f.Frame.*c.Field, c.Typed);
            const TQuenUnitSalesManager& lines = f.Unit().UnitSalesManager();
            // No prompt error may appear, because each typed value is valid.
            QVERIFY2(f.Shell.Prompts.Errors.empty(), qPrintable(where));
            QVERIFY2(f.Unit().NetArea() == c.Net, qPrintable(where));
            QVERIFY2(lines.NumberOfSales() == 1 && lines.GetUnitSale(0).SquareArea() == c.LineArea, qPrintable(where));
            QVERIFY2(f.Frame.SalesModel()->Rows()[0].TotalArea == c.LineArea, qPrintable(where));
            // The unit's own setter on a fresh copy of the file gives the same unit.
            TQuenScheme fresh;
            fresh.LoadFromLines(ReadLinesFromFile(Examples + "/" + c.File));
            TQuenUnit& same = fresh.UnitManager().GetUnit(c.Unit);
            c.SameByTheUnit(same);
            // Equal results show that the editor moves the net area and the sale line by the
            // unit's own rule rather than by its own arithmetic.
            QVERIFY2(same.NetArea() == f.Unit().NetArea(), qPrintable(where));
            QVERIFY2(same.UnitSalesManager().GetUnitSale(0).SquareArea() == lines.GetUnitSale(0).SquareArea(),
                     qPrintable(where));
        }
    }

    void untouchedFieldsKeepTheirExactValues() {
        TUnitFixture f;
        // These values are set straight on the unit and then shown. Renaming must not write the
        // displayed, possibly rounded, text back into them.
        f.Unit().SetGrossArea(1234.4);
        f.Unit().SetValuationYield(0.06125);
        f.Unit().SetPurchasersCostsForValuation(0.068012345);
        f.Frame.ShowUnit();
        f.Frame.edName->setText("Renamed");
        // Only the name edit is finished, so only the name store runs.
        Q_EMIT f.Frame.edName->editingFinished();
        QCOMPARE(f.Unit().UnitNameDev(), std::string("Renamed"));
        QCOMPARE(f.Unit().GrossArea(), 1234.4);
        QCOMPARE(f.Unit().ValuationYield(), 0.06125);
        QCOMPARE(f.Unit().PurchasersCostsForValuation(), 0.068012345);
    }

    void longDescriptionsAndNamesSurviveARoundTrip() {
        TUnitFixture f;
        // Both strings are long: 300 characters for the description and 283 for the name, which
        // ends in "end" so a cut-off tail would show.
        const QString description(300, QChar('d'));
        const QString name = QString(280, QChar('n')) + "end";
        f.Post(0, TSaleField::Description, description);
        f.Frame.edName->setText(name);
        Q_EMIT f.Frame.edName->editingFinished();
        // The file is written under the directory named by the QUENTIVA_HOME environment variable.
        const std::string file = std::string(qgetenv("QUENTIVA_HOME").constData()) + "/long.qvd";
        f.Shell.Scheme().SaveToFile(file);
        TQuenScheme reloaded;
        // The reloaded scheme is compared with the strings as typed, not with the editor's state.
        reloaded.LoadFromFile(file);
        QCOMPARE(reloaded.UnitManager().GetUnit(0).UnitNameDev(), name.toStdString());
        QCOMPARE(reloaded.UnitManager().GetUnit(0).UnitSalesManager().GetUnitSale(0).Description(),
                 description.toStdString());
    }

    void perUnitAreasWithoutARatioLeaveTheGrossArea() {
        TUnitFixture f;
        // A ratio of 0 means the unit has no ratio, so the net area has no gross figure to come
        // from.
        f.Unit().SetGrossToNetRatio(0);
        f.Frame.ShowUnit();
        // SetView(true) is called before the per-unit columns are posted.
        f.Frame.SetView(true);
        const double gross = f.Unit().GrossArea();
        f.Post(0, TSaleField::Units, "4");
        f.Post(0, TSaleField::AreaPerUnit, "250");
        // 4 units of 250 give a row area of 1,000.
        QCOMPARE(f.Unit().UnitSalesManager().GetUnitSale(0).SquareArea(), 1000.0);
        // Without a ratio, deriving a gross from the net could divide by zero. The gross must stay
        // finite and unchanged.
        QVERIFY(std::isfinite(f.Unit().GrossArea()));
        QCOMPARE(f.Unit().GrossArea(), gross);
    }

    void perUnitAreasGiveTheGrossAreaByTheUnitsRatio() {
        // The ratio-tracking units of the examples (ratios 0.8 and 0.75 from the files):
        // 4 units of 250 make a net area of 1,000, and the gross area shown is that over
        // the ratio, the figures the editor has always shown. Read as the grid posts the
        // row, before the store that follows it.
        struct TCase {
            const char* File;
            int Unit;
            double Gross;
        };
        // 1,000 over 0.8 is 1,250; 1,000 over 0.75 is about 1,333.33.
        const TCase cases[] = {{"TestData.qvd", 0, 1250},
                               {"TestData.qvd", 1, 1000 / 0.75},
                               {"LeaseholdLetUnits.qvd", 0, 1250},
                               {"LeaseholdLetUnits.qvd", 1, 1000 / 0.75}};
        for (const TCase& c : cases) {
            const QString where = QString("%1 unit %2").arg(c.File).arg(c.Unit);
            TUnitFixture f(c.File, c.Unit);
            QVERIFY2(f.Frame.cbTrackRatio->isChecked(), qPrintable(where));
            f.Frame.SetView(true);
            TUnitSalesModel& model = *f.Frame.SalesModel();
            // setData is called directly with no event processing, so the edits are read as the
            // grid posts the row, before the store that follows it.
            QVERIFY(model.setData(model.index(0, model.ColumnOf(TSaleField::Units)), "4", Qt::EditRole));
            QVERIFY(model.setData(model.index(0, model.ColumnOf(TSaleField::AreaPerUnit)), "250", Qt::EditRole));
            QVERIFY2(f.Frame.edNetArea->Value() == 1000, qPrintable(where));
            QVERIFY2(f.Frame.edGrossArea->Value() == c.Gross, qPrintable(where));
            // The shown gross must equal the unit's own conversion of 1,000 at its ratio, which is
            // read through the returned value.
            QVERIFY2(f.Frame.edGrossArea->Value() == *TQuenUnit::GrossAreaForNetArea(1000, f.Unit().GrossToNetRatio()),
                     qPrintable(where));
            // The deferred store then runs and must raise no prompt error.
            QCoreApplication::processEvents();
            QVERIFY2(f.Shell.Prompts.Errors.empty(), qPrintable(where));
        }
    }

    void keyboardTabEscapeAndEnter() {
        TUnitFixture f;
        // The unit tracks a ratio, so the net area edit is skipped in the tab order below.
        QVERIFY(f.Unit().UseGrossToNetRatio());  // the net area is read-only and skipped
        f.Frame.edName->setFocus();
        // The frame is made the active window so key clicks move the focus.
        QApplication::setActiveWindow(&f.Frame);
        std::vector<QWidget*> visited;
        // Records the focused widget before each of 14 Tab presses, giving the 14 stops that are
        // compared below.
        for (int i = 0; i < 14; ++i) {
            visited.push_back(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        const std::vector<QWidget*> expected = {f.Frame.edName, f.Frame.cbType, f.Frame.cbCapitalised,
                                                f.Frame.edGrossArea, f.Frame.edBuildRate, f.Frame.edTotal,
                                                f.Frame.spBuildStart, f.Frame.spBuildDuration, f.Frame.cbSCurve,
                                                f.Frame.cbVoidAfterBuild, f.Frame.spLag, f.Frame.spSalesDuration,
                                                f.Frame.btnAdd, f.Frame.btnDelete};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QWidget* w = visited[i];
            // A spin box or combo box takes the focus through its inner line edit.
            while (w != nullptr && w != expected[i] && w->parentWidget() != &f.Frame) w = w->parentWidget();
            QVERIFY2(w == expected[i], qPrintable(QString("stop %1: %2").arg(i).arg(visited[i]->objectName())));
        }

        const double rate = f.Unit().BuildRate();
        f.Frame.edBuildRate->setFocus();
        f.Frame.edBuildRate->setText("999");
        // Escape discards the typed "999": the rate keeps its stored value and the edit is left
        // untouched.
        QTest::keyClick(f.Frame.edBuildRate, Qt::Key_Escape);
        QCOMPARE(f.Unit().BuildRate(), rate);
        QVERIFY(f.Frame.edBuildRate->IsUntouched());
        f.Frame.edBuildRate->setText("150");
        // Return stores 150, and the edit then selects its formatted text, in the UK settings set
        // by init.
        QTest::keyClick(f.Frame.edBuildRate, Qt::Key_Return);
        QCOMPARE(f.Unit().BuildRate(), 150.0);
        QCOMPARE(f.Frame.edBuildRate->selectedText(), QString::fromUtf8("\u00A3150.00"));
    }

    // The unit is selected through the shell, as a user would pick it in the tree.
    void storingAnUntouchedUnitChangesNothing() {
        // TestData's office keeps a sale start of 15 that tracking would recompute.
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        const std::string before = SchemeText(shell.Scheme());
        TQuenUnit& office = shell.Scheme().UnitManager().GetUnit(0);
        shell.Select(&office);
        QCOMPARE(shell.Window->ItemDetails()->currentWidget(), shell.Window->UnitFrame());
        QCOMPARE(shell.Window->UnitFrame()->QuenUnit(), &office);
        // Leaving the unit for a cost group stores the unit. With nothing edited, that store must
        // not recompute anything, such as the kept sale start.
        shell.Select(shell.Scheme().CostGroupManager().GetCostGroup(0));  // the unit is stored on leaving
        QCOMPARE(shell.Window->ItemDetails()->currentWidget(), shell.Window->CostGroupFrame());
        shell.Select(shell.Scheme().LoanManager().GetLoan(0));
        QCOMPARE(shell.Window->ItemDetails()->currentWidget(), shell.Window->LoanFrame());
        // The text taken before the selections must be unchanged after visiting all three frames.
        QCOMPARE(SchemeText(shell.Scheme()), before);
    }

    void inTheGridEnterPostsAndEscapeCancels() {
        TUnitFixture f;
        QApplication::setActiveWindow(&f.Frame);
        const QModelIndex cell = f.Frame.SalesModel()->index(0, f.Frame.SalesModel()->ColumnOf(TSaleField::Description));
        auto typeInCell = [&](const QString& text, Qt::Key key) {
            f.Frame.grSales->setFocus();
            f.Frame.grSales->setCurrentIndex(cell);
            f.Frame.grSales->edit(cell);
            // indexWidget may return no editor for a delegate editor, so the grid's own line-edit
            // child is the fallback.
            auto* editor = qobject_cast<QLineEdit*>(f.Frame.grSales->indexWidget(cell));
            if (editor == nullptr) editor = f.Frame.grSales->findChild<QLineEdit*>();
            QVERIFY(editor != nullptr);
            editor->setText(text);
            QTest::keyClick(editor, key);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();  // the delegate commits, then the panel stores
            // Deleting the closed editor at once means the next call cannot find the old one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
        };
        // Escape closes the editor without committing, so the sale keeps "Sale".
        typeInCell("Cancelled", Qt::Key_Escape);
        QCOMPARE(f.Unit().UnitSalesManager().GetUnitSale(0).Description(), std::string("Sale"));
        // Return commits the text through the delegate, and the panel then stores "Posted".
        typeInCell("Posted", Qt::Key_Return);
        QCOMPARE(f.Unit().UnitSalesManager().GetUnitSale(0).Description(), std::string("Posted"));
    }

    void setAllUnitsAsksAndAppliesTheSalePeriod() {
        TUnitFixture f;
        f.Frame.spSalesDuration->setValue(7);
        // The Yes answer is queued before the trigger, so the confirmation prompt is answered
        // without a dialog.
        f.Shell.Prompts.Script.QueueAnswer(TPromptAnswer::paYes);
        f.Frame.actSetAllUnits->trigger();
        // Every unit in the scheme, not only the one shown, must take the 7-month sale period.
        for (int i = 0; i < f.Shell.Scheme().UnitManager().NumberOfUnits(); ++i)
            QCOMPARE(f.Shell.Scheme().UnitManager().GetUnit(i).SalesDurationMonth(), 7);
    }
};

// The macro supplies main for this test object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QUENTIVA_GUI_TEST_MAIN(UnitEditorTest)
#include "UnitEditor_test.moc"
