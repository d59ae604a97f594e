#pragma once
// The application manager: owns the one open scheme and everything around it that is
// not a window - folders, settings files, the built-in default template, new, load and
// save, templates, recent files, backups, the change notifiers that keep the views in
// step, and the logic of the commands the menus bind to. Every question and message
// goes through the user prompts it is given, so the desktop, the command-line tool and
// the tests drive it alike.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/DesktopHandOver.h"
#include "app/RecentFiles.h"
#include "app/SettingsFile.h"
#include "app/SettingsNames.h"
#include "app/UserPrompts.h"
#include "scheme/QuenScheme.h"
#include "sensitivity/SchemeHold.h"
#include "foundation/ZEBNotify.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

class TZEBWebLinks;

// The commands that menus, tool bars and context menus bind to.
enum class TQuenAction {
    actNewDevelopment, actLoadScheme, actSaveScheme, actMakeCurrentDataDefault, actAddUnit, actAddCostGroup,
    actAddCost, actAddLoan, actDeleteCurrentObject, actDeleteUnit, actDeleteCostGroup, actDeleteLoan,
    actCopyCurrentObject, actRefreshCalculations, actShowMainForm, actShowReports, actSensitivityViewer,
    actEmailFile, actEmailReportsAsPDF, actSendFileToZEB, actShowTemplates
};
inline constexpr int QuenActionCount = 21;

// The caption of a command in the menus.
std::string ActionCaption(TQuenAction action);

// The changed-costs report shown after a load: the heading, an empty line and the
// costs whose basis was changed, then (after an empty line when costs were listed) the
// note that a default equity tranche was added, then (after an empty line when
// anything came before) what the load could not take from the file. Empty when there
// is nothing to report.
std::vector<std::string> ChangedOnLoadingReportLines(const std::vector<std::string>& changedCosts,
                                                     bool equityTrancheAdded,
                                                     const std::vector<std::string>& loadMessages = {});

// A typed template name made safe as a file name: folder separators, ".." and control
// characters removed, spaces trimmed. An empty result means no name.
std::string CleanTemplateName(std::string_view name);

struct TUpdateCheckResult {
    bool UpdateFound = false;
    std::string Message;
};

class TQuenManager {
public:
    using TClock = std::function<TDateTime()>;

    static constexpr std::string_view SettingsFileName = ini::MainFile;
    static constexpr std::string_view Settings2FileName = ini::DCFFile;
    static constexpr std::string_view Settings3FileName = ini::WindowStateFile;
    static constexpr std::string_view RecentFileListName = "RecentFileList.txt";
    static constexpr std::string_view DefaultTemplateName = "DefaultTemplate_UK_VAT_20.qvt";
    static constexpr std::string_view BackupOnExitName = "Backup on Exit.qvd";
    static constexpr std::string_view EmailFallbackName = "Appraisal.qvd";
    static constexpr std::string_view SupportFallbackName = "zebcopy.qvd";
    static constexpr std::string_view NewUnitName = "New Unit";
    static constexpr std::string_view NewCostGroupName = "New Cost Group";
    static constexpr std::string_view NewCostName = "New Cost";
    static constexpr std::string_view NewLoanName = "New Loan";
    static constexpr double NewLoanRate = 0.05;

    // Start-up: reads the currency symbol, writes the built-in default template when it
    // is missing, creates the scheme and loads the default template into it with
    // calculation suspended (FinishStartUp resumes it), subscribes the manager's own
    // cashflow update first, and reads the recent-files list. No settings file is
    // written before shut-down. `clock` gives the current date-time (tests fix it).
    explicit TQuenManager(IQuenUserPrompts& prompts, TClock clock = {});
    // Runs the shut-down steps when ShutDown has not run, swallowing their errors.
    ~TQuenManager();
    TQuenManager(const TQuenManager&) = delete;
    TQuenManager& operator=(const TQuenManager&) = delete;

    // Clears the scheme's Updating; the main window calls it once it has been built.
    void FinishStartUp();
    // Shut-down: writes the currency symbol, purges backups older than 60 days, writes
    // the "Backup on Exit" backup, saves the recent-files list (its errors ignored) and
    // gives up the manager's tickets. Runs once; every step is attempted and the first
    // error of the first three is raised at the end.
    void ShutDown();

    // ---- The eight notifiers ----
    TZEBNotify nfySelectionChange;
    TZEBNotify nfyDataChanged;
    TZEBNotify nfyRefreshTreeView;
    TZEBNotify nfyObjectHasBeenDeleted;
    TZEBNotify nfyNewDevelopmentOrFile;
    TZEBNotify nfyRefreshCostList;
    TZEBNotify nfyShowMainForm;
    TZEBNotify nfyRefreshCalculations;

