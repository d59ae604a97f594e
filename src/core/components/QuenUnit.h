#pragma once
// One building unit of a scheme: built over a run of months at a rate per area,
// then sold over a run of months for the sum of its sale lines or for their rent
// capitalised at a yield.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "components/QuenUnitSalesManager.h"
#include "components/ZEBSCurve.h"
#include "foundation/PropertyChecks.h"
#include "storage/PublishedProperties.h"
#include "foundation/SensitivitySlots.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

class TQuenUnit : public TSensitivitySlots, public IQuenStorage {
public:
    // Whole-month and count properties accept -MonthLimit..MonthLimit; the build
    // duration at most MaxBuildDuration. Setters refuse other values with
    // EQuentivaError and keep their value.
    static constexpr int MonthLimit = WholeNumberLimit;
    static constexpr int MaxBuildDuration = TZEBSCurve::MaxPeriods;

    TQuenUnit();
    TQuenUnit(const TQuenUnit&) = delete;
    TQuenUnit& operator=(const TQuenUnit&) = delete;
    ~TQuenUnit() override = default;

    static const TPropertyTable<TQuenUnit>& PublishedProperties();

    // ---- Published properties ----
    int BuildDurationMonths() const { return FBuildDurationMonths; }
    // Sets the S-curve's period count, then updates the sale start.
    void SetBuildDurationMonths(int value);
    int BuildMonthStart() const { return FBuildMonthStart; }
    // Updates the sale start.
    void SetBuildMonthStart(int value);
    double BuildRate() const { return FBuildRate; }
    // BuildTotal := BuildRate x GrossArea.
    void SetBuildRate(double value);
    double BuildTotal() const { return FBuildTotal; }
    // BuildRate := BuildTotal / GrossArea when the gross area is positive.
    void SetBuildTotal(double value);
    bool DimensionsMetric() const { return FDimensionsMetric; }
    void SetDimensionsMetric(bool value) { FDimensionsMetric = value; }
    int SalesDurationMonth() const { return FSalesDurationMonth; }
    void SetSalesDurationMonth(int value);
    int SalesStartMonth() const { return FSalesStartMonth; }
    void SetSalesStartMonth(int value);
    bool SalesStartTracksBuildEnd() const { return FSalesStartTracksBuildEnd; }
    void SetSalesStartTracksBuildEnd(bool value) { FSalesStartTracksBuildEnd = value; }
    int SalesStartLag() const { return FSalesStartLag; }
    void SetSalesStartLag(int value);
    double GrossArea() const { return FGrossArea; }
    // Derives the net area when the ratio is in use (also while loading).
    void SetGrossArea(double value);
    double NetArea() const { return FNetArea; }
    // Gives a unit without sale lines one line, and a unit with one line that line's area.
    void SetNetArea(double value);
    bool UseGrossToNetRatio() const { return FUseGrossToNetRatio; }
    void SetUseGrossToNetRatio(bool value);
    double GrossToNetRatio() const { return FGrossToNetRatio; }
    void SetGrossToNetRatio(double value);
    // The gross area whose net area at the ratio is the one given (the ratio's rule
    // turned round, for an editor whose sale areas set the net area); none without a
    // positive ratio, where it would be infinite.
    static std::optional<double> GrossAreaForNetArea(double netArea, double ratio);
    const std::string& UnitNameDev() const { return FUnitNameDev; }
    void SetUnitNameDev(const std::string& value) { FUnitNameDev = value; }
    const std::string& UnitType() const { return FUnitType; }
    void SetUnitType(const std::string& value) { FUnitType = value; }
    bool LetPriorToSale() const { return FLetPriorToSale; }
    void SetLetPriorToSale(bool value) { FLetPriorToSale = value; }
    bool RepayLoansFromPreSaleRent() const { return FRepayLoansFromPreSaleRent; }
    void SetRepayLoansFromPreSaleRent(bool value) { FRepayLoansFromPreSaleRent = value; }
    double ValuationYield() const { return FValuationYield; }
    void SetValuationYield(double value) { FValuationYield = value; }
    TDevValuationType ValuationBasis() const { return FValuationBasis; }
    void SetValuationBasis(TDevValuationType value);
    double PurchasersCostsForValuation() const { return FPurchasersCostsForValuation; }
    void SetPurchasersCostsForValuation(double value) { FPurchasersCostsForValuation = value; }
    int RentFreePeriod() const { return FRentFreePeriod; }
    void SetRentFreePeriod(int value);
    double PresalesRent() const { return FPresalesRent; }
    void SetPresalesRent(double value) { FPresalesRent = value; }
    bool SCurveBuildCosts() const { return FSCurveBuildCosts; }
    void SetSCurveBuildCosts(bool value);
    bool CapitalisedValuation() const { return FCapitalisedValuation; }
    void SetCapitalisedValuation(bool value);
    bool RentFreeUsesPV() const { return FRentFreeUsesPV; }
    void SetRentFreeUsesPV(bool value) { FRentFreeUsesPV = value; }
    double InflationRate() const { return FInflationRate; }
    void SetInflationRate(double value) { FInflationRate = value; }
    TQuenInflation InflationFields() const { return FInflationFields; }
    void SetInflationFields(TQuenInflation value) { FInflationFields = value; }
    bool SalesAdvancedView() const { return FSalesAdvancedView; }
    void SetSalesAdvancedView(bool value);
    bool IsLeasehold() const { return FIsLeasehold; }
    void SetIsLeasehold(bool value) { FIsLeasehold = value; }
    double GroundRentAmount() const { return FGroundRentAmount; }
    void SetGroundRentAmount(double value) { FGroundRentAmount = value; }
    int HeadLeaseYearsRemaining() const { return FHeadLeaseYearsRemaining; }
    void SetHeadLeaseYearsRemaining(int value);

