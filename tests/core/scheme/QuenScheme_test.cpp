/*
 * Tests the development scheme object. They cover its defaults and the order of its published
 * properties, and how its setters pass settings down to units or refuse out-of-range values. They
 * also cover the month and calendar arithmetic drawn from unit timings, address text, resetting
 * through SetUpNewDevelopment and Clear, and the loan-deferral warning a calculation raises. The
 * rest cover currency scaling, the sensitivity list, where the temp directory is placed, and
 * copying and pasting of units, cost groups and loans. AddUnit, AddEquity and AddDeferredLoan
 * build the smallest units and loans the tests need. Each test builds its own scheme; only the
 * temp directory test changes the process environment.
 */
#include "scheme/QuenScheme.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/SchemeTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "scheme/ClassType.h"
#include "foundation/DateTimeUtils.h"
#include "scheme/ObjectCopy.h"
#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

using testing::ExpectSameProperties;
using testing::TScopedEnv;
using testing::TTempFolder;

// Months as the scheme counts them: a build from BuildStart lasting BuildDuration months ends in
// BuildStart + BuildDuration - 1. So {1, 10, 11, 1} builds in months 1 to 10 and sells in month
// 11.
struct UnitTiming {
    int BuildStart;
    int BuildDuration;
    int SalesStart;
    int SalesDuration;
};

// Sales-start tracking is turned off before the months are set, so the unit keeps the sales start
// given even where it does not follow the build end; the {5, 20, 8, 3} case below relies on this.
TQuenUnit& AddUnit(TQuenScheme& scheme, const UnitTiming& t, const std::string& name = "Unit") {
    TQuenUnit& unit = scheme.UnitManager().AddEmptyUnit(name);
    unit.SetSalesStartTracksBuildEnd(false);
    unit.SetBuildMonthStart(t.BuildStart);
    unit.SetBuildDurationMonths(t.BuildDuration);
    unit.SetSalesStartMonth(t.SalesStart);
    unit.SetSalesDurationMonth(t.SalesDuration);
    return unit;
}

// The equity tranche, which every calculation needs; it is never deferred.
TQuenLoan* AddEquity(TQuenScheme& scheme) {
    TQuenLoan* equity = scheme.LoanManager().AddLoan("Equity", 0.06);
    equity->SetEquityLoan(true);
    equity->SetRepayOverDevelopmentPeriod(true);
    return equity;
}

// A loan repaid over the development whose drawings wait until `deferUntil`.
TQuenLoan* AddDeferredLoan(TQuenScheme& scheme, int deferUntil) {
    TQuenLoan* loan = scheme.LoanManager().AddLoan("Bank", 0.05);
    loan->SetRepayOverDevelopmentPeriod(true);
    loan->SetDeferUntilMonth(deferUntil);
    return loan;
}

// The default start date is the time of construction, so it is checked against two Now readings
// taken around it.
TEST(QuenScheme, NewSchemeDefaults) {
    const TDateTime before = Now();
    const TQuenScheme scheme;
    const TDateTime after = Now();
    EXPECT_EQ(scheme.Address1(), "");
    EXPECT_EQ(scheme.Address2(), "");
    EXPECT_EQ(scheme.Address3(), "");
    EXPECT_EQ(scheme.PostCode(), "");
    EXPECT_EQ(scheme.DCFRate(), 0.08);
    EXPECT_EQ(scheme.DeferInMonths(), 0);
    EXPECT_EQ(scheme.SchemeName(), "New Development");
    EXPECT_EQ(scheme.Town(), "");
    EXPECT_GE(scheme.StartDate(), before);
    EXPECT_LE(scheme.StartDate(), after);
    EXPECT_EQ(scheme.ProfitPercentage(), 0.15);
    EXPECT_EQ(scheme.SiteValue(), 0);
    EXPECT_EQ(scheme.ResidualType(), rtFromProfit);
    EXPECT_EQ(scheme.ProfitAmount(), 0);
    EXPECT_TRUE(scheme.UseSiteValue());
    EXPECT_FALSE(scheme.MetricDimensions());
    EXPECT_EQ(scheme.InflationRate(), 0);
    EXPECT_TRUE(scheme.InflationFields().Empty());
    EXPECT_FALSE(scheme.IsLeasehold());
    EXPECT_EQ(scheme.GroundRentAmount(), 0);
    EXPECT_EQ(scheme.GroundRentAmountType(), gratAmount);
    EXPECT_EQ(scheme.HeadLeaseYearsRemaining(), 999);
    EXPECT_FALSE(scheme.IsSensitivityCalc());
    EXPECT_FALSE(scheme.TemporaryObject());
    EXPECT_FALSE(scheme.Updating());
    EXPECT_TRUE(scheme.CashflowWarnings().empty());
    EXPECT_EQ(scheme.NumberOfUnits(), 0);
    EXPECT_EQ(scheme.CostGroupManager().NumberOfCostGroups(), 0);
    EXPECT_EQ(scheme.LoanManager().NumberOfLoans(), 0);
    EXPECT_EQ(scheme.Cashflow().NumberOfPaymentCollections(), 0);
}

