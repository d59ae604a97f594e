#include "engine/Returns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "support/EngineTestSupport.h"
#include "foundation/FormatSettings.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::CommaFormatSettings;

using testing::TFormatSettingsScope;

using namespace enginetest;

// The series discounted at x, month 1 undiscounted, and the same with every term's
// magnitude (the scale a rounding error is measured against).
std::pair<double, double> Discounted(const std::vector<double>& series, double x) {
    double sum = 0, scale = 0;
    for (std::size_t k = 0; k < series.size(); ++k) {
        const double term = series[k] / std::pow(1 + x, static_cast<double>(k));
        sum += term;
        scale += std::fabs(term);
    }
    return {sum, scale};
}

std::vector<double> Repeat(std::vector<double> series, int count, double value) {
    series.insert(series.end(), static_cast<std::size_t>(count), value);
    return series;
}

TEST(Returns, MonthlyRateOfSeriesWithAClosedForm) {
    struct TCase {
        std::string Name;
        std::vector<double> Series;
        double Expected;
    };
    // -150 - 150 v + 400 v^2 = 0 with v = 1 / (1 + x).
    const double worked = 1 / ((150 + std::sqrt(150.0 * 150 + 4 * 400 * 150)) / (2 * 400)) - 1;
    const TCase cases[] = {
        {"one month", {-100, 110}, 0.1},
        {"worked example", {-150, -150, 400}, worked},
        {"loss", {-100, 90}, -0.1},
        {"tenfold", {-1, 10}, 9},
        {"zeros around", {0, 0, -100, 0, 121, 0}, 0.1},
        {"receipt first", {100, -110}, 0.1},
        // Two changes of sign, roots 1 and 2: the search from 0.1 reaches 1 first.
        {"two roots", {-1, 5, -6}, 1},
    };
    for (const auto& c : cases) {
        const std::optional<double> x = MonthlyInternalRateOfReturn(c.Series);
        ASSERT_TRUE(x.has_value()) << c.Name;
        EXPECT_NEAR(*x, c.Expected, 1e-12 * std::fabs(c.Expected)) << c.Name;
    }
    EXPECT_NEAR(worked, 0.2078, 0.00005);
}

TEST(Returns, MonthlyRateWherePlainNewtonFails) {
    // 24 months of -100, 11 quiet months, then 3,000.
    const std::vector<double> series = Repeat(Repeat({}, 24, -100), 11, 0.0);
    std::vector<double> full = series;
    full.push_back(3000);
    const std::optional<double> x = MonthlyInternalRateOfReturn(full);
    ASSERT_TRUE(x.has_value());
    EXPECT_NEAR(*x, 0.0094497, 0.5e-7);
    const auto [sum, scale] = Discounted(full, *x);
    EXPECT_LT(std::fabs(sum), 1e-12 * scale);
}

TEST(Returns, MonthlyRateOfLongSeriesDoesNotOverflow) {
    struct TCase {
        std::vector<double> Series;
        bool Negative;
    };
    const TCase cases[] = {
        {Repeat(Repeat({}, 1000, -100), 2200, 60), false},
        {Repeat(Repeat({}, 1000, -100), 2200, 40), true},
        {Repeat({-100000}, 3199, 1), true},  // a heavy loss: the rate is far below 0
        {Repeat({-1}, 3199, 1000), false},   // a huge rate: far above 2 a month
    };
    for (const auto& c : cases) {
        const std::optional<double> x = MonthlyInternalRateOfReturn(c.Series);
        ASSERT_TRUE(x.has_value());
        EXPECT_EQ(*x < 0, c.Negative) << *x;
        EXPECT_GT(*x, -1);
        const auto [sum, scale] = Discounted(c.Series, *x);
        ASSERT_TRUE(std::isfinite(scale));
        EXPECT_LT(std::fabs(sum), 1e-9 * scale) << *x;
    }
}

TEST(Returns, SeriesWithoutARoot) {
    const std::vector<std::vector<double>> cases = {
        {}, {0, 0, 0}, {-5}, {100, 200}, {-100, -1}, {0, -3, 0}, {-100, NAN, 110}, {-100, INFINITY, 110},
        {-1, 1, -1},  // two changes of sign, no real root
    };
    for (const auto& series : cases) EXPECT_FALSE(MonthlyInternalRateOfReturn(series).has_value()) << series.size();
}

// A ledger whose months' cashflow is the series: a build cost or a sale receipt each,
// with an equity principal entry against it that the cashflow leaves out.
void FillMonths(TQuenCashflow& cashflow, const std::vector<double>& months) {
    cashflow.InitialisePaymentCollections(1, static_cast<int>(months.size()));
    static int tag = 0;
    for (std::size_t i = 0; i < months.size(); ++i) {
        auto& period = *cashflow.GetPaymentCollectionForMonth(static_cast<int>(i) + 1);
        period.AddPayment(period.Month(), 0, months[i] < 0 ? cptBuild : cptSaleProceeds, &tag, "x", months[i]);
        period.AddPayment(period.Month(), 0, cptEquityPrincipal, &tag, "e", -months[i]);
    }
}

