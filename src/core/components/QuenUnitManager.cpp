/*
 * Keeps an ordered list of units through Units(), which either owns the list or points at another
 * manager's list. Totals and month ranges are found by walking that list in order, summing values
 * or taking the earliest and latest months. Each setter stores its value and pushes it into every
 * unit currently in the list. Storage writes the manager between start and end markers, and
 * reading clears the list and rebuilds it through AddEmptyUnit. For sensitivity, the manager
 * collects units or sale lines, prepares their second slot with percentage steps and keeps
 * matching labels; callers prepare, change by index, then restore.
 */
#include "components/QuenUnitManager.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/NumberFormat.h"
#include "foundation/PropertyChecks.h"
#include "foundation/QuentivaError.h"
#include "storage/SectionLoading.h"
#include "foundation/SensitivityCandidates.h"
#include "foundation/SensitivitySlots.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

// Both pairs of markers are used in storage: AddToFile writes the manager pair, and
// PopulateFromFile hands the unit pair to ReadOwnedObjects to delimit each unit's block between
// the manager markers.
constexpr std::string_view SectionStart = "[*UNIT_MANAGER]";
constexpr std::string_view SectionEnd = "[*UNIT_MANAGER_END]";
constexpr std::string_view UnitSection = "[*UNIT]";
constexpr std::string_view UnitEndSection = "[*UNIT_END]";

}  // namespace

// A function-local static, built once on first call and shared by every manager and view.
const TPropertyTable<TQuenUnitManagerBase>& TQuenUnitManagerBase::PublishedProperties() {
    static const TPropertyTable<TQuenUnitManagerBase> table;
    return table;
}

// ---- List operations ----

TQuenUnit& TQuenUnitManagerBase::AddEmptyUnit(const std::string& iUnitName) {
    auto unit = std::make_unique<TQuenUnit>();
    unit->SetUnitNameDev(iUnitName);
    unit->SetBuildDurationMonths(10);
    unit->SetSalesDurationMonth(1);
    unit->SetBuildMonthStart(1);
    unit->SetSCurveBuildCosts(true);
    Units().push_back(std::move(unit));
    // The vector holds unique_ptrs, so this reference stays valid when later push_backs reallocate
    // the vector; it dies only when the unit is erased or cleared.
    return *Units().back();
}

TQuenUnit& TQuenUnitManagerBase::AddUnit(std::unique_ptr<TQuenUnit> iUnit) {
    // Keeps null out of the list; the totals, setters and sensitivity loops dereference every
    // element without checking.
    if (!iUnit) throw EQuentivaError("No unit to add");
    Units().push_back(std::move(iUnit));
    return *Units().back();
}

void TQuenUnitManagerBase::DeleteUnit(int Index) {
    // Later units shift down one index, so indexes held elsewhere go stale. The erased unit is
    // destroyed, and any raw pointers to it or its sale lines in the sensitivity lists are left
    // dangling.
    CheckIndex("Unit", Index, Units().size());
    Units().erase(Units().begin() + Index);
}

void TQuenUnitManagerBase::DeleteUnit(const TQuenUnit* iUnit) {
    auto& units = Units();
    // Matches by pointer identity only, so a copy of a unit with equal contents is never removed;
    // a null iUnit finds nothing.
    const auto found =
        std::find_if(units.begin(), units.end(), [iUnit](const auto& unit) { return unit.get() == iUnit; });
    if (found != units.end()) units.erase(found);
}

// On a view this clears the list it shares with the owning manager.
void TQuenUnitManagerBase::ClearAllUnits() { Units().clear(); }

TQuenUnit& TQuenUnitManagerBase::GetUnit(int Index) {
    CheckIndex("Unit", Index, Units().size());
    return *Units()[static_cast<std::size_t>(Index)];
}

const TQuenUnit& TQuenUnitManagerBase::GetUnit(int Index) const {
    // Reuses the checked non-const overload; that overload only reads, so casting away const
    // changes nothing.
    return const_cast<TQuenUnitManagerBase*>(this)->GetUnit(Index);
}

// ---- Totals ----

double TQuenUnitManagerBase::GetTotalBuildCosts() const {
    // With no units every total here is 0.
    double total = 0;
    for (const auto& unit : Units()) total += unit->BuildTotal();
    return total;
}

double TQuenUnitManagerBase::GetTotalGrossArea() const {
    double total = 0;
    for (const auto& unit : Units()) total += unit->GrossArea();
    return total;
}

