/*
 * Holds the scheme's cost groups in order and owns them. It adds, deletes and finds groups, and
 * gathers lines across all groups by kind. Scaling, sensitivity lists and the loading report are
 * passed down to each group and so to each line. Saving wraps the groups' sections in manager
 * markers. Reading clears the groups and rebuilds them from those markers. CreateTestData appends
 * a sample set of groups and lines.
 */
#include "components/QuenCostGroupManager.h"

#include "foundation/PropertyChecks.h"
#include "foundation/QuentivaError.h"
#include "storage/SectionLoading.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

const TPropertyTable<TQuenCostGroupManager>& TQuenCostGroupManager::PublishedProperties() {
    // The manager has no persisted properties of its own, so its header section is written without
    // properties.
    static const TPropertyTable<TQuenCostGroupManager> table;
    return table;
}

TQuenCostGroup* TQuenCostGroupManager::AddCostGroup(const std::string& AName) {
    return AddCostGroup(std::make_unique<TQuenCostGroup>(AName));
}

TQuenCostGroup* TQuenCostGroupManager::AddCostGroup(std::unique_ptr<TQuenCostGroup> iGroup) {
    // A null group is rejected before it can reach the list, so every stored pointer refers to a
    // group.
    if (!iGroup) throw EQuentivaError("No cost group to add");
    FCostGroups.push_back(std::move(iGroup));
    return FCostGroups.back().get();
}

void TQuenCostGroupManager::DeleteCostGroup(int Index) {
    CheckIndex("Cost group", Index, FCostGroups.size());
    FCostGroups.erase(FCostGroups.begin() + Index);
}

void TQuenCostGroupManager::DeleteCostGroup(const TQuenCostGroup* iCostGroup) {
    // Removes the first matching group and throws if none matches.
    for (auto it = FCostGroups.begin(); it != FCostGroups.end(); ++it) {
        if (it->get() == iCostGroup) {
            FCostGroups.erase(it);
            return;
        }
    }
    throw EQuentivaError("The cost group is not one of the scheme's groups");
}

TQuenCostGroup* TQuenCostGroupManager::GetCostGroup(int Index) const {
    CheckIndex("Cost group", Index, FCostGroups.size());
    return FCostGroups[static_cast<std::size_t>(Index)].get();
}

TQuenCostGroup* TQuenCostGroupManager::GetCostGroupByName(const std::string& AName) const {
    TQuenCostGroup* found = nullptr;
    // The loop does not stop at a match, so when two groups share a name the later one is
    // returned.
    for (const auto& group : FCostGroups)
        if (SameText(group->GroupName(), AName)) found = group.get();
    return found;
}

void TQuenCostGroupManager::GetListOfManuallyAllocatedCosts(std::vector<TQuenCost*>& oList) const {
    // Clears oList first; the pointers stay owned by their groups.
    oList.clear();
    for (const auto& group : FCostGroups)
        for (int i = 0; i < group->NumberOfCosts(); ++i)
            if (group->GetCost(i)->IsManuallyAllocated()) oList.push_back(group->GetCost(i));
}

void TQuenCostGroupManager::GetListOfManualCosts(std::vector<TQuenCost*>& oList) const {
    oList.clear();
    for (const auto& group : FCostGroups)
        for (int i = 0; i < group->NumberOfCosts(); ++i)
            if (group->GetCost(i)->Basis() == btManualGlobal) oList.push_back(group->GetCost(i));
}

void TQuenCostGroupManager::GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList) const {
    // Appends; the caller's list is not cleared.
    for (const auto& group : FCostGroups) group->GetListOfAllObjectsSensitivityEnabled(oList);
}

void TQuenCostGroupManager::GetListOfAllCostsChangedOnLoading(std::vector<std::string>& oList) const {
    for (const auto& group : FCostGroups) group->GetListOfAllCostsChangedOnLoading(oList);
}

void TQuenCostGroupManager::ScaleCurrencyFields(double factor) {
    for (const auto& group : FCostGroups) group->ScaleCurrencyFields(factor);
}

