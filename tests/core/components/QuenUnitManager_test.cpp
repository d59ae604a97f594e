/*
 * Exercises the unit manager through its public calls: adding and deleting units with index
 * checks, the capitalised and non-capitalised views over the same list, totals and month spans,
 * settings pushed down into units, sensitivity runs that step build costs or sale values across
 * units, and writing and reading the section format. Most tests build a manager, fill it directly
 * or through CreateTestData, change it through the manager or a view, and then read the results
 * back from the units. Expected figures are either worked by hand or built from the annuity
 * helper. The format scope keeps number and percentage texts fixed while each test runs.
 */
#include "components/QuenUnitManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"
#include "scheme/QuenScheme.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeGenerator.h"

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

// Present value of 1 a year in arrears, from the annuity formula.
double AnnuityFactor(double i, double n) { return (1 - std::pow(1 + i, -n)) / i; }

// Every test gets a fresh fixture, so the format scope is set up before each test and undone after
// it. The helpers are static and take the base manager type, so a view could be passed as well as
// the manager.
class UnitManagerTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after

    // A unit whose one line lets (or sells) `area` at `rate`.
    static TQuenUnit& AddLetUnit(TQuenUnitManagerBase& manager, const std::string& name, bool capitalised,
                                 double area, double rate) {
        // The unit comes back by reference. Tests keep these references and read them after later
        // additions, so they rely on a unit staying at the same address while the list grows.
        TQuenUnit& unit = manager.AddEmptyUnit(name);
        unit.SetCapitalisedValuation(capitalised);
        // Turning the ratio off before setting the areas keeps net equal to gross. Build cost then
        // uses `area` as gross area and the sale line uses it as net area.
        unit.SetUseGrossToNetRatio(false);
        unit.SetGrossArea(area);
        unit.SetNetArea(area);
        unit.UnitSalesManager().GetUnitSale(0).SetRate(rate);
        return unit;
    }

    // Collects the captions of slot one, or of slot two when `slot2` is set. A whole run such as
    // -20% to 20% can then be compared in one check.
    static std::vector<std::string> ValueTexts(const IQuenSensitivity& item, bool slot2 = false) {
        std::vector<std::string> texts;
        const int count = slot2 ? item.GetNumberOfSensitivityValuesField2() : item.GetNumberOfSensitivityValues();
        for (int i = 0; i < count; ++i)
            texts.push_back(slot2 ? item.GetSensitivityValueAsStringField2(i) : item.GetSensitivityValueAsString(i));
        return texts;
    }
};

// ---- List operations ----

TEST_F(UnitManagerTest, EmptyManager) {
    // With no units every total is zero, the month count is zero and the display name counts zero
    // units.
    TQuenUnitManager manager;
    EXPECT_EQ(manager.NumberOfUnits(), 0);
    EXPECT_EQ(manager.GetTotalNumberOfMonths(), 0);
    EXPECT_EQ(manager.DisplayName(), "Units x 0");
    EXPECT_EQ(manager.GetTotalBuildCosts(), 0);
    EXPECT_EQ(manager.GetTotalGrossArea(), 0);
    EXPECT_EQ(manager.GetTotalNetArea(), 0);
    EXPECT_EQ(manager.GetTotalGrossValue(), 0);
    EXPECT_EQ(manager.GetTotalNetValue(), 0);
    EXPECT_EQ(manager.GetTotalRentReceived(), 0);
    EXPECT_EQ(manager.GetTotalGroundRent(), 0);
    EXPECT_FALSE(manager.AreSomeUnitsLetPriorToSale());
}

// The defaults chain together. The build runs from month 1 for 10 months and ends in month 10. The
// sale tracks the build end with lag 0, starting in 11 and lasting one month. The manager's month
// count is therefore 11, while the unit's own count until its end is 12.
TEST_F(UnitManagerTest, NewUnitDefaults) {
    TQuenUnitManager manager;
    TQuenUnit& unit = manager.AddEmptyUnit("New Unit");
    EXPECT_EQ(unit.UnitNameDev(), "New Unit");
    EXPECT_EQ(unit.BuildDurationMonths(), 10);
    EXPECT_EQ(unit.BuildMonthStart(), 1);
    EXPECT_EQ(unit.SalesDurationMonth(), 1);
    EXPECT_EQ(unit.SalesStartMonth(), 11);
    EXPECT_TRUE(unit.SCurveBuildCosts());
    EXPECT_TRUE(unit.SalesStartTracksBuildEnd());
    EXPECT_EQ(unit.SalesStartLag(), 0);
    EXPECT_TRUE(unit.CapitalisedValuation());
    EXPECT_EQ(unit.BuildMonthEnd(), 10);
    EXPECT_EQ(unit.SaleMonthEnd(), 11);
    EXPECT_EQ(unit.GetTotalMonthsUntilEnd(), 12);
    ASSERT_EQ(unit.SCurve().Periods(), 10);
    EXPECT_TRUE(unit.SCurve().SCurveEnabled());
    EXPECT_GT(unit.SCurve().GetValue(9), 0);
    EXPECT_EQ(manager.GetTotalNumberOfMonths(), 11);
    EXPECT_EQ(manager.DisplayName(), "Units x 1");
    // Without a name argument the new unit gets an empty name rather than a generated one.
    EXPECT_EQ(manager.AddEmptyUnit().UnitNameDev(), "");
}

TEST_F(UnitManagerTest, AddDeleteClearAndIndexes) {
    TQuenUnitManager manager;
    manager.AddEmptyUnit("A");
    TQuenUnit& b = manager.AddEmptyUnit("B");
    // AddUnit takes ownership of a ready-made unit and returns a reference to that same object, as
    // the address check shows.
    auto pasted = std::make_unique<TQuenUnit>();
    pasted->SetUnitNameDev("Pasted");
    const TQuenUnit* pastedAddress = pasted.get();
    EXPECT_EQ(&manager.AddUnit(std::move(pasted)), pastedAddress);
    ASSERT_EQ(manager.NumberOfUnits(), 3);
    EXPECT_EQ(manager.GetUnit(2).UnitNameDev(), "Pasted");

    // Deleting by pointer shifts the later units down, so Pasted moves from index 2 to index 1.
    manager.DeleteUnit(&b);
    ASSERT_EQ(manager.NumberOfUnits(), 2);
    EXPECT_EQ(manager.GetUnit(1).UnitNameDev(), "Pasted");
    TQuenUnit stranger;
    manager.DeleteUnit(&stranger);  // not in the list: nothing happens
    EXPECT_EQ(manager.NumberOfUnits(), 2);
    // Deleting by index uses the positions left after the earlier delete.
    manager.DeleteUnit(0);
    ASSERT_EQ(manager.NumberOfUnits(), 1);
    EXPECT_EQ(manager.GetUnit(0).UnitNameDev(), "Pasted");
    // With one unit left, -1, 1 and 9 are all out of range. Reading and deleting both throw the
    // same message, naming the bad index.
    for (int bad : {-1, 1, 9}) {
        EXPECT_THAT([&] { (void)manager.GetUnit(bad); },
                    ::testing::ThrowsMessage<EQuentivaError>(
                        ::testing::StrEq("Unit index " + std::to_string(bad) + " is out of range")));
        EXPECT_THAT([&] { manager.DeleteUnit(bad); },
                    ::testing::ThrowsMessage<EQuentivaError>(
                        ::testing::StrEq("Unit index " + std::to_string(bad) + " is out of range")));
    }
    // A null unit is refused with an error instead of being stored.
    EXPECT_THROW(manager.AddUnit(nullptr), EQuentivaError);
    manager.ClearAllUnits();
    EXPECT_EQ(manager.NumberOfUnits(), 0);
}