double TQuenUnitManagerBase::GetTotalNetArea() const {
    double total = 0;
    for (const auto& unit : Units()) total += unit->NetArea();
    return total;
}

double TQuenUnitManagerBase::GetTotalGrossValue() const {
    double total = 0;
    for (const auto& unit : Units()) total += unit->GetGrossValue();
    return total;
}

double TQuenUnitManagerBase::GetTotalNetValue() const {
    double total = 0;
    for (const auto& unit : Units()) total += unit->GetNetValue();
    return total;
}

double TQuenUnitManagerBase::GetTotalRentReceived() const {
    double total = 0;
    for (const auto& unit : Units()) total += unit->GetRentReceived();
    return total;
}

double TQuenUnitManagerBase::GetTotalGroundRent() const {
    double total = 0;
    // Non-capitalised units are skipped whatever ground rent amount they hold.
    for (const auto& unit : Units())
        if (unit->CapitalisedValuation()) total += unit->GroundRentAmount();
    return total;
}

// Runs the full GetUnitMonths pass even though only Total is used.
std::int64_t TQuenUnitManagerBase::GetTotalNumberOfMonths() const { return GetUnitMonths().Total; }

TUnitTotals TQuenUnitManagerBase::GetTotals() const {
    TUnitTotals totals;
    for (const auto& unit : Units()) {
        // Gross value is read once per unit and net is derived from it, so a unit's gross value is
        // not worked out twice in this pass.
        const double grossValue = unit->GetGrossValue();
        totals.GrossValue += grossValue;
        totals.NetValue += unit->NetValueFromGross(grossValue);
        totals.GrossArea += unit->GrossArea();
        totals.NetArea += unit->NetArea();
    }
    return totals;
}

TUnitMonths TQuenUnitManagerBase::GetUnitMonths() const {
    TUnitMonths months;
    // Starting at 1 keeps Total at 0 or more: with no units, or units all ending by month 1, Total
    // is 0.
    std::int64_t longest = 1;
    bool first = true;
    for (const auto& unit : Units()) {
        longest = std::max(longest, unit->GetTotalMonthsUntilEnd());
        // The first unit seeds all four fields, so the -1 defaults never take part in a min;
        // otherwise every start would stay -1. Builds 1–12 and 7–18 give BuildStart 1 and BuildEnd
        // 18.
        if (first) {
            months.BuildStart = unit->BuildMonthStart();
            months.BuildEnd = unit->BuildMonthEnd();
            months.SaleStart = unit->SalesStartMonth();
            months.SaleEnd = unit->SaleMonthEnd();
            first = false;
            continue;
        }
        // The explicit template argument makes both operands the same 64-bit type whatever type
        // the unit returns.
        months.BuildStart = std::min<std::int64_t>(months.BuildStart, unit->BuildMonthStart());
        months.BuildEnd = std::max(months.BuildEnd, unit->BuildMonthEnd());
        months.SaleStart = std::min<std::int64_t>(months.SaleStart, unit->SalesStartMonth());
        months.SaleEnd = std::max(months.SaleEnd, unit->SaleMonthEnd());
    }
    // A largest months-until-end of 25 gives Total 24.
    months.Total = longest - 1;
    return months;
}

bool TQuenUnitManagerBase::AreSomeUnitsLetPriorToSale() const {
    // False for an empty list; stops at the first unit let prior to sale.
    return std::any_of(Units().begin(), Units().end(), [](const auto& unit) { return unit->LetPriorToSale(); });
}

// ---- Settings pushed into the units ----

void TQuenUnitManagerBase::SetInflationRate(double value) {
    // Only units already in the list receive the value; AddEmptyUnit and AddUnit do not apply the
    // stored rate.
    FInflationRate = value;
    for (auto& unit : Units()) unit->SetInflationRate(value);
}

void TQuenUnitManagerBase::SetInflationFields(TQuenInflation value) {
    FInflationFields = value;
    for (auto& unit : Units()) unit->SetInflationFields(value);
}