    // ---- State ----
    // Never read from another thread while a sensitivity run works on the scheme (a debug check).
    TQuenScheme& Scheme() {
        CheckSchemeNotHeld(FScheme.get(), "The application manager's Scheme()");
        return *FScheme;
    }
    const TQuenScheme& Scheme() const {
        CheckSchemeNotHeld(FScheme.get(), "The application manager's Scheme()");
        return *FScheme;
    }
    IQuenStorage* CurrentlyDisplayedObject() const { return FCurrentlyDisplayedObject; }
    // Selection change before, store, enabling rules, selection change after.
    void SetCurrentlyDisplayedObject(IQuenStorage* object);
    TQuenClassType CurrentlyDisplayedType() const;
    // The object just created or pasted, which the tree selects next.
    IQuenStorage* NewDisplayedObject() const { return FNewDisplayedObject; }
    void SetNewDisplayedObject(IQuenStorage* object) { FNewDisplayedObject = object; }
    const std::string& CurrentFileName() const { return FCurrentFileName; }
    TDateTime LastSave() const { return FLastSave; }
    // Whole minutes since LastSave, truncated.
    int TimeSinceLastSaveInMinutes() const;
    const std::string& VersionNo() const { return FVersionNo; }
    void SetVersionNo(const std::string& value) { FVersionNo = value; }
    bool ImmediateCalculations() const { return FImmediateCalculations; }
    void SetImmediateCalculations(bool value) { FImmediateCalculations = value; }
    // The cost-basis texts for the cost grids' drop-down.
    const std::vector<std::string>& ListOfBasis() const { return FListOfBasis; }

    // ---- Calculation ----
    // With immediate calculation on, builds the cashflow and runs the full calculation;
    // in every case sends nfyDataChanged after. Every editor calls it after a change.
    void UpdateAndBroadcast();
    // Builds the cashflow without the residual step (the manager's own first subscriber).
    void UpdateCashflow();

    // ---- Folders (each ends with "/" and is created when missing) ----
    std::string SettingsFolder() const;
    std::string HomeDirectory() const;
    // Stores the folder as the home folder when it exists (written to "quentiva.ini"
    // at once); returns whether it did.
    bool SetHomeDirectory(const std::string& NewPath);
    std::string SettingsDirectory() const;
    std::string TemplatesDirectory() const;
    std::string BackupsDirectory() const;
    std::string TempDirectory() const;
    std::string DefaultTemplateFileName() const;
    // The window-state store of the main window (section "MainForm").
    std::string WindowStateFileName() const;

    // ---- Settings ----
    bool GetUseDCF() const;
    void SetUseDCF(bool AUseDCF);
    // The process's currency symbol, symbol-first placement ("£1", "(£1)"), then
    // update and broadcast.
    void SetCurrencySettings(const std::string& ACurrencyString);
    // "ERV psm" for a metric scheme, else "ERV psf".
    std::string ERVpsuLabel() const;
    // Base addresses and fixed pages of the web links, from "quentiva.ini".
    void ConfigureWebLinks(TZEBWebLinks& links) const;
    // The tutorials page of the main window's web view; empty when not configured.
    std::string TutorialsPageAddress() const;

    // ---- Recent files ----
    const TRecentFileList& RecentFileList() const { return FRecentFiles; }
    std::string GetRecentFileNameByIndex(int FileIndex) const { return FRecentFiles.Get(FileIndex); }
    // Fills the list with the recent entries' file names, same order.
    void GetDisplayVersionOfRecentFiles(std::vector<std::string>& AList) const;
    void AddToRecentFiles(const std::string& fileName) { FRecentFiles.Add(fileName); }

    // ---- Loading and saving ----
    // Asks to save first; "That file not found - it  may have been moved" when the file
    // is missing; otherwise loads it, a template with today's start date, makes it the
    // current file, optionally adds it to the recent list and shows the changed-costs
    // report. An error while loading reaches the caller after the views have been told.
    bool LoadFile(const std::string& AFileName, bool inAddToRecentFileList);
    // LoadFile of a recent entry; a failed load of a missing file removes the entry.
    bool LoadFromRecentFileIndex(int iIndex);
    // The home-folder browser's load: flashes "Loading File", loads the file as LoadFile
    // does (save prompt, current file name) without adding it to the recent list, then
    // shows the development details.
    bool LoadSavedFile(const std::string& AFileName);
    // The browser's "Set my files location..." button.
    void ChooseFilesLocation();
    // False for an untouched new development and when the current file holds exactly
    // the scheme's text; true otherwise.
    bool IsSaveNeeded() const;
    // True when nothing needs saving or the user chose No, or saved; false on Cancel.
    bool SaveAndCanContinueWithAction();
    // The backup name of a file name at the clock's time, in the backups folder.
    std::string BackupFileNameFor(const std::string& fileName) const;

