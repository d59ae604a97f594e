// A file opened and left alone needs no saving, whatever its load converted and
// however its recalculation rounded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "QuenManagerFixture.h"

namespace quentiva::testing {
namespace {

namespace fs = std::filesystem;

class UntouchedFileTest : public QuenManagerTest {};

TEST_F(UntouchedFileTest, OpenedExampleNeedsNoSaveUntilAnInputChanges) {
    for (const char* example : {"TestData.qvd", "LeaseholdLetUnits.qvd", "WorkedExample.qvd"}) {
        SCOPED_TRACE(example);
        fs::create_directories(Home());
        // The example is copied into the home folder first, so the save-needed checks run against
        // a writable copy rather than the shipped file; overwrite_existing lets each pass of the
        // loop replace a copy left by an earlier run.
        const std::string copy = Home() + example;
        fs::copy_file(std::string(QUENTIVA_EXAMPLES_DIR) + "/" + example, copy, fs::copy_options::overwrite_existing);
        TQuenManager& m = Start();
        ASSERT_TRUE(m.LoadFile(copy, false));
        EXPECT_FALSE(m.IsSaveNeeded());
        // Refresh, twice: a recalculation changes no input.
        m.UpdateAndBroadcast();
        m.UpdateAndBroadcast();
        EXPECT_FALSE(m.IsSaveNeeded());
        // Appending "x" and then putting the old town back shows that the save flag follows
        // whether the inputs differ from what was loaded, not whether any edit happened: it turns
        // on after the change and off again once the value matches.
        const std::string town = m.Scheme().Town();
        m.Scheme().SetTown(town + "x");
        m.UpdateAndBroadcast();
        EXPECT_TRUE(m.IsSaveNeeded());
        m.Scheme().SetTown(town);
        m.UpdateAndBroadcast();
        EXPECT_FALSE(m.IsSaveNeeded());
        // Quitting asks nothing.
        EXPECT_TRUE(m.SaveAndCanContinueWithAction());
        // SaveAndCanContinueWithAction returning true with an empty prompt log means the quit path
        // found nothing to save and asked no question.
        EXPECT_TRUE(Prompts.Log().empty());
        Stop();
    }
}

TEST_F(UntouchedFileTest, SavedFileOpenedAgainNeedsNoSave) {
    TQuenManager& m = Start();
    ASSERT_TRUE(m.LoadFile(std::string(QUENTIVA_EXAMPLES_DIR) + "/LeaseholdLetUnits.qvd", false));
    // This is the answer to the file prompt that actSaveScheme shows; the assert below confirms
    // that the save went there.
    Prompts.QueueFile(Home() + "Saved.qvd");
    m.actSaveScheme();
    ASSERT_EQ(m.CurrentFileName(), Home() + "Saved.qvd");
    EXPECT_FALSE(m.IsSaveNeeded());
    Stop();
    // A second manager reopens the written file and refreshes once; needing no save then means the
    // saved values reload unchanged.
    TQuenManager& again = Start();
    ASSERT_TRUE(again.LoadFile(Home() + "Saved.qvd", false));
    again.UpdateAndBroadcast();
    EXPECT_FALSE(again.IsSaveNeeded());
    EXPECT_TRUE(again.SaveAndCanContinueWithAction());
    Stop();
}

}  // namespace
}  // namespace quentiva::testing
