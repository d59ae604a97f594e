/*
 * Drives TQuenManager through the QuenManagerTest fixture: start-up and shut-down, folders and
 * settings, saving, loading, recent files and the load report. Each test starts a manager with
 * Start() and checks what lands in temporary Home and Config folders. The fixture's Clock is moved
 * only by the test, so save stamps and backup names are exact. Prompts answers questions and file
 * dialogs from a queue that each test fills before the call that asks, and it logs every prompt. A
 * TNotificationRecorder lists broadcasts in the order the views would receive them.
 */
#include "app/dmQuen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "QuenManagerFixture.h"
#include "app/SettingsFile.h"
#include "app/ZEBWebLinks.h"
#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

namespace fs = std::filesystem;
using testing::QuenManagerTest;
using testing::ReadWholeFile;
using testing::TNotificationRecorder;
using testing::WriteWholeFile;

// Currency symbols given as escaped bytes, so the checks on CurrencyString and the settings file
// compare them byte for byte.
const std::string Pound = "\xC2\xA3";
const std::string Euro = "\xE2\x82\xAC";

// ---- start-up and shut-down ---------------------------------------------------

TEST_F(QuenManagerTest, FirstStartWritesTheDefaultTemplateAndNothingElse) {
    // Checked before FinishStartUp, so the files written here come from start-up alone and not
    // from the main-window step.
    TQuenManager& m = Start(false);
    // AllFiles lists paths relative to the temporary root; only the template appears, so no
    // settings, backups or recent list are written on a first start.
    EXPECT_EQ(AllFiles(), (std::set<std::string>{"home/Templates/DefaultTemplate_UK_VAT_20.qvt"}));
    // The built-in text is the example file, byte for byte.
    EXPECT_EQ(ReadWholeFile(DefaultTemplate()),
              ReadWholeFile(std::string(QUENTIVA_EXAMPLES_DIR) + "/DefaultTemplate_UK_VAT_20.qvt"));
    EXPECT_EQ(m.DefaultTemplateFileName(), DefaultTemplate());

    // Loaded with calculation suspended until the main window is built.
    EXPECT_TRUE(m.Scheme().Updating());
    // Calculation is suspended until this call; every check of the loaded scheme after it sees a
    // scheme that calculates normally.
    m.FinishStartUp();
    EXPECT_FALSE(m.Scheme().Updating());

    const TQuenScheme& s = m.Scheme();
    EXPECT_EQ(s.SchemeName(), "New Development");
    EXPECT_EQ(s.ResidualType(), rtFromSiteValue);
    EXPECT_EQ(s.UnitManager().NumberOfUnits(), 1);
    EXPECT_EQ(s.UnitManager().GetUnit(0).UnitNameDev(), "Unit 1");
    EXPECT_EQ(s.CostGroupManager().NumberOfCostGroups(), 5);
    EXPECT_EQ(s.LoanManager().NumberOfLoans(), 2);
    // The new development takes its start date and its last-save stamp from the fixture clock, so
    // both equal StartClock exactly.
    EXPECT_EQ(s.StartDate(), StartClock);
    EXPECT_EQ(m.LastSave(), StartClock);
    EXPECT_EQ(m.CurrentFileName(), "");
    EXPECT_TRUE(m.ImmediateCalculations());
    EXPECT_EQ(CurrentFormatSettings().CurrencyString, Pound);
    EXPECT_FALSE(m.IsSaveNeeded());
    EXPECT_EQ(m.RecentFileList().Count(), 0);
    // The list of cost bases has ten entries after start-up.
    EXPECT_EQ(m.ListOfBasis().size(), 10u);
    // The manager hears its own notifications first.
    EXPECT_EQ(m.nfyDataChanged.GetListOfSubscribers(), "QuenManager");
    EXPECT_EQ(m.nfySelectionChange.GetListOfSubscribers(), "QuenManager");
}

TEST_F(QuenManagerTest, AnExistingDefaultTemplateIsKeptAndUsed) {
    // A template written by the test through WriteScheme; start-up must read it and leave its
    // bytes untouched.
    WriteScheme(DefaultTemplate(), [](TQuenScheme& s) { s.SetSchemeName("Our House Style"); });
    const std::string before = ReadWholeFile(DefaultTemplate());
    TQuenManager& m = Start();
    EXPECT_EQ(m.Scheme().SchemeName(), "Our House Style");
    EXPECT_EQ(ReadWholeFile(DefaultTemplate()), before);
}

TEST_F(QuenManagerTest, ADamagedDefaultTemplateFallsBackToTheBuiltInOne) {
    // Only the scheme header, with none of the sections the loader needs, so reading fails and
    // start-up falls back to the built-in text.
    WriteWholeFile(DefaultTemplate(), "[*SCHEME]\r\nSchemeName=Broken\r\n[*SCHEME_END]\r\n");
    Start();
    // Exactly one prompt, an inform, tells the user of the fallback; the scheme then matches the
    // built-in default.
    ASSERT_EQ(Prompts.Log().size(), 1u);
    EXPECT_EQ(Prompts.Log()[0].Kind, TPromptKind::pkInform);
    EXPECT_EQ(Manager().Scheme().SchemeName(), "New Development");
    EXPECT_EQ(Manager().Scheme().UnitManager().NumberOfUnits(), 1);
}

