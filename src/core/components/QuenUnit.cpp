/*
 * Implements one building unit: its published properties, its timing and valuation sums, its file
 * section and its sensitivity hooks. The setters keep derived figures in step. The build total
 * follows rate times gross area, and the net area and a single sale line follow the gross area and
 * the ratio. A tracking sale start follows the build timing. Values start from the sales manager's
 * total rent, which is capitalised by years' purchase when the unit is capitalised, less any
 * rent-free amount, with inflation applied when selected. Sensitivity runs vary build cost,
 * duration, start and yield through the setters, and record the sale start before a slot is
 * prepared so it can be put back afterwards.
 */
#include "components/QuenUnit.h"

#include <cmath>
#include <string_view>

#include "components/ZEBValuationsLib.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/SensitivityCandidates.h"
#include "foundation/SensitivitySlots.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

// AddToFile writes these markers around the unit's lines, and PopulateFromFile finds the start
// marker with the letter case ignored.
constexpr std::string_view SectionStart = "[*UNIT]";
constexpr std::string_view SectionEnd = "[*UNIT_END]";

// A whole number from a candidate, halves to even as the candidates' steps are,
// refused outside the property's range before it could overflow an int.
int RoundedWhole(std::string_view property, double value, int low, int high) {
    // Rounding happens before the range test, so 2.5 becomes 2 and 3.5 becomes 4. NaN and
    // infinities fail isfinite and are refused instead of being cast, since casting them to int is
    // undefined.
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded) || rounded < low || rounded > high)
        throw RangeError(property, FloatToStrGeneral(value), low, high);
    return static_cast<int>(rounded);
}

// Sets the flag for the lifetime of a scope and clears it on exit, including when reading throws.
// It sets the flag to false on exit, not to whatever value it had before.
class TLoadingScope {
public:
    explicit TLoadingScope(bool& flag) : fFlag(flag) { fFlag = true; }
    ~TLoadingScope() { fFlag = false; }
    TLoadingScope(const TLoadingScope&) = delete;
    TLoadingScope& operator=(const TLoadingScope&) = delete;

private:
    bool& fFlag;
};

}  // namespace

// The line is added before the setter below runs, so the setter's pass to the sales manager finds
// a line to mark.
TQuenUnit::TQuenUnit() {
    FUnitSalesManager.AddUnitSale(0);
    // Through the setter, so the first sale line is marked as a capitalised unit's.
    SetCapitalisedValuation(true);
    FRepayLoansFromPreSaleRent = true;
}

