/*
 * The manager of the open development. It starts up by reading the last currency symbol, loading
 * the default template (written from the built-in text when missing) and subscribing to data and
 * selection notifications, and it shuts down by writing settings, backups and the recent-files
 * list. Loading goes through ReadSchemeFile, which puts the previous scheme back when a load
 * fails, and saving goes through SaveTo, which checks the file's stamp before overwriting. Whether
 * a save is needed is judged by comparing the scheme's input lines with the new-development text,
 * the text as loaded and the file on disk. Calculation stays suspended until FinishStartUp is
 * called once the main window exists.
 */
#include "app/dmQuen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "foundation/AppFolders.h"
#include "app/Backups.h"
#include "app/DefaultTemplateText.h"
#include "app/SettingsFile.h"
#include "app/ZEBWebLinks.h"
#include "scheme/ClassType.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view CurrencySection = "Currency";
constexpr std::string_view CurrencyKey = "Symbol";
constexpr std::string_view DefaultCurrency = "\xC2\xA3";  // the pound sign
// The same section holds the web-link base addresses read by TZEBWebLinks::LoadSettings and the
// tutorials page address.
constexpr std::string_view WebLinksSection = "WebLinks";
constexpr std::string_view TutorialsKey = "Tutorials";
constexpr std::string_view EquityTrancheAddedLine =
    "The file holds no equity tranche: a default equity tranche has been added";
constexpr std::string_view DefaultTemplateUnreadable =
    "The default template could not be read, so the built-in one is used: ";

// The text of a whole file or scheme, trimmed, for comparing a scheme with its file.
std::string TrimmedText(const TLines& lines) {
    // Lines are joined with CR LF, so {"a", "b"} becomes "a\r\nb\r\n" before trimming.
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    // Cutting leading and trailing blanks and line breaks makes a file with an extra final blank
    // line compare equal; an all-blank text gives an empty string.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A scheme's text without the figures the residual calculation writes back into it,
// so that a recalculation that changes no input changes nothing compared: the site
// value and profit when solving for the site value, the profit and its percentage when
// calculating from a given site value.
TLines InputLines(const TLines& lines) {
    // The residual type must match a whole line and is looked for anywhere in the text; without
    // it, the site value counts as calculated.
    const bool fromSiteValue = std::find(lines.begin(), lines.end(), "ResidualType=rtFromSiteValue") != lines.end();
    const auto calculated = [fromSiteValue](const std::string& line) {
        // ProfitAmount is dropped whichever way the residual is solved.
        if (line.rfind("ProfitAmount=", 0) == 0) return true;
        return fromSiteValue ? line.rfind("ProfitPercentage=", 0) == 0 : line.rfind("SiteValue=", 0) == 0;
    };
    TLines inputs;
    bool inScheme = false;
    for (const auto& line : lines) {
        // Only the lines under a "[*SCHEME]" header are filtered, and any other header ends that
        // section: "SiteValue=100" is dropped there but kept under any other header.
        if (!line.empty() && line[0] == '[') inScheme = line == "[*SCHEME]";
        if (inScheme && calculated(line)) continue;
        inputs.push_back(line);
    }
    return inputs;
}

bool IsTemplateFileName(const std::string& fileName) {
    // Only the last extension counts, so "a.qvt.bak" is not a template.
    std::string extension = fs::path(fileName).extension().string();
    return SameText(extension, ".qvt");
}

}  // namespace

std::string ActionCaption(TQuenAction action) {
    // The captions are indexed in the order of the actions; if QuenActionCount exceeds the listed
    // captions, the remaining entries are empty views.
    static constexpr std::array<std::string_view, QuenActionCount> Captions = {
        "New Development", "Load Scheme", "Save Scheme", "Save as Template...", "Add Unit", "Add Cost Group",
        "Add Cost", "Add Loan", "Delete", "Delete Unit", "Delete Cost Group", "Delete Loan", "Copy Selected Item",
        "Refresh Calculations", "Development Details", "View Reports...", "Sensitivity Viewer",
        "Email Quentiva Data File...", "Email Reports as PDF...", "Send File to ZEB...", "actShowTemplates"};
    const auto index = static_cast<std::size_t>(action);
    return index < Captions.size() ? std::string(Captions[index]) : std::string();
}

