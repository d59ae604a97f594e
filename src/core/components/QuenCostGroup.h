#pragma once
// A named group of cost lines ("Site Costs", "Fees", ...) that owns its lines in
// display order and numbers them as they are added.
#include <memory>
#include <string>
#include <vector>

#include "components/QuenCost.h"
#include "storage/PublishedProperties.h"
#include "foundation/unQuenInterfaces.h"

namespace quentiva {

class TQuenCostGroup : public IQuenStorage {
public:
    TQuenCostGroup() = default;
    explicit TQuenCostGroup(const std::string& name) : FGroupName(name) {}
    TQuenCostGroup(const TQuenCostGroup&) = delete;
    TQuenCostGroup& operator=(const TQuenCostGroup&) = delete;
    ~TQuenCostGroup() override = default;

    // Persisted properties.
    const std::string& GroupName() const { return FGroupName; }
    void SetGroupName(const std::string& value) { FGroupName = value; }
    int SortIndex() const { return FSortIndex; }
    void SetSortIndex(int value) { FSortIndex = value; }

    static const TPropertyTable<TQuenCostGroup>& PublishedProperties();

    // A new line named AName with the amount, then the basis through its setter (a
    // stamp-duty basis clears the amount), numbered after the group's largest index.
    // IsPercentage is not used.
    TQuenCost* AddCost(const std::string& AName, double Amount, TBasisType Basis, bool IsPercentage);
    // As above, with the triggers, heading and revenue flag; the amount is stored as given.
    TQuenCost* AddCost(const std::string& AName, double Amount, TBasisType Basis,
                       TCostLinkedTriggerType iLinkedTrigger, TCostManualTriggerType iManualTrigger,
                       TCostCashflowType iCashflowType, bool IsRevenue);
    void DeleteCost(int Index);
    void DeleteCost(const TQuenCost* iCost);
    void ClearAllCosts() { FCosts.clear(); }
    TQuenCost* GetCost(int Index) const;
    int NumberOfCosts() const { return static_cast<int>(FCosts.size()); }
    // The first line with that sort index, or nullptr.
    TQuenCost* GetCostFromSortIndex(int iSortIndex) const;
    // One more than the largest sort index of the lines, counting from 0 (never below 1).
    int GetNextSortIndex() const;

    // Appends every line under "Cost: " and its name.
    void GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList) const;
    // Appends "group: cost" for every line whose basis was changed while a file was read.
    void GetListOfAllCostsChangedOnLoading(std::vector<std::string>& oList) const;
    void ScaleCurrencyFields(double factor);

    // IQuenStorage
    void AddToFile(TLines& file) const override;
    void PopulateFromFile(const TSectionList& sections) override;
    std::string DisplayName() const override { return FGroupName; }

private:
    std::string FGroupName;
    int FSortIndex = 0;
    std::vector<std::unique_ptr<TQuenCost>> FCosts;

    std::size_t IndexOf(const TQuenCost* iCost) const;
};

}  // namespace quentiva
