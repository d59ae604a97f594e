// The reader of the report settings: where it looks, what it takes from each file,
// and that reading makes and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/ReportSettingsReader.h"
#include "foundation/AppFolders.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ReadWholeFile;
using testing::TScopedEnv;
using testing::TTempFolder;
using testing::WriteWholeFile;

// ReadReportSettings takes a settings folder and a home folder, and here neither exists.
TEST(ReportSettingsReader, MissingFoldersGiveTheDefaultsAndAreNotMade) {
    TTempFolder folder;
    const TReportSettings settings = ReadReportSettings({folder.File("settings/"), folder.File("home/")});
    // With no files, every value is the built-in default: no discounting, Tahoma at sizes 7, 9 and
    // 12, the default title-page texts and no logo.
    EXPECT_FALSE(settings.UseDCF);
    EXPECT_EQ(settings.Fonts.BodyFontName, "Tahoma");
    EXPECT_EQ(settings.Fonts.BodyFontSize, 7);
    EXPECT_EQ(settings.Fonts.HeaderFontSize, 9);
    EXPECT_EQ(settings.Fonts.TitleFontSize, 12);
    EXPECT_EQ(settings.TitlePage.UserDetails, TTitlePageTexts::DefaultUserDetails);
    EXPECT_EQ(settings.TitlePage.Disclaimer, TTitlePageTexts::DefaultDisclaimer);
    EXPECT_EQ(settings.TitlePage.LogoPath, "");
    // Reading must not create either folder.
    EXPECT_FALSE(std::filesystem::exists(folder.File("settings")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("home")));
}

// What the desktop writes is what the reports and the command read.
TEST(ReportSettingsReader, FontsLogoDiscountingAndAuthorComeFromTheSettingsFiles) {
    TTempFolder folder;
    const std::string settingsFolder = folder.File("settings/");
    // quentiva.ini holds the fonts, the logo and the owner's address. quentiva2.ini holds the DCF
    // switch, written "1" here and "True" in a later test, and both read as on.
    WriteWholeFile(settingsFolder + "quentiva.ini",
                   "[ReportFonts]\nBodyFontName=Liberation Sans\nBodyFontSize=8\nHeaderFontName=DejaVu Sans\n"
                   "HeaderFontSize=10\nTitleFontName=Liberation Serif\nTitleFontSize=14\n"
                   "[Reports]\nLogoPath=/srv/logo.png\nOwnerEmail=surveyor@example.com\n");
    WriteWholeFile(settingsFolder + "quentiva2.ini", "[DCF]\nUseDCF=1\n");
    const TReportSettings settings = ReadReportSettings({settingsFolder, folder.File("home/")});
    EXPECT_TRUE(settings.UseDCF);
    EXPECT_EQ(settings.Fonts.BodyFontName, "Liberation Sans");
    EXPECT_EQ(settings.Fonts.BodyFontSize, 8);
    EXPECT_EQ(settings.Fonts.HeaderFontName, "DejaVu Sans");
    EXPECT_EQ(settings.Fonts.HeaderFontSize, 10);
    EXPECT_EQ(settings.Fonts.TitleFontName, "Liberation Serif");
    EXPECT_EQ(settings.Fonts.TitleFontSize, 14);
    EXPECT_EQ(settings.TitlePage.LogoPath, "/srv/logo.png");
    // ReadReportAuthor takes only the settings folder and returns OwnerEmail, with or without a
    // final "/"; a folder that does not exist gives an empty string.
    EXPECT_EQ(ReadReportAuthor(settingsFolder), "surveyor@example.com");
    EXPECT_EQ(ReadReportAuthor(folder.File("settings")), "surveyor@example.com");  // no final "/"
    EXPECT_EQ(ReadReportAuthor(folder.File("nowhere/")), "");
}

TEST(ReportSettingsReader, TitlePageTextsKeepTheirLinesWhateverTheirEncoding) {
    TTempFolder folder;
    // The title-page texts are read from the home folder's Settings subfolder, one file per text.
    const std::string texts = folder.File("home/Settings/");
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Text;  // lines joined by CR LF
    };
    // CR LF ends the read lines, and a final line end is dropped while inner empty lines stay. A
    // byte-order mark is removed and bytes that are not UTF-8 are converted. A file one byte over
    // MaxTitlePageTextSize is ignored for the default, while one of exactly that size is kept.
    const Case cases[] = {
        {"LF line ends, one at the end", "Jo\nBloggs & Co\n", "Jo\r\nBloggs & Co"},
        {"CR LF, an empty line", "Jo\r\n\r\nSurveyor", "Jo\r\n\r\nSurveyor"},
        {"byte-order mark", "\xEF\xBB\xBFJo \xC2\xA3", "Jo \xC2\xA3"},
        {"Windows-1252", "Caf\xE9 \xA3" "5", "Caf\xC3\xA9 \xC2\xA3" "5"},
        {"too large", std::string(MaxTitlePageTextSize + 1, 'x'), TTitlePageTexts::DefaultUserDetails},
        {"at the limit", std::string(MaxTitlePageTextSize, 'x'), std::string(MaxTitlePageTextSize, 'x')},
    };
    for (const Case& c : cases) {
        WriteWholeFile(texts + "UserDetails.txt", c.Bytes);
        // The same file is overwritten and read again for each case, so every case sees only its
        // own bytes.
        const TReportSettings settings = ReadReportSettings({folder.File("settings/"), folder.File("home/")});
        EXPECT_EQ(settings.TitlePage.UserDetails, c.Text) << c.Name;
        // Reading never rewrites the file, even when it converts the text.
        EXPECT_EQ(ReadWholeFile(texts + "UserDetails.txt"), c.Bytes) << c.Name;
    }
}

