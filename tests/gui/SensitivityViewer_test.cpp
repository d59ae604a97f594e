// The sensitivity viewer as the user meets it: runs on a worker behind a modal progress
// dialog whose Cancel stops them and leaves the scheme as it was, swapped axes giving
// the transposed table, the heat map's shades, and the printed panel as a PDF.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "GuiTestMain.h"
#include "ScriptedGuiPrompts.h"
#include "ShellFixture.h"
#include "components/QuenUnitManager.h"
#include "foundation/QuentivaError.h"
#include "reports/QuenDataTable.h"
#include "scheme/QuenScheme.h"
#include "sensitivity/SchemeHold.h"
#include "gui/sensitivity/SensitivityGridModel.h"
#include "gui/sensitivity/fmSensitivityViewer.h"
#include "storage/SchemeText.h"
#include "support/SchemeGenerator.h"

using namespace quentiva;
using namespace quentiva::gui;
using quentiva::testing::TScriptedGuiPrompts;

namespace {

// Returns the index of object in the scheme's list of sensitivity-enabled objects, which is the
// index SelectItem takes, or -1 when it is not listed. The match is by address, so object must be
// the scheme's own instance and not a copy.
int PositionOf(TQuenScheme& scheme, const IQuenSensitivity* object) {
    TSensitivityObjectList list;
    scheme.GetListOfAllObjectsSensitivityEnabled(list);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].Object == object) return static_cast<int>(i);
    return -1;
}

// Item 1: the first unit's build cost in 1% steps; item 2: every unit's sale values.
void ChooseBuildCostAgainstSales(TSensitivityViewerForm& form, TQuenScheme& scheme, double salesStep, int eitherSide) {
    // Index 0 is the first item and index 1 the second, which is only used after
    // SetIncludeSecondItem(true). With eitherSide n each item takes 2n + 1 values, so 20 gives the
    // 41 x 41 run below and 1 gives three values each way.
    form.SelectItem(0, PositionOf(scheme, &scheme.UnitManager().GetUnit(0)));
    form.SelectField(0, "Build cost");
    form.SetIncrement(0, 1);  // percent
    form.SetIncludeSecondItem(true);
    form.SelectItem(1, PositionOf(scheme, &scheme.UnitManager()));
    form.SelectField(1, "Sale values");
    form.SetIncrement(1, salesStep);
    form.SetResultsEitherSide(eitherSide);
}

// Owns a scheme and a shown viewer form over it. Members are destroyed in reverse order, so Form
// goes before Scheme, whose raw pointer it was given, and before Prompts, which it was handed at
// construction.
struct TViewer {
    TScriptedGuiPrompts Prompts;
    std::unique_ptr<TQuenScheme> Scheme;
    std::unique_ptr<TSensitivityViewerForm> Form;

    // The residual type is set and the scheme recalculated before the form is given it, so the
    // form starts from a calculated scheme. Without an argument it uses ReferenceScheme().
    explicit TViewer(TResidualType residual, std::unique_ptr<TQuenScheme> scheme = ReferenceScheme())
        : Scheme(std::move(scheme)) {
        Scheme->SetResidualType(residual);
        Scheme->UpdateCalculation();
        Form = std::make_unique<TSensitivityViewerForm>(nullptr, Prompts);
        Form->SetScheme(Scheme.get());
        Form->resize(900, 650);
        Form->show();
    }
    // Build cost in 1% steps against sale values in 1% steps.
    void ChooseUnitAgainstSales(int eitherSide) { ChooseBuildCostAgainstSales(*Form, *Scheme, 1, eitherSide); }
};

