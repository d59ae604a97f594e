/*
 * Owns a unit's sale lines in insertion order and keeps the unit-wide capitalisation, entry view
 * and valuation basis in step with them. Each of the three setters writes its value to every
 * existing line, and AddUnitSale copies capitalisation and basis onto a new line. TotalERV sums
 * the lines. AddToFile writes the lines' blocks inside the manager's own block, and
 * PopulateFromFile rebuilds the list from those blocks.
 */
#include "components/QuenUnitSalesManager.h"

#include <string_view>

#include "foundation/PropertyChecks.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

constexpr std::string_view SectionStart = "[*UNITSALES_MANAGER]";
constexpr std::string_view SectionEnd = "[*UNITSALES_MANAGER_END]";
// The line's section name, matched exactly when loading.
constexpr std::string_view SaleSection = "[*UNITSALE]";

}  // namespace

const TPropertyTable<TQuenUnitSalesManager>& TQuenUnitSalesManager::PublishedProperties() {
    using K = TPropertyKind;
    using T = TQuenUnitSalesManager;
    static const TPropertyTable<T> table = {
        Published<T>("GrossValue", K::pkDouble, &T::GrossValue, &T::SetGrossValue),
        Published<T>("NetValue", K::pkDouble, &T::NetValue, &T::SetNetValue),
        Published<T>("PreSalesRent", K::pkDouble, &T::PreSalesRent, &T::SetPreSalesRent),
        Published<T>("PurchasersCost", K::pkDouble, &T::PurchasersCost, &T::SetPurchasersCost),
        Published<T>("RentFreeMonths", K::pkInteger, &T::RentFreeMonths, &T::SetRentFreeMonths),
        Published<T>("Yield", K::pkDouble, &T::Yield, &T::SetYield),
        Published<T>("YPMethod", K::pkText, &T::YPMethod, &T::SetYPMethod),
        Published<T>("ParentUnitCapitalised", K::pkBoolean, &T::ParentUnitCapitalised, &T::SetParentUnitCapitalised),
        Published<T>("AdvancedView", K::pkBoolean, &T::AdvancedView, &T::SetAdvancedView),
    };
    return table;
}

void TQuenUnitSalesManager::SetParentUnitCapitalised(bool value) {
    FParentUnitCapitalised = value;
    for (auto& sale : FUnitSales) sale->SetParentUnitCapitalised(value);
}

void TQuenUnitSalesManager::SetAdvancedView(bool value) {
    FAdvancedView = value;
    for (auto& sale : FUnitSales) sale->SetAdvancedView(value);
}

void TQuenUnitSalesManager::SetValuationBasis(TDevValuationType value) {
    for (auto& sale : FUnitSales) sale->SetValuationBasis(value);
    FValuationBasis = value;
}

TQuenUnitSale& TQuenUnitSalesManager::AddUnitSale(double Area) {
    // The line is held by unique_ptr, so the returned reference stays valid as the vector grows,
    // until the line is deleted or the list is cleared.
    auto sale = std::make_unique<TQuenUnitSale>();
    sale->SetParentUnitCapitalised(FParentUnitCapitalised);
    sale->SetSquareArea(Area);
    sale->SetDescription("Sale");
    sale->SetValuationBasis(FValuationBasis);
    FUnitSales.push_back(std::move(sale));
    return *FUnitSales.back();
}

void TQuenUnitSalesManager::DeleteUnitSale(int Index) {
    CheckIndex("Unit sale", Index, FUnitSales.size());
    // Later lines move down one index.
    FUnitSales.erase(FUnitSales.begin() + Index);
}

void TQuenUnitSalesManager::ClearAllUnitSales() { FUnitSales.clear(); }

TQuenUnitSale& TQuenUnitSalesManager::GetUnitSale(int Index) {
    CheckIndex("Unit sale", Index, FUnitSales.size());
    return *FUnitSales[static_cast<std::size_t>(Index)];
}

const TQuenUnitSale& TQuenUnitSalesManager::GetUnitSale(int Index) const {
    // This reuses the checked non-const lookup, so both overloads share one index check.
    return const_cast<TQuenUnitSalesManager*>(this)->GetUnitSale(Index);
}

double TQuenUnitSalesManager::TotalERV() const {
    double total = 0;
    for (const auto& sale : FUnitSales) {
        // The lines always value on the unit's current basis.
        sale->SetValuationBasis(FValuationBasis);
        total += sale->TotalERV();
    }
    return total;
}

void TQuenUnitSalesManager::ScaleCurrencyFields(double factor) {
    for (auto& sale : FUnitSales) sale->ScaleCurrencyFields(factor);
    // Stored and written back only, but money all the same.
    FGrossValue *= factor;
    FNetValue *= factor;
    FPreSalesRent *= factor;
}

void TQuenUnitSalesManager::GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList,
                                                                  const std::string& iUnitName) {
    // Appends without clearing and hands out raw pointers owned by this manager, valid until the
    // line is deleted or the list is cleared. Example: unit "Block A" and line "Sale" give "
    // Block A: Unit Sale: Sale".
    for (auto& sale : FUnitSales)
        oList.push_back({"      " + iUnitName + ": Unit Sale: " + sale->Description(), sale.get()});
}

void TQuenUnitSalesManager::AddToFile(TLines& file) const {
    file.emplace_back(SectionStart);
    WritePublishedProperties(file, *this);
    for (const auto& sale : FUnitSales) sale->AddToFile(file);
    file.emplace_back(SectionEnd);
}

void TQuenUnitSalesManager::PopulateFromFile(const TSectionList& sections) {
    // The lines are cleared before the search, so a missing manager section throws with the list
    // already empty.
    ClearAllUnitSales();
    std::size_t start = sections.size();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (SameText(sections[i].Name, SectionStart)) {
            start = i;
            break;
        }
    }
    if (start == sections.size()) throw EQuentivaError("Unit sales section \"[*UNITSALES_MANAGER]\" not found");
    // The manager's flags go through their mirroring setters here, but the list is still empty, so
    // nothing is pushed to any line.
    ReadPublishedProperties(sections[start].Lines, *this);
    for (std::size_t i = start + 1; i < sections.size(); ++i) {
        // The scan runs to the end of the list, not only to the manager's end marker, so every
        // later line section is added.
        if (sections[i].Name != SaleSection) continue;
        // The new line starts with the manager's capitalisation and basis, and any values stored
        // in its section then replace them.
        ReadPublishedProperties(sections[i].Lines, AddUnitSale(0));
    }
}

}  // namespace quentiva