// Comparing the names as a vector pins both the set of published properties and their order.
TEST(QuenScheme, PropertyTableNamesAndOrder) {
    const std::vector<std::string> expected = {
        "Address1",      "Address2",         "Address3",          "PostCode",          "DCFRate",
        "DeferInMonths", "SchemeName",       "Town",              "StartDate",         "ProfitPercentage",
        "SiteValue",     "ResidualType",     "ProfitAmount",      "UseSiteValue",      "MetricDimensions",
        "InflationRate", "InflationFields",  "IsLeasehold",       "GroundRentAmount",  "GroundRentAmountType",
        "HeadLeaseYearsRemaining",           "IsSensitivityCalc"};
    std::vector<std::string> names;
    for (const auto& p : TQuenScheme::PublishedProperties()) names.emplace_back(p.Name);
    EXPECT_EQ(names, expected);
}

// Zero and a negative value included: any site value set turns UseSiteValue back on, even after it
// was set false.
TEST(QuenScheme, SiteValueAlwaysSetsUseSiteValue) {
    for (double value : {0.0, 1250000.5, -10.0}) {
        TQuenScheme scheme;
        scheme.SetUseSiteValue(false);
        scheme.SetSiteValue(value);
        EXPECT_EQ(scheme.SiteValue(), value);
        EXPECT_TRUE(scheme.UseSiteValue());
    }
}

// The rate and fields set on the scheme reach the units already present and the unit manager
// itself.
TEST(QuenScheme, InflationSettingsReachEveryUnit) {
    TQuenScheme scheme;
    AddUnit(scheme, {1, 10, 11, 1});
    AddUnit(scheme, {3, 5, 9, 2});
    scheme.SetInflationRate(0.035);
    scheme.SetInflationFields({qniBuildCosts, qniNonCapitalisedSales});
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(scheme.UnitManager().GetUnit(i).InflationRate(), 0.035);
        EXPECT_EQ(scheme.UnitManager().GetUnit(i).InflationFields(),
                  (TQuenInflation{qniBuildCosts, qniNonCapitalisedSales}));
    }
    EXPECT_EQ(scheme.UnitManager().InflationRate(), 0.035);
}

// Rent is 1,000 net area x rate 20 = 20,000 a year. As a percentage, the amount 10 is read as 10%,
// giving 0.10 x 20,000 = 2,000. As an amount, the whole 5,000 goes to the only capitalised unit.
TEST(QuenScheme, HeadleaseDetailsPassAPercentageAsAFraction) {
    struct Case {
        TGroundRentAmountType type;
        double amount;
        double expectedGroundRent;  // of the unit with 20,000 a year of rent, alone among capitalised units
    };
    const std::vector<Case> cases = {
        {gratPercentage, 10, 0.10 * 20000},  // 10 percent of the rent
        {gratAmount, 5000, 5000},            // the whole fixed rent: the only capitalised unit
    };
    for (const auto& c : cases) {
        TQuenScheme scheme;
        TQuenUnit& unit = AddUnit(scheme, {1, 10, 11, 1});
        unit.SetCapitalisedValuation(true);
        unit.SetUseGrossToNetRatio(false);
        unit.SetNetArea(1000);
        unit.UnitSalesManager().GetUnitSale(0).SetRate(20);
        ASSERT_DOUBLE_EQ(unit.UnitSalesManager().TotalERV(), 20000);
        scheme.SetIsLeasehold(true);
        scheme.SetGroundRentAmountType(c.type);
        scheme.SetGroundRentAmount(c.amount);
        scheme.SetHeadLeaseYearsRemaining(125);
        scheme.SetHeadleaseDetails();
        EXPECT_TRUE(unit.IsLeasehold());
        EXPECT_EQ(unit.HeadLeaseYearsRemaining(), 125);
        EXPECT_NEAR(unit.GroundRentAmount(), c.expectedGroundRent, 1e-9);
    }
}

