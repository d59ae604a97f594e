/*
 * Tests TMonthlyFunding, which walks a cashflow month by month and writes scheme-wide debt and
 * equity entries to fund each month's unit spending and to pay back from its receipts. Each test
 * builds a TLedger with one unit, an equity tranche and optional bank loans, adds unit entries,
 * and calls Fund. Fund runs FundMonth over every month in ascending order, so balances drawn in
 * early months are what later receipts repay. The test then compares the entries the funding wrote
 * with lists traced by hand, giving type, amount and display index.
 */
#include "engine/MonthlyFunding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/QuenUnit.h"
#include "foundation/QuentivaError.h"
#include "ledger/QuenCashflow.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"

namespace quentiva {
namespace {

// Snapshot of one written payment; the defaulted == compares all three fields exactly, so amounts
// must match bit for bit unless a test compares them with EXPECT_NEAR.
struct TEntry {
    TCashflowPaymentType Type;
    double Amount;
    int DisplayIndex;
    bool operator==(const TEntry&) const = default;
};

// Lets gtest print a TEntry in failure messages, naming the type through CashflowPaymentTypeNames
// indexed by the enum.
std::ostream& operator<<(std::ostream& os, const TEntry& e) {
    return os << "{" << CashflowPaymentTypeNames[e.Type] << ", " << e.Amount << ", " << e.DisplayIndex << "}";
}

// Converts an annual rate to the compounded monthly rate (1 + a)^(1/12) - 1, with the exponent
// written as 0.083333333; for example 0.12 gives about 0.0095 a month.
double MonthlyRate(double annual) { return std::pow(1 + annual, 0.083333333) - 1; }

// A hand-built ledger of one unit over N months, funded by the loans of a manager.
struct TLedger {
    // Shared source of every UnitEntry and SchemeEntry payment; FundingEntries tells funding
    // entries apart by comparing a payment's source with this address.
    TQuenUnit Unit;
    TQuenLoanManager Loans;
    TQuenCashflow Cashflow;
    // Pointer returned by AddLoan for the equity tranche, kept so that tests can read its balances
    // and records.
    TQuenLoan* Equity = nullptr;

