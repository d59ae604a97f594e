// The chart panels over a real application manager: what each shows for the worked
// example, their buttons and menu, the costs chart's kept format, the spend chart's
// hover label and the tickets they hold.
#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QXYSeries>
#include <filesystem>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "app/ChartSettings.h"
#include "gui/charts/ChartFrames.h"
#include "foundation/AppFolders.h"
#include "scheme/QuenScheme.h"
#include "support/TempFolder.h"

using namespace quentiva;
using namespace quentiva::gui;

namespace {

// The worked example's folder, set by the build.
const std::string Examples = QUENTIVA_EXAMPLES_DIR;
using testing::TShell;

// Puts the pound sign in front, so Pound("500") gives "£500" as it appears in labels.
QString Pound(const char* rest) { return QString::fromUtf8("\u00A3") + rest; }

}  // namespace

class ChartFramesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mainWindowShowsTheFiveChartsOfTheOpenScheme() {
        TShell shell;
        shell.Load(Examples + "/WorkedExample.qvd");
        // The chart tabs are found by object name, so renaming the tab widget breaks this lookup.
        auto* pages = shell.Window->findChild<QTabWidget*>("pcCharts");
        QVERIFY(pages != nullptr);
        // The five charts, then the lender figures.
        QCOMPARE(pages->count(), 6);
        QCOMPARE(pages->widget(5)->objectName(), QString("frLender"));
        // frames and titles run in tab order: entry i gives the class name and chart title of page
        // i.
        const char* frames[] = {"TCashflowChartFrame", "TTimelineFrame", "TCostsBreakdownChartFrame",
                                "TLoanAccumulationFrame", "TApportionedValuesChartFrame"};
        const char* titles[] = {"Build Costs", "Timeline", "Costs Analysis", "Loan Accumulation", "Apportioned Values"};
        for (int i = 0; i < 5; ++i) {
            auto* frame = qobject_cast<TChartFrame*>(pages->widget(i));
            QVERIFY(frame != nullptr);
            QCOMPARE(frame->objectName(), QString(frames[i]));
            QCOMPARE(frame->Chart()->title(), QString(titles[i]));
            QVERIFY(!frame->Chart()->series().isEmpty());
            QCOMPARE(frame->PrintButton()->toolTip(), QString("Print the chart..."));
            QCOMPARE(frame->CopyButton()->toolTip(), QString("Copy chart to your clipboard"));
            // The edit button stays hidden; editing is reached through the Edit Chart action
            // instead.
            QVERIFY(frame->EditButton()->isHidden());
            QCOMPARE(frame->EditChartAction()->text(), QString("Edit Chart..."));
        }
        // The worked example's three months: three bars in each of the spend chart's series,
        // and a build and a sales bar on the timeline.
        auto* spend = qobject_cast<TChartFrame*>(pages->widget(0));
        auto* bars = qobject_cast<QAbstractBarSeries*>(spend->Chart()->series().at(0));
        QCOMPARE(bars->barSets().size(), 3);
        QCOMPARE(bars->barSets().at(0)->count(), 3);
        // The first value of the first bar set is a spend of 500, held as -500.
        QCOMPARE(bars->barSets().at(0)->at(0), -500.0);
        auto* timeline = qobject_cast<TChartFrame*>(pages->widget(1));
        QCOMPARE(timeline->Chart()->series().size(), 2);

