/*
 * Exercises TQuenUnit through its public setters and getters only: a development unit that holds
 * build timing and cost, areas, valuation terms and one or more sale lines. The fixture pins the
 * number format so money and area texts compare exactly. Two helpers give a unit either a single
 * let line or the timing new units get. The tests follow derived state as setters run: the net
 * area into the sale line, the build duration into the S-curve and the tracked sale start, and the
 * rate into the total. Later groups cover the two sensitivity slots' prepare, change and restore
 * cycle, and the text round trip through AddToFile and PopulateFromFile.
 */
#include "components/QuenUnit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/QuenUnitManager.h"
#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::CommaFormatSettings;
using testing::TFormatSettingsScope;

// Joined in front of the expected money texts below: the display name, the build-cost candidates
// and the original-value texts.
const std::string Pound = "\xC2\xA3";

// Present value of 1 a period in arrears, from the annuity formula.
double AnnuityFactor(double i, double n) { return (1 - std::pow(1 + i, -n)) / i; }
// The monthly and quarterly equivalents of an annual rate, as the valuation defines them.
double MonthlyRate(double annual) { return std::pow(1 + annual, 0.083333333) - 1; }
double QuarterlyRate(double annual) { return std::pow(1 + annual, 0.25) - 1; }

// Base fixture for every test here; OfficeUnitTest adds a loaded sample unit on top of it.
class UnitTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after

    // A capitalised unit whose one line lets 1,000 sq ft at `rate` (ERV 1,000 x rate a year).
    static void LetUnit(TQuenUnit& unit, double rate) {
        // The ratio goes off first so SetNetArea stores 1,000 as given instead of a gross area
        // times ratio; with one line present, the line takes that net area too.
        unit.SetUseGrossToNetRatio(false);
        unit.SetNetArea(1000);
        // The rate is per square foot: 1,000 x 100 gives the 100,000 ERV the value cases start
        // from.
        unit.UnitSalesManager().GetUnitSale(0).SetRate(rate);
    }
    // The timing a new unit gets from the unit manager.
    static void NewUnitTiming(TQuenUnit& unit) {
        // With the default sale-start tracking on, each of these setters recomputes the sale
        // start; after all three it is 1 + 10 + 0 = 11, the month after the build ends in month
        // 10.
        unit.SetBuildDurationMonths(10);
        unit.SetSalesDurationMonth(1);
        unit.SetBuildMonthStart(1);
    }
};

// ---- Construction and setters ----

TEST_F(UnitTest, CreateDefaults) {
    // A default-constructed unit read without any setter: the starting values several tests below
    // rely on, such as the 0.85 ratio, 5% yield and 5.8% purchaser's costs.
    TQuenUnit unit;
    EXPECT_EQ(unit.BuildDurationMonths(), 6);
    EXPECT_EQ(unit.BuildMonthStart(), 0);
    EXPECT_EQ(unit.SalesStartMonth(), 0);
    EXPECT_EQ(unit.SalesDurationMonth(), 0);
    EXPECT_TRUE(unit.SalesStartTracksBuildEnd());
    EXPECT_TRUE(unit.UseGrossToNetRatio());
    EXPECT_DOUBLE_EQ(unit.GrossToNetRatio(), 0.85);
    EXPECT_EQ(unit.UnitType(), "Commercial");
    EXPECT_TRUE(unit.RepayLoansFromPreSaleRent());
    EXPECT_DOUBLE_EQ(unit.ValuationYield(), 0.05);
    EXPECT_EQ(unit.ValuationBasis(), dtAnnuallyInArrears);
    EXPECT_DOUBLE_EQ(unit.PurchasersCostsForValuation(), 0.058);
    EXPECT_FALSE(unit.SCurveBuildCosts());
    EXPECT_TRUE(unit.CapitalisedValuation());
    EXPECT_TRUE(unit.InflationFields().Empty());
    // One sale line of area 0, marked as a capitalised unit's.
    ASSERT_EQ(unit.UnitSalesManager().NumberOfSales(), 1);
    EXPECT_EQ(unit.UnitSalesManager().GetUnitSale(0).SquareArea(), 0);
    EXPECT_TRUE(unit.UnitSalesManager().GetUnitSale(0).ParentUnitCapitalised());
    // The duration default was not set through its setter: no weights yet.
    EXPECT_EQ(unit.SCurve().Periods(), 0);
    EXPECT_EQ(unit.SCurve().GetValue(0), 0);
}

// Rate and total are linked through the gross area: 150 x 2,000 = 300,000, and a total of 500,000
// over 2,000 gives a rate of 250.
TEST_F(UnitTest, BuildRateAndTotalFollowEachOther) {
    TQuenUnit unit;
    unit.SetGrossArea(2000);
    unit.SetBuildRate(150);
    EXPECT_DOUBLE_EQ(unit.BuildTotal(), 300000);
    unit.SetBuildTotal(500000);
    EXPECT_DOUBLE_EQ(unit.BuildRate(), 250);
    // The gross area alone moves neither.
    unit.SetGrossArea(4000);
    EXPECT_DOUBLE_EQ(unit.BuildRate(), 250);
    EXPECT_DOUBLE_EQ(unit.BuildTotal(), 500000);
    // Without a gross area the rate is kept rather than divided by zero.
    for (double area : {0.0, -10.0}) {
        TQuenUnit bare;
        bare.SetBuildRate(80);
        bare.SetGrossArea(area);
        // With no positive area the total is stored as given while the rate stays 80, so the two
        // no longer agree (80 x 0 is not 1,000).
        bare.SetBuildTotal(1000);
        EXPECT_DOUBLE_EQ(bare.BuildRate(), 80) << area;
        EXPECT_DOUBLE_EQ(bare.BuildTotal(), 1000) << area;
    }
}

TEST_F(UnitTest, AreasAndTheSaleLine) {
    TQuenUnit unit;
    // Gross area with the ratio in use sets the net area through its setter.
    unit.SetGrossArea(1000);
    // 1,000 x the default 0.85 = 850, and the single sale line follows; at a ratio of 0.6 both
    // become 600.
    EXPECT_DOUBLE_EQ(unit.NetArea(), 850);
    EXPECT_DOUBLE_EQ(unit.UnitSalesManager().GetUnitSale(0).SquareArea(), 850);
    unit.SetGrossToNetRatio(0.6);
    EXPECT_DOUBLE_EQ(unit.NetArea(), 600);
    EXPECT_DOUBLE_EQ(unit.UnitSalesManager().GetUnitSale(0).SquareArea(), 600);

    // Switching the ratio on stores the net area directly; the line keeps its area.
    unit.SetUseGrossToNetRatio(false);
    // With the ratio off, SetNetArea stores 700 as given, and the only sale line takes 700 too.
    unit.SetNetArea(700);
    unit.SetGrossToNetRatio(0.9);  // not in use: nothing follows
    EXPECT_DOUBLE_EQ(unit.NetArea(), 700);
    unit.SetUseGrossToNetRatio(true);
    // The 900 is the stored gross area of 1,000 times the 0.9 set while the ratio was off.
    EXPECT_DOUBLE_EQ(unit.NetArea(), 900);
    EXPECT_DOUBLE_EQ(unit.UnitSalesManager().GetUnitSale(0).SquareArea(), 700);
    // Switching it off changes nothing.
    unit.SetUseGrossToNetRatio(false);
    // Turning the ratio off again keeps 900; the 700 entered earlier does not come back.
    EXPECT_DOUBLE_EQ(unit.NetArea(), 900);
}

TEST_F(UnitTest, GrossAreaForANetAreaTurnsTheRatioRound) {
    // Every unit of the examples, at its own net area and at net areas a sale grid's
    // per-unit areas give (4 x 250, 3 x 333.3): the gross area is the net area over the
    // unit's ratio, as the unit editor has always shown it, and the unit's own rule
    // takes that gross area back to the net area.
    int units = 0;
    for (const char* example :
         {"TestData.qvd", "LeaseholdLetUnits.qvd", "WorkedExample.qvd", "DefaultTemplate_UK_VAT_20.qvt"}) {
        TQuenScheme scheme;
        scheme.LoadFromFile(std::string(QUENTIVA_EXAMPLES_DIR) + "/" + example);
        for (int i = 0; i < scheme.UnitManager().NumberOfUnits(); ++i, ++units) {
            const TQuenUnit& unit = scheme.UnitManager().GetUnit(i);
            const double ratio = unit.GrossToNetRatio();
            ASSERT_GT(ratio, 0) << example << " unit " << i;
            // The unit's own net area plus two grid-style areas; the reverse check uses a relative
            // tolerance because net / ratio x ratio need not give net back exactly in floating
            // point.
            for (const double net : {unit.NetArea(), 4 * 250.0, 3 * 333.3}) {
                const std::string where = std::string(example) + " unit " + std::to_string(i) + " at " +
                                          std::to_string(net);
                const std::optional<double> gross = TQuenUnit::GrossAreaForNetArea(net, ratio);
                ASSERT_TRUE(gross.has_value()) << where;
                // Exact equality: the helper must compute net / ratio with no further rounding, so
                // it matches the editor's figure to the bit.
                EXPECT_EQ(*gross, net / ratio) << where;
                // A fresh unit with the ratio switched on, fed the computed gross area, must
                // derive the net area back through SetGrossArea.
                TQuenUnit tracking;
                tracking.SetGrossToNetRatio(ratio);
                tracking.SetUseGrossToNetRatio(true);
                tracking.SetGrossArea(*gross);
                EXPECT_NEAR(tracking.NetArea(), net, 1e-9 * std::max(1.0, net)) << where;
            }
        }
    }
    // The examples' six units: none was skipped.
    EXPECT_EQ(units, 6);

    // Without a positive ratio there is no gross area (it would be infinite or negative).
    for (const double ratio : {0.0, -0.0, -0.85, std::nan("")})
        EXPECT_FALSE(TQuenUnit::GrossAreaForNetArea(1000, ratio).has_value()) << ratio;
}