    // ---- Owned parts ----
    TQuenUnitSalesManager& UnitSalesManager() { return FUnitSalesManager; }
    const TQuenUnitSalesManager& UnitSalesManager() const { return FUnitSalesManager; }
    const TZEBSCurve& SCurve() const { return FSCurve; }

    // ---- Timing (whole months, formed in 64 bits) ----
    // The last build month.
    std::int64_t BuildMonthEnd() const;
    // The last sale month.
    std::int64_t SaleMonthEnd() const;
    // One more than the last month with a build or sale payment.
    std::int64_t GetTotalMonthsUntilEnd() const;

    // ---- Values ----
    double GetGrossValue() const;
    // Purchaser's costs come off by division: gross / (1 + costs).
    double GetNetValue() const;
    // GetNetValue from a gross value already worked out.
    double NetValueFromGross(double grossValue) const;
    double RentFreeAmount() const;
    double GetRentReceived() const;

    // Appends the unit under "  " + name, then its sale lines.
    void GetListOfAllObjectsSensitivityEnabled(TSensitivityObjectList& oList);
    // Converts every money figure to another currency: the build rate (and so the
    // total), the ground rent share, the stored pre-sale rent and the sale lines.
    void ScaleCurrencyFields(double factor);

    // ---- IQuenStorage ----
    void AddToFile(TLines& file) const override;
    void PopulateFromFile(const TSectionList& sections) override;
    std::string DisplayName() const override;

