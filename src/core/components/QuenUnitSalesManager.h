#pragma once
// The sale lines of one unit, in order. Mirrors the unit's rent basis, its
// capitalisation and its entry view onto every line.
#include <memory>
#include <string>
#include <vector>

#include "components/QuenUnitSale.h"
#include "storage/PublishedProperties.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

class TQuenUnitSalesManager : public IQuenStorage {
public:
    TQuenUnitSalesManager() = default;
    TQuenUnitSalesManager(const TQuenUnitSalesManager&) = delete;
    TQuenUnitSalesManager& operator=(const TQuenUnitSalesManager&) = delete;
    ~TQuenUnitSalesManager() override = default;

    static const TPropertyTable<TQuenUnitSalesManager>& PublishedProperties();

    // Stored and written back; nothing calculates with them.
    double GrossValue() const { return FGrossValue; }
    void SetGrossValue(double value) { FGrossValue = value; }
    double NetValue() const { return FNetValue; }
    void SetNetValue(double value) { FNetValue = value; }
    double PreSalesRent() const { return FPreSalesRent; }
    void SetPreSalesRent(double value) { FPreSalesRent = value; }
    double PurchasersCost() const { return FPurchasersCost; }
    void SetPurchasersCost(double value) { FPurchasersCost = value; }
    int RentFreeMonths() const { return FRentFreeMonths; }
    void SetRentFreeMonths(int value) { FRentFreeMonths = value; }
    double Yield() const { return FYield; }
    void SetYield(double value) { FYield = value; }
    const std::string& YPMethod() const { return FYPMethod; }
    void SetYPMethod(const std::string& value) { FYPMethod = value; }

    // Mirrored onto every line.
    bool ParentUnitCapitalised() const { return FParentUnitCapitalised; }
    void SetParentUnitCapitalised(bool value);
    bool AdvancedView() const { return FAdvancedView; }
    void SetAdvancedView(bool value);
    TDevValuationType ValuationBasis() const { return FValuationBasis; }
    void SetValuationBasis(TDevValuationType value);

    // Appends a line of the given area marked with the manager's capitalisation
    // and basis (its entry view stays false until the view is pushed again).
    TQuenUnitSale& AddUnitSale(double Area);
    void DeleteUnitSale(int Index);
    void ClearAllUnitSales();
    TQuenUnitSale& GetUnitSale(int Index);
    const TQuenUnitSale& GetUnitSale(int Index) const;
    int NumberOfSales() const { return static_cast<int>(FUnitSales.size()); }

    // Sum of the lines' TotalERV in list order, after pushing the basis onto every line again.
    double TotalERV() const;

    // Converts every line's money and the manager's own stored values to another currency.
    void ScaleCurrencyFields(double factor);

    // Appends every line under "      " + unit name + ": Unit Sale: " + description.
    void GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList, const std::string& iUnitName);

    // IQuenStorage
    void AddToFile(TLines& file) const override;
    // Throws EQuentivaError when the list has no "[*UNITSALES_MANAGER]" section.
    void PopulateFromFile(const TSectionList& sections) override;
    std::string DisplayName() const override { return "Unit Sales Manager"; }

private:
    double FGrossValue = 0;
    double FNetValue = 0;
    double FPreSalesRent = 0;
    double FPurchasersCost = 0;
    int FRentFreeMonths = 0;
    double FYield = 0;
    std::string FYPMethod;
    bool FParentUnitCapitalised = false;
    bool FAdvancedView = false;
    TDevValuationType FValuationBasis = dtAnnuallyInArrears;

    std::vector<std::unique_ptr<TQuenUnitSale>> FUnitSales;
};

}  // namespace quentiva
