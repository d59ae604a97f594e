#include "QuenUnitSale.h"

#include <cmath>
#include <string_view>

#include "document/NumberFormat.h"
#include "document/QuentivaError.h"
#include "document/SensitivityCandidates.h"
#include "document/TextHelpers.h"

namespace quentiva {

namespace {

constexpr std::string_view PoundSign = "\xC2\xA3";
constexpr std::string_view SectionStart = "[*UNITSALE]";
constexpr std::string_view SectionEnd = "[*UNITSALE_END]";
constexpr int CountLimit = 100000;

void CheckCountRange(std::string_view property, long long value) {
    if (value < -CountLimit || value > CountLimit)
        throw EQuentivaError(std::string(property) + " " + std::to_string(value) +
                             " is not a valid value: from -100000 to 100000");
}

// A whole number from a candidate, halves to even as the candidates' steps are.
int RoundedCount(std::string_view property, double value) {
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < -CountLimit || rounded > CountLimit)
        throw EQuentivaError(std::string(property) + " " + FloatToStrGeneral(value) +
                             " is not a valid value: from -100000 to 100000");
    return static_cast<int>(rounded);
}

bool IsAcceptedField(TQuenSensitivityField field) {
    return field == sen_ERVpsf || field == sen_Sale_ValueTotal || field == sen_ValuePerUnit ||
           field == sen_Sale_NumOfUnits || field == sen_All_Units_Sale_Value;
}

double NumberAt(const std::vector<std::string>& values, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return 0;
    return TextToFloat(values[static_cast<std::size_t>(index)]).value_or(0.0);
}

const std::string& TextAt(const std::vector<std::string>& values, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= values.size())
        throw EQuentivaError("Sensitivity value index " + std::to_string(index) + " is out of range");
    return values[static_cast<std::size_t>(index)];
}

void RemoveLow(std::vector<std::string>& values, int newTotal) {
    if (newTotal < 0) newTotal = 0;
    const auto total = static_cast<std::size_t>(newTotal);
    if (values.size() > total) values.erase(values.begin(), values.end() - static_cast<std::ptrdiff_t>(total));
}

}  // namespace

const TPropertyTable<TQuenUnitSale>& TQuenUnitSale::PublishedProperties() {
    using K = TPropertyKind;
    using T = TQuenUnitSale;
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
    CheckCountRange("UnitCount", value);
    FUnitCount = value;
}

double TQuenUnitSale::TotalERV() const {
    if (!FParentUnitCapitalised && FAdvancedView) return FUnitCount * FValuePerUnit;
    // A monthly basis makes the rate a monthly figure, for rents and per-area prices alike.
    return AnnualRentMultiplier(FValuationBasis) * FSquareArea * FRate;
}

double TQuenUnitSale::EnteredValue() const {
    return (!FParentUnitCapitalised && FAdvancedView) ? FValuePerUnit : FRate;
}

void TQuenUnitSale::SetEnteredValue(double value) {
    if (!FParentUnitCapitalised && FAdvancedView)
        SetValuePerUnit(value);
    else
        SetRate(value);
}

void TQuenUnitSale::ScaleCurrencyFieldsForCapValuation(double factor) { SetRate(FRate * factor); }

void TQuenUnitSale::ScaleCurrencyFieldsForNonCapValuation(double factor) {
    if (FAdvancedView)
        SetValuePerUnit(FValuePerUnit * factor);
    else
        SetRate(FRate * factor);
}

void TQuenUnitSale::AddToFile(TLines& file) const {
    file.emplace_back(SectionStart);
    WritePublishedProperties(file, *this);
    file.emplace_back(SectionEnd);
}

void TQuenUnitSale::PopulateFromFile(const TSectionList& sections) {
    for (const auto& section : sections) {
        if (SameText(section.Name, SectionStart)) {
            ReadPublishedProperties(section.Lines, *this);
            return;
        }
    }
    throw EQuentivaError("Unit sale section \"[*UNITSALE]\" not found");
}

// ---- Sensitivity ----

void TQuenUnitSale::PrepareSlot(TQuenSensitivityField field, int valuesEitherSide, double incrementAmount,
                                TQuenSensitivityType incrementType, TQuenSensitivityField& slotField,
                                std::string& slotOriginal, std::vector<std::string>& slotValues) {
    double base = 0;
    const bool accepted = IsAcceptedField(field);
    if (accepted) {
        switch (field) {
            case sen_ValuePerUnit: base = FValuePerUnit; break;
            case sen_Sale_NumOfUnits: base = FUnitCount; break;
            case sen_All_Units_Sale_Value: base = EnteredValue(); break;
            default: base = FRate; break;
        }
        slotField = field;
        slotOriginal = FloatToStrGeneral(base);
    }
    slotValues.clear();
    if (!accepted) return;
    // No line field is held as a fraction, so an amount step is used as given.
    const double step =
        SensitivityStep(base, incrementAmount, incrementType, false, field == sen_Sale_NumOfUnits);
    slotValues = SensitivityCandidateTexts(base, valuesEitherSide, step);
}

void TQuenUnitSale::ApplySensitivityText(TQuenSensitivityField field, const std::string& text) {
    if (!IsAcceptedField(field)) return;
    const auto number = TextToFloat(text);
    if (!number) throw EQuentivaError("\"" + text + "\" is not a valid sensitivity value");
    switch (field) {
        case sen_ERVpsf:
        case sen_Sale_ValueTotal: SetRate(*number); break;
        case sen_ValuePerUnit: SetValuePerUnit(*number); break;
        case sen_Sale_NumOfUnits: SetUnitCount(RoundedCount("UnitCount", *number)); break;
        case sen_All_Units_Sale_Value: SetEnteredValue(*number); break;
        default: break;
    }
}

