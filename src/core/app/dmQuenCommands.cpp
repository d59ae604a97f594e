// The command logic of the application manager: new, load and save as the menus run
// them, save as template, adding, deleting and copying objects with their
// notifications, refresh, and the e-mail hand-overs. Enabling follows the selection.
#include <filesystem>

#include "foundation/AppFolders.h"
#include "app/SettingsFile.h"
#include "app/dmQuen.h"
#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenUnit.h"
#include "scheme/ObjectCopy.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"
#include "finance/QuenLoan.h"

namespace quentiva {

namespace fs = std::filesystem;

namespace {

// The section and key in the main settings file that hold the support recipients for
// actSendFileToZEB; the read passes an empty default, so nothing is built in.
constexpr std::string_view SupportSection = "Support";
constexpr std::string_view RecipientsKey = "Recipients";

// Null both for a null pointer and for any object that is not a loan, so callers need only one
// check.
TQuenLoan* AsLoan(IQuenStorage* object) { return dynamic_cast<TQuenLoan*>(object); }
// False for null and for non-loans. The equity tranche is the one loan that can never be deleted
// or copied.
bool IsEquityLoan(IQuenStorage* object) {
    const TQuenLoan* loan = AsLoan(object);
    return loan != nullptr && loan->EquityLoan();
}

// The group a selection stands for: the selected group, or the group of the selected cost.
TQuenCostGroup* SelectedCostGroup(IQuenStorage* object) {
    // A group is tested before a cost. With a cost selected, adding a cost or deleting a group
    // acts on that cost's parent group.
    if (auto* group = dynamic_cast<TQuenCostGroup*>(object)) return group;
    if (auto* cost = dynamic_cast<TQuenCost*>(object)) return cost->ParentCostGroup();
    return nullptr;
}

}  // namespace

// Worked example: "  ../my/tmpl  " loses both slashes to become "  ..mytmpl  ", then loses ".." to
// become "  mytmpl  ", and trims to "mytmpl".
std::string CleanTemplateName(std::string_view name) {
    std::string cleaned;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below space and DEL are dropped, as are both slash kinds on any platform. Because
        // separators go first, "./." collapses to ".." and is removed next.
        if (u < ' ' || u == 0x7F || c == '/' || c == '\\') continue;
        cleaned += c;
    }
    // The search restarts from the front after each erase, so pieces that join up are caught too:
    // "a....b" becomes "a..b" and then "ab".
    for (auto at = cleaned.find(".."); at != std::string::npos; at = cleaned.find(".."))
        cleaned.erase(at, 2);
    // Trimming comes last, so a name made only of spaces, separators or control characters ends
    // empty, and the caller treats that as no name.
    return TrimSpaces(cleaned);
}

// ---- new, load, save --------------------------------------------------------

void TQuenManager::actNewDevelopment() {
    // Cancelling the save prompt or answering anything but Yes to the clear question leaves the
    // scheme, selection and file name untouched.
    if (!SaveAndCanContinueWithAction()) return;
    if (FPrompts.Ask(QuenTexts::ClearDevelopmentQuestion, TPromptButtons::pbYesNo) != TPromptAnswer::paYes) return;
    nfyNewDevelopmentOrFile.SendBeforeChangeMessage();
    FCurrentlyDisplayedObject = nullptr;
    FNewDisplayedObject = nullptr;
    ApplyEnablingRules();
    try {
        LoadDefaultTemplate();
    } catch (...) {
        FCurrentFileName.clear();
        nfyNewDevelopmentOrFile.SendAfterChangeMessage();
        throw;
    }
    FCurrentFileName.clear();
    // Taken after the load, so IsSaveNeeded stays false until the user edits something.
    MarkAsNewDevelopment();
    nfyNewDevelopmentOrFile.SendAfterChangeMessage();
    // The chooser may load a template in turn. The save time is stamped only after it returns.
    ShowTemplateChooser();
    FLastSave = NowTime();
}

