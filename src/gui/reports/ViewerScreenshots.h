#pragma once
// Pictures of the sensitivity viewer and the reports window for the screenshot tour:
// the heat map of a two-item run, each report, the title-page settings, the cashflow
// grid and the sensitivity view inside the reports window.
#include <QString>
#include <functional>

class QWidget;

namespace quentiva {
class TQuenManager;
}

namespace quentiva::gui {

class IQuenGuiPrompts;

using TShootScreen = std::function<void(QWidget* widget, const QString& name)>;

// The manager's scheme as loaded; mainWindow holds the application's sensitivity viewer.
void ShootViewers(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* mainWindow, const TShootScreen& shoot);

}  // namespace quentiva::gui
