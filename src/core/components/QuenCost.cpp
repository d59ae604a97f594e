/*
 * Implements one cost line: setters that check ranges and enumeration ordinals, a property table
 * for saving and loading, kind queries, a list of month allocations with its text form, banded
 * stamp duty, and the sensitivity hooks for the amount. Saving writes a [*COST] section with the
 * properties, then the allocation between its own markers. Reading applies those sections in the
 * order given and then runs the loading compatibility step, which may move a fixed scheme-wide
 * cost to per-unit. The basis decides whether FAmount is money or a rate, and that choice drives
 * scaling, trigger selection and how the amount is shown.
 */
#include "components/QuenCost.h"

#include <optional>

#include "components/ZEBBandedCosts.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

// A new line starts with one allocation entry, the whole cost (1) in month 1; loading allocation
// lines clears it first.
TQuenCost::TQuenCost() { AddMonthPercentage(1, 1); }

void TQuenCost::SetBasis(TBasisType value) {
    CheckOrdinal("Basis", value, BasisTypeNames);
    FBasis = value;
    // FBasis is assigned first so that the check sees the new basis; for a stamp-duty basis the
    // duty is computed from the bands in GetStampDutyForValue.
    if (IsBandedStampDuty()) FAmount = 0;
}

void TQuenCost::SetCashflowType(TCostCashflowType value) {
    CheckOrdinal("CashflowType", value, CostCashflowTypeNames);
    FCashflowType = value;
}

void TQuenCost::SetLinkedTriggerType(TCostLinkedTriggerType value) {
    CheckOrdinal("LinkedTriggerType", value, CostLinkedTriggerTypeNames);
    FLinkedTriggerType = value;
}

void TQuenCost::SetManualTriggerType(TCostManualTriggerType value) {
    CheckOrdinal("ManualTriggerType", value, CostManualTriggerTypeNames);
    FManualTriggerType = value;
}

void TQuenCost::SetSortIndex(int value) {
    // The group numbers its lines from the largest index upwards, so the index stays bounded.
    CheckRange("SortIndex", value, MinMonth, MaxMonth);
    FSortIndex = value;
}

void TQuenCost::SetMonth(int value) {
    CheckRange("Month", value, MinMonth, MaxMonth);
    FMonth = value;
}

void TQuenCost::SetCostAppliedTo(TCostAppliedTo value) {
    CheckOrdinal("CostAppliedTo", value, CostAppliedToNames);
    FCostAppliedTo = value;
}

const TPropertyTable<TQuenCost>& TQuenCost::PublishedProperties() {
    using K = TPropertyKind;
    using C = TQuenCost;
    // Built once, on the first call, and shared by every cost; enumeration entries carry their
    // name lists so they are written by name.
    static const TPropertyTable<C> table = {
        Published<C>("Amount", K::pkDouble, &C::Amount, &C::SetAmount),
        Published<C>("BasisFormula", K::pkText, &C::BasisFormula, &C::SetBasisFormula),
        Published<C>("Basis", K::pkEnumeration, &C::Basis, &C::SetBasis, BasisTypeNames),
        Published<C>("CashflowType", K::pkEnumeration, &C::CashflowType, &C::SetCashflowType,
                     CostCashflowTypeNames),
        Published<C>("LinkedTriggerType", K::pkEnumeration, &C::LinkedTriggerType, &C::SetLinkedTriggerType,
                     CostLinkedTriggerTypeNames),
        Published<C>("ManualTriggerType", K::pkEnumeration, &C::ManualTriggerType, &C::SetManualTriggerType,
                     CostManualTriggerTypeNames),
        Published<C>("CostName", K::pkText, &C::CostName, &C::SetCostName),
        Published<C>("SortIndex", K::pkInteger, &C::SortIndex, &C::SetSortIndex),
        Published<C>("Month", K::pkInteger, &C::Month, &C::SetMonth),
        Published<C>("RevenueItem", K::pkBoolean, &C::RevenueItem, &C::SetRevenueItem),
        Published<C>("CashflowTypeNotSet", K::pkBoolean, &C::CashflowTypeNotSet, &C::SetCashflowTypeNotSet),
        Published<C>("BasisManualTypeChangedOnLoading", K::pkBoolean, &C::BasisManualTypeChangedOnLoading,
                     &C::SetBasisManualTypeChangedOnLoading),
        Published<C>("CostAppliedTo", K::pkEnumeration, &C::CostAppliedTo, &C::SetCostAppliedTo,
                     CostAppliedToNames),
    };
    return table;
}

// Only these two bases hold a sum of money in FAmount; every other basis holds a rate.
bool TQuenCost::IsFixedAmount() const { return FBasis == btManualGlobal || FBasis == btManualPerUnit; }

bool TQuenCost::IsBandedStampDuty() const {
    return FBasis == btStampDutyUKCom || FBasis == btStampDutyUKResi || FBasis == btStampDutyScotResi;
}