    // Months run from 1 to months, and each month gets a unit collection for Unit, so unit
    // collection index 0 exists for UnitEntry. The equity tranche is a drawdown loan with debt
    // ratio 1 and the given interest rate (0 by default).
    explicit TLedger(int months, double equityRate = 0) {
        Cashflow.InitialisePaymentCollections(1, months);
        for (int m = 1; m <= months; ++m) Period(m).AddUnitPaymentCollection(&Unit);
        Equity = Loans.AddLoan("Equity", equityRate);
        Equity->SetEquityLoan(true);
        Equity->SetLoanType(ltDrawDown);
        Equity->SetDebtRatio(1);
    }
    // The ratio is the share of a month's spending that the loan draws: 0.7 of a 1000 spend draws
    // 700, and equity takes the remaining 300.
    TQuenLoan* Debt(double ratio, double rate, TLoanType type = ltDrawDown) {
        TQuenLoan* loan = Loans.AddLoan("Bank", rate);
        loan->SetDebtRatio(ratio);
        loan->SetLoanType(type);
        return loan;
    }
    TQuenPaymentCollectionPeriod& Period(int m) { return *Cashflow.GetPaymentCollectionForMonth(m); }
    // Records the payment in the unit's own collection for month m.
    void UnitEntry(int m, TCashflowPaymentType type, double amount) {
        Period(m).GetUnitPaymentCollection(0).AddPayment(m, 0, type, &Unit, "u", amount);
    }
    // Records the payment on the period itself, but with Unit as its source, so FundingEntries
    // leaves it out as well.
    void SchemeEntry(int m, TCashflowPaymentType type, double amount) {
        Period(m).AddPayment(m, 0, type, &Unit, "s", amount);
    }
    // A single funding object serves all months, and the months are funded in order; later months
    // repay what earlier months drew.
    void Fund() {
        TMonthlyFunding funding(Cashflow, Loans);
        for (int m = 1; m <= Cashflow.NumberOfPaymentCollections(); ++m) funding.FundMonth(Period(m), m);
    }
    // The period's own (scheme-wide) entries that the funding wrote.
    std::vector<TEntry> FundingEntries(int m) {
        std::vector<TEntry> out;
        // Anything whose source is not the unit was written by the funding, and the entries keep
        // the order in which they were added.
        for (const auto& p : Period(m).Payments())
            if (p.Source() != &Unit) out.push_back({p.PaymentType(), p.Amount(), p.DisplayIndex()});
        return out;
    }
};

// Each month's 500 spend splits 350 to debt and 150 to equity; month 3's 1100 receipt clears the
// 700 of debt.
TEST(MonthlyFunding, WorkedExampleOfThreeMonths) {
    TLedger l(3);
    TQuenLoan* debt = l.Debt(0.7, 0);
    // This entry has Unit as its source, so it never shows up among the funding entries.
    l.SchemeEntry(1, cptInitialPurchase, -0.0);
    l.UnitEntry(1, cptBuild, -500);
    l.UnitEntry(2, cptBuild, -500);
    l.UnitEntry(3, cptSaleProceeds, 1100);
    l.Fund();

    const std::vector<TEntry> month1 = {{cptDebtPrincipal, 350, 0}, {cptEquityPrincipal, 150, 0}};
    const std::vector<TEntry> month3 = {
        {cptDebtPrincipal, -700, 0}, {cptEquityPrincipal, -300, 3}, {cptEquityPrincipal, -1100, 3}};
    EXPECT_EQ(l.FundingEntries(1), month1);
    EXPECT_EQ(l.FundingEntries(2), month1);
    EXPECT_EQ(l.FundingEntries(3), month3);

    // The expected totals count debt entries but not equity entries: month 1 is -500 + 350 = -150,
    // and month 3 is 1100 - 700 = 400.
    const double totals[] = {-150, -150, 400};
    const double loanBalances[] = {350, 700, 0};
    const double equityBalances[] = {150, 300, 0};
    for (int m = 1; m <= 3; ++m) {
        EXPECT_EQ(l.Period(m).GetTotalForMonth(cptAll), totals[m - 1]) << m;
        EXPECT_EQ(l.Period(m).TotalLoanBalance(), loanBalances[m - 1]) << m;
        EXPECT_EQ(l.Period(m).TotalEquityBalance(), equityBalances[m - 1]) << m;
    }
    EXPECT_EQ(l.Cashflow.GetTotalDevelopmentCosts(), -1000);
    // Everything is repaid in the last month; the peaks remain.
    EXPECT_EQ(debt->GetLoanBalance(), 0);
    EXPECT_EQ(l.Equity->GetLoanBalance(), 0);
    // The peaks are the two drawings together: 350 + 350 = 700 for debt and 150 + 150 = 300 for
    // equity.
    EXPECT_EQ(debt->MaxLoanBorrowed(), 700);
    EXPECT_EQ(l.Equity->MaxLoanBorrowed(), 300);

    // The loan ledgers of the months.
    const auto& ledger1 = l.Period(1).LoanPaymentManager();
    EXPECT_EQ(ledger1.GetTotalAmountBorrowedForLoan(debt), 350);
    EXPECT_EQ(ledger1.GetEquityTotalAmountBorrowed(), 150);
    const auto& ledger3 = l.Period(3).LoanPaymentManager();
    EXPECT_EQ(ledger3.GetLoanPaymentForObject(debt)->FPrincipalRepayments, -700);
    // The equity record's repayments add both equity entries of month 3: -300 + -1100 = -1400.
    EXPECT_EQ(ledger3.GetLoanPaymentForObject(l.Equity)->FPrincipalRepayments, -1400);
    EXPECT_EQ(l.Cashflow.GetTotalAmountBorrowedForLoan(debt), 700);
}

// Both spending categories are added together before the split, and a zero share writes no entry
// at all; ratio 0 gives only equity 1000, and ratio 1 gives only debt 1000.
TEST(MonthlyFunding, DebtRatioSplitsAMonthsExpenditure) {
    struct TCase {
        double Ratio;
        double Debt;
        double Equity;
    };
    const TCase cases[] = {{0.7, 700, 300}, {0, 0, 1000}, {1, 1000, 0}, {0.25, 250, 750}};
    for (const auto& c : cases) {
        TLedger l(2);
        l.Debt(c.Ratio, 0);
        l.UnitEntry(1, cptBuild, -600);
        l.UnitEntry(1, cptAdditionalBuildCosts, -400);
        l.Fund();
        std::vector<TEntry> expected;
        if (c.Debt != 0) expected.push_back({cptDebtPrincipal, c.Debt, 0});
        if (c.Equity != 0) expected.push_back({cptEquityPrincipal, c.Equity, 0});
        EXPECT_EQ(l.FundingEntries(1), expected) << c.Ratio;
        // The total counts the spend and the debt drawing only, so with ratio 0.25 it is -1000 +
        // 250 = -750.
        EXPECT_EQ(l.Period(1).GetTotalForMonth(cptAll), -1000 + c.Debt) << c.Ratio;
    }
}

// Order of repayment from the 5000 receipt: debt principal, debt interest, equity principal,
// equity interest, and then the remainder paid out to equity.
TEST(MonthlyFunding, ReceiptsRepayDebtThenEquityAndPayOutTheSurplus) {
    TLedger l(3, 0.06);
    TQuenLoan* debt = l.Debt(0.6, 0.08);
    l.UnitEntry(1, cptBuild, -1000);
    l.UnitEntry(2, cptSaleProceeds, 5000);
    l.Fund();

    // One month of interest on each drawing, accrued in month 1, the month of the drawing.
    const double debtInterest = 600 * MonthlyRate(0.08);
    const double equityInterest = 400 * MonthlyRate(0.06);
    double pool = 5000;
    pool -= 600 + debtInterest;
    pool -= 400 + equityInterest;
    const std::vector<TEntry> month2 = {{cptDebtPrincipal, -600, 0},
                                        {cptDebtInterest, -debtInterest, 0},
                                        {cptEquityPrincipal, -400, 3},
                                        {cptEquityInterest, -equityInterest, 3},
                                        {cptEquityPrincipal, -pool, 3}};
    EXPECT_EQ(l.FundingEntries(2), month2);
    // Once everything is repaid in month 2, month 3 has nothing to fund or repay.
    EXPECT_TRUE(l.FundingEntries(3).empty());
    EXPECT_EQ(debt->GetLoanBalance(), 0);
    // Month 1's balance already carries that month's interest, which shows that interest accrues
    // in the month of the drawing.
    EXPECT_EQ(l.Period(1).TotalLoanBalance(), 600 + debtInterest);
    EXPECT_EQ(l.Period(1).TotalEquityBalance(), 400 + equityInterest);
    EXPECT_EQ(l.Cashflow.GetTotalFinanceCosts(), -debtInterest - equityInterest);
}

// A receipt smaller than the principal is applied to principal only; unpaid interest stays on the
// balance and compounds.
TEST(MonthlyFunding, PartialRepaymentGoesToPrincipalFirst) {
    TLedger l(4, 0.05);
    TQuenLoan* debt = l.Debt(0.8, 0.1);
    l.UnitEntry(1, cptBuild, -1000);
    l.UnitEntry(2, cptSaleProceeds, 300);
    l.Fund();
    // 300 does not clear the 800 principal: no interest is paid, nothing reaches equity.
    const std::vector<TEntry> month2 = {{cptDebtPrincipal, -300, 0}};
    EXPECT_EQ(l.FundingEntries(2), month2);
    const double m = MonthlyRate(0.1);
    // Interest compounds on principal plus accrued interest: 800 in month 1, then 500 plus
    // interest after the 300 repayment in month 2.
    double interest = 800 * m;                   // month 1
    interest += (500 + interest) * m;            // month 2
    interest += (500 + interest) * m;            // month 3
    const std::vector<TEntry> month4 = {{cptDebtPrincipal, -500, 0}, {cptDebtInterest, -interest, 0},
                                        {cptEquityPrincipal, -200, 3},
                                        {cptEquityInterest, -(200 * std::pow(1 + MonthlyRate(0.05), 3) - 200), 3}};
    const auto actual = l.FundingEntries(4);
    ASSERT_EQ(actual.size(), month4.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].Type, month4[i].Type);
        // The expected values use repeated multiplication and pow, so they are compared within
        // 1e-9 and not exactly.
        EXPECT_NEAR(actual[i].Amount, month4[i].Amount, 1e-9) << i;
        EXPECT_EQ(actual[i].DisplayIndex, month4[i].DisplayIndex);
    }
    EXPECT_EQ(debt->LoanRunningPrincipal(), 0);
}