// The purchase month is DeferInMonths + 1 (0 gives 1, 6 gives 7), and with no units every other
// month is -1 and the total 0. With two units and a deferral of 2: purchase month 3, build from
// the earliest start 1 to the latest end 12, sales from 10 to 15, total 15.
TEST(QuenScheme, MonthArithmeticOverUnits) {
    struct Case {
        std::vector<UnitTiming> units;
        int deferInMonths;
        int total, purchase, buildStart, buildEnd, saleStart, saleEnd;
    };
    const std::vector<Case> cases = {
        {{}, 0, 0, 1, -1, -1, -1, -1},
        {{}, 6, 0, 7, -1, -1, -1, -1},
        // Builds 1..10, sells in 11: the cashflow runs to month 11.
        {{{1, 10, 11, 1}}, 0, 11, 1, 1, 10, 11, 11},
        // Builds 3..6 and 1..12; sells 10..11 and 15.
        {{{3, 4, 10, 2}, {1, 12, 15, 1}}, 2, 15, 3, 1, 12, 10, 15},
        // A build that ends after the last sale sets the length.
        {{{5, 20, 8, 3}}, 0, 24, 1, 5, 24, 8, 10},
    };
    for (const auto& c : cases) {
        TQuenScheme scheme;
        for (const auto& u : c.units) AddUnit(scheme, u);
        scheme.SetDeferInMonths(c.deferInMonths);
        EXPECT_EQ(scheme.NumberOfUnits(), static_cast<int>(c.units.size()));
        EXPECT_EQ(scheme.TotalNumberOfMonths(), c.total);
        EXPECT_EQ(scheme.PurchaseMonth(), c.purchase);
        EXPECT_EQ(scheme.BuildStartMonth(), c.buildStart);
        EXPECT_EQ(scheme.BuildEndMonth(), c.buildEnd);
        EXPECT_EQ(scheme.SaleStartMonth(), c.saleStart);
        EXPECT_EQ(scheme.SaleEndMonth(), c.saleEnd);
    }
}

// Month m is dated the start plus (m - 1) months, and the end date is the start plus (total - 1)
// months. With no units the total is 0, so 31 March 2021 steps back to 28 February with the day
// clipped and the noon part kept. In the third case the build starts in month -4, so five months
// before 15 August gives 15 March.
TEST(QuenScheme, CalendarDatesAddWholeMonthsAndClipTheDay) {
    struct Case {
        std::vector<UnitTiming> units;
        TDateTime start;
        TDateTime end, constructionStart, constructionEnd, saleStart;
    };
    const TDateTime noon = 0.5;
    const std::vector<Case> cases = {
        // No units: the end date is one month before the start.
        {{}, EncodeDate(2021, 3, 31) + noon, EncodeDate(2021, 2, 28) + noon, EncodeDate(2021, 3, 31) + noon,
         EncodeDate(2021, 2, 28) + noon, EncodeDate(2021, 3, 31) + noon},
        // Builds 1..12, sells 13: 13 months, so the end is 12 months on. Month m is
        // dated the start plus (m - 1) months, so the build starts on the start date.
        {{{1, 12, 13, 1}}, EncodeDate(2020, 1, 31), EncodeDate(2021, 1, 31), EncodeDate(2020, 1, 31),
         EncodeDate(2020, 12, 31), EncodeDate(2021, 1, 31)},
        // A build that ends in month 0: the construction end is the end date.
        // Builds -4..0, sells 2..3: three months, so the end is two months on.
        {{{-4, 5, 2, 2}}, EncodeDate(2022, 8, 15), EncodeDate(2022, 10, 15), EncodeDate(2022, 3, 15),
         EncodeDate(2022, 10, 15), EncodeDate(2022, 9, 15)},
    };
    for (const auto& c : cases) {
        TQuenScheme scheme;
        for (const auto& u : c.units) AddUnit(scheme, u);
        scheme.SetStartDate(c.start);
        EXPECT_EQ(scheme.EndDate(), c.end);
        EXPECT_EQ(scheme.ConstructionStartDate(), c.constructionStart);
        EXPECT_EQ(scheme.ConstructionEndDate(), c.constructionEnd);
        EXPECT_EQ(scheme.SaleStartDate(), c.saleStart);
    }
}

