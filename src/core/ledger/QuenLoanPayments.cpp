/*
 * Keeps one month's ledger of loan movements: each loan's drawing is worked out from the month's
 * expenditure and appended as a record, either as one debt ratio of the whole spend or per cost
 * category through the Categories table. Debt drawings must be added before the equity drawing,
 * because AddEquityLoanPayment reads the records already present and takes only what they leave
 * uncovered. Repayments and extra principal land on a loan's first record, which is made on
 * demand. The totals then sum the records, some filtered by the equity flag.
 */
#include "ledger/QuenLoanPayments.h"

#include "ledger/QuenCashflow.h"
#include "finance/QuenLoan.h"

namespace quentiva {

namespace {

// One row of the split-mode category table: the record's amount, the month total
// it is measured against, and the loan's switch and share for it.
struct TCategory {
    // Pointer to the record field that holds this category's drawing, so one loop can read and
    // write all six categories.
    double TQuenLoanPayment::*Amount;
    TCashflowPaymentType PaymentType;
    bool (TQuenLoan::*Linked)() const;
    double (TQuenLoan::*Share)() const;
};

// The same six fields that AddCategoryAmounts and GetTotalAmountBorrowed use in split mode; a
// category added here must be added there too.
const TCategory Categories[] = {
    {&TQuenLoanPayment::FBuildCostsAmount, cptBuild, &TQuenLoan::LinkToBuildCosts,
     &TQuenLoan::PercentageOfBuildCosts},
    {&TQuenLoanPayment::FAdditionalBuildCostsAmount, cptAdditionalBuildCosts, &TQuenLoan::LinkToAdditionalBuildCosts,
     &TQuenLoan::PercentageOfAdditionalBuildCosts},
    {&TQuenLoanPayment::FBuildAndAdditionalBuildCostsAmount, cptBuildAndAdditionalCosts,
     &TQuenLoan::LinkToBuildAndAdditionalCosts, &TQuenLoan::PercentageOfBuildAndAdditionalCosts},
    {&TQuenLoanPayment::FSitePurchaseAmount, cptInitialPurchase, &TQuenLoan::LinkToSitePurchase,
     &TQuenLoan::PercentageOfSitePurchase},
    {&TQuenLoanPayment::FSiteCostsAmount, cptSiteCosts, &TQuenLoan::LinkToSiteCosts,
     &TQuenLoan::PercentageOfSiteCosts},
    {&TQuenLoanPayment::FMiscCostsAmount, cptMiscCosts, &TQuenLoan::LinkToMiscCosts,
     &TQuenLoan::PercentageOfMiscCosts},
};

// Adds only the six category amounts; the total, the repayments, the extra and the flags of both
// records are left as they are.
void AddCategoryAmounts(TQuenLoanPayment& to, const TQuenLoanPayment& from) {
    to.FMiscCostsAmount += from.FMiscCostsAmount;
    to.FAdditionalBuildCostsAmount += from.FAdditionalBuildCostsAmount;
    to.FSitePurchaseAmount += from.FSitePurchaseAmount;
    to.FBuildCostsAmount += from.FBuildCostsAmount;
    to.FBuildAndAdditionalBuildCostsAmount += from.FBuildAndAdditionalBuildCostsAmount;
    to.FSiteCostsAmount += from.FSiteCostsAmount;
}

}  // namespace

double TQuenLoanPayment::GetTotalAmountBorrowed() const {
    // In split mode FTotalAmountBorrowed is ignored, and in total mode the category amounts are; a
    // split record with build 60,000, site 10,000 and extra 500 gives 70,500.
    const double borrowed = FSplitDebtRatio
                                ? FMiscCostsAmount + FAdditionalBuildCostsAmount + FSitePurchaseAmount +
                                      FBuildCostsAmount + FBuildAndAdditionalBuildCostsAmount + FSiteCostsAmount
                                : FTotalAmountBorrowed;
    return borrowed + FExtraAmountBorrowed;
}

double TQuenLoanPayment::GetBalance() const {
    // Repayments are stored negative, so 70,000 borrowed with 5,000 principal and 800 interest
    // repaid gives 70,000 - 5,000 - 800 = 64,200.
    return GetTotalAmountBorrowed() + FPrincipalRepayments + FInterestRepayments;
}

void TQuenLoanPayment::AddAmountBorrowedFromLoanPayment(const TQuenLoanPayment& iLoanPayment) {
    // Split mode copies the other record's category amounts; total mode folds the other record's
    // whole total, in whichever mode it was kept, into FTotalAmountBorrowed.
    if (FSplitDebtRatio)
        AddCategoryAmounts(*this, iLoanPayment);
    else
        FTotalAmountBorrowed = iLoanPayment.GetTotalAmountBorrowed() + GetTotalAmountBorrowed();
}

TQuenLoanPayment TQuenLoanPaymentManager::CreateLoanPayment(const TQuenLoan& iLoan, int iMonth) {
    TQuenLoanPayment record;
    record.FLoanObject = &iLoan;
    record.FSplitDebtRatio = iLoan.SplitDebtRatio();
    record.FEquityLoan = iLoan.EquityLoan();
    // Equity records and records made with month -1 are never deferred; with a deferral month of
    // 4, month 3 is deferred and month 4 is not.
    if (!record.FEquityLoan && iMonth != -1 && iMonth < iLoan.GetDeferUntilMonth()) record.FDeferredPayment = true;
    return record;
}

TQuenLoanPayment& TQuenLoanPaymentManager::AddLoanPayment(const TQuenLoanPayment& iLoanPayment) {
    // Stores a copy, so later changes to the argument do not reach the ledger.
    FPayments.push_back(iLoanPayment);
    return FPayments.back();
}

TQuenLoanPayment* TQuenLoanPaymentManager::GetLoanPaymentForObject(const TQuenLoan* iLoan) {
    // Linear scan; the first record for the loan wins, and nullptr means the loan has no record
    // this month.
    for (auto& p : FPayments)
        if (p.FLoanObject == iLoan) return &p;
    return nullptr;
}

const TQuenLoanPayment* TQuenLoanPaymentManager::GetLoanPaymentForObject(const TQuenLoan* iLoan) const {
    for (const auto& p : FPayments)
        if (p.FLoanObject == iLoan) return &p;
    return nullptr;
}

TQuenLoanPayment* TQuenLoanPaymentManager::GetLoanAmountBorrowedForMonth(
    const TQuenLoan& iLoan, const TQuenPaymentCollectionPeriod& iPayColPeriod) {
    return GetLoanAmountBorrowedForMonth(iLoan, iPayColPeriod.Month(), iPayColPeriod.GetExpenditure());
}

TQuenLoanPayment* TQuenLoanPaymentManager::GetLoanAmountBorrowedForMonth(const TQuenLoan& iLoan, int iMonth,
                                                                         const TMonthExpenditure& iExpenditure) {
    TQuenLoanPayment record = CreateLoanPayment(iLoan, iMonth);
    if (iLoan.SplitDebtRatio()) {
        // Unlinked categories stay 0; expenditure is negative, so a build spend of -100,000 with a
        // 0.6 share draws 60,000.
        for (const auto& c : Categories)
            if ((iLoan.*c.Linked)()) record.*c.Amount = -iExpenditure.TotalOf(c.PaymentType) * (iLoan.*c.Share)();
    } else {
        // For example, expenditure of -250,000 at a debt ratio of 0.7 draws 175,000.
        record.FTotalAmountBorrowed = -iExpenditure.All * iLoan.DebtRatio();
    }
    // A zero drawing adds nothing, so callers must handle nullptr; the test is exact on the
    // double.
    if (record.GetTotalAmountBorrowed() == 0) return nullptr;
    return &AddLoanPayment(record);
}

TQuenLoanPayment* TQuenLoanPaymentManager::AddEquityLoanPayment(const TQuenLoan& iLoan,
                                                                const TQuenPaymentCollectionPeriod& iPayColPeriod) {
    return AddEquityLoanPayment(iLoan, iPayColPeriod.Month(), iPayColPeriod.GetExpenditure());
}

TQuenLoanPayment* TQuenLoanPaymentManager::AddEquityLoanPayment(const TQuenLoan& iLoan, int iMonth,
                                                                const TMonthExpenditure& iExpenditure) {
    TQuenLoanPayment record = CreateLoanPayment(iLoan, iMonth);
    // Forced true even when the loan is not flagged as equity, so the record counts in the equity
    // totals.
    record.FEquityLoan = true;
    // What the debt has already drawn this month, summed in the equity's own mode.
    for (const auto& p : FPayments) {
        // Deferred drawings are not yet on the loan, so the equity covers that spend.
        if (p.FDeferredPayment) continue;
        if (record.FSplitDebtRatio)
            AddCategoryAmounts(record, p);
        else
            record.FTotalAmountBorrowed = p.GetTotalAmountBorrowed() + record.GetTotalAmountBorrowed();
    }
    // The equity takes the remainder: a spend of -100,000 with 70,000 already drawn leaves 30,000;
    // in split mode this is done for all six categories, linked or not.
    if (record.FSplitDebtRatio) {
        for (const auto& c : Categories)
            record.*c.Amount = -iExpenditure.TotalOf(c.PaymentType) - record.*c.Amount;
    } else {
        record.FTotalAmountBorrowed = -iExpenditure.All - record.FTotalAmountBorrowed;
    }
    if (record.GetTotalAmountBorrowed() == 0) return nullptr;
    return &AddLoanPayment(record);
}

TQuenLoanPayment& TQuenLoanPaymentManager::FirstRecordFor(const TQuenLoan& iLoan) {
    // Returns the first record, so a loan's repayments pile up on one record even when it has
    // several.
    if (auto* record = GetLoanPaymentForObject(&iLoan)) return *record;
    return AddLoanPayment(CreateLoanPayment(iLoan, -1));
}

TQuenLoanPayment& TQuenLoanPaymentManager::AddPrincipalRepaymentForLoan(const TQuenLoan& iLoan, double iAmount) {
    auto& record = FirstRecordFor(iLoan);
    // Subtracted, so a positive repayment amount is held as a negative number and lowers
    // GetBalance.
    record.FPrincipalRepayments -= iAmount;
    return record;
}

TQuenLoanPayment& TQuenLoanPaymentManager::AddInterestRepaymentForLoan(const TQuenLoan& iLoan, double iAmount) {
    auto& record = FirstRecordFor(iLoan);
    record.FInterestRepayments -= iAmount;
    return record;
}

TQuenLoanPayment& TQuenLoanPaymentManager::AddExtraPrincipalReceivedForLoan(const TQuenLoan& iLoan,
                                                                           double iAmount) {
    auto& record = FirstRecordFor(iLoan);
    // Added with its sign as given, and counted by GetTotalAmountBorrowed in either mode.
    record.FExtraAmountBorrowed += iAmount;
    return record;
}

double TQuenLoanPaymentManager::GetTotalAmountBorrowed() const {
    double total = 0;
    // Sums records of every kind, equity and deferred included.
    for (const auto& p : FPayments) total += p.GetTotalAmountBorrowed();
    return total;
}

double TQuenLoanPaymentManager::GetTotalAmountBorrowedExcludingEquity() const {
    double total = 0;
    for (const auto& p : FPayments)
        if (!p.FEquityLoan) total += p.GetTotalAmountBorrowed();
    return total;
}

double TQuenLoanPaymentManager::GetEquityTotalAmountBorrowed() const {
    double total = 0;
    for (const auto& p : FPayments)
        if (p.FEquityLoan) total += p.GetTotalAmountBorrowed();
    return total;
}

double TQuenLoanPaymentManager::GetEquityBalance() const {
    double total = 0;
    for (const auto& p : FPayments)
        if (p.FEquityLoan) total += p.GetBalance();
    return total;
}

double TQuenLoanPaymentManager::GetTotalAmountBorrowedForLoan(const TQuenLoan* iLoan) const {
    const auto* record = GetLoanPaymentForObject(iLoan);
    // Only the loan's first record is read; 0 when the loan has no record.
    return record ? record->GetTotalAmountBorrowed() : 0.0;
}

}  // namespace quentiva
