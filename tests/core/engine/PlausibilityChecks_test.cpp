/*
 * Checks the scheme's plausibility warnings against TPlausible, a baseline scheme that yields
 * none. Each case builds a fresh TPlausible, makes one change, calculates, and compares
 * CheckPlausibility's list to the expected strings exactly and in order; the quiet cases expect an
 * empty list. Every run sits inside a TFormatSettingsScope so money and percentages in the
 * warnings format the same way each time. A second check asserts that the calculation's own
 * CashflowWarnings list stays empty, so plausibility findings never become calculation refusals.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/QuenUnit.h"
#include "scheme/QuenScheme.h"
#include "storage/SchemeText.h"
#include "support/EngineTestSupport.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using namespace enginetest;
using testing::TFormatSettingsScope;

// A plausible scheme: one unit of 1,000 at £1,000 built over months 1 to 4 and sold
// in month 6, a 70% loan at 6%, a £100,000 marketing cost paid half in month 1 and
// half in month 2, and fees of 10% of the build paid by hand in the same months.
struct TPlausible : TTestScheme {
    // Point at the objects the constructor adds, so a case's change can reach them after
    // construction.
    TQuenUnit* Block = nullptr;
    TQuenLoan* Bank = nullptr;
    TQuenCost* Marketing = nullptr;
    TQuenCost* Fees = nullptr;

    TPlausible() {
        Block = &Unit("Block A", 1, 4, 6, 1, 0, 0);
        // The sale line keeps its own area whatever the gross area.
        Block->SetUseGrossToNetRatio(false);
        // Gross area 1,000 at a build rate of 1,000 gives the £1,000,000 build that the Fees' 10%
        // is taken of, which is where the £100,000 in the Fees warnings comes from.
        Block->SetGrossArea(1000);
        Block->SetBuildRate(1000);
        // The sale line's area 1,000 at a rate of 2,000 is what the sale-line cases break; zeroing
        // only the area warns, while zeroing area and rate stays quiet.
        Block->UnitSalesManager().GetUnitSale(0).SetSquareArea(1000);
        Block->UnitSalesManager().GetUnitSale(0).SetRate(2000);
        Bank = Debt(0.7, 0.06);
        TQuenCostGroup& costs = Group("Costs");
        // A fixed £100,000 with manual payment months, so the shares from Allocate decide what
        // reaches the ledger; for example, shares of 0.5 and 0.35 leave £15,000 unpaid.
        Marketing = costs.AddCost("Marketing", 100000, btManualGlobal, cltManual, cmtManual, cctMisc, false);
        Allocate(*Marketing, {0.5, 0.5});
        // An amount of 0.1 against btBuildCosts is a rate, not a sum: 10% of the £1,000,000 build.
        Fees = costs.AddCost("Fees", 0.1, btBuildCosts, cltManual, cmtManual, cctAdditionalBuild, false);
        Allocate(*Fees, {0.5, 0.5});
    }

    // Shares paid in months 1, 2, ...
    static void Allocate(TQuenCost& cost, const std::vector<double>& shares) {
        // Cleared first so the new shares replace the constructor's rather than adding to them.
        cost.ClearMonthPercentages();
        // Share i goes to month i + 1, so {0.5, 0.5} pays months 1 and 2.
        for (std::size_t i = 0; i < shares.size(); ++i) cost.AddMonthPercentage(static_cast<int>(i) + 1, shares[i]);
    }

    // The lender name "Mezzanine" is the one the combined-loans warning names next to Bank.
    TQuenLoan* SecondLoan(double ratio) {
        TQuenLoan* loan = Debt(ratio, 0.08);
        loan->SetLenderName("Mezzanine");
        return loan;
    }

    // A loan drawing only in months first to last - 1.
    static void OwnMonths(TQuenLoan& loan, int first, int last) {
        // The loan's own start and end months are set right after this switch-off of repaying over
        // the development period.
        loan.SetRepayOverDevelopmentPeriod(false);
        loan.SetLoanStartMonth(first);
        loan.SetLoanEndMonth(last);
    }
};

// The baseline and each listed example file must give an empty warning list.
TEST(PlausibilityChecks, PlausibleSchemesGiveNoWarning) {
    TFormatSettingsScope settings;
    TPlausible t;
    t.Calculate();
    EXPECT_EQ(t.S.CheckPlausibility(), std::vector<std::string>{});
    for (const char* name : {"WorkedExample.qvd", "TestData.qvd", "LeaseholdLetUnits.qvd",
                             "DefaultTemplate_UK_VAT_20.qvt"}) {
        TQuenScheme s;
        s.LoadFromLines(ReadLinesFromFile(std::string(QUENTIVA_EXAMPLES_DIR) + "/" + name));
        EXPECT_EQ(s.CheckPlausibility(), std::vector<std::string>{}) << name;
    }
}

// Each case names the change, applies it, and lists the exact warnings expected, in the order
// CheckPlausibility gives them.
TEST(PlausibilityChecks, EachImplausibleInputIsNamedWithItsObjectAndField) {
    struct TCase {
        std::string Name;
        std::function<void(TPlausible&)> Change;
        std::vector<std::string> Warnings;
    };
    // Money in en_GB figures; shares of manual payments summed by hand.
    const TCase cases[] = {
        {"negative gross area", [](TPlausible& t) { t.Block->SetGrossArea(-500); },
         {"Block A: the Gross Area is -500 with a Build Rate of £1,000.00"}},
        {"zero gross area with a rate", [](TPlausible& t) { t.Block->SetGrossArea(0); },
         {"Block A: the Gross Area is 0 with a Build Rate of £1,000.00"}},
        {"negative build rate", [](TPlausible& t) { t.Block->SetBuildRate(-25.5); },
         {"Block A: the Build Rate is negative (-£25.50)"}},
        {"zero yield of a capitalised unit",
         [](TPlausible& t) {
             // The yield matters only once the rent is capitalised; the same zero yield on a plain
             // unit stays quiet in WhatStaysQuiet.
             t.Block->SetCapitalisedValuation(true);
             t.Block->SetValuationYield(0);
         },
         {"Block A: the Yield is 0%: a capitalised rent needs a yield above 0"}},
        {"negative yield of a capitalised unit",
         [](TPlausible& t) {
             t.Block->SetCapitalisedValuation(true);
             t.Block->SetValuationYield(-0.05);
         },
         {"Block A: the Yield is -5%: a capitalised rent needs a yield above 0"}},
        {"negative loan rate", [](TPlausible& t) { t.Bank->SetInterestRate(-0.05); },
         {"Bank: the Interest Rate is negative (-5%)"}},
        {"one loan over the whole spending", [](TPlausible& t) { t.Bank->SetDebtRatio(1.5); },
         {"Bank: the Debt % is 150.00%, more than the spending it funds"}},
        {"two loans adding to 150%",
         [](TPlausible& t) {
             // Each loan alone is under 100%; only their 150% sum in shared months warns.
             t.Bank->SetDebtRatio(0.75);
             t.SecondLoan(0.75);
         },
         {"Loans: the Debt % of Bank and Mezzanine add up to 150.00% of the spending in the same months, more "
          "than there is to fund"}},
        {"two loans overlapping in month 3",
         [](TPlausible& t) {
             t.Bank->SetDebtRatio(0.75);
             // Bank draws in months 1 to 3 and Mezzanine in months 3 to 5, so month 3 carries both
             // at 150%.
             TPlausible::OwnMonths(*t.Bank, 1, 4);
             TPlausible::OwnMonths(*t.SecondLoan(0.75), 3, 6);
         },
         {"Loans: the Debt % of Bank and Mezzanine add up to 150.00% of the spending in the same months, more "
          "than there is to fund"}},
        {"a split loan over the build costs",
         [](TPlausible& t) {
             // The 120% share warns because the loan is linked to build costs; the same 120%
             // linked to site costs stays quiet.
             t.Bank->SetSplitDebtRatio(true);
             t.Bank->SetLinkToBuildCosts(true);
             t.Bank->SetPercentageOfBuildCosts(1.2);
         },
         {"Bank: the Build Costs share is 120.00%, more than the spending it funds"}},
        {"manual payments of 85% of a fixed sum", [](TPlausible& t) { TPlausible::Allocate(*t.Marketing, {0.5, 0.35}); },
         {"Marketing: manual payments add up to 85.00%, so £15,000.00 of £100,000.00 is never paid"}},
        {"manual payments of 120% of a fixed sum", [](TPlausible& t) { TPlausible::Allocate(*t.Marketing, {0.7, 0.5}); },
         {"Marketing: manual payments add up to 120.00%, so £20,000.00 more than £100,000.00 is paid"}},
        // 99.999% reads 100.00% with two decimals: a third is shown.
        {"manual payments a thousandth of a percent short",
         [](TPlausible& t) { TPlausible::Allocate(*t.Marketing, {0.5, 0.49999}); },
         {"Marketing: manual payments add up to 99.999%, so £1.00 of £100,000.00 is never paid"}},
        // Fees of 10% of the £1,000,000 build are £100,000; 80% reaches the ledger.
        {"manual payments of 80% of a rate", [](TPlausible& t) { TPlausible::Allocate(*t.Fees, {0.4, 0.4}); },
         {"Fees: manual payments add up to 80.00%, so £20,000.00 of £100,000.00 is never paid"}},
        {"no manual payment of a rate", [](TPlausible& t) { t.Fees->ClearMonthPercentages(); },
         {"Fees: manual payments add up to 0.00%, so 100.00% of the cost is never paid"}},
        {"manual payments of a revenue", [](TPlausible& t) {
             // As a revenue item the missing 25% of £100,000 is "never received" rather than
             // "never paid".
             t.Marketing->SetRevenueItem(true);
             TPlausible::Allocate(*t.Marketing, {0.5, 0.25});
         },
         {"Marketing: manual payments add up to 75.00%, so £25,000.00 of £100,000.00 is never received"}},
        {"empty names",
         [](TPlausible& t) {
             // With the names empty, the warnings fall back to positions: "Unit 1", "Costs, cost
             // 1", "Loan 2".
             t.Block->SetUnitNameDev("");
             t.Marketing->SetCostName("");
             t.Bank->SetLenderName("");
         },
         {"Unit 1: the Name is empty", "Costs, cost 1: the Name is empty", "Loan 2: the Lender/Name is empty"}},
        {"empty group name", [](TPlausible& t) { t.S.CostGroupManager().GetCostGroup(0)->SetGroupName(""); },
         {"Cost group 1: the Group Name is empty"}},
        {"an area of 1e20", [](TPlausible& t) { t.Block->SetGrossArea(1e20); },
         {"Block A: the Gross Area of 1E20 is beyond any real scheme (over 1,000,000,000,000)"}},
        {"a fixed cost over a trillion", [](TPlausible& t) { t.Marketing->SetAmount(2e12); },
         {"Marketing: the Amount of £2,000,000,000,000.00 is beyond any real scheme (over 1,000,000,000,000)"}},
        {"a unit without a sale line", [](TPlausible& t) { t.Block->UnitSalesManager().DeleteUnitSale(0); },
         {"Block A: there is no sale line, so the unit is worth nothing"}},
        {"a sale line of no area", [](TPlausible& t) { t.Block->UnitSalesManager().GetUnitSale(0).SetSquareArea(0); },
         {"Block A, sale line 1: the Area is 0 with a rate of £2,000.00"}},
        {"a sale line of negative area",
         [](TPlausible& t) { t.Block->UnitSalesManager().GetUnitSale(0).SetSquareArea(-10); },
         {"Block A, sale line 1: the Area is -10 with a rate of £2,000.00"}},
    };
    // One format scope covers the whole loop, keeping the expected £ and % strings stable.
    TFormatSettingsScope settings;
    for (const auto& c : cases) {
        TPlausible t;
        c.Change(t);
        // Each case is calculated before the check, as in the baseline test.
        t.Calculate();
        EXPECT_EQ(t.S.CheckPlausibility(), c.Warnings) << c.Name;
        // Warnings, not refusals: the calculation's own list is left alone.
        EXPECT_TRUE(t.S.CashflowWarnings().empty()) << c.Name;
    }
}

// Edge cases next to the warning ones that must give no warning.
TEST(PlausibilityChecks, WhatStaysQuiet) {
    struct TCase {
        std::string Name;
        std::function<void(TPlausible&)> Change;
    };
    const TCase cases[] = {
        // Shares are kept in millionths: less than half of one off is whole.
        {"shares a ten-millionth short", [](TPlausible& t) { TPlausible::Allocate(*t.Marketing, {0.5, 0.4999999}); }},
        {"a zero area without a build rate",
         [](TPlausible& t) {
             // A zero area warns only with a nonzero build rate; with both at zero there is
             // nothing to build.
             t.Block->SetBuildRate(0);
             t.Block->SetGrossArea(0);
         }},
        {"a blank sale line",
         [](TPlausible& t) {
             // Area and rate both zero is a blank line, unlike area 0 at a rate of £2,000, which
             // warns.
             t.Block->UnitSalesManager().GetUnitSale(0).SetSquareArea(0);
             t.Block->UnitSalesManager().GetUnitSale(0).SetRate(0);
         }},
        {"a yield of 0 on a unit that is not capitalised", [](TPlausible& t) { t.Block->SetValuationYield(0); }},
        {"loans adding to 150% in months apart",
         [](TPlausible& t) {
             t.Bank->SetDebtRatio(0.75);
             // Bank draws in months 1 and 2 and Mezzanine from month 3, so no month holds both and
             // the 150% sum never meets in one month.
             TPlausible::OwnMonths(*t.Bank, 1, 3);
             TPlausible::OwnMonths(*t.SecondLoan(0.75), 3, 6);
         }},
        {"loans adding to 100%", [](TPlausible& t) { t.SecondLoan(0.3); }},
        {"a split loan linked elsewhere",
         [](TPlausible& t) {
             t.Bank->SetSplitDebtRatio(true);
             t.Bank->SetLinkToSiteCosts(true);
             t.Bank->SetPercentageOfBuildCosts(1.2);
         }},
        {"an allocation left on a cost paid by its trigger",
         [](TPlausible& t) {
             // Paid on its start-build trigger, the cost's leftover 20% manual allocation is not
             // checked.
             t.Marketing->SetManualTriggerType(cmtStartBuild);
             TPlausible::Allocate(*t.Marketing, {0.2});
         }},
    };
    TFormatSettingsScope settings;
    for (const auto& c : cases) {
        TPlausible t;
        c.Change(t);
        t.Calculate();
        EXPECT_EQ(t.S.CheckPlausibility(), std::vector<std::string>{}) << c.Name;
    }
}

}  // namespace
}  // namespace quentiva
