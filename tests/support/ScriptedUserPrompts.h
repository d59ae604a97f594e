#pragma once
// User prompts answered from a script: the tests and benchmarks queue the
// answers up front, and every prompt shown is recorded in order.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/UserPrompts.h"

namespace quentiva {

enum class TPromptKind { pkAsk, pkInform, pkOpenFile, pkSaveFile, pkFolder, pkText, pkFlash, pkReport, pkTemplate };

struct TPromptRecord {
    TPromptKind Kind;
    std::string Text;                 // question, message, caption or dialog title
    std::vector<std::string> Detail;  // buttons' kind, dialog folder and file name, prompt and suggestion, report lines
};

class TScriptedUserPrompts : public IQuenUserPrompts {
public:
    // Strict: a prompt without a queued answer raises EQuentivaError naming it.
    // Not strict: it gets the default answer (Cancel, no file, no text, no template).
    explicit TScriptedUserPrompts(bool strict = true) : fStrict(strict) {}

    void QueueAnswer(TPromptAnswer answer) { fAnswers.push_back(answer); }
    // One queue serves the open, save and folder dialogs, in the order they come up.
    void QueueFile(std::optional<std::string> path) { fFiles.push_back(std::move(path)); }
    void QueueText(std::optional<std::string> text) { fTexts.push_back(std::move(text)); }
    void QueueTemplateChoice(TTemplateChoice choice) { fTemplateChoices.push_back(choice); }
    void SetDefaultAnswer(TPromptAnswer answer) { fDefaultAnswer = answer; }

    const std::vector<TPromptRecord>& Log() const { return fLog; }
    void ClearLog() { fLog.clear(); }
    // True when every queued answer has been used.
    bool AllAnswersUsed() const;

    TPromptAnswer Ask(std::string_view question, TPromptButtons buttons) override;
    // Logged as an Ask with the detail "YesNo, default No"; without a queued answer
    // (not strict) the answer is No.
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

private:
    std::optional<std::string> NextFile(std::string_view what);
    [[noreturn]] void NoAnswer(std::string_view what) const;

    bool fStrict;
    TPromptAnswer fDefaultAnswer = TPromptAnswer::paCancel;
    std::deque<TPromptAnswer> fAnswers;
    std::deque<std::optional<std::string>> fFiles;
    std::deque<std::optional<std::string>> fTexts;
    std::deque<TTemplateChoice> fTemplateChoices;
    std::vector<TPromptRecord> fLog;
};

}  // namespace quentiva