// Empty or blank parts ("   ") are left out, and the others are joined with ", " keeping their own
// spaces. So "  1 High Street  " comes back untrimmed.
TEST(QuenScheme, AddressTextAndDisplayName) {
    struct Case {
        std::string a1, a2, a3, town, postCode, address;
    };
    const std::vector<Case> cases = {
        {"", "", "", "", "", ""},
        {"  1 High Street  ", "", "", "", "", "  1 High Street  "},
        {"", "", "", "Leeds", "LS1 4AP", "Leeds, LS1 4AP"},
        {"Unit 4", "   ", "Mill Lane", "", "OX1", "Unit 4, Mill Lane, OX1"},
        {"a", "b", "c", "d", "e", "a, b, c, d, e"},
    };
    for (const auto& c : cases) {
        TQuenScheme scheme;
        scheme.SetAddress1(c.a1);
        scheme.SetAddress2(c.a2);
        scheme.SetAddress3(c.a3);
        scheme.SetTown(c.town);
        scheme.SetPostCode(c.postCode);
        scheme.SetSchemeName("Riverside");
        EXPECT_EQ(scheme.GetAddressString(), c.address);
        EXPECT_EQ(scheme.DisplayName(), "Development: Riverside (" + c.address + ")");
    }
}

// Name, address, start date, DCF rate, site value and the leasehold fields go back to their
// defaults. Deferral, profit, inflation, metric dimensions and units are kept.
TEST(QuenScheme, SetUpNewDevelopmentResetsOnlyItsFields) {
    TQuenScheme scheme;
    AddUnit(scheme, {1, 10, 11, 1});
    scheme.SetAddress1("a");
    scheme.SetAddress2("b");
    scheme.SetAddress3("c");
    scheme.SetTown("t");
    scheme.SetPostCode("p");
    scheme.SetSchemeName("Old");
    scheme.SetStartDate(EncodeDate(2001, 1, 1));
    scheme.SetDCFRate(0.12);
    scheme.SetSiteValue(5e5);
    scheme.SetUseSiteValue(false);
    scheme.SetIsLeasehold(true);
    scheme.SetGroundRentAmount(12);
    scheme.SetGroundRentAmountType(gratPercentage);
    scheme.SetHeadLeaseYearsRemaining(80);
    scheme.SetDeferInMonths(3);
    scheme.SetProfitPercentage(0.2);
    scheme.SetInflationRate(0.02);
    scheme.SetMetricDimensions(true);

    const TDateTime before = Now();
    scheme.SetUpNewDevelopment();
    EXPECT_GE(scheme.StartDate(), before);
    EXPECT_EQ(scheme.SchemeName(), "New Development");
    EXPECT_EQ(scheme.GetAddressString(), "");
    EXPECT_EQ(scheme.DCFRate(), 0.08);
    EXPECT_EQ(scheme.SiteValue(), 0);
    EXPECT_TRUE(scheme.UseSiteValue());
    EXPECT_FALSE(scheme.IsLeasehold());
    EXPECT_EQ(scheme.GroundRentAmount(), 0);
    EXPECT_EQ(scheme.GroundRentAmountType(), gratAmount);
    EXPECT_EQ(scheme.HeadLeaseYearsRemaining(), 999);
    // Not covered: kept.
    EXPECT_EQ(scheme.DeferInMonths(), 3);
    EXPECT_EQ(scheme.ProfitPercentage(), 0.2);
    EXPECT_EQ(scheme.InflationRate(), 0.02);
    EXPECT_TRUE(scheme.MetricDimensions());
    EXPECT_EQ(scheme.NumberOfUnits(), 1);
}

// Clear empties the three managers and resets inflation, the DCF rate and the leasehold fields.
// Name, start date, site value, profit percentage and deferral are kept.
TEST(QuenScheme, ClearEmptiesThePartsAndKeepsIdentity) {
    TQuenScheme scheme;
    scheme.UnitManager().CreateTestData();
    scheme.CostGroupManager().CreateTestData();
    scheme.LoanManager().CreateTestData();
    scheme.SetSchemeName("Kept");
    const TDateTime start = EncodeDate(2019, 6, 30);
    scheme.SetStartDate(start);
    scheme.SetSiteValue(750000);
    scheme.SetProfitPercentage(0.18);
    scheme.SetDeferInMonths(2);
    scheme.SetInflationRate(0.03);
    scheme.SetInflationFields({qniBuildCosts});
    scheme.SetDCFRate(0.1);
    scheme.SetIsLeasehold(true);
    scheme.SetGroundRentAmount(100);
    scheme.SetGroundRentAmountType(gratPercentage);
    scheme.SetHeadLeaseYearsRemaining(99);
    ASSERT_GT(scheme.NumberOfUnits(), 0);

    scheme.Clear();
    EXPECT_EQ(scheme.NumberOfUnits(), 0);
    EXPECT_EQ(scheme.CostGroupManager().NumberOfCostGroups(), 0);
    EXPECT_EQ(scheme.LoanManager().NumberOfLoans(), 0);
    EXPECT_EQ(scheme.InflationRate(), 0);
    EXPECT_TRUE(scheme.InflationFields().Empty());
    EXPECT_EQ(scheme.UnitManager().InflationRate(), 0);
    EXPECT_EQ(scheme.DCFRate(), 0.08);
    EXPECT_FALSE(scheme.IsLeasehold());
    EXPECT_EQ(scheme.GroundRentAmount(), 0);
    EXPECT_EQ(scheme.GroundRentAmountType(), gratAmount);
    EXPECT_EQ(scheme.HeadLeaseYearsRemaining(), 999);
    EXPECT_EQ(scheme.SchemeName(), "Kept");
    EXPECT_EQ(scheme.StartDate(), start);
    EXPECT_EQ(scheme.SiteValue(), 750000);
    EXPECT_EQ(scheme.ProfitPercentage(), 0.18);
    EXPECT_EQ(scheme.DeferInMonths(), 2);
}

