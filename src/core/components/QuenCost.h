#pragma once
// One line of a cost group: a fee, site or sale cost, contingency, stamp duty, a
// fixed sum or a miscellaneous revenue, with its basis, trigger, cashflow heading and
// manual month allocation. The monthly build reads these members and places the payments.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/PropertyChecks.h"
#include "storage/PublishedProperties.h"
#include "foundation/SensitivitySlots.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

class TQuenCostGroup;

// One entry of a cost's manual allocation: the fraction of the cost paid in a month
// (0.25 is a quarter). Several entries for the same month are allowed.
struct TMonthPercentage {
    int Month = 0;
    double Percentage = 0;
};

class TQuenCost : public TSingleSensitivitySlot, public IQuenStorage {
public:
    // Months of the allocation, like every month count, lie in this range.
    static constexpr int MinMonth = -WholeNumberLimit;
    static constexpr int MaxMonth = WholeNumberLimit;

    TQuenCost();
    TQuenCost(const TQuenCost&) = delete;
    TQuenCost& operator=(const TQuenCost&) = delete;
    ~TQuenCost() override = default;

    // Persisted properties. A positive Amount is an outgoing; a revenue line holds it negated.
    double Amount() const { return FAmount; }
    void SetAmount(double value) { FAmount = value; }
    const std::string& BasisFormula() const { return FBasisFormula; }
    void SetBasisFormula(const std::string& value) { FBasisFormula = value; }
    TBasisType Basis() const { return FBasis; }
    // A stamp-duty basis carries no amount of its own: the amount is cleared.
    void SetBasis(TBasisType value);
    TCostCashflowType CashflowType() const { return FCashflowType; }
    void SetCashflowType(TCostCashflowType value);
    TCostLinkedTriggerType LinkedTriggerType() const { return FLinkedTriggerType; }
    void SetLinkedTriggerType(TCostLinkedTriggerType value);
    TCostManualTriggerType ManualTriggerType() const { return FManualTriggerType; }
    void SetManualTriggerType(TCostManualTriggerType value);
    const std::string& CostName() const { return FCostName; }
    void SetCostName(const std::string& value) { FCostName = value; }
    int SortIndex() const { return FSortIndex; }
    void SetSortIndex(int value);
    int Month() const { return FMonth; }
    void SetMonth(int value);
    bool RevenueItem() const { return FRevenueItem; }
    void SetRevenueItem(bool value) { FRevenueItem = value; }
    bool CashflowTypeNotSet() const { return FCashflowTypeNotSet; }
    void SetCashflowTypeNotSet(bool value) { FCashflowTypeNotSet = value; }
    bool BasisManualTypeChangedOnLoading() const { return FBasisManualTypeChangedOnLoading; }
    void SetBasisManualTypeChangedOnLoading(bool value) { FBasisManualTypeChangedOnLoading = value; }
    TCostAppliedTo CostAppliedTo() const { return FCostAppliedTo; }
    void SetCostAppliedTo(TCostAppliedTo value);

    static const TPropertyTable<TQuenCost>& PublishedProperties();

    // The group that created the line (not owned).
    TQuenCostGroup* ParentCostGroup() const { return FParentCostGroup; }
    void SetParentCostGroup(TQuenCostGroup* group) { FParentCostGroup = group; }

    // Kind queries.
    bool IsFixedAmount() const;
    bool IsBandedStampDuty() const;
    bool IsManuallyAllocated() const;
    TCashflowPaymentType GetPaymentTypeFromCostCashflowType() const;
    // The default linked trigger of a rate basis; other bases keep their trigger.
    void SetLinkedTriggerTypeFromBasis();

    // Month allocation.
    void AddMonthPercentage(int iMonth, double iPercentage);
    void ClearMonthPercentages() { FstrlMonthPercentage.clear(); }
    const TMonthPercentage& GetMonthPercentage(int iIndex) const;
    int NumberOfMonthPercentages() const { return static_cast<int>(FstrlMonthPercentage.size()); }
    // The first entry for the month, or nullptr.
    const TMonthPercentage* GetMonthPercentageForMonth(int iMonth) const;
    // One "month=fraction" line per entry; fractions always with "." so the lines
    // read back under any locale.
    void GetMonthPercentagesAsNameValueList(TLines& oList) const;
    // The same lines, each ended by CR LF.
    std::string GetMonthPercentagesAsNameValueString() const;
    // Replaces the allocation by the "month=fraction" lines of the text ("." or ","
    // as decimal separator). A line that does not convert raises EQuentivaError;
    // the entries before it remain.
    void LoadMonthPercentagesFromString(std::string_view iToLoad);
    void LoadMonthPercentagesFromLines(const TLines& lines);

    // Banded stamp duty on a value by the cost's basis; 0 for any other basis.
    double GetStampDutyForValue(double iValue) const;

    // Only fixed amounts are money; rates stay as they are.
    void ScaleCurrencyFields(double factor);

    // IQuenStorage
    void AddToFile(TLines& file) const override;
    void PopulateFromFile(const TSectionList& sections) override;
    std::string DisplayName() const override { return FCostName; }

    // IQuenSensitivity: one field, the amount, in slot 1 only (the slot operations come
    // from TSingleSensitivitySlot).
    int GetNumberOfSensitivityFields() const override { return 1; }
    void GetListOfSensitivityFields(std::span<TQuenSensitivityField> ASensitivityFieldList) const override;
    void GetListOfSensitivityFields(std::vector<std::string>& oList) const override;
    std::string GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const override;
    std::string IsOriginalValueForFieldZero(TQuenSensitivityField iField) const override;

private:
    double FAmount = 0;
    std::string FBasisFormula;
    TBasisType FBasis = btBuildCosts;
    TCostCashflowType FCashflowType = cctAdditionalBuild;
    TCostLinkedTriggerType FLinkedTriggerType = cltBuild;
    TCostManualTriggerType FManualTriggerType = cmtStartBuild;
    std::string FCostName;
    int FSortIndex = 0;
    int FMonth = 0;
    bool FRevenueItem = false;
    bool FCashflowTypeNotSet = false;
    bool FBasisManualTypeChangedOnLoading = false;
    TCostAppliedTo FCostAppliedTo = catAll;

    std::vector<TMonthPercentage> FstrlMonthPercentage;
    TQuenCostGroup* FParentCostGroup = nullptr;

    void ApplyLoadingCompatibility();

    // Sensitivity hooks
    bool AcceptsSensitivityField(TQuenSensitivityField field) const override { return field == sen_Cost_Value; }
    double SensitivityFieldValue(TQuenSensitivityField) const override { return FAmount; }
    TSensitivityStepRule SensitivityStepRule(TQuenSensitivityField field) const override;
    void ApplySensitivityText(TQuenSensitivityField field, const std::string& text) override;
    std::string DecoratedSensitivityValue(TQuenSensitivityField field, const std::string& text) const override;
    double SensitivityDisplayNumber(TQuenSensitivityField field, double value) const override;
};

}  // namespace quentiva
