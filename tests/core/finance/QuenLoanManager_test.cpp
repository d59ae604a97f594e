/*
 * Tests for TQuenLoanManager, which owns a list of loans and gives each a priority index, orders
 * them, picks out the equity loan and the debt loan, keeps their debt ratios complementary, resets
 * running figures, deletes loans, lists them for sensitivity, builds default and test data, and
 * writes and reads them as marked sections of scheme lines. Each test builds its own manager,
 * often through AddLoans, and reads results back as lender names through Names. Loading tests
 * first write a source manager with AddToFile, wrap the lines in scheme markers and pass them
 * through SplitIntoSections to PopulateFromFile.
 */
#include "finance/QuenLoanManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

// Every test runs inside this fixture, so captions such as "5.000%" and file values such as "0.05"
// are formatted the same way whatever the machine's settings are.
class LoanManagerTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after
};

// One loan for AddLoans to create: the priority it is given and whether it is flagged as equity.
struct LoanSpec {
    int Priority;
    bool Equity;
};

// Loans named "L0", "L1", ... in list order with the given priorities.
void AddLoans(TQuenLoanManager& manager, const std::vector<LoanSpec>& specs) {
    for (const auto& s : specs) {
        // The name comes from the count before the add, so on an empty manager each loan's number
        // matches its list position; on a manager that already has loans the numbering carries on
        // from its count.
        TQuenLoan* loan = manager.AddLoan("L" + std::to_string(manager.NumberOfLoans()), 0.05);
        // Overrides the priority AddLoan assigned, so each case controls every priority exactly.
        loan->SetPriorityIndex(s.Priority);
        loan->SetEquityLoan(s.Equity);
    }
}

// Turns loan pointers into lender names so that order checks compare plain string vectors and
// failures print readable names.
std::vector<std::string> Names(const std::vector<TQuenLoan*>& loans) {
    std::vector<std::string> names;
    for (const TQuenLoan* loan : loans) names.push_back(loan->LenderName());
    return names;
}

// A named loan on an empty manager gets priority 0, and the split setting reaches existing loans
// and loans added by name later.
TEST_F(LoanManagerTest, AddLoanGivesTheNextPriorityAndTheSplitSetting) {
    TQuenLoanManager manager;
    TQuenLoan* a = manager.AddLoan("Bank", 0.045);
    EXPECT_EQ(a->LenderName(), "Bank");
    EXPECT_EQ(a->InterestRate(), 0.045);
    EXPECT_EQ(a->PriorityIndex(), 0);
    EXPECT_FALSE(a->SplitDebtRatio());
    manager.SetAllLoansSplitDebtRatioProperty(true);
    EXPECT_TRUE(a->SplitDebtRatio());
    TQuenLoan* b = manager.AddLoan("Mezz", 0.09);
    EXPECT_EQ(b->PriorityIndex(), 1);
    EXPECT_TRUE(b->SplitDebtRatio());
    EXPECT_TRUE(manager.SplitDebtRatio());
    // The pasted loan is taken as it is.
    auto pasted = std::make_unique<TQuenLoan>();
    pasted->SetPriorityIndex(40);
    // A loan passed in by pointer keeps its own priority 40 and its own split flag, yet it still
    // counts for the next priority, which becomes 41.
    TQuenLoan* p = manager.AddLoan(std::move(pasted));
    EXPECT_EQ(p->PriorityIndex(), 40);
    EXPECT_FALSE(p->SplitDebtRatio());
    EXPECT_EQ(manager.GetLoan(2), p);
    EXPECT_EQ(manager.AddLoan("Next", 0.05)->PriorityIndex(), 41);
    // An empty pointer is refused with EQuentivaError rather than being added.
    EXPECT_THROW(manager.AddLoan(std::unique_ptr<TQuenLoan>()), EQuentivaError);

    // Clearing also turns the manager's split setting off, so the next new loan starts unsplit.
    manager.ClearAllLoans();
    EXPECT_EQ(manager.NumberOfLoans(), 0);
    EXPECT_FALSE(manager.SplitDebtRatio());
    EXPECT_FALSE(manager.AddLoan("After clear", 0.05)->SplitDebtRatio());
    EXPECT_EQ(manager.DisplayName(), "Loans");
}