const TPropertyTable<TQuenUnit>& TQuenUnit::PublishedProperties() {
    using K = TPropertyKind;
    using T = TQuenUnit;
    // Each entry names a property with its kind, getter and setter. Being a function-local static,
    // the table is built once, on the first call.
    static const TPropertyTable<T> table = {
        Published<T>("BuildDurationMonths", K::pkInteger, &T::BuildDurationMonths, &T::SetBuildDurationMonths),
        Published<T>("BuildMonthStart", K::pkInteger, &T::BuildMonthStart, &T::SetBuildMonthStart),
        Published<T>("BuildRate", K::pkDouble, &T::BuildRate, &T::SetBuildRate),
        Published<T>("BuildTotal", K::pkDouble, &T::BuildTotal, &T::SetBuildTotal),
        Published<T>("DimensionsMetric", K::pkBoolean, &T::DimensionsMetric, &T::SetDimensionsMetric),
        Published<T>("SalesDurationMonth", K::pkInteger, &T::SalesDurationMonth, &T::SetSalesDurationMonth),
        Published<T>("SalesStartMonth", K::pkInteger, &T::SalesStartMonth, &T::SetSalesStartMonth),
        Published<T>("SalesStartTracksBuildEnd", K::pkBoolean, &T::SalesStartTracksBuildEnd,
                     &T::SetSalesStartTracksBuildEnd),
        Published<T>("SalesStartLag", K::pkInteger, &T::SalesStartLag, &T::SetSalesStartLag),
        Published<T>("GrossArea", K::pkDouble, &T::GrossArea, &T::SetGrossArea),
        Published<T>("NetArea", K::pkDouble, &T::NetArea, &T::SetNetArea),
        Published<T>("UseGrossToNetRatio", K::pkBoolean, &T::UseGrossToNetRatio, &T::SetUseGrossToNetRatio),
        Published<T>("GrossToNetRatio", K::pkDouble, &T::GrossToNetRatio, &T::SetGrossToNetRatio),
        Published<T>("UnitNameDev", K::pkText, &T::UnitNameDev, &T::SetUnitNameDev),
        Published<T>("UnitType", K::pkText, &T::UnitType, &T::SetUnitType),
        Published<T>("LetPriorToSale", K::pkBoolean, &T::LetPriorToSale, &T::SetLetPriorToSale),
        Published<T>("RepayLoansFromPreSaleRent", K::pkBoolean, &T::RepayLoansFromPreSaleRent,
                     &T::SetRepayLoansFromPreSaleRent),
        Published<T>("ValuationYield", K::pkDouble, &T::ValuationYield, &T::SetValuationYield),
        Published<T>("ValuationBasis", K::pkEnumeration, &T::ValuationBasis, &T::SetValuationBasis,
                     DevValuationTypeNames),
        Published<T>("PurchasersCostsForValuation", K::pkDouble, &T::PurchasersCostsForValuation,
                     &T::SetPurchasersCostsForValuation),
        Published<T>("RentFreePeriod", K::pkInteger, &T::RentFreePeriod, &T::SetRentFreePeriod),
        Published<T>("PresalesRent", K::pkDouble, &T::PresalesRent, &T::SetPresalesRent),
        Published<T>("SCurveBuildCosts", K::pkBoolean, &T::SCurveBuildCosts, &T::SetSCurveBuildCosts),
        Published<T>("CapitalisedValuation", K::pkBoolean, &T::CapitalisedValuation, &T::SetCapitalisedValuation),
        Published<T>("RentFreeUsesPV", K::pkBoolean, &T::RentFreeUsesPV, &T::SetRentFreeUsesPV),
        Published<T>("InflationRate", K::pkDouble, &T::InflationRate, &T::SetInflationRate),
        Published<T>("InflationFields", K::pkSet, &T::InflationFields, &T::SetInflationFields,
                     QuenInflationFieldsNames),
        Published<T>("SalesAdvancedView", K::pkBoolean, &T::SalesAdvancedView, &T::SetSalesAdvancedView),
        Published<T>("IsLeasehold", K::pkBoolean, &T::IsLeasehold, &T::SetIsLeasehold),
        Published<T>("GroundRentAmount", K::pkDouble, &T::GroundRentAmount, &T::SetGroundRentAmount),
        Published<T>("HeadLeaseYearsRemaining", K::pkInteger, &T::HeadLeaseYearsRemaining,
                     &T::SetHeadLeaseYearsRemaining),
    };
    return table;
}

// ---- Setters ----

std::int64_t TQuenUnit::TrackedSalesStart(std::int64_t buildStart, std::int64_t duration) const {
    // The month after the last build month, plus the lag.
    return buildStart + duration + FSalesStartLag;
}

// Runs before any field changes, so a refused build timing leaves the unit as it was. For example,
// with a tracking start, build start 3, duration 6 and lag 2 give sale start 11, and that value
// must pass the whole-number range.
void TQuenUnit::CheckTrackedSalesStart(std::int64_t buildStart, std::int64_t duration) const {
    // Refuse a build timing whose derived sale start the sale start could not hold.
    if (FSalesStartTracksBuildEnd) CheckWholeNumberRange("SalesStartMonth", TrackedSalesStart(buildStart, duration));
}

// The narrowing cast relies on the build setters having checked the same start and duration with
// CheckTrackedSalesStart first.
void TQuenUnit::UpdateSalesStartFromBuild() {
    if (FSalesStartTracksBuildEnd)
        FSalesStartMonth = static_cast<int>(TrackedSalesStart(FBuildMonthStart, FBuildDurationMonths));
}

void TQuenUnit::SetBuildDurationMonths(int value) {
    // Negative durations down to -MonthLimit pass the check; the upper bound is the S-curve's
    // period limit.
    CheckRange("BuildDurationMonths", value, -MonthLimit, MaxBuildDuration);
    CheckTrackedSalesStart(FBuildMonthStart, value);
    // The S-curve gets the new period count before the field is stored, and the sale start is
    // moved last, from the stored values.
    FSCurve.SetPeriods(value);
    FBuildDurationMonths = value;
    UpdateSalesStartFromBuild();
}