TEST(Returns, LedgerIrrIsAnnualisedFromTheMonthlyAllTotals) {
    struct TCase {
        std::vector<double> Months;
        double Expected;
    };
    const TCase cases[] = {
        {{-100, 110}, std::pow(1.1, 12) - 1},
        {{-100, 90}, std::pow(0.9, 12) - 1},
        {{-100, -100}, 0},  // no positive month
        {{-1, 10}, 0},      // 900% a month is absurd
        {{}, 0},
    };
    for (const auto& c : cases) {
        TQuenCashflow cashflow;
        FillMonths(cashflow, c.Months);
        EXPECT_NEAR(cashflow.CalculateIRR(), c.Expected, 1e-12 * std::fabs(c.Expected));
    }
    EXPECT_NEAR(std::pow(1.1, 12) - 1, 2.138, 0.0005);
}

TEST(Returns, IrrThatCannotBeGivenSaysWhy) {
    struct TCase {
        std::vector<double> Months;
        std::optional<double> Expected;
        std::string Reason;
    };
    const TCase cases[] = {
        {{-100, 110}, std::pow(1.1, 12) - 1, ""},
        // Nothing paid or received: nothing to return, as the scheme's other figures.
        {{}, 0.0, ""},
        {{0, 0, 0}, 0.0, ""},
        {{100, 200}, std::nullopt,
         "The IRR is n/a: no month of the cashflow is an outlay, so nothing is put in to earn a return"},
        {{0, 50, 0}, std::nullopt,
         "The IRR is n/a: no month of the cashflow is an outlay, so nothing is put in to earn a return"},
        {{-100, -1}, std::nullopt, "The IRR is n/a: no month of the cashflow is income, so nothing comes back"},
        {{-1, 1, -1}, std::nullopt, "The IRR is n/a: no rate brings the cashflow's present value to 0"},
        // 900% a month.
        {{-1, 10}, std::nullopt, "The IRR is n/a: the rate that brings the cashflow to 0 is over 200% a month"},
    };
    for (const auto& c : cases) {
        TQuenCashflow cashflow;
        FillMonths(cashflow, c.Months);
        const TIRRFinding found = FindIRR(cashflow);
        const std::string name = std::to_string(c.Months.size()) + " months";
        EXPECT_EQ(found.Reason, c.Reason) << name;
        ASSERT_EQ(found.Annual.has_value(), c.Expected.has_value()) << name;
        if (c.Expected) {
            EXPECT_NEAR(*found.Annual, *c.Expected, 1e-12) << name;
        }
        // Runs and tables read 0 where there is no rate.
        EXPECT_EQ(cashflow.CalculateIRR(), found.Annual.value_or(0)) << name;
    }
}

// The worked example of the funding: one unit, a 70% loan and equity, no interest.
struct TWorkedExample : TTestScheme {
    TWorkedExample() {
        Unit("Unit 1", 1, 2, 3, 1, 1000, 1100);
        Debt(0.7, 0);
        S.SetDCFRate(0);
        Calculate();
    }
};

TEST(Returns, WorkedExampleFigures) {
    TWorkedExample t;
    const double totals[] = {-150, -150, 400};
    ASSERT_EQ(t.S.Cashflow().NumberOfPaymentCollections(), 3);
    for (int m = 1; m <= 3; ++m) EXPECT_EQ(t.Period(m).GetTotalForMonth(cptAll), totals[m - 1]);
    EXPECT_EQ(t.S.Cashflow().GetTotalDevelopmentCosts(), -1000);
    EXPECT_EQ(t.S.ProfitAmount(), 100);
    EXPECT_EQ(t.S.ProfitPercentage(), 0.1);
    const double monthly = 1 / ((150 + std::sqrt(150.0 * 150 + 4 * 400 * 150)) / (2 * 400)) - 1;
    EXPECT_NEAR(t.S.CalculateIRR(), std::pow(1 + monthly, 12) - 1, 1e-12);
    // With a discount rate of 0 the present value is the plain sum.
    EXPECT_EQ(t.S.CalculateNPV(), 100);
    EXPECT_EQ(t.S.CalculateDCF(), 100);
}