TEST_F(LoanManagerTest, NextPriorityIsOneAboveTheHighest) {
    struct Case {
        std::vector<LoanSpec> Loans;
        int Expected;
    };
    // Each expectation is one above the highest priority whatever the list order or equity flag,
    // e.g. {2, 10, 1} gives 11 and {-5, -2} gives -1; an empty list gives 0, and a lone loan at
    // 100000 gives 100000, so the result is held there.
    const Case cases[] = {
        {{}, 0},
        {{{1, false}, {2, true}}, 3},
        {{{2, false}, {10, false}, {1, false}}, 11},
        {{{3, false}, {5, true}}, 6},
        {{{999, false}, {1000, false}}, 1001},
        {{{-5, false}, {-2, false}}, -1},
        {{{100000, false}}, 100000},
    };
    for (const auto& c : cases) {
        TQuenLoanManager manager;
        AddLoans(manager, c.Loans);
        // The loan count is streamed as the failure message to tell the cases apart.
        EXPECT_EQ(manager.GetNextPriorityIndex(), c.Expected) << c.Loans.size();
    }
}

TEST_F(LoanManagerTest, PriorityOrderIsAscendingAndStableForEqualPriorities) {
    struct Case {
        const char* Name;
        std::vector<LoanSpec> Loans;
        bool IncludeEquity;
        std::vector<std::string> Expected;
    };
    // Priorities compare as numbers, including negatives and four-digit values: {2, 10, 1} orders
    // as L2 (1), L0 (2), L1 (10). Equity loans are dropped unless IncludeEquity is set, and equal
    // priorities keep list order, also between an equity loan and a debt loan.
    const Case cases[] = {
        {"keys 002 010 001", {{2, false}, {10, false}, {1, false}}, false, {"L2", "L0", "L1"}},
        {"equal priorities keep list order",
         {{1, false}, {1, false}, {0, false}, {1, false}}, false, {"L2", "L0", "L1", "L3"}},
        {"equity left out", {{2, false}, {0, true}, {1, false}}, false, {"L2", "L0"}},
        {"equity included", {{2, false}, {0, true}, {1, false}}, true, {"L1", "L2", "L0"}},
        {"equity equal to a debt loan", {{1, true}, {1, false}}, true, {"L0", "L1"}},
        {"four-digit priorities by number", {{1000, false}, {999, false}, {-3, false}, {-10, false}}, false,
         {"L3", "L2", "L1", "L0"}},
        {"no loans", {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQuenLoanManager manager;
        AddLoans(manager, c.Loans);
        std::vector<TQuenLoan*> ordered;
        manager.GetListOfLoansInOrderOfPriority(ordered, c.IncludeEquity);
        EXPECT_EQ(Names(ordered), c.Expected);
    }
}

// Priorities (i * 7) % 3 repeat 0, 1, 2 across 60 loans, so the expected order is every index with
// priority 0 ascending, then priority 1, then priority 2.
TEST_F(LoanManagerTest, ManyLoansOfEqualPriorityKeepTheirListOrder) {
    // Enough loans that an unstable sort would reorder equal priorities.
    TQuenLoanManager manager;
    std::vector<LoanSpec> specs;
    for (int i = 0; i < 60; ++i) specs.push_back({(i * 7) % 3, false});
    AddLoans(manager, specs);
    std::vector<std::string> expected;
    for (int priority = 0; priority < 3; ++priority)
        for (int i = 0; i < 60; ++i)
            if ((i * 7) % 3 == priority) expected.push_back("L" + std::to_string(i));
    std::vector<TQuenLoan*> ordered;
    manager.GetListOfLoansInOrderOfPriority(ordered, false);
    EXPECT_EQ(Names(ordered), expected);
}

// The method appends to the list it is given and sorts the whole list, entries from another
// manager included: priorities 1, 3 and 5 give manager L1, the other manager's loan, then manager
// L0.
TEST_F(LoanManagerTest, PriorityOrderSortsWhatTheListAlreadyHeld) {
    TQuenLoanManager manager;
    AddLoans(manager, {{5, false}, {1, false}});
    TQuenLoanManager other;
    AddLoans(other, {{3, false}});
    std::vector<TQuenLoan*> list{other.GetLoan(0)};
    manager.GetListOfLoansInOrderOfPriority(list, false);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], manager.GetLoan(1));
    EXPECT_EQ(list[1], other.GetLoan(0));
    EXPECT_EQ(list[2], manager.GetLoan(0));
}

