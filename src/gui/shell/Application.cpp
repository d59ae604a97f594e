#include "gui/shell/Application.h"

#include <QApplication>
#include <QFont>

#include "app/UserPrompts.h"
#include "gui/shell/Artwork.h"

namespace quentiva::gui {

void ConfigureApplication(QApplication& application) {
    const std::string_view title = QuenTexts::ApplicationTitle;
    QApplication::setApplicationName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    QApplication::setDesktopFileName(QStringLiteral("quentiva"));
    QApplication::setWindowIcon(ApplicationIcon());
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"));
    (void)application;
}

}  // namespace quentiva::gui
