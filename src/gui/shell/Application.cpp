/*
 * Sets the QApplication's names, icon and font substitutions, and answers --help and --version
 * from the argument list without opening any window. InformationRequested looks only at the first
 * argument after the program name and returns the text to print. DesktopHelpText supplies the help
 * text, with the install paths of the guide and samples joined in at compile time.
 */
#include "gui/shell/Application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include "app/UserPrompts.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/Artwork.h"

// QUENTIVA_GUIDE and QUENTIVA_EXAMPLES: where the install puts the guide and the
// samples (cmake/Install.cmake passes them).

namespace quentiva::gui {

void ConfigureApplication(QApplication& application) {
    const std::string_view title = QuenTexts::ApplicationTitle;
    // The title is a string_view, so its length is passed explicitly instead of relying on a
    // terminating null.
    QApplication::setApplicationName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    QApplication::setDesktopFileName(QStringLiteral("quentiva"));
    // Uses the installed theme's icon when there is one, and otherwise the icon drawn by
    // ApplicationIcon.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quentiva"), ApplicationIcon()));
    // Fonts requested by these names resolve to the substitutes, which matters where Tahoma or
    // Courier New is not installed.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"));
    (void)application;
}

std::string DesktopHelpText() {
    // QUENTIVA_GUIDE and QUENTIVA_EXAMPLES must expand to string literals, because they are joined
    // to the text by literal concatenation.
    return "Usage: quentiva-gui [FILE]\n"
           "\n"
           "The Quentiva desktop application: appraises a property development scheme with\n"
           "its units, costs and loans, the monthly cashflow, the residual appraisal,\n"
           "sensitivity tables, reports and exports. With FILE (a .qvd scheme or a .qvt\n"
           "template) that file opens at start; without, a template can be chosen.\n"
           "\n"
           "Options:\n"
           "  --help                 this text\n"
           "  --version              the version number\n"
           "  --screenshots DIR      write a picture of each main window, with the sample\n"
           "                         schemes, to DIR and end\n"
           "\n"
           "Environment:\n"
           "  QUENTIVA_HOME          the folder for schemes, templates and backups\n"
           "                         (default: the documents folder + Quentiva/)\n"
           "  QUENTIVA_CONFIG_HOME   the settings folder (default: ~/.config/quentiva/)\n"
           "\n"
           "User guide: " QUENTIVA_GUIDE " (Help > User Guide, F1).\n"
           "Sample schemes: " QUENTIVA_EXAMPLES "\n"
           "The command-line tool for scripts and batch work is quentiva(1).\n";
}

std::optional<std::string> InformationRequested(const std::vector<std::string>& arguments) {
    // Argument 0 is the program name, so a lone program name asks for nothing; only argument 1 is
    // checked, and any later arguments are ignored.
    if (arguments.size() < 2) return std::nullopt;
    if (arguments[1] == "--help" || arguments[1] == "-h") return DesktopHelpText();
    // For example, a build without a defined version prints "quentiva-gui 0.0.0" followed by a
    // newline.
    if (arguments[1] == "--version") return "quentiva-gui " + QuentivaVersionText().toStdString() + "\n";
    return std::nullopt;
}

}  // namespace quentiva::gui
