/*
 * Checks how loan payment records add up and how the per-month ledger fills them from a month's
 * expenditure. TMonth builds one payment collection period with a single unit collection, and the
 * Make helpers turn a loan into debt or equity. In each drawing test, debt records are created
 * before the equity record, because the equity record takes whatever the month's funded spending
 * has left. Repayments and extra principal go into the loan's existing record, or create a record
 * when there is none. The last test reads drawings back across the months of a cashflow.
 */
#include "ledger/QuenLoanPayments.h"

#include <gtest/gtest.h>

#include "components/QuenUnit.h"
#include "ledger/QuenCashflow.h"
#include "finance/QuenLoan.h"

namespace quentiva {
namespace {

// A month's period with one unit collection and the given scheme-wide and unit entries.
struct TMonth {
    TQuenUnit Unit;
    TQuenPaymentCollectionPeriod Period;
    explicit TMonth(int month) {
        Period.SetMonth(month);
        // Registering the unit collection here creates index 0, which Unit_ writes to.
        Period.AddUnitPaymentCollection(&Unit);
    }
    void Unit_(TCashflowPaymentType type, double amount) {
        // Unit-level entry in the period's own month, in the only unit collection.
        Period.GetUnitPaymentCollection(0).AddPayment(Period.Month(), 0, type, &Unit, "u", amount);
    }
    void Scheme(TCashflowPaymentType type, double amount) {
        // Scheme-wide entry, held by the period itself rather than by the unit collection.
        Period.AddPayment(Period.Month(), 0, type, &Unit, "s", amount);
    }
};

void MakeDebt(TQuenLoan& loan, double ratio) {
    loan.SetLenderName("Bank");
    loan.SetDebtRatio(ratio);
}

void MakeEquity(TQuenLoan& loan) {
    loan.SetLenderName("Equity");
    // Equity is given ratio 1, and its share comes from what the debt leaves.
    loan.SetEquityLoan(true);
    loan.SetDebtRatio(1);
}

TEST(QuenLoanPayments, RecordTotalsFollowTheSplitMode) {
    struct TCase {
        bool Split;
        double Extra;
        double Expected;
    };
    // Category amounts 1, 2, 4, 8, 16, 32 and a plain total of 1000.
    const TCase cases[] = {{false, 0, 1000}, {true, 0, 63}, {false, 0.5, 1000.5}, {true, 0.25, 63.25}};
    for (const auto& c : cases) {
        TQuenLoanPayment r;
        r.FSplitDebtRatio = c.Split;
        r.FMiscCostsAmount = 1;
        r.FAdditionalBuildCostsAmount = 2;
        r.FSitePurchaseAmount = 4;
        r.FBuildCostsAmount = 8;
        r.FBuildAndAdditionalBuildCostsAmount = 16;
        r.FSiteCostsAmount = 32;
        r.FTotalAmountBorrowed = 1000;
        r.FExtraAmountBorrowed = c.Extra;
        EXPECT_EQ(r.GetTotalAmountBorrowed(), c.Expected) << c.Split << " " << c.Extra;
        // Repayments are stored negative, so the balance is the total plus -10 plus -3, which is
        // the total less 13.
        r.FPrincipalRepayments = -10;
        r.FInterestRepayments = -3;
        EXPECT_EQ(r.GetBalance(), c.Expected - 13);
    }
}

TEST(QuenLoanPayments, BalanceIsBorrowedLessRepayments) {
    TQuenLoan debt;
    MakeDebt(debt, 1);
    TQuenLoanPaymentManager ledger;
    auto r = TQuenLoanPaymentManager::CreateLoanPayment(debt, 3);
    r.FTotalAmountBorrowed = 1000;
    ledger.AddLoanPayment(r);
    // This goes into the record already added for this loan, so the count stays 1 and the balance
    // is 1000 - 400 - 50 = 550.
    ledger.AddPrincipalRepaymentForLoan(debt, 400);
    ledger.AddInterestRepaymentForLoan(debt, 50);
    ASSERT_EQ(ledger.NumberOfLoanPayments(), 1u);
    EXPECT_EQ(ledger.GetLoanPayment(0).FPrincipalRepayments, -400);
    EXPECT_EQ(ledger.GetLoanPayment(0).FInterestRepayments, -50);
    EXPECT_EQ(ledger.GetLoanPayment(0).GetBalance(), 550);
}

TEST(QuenLoanPayments, MergingBorrowedAmountsFollowsTheReceiversMode) {
    TQuenLoanPayment from;
    from.FSplitDebtRatio = true;
    from.FBuildCostsAmount = 5;
    from.FSiteCostsAmount = 7;
    from.FTotalAmountBorrowed = 100;
    from.FExtraAmountBorrowed = 2;

    TQuenLoanPayment split;
    split.FSplitDebtRatio = true;
    split.FBuildCostsAmount = 1;
    split.AddAmountBorrowedFromLoanPayment(from);
    EXPECT_EQ(split.FBuildCostsAmount, 6);
    EXPECT_EQ(split.FSiteCostsAmount, 7);
    // A split receiver takes only the category amounts, so the source's extra of 2 is not carried
    // over.
    EXPECT_EQ(split.FExtraAmountBorrowed, 0);
    // 6 for build plus 7 for site costs gives 13, with no extra.
    EXPECT_EQ(split.GetTotalAmountBorrowed(), 13);

    // Unsplit: the total becomes the other's whole amount borrowed (14) plus its own (10 + 1).
    TQuenLoanPayment plain;
    plain.FTotalAmountBorrowed = 10;
    plain.FExtraAmountBorrowed = 1;
    plain.AddAmountBorrowedFromLoanPayment(from);
    // 14 from the source, plus 10 of its own total, plus its own extra of 1, gives 25. The whole
    // sum lands in FTotalAmountBorrowed.
    EXPECT_EQ(plain.FTotalAmountBorrowed, 25);
}

TEST(QuenLoanPayments, DrawingsBeforeTheDeferralMonthAreDeferred) {
    // Each row sits on one side of an edge of the deferral rule: the deferral month
    // itself, months before the scheme's first, a loan that starts later, equity.
    struct TCase {
        bool Equity = false;
        bool OverDevelopment = true;
        int LoanStart = 0;
        int DeferUntil = 0;
        int Month = 0;
        bool Deferred = false;
    };
    const TCase cases[] = {
        {.DeferUntil = 5, .Month = 4, .Deferred = true},
        {.DeferUntil = 5, .Month = 5, .Deferred = false},
        {.DeferUntil = 5, .Month = -1, .Deferred = false},
        {.DeferUntil = 1, .Month = 0, .Deferred = false},
        {.OverDevelopment = false, .LoanStart = 4, .DeferUntil = 4, .Month = 3, .Deferred = false},
        {.OverDevelopment = false, .LoanStart = 4, .DeferUntil = 6, .Month = 5, .Deferred = true},
        {.Equity = true, .DeferUntil = 5, .Month = 2, .Deferred = false},
    };
    for (const auto& c : cases) {
        TQuenLoan loan;
        loan.SetEquityLoan(c.Equity);
        loan.SetRepayOverDevelopmentPeriod(c.OverDevelopment);
        loan.SetLoanStartMonth(c.LoanStart);
        loan.SetDeferUntilMonth(c.DeferUntil);
        loan.SetSplitDebtRatio(true);
        // Creating the record copies the loan's flags and pointer and draws nothing, so every
        // total stays 0.
        const auto r = TQuenLoanPaymentManager::CreateLoanPayment(loan, c.Month);
        EXPECT_EQ(r.FDeferredPayment, c.Deferred) << c.DeferUntil << " month " << c.Month;
        EXPECT_EQ(r.FLoanObject, &loan);
        EXPECT_TRUE(r.FSplitDebtRatio);
        EXPECT_EQ(r.FEquityLoan, c.Equity);
        EXPECT_EQ(r.GetTotalAmountBorrowed(), 0);
    }
}

TEST(QuenLoanPayments, UnsplitDebtDrawsItsRatioAndEquityTheRest) {
    struct TCase {
        double Ratio;
        bool DebtRecord;
        double DebtAmount;
        double EquityAmount;
    };
    // Expenditure of the month: build -600, sale costs -150, site purchase -250 = -1000;
    // interest, fixed costs and rent costs are not funded.
    const TCase cases[] = {{0.7, true, 700, 300}, {0, false, 0, 1000}, {1, true, 1000, 0}, {1.2, true, 1200, -200}};
    for (const auto& c : cases) {
        TMonth m(2);
        m.Unit_(cptBuild, -600);
        m.Unit_(cptSaleCosts, -150);
        m.Scheme(cptInitialPurchase, -250);
        m.Scheme(cptDebtInterest, -77);
        m.Scheme(cptManualCostsGlobal, -33);
        m.Unit_(cptPreSaleRentCosts, -11);
        TQuenLoan debt, equity;
        MakeDebt(debt, c.Ratio);
        MakeEquity(equity);
        // The period owns this ledger, and every draw below is recorded in it.
        auto& ledger = m.Period.LoanPaymentManager();
        // Returns null when the loan draws nothing this month.
        auto* d = ledger.GetLoanAmountBorrowedForMonth(debt, m.Period);
        ASSERT_EQ(d != nullptr, c.DebtRecord) << c.Ratio;
        if (d) {
            EXPECT_EQ(d->GetTotalAmountBorrowed(), c.DebtAmount);
        }
        auto* e = ledger.AddEquityLoanPayment(equity, m.Period);
        // An equity record is made only when its amount is non-zero.
        ASSERT_EQ(e != nullptr, c.EquityAmount != 0);
        if (e) {
            EXPECT_TRUE(e->FEquityLoan);
            EXPECT_EQ(e->GetTotalAmountBorrowed(), c.EquityAmount);
        }
        EXPECT_EQ(ledger.GetTotalAmountBorrowedExcludingEquity(), c.DebtAmount);
        EXPECT_EQ(ledger.GetEquityTotalAmountBorrowed(), c.EquityAmount);
        // Debt and equity together always fund the whole 1000, whatever the ratio.
        EXPECT_EQ(ledger.GetTotalAmountBorrowed(), 1000);
        EXPECT_EQ(ledger.GetTotalAmountBorrowedForLoan(&debt), c.DebtAmount);
    }
}

TEST(QuenLoanPayments, SplitDebtDrawsEachLinkedCategoryAtItsShare) {
    TMonth m(1);
    m.Unit_(cptBuild, -1000);
    m.Unit_(cptAdditionalBuildCosts, -200);
    m.Scheme(cptBuildAndAdditionalCosts, -40);
    m.Scheme(cptInitialPurchase, -5000);
    m.Scheme(cptSiteCosts, -300);
    m.Scheme(cptMiscCosts, -60);
    m.Unit_(cptSaleCosts, -70);  // no split category: unfunded in split mode

    TQuenLoan debt, equity;
    // In split mode each linked category is drawn at its own percentage, and the 0.5 ratio appears
    // in none of the amounts below.
    MakeDebt(debt, 0.5);
    debt.SetSplitDebtRatio(true);
    debt.SetLinkToBuildCosts(true);
    debt.SetPercentageOfBuildCosts(0.75);
    debt.SetLinkToSitePurchase(true);
    debt.SetPercentageOfSitePurchase(0.5);
    debt.SetLinkToMiscCosts(true);
    debt.SetPercentageOfMiscCosts(0.25);
    debt.SetPercentageOfSiteCosts(0.9);  // not linked: no drawing
    MakeEquity(equity);
    equity.SetSplitDebtRatio(true);

    auto& ledger = m.Period.LoanPaymentManager();
    auto* d = ledger.GetLoanAmountBorrowedForMonth(debt, m.Period);
    ASSERT_NE(d, nullptr);
    // The debt draws 1000×0.75 = 750, 5000×0.5 = 2500 and 60×0.25 = 15, which makes 3265.
    EXPECT_EQ(d->FBuildCostsAmount, 750);
    EXPECT_EQ(d->FSitePurchaseAmount, 2500);
    EXPECT_EQ(d->FMiscCostsAmount, 15);
    EXPECT_EQ(d->FSiteCostsAmount, 0);
    EXPECT_EQ(d->FAdditionalBuildCostsAmount, 0);
    EXPECT_EQ(d->GetTotalAmountBorrowed(), 3265);

    auto* e = ledger.AddEquityLoanPayment(equity, m.Period);
    ASSERT_NE(e, nullptr);
    // Equity takes the rest of each category, including all of the unlinked ones: 250 + 200 + 40 +
    // 2500 + 300 + 45 = 3335. Together with the debt that makes 6600, which is all the split
    // spending apart from sale costs.
    EXPECT_EQ(e->FBuildCostsAmount, 250);
    EXPECT_EQ(e->FAdditionalBuildCostsAmount, 200);
    EXPECT_EQ(e->FBuildAndAdditionalBuildCostsAmount, 40);
    EXPECT_EQ(e->FSitePurchaseAmount, 2500);
    EXPECT_EQ(e->FSiteCostsAmount, 300);
    EXPECT_EQ(e->FMiscCostsAmount, 45);
    EXPECT_EQ(e->GetTotalAmountBorrowed(), 3335);
}

TEST(QuenLoanPayments, DeferredDebtIsLeftInTheLedgerButOutOfTheEquitySum) {
    TMonth m(2);
    m.Unit_(cptBuild, -1000);
    TQuenLoan deferred, current, equity;
    MakeDebt(deferred, 0.5);
    deferred.SetDeferUntilMonth(5);
    MakeDebt(current, 0.3);
    MakeEquity(equity);
    auto& ledger = m.Period.LoanPaymentManager();
    auto* d = ledger.GetLoanAmountBorrowedForMonth(deferred, m.Period);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->FDeferredPayment);
    // 0.5 × 1000 is still drawn and recorded, only marked as deferred.
    EXPECT_EQ(d->GetTotalAmountBorrowed(), 500);
    ASSERT_NE(ledger.GetLoanAmountBorrowedForMonth(current, m.Period), nullptr);
    auto* e = ledger.AddEquityLoanPayment(equity, m.Period);
    ASSERT_NE(e, nullptr);
    // Equity gets 1000 - 300, counting only the current loan, so the deferred 500 is not taken
    // off.
    EXPECT_EQ(e->GetTotalAmountBorrowed(), 700);
    EXPECT_EQ(ledger.NumberOfLoanPayments(), 3u);
    EXPECT_EQ(ledger.GetLoanPaymentForObject(&deferred)->FTotalAmountBorrowed, 500);
}

TEST(QuenLoanPayments, QuietMonthAddsNoEquityRecordUntilARepayment) {
    TMonth m(7);
    // Income only: there is no expenditure to fund, and the debt is deferred past this month.
    m.Unit_(cptSaleProceeds, 5000);
    TQuenLoan equity, debt;
    MakeEquity(equity);
    MakeDebt(debt, 0.6);
    debt.SetDeferUntilMonth(20);
    auto& ledger = m.Period.LoanPaymentManager();
    EXPECT_EQ(ledger.GetLoanAmountBorrowedForMonth(debt, m.Period), nullptr);
    EXPECT_EQ(ledger.AddEquityLoanPayment(equity, m.Period), nullptr);
    EXPECT_EQ(ledger.NumberOfLoanPayments(), 0u);
    EXPECT_EQ(ledger.GetTotalAmountBorrowedForLoan(&equity), 0);

    ledger.AddPrincipalRepaymentForLoan(equity, 120);
    // Both repayments add into one equity record, giving -120 - 30 = -150.
    ledger.AddPrincipalRepaymentForLoan(equity, 30);
    // A repayment on a deferred loan makes a record that is never deferred.
    ledger.AddPrincipalRepaymentForLoan(debt, 5);
    // The equity record plus the one new debt record.
    ASSERT_EQ(ledger.NumberOfLoanPayments(), 2u);
    const auto* r = ledger.GetLoanPaymentForObject(&equity);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->FPrincipalRepayments, -150);
    EXPECT_TRUE(r->FEquityLoan);
    EXPECT_FALSE(ledger.GetLoanPaymentForObject(&debt)->FDeferredPayment);
    // Nothing was borrowed, so the equity balance is the repayment alone.
    EXPECT_EQ(ledger.GetEquityBalance(), -150);
}