TEST_F(UnitTest, NetAreaAndNumberOfSaleLines) {
    // One row per starting line count: the lines present before SetNetArea(640), how many there
    // are after it, and their expected areas in order.
    struct TCase {
        int LinesBefore;
        int LinesAfter;
        std::vector<double> Areas;
    };
    const TCase cases[] = {
        {0, 1, {640}},      // a line is added with the net area
        {1, 1, {640}},      // the one line follows
        {2, 2, {11, 12}},   // several lines are the user's own split
    };
    for (const auto& c : cases) {
        TQuenUnit unit;
        auto& sales = unit.UnitSalesManager();
        sales.ClearAllUnitSales();
        // Line i is added with an area of 11 + i, so two starting lines hold 11 and 12.
        for (int i = 0; i < c.LinesBefore; ++i) sales.AddUnitSale(11 + i);
        // SetNetArea adds a line when there is none and overwrites the area only when there is
        // exactly one; two or more lines are left as entered.
        unit.SetNetArea(640);
        EXPECT_DOUBLE_EQ(unit.NetArea(), 640);
        ASSERT_EQ(sales.NumberOfSales(), c.LinesAfter);
        for (int i = 0; i < c.LinesAfter; ++i)
            EXPECT_DOUBLE_EQ(sales.GetUnitSale(i).SquareArea(), c.Areas[static_cast<std::size_t>(i)]);
    }
}

TEST_F(UnitTest, SettersPushIntoSaleLinesAndSCurve) {
    TQuenUnit unit;
    // A second line exists before the setters run, so the checks cover every line, not only the
    // default first one.
    unit.UnitSalesManager().AddUnitSale(5);
    unit.SetValuationBasis(dtMonthlyInAdvance);
    unit.SetCapitalisedValuation(false);
    unit.SetSalesAdvancedView(true);
    for (int i = 0; i < 2; ++i) {
        const auto& sale = unit.UnitSalesManager().GetUnitSale(i);
        EXPECT_EQ(sale.ValuationBasis(), dtMonthlyInAdvance);
        EXPECT_FALSE(sale.ParentUnitCapitalised());
        EXPECT_TRUE(sale.AdvancedView());
    }
    // The duration is set before the S-curve is switched on; the enabled curve then has 6 weights
    // rising and falling symmetrically, 1, 2, 3, 3, 2 and 1 twelfths to five places, summing to 1.
    unit.SetBuildDurationMonths(6);
    unit.SetSCurveBuildCosts(true);
    EXPECT_TRUE(unit.SCurve().SCurveEnabled());
    ASSERT_EQ(unit.SCurve().Periods(), 6);
    const std::array<double, 6> weights = {0.08333, 0.16667, 0.25, 0.25, 0.16667, 0.08333};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(unit.SCurve().GetValue(i), weights[static_cast<std::size_t>(i)]);
    // With the curve off the first weight becomes 0.16667, one sixth to five places, an even
    // spread over six periods.
    unit.SetSCurveBuildCosts(false);
    EXPECT_DOUBLE_EQ(unit.SCurve().GetValue(0), 0.16667);
}

// ---- Timing ----

TEST_F(UnitTest, NewUnitTiming) {
    TQuenUnit unit;
    // The build runs months 1 to 10 (end = start + duration - 1). The sale starts in 11 with no
    // lag and ends in 11 after one month. The total is the later end plus one: 11 + 1 = 12.
    NewUnitTiming(unit);
    EXPECT_EQ(unit.BuildMonthEnd(), 10);
    EXPECT_EQ(unit.SalesStartMonth(), 11);
    EXPECT_EQ(unit.SaleMonthEnd(), 11);
    EXPECT_EQ(unit.GetTotalMonthsUntilEnd(), 12);
    // The period count follows the duration set through its setter, unlike the default unit's
    // zero.
    EXPECT_EQ(unit.SCurve().Periods(), 10);
}

TEST_F(UnitTest, SaleStartTracksTheBuildOnlyWhenTheBuildChanges) {
    TQuenUnit unit;
    NewUnitTiming(unit);
    unit.SetSalesStartLag(3);
    EXPECT_EQ(unit.SalesStartMonth(), 11);  // the lag alone does not move it
    unit.SetBuildMonthStart(2);
    EXPECT_EQ(unit.SalesStartMonth(), 15);  // 2 + 10 + 3
    // A sale start entered by hand holds only until the next build change, which recomputes it
    // from start, duration and lag.
    unit.SetSalesStartMonth(40);
    EXPECT_EQ(unit.SalesStartMonth(), 40);
    unit.SetBuildDurationMonths(4);
    EXPECT_EQ(unit.SalesStartMonth(), 9);  // 2 + 4 + 3
    unit.SetSalesStartTracksBuildEnd(false);
    unit.SetBuildDurationMonths(20);
    EXPECT_EQ(unit.SalesStartMonth(), 9);
    // The total runs to whichever ends later.
    unit.SetSalesDurationMonth(2);
    // The sale runs months 9 to 10 and the build months 2 to 21, so the total is 21 + 1 = 22.
    EXPECT_EQ(unit.SaleMonthEnd(), 10);
    EXPECT_EQ(unit.BuildMonthEnd(), 21);
    EXPECT_EQ(unit.GetTotalMonthsUntilEnd(), 22);
}

TEST_F(UnitTest, MonthSumsBeyondThirtyTwoBitInputs) {
    TQuenUnit unit;
    // Tracking goes off first so the large build values cannot push a tracked sale start out of
    // range before the sale start is entered by hand.
    unit.SetSalesStartTracksBuildEnd(false);
    unit.SetBuildMonthStart(-100000);
    unit.SetBuildDurationMonths(-100000);
    unit.SetSalesStartMonth(100000);
    unit.SetSalesDurationMonth(100000);
    // Build end -100,000 + (-100,000) - 1 = -200,001; sale end 100,000 + 100,000 - 1 = 199,999;
    // total 199,999 + 1 = 200,000, with every input at the edge of its setter's range.
    EXPECT_EQ(unit.BuildMonthEnd(), -200001);
    EXPECT_EQ(unit.SaleMonthEnd(), 199999);
    EXPECT_EQ(unit.GetTotalMonthsUntilEnd(), 200000);
}

TEST_F(UnitTest, OutOfRangeIntegersAreRefusedAndKept) {
    // Each row pairs a setter and getter with one value just outside the accepted range and one
    // inside it; member-function pointers are called through std::function with the unit as first
    // argument.
    struct TCase {
        const char* Property;
        std::function<void(TQuenUnit&, int)> Set;
        std::function<int(const TQuenUnit&)> Get;
        int Bad;
        int Good;
    };
    // Months and lag accept -100,000 to 100,000 and the build duration -100,000 to 9,999, as the
    // error texts checked further down spell out; the other rows show only that their bad value is
    // refused and their good one kept.
    const TCase cases[] = {
        {"BuildDurationMonths", &TQuenUnit::SetBuildDurationMonths, &TQuenUnit::BuildDurationMonths, 10000, 9999},
        {"BuildDurationMonths", &TQuenUnit::SetBuildDurationMonths, &TQuenUnit::BuildDurationMonths, -100001, -5},
        {"BuildMonthStart", &TQuenUnit::SetBuildMonthStart, &TQuenUnit::BuildMonthStart, 100001, -100000},
        {"BuildMonthStart", &TQuenUnit::SetBuildMonthStart, &TQuenUnit::BuildMonthStart, -100001, 90000},
        {"SalesStartMonth", &TQuenUnit::SetSalesStartMonth, &TQuenUnit::SalesStartMonth, 100001, 100000},
        {"SalesStartMonth", &TQuenUnit::SetSalesStartMonth, &TQuenUnit::SalesStartMonth, -2147483647, -100000},
        {"SalesDurationMonth", &TQuenUnit::SetSalesDurationMonth, &TQuenUnit::SalesDurationMonth, 100001, 100000},
        {"SalesStartLag", &TQuenUnit::SetSalesStartLag, &TQuenUnit::SalesStartLag, -100001, -100000},
        {"RentFreePeriod", &TQuenUnit::SetRentFreePeriod, &TQuenUnit::RentFreePeriod, 2147483647, 100000},
        {"HeadLeaseYearsRemaining", &TQuenUnit::SetHeadLeaseYearsRemaining, &TQuenUnit::HeadLeaseYearsRemaining,
         100001, 999},
    };
    for (const auto& c : cases) {
        TQuenUnit unit;
        // With tracking off the build setters do not also check a derived sale start, so each
        // refusal comes from the property's own range.
        unit.SetSalesStartTracksBuildEnd(false);
        const int before = c.Get(unit);
        try {
            // The refused set must throw EQuentivaError with the property and the bad value in its
            // text; reaching the next line means the value was accepted.
            c.Set(unit, c.Bad);
            ADD_FAILURE() << c.Property << " accepted " << c.Bad;
        } catch (const EQuentivaError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.Property), std::string::npos) << message;
            EXPECT_NE(message.find(std::to_string(c.Bad)), std::string::npos) << message;
        }
        // A refusal leaves the old value in place; the good value must then be stored as given.
        EXPECT_EQ(c.Get(unit), before) << c.Property;
        c.Set(unit, c.Good);
        EXPECT_EQ(c.Get(unit), c.Good) << c.Property;
    }
}