std::string TQuenUnitSale::DecoratedValue(TQuenSensitivityField field, const std::string& text) const {
    switch (field) {
        case sen_ERVpsf:
        case sen_Sale_ValueTotal:
        case sen_ValuePerUnit: return std::string(PoundSign) + text;
        case sen_Sale_NumOfUnits: return text + " units";
        default: return text;
    }
}

void TQuenUnitSale::PrepareForSensitivity(TQuenSensitivityField AFieldName, int NumberOfValuesEitherSide,
                                          double IncrementAmount, TQuenSensitivityType IncrementType) {
    PrepareSlot(AFieldName, NumberOfValuesEitherSide, IncrementAmount, IncrementType, FSensitivityFieldName,
                FSensitivityOriginalValue, FSensitivityValues);
}

void TQuenUnitSale::PrepareForSensitivity2Fields(TQuenSensitivityField AFieldName1, TQuenSensitivityField AFieldName2,
                                                 int NumberOfValuesEitherSide, double IncrementAmount1,
                                                 double IncrementAmount2, TQuenSensitivityType IncrementType1,
                                                 TQuenSensitivityType IncrementType2) {
    // The aggregates prepare slot 2 alone and must leave slot 1 exactly as it was.
    if (AFieldName1 != sen_NO_FIELD)
        PrepareSlot(AFieldName1, NumberOfValuesEitherSide, IncrementAmount1, IncrementType1, FSensitivityFieldName,
                    FSensitivityOriginalValue, FSensitivityValues);
    PrepareSlot(AFieldName2, NumberOfValuesEitherSide, IncrementAmount2, IncrementType2, FSensitivityFieldName2,
                FSensitivityOriginalValue2, FSensitivityValues2);
}

void TQuenUnitSale::RestoreOriginalValues() {
    if (FSensitivityFieldName != sen_NO_FIELD) ApplySensitivityText(FSensitivityFieldName, FSensitivityOriginalValue);
}

void TQuenUnitSale::RestoreOriginalValuesField2() {
    if (FSensitivityFieldName2 != sen_NO_FIELD)
        ApplySensitivityText(FSensitivityFieldName2, FSensitivityOriginalValue2);
}

void TQuenUnitSale::ChangeToSensitivityValue(int Index) {
    ApplySensitivityText(FSensitivityFieldName, TextAt(FSensitivityValues, Index));
}

void TQuenUnitSale::ChangeToSensitivityValueField2(int Index) {
    ApplySensitivityText(FSensitivityFieldName2, TextAt(FSensitivityValues2, Index));
}

std::string TQuenUnitSale::GetSensitivityValueAsString(int Index) const {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FSensitivityValues.size()) return {};
    return DecoratedValue(FSensitivityFieldName, FSensitivityValues[static_cast<std::size_t>(Index)]);
}

std::string TQuenUnitSale::GetSensitivityValueAsStringField2(int Index) const {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FSensitivityValues2.size()) return {};
    return DecoratedValue(FSensitivityFieldName2, FSensitivityValues2[static_cast<std::size_t>(Index)]);
}

double TQuenUnitSale::GetSensitivityValue(int Index) const { return NumberAt(FSensitivityValues, Index); }

double TQuenUnitSale::GetSensitivityValueField2(int Index) const { return NumberAt(FSensitivityValues2, Index); }

int TQuenUnitSale::GetNumberOfSensitivityFields() const {
    return (!FParentUnitCapitalised && FAdvancedView) ? 2 : 1;
}

void TQuenUnitSale::GetListOfSensitivityFields(std::span<TQuenSensitivityField> /*ASensitivityFieldList*/) const {
    // A sale line offers no code list; the caller's array stays as it was.
}

void TQuenUnitSale::GetListOfSensitivityFields(std::vector<std::string>& oList) const {
    oList.clear();
    if (FParentUnitCapitalised) {
        oList.push_back(SensitivityFieldToText(sen_ERVpsf));
    } else if (!FAdvancedView) {
        oList.push_back(SensitivityFieldToText(sen_Sale_ValueTotal));
    } else {
        oList.push_back(SensitivityFieldToText(sen_ValuePerUnit));
        oList.push_back(SensitivityFieldToText(sen_Sale_NumOfUnits));
    }
}

int TQuenUnitSale::GetNumberOfSensitivityValues() const { return static_cast<int>(FSensitivityValues.size()); }

int TQuenUnitSale::GetNumberOfSensitivityValuesField2() const {
    return static_cast<int>(FSensitivityValues2.size());
}

void TQuenUnitSale::RemoveSensitivityValuesLow(int iNewTotal) { RemoveLow(FSensitivityValues, iNewTotal); }

void TQuenUnitSale::RemoveSensitivityValues2Low(int iNewTotal) { RemoveLow(FSensitivityValues2, iNewTotal); }

std::string TQuenUnitSale::GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const {
    switch (iField) {
        case sen_ERVpsf:
        case sen_Sale_ValueTotal: return std::string(PoundSign) + FloatToStrGeneral(FRate);
        case sen_ValuePerUnit: return std::string(PoundSign) + FloatToStrGeneral(FValuePerUnit);
        case sen_Sale_NumOfUnits: return std::to_string(FUnitCount) + " units";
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
    return zero ? "Unit Sale: " + FDescription : std::string();
}

}  // namespace quentiva
