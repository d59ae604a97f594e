#pragma once
// The scheme's units in display order, their totals, the settings pushed into every
// unit, and the "all units" sensitivity item. TQuenUnitManager owns the units; its
// capitalised and non-capitalised views share its list and vary only their own kind.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "components/QuenUnit.h"
#include "storage/PublishedProperties.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

using TQuenUnitList = std::vector<std::unique_ptr<TQuenUnit>>;

// The units' first and last months, as the scheme's month arithmetic reads them.
struct TUnitMonths {
    // GetTotalNumberOfMonths.
    std::int64_t Total = 0;
    // The earliest BuildMonthStart and SalesStartMonth and the latest BuildMonthEnd
    // and SaleMonthEnd; -1 without units.
    std::int64_t BuildStart = -1, BuildEnd = -1, SaleStart = -1, SaleEnd = -1;
};

// The units' totals the reports show. Each adds the units in list order, exactly as
// the GetTotal... function of the same name does.
struct TUnitTotals {
    double GrossValue = 0, NetValue = 0;
    double GrossArea = 0, NetArea = 0;
};

class TQuenUnitManagerBase : public IQuenSensitivity, public ITestData, public IQuenStorage {
public:
    TQuenUnitManagerBase(const TQuenUnitManagerBase&) = delete;
    TQuenUnitManagerBase& operator=(const TQuenUnitManagerBase&) = delete;
    ~TQuenUnitManagerBase() override = default;

    // The manager writes no property lines.
    static const TPropertyTable<TQuenUnitManagerBase>& PublishedProperties();

    // ---- List operations (indexes from 0; a bad index raises EQuentivaError) ----
    // A unit with the program's defaults: builds in months 1 to 10 on an S-curve, sells in month 11.
    TQuenUnit& AddEmptyUnit(const std::string& iUnitName = {});
    // Takes ownership of an existing unit (a pasted copy).
    TQuenUnit& AddUnit(std::unique_ptr<TQuenUnit> iUnit);
    void DeleteUnit(int Index);
    // Does nothing when the unit is not in the list.
    void DeleteUnit(const TQuenUnit* iUnit);
    void ClearAllUnits();
    TQuenUnit& GetUnit(int Index);
    const TQuenUnit& GetUnit(int Index) const;
    int NumberOfUnits() const { return static_cast<int>(Units().size()); }

    // ---- Totals over all units, in list order ----
    double GetTotalBuildCosts() const;
    double GetTotalGrossArea() const;
    double GetTotalNetArea() const;
    double GetTotalGrossValue() const;
    double GetTotalNetValue() const;
    double GetTotalRentReceived() const;
    // Ground rent shares of the capitalised units (leasehold or not).
    double GetTotalGroundRent() const;

    // The last month of the cashflow: the largest GetTotalMonthsUntilEnd, at least 1, minus 1.
    std::int64_t GetTotalNumberOfMonths() const;
    // The months and the totals above, each read in one pass: a large scheme's units do
    // not stay in the caches from one pass to the next.
    TUnitMonths GetUnitMonths() const;
    TUnitTotals GetTotals() const;
    bool AreSomeUnitsLetPriorToSale() const;

    // ---- Settings pushed into every unit ----
    double InflationRate() const { return FInflationRate; }
    void SetInflationRate(double value);
    TQuenInflation InflationFields() const { return FInflationFields; }
    void SetInflationFields(TQuenInflation value);
    // Same sale timing for every unit; the start month is stored as given.
    void SetSalesDetails(int SalesStartMonth, int SalesDuration, int SalesLag, bool UseSalesLag);
    // Leasehold, term and ground rent shares of the capitalised units; a percentage
    // ground rent comes as a fraction.
    void SetHeadLeaseDetails(bool iIsLeasehold, double iGRAmount, TGroundRentAmountType iGRType,
                             int iHeadLeaseYearsRemaining);

    // Whether varying iFieldObj of iObj collides with this item's field iFieldUnitMan.
    virtual bool IsObjectIncludedInSensitivity(const IQuenSensitivity* iObj, TQuenSensitivityField iFieldUnitMan,
                                               TQuenSensitivityField iFieldObj) const = 0;

    // ---- ITestData ----
    void CreateTestData() override;

    // ---- IQuenStorage ----
    void AddToFile(TLines& file) const override;
    // Throws EQuentivaError when the list has no "[*UNIT_MANAGER]" section.
    void PopulateFromFile(const TSectionList& sections) override;
    std::string DisplayName() const override;

    // ---- IQuenSensitivity, slot 1 ----
    void PrepareForSensitivity(TQuenSensitivityField AFieldName, int NumberOfValuesEitherSide, double IncrementAmount,
                               TQuenSensitivityType IncrementType) override;
    void RestoreOriginalValues() override;
    void ChangeToSensitivityValue(int Index) override;
    std::string GetSensitivityValueAsString(int Index) const override;
    double GetSensitivityValue(int Index) const override;
    int GetNumberOfSensitivityFields() const override { return 2; }
    void GetListOfSensitivityFields(std::span<TQuenSensitivityField> ASensitivityFieldList) const override;
    void GetListOfSensitivityFields(std::vector<std::string>& oList) const override;
    int GetNumberOfSensitivityValues() const override { return static_cast<int>(FSensitivityValues.size()); }
    void RemoveSensitivityValuesLow(int iNewTotal) override;