TEST_F(UnitTest, RefusedDurationLeavesSCurveAndSaleStart) {
    TQuenUnit unit;
    NewUnitTiming(unit);
    // 10,000 is one past the 9,999 limit, and the refusal comes before the S-curve is resized or
    // the tracked sale start recomputed, so all three stay as NewUnitTiming left them.
    EXPECT_THROW(unit.SetBuildDurationMonths(10000), EQuentivaError);
    EXPECT_EQ(unit.BuildDurationMonths(), 10);
    EXPECT_EQ(unit.SCurve().Periods(), 10);
    EXPECT_EQ(unit.SalesStartMonth(), 11);
}

TEST_F(UnitTest, BuildTimingWhoseTrackedSaleStartIsOutOfRangeIsRefused) {
    TQuenUnit unit;
    NewUnitTiming(unit);
    try {
        unit.SetBuildMonthStart(99995);  // would start the sale in month 100005
        ADD_FAILURE() << "accepted";
    } catch (const EQuentivaError& e) {
        // The error names the derived SalesStartMonth, not the build start, and nothing moves:
        // build start 1, sale start 11.
        EXPECT_NE(std::string(e.what()).find("SalesStartMonth 100005"), std::string::npos) << e.what();
    }
    EXPECT_EQ(unit.BuildMonthStart(), 1);
    EXPECT_EQ(unit.SalesStartMonth(), 11);
    // The lag is accepted because it alone does not move the sale start. The next build change
    // would start the sale in 1 + 1 + 100,000 = 100,002, so that duration is refused.
    unit.SetSalesStartLag(100000);
    EXPECT_THROW(unit.SetBuildDurationMonths(1), EQuentivaError);
    EXPECT_EQ(unit.BuildDurationMonths(), 10);
    // Without tracking the same timing is accepted.
    unit.SetSalesStartTracksBuildEnd(false);
    // With tracking off, 99,995 is accepted and the sale start stays 11.
    unit.SetBuildMonthStart(99995);
    EXPECT_EQ(unit.BuildMonthStart(), 99995);
    EXPECT_EQ(unit.SalesStartMonth(), 11);
}

// ---- Values ----

// A capitalised unit letting 1,000 sq ft at 100 (ERV 100,000 a year) on the new unit's
// 5% yield and 5.8% purchaser's costs; a row names only what differs from a freehold
// sold in month 11. Where the figures come from: 100,000 / 0.05 = 2,000,000 for the
// freehold; the other two-decimal figures are the annuity formula's (a freehold runs
// 999 years), and each "closed form" row computes its neighbour's from that formula.
struct TValueCase {
    // Fields default to the annual freehold case, so rows built with designated initializers name
    // only what differs; those initializers must follow this field order.
    const char* Name;
    TDevValuationType Basis = dtAnnuallyInArrears;
    bool Leasehold = false;
    int Years = 0;
    double GroundRent = 0;
    int RentFree = 0;
    bool UsePV = false;
    bool LetPrior = false;
    int SaleStart = 11;
    TQuenInflation Inflation = {};
    double InflationRate = 0;
    // Expected gross to within 0.005; the net value is checked separately as gross / 1.058.
    double ExpectedGross = 0;
};

TEST_F(UnitTest, CapitalisedGrossAndNetValues) {
    // The annual ERV, 1,000 sq ft x 100.
    const double E = 100000;
    // Period rates for the in-advance bases, taken from the 5% yield a new unit has by default.
    const double im = MonthlyRate(0.05);
    const double iq = QuarterlyRate(0.05);
    // Twelve monthly steps of 3% inflation, the growth the inflated-sale row expects for a sale in
    // month 13.
    const double inflation13 = std::pow(1 + MonthlyRate(0.03), 12);
    // Worked figures for the rows: 999 years is 3,996 quarters or 11,988 months. The 50-year
    // leasehold nets the ERV to 100,000 - 5,000 = 95,000 before capitalising over 50 years at 5%.
    // The quarterly leasehold nets 96,000 and adds one quarter's rent paid in advance. The
    // rent-free row takes six months of 100,000, which is 50,000, off 2,000,000.
    const TValueCase cases[] = {
        {.Name = "annual freehold", .ExpectedGross = 2000000.00},
        {.Name = "quarterly in advance", .Basis = dtQuarterlyInAdvance, .ExpectedGross = 2062118.84},
        {.Name = "quarterly, closed form", .Basis = dtQuarterlyInAdvance,
         .ExpectedGross = E / 4 * AnnuityFactor(iq, 3996) + E / 4},
        {.Name = "monthly in advance", .Basis = dtMonthlyInAdvance,
         .ExpectedGross = E / 12 * AnnuityFactor(im, 11988) + E / 12},
        {.Name = "leasehold 50 years", .Leasehold = true, .Years = 50, .GroundRent = 5000, .ExpectedGross = 1734312.92},
        {.Name = "leasehold, closed form", .Leasehold = true, .Years = 50, .GroundRent = 5000,
         .ExpectedGross = 95000 * AnnuityFactor(0.05, 50)},
        {.Name = "leasehold quarterly", .Basis = dtQuarterlyInAdvance, .Leasehold = true, .Years = 20,
         .GroundRent = 4000, .ExpectedGross = 96000.0 / 4 * AnnuityFactor(iq, 80) + 96000.0 / 4},
        // No term left: nothing on the annual basis, one period's rent in advance.
        {.Name = "leasehold no term, annual", .Leasehold = true, .ExpectedGross = 0},
        {.Name = "leasehold no term, quarterly", .Basis = dtQuarterlyInAdvance, .Leasehold = true,
         .ExpectedGross = 25000},
        {.Name = "leasehold no term, monthly", .Basis = dtMonthlyInAdvance, .Leasehold = true, .ExpectedGross = E / 12},
        // A ground rent share outside leasehold is ignored.
        {.Name = "freehold ignores ground rent", .Years = 50, .GroundRent = 5000, .ExpectedGross = 2000000},
        {.Name = "rent free", .RentFree = 6, .ExpectedGross = 1950000},
        // Six months' rent discounted two years: 50,000 / 1.05^2 = 45,351.47.
        {.Name = "rent free, present value", .RentFree = 6, .UsePV = true, .SaleStart = 24,
         .ExpectedGross = 2000000 - 50000 / (1.05 * 1.05)},
        {.Name = "rent free while let", .RentFree = 6, .LetPrior = true, .SaleStart = 24, .ExpectedGross = 2000000},
        {.Name = "inflated sale", .SaleStart = 13, .Inflation = {qniCapitalisedSales}, .InflationRate = 0.03,
         .ExpectedGross = 2000000 * inflation13},
        {.Name = "inflation of the other kind", .SaleStart = 13, .Inflation = {qniNonCapitalisedSales, qniBuildCosts},
         .InflationRate = 0.03, .ExpectedGross = 2000000},
    };
    for (const auto& c : cases) {
        TQuenUnit unit;
        unit.SetValuationBasis(c.Basis);
        // On the monthly basis the line's rate is a monthly rent.
        LetUnit(unit, c.Basis == dtMonthlyInAdvance ? 100.0 / 12 : 100.0);
        unit.SetIsLeasehold(c.Leasehold);
        // Leasehold terms are set on every row; the freehold rows show that years and ground rent
        // count only when IsLeasehold is on.
        unit.SetHeadLeaseYearsRemaining(c.Years);
        unit.SetGroundRentAmount(c.GroundRent);
        unit.SetRentFreePeriod(c.RentFree);
        unit.SetRentFreeUsesPV(c.UsePV);
        unit.SetLetPriorToSale(c.LetPrior);
        // Tracking goes off before the sale month is set, so the month holds whatever the build
        // timing.
        unit.SetSalesStartTracksBuildEnd(false);
        unit.SetSalesStartMonth(c.SaleStart);
        unit.SetInflationFields(c.Inflation);
        unit.SetInflationRate(c.InflationRate);
        const double gross = unit.GetGrossValue();
        EXPECT_NEAR(gross, c.ExpectedGross, 0.005) << c.Name;
        // For each row the net value must equal gross / 1.058, the default purchaser's costs taken
        // off by division.
        EXPECT_NEAR(unit.GetNetValue(), gross / 1.058, 1e-6) << c.Name;
    }
}

