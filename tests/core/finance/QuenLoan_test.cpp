/*
 * Exercises TQuenLoan, a loan's terms plus its running principal, interest and peak borrowing,
 * through its setters, monthly interest arithmetic, the "[*LOAN]" section it writes to and reads
 * from text lines, and the loan-rate sensitivity run. Terms go in through setters or
 * PopulateFromFile, and AddToFile writes them back out as Name=Value lines. Sensitivity needs
 * PrepareForSensitivity first; ChangeToSensitivityValue then applies one candidate and
 * RestoreOriginalValues puts the original rate back. Several results depend on the current number
 * format settings, so every test runs inside a fixture that puts the previous settings back
 * afterwards.
 */
#include "finance/QuenLoan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::CommaFormatSettings;
using testing::TFormatSettingsScope;

// Fixture shared by every loan test; its only member scopes the process-wide format settings, so a
// test may switch to comma decimals without leaking into the next test.
class LoanTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after
};

TEST_F(LoanTest, NewLoanHasTheCreationValues) {
    TQuenLoan loan;
    EXPECT_EQ(loan.InterestRate(), 0);
    EXPECT_EQ(loan.MaximumBalance(), 0);
    EXPECT_EQ(loan.LenderName(), "");
    EXPECT_EQ(loan.Notes(), "");
    EXPECT_EQ(loan.PriorityIndex(), 0);
    EXPECT_EQ(loan.DebtRatio(), 0);
    EXPECT_EQ(loan.LoanType(), ltDrawDownWithInterestRepayments);
    EXPECT_EQ(loan.ArrangementFeeAmount(), 0);
    EXPECT_EQ(loan.ArrangementFeePercentage(), 0);
    EXPECT_FALSE(loan.ArrangementFeeIsAmount());
    EXPECT_EQ(loan.InterestPaid(), ipMonthly);
    EXPECT_FALSE(loan.EquityLoan());
    EXPECT_FALSE(loan.EquityLoanShouldTrackDebt());
    EXPECT_EQ(loan.LoanStartMonth(), 0);
    EXPECT_EQ(loan.LoanEndMonth(), 0);
    EXPECT_TRUE(loan.RepayOverDevelopmentPeriod());
    EXPECT_EQ(loan.StoredDeferUntilMonth(), 0);
    // The effective month is -1 although the stored one is 0: with repayment over the development
    // period, a stored month of 1 or less counts as no deferral (see DeferralMonth).
    EXPECT_EQ(loan.DeferUntilMonth(), -1);
    EXPECT_FALSE(loan.SplitDebtRatio());
    EXPECT_FALSE(loan.LinkToSitePurchase());
    EXPECT_FALSE(loan.LinkToSiteCosts());
    EXPECT_FALSE(loan.LinkToBuildCosts());
    EXPECT_FALSE(loan.LinkToAdditionalBuildCosts());
    EXPECT_FALSE(loan.LinkToBuildAndAdditionalCosts());
    EXPECT_FALSE(loan.LinkToMiscCosts());
    EXPECT_EQ(loan.PercentageOfSitePurchase(), 1.0);
    EXPECT_EQ(loan.PercentageOfSiteCosts(), 1.0);
    EXPECT_EQ(loan.PercentageOfBuildCosts(), 1.0);
    EXPECT_EQ(loan.PercentageOfAdditionalBuildCosts(), 1.0);
    EXPECT_EQ(loan.PercentageOfBuildAndAdditionalCosts(), 1.0);
    EXPECT_EQ(loan.PercentageOfMiscCosts(), 1.0);
    EXPECT_EQ(loan.LoanRunningPrincipal(), 0);
    EXPECT_EQ(loan.LoanRunningInterest(), 0);
    EXPECT_EQ(loan.MaxLoanBorrowed(), 0);
}

TEST_F(LoanTest, DisplayNameShowsTheRateWithThreeDecimals) {
    struct Case {
        const char* Lender;
        double Rate;
        const char* Expected;
    };
    const Case cases[] = {
        {"Bank", 0.055, "Bank / 5.500%"},
        {"Equity", 0.06, "Equity / 6.000%"},
        {"", 0, " / 0.000%"},
        {"Mezz", 0.123456, "Mezz / 12.346%"},
        {"Big", 1.5, "Big / 150.000%"},
    };
    for (const auto& c : cases) {
        TQuenLoan loan;
        loan.SetLenderName(c.Lender);
        loan.SetInterestRate(c.Rate);
        EXPECT_EQ(loan.DisplayName(), c.Expected);
    }
    // The decimal separator comes from the current format settings, so the same loan shows 5,500%
    // under comma settings.
    const TFormatSettings comma = CommaFormatSettings();
    SetCurrentFormatSettings(comma);
    TQuenLoan loan;
    loan.SetLenderName("Bank");
    loan.SetInterestRate(0.055);
    EXPECT_EQ(loan.DisplayName(), "Bank / 5,500%");
}