void TQuenUnitManagerBase::SetSalesDetails(int SalesStartMonth, int SalesDuration, int SalesLag, bool UseSalesLag) {
    // Checked before any unit changes, so a refused value leaves every unit as it was.
    CheckWholeNumberRange("SalesStartMonth", SalesStartMonth);
    CheckWholeNumberRange("SalesDurationMonth", SalesDuration);
    CheckWholeNumberRange("SalesStartLag", SalesLag);
    // Both the start month and the lag are written to every unit whatever UseSalesLag is.
    for (auto& unit : Units()) {
        unit->SetSalesStartTracksBuildEnd(UseSalesLag);
        unit->SetSalesDurationMonth(SalesDuration);
        unit->SetSalesStartMonth(SalesStartMonth);
        unit->SetSalesStartLag(SalesLag);
    }
}

void TQuenUnitManagerBase::SetHeadLeaseDetails(bool iIsLeasehold, double iGRAmount, TGroundRentAmountType iGRType,
                                               int iHeadLeaseYearsRemaining) {
    // The term is range-checked only for leasehold, the only case in which it is stored.
    if (iIsLeasehold) CheckWholeNumberRange("HeadLeaseYearsRemaining", iHeadLeaseYearsRemaining);
    // Only the amount type needs the total ERV of the capitalised units. For any other type the
    // total stays 0, so the else branch below leaves the share at 0.
    double totalERV = 0;
    if (iGRType == gratAmount)
        for (const auto& unit : Units())
            if (unit->CapitalisedValuation()) totalERV += unit->UnitSalesManager().TotalERV();
    for (auto& unit : Units()) {
        // Non-capitalised units carry no head-lease details.
        if (!unit->CapitalisedValuation()) continue;
        unit->SetIsLeasehold(iIsLeasehold);
        // Off leasehold the previous term and share stay; the valuation ignores them.
        if (!iIsLeasehold) continue;
        unit->SetHeadLeaseYearsRemaining(iHeadLeaseYearsRemaining);
        const double erv = unit->UnitSalesManager().TotalERV();
        double share = 0;
        // A unit with zero ERV gets share 0 in either mode. Percentage example: 0.05 × ERV 20000 =
        // 1000. Amount example: 1000 split over ERVs 300 and 700 gives 300 and 700.
        if (erv != 0) {
            if (iGRType == gratPercentage)
                share = iGRAmount * erv;
            else if (totalERV != 0)  // rents that cancel out leave nothing to share by
                share = iGRAmount * (erv / totalERV);
        }
        // Written even when 0, replacing the unit's previous amount.
        unit->SetGroundRentAmount(share);
    }
}

// ---- Test data ----

void TQuenUnitManagerBase::CreateTestData() {
    struct TSample {
        const char* Name;
        const char* Type;
        double GrossArea;
        double Ratio;
        int BuildStart;
        int BuildDuration;
        double BuildRate;
        int SalesStart;
        int SalesDuration;
        double SaleRate;
    };
    // Two fixed sample units; the fields follow TSample's order.
    static const TSample samples[] = {
        {"Office", "Commercial", 30000, 0.8, 1, 12, 125, 15, 1, 50},
        {"House & Flats", "Residential", 10000, 0.75, 7, 12, 85, 20, 1, 30},
    };
    for (const auto& sample : samples) {
        // Samples are appended after any existing units; the list is not cleared first.
        TQuenUnit& unit = AddEmptyUnit(sample.Name);
        unit.SetUnitType(sample.Type);
        unit.SetDimensionsMetric(false);
        unit.SetGrossArea(sample.GrossArea);
        unit.SetUseGrossToNetRatio(true);
        unit.SetGrossToNetRatio(sample.Ratio);
        unit.SetBuildMonthStart(sample.BuildStart);
        unit.SetBuildDurationMonths(sample.BuildDuration);
        unit.SetBuildRate(sample.BuildRate);
        unit.SetSalesStartMonth(sample.SalesStart);
        unit.SetSalesDurationMonth(sample.SalesDuration);
        // The sale rate goes on the first sale line of the new unit.
        unit.UnitSalesManager().GetUnitSale(0).SetRate(sample.SaleRate);
    }
}

// ---- Storage ----

void TQuenUnitManagerBase::AddToFile(TLines& file) const {
    // Order written: start marker, the manager's property lines, each unit's block in list order,
    // end marker. PopulateFromFile reads back this bracket.
    file.emplace_back(SectionStart);
    WritePublishedProperties(file, *this);
    for (const auto& unit : Units()) unit->AddToFile(file);
    file.emplace_back(SectionEnd);
}