// Starts the program, waits up to 60 seconds and returns what it wrote to standard output, read as
// UTF-8. If the program is not found or does not finish, the result is whatever output was read,
// possibly empty, so the callers' contains() checks fail.
QString Run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class SensitivityViewerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cancelStopsTheRunAndLeavesTheSchemeAsItWas() {
        TViewer v(rtFromProfit);
        // 41 x 41 = 1681 combinations, enough for the run to still be going when Cancel is
        // pressed.
        v.ChooseUnitAgainstSales(20);  // 41 x 41
        QVERIFY(v.Form->BuildEnabled());
        const TLines before = v.Scheme->SaveToLines();

        // The user presses Cancel once the dialog shows a few combinations done.
        bool dialogWasModal = false;
        // BuildAnalysis blocks in the modal progress dialog's event loop, and this timer fires
        // inside that loop every 10 ms.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            // Skips ticks before the dialog is up, ticks before it shows three combinations done,
            // and ticks after it has been cancelled, so Cancel is clicked only once. The modality
            // is noted at that moment.
            if (!dialog || dialog->value() < 3 || dialog->wasCanceled()) return;
            dialogWasModal = dialog->windowModality() == Qt::ApplicationModal;
            for (auto* button : dialog->findChildren<QAbstractButton*>())
                if (button->text() == "Cancel") QTest::mouseClick(button, Qt::LeftButton);
        });
        poll.start();
        v.Form->BuildAnalysis();
        poll.stop();

        QVERIFY(dialogWasModal);
        // Passes if the runner reports the cancel or if it stopped short of all 1681 records; the
        // next check then demands the short count in any case.
        QVERIFY(v.Form->Runner().LastRun().Cancelled || v.Form->Runner().cdSensitivity.RecordCount() < 41 * 41);
        QVERIFY(v.Form->Runner().cdSensitivity.RecordCount() < 41 * 41);
        // A cancelled run leaves no rows in the table and does not count as a valid analysis.
        QCOMPARE(v.Form->GridModel().rowCount(), 0);
        QCOMPARE(v.Form->StatusText(), QString("Cancelled"));
        QVERIFY(!v.Form->ValidAnalysisCarriedOut());
        // Compares the saved text of the whole scheme, so any value the run varied and did not put
        // back fails here.
        QVERIFY(v.Scheme->SaveToLines() == before);
    }

    void completedRunsLeaveTheSchemeAndASwitchOfResultOnlyRelaysTheTable() {
        // Runs the same checks once under each residual type.
        for (TResidualType residual : {rtFromProfit, rtFromSiteValue}) {
            TViewer v(residual);
            v.ChooseUnitAgainstSales(1);
            const TLines before = v.Scheme->SaveToLines();
            v.Form->BuildAnalysis();
            QVERIFY2(v.Form->ValidAnalysisCarriedOut(), qPrintable(v.Form->StatusText()));
            // Three values per axis give 3 rows and 4 columns: one label column plus three result
            // columns.
            QCOMPARE(v.Form->GridModel().rowCount(), 3);
            QCOMPARE(v.Form->GridModel().columnCount(), 4);
            QVERIFY(v.Scheme->SaveToLines() == before);

            const int records = v.Form->Runner().cdSensitivity.RecordCount();
            const int builds = v.Form->DisplayBuildCount();
            // Changing the result type rebuilds the display from the stored records: the display
            // count goes up by exactly one and the record count is unchanged, so nothing was
            // recalculated.
            v.Form->SetResultType(srt_IRR);
            QCOMPARE(v.Form->DisplayBuildCount(), builds + 1);
            QCOMPARE(v.Form->Runner().cdSensitivity.RecordCount(), records);
            // Column 2 is a result column, and an IRR is shown as a percentage.
            QVERIFY(v.Form->GridModel().CellText(1, 2).endsWith('%'));
        }
    }

    void swapGivesTheTransposedTable() {
        TViewer v(rtFromSiteValue);
        v.ChooseUnitAgainstSales(3);
        v.Form->SetResultType(srt_ProfitAmount);
        v.Form->BuildAnalysis();
        QVERIFY(v.Form->ValidAnalysisCarriedOut());
        const QString across = v.Form->AxisTextX(), down = v.Form->AxisTextY();
        const TSensitivityGridModel& m = v.Form->GridModel();
        // eitherSide 3 gives 7 values each way: 7 rows, and 8 columns counting the label column.
        // Result(r, c) indexes results only, as the 7 x 7 copy shows.
        QCOMPARE(m.rowCount(), 7);
        QCOMPARE(m.columnCount(), 8);
        std::vector<std::vector<double>> old(7, std::vector<double>(7));
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) old[r][c] = m.Result(r, c).value();

        // m is a reference to the form's own model, so after SwapAxis it shows the transpose: the
        // axis texts are exchanged and the new (r, c) equals the old (c, r).
        v.Form->SwapAxis();
        QVERIFY(v.Form->ValidAnalysisCarriedOut());
        QCOMPARE(v.Form->AxisTextX(), down);
        QCOMPARE(v.Form->AxisTextY(), across);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) QCOMPARE(m.Result(r, c).value(), old[c][r]);
    }

    void aSevenByFiveTableTurnsRoundIntoAFiveBySeven() {
        // The result table of a run with seven values across and five down, made by hand:
        // cell (row r, column c) holds 1000 r + 10 c + 0.25; one combination failed.
        TQuenDataTable table("display");
        // The layout the model reads: column 0 an ID, column 1 the row's label, then one float
        // field per value across, whose display label is that column's header.
        table.AddField("ID", TQuenFieldType::ftString, 15);
        table.AddField("Value", TQuenFieldType::ftString);
        for (int c = 0; c < 7; ++c) {
            TQuenField& f = table.AddField("Field" + std::to_string(c), TQuenFieldType::ftFloat);
            f.SetDisplayLabel("A" + std::to_string(c));
            f.SetDisplayFormat("###,##0.00");
        }
        table.CreateDataSet();
        for (int r = 0; r < 5; ++r) {
            table.Append();
            table.FieldByName("ID").SetAsString(std::to_string(r + 1));
            table.FieldByName("Value").SetAsString("B" + std::to_string(r));
            for (int c = 0; c < 7; ++c)
                if (!(r == 1 && c == 4)) table.Fields(c + 2).SetAsFloat(1000 * r + 10 * c + 0.25);
            table.Post();
        }
        TSensitivityGridModel m;
        // Passes 3 and 2 as the base position; the checks below find the white base cell at result
        // row 2, result column 3. The callback builds each failed cell's reason from its row and
        // column, so (1, 4) reads "failed at 1,4".
        m.Fill(table, 3, 2, [](int row, int column) { return "failed at " + std::to_string(row) + "," + std::to_string(column); });
        m.SetAxisTexts("Item A - Build cost", "Item B - Sale values");
        QCOMPARE(m.rowCount(), 5);
        QCOMPARE(m.columnCount(), 8);
        struct TCell {
            std::optional<double> Result;
            QString Text, Tip;
            QColor Colour;
        };
        // CellText, CellTip and CellColour count the label column as column 0, so result column c
        // is read at c + 1. Result takes c directly.
        std::vector<std::vector<TCell>> old(5, std::vector<TCell>(7));
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 7; ++c)
                old[r][c] = {.Result = m.Result(r, c),
                             .Text = m.CellText(r, c + 1),
                             .Tip = m.CellTip(r, c + 1),
                             .Colour = m.CellColour(r, c + 1)};
        // The tip is the callback's reason behind a fixed prefix.
        QCOMPARE(old[1][4].Tip, QString("Could not be calculated: failed at 1,4"));
        QCOMPARE(old[2][3].Colour, QColor(Qt::white));  // the base cell

        // Transposing turns 5 rows of 7 results into 7 rows of 5, so columnCount is 6 with the
        // label column. The old row labels become the headers and the old headers become the row
        // labels. Every cell keeps its value, text, tip and colour at its mirrored place.
        m.Transpose();
        QCOMPARE(m.rowCount(), 7);
        QCOMPARE(m.columnCount(), 6);
        QCOMPARE(m.AcrossText(), QString("Item B - Sale values"));
        QCOMPARE(m.DownText(), QString("Item A - Build cost"));
        for (int j = 0; j < 5; ++j) QCOMPARE(m.HeaderText(j + 1), "B" + QString::number(j));
        for (int i = 0; i < 7; ++i) QCOMPARE(m.CellText(i, 0), "A" + QString::number(i));
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 5; ++j) {
                const TCell& was = old[j][i];
                QCOMPARE(m.Result(i, j), was.Result);
                QCOMPARE(m.CellText(i, j + 1), was.Text);
                QCOMPARE(m.CellTip(i, j + 1), was.Tip);
                QCOMPARE(m.CellColour(i, j + 1), was.Colour);
            }
        // The failed cell, old (1, 4), is now at (4, 1) and still has no result.
        QCOMPARE(m.Result(4, 1), std::optional<double>());
        // Old row 4, column 6 gives 1000 * 4 + 10 * 6 + 0.25 = 4060.25, now found at (6, 4).
        QCOMPARE(m.Result(6, 4).value(), 4060.25);

        // Turned back, it is the table it was.
        m.Transpose();
        // A second Transpose restores the shape, the texts and every result.
        QCOMPARE(m.rowCount(), 5);
        QCOMPARE(m.columnCount(), 8);
        QCOMPARE(m.AcrossText(), QString("Item A - Build cost"));
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 7; ++c) QCOMPARE(m.Result(r, c), old[r][c].Result);
    }

    void aSwapCalculatesAnewOnlyWhenTheSettingsOrTheSchemeChanged() {
        quentiva::testing::TShell shell;
        // Uses the viewer inside the main window, so the scheme is edited through the application
        // manager and UpdateAndBroadcast reaches the viewer.
        shell.Load(QUENTIVA_EXAMPLES_DIR "/TestData.qvd");
        auto* viewer = shell.Window->findChild<TSensitivityViewerForm*>();
        QVERIFY(viewer);
        viewer->show();
        TQuenScheme& scheme = shell.Scheme();
        // Steps of 1% and 2% with two values either side give a 5 x 5 table.
        ChooseBuildCostAgainstSales(*viewer, scheme, 2, 2);
        viewer->SetResultType(srt_ProfitAmount);
        bool ran = false;
        // The hook is called as a run calculates, so ran tells whether a swap calculated anew or
        // only turned the table round.
        viewer->SetProgressHook([&](int, int) { ran = true; });
        viewer->BuildAnalysis();
        QVERIFY2(viewer->ValidAnalysisCarriedOut(), qPrintable(viewer->StatusText()));
        const TSensitivityGridModel& m = viewer->GridModel();
        // The first build cost header and the first sale values row label, kept to follow where
        // each axis ends up.
        const QString buildCost1 = m.HeaderText(1), sale1 = m.CellText(0, 0);

        // Nothing changed: turned round, not calculated.
        ran = false;
        // With nothing changed, the swap only transposes: the first build cost value moves from
        // the header to the first row label.
        viewer->SwapAxis();
        QVERIFY(!ran);
        QCOMPARE(m.CellText(0, 0), buildCost1);
        std::vector<std::vector<double>> turned(5, std::vector<double>(5));
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) turned[r][c] = m.Result(r, c).value();
        // Calculating the swapped run gives exactly the table turned round.
        viewer->SwapAxis();
        // Swapping back still calculates nothing.
        QVERIFY(!ran);
        // A broadcast, even without an edit, makes the next swap calculate. That calculated,
        // swapped run must match the transposed table value for value.
        shell.Manager->UpdateAndBroadcast();
        viewer->SwapAxis();
        QVERIFY(ran);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) QCOMPARE(m.Result(r, c).value(), turned[r][c]);
        QCOMPARE(m.CellText(0, 0), buildCost1);
        ran = false;
        // A switch of result type keeps it turned round.
        viewer->SetResultType(srt_IRR);
        // Changing the result type redraws without calculating and keeps the swapped orientation.
        QVERIFY(!ran);
        QCOMPARE(m.CellText(0, 0), buildCost1);
        QVERIFY(m.CellText(0, 1).endsWith('%'));
        viewer->SetResultType(srt_ProfitAmount);

        // Another step for the item now across: calculated with it.
        viewer->SetIncrement(0, 4);
        // Item 0 is the item across at this point, which after the swaps is the sale values. This
        // swap calculates: the build cost header is as it was, and the sale values labels differ
        // from the first run, so the new step was used.
        viewer->SwapAxis();
        QVERIFY(ran);
        QVERIFY2(viewer->ValidAnalysisCarriedOut(), qPrintable(viewer->StatusText()));
        QCOMPARE(m.HeaderText(1), buildCost1);
        QVERIFY(m.CellText(0, 0) != sale1);

        // An edited scheme: calculated again, with the edit.
        const QString before = m.CellText(0, 1);
        // Doubling the first unit's build rate is a real edit. After the broadcast the next swap
        // calculates, and swapping back shows a changed result cell.
        scheme.UnitManager().GetUnit(0).SetBuildRate(scheme.UnitManager().GetUnit(0).BuildRate() * 2);
        shell.Manager->UpdateAndBroadcast();
        ran = false;
        viewer->SwapAxis();
        QVERIFY(ran);
        viewer->SwapAxis();
        QVERIFY(m.CellText(0, 1) != before);
        // The hook captures the local ran, so it is cleared before the test returns.
        viewer->SetProgressHook({});
    }

    void heatMapShadesKeepBlackTextReadable() {
        // Samples shades from -1 to 1 in steps of 0.05; the small margin above 1 keeps the last
        // step despite floating-point sums. Each shade, and the failed-cell colour, needs at least
        // 4.5:1 contrast with black.
        for (double f = -1; f <= 1.0001; f += 0.05) {
            const QColor c = HeatColour(f);
            QVERIFY2(ContrastRatio(c, Qt::black) >= 4.5, qPrintable(c.name()));
        }
        QVERIFY(ContrastRatio(FailedCellColour, Qt::black) >= 4.5);
        QCOMPARE(HeatColour(0), QColor(Qt::white));

        TViewer v(rtFromSiteValue);
        v.ChooseUnitAgainstSales(2);
        v.Form->SetResultType(srt_ProfitAmount);
        v.Form->BuildAnalysis();
        const TSensitivityGridModel& m = v.Form->GridModel();
        // Base cell in the middle: white. Higher sale values (lower rows) earn more: blue;
        // lower ones orange.
        QCOMPARE(m.CellColour(2, 3), QColor(Qt::white));
        // Rows run from the lowest sale values at the top to the highest at the bottom, as the
        // Result check shows. CellColour column 3 counts the label column, so it is result column
        // 2, the middle one.
        const QColor above = m.CellColour(4, 3), below = m.CellColour(0, 3);
        QVERIFY(m.Result(4, 2).value() > m.Result(2, 2).value());
        QVERIFY(above.blue() > above.red());
        QVERIFY(below.red() > below.blue());
        // With colouring off, a cell's colour is invalid, which leaves the view's default
        // background.
        v.Form->SetColourCells(false);
        QVERIFY(!m.CellColour(4, 3).isValid());
    }

    void eachFailedCellShowsItsOwnReason() {
        // A full example file instead of the reference scheme; the TViewer constructor still sets
        // the residual type and recalculates.
        auto example = std::make_unique<TQuenScheme>();
        example->LoadFromLines(ReadLinesFromFile(QUENTIVA_EXAMPLES_DIR "/TestData.qvd"));
        TViewer v(rtFromProfit, std::move(example));
        // Across: the office's build start month 0, 1, 2 (month 0 puts the demolitions before
        // the development); down: every unit's sale values at -100%, as they are, +100% (with
        // nothing sold no site value gives the required profit).
        TQuenUnit& office = v.Scheme->UnitManager().GetUnit(0);
        QCOMPARE(QString::fromStdString(office.UnitNameDev()), QString("Office"));
        v.Form->SelectItem(0, PositionOf(*v.Scheme, &office));
        v.Form->SelectField(0, "Build start month");
        v.Form->SetIncrement(0, 1);
        v.Form->SetIncludeSecondItem(true);
        v.Form->SelectItem(1, PositionOf(*v.Scheme, &v.Scheme->UnitManager()));
        v.Form->SelectField(1, "Sale values");
        // A step of 100% with one value either side gives -100%, 0 and +100%.
        v.Form->SetIncrement(1, 100);  // percent
        v.Form->SetResultsEitherSide(1);
        v.Form->BuildAnalysis();
        QVERIFY2(v.Form->ValidAnalysisCarriedOut(), qPrintable(v.Form->StatusText()));
        const TSensitivityGridModel& m = v.Form->GridModel();
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.columnCount(), 4);

        // Every cell in the month 0 column fails with this reason, whatever the sale values.
        const QString monthZero = "Could not be calculated: The cost \"Demolitions\" falls in month 0, before the "
                                  "first month of the development: check the BuildMonthStart of unit \"Office\" (0)";
        const QString notSolved =
            "Could not be calculated: " + QString::fromStdString(TQuenScheme::SiteValueNotSolvedWarning);
        // Empty: a calculated cell has no tip.
        const QString calculated;
        // Rows are sale values at -100%, 0 and +100%; columns are months 0, 1 and 2. The three
        // month-zero cells plus the two not-solved cells make the 5 failures of 9.
        const QString expected[3][3] = {{monthZero, notSolved, notSolved},
                                        {monthZero, calculated, calculated},
                                        {monthZero, calculated, calculated}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Reads the tip through data() with ToolTipRole, the way the view asks for it.
                const QVariant tip = m.data(m.index(r, c + 1), Qt::ToolTipRole);
                QCOMPARE(tip.toString(), expected[r][c]);
                // A cell has the failed colour exactly when it has a reason.
                QCOMPARE(m.CellColour(r, c + 1) == FailedCellColour, !expected[r][c].isEmpty());
            }
        // The status line still counts the failures with the first error.
        QVERIFY2(v.Form->StatusText().startsWith("5 of 9 combinations could not be calculated"),
                 qPrintable(v.Form->StatusText()));
        // The first error quoted is the month-zero one, which names the demolitions cost.
        QVERIFY(v.Form->StatusText().contains("Demolitions"));
    }

    void duringARunNothingElseReadsTheScheme() {
        // The main window and its sensitivity viewer over a real manager, as the user has them.
        quentiva::testing::TShell shell;
        shell.Load(QUENTIVA_EXAMPLES_DIR "/TestData.qvd");
        auto* viewer = shell.Window->findChild<TSensitivityViewerForm*>();
        QVERIFY(viewer);
        viewer->show();
        TQuenScheme& scheme = shell.Scheme();
        ChooseBuildCostAgainstSales(*viewer, scheme, 1, 3);

        // Failed checks are recorded instead of stopping the program.
        std::mutex mutex;
        QStringList failures;
        // Puts the previous hold handler back when the test leaves, including when a failed check
        // returns early.
        struct TRestore {
            TSchemeHoldHandler Previous;
            ~TRestore() { SetSchemeHoldHandler(Previous); }
        } restore{SetSchemeHoldHandler([&](const std::string& message) {
            const std::lock_guard lock(mutex);
            failures << QString::fromStdString(message);
        })};
        // Returns a copy taken under the lock, so the comparison does not race with the handler.
        const auto recorded = [&] {
            const std::lock_guard lock(mutex);
            return failures;
        };
        const QString suffix = " read the scheme while a sensitivity run on another thread was working on it";

        // First pass: the timer only repaints, and nothing may be recorded. Second pass: two
        // deliberate reads during the run, each recorded once, in order.
        for (bool readOnPurpose : {false, true}) {
            { const std::lock_guard lock(mutex); failures.clear(); }
            // While the progress dialog is up, a timer repaints every window; on purpose, it
            // also reads the scheme through the manager and the viewer once.
            std::atomic<int> ticksDuringRun{0};
            QTimer timer;
            timer.setInterval(5);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                // Acts only while the progress dialog is the modal widget, that is while the run
                // is going.
                if (!qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) return;
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->isVisible()) window->repaint();
                // On the third tick, while the run is held at its start, the scheme is read once
                // through the manager and once through the viewer.
                if (readOnPurpose && ticksDuringRun == 2) {
                    (void)shell.Manager->Scheme();
                    (void)viewer->Scheme();
                }
                ++ticksDuringRun;
            });
            // The run waits at its start, holding the scheme, until the windows have been
            // repainted a few times.
            viewer->SetProgressHook([&](int, int position) {
                // At position 0 the run waits for six timer ticks, up to 1000 x 5 ms = 5 s, so it
                // holds the scheme while the windows repaint.
                if (position != 0) return;
                for (int i = 0; i < 1000 && ticksDuringRun < 6; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
            timer.start();
            viewer->BuildAnalysis();
            timer.stop();
            viewer->SetProgressHook({});

            QVERIFY2(viewer->ValidAnalysisCarriedOut(), qPrintable(viewer->StatusText()));
            // Proves the repaints really happened while the run held the scheme.
            QVERIFY(ticksDuringRun >= 6);
            if (readOnPurpose)
                QCOMPARE(recorded(), QStringList({"The application manager's Scheme()" + suffix,
                                                  "The sensitivity viewer's Scheme()" + suffix}));
            else
                QVERIFY2(recorded().isEmpty(), qPrintable(recorded().join('\n')));
        }
        // Once the run has ended the scheme is free again.
        (void)shell.Manager->Scheme();
        (void)viewer->Scheme();
        // Reads after the run add nothing; the two records are still those of the second pass.
        QCOMPARE(recorded().size(), 2);
    }

    void anIncrementOfZeroRunsNothingAndSaysWhy() {
        TViewer v(rtFromProfit);
        v.ChooseUnitAgainstSales(2);
        // A step of 0 for the second item makes the viewer refuse the run: no records are made and
        // the status names the zero increment.
        v.Form->SetIncrement(1, 0);
        v.Form->BuildAnalysis();
        QVERIFY(!v.Form->ValidAnalysisCarriedOut());
        QCOMPARE(v.Form->Runner().cdSensitivity.RecordCount(), 0);
        QVERIFY(v.Form->StatusText().contains("increment is 0"));
    }

    void thePrintedPanelAsPdf() {
        TViewer v(rtFromSiteValue);
        v.ChooseUnitAgainstSales(2);
        v.Form->BuildAnalysis();
        QTemporaryDir dir;
        const QString file = dir.filePath("Sensitivity.pdf");
        // The checks need pdfinfo and pdftotext on the path.
        v.Form->ExportPdf(file.toStdString());
        const QString info = Run("pdfinfo", {file});
        QVERIFY2(info.contains("595 x 842 pts (A4)"), qPrintable(info));
        const QString text = Run("pdftotext", {"-layout", file, "-"});
        QVERIFY2(text.contains("Sensitivity analysis for"), qPrintable(text));
        QVERIFY(text.contains("Build cost"));
        // The first result cell's text must appear in the printed table.
        QVERIFY(text.contains(v.Form->GridModel().CellText(0, 1)));
    }

    // The export replaces a file as every writer does: a read-only file, a FIFO and a
    // link that leads nowhere are refused and left as they were; a private file stays
    // private; nothing is left beside the file.
    void theExportReplacesOnlyWhatItMay() {
        TViewer v(rtFromSiteValue);
        v.ChooseUnitAgainstSales(2);
        v.Form->BuildAnalysis();
        QTemporaryDir dir;
        const std::string readOnly = dir.filePath("ReadOnly.pdf").toStdString();
        // Each refused target is set up as it would be met: a read-only file with known contents,
        // a FIFO, and a symbolic link to a file that does not exist.
        WriteFileBytesAtomically(readOnly, "older");
        QVERIFY(::chmod(readOnly.c_str(), 0444) == 0);
        const std::string fifo = dir.filePath("Fifo.pdf").toStdString();
        QVERIFY(::mkfifo(fifo.c_str(), 0644) == 0);
        const std::string dangling = dir.filePath("Dangling.pdf").toStdString();
        QVERIFY(QFile::link(dir.filePath("gone.pdf"), QString::fromStdString(dangling)));
        // Each one must make ExportPdf throw EQuentivaError; an exception of another type would
        // escape the test.
        for (const std::string& file : {readOnly, fifo, dangling}) {
            bool refused = false;
            try {
                v.Form->ExportPdf(file);
            } catch (const EQuentivaError&) {
                refused = true;
            }
            QVERIFY2(refused, file.c_str());
        }
        // The refusals left the read-only contents unchanged, did not replace the FIFO with a
        // regular file, and did not create the link's target.
        QCOMPARE(ReadFileBytes(readOnly), std::string("older"));
        QVERIFY(QFileInfo(QString::fromStdString(fifo)).isFile() == false);
        QVERIFY(!QFile::exists(dir.filePath("gone.pdf")));

        const std::string privateFile = dir.filePath("Private.pdf").toStdString();
        WriteFileBytesAtomically(privateFile, "older");
        QVERIFY(::chmod(privateFile.c_str(), 0600) == 0);
        v.Form->ExportPdf(privateFile);
        QVERIFY(ReadFileBytes(privateFile).rfind("%PDF", 0) == 0);
        // Qt reports owner and user bits separately; for the file's owner both equal the 0600
        // bits, and no group or other bits may appear.
        QCOMPARE(QFile::permissions(QString::fromStdString(privateFile)),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Four entries: the three refused targets and Private.pdf; any temporary file left behind
        // would raise the count.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
                 4);
    }
};

QUENTIVA_GUI_TEST_MAIN(SensitivityViewerTest)
#include "SensitivityViewer_test.moc"
