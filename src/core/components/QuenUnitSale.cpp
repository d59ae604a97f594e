/*
 * Holds one sale line's figures, stores them in a file block and exposes them to sensitivity
 * analysis. TSaleLineFigures holds the total's formula and its inverse, SetTotal, so a stored line
 * (through Figures and TotalERV) and an editor's working row share one calculation. Two flags
 * choose the entered figure: a non-capitalised unit in the per-unit view enters a value per unit
 * and a unit count, and every other case enters a rate. EnteredValue, the sensitivity field list
 * and its count all branch on that same pair, so they must change together.
 */
#include "components/QuenUnitSale.h"

#include <cmath>
#include <string_view>

#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/PropertyChecks.h"
#include "foundation/SensitivitySlots.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

constexpr std::string_view SectionStart = "[*UNITSALE]";
constexpr std::string_view SectionEnd = "[*UNITSALE_END]";

// A whole number from a candidate, halves to even as the candidates' steps are.
int RoundedCount(std::string_view property, double value) {
    const double rounded = std::nearbyint(value);
    // This also rejects NaN and infinities, since nearbyint passes them through and isfinite then
    // fails; a value beyond the whole-number limit throws rather than overflowing the int cast.
    if (!std::isfinite(rounded) || rounded < -WholeNumberLimit || rounded > WholeNumberLimit)
        throw RangeError(property, FloatToStrGeneral(value), -WholeNumberLimit, WholeNumberLimit);
    return static_cast<int>(rounded);
}

}  // namespace

const TPropertyTable<TQuenUnitSale>& TQuenUnitSale::PublishedProperties() {
    using K = TPropertyKind;
    using T = TQuenUnitSale;
    // Built once on first call and shared by the property writer and reader. The valuation basis
    // is not in it, so it is never written or read and must be pushed in again after loading.
    static const TPropertyTable<T> table = {
        Published<T>("Description", K::pkText, &T::Description, &T::SetDescription),
        Published<T>("Rate", K::pkDouble, &T::Rate, &T::SetRate),
        Published<T>("SortIndex", K::pkInteger, &T::SortIndex, &T::SetSortIndex),
        Published<T>("SquareArea", K::pkDouble, &T::SquareArea, &T::SetSquareArea),
        Published<T>("UnitCount", K::pkInteger, &T::UnitCount, &T::SetUnitCount),
        Published<T>("AreaPerUnit", K::pkDouble, &T::AreaPerUnit, &T::SetAreaPerUnit),
        Published<T>("ValuePerUnit", K::pkDouble, &T::ValuePerUnit, &T::SetValuePerUnit),
        Published<T>("ParentUnitCapitalised", K::pkBoolean, &T::ParentUnitCapitalised, &T::SetParentUnitCapitalised),
        Published<T>("AdvancedView", K::pkBoolean, &T::AdvancedView, &T::SetAdvancedView),
    };
    return table;
}

void TQuenUnitSale::SetUnitCount(int value) {
    // The check runs before the store, so the field is written only after the value has passed it.
    CheckWholeNumberRange("UnitCount", value);
    FUnitCount = value;
}

double TSaleLineFigures::Total() const {
    // Example: 10 units at 250 each give 2500, and the area, rate and basis are ignored.
    if (!Capitalised && PerUnitView) return UnitCount * ValuePerUnit;
    // A monthly basis makes the rate a monthly figure, for rents and per-area prices alike.
    return AnnualRentMultiplier(Basis) * SquareArea * Rate;
}

double TSaleLineFigures::SetTotal(double total) {
    if (!Capitalised && PerUnitView) {
        // With no units the typed total goes into the value per unit unchanged, and the Total
        // returned is then 0. Example: 5000 over 4 units sets 1250 and returns 5000.
        ValuePerUnit = UnitCount != 0 ? total / UnitCount : total;
        return Total();
    }
    // A negative area also lands here, not only zero.
    if (SquareArea <= 0) {
        // Nothing to spread the total over: the rate holds it until an area comes.
        Rate = total;
        return total;
    }
    // This inverts Total's area branch, so Total gives back the typed figure up to floating-point
    // rounding.
    Rate = total / (SquareArea * AnnualRentMultiplier(Basis));
    return Total();
}

TSaleLineFigures TQuenUnitSale::Figures() const {
    return {.Capitalised = FParentUnitCapitalised,
            .PerUnitView = FAdvancedView,
            .Basis = FValuationBasis,
            .SquareArea = FSquareArea,
            .Rate = FRate,
            .UnitCount = FUnitCount,
            .ValuePerUnit = FValuePerUnit};
}

double TQuenUnitSale::TotalERV() const { return Figures().Total(); }

double TQuenUnitSale::EnteredValue() const {
    // Same condition as Total's per-unit branch, so the entered figure is always the one that
    // total multiplies.
    return (!FParentUnitCapitalised && FAdvancedView) ? FValuePerUnit : FRate;
}

void TQuenUnitSale::SetEnteredValue(double value) {
    if (!FParentUnitCapitalised && FAdvancedView)
        SetValuePerUnit(value);
    else
        SetRate(value);
}

void TQuenUnitSale::ScaleCurrencyFields(double factor) {
    SetRate(FRate * factor);
    SetValuePerUnit(FValuePerUnit * factor);
}

