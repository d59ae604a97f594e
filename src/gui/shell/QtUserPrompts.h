#pragma once
// The desktop's answers to the application manager's and the windows' questions:
// message boxes, file and folder dialogs, the text- and date-entry dialogs, the flash
// notice, the report window and the template chooser.
#include <QPointer>
#include <QWidget>

#include "gui/widgets/FlashMessage.h"
#include "gui/widgets/GuiPrompts.h"

namespace quentiva::gui {

class TQtUserPrompts : public IQuenGuiPrompts {
public:
    // The window the dialogs belong to; none before the main window exists.
    void SetParentWidget(QWidget* parent) { fParent = parent; }

    TPromptAnswer Ask(std::string_view question, TPromptButtons buttons) override;
    // Yes and No with No as the default button: Enter never overwrites by accident.
    TPromptAnswer AskDefaultNo(std::string_view question) override;
    void Inform(std::string_view message) override;
    std::optional<std::string> ChooseFileToOpen(const TFileDialogOptions& options) override;
    std::optional<std::string> ChooseFileToSave(const TFileDialogOptions& options) override;
    std::optional<std::string> ChooseFolder(std::string_view initialDirectory) override;
    std::optional<std::string> AskForText(std::string_view caption, std::string_view prompt,
                                          std::string_view suggestion) override;
    void FlashNotice(std::string_view text, double seconds) override;
    void ShowReport(std::string_view caption, const std::vector<std::string>& lines) override;
    TTemplateChoice ChooseTemplate(const TTemplateChooserContent& content) override;

    void ShowError(std::string_view message) override;
    bool ConfirmOkCancel(std::string_view message) override;
    std::optional<TDateTime> AskForDate(std::string_view caption, std::string_view prompt,
                                        TDateTime initial) override;

private:
    QPointer<QWidget> fParent;
    QPointer<TZEBFlashMessage> fFlash;
};

// "Quentiva Files (*.qvd)|*.qvd" as a Qt file dialog filter: "Quentiva Files (*.qvd)".
QString QtFileFilter(const std::string& filter);

}  // namespace quentiva::gui