void TQuenManager::actLoadScheme() {
    // Replacing the open scheme asks to save it first, like every other way of doing so.
    if (!SaveAndCanContinueWithAction()) return;
    TFileDialogOptions options;
    options.InitialDirectory = CurrentFileFolder();
    const auto chosen = FPrompts.ChooseFileToOpen(options);
    // A cancelled dialog or an empty name changes nothing.
    if (!chosen || chosen->empty()) return;
    try {
        // Sets the current file name and keeps the file's own start date; a load from here never
        // counts as a template load.
        ReadSchemeFile(*chosen, true, false);
    } catch (...) {
        // Nothing changed, the time of the last save neither.
        nfyRefreshTreeView.SendAfterChangeMessage();
        throw;
    }
    // Only after a successful read: stamp, recalculate and broadcast, refresh the tree, add to
    // recent files, then report the changed costs.
    FLastSave = NowTime();
    UpdateAndBroadcast();
    nfyRefreshTreeView.SendAfterChangeMessage();
    FRecentFiles.Add(*chosen);
    ShowChangedCostsReport();
}

void TQuenManager::actMakeCurrentDataDefault() {
    const auto answer = FPrompts.AskForText(QuenTexts::DialogTitle, QuenTexts::TemplateNamePrompt,
                                            QuenTexts::TemplateNameSuggestion);
    // Accepting the suggested name unchanged is treated the same as cancelling.
    if (!answer || answer->empty() || *answer == QuenTexts::TemplateNameSuggestion) return;
    // A typed name never reaches another folder or carries control characters.
    const std::string name = CleanTemplateName(*answer);
    if (name.empty()) return;
    // Writes through the scheme directly rather than SaveTo, so CurrentFileName, the file stamp
    // and LastSave stay as they were.
    FScheme->SaveToFile(TemplatesDirectory() + name + std::string(QuenTexts::TemplateFileExtension));
    FPrompts.FlashNotice(QuenTexts::SavedAsTemplate, 1);
}

// ---- adding -----------------------------------------------------------------

void TQuenManager::actAddUnit() {
    // The tree selects FNewDisplayedObject on its next refresh. The same holds for the group and
    // the loan below.
    FNewDisplayedObject = &FScheme->UnitManager().AddEmptyUnit(std::string(NewUnitName));
    nfyRefreshTreeView.SendAfterChangeMessage();
}

void TQuenManager::actAddCostGroup() {
    FNewDisplayedObject = FScheme->CostGroupManager().AddCostGroup(std::string(NewCostGroupName));
    nfyRefreshTreeView.SendAfterChangeMessage();
}

// Does nothing unless a group or one of its costs is selected. It refreshes only the cost list and
// does not set FNewDisplayedObject.
void TQuenManager::actAddCost() {
    TQuenCostGroup* group = SelectedCostGroup(FCurrentlyDisplayedObject);
    if (group == nullptr) return;
    group->AddCost(std::string(NewCostName), 0, btBuildCosts, false);
    nfyRefreshCostList.SendAfterChangeMessage();
}

void TQuenManager::actAddLoan() {
    // Every new loan starts at NewLoanRate, 0.05.
    FNewDisplayedObject = FScheme->LoanManager().AddLoan(std::string(NewLoanName), NewLoanRate);
    nfyRefreshTreeView.SendAfterChangeMessage();
}

// ---- deleting ---------------------------------------------------------------