    // ---- Template chooser ----
    TTemplateChooserContent TemplateChooserContent() const;
    // When the templates folder holds a template: shows the chooser and loads the
    // chosen template or recent file.
    void ShowTemplateChooser();

    // ---- Commands ----
    void actNewDevelopment();
    void actLoadScheme();
    void actSaveScheme();
    // Saves in place, with the changed-on-disk check, when the scheme has a file (not a
    // template) whose folder exists; otherwise asks for a name as actSaveScheme does.
    void actSave();
    void actMakeCurrentDataDefault();
    void actAddUnit();
    void actAddCostGroup();
    void actAddCost();
    void actAddLoan();
    void actDeleteCurrentObject();
    void actDeleteUnit();
    void actDeleteCostGroup();
    void actDeleteLoan();
    void actCopyCurrentObject();
    void actRefreshCalculations();
    void actShowMainForm();
    void actEmailFile();
    void actSendFileToZEB();
    // Whether a command is enabled for the current selection.
    bool IsActionEnabled(TQuenAction action) const;
    // How e-mail hand-overs run xdg-email (replaced by the tests).
    void SetMailRunner(TProgramRunner runner) { FMailRunner = std::move(runner); }

    // The online update check: no update service is configured, so it reports at once
    // that there is no update. It never downloads or runs anything.
    TUpdateCheckResult CheckForUpdates() const;

private:
    TDateTime NowTime() const { return FClock(); }
    std::string SettingsFilePath(std::string_view name) const;
    // A settings file as last read (again when it changed); one that cannot be read
    // counts as empty, so a damaged file never stops the program.
    const TSettingsFile& ReadSettings(std::string_view name) const;
    void WriteDefaultTemplateIfMissing() const;
    // Loads the default template into the scheme (rewriting it when it went missing;
    // the built-in text when the file cannot be read) and sets the start date to now.
    void LoadDefaultTemplate();
    // Remembers the scheme's text as that of an untouched new development.
    void MarkAsNewDevelopment();
    // Before-message, load, CurrentFileName, after-message, with the views told of a
    // failed load too (the current file name is then cleared).
    void ReadSchemeFile(const std::string& fileName, bool setCurrentFileName, bool resetStartDateForTemplate);
    void ShowChangedCostsReport();
    void WriteBackupCopy(const std::string& fileName);
    // Writes the scheme to the file (after the changed-on-disk check), makes it the
    // current file and stamps the time of the last save.
    void SaveTo(const std::string& fileName);
    // The folder of the current file when it still exists, else the home folder: where
    // the file dialogs start.
    std::string CurrentFileFolder() const;
    std::string NextFreeFileName(std::string_view fallbackName) const;
    // What the current file was on disk when it was last opened or saved: its size, its
    // time and a hash of its content, to tell when another program changed it.
    struct TFileStamp {
        bool Known = false;
        std::uintmax_t Size = 0;
        long long Seconds = 0, Nanoseconds = 0;
        std::uint64_t Hash = 0;
        bool operator==(const TFileStamp&) const = default;
    };
    static TFileStamp StampOf(const std::string& fileName);
    // Notes the current file's stamp (none without a current file).
    void RememberCurrentFile();
    // False when saving to the file would overwrite the current file changed on disk
    // by another program since, and the user does not confirm it (No is the default).
    bool MayOverwrite(const std::string& fileName);
    void EmailCurrentFile(std::string_view fallbackName, const std::vector<std::string>& recipients);
    void ApplyEnablingRules();
    // Forgets references to an object about to be freed.
    void ForgetObject(const IQuenStorage* object);

    IQuenUserPrompts& FPrompts;
    TClock FClock;
    TProgramRunner FMailRunner;
    mutable TSettingsFileCache FSettingsCache;
    std::unique_ptr<TQuenScheme> FScheme;
    IQuenStorage* FCurrentlyDisplayedObject = nullptr;
    IQuenStorage* FNewDisplayedObject = nullptr;
    std::string FCurrentFileName;
    TFileStamp FCurrentFileStamp;
    TDateTime FLastSave = 0;
    std::string FVersionNo;
    bool FImmediateCalculations = false;
    std::vector<std::string> FListOfBasis;
    TRecentFileList FRecentFiles;
    TLines FNewDevelopmentText;
    // The scheme's inputs as the current file was last opened or saved.
    TLines FUntouchedText;
    std::array<bool, QuenActionCount> FEnabled{};
    bool FShutDown = false;
    TZEBNotifyTicketHandle FDataChangedTicket;
    TZEBNotifyTicketHandle FSelectionChangeTicket;
};

}  // namespace quentiva
