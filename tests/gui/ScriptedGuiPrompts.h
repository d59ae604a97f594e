/*
 * Implements the GUI prompt interface for tests by splitting it in two. The prompts the plain
 * user-prompt script knows are forwarded to Script, so they follow its queue and its log. Error
 * boxes and OK/Cancel questions are only recorded here, and date questions are answered here.
 * Tests fill OkCancelAnswers before the code under test asks, and read Errors and Confirmations
 * afterwards.
 */
#pragma once
// The windows' prompts answered from a script: the application manager's prompts go
// to a TScriptedUserPrompts (strict: an unexpected question fails the test), the
// error boxes are recorded, and OK/Cancel and date answers are queued.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "support/ScriptedUserPrompts.h"
#include "gui/widgets/GuiPrompts.h"

namespace quentiva::testing {

class TScriptedGuiPrompts : public gui::IQuenGuiPrompts {
public:
    // Every forwarded prompt goes through this object, so its queued answers and its log are what
    // the tests script and inspect.
    TScriptedUserPrompts Script;
    std::vector<std::string> Errors;
    std::deque<bool> OkCancelAnswers;
    std::vector<std::string> Confirmations;

    TPromptAnswer Ask(std::string_view question, TPromptButtons buttons) override {
        return Script.Ask(question, buttons);
    }
    void Inform(std::string_view message) override { Script.Inform(message); }
    std::optional<std::string> ChooseFileToOpen(const TFileDialogOptions& options) override {
        return Script.ChooseFileToOpen(options);
    }
    std::optional<std::string> ChooseFileToSave(const TFileDialogOptions& options) override {
        return Script.ChooseFileToSave(options);
    }
    std::optional<std::string> ChooseFolder(std::string_view initialDirectory) override {
        return Script.ChooseFolder(initialDirectory);
    }
    std::optional<std::string> AskForText(std::string_view caption, std::string_view prompt,
                                          std::string_view suggestion) override {
        return Script.AskForText(caption, prompt, suggestion);
    }
    void FlashNotice(std::string_view text, double seconds) override { Script.FlashNotice(text, seconds); }
    void ShowReport(std::string_view caption, const std::vector<std::string>& lines) override {
        Script.ShowReport(caption, lines);
    }
    TTemplateChoice ChooseTemplate(const TTemplateChooserContent& content) override {
        return Script.ChooseTemplate(content);
    }
    // Only records the message: nothing is shown and no answer is taken, so tests check Errors for
    // being empty or for its text.
    void ShowError(std::string_view message) override { Errors.emplace_back(message); }
    // Each question is recorded before it is answered, even when the queue is empty. Answers come
    // from the front of the queue, and an empty queue answers false. With a queue of {true,
    // false}, three calls return true, false, false.
    bool ConfirmOkCancel(std::string_view message) override {
        Confirmations.emplace_back(message);
        if (OkCancelAnswers.empty()) return false;
        const bool answer = OkCancelAnswers.front();
        OkCancelAnswers.pop_front();
        return answer;
    }
    // Always answers no date, as a cancelled dialog would; the caption, prompt and suggested date
    // are ignored.
    std::optional<TDateTime> AskForDate(std::string_view, std::string_view, TDateTime) override {
        return std::nullopt;
    }
};

}  // namespace quentiva::testing
