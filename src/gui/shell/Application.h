#pragma once
// The application object's settings: names, desktop file name, icon and the font
// substitutes of fonts named by older layouts; and the answers to --help and
// --version, given before any window system is needed.
#include <optional>
#include <string>
#include <vector>

class QApplication;

namespace quentiva::gui {

// Application name "Quentiva 2020" (no display name), desktop file name "quentiva",
// the program's icon (the installed theme's, else the one drawn here), Tahoma shown
// as DejaVu Sans and Courier New as DejaVu Sans Mono.
void ConfigureApplication(QApplication& application);

// What quentiva-gui --help prints.
std::string DesktopHelpText();

// For "--help" or "--version" as the first argument: the text to print (the program
// then ends); nothing otherwise.
std::optional<std::string> InformationRequested(const std::vector<std::string>& arguments);

}  // namespace quentiva::gui