TEST_F(UnitTest, NetValueTakesPurchasersCostsOffByDivision) {
    TQuenUnit unit;
    LetUnit(unit, 100);
    // 2,000,000 / 1.058 = 1,890,359.17; with costs of 0 the net value equals the gross.
    EXPECT_NEAR(unit.GetNetValue(), 1890359.17, 0.005);
    unit.SetPurchasersCostsForValuation(0);
    EXPECT_NEAR(unit.GetNetValue(), 2000000, 0.005);
    // 105.8 gross at 5.8% is 100 net.
    TQuenUnit sold;
    // A non-capitalised unit values its line as area x rate: 1 x 105.8 = 105.8 gross, and 105.8 /
    // 1.058 = 100 net.
    sold.SetCapitalisedValuation(false);
    sold.UnitSalesManager().GetUnitSale(0).SetSquareArea(1);
    sold.UnitSalesManager().GetUnitSale(0).SetRate(105.8);
    EXPECT_NEAR(sold.GetNetValue(), 100, 1e-9);
}

TEST_F(UnitTest, NonCapitalisedValueIsTheSumOfTheLines) {
    TQuenUnit unit;
    unit.SetCapitalisedValuation(false);
    auto& sales = unit.UnitSalesManager();
    sales.GetUnitSale(0).SetSquareArea(1000);
    sales.GetUnitSale(0).SetRate(250);  // 250,000
    sales.AddUnitSale(400).SetRate(300);  // 120,000
    unit.SetRentFreePeriod(12);            // no rent-free deduction on a sale
    unit.SetIsLeasehold(true);             // nor a lease term
    EXPECT_DOUBLE_EQ(unit.RentFreeAmount(), 0);
    // 250,000 + 120,000 = 370,000, with nothing taken off for the rent-free period or the lease.
    EXPECT_DOUBLE_EQ(unit.GetGrossValue(), 370000);
    unit.SetSalesStartTracksBuildEnd(false);
    unit.SetSalesStartMonth(25);
    unit.SetInflationRate(0.04);
    unit.SetInflationFields({qniCapitalisedSales});
    // Capitalised-sales inflation leaves a sale's value alone; only the non-capitalised kind
    // inflates it, here over 24 monthly steps of 4% for a sale in month 25.
    EXPECT_DOUBLE_EQ(unit.GetGrossValue(), 370000);
    unit.SetInflationFields({qniNonCapitalisedSales});
    EXPECT_NEAR(unit.GetGrossValue(), 370000 * std::pow(1 + MonthlyRate(0.04), 24), 1e-6);
}

TEST_F(UnitTest, RentFreeDeduction) {
    struct TCase {
        const char* Name;
        TDevValuationType Basis;
        bool UsePV;
        bool LetPrior;
        bool Capitalised;
        double Expected;
    };
    // Each row has the 100,000 ERV with six months rent free and a sale in month 24, so the
    // undiscounted deduction is 50,000 on any basis. Discounting spans two years, which is 8
    // quarters or 24 months at the basis's period rate. Letting before sale or selling
    // uncapitalised gives no deduction.
    const TCase cases[] = {
        {"six months", dtAnnuallyInArrears, false, false, true, 50000},
        {"six months, quarterly basis", dtQuarterlyInAdvance, false, false, true, 50000},
        {"present value, annual", dtAnnuallyInArrears, true, false, true, 45351.47},
        // Two years back at the quarterly equivalent is 1.05^2 again.
        {"present value, quarterly", dtQuarterlyInAdvance, true, false, true,
         50000 * std::pow(1 + QuarterlyRate(0.05), -8)},
        {"present value, monthly", dtMonthlyInAdvance, true, false, true,
         50000 * std::pow(1 + MonthlyRate(0.05), -24)},
        {"let before sale", dtAnnuallyInArrears, true, true, true, 0},
        {"not capitalised", dtAnnuallyInArrears, false, false, false, 0},
    };
    for (const auto& c : cases) {
        TQuenUnit unit;
        unit.SetValuationBasis(c.Basis);
        // On the monthly basis the rate is monthly, so the ERV stays 100,000 a year and the
        // deduction 50,000 before discounting.
        LetUnit(unit, c.Basis == dtMonthlyInAdvance ? 100.0 / 12 : 100.0);
        unit.SetCapitalisedValuation(c.Capitalised);
        unit.SetRentFreePeriod(6);
        unit.SetRentFreeUsesPV(c.UsePV);
        unit.SetLetPriorToSale(c.LetPrior);
        unit.SetSalesStartTracksBuildEnd(false);
        unit.SetSalesStartMonth(24);
        EXPECT_NEAR(unit.RentFreeAmount(), c.Expected, 0.005) << c.Name;
    }
}

TEST_F(UnitTest, RentReceivedBeforeSale) {
    struct TCase {
        bool Let;
        int RentFree;
        int SaleStart;
        double Expected;
    };
    // ERV 120,000 is 10,000 a month. Rent runs from month 11, after the build ends in 10, plus the
    // rent-free months, up to the month before the sale start.
    const TCase cases[] = {
        {true, 2, 20, 70000},  // months 13 to 19 at 10,000
        {true, 0, 12, 10000},  // month 11 only
        {true, 2, 13, 0},      // the rent-free months use the whole gap
        {true, 5, 13, 0},      // a negative gap earns nothing
        {false, 2, 20, 0},
    };
    for (const auto& c : cases) {
        TQuenUnit unit;
        NewUnitTiming(unit);
        LetUnit(unit, 120);  // ERV 120,000
        unit.SetLetPriorToSale(c.Let);
        unit.SetRentFreePeriod(c.RentFree);
        // The sale start is entered with tracking still on; it holds because no build setter runs
        // afterwards.
        unit.SetSalesStartMonth(c.SaleStart);
        EXPECT_NEAR(unit.GetRentReceived(), c.Expected, 1e-9) << c.RentFree << " " << c.SaleStart;
    }
}

// ---- Other operations ----

TEST_F(UnitTest, DisplayName) {
    TQuenUnit unit;
    unit.SetUnitNameDev("Office");
    unit.SetGrossArea(30000);
    unit.SetBuildRate(125);
    // The gross area shows with thousands separators and no decimals, the build rate with two
    // decimals after the currency prefix.
    EXPECT_EQ(unit.DisplayName(), "Office (Commercial: 30,000 @ " + Pound + "125.00)");
    unit.SetUnitType("Residential");
    unit.SetGrossArea(1234.5);
    unit.SetBuildRate(85.4);
    // 1,234.5 shows as 1,235 and 85.4 as 85.40.
    EXPECT_EQ(unit.DisplayName(), "Office (Residential: 1,235 @ " + Pound + "85.40)");
}

TEST_F(UnitTest, SensitivityEntries) {
    TQuenUnit unit;
    unit.SetUnitNameDev("Office");
    unit.UnitSalesManager().GetUnitSale(0).SetDescription("Ground");
    unit.UnitSalesManager().AddUnitSale(10);
    TSensitivityObjectList list;
    // The unit comes first, then one entry per sale line, each caption prefixed with the unit name
    // and indented further than the unit's.
    unit.GetListOfAllObjectsSensitivityEnabled(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Caption, "  Office");
    EXPECT_EQ(list[0].Object, &unit);
    EXPECT_EQ(list[1].Caption, "      Office: Unit Sale: Ground");
    EXPECT_EQ(list[1].Object, &unit.UnitSalesManager().GetUnitSale(0));
    EXPECT_EQ(list[2].Caption, "      Office: Unit Sale: Sale");
}

TEST_F(UnitTest, CurrencyScaling) {
    for (bool capitalised : {true, false}) {
        TQuenUnit unit;
        unit.SetCapitalisedValuation(capitalised);
        unit.SetSalesAdvancedView(true);
        unit.SetGrossArea(1000);
        unit.SetBuildRate(100);
        unit.SetGroundRentAmount(500);
        unit.SetPresalesRent(700);
        auto& sale = unit.UnitSalesManager().GetUnitSale(0);
        sale.SetRate(20);
        sale.SetValuePerUnit(3000);
        // Doubles every money field: rate 100 becomes 200, and the total follows as 200 x 1,000 of
        // gross area.
        unit.ScaleCurrencyFields(2);
        EXPECT_DOUBLE_EQ(unit.BuildRate(), 200);
        EXPECT_DOUBLE_EQ(unit.BuildTotal(), 200000);
        // The ground rent share and the stored pre-sale rent are money as well.
        EXPECT_DOUBLE_EQ(unit.GroundRentAmount(), 1000);
        EXPECT_DOUBLE_EQ(unit.PresalesRent(), 1400);
        // Both figures of a sale line, the one its view shows and the other.
        EXPECT_DOUBLE_EQ(sale.Rate(), 40);
        EXPECT_DOUBLE_EQ(sale.ValuePerUnit(), 6000);
    }
}

// ---- Sensitivity ----

