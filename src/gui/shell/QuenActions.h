#pragma once
// One QAction per command of the application manager, with its caption and standard
// shortcut, and the framework's clipboard actions. Triggering an action runs the
// manager's command inside the error guard; enabling follows the manager after every
// selection change. The commands whose windows (reports, sensitivity viewer) are not
// part of this build stay disabled.
#include <QObject>
#include <array>
#include <functional>

#include "app/dmQuen.h"
#include "foundation/ZEBNotify.h"

class QAction;
class QWidget;

namespace quentiva::gui {

class IQuenGuiPrompts;

// Commands whose windows this build does not have yet.
bool IsPendingViewerAction(TQuenAction action);

class TQuenActions : public QObject {
    Q_OBJECT
public:
    TQuenActions(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* owner);
    ~TQuenActions() override;

    QAction* Action(TQuenAction action) const { return fActions[static_cast<std::size_t>(action)]; }
    QAction* Cut() const { return fCut; }
    QAction* Copy() const { return fCopy; }
    QAction* Paste() const { return fPaste; }
    QAction* SelectAll() const { return fSelectAll; }
    QAction* Undo() const { return fUndo; }
    // File > Save (in place when the scheme has a file) and Save As... (always asks).
    QAction* Save() const { return fSave; }
    QAction* SaveAs() const { return fSaveAs; }

    // Enables each action as the manager says for the current selection.
    void UpdateEnabling();
    // How the mail hand-overs run xdg-email (the tests replace it).
    void SetMailRunner(TProgramRunner runner);
    // Opens the viewers (reports, sensitivity, reports by e-mail); once set, their
    // commands are enabled as the manager says.
    void SetViewerCommands(std::function<void(TQuenAction)> commands);

Q_SIGNALS:
    // An action's command has finished (whether or not it succeeded).
    void actionRun(TQuenAction action);
    // A file was handed to the mail program; the path of the attachment.
    void fileHandedToMail(const QString& path);

private:
    void Run(TQuenAction action);
    void RunSave(bool askForName);
    void HandOverForMail(TQuenAction action);

    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    std::array<QAction*, QuenActionCount> fActions{};
    QAction* fCut;
    QAction* fCopy;
    QAction* fPaste;
    QAction* fSelectAll;
    QAction* fUndo;
    QAction* fSave;
    QAction* fSaveAs;
    TZEBNotifyTicketHandle fSelectionTicket;
    TProgramRunner fMailRunner;
    std::function<void(TQuenAction)> fViewerCommands;
    // Whether the last hand-over reached the mail program.
    bool fMailRunnerCalled = false;
};

}  // namespace quentiva::gui