std::vector<std::string> ChangedOnLoadingReportLines(const std::vector<std::string>& changedCosts,
                                                     bool equityTrancheAdded,
                                                     const std::vector<std::string>& loadMessages) {
    // Blocks are separated by one blank line, added only between non-empty blocks: no changed
    // costs, an added equity tranche and one load message give the equity line, a blank line and
    // the message.
    std::vector<std::string> lines;
    if (!changedCosts.empty()) {
        lines.emplace_back(QuenTexts::BasisChangedHeading);
        lines.emplace_back();
        lines.insert(lines.end(), changedCosts.begin(), changedCosts.end());
    }
    if (equityTrancheAdded) {
        if (!lines.empty()) lines.emplace_back();
        lines.emplace_back(EquityTrancheAddedLine);
    }
    if (!loadMessages.empty()) {
        if (!lines.empty()) lines.emplace_back();
        lines.insert(lines.end(), loadMessages.begin(), loadMessages.end());
    }
    return lines;
}

// ---- start-up and shut-down -------------------------------------------------

TQuenManager::TQuenManager(IQuenUserPrompts& prompts, TClock clock)
    : FPrompts(prompts), FClock(clock ? std::move(clock) : TClock(Now)), FMailRunner(RunProgram) {
    // Every action starts enabled, and ApplyEnablingRules narrows them at the end; an empty clock
    // passed in falls back to Now.
    FEnabled.fill(true);

    // 1. The currency symbol of the last session.
    const TSettingsFile& settings = ReadSettings(SettingsFileName);
    const std::string symbol = settings.ReadString(CurrencySection, CurrencyKey, DefaultCurrency);
    // A damaged setting gives the default rather than a symbol no figure could show.
    SetCurrentCurrencyString(IsUsableCurrencySymbol(symbol) ? symbol : std::string(DefaultCurrency));

    // 2. and 3. The default template, written when missing, loaded with calculation
    // suspended until the main window has been built.
    FScheme = std::make_unique<TQuenScheme>();
    LoadDefaultTemplate();
    // The template is loaded first and calculation is then suspended, so nothing recalculates
    // until FinishStartUp.
    FScheme->SetUpdating(true);
    // The manager subscribes before any window, so its cashflow update runs first.
    FDataChangedTicket = nfyDataChanged.GetNotificationTicket("QuenManager");
    FDataChangedTicket->SetAfterChangeEvent([this](TZEBNotify*) { UpdateCashflow(); });
    FSelectionChangeTicket = nfySelectionChange.GetNotificationTicket("QuenManager");
    FSelectionChangeTicket->SetAfterChangeEvent([this](TZEBNotify*) { UpdateCashflow(); });
    FillBasisList(FListOfBasis);
    FLastSave = NowTime();
    // Records the freshly loaded template, so that an untouched default development never asks to
    // be saved.
    MarkAsNewDevelopment();

    // 4. The recent files; a list that cannot be read is simply empty.
    try {
        // Only EQuentivaError is absorbed here; any other exception ends construction.
        FRecentFiles.LoadFromFile(SettingsDirectory() + std::string(RecentFileListName));
    } catch (const EQuentivaError&) {
        FRecentFiles.Clear();
    }

    // 5.
    FImmediateCalculations = true;
    // Until immediate calculation was switched on just above, UpdateAndBroadcast only broadcasts,
    // without building the cashflow.
    ApplyEnablingRules();
}

TQuenManager::~TQuenManager() {
    // A destructor that let an exception out would end the program, so ShutDown's errors are
    // swallowed here; a ShutDown already run is not repeated.
    if (FShutDown) return;
    try {
        ShutDown();
    } catch (...) {
        // Nobody is left to show an error to while the program ends.
    }
}

void TQuenManager::FinishStartUp() { FScheme->SetUpdating(false); }