// The manual trigger decides for fixed amounts and the linked trigger for rates: btManualGlobal
// with cmtManual is manual, and so is btBuildCosts with cltManual.
bool TQuenCost::IsManuallyAllocated() const {
    if (IsFixedAmount()) return FManualTriggerType == cmtManual;
    return FLinkedTriggerType == cltManual;
}

TCashflowPaymentType TQuenCost::GetPaymentTypeFromCostCashflowType() const {
    return PaymentTypeOfCashflowType(FCashflowType);
}

void TQuenCost::SetLinkedTriggerTypeFromBasis() {
    // Both build bases map to cltBuild; stamp-duty and manual bases fall to the default and keep
    // their trigger.
    switch (FBasis) {
        case btBuildCosts:
        case btBuildAndAdditionalCosts: FLinkedTriggerType = cltBuild; break;
        case btSaleCosts: FLinkedTriggerType = cltSale; break;
        case btSiteCosts: FLinkedTriggerType = cltSite; break;
        case btPreSaleRent: FLinkedTriggerType = cltPreSaleRentPeriod; break;
        default: break;
    }
}

void TQuenCost::AddMonthPercentage(int iMonth, double iPercentage) {
    // Only the month is checked; the fraction is stored as given, and a month that is already
    // present is added again.
    CheckRange("Month allocation month", iMonth, MinMonth, MaxMonth);
    FstrlMonthPercentage.push_back(TMonthPercentage{iMonth, iPercentage});
}

const TMonthPercentage& TQuenCost::GetMonthPercentage(int iIndex) const {
    CheckIndex("Month allocation", iIndex, FstrlMonthPercentage.size());
    return FstrlMonthPercentage[static_cast<std::size_t>(iIndex)];
}

const TMonthPercentage* TQuenCost::GetMonthPercentageForMonth(int iMonth) const {
    // Linear search that returns the first match, so any later entries for the same month are not
    // reached through this lookup.
    for (const auto& entry : FstrlMonthPercentage)
        if (entry.Month == iMonth) return &entry;
    return nullptr;
}

void TQuenCost::GetMonthPercentagesAsNameValueList(TLines& oList) const {
    // Appends to oList without clearing it, which lets AddToFile write the entries straight into
    // the file lines.
    for (const auto& entry : FstrlMonthPercentage)
        oList.push_back(std::to_string(entry.Month) + "=" + FloatToFileText(entry.Percentage));
}