// Debt loans stay in list order here, not priority order (L0 at 3 comes before L2 at 2), and the
// equity loan L1 goes at the end.
TEST_F(LoanManagerTest, EquityLastKeepsTheDebtLoansInListOrder) {
    TQuenLoanManager manager;
    AddLoans(manager, {{3, false}, {9, true}, {2, false}, {1, false}});
    std::vector<TQuenLoan*> list;
    manager.GetListOfLoansEquityLast(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"L0", "L2", "L3", "L1"}));
}

// The equity loan is the first flagged loan in list order and the debt loan is the last unflagged
// one. In these cases the debt adjuster is allowed only when there are exactly two loans, one of
// each kind.
TEST_F(LoanManagerTest, EquityIsTheFirstFlaggedLoanAndDebtTheLastOther) {
    struct Case {
        std::vector<LoanSpec> Loans;
        const char* Equity;
        const char* Debt;
        bool Adjuster;
    };
    const Case cases[] = {
        {{}, nullptr, nullptr, false},
        {{{0, false}, {1, true}}, "L1", "L0", true},
        {{{0, true}, {1, false}}, "L0", "L1", true},
        {{{0, false}, {1, false}, {2, true}}, "L2", "L1", false},
        {{{0, true}, {1, true}}, "L0", nullptr, false},
        {{{0, false}, {1, false}}, nullptr, "L1", false},
        {{{0, false}}, nullptr, "L0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Loans.size());
        TQuenLoanManager manager;
        AddLoans(manager, c.Loans);
        const TQuenLoan* equity = manager.GetEquityLoan();
        const TQuenLoan* debt = manager.GetDebtLoan();
        // A null result is mapped to "none" so that a missing loan and an expected nullptr compare
        // as strings.
        EXPECT_EQ(equity ? equity->LenderName() : "none", c.Equity ? c.Equity : "none");
        EXPECT_EQ(debt ? debt->LenderName() : "none", c.Debt ? c.Debt : "none");
        EXPECT_EQ(manager.CanDebtAdjusterBeUsed(), c.Adjuster);
    }
}

// Passing true sets equity to one minus the debt ratio; passing false sets debt to one minus the
// equity ratio.
TEST_F(LoanManagerTest, DebtAndEquityRatiosStayComplementary) {
    TQuenLoanManager manager;
    manager.AddDefaultLoans();
    TQuenLoan* debt = manager.GetDebtLoan();
    TQuenLoan* equity = manager.GetEquityLoan();
    debt->SetDebtRatio(0.7);
    manager.AdjustEquityRatioIfNeeded(true);
    // EXPECT_NEAR is needed because 1 - 0.7 in doubles is not exactly 0.3, while 1 - 0.25 gives
    // exactly 0.75 below.
    EXPECT_NEAR(equity->DebtRatio(), 0.3, 1e-15);
    equity->SetDebtRatio(0.25);
    manager.AdjustEquityRatioIfNeeded(false);
    EXPECT_EQ(debt->DebtRatio(), 0.75);

    // Equity that does not track debt is left alone.
    equity->SetEquityLoanShouldTrackDebt(false);
    debt->SetDebtRatio(0.6);
    manager.AdjustEquityRatioIfNeeded(true);
    EXPECT_EQ(equity->DebtRatio(), 0.25);

    // With a second debt loan nothing is adjusted.
    equity->SetEquityLoanShouldTrackDebt(true);
    // A third loan that is not equity stops both directions of the adjustment, so the earlier
    // ratios 0.25 and 0.6 remain.
    manager.AddLoan("Mezz", 0.1)->SetDebtRatio(0.1);
    manager.AdjustEquityRatioIfNeeded(true);
    manager.AdjustEquityRatioIfNeeded(false);
    EXPECT_EQ(equity->DebtRatio(), 0.25);
    EXPECT_EQ(debt->DebtRatio(), 0.6);
}

TEST_F(LoanManagerTest, ResetsClearRunningTotalsAndPeaksSeparately) {
    TQuenLoanManager manager;
    manager.AddDefaultLoans();
    for (int i = 0; i < 2; ++i) {
        // Setting the running principal also raises the peak borrowed, which the checks below rely
        // on: 1000 for the first loan and 2000 for the second.
        manager.GetLoan(i)->SetLoanRunningPrincipal(1000.0 * (i + 1));
        manager.GetLoan(i)->SetLoanRunningInterest(10);
    }
    // Running principal and interest go to zero while each peak survives; only
    // ResetMaxLoansBorrowed clears the peaks.
    manager.ResetRunningTotals();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(manager.GetLoan(i)->LoanRunningPrincipal(), 0);
        EXPECT_EQ(manager.GetLoan(i)->LoanRunningInterest(), 0);
        EXPECT_EQ(manager.GetLoan(i)->MaxLoanBorrowed(), 1000.0 * (i + 1));
    }
    manager.ResetMaxLoansBorrowed();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(manager.GetLoan(i)->MaxLoanBorrowed(), 0);
}

