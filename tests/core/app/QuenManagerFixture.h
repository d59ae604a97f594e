#pragma once
// A manager started in temporary home and settings folders, with a fixed clock,
// scripted prompts and a subscriber that records every notification in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/FormatSettingsScope.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "support/ScriptedUserPrompts.h"
#include "app/dmQuen.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "scheme/QuenScheme.h"

namespace quentiva::testing {

// Subscribes to all eight notifiers after the manager and records "Name before" and
// "Name after" as they arrive.
class TNotificationRecorder {
public:
    explicit TNotificationRecorder(TQuenManager& m) {
        Watch(m.nfySelectionChange, "SelectionChange");
        Watch(m.nfyDataChanged, "DataChanged");
        Watch(m.nfyRefreshTreeView, "RefreshTreeView");
        Watch(m.nfyObjectHasBeenDeleted, "ObjectHasBeenDeleted");
        Watch(m.nfyNewDevelopmentOrFile, "NewDevelopmentOrFile");
        Watch(m.nfyRefreshCostList, "RefreshCostList");
        Watch(m.nfyShowMainForm, "ShowMainForm");
        Watch(m.nfyRefreshCalculations, "RefreshCalculations");
    }
    std::vector<std::string> Events;

private:
    void Watch(TZEBNotify& notifier, const std::string& name) {
        auto ticket = notifier.GetNotificationTicket("Recorder");
        ticket->SetBeforeChangeEvent([this, name](TZEBNotify*) { Events.push_back(name + " before"); });
        ticket->SetAfterChangeEvent([this, name](TZEBNotify*) { Events.push_back(name + " after"); });
        fTickets.push_back(std::move(ticket));
    }
    std::vector<TZEBNotifyTicketHandle> fTickets;
};

class QuenManagerTest : public ::testing::Test {
protected:
    // 5 March 2024, 09:00:00.
    static constexpr TDateTime StartClock = 45356 + 9.0 / 24.0;

    void TearDown() override { fManager.reset(); }

    std::string Home() const { return fTemp.Path() + "home/"; }
    std::string Config() const { return fTemp.Path() + "config/"; }
    std::string Templates() const { return Home() + "Templates/"; }
    std::string Backups() const { return Home() + "Backups/"; }
    std::string DefaultTemplate() const { return Templates() + "DefaultTemplate_UK_VAT_20.qvt"; }

    TQuenManager& Start(bool finishStartUp = true) {
        fManager = std::make_unique<TQuenManager>(Prompts, [this] { return Clock; });
        if (finishStartUp) fManager->FinishStartUp();
        return *fManager;
    }
    TQuenManager& Manager() { return *fManager; }
    void Stop() { fManager.reset(); }

    void AdvanceSeconds(double seconds) { Clock += seconds / 86400.0; }

    // Writes a scheme file made from the default template with a change applied.
    template <class Change>
    std::string WriteScheme(const std::string& fileName, Change change) {
        TQuenScheme scheme;
        scheme.LoadFromFile(std::string(QUENTIVA_EXAMPLES_DIR) + "/DefaultTemplate_UK_VAT_20.qvt");
        change(scheme);
        std::filesystem::create_directories(std::filesystem::path(fileName).parent_path());
        scheme.SaveToFile(fileName);
        return fileName;
    }
    std::string WriteScheme(const std::string& fileName) {
        return WriteScheme(fileName, [](TQuenScheme&) {});
    }

    // Every plain file below the temporary folder, relative to it.
    std::set<std::string> AllFiles() const {
        std::set<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(fTemp.Path()))
            if (e.is_regular_file()) files.insert(e.path().string().substr(fTemp.Path().size()));
        return files;
    }

    TTempFolder fTemp;
    TScopedEnv fHomeEnv{"QUENTIVA_HOME", fTemp.Path() + "home"};
    TScopedEnv fConfigEnv{"QUENTIVA_CONFIG_HOME", fTemp.Path() + "config"};
    TDateTime Clock = StartClock;
    TScriptedUserPrompts Prompts;

private:
    // The manager applies the settings' currency; the settings it found come back after.
    TFormatSettingsScope fFormat{CurrentFormatSettings()};
    std::unique_ptr<TQuenManager> fManager;
};

}  // namespace quentiva::testing