TEST_F(QuenManagerTest, ShutDownWritesCurrencyBackupAndRecentFilesAndPurgesOldBackups) {
    TQuenManager& m = Start();
    // File times are set relative to the real file clock, since purging looks at the file's write
    // time rather than at the fixture Clock.
    const auto now = fs::file_time_type::clock::now();
    // Backups as the program names them.
    const std::string old = Backups() + "2024 01 01 10_00_00 old.qvd";
    const std::string recent = Backups() + "2024 01 03 10_00_00 recent.qvd";
    WriteWholeFile(old, "x");
    // 61 and 59 days old: these two backups fall on either side of the purge cut-off, so only the
    // older one goes.
    fs::last_write_time(old, now - std::chrono::hours(24 * 61));
    WriteWholeFile(recent, "x");
    fs::last_write_time(recent, now - std::chrono::hours(24 * 59));
    m.AddToRecentFiles("/x/one.qvd");
    m.SetCurrencySettings(Euro);
    // Start is on the hour, so 75 seconds later the exit backup is named with 09_01_15.
    AdvanceSeconds(75);  // 09:01:15
    m.ShutDown();

    // The currency symbol is stored in the Currency section of quentiva.ini under the key Symbol.
    TSettingsFile settings(Config() + "quentiva.ini");
    EXPECT_EQ(settings.ReadString("Currency", "Symbol", ""), Euro);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    // Exit backups are named with the clock as year, month, day and hour_minute_second, followed
    // by "Backup on Exit".
    const std::string exitBackup = Backups() + "2024 03 05 09_01_15 Backup on Exit.qvd";
    ASSERT_TRUE(fs::exists(exitBackup));
    EXPECT_NE(ReadWholeFile(exitBackup).find("SchemeName=New Development"), std::string::npos);
    // One path per line, each ending with a newline.
    EXPECT_EQ(ReadWholeFile(Home() + "Settings/RecentFileList.txt"), "/x/one.qvd\n");
    // The manager has given up its tickets; a second shut-down does nothing.
    EXPECT_EQ(m.nfyDataChanged.GetListOfSubscribers(), "");
    fs::remove(exitBackup);
    // After the exit backup has been removed, a second shut-down must not write it again.
    m.ShutDown();
    EXPECT_FALSE(fs::exists(exitBackup));
}

TEST_F(QuenManagerTest, TheNextStartReadsTheCurrencyAndRecentFiles) {
    // Written before Start so that start-up reads them, just as they would be left by the
    // shut-down tested above.
    WriteWholeFile(Config() + "quentiva.ini", "[Currency]\nSymbol=$\n");
    WriteWholeFile(Home() + "Settings/RecentFileList.txt", "/a/b.qvd\n/a/c.qvd\n");
    TQuenManager& m = Start();
    EXPECT_EQ(CurrentFormatSettings().CurrencyString, "$");
    std::vector<std::string> names;
    m.GetDisplayVersionOfRecentFiles(names);
    // Display names are the bare file names, while index lookup returns the full stored path.
    EXPECT_EQ(names, (std::vector<std::string>{"b.qvd", "c.qvd"}));
    EXPECT_EQ(m.GetRecentFileNameByIndex(1), "/a/c.qvd");
}

// ---- folders and settings -----------------------------------------------------

TEST_F(QuenManagerTest, FoldersFollowTheEnvironmentAndTheHomeSetting) {
    TQuenManager& m = Start();
    // Every folder is derived from Home with a trailing slash; the window-state file lives beside
    // the settings in Config.
    EXPECT_EQ(m.SettingsFolder(), Config());
    EXPECT_EQ(m.HomeDirectory(), Home());
    EXPECT_EQ(m.SettingsDirectory(), Home() + "Settings/");
    EXPECT_EQ(m.TemplatesDirectory(), Home() + "Templates/");
    EXPECT_EQ(m.BackupsDirectory(), Home() + "Backups/");
    EXPECT_EQ(m.TempDirectory(), Home() + "Temp/");
    EXPECT_EQ(m.WindowStateFileName(), Config() + "quentiva3.ini");
    EXPECT_TRUE(fs::is_directory(Home() + "Temp"));

    // A folder that does not exist is not stored.
    EXPECT_FALSE(m.SetHomeDirectory(fTemp.Path() + "nowhere"));
    EXPECT_FALSE(fs::exists(Config() + "quentiva.ini"));
    EXPECT_EQ(m.HomeDirectory(), Home());

    const std::string other = fTemp.Path() + "elsewhere";
    fs::create_directories(other);
    EXPECT_TRUE(m.SetHomeDirectory(other));
    // The stored home folder gains a trailing slash, and the derived folders follow it at once.
    EXPECT_EQ(TSettingsFile(Config() + "quentiva.ini").ReadString("UserDirectory", "HomeDirectory", ""), other + "/");
    EXPECT_EQ(m.HomeDirectory(), other + "/");
    EXPECT_EQ(m.TemplatesDirectory(), other + "/Templates/");

    // A stored folder that has gone falls back to the default.
    fs::remove_all(other);
    fs::create_directories(fTemp.Path() + "blocker");
    WriteWholeFile(fTemp.Path() + "file", "x");
    TSettingsFile settings(Config() + "quentiva.ini");
    // The stored path runs through a plain file, so it can never be a folder and HomeDirectory
    // falls back to the default.
    settings.WriteString("UserDirectory", "HomeDirectory", fTemp.Path() + "file/sub/");
    settings.UpdateFile();
    EXPECT_EQ(m.HomeDirectory(), Home());
}

