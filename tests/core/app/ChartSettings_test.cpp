// The costs chart's format choice: where it is kept, its default, reading without writing.
#include "app/ChartSettings.h"

#include <gtest/gtest.h>

#include "foundation/AppFolders.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ReadWholeFile;
using testing::TScopedEnv;
using testing::TTempFolder;
using testing::WriteWholeFile;

// The settings file sits directly in the QUENTIVA_HOME folder. Reading when it is absent returns
// true, the bar format, and must not create that folder.
TEST(CostsChartFormat, MissingFileGivesTheBarFormatAndCreatesNothing) {
    TTempFolder temp;
    const std::string home = temp.File("Docs/Quentiva/");
    TScopedEnv env("QUENTIVA_HOME", home);
    EXPECT_EQ(CostsChartSettingsFileName(), home + "Quentiva.ini");
    EXPECT_TRUE(ReadCostsChartBarFormat());
    EXPECT_FALSE(FolderExists(home));
}

TEST(CostsChartFormat, WrittenChoiceIsReadBackAndOtherSettingsStay) {
    TTempFolder temp;
    const std::string home = temp.File("Quentiva/");
    TScopedEnv env("QUENTIVA_HOME", home);
    // Writing into a home with no settings file creates the file, with a [CostsChart] section
    // holding the choice.
    WriteCostsChartBarFormat(false);
    EXPECT_FALSE(ReadCostsChartBarFormat());
    EXPECT_NE(ReadWholeFile(home + "Quentiva.ini").find("[CostsChart]"), std::string::npos);

    // The file is rewritten with another section ahead. This checks that writing the choice
    // changes only its own value and keeps the other section's key.
    WriteWholeFile(home + "Quentiva.ini", "[Other]\nKey=1\n[CostsChart]\nFormat=0\n");
    WriteCostsChartBarFormat(true);
    EXPECT_TRUE(ReadCostsChartBarFormat());
    EXPECT_NE(ReadWholeFile(home + "Quentiva.ini").find("Key=1"), std::string::npos);
}

TEST(CostsChartFormat, UnreadableValueGivesTheBarFormat) {
    TTempFolder temp;
    TScopedEnv env("QUENTIVA_HOME", temp.Path());
    WriteWholeFile(temp.File("Quentiva.ini"), "[CostsChart]\nFormat=maybe\n");
    EXPECT_TRUE(ReadCostsChartBarFormat());
    // Section and key names match regardless of case. "false" reads as false, while an unreadable
    // value falls back to true.
    WriteWholeFile(temp.File("Quentiva.ini"), "[costschart]\nformat=false\n");
    EXPECT_FALSE(ReadCostsChartBarFormat());
}

}  // namespace
}  // namespace quentiva
