// The main window's viewer commands: the sensitivity viewer opened from its action and
// kept in step with the scheme's objects while it is open.
#include <QTest>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "components/QuenUnitManager.h"
#include "gui/sensitivity/SensitivityGridModel.h"
#include "gui/sensitivity/fmSensitivityViewer.h"
#include "gui/shell/QuenActions.h"

using namespace quentiva;
using namespace quentiva::gui;
using quentiva::testing::TShell;

class ViewerCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSensitivityViewerOpensAndForgetsDeletedUnits() {
        TShell shell;
        shell.Load(std::string(QUENTIVA_EXAMPLES_DIR) + "/TestData.qvd");
        QAction* open = shell.Window->Actions().Action(TQuenAction::actSensitivityViewer);
        QVERIFY(open->isEnabled());
        open->trigger();
        auto* viewer = shell.Window->findChild<TSensitivityViewerForm*>();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->Scheme(), &shell.Scheme());

        TQuenUnitManager& units = shell.Scheme().UnitManager();
        QVERIFY(units.NumberOfUnits() >= 2);
        TQuenUnit& doomed = units.GetUnit(0);
        const QString doomedName = QString::fromStdString(doomed.UnitNameDev());
        const QStringList before = viewer->ItemCaptions();
        QVERIFY2(before.filter(doomedName).size() >= 1, qPrintable(doomedName + " in " + before.join("|")));
        shell.Select(&doomed);
        shell.Manager->actDeleteUnit();
        const QStringList after = viewer->ItemCaptions();
        QVERIFY2(after.size() < before.size(), qPrintable(after.join('|')));
        QVERIFY(after.filter(doomedName).isEmpty());

        // The next run uses only objects that still exist: a deleted unit left in the
        // viewer's list would be read after it was freed.
        viewer->SetIncludeSecondItem(false);
        viewer->SelectItem(0, 0);
        viewer->SetResultsEitherSide(1);
        viewer->BuildAnalysis();
        QVERIFY2(viewer->ValidAnalysisCarriedOut(), qPrintable(viewer->StatusText()));
        QCOMPARE(viewer->GridModel().rowCount(), 1);
    }
};

QUENTIVA_GUI_TEST_MAIN(ViewerCommandsTest)
#include "ViewerCommands_test.moc"
