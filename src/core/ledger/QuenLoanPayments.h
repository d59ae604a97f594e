#pragma once
// The ledger of one month's loan movements: per loan, what was borrowed (in total or
// per cost category), what principal and interest was repaid, what extra principal
// the equity received, and whether the drawing is still deferred.
#include <cstddef>
#include <vector>

namespace quentiva {

class TQuenLoan;
class TQuenPaymentCollectionPeriod;
struct TMonthExpenditure;

// One loan's movements in one month. Borrowed amounts are positive; repayments
// accumulate as negative numbers.
class TQuenLoanPayment {
public:
    double FMiscCostsAmount = 0;
    double FAdditionalBuildCostsAmount = 0;
    double FSitePurchaseAmount = 0;
    double FBuildCostsAmount = 0;
    double FBuildAndAdditionalBuildCostsAmount = 0;
    double FSiteCostsAmount = 0;
    // Copied from the loan when the record is made; selects which amounts count.
    bool FSplitDebtRatio = false;
    double FTotalAmountBorrowed = 0;
    const TQuenLoan* FLoanObject = nullptr;
    bool FEquityLoan = false;
    double FInterestRepayments = 0;
    double FPrincipalRepayments = 0;
    // The drawing falls before the loan's deferral month and is not yet on the loan.
    bool FDeferredPayment = false;
    // Extra principal received this month (the equity's funding of paid-out debt interest).
    double FExtraAmountBorrowed = 0;

    // The six category amounts in split mode, else FTotalAmountBorrowed; plus the extra.
    double GetTotalAmountBorrowed() const;
    // The month's net movement of the loan.
    double GetBalance() const;
    void AddAmountBorrowedFromLoanPayment(const TQuenLoanPayment& iLoanPayment);
};

// A month's records in the order they were added; at most one record per loan is
// added by the funding step, and look-ups take a loan's first record.
// Pointers and references to records stay valid until the next record is added.
class TQuenLoanPaymentManager {
public:
    // A new record, not yet added. iMonth -1 makes a record that is never deferred.
    static TQuenLoanPayment CreateLoanPayment(const TQuenLoan& iLoan, int iMonth);

    TQuenLoanPayment& AddLoanPayment(const TQuenLoanPayment& iLoanPayment);
    std::size_t NumberOfLoanPayments() const { return FPayments.size(); }
    TQuenLoanPayment& GetLoanPayment(std::size_t iIndex) { return FPayments.at(iIndex); }
    const TQuenLoanPayment& GetLoanPayment(std::size_t iIndex) const { return FPayments.at(iIndex); }
    const std::vector<TQuenLoanPayment>& LoanPayments() const { return FPayments; }

    TQuenLoanPayment* GetLoanPaymentForObject(const TQuenLoan* iLoan);
    const TQuenLoanPayment* GetLoanPaymentForObject(const TQuenLoan* iLoan) const;

    // A debt loan's drawing for the month, added to the ledger; none when it is 0.
    TQuenLoanPayment* GetLoanAmountBorrowedForMonth(const TQuenLoan& iLoan,
                                                    const TQuenPaymentCollectionPeriod& iPayColPeriod);
    // The same from the month's expenditure read beforehand (it does not change
    // while the month is funded).
    TQuenLoanPayment* GetLoanAmountBorrowedForMonth(const TQuenLoan& iLoan, int iMonth,
                                                    const TMonthExpenditure& iExpenditure);
    // The equity's drawing: what the month's non-deferred debt drawings leave
    // uncovered, added to the ledger; none when it is 0.
    TQuenLoanPayment* AddEquityLoanPayment(const TQuenLoan& iLoan,
                                           const TQuenPaymentCollectionPeriod& iPayColPeriod);
    TQuenLoanPayment* AddEquityLoanPayment(const TQuenLoan& iLoan, int iMonth, const TMonthExpenditure& iExpenditure);

    // Each records on the loan's first record, made with month -1 when missing.
    TQuenLoanPayment& AddPrincipalRepaymentForLoan(const TQuenLoan& iLoan, double iAmount);
    TQuenLoanPayment& AddInterestRepaymentForLoan(const TQuenLoan& iLoan, double iAmount);
    TQuenLoanPayment& AddExtraPrincipalReceivedForLoan(const TQuenLoan& iLoan, double iAmount);

    // Frees every record (the storage is kept for the next calculation).
    void ClearPayments() { FPayments.clear(); }

    double GetTotalAmountBorrowed() const;
    double GetTotalAmountBorrowedExcludingEquity() const;
    double GetEquityTotalAmountBorrowed() const;
    double GetEquityBalance() const;
    // The loan's first record's amount borrowed, or 0.
    double GetTotalAmountBorrowedForLoan(const TQuenLoan* iLoan) const;

private:
    TQuenLoanPayment& FirstRecordFor(const TQuenLoan& iLoan);

    std::vector<TQuenLoanPayment> FPayments;
};

}  // namespace quentiva
