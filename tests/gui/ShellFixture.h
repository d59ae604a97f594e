#pragma once
// The main window over a real application manager for the desktop tests: a clock the
// test moves, scripted prompts (strict: an unexpected question fails the test), and
// the window started without the start-up timer or a template chooser. Leaving a
// field is sent as the focus-out a Tab key makes.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "ScriptedGuiPrompts.h"
#include "app/dmQuen.h"
#include "foundation/DateTimeUtils.h"
#include "scheme/QuenScheme.h"
#include "gui/shell/MainWindow.h"
#include "gui/editors/SchemeFrame.h"
#include "gui/shell/SummaryPanel.h"
#include "gui/shell/SchemeTreeFrame.h"
#include "gui/widgets/ZEBrzEdit.h"

namespace quentiva::testing {

using gui::TQuenMainForm;
using gui::TZEBrzEdit;

inline void Leave(QWidget* edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

inline void Type(TZEBrzEdit* edit, const QString& text) {
    edit->setText(text);
    Leave(edit);
}

// A manager with a clock the test moves, and the main window over it, started
// without the start-up timer and without a template chooser.
struct TShell {
    TScriptedGuiPrompts Prompts;
    TDateTime Clock = EncodeDate(2024, 3, 5) + 0.375;
    std::unique_ptr<TQuenManager> Manager;
    std::unique_ptr<TQuenMainForm> Window;

    TShell() {
        Manager = std::make_unique<TQuenManager>(Prompts, [this] { return Clock; });
        gui::TMainFormOptions options;
        options.StartUpDelayMs = -1;
        options.RegisterFileTypes = false;
        Window = std::make_unique<TQuenMainForm>(*Manager, Prompts, options);
        Window->show();
        Prompts.Script.QueueTemplateChoice({});
        Window->StartUp();
    }
    ~TShell() {
        Window.reset();
        Manager->ShutDown();
    }
    TQuenScheme& Scheme() { return Manager->Scheme(); }
    gui::TSummaryPanel& Summary() { return *Window->Summary(); }
    gui::TQuenSchemeFrame& Details() { return *Window->SchemeFrame(); }
    void Load(const std::string& file) { QVERIFY(Manager->LoadFile(file, true)); }
    void AdvanceMinutes(double minutes) { Clock += minutes / (24 * 60); }
    IQuenStorage* Selected() { return gui::TSchemeTreeViewFrame::NodeObject(Window->Tree()->Tree()->currentItem()); }
    void Select(const IQuenStorage* object) { Window->Tree()->SelectNode(object); }
};

}  // namespace quentiva::testing
