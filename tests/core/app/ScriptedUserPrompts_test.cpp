/*
 * Tests the scripted prompts used in tests. Queued answers, files, texts and template choices come
 * back in the order they were queued, and every prompt is logged with its kind, text and details,
 * answered or not. A strict script throws EQuentivaError on a prompt it has no answer for, or on a
 * queued answer the buttons do not offer. A lenient one returns cancel, no file, no text or no
 * template instead, or a default answer once one is set.
 */
#include "support/ScriptedUserPrompts.h"

#include <gtest/gtest.h>

#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

TEST(ScriptedUserPromptsTest, AnswersInOrderAndRecordsEveryPrompt) {
    TScriptedUserPrompts prompts;
    prompts.QueueAnswer(TPromptAnswer::paNo);
    prompts.QueueAnswer(TPromptAnswer::paYes);
    prompts.QueueFile("/h/a.qvd");
    // A queued nullopt answers a file dialog as cancelled.
    prompts.QueueFile(std::nullopt);
    prompts.QueueText("Office");
    prompts.QueueTemplateChoice({TTemplateChoice::TKind::tcRecentFile, 1});

    EXPECT_EQ(prompts.Ask(QuenTexts::SaveChangesQuestion, TPromptButtons::pbYesNoCancel), TPromptAnswer::paNo);
    EXPECT_EQ(prompts.Ask(QuenTexts::DeleteSelectionQuestion, TPromptButtons::pbYesCancel), TPromptAnswer::paYes);
    TFileDialogOptions open;
    open.InitialDirectory = "/h/";
    EXPECT_EQ(prompts.ChooseFileToOpen(open), "/h/a.qvd");
    EXPECT_EQ(prompts.ChooseFileToSave(open), std::nullopt);
    EXPECT_EQ(prompts.AskForText("Quentiva", QuenTexts::TemplateNamePrompt, QuenTexts::TemplateNameSuggestion),
              "Office");
    // Inform, FlashNotice and ShowReport use no queued answer but are logged all the same, so six
    // queued answers give nine log entries.
    prompts.Inform(QuenTexts::CannotDeleteEquity);
    prompts.FlashNotice(QuenTexts::SavedAsTemplate, 1);
    prompts.ShowReport(QuenTexts::ReportCaption, {"a", "b"});
    const TTemplateChoice choice = prompts.ChooseTemplate({"/h/Templates/", {"A.qvt"}, {"x.qvd", "y.qvd"}});
    EXPECT_EQ(choice.Kind, TTemplateChoice::TKind::tcRecentFile);
    EXPECT_EQ(choice.Index, 1);
    // True here because all six queued items have been handed out.
    EXPECT_TRUE(prompts.AllAnswersUsed());

    const auto& log = prompts.Log();
    ASSERT_EQ(log.size(), 9u);
    const std::vector<TPromptKind> kinds = {TPromptKind::pkAsk,    TPromptKind::pkAsk,   TPromptKind::pkOpenFile,
                                            TPromptKind::pkSaveFile, TPromptKind::pkText, TPromptKind::pkInform,
                                            TPromptKind::pkFlash,  TPromptKind::pkReport, TPromptKind::pkTemplate};
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(log[i].Kind, kinds[i]) << i;
    // The log holds the text of the QuenTexts constant, and the button set as "Yes/No/Cancel".
    EXPECT_EQ(log[0].Text, "Save changes to your development?");
    EXPECT_EQ(log[0].Detail, std::vector<std::string>{"Yes/No/Cancel"});
    EXPECT_EQ(log[1].Detail, std::vector<std::string>{"Yes/Cancel"});
    // The open dialog's detail is the initial directory followed by an empty second entry.
    EXPECT_EQ(log[2].Detail, (std::vector<std::string>{"/h/", ""}));
    // AskForText logs its prompt and suggestion as details; its caption "Quentiva" is not among
    // them.
    EXPECT_EQ(log[4].Detail, (std::vector<std::string>{"Enter a name for your template", "New Template"}));
    EXPECT_EQ(log[5].Text, "Cannot delete the Equity Loan");
    EXPECT_EQ(log[7].Detail, (std::vector<std::string>{"a", "b"}));
    // ChooseTemplate logs a caption of its own, because no text is passed to it.
    EXPECT_EQ(log[8].Text, "Select a Quentiva Template");
}

TEST(ScriptedUserPromptsTest, StrictScriptsRefuseUnexpectedPrompts) {
    TScriptedUserPrompts strict;
    // A default-constructed script is strict, so any prompt with nothing queued throws.
    EXPECT_THROW(strict.Ask("Anything?", TPromptButtons::pbYesNo), EQuentivaError);
    EXPECT_THROW(strict.ChooseFileToOpen({}), EQuentivaError);
    EXPECT_THROW(strict.AskForText("", "p", "s"), EQuentivaError);
    EXPECT_THROW(strict.ChooseFolder("/"), EQuentivaError);
    EXPECT_THROW(strict.ChooseTemplate({}), EQuentivaError);
    // An answer the question does not offer is a scripting mistake.
    strict.QueueAnswer(TPromptAnswer::paNo);
    // paNo is not among Yes/Cancel, so the queued answer throws instead of being returned.
    EXPECT_THROW(strict.Ask("Delete current selection?", TPromptButtons::pbYesCancel), EQuentivaError);

    // Passing false makes the script lenient; an unanswered Ask gives paCancel until
    // SetDefaultAnswer changes it.
    TScriptedUserPrompts lenient(false);
    EXPECT_EQ(lenient.Ask("Anything?", TPromptButtons::pbYesNoCancel), TPromptAnswer::paCancel);
    lenient.SetDefaultAnswer(TPromptAnswer::paNo);
    EXPECT_EQ(lenient.Ask("Anything?", TPromptButtons::pbYesNoCancel), TPromptAnswer::paNo);
    EXPECT_EQ(lenient.ChooseFileToSave({}), std::nullopt);
    EXPECT_EQ(lenient.AskForText("", "p", "s"), std::nullopt);
    EXPECT_EQ(lenient.ChooseTemplate({}).Kind, TTemplateChoice::TKind::tcNothing);
}

}  // namespace
}  // namespace quentiva