// The integer cases include both int limits. The dates include NaN, infinity, 1e300 and values
// just beyond the range -1e7 to 3e6. Every refused value throws and leaves the earlier value in
// place.
TEST(QuenScheme, SettersRefuseAbsurdValuesAndKeepTheOldOne) {
    TQuenScheme scheme;
    scheme.SetDeferInMonths(4);
    scheme.SetHeadLeaseYearsRemaining(150);
    const TDateTime start = EncodeDate(2020, 5, 5);
    scheme.SetStartDate(start);
    for (int bad : {100001, -100001, 2147483647, -2147483647 - 1}) {
        EXPECT_THROW(scheme.SetDeferInMonths(bad), EQuentivaError) << bad;
        EXPECT_THROW(scheme.SetHeadLeaseYearsRemaining(bad), EQuentivaError) << bad;
    }
    for (double bad : {std::nan(""), HUGE_VAL, 1e300, -1e7, 3e6}) EXPECT_THROW(scheme.SetStartDate(bad), EQuentivaError);
    EXPECT_THAT([&] { scheme.SetDeferInMonths(100001); },
                ::testing::ThrowsMessage<EQuentivaError>(
                    ::testing::StrEq("DeferInMonths 100001 is not a valid value: from -100000 to 100000")));
    EXPECT_EQ(scheme.DeferInMonths(), 4);
    EXPECT_EQ(scheme.HeadLeaseYearsRemaining(), 150);
    EXPECT_EQ(scheme.StartDate(), start);
    // The limits themselves are accepted.
    scheme.SetDeferInMonths(100000);
    // A deferral of exactly 100,000 is accepted and gives purchase month 100,001.
    EXPECT_EQ(scheme.PurchaseMonth(), 100001);
    scheme.SetDeferInMonths(-100000);
    EXPECT_EQ(scheme.DeferInMonths(), -100000);
}

// Loans are invalid when a loan's deferral month is at or after the earliest sale month of any
// unit; one such loan is enough. With units, a calculation then replaces the warnings with the
// single deferral warning, and the "stale" entry shows the old list is cleared each time. With no
// units the earliest sale month is -1, so even 0 counts as after it.
TEST(QuenScheme, LoanDeferralWarning) {
    struct Case {
        std::vector<UnitTiming> units;
        std::vector<int> deferUntil;  // one loan per entry
        bool valid;
        bool warned;
    };
    const std::vector<Case> cases = {
        {{{1, 10, 11, 1}}, {}, true, false},
        {{{1, 10, 11, 1}}, {10}, true, false},
        {{{1, 10, 11, 1}}, {11}, false, true},  // deferred until exactly the first sale month
        {{{1, 10, 11, 1}}, {0, 14}, false, true},
        {{{1, 10, 11, 1}, {1, 4, 6, 1}}, {8}, false, true},  // the earliest sale counts
        // Without units a loan that is not deferred (-1) is already "invalid", yet no warning is given.
        {{}, {0}, false, false},
        {{}, {}, true, false},
    };
    for (const auto& c : cases) {
        TQuenScheme scheme;
        scheme.SetResidualType(rtFromSiteValue);  // no site-value search
        for (const auto& u : c.units) AddUnit(scheme, u);
        for (int d : c.deferUntil) AddDeferredLoan(scheme, d);
        if (!c.units.empty()) AddEquity(scheme);
        EXPECT_EQ(scheme.CheckLoansAreValid(), c.valid);
        scheme.CashflowWarnings().push_back("stale");
        scheme.UpdateCalculation();
        const std::vector<std::string> expected =
            c.warned ? std::vector<std::string>{TQuenScheme::LoanDeferralWarning} : std::vector<std::string>{};
        EXPECT_EQ(scheme.CashflowWarnings(), expected);
    }
    EXPECT_EQ(std::string(TQuenScheme::LoanDeferralWarning),
              "One of your loans has a deferral date which occurs after the first unit sale. This may have "
              "unexpected effects on your loan repayments - please check this carefully");
}

