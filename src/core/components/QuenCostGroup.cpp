/*
 * Manages a group's cost lines. The group owns them through unique_ptr, so the raw pointers it
 * hands out stay valid until that line is deleted, the group is cleared, or the group is read
 * again. Each added line gets the next sort index. Saving writes the group section, each line's
 * sections and an end marker. Reading rebuilds the lines from the flat section list by cutting it
 * at each [*COST_END].
 */
#include "components/QuenCostGroup.h"

#include <algorithm>
#include <cstdint>

#include "foundation/PropertyChecks.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

const TPropertyTable<TQuenCostGroup>& TQuenCostGroup::PublishedProperties() {
    using K = TPropertyKind;
    using G = TQuenCostGroup;
    static const TPropertyTable<G> table = {
        Published<G>("GroupName", K::pkText, &G::GroupName, &G::SetGroupName),
        Published<G>("SortIndex", K::pkInteger, &G::SortIndex, &G::SetSortIndex),
    };
    return table;
}

// The name and amount are set before the basis, so a stamp-duty basis clears the amount just
// given; the sort index is computed before the push, so the new line does not count itself.
TQuenCost* TQuenCostGroup::AddCost(const std::string& AName, double Amount, TBasisType Basis, bool) {
    auto cost = std::make_unique<TQuenCost>();
    cost->SetCostName(AName);
    cost->SetAmount(Amount);
    cost->SetBasis(Basis);
    cost->SetParentCostGroup(this);
    cost->SetSortIndex(GetNextSortIndex());
    FCosts.push_back(std::move(cost));
    return FCosts.back().get();
}

TQuenCost* TQuenCostGroup::AddCost(const std::string& AName, double Amount, TBasisType Basis,
                                   TCostLinkedTriggerType iLinkedTrigger, TCostManualTriggerType iManualTrigger,
                                   TCostCashflowType iCashflowType, bool IsRevenue) {
    // The triggers, heading and revenue flag are set only after SetBasis has run, and they do not
    // touch the amount.
    TQuenCost* cost = AddCost(AName, Amount, Basis, false);
    cost->SetLinkedTriggerType(iLinkedTrigger);
    cost->SetManualTriggerType(iManualTrigger);
    cost->SetCashflowType(iCashflowType);
    cost->SetRevenueItem(IsRevenue);
    return cost;
}

void TQuenCostGroup::DeleteCost(int Index) {
    CheckIndex("Cost", Index, FCosts.size());
    // The line is destroyed here, and any pointer to it held elsewhere no longer refers to a line.
    FCosts.erase(FCosts.begin() + Index);
}

std::size_t TQuenCostGroup::IndexOf(const TQuenCost* iCost) const {
    for (std::size_t i = 0; i < FCosts.size(); ++i)
        if (FCosts[i].get() == iCost) return i;
    // Reached only when no owned pointer matches, which includes a null pointer.
    throw EQuentivaError("The cost is not a line of the group \"" + FGroupName + "\"");
}

void TQuenCostGroup::DeleteCost(const TQuenCost* iCost) {
    FCosts.erase(FCosts.begin() + static_cast<std::ptrdiff_t>(IndexOf(iCost)));
}

TQuenCost* TQuenCostGroup::GetCost(int Index) const {
    CheckIndex("Cost", Index, FCosts.size());
    return FCosts[static_cast<std::size_t>(Index)].get();
}

TQuenCost* TQuenCostGroup::GetCostFromSortIndex(int iSortIndex) const {
    for (const auto& cost : FCosts)
        if (cost->SortIndex() == iSortIndex) return cost.get();
    return nullptr;
}

int TQuenCostGroup::GetNextSortIndex() const {
    int largest = 0;
    // largest starts at 0, so negative indexes are ignored: indexes 1, 2 and 5 give 6, and an
    // empty group gives 1.
    for (const auto& cost : FCosts) largest = std::max(largest, cost->SortIndex());
    // Sort indexes are bounded; the top of the range is handed out again rather than overflowing it.
    return std::min(largest + 1, TQuenCost::MaxMonth);
}

void TQuenCostGroup::GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList) const {
    // Appends without clearing, so the manager can collect the entries of every group in one list.
    for (const auto& cost : FCosts) oList.push_back(TSensitivityObjectEntry{"Cost: " + cost->CostName(), cost.get()});
}

void TQuenCostGroup::GetListOfAllCostsChangedOnLoading(std::vector<std::string>& oList) const {
    for (const auto& cost : FCosts)
        if (cost->BasisManualTypeChangedOnLoading()) oList.push_back(DisplayName() + ": " + cost->DisplayName());
}

void TQuenCostGroup::ScaleCurrencyFields(double factor) {
    for (const auto& cost : FCosts) cost->ScaleCurrencyFields(factor);
}

void TQuenCostGroup::AddToFile(TLines& file) const {
    file.emplace_back("[*COST_GROUP]");
    WritePublishedProperties(file, *this);
    for (const auto& cost : FCosts) cost->AddToFile(file);
    file.emplace_back("[*COST_GROUP_END]");
}

void TQuenCostGroup::PopulateFromFile(const TSectionList& sections) {
    // Reading replaces the lines, so a group read twice does not hold them twice.
    ClearAllCosts();
    std::size_t start = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // Without a group header, start stays 0 and every section is taken as line sections.
        if (SameText(sections[i].Name, "[*COST_GROUP]")) {
            ReadPublishedProperties(sections[i].Lines, *this);
            start = i + 1;
            break;
        }
    }
    // Each line's sections run up to its end marker.
    TSectionList working;
    for (std::size_t i = start; i < sections.size(); ++i) {
        // Each end marker turns the sections gathered since the previous marker into one line;
        // sections after the last [*COST_END] belong to no line and are not read.
        if (sections[i].Name == "[*COST_END]") {
            // The line is created with placeholder values and a fresh sort index, then filled from
            // its own sections, including the compatibility step.
            TQuenCost* cost = AddCost("", 0, btBuildCosts, false);
            cost->PopulateFromFile(working);
            working.clear();
        } else {
            working.push_back(sections[i]);
        }
    }
}

}  // namespace quentiva