void TQuenUnit::SetBuildMonthStart(int value) {
    CheckWholeNumberRange("BuildMonthStart", value);
    CheckTrackedSalesStart(value, FBuildDurationMonths);
    FBuildMonthStart = value;
    UpdateSalesStartFromBuild();
}

void TQuenUnit::SetBuildRate(double value) {
    FBuildRate = value;
    // For example, rate 100 over 500 of gross area gives a total of 50,000. With a zero area the
    // total becomes 0.
    FBuildTotal = FBuildRate * FGrossArea;
}

void TQuenUnit::SetBuildTotal(double value) {
    FBuildTotal = value;
    // Without a gross area the rate is left alone rather than divided by zero.
    if (FGrossArea > 0) FBuildRate = FBuildTotal / FGrossArea;
}

void TQuenUnit::SetSalesDurationMonth(int value) {
    CheckWholeNumberRange("SalesDurationMonth", value);
    FSalesDurationMonth = value;
}

void TQuenUnit::SetSalesStartMonth(int value) {
    CheckWholeNumberRange("SalesStartMonth", value);
    FSalesStartMonth = value;
}

void TQuenUnit::SetSalesStartLag(int value) {
    CheckWholeNumberRange("SalesStartLag", value);
    FSalesStartLag = value;
}

void TQuenUnit::SetGrossArea(double value) {
    FGrossArea = value;
    // This goes through SetNetArea, so a single sale line follows as well. For example, area 1,000
    // at ratio 0.85 gives net 850. It runs even while loading, since this setter does not test
    // FLoading.
    if (FUseGrossToNetRatio) SetNetArea(FGrossArea * FGrossToNetRatio);
}

void TQuenUnit::SetNetArea(double value) {
    FNetArea = value;
    // A unit with no lines gets one that carries the net area; the count check below then sees one
    // line and sets the same area again.
    if (FUnitSalesManager.NumberOfSales() == 0) FUnitSalesManager.AddUnitSale(FNetArea);
    // A single line follows the net area; several lines are the user's own split.
    if (FUnitSalesManager.NumberOfSales() == 1) FUnitSalesManager.GetUnitSale(0).SetSquareArea(FNetArea);
}

void TQuenUnit::SetUseGrossToNetRatio(bool value) {
    FUseGrossToNetRatio = value;
    // Stored directly: switching the ratio on does not touch the sale line's area.
    if (FUseGrossToNetRatio && !FLoading) FNetArea = FGrossArea * FGrossToNetRatio;
}

void TQuenUnit::SetGrossToNetRatio(double value) {
    FGrossToNetRatio = value;
    // Unlike the switch above, this goes through SetNetArea, so a single sale line's area follows
    // the new ratio.
    if (FUseGrossToNetRatio && !FLoading) SetNetArea(FGrossArea * FGrossToNetRatio);
}

std::optional<double> TQuenUnit::GrossAreaForNetArea(double netArea, double ratio) {
    // The negated test also rejects zero, negative values and NaN. For example, net 850 at ratio
    // 0.85 gives gross 1,000.
    if (!(ratio > 0)) return std::nullopt;
    return netArea / ratio;
}

void TQuenUnit::SetValuationBasis(TDevValuationType value) {
    FValuationBasis = value;
    FUnitSalesManager.SetValuationBasis(value);
}

void TQuenUnit::SetRentFreePeriod(int value) {
    CheckWholeNumberRange("RentFreePeriod", value);
    FRentFreePeriod = value;
}

void TQuenUnit::SetSCurveBuildCosts(bool value) {
    FSCurveBuildCosts = value;
    FSCurve.SetSCurveEnabled(value);
}

void TQuenUnit::SetCapitalisedValuation(bool value) {
    FCapitalisedValuation = value;
    FUnitSalesManager.SetParentUnitCapitalised(value);
}

void TQuenUnit::SetSalesAdvancedView(bool value) {
    FSalesAdvancedView = value;
    FUnitSalesManager.SetAdvancedView(value);
}

void TQuenUnit::SetHeadLeaseYearsRemaining(int value) {
    CheckWholeNumberRange("HeadLeaseYearsRemaining", value);
    FHeadLeaseYearsRemaining = value;
}

// ---- Timing ----

std::int64_t TQuenUnit::BuildMonthEnd() const {
    // Widened before adding, so a start and a duration near the int limits cannot overflow. For
    // example, start 3 and duration 6 give 8; duration 0 gives start - 1.
    return static_cast<std::int64_t>(FBuildMonthStart) + FBuildDurationMonths - 1;
}

