#include "finance/QuenLoan.h"

#include <array>
#include <cmath>

#include "document/NumberFormat.h"
#include "document/QuentivaError.h"
#include "document/SensitivityCandidates.h"

namespace quentiva {

namespace {

void CheckMonthRange(std::string_view property, int value) {
    if (value < TQuenLoan::MinMonth || value > TQuenLoan::MaxMonth)
        throw EQuentivaError(std::string(property) + " must be between " + std::to_string(TQuenLoan::MinMonth) +
                             " and " + std::to_string(TQuenLoan::MaxMonth) + ", not " + std::to_string(value));
}

template <std::size_t N>
void CheckOrdinal(std::string_view property, int ordinal, const std::array<std::string_view, N>&) {
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= N)
        throw EQuentivaError(std::string(property) + " has no value with ordinal " + std::to_string(ordinal));
}

// Sensitivity candidates are held as text in the current number format.
double SensitivityNumber(const std::string& text) {
    const auto value = TextToFloat(text, CurrentFormatSettings());
    if (!value) throw EQuentivaError("Sensitivity value \"" + text + "\" is not a number");
    return *value;
}

std::string GeneralText(double value) { return FloatToStrGeneral(value, CurrentFormatSettings()); }

}  // namespace

void TQuenLoan::SetPriorityIndex(int value) {
    CheckMonthRange("PriorityIndex", value);
    FPriorityIndex = value;
}

void TQuenLoan::SetLoanType(TLoanType value) {
    CheckOrdinal("LoanType", value, LoanTypeNames);
    FLoanType = FEquityLoan ? ltDrawDown : value;
}

void TQuenLoan::SetInterestPaid(TInterestPaid value) {
    CheckOrdinal("InterestPaid", value, InterestPaidNames);
    FInterestPaid = value;
}

void TQuenLoan::SetLoanStartMonth(int value) {
    CheckMonthRange("LoanStartMonth", value);
    FLoanStartMonth = value;
}

void TQuenLoan::SetLoanEndMonth(int value) {
    CheckMonthRange("LoanEndMonth", value);
    FLoanEndMonth = value;
}

void TQuenLoan::SetDeferUntilMonth(int value) {
    CheckMonthRange("DeferUntilMonth", value);
    FDeferUntilMonth = value;
}

