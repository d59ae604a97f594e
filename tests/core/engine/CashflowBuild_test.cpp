/*
 * Tests that a scheme's calculation places each unit's build spend, sale proceeds, pre-sale rent,
 * site purchase and costs in the right months of the cashflow ledger, and refuses schemes it
 * cannot lay out. Each test configures a TTestScheme or TTwoUnits fixture, calls Calculate or
 * UpdateCalculation, then compares TPlaced records pulled by EntriesFrom or Entries against
 * hand-built lists. A TPlaced reads as month, unit index (-1 for scheme-level entries), payment
 * type, amount, display index and description. Amounts are compared with EXPECT_EQ wherever the
 * test rebuilds the engine's arithmetic in the same order, so any reordering of the engine's
 * floating-point steps breaks them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/EngineTestSupport.h"

namespace quentiva {
namespace {

using namespace enginetest;

// Unit A builds in months 2-4 and sells in 6-7; unit B builds in 3-6 and sells in 8.
// The cashflow runs to month 8; the scheme builds from 2 to 6 and sells from 6 to 8.
struct TTwoUnits : TTestScheme {
    // References into units owned by the scheme, bound once in the constructor and used by tests
    // to filter entries by source.
    TQuenUnit& A;
    TQuenUnit& B;
    // Per the comment above, the arguments read as name, build start, build months, sale start,
    // sale months, build cost and sale value; A's 7000 over 2 sale months gives the 3500 per month
    // expected below.
    TTwoUnits() : A(Unit("A", 2, 3, 6, 2, 3000, 7000)), B(Unit("B", 3, 4, 8, 1, 4000, 9000)) {}
    // Negative because build spend is an outflow; three build months give each month a 0.33333
    // share, so month amounts do not sum exactly to 3000.
    double BuildA() const { return -(1.0 * 3000 * 0.33333); }  // even shares written with 5 decimals
    double BuildB() const { return -(1.0 * 4000 * 0.25); }
};

// Checks the baseline layout with no costs, no deferral and no inflation.
TEST(CashflowBuild, UnitsBuildAndSellInTheirMonths) {
    TTwoUnits t;
    t.Calculate();
    const auto& cf = t.S.Cashflow();
    // The ledger ends at B's last sale month, 8, so there is one collection per month from 1 to 8.
    ASSERT_EQ(cf.NumberOfPaymentCollections(), 8);
    const std::vector<TPlaced> a = {{2, 0, cptBuild, t.BuildA(), 0, "A Build"},
                                    {3, 0, cptBuild, t.BuildA(), 0, "A Build"},
                                    {4, 0, cptBuild, t.BuildA(), 0, "A Build"},
                                    {6, 0, cptSaleProceeds, 3500, 0, "A Sales"},
                                    {7, 0, cptSaleProceeds, 3500, 0, "A Sales"}};
    // A's entries carry unit index 0 and display index 0; month 5 is absent because A neither
    // builds nor sells then.
    EXPECT_EQ(EntriesFrom(cf, &t.A), a);
    const std::vector<TPlaced> b = {{3, 1, cptBuild, t.BuildB(), 1, "B Build"},
                                    {4, 1, cptBuild, t.BuildB(), 1, "B Build"},
                                    {5, 1, cptBuild, t.BuildB(), 1, "B Build"},
                                    {6, 1, cptBuild, t.BuildB(), 1, "B Build"},
                                    {8, 1, cptSaleProceeds, 9000, 1, "B Sales"}};
    // B is unit 1 and its display index is 1 as well, so the display index here follows the unit's
    // position.
    EXPECT_EQ(EntriesFrom(cf, &t.B), b);
    // A site value of 0 still buys the site in month 1.
    const std::vector<TPlaced> site = {{1, -1, cptInitialPurchase, 0, 0, "Site Value"}};
    EXPECT_EQ(EntriesFrom(cf, &t.S), site);
    // Every period holds one collection per unit, in unit order.
    for (int m = 1; m <= 8; ++m) {
        // Units with nothing in a month still own an empty collection there, so every period holds
        // two.
        ASSERT_EQ(t.Period(m).NumberOfUnitPaymentCollections(), 2);
        // Collection index 1 must belong to B, the second unit added, confirming collections keep
        // unit order.
        EXPECT_EQ(t.Period(m).GetUnitPaymentCollection(1).Source(), &t.B);
    }
}

// The site purchase lands in month deferral + 1: 0 gives month 1, 2 gives month 3, 7 gives month
// 8, the last month.
TEST(CashflowBuild, SitePurchaseMonthFollowsTheDeferral) {
    struct TCase {
        int Defer;
        double SiteValue;
        std::vector<TPlaced> Expected;
    };
    // A deferral of 8 would put the purchase in month 9, past the month-8 end, and -1 would put it
    // in month 0; both leave no entry at all.
    const TCase cases[] = {
        {0, 5000, {{1, -1, cptInitialPurchase, -5000, 0, "Site Value"}}},
        {2, 5000, {{3, -1, cptInitialPurchase, -5000, 0, "Site Value"}}},
        {7, 0, {{8, -1, cptInitialPurchase, 0, 0, "Site Value"}}},
        {8, 5000, {}},  // bought after the last month: no entry
        {-1, 5000, {}},
    };
    for (const auto& c : cases) {
        TTwoUnits t;
        t.S.SetDeferInMonths(c.Defer);
        t.S.SetSiteValue(c.SiteValue);
        t.Calculate();
        // The deferral is streamed so a failing case can be told apart.
        EXPECT_EQ(EntriesFrom(t.S.Cashflow(), &t.S), c.Expected) << c.Defer;
    }
}

// A single unit builds 120000 over months 1-12 and sells in month 13, checked with and without an
// S-curve and with and without build-cost inflation.
TEST(CashflowBuild, BuildSpendFollowsTheSCurveAndInflation) {
    struct TCase {
        bool SCurve;
        double Inflation;
    };
    const TCase cases[] = {{false, 0}, {true, 0}, {false, 0.12}, {true, 0.05}};
    for (const auto& c : cases) {
        TTestScheme t;
        TQuenUnit& unit = t.Unit("U", 1, 12, 13, 1, 120000, 200000);
        unit.SetSCurveBuildCosts(c.SCurve);
        unit.SetBuildDurationMonths(12);
        t.S.SetInflationRate(c.Inflation);
        // Inflation only applies when the scheme's inflation fields include build costs, so the
        // rate alone would not inflate anything.
        t.S.SetInflationFields(c.Inflation != 0 ? TQuenInflation{qniBuildCosts} : TQuenInflation{});
        t.Calculate();
        const auto entries =
            Entries(t.S.Cashflow(), [&](const TQuenCashflowPayment& p) { return p.PaymentType() == cptBuild; });
        ASSERT_EQ(entries.size(), 12u);
        // The annual rate becomes a monthly one by compounding over a twelfth of a year, written
        // as 0.083333333; e.g. 12% gives about 0.949% a month.
        const double monthly = std::pow(1 + c.Inflation, 0.083333333) - 1;
        for (int k = 0; k < 12; ++k) {
            // The weights are texts with five decimals.
            const double weight = std::strtod(unit.SCurve().Weightings()[static_cast<std::size_t>(k)].c_str(), nullptr);
            // Month k+1 is inflated k times, so month 1 carries no inflation and month 12 carries
            // eleven months of it.
            const double factor = c.Inflation != 0 ? std::pow(1 + monthly, k) : 1.0;
            EXPECT_EQ(entries[static_cast<std::size_t>(k)].Month, k + 1);
            // Exact comparison: the product must be formed as factor times cost times weight, in
            // that order, to match bit for bit.
            EXPECT_EQ(entries[static_cast<std::size_t>(k)].Amount, -(factor * 120000 * weight)) << k;
        }
        if (!c.SCurve) {
            // Without the S-curve the share is an even twelfth written with five decimals,
            // 0.08333, not 1/12.
            EXPECT_EQ(entries[0].Amount, -(120000 * 0.08333));
        }
    }
}

// Units building in the same months at their own rates each carry their own inflation,
// whichever unit worked out a month's factor first.
TEST(CashflowBuild, UnitsSharingBuildMonthsKeepTheirOwnInflationRates) {
    // Five units share the scheme's build-cost inflation switch but each has its own rate and
    // inflation fields.
    TTestScheme t;
    t.S.SetInflationRate(0.05);
    t.S.SetInflationFields({qniBuildCosts});
    struct TUnitCase {
        int Start;
        double Rate;
        bool Inflated;
    };
    // Starts overlap (two units start in month 2 with different rates, one of them uninflated),
    // and the last unit has a negative rate, so a month factor cached from one unit would show up
    // as a wrong amount in another.
    const TUnitCase units[] = {{1, 0.05, true}, {3, 0.08, true}, {2, 0.05, true}, {2, 0.08, false}, {4, -0.03, true}};
    std::vector<TQuenUnit*> made;
    for (const auto& u : units) {
        // Names come from made.size() before the push, so the units are called U0 to U4 in table
        // order.
        TQuenUnit& unit = t.Unit("U" + std::to_string(made.size()), u.Start, 4, 10, 1, 4000, 9000);
        unit.SetInflationRate(u.Rate);
        unit.SetInflationFields(u.Inflated ? TQuenInflation{qniBuildCosts} : TQuenInflation{});
        made.push_back(&unit);
    }
    t.Calculate();
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE("unit " + std::to_string(i));
        const auto entries = EntriesFrom(t.S.Cashflow(), made[i]);
        // Each unit builds for four months and sells in month 10, giving five entries.
        ASSERT_EQ(entries.size(), 5u);  // four build months and the sale
        const double monthly = std::pow(1 + units[i].Rate, 0.083333333) - 1;
        for (int k = 0; k < 4; ++k) {
            const int month = units[i].Start + k;
            // The exponent is month - 1, not k: inflation runs from the first month of the scheme,
            // not from the unit's own build start, so a unit starting in month 3 already carries
            // two months of it.
            const double factor = units[i].Inflated ? std::pow(1 + monthly, month - 1) : 1.0;
            EXPECT_EQ(entries[static_cast<std::size_t>(k)].Month, month);
            EXPECT_EQ(entries[static_cast<std::size_t>(k)].Amount, -(factor * 4000 * 0.25)) << month;
        }
    }
}

// A let unit builds in months 1-3, sells in month 10 and is let at area 100 times rate 12, i.e.
// 1,200 a year or 100 a month.
TEST(CashflowBuild, PreSaleRentStartsAfterTheRentFreeMonths) {
    for (int rentFree : {0, 2}) {
        TTestScheme t;
        TQuenUnit& unit = t.Unit("Let", 1, 3, 10, 1, 3000, 0);
        unit.SetCapitalisedValuation(true);
        unit.UnitSalesManager().GetUnitSale(0).SetSquareArea(100);
        unit.UnitSalesManager().GetUnitSale(0).SetRate(12);  // 1,200 a year
        unit.SetLetPriorToSale(true);
        unit.SetRentFreePeriod(rentFree);
        t.Calculate();
        std::vector<TPlaced> expected;
        // Rent runs from the month after the build plus the rent-free months to the month before
        // the sale: months 4-9 with no rent-free period, 6-9 with two, 4 entries of 100.
        for (int m = 4 + rentFree; m <= 9; ++m) expected.push_back({m, 0, cptPreSaleRentReceived, 100, 0, "Let Pre-Sale Rent"});
        EXPECT_EQ(Entries(t.S.Cashflow(),
                          [](const TQuenCashflowPayment& p) { return p.PaymentType() == cptPreSaleRentReceived; }),
                  expected);
        // The unit's rent total must match the sum of the placed entries, e.g. 400 with two
        // rent-free months.
        EXPECT_EQ(unit.GetRentReceived(), 100.0 * static_cast<double>(expected.size()));
    }
}

// A scheme-level fixed cost of 1200 is placed by each manual trigger against the TTwoUnits scheme,
// which builds in months 2-6 and sells in months 6-8.
TEST(CashflowBuild, SchemeFixedCostTriggers) {
    const double a = 1200;
    struct TCase {
        TCostManualTriggerType Trigger;
        std::vector<TPlaced> Expected;
    };
    // Scheme-level costs use unit -1; for period-spread cases the display index equals the month,
    // and for manual allocation it is the position in the percentage list.
    auto at = [](int month, double amount, int index) { return TPlaced{month, -1, cptSiteCosts, amount, index, "Survey"}; };
    // Spread triggers split the amount evenly: five build months give 240 each and three sale
    // months give 400 each; the pre-sale-rent start is month 7, the month after the build ends.
    const TCase cases[] = {
        {cmtStartBuild, {at(2, -a, 0)}},
        {cmtFirstSale, {at(6, -a, 0)}},
        {cmtOverBuildPeriod, {at(2, -a / 5, 2), at(3, -a / 5, 3), at(4, -a / 5, 4), at(5, -a / 5, 5), at(6, -a / 5, 6)}},
        {cmtOverSalePeriod, {at(6, -a / 3, 6), at(7, -a / 3, 7), at(8, -a / 3, 8)}},
        {cmtSitePurchase, {at(1, -a, 0)}},
        {cmtStartPreSaleRentPeriod, {at(7, -a, 0)}},
        {cmtOverPreSaleRentPeriod, {}},  // the sale starts as the build ends: no letting months
        {cmtManual, {at(3, -a * 0.25, 0), at(5, -a * 0.25, 2)}},
        {cmtStartSale, {}},
    };
    for (const auto& c : cases) {
        TTwoUnits t;
        // The percentages below are set in every case but only the manual trigger consults them,
        // as the expected lists show.
        TQuenCost* cost = t.Group().AddCost("Survey", a, btManualGlobal, cltSite, c.Trigger, cctSite, false);
        cost->ClearMonthPercentages();
        cost->AddMonthPercentage(3, 0.25);
        // Unlike the per-unit case further down, skipping this month does not drop the month-5
        // share, which still appears with display index 2.
        cost->AddMonthPercentage(9, 0.5);  // past the last month: has no period
        cost->AddMonthPercentage(5, 0.25);
        t.Calculate();
        EXPECT_EQ(EntriesFrom(t.S.Cashflow(), cost), c.Expected) << ManualTriggerToText(c.Trigger);
    }
}

// One unit builds in months 1-3 and sells in month 7, so the letting months are 4-6 and 900 splits
// into three entries of 300 with display index equal to the month.
TEST(CashflowBuild, SchemeFixedCostOverTheLettingMonths) {
    TTestScheme t;
    t.Unit("U", 1, 3, 7, 1, 3000, 9000);
    TQuenCost* cost = t.Group().AddCost("Letting", 900, btManualGlobal, cltSite, cmtOverPreSaleRentPeriod, cctMisc, false);
    t.Calculate();
    const std::vector<TPlaced> expected = {{4, -1, cptMiscCosts, -300, 4, "Letting"},
                                           {5, -1, cptMiscCosts, -300, 5, "Letting"},
                                           {6, -1, cptMiscCosts, -300, 6, "Letting"}};
    EXPECT_EQ(EntriesFrom(t.S.Cashflow(), cost), expected);
}

// Per-unit fixed costs of 600 are charged once per unit at that unit's own trigger months, so A
// and B usually differ.
TEST(CashflowBuild, UnitFixedCostTriggers) {
    const double a = 600;
    struct TCase {
        TCostManualTriggerType Trigger;
        bool Let;
        std::vector<TPlaced> Expected;
    };
    auto at = [](int month, int unit, double amount, int index) {
        return TPlaced{month, unit, cptAdditionalBuildCosts, amount, index, "Insurance"};
    };
    const TCase cases[] = {
        {cmtStartBuild, false, {at(2, 0, -a, 0), at(3, 1, -a, 0)}},
        {cmtStartSale, false, {at(6, 0, -a, 0), at(8, 1, -a, 0)}},
        {cmtOverBuildPeriod,
         false,
         {at(2, 0, -a / 3, 2), at(3, 0, -a / 3, 3), at(3, 1, -a / 4, 3), at(4, 0, -a / 3, 4), at(4, 1, -a / 4, 4),
          at(5, 1, -a / 4, 5), at(6, 1, -a / 4, 6)}},
        {cmtOverSalePeriod, false, {at(6, 0, -a / 2, 6), at(7, 0, -a / 2, 7), at(8, 1, -a, 8)}},
        {cmtSitePurchase, false, {at(1, 0, -a, 0), at(1, 1, -a, 0)}},
        {cmtStartPreSaleRentPeriod, false, {at(6, 0, -a, 0), at(8, 1, -a, 0)}},
        {cmtStartPreSaleRentPeriod, true, {at(5, 0, -a, 0), at(7, 1, -a, 0)}},
        // Exactly one month between build end and sale start takes the whole amount.
        {cmtOverPreSaleRentPeriod, false, {at(5, 0, -a, 5), at(7, 1, -a, 7)}},
        // Month 40 lies past the end: it and every later allocation are dropped.
        {cmtManual, false, {at(3, 0, -a * 0.25, 0), at(3, 1, -a * 0.25, 0)}},
        {cmtFirstSale, false, {}},
    };
    for (const auto& c : cases) {
        TTwoUnits t;
        // Letting is switched on both units so the two start-of-rent cases differ only in this
        // flag.
        t.A.SetLetPriorToSale(c.Let);
        t.B.SetLetPriorToSale(c.Let);
        TQuenCost* cost =
            t.Group().AddCost("Insurance", a, btManualPerUnit, cltBuild, c.Trigger, cctAdditionalBuild, false);
        cost->ClearMonthPercentages();
        cost->AddMonthPercentage(3, 0.25);
        // This allocation lies past the ledger's end; per the case comment it and the month-5
        // share after it are both dropped.
        cost->AddMonthPercentage(40, 0.5);
        cost->AddMonthPercentage(5, 0.25);
        t.Calculate();
        // Entries are sorted on both sides because the comparison is about which entries exist,
        // not their ledger order.
        EXPECT_EQ(Sorted(EntriesFrom(t.S.Cashflow(), cost)), Sorted(c.Expected))
            << ManualTriggerToText(c.Trigger) << " let " << c.Let;
    }
}

// Only B is capitalised, so the applied-to setting picks which unit indices get the site-purchase
// fee.
TEST(CashflowBuild, UnitFixedCostAppliesByCapitalisation) {
    struct TCase {
        TCostAppliedTo AppliedTo;
        std::vector<int> Units;
    };
    const TCase cases[] = {{catAll, {0, 1}}, {catCapitalisedOnly, {1}}, {catNonCapitalisedOnly, {0}}};
    for (const auto& c : cases) {
        TTwoUnits t;
        t.B.SetCapitalisedValuation(true);
        // With the site-purchase trigger each included unit's entry lands in month 1, giving one
        // unit index per entry.
        TQuenCost* cost = t.Group().AddCost("Fee", 50, btManualPerUnit, cltBuild, cmtSitePurchase, cctMisc, false);
        cost->SetCostAppliedTo(c.AppliedTo);
        t.Calculate();
        std::vector<int> units;
        for (const auto& e : EntriesFrom(t.S.Cashflow(), cost)) units.push_back(e.Unit);
        EXPECT_EQ(units, c.Units) << c.AppliedTo;
    }
}

// Rate costs are percentages of each unit's own build or sale amounts, placed in that unit's
// months with a description prefixed by the unit name.
TEST(CashflowBuild, RateCostsFollowEachUnitsBuildAndSale) {
    TTwoUnits t;
    TQuenCostGroup& fees = t.Group("Fees");
    // Skip is allocated by hand with no percentages, so it places nothing but still occupies
    // position 0, which is why Architect and Agent have display indices 1 and 2.
    fees.AddCost("Skip", 0.5, btBuildCosts, cltManual, cmtStartBuild, cctAdditionalBuild, false)->ClearMonthPercentages();
    TQuenCost* architect = fees.AddCost("Architect", 0.1, btBuildCosts, cltBuild, cmtStartBuild, cctAdditionalBuild, false);
    TQuenCost* agent = fees.AddCost("Agent", 0.02, btSaleCosts, cltSale, cmtStartSale, cctSale, false);
    t.Calculate();
    // Each architect entry is 10% of that unit's build month, listed by month and then by unit.
    const std::vector<TPlaced> architectEntries = {
        {2, 0, cptAdditionalBuildCosts, t.BuildA() * 0.1, 1, "A: Architect"},
        {3, 0, cptAdditionalBuildCosts, t.BuildA() * 0.1, 1, "A: Architect"},
        {3, 1, cptAdditionalBuildCosts, t.BuildB() * 0.1, 1, "B: Architect"},
        {4, 0, cptAdditionalBuildCosts, t.BuildA() * 0.1, 1, "A: Architect"},
        {4, 1, cptAdditionalBuildCosts, t.BuildB() * 0.1, 1, "B: Architect"},
        {5, 1, cptAdditionalBuildCosts, t.BuildB() * 0.1, 1, "B: Architect"},
        {6, 1, cptAdditionalBuildCosts, t.BuildB() * 0.1, 1, "B: Architect"}};
    EXPECT_EQ(EntriesFrom(t.S.Cashflow(), architect), architectEntries);
    // Agent takes 2% of each sale month's proceeds: 70 for each of A's months and 180 for B's
    // single month.
    const std::vector<TPlaced> agentEntries = {{6, 0, cptSaleCosts, -3500 * 0.02, 2, "A: Agent"},
                                               {7, 0, cptSaleCosts, -3500 * 0.02, 2, "A: Agent"},
                                               {8, 1, cptSaleCosts, -9000 * 0.02, 2, "B: Agent"}};
    EXPECT_EQ(EntriesFrom(t.S.Cashflow(), agent), agentEntries);
}

// Build-linked rate costs are filtered by capitalisation per unit; the expected lists give the
// unit index of each entry in ledger order.
TEST(CashflowBuild, RateCostsOnBuildRespectCapitalisation) {
    struct TCase {
        TCostAppliedTo AppliedTo;
        bool BCapitalised;
        std::vector<int> Units;
    };
    // Only-capitalised with B uncapitalised places nothing; with B capitalised only B's four build
    // months remain; all units interleave as A, A, B, A, B, B, B across months 2-6.
    const TCase cases[] = {{catCapitalisedOnly, false, {}},
                           {catCapitalisedOnly, true, {1, 1, 1, 1}},
                           {catNonCapitalisedOnly, true, {0, 0, 0}},
                           {catAll, false, {0, 0, 1, 0, 1, 1, 1}}};
    for (const auto& c : cases) {
        TTwoUnits t;
        t.B.SetCapitalisedValuation(c.BCapitalised);
        TQuenCost* cost = t.Group().AddCost("QS", 0.03, btBuildCosts, cltBuild, cmtStartBuild, cctAdditionalBuild, false);
        cost->SetCostAppliedTo(c.AppliedTo);
        t.Calculate();
        std::vector<int> units;
        for (const auto& e : EntriesFrom(t.S.Cashflow(), cost)) units.push_back(e.Unit);
        EXPECT_EQ(units, c.Units) << c.AppliedTo << " " << c.BCapitalised;
    }
}

// Pre-sale rent costs at 10% of rent, checked for each linked trigger.
TEST(CashflowBuild, RentCostsByTrigger) {
    struct TCase {
        TCostLinkedTriggerType Trigger;
        std::vector<TPlaced> Expected;
    };
    // Let after a build in months 1-3 with 2 rent-free months, rent 100 a month in 6-9, sold in 10.
    auto at = [](int month, double amount) { return TPlaced{month, 0, cptPreSaleRentCosts, amount, 0, "Let: Letting"}; };
    // Over the rent period the cost follows each rent month's 100; at the rent-period start (month
    // 4, before the rent-free months end) and at the sale the cost is 10% of the yearly 1,200; a
    // build trigger places nothing.
    const TCase cases[] = {
        {cltPreSaleRentPeriod, {at(6, -100 * 0.1), at(7, -100 * 0.1), at(8, -100 * 0.1), at(9, -100 * 0.1)}},
        {cltStartPreSaleRentPeriod, {at(4, -1200 * 0.1)}},
        {cltSale, {at(10, -1200 * 0.1)}},
        {cltBuild, {}},
    };
    for (const auto& c : cases) {
        TTestScheme t;
        TQuenUnit& unit = t.Unit("Let", 1, 3, 10, 1, 3000, 0);
        unit.SetCapitalisedValuation(true);
        unit.UnitSalesManager().GetUnitSale(0).SetSquareArea(100);
        unit.UnitSalesManager().GetUnitSale(0).SetRate(12);
        unit.SetLetPriorToSale(true);
        unit.SetRentFreePeriod(2);
        // The manual trigger passed here is not the one in use; the linked trigger from the case
        // decides placement.
        TQuenCost* cost = t.Group().AddCost("Letting", 0.1, btPreSaleRent, c.Trigger, cmtStartBuild, cctPreSaleRent, false);
        t.Calculate();
        EXPECT_EQ(EntriesFrom(t.S.Cashflow(), cost), c.Expected) << c.Trigger;
    }
}

// A hand-allocated rate cost applies its rate to each unit's whole build or sale total and then
// splits that by the month percentages.
TEST(CashflowBuild, RateCostAllocatedByHandUsesTheUnitsWholeTotal) {
    TTwoUnits t;
    TQuenCost* cost = t.Group().AddCost("Fees", 0.05, btBuildCosts, cltManual, cmtStartBuild, cctAdditionalBuild, false);
    // Applied-to is not consulted for hand-allocated rate costs.
    cost->SetCostAppliedTo(catCapitalisedOnly);
    cost->ClearMonthPercentages();
    cost->AddMonthPercentage(1, 0.4);
    // Skipped without cutting off the later month-5 share, which keeps display index 2; the shares
    // placed sum to 1.0 of 1.5.
    cost->AddMonthPercentage(20, 0.5);  // past the end: not placed
    cost->AddMonthPercentage(5, 0.6);
    // The sale cost is placed in month 8 for both units, though A's sales end in month 7.
    TQuenCost* sales = t.Group().AddCost("Sales", 0.01, btSaleCosts, cltManual, cmtStartBuild, cctSale, false);
    sales->ClearMonthPercentages();
    sales->AddMonthPercentage(8, 1);
    t.Calculate();
    // The parenthesised sums repeat the engine's summing order month by month, which the exact
    // comparison below needs.
    const double baseA = (t.BuildA() + t.BuildA() + t.BuildA()) * 0.05;
    const double baseB = (((t.BuildB() + t.BuildB()) + t.BuildB()) + t.BuildB()) * 0.05;
    // Month 1 entries appear even though neither unit has started building then.
    const std::vector<TPlaced> expected = {{1, 0, cptAdditionalBuildCosts, baseA * 0.4, 0, "A: Fees"},
                                           {1, 1, cptAdditionalBuildCosts, baseB * 0.4, 0, "B: Fees"},
                                           {5, 0, cptAdditionalBuildCosts, baseA * 0.6, 2, "A: Fees"},
                                           {5, 1, cptAdditionalBuildCosts, baseB * 0.6, 2, "B: Fees"}};
    EXPECT_EQ(EntriesFrom(t.S.Cashflow(), cost), expected);
    const std::vector<TPlaced> salesExpected = {{8, 0, cptSaleCosts, -(3500.0 + 3500.0) * 0.01, 0, "A: Sales"},
                                                {8, 1, cptSaleCosts, -9000 * 0.01, 0, "B: Sales"}};
    EXPECT_EQ(EntriesFrom(t.S.Cashflow(), sales), salesExpected);
}

// Site-basis costs are rates on the site value, charged at the site purchase (month 1) or by hand,
// and stamp duty may instead be charged by bands.
TEST(CashflowBuild, SiteCostsAndStampDuty) {
    struct TCase {
        std::string Name;
        TBasisType Basis;
        double Rate;
        TCostLinkedTriggerType Trigger;
        double SiteValue;
        std::vector<TPlaced> Expected;
    };
    auto at = [](int month, double amount, int index) { return TPlaced{month, -1, cptSiteCosts, amount, index, "Duty"}; };
    // Zero or negative site values and a zero rate produce no entry rather than a zero one.
    const TCase cases[] = {
        {"rate", btSiteCosts, 0.04, cltSite, 300000, {at(1, -300000 * 0.04, 1)}},
        {"no site value", btSiteCosts, 0.04, cltSite, 0, {}},
        {"negative site value", btSiteCosts, 0.04, cltSite, -5000, {}},
        {"zero rate", btSiteCosts, 0, cltSite, 300000, {}},
        {"rate by hand", btSiteCosts, 0.01, cltManual, 300000, {at(2, -300000 * 0.01 * 0.5, 0), at(4, -300000 * 0.01 * 0.5, 1)}},
        // 0 on the first band, 2% of 250,000 - 125,001, 5% of 300,000 - 250,001.
        {"banded", btStampDutyUKResi, 0, cltSite, 300000, {at(1, -(0.02 * 124999 + 0.05 * 49999), 1)}},
        // Allocated by hand, stamp duty is charged at its rate, not by the bands.
        {"banded by hand", btStampDutyUKResi, 0.03, cltManual, 300000,
         {at(2, -300000 * 0.03 * 0.5, 0), at(4, -300000 * 0.03 * 0.5, 1)}},
    };
    for (const auto& c : cases) {
        TTwoUnits t;
        t.S.SetSiteValue(c.SiteValue);
        // The amount is set separately so the rate from the case replaces the 0 given at creation.
        TQuenCost* cost = t.Group().AddCost("Duty", 0, c.Basis, c.Trigger, cmtSitePurchase, cctSite, false);
        cost->SetAmount(c.Rate);
        cost->ClearMonthPercentages();
        cost->AddMonthPercentage(2, 0.5);
        cost->AddMonthPercentage(4, 0.5);
        t.Calculate();
        const auto actual = EntriesFrom(t.S.Cashflow(), cost);
        ASSERT_EQ(actual.size(), c.Expected.size()) << c.Name;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].Month, c.Expected[i].Month) << c.Name;
            // A tolerance is used here because the banded sum is not rebuilt in the engine's
            // order.
            EXPECT_NEAR(actual[i].Amount, c.Expected[i].Amount, 1e-9) << c.Name;
            EXPECT_EQ(actual[i].DisplayIndex, c.Expected[i].DisplayIndex) << c.Name;
            EXPECT_EQ(actual[i].Description, "Duty");
        }
    }
}

// A contingency on build plus additional costs is computed after the fees even though it is added
// to the group first, and it is charged at scheme level.
TEST(CashflowBuild, BuildAndAdditionalCostsComeLast) {
    TTwoUnits t;
    TQuenCostGroup& group = t.Group();
    // Placed before the fees in the list, yet it sees them.
    TQuenCost* contingency =
        group.AddCost("Contingency", 0.1, btBuildAndAdditionalCosts, cltBuild, cmtStartBuild, cctBuildAndAdditionalCosts, false);
    group.AddCost("Fees", 0.5, btBuildCosts, cltBuild, cmtStartBuild, cctAdditionalBuild, false);
    t.Calculate();
    // Month 2 has only A building, so the base there is A's build plus A's 50% fee.
    const double a = t.BuildA() + t.BuildA() * 0.5;  // A's build and fee in a month
    const double b = t.BuildB() + t.BuildB() * 0.5;
    auto at = [](int month, double amount) {
        return TPlaced{month, -1, cptBuildAndAdditionalCosts, amount, 1, "Contingency"};
    };
    // Months 3 and 4 have both units building, so the base combines both builds and both fees.
    const double ab = (t.BuildA() + t.BuildB()) + (t.BuildA() * 0.5 + t.BuildB() * 0.5);
    const std::vector<TPlaced> expected = {at(2, a * 0.1), at(3, ab * 0.1), at(4, ab * 0.1), at(5, b * 0.1),
                                           at(6, b * 0.1)};
    const auto actual = EntriesFrom(t.S.Cashflow(), contingency);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].Month, expected[i].Month);
        EXPECT_NEAR(actual[i].Amount, expected[i].Amount, 1e-9) << i;
        EXPECT_EQ(actual[i].Unit, -1);
    }
}

// Allocated by hand, the contingency is 10% of the whole scheme's build, charged once as
// scheme-level entries rather than once per unit.
TEST(CashflowBuild, BuildAndAdditionalCostByHandIsChargedOnce) {
    for (int units : {1, 2, 3}) {
        TTestScheme t;
        for (int u = 0; u < units; ++u) t.Unit("U" + std::to_string(u), 1, 2, 3, 1, 1000, 2000);
        TQuenCost* cost = t.Group().AddCost("Contingency", 0.1, btBuildAndAdditionalCosts, cltManual, cmtStartBuild,
                                            cctBuildAndAdditionalCosts, false);
        cost->ClearMonthPercentages();
        cost->AddMonthPercentage(1, 0.25);
        cost->AddMonthPercentage(3, 0.75);
        t.Calculate();
        // Each unit builds 1000, so three units give a base of -3000 and a total contingency of
        // -300.
        const double base = -1000.0 * units;
        // Month 3 is the sale month, after the build has ended, yet the hand allocation still
        // places the share there.
        const std::vector<TPlaced> expected = {{1, -1, cptBuildAndAdditionalCosts, base * 0.1 * 0.25, 1, "Contingency"},
                                               {3, -1, cptBuildAndAdditionalCosts, base * 0.1 * 0.75, 1, "Contingency"}};
        EXPECT_EQ(EntriesFrom(t.S.Cashflow(), cost), expected) << units;
        // The same total as the linked form's.
        EXPECT_DOUBLE_EQ(t.S.Cashflow().GetTotalForPaymentType(cptBuildAndAdditionalCosts), base * 0.1);
    }
}

// A unit starting its build in month 0 makes a fixed cost at build start fall before the first
// month, which is an error.
TEST(CashflowBuild, EntryForMonthZeroIsAnErrorAndInputsStay) {
    TTestScheme t;
    t.Unit("Early", 0, 3, 4, 1, 3000, 5000);
    t.Group().AddCost("Demolition", 100, btManualGlobal, cltBuild, cmtStartBuild, cctAdditionalBuild, false);
    t.S.SetSiteValue(1234);
    t.S.SetProfitAmount(77);
    // The message names the cost, the month and the unit property that put it there.
    EXPECT_EQ(ErrorOf([&] { t.S.SetResidualType(rtFromSiteValue); }),
              "The cost \"Demolition\" falls in month 0, before the first month of the development: check the "
              "BuildMonthStart of unit \"Early\" (0)");
    // The failed calculation must not roll back or disturb inputs, including the residual type
    // whose setter raised the error.
    EXPECT_EQ(t.S.SiteValue(), 1234);
    EXPECT_EQ(t.S.ProfitAmount(), 77);
    EXPECT_EQ(t.S.ResidualType(), rtFromSiteValue);
    // A unit entry for month 0 is simply not placed.
    TTestScheme u;
    u.Unit("Early", 0, 3, 4, 1, 3000, 5000);
    u.Calculate();
    // With no fixed cost the month-0 build share is dropped silently, so the unit's first entry is
    // month 1.
    EXPECT_EQ(EntriesFrom(u.S.Cashflow(), &u.S.UnitManager().GetUnit(0)).front().Month, 1);
}

// A ledger longer than 3,200 months is refused before the old ledger is replaced.
TEST(CashflowBuild, OverlongCashflowIsRefusedBeforeAnythingIsBuilt) {
    TTestScheme t;
    t.Unit("Short", 1, 2, 3, 1, 1000, 2000);
    t.Calculate();
    ASSERT_EQ(t.S.Cashflow().NumberOfPaymentCollections(), 3);
    // Build months 1-3000, then 201 sale months from month 3001, so the last month is 3,201.
    TQuenUnit& tower = t.Unit("Tower", 1, 3000, 3001, 201, 1000, 2000);  // ends in month 3,201
    EXPECT_EQ(ErrorOf([&] { t.S.UpdateCalculation(); }),
              "The development is longer than 3,200 months: check the build and sale months of unit \"Tower\"");
    // The earlier three-month ledger is still there after the refusal.
    EXPECT_EQ(t.S.Cashflow().NumberOfPaymentCollections(), 3);
    // 200 sale months end exactly at month 3,200, the largest length accepted.
    tower.SetSalesDurationMonth(200);  // month 3,200 is still accepted
    t.S.UpdateCalculation();
    EXPECT_EQ(t.S.Cashflow().NumberOfPaymentCollections(), 3200);
}

// Covers cashflow warnings and what happens to the ledger once all units are removed.
TEST(CashflowBuild, WarningsAndSchemesWithoutUnits) {
    TTestScheme t;
    t.Unit("U", 1, 2, 3, 1, 1000, 2000);
    TQuenLoan* debt = t.Debt(0.5, 0.05);
    // Deferring the loan until the first sale month raises the loan deferral warning and nothing
    // else.
    debt->SetDeferUntilMonth(3);  // the first sale month
    t.Calculate();
    EXPECT_EQ(t.S.CashflowWarnings(), std::vector<std::string>{TQuenScheme::LoanDeferralWarning});
    EXPECT_EQ(t.S.Cashflow().NumberOfPaymentCollections(), 3);

    // Without units nothing is calculated and the last ledger stays.
    t.S.UnitManager().ClearAllUnits();
    // With no units the recalculation clears the warnings but leaves the previous three-month
    // ledger untouched.
    t.S.UpdateCalculation();
    EXPECT_TRUE(t.S.CashflowWarnings().empty());
    EXPECT_EQ(t.S.Cashflow().NumberOfPaymentCollections(), 3);
    // Building without units empties the ledger and places nothing.
    t.Group().AddCost("Fixed", 10, btManualGlobal, cltBuild, cmtStartBuild, cctMisc, false);
    // Calling BuildCashflow directly, by contrast, empties the ledger, and the fixed cost added
    // finds no months to go into.
    t.S.BuildCashflow();
    EXPECT_EQ(t.S.Cashflow().NumberOfPaymentCollections(), 0);
}

TEST(CashflowBuild, SchemeWithoutEquityIsRefused) {
    // A bare scheme with one unit and only a bank loan lacks an equity tranche, which the
    // calculation requires.
    TQuenScheme s;
    s.UnitManager().AddEmptyUnit("U");
    s.LoanManager().AddLoan("Bank", 0.05);
    EXPECT_EQ(ErrorOf([&] { s.UpdateCalculation(); }), "The scheme has no equity tranche: add one before calculating");
}

// Repeated recalculation must give identical entries and profit, and a smaller scheme must drop
// the larger one's periods.
TEST(CashflowBuild, RebuildingGivesTheSameLedger) {
    TTwoUnits t;
    t.Debt(0.6, 0.07);
    t.S.SetSiteValue(2000);
    TQuenCostGroup& group = t.Group();
    group.AddCost("Fees", 0.1, btBuildCosts, cltBuild, cmtStartBuild, cctAdditionalBuild, false);
    group.AddCost("Legal", 0.01, btSiteCosts, cltSite, cmtSitePurchase, cctSite, false);
    t.Calculate();
    const auto all = [](const TQuenCashflowPayment&) { return true; };
    const auto first = Entries(t.S.Cashflow(), all);
    const double profit = t.S.ProfitAmount();
    // Three more recalculations with no input change, so any state carried between runs would
    // alter the entries.
    for (int i = 0; i < 3; ++i) t.S.UpdateCalculation();
    EXPECT_EQ(Entries(t.S.Cashflow(), all), first);
    EXPECT_EQ(t.S.ProfitAmount(), profit);
    // A shorter scheme leaves nothing of the longer one behind.
    t.S.UnitManager().DeleteUnit(1);
    t.S.UpdateCalculation();
    EXPECT_EQ(t.S.Cashflow().NumberOfPaymentCollections(), 7);
    for (int m = 1; m <= 7; ++m) {
        // Each period now holds exactly one collection, A's, with none left over from B.
        ASSERT_EQ(t.Period(m).NumberOfUnitPaymentCollections(), 1);
        EXPECT_EQ(t.Period(m).GetUnitPaymentCollection(0).Source(), &t.A);
    }
}

}  // namespace
}  // namespace quentiva
