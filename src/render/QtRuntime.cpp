#include "render/QtRuntime.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

// Qt's diagnostics (font database, missing runtime folder) mean nothing to a user of
// the command; shown only when asked for.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (std::getenv("QUENTIVA_QT_DEBUG") != nullptr) {
        std::fprintf(stderr, "qt: %s\n", message.toLocal8Bit().constData());
        return;
    }
    if (type == QtFatalMsg) std::fprintf(stderr, "quentiva: Qt: %s\n", message.toLocal8Bit().constData());
}

int ArgumentCount = 1;
char ProgramName[] = "quentiva";
char* Arguments[] = {ProgramName, nullptr};

}  // namespace

std::optional<std::string> TQtRuntime::MissingOffscreenPlugin() {
    // The folders Qt will search: QT_PLUGIN_PATH, the plugin folder of its installation
    // or of a qt.conf beside the program, and the program's own folder. Qt reads a
    // qt.conf only once an application object exists; a core one needs no platform.
    QStringList folders;
    if (QCoreApplication::instance() != nullptr) {
        folders = QCoreApplication::libraryPaths();
    } else {
        int count = ArgumentCount;
        const QCoreApplication probe(count, Arguments);
        folders = QCoreApplication::libraryPaths();
    }
    for (const QString& folder : folders) {
        const QDir platforms(folder + "/platforms");
        if (!platforms.entryList({"libqoffscreen*.so*"}, QDir::Files).isEmpty()) return std::nullopt;
    }
    return folders.join(", ").toStdString();
}

TQtRuntime::TQtRuntime() {
    if (QCoreApplication::instance() != nullptr) return;
    if (const auto searched = MissingOffscreenPlugin())
        throw EQuentivaError("Qt's offscreen platform plugin (libqoffscreen.so) is missing from " + *searched +
                             ": install libqt6gui6");
    qInstallMessageHandler(QuietMessages);
    // Drawing needs no display: the offscreen platform whatever QT_QPA_PLATFORM says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    fApplication = std::make_unique<QApplication>(ArgumentCount, Arguments);
    // The report fonts' usual names, drawn with the fonts a Linux desktop has.
    QFont::insertSubstitution("Tahoma", "DejaVu Sans");
    QFont::insertSubstitution("Courier New", "DejaVu Sans Mono");
}

TQtRuntime::~TQtRuntime() = default;

}  // namespace quentiva
