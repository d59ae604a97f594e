// The figures of the five charts, read from calculated schemes built in code.
#include "reports/ChartData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "support/FormatSettingsScope.h"
#include "foundation/DateTimeUtils.h"
#include "support/EngineTestSupport.h"

namespace quentiva {
namespace {

using enginetest::TTestScheme;

// Adds the point values starting from 0.0, so an empty series sums to 0.
double Sum(const std::vector<TChartPoint>& points) {
    return std::accumulate(points.begin(), points.end(), 0.0,
                           [](double total, const TChartPoint& p) { return total + p.Value; });
}

// A timeline bar starts on the date of its first month (month m is StartDate plus
// m - 1 months) and lasts its duration, so a bar from month m of d months ends on
// StartDate plus m - 1 + d months.
TEST(TimelineChartData, BarsRunFromTheirFirstMonthForTheirDuration) {
    struct TCase {
        const char* Name;
        TDateTime Start;
        int BuildStart, BuildMonths, SalesStart, SalesMonths;
        TDateTime BuildFrom, BuildTo, SalesFrom, SalesTo;
    };
    // 1 Jan 2024 plus 0 months, then plus 12, gives the build bar. The sales bar runs from plus 12
    // to plus 15, ending on 1 Apr 2025.
    const TCase cases[] = {
        {.Name = "12-month build from month 1",
         .Start = EncodeDate(2024, 1, 1), .BuildStart = 1, .BuildMonths = 12, .SalesStart = 13, .SalesMonths = 3,
         .BuildFrom = EncodeDate(2024, 1, 1), .BuildTo = EncodeDate(2025, 1, 1),
         .SalesFrom = EncodeDate(2025, 1, 1), .SalesTo = EncodeDate(2025, 4, 1)},
        // The 31st moves back to the last day of a shorter month.
        {.Name = "start on the 31st",
         .Start = EncodeDate(2023, 12, 31), .BuildStart = 3, .BuildMonths = 1, .SalesStart = 4, .SalesMonths = 2,
         .BuildFrom = EncodeDate(2024, 2, 29), .BuildTo = EncodeDate(2024, 3, 31),
         .SalesFrom = EncodeDate(2024, 3, 31), .SalesTo = EncodeDate(2024, 5, 31)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestScheme t;
        t.S.SetStartDate(c.Start);
        t.Unit("Block A", c.BuildStart, c.BuildMonths, c.SalesStart, c.SalesMonths, 100000, 150000);
        t.S.UnitManager().GetUnit(0).SetUnitNameDev("Block A");
        t.Calculate();
        const TTimelineChartData data = BuildTimelineChartData(t.S);
        // Each unit gives two bars, build then sales, on consecutive rows.
        ASSERT_EQ(data.Bars.size(), 2u);
        EXPECT_EQ(data.Bars[0].Label, "Block A Build");
        EXPECT_EQ(data.Bars[0].Row, 0);
        EXPECT_EQ(data.Bars[0].Start, c.BuildFrom);
        EXPECT_EQ(data.Bars[0].End, c.BuildTo);
        EXPECT_EQ(data.Bars[1].Label, "Block A Sales");
        EXPECT_EQ(data.Bars[1].Row, 1);
        EXPECT_EQ(data.Bars[1].Start, c.SalesFrom);
        EXPECT_EQ(data.Bars[1].End, c.SalesTo);
    }
}

// The timeline agrees with the key dates the reports print.
TEST(TimelineChartData, FirstBuildBarStartsOnTheConstructionStartDate) {
    TTestScheme t;
    t.S.SetStartDate(EncodeDate(2024, 1, 1));
    t.Unit("A", 4, 6, 10, 2, 100000, 150000);
    t.Unit("B", 2, 3, 5, 1, 100000, 150000);
    t.Calculate();
    const TTimelineChartData data = BuildTimelineChartData(t.S);
    // Unit B's bars come third and fourth, on rows 2 and 3.
    ASSERT_EQ(data.Bars.size(), 4u);
    EXPECT_EQ(data.Bars[2].Row, 2);
    EXPECT_EQ(data.Bars[3].Row, 3);
    // B builds from month 2 and sells from month 5, earlier than A's months 4 and 10. The scheme's
    // key dates are therefore B's first months.
    EXPECT_EQ(data.Bars[2].Start, t.S.ConstructionStartDate());
    EXPECT_EQ(data.Bars[3].Start, t.S.SaleStartDate());
}

TEST(TimelineChartData, EmptyWithoutUnits) {
    TQuenScheme scheme;
    // An uncalculated scheme with no units.
    EXPECT_TRUE(BuildTimelineChartData(scheme).Bars.empty());
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    struct TCase {
        double Value, Rounded;
    };
    // Only exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Values just off a
    // half round normally, and large halves check that no precision is lost.
    const TCase cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3},
                           {1234567.5, 1234568}, {1234566.5, 1234566}, {-0.4, -0.0}};
    for (const TCase& c : cases) EXPECT_EQ(RoundHalfEven(c.Value), c.Rounded) << c.Value;
}

TEST(ValuesChartData, ProfitSliceIsTheWholeNumberNearestTheProfit) {
    struct TCase {
        double Profit, Slice;
    };
    // The slice is the magnitude of the profit, so -3.5 gives 4.
    const TCase cases[] = {{2.5, 2}, {3.5, 4}, {-3.5, 4}, {1000.49, 1000}};
    for (const TCase& c : cases) {
        TQuenScheme scheme;
        scheme.SetProfitAmount(c.Profit);
        const TValuesChartData data = BuildValuesChartData(scheme);
        ASSERT_EQ(data.Slices.size(), 6u);
        EXPECT_EQ(data.Slices[0].Label, "Profit");
        EXPECT_EQ(data.Slices[0].Value, c.Slice) << c.Profit;
    }
}

// A scheme with a build, interest on debt, site costs, sale costs and additional costs.
struct TFundedScheme : TTestScheme {
    TQuenLoan* Bank = nullptr;
    // Builds unit A in months 1 to 4 for 120000 and sells it in months 5 and 6. It calculates the
    // scheme before any test reads it.
    explicit TFundedScheme(double debtRatio, double saleValue = 300000) {
        S.SetStartDate(EncodeDate(2024, 1, 1));
        S.SetSiteValue(50000);
        Unit("A", 1, 4, 5, 2, 120000, saleValue);
        Bank = Debt(debtRatio, 0.08);
        Calculate();
    }
};

TEST(LoansChartData, WithoutEquityTheEquityLineIsFlatAndTheFirstMovementIsMinusTheFirstBalance) {
    // All debt and no sale receipts (any surplus of the last month is paid out to the
    // equity): the equity tranche never moves.
    TFundedScheme t(1.0, 0);
    const TLoansChartData data = BuildLoansChartData(t.S);
    const auto& finance = data.Series[TLoansChartData::Finance].Points;
    const auto& equity = data.Series[TLoansChartData::Equity].Points;
    const auto& movement = data.Series[TLoansChartData::Movement].Points;
    const int months = t.S.Cashflow().NumberOfPaymentCollections();
    ASSERT_GT(months, 1);
    // One point per month of the cashflow.
    ASSERT_EQ(finance.size(), static_cast<std::size_t>(months));
    ASSERT_EQ(equity.size(), finance.size());
    ASSERT_EQ(movement.size(), finance.size());
    ASSERT_NE(finance[0].Value, 0);
    for (const TChartPoint& p : equity) EXPECT_EQ(p.Value, 0);
    // The first movement is 0 less the first balance.
    EXPECT_EQ(movement[0].Value, -finance[0].Value);
    // The first movement has an empty label, while finance points carry the month number: the
    // third point is labelled "3".
    EXPECT_EQ(movement[0].Label, "");
    EXPECT_EQ(finance[2].Label, "3");
    for (int m = 1; m <= months; ++m)
        EXPECT_EQ(finance[static_cast<std::size_t>(m - 1)].Value,
                  t.S.Cashflow().GetPaymentCollectionForMonth(m)->TotalLoanBalance());
}

TEST(LoansChartData, EquityLineRunsTheMonthlyEquityBalancesAndMovementComparesMonths) {
    TFundedScheme t(0.6);
    const TLoansChartData data = BuildLoansChartData(t.S);
    const auto& finance = data.Series[TLoansChartData::Finance].Points;
    const auto& equity = data.Series[TLoansChartData::Equity].Points;
    const auto& movement = data.Series[TLoansChartData::Movement].Points;
    double running = 0;
    double previous = 0;
    bool someEquity = false;
    for (int m = 1; m <= t.S.Cashflow().NumberOfPaymentCollections(); ++m) {
        const auto& period = *t.S.Cashflow().GetPaymentCollectionForMonth(m);
        const double e = period.LoanPaymentManager().GetEquityBalance();
        someEquity = someEquity || e != 0;
        running += e;
        const auto i = static_cast<std::size_t>(m - 1);
        // The equity line is the running sum of each month's equity balance.
        EXPECT_EQ(equity[i].Value, running) << m;
        // Each month's movement is the previous month's finance value less this month's equity
        // balance plus loan balance. Before month 1 the previous value is 0.
        EXPECT_EQ(movement[i].Value, previous - (e + period.TotalLoanBalance())) << m;
        previous = finance[i].Value;
    }
    EXPECT_TRUE(someEquity);
}

TEST(SpendChartData, MonthlyBarsAddUpToTheLedgerTotalsWithTheirSigns) {
    TFundedScheme t(1.0);
    const TSpendChartData data = BuildSpendChartData(t.S);
    const TQuenCashflow& ledger = t.S.Cashflow();
    const auto& build = data.Series[TSpendChartData::Build];
    const auto& interest = data.Series[TSpendChartData::Interest];
    EXPECT_EQ(build.Title, "Build");
    EXPECT_EQ(data.Series[TSpendChartData::Additional].Title, "Additional");
    EXPECT_EQ(interest.Title, "Interest");
    EXPECT_EQ(build.Colour, (TChartColour{0, 64, 128}));
    EXPECT_EQ(data.Series[TSpendChartData::Additional].Colour, (TChartColour{0, 128, 192}));
    // One bar per month, labelled from "1".
    ASSERT_EQ(build.Points.size(), static_cast<std::size_t>(ledger.NumberOfPaymentCollections()));
    EXPECT_EQ(build.Points[0].Label, "1");
    EXPECT_DOUBLE_EQ(Sum(build.Points), ledger.GetTotalForPaymentType(cptBuild));
    // The build spend keeps its negative sign, matching the 120000 build cost.
    EXPECT_DOUBLE_EQ(Sum(build.Points), -120000);
    // The interest series combines debt and equity interest.
    EXPECT_DOUBLE_EQ(Sum(interest.Points),
                     ledger.GetTotalForPaymentType(cptDebtInterest) + ledger.GetTotalForPaymentType(cptEquityInterest));
    EXPECT_LT(Sum(interest.Points), 0);
    EXPECT_DOUBLE_EQ(Sum(data.Series[TSpendChartData::Additional].Points),
                     ledger.GetTotalForPaymentType(cptAdditionalBuildCosts));
}

TEST(SpendChartData, HoverTextNamesSeriesMonthAndWholeAmount) {
    testing::TFormatSettingsScope uk;
    TSpendChartData data;
    data.Series[TSpendChartData::Build] = {"Build", {}, {{"1", -1000.0}, {"2", -30000.6}}};
    data.Series[TSpendChartData::Interest] = {"Interest", {}, {{"1", -12.5}}};
    // The hover text shows the series title, the month (index plus one) and the whole amount.
    // -30000.6 shows as 30,001, and -12.5 shows as 13, rounded away from zero rather than
    // half-even.
    EXPECT_EQ(SpendChartHoverText(data, TSpendChartData::Build, 1), "Build: Month 2 = -\xC2\xA3" "30,001");
    EXPECT_EQ(SpendChartHoverText(data, TSpendChartData::Interest, 0), "Interest: Month 1 = -\xC2\xA3" "13");
    // Index 2 is past Build's two points, and series 3 has no entry here, so both give an empty
    // string.
    EXPECT_EQ(SpendChartHoverText(data, TSpendChartData::Build, 2), "");
    EXPECT_EQ(SpendChartHoverText(data, 3, 0), "");
    TFormatSettings euro = UKFormatSettings();
    euro.CurrencyString = "\xE2\x82\xAC";
    euro.CurrencyFormat = 3;
    euro.NegCurrFormat = 8;
    euro.ThousandSeparator = ".";
    // Under these settings the currency sign follows the amount after a space, and "." groups the
    // thousands.
    EXPECT_EQ(SpendChartHoverText(data, TSpendChartData::Build, 0, euro), "Build: Month 1 = -1.000 \xE2\x82\xAC");
}

TEST(CostsChartData, FiveMagnitudesOfTheLedgerTotals) {
    TFundedScheme t(1.0);
    const TCostsChartData data = BuildCostsChartData(t.S);
    const TQuenCashflow& ledger = t.S.Cashflow();
    const auto total = [&ledger](TCashflowPaymentType type) { return ledger.GetTotalForPaymentType(type); };
    ASSERT_EQ(data.Points.size(), 5u);
    ASSERT_EQ(data.Colours.size(), 5u);
    // Purchase and site costs each count as a magnitude before they are added. Interest is summed
    // first, then its magnitude is taken.
    const TChartPoint expected[] = {
        {"Purchase+Site", std::fabs(total(cptInitialPurchase)) + std::fabs(total(cptSiteCosts))},
        {"Finance", std::fabs(total(cptDebtInterest) + total(cptEquityInterest))},
        {"Build Costs", 120000},
        {"Additional Build Costs", std::fabs(total(cptAdditionalBuildCosts))},
        {"Sale Costs", std::fabs(total(cptSaleCosts))},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(data.Points[i].Label, expected[i].Label);
        EXPECT_DOUBLE_EQ(data.Points[i].Value, expected[i].Value) << expected[i].Label;
    }
    // Equal to the site value of 50000 set on the scheme.
    EXPECT_DOUBLE_EQ(data.Points[0].Value, 50000);
    EXPECT_GT(data.Points[1].Value, 0);

    // The values chart repeats them, rounded, after the profit.
    const TValuesChartData values = BuildValuesChartData(t.S);
    ASSERT_EQ(values.Slices.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(values.Slices[i + 1].Label, expected[i].Label);
        // The values chart rounds each cost half-even and places them after the profit slice.
        EXPECT_EQ(values.Slices[i + 1].Value, RoundHalfEven(data.Points[i].Value));
    }
    EXPECT_EQ(values.Slices[0].Value, RoundHalfEven(std::fabs(t.S.ProfitAmount())));
}

}  // namespace
}  // namespace quentiva