// While Updating, a calculation adds no warning, and ending Updating does not recalculate by
// itself. Setting the residual type does, and a deferral to month 12, after the first sale in 11,
// gives one warning.
TEST(QuenScheme, NoWarningWhileUpdatingAndResidualTypeRecalculates) {
    TQuenScheme scheme;
    AddUnit(scheme, {1, 10, 11, 1});
    AddDeferredLoan(scheme, 12);
    AddEquity(scheme);
    scheme.SetUpdating(true);
    scheme.UpdateCalculation();
    EXPECT_TRUE(scheme.CashflowWarnings().empty());
    scheme.SetUpdating(false);
    EXPECT_TRUE(scheme.CashflowWarnings().empty());
    // Changing the residual direction recalculates at once.
    scheme.SetResidualType(rtFromSiteValue);
    EXPECT_EQ(scheme.ResidualType(), rtFromSiteValue);
    EXPECT_EQ(scheme.CashflowWarnings().size(), 1u);
}

// The ledger holds one payment collection per month of the cashflow: 11 here, 5 later.
TEST(QuenScheme, WithoutUnitsACalculationKeepsTheLedgerButClearEmptiesIt) {
    TQuenScheme scheme;
    scheme.SetResidualType(rtFromSiteValue);
    AddUnit(scheme, {1, 10, 11, 1});
    AddEquity(scheme);
    scheme.UpdateCalculation();
    ASSERT_EQ(scheme.Cashflow().NumberOfPaymentCollections(), 11);
    // Units removed on their own: the calculation stops early and the ledger stays.
    scheme.UnitManager().ClearAllUnits();
    scheme.CashflowWarnings().push_back("stale");
    scheme.UpdateCalculation();
    EXPECT_EQ(scheme.Cashflow().NumberOfPaymentCollections(), 11);
    EXPECT_TRUE(scheme.CashflowWarnings().empty());
    // Clear frees the objects the ledger refers to, so the ledger goes too.
    AddUnit(scheme, {1, 4, 5, 1});
    scheme.UpdateCalculation();
    ASSERT_EQ(scheme.Cashflow().NumberOfPaymentCollections(), 5);
    scheme.Clear();
    EXPECT_EQ(scheme.Cashflow().NumberOfPaymentCollections(), 0);
}

// With no units nothing recalculates the site value, so scaling it shows only where it is an
// input: 200,000 x 1.25 = 250,000 from the site value, unchanged from profit.
TEST(QuenScheme, ScaleCurrencyFields) {
    // The site value is scaled only where it is an input (no units: nothing recalculates it).
    for (TResidualType type : {rtFromProfit, rtFromSiteValue}) {
        TQuenScheme scheme;
        scheme.SetResidualType(type);
        scheme.SetSiteValue(200000);
        scheme.ScaleCurrencyFields(1.25);
        EXPECT_EQ(scheme.SiteValue(), type == rtFromSiteValue ? 250000 : 200000);
    }
    // Units, costs and the loans' sums are scaled; the scheme is recalculated.
    TQuenScheme scheme;
    TQuenUnit& unit = AddUnit(scheme, {1, 10, 11, 1});
    unit.SetGrossArea(1000);
    unit.SetBuildRate(100);
    TQuenCost* cost = scheme.CostGroupManager().AddCostGroup("Misc")->AddCost("Survey", 4000, btManualGlobal, cltManual,
                                                                               cmtSitePurchase, cctSite, false);
    TQuenLoan* loan = scheme.LoanManager().AddLoan("Bank", 0.05);
    loan->SetMaximumBalance(40000);
    AddEquity(scheme);
    scheme.SetResidualType(rtFromSiteValue);
    scheme.SetSiteValue(80000);
    scheme.CashflowWarnings().push_back("stale");
    // Scaling by 1.25 makes a build rate of 125, a build total of 1,000 x 125 = 125,000, a cost of
    // 5,000, a maximum balance of 50,000 and a site value of 100,000. The emptied warnings show
    // the scheme was recalculated.
    scheme.ScaleCurrencyFields(1.25);
    EXPECT_EQ(scheme.SiteValue(), 100000);
    EXPECT_DOUBLE_EQ(unit.BuildRate(), 125);
    EXPECT_DOUBLE_EQ(unit.BuildTotal(), 125000);
    EXPECT_DOUBLE_EQ(cost->Amount(), 5000);
    EXPECT_EQ(loan->MaximumBalance(), 50000);
    EXPECT_TRUE(scheme.CashflowWarnings().empty());
}