TEST(ReportSettingsReader, TheHomeFolderSettingAndTheEnvironmentChooseTheFolders) {
    TTempFolder folder;
    // config is the settings folder, and chosen is the home folder that its HomeDirectory entry
    // names.
    const std::string config = folder.File("config/"), chosen = folder.File("chosen/");
    WriteWholeFile(config + "quentiva.ini", "[UserDirectory]\nHomeDirectory=" + chosen +
                                                "\n[ReportFonts]\nTitleFontName=Liberation Serif\nTitleFontSize=14\n"
                                                "[Reports]\nLogoPath=/srv/logo.png\n");
    WriteWholeFile(config + "quentiva2.ini", "[DCF]\nUseDCF=True\n");
    WriteWholeFile(chosen + "Settings/Disclaimer.txt", "Not advice.");
    // QUENTIVA_CONFIG_HOME points the settings folder at config. QUENTIVA_HOME gives a default
    // home that HomeDirectory overrides for as long as the chosen folder exists.
    TScopedEnv configHome("QUENTIVA_CONFIG_HOME", config);
    TScopedEnv home("QUENTIVA_HOME", folder.File("default-home"));

    const TReportSettingsFolders folders = DefaultReportSettingsFolders();
    // Both folders come back with a final "/".
    EXPECT_EQ(folders.SettingsFolder, config);
    EXPECT_EQ(folders.HomeFolder, chosen);
    const TReportSettings settings = ReadReportSettings(folders);
    EXPECT_TRUE(settings.UseDCF);
    EXPECT_EQ(settings.Fonts.TitleFontName, "Liberation Serif");
    EXPECT_EQ(settings.Fonts.TitleFontSize, 14);
    // BodyFontName is missing from the file, so it falls back to its default key by key, not
    // section by section.
    EXPECT_EQ(settings.Fonts.BodyFontName, "Tahoma");
    EXPECT_EQ(settings.TitlePage.LogoPath, "/srv/logo.png");
    // The disclaimer comes from the chosen home folder, not from the default one.
    EXPECT_EQ(settings.TitlePage.Disclaimer, "Not advice.");

    // A chosen home folder that has gone gives the default one, which is not made.
    std::filesystem::remove_all(chosen);
    // The default home comes back with a final "/" added even though QUENTIVA_HOME was set without
    // one.
    EXPECT_EQ(DefaultReportSettingsFolders().HomeFolder, folder.File("default-home/"));
    EXPECT_FALSE(std::filesystem::exists(folder.File("default-home")));
}

// The reader looks where the application keeps its settings, whichever variables are
// set, and makes no folder where the application would make one.
TEST(ReportSettingsReader, LooksInTheApplicationsSettingsFolderWithoutMakingIt) {
    TTempFolder temp;
    struct TCase {
        const char* Name;
        std::optional<std::string> QuentivaConfig, XdgConfig, Home;
    };
    // QUENTIVA_CONFIG_HOME goes before XDG_CONFIG_HOME, which goes before HOME. In the last case
    // both are empty strings, and the folder comes from the "h2" home as if they were unset.
    const TCase cases[] = {
        {"override", temp.File("cfg"), temp.File("xdg"), temp.File("home")},
        {"xdg", std::nullopt, temp.File("xdg/"), temp.File("home")},
        {"home", std::nullopt, std::nullopt, temp.File("home")},
        {"empty values count as unset", std::string(), std::string(), temp.File("h2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScopedEnv a("QUENTIVA_CONFIG_HOME", c.QuentivaConfig);
        TScopedEnv b("XDG_CONFIG_HOME", c.XdgConfig);
        TScopedEnv h("HOME", c.Home);
        TScopedEnv q("QUENTIVA_HOME", temp.File("documents"));
        const std::string read = DefaultReportSettingsFolders().SettingsFolder;
        // This check must run before QuentivaSettingsFolder, since that call creates the folder.
        EXPECT_FALSE(std::filesystem::exists(read));
        // The call creates the folder, so the next check finds a directory at the same path.
        EXPECT_EQ(read, QuentivaSettingsFolder());  // the application's, which it makes
        EXPECT_TRUE(std::filesystem::is_directory(read));
        // Everything made under the temporary folder is removed, so the next case starts with no
        // folder in place.
        for (const auto& made : std::filesystem::directory_iterator(temp.Path())) std::filesystem::remove_all(made);
    }
}

}  // namespace
}  // namespace quentiva
