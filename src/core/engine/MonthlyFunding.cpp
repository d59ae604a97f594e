/*
 * Funds a cashflow one month at a time. Each month, debt tranches are drawn in priority order,
 * then the equity, and any deferred loan reaching its month catches up the drawings the equity
 * carried for it. Sale proceeds and rent set to repay loans form a pool that repays debt in
 * priority order. Then other rent joins it, the equity is repaid, and whatever remains is paid out
 * to equity. Loans keep running principal and interest from call to call, and the catch-up reads
 * earlier months' ledgers, so the arithmetic relies on FundMonth being called once per month in
 * ascending order.
 */
#include "engine/MonthlyFunding.h"

#include <algorithm>

#include "foundation/QuentivaError.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"

namespace quentiva {

namespace {

// Display indexes of the equity's entries: drawings and paid-out debt interest,
// its own repayments and surplus, and the catch-up of a deferred loan.
constexpr int EquityDrawIndex = 0;
constexpr int EquityRepayIndex = 3;
constexpr int CatchUpIndex = 99;

}  // namespace

// Throws rather than let the constructor dereference a missing equity tranche.
void TMonthlyFunding::CheckCanFund(const TQuenLoanManager& loans) {
    if (!loans.GetEquityLoan()) throw EQuentivaError("The scheme has no equity tranche: add one before calculating");
}

// FEquity is taken in the initializer list but only dereferenced after CheckCanFund has thrown for
// a null one. FLastMonth is the number of periods, which is the month on which the equity and
// whole-development debts are cleared.
TMonthlyFunding::TMonthlyFunding(TQuenCashflow& cashflow, const TQuenLoanManager& loans)
    : FCashflow(cashflow), FEquity(loans.GetEquityLoan()), FLastMonth(cashflow.NumberOfPaymentCollections()) {
    CheckCanFund(loans);
    FEquityName = cashflow.InternDescription(FEquity->DisplayName());
    FEquityPaysInterestMonthly = FEquity->LoanType() == ltDrawDownWithInterestRepayments;

    std::vector<TQuenLoan*> ordered;
    loans.GetListOfLoansInOrderOfPriority(ordered, false);
    FDebts.reserve(ordered.size());
    int index = 0;
    for (TQuenLoan* loan : ordered) {
        TDebt debt{};
        debt.Loan = loan;
        debt.Name = cashflow.InternDescription(loan->DisplayName());
        // Display indexes follow priority order: the first debt gets 0, the next 1, and so on.
        debt.DisplayIndex = index++;
        debt.DeferUntil = loan->GetDeferUntilMonth();
        debt.WholeDevelopment = loan->RepayOverDevelopmentPeriod();
        // A debt repaid over the development period spans month 1 to the last month, whatever its
        // own start and end months.
        debt.FirstMonth = debt.WholeDevelopment ? 1 : loan->LoanStartMonth();
        debt.FinalMonth = debt.WholeDevelopment ? FLastMonth : loan->LoanEndMonth();
        debt.PaysInterestMonthly = loan->LoanType() == ltDrawDownWithInterestRepayments;
        FDebts.push_back(debt);
    }
}

bool TMonthlyFunding::IsActive(const TDebt& debt, int month) const {
    // Bounds are inclusive: a debt running from month 3 to month 10 is active in months 3 and 10
    // but not in month 11.
    return debt.WholeDevelopment || (month >= debt.FirstMonth && month <= debt.FinalMonth);
}

void TMonthlyFunding::AddToPrincipal(TQuenLoan& loan, double amount) {
    // Running principal is the balance later interest and repayments work on; a negative amount
    // lowers it.
    loan.SetLoanRunningPrincipal(loan.LoanRunningPrincipal() + amount);
}

void TMonthlyFunding::FundMonth(TQuenPaymentCollectionPeriod& period, int month) {
    // Takes the month's pre-sale rent from the period itself.
    FundMonth(period, month, period.GetPreSaleRentForMonth());
}

void TMonthlyFunding::FundMonth(TQuenPaymentCollectionPeriod& period, int month,
                                const TQuenPaymentCollectionPeriod::TPreSaleRent& rent) {
    // Funding adds no spending and no sale receipts, so the month's totals are read once.
    const TPaymentTypeTotals totals = period.GetTotalsForMonth();
    // Debt is drawn before equity, and deferred catch-ups come after both. A catch-up can
    // therefore move equity principal drawn this month over to the debt.
    const TMonthExpenditure expenditure = TMonthExpenditure::Of(totals);
    DrawDebt(period, month, expenditure);
    DrawEquity(period, month, expenditure);
    for (const auto& debt : FDebts)
        if (debt.DeferUntil == month) DrawDeferredLoan(debt, period, month);

    // The pool is money available for repayment. RepayDebt and RepayEquity consume it through the
    // reference.
    double pool = totals[cptSaleProceeds] + rent.ToRepayLoans;
    // A catch-up that handed back more than the equity had put in goes back to the pool.
    if (FEquity->LoanRunningPrincipal() < 0) {
        // For example, an equity principal of -50 adds 50 to the pool and resets the principal to
        // 0.
        pool += -FEquity->LoanRunningPrincipal();
        FEquity->SetLoanRunningPrincipal(0);
    }

    // Debt is repaid before rent not set to repay loans is added, so that rent never reaches the
    // debt.
    RepayDebt(period, month, pool);
    double debtBalance = 0;
    for (const auto& debt : FDebts) debtBalance += debt.Loan->GetLoanBalance();
    period.SetTotalLoanBalance(debtBalance);

    // Rent of units not set to repay loans goes straight to equity.
    pool += rent.NotSetToRepayLoans;
    RepayEquity(period, month, pool);
    period.SetTotalEquityBalance(FEquity->GetLoanBalance());
}

void TMonthlyFunding::DrawDebt(TQuenPaymentCollectionPeriod& period, int month,
                               const TMonthExpenditure& expenditure) {
    auto& ledger = period.LoanPaymentManager();
    for (const auto& debt : FDebts) {
        // Nothing is drawn on a debt's final month, since RepayDebt clears the whole balance that
        // month.
        if (!IsActive(debt, month) || month == debt.FinalMonth) continue;
        const TQuenLoanPayment* record = ledger.GetLoanAmountBorrowedForMonth(*debt.Loan, month, expenditure);
        // Deferred drawings are skipped here; DrawDeferredLoan adds them in one sum when the
        // deferral ends.
        if (!record || record->FDeferredPayment) continue;
        const double amount = record->GetTotalAmountBorrowed();
        AddToPrincipal(*debt.Loan, amount);
        period.AddPayment(month, debt.DisplayIndex, cptDebtPrincipal, debt.Loan, debt.Name, amount);
    }
}

void TMonthlyFunding::DrawEquity(TQuenPaymentCollectionPeriod& period, int month,
                                 const TMonthExpenditure& expenditure) {
    // The equity draws nothing in the last month, when RepayEquity clears it whole.
    if (month == FLastMonth) return;
    const TQuenLoanPayment* record = period.LoanPaymentManager().AddEquityLoanPayment(*FEquity, month, expenditure);
    if (!record) return;
    const double amount = record->GetTotalAmountBorrowed();
    AddToPrincipal(*FEquity, amount);
    // A zero drawing leaves the principal unchanged and writes no payment line.
    if (amount != 0) period.AddPayment(month, EquityDrawIndex, cptEquityPrincipal, FEquity, FEquityName, amount);
}

void TMonthlyFunding::DrawDeferredLoan(const TDebt& debt, TQuenPaymentCollectionPeriod& period, int month) {
    // Sums this loan's ledger records from its first month (at least 1) up to the month before.
    // The scan stops at the first month with no period.
    TQuenLoanPayment caughtUp = TQuenLoanPaymentManager::CreateLoanPayment(*debt.Loan, -1);
    // Months before the first have no ledger and hold no drawings.
    for (int earlier = std::max(debt.FirstMonth, 1); earlier < month; ++earlier) {
        const auto* earlierPeriod = FCashflow.GetPaymentCollectionForMonth(earlier);
        if (!earlierPeriod) break;
        if (const auto* record = earlierPeriod->LoanPaymentManager().GetLoanPaymentForObject(debt.Loan))
            caughtUp.AddAmountBorrowedFromLoanPayment(*record);
    }
    const double total = caughtUp.GetTotalAmountBorrowed();
    // A loan that drew nothing while deferred gets no catch-up lines.
    if (total == 0) return;

    AddToPrincipal(*debt.Loan, total);
    period.AddPayment(month, CatchUpIndex, cptDebtPrincipal, debt.Loan, debt.Name, total);
    auto& ledger = period.LoanPaymentManager();
    // Merges the catch-up into this month's record for the loan if one exists, rather than adding
    // a second record.
    if (auto* current = ledger.GetLoanPaymentForObject(debt.Loan))
        current->AddAmountBorrowedFromLoanPayment(caughtUp);
    else
        ledger.AddLoanPayment(caughtUp);

    // The equity funded the deferred months; the debt now takes its place.
    AddToPrincipal(*FEquity, -total);
    ledger.AddPrincipalRepaymentForLoan(*FEquity, total);
    period.AddPayment(month, CatchUpIndex, cptEquityPrincipal, FEquity, FEquityName, -total);
}

void TMonthlyFunding::RepayDebt(TQuenPaymentCollectionPeriod& period, int month, double& pool) {
    auto& ledger = period.LoanPaymentManager();
    for (const auto& debt : FDebts) {
        TQuenLoan& loan = *debt.Loan;
        // Before its deferral month a debt is neither repaid nor charged interest, because the
        // continue also skips AddOneMonthsInterest.
        if (month < debt.DeferUntil) continue;

        double principal = 0;
        double interest = 0;
        // On the final month the whole running principal and interest are repaid whatever the pool
        // holds, and the pool is not reduced.
        if (month == debt.FinalMonth) {
            // Repaid in full from the sale; the pool is left for the equity.
            principal = loan.LoanRunningPrincipal();
            interest = loan.LoanRunningInterest();
            loan.ResetRunningTotals();
        } else if (pool > 0) {
            // RepayLoan fills principal and interest from what the pool offers; both come off the
            // pool.
            loan.RepayLoan(pool, principal, interest);
            pool -= principal + interest;
        }
        if (principal != 0) {
            period.AddPayment(month, debt.DisplayIndex, cptDebtPrincipal, debt.Loan, debt.Name, -principal);
            ledger.AddPrincipalRepaymentForLoan(loan, principal);
        }
        if (interest != 0) {
            period.AddPayment(month, debt.DisplayIndex, cptDebtInterest, debt.Loan, debt.Name, -interest);
            ledger.AddInterestRepaymentForLoan(loan, interest);
        }

        // After the repayment, so a loan drawn this month already bears a month's interest.
        loan.AddOneMonthsInterest();
        // A loan paying interest monthly has its running interest cleared each month. It is booked
        // as paid debt interest and funded by an equal drawing on the equity.
        if (debt.PaysInterestMonthly) {
            const double paid = loan.LoanRunningInterest();
            loan.SetLoanRunningInterest(0);
            if (paid != 0) {
                period.AddPayment(month, debt.DisplayIndex, cptDebtInterest, debt.Loan, debt.Name, -paid);
                ledger.AddInterestRepaymentForLoan(loan, paid);
                // The equity pays the interest out.
                AddToPrincipal(*FEquity, paid);
                period.AddPayment(month, EquityDrawIndex, cptEquityPrincipal, FEquity, FEquityName, paid);
                ledger.AddExtraPrincipalReceivedForLoan(*FEquity, paid);
            }
        }
    }
}

void TMonthlyFunding::RepayEquity(TQuenPaymentCollectionPeriod& period, int month, double& pool) {
    auto& ledger = period.LoanPaymentManager();
    double principal = 0;
    double interest = 0;
    // In the last month the equity's whole running balance is repaid and its totals reset.
    if (month == FLastMonth) {
        principal = FEquity->LoanRunningPrincipal();
        interest = FEquity->LoanRunningInterest();
        FEquity->ResetRunningTotals();
    } else if (pool > 0) {
        FEquity->RepayLoan(pool, principal, interest);
        pool -= principal + interest;
    }
    if (principal != 0) {
        period.AddPayment(month, EquityRepayIndex, cptEquityPrincipal, FEquity, FEquityName, -principal);
        ledger.AddPrincipalRepaymentForLoan(*FEquity, principal);
    }
    if (interest != 0) {
        period.AddPayment(month, EquityRepayIndex, cptEquityInterest, FEquity, FEquityName, -interest);
        ledger.AddInterestRepaymentForLoan(*FEquity, interest);
    }
    // What is left after the equity's own repayment is paid out to equity.
    if (pool > 0) {
        period.AddPayment(month, EquityRepayIndex, cptEquityPrincipal, FEquity, FEquityName, -pool);
        ledger.AddPrincipalRepaymentForLoan(*FEquity, pool);
        pool = 0;
    }

    // Interest is added after repayment, so principal drawn this month already bears a month's
    // interest.
    FEquity->AddOneMonthsInterest();
    if (FEquityPaysInterestMonthly) {
        const double paid = FEquity->LoanRunningInterest();
        FEquity->SetLoanRunningInterest(0);
        if (paid != 0) {
            period.AddPayment(month, EquityRepayIndex, cptEquityInterest, FEquity, FEquityName, -paid);
            ledger.AddInterestRepaymentForLoan(*FEquity, paid);
        }
    }
}

}  // namespace quentiva
