// The desktop application as a package installs it: --help and --version answered
// without a display, the Help menu's user guide, and the launcher written for a
// build folder's program against the installed one.
#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/Application.h"
#include "gui/shell/DesktopIntegration.h"

using namespace quentiva;
using namespace quentiva::gui;

namespace {

// Finds a top-level menu by its exact title, mnemonic ampersand included, then an action in it by
// exact text; returns nullptr when either is not found.
QAction* MenuAction(QMenuBar* bar, const QString& menuTitle, const QString& text) {
    for (QAction* menuAction : bar->actions()) {
        if (menuAction->menu() == nullptr || menuAction->text() != menuTitle) continue;
        for (QAction* action : menuAction->menu()->actions())
            if (action->text() == text) return action;
    }
    return nullptr;
}

}  // namespace

class InstalledDesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void informationIsAnsweredBeforeAnyWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");  // a line of the answer; empty: no answer
        const QString version = QuentivaVersionText();
        // Each row gives the full argument list, program name first, and the one line the answer
        // must contain.
        QTest::newRow("help") << QStringList{"quentiva-gui", "--help"} << "Usage: quentiva-gui [FILE]";
        QTest::newRow("short help") << QStringList{"quentiva-gui", "-h"} << "Usage: quentiva-gui [FILE]";
        QTest::newRow("version") << QStringList{"quentiva-gui", "--version"} << "quentiva-gui " + version;
        // A file name that merely starts like the option, the screenshots option and no arguments
        // at all must all get no answer, so the window would start.
        QTest::newRow("a file") << QStringList{"quentiva-gui", "--help.qvd"} << QString();
        QTest::newRow("screenshots") << QStringList{"quentiva-gui", "--screenshots", "/tmp/x"} << QString();
        QTest::newRow("nothing") << QStringList{"quentiva-gui"} << QString();
    }
    void informationIsAnsweredBeforeAnyWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        std::vector<std::string> argv;
        for (const QString& a : arguments) argv.push_back(a.toStdString());
        // An answer comes back only when the arguments ask for information; otherwise the optional
        // is empty.
        const std::optional<std::string> answer = InformationRequested(argv);
        QCOMPARE(answer.has_value(), !expected.isEmpty());
        // The answer is split into lines, so the expected text must equal one whole line, not just
        // appear inside one.
        if (answer) QVERIFY2(QString::fromStdString(*answer).split('\n').contains(expected), answer->c_str());
    }

    void helpNamesTheGuideAndTheSamples() {
        const QString help = QString::fromStdString(DesktopHelpText());
        // Both patterns require an absolute path: a leading slash followed by characters that are
        // not spaces.
        QVERIFY(help.contains(QRegularExpression("User guide: /\\S+/guide/index\\.html")));
        QVERIFY(help.contains(QRegularExpression("Sample schemes: /\\S+/quentiva/examples/")));
        QVERIFY(help.contains("F1"));
    }

    void theHelpMenuOpensTheGuideWithF1() {
        // No file is loaded; the menu bar exists as soon as the window does.
        testing::TShell shell;
        QAction* guide = MenuAction(shell.Window->menuBar(), "&Help", "User Guide");
        QVERIFY(guide != nullptr);
        QCOMPARE(guide->shortcut(), QKeySequence(Qt::Key_F1));
        // A test program has no guide beside it: the user is told, nothing is opened.
        shell.Prompts.Errors.clear();
        guide->trigger();
        QCOMPARE(shell.Prompts.Errors.size(), std::size_t{1});
        QVERIFY(shell.Prompts.Errors.front().find("user guide is not installed") != std::string::npos);
    }

    // Run inside the test program, the start-up check must not register file types.
    void aTestProgramIsNoBuildFolderProgram() {
        // Only quentiva and quentiva-gui of a build folder have the build's note beside them.
        QVERIFY(!RegistersFileTypesAtStart());
    }

    void theBuildFoldersLauncherIsTheInstalledOneWithItsPath() {
        // The launcher file shipped with the sources; the text written for a build folder's
        // program must equal it line by line except the Exec line.
        QFile installed(QStringLiteral(QUENTIVA_SOURCE_DIR "/dist/quentiva.desktop"));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QStringList expected = QString::fromUtf8(installed.readAll()).split('\n');
        // A path with a space, so the written Exec line has to quote it.
        const std::string program = "/home/someone/My Builds/quentiva-gui";
        const QStringList written = QString::fromStdString(DesktopEntryText(program)).split('\n');
        // The installed Exec line must exist; it is replaced by the quoted absolute program path,
        // keeping the %f file placeholder.
        const qsizetype exec = expected.indexOf("Exec=quentiva-gui %f");
        QVERIFY(exec >= 0);
        expected[exec] = "Exec=\"/home/someone/My Builds/quentiva-gui\" %f";
        // Comparing whole line lists means any other added, missing or reordered line fails the
        // test.
        QCOMPARE(written, expected);
    }
};

QUENTIVA_GUI_TEST_MAIN(InstalledDesktopTest)
#include "InstalledDesktop_test.moc"
