#pragma once
// Funds each month of a built cashflow in turn: the debt loans draw their share of
// the month's spending in priority order, the equity draws the rest, deferred loans
// catch up, receipts repay the debt and then the equity, any surplus is paid out to
// equity, and interest rolls up on every balance. In the last month every balance
// is repaid in full.
#include <vector>

#include "ledger/QuenCashflow.h"

namespace quentiva {

class TQuenLoan;
class TQuenLoanManager;

class TMonthlyFunding {
public:
    // Funds the months of `cashflow` (its last period is the last month) from the
    // manager's loans. Raises EQuentivaError when there is no equity tranche.
    TMonthlyFunding(TQuenCashflow& cashflow, const TQuenLoanManager& loans);

    // Raises the error of a scheme that has no equity tranche to fund its months.
    static void CheckCanFund(const TQuenLoanManager& loans);

    // Called for every month in ascending order, after every cost has been placed.
    void FundMonth(TQuenPaymentCollectionPeriod& period, int month);
    // The same with the month's pre-sale rent already added up (GetPreSaleRentForMonth).
    void FundMonth(TQuenPaymentCollectionPeriod& period, int month,
                   const TQuenPaymentCollectionPeriod::TPreSaleRent& rent);

private:
    struct TDebt {
        TQuenLoan* Loan;
        TPaymentDescription Name;
        int DisplayIndex;
        int DeferUntil;  // -1: not deferred
        int FirstMonth;  // first month of the loan's period
        int FinalMonth;  // the month it is repaid in full
        bool WholeDevelopment;
        bool PaysInterestMonthly;
    };

    bool IsActive(const TDebt& debt, int month) const;
    void DrawDebt(TQuenPaymentCollectionPeriod& period, int month, const TMonthExpenditure& expenditure);
    void DrawEquity(TQuenPaymentCollectionPeriod& period, int month, const TMonthExpenditure& expenditure);
    void DrawDeferredLoan(const TDebt& debt, TQuenPaymentCollectionPeriod& period, int month);
    void RepayDebt(TQuenPaymentCollectionPeriod& period, int month, double& pool);
    void RepayEquity(TQuenPaymentCollectionPeriod& period, int month, double& pool);
    void AddToPrincipal(TQuenLoan& loan, double amount);

    TQuenCashflow& FCashflow;
    std::vector<TDebt> FDebts;
    TQuenLoan* FEquity;
    TPaymentDescription FEquityName;
    bool FEquityPaysInterestMonthly;
    int FLastMonth;
};

}  // namespace quentiva
