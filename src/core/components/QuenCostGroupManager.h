#pragma once
// The scheme's list of cost groups, in display order.
#include <memory>
#include <string>
#include <vector>

#include "components/QuenCostGroup.h"
#include "storage/PublishedProperties.h"
#include "foundation/unQuenInterfaces.h"

namespace quentiva {

class TQuenCostGroupManager : public ITestData, public IQuenStorage {
public:
    TQuenCostGroupManager() = default;
    TQuenCostGroupManager(const TQuenCostGroupManager&) = delete;
    TQuenCostGroupManager& operator=(const TQuenCostGroupManager&) = delete;
    ~TQuenCostGroupManager() override = default;

    // The manager has no persisted properties of its own.
    static const TPropertyTable<TQuenCostGroupManager>& PublishedProperties();

    TQuenCostGroup* AddCostGroup(const std::string& AName);
    // Takes ownership of an existing group (a pasted copy).
    TQuenCostGroup* AddCostGroup(std::unique_ptr<TQuenCostGroup> iGroup);
    void DeleteCostGroup(int Index);
    void DeleteCostGroup(const TQuenCostGroup* iCostGroup);
    void ClearAllCostGroups() { FCostGroups.clear(); }
    TQuenCostGroup* GetCostGroup(int Index) const;
    int NumberOfCostGroups() const { return static_cast<int>(FCostGroups.size()); }
    // The last group whose name matches, letter case ignored; nullptr when none does.
    TQuenCostGroup* GetCostGroupByName(const std::string& AName) const;

    // Clear the list, then every line of every group that qualifies, in order.
    void GetListOfManuallyAllocatedCosts(std::vector<TQuenCost*>& oList) const;
    void GetListOfManualCosts(std::vector<TQuenCost*>& oList) const;

    // Append each group's entries, in group order.
    void GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList) const;
    void GetListOfAllCostsChangedOnLoading(std::vector<std::string>& oList) const;
    void ScaleCurrencyFields(double factor);

    // ITestData: appends the sample groups and their lines.
    void CreateTestData() override;

    // IQuenStorage
    void AddToFile(TLines& file) const override;
    // Raises EQuentivaError when the list has no "[*COST_GROUP_MANAGER]" section.
    void PopulateFromFile(const TSectionList& sections) override;
    std::string DisplayName() const override { return "Costs and Misc Revenue"; }

private:
    std::vector<std::unique_ptr<TQuenCostGroup>> FCostGroups;
};

}  // namespace quentiva