TEST_F(UnitTest, FieldsOffered) {
    for (bool capitalised : {true, false}) {
        TQuenUnit unit;
        unit.SetCapitalisedValuation(capitalised);
        // The three build fields are offered in either mode; the yield is added only for a
        // capitalised unit.
        std::vector<std::string> expected = {"Build cost", "Build duration", "Build start month"};
        std::vector<TQuenSensitivityField> codes = {sen_BuildCost, sen_BuildDuration, sen_BuildMonthStart};
        if (capitalised) {
            expected.push_back("Valuation yield");
            codes.push_back(sen_ValuationYield);
        }
        // The list is cleared before filling, so the "stale" entry must not survive.
        std::vector<std::string> texts = {"stale"};
        unit.GetListOfSensitivityFields(texts);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(unit.GetNumberOfSensitivityFields(), static_cast<int>(codes.size()));
        // The codes are written into a five-entry span; entries past the offered fields keep
        // sen_NO_FIELD.
        std::vector<TQuenSensitivityField> array(5, sen_NO_FIELD);
        unit.GetListOfSensitivityFields(std::span<TQuenSensitivityField>(array));
        codes.resize(5, sen_NO_FIELD);
        EXPECT_EQ(array, codes);
    }
}

struct TUnitCandidateCase {
    // N is the number of candidates either side of the current value, Amount the step, and Type
    // whether Amount is added as is or taken as a fraction of the current value; Texts lists the
    // expected numbers before each field's unit text is attached.
    const char* Name;
    TQuenSensitivityField Field;
    int N;
    double Amount;
    TQuenSensitivityType Type;
    std::vector<std::string> Texts;
};

TEST_F(UnitTest, CandidateValuesAndTheirTexts) {
    // Each row gives 2N + 1 candidates, one for N = 0 and none for negative N. A percentage step
    // is Amount times the base value: 10% of 100 is 10, and 20% of a 5% yield is one point.
    const TUnitCandidateCase cases[] = {
        // Start 100 - 120 is clipped to 0 and the run carries on upward.
        {"build cost, clipped", sen_BuildCost, 4, 30, stype_Amount,
         {"0", "30", "60", "90", "120", "150", "180", "210", "240"}},
        {"build cost, percentage", sen_BuildCost, 2, 0.1, stype_Percentage, {"80", "90", "100", "110", "120"}},
        // 10 x 0.25 = 2.5 rounds to 2; 10 x 0.35 = 3.5 rounds to 4.
        {"duration, rounded step", sen_BuildDuration, 2, 0.25, stype_Percentage, {"6", "8", "10", "12", "14"}},
        {"duration, half to even", sen_BuildDuration, 2, 0.35, stype_Percentage, {"2", "6", "10", "14", "18"}},
        {"duration, amount", sen_BuildDuration, 1, 3, stype_Amount, {"7", "10", "13"}},
        // The yield is stepped in percentage points: an amount of 1 is 0.01.
        {"yield, points", sen_ValuationYield, 2, 1, stype_Amount, {"3", "4", "5", "6", "7"}},
        {"yield, percentage", sen_ValuationYield, 1, 0.2, stype_Percentage, {"4", "5", "6"}},
        // Start 3 of a build ending in month 6: values outside 0..5 are offered as month 0.
        {"start month", sen_BuildMonthStart, 3, 2, stype_Amount, {"0", "0", "1", "3", "5", "0", "0"}},
        {"one value", sen_BuildCost, 0, 30, stype_Amount, {"100"}},
        {"no values", sen_BuildDuration, -2, 1, stype_Amount, {}},
    };
    for (const auto& c : cases) {
        TQuenUnit unit;
        unit.SetBuildMonthStart(3);
        // The start-month row uses a 4-month build ending in month 3 + 4 - 1 = 6; the other rows
        // use 10 months, the duration base value.
        unit.SetBuildDurationMonths(c.Field == sen_BuildMonthStart ? 4 : 10);
        unit.SetGrossArea(1000);
        unit.SetBuildRate(100);
        unit.PrepareForSensitivity(c.Field, c.N, c.Amount, c.Type);
        std::vector<std::string> texts;
        for (int i = 0; i < unit.GetNumberOfSensitivityValues(); ++i)
            texts.push_back(unit.GetSensitivityValueAsString(i));
        std::vector<std::string> expected;
        for (const auto& t : c.Texts) {
            // Expected texts attach each field's unit: the currency prefix and " /sq ft" for build
            // cost, " mths", "%", or a leading "Month ".
            switch (c.Field) {
                case sen_BuildCost: expected.push_back(Pound + t + " /sq ft"); break;
                case sen_BuildDuration: expected.push_back(t + " mths"); break;
                case sen_ValuationYield: expected.push_back(t + "%"); break;
                default: expected.push_back("Month " + t); break;
            }
        }
        EXPECT_EQ(texts, expected) << c.Name;
        // The numbers: yields in percent, the rest as they are.
        for (std::size_t i = 0; i < c.Texts.size(); ++i)
            EXPECT_NEAR(unit.GetSensitivityValue(static_cast<int>(i)), std::stod(c.Texts[i]), 1e-9) << c.Name;
    }
}

TEST_F(UnitTest, ChangeAndRestoreFollowTheSetters) {
    TQuenUnit unit;
    NewUnitTiming(unit);
    unit.SetSCurveBuildCosts(true);
    unit.SetGrossArea(1000);
    unit.SetBuildRate(100);

    unit.PrepareForSensitivity(sen_BuildDuration, 1, 2, stype_Amount);  // 8, 10, 12
    unit.ChangeToSensitivityValue(2);
    // Changing to a candidate goes through the duration setter, so the S-curve and the tracked
    // sale start move too: 1 + 12 = 13.
    EXPECT_EQ(unit.BuildDurationMonths(), 12);
    EXPECT_EQ(unit.SCurve().Periods(), 12);
    EXPECT_EQ(unit.SalesStartMonth(), 13);
    // Restore puts back 10 months and, through the same setter, the 10-period curve and sale start
    // 11.
    unit.RestoreOriginalValues();
    EXPECT_EQ(unit.BuildDurationMonths(), 10);
    EXPECT_EQ(unit.SCurve().Periods(), 10);
    EXPECT_EQ(unit.SalesStartMonth(), 11);

    // Slot 1 varies the start month by 1 (0, 1, 2) and slot 2 the build cost by 30% (70, 100,
    // 130), each slot held separately.
    unit.PrepareForSensitivity2Fields(sen_BuildMonthStart, sen_BuildCost, 1, 1, 0.3, stype_Amount,
                                      stype_Percentage);
    unit.ChangeToSensitivityValue(2);  // start month 2
    EXPECT_EQ(unit.BuildMonthStart(), 2);
    // 2 + 10 = 12.
    EXPECT_EQ(unit.SalesStartMonth(), 12);
    unit.ChangeToSensitivityValueField2(0);  // 70
    // The candidate is a rate per sq ft; the total follows as 70 x 1,000.
    EXPECT_DOUBLE_EQ(unit.BuildRate(), 70);
    EXPECT_DOUBLE_EQ(unit.BuildTotal(), 70000);
    EXPECT_DOUBLE_EQ(unit.GetSensitivityValueField2(2), 130);
    unit.RestoreOriginalValuesField2();
    EXPECT_DOUBLE_EQ(unit.BuildTotal(), 100000);
    unit.RestoreOriginalValues();
    EXPECT_EQ(unit.BuildMonthStart(), 1);
    EXPECT_EQ(unit.SalesStartMonth(), 11);

    unit.PrepareForSensitivity(sen_ValuationYield, 1, 0.5, stype_Amount);  // 0.045, 0.05, 0.055
    unit.ChangeToSensitivityValue(0);
    EXPECT_NEAR(unit.ValuationYield(), 0.045, 1e-12);
    unit.RestoreOriginalValues();
    EXPECT_DOUBLE_EQ(unit.ValuationYield(), 0.05);
    // Three candidates make index 3 past the end; the change throws instead of reading outside the
    // list.
    EXPECT_THROW(unit.ChangeToSensitivityValue(3), EQuentivaError);
}

// The unit's whole text in a scheme file: every property line and its sale lines.
TLines UnitLines(const TQuenUnit& unit) {
    // Comparing these lines before and after a run checks every stored property and sale line at
    // once.
    TLines lines;
    unit.AddToFile(lines);
    return lines;
}

// The sample "Office" unit: built from month 1 over 12 months, with its sale start
// entered as month 15 where tracking the build end would give 1 + 12 + 0 = 13.
class OfficeUnitTest : public UnitTest {
protected:
    // CreateTestData fills the manager with sample units, the office being the first.
    void SetUp() override { manager_.CreateTestData(); }
    TQuenUnit& Office() { return manager_.GetUnit(0); }

private:
    // The fixture owns the manager, so each test gets a freshly created office.
    TQuenUnitManager manager_;
};