TEST_F(LoanManagerTest, DeletingLoans) {
    TQuenLoanManager manager;
    AddLoans(manager, {{0, false}, {1, false}, {2, true}});
    // Deleting by pointer shifts later loans down, so index 1 now holds L2.
    manager.DeleteLoan(manager.GetLoan(1));
    EXPECT_EQ(manager.GetLoan(1)->LenderName(), "L2");
    manager.DeleteLoan(0);
    ASSERT_EQ(manager.NumberOfLoans(), 1);
    EXPECT_EQ(manager.GetLoan(0)->LenderName(), "L2");
    TQuenLoan stranger;
    // A pointer to a loan this manager does not own throws instead of being ignored.
    EXPECT_THROW(manager.DeleteLoan(&stranger), EQuentivaError);
    EXPECT_THAT([&] { manager.DeleteLoan(1); },
                ::testing::ThrowsMessage<EQuentivaError>(::testing::StrEq("Loan index 1 is out of range")));
    EXPECT_THAT([&] { (void)manager.GetLoan(-1); },
                ::testing::ThrowsMessage<EQuentivaError>(::testing::StrEq("Loan index -1 is out of range")));
    // The failed deletes and look-ups left the single remaining loan in place.
    EXPECT_EQ(manager.NumberOfLoans(), 1);
}

TEST_F(LoanManagerTest, SensitivityObjectsAreEveryLoanInListOrder) {
    TQuenLoanManager manager;
    manager.CreateTestData();
    // The list is given an entry beforehand to show that loans are appended after it, not written
    // over it.
    TSensitivityObjectList list{{"Cost: Fees", nullptr}};
    manager.GetListOfAllObjectsSensitivityEnabled(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Caption, "Cost: Fees");
    // Captions read "Loan: " then the lender name and the rate as a percentage with three
    // decimals, and each entry points at its loan.
    EXPECT_EQ(list[1].Caption, "Loan: Barclays / 5.000%");
    EXPECT_EQ(list[1].Object, manager.GetLoan(0));
    EXPECT_EQ(list[2].Caption, "Loan: Equity / 6.000%");
    EXPECT_EQ(list[2].Object, manager.GetLoan(1));
}