// Setting the type while the loan is already flagged as equity stores ltDrawDown whatever type was
// asked for; flagging equity after the type leaves the type alone.
TEST_F(LoanTest, AnEquityLoanAlwaysRollsItsInterestUp) {
    struct Case {
        bool EquityFirst;
        TLoanType Given;
        TLoanType Stored;
    };
    const Case cases[] = {
        {true, ltDrawDownWithInterestRepayments, ltDrawDown},
        {true, ltAmortised, ltDrawDown},
        {true, ltInterestOnly, ltDrawDown},
        {false, ltDrawDownWithInterestRepayments, ltDrawDownWithInterestRepayments},
        {false, ltAmortised, ltAmortised},
        {false, ltInterestOnly, ltInterestOnly},
    };
    for (const auto& c : cases) {
        TQuenLoan loan;
        if (c.EquityFirst) loan.SetEquityLoan(true);
        loan.SetLoanType(c.Given);
        // Flagging equity afterwards keeps the type already set.
        loan.SetEquityLoan(true);
        // The given type's name is streamed so a failing row can be identified.
        EXPECT_EQ(loan.LoanType(), c.Stored) << LoanTypeNames[c.Given];
    }
}

// MonthlyRate is (1 + rate) raised to 0.083333333, a truncated twelfth, minus 1; at 6% this is
// about 0.0048676.
TEST_F(LoanTest, MonthlyRateUsesTheStoredDecimalExponent) {
    const double rates[] = {0, 0.05, 0.06, 0.12, 0.25};
    for (double r : rates) {
        TQuenLoan loan;
        loan.SetInterestRate(r);
        EXPECT_DOUBLE_EQ(loan.MonthlyRate(), std::pow(1 + r, 0.083333333) - 1) << r;
    }
    TQuenLoan loan;
    loan.SetInterestRate(0.06);
    EXPECT_NEAR(loan.MonthlyRate(), 0.0048676, 1e-7);
    // Not the exact twelfth: the two differ by about 2e-11 at 6%.
    EXPECT_GT(std::fabs(loan.MonthlyRate() - (std::pow(1.06, 1.0 / 12.0) - 1)), 1e-12);
}