std::int64_t TQuenUnit::SaleMonthEnd() const {
    return static_cast<std::int64_t>(FSalesStartMonth) + FSalesDurationMonth - 1;
}

std::int64_t TQuenUnit::GetTotalMonthsUntilEnd() const {
    // For example, a sale starting at 11 for 4 months ends at 15, and a build from 3 for 6 months
    // ends at 9, so the result is 15.
    const std::int64_t saleEnd = static_cast<std::int64_t>(FSalesStartMonth) + FSalesDurationMonth;
    const std::int64_t buildEnd = static_cast<std::int64_t>(FBuildMonthStart) + FBuildDurationMonths;
    return saleEnd > buildEnd ? saleEnd : buildEnd;
}

// ---- Values ----

double TQuenUnit::ValuationPeriodRate() const {
    // The annual basis uses the yield as it stands; the in-advance bases convert it through
    // PeriodRate. A value outside the three cases falls through to the plain yield.
    switch (FValuationBasis) {
        case dtAnnuallyInArrears: return FValuationYield;
        case dtQuarterlyInAdvance: return PeriodRate(2, FValuationYield);
        case dtMonthlyInAdvance: return PeriodRate(0, FValuationYield);
    }
    return FValuationYield;
}

double TQuenUnit::GetGrossValue() const {
    // E is the sales manager's total rent. G stays 0 only if the basis matches no case below.
    double E = FUnitSalesManager.TotalERV();
    double G = 0;
    if (FCapitalisedValuation) {
        // A freehold income is capitalised over 999 years.
        double n = 999;
        if (FIsLeasehold) {
            // A leasehold is capitalised over the head lease's remaining years, on the rent net of
            // the ground rent.
            n = FHeadLeaseYearsRemaining;
            E -= FGroundRentAmount;
        }
        const double i = ValuationPeriodRate();
        double C = 0;
        switch (FValuationBasis) {
            case dtAnnuallyInArrears: C = E * YearsPurchase(i, n); break;
            // In advance: one period's rent now plus the years' purchase of all 4n (12n) periods.
            case dtQuarterlyInAdvance: C = (E / 4) * YearsPurchase(i, 4 * n) + E / 4; break;
            case dtMonthlyInAdvance: C = (E / 12) * YearsPurchase(i, 12 * n) + E / 12; break;
        }
        // The rent-free amount is taken off the capitalised sum, and inflation is then applied to
        // the result.
        G = C - RentFreeAmount();
        // Inflation runs from the sale start month, and only when the capitalised-sales flag is in
        // the set.
        if (FInflationFields.Contains(qniCapitalisedSales)) G *= InflationFactor(FSalesStartMonth, FInflationRate);
    } else {
        // Without capitalisation, the total rent itself is the value, and only the non-capitalised
        // flag adds inflation.
        G = E;
        if (FInflationFields.Contains(qniNonCapitalisedSales)) G *= InflationFactor(FSalesStartMonth, FInflationRate);
    }
    return G;
}

double TQuenUnit::GetNetValue() const { return NetValueFromGross(GetGrossValue()); }

double TQuenUnit::NetValueFromGross(double grossValue) const {
    // For example, a gross of 1,058,000 with costs of 0.058 gives a net of 1,000,000.
    return grossValue / (1 + FPurchasersCostsForValuation);
}

double TQuenUnit::RentFreeAmount() const {
    // A unit let before sale spends its rent-free months in the letting period.
    if (FLetPriorToSale || !FCapitalisedValuation) return 0;
    // For example, a total rent of 12,000 with 6 rent-free months gives 6,000 before any
    // discounting.
    double R = FUnitSalesManager.TotalERV() * FRentFreePeriod / 12;
    if (FRentFreeUsesPV) {
        // Discounted from the sale start back to the scheme start, in fractional periods.
        double r = 0;
        double t = 0;
        // The sale start is counted in periods of the basis: month 18 is 1.5 years, 6 quarters or
        // 18 months.
        switch (FValuationBasis) {
            case dtAnnuallyInArrears:
                r = PeriodRate(4, FValuationYield);
                t = FSalesStartMonth / 12.0;
                break;
            case dtQuarterlyInAdvance:
                r = PeriodRate(1, FValuationYield);
                t = FSalesStartMonth / 3.0;
                break;
            case dtMonthlyInAdvance:
                r = PeriodRate(0, FValuationYield);
                t = FSalesStartMonth;
                break;
        }
        R *= PresentValueFactor(r, t);
    }
    return R;
}

