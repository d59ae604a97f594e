/*
 * Implements a loan's checked setters, the published property table through which it writes and
 * reads its file section, the running principal and interest arithmetic that the monthly funding
 * step calls, and its single sensitivity field, the interest rate. Principal changes only through
 * SetLoanRunningPrincipal, so the peak principal follows every draw. Interest is worked out at the
 * monthly rate that SetInterestRate caches, so the rate must be set through that setter for
 * interest to use it.
 */
#include "finance/QuenLoan.h"

#include <cmath>

#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

void TQuenLoan::SetPriorityIndex(int value) {
    CheckRange("PriorityIndex", value, MinMonth, MaxMonth);
    FPriorityIndex = value;
}

void TQuenLoan::SetLoanType(TLoanType value) {
    CheckOrdinal("LoanType", value, LoanTypeNames);
    // The value is checked even for an equity loan, which then stores ltDrawDown instead. Setting
    // EquityLoan afterwards does not change a type already stored.
    FLoanType = FEquityLoan ? ltDrawDown : value;
}

void TQuenLoan::SetInterestPaid(TInterestPaid value) {
    CheckOrdinal("InterestPaid", value, InterestPaidNames);
    FInterestPaid = value;
}

void TQuenLoan::SetLoanStartMonth(int value) {
    CheckRange("LoanStartMonth", value, MinMonth, MaxMonth);
    FLoanStartMonth = value;
}

void TQuenLoan::SetLoanEndMonth(int value) {
    CheckRange("LoanEndMonth", value, MinMonth, MaxMonth);
    FLoanEndMonth = value;
}

void TQuenLoan::SetDeferUntilMonth(int value) {
    CheckRange("DeferUntilMonth", value, MinMonth, MaxMonth);
    FDeferUntilMonth = value;
}

const TPropertyTable<TQuenLoan>& TQuenLoan::PublishedProperties() {
    using K = TPropertyKind;
    using L = TQuenLoan;
    // Built once, on the first call. LoanType is listed before EquityLoan; PopulateFromFile clears
    // the equity flag so that the type read first is kept as written.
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
    // The peak only ever rises. Setting the principal to 0 later, as ResetRunningTotals does,
    // leaves it at its highest value.
    if (value > FMaxLoanBorrowed) FMaxLoanBorrowed = value;
}

void TQuenLoan::SetInterestRate(double value) {
    FInterestRate = value;
    // For 0.12 a year: 1.12^0.083333333 - 1 ≈ 0.009489 a month. The exponent is just under 1/12,
    // so twelve compounded months give a little less than 12%.
    FMonthlyRate = std::pow(1.0 + FInterestRate, MonthlyExponent) - 1.0;
}

double TQuenLoan::MonthlyRate() const { return FMonthlyRate; }

// Interest is charged on the whole balance, rolled-up interest included, so it compounds month by
// month.
void TQuenLoan::AddOneMonthsInterest() { FLoanRunningInterest += GetLoanBalance() * MonthlyRate(); }

void TQuenLoan::RepayLoan(double iAmount, double& oPrinPayment, double& oInterestPayment) {
    // Only an amount strictly above the principal reaches the interest. With principal 100 and
    // interest 10: 105 pays 100 and 5, leaving 5 of interest; 120 pays 100 and 10, and the other
    // 10 is not reported; 100 or 50 pays principal only, and the interest stays.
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

// Applies the repayment and discards the principal and interest split.
void TQuenLoan::RepayPartOfLoan(double iAmount) {
    double principal = 0;
    double interest = 0;
    RepayLoan(iAmount, principal, interest);
}

// Interest for one month on the new principal is charged at once and returned.
// DeductPrincipalAndInterest takes it back at the current monthly rate, so the same amount
// reverses it exactly while the rate is unchanged.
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

// The principal goes through its setter, which leaves MaxLoanBorrowed untouched.
void TQuenLoan::ResetRunningTotals() {
    FLoanRunningInterest = 0;
    SetLoanRunningPrincipal(0);
}

// When repaying over the development period, any stored month after 1 counts; otherwise it must
// come after the loan's start. With start 5 and stored 3: -1 in the second case, 3 in the first.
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
    // An empty list leaves the loan as it was.
    if (sections.empty()) return;
    // Read as a fresh loan reads: the equity mark bends the loan type, which the lines
    // give first, so a loan read again (an edit put back) keeps the type its lines say.
    FEquityLoan = false;
    ReadPublishedProperties(sections.front().Lines, *this);
}

std::string TQuenLoan::DisplayName() const {
    // For example a lender "Bank" at 0.065 gives "Bank / 6.500%", with the decimal separator taken
    // from the current format settings.
    return FLenderName + " / " + FormatFloat("0.000", FInterestRate * 100, CurrentFormatSettings()) + "%";
}

TSensitivityStepRule TQuenLoan::SensitivityStepRule(TQuenSensitivityField /*field*/) const {
    // Amount steps are in percentage points of the rate.
    return {true, false};
}

void TQuenLoan::ApplySensitivityText(TQuenSensitivityField /*field*/, const std::string& text) {
    // Goes through SetInterestRate so that the monthly rate is worked out again.
    SetInterestRate(SensitivityNumber(text));
}

std::string TQuenLoan::DecoratedSensitivityValue(TQuenSensitivityField /*field*/, const std::string& text) const {
    // Text that does not parse as a number shows as 0%.
    return PercentText(TextToFloat(text).value_or(0.0));
}

double TQuenLoan::SensitivityDisplayNumber(TQuenSensitivityField /*field*/, double value) const {
    // The rate is stored as a fraction and shown in percent: 0.065 shows as 6.5.
    return value * 100;
}

void TQuenLoan::GetListOfSensitivityFields(std::span<TQuenSensitivityField>) const {
    // The loan offers no field codes: the caller's array stays as it is.
}

void TQuenLoan::GetListOfSensitivityFields(std::vector<std::string>& oList) const {
    // Cleared first, so the list always holds exactly the rate's name.
    oList.clear();
    oList.push_back(SensitivityFieldToText(sen_LoanRate));
}

std::string TQuenLoan::GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const {
    // Any other field gives empty text.
    if (iField != sen_LoanRate) return {};
    return PercentText(FInterestRate);
}

std::string TQuenLoan::IsOriginalValueForFieldZero(TQuenSensitivityField) const {
    // A non-empty result, naming the lender, signals a zero rate; empty text means the rate is not
    // zero.
    return FInterestRate == 0 ? "Loan: " + FLenderName : std::string();
}

}  // namespace quentiva