// AddDefaultLoans makes a draw-down debt loan at priority 0 with a debt ratio of 0 and an equity
// loan at priority 1 that tracks debt, which is the one pair that allows the debt adjuster.
TEST_F(LoanManagerTest, DefaultLoansAreADrawDownLoanAndTrackingEquity) {
    TQuenLoanManager manager;
    manager.AddDefaultLoans();
    ASSERT_EQ(manager.NumberOfLoans(), 2);
    const TQuenLoan& debt = *manager.GetLoan(0);
    EXPECT_EQ(debt.LenderName(), "New Loan");
    EXPECT_EQ(debt.InterestRate(), 0.05);
    EXPECT_EQ(debt.LoanType(), ltDrawDown);
    EXPECT_EQ(debt.PriorityIndex(), 0);
    EXPECT_EQ(debt.DebtRatio(), 0);
    EXPECT_FALSE(debt.EquityLoan());
    const TQuenLoan& equity = *manager.GetLoan(1);
    EXPECT_EQ(equity.LenderName(), "Equity");
    EXPECT_TRUE(equity.EquityLoan());
    EXPECT_EQ(equity.InterestRate(), 0.06);
    EXPECT_EQ(equity.DebtRatio(), 1);
    EXPECT_TRUE(equity.EquityLoanShouldTrackDebt());
    EXPECT_EQ(equity.PriorityIndex(), 1);
    // Its type was never set after it became equity.
    EXPECT_EQ(equity.LoanType(), ltDrawDownWithInterestRepayments);
    EXPECT_TRUE(manager.CanDebtAdjusterBeUsed());
}

// Test data discards the three loans already present; the new loans take priorities 1 and 2 and do
// not pick up the split setting applied before.
TEST_F(LoanManagerTest, TestDataReplacesTheLoans) {
    TQuenLoanManager manager;
    AddLoans(manager, {{7, false}, {8, false}, {9, true}});
    manager.SetAllLoansSplitDebtRatioProperty(true);
    manager.CreateTestData();
    ASSERT_EQ(manager.NumberOfLoans(), 2);
    const TQuenLoan& debt = *manager.GetLoan(0);
    EXPECT_EQ(debt.LenderName(), "Barclays");
    EXPECT_EQ(debt.InterestRate(), 0.05);
    EXPECT_EQ(debt.DebtRatio(), 0.8);
    EXPECT_EQ(debt.LoanType(), ltDrawDown);
    EXPECT_EQ(debt.Notes(), "Example Note");
    EXPECT_EQ(debt.PriorityIndex(), 1);
    EXPECT_FALSE(debt.EquityLoan());
    EXPECT_FALSE(debt.SplitDebtRatio());
    const TQuenLoan& equity = *manager.GetLoan(1);
    EXPECT_EQ(equity.LenderName(), "Equity");
    EXPECT_EQ(equity.InterestRate(), 0.06);
    EXPECT_EQ(equity.DebtRatio(), 1);
    EXPECT_TRUE(equity.EquityLoan());
    EXPECT_EQ(equity.Notes(), "Example Note 2");
    EXPECT_EQ(equity.PriorityIndex(), 2);
    EXPECT_EQ(equity.LoanType(), ltDrawDownWithInterestRepayments);
    EXPECT_FALSE(equity.EquityLoanShouldTrackDebt());
    EXPECT_EQ(manager.GetNextPriorityIndex(), 3);
}

TEST_F(LoanManagerTest, WritesEachLoanBetweenItsMarkers) {
    TQuenLoanManager empty;
    TLines lines;
    empty.AddToFile(lines);
    // An empty manager still writes both of its markers.
    EXPECT_EQ(lines, (TLines{"[*LOAN_MANAGER]", "[*LOAN_MANAGER_END]"}));

    TQuenLoanManager manager;
    manager.CreateTestData();
    lines.clear();
    manager.AddToFile(lines);
    // Each loan writes 32 lines, its own [*LOAN] and [*LOAN_END] markers included, so two loans
    // plus the manager's markers give 2 + 64 = 66 lines: the first loan fills 1 to 32 and the
    // second 33 to 64.
    ASSERT_EQ(lines.size(), 2u + 2 * 32);
    EXPECT_EQ(lines[0], "[*LOAN_MANAGER]");
    EXPECT_EQ(lines[1], "[*LOAN]");
    EXPECT_EQ(lines[2], "InterestRate=0.05");
    EXPECT_EQ(lines[4], "LenderName=Barclays");
    EXPECT_EQ(lines[32], "[*LOAN_END]");
    EXPECT_EQ(lines[33], "[*LOAN]");
    EXPECT_EQ(lines[36], "LenderName=Equity");
    EXPECT_EQ(lines[64], "[*LOAN_END]");
    EXPECT_EQ(lines[65], "[*LOAN_MANAGER_END]");
}

