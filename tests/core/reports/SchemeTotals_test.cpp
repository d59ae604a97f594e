// The totals the summary and the scheme report show, and when the summary shows an IRR.
#include "reports/SchemeTotals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "support/AppraisedScheme.h"
#include "support/EngineTestSupport.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"

namespace quentiva {
namespace {

using namespace enginetest;

// A plain scheme at a given site value: every total is worked by hand.
struct TPlainSchemeAt : TPlainScheme {
    // The site value is set before Calculate, so every total reflects it.
    TPlainSchemeAt(double build, double value, double siteValue) : TPlainScheme(build, value) {
        S.SetSiteValue(siteValue);
        Calculate();
    }
};

TEST(SchemeTotals, PlainSchemesWorkedByHand) {
    struct TCase {
        double Build, Value, SiteValue;
    };
    // A profit, a zero site value, and a loss with a negative site value. For {1000, 1100, 300}:
    // BuildCosts is -1000, DevelopmentCosts is -(1000 + 300) = -1300, and excluding the site it is
    // -1000.
    const TCase cases[] = {{1000, 1100, 300}, {250000, 400000, 0}, {1000000, 900000, -50000}};
    for (const auto& c : cases) {
        TPlainSchemeAt t(c.Build, c.Value, c.SiteValue);
        const TSchemeTotals totals = SchemeTotals(t.S);
        // Exact equality holds because these plain schemes carry no finance or sale costs to
        // introduce rounding.
        EXPECT_EQ(totals.BuildCosts, -c.Build) << c.Build;
        EXPECT_EQ(totals.FinanceCosts, 0) << c.Build;
        EXPECT_EQ(totals.SaleCosts, 0) << c.Build;
        EXPECT_EQ(totals.SiteValue, c.SiteValue) << c.Build;
        EXPECT_EQ(totals.DevelopmentCosts, -(c.Build + c.SiteValue)) << c.Build;
        EXPECT_EQ(totals.DevelopmentCostsExcludingSite(), -c.Build) << c.Build;
    }
}

// Adds the Amount of each placed entry whose payment type is one of `types`; an empty list matches
// nothing and gives 0.
double SumOfEntries(const TQuenCashflow& ledger, std::initializer_list<TCashflowPaymentType> types) {
    double sum = 0;
    for (const TPlaced& p : Entries(ledger, [types](const TQuenCashflowPayment& payment) {
             return std::find(types.begin(), types.end(), payment.PaymentType()) != types.end();
         }))
        sum += p.Amount;
    return sum;
}

// The totals agree with the ledger's own entries added up one by one: interest of
// both kinds in the finance costs, every kind of cost in the development costs.
TEST(SchemeTotals, EveryExampleAgreesWithItsLedgerEntries) {
    // Held for the whole test so that all three examples open under the same format settings.
    const testing::TFormatSettingsScope format;
    int withFinance = 0;
    for (const char* example : {"TestData.qvd", "WorkedExample.qvd", "LeaseholdLetUnits.qvd"}) {
        const auto scheme = testing::OpenScheme(testing::ExampleFile(example));
        const TQuenCashflow& ledger = scheme->Cashflow();
        const TSchemeTotals totals = SchemeTotals(*scheme);
        // Half a cent: the totals and the entry-by-entry sums may round differently.
        const double cent = 0.005;
        EXPECT_NEAR(totals.BuildCosts, SumOfEntries(ledger, {cptBuild}), cent) << example;
        EXPECT_NEAR(totals.FinanceCosts, SumOfEntries(ledger, {cptDebtInterest, cptEquityInterest}), cent) << example;
        if (totals.FinanceCosts != 0) ++withFinance;
        EXPECT_NEAR(totals.SaleCosts, SumOfEntries(ledger, {cptSaleCosts}), cent) << example;
        EXPECT_EQ(totals.SiteValue, scheme->SiteValue()) << example;
        // Twelve payment types make up development costs, including cptPreSaleRentReceived, which
        // is a receipt.
        EXPECT_NEAR(totals.DevelopmentCosts,
                    SumOfEntries(ledger, {cptBuild, cptAdditionalBuildCosts, cptDebtInterest, cptSaleCosts,
                                          cptSiteCosts, cptInitialPurchase, cptManualCostsGlobal, cptEquityInterest,
                                          cptPreSaleRentCosts, cptBuildAndAdditionalCosts, cptPreSaleRentReceived,
                                          cptMiscCosts}),
                    cent)
            << example;
    }
    // The finance check compared something.
    EXPECT_GT(withFinance, 0);
}

TEST(SchemeTotals, SummaryShowsNoIRRAtASiteValueOfAtMostTenThousand) {
    struct TCase {
        double SiteValue;
        bool Shown;
    };
    // The boundary is strict on the size of the site value: 10000 and -10000 show no IRR, while
    // 10000.01 and -10000.01 do.
    const TCase cases[] = {{0, false},      {10000, false}, {-10000, false}, {9999.99, false},
                           {10000.01, true}, {-10000.01, true}, {250000, true}};
    for (const auto& c : cases) {
        TPlainSchemeAt t(1000000, 1500000, c.SiteValue);
        const std::optional<TIRRFinding> irr = SummaryIRR(t.S);
        ASSERT_EQ(irr.has_value(), c.Shown) << c.SiteValue;
        if (!irr) continue;
        ASSERT_TRUE(irr->Annual.has_value()) << c.SiteValue;
        // A shown rate must equal the scheme's own CalculateIRR exactly.
        EXPECT_EQ(*irr->Annual, t.S.CalculateIRR()) << c.SiteValue;
    }
}

TEST(SchemeTotals, SummaryIrrThatCannotBeFoundSaysWhyUnlessTheFieldIsBlank) {
    // Borrowing 150% of the spending: what is drawn beyond the spending goes straight
    // back to the loan, so no month is an outlay and no rate can be found.
    struct TCase {
        double SiteValue, DebtRatio;
        bool Shown, Rate;
    };
    // At 10000 the site value rule hides the IRR before any reason is given; at 0.7 a rate is
    // found and the reason stays empty.
    const TCase cases[] = {{250000, 1.5, true, false}, {10000, 1.5, false, false}, {250000, 0.7, true, true}};
    for (const auto& c : cases) {
        TPlainScheme t(1000000, 1500000);
        t.Debt(c.DebtRatio, 0);
        // The site value is set after the debt and before Calculate, so the calculation sees both.
        t.S.SetSiteValue(c.SiteValue);
        t.Calculate();
        const std::string name = std::to_string(c.SiteValue) + " at " + std::to_string(c.DebtRatio);
        const std::optional<TIRRFinding> irr = SummaryIRR(t.S);
        ASSERT_EQ(irr.has_value(), c.Shown) << name;
        if (!irr) continue;
        EXPECT_EQ(irr->Annual.has_value(), c.Rate) << name;
        // Reason is empty exactly when a rate was found.
        EXPECT_EQ(irr->Reason.empty(), c.Rate) << name;
        if (!c.Rate) {
            EXPECT_EQ(irr->Reason,
                      "The IRR is n/a: no month of the cashflow is an outlay, so nothing is put in to earn a return")
                << name;
        }
    }
}

}  // namespace
}  // namespace quentiva