double TQuenUnit::GetRentReceived() const {
    if (!FLetPriorToSale) return 0;
    // The months m with BuildMonthEnd + RentFreePeriod < m < SalesStartMonth.
    const std::int64_t k = FSalesStartMonth - BuildMonthEnd() - FRentFreePeriod - 1;
    // A sale starting inside the rent-free months, or before the build ends, earns no rent.
    if (k <= 0) return 0;
    return FUnitSalesManager.TotalERV() / 12 * static_cast<double>(k);
}

// ---- Other operations ----

void TQuenUnit::GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList) {
    // The unit's own entry is indented by two spaces, and the sales manager is given the unit name
    // along with the list.
    oList.push_back({"  " + FUnitNameDev, this});
    FUnitSalesManager.GetListOfAllObjectsSensitivityEnabled(oList, FUnitNameDev);
}

void TQuenUnit::ScaleCurrencyFields(double factor) {
    // This goes through the setter, so the total is recomputed from the new rate and the unchanged
    // area. For example, rate 100, area 500 and factor 1.2 give rate 120 and total 60,000.
    SetBuildRate(FBuildRate * factor);
    // The ground rent share is always a sum of money, taken off the rent in the new currency.
    FGroundRentAmount *= factor;
    FPresalesRent *= factor;
    FUnitSalesManager.ScaleCurrencyFields(factor);
}

// ---- Storage ----

void TQuenUnit::AddToFile(TLines& file) const {
    // The sales manager's lines sit inside the unit's markers.
    file.emplace_back(SectionStart);
    WritePublishedProperties(file, *this);
    FUnitSalesManager.AddToFile(file);
    file.emplace_back(SectionEnd);
}

void TQuenUnit::PopulateFromFile(const TSectionList& sections) {
    const TSection* own = nullptr;
    // Only the first matching section is used; any later one is ignored.
    for (const auto& section : sections) {
        if (SameText(section.Name, SectionStart)) {
            own = &section;
            break;
        }
    }
    if (own == nullptr) throw EQuentivaError("Unit section \"[*UNIT]\" not found");
    // A copy, so renaming the old key leaves the caller's sections unchanged.
    TLines lines = own->Lines;
    // Older files name the unit "UnitName".
    for (auto& line : lines) {
        if (SameText(PropertyLineName(line), "UnitName")) {
            const auto equals = line.find('=');
            // Keeps everything after the first '='. For example, "UnitName=Block A" becomes
            // "UnitNameDev=Block A".
            line = "UnitNameDev=" + line.substr(equals + 1);
        }
    }
    {
        TLoadingScope loading(FLoading);
        // Read as a fresh unit reads: the build total, which the lines give before the
        // gross area, sets the rate only over a gross area, so a unit read again (an edit
        // put back) must not divide by the area it had before.
        FGrossArea = 0;
        ReadPublishedProperties(lines, *this);
    }
    // This runs after the scope has closed, so the sales manager reads with FLoading false, and it
    // is given the whole section list.
    FUnitSalesManager.PopulateFromFile(sections);
}

std::string TQuenUnit::DisplayName() const {
    // A copy of the current settings with two currency decimals. For example, gross area 1234.4
    // shows as "Block A (Commercial: 1,234 @ " followed by the rate to two places.
    TFormatSettings money = CurrentFormatSettings();
    money.CurrencyDecimals = 2;
    return FUnitNameDev + " (" + FUnitType + ": " + FormatFloat("#,##0", FGrossArea) + " @ " +
           FormatCurrency(FBuildRate, money) + ")";
}

// ---- Sensitivity ----

void TQuenUnit::KeepSalesStartForSlot(int& kept, TQuenSensitivityField field) const {
    // Recorded before the slot is prepared: a slot takes an accepted field even when
    // forming its candidates then fails.
    if (AcceptsSensitivityField(field)) kept = FSalesStartMonth;
}

void TQuenUnit::PutBackSalesStart(TQuenSensitivityField field, int kept) {
    // Only these two fields reach UpdateSalesStartFromBuild through their setters; the build cost
    // and the yield never move the sale start.
    if (field == sen_BuildDuration || field == sen_BuildMonthStart) SetSalesStartMonth(kept);
}

