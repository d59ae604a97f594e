/*
 * Converts the model's enumerations to and from their display texts, fills pick lists with them,
 * maps a cost's cashflow heading to a payment type, and supplies rent-period and inflation
 * helpers. Every display table is indexed by enum ordinal, so a text's position is the value it
 * stands for. The three templates TextAt, OrdinalOf and Fill do all the table work, and the public
 * functions only pick a table and cast. Reading is forgiving: an ordinal outside a table gives an
 * empty text, and a text found in no table gives ordinal 0.
 */
#include "foundation/unQuenTypes.h"

#include <cmath>

namespace quentiva {

namespace {

// Display texts in the order of TBasisType; inserting or reordering an entry changes which value
// every text reads back as.
constexpr std::array<std::string_view, 10> BasisTexts = {
    "Build Costs", "Sale Costs", "Site Costs", "Fixed amount/scheme", "Fixed amount/unit", "Rent",
    "Build & Additional Build", "Stamp Duty UK Commercial", "Stamp Duty UK Residential", "Stamp Duty Scottish"};
constexpr std::array<std::string_view, 6> CashflowTypeTexts = {
    "Additional Build", "Sale", "Site", "Misc", "Rent", "Build & Additional Build"};
constexpr std::array<std::string_view, 9> ManualTriggerTexts = {
    "One payment at start of build", "For duration of build", "One payment at start of sale",
    "For duration of Sale", "At site purchase", "Manually allocate payments", "Start of letting period",
    "Over letting period", "First sale"};
constexpr std::array<std::string_view, 3> AppliedToTexts = {"All", "Capitalised Units Only",
                                                            "Non Capitalised Units Only"};
// The last entry, at ordinal 12 (sen_NO_FIELD), is empty, so SensitivityFieldToText(sen_NO_FIELD)
// gives the empty text and SensitivityFieldFromText turns it back into sen_NO_FIELD.
constexpr std::array<std::string_view, 13> SensitivityFieldTexts = {
    "Build duration", "Build cost", "ERV psf", "Valuation yield", "Loan rate", "Value per unit",
    "Number of units", "Value", "Cost value", "Build start month", "Build costs", "Sale values", ""};
constexpr std::array<std::string_view, 2> SensitivityTypeTexts = {"Amount", "Percentage"};
constexpr std::array<std::string_view, 4> SensitivityResultTypeTexts = {"Site value", "Profit amount",
                                                                        "Profit percentage", "IRR"};

// Returns the empty text for an ordinal below 0 or at or beyond N; for example, ordinal 10 with
// the ten-entry BasisTexts gives an empty string.
template <std::size_t N>
std::string TextAt(const std::array<std::string_view, N>& table, int ordinal) {
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= N) return {};
    return std::string(table[static_cast<std::size_t>(ordinal)]);
}

// Exact comparison in ordinal order; no match gives ordinal 0.
template <std::size_t N>
int OrdinalOf(const std::array<std::string_view, N>& table, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == text) return static_cast<int>(i);
    return 0;
}

// Clears the list first, so afterwards item i is exactly the text of ordinal i and an index chosen
// in the list casts straight back to the enum.
template <std::size_t N>
void Fill(const std::array<std::string_view, N>& table, std::vector<std::string>& list) {
    list.clear();
    for (auto t : table) list.emplace_back(t);
}

}  // namespace

TCashflowPaymentType PaymentTypeOfCashflowType(TCostCashflowType type) {
    switch (type) {
        case cctAdditionalBuild: return cptAdditionalBuildCosts;
        case cctSale: return cptSaleCosts;
        case cctSite: return cptSiteCosts;
        case cctMisc: return cptMiscCosts;
        case cctPreSaleRent: return cptPreSaleRentCosts;
        case cctBuildAndAdditionalCosts: return cptBuildAndAdditionalCosts;
    }
    // Reached only for a value outside the six cashflow types, since each named one returns inside
    // the switch.
    return cptManualCostsGlobal;
}