const TPropertyTable<TQuenLoan>& TQuenLoan::PublishedProperties() {
    using K = TPropertyKind;
    using L = TQuenLoan;
    static const TPropertyTable<L> table = {
        Published<L>("InterestRate", K::pkDouble, &L::InterestRate, &L::SetInterestRate),
        Published<L>("MaximumBalance", K::pkDouble, &L::MaximumBalance, &L::SetMaximumBalance),
        Published<L>("LenderName", K::pkText, &L::LenderName, &L::SetLenderName),
        Published<L>("Notes", K::pkText, &L::Notes, &L::SetNotes),
        Published<L>("PriorityIndex", K::pkInteger, &L::PriorityIndex, &L::SetPriorityIndex),
        Published<L>("DebtRatio", K::pkDouble, &L::DebtRatio, &L::SetDebtRatio),
        Published<L>("LoanType", K::pkEnumeration, &L::LoanType, &L::SetLoanType, LoanTypeNames),
        Published<L>("ArrangementFeeAmount", K::pkDouble, &L::ArrangementFeeAmount, &L::SetArrangementFeeAmount),
        Published<L>("ArrangementFeePercentage", K::pkDouble, &L::ArrangementFeePercentage,
                     &L::SetArrangementFeePercentage),
        Published<L>("ArrangementFeeIsAmount", K::pkBoolean, &L::ArrangementFeeIsAmount,
                     &L::SetArrangementFeeIsAmount),
        Published<L>("InterestPaid", K::pkEnumeration, &L::InterestPaid, &L::SetInterestPaid, InterestPaidNames),
        Published<L>("EquityLoan", K::pkBoolean, &L::EquityLoan, &L::SetEquityLoan),
        Published<L>("EquityLoanShouldTrackDebt", K::pkBoolean, &L::EquityLoanShouldTrackDebt,
                     &L::SetEquityLoanShouldTrackDebt),
        Published<L>("LoanStartMonth", K::pkInteger, &L::LoanStartMonth, &L::SetLoanStartMonth),
        Published<L>("LoanEndMonth", K::pkInteger, &L::LoanEndMonth, &L::SetLoanEndMonth),
        Published<L>("RepayOverDevelopmentPeriod", K::pkBoolean, &L::RepayOverDevelopmentPeriod,
                     &L::SetRepayOverDevelopmentPeriod),
        // Written as the effective month, read back into the stored month.
        Published<L>("DeferUntilMonth", K::pkInteger, &L::GetDeferUntilMonth, &L::SetDeferUntilMonth),
        Published<L>("SplitDebtRatio", K::pkBoolean, &L::SplitDebtRatio, &L::SetSplitDebtRatio),
        Published<L>("LinkToSitePurchase", K::pkBoolean, &L::LinkToSitePurchase, &L::SetLinkToSitePurchase),
        Published<L>("LinkToSiteCosts", K::pkBoolean, &L::LinkToSiteCosts, &L::SetLinkToSiteCosts),
        Published<L>("LinkToBuildCosts", K::pkBoolean, &L::LinkToBuildCosts, &L::SetLinkToBuildCosts),
        Published<L>("LinkToAdditionalBuildCosts", K::pkBoolean, &L::LinkToAdditionalBuildCosts,
                     &L::SetLinkToAdditionalBuildCosts),
        Published<L>("LinkToBuildAndAdditionalCosts", K::pkBoolean, &L::LinkToBuildAndAdditionalCosts,
                     &L::SetLinkToBuildAndAdditionalCosts),
        Published<L>("LinkToMiscCosts", K::pkBoolean, &L::LinkToMiscCosts, &L::SetLinkToMiscCosts),
        Published<L>("PercentageOfSitePurchase", K::pkDouble, &L::PercentageOfSitePurchase,
                     &L::SetPercentageOfSitePurchase),
        Published<L>("PercentageOfSiteCosts", K::pkDouble, &L::PercentageOfSiteCosts, &L::SetPercentageOfSiteCosts),
        Published<L>("PercentageOfBuildCosts", K::pkDouble, &L::PercentageOfBuildCosts,
                     &L::SetPercentageOfBuildCosts),
        Published<L>("PercentageOfAdditionalBuildCosts", K::pkDouble, &L::PercentageOfAdditionalBuildCosts,
                     &L::SetPercentageOfAdditionalBuildCosts),
        Published<L>("PercentageOfBuildAndAdditionalCosts", K::pkDouble, &L::PercentageOfBuildAndAdditionalCosts,
                     &L::SetPercentageOfBuildAndAdditionalCosts),
        Published<L>("PercentageOfMiscCosts", K::pkDouble, &L::PercentageOfMiscCosts, &L::SetPercentageOfMiscCosts),
    };
    return table;
}

void TQuenLoan::SetLoanRunningPrincipal(double value) {
    FLoanRunningPrincipal = value;
    if (value > FMaxLoanBorrowed) FMaxLoanBorrowed = value;
}

double TQuenLoan::MonthlyRate() const { return std::pow(1.0 + FInterestRate, MonthlyExponent) - 1.0; }

void TQuenLoan::AddOneMonthsInterest() { FLoanRunningInterest += GetLoanBalance() * MonthlyRate(); }

void TQuenLoan::RepayLoan(double iAmount, double& oPrinPayment, double& oInterestPayment) {
    if (iAmount > FLoanRunningPrincipal) {
        oPrinPayment = FLoanRunningPrincipal;
        const double remainder = iAmount - FLoanRunningPrincipal;
        SetLoanRunningPrincipal(0);
        if (FLoanRunningInterest > remainder) {
            oInterestPayment = remainder;
            FLoanRunningInterest -= remainder;
        } else {
            oInterestPayment = FLoanRunningInterest;
            FLoanRunningInterest = 0;
        }
    } else {
        SetLoanRunningPrincipal(FLoanRunningPrincipal - iAmount);
        oPrinPayment = iAmount;
        oInterestPayment = 0;
    }
}

void TQuenLoan::RepayPartOfLoan(double iAmount) {
    double principal = 0;
    double interest = 0;
    RepayLoan(iAmount, principal, interest);
}

double TQuenLoan::AddPrincipalAndInterest(double iPrin) {
    SetLoanRunningPrincipal(FLoanRunningPrincipal + iPrin);
    const double interest = iPrin * MonthlyRate();
    FLoanRunningInterest += interest;
    return interest;
}