// Until month 5 the loan's half of each 100 is only recorded as deferred, and equity pays the full
// 100.
TEST(MonthlyFunding, DeferredLoanCatchesUpInItsDeferralMonth) {
    TLedger l(7);
    TQuenLoan* debt = l.Debt(0.5, 0.12);
    debt->SetDeferUntilMonth(5);
    for (int m = 1; m <= 6; ++m) l.UnitEntry(m, cptBuild, -100);
    l.Fund();

    for (int m = 1; m <= 4; ++m) {
        // Wholly funded by equity; the deferred drawing waits in the ledger.
        const std::vector<TEntry> expected = {{cptEquityPrincipal, 100, 0}};
        EXPECT_EQ(l.FundingEntries(m), expected) << m;
        const auto* record = l.Period(m).LoanPaymentManager().GetLoanPaymentForObject(debt);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->FDeferredPayment);
        // Each deferred record still holds that month's 50 as borrowed, even though the loan
        // balance stays 0.
        EXPECT_EQ(record->GetTotalAmountBorrowed(), 50);
        EXPECT_EQ(l.Period(m).TotalLoanBalance(), 0);
    }
    // Month 5 draws its own 50 and then catches up 4 × 50 = 200 under display index 99, handing
    // that 200 back to equity.
    const std::vector<TEntry> month5 = {{cptDebtPrincipal, 50, 0},
                                        {cptEquityPrincipal, 50, 0},
                                        {cptDebtPrincipal, 200, 99},
                                        {cptEquityPrincipal, -200, 99}};
    EXPECT_EQ(l.FundingEntries(5), month5);
    // The total is -100 + 50 + 200 = 150, because the equity entries are not counted.
    EXPECT_EQ(l.Period(5).GetTotalForMonth(cptAll), 150);
    const auto& ledger5 = l.Period(5).LoanPaymentManager();
    EXPECT_EQ(ledger5.GetLoanPaymentForObject(debt)->GetTotalAmountBorrowed(), 250);
    EXPECT_EQ(ledger5.GetLoanPaymentForObject(l.Equity)->FPrincipalRepayments, -200);
    // Interest starts in the deferral month.
    EXPECT_EQ(l.Period(5).TotalLoanBalance(), 250 + 250 * MonthlyRate(0.12));
    EXPECT_EQ(l.Period(5).TotalEquityBalance(), 250);
    // The peak is 250 after month 5 plus month 6's 50 drawing = 300.
    EXPECT_EQ(debt->MaxLoanBorrowed(), 300);
}