TEST_F(UnitManagerTest, ViewsShareTheManagersList) {
    TQuenUnitManager manager;
    manager.AddEmptyUnit("A");
    // Both views count the one unit even though it is capitalised by default, so they show the
    // shared list unfiltered. Adding through a view adds to the manager, and clearing the manager
    // empties the views.
    EXPECT_EQ(manager.UnitManagerCap().NumberOfUnits(), 1);
    EXPECT_EQ(manager.UnitManagerNonCap().NumberOfUnits(), 1);
    manager.UnitManagerCap().AddEmptyUnit("B");
    EXPECT_EQ(manager.NumberOfUnits(), 2);
    EXPECT_EQ(&manager.UnitManagerNonCap().GetUnit(1), &manager.GetUnit(1));
    manager.ClearAllUnits();
    EXPECT_EQ(manager.UnitManagerCap().NumberOfUnits(), 0);
}

// ---- Test data and totals ----

TEST_F(UnitManagerTest, TestDataAreasTotalsAndRents) {
    TQuenUnitManager manager;
    manager.CreateTestData();
    ASSERT_EQ(manager.NumberOfUnits(), 2);
    struct TExpected {
        const char* Name;
        const char* Type;
        double Gross;
        double Net;
        double BuildTotal;
        double Rent;
        int SalesStart;
        std::int64_t BuildEnd;
    };
    // Build total is the build rate times gross area, and rent is the yearly total of the sale
    // lines. The office's sale start of 15 is held apart from its build end of 12.
    const TExpected expected[] = {
        {"Office", "Commercial", 30000, 24000, 3750000, 1200000, 15, 12},
        {"House & Flats", "Residential", 10000, 7500, 850000, 225000, 20, 18},
    };
    for (int i = 0; i < 2; ++i) {
        const auto& e = expected[i];
        const TQuenUnit& unit = manager.GetUnit(i);
        EXPECT_EQ(unit.UnitNameDev(), e.Name);
        EXPECT_EQ(unit.UnitType(), e.Type);
        EXPECT_FALSE(unit.DimensionsMetric());
        EXPECT_DOUBLE_EQ(unit.GrossArea(), e.Gross);
        EXPECT_DOUBLE_EQ(unit.NetArea(), e.Net);
        EXPECT_DOUBLE_EQ(unit.UnitSalesManager().GetUnitSale(0).SquareArea(), e.Net);
        EXPECT_DOUBLE_EQ(unit.BuildTotal(), e.BuildTotal);
        EXPECT_DOUBLE_EQ(unit.UnitSalesManager().TotalERV(), e.Rent);
        EXPECT_EQ(unit.SalesStartMonth(), e.SalesStart);
        EXPECT_EQ(unit.SalesDurationMonth(), 1);
        EXPECT_EQ(unit.BuildMonthEnd(), e.BuildEnd);
        EXPECT_TRUE(unit.CapitalisedValuation());
        EXPECT_TRUE(unit.SalesStartTracksBuildEnd());
    }
    // 4,600,000 is 3,750,000 plus 850,000. The areas add the same way: 30,000 + 10,000 gross and
    // 24,000 + 7,500 net.
    EXPECT_DOUBLE_EQ(manager.GetTotalBuildCosts(), 4600000);
    EXPECT_DOUBLE_EQ(manager.GetTotalGrossArea(), 40000);
    EXPECT_DOUBLE_EQ(manager.GetTotalNetArea(), 31500);
    // Both test units are capitalised, so each rent goes through the same annuity factor. The net
    // value is expected to be that gross divided by 1.058.
    const double gross = 1200000 * AnnuityFactor(0.05, 999) + 225000 * AnnuityFactor(0.05, 999);
    EXPECT_NEAR(manager.GetTotalGrossValue(), gross, 0.005);
    EXPECT_NEAR(manager.GetTotalNetValue(), gross / 1.058, 0.005);
    // Rent received is zero here. The next test shows it coming only from a unit let before its
    // sale.
    EXPECT_EQ(manager.GetTotalRentReceived(), 0);
    // The second unit sells in month 20: the cashflow runs to month 20.
    EXPECT_EQ(manager.GetTotalNumberOfMonths(), 20);
    // The explicit sale start holds only until the build timing next changes.
    manager.GetUnit(0).SetBuildDurationMonths(12);
    // Changing the build duration recomputes the tracked sale start from the build end, replacing
    // the stored 15 with 13.
    EXPECT_EQ(manager.GetUnit(0).SalesStartMonth(), 13);
}