// However the rate reaches the loan (set, varied, restored or read from a file), the
// interest a month adds is at the monthly equivalent of the rate it then holds.
TEST_F(LoanTest, InterestFollowsTheRateHoweverItIsSet) {
    // Each row changes the rate by a different route, starting from 6%.
    struct TCase {
        const char* How;
        std::function<void(TQuenLoan&)> Change;
    };
    const TCase cases[] = {
        {"set", [](TQuenLoan& l) { l.SetInterestRate(0.0725); }},
        {"varied", [](TQuenLoan& l) {
             // From 6% with a 0.25-point step and two candidates each side, index 4 is the top
             // candidate, 6.5%.
             l.PrepareForSensitivity(sen_LoanRate, 2, 0.25, stype_Amount);
             l.ChangeToSensitivityValue(4);
         }},
        {"varied and restored", [](TQuenLoan& l) {
             l.PrepareForSensitivity(sen_LoanRate, 2, 0.25, stype_Amount);
             l.ChangeToSensitivityValue(0);
             // After the restore the rate is back at 6%, so the interest must follow the original
             // rate again.
             l.RestoreOriginalValues();
         }},
        {"read", [](TQuenLoan& l) { l.PopulateFromFile(TSectionList{{"[*LOAN]", {"InterestRate=0.0875"}}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.How);
        TQuenLoan loan;
        loan.SetInterestRate(0.06);
        c.Change(loan);
        // Exact equality, not DOUBLE_EQ, so MonthlyRate must be recomputed from the rate the loan
        // now holds, using the same exponent.
        const double monthly = std::pow(1 + loan.InterestRate(), 0.083333333) - 1;
        EXPECT_EQ(loan.MonthlyRate(), monthly);
        loan.SetLoanRunningPrincipal(2000);
        loan.AddOneMonthsInterest();
        // With no interest accrued beforehand, one month adds exactly principal times the monthly
        // rate.
        EXPECT_EQ(loan.LoanRunningInterest(), 2000 * monthly);
    }
}

// Interest compounds: a month's interest is charged on principal plus the interest already
// accrued, and it is added to interest only.
TEST_F(LoanTest, InterestRollsUpOnPrincipalAndInterest) {
    TQuenLoan loan;
    loan.SetInterestRate(0.06);
    loan.SetLoanRunningPrincipal(1000);
    loan.SetLoanRunningInterest(50);
    const double m = std::pow(1.06, 0.083333333) - 1;
    loan.AddOneMonthsInterest();
    // 50 of earlier interest plus 1050 times the monthly rate; the principal stays at 1000.
    EXPECT_DOUBLE_EQ(loan.LoanRunningInterest(), 50 + 1050 * m);
    EXPECT_EQ(loan.LoanRunningPrincipal(), 1000);
    EXPECT_DOUBLE_EQ(loan.GetLoanBalance(), 1050 + 1050 * m);
    // Twelve months of compounding at the monthly equivalent give the annual rate.
    TQuenLoan year;
    year.SetInterestRate(0.06);
    year.SetLoanRunningPrincipal(1000);
    for (int month = 0; month < 12; ++month) year.AddOneMonthsInterest();
    // Twelve compounding months at (1.06)^0.083333333 give 1000 × 1.06^0.999999996, within 1e-5 of
    // 1060.
    EXPECT_NEAR(year.GetLoanBalance(), 1060, 1e-5);
}

// RepayLoan pays principal before interest and reports how much of each it took; RepayPartOfLoan
// must leave the same balances.
TEST_F(LoanTest, RepaymentTakesPrincipalFirstThenInterest) {
    struct Case {
        double Principal, Interest, Amount;
        double PrinPaid, IntPaid, PrincipalAfter, InterestAfter;
    };
    // Example: 1000 principal, 50 interest, 1020 paid: all 1000 of principal goes, the other 20
    // comes off interest, which leaves 30.
    const Case cases[] = {
        {1000, 50, 1000, 1000, 0, 0, 50},   // exactly the principal: interest untouched
        {1000, 50, 400, 400, 0, 600, 50},   // part of the principal
        {1000, 50, 1020, 1000, 20, 0, 30},  // principal and part of the interest
        {1000, 50, 1050, 1000, 50, 0, 0},   // exactly the balance
        {1000, 50, 2000, 1000, 50, 0, 0},   // more than the balance: the excess is not consumed
        {0, 30, 10, 0, 10, 0, 20},          // interest only
        {0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Principal << " " << c.Interest << " " << c.Amount);
        TQuenLoan loan;
        loan.SetLoanRunningPrincipal(c.Principal);
        loan.SetLoanRunningInterest(c.Interest);
        // Both outputs start at -1 so the test proves RepayLoan writes them even when nothing is
        // paid.
        double prin = -1;
        double interest = -1;
        loan.RepayLoan(c.Amount, prin, interest);
        EXPECT_EQ(prin, c.PrinPaid);
        EXPECT_EQ(interest, c.IntPaid);
        EXPECT_EQ(loan.LoanRunningPrincipal(), c.PrincipalAfter);
        EXPECT_EQ(loan.LoanRunningInterest(), c.InterestAfter);
        // The peak principal is not lowered by a repayment.
        EXPECT_EQ(loan.MaxLoanBorrowed(), c.Principal);

        TQuenLoan part;
        part.SetLoanRunningPrincipal(c.Principal);
        part.SetLoanRunningInterest(c.Interest);
        part.RepayPartOfLoan(c.Amount);
        EXPECT_EQ(part.LoanRunningPrincipal(), c.PrincipalAfter);
        EXPECT_EQ(part.LoanRunningInterest(), c.InterestAfter);
    }
}

TEST_F(LoanTest, PeakPrincipalFollowsTheRunningPrincipalAndSurvivesAReset) {
    TQuenLoan loan;
    // Each pair is the principal set and the peak expected afterwards: the peak is the largest
    // principal seen, so 300 and -100 leave it at 800.
    const std::pair<double, double> steps[] = {{500, 500}, {800, 800}, {300, 800}, {-100, 800}, {900, 900}};
    for (const auto& [principal, peak] : steps) {
        loan.SetLoanRunningPrincipal(principal);
        EXPECT_EQ(loan.LoanRunningPrincipal(), principal);
        EXPECT_EQ(loan.MaxLoanBorrowed(), peak);
    }
    loan.SetLoanRunningInterest(42);
    // The reset zeroes both running totals but keeps the peak at 900.
    loan.ResetRunningTotals();
    EXPECT_EQ(loan.LoanRunningPrincipal(), 0);
    EXPECT_EQ(loan.LoanRunningInterest(), 0);
    EXPECT_EQ(loan.MaxLoanBorrowed(), 900);
}

// AddPrincipalAndInterest adds the principal and one month's interest on that amount, and returns
// the interest; Deduct removes the same pair, so interest ends at (2000 - 500) times the monthly
// rate.
TEST_F(LoanTest, PrincipalWithOneMonthsInterestIsAddedAndDeducted) {
    TQuenLoan loan;
    loan.SetInterestRate(0.05);
    const double m = std::pow(1.05, 0.083333333) - 1;
    EXPECT_DOUBLE_EQ(loan.AddPrincipalAndInterest(2000), 2000 * m);
    EXPECT_EQ(loan.LoanRunningPrincipal(), 2000);
    EXPECT_DOUBLE_EQ(loan.LoanRunningInterest(), 2000 * m);
    EXPECT_EQ(loan.MaxLoanBorrowed(), 2000);
    EXPECT_DOUBLE_EQ(loan.DeductPrincipalAndInterest(500), 500 * m);
    EXPECT_EQ(loan.LoanRunningPrincipal(), 1500);
    EXPECT_DOUBLE_EQ(loan.LoanRunningInterest(), 1500 * m);
    EXPECT_EQ(loan.MaxLoanBorrowed(), 2000);
}

// The effective deferral month is the stored one or -1 for none. Over the development period, a
// stored value of 1 or less gives -1 and the start month is ignored (9, 5 gives 5). Otherwise the
// stored month must be later than the start month (start 4: 5 kept, 4 and 3 give -1).
TEST_F(LoanTest, DeferralMonth) {
    struct Case {
        bool OverDevelopment;
        int Start;
        int Stored;
        int Expected;
    };
    const Case cases[] = {
        {true, 0, 0, -1},  {true, 0, 1, -1},  {true, 0, 2, 2},   {true, 9, 5, 5},   {true, 0, -1, -1},
        {false, 4, 4, -1}, {false, 4, 5, 5},  {false, 4, 3, -1}, {false, 0, 1, 1},  {false, -3, -2, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.OverDevelopment << " " << c.Start << " " << c.Stored);
        TQuenLoan loan;
        loan.SetRepayOverDevelopmentPeriod(c.OverDevelopment);
        loan.SetLoanStartMonth(c.Start);
        loan.SetDeferUntilMonth(c.Stored);
        EXPECT_EQ(loan.GetDeferUntilMonth(), c.Expected);
        EXPECT_EQ(loan.DeferUntilMonth(), c.Expected);
        // The raw stored value is kept whatever the effective month turns out to be.
        EXPECT_EQ(loan.StoredDeferUntilMonth(), c.Stored);
    }
}

// The four int properties accept -100000 to 100000 inclusive; anything outside raises
// EQuentivaError naming the property and the value, and leaves the old value in place.
TEST_F(LoanTest, MonthAndPriorityPropertiesRefuseValuesOutsideTheRange) {
    using Setter = void (TQuenLoan::*)(int);
    using Getter = int (TQuenLoan::*)() const;
    struct Property {
        const char* Name;
        Setter Set;
        Getter Get;
    };
    const Property properties[] = {
        {"PriorityIndex", &TQuenLoan::SetPriorityIndex, &TQuenLoan::PriorityIndex},
        {"LoanStartMonth", &TQuenLoan::SetLoanStartMonth, &TQuenLoan::LoanStartMonth},
        {"LoanEndMonth", &TQuenLoan::SetLoanEndMonth, &TQuenLoan::LoanEndMonth},
        {"DeferUntilMonth", &TQuenLoan::SetDeferUntilMonth, &TQuenLoan::StoredDeferUntilMonth},
    };
    const std::pair<int, bool> values[] = {{-100000, true},      {100000, true},       {7, true},
                                           {-100001, false},     {100001, false},      {2147483647, false},
                                           {-2147483647 - 1, false}};
    for (const auto& p : properties) {
        for (const auto& [value, accepted] : values) {
            SCOPED_TRACE(::testing::Message() << p.Name << " " << value);
            TQuenLoan loan;
            (loan.*p.Set)(3);
            if (accepted) {
                (loan.*p.Set)(value);
                EXPECT_EQ((loan.*p.Get)(), value);
                continue;
            }
            try {
                (loan.*p.Set)(value);
                // Reached only if the setter returned without raising.
                ADD_FAILURE() << "accepted";
            } catch (const EQuentivaError& e) {
                const std::string message = e.what();
                EXPECT_NE(message.find(p.Name), std::string::npos) << message;
                EXPECT_NE(message.find(std::to_string(value)), std::string::npos) << message;
            }
            EXPECT_EQ((loan.*p.Get)(), 3);
        }
    }
}

// An ordinal that has no name is refused with EQuentivaError, and the previous value stays.
TEST_F(LoanTest, EnumerationSettersRefuseOrdinalsWithoutAName) {
    TQuenLoan loan;
    EXPECT_THROW(loan.SetLoanType(static_cast<TLoanType>(4)), EQuentivaError);
    EXPECT_THROW(loan.SetInterestPaid(static_cast<TInterestPaid>(-1)), EQuentivaError);
    EXPECT_EQ(loan.LoanType(), ltDrawDownWithInterestRepayments);
    EXPECT_EQ(loan.InterestPaid(), ipMonthly);
}

// Sets each term, in the order AddToFile writes them, mostly to non-default values; EquityLoan is
// false, so the interest-only type is stored as given.
void FillLoan(TQuenLoan& loan) {
    loan.SetInterestRate(0.0725);
    loan.SetMaximumBalance(2500000);
    loan.SetLenderName("Lloyds Mezzanine");
    loan.SetNotes("Rate fixed for two years");
    loan.SetPriorityIndex(3);
    loan.SetDebtRatio(0.65);
    loan.SetLoanType(ltInterestOnly);
    loan.SetArrangementFeeAmount(15000);
    loan.SetArrangementFeePercentage(0.015);
    loan.SetArrangementFeeIsAmount(true);
    loan.SetInterestPaid(ip3Monthly);
    loan.SetEquityLoan(false);
    loan.SetEquityLoanShouldTrackDebt(true);
    loan.SetLoanStartMonth(4);
    loan.SetLoanEndMonth(30);
    loan.SetRepayOverDevelopmentPeriod(false);
    loan.SetDeferUntilMonth(9);
    loan.SetSplitDebtRatio(true);
    loan.SetLinkToSitePurchase(true);
    loan.SetLinkToSiteCosts(false);
    loan.SetLinkToBuildCosts(true);
    loan.SetLinkToAdditionalBuildCosts(true);
    loan.SetLinkToBuildAndAdditionalCosts(false);
    loan.SetLinkToMiscCosts(true);
    loan.SetPercentageOfSitePurchase(0.7);
    loan.SetPercentageOfSiteCosts(0.1);
    loan.SetPercentageOfBuildCosts(0.85);
    loan.SetPercentageOfAdditionalBuildCosts(0.5);
    loan.SetPercentageOfBuildAndAdditionalCosts(0.25);
    loan.SetPercentageOfMiscCosts(0);
}

// AddToFile appends to the existing lines and does not replace them. It writes a "[*LOAN]" header,
// one line per term and a "[*LOAN_END]" footer, 32 lines in all. Booleans are written as
// True/False, enumerations by name and numbers in short form.
TEST_F(LoanTest, WritesItsPropertyLinesInDeclarationOrder) {
    TQuenLoan loan;
    FillLoan(loan);
    TLines lines{"before"};
    loan.AddToFile(lines);
    const TLines expected = {
        "before",
        "[*LOAN]",
        "InterestRate=0.0725",
        "MaximumBalance=2500000",
        "LenderName=Lloyds Mezzanine",
        "Notes=Rate fixed for two years",
        "PriorityIndex=3",
        "DebtRatio=0.65",
        "LoanType=ltInterestOnly",
        "ArrangementFeeAmount=15000",
        "ArrangementFeePercentage=0.015",
        "ArrangementFeeIsAmount=True",
        "InterestPaid=ip3Monthly",
        "EquityLoan=False",
        "EquityLoanShouldTrackDebt=True",
        "LoanStartMonth=4",
        "LoanEndMonth=30",
        "RepayOverDevelopmentPeriod=False",
        "DeferUntilMonth=9",
        "SplitDebtRatio=True",
        "LinkToSitePurchase=True",
        "LinkToSiteCosts=False",
        "LinkToBuildCosts=True",
        "LinkToAdditionalBuildCosts=True",
        "LinkToBuildAndAdditionalCosts=False",
        "LinkToMiscCosts=True",
        "PercentageOfSitePurchase=0.7",
        "PercentageOfSiteCosts=0.1",
        "PercentageOfBuildCosts=0.85",
        "PercentageOfAdditionalBuildCosts=0.5",
        "PercentageOfBuildAndAdditionalCosts=0.25",
        "PercentageOfMiscCosts=0",
        "[*LOAN_END]",
    };
    EXPECT_EQ(lines, expected);
}

// Compares the terms through their public getters only; the running totals are not compared.
// Deferral is compared by its effective month, so the stored month needs its own check.
void ExpectSameTerms(const TQuenLoan& a, const TQuenLoan& b) {
    EXPECT_EQ(a.InterestRate(), b.InterestRate());
    EXPECT_EQ(a.MaximumBalance(), b.MaximumBalance());
    EXPECT_EQ(a.LenderName(), b.LenderName());
    EXPECT_EQ(a.Notes(), b.Notes());
    EXPECT_EQ(a.PriorityIndex(), b.PriorityIndex());
    EXPECT_EQ(a.DebtRatio(), b.DebtRatio());
    EXPECT_EQ(a.LoanType(), b.LoanType());
    EXPECT_EQ(a.ArrangementFeeAmount(), b.ArrangementFeeAmount());
    EXPECT_EQ(a.ArrangementFeePercentage(), b.ArrangementFeePercentage());
    EXPECT_EQ(a.ArrangementFeeIsAmount(), b.ArrangementFeeIsAmount());
    EXPECT_EQ(a.InterestPaid(), b.InterestPaid());
    EXPECT_EQ(a.EquityLoan(), b.EquityLoan());
    EXPECT_EQ(a.EquityLoanShouldTrackDebt(), b.EquityLoanShouldTrackDebt());
    EXPECT_EQ(a.LoanStartMonth(), b.LoanStartMonth());
    EXPECT_EQ(a.LoanEndMonth(), b.LoanEndMonth());
    EXPECT_EQ(a.RepayOverDevelopmentPeriod(), b.RepayOverDevelopmentPeriod());
    EXPECT_EQ(a.DeferUntilMonth(), b.DeferUntilMonth());
    EXPECT_EQ(a.SplitDebtRatio(), b.SplitDebtRatio());
    EXPECT_EQ(a.LinkToSitePurchase(), b.LinkToSitePurchase());
    EXPECT_EQ(a.LinkToSiteCosts(), b.LinkToSiteCosts());
    EXPECT_EQ(a.LinkToBuildCosts(), b.LinkToBuildCosts());
    EXPECT_EQ(a.LinkToAdditionalBuildCosts(), b.LinkToAdditionalBuildCosts());
    EXPECT_EQ(a.LinkToBuildAndAdditionalCosts(), b.LinkToBuildAndAdditionalCosts());
    EXPECT_EQ(a.LinkToMiscCosts(), b.LinkToMiscCosts());
    EXPECT_EQ(a.PercentageOfSitePurchase(), b.PercentageOfSitePurchase());
    EXPECT_EQ(a.PercentageOfSiteCosts(), b.PercentageOfSiteCosts());
    EXPECT_EQ(a.PercentageOfBuildCosts(), b.PercentageOfBuildCosts());
    EXPECT_EQ(a.PercentageOfAdditionalBuildCosts(), b.PercentageOfAdditionalBuildCosts());
    EXPECT_EQ(a.PercentageOfBuildAndAdditionalCosts(), b.PercentageOfBuildAndAdditionalCosts());
    EXPECT_EQ(a.PercentageOfMiscCosts(), b.PercentageOfMiscCosts());
}

TEST_F(LoanTest, PropertyLinesRoundTrip) {
    TQuenLoan loan;
    FillLoan(loan);
    // The notes hold line breaks, the section end marker, '=' and '%', and the test requires all
    // of them to come back unchanged through writing, splitting and reading.
    loan.SetNotes("First line\r\nsecond [*LOAN_END] line\nthird = 100%");
    TLines lines;
    loan.AddToFile(lines);
    TQuenLoan copy;
    copy.PopulateFromFile(SplitIntoSections(lines));
    ExpectSameTerms(copy, loan);
    // Start 4, not over development and a stored 9 gives an effective 9, so the stored value comes
    // back too.
    EXPECT_EQ(copy.StoredDeferUntilMonth(), 9);

    // An equity loan written and read back keeps its rolled-up type.
    TQuenLoan equity;
    // Equity set first, so the requested type is stored as ltDrawDown. When the lines are read
    // back, LoanType precedes EquityLoan, so the type survives as written.
    equity.SetEquityLoan(true);
    equity.SetLoanType(ltDrawDownWithInterestRepayments);
    equity.SetLenderName("Equity");
    equity.SetInterestRate(0.0625);
    lines.clear();
    equity.AddToFile(lines);
    TQuenLoan equityCopy;
    equityCopy.PopulateFromFile(SplitIntoSections(lines));
    ExpectSameTerms(equityCopy, equity);
    EXPECT_EQ(equityCopy.LoanType(), ltDrawDown);
}

// The file gets the effective deferral month, not the stored one; stored 1 over development is
// written as -1.
TEST_F(LoanTest, DeferralIsWrittenAsTheEffectiveMonth) {
    struct Case {
        bool OverDevelopment;
        int Start;
        int Stored;
        const char* Line;
    };
    const Case cases[] = {
        {true, 0, 1, "DeferUntilMonth=-1"},
        {true, 0, 6, "DeferUntilMonth=6"},
        {false, 5, 3, "DeferUntilMonth=-1"},
        {false, 5, 8, "DeferUntilMonth=8"},
    };
    for (const auto& c : cases) {
        TQuenLoan loan;
        loan.SetRepayOverDevelopmentPeriod(c.OverDevelopment);
        loan.SetLoanStartMonth(c.Start);
        loan.SetDeferUntilMonth(c.Stored);
        TLines lines;
        loan.AddToFile(lines);
        ASSERT_EQ(lines.size(), 32u);
        // In a fresh list, index 0 is the header and index 17 is the DeferUntilMonth line, the
        // seventeenth term.
        EXPECT_EQ(lines[17], c.Line);
        TQuenLoan copy;
        copy.PopulateFromFile(SplitIntoSections(lines));
        // Only the effective month is guaranteed to survive the round trip; a stored 1 comes back
        // as -1.
        EXPECT_EQ(copy.GetDeferUntilMonth(), loan.GetDeferUntilMonth());
    }
}

// Lines are applied in the order they appear, and property names and enumeration names are matched
// without regard to case. In the ltBalloon row, the later valid PriorityIndex=9 is not applied
// either. Fractional values, unknown names, an empty name and a line without '=' change nothing.
TEST_F(LoanTest, ReadingAppliesLinesInOrderAndSkipsWhatCannotBeApplied) {
    struct Case {
        TLines Lines;
        TLoanType Type;
        int Priority;
    };
    const Case cases[] = {
        // The equity rule applies when the type line comes after the equity line.
        {{"EquityLoan=True", "LoanType=ltAmortised"}, ltDrawDown, 0},
        {{"LoanType=ltAmortised", "EquityLoan=True"}, ltAmortised, 0},
        {{"loantype=LTINTERESTONLY", "PriorityIndex=5"}, ltInterestOnly, 5},
        {{"LoanType=ltBalloon", "PriorityIndex=200000", "PriorityIndex=9"}, ltDrawDownWithInterestRepayments, 0},
        {{"PriorityIndex=2.5", "Unknown=1", "=3", "no equals"}, ltDrawDownWithInterestRepayments, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Lines));
        TQuenLoan loan;
        // A second "[*LOAN]" section with its own priority follows each case; the expected
        // priorities show that it is never applied.
        loan.PopulateFromFile(TSectionList{{"[*LOAN]", c.Lines}, {"[*LOAN]", {"PriorityIndex=77"}}});
        EXPECT_EQ(loan.LoanType(), c.Type);
        // Only the first section is read.
        EXPECT_EQ(loan.PriorityIndex(), c.Priority);
    }
    TQuenLoan untouched;
    untouched.SetInterestRate(0.03);
    // An empty section list leaves every term as it was.
    untouched.PopulateFromFile(TSectionList{});
    EXPECT_EQ(untouched.InterestRate(), 0.03);
}

// N candidates either side of the loan's rate, `Increment` apart (points for an amount
// step, a fraction of the rate for a percentage step); the expected values and texts
// are that run counted out by hand.
struct LoanSensitivityCase {
    // Label passed to SCOPED_TRACE.
    const char* Name;
    double Rate = 0;
    // Candidates on each side of the rate; 0 gives just the rate and a negative count gives none.
    int N = 1;
    double Increment = 0;
    TQuenSensitivityType Type = stype_Amount;
    // Expected rates as fractions; GetSensitivityValue reports them in percent.
    std::vector<double> Values;
    // Expected candidate texts: percent with as few decimals as needed.
    std::vector<std::string> Texts;
};

TEST_F(LoanTest, LoanRateCandidates) {
    // In the clipped case, 1% stepped by one point would start at -1%. Instead the run starts at 0
    // and keeps five values one point apart, from 0% to 4%. A percentage step is a fraction of the
    // rate: 10% of 5% is half a point. For a zero rate, every step is 0.
    const LoanSensitivityCase cases[] = {
        // 1% stepped by one point: the run starts below zero and is clipped.
        {.Name = "clipped", .Rate = 0.01, .N = 2, .Increment = 1, .Values = {0, 0.01, 0.02, 0.03, 0.04},
         .Texts = {"0%", "1%", "2%", "3%", "4%"}},
        {.Name = "percentage", .Rate = 0.05, .N = 2, .Increment = 0.1, .Type = stype_Percentage,
         .Values = {0.04, 0.045, 0.05, 0.055, 0.06}, .Texts = {"4%", "4.5%", "5%", "5.5%", "6%"}},
        {.Name = "half points", .Rate = 0.055, .Increment = 0.5, .Values = {0.05, 0.055, 0.06},
         .Texts = {"5%", "5.5%", "6%"}},
        {.Name = "single", .Rate = 0.0725, .N = 0, .Increment = 1, .Values = {0.0725}, .Texts = {"7.25%"}},
        {.Name = "zero rate", .Increment = 0.5, .Type = stype_Percentage, .Values = {0, 0, 0},
         .Texts = {"0%", "0%", "0%"}},
        {.Name = "none", .Rate = 0.05, .N = -2, .Increment = 1, .Values = {}, .Texts = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQuenLoan loan;
        loan.SetInterestRate(c.Rate);
        loan.PrepareForSensitivity(sen_LoanRate, c.N, c.Increment, c.Type);
        ASSERT_EQ(loan.GetNumberOfSensitivityValues(), static_cast<int>(c.Values.size()));
        for (std::size_t i = 0; i < c.Values.size(); ++i) {
            const int index = static_cast<int>(i);
            EXPECT_EQ(loan.GetSensitivityValueAsString(index), c.Texts[i]);
            // GetSensitivityValue is in percent points, 100 times the stored fraction.
            EXPECT_NEAR(loan.GetSensitivityValue(index), c.Values[i] * 100, 1e-9);
            loan.ChangeToSensitivityValue(index);
            // The applied rate only matches to 1e-15 because candidates are kept as text and
            // parsed back.
            EXPECT_NEAR(loan.InterestRate(), c.Values[i], 1e-15);
        }
        loan.RestoreOriginalValues();
        // The restore gives back the exact original rate, not a reparsed approximation.
        EXPECT_EQ(loan.InterestRate(), c.Rate);
        const int count = loan.GetNumberOfSensitivityValues();
        // Reading an index outside the list gives "" or 0, but applying one raises.
        EXPECT_EQ(loan.GetSensitivityValueAsString(count), "");
        EXPECT_EQ(loan.GetSensitivityValue(count), 0);
        EXPECT_EQ(loan.GetSensitivityValue(-1), 0);
        EXPECT_THROW(loan.ChangeToSensitivityValue(count), EQuentivaError);
    }
}

TEST_F(LoanTest, ErrorTextsOfRefusedValuesAndCandidates) {
    using ::testing::StrEq;
    using ::testing::ThrowsMessage;
    TQuenLoan loan;
    EXPECT_THAT([&] { loan.SetPriorityIndex(-100001); },
                ThrowsMessage<EQuentivaError>(StrEq("PriorityIndex -100001 is not a valid value: from -100000 to 100000")));
    EXPECT_THAT([&] { loan.SetLoanType(static_cast<TLoanType>(4)); },
                ThrowsMessage<EQuentivaError>(StrEq("LoanType has no value with ordinal 4")));

    // Unprepared, a change does nothing whatever the index; prepared, the index must be in the list.
    loan.SetInterestRate(0.055);
    // Nothing has been prepared, so index -1 is ignored and the restore keeps 5.5%.
    loan.ChangeToSensitivityValue(-1);
    loan.RestoreOriginalValues();
    EXPECT_EQ(loan.InterestRate(), 0.055);
    const TFormatSettings comma = CommaFormatSettings();
    SetCurrentFormatSettings(comma);
    // Prepared under comma settings: candidates 4.5%, 5.5% and 6.5% are stored as comma text, and
    // the settings are switched back before use.
    loan.PrepareForSensitivity(sen_LoanRate, 1, 1, stype_Amount);
    SetCurrentFormatSettings(UKFormatSettings());
    // Once prepared, an index outside the list raises instead of being ignored.
    EXPECT_THAT([&] { loan.ChangeToSensitivityValue(-1); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity value index -1 is out of range")));
    // Candidates are text in the number format of their preparation.
    EXPECT_EQ(loan.GetSensitivityValue(1), 0);
    EXPECT_EQ(loan.GetSensitivityValueAsString(1), "0%");
    // Applying a candidate, or restoring the original kept as text the same way, raises with that
    // text and leaves the rate untouched.
    EXPECT_THAT([&] { loan.ChangeToSensitivityValue(2); },
                ThrowsMessage<EQuentivaError>(StrEq("\"0,065\" is not a valid sensitivity value")));
    EXPECT_THAT([&] { loan.RestoreOriginalValues(); },
                ThrowsMessage<EQuentivaError>(StrEq("\"0,055\" is not a valid sensitivity value")));
    EXPECT_EQ(loan.InterestRate(), 0.055);
}

// Loan rate is the only field the loan varies, and only in the first slot. Two-field preparation
// leaves the existing list of three alone, and the second slot stays empty.
TEST_F(LoanTest, OtherFieldsAndTheSecondSlotLeaveTheLoanAlone) {
    TQuenLoan loan;
    loan.SetInterestRate(0.05);
    loan.PrepareForSensitivity(sen_LoanRate, 1, 1, stype_Amount);
    ASSERT_EQ(loan.GetNumberOfSensitivityValues(), 3);
    loan.PrepareForSensitivity2Fields(sen_NO_FIELD, sen_LoanRate, 2, 1, 1, stype_Amount, stype_Amount);
    loan.PrepareForSensitivity2Fields(sen_LoanRate, sen_LoanRate, 2, 1, 1, stype_Amount, stype_Amount);
    EXPECT_EQ(loan.GetNumberOfSensitivityValues(), 3);
    EXPECT_EQ(loan.GetNumberOfSensitivityValuesField2(), 0);
    EXPECT_EQ(loan.GetSensitivityValueField2(0), 0);
    EXPECT_EQ(loan.GetSensitivityValueAsStringField2(0), "");
    loan.ChangeToSensitivityValueField2(0);
    loan.RestoreOriginalValuesField2();
    // Neither removal call shortens the list here.
    loan.RemoveSensitivityValuesLow(1);
    loan.RemoveSensitivityValues2Low(1);
    EXPECT_EQ(loan.GetNumberOfSensitivityValues(), 3);
    EXPECT_EQ(loan.InterestRate(), 0.05);

    // Preparing any other field clears the earlier list to zero candidates, and the loan has no
    // original text for it.
    for (auto field : {sen_Cost_Value, sen_BuildCost, sen_NO_FIELD}) {
        loan.PrepareForSensitivity(field, 2, 1, stype_Amount);
        EXPECT_EQ(loan.GetNumberOfSensitivityValues(), 0) << QuenSensitivityFieldNames[field];
        EXPECT_EQ(loan.GetOriginalValueForFieldAsString(field), "");
    }
    EXPECT_EQ(loan.InterestRate(), 0.05);
}

// The loan reports a single sensitivity field, named "Loan rate".
TEST_F(LoanTest, FieldListsOriginalValueAndZeroRateCaption) {
    TQuenLoan loan;
    loan.SetLenderName("Barclays");
    EXPECT_EQ(loan.GetNumberOfSensitivityFields(), 1);
    std::vector<std::string> names{"stale"};
    // The name list is replaced, not appended to: "stale" is gone.
    loan.GetListOfSensitivityFields(names);
    EXPECT_EQ(names, std::vector<std::string>{"Loan rate"});
    std::array<TQuenSensitivityField, 1> codes{sen_ValuePerUnit};
    // The code-span overload leaves the given slot as it was.
    loan.GetListOfSensitivityFields(std::span<TQuenSensitivityField>(codes));
    EXPECT_EQ(codes[0], sen_ValuePerUnit);

    // The original rate is shown in percent with as few decimals as needed: 0.0725 gives "7.25%",
    // 0.06 gives "6%".
    const std::pair<double, const char*> originals[] = {{0.055, "5.5%"}, {0.06, "6%"}, {0, "0%"}, {0.0725, "7.25%"}};
    for (const auto& [rate, text] : originals) {
        loan.SetInterestRate(rate);
        EXPECT_EQ(loan.GetOriginalValueForFieldAsString(sen_LoanRate), text);
    }
    // A zero rate yields the caption "Loan: " plus the lender for any field asked, here also a
    // cost field; any non-zero rate, even 0.0001, yields "".
    for (auto field : {sen_LoanRate, sen_Cost_Value}) {
        loan.SetInterestRate(0);
        EXPECT_EQ(loan.IsOriginalValueForFieldZero(field), "Loan: Barclays");
        loan.SetInterestRate(0.0001);
        EXPECT_EQ(loan.IsOriginalValueForFieldZero(field), "");
    }
}

}  // namespace
}  // namespace quentiva