// Here the equity is repaid before the deferral month, so the catch-up in month 3 pays equity 200
// that it no longer holds.
TEST(MonthlyFunding, CatchUpBeyondTheEquityStakeRefillsThePool) {
    TLedger l(4);
    TQuenLoan* debt = l.Debt(1, 0);
    debt->SetDeferUntilMonth(3);
    l.UnitEntry(1, cptBuild, -100);
    l.UnitEntry(2, cptBuild, -100);
    l.UnitEntry(2, cptSaleProceeds, 500);
    l.Fund();
    // Month 2 repays the equity's 200 and pays out 300.
    const std::vector<TEntry> month2 = {
        {cptEquityPrincipal, 100, 0}, {cptEquityPrincipal, -200, 3}, {cptEquityPrincipal, -300, 3}};
    EXPECT_EQ(l.FundingEntries(2), month2);
    // Month 3 catches up 200 that the equity no longer holds: it goes straight back to the loan.
    const std::vector<TEntry> month3 = {
        {cptDebtPrincipal, 200, 99}, {cptEquityPrincipal, -200, 99}, {cptDebtPrincipal, -200, 0}};
    EXPECT_EQ(l.FundingEntries(3), month3);
    EXPECT_EQ(l.Equity->LoanRunningPrincipal(), 0);
    EXPECT_EQ(debt->LoanRunningPrincipal(), 0);
}

