#pragma once
// One source of finance: a debt loan from a lender, or the developer's equity. It
// holds the terms the user edits and, during a calculation, the running balances
// that the monthly funding step draws, rolls up and repays.
#include <span>
#include <string>
#include <vector>

#include "foundation/PropertyChecks.h"
#include "storage/PublishedProperties.h"
#include "foundation/SensitivitySlots.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

class TQuenLoan : public TSingleSensitivitySlot, public IQuenStorage {
public:
    // Priorities and loan months lie in this range.
    static constexpr int MinMonth = -WholeNumberLimit;
    static constexpr int MaxMonth = WholeNumberLimit;
    // The monthly equivalent of an annual rate uses this decimal exponent.
    static constexpr double MonthlyExponent = 0.083333333;

    TQuenLoan() = default;
    TQuenLoan(const TQuenLoan&) = delete;
    TQuenLoan& operator=(const TQuenLoan&) = delete;
    ~TQuenLoan() override = default;

    // Persisted properties (rates, ratios and percentages are fractions).
    double InterestRate() const { return FInterestRate; }
    // Also works out the monthly rate that interest accrues at.
    void SetInterestRate(double value);
    // The user's cap; 0 means none. Stored and edited only.
    double MaximumBalance() const { return FMaximumBalance; }
    void SetMaximumBalance(double value) { FMaximumBalance = value; }
    const std::string& LenderName() const { return FLenderName; }
    void SetLenderName(const std::string& value) { FLenderName = value; }
    const std::string& Notes() const { return FNotes; }
    void SetNotes(const std::string& value) { FNotes = value; }
    // Lower draws and is repaid first.
    int PriorityIndex() const { return FPriorityIndex; }
    void SetPriorityIndex(int value);
    double DebtRatio() const { return FDebtRatio; }
    void SetDebtRatio(double value) { FDebtRatio = value; }
    TLoanType LoanType() const { return FLoanType; }
    // Equity never pays its interest out monthly: an equity loan stores ltDrawDown.
    void SetLoanType(TLoanType value);
    double ArrangementFeeAmount() const { return FArrangementFeeAmount; }
    void SetArrangementFeeAmount(double value) { FArrangementFeeAmount = value; }
    double ArrangementFeePercentage() const { return FArrangementFeePercentage; }
    void SetArrangementFeePercentage(double value) { FArrangementFeePercentage = value; }
    bool ArrangementFeeIsAmount() const { return FArrangementFeeIsAmount; }
    void SetArrangementFeeIsAmount(bool value) { FArrangementFeeIsAmount = value; }
    TInterestPaid InterestPaid() const { return FInterestPaid; }
    void SetInterestPaid(TInterestPaid value);
    bool EquityLoan() const { return FEquityLoan; }
    void SetEquityLoan(bool value) { FEquityLoan = value; }
    bool EquityLoanShouldTrackDebt() const { return FEquityLoanShouldTrackDebt; }
    void SetEquityLoanShouldTrackDebt(bool value) { FEquityLoanShouldTrackDebt = value; }
    int LoanStartMonth() const { return FLoanStartMonth; }
    void SetLoanStartMonth(int value);
    int LoanEndMonth() const { return FLoanEndMonth; }
    void SetLoanEndMonth(int value);
    bool RepayOverDevelopmentPeriod() const { return FRepayOverDevelopmentPeriod; }
    void SetRepayOverDevelopmentPeriod(bool value) { FRepayOverDevelopmentPeriod = value; }
    // Read as the effective deferral month (GetDeferUntilMonth); the setter stores the entered month.
    int DeferUntilMonth() const { return GetDeferUntilMonth(); }
    void SetDeferUntilMonth(int value);
    // The month as entered, before the deferral rule.
    int StoredDeferUntilMonth() const { return FDeferUntilMonth; }
    bool SplitDebtRatio() const { return FSplitDebtRatio; }
    void SetSplitDebtRatio(bool value) { FSplitDebtRatio = value; }
    bool LinkToSitePurchase() const { return FLinkToSitePurchase; }
    void SetLinkToSitePurchase(bool value) { FLinkToSitePurchase = value; }
    bool LinkToSiteCosts() const { return FLinkToSiteCosts; }
    void SetLinkToSiteCosts(bool value) { FLinkToSiteCosts = value; }
    bool LinkToBuildCosts() const { return FLinkToBuildCosts; }
    void SetLinkToBuildCosts(bool value) { FLinkToBuildCosts = value; }
    bool LinkToAdditionalBuildCosts() const { return FLinkToAdditionalBuildCosts; }
    void SetLinkToAdditionalBuildCosts(bool value) { FLinkToAdditionalBuildCosts = value; }
    bool LinkToBuildAndAdditionalCosts() const { return FLinkToBuildAndAdditionalCosts; }
    void SetLinkToBuildAndAdditionalCosts(bool value) { FLinkToBuildAndAdditionalCosts = value; }
    bool LinkToMiscCosts() const { return FLinkToMiscCosts; }
    void SetLinkToMiscCosts(bool value) { FLinkToMiscCosts = value; }
    double PercentageOfSitePurchase() const { return FPercentageOfSitePurchase; }
    void SetPercentageOfSitePurchase(double value) { FPercentageOfSitePurchase = value; }
    double PercentageOfSiteCosts() const { return FPercentageOfSiteCosts; }
    void SetPercentageOfSiteCosts(double value) { FPercentageOfSiteCosts = value; }
    double PercentageOfBuildCosts() const { return FPercentageOfBuildCosts; }
    void SetPercentageOfBuildCosts(double value) { FPercentageOfBuildCosts = value; }
    double PercentageOfAdditionalBuildCosts() const { return FPercentageOfAdditionalBuildCosts; }
    void SetPercentageOfAdditionalBuildCosts(double value) { FPercentageOfAdditionalBuildCosts = value; }
    double PercentageOfBuildAndAdditionalCosts() const { return FPercentageOfBuildAndAdditionalCosts; }
    void SetPercentageOfBuildAndAdditionalCosts(double value) { FPercentageOfBuildAndAdditionalCosts = value; }
    double PercentageOfMiscCosts() const { return FPercentageOfMiscCosts; }
    void SetPercentageOfMiscCosts(double value) { FPercentageOfMiscCosts = value; }