void TQuenUnitManagerBase::PopulateFromFile(const TSectionList& sections) {
    // Clearing comes first, so a missing section throws with the list already empty.
    ClearAllUnits();
    // The check below treats sections.size() as "not found".
    const std::size_t start = FindSection(sections, SectionStart);
    if (start == sections.size()) throw EQuentivaError("Unit manager section \"[*UNIT_MANAGER]\" not found");
    ReadPublishedProperties(sections[start].Lines, *this);
    // Without an end marker no units are read.
    ReadOwnedObjects(sections, start, FindSection(sections, SectionEnd), UnitSection, UnitEndSection,
                     [this]() -> IQuenStorage& { return AddEmptyUnit(); });
}

// Three units give "Units x 3".
std::string TQuenUnitManagerBase::DisplayName() const { return "Units x " + std::to_string(NumberOfUnits()); }

// ---- Sensitivity ----

bool TQuenUnitManagerBase::IncludesCapitalised(bool /*capitalised*/) const { return true; }

void TQuenUnitManagerBase::CollectSensitivityObjects(TQuenSensitivityField field,
                                                     std::vector<IQuenSensitivity*>& list) const {
    // Cleared first, so the member vectors can be refilled on each prepare.
    list.clear();
    for (const auto& unit : Units()) {
        // The base includes both kinds; the views filter by the unit's valuation kind.
        if (!IncludesCapitalised(unit->CapitalisedValuation())) continue;
        if (field == sen_All_Units_BuildCost) {
            list.push_back(unit.get());
        } else if (field == sen_All_Units_Sale_Value) {
            auto& sales = unit->UnitSalesManager();
            // Every sale line of an included unit is collected, so the sale-value item steps each
            // line separately.
            for (int i = 0; i < sales.NumberOfSales(); ++i) list.push_back(&sales.GetUnitSale(i));
        }
    }
}

bool TQuenUnitManagerBase::CollidesWith(const IQuenSensitivity* iObj, TQuenSensitivityField iFieldUnitMan,
                                        TQuenSensitivityField iFieldObj) const {
    // Build cost collides only with a unit's own sen_BuildCost, and only for a unit of an included
    // kind.
    if (iFieldUnitMan == sen_All_Units_BuildCost) {
        const auto* unit = dynamic_cast<const TQuenUnit*>(iObj);
        return unit != nullptr && iFieldObj == sen_BuildCost && IncludesCapitalised(unit->CapitalisedValuation());
    }
    if (iFieldUnitMan == sen_All_Units_Sale_Value) {
        // Every field of a sale line feeds its sale value.
        const auto* sale = dynamic_cast<const TQuenUnitSale*>(iObj);
        // The parent unit's kind decides, so the capitalised view ignores sale lines of
        // non-capitalised units.
        return sale != nullptr && IncludesCapitalised(sale->ParentUnitCapitalised());
    }
    return false;
}

std::vector<std::string> TQuenUnitManagerBase::PercentageSteps(int valuesEitherSide, double incrementAmount) {
    // A zero or negative count gives the single label "0", with no range check.
    if (valuesEitherSide <= 0) return {"0"};
    CheckSensitivityValuesEitherSide(valuesEitherSide);
    std::vector<std::string> values;
    values.reserve(2 * static_cast<std::size_t>(valuesEitherSide) + 1);
    for (int k = -valuesEitherSide; k <= valuesEitherSide; ++k) {
        // Two either side with step 0.05 gives five labels for -0.1, -0.05, 0, 0.05 and 0.1.
        double value = k * incrementAmount;
        if (value == 0) value = 0;  // no "-0" for a negative increment
        values.push_back(FloatToStrGeneral(value));
    }
    return values;
}

void TQuenUnitManagerBase::CheckAggregateSteps(int valuesEitherSide, double incrementAmount) {
    if (valuesEitherSide <= 0) return;
    CheckSensitivityValuesEitherSide(valuesEitherSide);
    // The lowest value of the run, as a fraction; -1 (-100%) itself is allowed.
    const double lowest = -std::fabs(static_cast<double>(valuesEitherSide) * incrementAmount);
    // The 1e-9 margin lets a run that lands on -1 with rounding error through. fabs treats a
    // negative step the same way: 4 × 0.3 or 4 × -0.3 reaches -1.2 and is refused.
    if (lowest < -1 - 1e-9)
        throw EQuentivaError(
            "The step and the number of values take the values below -100%: use a smaller step or fewer values");
}

