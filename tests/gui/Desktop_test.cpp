// The program on the desktop: the file types and launcher registered in the user's
// data folder, the window placement kept within the screens, the outside addresses
// and programs of the menus, and the file named on the command line.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "GuiTestMain.h"
#include "ScriptedGuiPrompts.h"
#include "app/dmQuen.h"
#include "scheme/QuenScheme.h"
#include "gui/shell/DesktopIntegration.h"
#include "gui/shell/MainWindow.h"
#include "gui/widgets/ShellSettings.h"
#include "gui/shell/StartFile.h"

using namespace quentiva;
using namespace quentiva::gui;
namespace fs = std::filesystem;

namespace {

// Folder of sample schemes fixed at build time.
const std::string Examples = QUENTIVA_EXAMPLES_DIR;

// Scratch folder under the test's HOME; the files these tests write go here or under the config
// home.
std::string Scratch() { return std::string(qgetenv("HOME").constData()) + "/scratch/"; }

// Missing parent folders are created first. Binary mode writes the content byte for byte, with no
// line-ending translation.
void WriteFile(const std::string& name, const std::string& content) {
    fs::create_directories(fs::path(name).parent_path());
    std::ofstream(name, std::ios::binary) << content;
}

// Runs a program with the test's environment; its standard output, trimmed.
QString Output(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    // Waits up to 30 seconds. When an exit code is asked for and it is not zero, standard error is
    // appended after the trimmed output, so a failed check shows the tool's message.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (exitCode != nullptr) *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed() +
           (exitCode != nullptr && *exitCode != 0 ? QString::fromUtf8(process.readAllStandardError()) : QString());
}

// The settings file under QUENTIVA_CONFIG_HOME that ReadShellLinks reads; the link test rewrites
// it and removes it at the end.
std::string SettingsFile() {
    return std::string(qgetenv("QUENTIVA_CONFIG_HOME").constData()) + "/quentiva.ini";
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileTypesAndLauncherAreRegistered() {
        // A program folder with a space in its name.
        const std::string program = Scratch() + "Quentiva Apps/quentiva-gui";
        // A file holding only a shell header, made readable, writable and runnable by its owner,
        // so it counts as an executable program.
        WriteFile(program, "#!/bin/sh\n");
        fs::permissions(program, fs::perms::owner_all);

        // The first registration writes three files and runs the three desktop database tools in
        // this order.
        const TRegistrationResult first = RegisterFileTypes(program);
        QCOMPARE(first.FilesWritten.size(), std::size_t{3});
        QCOMPARE(first.Commands, (std::vector<std::string>{"update-mime-database", "update-desktop-database", "xdg-mime"}));
        const std::string desktopFile = UserDataFolder() + "applications/quentiva.desktop";
        int status = -1;
        // desktop-file-validate checks the written launcher, and its output becomes the failure
        // message.
        const QString validation = Output("desktop-file-validate", {QString::fromStdString(desktopFile)}, &status);
        QVERIFY2(status == 0, qPrintable(validation));
        // Because of the space, the program path in the Exec line is quoted, followed by %f for
        // the opened file.
        QVERIFY(QString::fromStdString(DesktopEntryText(program))
                    .contains("Exec=\"" + QString::fromStdString(program) + "\" %f\n"));

        const std::string scheme = Scratch() + "Sample scheme.qvd";
        const std::string templ = Scratch() + "Sample template.qvt";
        // Copies of a sample scheme and a sample template with spaces in their names; xdg-mime
        // must report the registered types for both.
        fs::copy_file(Examples + "/TestData.qvd", scheme, fs::copy_options::overwrite_existing);
        fs::copy_file(Examples + "/DefaultTemplate_UK_VAT_20.qvt", templ, fs::copy_options::overwrite_existing);
        QCOMPARE(Output("xdg-mime", {"query", "filetype", QString::fromStdString(scheme)}),
                 QStringLiteral("application/x-quentiva-scheme"));
        QCOMPARE(Output("xdg-mime", {"query", "filetype", QString::fromStdString(templ)}),
                 QStringLiteral("application/x-quentiva-template"));
        // The launcher is the default application for both types.
        QCOMPARE(Output("xdg-mime", {"query", "default", "application/x-quentiva-scheme"}),
                 QStringLiteral("quentiva.desktop"));
        QCOMPARE(Output("xdg-mime", {"query", "default", "application/x-quentiva-template"}),
                 QStringLiteral("quentiva.desktop"));

        // A second start finds everything in place and rewrites nothing.
        const QDateTime written = QFileInfo(QString::fromStdString(desktopFile)).lastModified();
        // A second call with the same program writes nothing and runs no commands, and the
        // launcher's modification time does not change.
        const TRegistrationResult second = RegisterFileTypes(program);
        QVERIFY(second.FilesWritten.empty());
        QVERIFY(second.Commands.empty());
        QCOMPARE(QFileInfo(QString::fromStdString(desktopFile)).lastModified(), written);
    }

    void execArgumentsAreQuoted_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("quoted");
        // The path is wrapped in double quotes. A dollar sign, quote or backslash gets a backslash
        // in front, and each backslash is then doubled again, so one backslash in the path becomes
        // four. A per cent sign is doubled, so 100% becomes 100%%.
        QTest::newRow("space") << "/opt/My Apps/q" << "\"/opt/My Apps/q\"";
        QTest::newRow("dollar and quote") << "/opt/a$b\"c/q" << "\"/opt/a\\\\$b\\\\\"c/q\"";
        QTest::newRow("backslash") << "/opt/a\\b/q" << "\"/opt/a\\\\\\\\b/q\"";
        QTest::newRow("per cent") << "/opt/100%/q" << "\"/opt/100%%/q\"";
    }
    void execArgumentsAreQuoted() {
        QFETCH(QString, path);
        QFETCH(QString, quoted);
        QCOMPARE(QString::fromStdString(QuoteExecArgument(path.toStdString())), quoted);
    }