TEST_F(QuenManagerTest, UseDCFSetting) {
    TQuenManager& m = Start();
    EXPECT_FALSE(m.GetUseDCF());
    m.SetUseDCF(true);
    EXPECT_TRUE(m.GetUseDCF());
    // The DCF flag goes to its own settings file, quentiva2.ini, written as an exact DCF section
    // with the value 1.
    EXPECT_EQ(ReadWholeFile(Config() + "quentiva2.ini"), "[DCF]\nUseDCF=1\n");
    m.SetUseDCF(false);
    EXPECT_FALSE(m.GetUseDCF());
}

TEST_F(QuenManagerTest, CurrencySettingsPlaceTheSymbolFirstAndBroadcast) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);
    for (const std::string& symbol : {Euro, std::string("$"), std::string()}) {
        recorder.Events.clear();
        TFormatSettings odd = CurrentFormatSettings();
        // Non-zero formats are set before each call so the checks show SetCurrencySettings
        // resetting both to 0, which places the symbol first.
        odd.CurrencyFormat = 3;
        odd.NegCurrFormat = 8;
        SetCurrentFormatSettings(odd);
        m.SetCurrencySettings(symbol);
        EXPECT_EQ(CurrentFormatSettings().CurrencyString, symbol);
        EXPECT_EQ(CurrentFormatSettings().CurrencyFormat, 0);
        EXPECT_EQ(CurrentFormatSettings().NegCurrFormat, 0);
        // Each change broadcasts one DataChanged, even for an empty symbol.
        EXPECT_EQ(recorder.Events, std::vector<std::string>{"DataChanged after"});
    }
    // A symbol holding a newline is refused with EQuentivaError.
    EXPECT_THROW(m.SetCurrencySettings("\n"), EQuentivaError);
}

TEST_F(QuenManagerTest, RentLabelFollowsTheDimensions) {
    TQuenManager& m = Start();
    EXPECT_EQ(m.ERVpsuLabel(), "ERV psf");
    m.Scheme().SetMetricDimensions(true);
    EXPECT_EQ(m.ERVpsuLabel(), "ERV psm");
}

TEST_F(QuenManagerTest, WebLinkAddressesAndTutorialsComeFromTheSettings) {
    WriteWholeFile(Config() + "quentiva.ini",
                   "[WebLinks]\nVirtualEarth=https://maps.test\nTutorials=https://learn.test/start\n");
    TQuenManager& m = Start();
    TZEBWebLinks links;
    links.SetPostCode("AB1 2CD");
    m.ConfigureWebLinks(links);
    EXPECT_EQ(links.FindLink(wlVirtualEarth)->GetLinkAddress(),
              "https://maps.test/default.aspx?v=2&style=r&where1=AB1%202CD");
    // A link with no configured address stays empty.
    EXPECT_EQ(links.FindLink(wlGoogleMaps)->GetLinkAddress(), "");
    EXPECT_EQ(m.TutorialsPageAddress(), "https://learn.test/start");
}

TEST_F(QuenManagerTest, TimeSinceLastSave) {
    TQuenManager& m = Start();
    struct TCase {
        double Seconds;
        int Minutes;
    };
    // Clock is counted in days, hence seconds / 86400. Minutes are rounded down: 59.9 s gives 0,
    // 299.9 s gives 4, and 90000 s gives 1500.
    for (const TCase c : {TCase{0, 0}, TCase{59.9, 0}, TCase{300, 5}, TCase{299.9, 4}, TCase{3600 * 25, 1500}}) {
        Clock = StartClock + c.Seconds / 86400.0;
        EXPECT_EQ(m.TimeSinceLastSaveInMinutes(), c.Minutes) << c.Seconds;
    }
}

TEST_F(QuenManagerTest, UpdateCheckReportsNoUpdate) {
    // The update check is expected to find nothing and to say so in its message.
    const TUpdateCheckResult result = Start().CheckForUpdates();
    EXPECT_FALSE(result.UpdateFound);
    EXPECT_EQ(result.Message, "No update found");
}