void TQuenManager::actDeleteCurrentObject() {
    // The equity check comes before the enabled check, so the user gets a message instead of
    // nothing. A selected cost is not enabled here, so it stops at the enabled check.
    IQuenStorage* selected = FCurrentlyDisplayedObject;
    if (selected == nullptr) return;
    if (IsEquityLoan(selected)) {
        FPrompts.Inform(QuenTexts::CannotDeleteEquity);
        return;
    }
    if (!IsActionEnabled(TQuenAction::actDeleteCurrentObject)) return;
    if (FPrompts.Ask(QuenTexts::DeleteSelectionQuestion, TPromptButtons::pbYesCancel) != TPromptAnswer::paYes) return;
    if (dynamic_cast<TQuenUnit*>(selected)) actDeleteUnit();
    else if (dynamic_cast<TQuenCostGroup*>(selected)) actDeleteCostGroup();
    else if (AsLoan(selected)) actDeleteLoan();
}

void TQuenManager::actDeleteUnit() {
    // The steps are: before-message, clear the ledger, drop references, free the unit, refresh the
    // tree, then recalculate. Dropping references before freeing keeps the selection from pointing
    // at a freed object.
    auto* unit = dynamic_cast<TQuenUnit*>(FCurrentlyDisplayedObject);
    if (unit == nullptr) return;
    nfyObjectHasBeenDeleted.SendBeforeChangeMessage();
    // The ledger refers to the unit until the next build.
    FScheme->Cashflow().ClearAllPaymentCollections();
    ForgetObject(unit);
    FScheme->UnitManager().DeleteUnit(unit);
    nfyRefreshTreeView.SendAfterChangeMessage();
    UpdateAndBroadcast();
}

void TQuenManager::actDeleteCostGroup() {
    // With a cost selected, its whole group is deleted, which matches the enabling rule below.
    TQuenCostGroup* group = SelectedCostGroup(FCurrentlyDisplayedObject);
    if (group == nullptr) return;
    nfyObjectHasBeenDeleted.SendBeforeChangeMessage();
    FScheme->Cashflow().ClearAllPaymentCollections();
    // The selection may be one of the group's costs, freed with it.
    ForgetObject(group);
    // Each cost is forgotten while the group still exists, since the selection may be one of them.
    for (int i = 0; i < group->NumberOfCosts(); ++i) ForgetObject(group->GetCost(i));
    FScheme->CostGroupManager().DeleteCostGroup(group);
    nfyRefreshTreeView.SendAfterChangeMessage();
    UpdateAndBroadcast();
}

void TQuenManager::actDeleteLoan() {
    TQuenLoan* loan = AsLoan(FCurrentlyDisplayedObject);
    // The equity tranche is refused here too, even when this is called directly.
    if (loan == nullptr || loan->EquityLoan()) return;
    nfyObjectHasBeenDeleted.SendBeforeChangeMessage();
    FScheme->Cashflow().ClearAllPaymentCollections();
    ForgetObject(loan);
    FScheme->LoanManager().DeleteLoan(loan);
    nfyRefreshTreeView.SendAfterChangeMessage();
    UpdateAndBroadcast();
}

// ---- copying, refreshing ----------------------------------------------------

void TQuenManager::actCopyCurrentObject() {
    // Enabled only for a unit, a cost group or a non-equity loan. A null copy leaves everything
    // unchanged.
    if (!IsActionEnabled(TQuenAction::actCopyCurrentObject)) return;
    std::unique_ptr<IQuenStorage> copy = CopyStorableObject(FCurrentlyDisplayedObject);
    if (!copy) return;
    // The pointer is taken before the move, because `copy` is empty afterwards and the scheme then
    // owns the object.
    IQuenStorage* added = copy.get();
    FScheme->AddCopiedObject(std::move(copy));
    FNewDisplayedObject = added;
    nfyRefreshTreeView.SendAfterChangeMessage();
}

// Only tells the subscribers; no calculation runs here.
void TQuenManager::actRefreshCalculations() { nfyRefreshCalculations.SendAfterChangeMessage(); }

void TQuenManager::actShowMainForm() {
    // Before and after are sent back to back with no change in between.
    nfyShowMainForm.SendBeforeChangeMessage();
    nfyShowMainForm.SendAfterChangeMessage();
}