    static const TPropertyTable<TQuenLoan>& PublishedProperties();

    // Running state of one calculation (not persisted).
    double LoanRunningPrincipal() const { return FLoanRunningPrincipal; }
    // Also raises MaxLoanBorrowed to the new principal when it is higher.
    void SetLoanRunningPrincipal(double value);
    double LoanRunningInterest() const { return FLoanRunningInterest; }
    void SetLoanRunningInterest(double value) { FLoanRunningInterest = value; }
    double MaxLoanBorrowed() const { return FMaxLoanBorrowed; }
    void SetMaxLoanBorrowed(double value) { FMaxLoanBorrowed = value; }

    // (1 + InterestRate)^0.083333333 - 1.
    double MonthlyRate() const;
    double GetLoanBalance() const { return FLoanRunningPrincipal + FLoanRunningInterest; }
    // Interest on principal and rolled-up interest for one month.
    void AddOneMonthsInterest();
    // Repays principal first, then rolled-up interest; an amount beyond the balance
    // is not consumed.
    void RepayLoan(double iAmount, double& oPrinPayment, double& oInterestPayment);
    void RepayPartOfLoan(double iAmount);
    double AddPrincipalAndInterest(double iPrin);
    double DeductPrincipalAndInterest(double iPrin);
    // Clears principal and interest; the peak principal stays.
    void ResetRunningTotals();
    // The month in which deferred drawings are taken up, or -1 when not deferred.
    int GetDeferUntilMonth() const;

    // IQuenStorage
    void AddToFile(TLines& file) const override;
    // Reads the lines of the first section.
    void PopulateFromFile(const TSectionList& sections) override;
    // Lender, " / ", the rate in percent with three decimals and "%".
    std::string DisplayName() const override;

    // IQuenSensitivity: one field, the interest rate, in slot 1 only (the slot operations
    // come from TSingleSensitivitySlot).
    int GetNumberOfSensitivityFields() const override { return 1; }
    void GetListOfSensitivityFields(std::span<TQuenSensitivityField> ASensitivityFieldList) const override;
    void GetListOfSensitivityFields(std::vector<std::string>& oList) const override;
    std::string GetOriginalValueForFieldAsString(TQuenSensitivityField iField) const override;
    std::string IsOriginalValueForFieldZero(TQuenSensitivityField iField) const override;

private:
    double FInterestRate = 0;
    // The monthly equivalent of FInterestRate, worked out whenever the rate is set:
    // interest accrues every month of every build.
    double FMonthlyRate = 0;
    double FMaximumBalance = 0;
    std::string FLenderName;
    std::string FNotes;
    int FPriorityIndex = 0;
    double FDebtRatio = 0;
    TLoanType FLoanType = ltDrawDownWithInterestRepayments;
    double FArrangementFeeAmount = 0;
    double FArrangementFeePercentage = 0;
    bool FArrangementFeeIsAmount = false;
    TInterestPaid FInterestPaid = ipMonthly;
    bool FEquityLoan = false;
    bool FEquityLoanShouldTrackDebt = false;
    int FLoanStartMonth = 0;
    int FLoanEndMonth = 0;
    bool FRepayOverDevelopmentPeriod = true;
    int FDeferUntilMonth = 0;
    bool FSplitDebtRatio = false;
    bool FLinkToSitePurchase = false;
    bool FLinkToSiteCosts = false;
    bool FLinkToBuildCosts = false;
    bool FLinkToAdditionalBuildCosts = false;
    bool FLinkToBuildAndAdditionalCosts = false;
    bool FLinkToMiscCosts = false;
    double FPercentageOfSitePurchase = 1.0;
    double FPercentageOfSiteCosts = 1.0;
    double FPercentageOfBuildCosts = 1.0;
    double FPercentageOfAdditionalBuildCosts = 1.0;
    double FPercentageOfBuildAndAdditionalCosts = 1.0;
    double FPercentageOfMiscCosts = 1.0;

    double FLoanRunningPrincipal = 0;
    double FLoanRunningInterest = 0;
    double FMaxLoanBorrowed = 0;

    // Sensitivity hooks
    bool AcceptsSensitivityField(TQuenSensitivityField field) const override { return field == sen_LoanRate; }
    double SensitivityFieldValue(TQuenSensitivityField) const override { return FInterestRate; }
    TSensitivityStepRule SensitivityStepRule(TQuenSensitivityField field) const override;
    void ApplySensitivityText(TQuenSensitivityField field, const std::string& text) override;
    std::string DecoratedSensitivityValue(TQuenSensitivityField field, const std::string& text) const override;
    double SensitivityDisplayNumber(TQuenSensitivityField field, double value) const override;
};

}  // namespace quentiva
