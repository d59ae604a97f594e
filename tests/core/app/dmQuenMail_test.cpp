// The e-mail hand-overs attach the file on disk, so unsaved work is offered for
// saving first: Yes saves and attaches the saved file, No attaches the file as it was
// saved, Cancel hands nothing over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QuenManagerFixture.h"
#include "app/dmQuen.h"

namespace quentiva {
namespace {

namespace fs = std::filesystem;
using testing::QuenManagerTest;
using testing::ReadWholeFile;
using testing::WriteWholeFile;
using Arguments = std::vector<std::string>;

struct MailCase {
    const char* Name;
    TQuenAction Action;
    TPromptAnswer Answer;
    bool HandedOver;
    bool AttachmentHoldsTheEdit;
};

TEST_F(QuenManagerTest, MailHandOversOfferToSaveUnsavedWorkFirst) {
    WriteWholeFile(Config() + "quentiva.ini", "[Support]\nRecipients=help@zeb.test\n");
    const std::vector<MailCase> cases = {
        {.Name = "e-mail, saved first", .Action = TQuenAction::actEmailFile, .Answer = TPromptAnswer::paYes,
         .HandedOver = true, .AttachmentHoldsTheEdit = true},
        {.Name = "e-mail, not saved", .Action = TQuenAction::actEmailFile, .Answer = TPromptAnswer::paNo,
         .HandedOver = true, .AttachmentHoldsTheEdit = false},
        {.Name = "e-mail, cancelled", .Action = TQuenAction::actEmailFile, .Answer = TPromptAnswer::paCancel,
         .HandedOver = false, .AttachmentHoldsTheEdit = false},
        {.Name = "support, saved first", .Action = TQuenAction::actSendFileToZEB, .Answer = TPromptAnswer::paYes,
         .HandedOver = true, .AttachmentHoldsTheEdit = true},
        {.Name = "support, cancelled", .Action = TQuenAction::actSendFileToZEB, .Answer = TPromptAnswer::paCancel,
         .HandedOver = false, .AttachmentHoldsTheEdit = false},
    };
    for (const MailCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQuenManager& m = Start();
        // What the mail program would attach, read while it runs (the attachment may be
        // a copy made for the hand-over).
        std::vector<std::string> attached;
        std::vector<std::string> attachedText;
        m.SetMailRunner([&](const Arguments& argv) {
            for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
                if (argv[i] != "--attach") continue;
                attached.push_back(argv[i + 1]);
                attachedText.push_back(ReadWholeFile(argv[i + 1]));
            }
            return 0;
        });
        const std::string file = Home() + "Mailed.qvd";
        Prompts.QueueFile(file);
        m.actSaveScheme();
        m.Scheme().SetSchemeName("Edited after saving");

        Prompts.QueueAnswer(c.Answer);
        if (c.Answer == TPromptAnswer::paYes) Prompts.QueueFile(file);
        if (c.Action == TQuenAction::actEmailFile) m.actEmailFile();
        else m.actSendFileToZEB();

        EXPECT_TRUE(Prompts.AllAnswersUsed());
        EXPECT_EQ(Prompts.Log().at(1).Text, "Save changes to your development?");
        ASSERT_EQ(attached.size(), c.HandedOver ? 1u : 0u);
        if (c.HandedOver) {
            EXPECT_EQ(fs::path(attached[0]).filename(), fs::path(file).filename());
            EXPECT_EQ(attachedText[0].find("Edited after saving") != std::string::npos, c.AttachmentHoldsTheEdit);
            EXPECT_EQ(attachedText[0], ReadWholeFile(file));
        }
        // Nothing falls back to a file of its own while a current file exists.
        EXPECT_FALSE(fs::exists(Home() + "Appraisal.qvd"));
        EXPECT_FALSE(fs::exists(Home() + "zebcopy.qvd"));
        Prompts.ClearLog();
        Stop();
        fs::remove(file);
    }
}

}  // namespace
}  // namespace quentiva