void TQuenUnitManagerBase::PrepareObjects(const std::vector<IQuenSensitivity*>& objects, TQuenSensitivityField field,
                                          int valuesEitherSide, double incrementAmount) {
    // Each object steps its own value by the percentage in its slot 2 and keeps slot 1.
    const TQuenSensitivityField objectField = field == sen_All_Units_BuildCost ? sen_BuildCost : field;
    // Slot 1 gets sen_NO_FIELD and step 0, so only slot 2 is live. That is why both of the
    // manager's slots drive and restore their objects through the objects' Field2 methods.
    for (auto* object : objects)
        object->PrepareForSensitivity2Fields(sen_NO_FIELD, objectField, valuesEitherSide, 0, incrementAmount,
                                             stype_Percentage, stype_Percentage);
}

void TQuenUnitManagerBase::PrepareForSensitivity(TQuenSensitivityField AFieldName, int NumberOfValuesEitherSide,
                                                 double IncrementAmount, TQuenSensitivityType /*IncrementType*/) {
    // The steps of the "all units" items are always percentages.
    CheckAggregateSteps(NumberOfValuesEitherSide, IncrementAmount);
    // The check runs before anything changes, so a refused step leaves the previous preparation in
    // place; the labels are built last.
    CollectSensitivityObjects(AFieldName, FSensitivityObjects);
    FSensitivityValues.clear();
    PrepareObjects(FSensitivityObjects, AFieldName, NumberOfValuesEitherSide, IncrementAmount);
    FSensitivityValues = PercentageSteps(NumberOfValuesEitherSide, IncrementAmount);
}

void TQuenUnitManagerBase::PrepareForSensitivity2Fields(TQuenSensitivityField AFieldName1,
                                                        TQuenSensitivityField AFieldName2,
                                                        int NumberOfValuesEitherSide, double IncrementAmount1,
                                                        double IncrementAmount2,
                                                        TQuenSensitivityType /*IncrementType1*/,
                                                        TQuenSensitivityType /*IncrementType2*/) {
    // Checked for both before anything is prepared.
    if (AFieldName1 != sen_NO_FIELD) CheckAggregateSteps(NumberOfValuesEitherSide, IncrementAmount1);
    // Slot 2 is always checked; slot 1 is checked only when it names a field.
    CheckAggregateSteps(NumberOfValuesEitherSide, IncrementAmount2);
    CollectSensitivityObjects(AFieldName1, FSensitivityObjects);
    CollectSensitivityObjects(AFieldName2, FSensitivityObjects2);
    FSensitivityValues.clear();
    FSensitivityValues2.clear();
    PrepareObjects(FSensitivityObjects, AFieldName1, NumberOfValuesEitherSide, IncrementAmount1);
    PrepareObjects(FSensitivityObjects2, AFieldName2, NumberOfValuesEitherSide, IncrementAmount2);
    FSensitivityValues = PercentageSteps(NumberOfValuesEitherSide, IncrementAmount1);
    FSensitivityValues2 = PercentageSteps(NumberOfValuesEitherSide, IncrementAmount2);
}

void TQuenUnitManagerBase::ChangeToSensitivityValue(int Index) {
    // The same index moves every collected object together, keeping them in line with
    // FSensitivityValues.
    for (auto* object : FSensitivityObjects) object->ChangeToSensitivityValueField2(Index);
}

void TQuenUnitManagerBase::ChangeToSensitivityValueField2(int Index) {
    for (auto* object : FSensitivityObjects2) object->ChangeToSensitivityValueField2(Index);
}

void TQuenUnitManagerBase::RestoreOriginalValues() {
    // Restores only the objects collected by the last prepare; they must still exist.
    for (auto* object : FSensitivityObjects) object->RestoreOriginalValuesField2();
}

void TQuenUnitManagerBase::RestoreOriginalValuesField2() {
    for (auto* object : FSensitivityObjects2) object->RestoreOriginalValuesField2();
}

double TQuenUnitManagerBase::GetSensitivityValue(int Index) const {
    // Labels hold fractions, so multiplying by 100 gives percent: 0.05 gives 5.
    return SensitivityNumberAt(FSensitivityValues, Index) * 100;
}

double TQuenUnitManagerBase::GetSensitivityValueField2(int Index) const {
    return SensitivityNumberAt(FSensitivityValues2, Index) * 100;
}

