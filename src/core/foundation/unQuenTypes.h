/*
 * Declares the appraisal model's enumerations, a bit-mask set of inflation fields, per-enumeration
 * tables of value names and payment-type texts, and the text conversions and helpers. The name
 * tables and PaymentTypeTexts are indexed by ordinal, so each must list its enumeration's values
 * in declaration order. The ledger keys its per-type arrays and 32-bit masks on
 * TCashflowPaymentType ordinals. The display conversions and pick-list fillers read their own
 * tables, separate from the value-name tables here.
 */
#pragma once
// The shared vocabulary of the appraisal model. The value names of every
// enumeration are written into scheme files, so their order and spelling are fixed.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quentiva {

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// The ordinal order is fixed. cptAll must stay 0 because the ledger's totals keep the all-entries
// sum in slot 0 and loop from 1 over the single types. Each ordinal is also a bit position in a
// 32-bit mask, which the sixteen values fit.
enum TCashflowPaymentType : int {
    cptAll, cptBuild, cptDebtPrincipal, cptDebtInterest, cptSaleProceeds, cptAdditionalBuildCosts,
    cptSiteCosts, cptSaleCosts, cptInitialPurchase, cptManualCostsGlobal, cptEquityPrincipal,
    cptEquityInterest, cptPreSaleRentReceived, cptPreSaleRentCosts, cptBuildAndAdditionalCosts,
    cptMiscCosts
};
// Must equal the number of TCashflowPaymentType values; it sizes PaymentTypeTexts and
// CashflowPaymentTypeNames and bounds the type check the ledger makes.
inline constexpr int CashflowPaymentTypeCount = 16;

// Ordinals 0 to 9 line up with BasisTypeNames and with the display table in unQuenTypes.cpp.
enum TBasisType : int {
    btBuildCosts, btSaleCosts, btSiteCosts, btManualGlobal, btManualPerUnit, btPreSaleRent,
    btBuildAndAdditionalCosts, btStampDutyUKCom, btStampDutyUKResi, btStampDutyScotResi
};

// Each value maps to a payment type through PaymentTypeOfCashflowType; cctMisc, for example, books
// its entries as cptMiscCosts.
enum TCostCashflowType : int {
    cctAdditionalBuild, cctSale, cctSite, cctMisc, cctPreSaleRent, cctBuildAndAdditionalCosts
};

enum TCostLinkedTriggerType : int {
    cltBuild, cltSale, cltSite, cltManual, cltPreSaleRentPeriod, cltStartPreSaleRentPeriod
};

enum TCostManualTriggerType : int {
    cmtStartBuild, cmtOverBuildPeriod, cmtStartSale, cmtOverSalePeriod, cmtSitePurchase, cmtManual,
    cmtStartPreSaleRentPeriod, cmtOverPreSaleRentPeriod, cmtFirstSale
};

enum TCostAppliedTo : int { catAll, catCapitalisedOnly, catNonCapitalisedOnly };

// Only dtMonthlyInAdvance changes the rent helpers below; the other two are treated as annual
// there.
enum TDevValuationType : int { dtAnnuallyInArrears, dtQuarterlyInAdvance, dtMonthlyInAdvance };

enum TResidualType : int { rtFromProfit, rtFromSiteValue };

enum TLoanType : int { ltAmortised, ltInterestOnly, ltDrawDown, ltDrawDownWithInterestRepayments };

enum TInterestPaid : int { ipMonthly, ip3Monthly, ip12Monthly };

enum TGroundRentAmountType : int { gratAmount, gratPercentage };

enum TQuenInflationFields : int { qniBuildCosts, qniCapitalisedSales, qniNonCapitalisedSales };

// A set of TQuenInflationFields, held as a bit mask (bit n for ordinal n).
class TQuenInflation {
public:
    constexpr TQuenInflation() = default;
    // Each listed member sets its bit, and a repeated member is simply set again, so
    // {qniBuildCosts, qniBuildCosts} equals {qniBuildCosts}.
    constexpr TQuenInflation(std::initializer_list<TQuenInflationFields> members) {
        for (auto m : members) fMask |= bit(m);
    }
    // Keeps only the three low bits, one per member, so a stored mask of 0xF reads back as 0x7 and
    // any other bits are dropped.
    static constexpr TQuenInflation FromMask(std::uint32_t mask) {
        TQuenInflation s;
        s.fMask = mask & 0x7u;
        return s;
    }
    constexpr std::uint32_t Mask() const { return fMask; }
    constexpr bool Contains(TQuenInflationFields f) const { return (fMask & bit(f)) != 0; }
    constexpr void Include(TQuenInflationFields f) { fMask |= bit(f); }
    constexpr void Exclude(TQuenInflationFields f) { fMask &= ~bit(f); }
    constexpr bool Empty() const { return fMask == 0; }
    friend constexpr bool operator==(TQuenInflation a, TQuenInflation b) { return a.fMask == b.fMask; }

private:
    // Bit n for ordinal n: qniCapitalisedSales is 1u << 1, which is 2.
    static constexpr std::uint32_t bit(TQuenInflationFields f) { return 1u << static_cast<int>(f); }
    std::uint32_t fMask = 0;
};