TEST_F(LoanManagerTest, TestDataRoundTripsThroughItsLines) {
    TQuenLoanManager manager;
    manager.CreateTestData();
    manager.GetLoan(0)->SetNotes("Two\r\nlines");
    manager.GetLoan(0)->SetSplitDebtRatio(true);
    // Sections before and after the loan manager are included so loading must find its own section
    // among others.
    TLines lines{"[*SCHEME]", "[*COST_GROUP_MANAGER]", "[*COST_GROUP_MANAGER_END]"};
    manager.AddToFile(lines);
    lines.push_back("[*SCHEME_END]");
    lines.push_back("Currency=\xC2\xA3");

    TQuenLoanManager copy;
    AddLoans(copy, {{4, false}});
    // The loan already in copy is replaced, since the copy writes out exactly the same lines as
    // the original's two loans.
    copy.PopulateFromFile(SplitIntoSections(lines));
    TLines original;
    manager.AddToFile(original);
    TLines again;
    copy.AddToFile(again);
    EXPECT_EQ(again, original);
    // Notes holding a CR LF pair survive writing and reading.
    EXPECT_EQ(copy.GetLoan(0)->Notes(), "Two\r\nlines");
    // The manager's own split setting is not saved.
    EXPECT_FALSE(copy.SplitDebtRatio());
}