std::string BasisToText(TBasisType v) { return TextAt(BasisTexts, v); }
std::string CashflowTypeToText(TCostCashflowType v) { return TextAt(CashflowTypeTexts, v); }
std::string ManualTriggerToText(TCostManualTriggerType v) { return TextAt(ManualTriggerTexts, v); }
std::string AppliedToToText(TCostAppliedTo v) { return TextAt(AppliedToTexts, v); }
std::string SensitivityFieldToText(TQuenSensitivityField v) { return TextAt(SensitivityFieldTexts, v); }
std::string SensitivityTypeToText(TQuenSensitivityType v) { return TextAt(SensitivityTypeTexts, v); }
std::string SensitivityResultTypeToText(TQuenSensitivityResultType v) {
    return TextAt(SensitivityResultTypeTexts, v);
}

TBasisType BasisFromText(std::string_view text) { return static_cast<TBasisType>(OrdinalOf(BasisTexts, text)); }
TCostCashflowType CashflowTypeFromText(std::string_view text) {
    return static_cast<TCostCashflowType>(OrdinalOf(CashflowTypeTexts, text));
}
TCostManualTriggerType ManualTriggerFromText(std::string_view text) {
    return static_cast<TCostManualTriggerType>(OrdinalOf(ManualTriggerTexts, text));
}
TCostAppliedTo AppliedToFromText(std::string_view text) {
    return static_cast<TCostAppliedTo>(OrdinalOf(AppliedToTexts, text));
}
TQuenSensitivityField SensitivityFieldFromText(std::string_view text) {
    if (text.empty()) return sen_NO_FIELD;
    // A text found nowhere gives ordinal 0, which is sen_BuildDuration, not sen_NO_FIELD; only the
    // empty text maps to sen_NO_FIELD.
    return static_cast<TQuenSensitivityField>(OrdinalOf(SensitivityFieldTexts, text));
}
TQuenSensitivityType SensitivityTypeFromText(std::string_view text) {
    return static_cast<TQuenSensitivityType>(OrdinalOf(SensitivityTypeTexts, text));
}
TQuenSensitivityResultType SensitivityResultTypeFromText(std::string_view text) {
    return static_cast<TQuenSensitivityResultType>(OrdinalOf(SensitivityResultTypeTexts, text));
}

void FillBasisList(std::vector<std::string>& list) { Fill(BasisTexts, list); }
void FillCashflowTypeList(std::vector<std::string>& list) { Fill(CashflowTypeTexts, list); }
void FillAppliedToList(std::vector<std::string>& list) { Fill(AppliedToTexts, list); }
void FillSensitivityTypeList(std::vector<std::string>& list) { Fill(SensitivityTypeTexts, list); }

// Only monthly-in-advance valuation gives " pcm"; annual and quarterly both give " pa".
std::string RentPeriodSuffix(TDevValuationType basis) {
    return basis == dtMonthlyInAdvance ? " pcm" : " pa";
}

// Quarterly gives 1, like annual, so only a monthly rent is scaled up: 1,000 pcm becomes 12,000 a
// year.
int AnnualRentMultiplier(TDevValuationType basis) { return basis == dtMonthlyInAdvance ? 12 : 1; }

double InflationFactor(int month, double annualRate) {
    // The monthly equivalent uses the stored exponent 0.083333333, not an exact twelfth.
    const double monthly = std::pow(1.0 + annualRate, 0.083333333) - 1.0;
    // Month 1 gives exponent 0 and factor 1, so growth starts from month 2, and annualRate 0 gives
    // 1 for every month. Month 13 gives (1 + monthly)^12, which for a positive rate is a hair
    // under 1 + annualRate because the exponent falls just short of 1/12.
    return std::pow(1.0 + monthly, month - 1);
}

}  // namespace quentiva