    void placementsStayOnAScreen_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QRect>("placement");
        QTest::addColumn<QRect>("expected");
        // On the first screen, 1920x1024, a 1280x860 window is centred at (1920-1280)/2 = 320 and
        // (1024-860)/2 = 82.
        const QRect centred(320, 82, 1280, 860);  // the default size centred on the first screen
        QTest::newRow("none stored") << false << QRect() << centred;
        QTest::newRow("on the first screen") << true << QRect(100, 50, 1000, 700) << QRect(100, 50, 1000, 700);
        // x 2000 lies on the second screen, which starts at 1920, so the stored placement is kept.
        QTest::newRow("on the second screen") << true << QRect(2000, 100, 1200, 800) << QRect(2000, 100, 1200, 800);
        QTest::newRow("off every screen") << true << QRect(-5000, -4000, 1000, 700) << centred;
        // Starting at y -700 with height 700, the window ends at 0, so its title bar is above
        // every screen and the centred default is used.
        QTest::newRow("title bar above the top") << true << QRect(100, -700, 1000, 700) << centred;
        QTest::newRow("no size") << true << QRect(100, 50, 0, 0) << centred;
        QTest::newRow("larger than any screen") << true << QRect(0, 0, 100000, 90000) << centred;
    }
    void placementsStayOnAScreen() {
        QFETCH(bool, stored);
        QFETCH(QRect, placement);
        QFETCH(QRect, expected);
        const std::vector<QRect> screens = {QRect(0, 0, 1920, 1024), QRect(1920, 0, 1600, 900)};
        // An empty optional stands for no stored placement.
        std::optional<TWindowPlacement> given;
        if (stored) given = TWindowPlacement{placement.x(), placement.y(), placement.width(), placement.height(), false};
        QCOMPARE(PlacementGeometry(given, screens, QSize(1280, 860)), expected);
    }

    void windowPlacementIsKeptBetweenSessions() {
        const std::string file = Scratch() + "quentiva3.ini";
        // Written placement is read back unchanged, including the maximized flag; reading a file
        // that does not exist gives no value.
        WriteWindowPlacement(file, {10, 20, 900, 600, true});
        const auto back = ReadWindowPlacement(file);
        QVERIFY(back.has_value());
        QCOMPARE(back->Left, 10);
        QCOMPARE(back->Height, 600);
        QVERIFY(back->Maximized);
        QVERIFY(!ReadWindowPlacement(Scratch() + "none.ini").has_value());
    }

    void onlyWebAddressesAndProgramsAreOffered() {
        const std::string tool = Scratch() + "support-tool";
        WriteFile(tool, "#!/bin/sh\n");
        fs::permissions(tool, fs::perms::owner_all);
        const std::string plain = Scratch() + "not-executable";
        WriteFile(plain, "text");
        struct Case {
            std::string Installer, Remote, Folder;
            bool InstallerKept, RemoteKept, FolderKept;
        };
        // Installer: https and upper-case HTTP addresses with a host are kept; javascript:, file:,
        // an address with a space and one with no host are dropped. RemoteSupport is kept for the
        // executable tool by absolute path, not for a plain file, a relative path or a folder.
        // TestFolder is kept when the folder exists.
        const Case cases[] = {
            {"https://example.test/setup", tool, Scratch(), true, true, true},
            {"HTTP://example.test/setup", plain, Scratch() + "missing", true, false, false},
            {"javascript:alert(1)", "relative/tool", "", false, false, false},
            {"file:///etc/passwd", "/bin", "", false, false, false},
            {"https://example.test/a b", "", "", false, false, false},
            {"https:///nohost", "", "", false, false, false},
        };
        for (const Case& c : cases) {
            WriteFile(SettingsFile(), "[Links]\nInstaller=" + c.Installer + "\nRemoteSupport=" + c.Remote +
                                          "\nTestFolder=" + c.Folder + "\n");
            const TShellLinks links = ReadShellLinks(SettingsFile());
            QCOMPARE(!links.Installer.empty(), c.InstallerKept);
            QCOMPARE(!links.RemoteSupport.empty(), c.RemoteKept);
            QCOMPARE(!links.TestFolder.empty(), c.FolderKept);
        }

        // The window's items follow: disabled when unset or unusable.
        WriteFile(SettingsFile(), "[Links]\nInstaller=javascript:alert(1)\nRemoteSupport=" + plain + "\n");
        testing::TScriptedGuiPrompts prompts;
        {
            TQuenManager manager(prompts);
            TMainFormOptions options;
            options.StartUpDelayMs = -1;
            options.RegisterFileTypes = false;
            TQuenMainForm window(manager, prompts, options);
            QVERIFY(!window.LatestVersionAction()->isEnabled());
            QVERIFY(!window.RemoteAssistanceButton()->isEnabled());
            QVERIFY(!window.TutorialButton()->isEnabled());
            // Shut down inside the block, before the window and the manager are destroyed at the
            // closing brace.
            manager.ShutDown();
        }
        WriteFile(SettingsFile(), "[Links]\nInstaller=https://example.test/setup\nRemoteSupport=" + tool + "\n");
        {
            TQuenManager manager(prompts);
            TMainFormOptions options;
            options.StartUpDelayMs = -1;
            options.RegisterFileTypes = false;
            TQuenMainForm window(manager, prompts, options);
            QVERIFY(window.LatestVersionAction()->isEnabled());
            QVERIFY(window.RemoteAssistanceButton()->isEnabled());
            // Cancel at the warning starts nothing.
            prompts.OkCancelAnswers.push_back(false);
            window.RemoteAssistanceButton()->click();
            QCOMPARE(prompts.Confirmations.size(), std::size_t{1});
            QVERIFY(QString::fromStdString(prompts.Confirmations[0]).startsWith("This will allow ZEB Support Staff"));
            manager.ShutDown();
        }
        // Removed so that later tests start with no links.
        fs::remove(SettingsFile());
    }

    void startFilesThatAreNoSchemeAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // null: no such file
        QTest::addColumn<QString>("says");
        // A null array means no file is written; the folder row is created as a directory, chosen
        // by its name.
        QTest::newRow("missing") << "missing.qvd" << QByteArray() << "there is no such file";
        QTest::newRow("folder") << "folder.qvd" << QByteArray() << "it is a folder";
        QTest::newRow("empty") << "empty.qvd" << QByteArray("") << "the file is empty";
        // Sixteen binary bytes with the length given, so the embedded zero bytes are kept.
        QTest::newRow("binary") << "binary.qvd" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                << "does not start with [*SCHEME]";
        QTest::newRow("text") << "notes.qvd" << QByteArray("Shopping list\r\nmilk\r\n") << "does not start with";
    }
    void startFilesThatAreNoSchemeAreRefused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        const std::string file = Scratch() + "start/" + name.toStdString();
        fs::create_directories(Scratch() + "start");
        if (name == "folder.qvd") fs::create_directories(file);
        else if (!content.isNull()) WriteFile(file, content.toStdString());
        QVERIFY2(QString::fromStdString(StartFileProblem(file)).contains(says),
                 StartFileProblem(file).c_str());

        // The window says so and keeps the default development.
        testing::TScriptedGuiPrompts prompts;
        TQuenManager manager(prompts);
        TMainFormOptions options;
        options.StartUpDelayMs = -1;
        options.RegisterFileTypes = false;
        options.StartFile = file;
        {
            TQuenMainForm window(manager, prompts, options);
            // A refused start file gives exactly one error, and the manager keeps the new default
            // development with no file name.
            window.StartUp();
            QCOMPARE(prompts.Errors.size(), std::size_t{1});
            QCOMPARE(manager.Scheme().SchemeName(), std::string("New Development"));
            QCOMPARE(manager.CurrentFileName(), std::string());
        }
        // The manager is shut down after the window's block closes, because the window holds a
        // reference to the manager.
        manager.ShutDown();
    }

    void aGoodStartFileIsOpenedAndRemembered() {
        // TestData passes the start-file check; WorkedExample is the file actually opened.
        QVERIFY(StartFileProblem(Examples + "/TestData.qvd").empty());
        testing::TScriptedGuiPrompts prompts;
        TQuenManager manager(prompts);
        TMainFormOptions options;
        options.StartUpDelayMs = -1;
        options.RegisterFileTypes = false;
        options.StartFile = Examples + "/WorkedExample.qvd";
        {
            TQuenMainForm window(manager, prompts, options);
            window.StartUp();
            QVERIFY(prompts.Errors.empty());
            QCOMPARE(manager.CurrentFileName(), Examples + "/WorkedExample.qvd");
            // The opened file is placed at the front of the recent files list.
            QCOMPARE(manager.RecentFileList().Paths().front(), Examples + "/WorkedExample.qvd");
        }
        manager.ShutDown();
    }
};

// Builds the test program's main for this class.
QUENTIVA_GUI_TEST_MAIN(DesktopTest)
#include "Desktop_test.moc"
