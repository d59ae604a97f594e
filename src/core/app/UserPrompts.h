#pragma once
// Every question, message and file dialog of the application manager goes through
// one abstract interface: the desktop implements it with dialogs, the command-line
// tool and the tests with scripted answers. The system's own texts live here too.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quentiva {

namespace QuenTexts {
inline constexpr std::string_view ApplicationTitle = "Quentiva 2020";
inline constexpr std::string_view DialogTitle = "Quentiva";
inline constexpr std::string_view SchemeFileExtension = ".qvd";
inline constexpr std::string_view TemplateFileExtension = ".qvt";
inline constexpr std::string_view SchemeFileFilter = "Quentiva Files (*.qvd)|*.qvd";
inline constexpr std::string_view SaveDialogInitialName = "*.qvd";

inline constexpr std::string_view SaveChangesQuestion = "Save changes to your development?";
inline constexpr std::string_view ClearDevelopmentQuestion = "Clear existing development and start new one?";
inline constexpr std::string_view DeleteSelectionQuestion = "Delete current selection?";
inline constexpr std::string_view CannotDeleteEquity = "Cannot delete the Equity Loan";
inline constexpr std::string_view FileNotFound = "That file not found - it  may have been moved";
inline constexpr std::string_view TemplateNamePrompt = "Enter a name for your template";
inline constexpr std::string_view TemplateNameSuggestion = "New Template";
inline constexpr std::string_view SavedAsTemplate = "Saved as a template";
inline constexpr std::string_view LoadingFile = "Loading File";
inline constexpr std::string_view FilesLocationIsNow = "Your files location is now ";
inline constexpr std::string_view ReportCaption = "Report";
inline constexpr std::string_view BasisChangedHeading = "Basis changed from Fixed Amount Global to Fixed Amount Per Unit";
inline constexpr std::string_view NotEnoughInformationForReports = "Not enough information to generate reports:";
inline constexpr std::string_view NoUpdateFound = "No update found";
// Asked before a save would overwrite a file that changed on disk since it was opened or saved.
inline std::string ChangedByAnotherProgramQuestion(std::string_view fileName) {
    return "'" + std::string(fileName) + "' was changed by another program since you opened it. Overwrite it?";
}

inline constexpr std::string_view TemplateChooserCaption = "Select a Quentiva Template";
inline constexpr std::string_view TemplateChooserTemplatesHeading =
    "New Development? Double-click the template you'd like to use:";
inline constexpr std::string_view TemplateChooserFolderHeading = "Your Templates Directory is";
inline constexpr std::string_view TemplateChooserRecentHeading =
    "To reload an existing development, double-click on the file name below:";
inline constexpr std::string_view TemplateChooserUseSelected = "Use the template selected above";
inline constexpr std::string_view TemplateChooserJustStart = "Just start Quentiva without a file or a template";
}  // namespace QuenTexts

enum class TPromptAnswer { paYes, paNo, paCancel };

// Which buttons a question offers.
enum class TPromptButtons { pbYesNoCancel, pbYesCancel, pbYesNo };

struct TFileDialogOptions {
    std::string Title{QuenTexts::DialogTitle};
    std::string InitialDirectory;
    std::string InitialFileName;
    std::string DefaultExtension{QuenTexts::SchemeFileExtension};
    std::string Filter{QuenTexts::SchemeFileFilter};
};

// What the template chooser shows.
struct TTemplateChooserContent {
    std::string TemplatesDirectory;
    std::vector<std::string> TemplateFileNames;    // names only, sorted
    std::vector<std::string> RecentFileNames;      // names only, most recent first
};

// What the user did in the template chooser.
struct TTemplateChoice {
    enum class TKind { tcNothing, tcTemplate, tcRecentFile };
    TKind Kind = TKind::tcNothing;
    int Index = -1;  // into TemplateFileNames or RecentFileNames
};

class IQuenUserPrompts {
public:
    virtual ~IQuenUserPrompts() = default;

    virtual TPromptAnswer Ask(std::string_view question, TPromptButtons buttons) = 0;
    // A Yes/No question whose safe answer is No: No is the default button. Prompts
    // that cannot mark a default ask it as any Yes/No question.
    virtual TPromptAnswer AskDefaultNo(std::string_view question) { return Ask(question, TPromptButtons::pbYesNo); }
    // An information box the user closes.
    virtual void Inform(std::string_view message) = 0;
    // A full path, or nothing when the user cancels.
    virtual std::optional<std::string> ChooseFileToOpen(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::string> ChooseFileToSave(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::string> ChooseFolder(std::string_view initialDirectory) = 0;
    // The text typed, or nothing when the user cancels.
    virtual std::optional<std::string> AskForText(std::string_view caption, std::string_view prompt,
                                                  std::string_view suggestion) = 0;
    // A brief notice that goes away by itself.
    virtual void FlashNotice(std::string_view text, double seconds) = 0;
    // A window showing lines of text (the changed-costs report).
    virtual void ShowReport(std::string_view caption, const std::vector<std::string>& lines) = 0;
    virtual TTemplateChoice ChooseTemplate(const TTemplateChooserContent& content) = 0;
};

}  // namespace quentiva