// ---- saving -------------------------------------------------------------------

TEST_F(QuenManagerTest, SaveWritesTheFileARecentEntryAndABackup) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);
    m.Scheme().SetSchemeName("Tower");
    // The queued file answers the save dialog that actSaveScheme opens.
    Prompts.QueueFile(Home() + "Tower.qvd");
    AdvanceSeconds(30);
    m.actSaveScheme();

    ASSERT_EQ(Prompts.Log().size(), 1u);
    EXPECT_EQ(Prompts.Log()[0].Detail, (std::vector<std::string>{Home(), "*.qvd"}));
    EXPECT_EQ(m.CurrentFileName(), Home() + "Tower.qvd");
    EXPECT_EQ(m.GetRecentFileNameByIndex(0), Home() + "Tower.qvd");
    EXPECT_EQ(m.LastSave(), Clock);
    // A save broadcasts only DataChanged after.
    EXPECT_EQ(recorder.Events, std::vector<std::string>{"DataChanged after"});
    EXPECT_FALSE(m.IsSaveNeeded());
    const std::string saved = ReadWholeFile(Home() + "Tower.qvd");
    EXPECT_NE(saved.find("SchemeName=Tower\r\n"), std::string::npos);
    // Each save also writes a backup named by the clock and the file's name, with the same content
    // as the saved file.
    const std::string first = Backups() + "2024 03 05 09_00_30 Tower.qvd";
    EXPECT_EQ(ReadWholeFile(first), saved);

    // A second save: the dialog offers the current file; a second backup is written.
    AdvanceSeconds(1);
    Prompts.QueueFile(Home() + "Tower.qvd");
    m.actSaveScheme();
    EXPECT_EQ(Prompts.Log()[1].Detail, (std::vector<std::string>{Home(), Home() + "Tower.qvd"}));
    const std::string second = Backups() + "2024 03 05 09_00_31 Tower.qvd";
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    // Saving the same path twice leaves one recent entry.
    EXPECT_EQ(m.RecentFileList().Count(), 1);
}

TEST_F(QuenManagerTest, SaveAddsTheExtensionAndCancellingStillStampsLastSave) {
    TQuenManager& m = Start();
    // A name with no extension gets .qvd appended, both as the current file name and on disk.
    Prompts.QueueFile(Home() + "NoExtension");
    m.actSaveScheme();
    EXPECT_EQ(m.CurrentFileName(), Home() + "NoExtension.qvd");
    EXPECT_TRUE(fs::exists(Home() + "NoExtension.qvd"));

    AdvanceSeconds(600);
    // nullopt cancels the dialog: nothing is written and the name is kept, but LastSave still
    // moves to the clock.
    Prompts.QueueFile(std::nullopt);
    m.Scheme().SetSchemeName("Changed");
    m.actSaveScheme();
    EXPECT_EQ(m.LastSave(), Clock);
    EXPECT_EQ(m.CurrentFileName(), Home() + "NoExtension.qvd");
    // The change made before the cancelled save is still unsaved.
    EXPECT_TRUE(m.IsSaveNeeded());
}

TEST_F(QuenManagerTest, IsSaveNeededComparesWithTheNewDevelopmentAndTheFile) {
    struct TCase {
        const char* Name;
        std::function<void(TQuenManager&)> Change;
        bool Needed;
    };
    const std::vector<TCase> cases = {
        {"untouched", [](TQuenManager&) {}, false},
        // One unit with no net area, but an edited cost: still work to lose.
        {"edited cost",
         [](TQuenManager& m) { m.Scheme().CostGroupManager().GetCostGroup(0)->GetCost(0)->SetAmount(0.05); }, true},
        {"edited loan", [](TQuenManager& m) { m.Scheme().LoanManager().GetLoan(0)->SetInterestRate(0.07); }, true},
        {"edited name", [](TQuenManager& m) { m.Scheme().SetSchemeName("Mill"); }, true},
        {"second unit", [](TQuenManager& m) { m.actAddUnit(); }, true},
    };
    for (const auto& c : cases) {
        // Each case starts a fresh manager, so no change carries over into the next case.
        TQuenManager& m = Start();
        c.Change(m);
        // With no file, the scheme is compared with a new development; any edit, even to a cost or
        // a loan, counts as work to lose.
        EXPECT_EQ(m.IsSaveNeeded(), c.Needed) << c.Name;
        Stop();
    }
}