// The scheme's list replaces the "stale" entry and equals the unit, cost group and loan managers'
// lists joined in that order. Costs start at index `units`.
TEST(QuenScheme, SensitivityListInManagerOrder) {
    TQuenScheme scheme;
    scheme.UnitManager().CreateTestData();
    scheme.CostGroupManager().CreateTestData();
    scheme.LoanManager().CreateTestData();
    TSensitivityObjectList list = {{"stale", nullptr}};
    scheme.GetListOfAllObjectsSensitivityEnabled(list);

    TSensitivityObjectList expected;
    scheme.UnitManager().GetListOfAllObjectsSensitivityEnabled(expected);
    const std::size_t units = expected.size();
    scheme.CostGroupManager().GetListOfAllObjectsSensitivityEnabled(expected);
    const std::size_t costs = expected.size() - units;
    scheme.LoanManager().GetListOfAllObjectsSensitivityEnabled(expected);
    ASSERT_EQ(list.size(), expected.size());
    ASSERT_GT(costs, 0u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].Caption, expected[i].Caption);
        EXPECT_EQ(list[i].Object, expected[i].Object);
    }
    EXPECT_EQ(list.front().Caption, "All units");
    EXPECT_EQ(list.back().Caption.rfind("Loan: ", 0), 0u);
    EXPECT_EQ(list[units].Caption.rfind("Cost: ", 0), 0u);
}

// QUENTIVA_HOME wins and gives <it>/Temp/, with a trailing separator and the folder created.
// Without it, the documents folder named in user-dirs.dirs under XDG_CONFIG_HOME is used, with
// $HOME expanded, or Documents when that file is absent.
TEST(QuenScheme, TempDirectoryUnderTheHomeFolder) {
    TTempFolder folder;
    const std::string root = folder.File("user");  // HOME without a trailing separator
    std::filesystem::create_directory(root);
    TScopedEnv own("QUENTIVA_HOME", root + "/q");
    TScopedEnv home("HOME", root);
    TScopedEnv config("XDG_CONFIG_HOME", root + "/config");
    EXPECT_EQ(TQuenScheme::TempDirectory(), root + "/q/Temp/");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/q/Temp"));

    // Without QUENTIVA_HOME: the documents folder that user-dirs.dirs names, as the
    // application's own folders find it.
    ::unsetenv("QUENTIVA_HOME");
    EXPECT_EQ(TQuenScheme::TempDirectory(), root + "/Documents/Quentiva/Temp/");
    testing::WriteWholeFile(root + "/config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(TQuenScheme::TempDirectory(), root + "/Dokumente/Quentiva/Temp/");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/Dokumente/Quentiva/Temp"));

    // A plain file where the folder should be cannot become a folder.
    testing::WriteWholeFile(root + "/blocked", "x");
    ::setenv("QUENTIVA_HOME", (root + "/blocked").c_str(), 1);
    EXPECT_THROW(TQuenScheme::TempDirectory(), EQuentivaError);
}

// The capitalised and non-capitalised sub-managers and null have no kind of their own (qnkNone).
// The kind is the same whether reached through the storage side or the sensitivity side.
TEST(QuenSchemeObjects, ClassTypeOfEveryKind) {
    TQuenScheme scheme;
    scheme.UnitManager().CreateTestData();
    scheme.CostGroupManager().CreateTestData();
    scheme.LoanManager().CreateTestData();
    TQuenUnit& unit = scheme.UnitManager().GetUnit(0);
    TQuenCostGroup* group = scheme.CostGroupManager().GetCostGroup(0);
    const struct {
        const IQuenStorage* object;
        TQuenClassType type;
    } cases[] = {
        {nullptr, qnkNone},
        {&scheme, qnkScheme},
        {&scheme.UnitManager(), qnkUnitManager},
        {&scheme.UnitManager().UnitManagerCap(), qnkNone},
        {&scheme.UnitManager().UnitManagerNonCap(), qnkNone},
        {&unit, qnkUnit},
        {&unit.UnitSalesManager(), qnkUnitSalesManager},
        {&unit.UnitSalesManager().GetUnitSale(0), qnkUnitSale},
        {&scheme.CostGroupManager(), qnkCostGroupManager},
        {group, qnkCostGroup},
        {group->GetCost(0), qnkCost},
        {scheme.LoanManager().GetLoan(0), qnkLoan},
        {&scheme.LoanManager(), qnkLoanManager},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassTypeOf(c.object), c.type) << QuenClassTypeNames[c.type];
    // Reached through the sensitivity side as well.
    EXPECT_EQ(ClassTypeOf(static_cast<const IQuenSensitivity*>(&unit)), qnkUnit);
    EXPECT_EQ(ClassTypeOf(static_cast<const IQuenSensitivity*>(&scheme.UnitManager().UnitManagerCap())), qnkNone);
    EXPECT_EQ(ClassTypeOf(static_cast<const IQuenSensitivity*>(nullptr)), qnkNone);
}