enum TQuenClassType : int {
    qnkNone, qnkScheme, qnkUnitManager, qnkUnit, qnkUnitSalesManager, qnkUnitSale,
    qnkCostGroupManager, qnkCostGroup, qnkCost, qnkLoan, qnkLoanManager
};

// sen_NO_FIELD is last, at ordinal 12, and stands for no field; passed as the first field of the
// two-field preparation, it has only the second slot varied.
enum TQuenSensitivityField : int {
    sen_BuildDuration, sen_BuildCost, sen_ERVpsf, sen_ValuationYield, sen_LoanRate, sen_ValuePerUnit,
    sen_Sale_NumOfUnits, sen_Sale_ValueTotal, sen_Cost_Value, sen_BuildMonthStart,
    sen_All_Units_BuildCost, sen_All_Units_Sale_Value, sen_NO_FIELD
};

enum TQuenSensitivityType : int { stype_Amount, stype_Percentage };

enum TQuenSensitivityResultType : int { srt_SiteValue, srt_ProfitAmount, srt_ProfitPercentage, srt_IRR };

// Each payment type's key (its value name, as scheme files and the appraisal's JSON
// write it), the word a message uses for what it holds, and the caption a list of
// figures shows; indexed by ordinal. Entry 9 is the global manual costs' total (no cost
// of today's cashflow types is booked there).
struct TPaymentTypeText {
    std::string_view Key;
    std::string_view Word;
    std::string_view Caption;
};
// Indexed by TCashflowPaymentType ordinal, so the entries must stay in declaration order, and each
// Key spells its value's name exactly.
inline constexpr std::array<TPaymentTypeText, CashflowPaymentTypeCount> PaymentTypeTexts = {{
    {"cptAll", "cashflow", "Cashflow total"},
    {"cptBuild", "build cost", "Build costs"},
    {"cptDebtPrincipal", "debt principal", "Debt principal"},
    {"cptDebtInterest", "debt interest", "Debt interest"},
    {"cptSaleProceeds", "sale proceeds", "Sale proceeds"},
    {"cptAdditionalBuildCosts", "additional build cost", "Additional build costs"},
    {"cptSiteCosts", "site cost", "Site costs"},
    {"cptSaleCosts", "sale cost", "Sale costs"},
    {"cptInitialPurchase", "site purchase", "Site purchase"},
    {"cptManualCostsGlobal", "manual cost", "Manual costs"},
    {"cptEquityPrincipal", "equity principal", "Equity principal"},
    {"cptEquityInterest", "equity interest", "Equity interest"},
    {"cptPreSaleRentReceived", "pre-sale rent", "Pre-sale rent received"},
    {"cptPreSaleRentCosts", "pre-sale rent cost", "Pre-sale rent costs"},
    {"cptBuildAndAdditionalCosts", "build and additional build cost", "Build and additional build costs"},
    {"cptMiscCosts", "miscellaneous cost", "Misc costs"},
}};
// The keys alone, indexed by ordinal.
inline constexpr std::array<std::string_view, CashflowPaymentTypeCount> CashflowPaymentTypeNames = [] {
    // Built at compile time by copying each Key, so the key list cannot drift from
    // PaymentTypeTexts.
    std::array<std::string_view, CashflowPaymentTypeCount> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = PaymentTypeTexts[i].Key;
    return keys;
}();
// Value-name tables, each indexed by ordinal and spelled as the enumeration's values. Their sizes
// equal the value counts, so a value added to an enumeration needs its name added here in the same
// place.
inline constexpr std::array<std::string_view, 10> BasisTypeNames = {
    "btBuildCosts", "btSaleCosts", "btSiteCosts", "btManualGlobal", "btManualPerUnit", "btPreSaleRent",
    "btBuildAndAdditionalCosts", "btStampDutyUKCom", "btStampDutyUKResi", "btStampDutyScotResi"};
inline constexpr std::array<std::string_view, 6> CostCashflowTypeNames = {
    "cctAdditionalBuild", "cctSale", "cctSite", "cctMisc", "cctPreSaleRent", "cctBuildAndAdditionalCosts"};
inline constexpr std::array<std::string_view, 6> CostLinkedTriggerTypeNames = {
    "cltBuild", "cltSale", "cltSite", "cltManual", "cltPreSaleRentPeriod", "cltStartPreSaleRentPeriod"};