void TQuenManager::ShutDown() {
    if (FShutDown) return;
    // Set before any step, so that a ShutDown that throws is not run again by the destructor.
    FShutDown = true;
    std::exception_ptr firstError;
    // Every step runs even when an earlier one failed; only the first error is kept and rethrown
    // once all have run.
    const auto step = [&](const auto& action) {
        try {
            action();
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    };
    step([&] {
        TSettingsFile settings(SettingsFilePath(SettingsFileName));
        settings.WriteString(CurrencySection, CurrencyKey, CurrentFormatSettings().CurrencyString);
        settings.UpdateFile();
    });
    step([&] { PurgeOldBackups(BackupsDirectory()); });
    // The exit copy is named from the home folder and the backup-on-exit name; BackupFileNameFor
    // turns it into a dated name in the backups folder.
    step([&] { WriteBackupCopy(HomeDirectory() + std::string(BackupOnExitName)); });
    try {
        FRecentFiles.SaveToFile(SettingsDirectory() + std::string(RecentFileListName));
    } catch (...) {
        // Losing the recent-files list is not worth an error at exit.
    }
    // Deleting the tickets stops the notifications from calling UpdateCashflow on a manager that
    // is ending.
    FDataChangedTicket.DeleteAndTidy();
    FSelectionChangeTicket.DeleteAndTidy();
    if (firstError) std::rethrow_exception(firstError);
}

// ---- state ------------------------------------------------------------------

void TQuenManager::SetCurrentlyDisplayedObject(IQuenStorage* object) {
    nfySelectionChange.SendBeforeChangeMessage();
    FCurrentlyDisplayedObject = object;
    // Enabling is updated before the after-change message, so listeners see the new state of the
    // actions.
    ApplyEnablingRules();
    nfySelectionChange.SendAfterChangeMessage();
}

TQuenClassType TQuenManager::CurrentlyDisplayedType() const { return ClassTypeOf(FCurrentlyDisplayedObject); }

int TQuenManager::TimeSinceLastSaveInMinutes() const {
    // Counted in milliseconds first so that exactly five minutes is not 4.999...
    const long long ms = std::llround((NowTime() - FLastSave) * 86'400'000.0);
    return static_cast<int>(ms / 60'000);
}

void TQuenManager::ForgetObject(const IQuenStorage* object) {
    if (object == nullptr) return;
    // Clearing both pointers keeps an object being destroyed from staying on display or being
    // shown next.
    if (FCurrentlyDisplayedObject == object) FCurrentlyDisplayedObject = nullptr;
    if (FNewDisplayedObject == object) FNewDisplayedObject = nullptr;
    ApplyEnablingRules();
}

// ---- calculation ------------------------------------------------------------

void TQuenManager::UpdateAndBroadcast() {
    // With immediate calculation off, listeners are told of the change without any recalculation.
    if (FImmediateCalculations) {
        FScheme->BuildCashflow();
        FScheme->UpdateCalculation();
    }
    nfyDataChanged.SendAfterChangeMessage();
}

// Both the data-changed and the selection-change notifications call this, ahead of any window's
// handlers.
void TQuenManager::UpdateCashflow() { FScheme->BuildCashflow(); }

// ---- folders ----------------------------------------------------------------

std::string TQuenManager::SettingsFolder() const { return QuentivaSettingsFolder(); }

std::string TQuenManager::SettingsFilePath(std::string_view name) const { return SettingsFolder() + std::string(name); }

const TSettingsFile& TQuenManager::ReadSettings(std::string_view name) const {
    return FSettingsCache.Read(SettingsFilePath(name));
}

std::string TQuenManager::HomeDirectory() const {
    const TSettingsFile& settings = ReadSettings(SettingsFileName);
    // An empty default is passed on when no home folder has been set.
    return QuentivaHomeFolder(settings.ReadString(ini::UserDirectorySection, ini::HomeDirectoryKey, ""));
}

bool TQuenManager::SetHomeDirectory(const std::string& NewPath) {
    // A folder that does not exist changes nothing and returns false.
    if (!FolderExists(NewPath)) return false;
    std::error_code ec;
    const fs::path absolute = fs::absolute(NewPath, ec);
    TSettingsFile settings(SettingsFilePath(SettingsFileName));
    settings.WriteString(ini::UserDirectorySection, ini::HomeDirectoryKey,
                         IncludeTrailingPathDelimiter(ec ? NewPath : absolute.lexically_normal().string()));
    settings.UpdateFile();
    return true;
}

// Each call makes sure the folder exists, creating it when needed.
std::string TQuenManager::SettingsDirectory() const { return ForceFolder(HomeDirectory() + "Settings/"); }
std::string TQuenManager::TemplatesDirectory() const { return ForceFolder(HomeDirectory() + "Templates/"); }
std::string TQuenManager::BackupsDirectory() const { return ForceFolder(HomeDirectory() + "Backups/"); }
std::string TQuenManager::TempDirectory() const { return ForceFolder(HomeDirectory() + "Temp/"); }

std::string TQuenManager::DefaultTemplateFileName() const {
    return TemplatesDirectory() + std::string(DefaultTemplateName);
}

std::string TQuenManager::WindowStateFileName() const { return SettingsFilePath(Settings3FileName); }

// ---- settings ---------------------------------------------------------------

bool TQuenManager::GetUseDCF() const {
    // The DCF flag lives in the second settings file and is false when unset.
    return ReadSettings(Settings2FileName).ReadBool(ini::DCFSection, ini::UseDCFKey, false);
}

void TQuenManager::SetUseDCF(bool AUseDCF) {
    TSettingsFile settings(SettingsFilePath(Settings2FileName));
    settings.WriteBool(ini::DCFSection, ini::UseDCFKey, AUseDCF);
    settings.UpdateFile();
}

void TQuenManager::SetCurrencySettings(const std::string& ACurrencyString) {
    // An unusable symbol throws before the format settings are touched.
    if (!IsUsableCurrencySymbol(ACurrencyString)) throw EQuentivaError("Invalid currency symbol");
    TFormatSettings format = CurrentFormatSettings();
    format.CurrencyString = ACurrencyString;
    format.CurrencyFormat = 0;  // "£1"
    format.NegCurrFormat = 0;   // "(£1)"
    SetCurrentFormatSettings(format);
    // Recalculates and broadcasts so every figure is shown with the new symbol.
    UpdateAndBroadcast();
}

std::string TQuenManager::ERVpsuLabel() const { return FScheme->MetricDimensions() ? "ERV psm" : "ERV psf"; }

void TQuenManager::ConfigureWebLinks(TZEBWebLinks& links) const {
    links.LoadSettings(ReadSettings(SettingsFileName));
}

std::string TQuenManager::TutorialsPageAddress() const {
    return ReadSettings(SettingsFileName).ReadString(WebLinksSection, TutorialsKey, "");
}

// ---- default template -------------------------------------------------------

void TQuenManager::WriteDefaultTemplateIfMissing() const {
    const std::string fileName = DefaultTemplateFileName();
    // An existing template is never replaced; the built-in one is written only when none is there.
    if (!FileExists(fileName)) WriteFileBytesAtomically(fileName, embedded::DefaultTemplateText);
}

void TQuenManager::LoadDefaultTemplate() {
    WriteDefaultTemplateIfMissing();
    try {
        // Only EQuentivaError falls back to the built-in template; the user is told why.
        FScheme->LoadFromFile(DefaultTemplateFileName());
    } catch (const EQuentivaError& e) {
        // A damaged template on disk must not leave the user without a development.
        FScheme->LoadFromLines(LinesFromBytes(embedded::DefaultTemplateText));
        FPrompts.Inform(std::string(DefaultTemplateUnreadable) + e.what());
    }
    // The start date is today whether the template came from disk or from the built-in text.
    FScheme->SetStartDate(NowTime());
}

// IsSaveNeeded compares against this text, with the calculated figures taken out.
void TQuenManager::MarkAsNewDevelopment() { FNewDevelopmentText = FScheme->SaveToLines(); }

// ---- recent files -----------------------------------------------------------

void TQuenManager::GetDisplayVersionOfRecentFiles(std::vector<std::string>& AList) const {
    AList = FRecentFiles.DisplayNames();
}

// ---- loading ----------------------------------------------------------------

void TQuenManager::ReadSchemeFile(const std::string& fileName, bool setCurrentFileName,
                                  bool resetStartDateForTemplate) {
    nfyNewDevelopmentOrFile.SendBeforeChangeMessage();
    // The scheme's objects are about to be replaced; nothing may keep pointing at them.
    FCurrentlyDisplayedObject = nullptr;
    FNewDisplayedObject = nullptr;
    ApplyEnablingRules();
    // A file that cannot be opened changes nothing: the scheme, its file and whether it
    // needs saving stay as they were.
    const TLines before = FScheme->SaveToLines();
    // Loading can change the current currency, so it is kept to be put back if the load fails.
    const std::string currencyBefore = CurrentFormatSettings().CurrencyString;
    try {
        FScheme->LoadFromFile(fileName);
    } catch (...) {
        try {
            // The scheme is reloaded from the text saved just before the load.
            FScheme->LoadFromLines(before);
        } catch (...) {
            // The scheme's own text reads back; the load's error is the one to report.
        }
        SetCurrentCurrencyString(currencyBefore);
        nfyNewDevelopmentOrFile.SendAfterChangeMessage();
        // The load's own error reaches the caller, after listeners have had their after-change
        // message.
        throw;
    }
    // Only a template gets today's start date and counts as a new development; any other file
    // keeps its own date.
    if (resetStartDateForTemplate && IsTemplateFileName(fileName)) {
        FScheme->SetStartDate(NowTime());
        // A development started from a template is as untouched as a new one.
        MarkAsNewDevelopment();
    }
    // Without this flag the current file name, its stamp and the untouched text stay as they were.
    if (setCurrentFileName) {
        FCurrentFileName = fileName;
        RememberCurrentFile();
        // Recorded after the load, so anything the load converted does not count as a change of
        // the user's.
        FUntouchedText = InputLines(FScheme->SaveToLines());
    }
    nfyNewDevelopmentOrFile.SendAfterChangeMessage();
}

bool TQuenManager::LoadFile(const std::string& AFileName, bool inAddToRecentFileList) {
    // A cancelled save prompt ends the load before the file is looked for.
    if (!SaveAndCanContinueWithAction()) return false;
    if (!FileExists(AFileName)) {
        FPrompts.Inform(QuenTexts::FileNotFound);
        return false;
    }
    try {
        ReadSchemeFile(AFileName, true, true);
    } catch (...) {
        // The tree view is refreshed even on failure, because the previous scheme has been loaded
        // back.
        nfyRefreshTreeView.SendAfterChangeMessage();
        throw;
    }
    nfyRefreshTreeView.SendAfterChangeMessage();
    FLastSave = NowTime();
    if (inAddToRecentFileList) FRecentFiles.Add(AFileName);
    ShowChangedCostsReport();
    return true;
}

bool TQuenManager::LoadFromRecentFileIndex(int iIndex) {
    // An empty name ends the call with false and leaves the list unchanged.
    const std::string fileName = FRecentFiles.Get(iIndex);
    if (fileName.empty()) return false;
    bool loaded = false;
    try {
        loaded = LoadFile(fileName, true);
    } catch (...) {
        // After a failed load the entry is removed only when the file is now missing.
        if (!FileExists(fileName)) FRecentFiles.Remove(iIndex);
        throw;
    }
    // False may also mean a cancelled save prompt; then the file still exists and its entry is
    // kept.
    if (!loaded && !FileExists(fileName)) {
        // The list may have changed meanwhile only by LoadFile adding to it, which a
        // failed load does not do; the entry is still at its index.
        FRecentFiles.Remove(iIndex);
    }
    return loaded;
}

bool TQuenManager::LoadSavedFile(const std::string& AFileName) {
    // Loaded as any other file is: the save prompt first, and the file becomes the
    // current file, so that the next Save writes to it and not over the file that was
    // open before.
    FPrompts.FlashNotice(QuenTexts::LoadingFile, 1);
    // The file is not added to the recent list here, and the main form is shown only after a
    // successful load.
    if (!LoadFile(AFileName, false)) return false;
    actShowMainForm();
    return true;
}

void TQuenManager::ChooseFilesLocation() {
    const auto folder = FPrompts.ChooseFolder(HomeDirectory());
    // A cancelled or empty choice changes nothing; the message appears only when the folder exists
    // and was stored.
    if (!folder || folder->empty()) return;
    if (SetHomeDirectory(*folder)) FPrompts.Inform(std::string(QuenTexts::FilesLocationIsNow) + *folder);
}

void TQuenManager::ShowChangedCostsReport() {
    std::vector<std::string> costs;
    FScheme->CostGroupManager().GetListOfAllCostsChangedOnLoading(costs);
    const bool equityAdded = FScheme->LoanManager().EquityTrancheAddedOnLoading();
    // The report is shown only when the load changed costs, added an equity tranche or left
    // messages.
    const std::vector<std::string> lines = ChangedOnLoadingReportLines(costs, equityAdded, FScheme->LoadMessages());
    if (!lines.empty()) FPrompts.ShowReport(QuenTexts::ReportCaption, lines);
}

// ---- saving -----------------------------------------------------------------

bool TQuenManager::IsSaveNeeded() const {
    const TLines current = InputLines(FScheme->SaveToLines());
    // A scheme equal to the new development needs no save, even when a file is open.
    if (current == InputLines(FNewDevelopmentText)) return false;
    // No file yet, or a file that has since gone, means a save is needed.
    if (FCurrentFileName.empty() || !FileExists(FCurrentFileName)) return true;
    // The scheme as it stood once opened (or saved) and calculated: what the load itself
    // converted is not a change of the user's.
    if (current == FUntouchedText) return false;
    try {
        // Compared with the file's inputs on disk, trimmed; a file that cannot be read means a
        // save is needed.
        return TrimmedText(InputLines(ReadLinesFromFile(FCurrentFileName))) != TrimmedText(current);
    } catch (const EQuentivaError&) {
        return true;
    }
}

bool TQuenManager::SaveAndCanContinueWithAction() {
    if (!IsSaveNeeded()) return true;
    switch (FPrompts.Ask(QuenTexts::SaveChangesQuestion, TPromptButtons::pbYesNoCancel)) {
        case TPromptAnswer::paNo: return true;
        case TPromptAnswer::paCancel: return false;
        case TPromptAnswer::paYes: break;
    }
    // Yes opens the save dialog; the result then says whether the save really happened, so a
    // cancelled dialog still returns false.
    actSaveScheme();
    return !IsSaveNeeded();
}

std::string TQuenManager::BackupFileNameFor(const std::string& fileName) const {
    return BackupFileName(BackupsDirectory(), fileName, NowTime());
}

void TQuenManager::WriteBackupCopy(const std::string& fileName) { FScheme->SaveToFile(BackupFileNameFor(fileName)); }

std::string TQuenManager::CurrentFileFolder() const {
    // The current file's folder when it still exists, otherwise the home folder.
    if (!FCurrentFileName.empty()) {
        const std::string folder = fs::path(FCurrentFileName).parent_path().string();
        if (!folder.empty() && FolderExists(folder)) return IncludeTrailingPathDelimiter(folder);
    }
    return HomeDirectory();
}

void TQuenManager::actSave() {
    // A template is the start of a development, never overwritten by one unasked.
    if (FCurrentFileName.empty() || IsTemplateFileName(FCurrentFileName) ||
        !FolderExists(fs::path(FCurrentFileName).parent_path().string())) {
        actSaveScheme();
        return;
    }
    // Otherwise saved in place, through the overwrite check in SaveTo.
    SaveTo(FCurrentFileName);
}

void TQuenManager::actSaveScheme() {
    TFileDialogOptions options;
    options.InitialDirectory = CurrentFileFolder();
    options.InitialFileName = FCurrentFileName.empty() ? std::string(QuenTexts::SaveDialogInitialName) : FCurrentFileName;
    const auto chosen = FPrompts.ChooseFileToSave(options);
    // A cancelled dialog still resets the time since the last save.
    if (!chosen || chosen->empty()) {
        FLastSave = NowTime();
        return;
    }
    std::string fileName = *chosen;
    // An extension is added only when there is none: "Site" gets the scheme extension, "Site.txt"
    // is kept as typed.
    if (fs::path(fileName).extension().empty()) fileName += QuenTexts::SchemeFileExtension;
    SaveTo(fileName);
}

void TQuenManager::SaveTo(const std::string& fileName) {
    // The destructor stamps the save time on every exit, including a refused overwrite and an
    // exception.
    struct TStampLastSave {
        TQuenManager& Manager;
        ~TStampLastSave() { Manager.FLastSave = Manager.NowTime(); }
    } stamp{*this};
    if (!MayOverwrite(fileName)) return;
    FScheme->SaveToFile(fileName);
    FCurrentFileName = fileName;
    // The stamp is taken after writing, so the next MayOverwrite compares against this program's
    // own write.
    RememberCurrentFile();
    FUntouchedText = InputLines(FScheme->SaveToLines());
    FRecentFiles.Add(fileName);
    WriteBackupCopy(fileName);
    // The backup copy is written after the current file has been recorded, and the broadcast comes
    // last.
    UpdateAndBroadcast();
}

TQuenManager::TFileStamp TQuenManager::StampOf(const std::string& fileName) {
    TFileStamp stamp;
    struct stat status {};
    // A missing or unreadable file gives a stamp with Known false.
    if (fileName.empty() || ::stat(fileName.c_str(), &status) != 0) return stamp;
    std::string bytes;
    try {
        bytes = ReadFileBytes(fileName);
    } catch (const EQuentivaError&) {
        return stamp;  // swallowed: a file that cannot be read has no stamp to compare
    }
    // FNV-1a over the content.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    stamp.Known = true;
    stamp.Size = bytes.size();
    // st_mtim gives the modification time to the nanosecond; it is a POSIX field.
    stamp.Seconds = static_cast<long long>(status.st_mtim.tv_sec);
    stamp.Nanoseconds = static_cast<long long>(status.st_mtim.tv_nsec);
    stamp.Hash = hash;
    return stamp;
}

void TQuenManager::RememberCurrentFile() { FCurrentFileStamp = StampOf(FCurrentFileName); }

bool TQuenManager::MayOverwrite(const std::string& fileName) {
    // With no current file, or no stamp taken when it was read, overwriting is allowed.
    if (FCurrentFileName.empty() || !FCurrentFileStamp.Known) return true;
    std::error_code ec;
    // equivalent reports an error when either path does not exist, such as a new file name; that
    // too allows the write.
    const bool same = fs::equivalent(fileName, FCurrentFileName, ec);
    if (ec || !same) return true;
    const TFileStamp now = StampOf(fileName);
    // The user is asked, with No as the default, only when the same file now has a different size,
    // time or content hash.
    if (!now.Known || now == FCurrentFileStamp) return true;
    return FPrompts.AskDefaultNo(QuenTexts::ChangedByAnotherProgramQuestion(ExtractFileName(fileName))) ==
           TPromptAnswer::paYes;
}

// ---- template chooser -------------------------------------------------------

TTemplateChooserContent TQuenManager::TemplateChooserContent() const {
    TTemplateChooserContent content;
    content.TemplatesDirectory = TemplatesDirectory();
    std::error_code ec;
    // An error while listing stops the listing quietly, leaving the names found so far.
    for (fs::directory_iterator it(content.TemplatesDirectory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsTemplateFileName(name) && it->is_regular_file(ec)) content.TemplateFileNames.push_back(name);
    }
    std::sort(content.TemplateFileNames.begin(), content.TemplateFileNames.end(),
              [](const std::string& a, const std::string& b) {
                  // ASCII letters are compared as lower case, so "b.qvt" sorts after "A.qvt".
                  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                      const auto lx = static_cast<unsigned char>(x >= 'A' && x <= 'Z' ? x + 32 : x);
                      const auto ly = static_cast<unsigned char>(y >= 'A' && y <= 'Z' ? y + 32 : y);
                      return lx < ly;
                  });
              });
    content.RecentFileNames = FRecentFiles.DisplayNames();
    return content;
}