TEST_F(OfficeUnitTest, VaryingTheBuildTimingInEitherSlotLeavesTheUnitAsItWas) {
    TQuenUnit& office = Office();
    ASSERT_EQ(office.UnitNameDev(), "Office");
    ASSERT_EQ(office.BuildMonthStart(), 1);
    ASSERT_EQ(office.BuildDurationMonths(), 12);
    ASSERT_EQ(office.SalesStartMonth(), 15);
    ASSERT_TRUE(office.SalesStartTracksBuildEnd());
    ASSERT_EQ(office.SalesStartLag(), 0);
    // The baseline text: after each run the office must write out exactly these lines again.
    const TLines before = UnitLines(office);

    struct TCase {
        TQuenSensitivityField Field;
        bool SecondSlot;
        // The candidates, two either side stepped by one month.
        std::vector<int> Values;
    };
    // The office's base values are duration 12 and start month 1; two steps of one month either
    // side give 10 to 14 and -1 to 3.
    const TCase cases[] = {
        {sen_BuildDuration, false, {10, 11, 12, 13, 14}},
        {sen_BuildDuration, true, {10, 11, 12, 13, 14}},
        // Month -1 is offered as month 0.
        {sen_BuildMonthStart, false, {0, 0, 1, 2, 3}},
        {sen_BuildMonthStart, true, {0, 0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Field) + (c.SecondSlot ? " in slot 2" : " in slot 1"));
        // In slot 2 the yield is varied in slot 1 alongside, as a run of one object on two fields does.
        if (c.SecondSlot)
            office.PrepareForSensitivity2Fields(sen_ValuationYield, c.Field, 2, 0.5, 1, stype_Amount, stype_Amount);
        else
            office.PrepareForSensitivity(c.Field, 2, 1, stype_Amount);
        for (int i = 0; i < 5; ++i) {
            if (c.SecondSlot) {
                office.ChangeToSensitivityValueField2(i);
                // In slot 2 the yield index runs the other way, 4 - i, so both slots change at
                // every step while the varied timing field still reads the slot-2 candidate.
                office.ChangeToSensitivityValue(4 - i);
            } else {
                office.ChangeToSensitivityValue(i);
            }
            const int varied = c.Field == sen_BuildDuration ? office.BuildDurationMonths() : office.BuildMonthStart();
            EXPECT_EQ(varied, c.Values[static_cast<std::size_t>(i)]) << i;
            // A candidate moves the tracking sale start: that is what the run measures.
            EXPECT_EQ(office.SalesStartMonth(), office.BuildMonthStart() + office.BuildDurationMonths()) << i;
            EXPECT_EQ(office.SCurve().Periods(), office.BuildDurationMonths()) << i;
        }
        // Restoring must give back the entered sale start of 15, not the 13 that tracking would
        // compute, along with the 12-period curve.
        office.RestoreOriginalValues();
        if (c.SecondSlot) office.RestoreOriginalValuesField2();
        EXPECT_EQ(UnitLines(office), before);
        EXPECT_EQ(office.SCurve().Periods(), 12);
    }
}

TEST_F(OfficeUnitTest, VaryingDurationAndStartTogetherRestoresInEitherOrder) {
    TQuenUnit& office = Office();
    const TLines before = UnitLines(office);
    for (const bool slotOneFirst : {true, false}) {
        SCOPED_TRACE(slotOneFirst ? "slot 1 restored first" : "slot 2 restored first");
        office.PrepareForSensitivity2Fields(sen_BuildDuration, sen_BuildMonthStart, 1, 3, 2, stype_Amount,
                                            stype_Amount);
        // Durations 9, 12, 15; start months 0 (for -1), 1, 3.
        for (int j = 0; j < 3; ++j) {
            // Slot 2 is the outer loop and slot 1 the inner, so every pairing is visited and the
            // tracked sale start is checked for each.
            office.ChangeToSensitivityValueField2(j);
            for (int i = 0; i < 3; ++i) {
                office.ChangeToSensitivityValue(i);
                EXPECT_EQ(office.SalesStartMonth(), office.BuildMonthStart() + office.BuildDurationMonths())
                    << i << " " << j;
            }
        }
        // After the last pair the office has duration 15 and start 3, so the tracked sale start is
        // 3 + 15 = 18.
        EXPECT_EQ(office.BuildDurationMonths(), 15);
        EXPECT_EQ(office.BuildMonthStart(), 3);
        EXPECT_EQ(office.SalesStartMonth(), 18);
        // Either restore order must end at the same lines; the loop's second pass starts from the
        // state the first pass restored.
        if (slotOneFirst) {
            office.RestoreOriginalValues();
            office.RestoreOriginalValuesField2();
        } else {
            office.RestoreOriginalValuesField2();
            office.RestoreOriginalValues();
        }
        EXPECT_EQ(UnitLines(office), before);
    }
}

TEST_F(OfficeUnitTest, EachRunRestoresTheSaleStartItFound) {
    TQuenUnit& office = Office();
    // Each preparation records the sale start as it is at that moment; this first run puts back
    // 15.
    office.PrepareForSensitivity(sen_BuildDuration, 1, 1, stype_Amount);
    office.ChangeToSensitivityValue(0);
    office.RestoreOriginalValues();
    ASSERT_EQ(office.SalesStartMonth(), 15);

    // The user moves the sale start between runs; the next run keeps the new one.
    office.SetSalesStartMonth(20);
    office.PrepareForSensitivity(sen_BuildMonthStart, 1, 1, stype_Amount);
    office.ChangeToSensitivityValue(2);
    // Candidates 0, 1, 2 around start month 1; index 2 gives 2 + 12 = 14.
    EXPECT_EQ(office.SalesStartMonth(), 14);
    office.RestoreOriginalValues();
    EXPECT_EQ(office.BuildMonthStart(), 1);
    // The restore returns the 20 entered after the first run, not the 15 seen when the fixture
    // loaded.
    EXPECT_EQ(office.SalesStartMonth(), 20);

    // A field whose setter leaves the sale start alone restores only itself.
    office.PrepareForSensitivity(sen_BuildCost, 1, 10, stype_Amount);
    office.ChangeToSensitivityValue(0);
    office.SetSalesStartMonth(25);
    office.RestoreOriginalValues();
    EXPECT_DOUBLE_EQ(office.BuildRate(), 125);
    // The sale start entered mid-run is kept, since this restore touches only the rate.
    EXPECT_EQ(office.SalesStartMonth(), 25);

    // A field the unit does not vary leaves slot 1, and the sale start it recorded, as they were.
    office.PrepareForSensitivity(sen_BuildDuration, 1, 1, stype_Amount);
    office.PrepareForSensitivity(sen_LoanRate, 1, 1, stype_Amount);
    office.SetBuildDurationMonths(11);
    // Tracking gives 1 + 11 = 12.
    EXPECT_EQ(office.SalesStartMonth(), 12);
    office.RestoreOriginalValues();
    EXPECT_EQ(office.BuildDurationMonths(), 12);
    // Restore reverts the duration to 12 and the sale start to the 25 recorded by the duration
    // preparation.
    EXPECT_EQ(office.SalesStartMonth(), 25);
}

TEST_F(UnitTest, SlotOneUntouchedWhenFirstFieldIsNone) {
    TQuenUnit unit;
    unit.SetGrossArea(10);
    unit.SetBuildRate(100);
    // Slot 1 records the rate 100 and candidates 90, 100, 110.
    unit.PrepareForSensitivity(sen_BuildCost, 1, 10, stype_Amount);
    unit.SetBuildRate(500);
    // With sen_NO_FIELD first, slot 1 keeps its earlier preparation and only slot 2 is built: 10%
    // steps of the current 500, from 400 to 600.
    unit.PrepareForSensitivity2Fields(sen_NO_FIELD, sen_BuildCost, 2, 99, 0.1, stype_Amount, stype_Percentage);
    ASSERT_EQ(unit.GetNumberOfSensitivityValues(), 3);
    EXPECT_EQ(unit.GetSensitivityValueAsString(0), Pound + "90 /sq ft");
    EXPECT_EQ(unit.GetSensitivityValueAsStringField2(0), Pound + "400 /sq ft");
    unit.RestoreOriginalValues();
    // Slot 1's restore writes back the 100 it recorded, overriding the 500 set since.
    EXPECT_DOUBLE_EQ(unit.BuildRate(), 100);
}

TEST_F(UnitTest, FieldNotHeldAndValuesBeyondTheList) {
    TQuenUnit unit;
    unit.SetGrossArea(10);
    unit.SetBuildRate(100);
    unit.PrepareForSensitivity2Fields(sen_BuildCost, sen_ValuationYield, 1, 10, 1, stype_Amount, stype_Amount);
    // Preparing a field the unit does not vary empties slot 1's candidates but leaves its field as
    // sen_BuildCost.
    unit.PrepareForSensitivity(sen_LoanRate, 1, 10, stype_Amount);
    EXPECT_EQ(unit.GetNumberOfSensitivityValues(), 0);
    EXPECT_EQ(unit.SensitivityFieldName(), sen_BuildCost);
    EXPECT_EQ(unit.GetSensitivityValueAsString(0), "");
    // Reads past the list, even an empty one, give "" and 0 instead of throwing.
    EXPECT_EQ(unit.GetSensitivityValue(0), 0);
    // Slot 2 is unaffected; beyond its list: empty and 0.
    EXPECT_EQ(unit.GetNumberOfSensitivityValuesField2(), 3);
    // Slot 2 holds yields of 4%, 5% and 6%, one point either side.
    EXPECT_EQ(unit.GetSensitivityValueAsStringField2(1), "5%");
    EXPECT_EQ(unit.GetSensitivityValueAsStringField2(3), "");
    EXPECT_EQ(unit.GetSensitivityValueField2(-1), 0);
    // With 2, the three candidates drop to two, and the lowest, 4%, is the one removed.
    unit.RemoveSensitivityValues2Low(2);
    ASSERT_EQ(unit.GetNumberOfSensitivityValuesField2(), 2);
    EXPECT_EQ(unit.GetSensitivityValueAsStringField2(0), "5%");
    // A count above the list size leaves the list as it is.
    unit.RemoveSensitivityValues2Low(7);
    EXPECT_EQ(unit.GetNumberOfSensitivityValuesField2(), 2);
}