    // ---- IQuenSensitivity (the slot operations come from TSensitivitySlots) ----
    // Varying the build duration or start moves a tracking sale start with it; the
    // sale start the unit had when the slot was prepared comes back on restoring.
    void PrepareForSensitivity(TQuenSensitivityField AFieldName, int NumberOfValuesEitherSide, double IncrementAmount,
                               TQuenSensitivityType IncrementType) override;
    void PrepareForSensitivity2Fields(TQuenSensitivityField AFieldName1, TQuenSensitivityField AFieldName2,
                                      int NumberOfValuesEitherSide, double IncrementAmount1, double IncrementAmount2,
                                      TQuenSensitivityType IncrementType1,
                                      TQuenSensitivityType IncrementType2) override;
    void RestoreOriginalValues() override;
    void RestoreOriginalValuesField2() override;
    int GetNumberOfSensitivityFields() const override;
    void GetListOfSensitivityFields(std::span<TQuenSensitivityField> ASensitivityFieldList) const override;
    void GetListOfSensitivityFields(std::vector<std::string>& oList) const override;
    std::string GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const override;
    std::string IsOriginalValueForFieldZero(TQuenSensitivityField iField) const override;

private:
    // The sale start month that tracking would give for a build start and duration.
    std::int64_t TrackedSalesStart(std::int64_t buildStart, std::int64_t duration) const;
    void CheckTrackedSalesStart(std::int64_t buildStart, std::int64_t duration) const;
    void UpdateSalesStartFromBuild();
    double ValuationPeriodRate() const;

    // Records the sale start for a slot about to be prepared with the field; a field the
    // unit does not accept leaves the slot, and so the record, as it was.
    void KeepSalesStartForSlot(int& kept, TQuenSensitivityField field) const;
    // After a slot's field went back through its setter: the recorded sale start again,
    // when the field is one whose setter moves it.
    void PutBackSalesStart(TQuenSensitivityField field, int kept);

    // ---- Sensitivity hooks ----
    bool AcceptsSensitivityField(TQuenSensitivityField field) const override;
    double SensitivityFieldValue(TQuenSensitivityField field) const override;
    TSensitivityStepRule SensitivityStepRule(TQuenSensitivityField field) const override;
    std::vector<std::string> SensitivityCandidates(TQuenSensitivityField field, double value, int valuesEitherSide,
                                                   double step) const override;
    void ApplySensitivityText(TQuenSensitivityField field, const std::string& text) override;
    std::string DecoratedSensitivityValue(TQuenSensitivityField field, const std::string& text) const override;
    double SensitivityDisplayNumber(TQuenSensitivityField field, double value) const override;

    int FBuildDurationMonths = 6;
    int FBuildMonthStart = 0;
    double FBuildRate = 0;
    double FBuildTotal = 0;
    bool FDimensionsMetric = false;
    int FSalesDurationMonth = 0;
    int FSalesStartMonth = 0;
    bool FSalesStartTracksBuildEnd = true;
    int FSalesStartLag = 0;
    double FGrossArea = 0;
    double FNetArea = 0;
    bool FUseGrossToNetRatio = true;
    double FGrossToNetRatio = 0.85;
    std::string FUnitNameDev;
    std::string FUnitType = "Commercial";
    bool FLetPriorToSale = false;
    bool FRepayLoansFromPreSaleRent = true;
    double FValuationYield = 0.05;
    TDevValuationType FValuationBasis = dtAnnuallyInArrears;
    double FPurchasersCostsForValuation = 0.058;
    int FRentFreePeriod = 0;
    double FPresalesRent = 0;
    bool FSCurveBuildCosts = false;
    bool FCapitalisedValuation = false;  // the constructor sets it true through its setter
    bool FRentFreeUsesPV = false;
    double FInflationRate = 0;
    TQuenInflation FInflationFields;
    bool FSalesAdvancedView = false;
    bool FIsLeasehold = false;
    double FGroundRentAmount = 0;
    int FHeadLeaseYearsRemaining = 0;

    // The sale start when slot 1 (2) was prepared.
    int FSalesStartBeforeSlot1 = 0;
    int FSalesStartBeforeSlot2 = 0;

    TQuenUnitSalesManager FUnitSalesManager;
    TZEBSCurve FSCurve;
    // True while the unit reads its own property lines: suppresses the derived area updates.
    bool FLoading = false;
};

}  // namespace quentiva