void TQuenUnit::PrepareForSensitivity(TQuenSensitivityField AFieldName, int NumberOfValuesEitherSide,
                                      double IncrementAmount, TQuenSensitivityType IncrementType) {
    KeepSalesStartForSlot(FSalesStartBeforeSlot1, AFieldName);
    TSensitivitySlots::PrepareForSensitivity(AFieldName, NumberOfValuesEitherSide, IncrementAmount, IncrementType);
}

void TQuenUnit::PrepareForSensitivity2Fields(TQuenSensitivityField AFieldName1, TQuenSensitivityField AFieldName2,
                                             int NumberOfValuesEitherSide, double IncrementAmount1,
                                             double IncrementAmount2, TQuenSensitivityType IncrementType1,
                                             TQuenSensitivityType IncrementType2) {
    // sen_NO_FIELD is not accepted, so slot 1's record stays with slot 1.
    KeepSalesStartForSlot(FSalesStartBeforeSlot1, AFieldName1);
    // Slot 2 keeps its own record, so restoring one slot does not use the other slot's sale start.
    KeepSalesStartForSlot(FSalesStartBeforeSlot2, AFieldName2);
    TSensitivitySlots::PrepareForSensitivity2Fields(AFieldName1, AFieldName2, NumberOfValuesEitherSide,
                                                    IncrementAmount1, IncrementAmount2, IncrementType1,
                                                    IncrementType2);
}

void TQuenUnit::RestoreOriginalValues() {
    TSensitivitySlots::RestoreOriginalValues();
    // This must follow the base restore: restoring the build field through its setter moves a
    // tracking sale start, and the recorded one has to overwrite that.
    PutBackSalesStart(SensitivityFieldName(), FSalesStartBeforeSlot1);
}

void TQuenUnit::RestoreOriginalValuesField2() {
    TSensitivitySlots::RestoreOriginalValuesField2();
    PutBackSalesStart(SensitivityFieldName2(), FSalesStartBeforeSlot2);
}

// sen_All_Units_BuildCost is not accepted here, even though IsOriginalValueForFieldZero answers
// for it.
bool TQuenUnit::AcceptsSensitivityField(TQuenSensitivityField field) const {
    return field == sen_BuildDuration || field == sen_BuildCost || field == sen_ValuationYield ||
           field == sen_BuildMonthStart;
}

double TQuenUnit::SensitivityFieldValue(TQuenSensitivityField field) const {
    switch (field) {
        case sen_BuildDuration: return FBuildDurationMonths;
        case sen_BuildCost: return FBuildRate;
        case sen_ValuationYield: return FValuationYield;
        // Any other field falls to the build start, the same as sen_BuildMonthStart.
        default: return FBuildMonthStart;
    }
}

TSensitivityStepRule TQuenUnit::SensitivityStepRule(TQuenSensitivityField field) const {
    // The yield is held as a fraction but stepped in percentage points.
    return {field == sen_ValuationYield, field == sen_BuildDuration || field == sen_BuildMonthStart};
}

std::vector<std::string> TQuenUnit::SensitivityCandidates(TQuenSensitivityField field, double value,
                                                          int valuesEitherSide, double step) const {
    if (field != sen_BuildMonthStart)
        return TSensitivitySlots::SensitivityCandidates(field, value, valuesEitherSide, step);
    // Start months outside 0 .. current end month - 1 are offered as month 0; the run is not clipped.
    std::vector<std::string> values;
    // A negative count gives an empty list before the count check runs.
    if (valuesEitherSide < 0) return values;
    CheckSensitivityValuesEitherSide(valuesEitherSide);
    // Formed in 64 bits, so 2n + 1 cannot overflow int. For example, value 4, step 2, n = 2 and
    // last build month 8 give "0", "2", "4", "6", "0", because 8 is not below 8.
    const std::int64_t count = 2 * static_cast<std::int64_t>(valuesEitherSide) + 1;
    const auto endMonth = static_cast<double>(BuildMonthEnd());
    values.reserve(static_cast<std::size_t>(count));
    double v = value - valuesEitherSide * step;
    for (std::int64_t i = 0; i < count; ++i) {
        values.push_back((v >= 0 && v < endMonth) ? FloatToStrGeneral(v) : std::string("0"));
        v += step;
    }
    return values;
}

