#pragma once
// The application object's settings: names, desktop file name, icon and the font
// substitutes of fonts named by older layouts.
class QApplication;

namespace quentiva::gui {

// Application name "Quentiva 2020" (no display name), desktop file name "quentiva",
// the program's icon, Tahoma shown as DejaVu Sans and Courier New as DejaVu Sans Mono.
void ConfigureApplication(QApplication& application);

}  // namespace quentiva::gui
