/*
 * Puts the sensitivity viewer and the reports window into fixed states and passes each state to
 * the shoot callback under a fixed name. The sensitivity pictures are taken only when the main
 * window holds a sensitivity viewer and the scheme has at least one unit. The reports window uses
 * the desktop environment, but with Open made a no-op so that nothing is opened. The title page is
 * taken after the report loop, then the cashflow grid and the sensitivity view, and the window is
 * closed again in the standard view.
 */
#include "gui/reports/ViewerScreenshots.h"

#include <QTableView>
#include <QWidget>

#include "app/dmQuen.h"
#include "components/QuenUnitManager.h"
#include "reports/ReportCatalogue.h"
#include "reports/dmQuenHTMLReporter.h"
#include "gui/reports/fmReports.h"
#include "scheme/QuenScheme.h"
#include "gui/sensitivity/fmSensitivityViewer.h"

namespace quentiva::gui {

namespace {

// Finds the object's place by pointer in the list of objects enabled for sensitivity. An object
// not in the list gives 0, which is the first item.
int PositionOf(TQuenScheme& scheme, const IQuenSensitivity* object) {
    TSensitivityObjectList list;
    scheme.GetListOfAllObjectsSensitivityEnabled(list);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].Object == object) return static_cast<int>(i);
    return 0;
}

}  // namespace

void ShootViewers(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* mainWindow, const TShootScreen& shoot) {
    TQuenScheme& scheme = manager.Scheme();
    auto* sensitivity = mainWindow->findChild<TSensitivityViewerForm*>();
    // A two-item run: the first unit's "Build cost" against the unit manager's "Sale values", each
    // stepped by 2, with three results on either side and profit as the result.
    if (sensitivity && scheme.UnitManager().NumberOfUnits() > 0) {
        sensitivity->resize(1000, 720);
        sensitivity->show();
        sensitivity->SelectItem(0, PositionOf(scheme, &scheme.UnitManager().GetUnit(0)));
        sensitivity->SelectField(0, QStringLiteral("Build cost"));
        sensitivity->SetIncrement(0, 2);
        sensitivity->SetIncludeSecondItem(true);
        sensitivity->SelectItem(1, PositionOf(scheme, &scheme.UnitManager()));
        sensitivity->SelectField(1, QStringLiteral("Sale values"));
        sensitivity->SetIncrement(1, 2);
        sensitivity->SetResultsEitherSide(3);
        sensitivity->SetResultType(srt_ProfitAmount);
        sensitivity->BuildAnalysis();
        shoot(sensitivity, QStringLiteral("sensitivity-heat-map"));
        sensitivity->hide();
    }

    TReportsEnvironment env = TReportsEnvironment::Desktop();
    // Export actions taken during the tour write their files but open nothing.
    env.Open = [](const std::string&) {};
    THTMLReportsForm form(manager, prompts, sensitivity, env, mainWindow);
    form.Viewer().SetScheme(&scheme);
    form.resize(1200, 840);
    form.show();
    // Each report of the tree, then the title page's settings, which it shows.
    for (const TReportCatalogueEntry& report : ReportCatalogue()) {
        if (!report.InViewer || report.Index == TdmdHTMLReporter::riTitlePage) continue;
        form.Viewer().SelectReport(report.Index);
        shoot(&form, QStringLiteral("report-") + QString::fromUtf8(report.Name.data(), report.Name.size()));
    }
    form.Viewer().SelectReport(TdmdHTMLReporter::riTitlePage);
    shoot(&form, QStringLiteral("report-title-page-settings"));
    form.Viewer().SetView(THTMLViewerFrame::vCashflow);
    shoot(&form, QStringLiteral("report-cashflow-grid"));
    if (sensitivity) {
        form.Viewer().SetView(THTMLViewerFrame::vSensitivity);
        shoot(&form, QStringLiteral("report-sensitivity-view"));
    }
    form.Viewer().SetView(THTMLViewerFrame::vStandard);
    // Closing the visible dialog goes through done, which stores the window's place and gives the
    // sensitivity viewer back. The Deinitialise that follows then finds nothing borrowed and only
    // clears its flag.
    form.close();
    form.Viewer().Deinitialise();
}

}  // namespace quentiva::gui