void TQuenUnitSale::AddToFile(TLines& file) const {
    file.emplace_back(SectionStart);
    WritePublishedProperties(file, *this);
    file.emplace_back(SectionEnd);
}

void TQuenUnitSale::PopulateFromFile(const TSectionList& sections) {
    for (const auto& section : sections) {
        // Only the first matching section is read, and any later ones are left alone.
        if (SameText(section.Name, SectionStart)) {
            ReadPublishedProperties(section.Lines, *this);
            return;
        }
    }
    throw EQuentivaError("Unit sale section \"[*UNITSALE]\" not found");
}

// ---- Sensitivity ----

bool TQuenUnitSale::AcceptsSensitivityField(TQuenSensitivityField field) const {
    // Both rate fields are accepted whatever the view, as is the combined entered value.
    return field == sen_ERVpsf || field == sen_Sale_ValueTotal || field == sen_ValuePerUnit ||
           field == sen_Sale_NumOfUnits || field == sen_All_Units_Sale_Value;
}

double TQuenUnitSale::SensitivityFieldValue(TQuenSensitivityField field) const {
    switch (field) {
        case sen_ValuePerUnit: return FValuePerUnit;
        case sen_Sale_NumOfUnits: return FUnitCount;
        case sen_All_Units_Sale_Value: return EnteredValue();
        // The default covers sen_ERVpsf and sen_Sale_ValueTotal, which both name the rate;
        // sen_All_Units_Sale_Value follows the view through EnteredValue.
        default: return FRate;
    }
}

TSensitivityStepRule TQuenUnitSale::SensitivityStepRule(TQuenSensitivityField field) const {
    // No line field is held as a fraction, so an amount step is used as given.
    return {false, field == sen_Sale_NumOfUnits};
}

void TQuenUnitSale::ApplySensitivityText(TQuenSensitivityField field, const std::string& text) {
    const double number = SensitivityNumber(text);
    switch (field) {
        case sen_ERVpsf:
        case sen_Sale_ValueTotal: SetRate(number); break;
        case sen_ValuePerUnit: SetValuePerUnit(number); break;
        // Under the default rounding mode 12.5 gives 12 and 13.5 gives 14; an out-of-range number
        // throws before the count is touched.
        case sen_Sale_NumOfUnits: SetUnitCount(RoundedCount("UnitCount", number)); break;
        case sen_All_Units_Sale_Value: SetEnteredValue(number); break;
        default: break;
    }
}

std::string TQuenUnitSale::DecoratedSensitivityValue(TQuenSensitivityField field, const std::string& text) const {
    switch (field) {
        case sen_ERVpsf:
        case sen_Sale_ValueTotal:
        // The three money fields get the pound sign, but sen_All_Units_Sale_Value falls to the
        // default and stays bare.
        case sen_ValuePerUnit: return std::string(PoundSign) + text;
        case sen_Sale_NumOfUnits: return text + " units";
        default: return text;
    }
}

int TQuenUnitSale::GetNumberOfSensitivityFields() const {
    // This matches the number of names the text overload of GetListOfSensitivityFields pushes: two
    // only in the per-unit view of a non-capitalised unit.
    return (!FParentUnitCapitalised && FAdvancedView) ? 2 : 1;
}

void TQuenUnitSale::GetListOfSensitivityFields(std::span<TQuenSensitivityField> /*ASensitivityFieldList*/) const {
    // A sale line offers no code list; the caller's array stays as it was.
}

void TQuenUnitSale::GetListOfSensitivityFields(std::vector<std::string>& oList) const {
    oList.clear();
    // Capitalisation wins over the view: a capitalised line offers only the rent rate even when
    // the per-unit view flag is set.
    if (FParentUnitCapitalised) {
        oList.push_back(SensitivityFieldToText(sen_ERVpsf));
    } else if (!FAdvancedView) {
        oList.push_back(SensitivityFieldToText(sen_Sale_ValueTotal));
    } else {
        oList.push_back(SensitivityFieldToText(sen_ValuePerUnit));
        oList.push_back(SensitivityFieldToText(sen_Sale_NumOfUnits));
    }
}

std::string TQuenUnitSale::GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const {
    switch (iField) {
        case sen_ERVpsf:
        case sen_Sale_ValueTotal: return std::string(PoundSign) + FloatToStrGeneral(FRate);
        case sen_ValuePerUnit: return std::string(PoundSign) + FloatToStrGeneral(FValuePerUnit);
        case sen_Sale_NumOfUnits: return std::to_string(FUnitCount) + " units";
        // sen_All_Units_Sale_Value and every field the line does not hold give an empty string.
        default: return {};
    }
}

std::string TQuenUnitSale::IsOriginalValueForFieldZero(TQuenSensitivityField iField) const {
    bool zero = true;  // a field the line does not hold counts as zero
    switch (iField) {
        case sen_ERVpsf:
        case sen_Sale_ValueTotal: zero = FRate == 0; break;
        case sen_ValuePerUnit: zero = FValuePerUnit == 0; break;
        case sen_Sale_NumOfUnits: zero = FUnitCount == 0; break;
        case sen_All_Units_Sale_Value: zero = EnteredValue() == 0; break;
        default: break;
    }
    // A non-empty result names the line, such as "Unit Sale: Sale" for a zero rate; an empty
    // string means the figure is non-zero.
    return zero ? "Unit Sale: " + FDescription : std::string();
}

}  // namespace quentiva