std::string TQuenUnitManagerBase::GetSensitivityValueAsString(int Index) const {
    // The percent value with a "%" appended.
    return FloatToStrGeneral(GetSensitivityValue(Index)) + "%";
}

std::string TQuenUnitManagerBase::GetSensitivityValueAsStringField2(int Index) const {
    return FloatToStrGeneral(GetSensitivityValueField2(Index)) + "%";
}

void TQuenUnitManagerBase::GetListOfSensitivityFields(
    std::span<TQuenSensitivityField> /*ASensitivityFieldList*/) const {
    // The aggregates offer no code list; the caller's array stays as it was.
}

// Names the two aggregate fields, matching GetNumberOfSensitivityFields returning 2.
void TQuenUnitManagerBase::GetListOfSensitivityFields(std::vector<std::string>& oList) const {
    oList.clear();
    oList.push_back(SensitivityFieldToText(sen_All_Units_BuildCost));
    oList.push_back(SensitivityFieldToText(sen_All_Units_Sale_Value));
}

void TQuenUnitManagerBase::RemoveSensitivityValuesLow(int /*iNewTotal*/) {
    // The objects' runs stay aligned with the manager's list, so nothing is dropped.
}

void TQuenUnitManagerBase::RemoveSensitivityValues2Low(int /*iNewTotal*/) {}

std::string TQuenUnitManagerBase::GetOriginalValueForFieldAsString(TQuenSensitivityField /*iField*/) const {
    // Returns empty for every field.
    return {};
}

std::string TQuenUnitManagerBase::IsOriginalValueForFieldZero(TQuenSensitivityField iField) const {
    // Uses a local list, so the prepared member lists stay untouched; the first non-empty answer
    // from any object is returned.
    std::vector<IQuenSensitivity*> objects;
    CollectSensitivityObjects(iField, objects);
    for (const auto* object : objects) {
        std::string answer = object->IsOriginalValueForFieldZero(iField);
        if (!answer.empty()) return answer;
    }
    return {};
}

// ---- The views ----

bool TQuenUnitManagerCap::IncludesCapitalised(bool capitalised) const { return capitalised; }

bool TQuenUnitManagerCap::IsObjectIncludedInSensitivity(const IQuenSensitivity* iObj,
                                                        TQuenSensitivityField iFieldUnitMan,
                                                        TQuenSensitivityField iFieldObj) const {
    // CollidesWith calls IncludesCapitalised virtually, so this view's override filters the match.
    return CollidesWith(iObj, iFieldUnitMan, iFieldObj);
}

// Derives from the capitalised view but reverses its test.
bool TQuenUnitManagerNonCap::IncludesCapitalised(bool capitalised) const { return !capitalised; }

bool TQuenUnitManagerNonCap::IsObjectIncludedInSensitivity(const IQuenSensitivity* iObj,
                                                           TQuenSensitivityField iFieldUnitMan,
                                                           TQuenSensitivityField iFieldObj) const {
    return CollidesWith(iObj, iFieldUnitMan, iFieldObj);
}

// ---- The scheme's manager ----

TQuenUnitManager::TQuenUnitManager()
    : FUnitManagerCap(std::make_unique<TQuenUnitManagerCap>(Units())),
      FUnitManagerNonCap(std::make_unique<TQuenUnitManagerNonCap>(Units())) {}

TQuenUnitManager::~TQuenUnitManager() = default;

bool TQuenUnitManager::IsObjectIncludedInSensitivity(const IQuenSensitivity* iObj, TQuenSensitivityField iFieldUnitMan,
                                                     TQuenSensitivityField iFieldObj) const {
    // The full manager includes units of both kinds.
    return CollidesWith(iObj, iFieldUnitMan, iFieldObj);
}

void TQuenUnitManager::ScaleCurrencyFields(double factor) {
    // Only the units are scaled; the stored inflation settings are left as they are.
    for (auto& unit : Units()) unit->ScaleCurrencyFields(factor);
}

void TQuenUnitManager::GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList) {
    // Appends without clearing oList; the view pointers are owned here and stay valid while this
    // manager lives.
    oList.push_back({"All units", this});
    oList.push_back({"Capitalised units only", FUnitManagerCap.get()});
    oList.push_back({"Non-Capitalised units only", FUnitManagerNonCap.get()});
    for (auto& unit : Units()) unit->GetListOfAllObjectsSensitivityEnabled(oList);
}

}  // namespace quentiva