// The interest on this loan type is paid each month and funded by a new equity drawing of the same
// amount.
TEST(MonthlyFunding, InterestPayingLoanIsServicedByEquityEveryMonth) {
    TLedger l(3);
    TQuenLoan* debt = l.Debt(0.5, 0.12, ltDrawDownWithInterestRepayments);
    l.UnitEntry(1, cptBuild, -1000);
    l.Fund();
    const double interest = 500 * MonthlyRate(0.12);
    const std::vector<TEntry> month1 = {{cptDebtPrincipal, 500, 0},
                                        {cptEquityPrincipal, 500, 0},
                                        {cptDebtInterest, -interest, 0},
                                        {cptEquityPrincipal, interest, 0}};
    EXPECT_EQ(l.FundingEntries(1), month1);
    const std::vector<TEntry> month2 = {{cptDebtInterest, -interest, 0}, {cptEquityPrincipal, interest, 0}};
    EXPECT_EQ(l.FundingEntries(2), month2);
    EXPECT_EQ(l.Period(2).TotalLoanBalance(), 500);
    // The equity balance rises by one interest payment for each month: 500 + interest + interest
    // by month 2.
    EXPECT_EQ(l.Period(2).TotalEquityBalance(), 500 + interest + interest);
    // The equity drawing that covers interest is kept as the record's extra amount borrowed.
    EXPECT_EQ(l.Period(1).LoanPaymentManager().GetLoanPaymentForObject(l.Equity)->FExtraAmountBorrowed, interest);
    // Month 3 has no receipt, yet debt and equity are both repaid.
    const std::vector<TEntry> month3 = {{cptDebtPrincipal, -500, 0}, {cptEquityPrincipal, -((500 + interest) + interest), 3}};
    EXPECT_EQ(l.FundingEntries(3), month3);
    EXPECT_EQ(debt->GetLoanBalance(), 0);
}

// Interest from both loans lands on the same equity record: 300 × m(0.12) + 200 × m(0.06).
TEST(MonthlyFunding, TwoInterestPayingLoansAddUpOnTheEquityRecord) {
    TLedger l(3);
    l.Debt(0.3, 0.12, ltDrawDownWithInterestRepayments);
    TQuenLoan* second = l.Debt(0.2, 0.06, ltDrawDownWithInterestRepayments);
    second->SetPriorityIndex(5);
    l.UnitEntry(1, cptBuild, -1000);
    l.Fund();
    const double extra = 300 * MonthlyRate(0.12) + 200 * MonthlyRate(0.06);
    const auto* equityRecord = l.Period(2).LoanPaymentManager().GetLoanPaymentForObject(l.Equity);
    ASSERT_NE(equityRecord, nullptr);
    // The sum may be formed in a different order, so it is compared with EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(equityRecord->FExtraAmountBorrowed, extra);
}

// Outside its window from month 2 to month 3 the loan draws nothing, so equity funds all 100 in
// months 1 and 4.
TEST(MonthlyFunding, LoanWithItsOwnMonthsIsRepaidInItsEndMonth) {
    TLedger l(5);
    TQuenLoan* debt = l.Debt(0.5, 0);
    debt->SetRepayOverDevelopmentPeriod(false);
    debt->SetLoanStartMonth(2);
    debt->SetLoanEndMonth(3);
    for (int m = 1; m <= 4; ++m) l.UnitEntry(m, cptBuild, -100);
    l.Fund();
    const std::vector<TEntry> equityOnly = {{cptEquityPrincipal, 100, 0}};
    EXPECT_EQ(l.FundingEntries(1), equityOnly);
    const std::vector<TEntry> month2 = {{cptDebtPrincipal, 50, 0}, {cptEquityPrincipal, 50, 0}};
    EXPECT_EQ(l.FundingEntries(2), month2);
    // The end month draws nothing and repays the loan in full, funded by no receipt.
    const std::vector<TEntry> month3 = {{cptEquityPrincipal, 100, 0}, {cptDebtPrincipal, -50, 0}};
    EXPECT_EQ(l.FundingEntries(3), month3);
    EXPECT_EQ(l.FundingEntries(4), equityOnly);
    EXPECT_EQ(l.Period(3).TotalLoanBalance(), 0);
}