TEST(Returns, WorkedExampleFileGivesTheSameFigures) {
    TQuenScheme s;
    s.LoadFromLines(ReadLinesFromFile(std::string(QUENTIVA_EXAMPLES_DIR) + "/WorkedExample.qvd"));
    ASSERT_EQ(s.Cashflow().NumberOfPaymentCollections(), 3);
    const double totals[] = {-150, -150, 400};
    for (int m = 1; m <= 3; ++m) EXPECT_EQ(s.Cashflow().GetPaymentCollectionForMonth(m)->GetTotalForMonth(cptAll), totals[m - 1]);
    EXPECT_EQ(s.ProfitAmount(), 100);
    EXPECT_EQ(s.ProfitPercentage(), 0.1);
    EXPECT_NEAR(std::pow(1 + s.CalculateIRR(), 1.0 / 12) - 1, 0.2078, 0.00005);
}

TEST(Returns, PresentValuesDiscountEveryMonthAndDcfLeavesTheSiteOut) {
    for (double rate : {0.0, 0.1, 0.25}) {
        TWorkedExample plain;
        plain.S.SetDCFRate(rate);
        TWorkedExample bought;
        bought.S.SetDCFRate(rate);
        bought.S.SetSiteValue(50);
        TQuenCost* legal = bought.Group().AddCost("Legal", 0.1, btSiteCosts, cltSite, cmtSitePurchase, cctSite, false);
        ASSERT_NE(legal, nullptr);

        const double npv = bought.S.CalculateNPV();
        const double dcf = bought.S.CalculateDCF();
        const double m = std::pow(1 + rate, 0.083333333) - 1;
        double expectedNpv = 0, expectedDcf = 0;
        for (int i = 1; i <= 3; ++i) {
            const auto& p = bought.Period(i);
            const double factor = 1 / std::pow(1 + m, i);
            expectedNpv += p.GetTotalForMonth(cptAll) * factor;
            expectedDcf += (p.GetTotalForMonth(cptAll) - p.GetTotalForMonth(cptSiteCosts) -
                            p.GetTotalForMonth(cptInitialPurchase)) * factor;
        }
        EXPECT_DOUBLE_EQ(npv, expectedNpv) << rate;
        EXPECT_DOUBLE_EQ(dcf, expectedDcf) << rate;
        if (rate == 0) {
            // The site purchase of 50 and its 5 of costs come off the present value; the
            // DCF leaves them out, and without interest they cost nothing else.
            EXPECT_EQ(npv, plain.S.CalculateNPV() - 55);
            EXPECT_EQ(dcf, plain.S.CalculateDCF());
        } else {
            // Discounted, the loan drawn in month 1 and repaid in month 3 moves the DCF.
            EXPECT_GT(dcf, plain.S.CalculateDCF()) << rate;
        }
    }
}

TEST(Returns, ProfitOnGrossDevelopmentValue) {
    struct TCase {
        double Value;
        double Profit;
        double Expected;
        std::string Dot;
        std::string Comma;
    };
    const TCase cases[] = {
        {1200, 150, 12.5, "12.500%", "12,500%"},
        {1200, -12, -1, "-1.000%", "-1,000%"},
        {0, 150, 0, "0.000%", "0,000%"},
        {3000, 1, 1.0 / 3000 * 100, "0.033%", "0,033%"},
    };
    for (const auto& c : cases) {
        TTestScheme t;
        t.Unit("U", 1, 2, 3, 1, 0, c.Value);
        t.S.SetProfitAmount(c.Profit);
        EXPECT_DOUBLE_EQ(t.S.ProfitOnGDV(), c.Expected);
        {
            const TFormatSettingsScope dot;
            EXPECT_EQ(t.S.ProfitOnGDVAsFormattedString(), c.Dot);
        }
        const TFormatSettingsScope comma(CommaFormatSettings());
        EXPECT_EQ(t.S.ProfitOnGDVAsFormattedString(), c.Comma);
    }
}

TEST(Returns, SchemeBorrowingMoreThanItSpendsHasNoIrr) {
    // Built for 600 over two months, sold for 1,100 in month 3, a loan of 150% of the
    // spending without interest: months 1 and 2 draw 450 against 300 spent, and the
    // 150 beyond the spending goes straight back to the loan (0 each); month 3 repays
    // the 600 owed out of 1,100 (+500). Nothing is ever put in.
    TTestScheme t;
    t.Unit("Unit 1", 1, 2, 3, 1, 600, 1100);
    t.Debt(1.5, 0);
    t.Calculate();
    for (int m = 1; m <= 3; ++m) EXPECT_EQ(t.Period(m).GetTotalForMonth(cptAll), m < 3 ? 0 : 500) << m;
    const TIRRFinding found = FindIRR(t.S.Cashflow());
    EXPECT_FALSE(found.Annual.has_value());
    EXPECT_EQ(found.Reason,
              "The IRR is n/a: no month of the cashflow is an outlay, so nothing is put in to earn a return");
    EXPECT_EQ(t.S.CalculateIRR(), 0);
}

}  // namespace
}  // namespace quentiva