void TQuenManager::ShowTemplateChooser() {
    const TTemplateChooserContent content = TemplateChooserContent();
    // With no templates in the folder the chooser is not shown at all.
    if (content.TemplateFileNames.empty()) return;
    const TTemplateChoice choice = FPrompts.ChooseTemplate(content);
    switch (choice.Kind) {
        case TTemplateChoice::TKind::tcTemplate: {
            // An index outside the listed templates does nothing.
            if (choice.Index < 0 || choice.Index >= static_cast<int>(content.TemplateFileNames.size())) return;
            const std::string fileName =
                content.TemplatesDirectory + content.TemplateFileNames[static_cast<std::size_t>(choice.Index)];
            // LoadFile's result is not used here, and its exceptions reach the caller.
            if (FileExists(fileName)) LoadFile(fileName, true);
            return;
        }
        case TTemplateChoice::TKind::tcRecentFile: {
            const std::string fileName = FRecentFiles.Get(choice.Index);
            if (!fileName.empty()) LoadFile(fileName, true);
            return;
        }
        case TTemplateChoice::TKind::tcNothing: return;
    }
}

// ---- update check -----------------------------------------------------------

TUpdateCheckResult TQuenManager::CheckForUpdates() const { return {false, std::string(QuenTexts::NoUpdateFound)}; }

}  // namespace quentiva