TEST_F(UnitManagerTest, TotalsAddEveryUnitAndGroundRentOnlyCapitalisedOnes) {
    TQuenUnitManager manager;
    // Build costs are 1,000 x 50 plus 500 x 80. The gross value puts A's 100,000 rent through the
    // annuity factor but takes B's 100,000 (500 x 200) as it is, since B is not capitalised.
    TQuenUnit& a = AddLetUnit(manager, "A", true, 1000, 100);
    TQuenUnit& b = AddLetUnit(manager, "B", false, 500, 200);
    a.SetBuildRate(50);
    b.SetBuildRate(80);
    a.SetGroundRentAmount(1500);
    b.SetGroundRentAmount(900);  // a sale unit's share never counts
    b.SetLetPriorToSale(true);
    b.SetSalesStartMonth(14);  // let months 11 to 13 at 100,000 / 12
    EXPECT_DOUBLE_EQ(manager.GetTotalBuildCosts(), 50000 + 40000);
    EXPECT_DOUBLE_EQ(manager.GetTotalGrossArea(), 1500);
    EXPECT_DOUBLE_EQ(manager.GetTotalNetArea(), 1500);
    EXPECT_DOUBLE_EQ(manager.GetTotalGroundRent(), 1500);
    EXPECT_NEAR(manager.GetTotalGrossValue(), 100000 * AnnuityFactor(0.05, 999) + 100000, 0.005);
    EXPECT_NEAR(manager.GetTotalNetValue(), (100000 * AnnuityFactor(0.05, 999) + 100000) / 1.058, 0.005);
    // Only months let before the sale count: 100,000 / 12 x 3 is about 25,000.
    EXPECT_NEAR(manager.GetTotalRentReceived(), 100000.0 / 12 * 3, 1e-9);
    EXPECT_TRUE(manager.AreSomeUnitsLetPriorToSale());
    // B sells in month 14 for one month and ends later than A's month 11, so the cashflow runs to
    // 14.
    EXPECT_EQ(manager.GetTotalNumberOfMonths(), 14);
}

// The one-pass readings stand in for the separate totals and months in the reports:
// they must give the same doubles, bit for bit (the sums' order shows in the last digits).
TEST_F(UnitManagerTest, OnePassTotalsAndMonthsEqualTheSeparateReadings) {
    // Exact comparison of doubles is deliberate here. The one-pass sums must add in the same order
    // as the separate readings, and the empty manager covers the no-units path.
    auto generated = GenerateScheme({120, 60});
    TQuenUnitManager empty;
    const TQuenUnitManagerBase* managers[] = {&generated->UnitManager(), &empty};
    for (const TQuenUnitManagerBase* manager : managers) {
        const TUnitTotals totals = manager->GetTotals();
        EXPECT_EQ(totals.GrossValue, manager->GetTotalGrossValue());
        EXPECT_EQ(totals.NetValue, manager->GetTotalNetValue());
        EXPECT_EQ(totals.GrossArea, manager->GetTotalGrossArea());
        EXPECT_EQ(totals.NetArea, manager->GetTotalNetArea());
        const TUnitMonths months = manager->GetUnitMonths();
        EXPECT_EQ(months.Total, manager->GetTotalNumberOfMonths());
    }
    // The extremes against the scheme's own month arithmetic, with the earliest and
    // latest months on units in the middle of the list.
    TQuenUnitManager& units = generated->UnitManager();
    units.GetUnit(50).SetBuildMonthStart(-3);
    units.GetUnit(70).SetSalesStartTracksBuildEnd(false);
    // With tracking off the stored start of 75 stays put. That sale then ends in month 74 plus its
    // duration, the latest of all units.
    units.GetUnit(70).SetSalesStartMonth(75);
    const TUnitMonths months = units.GetUnitMonths();
    EXPECT_EQ(months.BuildStart, generated->BuildStartMonth());
    EXPECT_EQ(months.BuildEnd, generated->BuildEndMonth());
    EXPECT_EQ(months.SaleStart, generated->SaleStartMonth());
    EXPECT_EQ(months.SaleEnd, generated->SaleEndMonth());
    EXPECT_EQ(months.Total, generated->TotalNumberOfMonths());
    EXPECT_EQ(months.BuildStart, -3);
    EXPECT_EQ(months.Total, 74 + units.GetUnit(70).SalesDurationMonth());
    // With no units the earliest and latest months both come back as -1, not zero.
    const TUnitMonths none = empty.GetUnitMonths();
    EXPECT_EQ(none.BuildStart, -1);
    EXPECT_EQ(none.SaleEnd, -1);
}

// ---- Settings pushed into the units ----

