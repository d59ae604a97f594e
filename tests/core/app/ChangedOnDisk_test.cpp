// Two writers of one file: saving over a file that another program changed since it
// was opened or saved asks first, and No (the default) leaves that program's content.
#include <gtest/gtest.h>

#include <string>

#include "QuenManagerFixture.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::QuenManagerTest;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

TEST_F(QuenManagerTest, SavingOverAFileChangedByAnotherProgramAsksFirst) {
    const std::string file = WriteScheme(Home() + "x.qvd", [](TQuenScheme& s) { s.SetSchemeName("Ours"); });
    const std::string question = "'x.qvd' was changed by another program since you opened it. Overwrite it?";
    struct TCase {
        const char* Name;
        bool ChangedOnDisk;
        bool Asked;
        TPromptAnswer Answer;
        bool Saved;
    };
    const TCase cases[] = {
        {.Name = "unchanged: saved without a question", .ChangedOnDisk = false, .Asked = false,
         .Answer = TPromptAnswer::paYes, .Saved = true},
        {.Name = "changed, No: the other program's content stays", .ChangedOnDisk = true, .Asked = true,
         .Answer = TPromptAnswer::paNo, .Saved = false},
        {.Name = "changed, Yes: overwritten", .ChangedOnDisk = true, .Asked = true, .Answer = TPromptAnswer::paYes,
         .Saved = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQuenManager& m = Start();
        ASSERT_TRUE(m.LoadFile(file, true));
        m.Scheme().SetSchemeName("Edited here");
        std::string theirs;
        if (c.ChangedOnDisk) {
            // Another program writes the file meanwhile (same size, so only the time and content tell).
            theirs = ReadWholeFile(file);
            theirs.replace(theirs.find("SchemeName=Ours"), 15, "SchemeName=Them");
            WriteWholeFile(file, theirs);
        }
        Prompts.ClearLog();
        Prompts.QueueFile(file);
        if (c.Asked) Prompts.QueueAnswer(c.Answer);
        m.actSaveScheme();
        EXPECT_TRUE(Prompts.AllAnswersUsed());
        const bool asked = Prompts.Log().size() >= 2 && Prompts.Log()[1].Text == question;
        EXPECT_EQ(asked, c.Asked);
        if (asked) {
            EXPECT_EQ(Prompts.Log()[1].Detail, std::vector<std::string>{"YesNo, default No"});
        }
        const std::string now = ReadWholeFile(file);
        EXPECT_EQ(now.find("SchemeName=Edited here") != std::string::npos, c.Saved);
        if (!c.Saved) {
            EXPECT_EQ(now, theirs);
        }

        // Once saved, the file is ours again: the next save asks nothing.
        if (c.Saved) {
            Prompts.ClearLog();
            Prompts.QueueFile(file);
            m.actSaveScheme();
            EXPECT_EQ(Prompts.Log().size(), 1u);
        }
        Stop();
        WriteScheme(file, [](TQuenScheme& s) { s.SetSchemeName("Ours"); });
    }
}

TEST_F(QuenManagerTest, SavingAsAnotherFileNeverAsks) {
    const std::string file = WriteScheme(Home() + "x.qvd");
    TQuenManager& m = Start();
    ASSERT_TRUE(m.LoadFile(file, true));
    WriteWholeFile(file, ReadWholeFile(file) + "\r\n");
    Prompts.ClearLog();
    Prompts.QueueFile(Home() + "y.qvd");
    m.actSaveScheme();
    EXPECT_EQ(Prompts.Log().size(), 1u);
    EXPECT_EQ(m.CurrentFileName(), Home() + "y.qvd");
}

}  // namespace
}  // namespace quentiva