TEST_F(LoanManagerTest, LoadingGivesEqualPrioritiesToDebtFirst) {
    struct Case {
        const char* Name;
        std::vector<LoanSpec> Loans;
        std::vector<int> Expected;
    };
    // When exactly two loans share a priority, the equity loan moves up by one and the debt loan
    // keeps its value; with no equity the second loan is treated as equity, so {4, 4} becomes 4
    // and 5, and the appended tranche takes 6. Three loans keep their values, and 100000 is held
    // there.
    const Case cases[] = {
        {"debt then equity", {{1, false}, {1, true}}, {1, 2}},
        {"equity first", {{1, true}, {1, false}}, {2, 1}},
        // The second counts as equity for the priority rule; then the default tranche is added.
        {"no equity: the second", {{4, false}, {4, false}}, {4, 5, 6}},
        {"different priorities", {{1, false}, {3, true}}, {1, 3}},
        {"three loans", {{1, false}, {1, false}, {1, true}}, {1, 1, 1}},
        {"top of the range", {{100000, false}, {100000, true}}, {100000, 100000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQuenLoanManager source;
        AddLoans(source, c.Loans);
        TLines lines{"[*SCHEME]"};
        source.AddToFile(lines);
        lines.push_back("[*SCHEME_END]");
        TQuenLoanManager manager;
        manager.PopulateFromFile(SplitIntoSections(lines));
        ASSERT_EQ(manager.NumberOfLoans(), static_cast<int>(c.Expected.size()));
        for (int i = 0; i < manager.NumberOfLoans(); ++i)
            EXPECT_EQ(manager.GetLoan(i)->PriorityIndex(), c.Expected[static_cast<std::size_t>(i)]) << i;
    }
}

TEST_F(LoanManagerTest, LoadingAFileWithoutEquityAddsTheDefaultTranche) {
    struct Case {
        const char* Name;
        std::vector<LoanSpec> Loans;
        bool Added;
        int ExpectedLoans;
        int EquityPriority;
    };
    // With no equity loan the tranche is appended at the next priority, e.g. 4 after a lone loan
    // at 3, or 0 when the file has no loans.
    const Case cases[] = {
        {"no loans at all", {}, true, 1, 0},
        {"one debt loan", {{3, false}}, true, 2, 4},
        {"two debt loans", {{1, false}, {7, false}}, true, 3, 8},
        {"equity present", {{1, false}, {2, true}}, false, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQuenLoanManager source;
        AddLoans(source, c.Loans);
        TLines lines{"[*SCHEME]"};
        source.AddToFile(lines);
        lines.push_back("[*SCHEME_END]");
        TQuenLoanManager manager;
        manager.PopulateFromFile(SplitIntoSections(lines));
        EXPECT_EQ(manager.EquityTrancheAddedOnLoading(), c.Added);
        ASSERT_EQ(manager.NumberOfLoans(), c.ExpectedLoans);
        const TQuenLoan* equity = manager.GetEquityLoan();
        ASSERT_NE(equity, nullptr);
        EXPECT_EQ(equity->PriorityIndex(), c.EquityPriority);
        if (!c.Added) continue;
        // Made exactly as a new development's default equity tranche.
        EXPECT_EQ(equity, manager.GetLoan(manager.NumberOfLoans() - 1));
        EXPECT_EQ(equity->LenderName(), "Equity");
        EXPECT_EQ(equity->InterestRate(), 0.06);
        EXPECT_EQ(equity->DebtRatio(), 1);
        EXPECT_TRUE(equity->EquityLoanShouldTrackDebt());
        EXPECT_EQ(equity->LoanType(), ltDrawDownWithInterestRepayments);
    }
    // A later load of a file that has its equity clears the flag again.
    TQuenLoanManager manager;
    // Even an empty scheme ends with one loan, the added tranche, and the flag set.
    manager.PopulateFromFile(SplitIntoSections(TLines{"[*SCHEME]", "[*SCHEME_END]"}));
    EXPECT_TRUE(manager.EquityTrancheAddedOnLoading());
    TQuenLoanManager withEquity;
    withEquity.AddDefaultLoans();
    TLines lines{"[*SCHEME]"};
    withEquity.AddToFile(lines);
    lines.push_back("[*SCHEME_END]");
    // Loading replaces the earlier tranche instead of adding to it, giving two loans and clearing
    // the flag.
    manager.PopulateFromFile(SplitIntoSections(lines));
    EXPECT_FALSE(manager.EquityTrancheAddedOnLoading());
    EXPECT_EQ(manager.NumberOfLoans(), 2);
}

TEST_F(LoanManagerTest, LoadedLoansStartAsNewLoansAndOnlyExactMarkersCount) {
    const TLines lines = {
        "[*SCHEME]",
        "[*LOAN_MANAGER]",
        "[*LOAN]",
        "LenderName=Only a name",
        "[*LOAN_END]",
        "[*loan]",
        "LenderName=Lower-case marker",
        "[*LOAN_END]",
        "[*LOAN]",
        "InterestRate=0.07",
        "EquityLoan=True",
        "[*LOAN_END]",
        "[*LOAN_MANAGER_END]",
        "[*SCHEME_END]",
    };
    // Loading ignores the manager's split setting, which is set here and still not given to the
    // loaded loans.
    TQuenLoanManager manager;
    manager.SetAllLoansSplitDebtRatioProperty(true);
    manager.PopulateFromFile(SplitIntoSections(lines));
    // The section under the lower-case marker is skipped, so only two loans are read.
    ASSERT_EQ(manager.NumberOfLoans(), 2);
    const TQuenLoan& first = *manager.GetLoan(0);
    EXPECT_EQ(first.LenderName(), "Only a name");
    // Fields missing from a section keep new-loan values: rate 0.05, name "New Loan", and
    // priorities 0 and 1 in load order.
    EXPECT_EQ(first.InterestRate(), 0.05);
    EXPECT_EQ(first.PriorityIndex(), 0);
    EXPECT_FALSE(first.SplitDebtRatio());
    const TQuenLoan& second = *manager.GetLoan(1);
    EXPECT_EQ(second.LenderName(), "New Loan");
    EXPECT_EQ(second.InterestRate(), 0.07);
    EXPECT_EQ(second.PriorityIndex(), 1);
    // This flag means the file has its equity, so no tranche is appended.
    EXPECT_TRUE(second.EquityLoan());
}

}  // namespace
}  // namespace quentiva