TEST(QuenLoanPayments, InterestPaidOutByTwoLoansIsOneEquityExtra) {
    TQuenLoan a, b, equity;
    MakeDebt(a, 0.3);
    MakeDebt(b, 0.3);
    MakeEquity(equity);
    TQuenLoanPaymentManager ledger;
    ledger.AddInterestRepaymentForLoan(a, 12.5);
    // Interest paid on a debt loan is matched here by extra principal on equity, and the two
    // extras add into a single record: 12.5 + 7.25 = 19.75.
    ledger.AddExtraPrincipalReceivedForLoan(equity, 12.5);
    ledger.AddInterestRepaymentForLoan(b, 7.25);
    ledger.AddExtraPrincipalReceivedForLoan(equity, 7.25);
    // One record each for a, b and equity.
    ASSERT_EQ(ledger.NumberOfLoanPayments(), 3u);
    EXPECT_EQ(ledger.GetLoanPaymentForObject(&equity)->FExtraAmountBorrowed, 19.75);
    EXPECT_EQ(ledger.GetEquityTotalAmountBorrowed(), 19.75);
    // a borrowed nothing, so its balance is its interest of -12.5.
    EXPECT_EQ(ledger.GetLoanPaymentForObject(&a)->GetBalance(), -12.5);
    ledger.ClearPayments();
    EXPECT_EQ(ledger.NumberOfLoanPayments(), 0u);
    EXPECT_EQ(ledger.GetLoanPaymentForObject(&a), nullptr);
}

TEST(QuenLoanPayments, LedgerTotalOverMonthsForALoan) {
    TQuenLoan debt, other;
    MakeDebt(debt, 0.5);
    MakeDebt(other, 0.5);
    TQuenUnit unit;
    TQuenCashflow cashflow;
    // Creates the collections for months 1 to 3, so the lookup below finds each of them.
    cashflow.InitialisePaymentCollections(1, 3);
    for (int month = 1; month <= 3; ++month) {
        auto& p = *cashflow.GetPaymentCollectionForMonth(month);
        p.AddUnitPaymentCollection(&unit).AddPayment(month, 0, cptBuild, &unit, "b", -100.0 * month);
        // Month 2 draws nothing, so the debt total is 0.5×100 + 0.5×300 = 200.
        if (month != 2) p.LoanPaymentManager().GetLoanAmountBorrowedForMonth(debt, p);
    }
    EXPECT_EQ(cashflow.GetTotalAmountBorrowedForLoan(&debt), 50 + 150);
    // A loan that never drew in any month totals 0.
    EXPECT_EQ(cashflow.GetTotalAmountBorrowedForLoan(&other), 0);
}

}  // namespace
}  // namespace quentiva