inline constexpr std::array<std::string_view, 9> CostManualTriggerTypeNames = {
    "cmtStartBuild", "cmtOverBuildPeriod", "cmtStartSale", "cmtOverSalePeriod", "cmtSitePurchase",
    "cmtManual", "cmtStartPreSaleRentPeriod", "cmtOverPreSaleRentPeriod", "cmtFirstSale"};
inline constexpr std::array<std::string_view, 3> CostAppliedToNames = {
    "catAll", "catCapitalisedOnly", "catNonCapitalisedOnly"};
inline constexpr std::array<std::string_view, 3> DevValuationTypeNames = {
    "dtAnnuallyInArrears", "dtQuarterlyInAdvance", "dtMonthlyInAdvance"};
inline constexpr std::array<std::string_view, 2> ResidualTypeNames = {"rtFromProfit", "rtFromSiteValue"};
inline constexpr std::array<std::string_view, 4> LoanTypeNames = {
    "ltAmortised", "ltInterestOnly", "ltDrawDown", "ltDrawDownWithInterestRepayments"};
inline constexpr std::array<std::string_view, 3> InterestPaidNames = {"ipMonthly", "ip3Monthly", "ip12Monthly"};
inline constexpr std::array<std::string_view, 2> GroundRentAmountTypeNames = {"gratAmount", "gratPercentage"};
inline constexpr std::array<std::string_view, 3> QuenInflationFieldsNames = {
    "qniBuildCosts", "qniCapitalisedSales", "qniNonCapitalisedSales"};
inline constexpr std::array<std::string_view, 11> QuenClassTypeNames = {
    "qnkNone", "qnkScheme", "qnkUnitManager", "qnkUnit", "qnkUnitSalesManager", "qnkUnitSale",
    "qnkCostGroupManager", "qnkCostGroup", "qnkCost", "qnkLoan", "qnkLoanManager"};
// Unlike the display table, this one names sen_NO_FIELD in full rather than leaving it empty.
inline constexpr std::array<std::string_view, 13> QuenSensitivityFieldNames = {
    "sen_BuildDuration", "sen_BuildCost", "sen_ERVpsf", "sen_ValuationYield", "sen_LoanRate",
    "sen_ValuePerUnit", "sen_Sale_NumOfUnits", "sen_Sale_ValueTotal", "sen_Cost_Value",
    "sen_BuildMonthStart", "sen_All_Units_BuildCost", "sen_All_Units_Sale_Value", "sen_NO_FIELD"};
inline constexpr std::array<std::string_view, 2> QuenSensitivityTypeNames = {"stype_Amount", "stype_Percentage"};
inline constexpr std::array<std::string_view, 4> QuenSensitivityResultTypeNames = {
    "srt_SiteValue", "srt_ProfitAmount", "srt_ProfitPercentage", "srt_IRR"};

// The payment type that a cost's cashflow heading puts on its entries.
TCashflowPaymentType PaymentTypeOfCashflowType(TCostCashflowType type);

// Display texts and look-ups (exact comparison; a text in no table gives ordinal 0,
// the empty text gives sen_NO_FIELD for the sensitivity field).
std::string BasisToText(TBasisType v);
std::string CashflowTypeToText(TCostCashflowType v);
std::string ManualTriggerToText(TCostManualTriggerType v);
std::string AppliedToToText(TCostAppliedTo v);
std::string SensitivityFieldToText(TQuenSensitivityField v);
std::string SensitivityTypeToText(TQuenSensitivityType v);
std::string SensitivityResultTypeToText(TQuenSensitivityResultType v);
// Each look-up compares exactly, case included, so a display text with any other spelling reads as
// ordinal 0.
TBasisType BasisFromText(std::string_view text);
TCostCashflowType CashflowTypeFromText(std::string_view text);
TCostManualTriggerType ManualTriggerFromText(std::string_view text);
TCostAppliedTo AppliedToFromText(std::string_view text);
TQuenSensitivityField SensitivityFieldFromText(std::string_view text);
TQuenSensitivityType SensitivityTypeFromText(std::string_view text);
TQuenSensitivityResultType SensitivityResultTypeFromText(std::string_view text);
// Each clears the list before filling it, so a list index equals the ordinal.
void FillBasisList(std::vector<std::string>& list);
void FillCashflowTypeList(std::vector<std::string>& list);
void FillAppliedToList(std::vector<std::string>& list);
void FillSensitivityTypeList(std::vector<std::string>& list);

// Rent period helpers.
std::string RentPeriodSuffix(TDevValuationType basis);   // " pa" or " pcm"
int AnnualRentMultiplier(TDevValuationType basis);        // 12 for monthly, else 1

// (1 + m)^(month - 1) with m = (1 + annualRate)^0.083333333 - 1.
double InflationFactor(int month, double annualRate);

}  // namespace quentiva