double TQuenLoan::DeductPrincipalAndInterest(double iPrin) {
    SetLoanRunningPrincipal(FLoanRunningPrincipal - iPrin);
    const double interest = iPrin * MonthlyRate();
    FLoanRunningInterest -= interest;
    return interest;
}

void TQuenLoan::ResetRunningTotals() {
    FLoanRunningInterest = 0;
    SetLoanRunningPrincipal(0);
}

int TQuenLoan::GetDeferUntilMonth() const {
    if (FRepayOverDevelopmentPeriod) return FDeferUntilMonth > 1 ? FDeferUntilMonth : -1;
    return FDeferUntilMonth > FLoanStartMonth ? FDeferUntilMonth : -1;
}

void TQuenLoan::AddToFile(TLines& file) const {
    file.emplace_back("[*LOAN]");
    WritePublishedProperties(file, *this);
    file.emplace_back("[*LOAN_END]");
}

void TQuenLoan::PopulateFromFile(const TSectionList& sections) {
    if (!sections.empty()) ReadPublishedProperties(sections.front().Lines, *this);
}

std::string TQuenLoan::DisplayName() const {
    return FLenderName + " / " + FormatFloat("0.000", FInterestRate * 100, CurrentFormatSettings()) + "%";
}

void TQuenLoan::PrepareForSensitivity(TQuenSensitivityField AFieldName, int NumberOfValuesEitherSide,
                                      double IncrementAmount, TQuenSensitivityType IncrementType) {
    FSensitivityValues.clear();
    if (AFieldName != sen_LoanRate) return;
    FSensitivityFieldName = AFieldName;
    FSensitivityOriginalValue = GeneralText(FInterestRate);
    // Amount steps are in percentage points of the rate.
    const double step = SensitivityStep(FInterestRate, IncrementAmount, IncrementType, true, false);
    FSensitivityValues =
        SensitivityCandidateTexts(FInterestRate, NumberOfValuesEitherSide, step, CurrentFormatSettings());
}

void TQuenLoan::RestoreOriginalValues() {
    if (FSensitivityFieldName != sen_LoanRate) return;
    FInterestRate = SensitivityNumber(FSensitivityOriginalValue);
}

void TQuenLoan::ChangeToSensitivityValue(int Index) {
    if (FSensitivityFieldName != sen_LoanRate) return;
    if (Index < 0 || Index >= GetNumberOfSensitivityValues())
        throw EQuentivaError("Sensitivity value index " + std::to_string(Index) + " out of range");
    FInterestRate = SensitivityNumber(FSensitivityValues[static_cast<std::size_t>(Index)]);
}

std::string TQuenLoan::GetSensitivityValueAsString(int Index) const {
    if (Index < 0 || Index >= GetNumberOfSensitivityValues()) return {};
    return GeneralText(GetSensitivityValue(Index)) + "%";
}

double TQuenLoan::GetSensitivityValue(int Index) const {
    if (Index < 0 || Index >= GetNumberOfSensitivityValues()) return 0;
    const auto value = TextToFloat(FSensitivityValues[static_cast<std::size_t>(Index)], CurrentFormatSettings());
    return value ? *value * 100 : 0;
}

void TQuenLoan::GetListOfSensitivityFields(std::span<TQuenSensitivityField>) const {
    // The loan offers no field codes: the caller's array stays as it is.
}

void TQuenLoan::GetListOfSensitivityFields(std::vector<std::string>& oList) const {
    oList.clear();
    oList.push_back(SensitivityFieldToText(sen_LoanRate));
}

void TQuenLoan::PrepareForSensitivity2Fields(TQuenSensitivityField, TQuenSensitivityField, int, double, double,
                                             TQuenSensitivityType, TQuenSensitivityType) {
    // A loan is never varied as the second field of a two-field analysis.
}

std::string TQuenLoan::GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const {
    if (iField != sen_LoanRate) return {};
    return GeneralText(FInterestRate * 100) + "%";
}

std::string TQuenLoan::IsOriginalValueForFieldZero(TQuenSensitivityField) const {
    return FInterestRate == 0 ? "Loan: " + FLenderName : std::string();
}

}  // namespace quentiva