void TQuenCostGroupManager::CreateTestData() {
    struct Line {
        const char* Name;
        TBasisType Basis;
        double Amount;
        TCostCashflowType Cashflow;
        TCostManualTriggerType Manual;
        TCostLinkedTriggerType Linked;
    };
    const auto addLines = [](TQuenCostGroup* group, std::initializer_list<Line> lines) {
        // Every line goes through the full AddCost with the revenue flag false; the rates are
        // fractions, so 0.04 is 4%.
        for (const auto& l : lines) group->AddCost(l.Name, l.Amount, l.Basis, l.Linked, l.Manual, l.Cashflow, false);
    };

    // "Stamp Duty" here uses the rate basis btSiteCosts, not a banded basis, so its 0.04 is kept.
    addLines(AddCostGroup("Site Costs"),
             {{"Stamp Duty", btSiteCosts, 0.04, cctSite, cmtSitePurchase, cltSite},
              {"Legal Fees", btSiteCosts, 0.005, cctSite, cmtSitePurchase, cltSite},
              {"Site Agency Fees", btSiteCosts, 0.01, cctSite, cmtSitePurchase, cltSite},
              {"Site Survey", btManualGlobal, 0, cctSite, cmtSitePurchase, cltSite},
              {"Planning", btManualGlobal, 0, cctSite, cmtSitePurchase, cltSite}});
    addLines(AddCostGroup("Additional Build Costs"),
             {{"Demolitions", btManualGlobal, 0, cctAdditionalBuild, cmtStartBuild, cltBuild},
              {"Insurance", btManualGlobal, 0, cctAdditionalBuild, cmtStartBuild, cltBuild},
              {"Building Regulations", btManualGlobal, 0, cctAdditionalBuild, cmtStartBuild, cltBuild}});
    addLines(AddCostGroup("Fees"),
             {{"Architects", btBuildCosts, 0.04, cctAdditionalBuild, cmtStartBuild, cltBuild},
              {"Quantity Surveyor", btBuildCosts, 0.025, cctAdditionalBuild, cmtStartBuild, cltBuild},
              {"Structural Engineer", btBuildCosts, 0.02, cctAdditionalBuild, cmtStartBuild, cltBuild},
              {"M & E", btBuildCosts, 0.015, cctAdditionalBuild, cmtStartBuild, cltBuild},
              {"Other Fees", btBuildCosts, 0.02, cctAdditionalBuild, cmtStartBuild, cltBuild},
              {"Contingency", btManualGlobal, 0, cctAdditionalBuild, cmtStartBuild, cltBuild}});
    addLines(AddCostGroup("Sales Costs"),
             {{"Investment Sale Fees", btSaleCosts, 0.01, cctSale, cmtStartSale, cltSale},
              {"Marketing", btManualGlobal, 0, cctSale, cmtStartSale, cltSale}});
    // The one revenue line uses manual triggers, so IsManuallyAllocated is true for it.
    AddCostGroup("Misc Revenue")->AddCost("Misc Revenue", 0, btManualGlobal, cltManual, cmtManual, cctMisc, true);
}

void TQuenCostGroupManager::AddToFile(TLines& file) const {
    // The markers are the ones PopulateFromFile looks up by name.
    file.emplace_back("[*COST_GROUP_MANAGER]");
    WritePublishedProperties(file, *this);
    for (const auto& group : FCostGroups) group->AddToFile(file);
    file.emplace_back("[*COST_GROUP_MANAGER_END]");
}

void TQuenCostGroupManager::PopulateFromFile(const TSectionList& sections) {
    // Existing groups are dropped first, so reading twice does not duplicate them.
    ClearAllCostGroups();
    const std::size_t start = FindSection(sections, "[*COST_GROUP_MANAGER]");
    // FindSection returns sections.size() when the name is absent, which is the case rejected
    // here.
    if (start == sections.size()) throw EQuentivaError("The file has no [*COST_GROUP_MANAGER] section");
    // Each group found is created empty with AddCostGroup("") and then gets its name and lines
    // from its own sections.
    ReadPublishedProperties(sections[start].Lines, *this);
    // Without an end marker no group is read.
    ReadOwnedObjects(sections, start, FindSection(sections, "[*COST_GROUP_MANAGER_END]"), "[*COST_GROUP]",
                     "[*COST_GROUP_END]", [this]() -> IQuenStorage& { return *AddCostGroup(""); });
}

}  // namespace quentiva
