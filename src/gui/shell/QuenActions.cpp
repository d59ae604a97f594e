/*
 * Builds one QAction for each manager action, indexed by the action's enum value, plus separate
 * Save, Save As, clipboard and undo actions, all parented to the owner widget. Triggering an
 * indexed action calls Run, which dispatches to the manager's command inside Guarded. Viewer
 * actions are forwarded to the callback set by SetViewerCommands, and actionRun is emitted
 * afterwards. Mail actions go through HandOverForMail, which uses the flag set by the runner
 * wrapper installed in SetMailRunner. Enabling is recomputed on every selection-change
 * notification from the manager.
 */
#include "gui/shell/QuenActions.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <filesystem>

#include "gui/widgets/ErrorGuard.h"

namespace quentiva::gui {

namespace {

using A = TQuenAction;

// Sends a clipboard command to the focused text control.
template <class TLineEditCommand, class TPlainTextCommand>
void ToFocusedText(TLineEditCommand lineEdit, TPlainTextCommand plainText) {
    // Only QLineEdit and QPlainTextEdit are handled. Any other focused widget, or no focus, makes
    // the command do nothing. The command is called through a member-function pointer.
    QWidget* focused = QApplication::focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focused)) (edit->*lineEdit)();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) (text->*plainText)();
}

}  // namespace

// These three actions are carried out by viewers, so they stay disabled until a viewer callback
// exists.
bool IsPendingViewerAction(TQuenAction action) {
    return action == A::actShowReports || action == A::actSensitivityViewer || action == A::actEmailReportsAsPDF;
}

TQuenActions::TQuenActions(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* owner)
    : QObject(owner), fManager(manager), fPrompts(prompts) {
    // Relies on TQuenAction values running from 0 to QuenActionCount - 1, so that each value is
    // also its slot in fActions. Each action first gets the name "act<i>", and a few are then
    // renamed below.
    for (int i = 0; i < QuenActionCount; ++i) {
        const auto action = static_cast<TQuenAction>(i);
        auto* qaction = new QAction(QString::fromStdString(ActionCaption(action)), owner);
        qaction->setObjectName(QStringLiteral("act%1").arg(i));
        fActions[static_cast<std::size_t>(i)] = qaction;
        // The action is captured by value, so each QAction runs its own command.
        connect(qaction, &QAction::triggered, this, [this, action] { Run(action); });
    }
    Action(A::actNewDevelopment)->setObjectName("actNewDevelopment");
    Action(A::actNewDevelopment)->setShortcut(QKeySequence::New);
    Action(A::actLoadScheme)->setObjectName("actLoadScheme");
    Action(A::actLoadScheme)->setShortcut(QKeySequence::Open);
    Action(A::actSaveScheme)->setObjectName("actSaveScheme");
    // Save and Save As sit outside the indexed array. Save calls the manager's actSave, and Save
    // As calls actSaveScheme, which asks for a name.
    fSave = new QAction(QStringLiteral("Save"), owner);
    fSave->setObjectName("actSave");
    fSave->setShortcut(QKeySequence::Save);
    connect(fSave, &QAction::triggered, this, [this] { RunSave(false); });
    fSaveAs = new QAction(QStringLiteral("Save As..."), owner);
    fSaveAs->setObjectName("actSaveAs");
    fSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(fSaveAs, &QAction::triggered, this, [this] { RunSave(true); });
    Action(A::actRefreshCalculations)->setShortcut(QKeySequence::Refresh);
    Action(A::actRefreshCalculations)->setToolTip(QStringLiteral("Forces a refresh of all calculations"));
    Action(A::actDeleteCurrentObject)->setObjectName("actDeleteCurrentObject");
    // Shortcuts fire only while the owner's window is active. The loop covers only the indexed
    // array, so Save and Save As are set separately.
    for (QAction* a : fActions) a->setShortcutContext(Qt::WindowShortcut);
    fSave->setShortcutContext(Qt::WindowShortcut);
    fSaveAs->setShortcutContext(Qt::WindowShortcut);

    // These actions never reach the manager; they act on whichever text control has focus.
    fCut = new QAction(QStringLiteral("Cu&t"), owner);
    fCut->setShortcut(QKeySequence::Cut);
    fCopy = new QAction(QStringLiteral("&Copy"), owner);
    fCopy->setShortcut(QKeySequence::Copy);
    fPaste = new QAction(QStringLiteral("&Paste"), owner);
    fPaste->setShortcut(QKeySequence::Paste);
    fSelectAll = new QAction(QStringLiteral("Select &All"), owner);
    fSelectAll->setShortcut(QKeySequence::SelectAll);
    fUndo = new QAction(QStringLiteral("&Undo"), owner);
    fUndo->setShortcut(QKeySequence::Undo);
    connect(fCut, &QAction::triggered, this, [] { ToFocusedText(&QLineEdit::cut, &QPlainTextEdit::cut); });
    connect(fCopy, &QAction::triggered, this, [] { ToFocusedText(&QLineEdit::copy, &QPlainTextEdit::copy); });
    connect(fPaste, &QAction::triggered, this, [] { ToFocusedText(&QLineEdit::paste, &QPlainTextEdit::paste); });
    connect(fSelectAll, &QAction::triggered, this,
            [] { ToFocusedText(&QLineEdit::selectAll, &QPlainTextEdit::selectAll); });
    connect(fUndo, &QAction::triggered, this, [] { ToFocusedText(&QLineEdit::undo, &QPlainTextEdit::undo); });

    // Installs RunProgram as the default runner. This also registers the flag-setting wrapper with
    // the manager.
    SetMailRunner(RunProgram);
    // The ticket is held in a member so the subscription lasts as long as this object. The
    // UpdateEnabling call after it sets the initial state before any selection change has
    // happened.
    fSelectionTicket = manager.nfySelectionChange.GetNotificationTicket("Actions");
    fSelectionTicket->SetAfterChangeEvent([this](TZEBNotify*) { UpdateEnabling(); });
    UpdateEnabling();
}