TEST_F(UnitManagerTest, InflationReachesEveryUnit) {
    TQuenUnitManager manager;
    manager.AddEmptyUnit("A");
    manager.AddEmptyUnit("B");
    // The rate and the set of inflated fields are kept on the manager and also copied into each
    // unit already in the list.
    manager.SetInflationRate(0.025);
    manager.SetInflationFields({qniBuildCosts, qniCapitalisedSales});
    EXPECT_DOUBLE_EQ(manager.InflationRate(), 0.025);
    EXPECT_TRUE(manager.InflationFields() == TQuenInflation({qniBuildCosts, qniCapitalisedSales}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(manager.GetUnit(i).InflationRate(), 0.025);
        EXPECT_TRUE(manager.GetUnit(i).InflationFields() == TQuenInflation({qniBuildCosts, qniCapitalisedSales}));
    }
}

TEST_F(UnitManagerTest, CommonSalesDetails) {
    TQuenUnitManager manager;
    manager.AddEmptyUnit("A");
    manager.AddEmptyUnit("B").SetBuildMonthStart(5);
    // The arguments are sale start, duration, lag and tracking flag, as the checks below read them
    // back.
    manager.SetSalesDetails(30, 6, 2, true);
    for (int i = 0; i < 2; ++i) {
        const TQuenUnit& unit = manager.GetUnit(i);
        EXPECT_TRUE(unit.SalesStartTracksBuildEnd());
        EXPECT_EQ(unit.SalesDurationMonth(), 6);
        EXPECT_EQ(unit.SalesStartMonth(), 30);  // stored as given although tracking is on
        EXPECT_EQ(unit.SalesStartLag(), 2);
    }
    // The recompute happens on the unit's own build change. B, built from month 5 for 10 months,
    // ends in 14 and starts selling in 17 after the lag of 2. A keeps its stored 30.
    manager.GetUnit(1).SetBuildDurationMonths(10);
    EXPECT_EQ(manager.GetUnit(1).SalesStartMonth(), 17);  // 5 + 10 + 2
    EXPECT_EQ(manager.GetUnit(0).SalesStartMonth(), 30);

    // A value out of range changes no unit at all.
    EXPECT_THROW(manager.SetSalesDetails(40, 100001, 0, false), EQuentivaError);
    // Each refused call carries one value outside -100000 to 100000: duration 100001, lag -100001,
    // or start 100001. The checks show that unit A still holds all its earlier details afterwards.
    EXPECT_THROW(manager.SetSalesDetails(40, 1, -100001, false), EQuentivaError);
    EXPECT_THROW(manager.SetSalesDetails(100001, 1, 0, false), EQuentivaError);
    EXPECT_TRUE(manager.GetUnit(0).SalesStartTracksBuildEnd());
    EXPECT_EQ(manager.GetUnit(0).SalesStartMonth(), 30);
    EXPECT_EQ(manager.GetUnit(0).SalesDurationMonth(), 6);
}

TEST_F(UnitManagerTest, ErrorTextsOfRefusedDetailsAndRuns) {
    using ::testing::StrEq;
    using ::testing::ThrowsMessage;
    TQuenUnitManager manager;
    manager.AddEmptyUnit("A");
    // The message names the field, the refused value and the allowed range.
    EXPECT_THAT([&] { manager.SetSalesDetails(40, 1, -100001, false); },
                ThrowsMessage<EQuentivaError>(
                    StrEq("SalesStartLag -100001 is not a valid value: from -100000 to 100000")));
    EXPECT_THAT([&] { manager.SetHeadLeaseDetails(true, 5000, gratAmount, 100001); },
                ThrowsMessage<EQuentivaError>(
                    StrEq("HeadLeaseYearsRemaining 100001 is not a valid value: from -100000 to 100000")));
    // The manager's own run of percentages (the units' runs refuse the same length with the same text).
    TQuenUnitManager empty;
    // The count either side is checked against 0 to 1000000 even on a manager with no units.
    EXPECT_THAT([&] { empty.PrepareForSensitivity(sen_All_Units_BuildCost, 1000001, 0.1, stype_Percentage); },
                ThrowsMessage<EQuentivaError>(
                    StrEq("Sensitivity values either side 1000001 is not a valid value: from 0 to 1000000")));
}

TEST_F(UnitManagerTest, HeadLeaseDetails) {
    struct TCase {
        const char* Name;
        double Amount;
        TGroundRentAmountType Type;
        double RentA;  // capitalised, 1,000 sq ft at this rate
        double RentB;  // capitalised, 1,000 sq ft at this rate
        double ShareA;
        double ShareB;
    };
    // A fixed amount is split by each capitalised unit's share of total rent: 150,000 of 200,000
    // gives 7,500 of 10,000. A percentage takes that part of the unit's own rent, 0.1 x 150,000 =
    // 15,000. With all rents zero no unit gets a share, and one zero rent leaves the whole amount
    // to the other unit.
    const TCase cases[] = {
        {"fixed, shared by rent", 10000, gratAmount, 150, 50, 7500, 2500},
        {"percentage of own rent", 0.1, gratPercentage, 150, 50, 15000, 5000},
        {"fixed, all rents zero", 10000, gratAmount, 0, 0, 0, 0},
        {"fixed, one rent zero", 10000, gratAmount, 0, 50, 0, 10000},
        {"percentage, rent zero", 0.1, gratPercentage, 0, 50, 0, 5000},
    };
    for (const auto& c : cases) {
        TQuenUnitManager manager;
        TQuenUnit& a = AddLetUnit(manager, "A", true, 1000, c.RentA);
        TQuenUnit& b = AddLetUnit(manager, "B", true, 1000, c.RentB);
        // The non-capitalised unit gets its own ground rent and term so the test can show the
        // manager passes it over.
        TQuenUnit& sold = AddLetUnit(manager, "C", false, 1000, 400);
        sold.SetGroundRentAmount(777);
        sold.SetHeadLeaseYearsRemaining(12);
        // The arguments are the leasehold flag, amount, amount type and years remaining.
        manager.SetHeadLeaseDetails(true, c.Amount, c.Type, 60);
        EXPECT_NEAR(a.GroundRentAmount(), c.ShareA, 1e-9) << c.Name;
        EXPECT_NEAR(b.GroundRentAmount(), c.ShareB, 1e-9) << c.Name;
        for (const TQuenUnit* unit : {&a, &b}) {
            EXPECT_TRUE(unit->IsLeasehold()) << c.Name;
            EXPECT_EQ(unit->HeadLeaseYearsRemaining(), 60) << c.Name;
        }
        // The sale unit is not touched.
        EXPECT_FALSE(sold.IsLeasehold()) << c.Name;
        EXPECT_DOUBLE_EQ(sold.GroundRentAmount(), 777) << c.Name;
        EXPECT_EQ(sold.HeadLeaseYearsRemaining(), 12) << c.Name;
        // The manager total is the sum of the two capitalised shares; the sale unit's 777 is not
        // counted.
        EXPECT_NEAR(manager.GetTotalGroundRent(), c.ShareA + c.ShareB, 1e-9) << c.Name;
    }
}

TEST_F(UnitManagerTest, SwitchingLeaseholdOffKeepsTheShares) {
    TQuenUnitManager manager;
    TQuenUnit& a = AddLetUnit(manager, "A", true, 1000, 150);
    TQuenUnit& b = AddLetUnit(manager, "B", true, 1000, 50);
    manager.SetHeadLeaseDetails(true, 10000, gratAmount, 80);
    // With the flag off only the leasehold flag changes. The amount, type and term passed are
    // ignored, so the shares of 7,500 and 2,500 and the term of 80 remain.
    manager.SetHeadLeaseDetails(false, 99999, gratPercentage, 5);
    EXPECT_FALSE(a.IsLeasehold());
    EXPECT_FALSE(b.IsLeasehold());
    EXPECT_DOUBLE_EQ(a.GroundRentAmount(), 7500);
    EXPECT_DOUBLE_EQ(b.GroundRentAmount(), 2500);
    EXPECT_EQ(a.HeadLeaseYearsRemaining(), 80);
    EXPECT_DOUBLE_EQ(manager.GetTotalGroundRent(), 10000);
    // Off leasehold the valuation ignores them: freehold value of 150,000.
    EXPECT_NEAR(a.GetGrossValue(), 150000 * AnnuityFactor(0.05, 999), 0.005);

    // A term out of range is refused before any unit changes.
    EXPECT_THROW(manager.SetHeadLeaseDetails(true, 5000, gratAmount, 100001), EQuentivaError);
    // The refused call would have switched leasehold on. The unit is still off with its old share
    // and term, so the range check comes before any change.
    EXPECT_FALSE(a.IsLeasehold());
    EXPECT_DOUBLE_EQ(a.GroundRentAmount(), 7500);
    EXPECT_EQ(a.HeadLeaseYearsRemaining(), 80);
}

TEST_F(UnitManagerTest, CurrencyScalingOfEveryUnit) {
    TQuenUnitManager manager;
    TQuenUnit& a = AddLetUnit(manager, "A", true, 100, 20);
    TQuenUnit& b = AddLetUnit(manager, "B", false, 100, 300);
    a.SetBuildRate(10);
    b.SetBuildRate(30);
    // Every money field is multiplied by 1.5. Build rates 10 and 30 become 15 and 45, giving
    // totals over 100 of 1,500 and 4,500. Sale rates 20 and 300 become 30 and 450.
    manager.ScaleCurrencyFields(1.5);
    EXPECT_DOUBLE_EQ(a.BuildTotal(), 1500);
    EXPECT_DOUBLE_EQ(b.BuildTotal(), 4500);
    EXPECT_DOUBLE_EQ(a.UnitSalesManager().GetUnitSale(0).Rate(), 30);
    EXPECT_DOUBLE_EQ(b.UnitSalesManager().GetUnitSale(0).Rate(), 450);
}

// ---- Sensitivity ----

TEST_F(UnitManagerTest, ObjectListOfTheScheme) {
    TQuenUnitManager manager;
    TQuenUnit& office = manager.AddEmptyUnit("Office");
    office.UnitSalesManager().GetUnitSale(0).SetDescription("Floor 1");
    manager.AddEmptyUnit("Shop");
    TSensitivityObjectList list;
    // The list fills in display order. The three aggregates come first, then each unit indented by
    // two spaces, followed by its sale lines indented by six and captioned with the unit name and
    // line description.
    manager.GetListOfAllObjectsSensitivityEnabled(list);
    const std::vector<std::string> captions = {"All units",
                                               "Capitalised units only",
                                               "Non-Capitalised units only",
                                               "  Office",
                                               "      Office: Unit Sale: Floor 1",
                                               "  Shop",
                                               "      Shop: Unit Sale: Sale"};
    ASSERT_EQ(list.size(), captions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) EXPECT_EQ(list[i].Caption, captions[i]);
    // Each entry points at the object it would vary, so the two views are objects distinct from
    // the manager.
    EXPECT_EQ(list[0].Object, &manager);
    EXPECT_EQ(list[1].Object, &manager.UnitManagerCap());
    EXPECT_EQ(list[2].Object, &manager.UnitManagerNonCap());
    EXPECT_EQ(list[3].Object, &office);
    EXPECT_EQ(list[4].Object, &office.UnitSalesManager().GetUnitSale(0));
    EXPECT_EQ(list[5].Object, &manager.GetUnit(1));
}

TEST_F(UnitManagerTest, FieldsOffered) {
    TQuenUnitManager manager;
    for (IQuenSensitivity* item : std::array<IQuenSensitivity*, 3>{&manager, &manager.UnitManagerCap(),
                                                                   &manager.UnitManagerNonCap()}) {
        // The stale entry shows the text list is replaced, not appended to.
        std::vector<std::string> texts = {"stale"};
        item->GetListOfSensitivityFields(texts);
        EXPECT_EQ(texts, (std::vector<std::string>{"Build costs", "Sale values"}));
        EXPECT_EQ(item->GetNumberOfSensitivityFields(), 2);
        std::array<TQuenSensitivityField, 2> codes = {sen_LoanRate, sen_LoanRate};
        // After the code overload, both passed codes still read sen_LoanRate, while the count
        // reports two fields.
        item->GetListOfSensitivityFields(std::span<TQuenSensitivityField>(codes));
        EXPECT_EQ(codes[0], sen_LoanRate);
        EXPECT_EQ(codes[1], sen_LoanRate);
        // The aggregate reports no single original value, so its text is empty.
        EXPECT_EQ(item->GetOriginalValueForFieldAsString(sen_All_Units_BuildCost), "");
    }
}

TEST_F(UnitManagerTest, BuildCostsOfAllUnitsByPercentage) {
    TQuenUnitManager manager;
    manager.CreateTestData();
    TQuenUnit& office = manager.GetUnit(0);
    TQuenUnit& houses = manager.GetUnit(1);
    // The manager's type is ignored: the steps are percentages of each unit's rate.
    manager.PrepareForSensitivity(sen_All_Units_BuildCost, 2, 0.1, stype_Amount);
    EXPECT_EQ(ValueTexts(manager), (std::vector<std::string>{"-20%", "-10%", "0%", "10%", "20%"}));
    // Values are in percent: index 3 is 10 and index 0 is -20. Index 5 lies past the end and reads
    // as 0 and "0%" instead of throwing.
    EXPECT_NEAR(manager.GetSensitivityValue(3), 10, 1e-9);
    EXPECT_NEAR(manager.GetSensitivityValue(0), -20, 1e-9);
    EXPECT_EQ(manager.GetSensitivityValue(5), 0);
    EXPECT_EQ(manager.GetSensitivityValueAsString(5), "0%");
    // Build cost is a unit field, so the objects collected are the units themselves, in list
    // order.
    EXPECT_EQ(manager.SensitivityObjects(),
              (std::vector<IQuenSensitivity*>{&office, &houses}));

    // Step 3 is +10%. The office rate of 125 becomes 137.5, and its total becomes 137.5 x 30,000 =
    // 4,125,000. The houses' 85 becomes 93.5.
    manager.ChangeToSensitivityValue(3);
    EXPECT_DOUBLE_EQ(office.BuildRate(), 137.5);
    EXPECT_DOUBLE_EQ(office.BuildTotal(), 4125000);
    EXPECT_DOUBLE_EQ(houses.BuildRate(), 93.5);
    // Steps apply to the original rate, not the current one: -20% of 125 is 100.
    manager.ChangeToSensitivityValue(0);
    EXPECT_DOUBLE_EQ(office.BuildRate(), 100);
    // Restoring puts back the rates held at preparation, and the build total follows them.
    manager.RestoreOriginalValues();
    EXPECT_DOUBLE_EQ(office.BuildRate(), 125);
    EXPECT_DOUBLE_EQ(office.BuildTotal(), 3750000);
    EXPECT_DOUBLE_EQ(houses.BuildRate(), 85);

    // Nothing is removed from an aggregate's list.
    manager.RemoveSensitivityValuesLow(1);
    manager.RemoveSensitivityValues2Low(0);
    EXPECT_EQ(manager.GetNumberOfSensitivityValues(), 5);
}

TEST_F(UnitManagerTest, EachUnitStepsItsOwnValueInSlotTwo) {
    TQuenUnitManager manager;
    manager.CreateTestData();
    TQuenUnit& office = manager.GetUnit(0);
    // A slot-1 preparation made on the unit itself survives the aggregate's.
    office.PrepareForSensitivity(sen_BuildDuration, 1, 1, stype_Amount);
    // The aggregate gives each unit a slot-two run of absolute rates. That is five 5% steps around
    // 125 for the office and around 85 for the houses.
    manager.PrepareForSensitivity(sen_All_Units_BuildCost, 2, 0.05, stype_Percentage);
    EXPECT_EQ(ValueTexts(manager), (std::vector<std::string>{"-10%", "-5%", "0%", "5%", "10%"}));
    const std::array<double, 5> factors = {0.9, 0.95, 1, 1.05, 1.1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(office.GetSensitivityValueField2(i), 125 * factors[static_cast<std::size_t>(i)], 1e-9);
        EXPECT_NEAR(manager.GetUnit(1).GetSensitivityValueField2(i), 85 * factors[static_cast<std::size_t>(i)],
                    1e-9);
    }
    // The office's slot one still shows its build duration run after the aggregate has prepared.
    EXPECT_EQ(ValueTexts(office), (std::vector<std::string>{"11 mths", "12 mths", "13 mths"}));
}

TEST_F(UnitManagerTest, NoValuesEitherSideGivesOnlyZero) {
    TQuenUnitManager manager;
    manager.AddEmptyUnit("A");
    // Zero or a negative count gives a run holding only the original step.
    for (int n : {0, -3}) {
        manager.PrepareForSensitivity(sen_All_Units_BuildCost, n, 0.1, stype_Percentage);
        EXPECT_EQ(ValueTexts(manager), (std::vector<std::string>{"0%"}));
    }
}

TEST_F(UnitManagerTest, SaleValuesByViewKind) {
    struct TCase {
        const char* Name;
        int Item;  // 0 all units, 1 capitalised view, 2 non-capitalised view
        double CapRate;
        double SalePerUnit;
        std::size_t Objects;
    };
    // The capitalised view moves both of Let's lines to 60 (50 x 1.2) and leaves Sold alone. The
    // non-capitalised view moves only Sold's value per unit, to 240,000. All units moves both.
    const TCase cases[] = {
        {"all units", 0, 60, 240000, 3},
        {"capitalised only", 1, 60, 200000, 2},
        {"non-capitalised only", 2, 50, 240000, 1},
    };
    for (const auto& c : cases) {
        TQuenUnitManager manager;
        TQuenUnit& let = AddLetUnit(manager, "Let", true, 1000, 50);
        // A second line on Let gives three sale lines in all: two capitalised and one not,
        // matching the object counts 3, 2 and 1.
        let.UnitSalesManager().AddUnitSale(200).SetRate(50);
        TQuenUnit& sold = AddLetUnit(manager, "Sold", false, 1000, 10);
        // With the advanced view on, the sale line is varied through its value per unit.
        sold.SetSalesAdvancedView(true);
        sold.UnitSalesManager().GetUnitSale(0).SetValuePerUnit(200000);
        TQuenUnitManagerBase* items[] = {&manager, &manager.UnitManagerCap(), &manager.UnitManagerNonCap()};
        TQuenUnitManagerBase& item = *items[c.Item];

        item.PrepareForSensitivity(sen_All_Units_Sale_Value, 1, 0.2, stype_Percentage);
        EXPECT_EQ(item.SensitivityObjects().size(), c.Objects) << c.Name;
        // Index 2 of the three steps is +20%.
        item.ChangeToSensitivityValue(2);
        EXPECT_DOUBLE_EQ(let.UnitSalesManager().GetUnitSale(0).Rate(), c.CapRate) << c.Name;
        EXPECT_DOUBLE_EQ(let.UnitSalesManager().GetUnitSale(1).Rate(), c.CapRate) << c.Name;
        // The per-unit view varies the value per unit, not the line's rate.
        EXPECT_DOUBLE_EQ(sold.UnitSalesManager().GetUnitSale(0).ValuePerUnit(), c.SalePerUnit) << c.Name;
        EXPECT_DOUBLE_EQ(sold.UnitSalesManager().GetUnitSale(0).Rate(), 10) << c.Name;
        // Restoring brings back both the rates and the value per unit.
        item.RestoreOriginalValues();
        EXPECT_DOUBLE_EQ(let.UnitSalesManager().GetUnitSale(0).Rate(), 50) << c.Name;
        EXPECT_DOUBLE_EQ(sold.UnitSalesManager().GetUnitSale(0).ValuePerUnit(), 200000) << c.Name;
    }
}

TEST_F(UnitManagerTest, TwoFieldsAtOnce) {
    TQuenUnitManager manager;
    TQuenUnit& a = AddLetUnit(manager, "A", true, 1000, 50);
    a.SetBuildRate(100);
    // Slot one steps build cost by 10% and slot two steps sale value by 20%, both two steps either
    // side. Each slot gathers its own objects.
    manager.PrepareForSensitivity2Fields(sen_All_Units_BuildCost, sen_All_Units_Sale_Value, 2, 0.1, 0.2,
                                         stype_Amount, stype_Amount);
    EXPECT_EQ(ValueTexts(manager), (std::vector<std::string>{"-20%", "-10%", "0%", "10%", "20%"}));
    EXPECT_EQ(ValueTexts(manager, true), (std::vector<std::string>{"-40%", "-20%", "0%", "20%", "40%"}));
    EXPECT_EQ(manager.GetNumberOfSensitivityValuesField2(), 5);
    EXPECT_NEAR(manager.GetSensitivityValueField2(4), 40, 1e-9);
    // An index past slot two's end also reads as "0%".
    EXPECT_EQ(manager.GetSensitivityValueAsStringField2(7), "0%");
    EXPECT_EQ(manager.SensitivityObjects2(),
              (std::vector<IQuenSensitivity*>{&a.UnitSalesManager().GetUnitSale(0)}));
    // Step 0 of slot one takes the build rate from 100 to 80. Step 4 of slot two takes the sale
    // rate from 50 to 70.
    manager.ChangeToSensitivityValue(0);
    manager.ChangeToSensitivityValueField2(4);
    EXPECT_DOUBLE_EQ(a.BuildRate(), 80);
    EXPECT_DOUBLE_EQ(a.UnitSalesManager().GetUnitSale(0).Rate(), 70);
    // Each slot restores only its own field. The sale rate returns to 50, while the build rate
    // stays 80 until slot one is restored.
    manager.RestoreOriginalValuesField2();
    EXPECT_DOUBLE_EQ(a.UnitSalesManager().GetUnitSale(0).Rate(), 50);
    EXPECT_DOUBLE_EQ(a.BuildRate(), 80);
    manager.RestoreOriginalValues();
    EXPECT_DOUBLE_EQ(a.BuildRate(), 100);
}

TEST_F(UnitManagerTest, FieldsTheAggregatesDoNotVaryCollectNothing) {
    TQuenUnitManager manager;
    manager.AddEmptyUnit("A").SetBuildRate(100);
    // sen_BuildCost is a single-unit field, so the aggregate collects no objects. It still builds
    // the percentage captions, and changing to a step leaves the unit's rate alone.
    manager.PrepareForSensitivity(sen_BuildCost, 1, 0.1, stype_Percentage);
    EXPECT_TRUE(manager.SensitivityObjects().empty());
    EXPECT_EQ(ValueTexts(manager), (std::vector<std::string>{"-10%", "0%", "10%"}));
    manager.ChangeToSensitivityValue(0);
    EXPECT_DOUBLE_EQ(manager.GetUnit(0).BuildRate(), 100);
}

TEST_F(UnitManagerTest, ZeroValueCaptions) {
    TQuenUnitManager manager;
    TQuenUnit& let = AddLetUnit(manager, "Let", true, 1000, 50);
    TQuenUnit& sold = AddLetUnit(manager, "Sold", false, 1000, 0);
    let.SetBuildRate(100);
    sold.SetBuildRate(0);
    sold.UnitSalesManager().GetUnitSale(0).SetDescription("Plot 1");
    struct TCase {
        TQuenUnitManagerBase* Item;
        TQuenSensitivityField Field;
        std::string Caption;
    };
    // The result is the caption of the first object in scope whose original value is zero. It is
    // empty when no such object exists, or when the field is not one the aggregate varies.
    const TCase cases[] = {
        {&manager, sen_All_Units_BuildCost, "Unit: Sold"},
        {&manager, sen_All_Units_Sale_Value, "Unit Sale: Plot 1"},
        {&manager.UnitManagerCap(), sen_All_Units_BuildCost, ""},
        {&manager.UnitManagerCap(), sen_All_Units_Sale_Value, ""},
        {&manager.UnitManagerNonCap(), sen_All_Units_BuildCost, "Unit: Sold"},
        {&manager, sen_LoanRate, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Item->IsOriginalValueForFieldZero(c.Field), c.Caption) << c.Field;
    // The first unit that answers is named.
    let.SetBuildRate(0);
    // Both build rates are now zero, and Let sits at index 0.
    EXPECT_EQ(manager.IsOriginalValueForFieldZero(sen_All_Units_BuildCost), "Unit: Let");
}

TEST_F(UnitManagerTest, ObjectIncludedInTheAggregatesVariation) {
    TQuenUnitManager manager;
    TQuenUnit& let = AddLetUnit(manager, "Let", true, 1000, 50);
    TQuenUnit& sold = AddLetUnit(manager, "Sold", false, 1000, 50);
    const IQuenSensitivity* letLine = &let.UnitSalesManager().GetUnitSale(0);
    const IQuenSensitivity* soldLine = &sold.UnitSalesManager().GetUnitSale(0);
    const TQuenUnitManagerBase* all = &manager;
    const TQuenUnitManagerBase* cap = &manager.UnitManagerCap();
    const TQuenUnitManagerBase* nonCap = &manager.UnitManagerNonCap();
    struct TCase {
        const TQuenUnitManagerBase* Item;
        const IQuenSensitivity* Object;
        TQuenSensitivityField ItemField;
        TQuenSensitivityField ObjectField;
        bool Included;
    };
    // Inclusion needs two things. The object's field must belong under the aggregate's field: unit
    // build cost under all-units build cost, line fields under all-units sale value. The object's
    // unit must also be in the view. A null object, or a field the aggregate does not vary, gives
    // false.
    const TCase cases[] = {
        {all, &let, sen_All_Units_BuildCost, sen_BuildCost, true},
        {all, &let, sen_All_Units_BuildCost, sen_BuildDuration, false},
        {all, &sold, sen_All_Units_BuildCost, sen_BuildCost, true},
        {all, letLine, sen_All_Units_BuildCost, sen_ERVpsf, false},
        {all, letLine, sen_All_Units_Sale_Value, sen_ERVpsf, true},
        {all, soldLine, sen_All_Units_Sale_Value, sen_Sale_NumOfUnits, true},
        {all, &let, sen_All_Units_Sale_Value, sen_BuildCost, false},
        {all, nullptr, sen_All_Units_BuildCost, sen_BuildCost, false},
        {cap, &let, sen_All_Units_BuildCost, sen_BuildCost, true},
        {cap, &sold, sen_All_Units_BuildCost, sen_BuildCost, false},
        {cap, letLine, sen_All_Units_Sale_Value, sen_ERVpsf, true},
        {cap, soldLine, sen_All_Units_Sale_Value, sen_Sale_ValueTotal, false},
        {nonCap, &let, sen_All_Units_BuildCost, sen_BuildCost, false},
        {nonCap, &sold, sen_All_Units_BuildCost, sen_BuildCost, true},
        {nonCap, letLine, sen_All_Units_Sale_Value, sen_ERVpsf, false},
        {nonCap, soldLine, sen_All_Units_Sale_Value, sen_Sale_ValueTotal, true},
        {nonCap, &sold, sen_BuildCost, sen_BuildCost, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.Item->IsObjectIncludedInSensitivity(c.Object, c.ItemField, c.ObjectField), c.Included)
            << "case " << i;
    }
}

// ---- Storage ----

TEST_F(UnitManagerTest, WritesNoPropertyLinesOfItsOwn) {
    // The manager writes no property lines of its own, only its start and end markers.
    EXPECT_TRUE(TQuenUnitManagerBase::PublishedProperties().empty());
    TQuenUnitManager manager;
    TLines lines;
    manager.AddToFile(lines);
    EXPECT_EQ(lines, (TLines{"[*UNIT_MANAGER]", "[*UNIT_MANAGER_END]"}));
}

TEST_F(UnitManagerTest, RoundTripOfTheTestData) {
    TQuenUnitManager manager;
    manager.CreateTestData();
    // A non-capitalised second unit with an extra sale line gives the round trip values that
    // differ from the test data defaults.
    manager.GetUnit(1).SetCapitalisedValuation(false);
    manager.GetUnit(1).UnitSalesManager().AddUnitSale(99).SetDescription("Second");
    // The manager's lines sit amid scheme and cost group sections, so SplitIntoSections sees them
    // with neighbours. Its markers come right after the two scheme lines.
    TLines lines = {"[*SCHEME]", "SchemeName=x"};
    manager.AddToFile(lines);
    lines.push_back("[*COST_GROUP_MANAGER]");
    lines.push_back("[*COST_GROUP_MANAGER_END]");
    lines.push_back("[*SCHEME_END]");
    EXPECT_EQ(lines[2], "[*UNIT_MANAGER]");
    EXPECT_EQ(lines[3], "[*UNIT]");

    TQuenUnitManager fresh;
    // The unit added here is gone after loading, since the count is exactly the two units read.
    fresh.AddEmptyUnit("replaced");
    fresh.PopulateFromFile(SplitIntoSections(lines));
    ASSERT_EQ(fresh.NumberOfUnits(), 2);
    for (int u = 0; u < 2; ++u) {
        const TQuenUnit& original = manager.GetUnit(u);
        const TQuenUnit& read = fresh.GetUnit(u);
        // Every published property of each unit and each sale line must read back the same,
        // compared through their getters.
        for (const auto& p : TQuenUnit::PublishedProperties())
            EXPECT_EQ(p.Get(read), p.Get(original)) << u << " " << p.Name;
        ASSERT_EQ(read.UnitSalesManager().NumberOfSales(), original.UnitSalesManager().NumberOfSales());
        for (int s = 0; s < read.UnitSalesManager().NumberOfSales(); ++s)
            for (const auto& p : TQuenUnitSale::PublishedProperties())
                EXPECT_EQ(p.Get(read.UnitSalesManager().GetUnitSale(s)),
                          p.Get(original.UnitSalesManager().GetUnitSale(s)))
                    << u << " " << s << " " << p.Name;
    }
    // The loaded units give the same gross value to within 1e-6.
    EXPECT_NEAR(fresh.GetTotalGrossValue(), manager.GetTotalGrossValue(), 1e-6);
}

TEST_F(UnitManagerTest, LoaderOnSmallSectionLists) {
    struct TCase {
        const char* Name;
        TSectionList Sections;
        bool Error;
        std::vector<std::string> Units;
    };
    // In the first case a lower-case manager marker is accepted, an unknown key is skipped and
    // "UnitName" is read as the unit name. Units read before a missing manager end marker are not
    // kept.
    const TCase cases[] = {
        {"two units, legacy name",
         {{"[*SCHEME]", {}},
          {"[*unit_manager]", {"Unknown=1"}},
          {"[*UNIT]", {"UnitName=Old"}},
          {"[*UNITSALES_MANAGER]", {}},
          {"[*UNITSALES_MANAGER_END]", {}},
          {"[*UNIT_END]", {}},
          {"[*UNIT]", {"UnitNameDev=New"}},
          {"[*UNITSALES_MANAGER]", {}},
          {"[*UNITSALE]", {"Rate=5"}},
          {"[*UNITSALE_END]", {}},
          {"[*UNITSALES_MANAGER_END]", {}},
          {"[*UNIT_END]", {}},
          {"[*UNIT_MANAGER_END]", {}}},
         false,
         {"Old", "New"}},
        {"no end marker: no units",
         {{"[*UNIT_MANAGER]", {}}, {"[*UNIT]", {"UnitNameDev=Lost"}}, {"[*UNITSALES_MANAGER]", {}},
          {"[*UNIT_END]", {}}},
         false,
         {}},
        // Only sections up to the manager's end marker are read.
        {"after the end marker",
         {{"[*UNIT_MANAGER]", {}}, {"[*UNIT_MANAGER_END]", {}}, {"[*UNIT]", {"UnitNameDev=Outside"}},
          {"[*UNITSALES_MANAGER]", {}}, {"[*UNIT_END]", {}}},
         false,
         {}},
        // A stray end marker does not read the previous unit again.
        {"stray unit end",
         {{"[*UNIT_MANAGER]", {}}, {"[*UNIT]", {"UnitNameDev=Once"}}, {"[*UNITSALES_MANAGER]", {}},
          {"[*UNIT_END]", {}}, {"[*UNIT_END]", {}}, {"[*UNIT_MANAGER_END]", {}}},
         false,
         {"Once"}},
        // The unit after a doubled end marker still reads its own sections.
        {"doubled unit end between units",
         {{"[*UNIT_MANAGER]", {}}, {"[*UNIT]", {"UnitNameDev=First"}}, {"[*UNITSALES_MANAGER]", {}},
          {"[*UNIT_END]", {}}, {"[*UNIT_END]", {}}, {"[*UNIT]", {"UnitNameDev=Second"}},
          {"[*UNITSALES_MANAGER]", {}}, {"[*UNIT_END]", {}}, {"[*UNIT_MANAGER_END]", {}}},
         false,
         {"First", "Second"}},
        {"no manager section",
         {{"[*SCHEME]", {}}, {"[*UNIT]", {}}, {"[*UNITSALES_MANAGER]", {}}, {"[*UNIT_END]", {}}},
         true,
         {}},
        // The unit read before the broken one stays; the broken one is kept as far as it was read.
        {"unit without its sales manager",
         {{"[*UNIT_MANAGER]", {}}, {"[*UNIT]", {"UnitNameDev=Good"}}, {"[*UNITSALES_MANAGER]", {}},
          {"[*UNIT_END]", {}}, {"[*UNIT]", {"UnitNameDev=Broken"}}, {"[*UNIT_END]", {}},
          {"[*UNIT_MANAGER_END]", {}}},
         true,
         {"Good", "Broken"}},
    };
    for (const auto& c : cases) {
        TQuenUnitManager manager;
        // Each manager starts with a unit named "before". No case expects it afterwards, so
        // loading drops the existing units even when it throws.
        manager.AddEmptyUnit("before");
        if (c.Error)
            EXPECT_THROW(manager.PopulateFromFile(c.Sections), EQuentivaError) << c.Name;
        else
            manager.PopulateFromFile(c.Sections);
        std::vector<std::string> names;
        for (int i = 0; i < manager.NumberOfUnits(); ++i) names.push_back(manager.GetUnit(i).UnitNameDev());
        EXPECT_EQ(names, c.Units) << c.Name;
    }
}

TEST_F(UnitManagerTest, LoadedUnitsStartFromNewUnitDefaults) {
    const TSectionList sections = {{"[*UNIT_MANAGER]", {}},
                                   {"[*UNIT]", {"UnitNameDev=Sparse"}},
                                   {"[*UNITSALES_MANAGER]", {}},
                                   {"[*UNITSALE]", {"SquareArea=10", "Rate=7"}},
                                   {"[*UNIT_END]", {}},
                                   {"[*UNIT_MANAGER_END]", {}}};
    TQuenUnitManager manager;
    // Keys absent from the file keep the new-unit defaults, such as the 10-month build and sale
    // start 11. The sale line's area of 10 at rate 7 gives the yearly 70.
    manager.PopulateFromFile(sections);
    ASSERT_EQ(manager.NumberOfUnits(), 1);
    const TQuenUnit& unit = manager.GetUnit(0);
    EXPECT_EQ(unit.BuildDurationMonths(), 10);
    EXPECT_EQ(unit.SalesStartMonth(), 11);
    EXPECT_TRUE(unit.SCurveBuildCosts());
    EXPECT_DOUBLE_EQ(unit.UnitSalesManager().TotalERV(), 70);
}

}  // namespace
}  // namespace quentiva