// The unit's setting decides whether the 800 of pre-sale rent pays the 500 of debt first or goes
// entirely to equity.
TEST(MonthlyFunding, PreSaleRentRepaysLoansOrGoesToEquityByTheUnitsSetting) {
    for (bool repays : {true, false}) {
        TLedger l(3);
        l.Unit.SetLetPriorToSale(true);
        l.Unit.SetRepayLoansFromPreSaleRent(repays);
        l.Debt(0.5, 0);
        l.UnitEntry(1, cptBuild, -1000);
        l.UnitEntry(2, cptPreSaleRentReceived, 800);
        l.Fund();
        // Set to repay: 500 clears the debt, 300 repays equity. Not set: all of it to equity.
        const std::vector<TEntry> expected =
            repays ? std::vector<TEntry>{{cptDebtPrincipal, -500, 0}, {cptEquityPrincipal, -300, 3}}
                   : std::vector<TEntry>{{cptEquityPrincipal, -500, 3}, {cptEquityPrincipal, -300, 3}};
        EXPECT_EQ(l.FundingEntries(2), expected) << repays;
        // When the rent does not repay debt, the 500 drawn in month 1 is still owed after month 2.
        EXPECT_EQ(l.Period(2).TotalLoanBalance(), repays ? 0 : 500);
    }
}

// In split mode a loan funds only the categories it is linked to, as a share of each.
TEST(MonthlyFunding, SplitModeFundsOnlyTheLinkedCategories) {
    TLedger l(2);
    l.Loans.SetAllLoansSplitDebtRatioProperty(true);
    TQuenLoan* debt = l.Debt(0, 0);
    debt->SetSplitDebtRatio(true);
    debt->SetLinkToBuildCosts(true);
    debt->SetPercentageOfBuildCosts(0.5);
    l.UnitEntry(1, cptBuild, -1000);
    l.UnitEntry(1, cptSaleCosts, -40);  // not a split category: nobody funds it
    l.Fund();
    const std::vector<TEntry> month1 = {{cptDebtPrincipal, 500, 0}, {cptEquityPrincipal, 500, 0}};
    EXPECT_EQ(l.FundingEntries(1), month1);
    // The total is -1000 - 40 + 500 = -540, with the 40 of sale costs left unfunded.
    EXPECT_EQ(l.Period(1).GetTotalForMonth(cptAll), -540);
}

// The loan with priority index 7 is repaid before the one with index 9, even though it was added
// first and has the same ratio.
TEST(MonthlyFunding, PriorityDecidesWhoIsRepaidFirst) {
    TLedger l(3);
    TQuenLoan* senior = l.Debt(0.4, 0);
    TQuenLoan* junior = l.Debt(0.4, 0);
    senior->SetPriorityIndex(7);
    junior->SetPriorityIndex(9);
    senior->SetLenderName("Senior");
    l.UnitEntry(1, cptBuild, -1000);
    l.UnitEntry(2, cptSaleProceeds, 500);
    l.Fund();
    const auto entries = l.FundingEntries(2);
    ASSERT_EQ(entries.size(), 2u);
    // Month 2's 500 clears senior's 400 first and then pays 100 of junior's 400; the display index
    // follows that order.
    EXPECT_EQ(entries[0], (TEntry{cptDebtPrincipal, -400, 0}));
    EXPECT_EQ(entries[1], (TEntry{cptDebtPrincipal, -100, 1}));
    EXPECT_EQ(l.Period(2).Payments()[0].Description(), senior->DisplayName());
    EXPECT_EQ(l.Period(2).TotalLoanBalance(), 300);
    // Month 3 has no receipt, yet junior's remaining 300 and equity's 200 are repaid.
    const std::vector<TEntry> month3 = {{cptDebtPrincipal, -300, 1}, {cptEquityPrincipal, -200, 3}};
    EXPECT_EQ(l.FundingEntries(3), month3);
}

// Building the funding throws EQuentivaError when no loan is marked as equity; the FAIL runs only
// if the constructor returns.
TEST(MonthlyFunding, NoEquityTrancheIsRefused) {
    TQuenCashflow cashflow;
    cashflow.InitialisePaymentCollections(1, 2);
    TQuenLoanManager loans;
    loans.AddLoan("Bank", 0.05);
    try {
        TMonthlyFunding funding(cashflow, loans);
        FAIL() << "no error";
    } catch (const EQuentivaError& e) {
        EXPECT_STREQ(e.what(), "The scheme has no equity tranche: add one before calculating");
    }
}

}  // namespace
}  // namespace quentiva