void TQuenUnit::ApplySensitivityText(TQuenSensitivityField field, const std::string& text) {
    const double number = SensitivityNumber(text);
    switch (field) {
        case sen_BuildDuration:
            // The candidate is rounded and range-checked before the setter, so "6.5" sets 6
            // months, and a value out of range throws instead of overflowing.
            SetBuildDurationMonths(RoundedWhole("BuildDurationMonths", number, -MonthLimit, MaxBuildDuration));
            break;
        // Through the setter, so the build total follows the new rate.
        case sen_BuildCost: SetBuildRate(number); break;
        case sen_ValuationYield: SetValuationYield(number); break;
        case sen_BuildMonthStart:
            SetBuildMonthStart(RoundedWhole("BuildMonthStart", number, -MonthLimit, MonthLimit));
            break;
        // Fields the unit does not hold are ignored.
        default: break;
    }
}

std::string TQuenUnit::DecoratedSensitivityValue(TQuenSensitivityField field, const std::string& text) const {
    switch (field) {
        case sen_BuildDuration: return text + " mths";
        case sen_BuildCost: return std::string(PoundSign) + text + " /sq ft";
        // Text that does not parse shows as a yield of 0.
        case sen_ValuationYield: return PercentText(TextToFloat(text).value_or(0.0));
        case sen_BuildMonthStart: return "Month " + text;
        default: return text;
    }
}

double TQuenUnit::SensitivityDisplayNumber(TQuenSensitivityField field, double value) const {
    // For example, a stored yield of 0.05 displays as 5.
    return field == sen_ValuationYield ? value * 100 : value;
}

// The yield comes last in both lists, so a count of 3 drops only the yield for a unit that is not
// capitalised.
int TQuenUnit::GetNumberOfSensitivityFields() const { return FCapitalisedValuation ? 4 : 3; }

void TQuenUnit::GetListOfSensitivityFields(std::span<TQuenSensitivityField> ASensitivityFieldList) const {
    const TQuenSensitivityField fields[] = {sen_BuildCost, sen_BuildDuration, sen_BuildMonthStart,
                                            sen_ValuationYield};
    const std::size_t count = static_cast<std::size_t>(GetNumberOfSensitivityFields());
    // A span shorter than the count receives only the leading fields.
    for (std::size_t i = 0; i < count && i < ASensitivityFieldList.size(); ++i) ASensitivityFieldList[i] = fields[i];
}

void TQuenUnit::GetListOfSensitivityFields(std::vector<std::string>& oList) const {
    // Cleared first, then filled in the same order as the span version.
    oList.clear();
    oList.push_back(SensitivityFieldToText(sen_BuildCost));
    oList.push_back(SensitivityFieldToText(sen_BuildDuration));
    oList.push_back(SensitivityFieldToText(sen_BuildMonthStart));
    if (FCapitalisedValuation) oList.push_back(SensitivityFieldToText(sen_ValuationYield));
}

std::string TQuenUnit::GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const {
    switch (iField) {
        case sen_BuildDuration: return DecoratedSensitivityValue(iField, FloatToStrGeneral(FBuildDurationMonths));
        case sen_BuildCost: return DecoratedSensitivityValue(iField, FloatToStrGeneral(FBuildRate));
        // The yield is formatted straight from the stored fraction instead of being parsed back
        // from text.
        case sen_ValuationYield: return PercentText(FValuationYield);
        case sen_BuildMonthStart: return DecoratedSensitivityValue(iField, FloatToStrGeneral(FBuildMonthStart));
        default: return {};
    }
}

std::string TQuenUnit::IsOriginalValueForFieldZero(TQuenSensitivityField iField) const {
    // Returns a label instead of a bool: the unit's name when the value is zero, and empty text
    // when it is not.
    bool zero = true;  // a field the unit does not hold counts as zero
    switch (iField) {
        case sen_BuildDuration: zero = FBuildDurationMonths == 0; break;
        case sen_BuildCost:
        // The all-units build cost checks this unit's own rate.
        case sen_All_Units_BuildCost: zero = FBuildRate == 0; break;
        case sen_ValuationYield: zero = FValuationYield == 0; break;
        case sen_BuildMonthStart: zero = FBuildMonthStart == 0; break;
        default: break;
    }
    return zero ? "Unit: " + FUnitNameDev : std::string();
}

}  // namespace quentiva
