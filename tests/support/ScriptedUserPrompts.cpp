/*
 * Answers user prompts from queues that a test fills in advance. Each prompt first appends a
 * TPromptRecord to fLog and then takes the front of its queue. Answers are shared by Ask and
 * AskDefaultNo, files by the open, save and folder dialogs, and texts and template choices each
 * have their own queue. When a queue is empty, strict mode throws through NoAnswer and otherwise a
 * default is returned. Inform, FlashNotice and ShowReport only log.
 */
#include "support/ScriptedUserPrompts.h"

#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {
// The button text recorded in the log detail. A value outside the three cases gives an empty
// string.
std::string ButtonsText(TPromptButtons buttons) {
    switch (buttons) {
        case TPromptButtons::pbYesNoCancel: return "Yes/No/Cancel";
        case TPromptButtons::pbYesCancel: return "Yes/Cancel";
        case TPromptButtons::pbYesNo: return "Yes/No";
    }
    return {};
}
}  // namespace

bool TScriptedUserPrompts::AllAnswersUsed() const {
    // The default answer is not a queue, so it does not count.
    return fAnswers.empty() && fFiles.empty() && fTexts.empty() && fTemplateChoices.empty();
}

void TScriptedUserPrompts::NoAnswer(std::string_view what) const {
    // Always throws, so callers never fall through to their default return in strict mode.
    throw EQuentivaError("No scripted answer for the prompt \"" + std::string(what) + "\"");
}

TPromptAnswer TScriptedUserPrompts::Ask(std::string_view question, TPromptButtons buttons) {
    // Logged before the queue is checked, so a prompt that then throws still appears in the log.
    fLog.push_back({TPromptKind::pkAsk, std::string(question), {ButtonsText(buttons)}});
    if (fAnswers.empty()) {
        if (fStrict) NoAnswer(question);
        // fDefaultAnswer (Cancel unless SetDefaultAnswer changed it) is not checked against the
        // buttons.
        return fDefaultAnswer;
    }
    const TPromptAnswer answer = fAnswers.front();
    // Popped before the check, so an answer that does not fit is used up even though it throws.
    // pbYesNoCancel accepts any answer.
    fAnswers.pop_front();
    // A question without a No button cannot be answered No.
    if (answer == TPromptAnswer::paNo && buttons == TPromptButtons::pbYesCancel)
        throw EQuentivaError("The scripted answer No does not fit the prompt \"" + std::string(question) + "\"");
    if (answer == TPromptAnswer::paCancel && buttons == TPromptButtons::pbYesNo)
        throw EQuentivaError("The scripted answer Cancel does not fit the prompt \"" + std::string(question) + "\"");
    return answer;
}

TPromptAnswer TScriptedUserPrompts::AskDefaultNo(std::string_view question) {
    fLog.push_back({TPromptKind::pkAsk, std::string(question), {"YesNo, default No"}});
    // Takes from the same queue as Ask, so answers are used in the order both kinds of question
    // come up. fDefaultAnswer plays no part here.
    if (fAnswers.empty()) {
        if (fStrict) NoAnswer(question);
        return TPromptAnswer::paNo;
    }
    const TPromptAnswer answer = fAnswers.front();
    fAnswers.pop_front();
    // Yes and No pass; only Cancel is refused.
    if (answer == TPromptAnswer::paCancel)
        throw EQuentivaError("The scripted answer Cancel does not fit the prompt \"" + std::string(question) + "\"");
    return answer;
}

void TScriptedUserPrompts::Inform(std::string_view message) {
    // Logs only and uses no queued answer.
    fLog.push_back({TPromptKind::pkInform, std::string(message), {}});
}

std::optional<std::string> TScriptedUserPrompts::NextFile(std::string_view what) {
    if (fFiles.empty()) {
        // A queued nullopt returns nullopt just as an empty queue does when not strict, but it
        // never throws.
        if (fStrict) NoAnswer(what);
        return std::nullopt;
    }
    auto path = std::move(fFiles.front());
    fFiles.pop_front();
    return path;
}

std::optional<std::string> TScriptedUserPrompts::ChooseFileToOpen(const TFileDialogOptions& options) {
    // The detail holds the initial folder first, then the initial file name.
    fLog.push_back({TPromptKind::pkOpenFile, options.Title, {options.InitialDirectory, options.InitialFileName}});
    return NextFile("open file");
}

std::optional<std::string> TScriptedUserPrompts::ChooseFileToSave(const TFileDialogOptions& options) {
    fLog.push_back({TPromptKind::pkSaveFile, options.Title, {options.InitialDirectory, options.InitialFileName}});
    return NextFile("save file");
}

std::optional<std::string> TScriptedUserPrompts::ChooseFolder(std::string_view initialDirectory) {
    fLog.push_back({TPromptKind::pkFolder, std::string(initialDirectory), {}});
    return NextFile("choose folder");
}

std::optional<std::string> TScriptedUserPrompts::AskForText(std::string_view caption, std::string_view prompt,
                                                            std::string_view suggestion) {
    // A strict failure names the prompt text, not the caption.
    fLog.push_back({TPromptKind::pkText, std::string(caption), {std::string(prompt), std::string(suggestion)}});
    if (fTexts.empty()) {
        if (fStrict) NoAnswer(prompt);
        return std::nullopt;
    }
    auto text = std::move(fTexts.front());
    fTexts.pop_front();
    return text;
}

void TScriptedUserPrompts::FlashNotice(std::string_view text, double seconds) {
    // std::to_string writes six decimals: 2.5 is logged as "2.500000".
    fLog.push_back({TPromptKind::pkFlash, std::string(text), {std::to_string(seconds)}});
}

void TScriptedUserPrompts::ShowReport(std::string_view caption, const std::vector<std::string>& lines) {
    fLog.push_back({TPromptKind::pkReport, std::string(caption), lines});
}

TTemplateChoice TScriptedUserPrompts::ChooseTemplate(const TTemplateChooserContent& content) {
    // The detail holds the templates folder first, then the file names in the given order.
    std::vector<std::string> detail{content.TemplatesDirectory};
    detail.insert(detail.end(), content.TemplateFileNames.begin(), content.TemplateFileNames.end());
    fLog.push_back({TPromptKind::pkTemplate, std::string(QuenTexts::TemplateChooserCaption), std::move(detail)});
    if (fTemplateChoices.empty()) {
        if (fStrict) NoAnswer(QuenTexts::TemplateChooserCaption);
        // When not strict, a default-constructed choice is returned.
        return {};
    }
    const TTemplateChoice choice = fTemplateChoices.front();
    fTemplateChoices.pop_front();
    return choice;
}

}  // namespace quentiva
