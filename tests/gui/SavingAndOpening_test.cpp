// Saving and opening from the main window: Ctrl+S saves in place once the scheme has
// a file, Ctrl+Shift+S always asks for a name, the open dialog starts in the current
// file's folder, and an open that fails leaves the window as it was.
#include <QAction>
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "app/dmQuen.h"
#include "gui/shell/QuenActions.h"
#include "storage/SchemeText.h"

using namespace quentiva;
using namespace quentiva::gui;

namespace {

namespace fs = std::filesystem;

const std::string Examples = QUENTIVA_EXAMPLES_DIR;

// The home folder from QUENTIVA_HOME, with a slash appended so names can be joined straight on.
std::string Home() { return std::string(qgetenv("QUENTIVA_HOME").constData()) + "/"; }

// A copy of an example in its own folder below the home folder.
std::string CopyOfExample(const std::string& name, const std::string& folder) {
    // create_directories does nothing if the folder already exists.
    fs::create_directories(Home() + folder);
    const std::string copy = Home() + folder + "/" + name;
    // overwrite_existing makes a rerun start from a fresh copy of the example.
    fs::copy_file(Examples + "/" + name, copy, fs::copy_options::overwrite_existing);
    return copy;
}

std::string WholeFile(const std::string& fileName) {
    // Binary mode keeps CR LF pairs, so the line-ending checks see the file's real bytes.
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts dialogs of one kind in the prompt log; each matching record adds 1.
int DialogsOf(const testing::TShell& shell, TPromptKind kind) {
    int n = 0;
    for (const auto& r : shell.Prompts.Script.Log()) n += r.Kind == kind;
    return n;
}

}  // namespace

class SavingAndOpeningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ctrlSSavesInPlaceAndCtrlShiftSAsks() {
        testing::TShell shell;
        const std::string file = CopyOfExample("TestData.qvd", "Jobs");
        shell.Load(file);
        // The log is cleared after loading, so dialogs opened by the load are not counted.
        shell.Prompts.Script.ClearLog();
        testing::Type(shell.Summary().edProfit, "17.5");
        QVERIFY(shell.Manager->IsSaveNeeded());

        // Shortcuts reach the active window only.
        shell.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.Window.get()));
        QTest::keyClick(shell.Window.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(shell.Prompts.Errors.empty());
        QCOMPARE(DialogsOf(shell, TPromptKind::pkSaveFile), 0);
        QCOMPARE(shell.Manager->CurrentFileName(), file);
        // The 17.5 typed is stored as 0.175, on a line ending in CR LF.
        QVERIFY(WholeFile(file).find("ProfitPercentage=0.175\r\n") != std::string::npos);
        QVERIFY(!shell.Manager->IsSaveNeeded());
        QVERIFY(shell.Window->findChild<QLabel*>("lbSavedStatus")->text() != QStringLiteral("Not Yet Saved"));

        // Another program changes the file: saving in place asks first (No keeps it).
        { std::ofstream(file, std::ios::app) << "\r\n"; }
        const std::string changed = WholeFile(file);
        testing::Type(shell.Summary().edProfit, "18");
        shell.Prompts.Script.QueueAnswer(TPromptAnswer::paNo);
        QTest::keyClick(shell.Window.get(), Qt::Key_S, Qt::ControlModifier);
        // Answering No leaves the file as the other program left it.
        QCOMPARE(WholeFile(file), changed);

        const std::string other = Home() + "Jobs/Other.qvd";
        shell.Prompts.Script.QueueFile(other);
        QTest::keyClick(shell.Window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(DialogsOf(shell, TPromptKind::pkSaveFile), 1);
        QCOMPARE(shell.Manager->CurrentFileName(), other);
        QVERIFY(fs::exists(other));
        // The queued file name was used, so the save-as dialog really asked.
        QVERIFY(shell.Prompts.Script.AllAnswersUsed());
    }

    void failedOpenLeavesTheWindowAsItWas() {
        testing::TShell shell;
        const std::string file = CopyOfExample("LeaseholdLetUnits.qvd", "Open");
        shell.Load(file);
        shell.Prompts.Script.ClearLog();
        const QString status = shell.Window->findChild<QLabel*>("lbSavedStatus")->text();
        const TLines before = shell.Scheme().SaveToLines();
        struct TBad {
            const char* Name;
            std::string Bytes;
        };
        // An empty file and the start of a PNG signature. The explicit length 16 keeps the
        // embedded zero bytes.
        const TBad bad[] = {{"empty.qvd", ""}, {"binary.qvd", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}};
        for (const auto& b : bad) {
            const std::string badFile = Home() + "Open/" + b.Name;
            { std::ofstream(badFile, std::ios::binary) << b.Bytes; }
            // Errors are cleared on each pass, so every bad file must raise exactly one.
            shell.Prompts.Errors.clear();
            shell.Prompts.Script.QueueFile(badFile);
            shell.Window->Actions().Action(TQuenAction::actLoadScheme)->trigger();
            QCOMPARE(shell.Prompts.Errors.size(), std::size_t{1});
            // The open dialog started in the current file's folder.
            QCOMPARE(DialogsOf(shell, TPromptKind::pkOpenFile), 1);
            for (const auto& r : shell.Prompts.Script.Log())
                if (r.Kind == TPromptKind::pkOpenFile) QCOMPARE(r.Detail.at(0), Home() + "Open/");
            // The log is cleared again so the next pass counts its own dialog alone.
            shell.Prompts.Script.ClearLog();
            QCOMPARE(shell.Manager->CurrentFileName(), file);
            QVERIFY(shell.Scheme().SaveToLines() == before);
            QVERIFY(!shell.Manager->IsSaveNeeded());
            QCOMPARE(shell.Window->findChild<QLabel*>("lbSavedStatus")->text(), status);
        }
    }
};

QUENTIVA_GUI_TEST_MAIN(SavingAndOpeningTest)
#include "SavingAndOpening_test.moc"