TEST_F(QuenManagerTest, IsSaveNeededAfterSavingFollowsTheFile) {
    TQuenManager& m = Start();
    m.Scheme().SetSchemeName("Mill");
    Prompts.QueueFile(Home() + "Mill.qvd");
    m.actSaveScheme();
    EXPECT_FALSE(m.IsSaveNeeded());
    // Once saved, the comparison is with the file on disk, so undoing the edit clears the flag
    // again.
    m.Scheme().SetTown("Bath");
    EXPECT_TRUE(m.IsSaveNeeded());
    m.Scheme().SetTown("");
    EXPECT_FALSE(m.IsSaveNeeded());
    // Trailing blank lines in the file do not count.
    WriteWholeFile(Home() + "Mill.qvd", ReadWholeFile(Home() + "Mill.qvd") + "\r\n\r\n");
    EXPECT_FALSE(m.IsSaveNeeded());
    fs::remove(Home() + "Mill.qvd");
    // With the file gone there is nothing to match, so a save is needed.
    EXPECT_TRUE(m.IsSaveNeeded());
}

TEST_F(QuenManagerTest, SaveAndCanContinueWithAction) {
    struct TCase {
        const char* Name;
        TPromptAnswer Answer;
        std::optional<std::string> File;  // the save dialog, when Yes
        bool Continue;
        bool Saved;
    };
    const std::vector<TCase> cases = {
        {"no", TPromptAnswer::paNo, std::nullopt, true, false},
        {"cancel", TPromptAnswer::paCancel, std::nullopt, false, false},
        {"yes and save", TPromptAnswer::paYes, std::string("A.qvd"), true, true},
        {"yes then cancel the dialog", TPromptAnswer::paYes, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        TQuenManager& m = Start();
        // An untouched scheme returns true without asking anything.
        EXPECT_TRUE(m.SaveAndCanContinueWithAction()) << c.Name;  // untouched: no question
        EXPECT_TRUE(Prompts.Log().empty());
        m.Scheme().SetSchemeName("Edited");
        Prompts.QueueAnswer(c.Answer);
        // Yes leads on to the save dialog, answered with a file, or with nullopt to cancel it, and
        // a cancelled dialog stops the action.
        if (c.Answer == TPromptAnswer::paYes) Prompts.QueueFile(c.File ? std::optional(Home() + *c.File) : std::nullopt);
        EXPECT_EQ(m.SaveAndCanContinueWithAction(), c.Continue) << c.Name;
        EXPECT_EQ(Prompts.Log()[0].Text, "Save changes to your development?");
        EXPECT_EQ(fs::exists(Home() + "A.qvd"), c.Saved) << c.Name;
        // Every queued answer must have been used, so no case asks fewer questions than scripted.
        EXPECT_TRUE(Prompts.AllAnswersUsed());
        fs::remove(Home() + "A.qvd");
        Prompts.ClearLog();
        Stop();
    }
}

// ---- loading ------------------------------------------------------------------

TEST_F(QuenManagerTest, LoadFileKeepsADataFileDateAndResetsATemplateDate) {
    const TDateTime stored = 43831;  // 1 January 2020
    WriteScheme(Home() + "Stored.qvd", [&](TQuenScheme& s) { s.SetStartDate(stored); });
    WriteScheme(Templates() + "Office.QVT", [&](TQuenScheme& s) {
        s.SetStartDate(stored);
        s.SetSchemeName("Office");
    });
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);
    AdvanceSeconds(60);
    // true adds the file to the recent list; a data file keeps its stored start date.
    EXPECT_TRUE(m.LoadFile(Home() + "Stored.qvd", true));
    EXPECT_EQ(m.Scheme().StartDate(), stored);
    EXPECT_EQ(m.CurrentFileName(), Home() + "Stored.qvd");
    EXPECT_EQ(m.LastSave(), Clock);
    // A successful load broadcasts NewDevelopmentOrFile before and after, then RefreshTreeView.
    EXPECT_EQ(recorder.Events, (std::vector<std::string>{"NewDevelopmentOrFile before", "NewDevelopmentOrFile after",
                                                         "RefreshTreeView after"}));
    EXPECT_FALSE(m.IsSaveNeeded());

    recorder.Events.clear();
    EXPECT_TRUE(m.LoadFile(Templates() + "Office.QVT", false));
    // A template's start date is replaced with the clock.
    EXPECT_EQ(m.Scheme().StartDate(), Clock);
    EXPECT_EQ(m.Scheme().SchemeName(), "Office");
    EXPECT_EQ(m.CurrentFileName(), Templates() + "Office.QVT");
    // Not asked to be added: the recent list holds only the first file.
    EXPECT_EQ(m.RecentFileList().Paths(), std::vector<std::string>{Home() + "Stored.qvd"});
    // A development just started from a template closes without a question.
    EXPECT_FALSE(m.IsSaveNeeded());
    EXPECT_TRUE(Prompts.Log().empty());
}

TEST_F(QuenManagerTest, LoadFileOfAMissingFileSaysSo) {
    TQuenManager& m = Start();
    TNotificationRecorder recorder(m);
    // A missing file returns false after one message, and it is not added to the recent list.
    EXPECT_FALSE(m.LoadFile(Home() + "gone.qvd", true));
    ASSERT_EQ(Prompts.Log().size(), 1u);
    EXPECT_EQ(Prompts.Log()[0].Text, "That file not found - it  may have been moved");
    // No broadcast is sent, so the views are not told of a new file.
    EXPECT_TRUE(recorder.Events.empty());
    EXPECT_EQ(m.RecentFileList().Count(), 0);
}