    void PrepareForSensitivity2Fields(TQuenSensitivityField AFieldName1, TQuenSensitivityField AFieldName2,
                                      int NumberOfValuesEitherSide, double IncrementAmount1, double IncrementAmount2,
                                      TQuenSensitivityType IncrementType1,
                                      TQuenSensitivityType IncrementType2) override;

    // ---- IQuenSensitivity, slot 2 ----
    void RestoreOriginalValuesField2() override;
    void ChangeToSensitivityValueField2(int Index) override;
    std::string GetSensitivityValueAsStringField2(int Index) const override;
    double GetSensitivityValueField2(int Index) const override;
    int GetNumberOfSensitivityValuesField2() const override { return static_cast<int>(FSensitivityValues2.size()); }
    void RemoveSensitivityValues2Low(int iNewTotal) override;

    std::string GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const override;
    std::string IsOriginalValueForFieldZero(TQuenSensitivityField iField) const override;

    // The objects each slot varies (valid between a prepare and its restore).
    const std::vector<IQuenSensitivity*>& SensitivityObjects() const { return FSensitivityObjects; }
    const std::vector<IQuenSensitivity*>& SensitivityObjects2() const { return FSensitivityObjects2; }

protected:
    // A manager that owns its own (empty) list of units.
    TQuenUnitManagerBase() = default;
    // A view over another manager's list, which must outlive it.
    explicit TQuenUnitManagerBase(TQuenUnitList& sharedUnits) : FUnits(&sharedUnits) {}

    TQuenUnitList& Units() { return *FUnits; }
    const TQuenUnitList& Units() const { return *FUnits; }

    // The units (sen_All_Units_BuildCost) or their sale lines (sen_All_Units_Sale_Value)
    // that this item varies; empty for any other field.
    virtual void CollectSensitivityObjects(TQuenSensitivityField field, std::vector<IQuenSensitivity*>& list) const;
    // Whether this item includes units (and sale lines of units) of the given valuation kind.
    virtual bool IncludesCapitalised(bool capitalised) const;

    // The test shared by the kinds: an included unit with the build-cost fields, or an
    // included sale line with the sale-value field.
    bool CollidesWith(const IQuenSensitivity* iObj, TQuenSensitivityField iFieldUnitMan,
                      TQuenSensitivityField iFieldObj) const;

private:
    void PrepareObjects(const std::vector<IQuenSensitivity*>& objects, TQuenSensitivityField field,
                        int valuesEitherSide, double incrementAmount);
    static std::vector<std::string> PercentageSteps(int valuesEitherSide, double incrementAmount);
    // Refuses steps that would take the aggregate below -100%: each object would stop
    // at 0 and carry on upward while the aggregate's labels went on down.
    static void CheckAggregateSteps(int valuesEitherSide, double incrementAmount);

    TQuenUnitList FOwnUnits;
    TQuenUnitList* FUnits = &FOwnUnits;

    double FInflationRate = 0;
    TQuenInflation FInflationFields;

    std::vector<std::string> FSensitivityValues;
    std::vector<std::string> FSensitivityValues2;
    std::vector<IQuenSensitivity*> FSensitivityObjects;
    std::vector<IQuenSensitivity*> FSensitivityObjects2;
};

// "Capitalised units only": varies the capitalised units and their sale lines.
class TQuenUnitManagerCap : public TQuenUnitManagerBase {
public:
    TQuenUnitManagerCap() = default;
    explicit TQuenUnitManagerCap(TQuenUnitList& sharedUnits) : TQuenUnitManagerBase(sharedUnits) {}

    bool IsObjectIncludedInSensitivity(const IQuenSensitivity* iObj, TQuenSensitivityField iFieldUnitMan,
                                       TQuenSensitivityField iFieldObj) const override;

protected:
    bool IncludesCapitalised(bool capitalised) const override;
};

// "Non-Capitalised units only": varies the other units and their sale lines.
class TQuenUnitManagerNonCap : public TQuenUnitManagerCap {
public:
    TQuenUnitManagerNonCap() = default;
    explicit TQuenUnitManagerNonCap(TQuenUnitList& sharedUnits) : TQuenUnitManagerCap(sharedUnits) {}

    bool IsObjectIncludedInSensitivity(const IQuenSensitivity* iObj, TQuenSensitivityField iFieldUnitMan,
                                       TQuenSensitivityField iFieldObj) const override;

protected:
    bool IncludesCapitalised(bool capitalised) const override;
};

// The scheme's unit manager: owns the units and the two views over them.
class TQuenUnitManager : public TQuenUnitManagerBase {
public:
    TQuenUnitManager();
    ~TQuenUnitManager() override;

    TQuenUnitManagerCap& UnitManagerCap() { return *FUnitManagerCap; }
    TQuenUnitManagerNonCap& UnitManagerNonCap() { return *FUnitManagerNonCap; }

    bool IsObjectIncludedInSensitivity(const IQuenSensitivity* iObj, TQuenSensitivityField iFieldUnitMan,
                                       TQuenSensitivityField iFieldObj) const override;

    // Every unit's ScaleCurrencyFields.
    void ScaleCurrencyFields(double factor);
    // Appends "All units", "Capitalised units only", "Non-Capitalised units only",
    // then every unit's own entries.
    void GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList);

private:
    std::unique_ptr<TQuenUnitManagerCap> FUnitManagerCap;
    std::unique_ptr<TQuenUnitManagerNonCap> FUnitManagerNonCap;
};

}  // namespace quentiva
