/*
 * Builds the modal "Reports" window: a title bar with a gradient, a bold caption and a Close
 * button, with the viewer panel filling the rest. The constructor restores the window's place from
 * the window-state file, and done stores it again and gives the sensitivity viewer back before the
 * dialog closes. DisplayReports ties it together: it gives the viewer the manager's scheme, shows
 * an error without opening the window if that fails, and runs the window modally.
 */
#include "gui/reports/fmReports.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/SettingsFile.h"
#include "app/UserPrompts.h"
#include "app/dmQuen.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/ShellSettings.h"

namespace quentiva::gui {

namespace {
// The one section name that is both read and written, so the stored place always comes back from
// the same section.
constexpr const char* PlacementSection = "ReportsFormPos";
}

THTMLReportsForm::THTMLReportsForm(TQuenManager& manager, IQuenGuiPrompts& prompts,
                                   TSensitivityViewerForm* sensitivity, TReportsEnvironment environment,
                                   QWidget* parent)
    : QDialog(parent), fManager(manager) {
    setWindowTitle(QStringLiteral("Reports"));
    setObjectName(QStringLiteral("Reports"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QWidget(this);
    title->setObjectName("ReportsTitleBar");
    title->setStyleSheet(QStringLiteral(
        "#ReportsTitleBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f2f2f2, stop:1 #c8c8c8); }"));
    auto* titleLayout = new QHBoxLayout(title);
    auto* label = new QLabel(QStringLiteral("Reports"), title);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    label->setFont(f);
    auto* close = new QPushButton(QStringLiteral("Close"), title);
    // Close accepts the dialog, so it too ends in done and the place is stored.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    titleLayout->addWidget(label);
    titleLayout->addStretch();
    titleLayout->addWidget(close);
    layout->addWidget(title);
    // The viewer is a child of the form and is destroyed with it; the environment's hooks are
    // moved into it.
    fViewer = new THTMLViewerFrame(manager, prompts, sensitivity, std::move(environment), this);
    layout->addWidget(fViewer, 1);
    RestorePlacement();
}

THTMLReportsForm::~THTMLReportsForm() = default;

void THTMLReportsForm::RestorePlacement() {
    std::optional<TWindowPlacement> stored;
    try {
        const TSettingsFile settings(fManager.WindowStateFileName());
        // A stored place is used only when both Width and Height exist; a missing Left or Top
        // counts as 0.
        if (settings.ValueExists(PlacementSection, "Width") && settings.ValueExists(PlacementSection, "Height"))
            stored = TWindowPlacement{settings.ReadInteger(PlacementSection, "Left", 0),
                                      settings.ReadInteger(PlacementSection, "Top", 0),
                                      settings.ReadInteger(PlacementSection, "Width", 0),
                                      settings.ReadInteger(PlacementSection, "Height", 0), false};
    } catch (const std::exception&) {
        // An unreadable store gives the default place.
    }
    // Every screen's available area is offered. With no screen reported, a 1024 × 768 area is
    // assumed, and 1000 × 720 is the size asked for when nothing is stored.
    std::vector<QRect> screens;
    for (QScreen* s : QGuiApplication::screens()) screens.push_back(s->availableGeometry());
    if (screens.empty()) screens.push_back(QRect(0, 0, 1024, 768));
    setGeometry(PlacementGeometry(stored, screens, QSize(1000, 720)));
}

void THTMLReportsForm::SavePlacement() const {
    try {
        TSettingsFile settings(fManager.WindowStateFileName());
        const QRect g = geometry();
        settings.WriteInteger(PlacementSection, "Left", g.left());
        settings.WriteInteger(PlacementSection, "Top", g.top());
        settings.WriteInteger(PlacementSection, "Width", g.width());
        settings.WriteInteger(PlacementSection, "Height", g.height());
        settings.UpdateFile();
    } catch (const std::exception&) {
        // Losing the window's place is not worth an error.
    }
}

void THTMLReportsForm::done(int result) {
    // The place is stored while the geometry is still the shown one, and the viewer is given back
    // before the dialog hides.
    SavePlacement();
    fViewer->Deinitialise();
    QDialog::done(result);
}

void THTMLReportsForm::DisplayReports(TQuenManager& manager, IQuenGuiPrompts& prompts,
                                      TSensitivityViewerForm* sensitivity, QWidget* parent) {
    THTMLReportsForm form(manager, prompts, sensitivity, TReportsEnvironment::Desktop(), parent);
    try {
        // Setting the scheme makes the first report, so a scheme that cannot be reported on stops
        // here and the window is never shown.
        form.Viewer().SetScheme(&manager.Scheme());
    } catch (const std::exception& e) {
        prompts.ShowError(std::string(QuenTexts::NotEnoughInformationForReports) + "\n" + e.what());
        return;
    }
    form.exec();
    // After exec the viewer is told again to give back the sensitivity viewer; when done has
    // already done so, this only clears a flag.
    form.Viewer().Deinitialise();
}

}  // namespace quentiva::gui