TEST_F(QuenManagerTest, LoadFileAsksToSaveFirst) {
    WriteScheme(Home() + "Other.qvd", [](TQuenScheme& s) { s.SetSchemeName("Other"); });
    TQuenManager& m = Start();
    m.Scheme().SetSchemeName("Unsaved work");
    // Cancel at the save question stops the load and keeps the unsaved scheme; No discards it and
    // loads.
    Prompts.QueueAnswer(TPromptAnswer::paCancel);
    EXPECT_FALSE(m.LoadFile(Home() + "Other.qvd", true));
    EXPECT_EQ(m.Scheme().SchemeName(), "Unsaved work");
    Prompts.QueueAnswer(TPromptAnswer::paNo);
    EXPECT_TRUE(m.LoadFile(Home() + "Other.qvd", true));
    EXPECT_EQ(m.Scheme().SchemeName(), "Other");
}

TEST_F(QuenManagerTest, AFailedLoadTellsTheViewsAndKeepsTheOpenScheme) {
    WriteScheme(Home() + "Good.qvd");
    WriteWholeFile(Home() + "Bad.qvd", "[*SCHEME]\r\nSchemeName=Half\r\n[*SCHEME_END]\r\n");
    WriteWholeFile(Home() + "Empty.qvd", "");
    // Bytes that are not text, with embedded zeros kept in by the explicit length of 16.
    WriteWholeFile(Home() + "Binary.qvd", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    for (const char* bad : {"Bad.qvd", "Empty.qvd", "Binary.qvd"}) {
        SCOPED_TRACE(bad);
        TQuenManager& m = Start();
        ASSERT_TRUE(m.LoadFile(Home() + "Good.qvd", true));
        AdvanceSeconds(90);
        // The scheme's lines and its save stamp are captured before the failed load so they can be
        // compared after it.
        const TLines before = m.Scheme().SaveToLines();
        const TDateTime lastSave = m.LastSave();
        TNotificationRecorder recorder(m);
        // The failed load throws, yet the views still get the full broadcast sequence so they
        // redraw the scheme that stays open.
        EXPECT_THROW(m.LoadFile(Home() + bad, true), EQuentivaError);
        EXPECT_EQ(recorder.Events, (std::vector<std::string>{"NewDevelopmentOrFile before",
                                                             "NewDevelopmentOrFile after", "RefreshTreeView after"}));
        // The open scheme, its file and its saved status are as they were: a save
        // still goes to Good.qvd, with nothing half-read in it.
        EXPECT_EQ(m.Scheme().SaveToLines(), before);
        EXPECT_EQ(m.CurrentFileName(), Home() + "Good.qvd");
        EXPECT_FALSE(m.IsSaveNeeded());
        EXPECT_EQ(m.LastSave(), lastSave);
        EXPECT_EQ(m.RecentFileList().Paths(), std::vector<std::string>{Home() + "Good.qvd"});
        Stop();
    }
}

// After eleven loads the oldest, s1, is dropped; s11 is at index 0 and s2 at index 9.
TEST_F(QuenManagerTest, ElevenRecentFilesKeepTenAndReloadingMovesToTheTop) {
    for (int i = 1; i <= 11; ++i) WriteScheme(Home() + "s" + std::to_string(i) + ".qvd");
    TQuenManager& m = Start();
    for (int i = 1; i <= 11; ++i) ASSERT_TRUE(m.LoadFile(Home() + "s" + std::to_string(i) + ".qvd", true));
    ASSERT_EQ(m.RecentFileList().Count(), 10);
    EXPECT_EQ(m.GetRecentFileNameByIndex(0), Home() + "s11.qvd");
    EXPECT_EQ(m.GetRecentFileNameByIndex(9), Home() + "s2.qvd");
    // Loading s5 again moves it to the top rather than adding a second entry, so the count stays
    // 10.
    ASSERT_TRUE(m.LoadFile(Home() + "s5.qvd", true));
    EXPECT_EQ(m.GetRecentFileNameByIndex(0), Home() + "s5.qvd");
    EXPECT_EQ(m.GetRecentFileNameByIndex(1), Home() + "s11.qvd");
    EXPECT_EQ(m.RecentFileList().Count(), 10);
}

TEST_F(QuenManagerTest, LoadFromRecentFileIndexRemovesAMissingFile) {
    WriteScheme(Home() + "a.qvd");
    WriteScheme(Home() + "b.qvd");
    TQuenManager& m = Start();
    ASSERT_TRUE(m.LoadFile(Home() + "a.qvd", true));
    ASSERT_TRUE(m.LoadFile(Home() + "b.qvd", true));
    // Loading the second entry moves it to the top.
    EXPECT_TRUE(m.LoadFromRecentFileIndex(1));
    EXPECT_EQ(m.RecentFileList().Paths(), (std::vector<std::string>{Home() + "a.qvd", Home() + "b.qvd"}));
    fs::remove(Home() + "b.qvd");
    // Index 1 is now b, which is gone: the load fails, the entry is removed and the not-found
    // message is shown.
    EXPECT_FALSE(m.LoadFromRecentFileIndex(1));
    EXPECT_EQ(m.RecentFileList().Paths(), std::vector<std::string>{Home() + "a.qvd"});
    EXPECT_EQ(Prompts.Log().back().Text, "That file not found - it  may have been moved");
    // An index past the end returns false.
    EXPECT_FALSE(m.LoadFromRecentFileIndex(5));
}

TEST_F(QuenManagerTest, LoadActionAsksFirstThenLoadsAndBroadcasts) {
    WriteScheme(Home() + "Picked.qvd", [](TQuenScheme& s) { s.SetSchemeName("Picked"); });
    TQuenManager& m = Start();
    m.Scheme().SetSchemeName("Unsaved");
    TNotificationRecorder recorder(m);

    // Cancel at the save question ends the action before any file dialog, with no broadcast.
    Prompts.QueueAnswer(TPromptAnswer::paCancel);
    m.actLoadScheme();
    EXPECT_EQ(m.Scheme().SchemeName(), "Unsaved");
    EXPECT_TRUE(recorder.Events.empty());

    Prompts.QueueAnswer(TPromptAnswer::paNo);
    Prompts.QueueFile(Home() + "Picked.qvd");
    AdvanceSeconds(5);
    m.actLoadScheme();
    // The open dialog starts in Home.
    EXPECT_EQ(Prompts.Log().back().Kind, TPromptKind::pkOpenFile);
    EXPECT_EQ(Prompts.Log().back().Detail[0], Home());
    EXPECT_EQ(m.Scheme().SchemeName(), "Picked");
    EXPECT_EQ(m.CurrentFileName(), Home() + "Picked.qvd");
    EXPECT_EQ(m.GetRecentFileNameByIndex(0), Home() + "Picked.qvd");
    EXPECT_EQ(m.LastSave(), Clock);
    // Unlike LoadFile, the action also broadcasts DataChanged after, between the new-file pair and
    // the tree refresh.
    EXPECT_EQ(recorder.Events, (std::vector<std::string>{"NewDevelopmentOrFile before", "NewDevelopmentOrFile after",
                                                         "DataChanged after", "RefreshTreeView after"}));
}

TEST_F(QuenManagerTest, ChangedCostsReportListsCostsWhoseBasisChanged) {
    WriteScheme(Home() + "Old.qvd", [](TQuenScheme& s) {
        TQuenCost* survey = s.CostGroupManager().GetCostGroup(0)->GetCost(3);  // Site Survey, fixed scheme-wide
        // A scheme-wide fixed cost with this trigger is read back on a per-unit basis, which the
        // report then lists.
        survey->SetManualTriggerType(cmtOverSalePeriod);
    });
    WriteScheme(Home() + "Plain.qvd");
    TQuenManager& m = Start();
    ASSERT_TRUE(m.LoadFile(Home() + "Plain.qvd", true));
    // A file with nothing changed on loading shows no report.
    EXPECT_TRUE(Prompts.Log().empty());
    ASSERT_TRUE(m.LoadFile(Home() + "Old.qvd", true));
    ASSERT_EQ(Prompts.Log().size(), 1u);
    EXPECT_EQ(Prompts.Log()[0].Kind, TPromptKind::pkReport);
    EXPECT_EQ(Prompts.Log()[0].Text, "Report");
    // The report is a heading, a blank line, then one "group: cost" line for each changed cost.
    EXPECT_EQ(Prompts.Log()[0].Detail,
              (std::vector<std::string>{"Basis changed from Fixed Amount Global to Fixed Amount Per Unit", "",
                                        "Site Costs: Site Survey"}));
}

TEST_F(QuenManagerTest, ChangedCostsReportTellsOfAnAddedEquityTranche) {
    WriteScheme(Home() + "NoEquity.qvd", [](TQuenScheme& s) {
        // Saved without its equity tranche; loading adds a default one named Equity and reports
        // that.
        s.LoanManager().DeleteLoan(s.LoanManager().GetEquityLoan());
    });
    TQuenManager& m = Start();
    ASSERT_TRUE(m.LoadFile(Home() + "NoEquity.qvd", true));
    ASSERT_EQ(Prompts.Log().size(), 1u);
    EXPECT_EQ(Prompts.Log()[0].Kind, TPromptKind::pkReport);
    EXPECT_EQ(Prompts.Log()[0].Detail,
              (std::vector<std::string>{"The file holds no equity tranche: a default equity tranche has been added"}));
    ASSERT_NE(m.Scheme().LoanManager().GetEquityLoan(), nullptr);
    EXPECT_EQ(m.Scheme().LoanManager().GetEquityLoan()->LenderName(), "Equity");
}

TEST(ChangedOnLoadingReportTest, LinesOfTheReport) {
    const std::string heading = "Basis changed from Fixed Amount Global to Fixed Amount Per Unit";
    const std::string equity = "The file holds no equity tranche: a default equity tranche has been added";
    struct TCase {
        const char* Name;
        std::vector<std::string> Costs;
        bool Equity;
        std::vector<std::string> Expected;
    };
    const std::vector<TCase> cases = {
        {"nothing", {}, false, {}},
        {"costs", {"Site Costs: Survey", "Fees: Other"}, false, {heading, "", "Site Costs: Survey", "Fees: Other"}},
        {"equity", {}, true, {equity}},
        {"both", {"Fees: Other"}, true, {heading, "", "Fees: Other", "", equity}},
    };
    // Lines come out as the heading, a blank, then the costs, and when equity was added, a blank
    // line and then the equity line; with nothing to report the list is empty.
    for (const auto& c : cases) EXPECT_EQ(ChangedOnLoadingReportLines(c.Costs, c.Equity), c.Expected) << c.Name;
}

TEST_F(QuenManagerTest, SavedFilesBrowserLoadMakesTheFileCurrentAndLeavesTheRecentListAlone) {
    WriteScheme(Home() + "Browsed.qvd", [](TQuenScheme& s) { s.SetSchemeName("Browsed"); });
    TQuenManager& m = Start();
    Prompts.QueueFile(Home() + "Mine.qvd");
    m.actSaveScheme();
    const std::string mine = ReadWholeFile(Home() + "Mine.qvd");
    TNotificationRecorder recorder(m);
    // Browser loads make the file current without adding it to the recent list, flash "Loading
    // File" and add a ShowMainForm pair after the refresh.
    EXPECT_TRUE(m.LoadSavedFile(Home() + "Browsed.qvd"));
    EXPECT_EQ(m.Scheme().SchemeName(), "Browsed");
    EXPECT_EQ(m.CurrentFileName(), Home() + "Browsed.qvd");
    EXPECT_EQ(m.RecentFileList().Paths(), std::vector<std::string>{Home() + "Mine.qvd"});
    EXPECT_EQ(Prompts.Log().back().Kind, TPromptKind::pkFlash);
    EXPECT_EQ(Prompts.Log().back().Text, "Loading File");
    EXPECT_EQ(recorder.Events, (std::vector<std::string>{"NewDevelopmentOrFile before", "NewDevelopmentOrFile after",
                                                         "RefreshTreeView after", "ShowMainForm before",
                                                         "ShowMainForm after"}));

    // The next Save offers the browsed file, and the file that was open before keeps
    // its content (it was written over when the current file name stayed behind).
    m.Scheme().SetSchemeName("Browsed and changed");
    Prompts.QueueFile(Home() + "Browsed.qvd");
    m.actSaveScheme();
    EXPECT_EQ(Prompts.Log().back().Detail.at(1), Home() + "Browsed.qvd");
    // Mine.qvd still holds what was saved before the browsed file was loaded, so the save went to
    // Browsed.qvd.
    EXPECT_EQ(ReadWholeFile(Home() + "Mine.qvd"), mine);

    // Unsaved work is offered for saving first; Cancel loads nothing.
    m.Scheme().SetSchemeName("Unsaved");
    Prompts.QueueAnswer(TPromptAnswer::paCancel);
    // Cancel at the save question returns false and keeps both the scheme and the current file.
    EXPECT_FALSE(m.LoadSavedFile(Home() + "Mine.qvd"));
    EXPECT_EQ(m.Scheme().SchemeName(), "Unsaved");
    EXPECT_EQ(m.CurrentFileName(), Home() + "Browsed.qvd");
}

TEST_F(QuenManagerTest, ChoosingTheFilesLocation) {
    TQuenManager& m = Start();
    const std::string chosen = fTemp.Path() + "chosen";
    fs::create_directories(chosen);
    // The queued path answers the folder dialog, which opens at the current Home.
    Prompts.QueueFile(chosen);
    m.ChooseFilesLocation();
    EXPECT_EQ(Prompts.Log()[0].Kind, TPromptKind::pkFolder);
    EXPECT_EQ(Prompts.Log()[0].Text, Home());
    // A second prompt confirms the new location, and HomeDirectory takes it with a trailing slash.
    EXPECT_EQ(Prompts.Log()[1].Text, "Your files location is now " + chosen);
    EXPECT_EQ(m.HomeDirectory(), chosen + "/");
    // Cancelling the folder dialog logs only that dialog, so the log grows to three with no
    // confirmation.
    Prompts.QueueFile(std::nullopt);
    m.ChooseFilesLocation();
    EXPECT_EQ(Prompts.Log().size(), 3u);
}

}  // namespace
}  // namespace quentiva