TQuenActions::~TQuenActions() = default;

void TQuenActions::SetMailRunner(TProgramRunner runner) {
    fMailRunner = std::move(runner);
    // The manager asks to save first and may stop there; only a call of the mail
    // program means the file was handed over.
    fManager.SetMailRunner([this](const std::vector<std::string>& argv) {
        // The flag is set before forwarding, so it marks that the manager reached the mail
        // program, whatever the runner then returns.
        fMailRunnerCalled = true;
        return fMailRunner(argv);
    });
}

void TQuenActions::SetViewerCommands(std::function<void(TQuenAction)> commands) {
    fViewerCommands = std::move(commands);
    // Re-enables the viewer actions at once, now that a callback is present.
    UpdateEnabling();
}

void TQuenActions::UpdateEnabling() {
    for (int i = 0; i < QuenActionCount; ++i) {
        const auto action = static_cast<TQuenAction>(i);
        // An action is enabled only when the manager allows it and, for a viewer action, a viewer
        // callback is set. For example, actShowReports with no callback stays disabled even if the
        // manager allows it.
        fActions[static_cast<std::size_t>(i)]->setEnabled((fViewerCommands || !IsPendingViewerAction(action)) &&
                                                          fManager.IsActionEnabled(action));
    }
    // Adding a cost needs a cost group or one of its costs selected.
    const TQuenClassType kind = fManager.CurrentlyDisplayedType();
    // This replaces whatever the loop set for actAddCost, including the manager's answer.
    Action(A::actAddCost)->setEnabled(kind == qnkCostGroup || kind == qnkCost);
}

void TQuenActions::Run(TQuenAction action) {
    switch (action) {
        case A::actEmailFile:
        case A::actSendFileToZEB:
            // The mail actions return early so they are not run a second time in the switch below;
            // they still emit actionRun.
            HandOverForMail(action);
            Q_EMIT actionRun(action);
            return;
        default: break;
    }
    Guarded(fPrompts, [this, action] {
        TQuenManager& m = fManager;
        switch (action) {
            case A::actNewDevelopment: m.actNewDevelopment(); break;
            case A::actLoadScheme: m.actLoadScheme(); break;
            case A::actSaveScheme: m.actSaveScheme(); break;
            case A::actMakeCurrentDataDefault: m.actMakeCurrentDataDefault(); break;
            case A::actAddUnit: m.actAddUnit(); break;
            case A::actAddCostGroup: m.actAddCostGroup(); break;
            case A::actAddCost: m.actAddCost(); break;
            case A::actAddLoan: m.actAddLoan(); break;
            case A::actDeleteCurrentObject: m.actDeleteCurrentObject(); break;
            case A::actDeleteUnit: m.actDeleteUnit(); break;
            case A::actDeleteCostGroup: m.actDeleteCostGroup(); break;
            case A::actDeleteLoan: m.actDeleteLoan(); break;
            case A::actCopyCurrentObject: m.actCopyCurrentObject(); break;
            case A::actRefreshCalculations: m.actRefreshCalculations(); break;
            case A::actShowMainForm: m.actShowMainForm(); break;
            // The reports window, the sensitivity viewer and the PDF mail belong to
            // their viewers.
            case A::actShowReports:
            case A::actSensitivityViewer:
            case A::actEmailReportsAsPDF:
                if (fViewerCommands) fViewerCommands(action);
                break;
            // These cases do nothing; they are listed so the switch names every action value.
            case A::actShowTemplates:
            case A::actEmailFile:
            case A::actSendFileToZEB: break;
        }
    });
    // Emitted after Guarded returns, whether or not the command succeeded.
    Q_EMIT actionRun(action);
}

void TQuenActions::RunSave(bool askForName) {
    Guarded(fPrompts, [this, askForName] {
        if (askForName) fManager.actSaveScheme();
        else fManager.actSave();
    });
    // Both Save and Save As report actSaveScheme, so listeners cannot tell them apart.
    Q_EMIT actionRun(A::actSaveScheme);
}

void TQuenActions::HandOverForMail(TQuenAction action) {
    // Reset before each hand-over so that a call from an earlier hand-over does not count.
    fMailRunnerCalled = false;
    const bool handed = Guarded(fPrompts, [this, action] {
        if (action == A::actEmailFile) fManager.actEmailFile();
        else fManager.actSendFileToZEB();
    });
    // The signal needs Guarded's result, a real call of the mail runner and a current file name.
    // If the user stops at the manager's save prompt, the runner is never called and nothing is
    // emitted.
    if (handed && fMailRunnerCalled && !fManager.CurrentFileName().empty())
        Q_EMIT fileHandedToMail(QString::fromStdString(fManager.CurrentFileName()));
}

}  // namespace quentiva::gui