// ---- e-mail -----------------------------------------------------------------

std::string TQuenManager::NextFreeFileName(std::string_view fallbackName) const {
    const std::string home = HomeDirectory();
    const fs::path name(fallbackName);
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    std::string candidate = home + std::string(fallbackName);
    // Never overwrite a file the user already has under that name.
    for (int n = 2; fs::exists(fs::path(candidate)); ++n) {
        if (n > 9999) throw EQuentivaError("No free file name for " + std::string(fallbackName) + " in " + home);
        candidate = home + stem + " (" + std::to_string(n) + ")" + extension;
    }
    return candidate;
}

void TQuenManager::EmailCurrentFile(std::string_view fallbackName, const std::vector<std::string>& recipients) {
    // With no current file, the scheme is written under a free name in the home folder and becomes
    // the current file. Its stamp is noted so that later saves can check for outside changes.
    if (FCurrentFileName.empty()) {
        const std::string fileName = NextFreeFileName(fallbackName);
        FScheme->SaveToFile(fileName);
        FCurrentFileName = fileName;
        RememberCurrentFile();
    }
    // Also catches a current file deleted from disk since it was opened.
    if (!FileExists(FCurrentFileName)) throw EQuentivaError(std::string(QuenTexts::FileNotFound));
    TMailMessage message;
    std::error_code ec;
    const fs::path attachment = fs::absolute(FCurrentFileName, ec);
    // If the absolute path cannot be formed, the name is passed as stored.
    message.Attachments.push_back(ec ? FCurrentFileName : attachment.string());
    message.Recipients = recipients;
    // Handed over as copies under plain names in the program's scratch folder.
    SendMailThroughClient(message, FMailRunner, TempDirectory());
}

void TQuenManager::actEmailFile() {
    // The attachment is the file on disk: unsaved work is offered for saving first.
    if (!SaveAndCanContinueWithAction()) return;
    // If the user answers No, the file is sent as last saved on disk, without the unsaved changes.
    EmailCurrentFile(EmailFallbackName, {});
}

void TQuenManager::actSendFileToZEB() {
    // The support recipients are a setting with no built-in value; checked before
    // anything is saved.
    const TSettingsFile settings(SettingsFolder() + std::string(SettingsFileName));
    const auto recipients = ParseRecipients(settings.ReadString(SupportSection, RecipientsKey, ""));
    if (!SaveAndCanContinueWithAction()) return;
    EmailCurrentFile(SupportFallbackName, recipients);
}

// ---- enabling ---------------------------------------------------------------

void TQuenManager::ApplyEnablingRules() {
    // Only these five entries are written here. The rules depend on the selection's type alone,
    // and a null selection disables all five.
    IQuenStorage* selected = FCurrentlyDisplayedObject;
    const bool unit = dynamic_cast<TQuenUnit*>(selected) != nullptr;
    const bool group = dynamic_cast<TQuenCostGroup*>(selected) != nullptr;
    const bool cost = dynamic_cast<TQuenCost*>(selected) != nullptr;
    const bool loan = AsLoan(selected) != nullptr;
    const auto set = [this](TQuenAction action, bool enabled) { FEnabled[static_cast<std::size_t>(action)] = enabled; };
    set(TQuenAction::actDeleteUnit, unit);
    set(TQuenAction::actDeleteCostGroup, cost || group);
    set(TQuenAction::actDeleteLoan, loan);
    set(TQuenAction::actCopyCurrentObject, unit || group || (loan && !IsEquityLoan(selected)));
    set(TQuenAction::actDeleteCurrentObject, unit || group || loan);
}

bool TQuenManager::IsActionEnabled(TQuenAction action) const {
    const auto index = static_cast<std::size_t>(action);
    // An index past the array, from a cast out of range, reads as disabled rather than out of
    // bounds.
    return index < FEnabled.size() && FEnabled[index];
}

}  // namespace quentiva