// Names and notes hold CR/LF and text shaped like section markers ("[*UNIT_END]", "[*LOAN]"), so
// the copy must carry them through unchanged.
TEST(QuenSchemeObjects, CopyAndPasteUnitsGroupsAndLoans) {
    TQuenScheme scheme;
    scheme.UnitManager().CreateTestData();
    scheme.CostGroupManager().CreateTestData();
    scheme.LoanManager().CreateTestData();
    TQuenUnit& unit = scheme.UnitManager().GetUnit(1);
    unit.SetUnitNameDev("Flats\r\n[*UNIT_END] block");
    TQuenCostGroup* group = scheme.CostGroupManager().GetCostGroup(2);
    group->GetCost(0)->SetCostName("Fees = 5%\nsecond line");
    TQuenLoan* loan = scheme.LoanManager().GetLoan(0);
    loan->SetNotes("Line one\r\nLine two [*LOAN]");

    auto unitCopy = CopyStorableObject(&unit);
    auto groupCopy = CopyStorableObject(group);
    auto loanCopy = CopyStorableObject(loan);
    ASSERT_NE(dynamic_cast<TQuenUnit*>(unitCopy.get()), nullptr);
    ASSERT_NE(dynamic_cast<TQuenCostGroup*>(groupCopy.get()), nullptr);
    ASSERT_NE(dynamic_cast<TQuenLoan*>(loanCopy.get()), nullptr);
    const auto& u = dynamic_cast<const TQuenUnit&>(*unitCopy);
    ExpectSameProperties(unit, u, "unit");
    ExpectSameProperties(unit.UnitSalesManager(), u.UnitSalesManager(), "sales");
    ASSERT_EQ(u.UnitSalesManager().NumberOfSales(), unit.UnitSalesManager().NumberOfSales());
    const auto& g = dynamic_cast<const TQuenCostGroup&>(*groupCopy);
    ExpectSameProperties(*group, g, "group");
    ASSERT_EQ(g.NumberOfCosts(), group->NumberOfCosts());
    for (int i = 0; i < g.NumberOfCosts(); ++i) ExpectSameProperties(*group->GetCost(i), *g.GetCost(i), "cost");
    ExpectSameProperties(*loan, dynamic_cast<const TQuenLoan&>(*loanCopy), "loan");

    // Objects of other classes give no copy.
    EXPECT_EQ(CopyStorableObject(nullptr), nullptr);
    EXPECT_EQ(CopyStorableObject(&scheme), nullptr);
    EXPECT_EQ(CopyStorableObject(group->GetCost(0)), nullptr);
    EXPECT_EQ(CopyStorableObject(&unit.UnitSalesManager().GetUnitSale(0)), nullptr);

    // Pasting hands each copy to its manager; anything else is dropped.
    const int units = scheme.NumberOfUnits();
    const int groups = scheme.CostGroupManager().NumberOfCostGroups();
    const int loans = scheme.LoanManager().NumberOfLoans();
    const IQuenStorage* pastedUnit = unitCopy.get();
    // Each pasted copy is appended at the end of its manager. A bare cost and null are ignored
    // without changing any count.
    scheme.AddCopiedObject(std::move(unitCopy));
    scheme.AddCopiedObject(std::move(groupCopy));
    scheme.AddCopiedObject(std::move(loanCopy));
    scheme.AddCopiedObject(std::make_unique<TQuenCost>());
    scheme.AddCopiedObject(nullptr);
    EXPECT_EQ(scheme.NumberOfUnits(), units + 1);
    EXPECT_EQ(scheme.CostGroupManager().NumberOfCostGroups(), groups + 1);
    EXPECT_EQ(scheme.LoanManager().NumberOfLoans(), loans + 1);
    // The unit manager keeps the very object handed in, not another copy of it.
    EXPECT_EQ(&scheme.UnitManager().GetUnit(units), pastedUnit);
    EXPECT_EQ(scheme.UnitManager().GetUnit(units).UnitNameDev(), "Flats\r\n[*UNIT_END] block");
    EXPECT_EQ(scheme.LoanManager().GetLoan(loans)->Notes(), "Line one\r\nLine two [*LOAN]");
}

}  // namespace
}  // namespace quentiva