std::string TQuenCost::GetMonthPercentagesAsNameValueString() const {
    TLines lines;
    GetMonthPercentagesAsNameValueList(lines);
    std::string text;
    // Every line, the last included, ends in CR LF; LoadMonthPercentagesFromString accepts that
    // final break without producing an empty line.
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

void TQuenCost::LoadMonthPercentagesFromLines(const TLines& lines) {
    // The existing entries, including the constructor's default one, are dropped before any line
    // is parsed.
    ClearMonthPercentages();
    for (const auto& line : lines) {
        const auto equals = line.find('=');
        std::optional<int> month;
        std::optional<double> fraction;
        if (equals != std::string::npos) {
            month = TextToInt(TrimSpaces(std::string_view(line).substr(0, equals)));
            fraction = FileTextToFloat(TrimSpaces(std::string_view(line).substr(equals + 1)));
        }
        // A line without '=' leaves both values empty and is rejected; "12=0.5" adds month 12 with
        // 0.5, while "abc" throws after the earlier lines have been added.
        if (!month || !fraction)
            throw EQuentivaError("\"" + line + "\" is not a month allocation of the form month=fraction");
        // This can still throw if the month lies outside MinMonth..MaxMonth.
        AddMonthPercentage(*month, *fraction);
    }
}

void TQuenCost::LoadMonthPercentagesFromString(std::string_view iToLoad) {
    // Lines end at CR LF, LF or CR; a final line break does not start another line.
    TLines lines;
    std::string current;
    bool pending = false;
    for (std::size_t i = 0; i < iToLoad.size(); ++i) {
        const char c = iToLoad[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            pending = false;
            // A CR directly followed by LF counts as one break, so "1=0.5\r\n2=0.5\r\n" gives two
            // lines; "a\n\nb" gives three, and the empty middle line is then rejected by
            // LoadMonthPercentagesFromLines.
            if (c == '\r' && i + 1 < iToLoad.size() && iToLoad[i + 1] == '\n') ++i;
        } else {
            current += c;
            pending = true;
        }
    }
    // Keeps a last line that has no break after it.
    if (pending) lines.push_back(current);
    LoadMonthPercentagesFromLines(lines);
}

double TQuenCost::GetStampDutyForValue(double iValue) const {
    // A fresh table per call: the bands of one basis, charged band by band.
    TZEBBandedCostEntryList bands;
    switch (FBasis) {
        case btStampDutyUKCom: bands.SetUpUKDefaults2016(); break;
        case btStampDutyUKResi: bands.SetUpUKDefaults(true, false); break;
        // Sites are charged at the non-residential Scottish bands.
        case btStampDutyScotResi: bands.SetUpScottishDefaults(false); break;
        // A non-stamp-duty basis has no bands, so its duty is 0.
        default: return 0;
    }
    return bands.TotalCosts(iValue, false);
}

void TQuenCost::ScaleCurrencyFields(double factor) {
    // Rates are left unscaled because they are fractions of other values, not money.
    if (IsFixedAmount()) FAmount = FAmount * factor;
}

void TQuenCost::AddToFile(TLines& file) const {
    // The section order written here is the order PopulateFromFile expects.
    file.emplace_back("[*COST]");
    WritePublishedProperties(file, *this);
    file.emplace_back("[*MONTH_PERCENTAGE]");
    GetMonthPercentagesAsNameValueList(file);
    file.emplace_back("[*MONTH_PERCENTAGE_END]");
    file.emplace_back("[*COST_END]");
}

// A file without a [*MONTH_PERCENTAGE] section leaves the constructor's month-1 entry in place.
void TQuenCost::PopulateFromFile(const TSectionList& sections) {
    for (const auto& section : sections) {
        if (section.Name == "[*COST]")
            ReadPublishedProperties(section.Lines, *this);
        else if (section.Name == "[*MONTH_PERCENTAGE]")
            LoadMonthPercentagesFromLines(section.Lines);
    }
    // Runs after the properties are read, so it sees the loaded basis and trigger.
    ApplyLoadingCompatibility();
}

void TQuenCost::ApplyLoadingCompatibility() {
    // Older files could pay a fixed scheme-wide cost over the sale or letting period,
    // which only makes sense per unit: such costs become per-unit costs and are reported.
    if (FBasis != btManualGlobal) return;
    // Start of sale is first mapped to first sale, so that the cost stays scheme-wide in the
    // switch below.
    if (FManualTriggerType == cmtStartSale) FManualTriggerType = cmtFirstSale;
    switch (FManualTriggerType) {
        case cmtStartBuild:
        case cmtOverBuildPeriod:
        case cmtSitePurchase:
        case cmtManual:
        case cmtFirstSale: break;
        default:
            // The change goes through SetBasis; since btManualPerUnit is not a stamp-duty basis,
            // the amount is kept. The flag is what the group reports in
            // GetListOfAllCostsChangedOnLoading.
            SetBasis(btManualPerUnit);
            FBasisManualTypeChangedOnLoading = true;
            break;
    }
}

TSensitivityStepRule TQuenCost::SensitivityStepRule(TQuenSensitivityField /*field*/) const {
    // Amount steps are in percentage points, also for a fixed sum of money.
    return {true, false};
}

void TQuenCost::ApplySensitivityText(TQuenSensitivityField /*field*/, const std::string& text) {
    // The text replaces the amount directly for every basis, whether it holds money or a rate.
    FAmount = SensitivityNumber(text);
}

std::string TQuenCost::DecoratedSensitivityValue(TQuenSensitivityField field, const std::string& text) const {
    if (text.empty() || field != sen_Cost_Value) return text;
    // A fixed amount keeps the text as typed behind the pound sign; a rate is parsed and shown as
    // a percentage.
    if (IsFixedAmount()) return std::string(PoundSign) + text;
    return PercentText(SensitivityNumber(text));
}

double TQuenCost::SensitivityDisplayNumber(TQuenSensitivityField /*field*/, double value) const {
    // Multiplies by 100 for every basis, matching the percentage-point steps: 0.04 is shown as 4.
    return value * 100;
}

void TQuenCost::GetListOfSensitivityFields(std::span<TQuenSensitivityField>) const {
    // The cost offers no field codes: the caller's array stays as it is.
}

void TQuenCost::GetListOfSensitivityFields(std::vector<std::string>& oList) const {
    oList.clear();
    // Clears the list first, so only this one field name remains.
    oList.push_back(SensitivityFieldToText(sen_Cost_Value));
}

std::string TQuenCost::GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const {
    if (iField != sen_Cost_Value) return {};
    // Other fields give an empty string; a fixed amount is shown as money and a rate as a
    // percentage.
    if (IsFixedAmount()) return std::string(PoundSign) + FloatToStrGeneral(FAmount);
    return PercentText(FAmount);
}

std::string TQuenCost::IsOriginalValueForFieldZero(TQuenSensitivityField) const {
    // A stamp-duty line, whose amount SetBasis cleared, also has a zero amount and so returns the
    // "Cost: " label.
    return FAmount == 0 ? "Cost: " + FCostName : std::string();
}

}  // namespace quentiva