TEST_F(UnitTest, ErrorTextsOfRefusedValuesAndCandidates) {
    using ::testing::StrEq;
    using ::testing::ThrowsMessage;
    // Messages give the property name, the rejected value and then the accepted range.
    const std::string monthRange = " is not a valid value: from -100000 to 100000";
    const std::string durationRange = " is not a valid value: from -100000 to 9999";
    TQuenUnit unit;
    NewUnitTiming(unit);
    EXPECT_THAT([&] { unit.SetSalesStartMonth(100001); },
                ThrowsMessage<EQuentivaError>(StrEq("SalesStartMonth 100001" + monthRange)));
    EXPECT_THAT([&] { unit.SetBuildDurationMonths(10000); },
                ThrowsMessage<EQuentivaError>(StrEq("BuildDurationMonths 10000" + durationRange)));
    // Tracking would start the sale in month 100005.
    EXPECT_THAT([&] { unit.SetBuildMonthStart(99995); },
                ThrowsMessage<EQuentivaError>(StrEq("SalesStartMonth 100005" + monthRange)));

    // Before any preparation there is no candidate to change to.
    EXPECT_THAT([&] { unit.ChangeToSensitivityValue(0); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity value index 0 is out of range")));
    EXPECT_THAT([&] { unit.ChangeToSensitivityValueField2(0); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity value index 0 is out of range")));
    // With nothing prepared, both restores change nothing and the duration is still 10.
    unit.RestoreOriginalValues();
    unit.RestoreOriginalValuesField2();
    EXPECT_EQ(unit.BuildDurationMonths(), 10);

    // Durations far beyond an int, and beyond the S-curve, are refused when applied.
    // The run starts clipped at 0 and carries on from there: 0, 5000000000, 10000000000.
    unit.PrepareForSensitivity(sen_BuildDuration, 1, 5e9, stype_Amount);
    EXPECT_THAT([&] { unit.ChangeToSensitivityValue(1); },
                ThrowsMessage<EQuentivaError>(StrEq("BuildDurationMonths 5000000000" + durationRange)));
    // A step of 20,000 from 10 clips to 0, giving candidates 0, 20,000 and 40,000; index 1 is
    // refused and the duration stays 10.
    unit.PrepareForSensitivity2Fields(sen_NO_FIELD, sen_BuildDuration, 1, 0, 20000, stype_Amount, stype_Amount);
    EXPECT_THAT([&] { unit.ChangeToSensitivityValueField2(1); },
                ThrowsMessage<EQuentivaError>(StrEq("BuildDurationMonths 20000" + durationRange)));
    EXPECT_EQ(unit.BuildDurationMonths(), 10);
    // The either-side count must be 0 to 1,000,000, and it is checked at preparation, before any
    // candidate is built.
    EXPECT_THAT([&] { unit.PrepareForSensitivity(sen_BuildMonthStart, 1000001, 1, stype_Amount); },
                ThrowsMessage<EQuentivaError>(
                    StrEq("Sensitivity values either side 1000001 is not a valid value: from 0 to 1000000")));

    // Candidates are text in the number format of their preparation.
    const TFormatSettings comma = CommaFormatSettings();
    // Candidates and the recorded original are stored as text in the comma format: 100.5 - 10
    // becomes 90,5.
    SetCurrentFormatSettings(comma);
    unit.SetGrossArea(10);
    unit.SetBuildRate(100.5);
    unit.PrepareForSensitivity(sen_BuildCost, 1, 10, stype_Amount);
    SetCurrentFormatSettings(UKFormatSettings());
    // Under UK settings the stored text still shows unchanged but no longer parses, so its number
    // reads as 0 and both change and restore throw.
    EXPECT_EQ(unit.GetSensitivityValueAsString(0), Pound + "90,5 /sq ft");
    EXPECT_EQ(unit.GetSensitivityValue(0), 0);
    EXPECT_THAT([&] { unit.ChangeToSensitivityValue(0); },
                ThrowsMessage<EQuentivaError>(StrEq("\"90,5\" is not a valid sensitivity value")));
    EXPECT_THAT([&] { unit.RestoreOriginalValues(); },
                ThrowsMessage<EQuentivaError>(StrEq("\"100,5\" is not a valid sensitivity value")));
    // Neither failed call touched the rate.
    EXPECT_DOUBLE_EQ(unit.BuildRate(), 100.5);
}

TEST_F(UnitTest, OriginalValueTextsAndZeroCaptions) {
    TQuenUnit unit;
    unit.SetUnitNameDev("Block A");
    unit.SetBuildMonthStart(3);
    unit.SetBuildDurationMonths(10);
    unit.SetGrossArea(10);
    unit.SetBuildRate(112.5);
    unit.SetValuationYield(0.0575);
    struct TText {
        TQuenSensitivityField Field;
        std::string Text;
    };
    // Original texts carry each field's unit; the rate keeps its one decimal and the yield shows
    // as 5.75. Fields the unit does not offer give an empty text.
    const TText texts[] = {
        {sen_BuildDuration, "10 mths"},  {sen_BuildCost, Pound + "112.5 /sq ft"}, {sen_ValuationYield, "5.75%"},
        {sen_BuildMonthStart, "Month 3"}, {sen_All_Units_BuildCost, ""},          {sen_ERVpsf, ""},
    };
    for (const auto& t : texts) EXPECT_EQ(unit.GetOriginalValueForFieldAsString(t.Field), t.Text) << t.Field;

    // Returns "" while the value is nonzero; for a field the unit does not hold, such as LoanRate
    // or ERVpsf, it returns the unit's caption.
    for (auto field : {sen_BuildDuration, sen_BuildCost, sen_All_Units_BuildCost, sen_ValuationYield,
                       sen_BuildMonthStart})
        EXPECT_EQ(unit.IsOriginalValueForFieldZero(field), "") << field;
    EXPECT_EQ(unit.IsOriginalValueForFieldZero(sen_LoanRate), "Unit: Block A");
    EXPECT_EQ(unit.IsOriginalValueForFieldZero(sen_ERVpsf), "Unit: Block A");

    struct TZero {
        TQuenSensitivityField Field;
        std::function<void(TQuenUnit&)> MakeZero;
    };
    const TZero zeros[] = {
        {sen_BuildDuration, [](TQuenUnit& u) { u.SetBuildDurationMonths(0); }},
        {sen_BuildCost, [](TQuenUnit& u) { u.SetBuildRate(0); }},
        {sen_All_Units_BuildCost, [](TQuenUnit& u) { u.SetBuildRate(0); }},
        {sen_ValuationYield, [](TQuenUnit& u) { u.SetValuationYield(0); }},
        {sen_BuildMonthStart, [](TQuenUnit& u) { u.SetBuildMonthStart(0); }},
    };
    // Each row zeroes one field on a fresh unit; the returned caption names the unit whose
    // original value is zero.
    for (const auto& z : zeros) {
        TQuenUnit zeroed;
        zeroed.SetUnitNameDev("Block B");
        zeroed.SetBuildMonthStart(3);
        zeroed.SetBuildDurationMonths(10);
        zeroed.SetGrossArea(10);
        zeroed.SetBuildRate(112.5);
        z.MakeZero(zeroed);
        EXPECT_EQ(zeroed.IsOriginalValueForFieldZero(z.Field), "Unit: Block B") << z.Field;
    }
}

// ---- Storage ----

TEST_F(UnitTest, PropertyTableOrder) {
    // The table fixes the order of the property lines written to the file: its first entry follows
    // the header, and the sale manager comes after all 31.
    const std::vector<std::string> expected = {
        "BuildDurationMonths", "BuildMonthStart", "BuildRate", "BuildTotal", "DimensionsMetric",
        "SalesDurationMonth", "SalesStartMonth", "SalesStartTracksBuildEnd", "SalesStartLag", "GrossArea",
        "NetArea", "UseGrossToNetRatio", "GrossToNetRatio", "UnitNameDev", "UnitType", "LetPriorToSale",
        "RepayLoansFromPreSaleRent", "ValuationYield", "ValuationBasis", "PurchasersCostsForValuation",
        "RentFreePeriod", "PresalesRent", "SCurveBuildCosts", "CapitalisedValuation", "RentFreeUsesPV",
        "InflationRate", "InflationFields", "SalesAdvancedView", "IsLeasehold", "GroundRentAmount",
        "HeadLeaseYearsRemaining"};
    std::vector<std::string> names;
    for (const auto& p : TQuenUnit::PublishedProperties()) names.emplace_back(p.Name);
    EXPECT_EQ(names, expected);
}

// Gives every published property a value unlike the default, which the round trip checks one by
// one.
void FillEveryProperty(TQuenUnit& unit) {
    // Tracking goes off first so the later build setters leave the hand-entered sale start of 22
    // alone.
    unit.SetSalesStartTracksBuildEnd(false);
    unit.SetBuildDurationMonths(14);
    unit.SetBuildMonthStart(4);
    unit.SetGrossArea(12500.5);
    unit.SetBuildRate(97.25);
    unit.SetBuildTotal(1300052);  // a rate of 104, exact in 15 digits
    unit.SetDimensionsMetric(true);
    unit.SetSalesDurationMonth(3);
    unit.SetSalesStartMonth(22);
    unit.SetSalesStartLag(2);
    // The ratio goes off before SetNetArea, so 10,001.25 is stored as given and the 0.7 ratio set
    // afterwards derives nothing.
    unit.SetUseGrossToNetRatio(false);
    unit.SetNetArea(10001.25);
    unit.SetGrossToNetRatio(0.7);
    unit.SetUnitNameDev("Retail & Leisure");
    unit.SetUnitType("Retail");
    unit.SetLetPriorToSale(true);
    unit.SetRepayLoansFromPreSaleRent(false);
    unit.SetValuationYield(0.0675);
    unit.SetValuationBasis(dtQuarterlyInAdvance);
    unit.SetPurchasersCostsForValuation(0.068);
    unit.SetRentFreePeriod(9);
    unit.SetPresalesRent(4500);
    unit.SetSCurveBuildCosts(true);
    unit.SetCapitalisedValuation(false);
    unit.SetRentFreeUsesPV(true);
    unit.SetInflationRate(0.025);
    unit.SetInflationFields({qniBuildCosts, qniNonCapitalisedSales});
    unit.SetSalesAdvancedView(true);
    unit.SetIsLeasehold(true);
    unit.SetGroundRentAmount(3250.5);
    unit.SetHeadLeaseYearsRemaining(125);
    auto& sales = unit.UnitSalesManager();
    sales.GetUnitSale(0).SetDescription("Shop 1");
    sales.GetUnitSale(0).SetUnitCount(3);
    // A second line with area 250.5 and a value per unit, so both sale lines carry non-default
    // data.
    sales.AddUnitSale(250.5).SetValuePerUnit(180000);
    sales.SetYPMethod("Single rate");
}

TEST_F(UnitTest, RoundTripOfEveryProperty) {
    TQuenUnit unit;
    FillEveryProperty(unit);
    TLines lines;
    unit.AddToFile(lines);
    // One header plus 31 property lines puts the sale manager header at index 32, with the sale
    // lines and the closing marker after it.
    ASSERT_GE(lines.size(), 33u);
    EXPECT_EQ(lines[0], "[*UNIT]");
    EXPECT_EQ(lines[1], "BuildDurationMonths=14");
    // The name is written as entered, ampersand included.
    EXPECT_EQ(lines[14], "UnitNameDev=Retail & Leisure");
    EXPECT_EQ(lines[19], "ValuationBasis=dtQuarterlyInAdvance");
    // Inflation kinds are written comma-separated in the order they were set.
    EXPECT_EQ(lines[27], "InflationFields=qniBuildCosts,qniNonCapitalisedSales");
    EXPECT_EQ(lines[32], "[*UNITSALES_MANAGER]");
    EXPECT_EQ(lines.back(), "[*UNIT_END]");

    TQuenUnit fresh;
    const TQuenUnit defaults;
    // The written lines are grouped into sections by their bracketed headers and read into a
    // default unit.
    fresh.PopulateFromFile(SplitIntoSections(lines));
    for (const auto& p : TQuenUnit::PublishedProperties()) {
        // Guards the test itself: a property left at its default would round-trip trivially and
        // prove nothing.
        EXPECT_NE(p.Get(unit), p.Get(defaults)) << p.Name << " was not given a distinct value";
        EXPECT_EQ(p.Get(fresh), p.Get(unit)) << p.Name;
    }
    const auto& sales = fresh.UnitSalesManager();
    EXPECT_EQ(sales.YPMethod(), "Single rate");
    ASSERT_EQ(sales.NumberOfSales(), 2);
    for (int i = 0; i < 2; ++i)
        for (const auto& p : TQuenUnitSale::PublishedProperties())
            EXPECT_EQ(p.Get(sales.GetUnitSale(i)), p.Get(unit.UnitSalesManager().GetUnitSale(i))) << p.Name;
    // The derived parts follow the properties read.
    EXPECT_EQ(fresh.SCurve().Periods(), 14);
    EXPECT_TRUE(fresh.SCurve().SCurveEnabled());
}

TEST_F(UnitTest, LegacyUnitNameLineIsReadAsUnitNameDev) {
    // Three spellings of the old key show that the match ignores case.
    for (const char* line : {"UnitName=Old Office", "unitname=Old Office", "UNITNAME=Old Office"}) {
        // The value is split at the first '=' only, so "Mixed=Use" keeps its second sign. The
        // empty sales manager section leaves no lines, replacing the default one.
        const TSectionList sections = {
            {"[*UNIT]", {"GrossArea=100", line, "UnitType=Mixed=Use"}},
            {"[*UNITSALES_MANAGER]", {}},
            {"[*UNITSALES_MANAGER_END]", {}},
        };
        TQuenUnit unit;
        unit.PopulateFromFile(sections);
        EXPECT_EQ(unit.UnitNameDev(), "Old Office") << line;
        EXPECT_EQ(unit.UnitType(), "Mixed=Use");
        EXPECT_DOUBLE_EQ(unit.GrossArea(), 100);
        EXPECT_EQ(unit.UnitSalesManager().NumberOfSales(), 0);
    }
}

TEST_F(UnitTest, LoadingSuppressesRatioUpdatesButNotTheGrossArea) {
    const TSectionList sections = {
        {"[*UNIT]", {"GrossArea=1000", "UseGrossToNetRatio=True", "GrossToNetRatio=0.5"}},
        {"[*UNITSALES_MANAGER]", {}},
        {"[*UNITSALE]", {"SquareArea=321"}},
    };
    TQuenUnit unit;
    unit.PopulateFromFile(sections);
    // The gross area derived 850 with the ratio in force when it was read; the later
    // ratio line does not derive again while loading.
    EXPECT_DOUBLE_EQ(unit.NetArea(), 850);
    EXPECT_DOUBLE_EQ(unit.GrossToNetRatio(), 0.5);
    ASSERT_EQ(unit.UnitSalesManager().NumberOfSales(), 1);
    // The sale line keeps the 321 from its own section rather than the derived 850.
    EXPECT_DOUBLE_EQ(unit.UnitSalesManager().GetUnitSale(0).SquareArea(), 321);
    // Once loaded, the ratio derives again.
    unit.SetGrossToNetRatio(0.5);
    EXPECT_DOUBLE_EQ(unit.NetArea(), 500);
}

TEST_F(UnitTest, LoadingSkipsRefusedAndUnknownLines) {
    const TSectionList sections = {
        {"[*UNIT]",
         {"BuildDurationMonths=10000", "BuildMonthStart=5", "Unknown=1", "no equals sign", "RentFreePeriod=abc",
          "HeadLeaseYearsRemaining=100001", "ValuationBasis=dtWeekly", "SalesDurationMonth=4"}},
        {"[*UNITSALES_MANAGER]", {}},
    };
    TQuenUnit unit;
    // Loading throws nothing here: each refused, unknown, malformed or unparsable line is skipped,
    // and reading carries on to the lines after it.
    unit.PopulateFromFile(sections);
    // 10,000 is past the 9,999 limit, so the default 6 stays.
    EXPECT_EQ(unit.BuildDurationMonths(), 6);
    EXPECT_EQ(unit.BuildMonthStart(), 5);
    EXPECT_EQ(unit.RentFreePeriod(), 0);
    EXPECT_EQ(unit.HeadLeaseYearsRemaining(), 0);
    EXPECT_EQ(unit.ValuationBasis(), dtAnnuallyInArrears);
    EXPECT_EQ(unit.SalesDurationMonth(), 4);
}

TEST_F(UnitTest, LoadingWithoutItsSectionsIsAnError) {
    // A unit section and a sale line with no [*UNITSALES_MANAGER] header between them.
    const TSectionList noSalesManager = {{"[*UNIT]", {"UnitNameDev=Half"}}, {"[*UNITSALE]", {}}, {"[*UNIT_END]", {}}};
    TQuenUnit unit;
    try {
        unit.PopulateFromFile(noSalesManager);
        ADD_FAILURE() << "no error";
    } catch (const EQuentivaError& e) {
        EXPECT_NE(std::string(e.what()).find("[*UNITSALES_MANAGER]"), std::string::npos) << e.what();
    }
    EXPECT_EQ(unit.UnitNameDev(), "Half");  // what was read before the error stays

    const TSectionList noUnit = {{"[*UNITSALES_MANAGER]", {}}};
    TQuenUnit other;
    // With no [*UNIT] section at all, loading also throws.
    EXPECT_THROW(other.PopulateFromFile(noUnit), EQuentivaError);
}

}  // namespace
}  // namespace quentiva