        // A change of the data rebuilds them with the new figures: a later start moves the timeline.
        const QChart* shownBefore = timeline->Chart();
        shell.Scheme().SetStartDate(EncodeDate(2025, 1, 1));
        // The broadcast makes the frames rebuild their charts from the changed scheme.
        shell.Manager->UpdateAndBroadcast();
        QVERIFY(timeline->Chart() != shownBefore);
        QCOMPARE(timeline->Chart()->series().size(), 2);
    }

    void timelineAndLoansStayEmptyUntilASchemeIsSet() {
        TShell shell;
        shell.Load(Examples + "/WorkedExample.qvd");
        // These frames are made by hand, beside the main window's own, so they have no scheme
        // until SetScheme is called.
        TTimelineFrame timeline(*shell.Manager);
        TLoanAccumulationFrame loans(*shell.Manager);
        QVERIFY(timeline.Chart()->series().isEmpty());
        QVERIFY(loans.Chart()->series().isEmpty());
        // A broadcast alone does not fill the loans chart while it has no scheme.
        shell.Manager->UpdateAndBroadcast();
        QVERIFY(loans.Chart()->series().isEmpty());
        // Setting the scheme builds both charts at once: two series on the timeline and three on
        // the loans chart.
        timeline.SetScheme(&shell.Scheme());
        loans.SetScheme(&shell.Scheme());
        QCOMPARE(timeline.Chart()->series().size(), 2);
        QCOMPARE(loans.Chart()->series().size(), 3);
        QCOMPARE(loans.Chart()->series().at(1)->name(), QString("Equity"));
    }

    void spendChartLabelsTheBarUnderTheMouse() {
        TShell shell;
        shell.Load(Examples + "/WorkedExample.qvd");
        TCashflowChartFrame frame(*shell.Manager);
        // The prompt text stays until a bar is hovered, and it is right-aligned in the label.
        QCOMPARE(frame.DisplayLabel()->text(), QString("Move mouse over chart to see values"));
        QCOMPARE(frame.DisplayLabel()->alignment() & Qt::AlignRight, Qt::AlignRight);
        // Indexes are zero-based while the label counts months from 1, so bar set 0 at index 1
        // reads Month 2.
        frame.ShowValue(0, 1);
        QCOMPARE(frame.DisplayLabel()->text(), "Build: Month 2 = -" + Pound("500"));
        // No bar there: the label keeps its text.
        frame.ShowValue(0, 7);
        QCOMPARE(frame.DisplayLabel()->text(), "Build: Month 2 = -" + Pound("500"));
        // A bar set's hover reaches the label.
        auto* bars = qobject_cast<QAbstractBarSeries*>(frame.Chart()->series().at(0));
        // Emitting the bar set's hovered signal by hand stands in for the mouse; index 0 reads
        // Month 1.
        Q_EMIT bars->barSets().at(0)->hovered(true, 0);
        QCOMPARE(frame.DisplayLabel()->text(), "Build: Month 1 = -" + Pound("500"));
        // A rebuild starts over.
        shell.Manager->UpdateAndBroadcast();
        QCOMPARE(frame.DisplayLabel()->text(), QString("Move mouse over chart to see values"));
    }

    void costsChartKeepsItsFormat() {
        TShell shell;
        shell.Load(Examples + "/WorkedExample.qvd");
        // The main window's costs chart has kept its choice already: start without it.
        const std::string file = CostsChartSettingsFileName();
        // Removing the file makes the next frame start from the default.
        std::filesystem::remove(file);
        QVERIFY(!FileExists(file));
        {
            // No setting: the bar format, and the folder and file are made.
            TCostsBreakdownChartFrame frame(*shell.Manager);
            QVERIFY(frame.BarButton()->isChecked());
            QVERIFY(!frame.PieButton()->isChecked());
            QCOMPARE(frame.BarButton()->toolTip(), QString("Bar Chart Format"));
            QVERIFY(qobject_cast<QHorizontalStackedBarSeries*>(frame.Chart()->series().at(0)) != nullptr);
            // Making the frame writes the settings file even before any choice is made.
            QVERIFY(FileExists(file));
            // A click on the pie button changes the series type and also writes the format, so
            // reading it back gives false, meaning not bar.
            QTest::mouseClick(frame.PieButton(), Qt::LeftButton);
            QVERIFY(frame.PieButton()->isChecked());
            QVERIFY(!frame.BarButton()->isChecked());
            QVERIFY(qobject_cast<QPieSeries*>(frame.Chart()->series().at(0)) != nullptr);
            QVERIFY(!ReadCostsChartBarFormat());
        }
        // A new frame reads the kept pie choice, and clicking bar again writes true.
        TCostsBreakdownChartFrame again(*shell.Manager);
        QVERIFY(again.PieButton()->isChecked());
        QTest::mouseClick(again.BarButton(), Qt::LeftButton);
        QVERIFY(ReadCostsChartBarFormat());
    }

    void valuesChartShowsAmountsOrPercentages() {
        TShell shell;
        shell.Load(Examples + "/WorkedExample.qvd");
        TApportionedValuesChartFrame frame(*shell.Manager);
        // Amounts are shown by default, with the currency button checked.
        QVERIFY(frame.CurrencyButton()->isChecked());
        QCOMPARE(frame.CurrencyButton()->text(), QString::fromUtf8("\u00A3$"));
        // The marks are in the legend; the slices show their shares.
        auto* pie = qobject_cast<QPieSeries*>(frame.Chart()->series().at(0));
        QCOMPARE(frame.Chart()->legend()->markers(pie).at(0)->label(), "Profit " + Pound("100"));
        // Each slice shows its share to one decimal even in amount mode, so 9.09% is shown as
        // 9.1%.
        QCOMPARE(pie->slices().at(0)->label(), QString("9.1%"));
        // Switching to percentages rebuilds the series, so the pie is fetched again rather than
        // reused.
        QTest::mouseClick(frame.PercentageButton(), Qt::LeftButton);
        pie = qobject_cast<QPieSeries*>(frame.Chart()->series().at(0));
        // Profit 100 of 1,100 (profit and build costs).
        QCOMPARE(frame.Chart()->legend()->markers(pie).at(0)->label(), QString("Profit 9.1%"));
    }

    void copyPutsThePictureOnTheClipboard() {
        TShell shell;
        shell.Load(Examples + "/WorkedExample.qvd");
        TCashflowChartFrame frame(*shell.Manager);
        // Sized and shown so the view has real pixels to grab.
        frame.resize(600, 300);
        frame.show();
        QApplication::clipboard()->clear();
        QTest::mouseClick(frame.CopyButton(), Qt::LeftButton);
        const QImage copied = QApplication::clipboard()->image();
        // The picture is of the chart view, not of the whole frame with its buttons, and its
        // corner is the white background.
        QCOMPARE(copied.size(), frame.View()->size());
        QCOMPARE(copied.pixel(0, 0), qRgb(255, 255, 255));
    }

    void editChartChangesTitleLegendAndSeries() {
        TShell shell;
        shell.Load(Examples + "/WorkedExample.qvd");
        TLoanAccumulationFrame frame(*shell.Manager);
        frame.SetScheme(&shell.Scheme());
        // The dialog works on the chart itself; changes made in its controls reach the chart when
        // Apply is called.
        TEditChartDialog dialog(*frame.Chart());
        QCOMPARE(dialog.TitleEdit()->text(), QString("Loan Accumulation"));
        QCOMPARE(dialog.SeriesRowCount(), 3);
        dialog.TitleEdit()->setText("Debt and equity");
        dialog.LegendCheck()->setChecked(false);
        // Row 2 is the third series; hiding it leaves series 0 shown.
        dialog.SeriesVisibleCheck(2)->setChecked(false);
        dialog.Apply();
        QCOMPARE(frame.Chart()->title(), QString("Debt and equity"));
        QVERIFY(!frame.Chart()->legend()->isVisible());
        QVERIFY(!frame.Chart()->series().at(2)->isVisible());
        QVERIFY(frame.Chart()->series().at(0)->isVisible());
    }

    void ticketsGoWithThePanel() {
        TShell shell;
        // Joins the subscriber lists of both notifiers, so one count covers both data changes and
        // selection changes.
        const auto subscribers = [&shell] {
            return QString::fromStdString(shell.Manager->nfyDataChanged.GetListOfSubscribers()) + ";" +
                   QString::fromStdString(shell.Manager->nfySelectionChange.GetListOfSubscribers());
        };
        // The main window's own costs chart is already subscribed, so counts are taken relative to
        // this one.
        const int before = subscribers().count("Costs Analysis");
        {
            TCostsBreakdownChartFrame frame(*shell.Manager);
            // Two more entries: one ticket for each notifier.
            QCOMPARE(subscribers().count("Costs Analysis"), before + 2);
        }
        // Destroying the frame hands back both tickets.
        QCOMPARE(subscribers().count("Costs Analysis"), before);
        // A broadcast after the panel has gone reaches nothing of it.
        shell.Manager->UpdateAndBroadcast();
    }
};

QUENTIVA_GUI_TEST_MAIN(ChartFramesTest)
#include "ChartFrames_test.moc"
