// The reports shown in the main window's editor area: shown from the side bar with the
// open scheme's Residual, following recalculations and loads (also those made while
// hidden), hidden again by "Development Details", and lending the sensitivity viewer
// only while it is shown.
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "foundation/NumberFormat.h"
#include "reports/dmQuenHTMLReporter.h"
#include "gui/reports/frHTMLViewer.h"
#include "gui/sensitivity/fmSensitivityViewer.h"
#include "gui/shell/QuenActions.h"

using namespace quentiva;
using namespace quentiva::gui;
using quentiva::testing::TShell;

namespace {

const std::string Examples = QUENTIVA_EXAMPLES_DIR;

// The site value as the Residual prints it.
QString SiteValueText(const TQuenScheme& scheme) { return QString::fromStdString(FormatFloat("#,##0", scheme.SiteValue())); }

QString Shown(THTMLViewerFrame* viewer) { return viewer->Viewer()->toPlainText(); }

void ClickReports(TQuenMainForm& window) {
    auto* button = window.findChild<QPushButton*>("btnReportsPanel");
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), QStringLiteral("Reports"));
    button->click();
}

void DevelopmentDetails(TQuenMainForm& window) { window.Actions().Action(TQuenAction::actShowMainForm)->trigger(); }

}  // namespace

class EmbeddedReportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownFromTheSideBarFollowingTheSchemeAndHiddenByDevelopmentDetails() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TQuenMainForm& window = *shell.Window;
        THTMLViewerFrame* viewer = window.ReportViewer();
        // Made with the window, waiting hidden in the editor area.
        QVERIFY(viewer != nullptr);
        QVERIFY(window.ItemDetails()->indexOf(viewer) >= 0);
        QVERIFY(!viewer->isVisible());

        ClickReports(window);
        QCOMPARE(window.ItemDetails()->currentWidget(), viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->LastReportIndex(), int(TdmdHTMLReporter::riResidual));
        const QString firstSiteValue = SiteValueText(shell.Scheme());
        QVERIFY(Shown(viewer).contains("Residual Site Value"));
        QVERIFY(Shown(viewer).contains(firstSiteValue));

        // A recalculation while shown: the new residual at once.
        shell.Scheme().SetProfitPercentage(shell.Scheme().ProfitPercentage() + 0.05);
        shell.Manager->UpdateAndBroadcast();
        const QString raisedProfit = SiteValueText(shell.Scheme());
        QVERIFY(raisedProfit != firstSiteValue);
        QVERIFY(Shown(viewer).contains(raisedProfit));
        QVERIFY(!Shown(viewer).contains(firstSiteValue));

        // Development Details: the editor of the selection again.
        DevelopmentDetails(window);
        QVERIFY(!viewer->isVisible());
        QCOMPARE(window.ItemDetails()->currentWidget(), static_cast<QWidget*>(window.SchemeFrame()));

        // Changed while hidden: shown again, the figures are the new ones.
        shell.Scheme().SetProfitPercentage(shell.Scheme().ProfitPercentage() + 0.05);
        shell.Manager->UpdateAndBroadcast();
        const QString raisedAgain = SiteValueText(shell.Scheme());
        QVERIFY(raisedAgain != raisedProfit);
        ClickReports(window);
        QVERIFY(Shown(viewer).contains(raisedAgain));
        QVERIFY(!Shown(viewer).contains(raisedProfit));

        // Another file loaded while shown: the tree selects its scheme, whose editor
        // comes up; the reports then show the new file's figures and name.
        shell.Prompts.Script.QueueAnswer(TPromptAnswer::paNo);  // the changes are not saved
        shell.Load(Examples + "/WorkedExample.qvd");
        QCOMPARE(window.ItemDetails()->currentWidget(), static_cast<QWidget*>(window.SchemeFrame()));
        ClickReports(window);
        QCOMPARE(viewer->LastReportIndex(), int(TdmdHTMLReporter::riResidual));
        QVERIFY(Shown(viewer).contains(SiteValueText(shell.Scheme())));
        QVERIFY(!Shown(viewer).contains(raisedAgain));
        QVERIFY(Shown(viewer).contains(QString::fromStdString(shell.Scheme().SchemeName())));
        QVERIFY(shell.Prompts.Errors.empty());
    }

    void theSensitivityViewerIsLentOnlyWhileTheReportsAreShown() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TQuenMainForm& window = *shell.Window;
        THTMLViewerFrame* viewer = window.ReportViewer();
        TSensitivityViewerForm* sensitivity = window.SensitivityViewer();
        QVERIFY(sensitivity != nullptr);
        const QRect home = sensitivity->geometry();

        ClickReports(window);
        viewer->SetView(THTMLViewerFrame::vSensitivity);
        QVERIFY(viewer->isAncestorOf(sensitivity));
        QVERIFY(sensitivity->isVisible());
        QVERIFY(sensitivity->TopPanel()->isHidden());

        // Hidden by Development Details: given back as it was, hidden.
        DevelopmentDetails(window);
        QCOMPARE(sensitivity->parentWidget(), static_cast<QWidget*>(&window));
        QVERIFY(sensitivity->isWindow());
        QVERIFY(!sensitivity->isVisible());
        QVERIFY(!sensitivity->TopPanel()->isHidden());
        QCOMPARE(sensitivity->geometry(), home);

        // Shown again in the sensitivity view: borrowed again.
        ClickReports(window);
        QCOMPARE(viewer->View(), THTMLViewerFrame::vSensitivity);
        QVERIFY(viewer->isAncestorOf(sensitivity));

        // "Sensitivity Viewer" takes it back to its own window; the reports keep the
        // standard view.
        window.Actions().Action(TQuenAction::actSensitivityViewer)->trigger();
        QVERIFY(sensitivity->isWindow());
        QVERIFY(sensitivity->isVisible());
        QVERIFY(!viewer->isAncestorOf(sensitivity));
        QCOMPARE(viewer->View(), THTMLViewerFrame::vStandard);
        QVERIFY(Shown(viewer).contains(SiteValueText(shell.Scheme())));
        sensitivity->hide();
    }

    void closingTheWindowLeavesNoSubscriptionBehind() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        ClickReports(*shell.Window);
        QVERIFY(QString::fromStdString(shell.Manager->nfyDataChanged.GetListOfSubscribers()).contains("HTMLViewer"));
        shell.Window.reset();
        for (TZEBNotify* notifier : {&shell.Manager->nfyDataChanged, &shell.Manager->nfyNewDevelopmentOrFile})
            QVERIFY(!QString::fromStdString(notifier->GetListOfSubscribers()).contains("HTMLViewer"));
        // The manager goes on without the window.
        shell.Manager->UpdateAndBroadcast();
    }
};

QUENTIVA_GUI_TEST_MAIN(EmbeddedReportsTest)
#include "EmbeddedReports_test.moc"
