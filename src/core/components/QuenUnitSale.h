#pragma once
// One sale line of a unit: a letting (area at a rent) in a capitalised unit, or a
// sale (area at a price, or a number of units at a value each) in a non-capitalised one.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "storage/PublishedProperties.h"
#include "foundation/SensitivitySlots.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

// The figures a sale line's total is made of, as a stored line holds them or as an
// editor's working row holds them before it is stored.
struct TSaleLineFigures {
    // The owning unit is capitalised (the line is a letting).
    bool Capitalised = false;
    // The per-unit view: a number of units at a value each.
    bool PerUnitView = false;
    TDevValuationType Basis = dtAnnuallyInArrears;
    double SquareArea = 0;
    double Rate = 0;
    int UnitCount = 1;
    double ValuePerUnit = 1;

    // Units at their value each in the per-unit view of a non-capitalised unit;
    // otherwise the area at the rate, a monthly basis making the rate monthly.
    double Total() const;
    // A typed total sets the figure behind it: the value per unit (the total itself
    // for no units) in the per-unit view of a non-capitalised unit, otherwise the rate
    // (the total itself for no area). Returns the total the line then shows: Total(),
    // or the typed total while there is no area to spread it over.
    double SetTotal(double total);
};

class TQuenUnitSale : public TSensitivitySlots, public IQuenStorage {
public:
    TQuenUnitSale() = default;
    TQuenUnitSale(const TQuenUnitSale&) = delete;
    TQuenUnitSale& operator=(const TQuenUnitSale&) = delete;
    ~TQuenUnitSale() override = default;

    static const TPropertyTable<TQuenUnitSale>& PublishedProperties();

    // Published properties (setters store only; UnitCount is range checked).
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& value) { FDescription = value; }
    double Rate() const { return FRate; }
    void SetRate(double value) { FRate = value; }
    int SortIndex() const { return FSortIndex; }
    void SetSortIndex(int value) { FSortIndex = value; }
    double SquareArea() const { return FSquareArea; }
    void SetSquareArea(double value) { FSquareArea = value; }
    int UnitCount() const { return FUnitCount; }
    void SetUnitCount(int value);
    double AreaPerUnit() const { return FAreaPerUnit; }
    void SetAreaPerUnit(double value) { FAreaPerUnit = value; }
    double ValuePerUnit() const { return FValuePerUnit; }
    void SetValuePerUnit(double value) { FValuePerUnit = value; }
    bool ParentUnitCapitalised() const { return FParentUnitCapitalised; }
    void SetParentUnitCapitalised(bool value) { FParentUnitCapitalised = value; }
    bool AdvancedView() const { return FAdvancedView; }
    void SetAdvancedView(bool value) { FAdvancedView = value; }

    // The owning unit's rent basis, pushed in by the sales manager (not persisted).
    TDevValuationType ValuationBasis() const { return FValuationBasis; }
    void SetValuationBasis(TDevValuationType value) { FValuationBasis = value; }

    // The line's annual rent (capitalised unit) or value (non-capitalised unit).
    double TotalERV() const;
    // What the total is made of: the line's figures, its view and its unit's basis.
    TSaleLineFigures Figures() const;

    // Converts the line's money to another currency: the rate and the value per unit
    // both, the one the current view does not show included, so that switching the
    // view later never brings back a figure in the old currency.
    void ScaleCurrencyFields(double factor);

    // IQuenStorage
    void AddToFile(TLines& file) const override;
    void PopulateFromFile(const TSectionList& sections) override;
    std::string DisplayName() const override { return FDescription; }

    // IQuenSensitivity (the slot operations come from TSensitivitySlots)
    int GetNumberOfSensitivityFields() const override;
    void GetListOfSensitivityFields(std::span<TQuenSensitivityField> ASensitivityFieldList) const override;
    void GetListOfSensitivityFields(std::vector<std::string>& oList) const override;
    std::string GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const override;
    std::string IsOriginalValueForFieldZero(TQuenSensitivityField iField) const override;

private:
    // The figure the user enters: the value per unit in the per-unit view of a
    // non-capitalised unit, otherwise the rate.
    double EnteredValue() const;
    void SetEnteredValue(double value);

    // Sensitivity hooks
    bool AcceptsSensitivityField(TQuenSensitivityField field) const override;
    double SensitivityFieldValue(TQuenSensitivityField field) const override;
    TSensitivityStepRule SensitivityStepRule(TQuenSensitivityField field) const override;
    void ApplySensitivityText(TQuenSensitivityField field, const std::string& text) override;
    std::string DecoratedSensitivityValue(TQuenSensitivityField field, const std::string& text) const override;

    std::string FDescription;
    double FRate = 0;
    int FSortIndex = 0;
    double FSquareArea = 0;
    int FUnitCount = 1;
    double FAreaPerUnit = 1;
    double FValuePerUnit = 1;
    bool FParentUnitCapitalised = false;
    bool FAdvancedView = false;
    TDevValuationType FValuationBasis = dtAnnuallyInArrears;
};

}  // namespace quentiva
