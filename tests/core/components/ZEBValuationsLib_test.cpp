#include "components/ZEBValuationsLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/DateTimeUtils.h"
#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

TEST(ValuationsLib, PeriodRateByCodeUsesTheStoredMonthlyExponent) {
    struct RateCase {
        int code;
        double annual;
        double expected;
    };
    const std::vector<RateCase> cases = {
        {0, 0.12, std::pow(1.12, 0.083333333) - 1},
        {0, 0.06, std::pow(1.06, 0.083333333) - 1},
        {7, 0.12, std::pow(1.12, 0.083333333) - 1},   // unknown codes are monthly
        {-1, 0.12, std::pow(1.12, 0.083333333) - 1},
        {1, 0.05, std::pow(1.05, 0.25) - 1},
        {2, 0.05, std::pow(1.05, 0.25) - 1},
        {3, 0.05, 0.05},
        {4, 0.05, 0.05},
        {0, 0, 0},
        {0, -1, -1},
        {3, -1.5, -1.5},  // a whole exponent is defined for any rate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " rate " + std::to_string(c.annual));
        EXPECT_NEAR(PeriodRate(c.code, c.annual), c.expected, 1e-15);
    }
    // Published figures: 6% a year is about 0.0048676 a month; 5% about 0.0122722 a quarter.
    EXPECT_NEAR(PeriodRate(0, 0.06), 0.0048676, 5e-8);
    EXPECT_NEAR(PeriodRate(2, 0.05), 0.0122722, 5e-8);
    // Nine threes, not an exact twelfth: twelve months compound to slightly less than the year.
    const double monthly = PeriodRate(0, 0.12);
    EXPECT_NE(monthly, std::pow(1.12, 1.0 / 12) - 1);
    EXPECT_LT(std::pow(1 + monthly, 12), 1.12);
    EXPECT_NEAR(std::pow(1 + monthly, 12), 1.12, 1e-8);
}

TEST(ValuationsLib, PeriodRateRefusesARateWithNoRealFractionalPower) {
    for (int code : {0, 1, 2, 9}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(PeriodRate(code, -1.5), EQuentivaError);
    }
}

TEST(ValuationsLib, AnnualRateByCode) {
    struct AnnualCase {
        int code;
        double periodRate;
        double expected;
    };
    const std::vector<AnnualCase> cases = {
        {0, 0.01, std::pow(1.01, 12) - 1},
        {-3, 0.01, std::pow(1.01, 12) - 1},
        {1, 0.01, std::pow(1.01, 4) - 1},
        {2, 0.01, std::pow(1.01, 4) - 1},
        {3, 0.01, (1 + 0.01) - 1},  // computed as a power of 1, not passed through
        {4, 0.01, (1 + 0.01) - 1},
        {5, 0.0001, std::pow(1.0001, 365) - 1},
        {12, 0.0001, std::pow(1.0001, 365) - 1},
        {0, 2, std::pow(3.0, 12) - 1},  // 2 itself is still converted
        {0, 2.0001, 0},
        {0, 50, 0},
        {0, -1, 0},
        {0, -0.5, std::pow(0.5, 12) - 1},
        {0, -1.5, std::pow(-0.5, 12) - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " rate " + std::to_string(c.periodRate));
        EXPECT_DOUBLE_EQ(AnnualRate(c.code, c.periodRate), c.expected);
    }
    // Quarterly and annual conversions undo each other.
    for (double annual : {0.0, 0.03, 0.05, 0.125, 0.4}) {
        SCOPED_TRACE(annual);
        EXPECT_NEAR(AnnualRate(2, PeriodRate(2, annual)), annual, 1e-12);
        EXPECT_NEAR(AnnualRate(0, PeriodRate(0, annual)), annual, 1e-8);
    }
}

TEST(ValuationsLib, YearsPurchaseAtTheWorkedFigures) {
    // Freehold at 5%: 999 years in arrears is 20 to double precision.
    EXPECT_DOUBLE_EQ(YearsPurchase(0.05, 999), 20.0);
    EXPECT_NEAR(100000 * YearsPurchase(0.05, 999) / 1.058, 1890359.17, 0.005);
    // Quarterly in advance: a quarter's rent on the years' purchase of 4 x 999 quarters, plus one.
    const double quarterly = PeriodRate(2, 0.05);
    EXPECT_NEAR(25000 * YearsPurchase(quarterly, 3996) + 25000, 2062118.84, 0.005);
    // Leasehold, 50 years, after a ground rent of 5,000.
    EXPECT_NEAR((100000 - 5000) * YearsPurchase(0.05, 50), 1734312.92, 0.005);
    // A rate above 1 is a number of percent.
    EXPECT_DOUBLE_EQ(YearsPurchase(5, 50), YearsPurchase(0.05, 50));
}

TEST(ValuationsLib, YearsPurchaseMatchesTheAnnuityFactor) {
    const std::vector<double> rates = {0.0001, 0.001, 0.0048676, 0.01, 0.0122722, 0.05, 0.075, 0.1, 0.25, 0.5, 1};
    const std::vector<double> periods = {1, 2, 3, 4, 12, 25, 50, 99, 120, 999, 3996};
    for (double i : rates) {
        for (double n : periods) {
            SCOPED_TRACE("rate " + std::to_string(i) + " periods " + std::to_string(n));
            const double annuity = (1 - std::pow(1 + i, -n)) / i;
            EXPECT_NEAR(YearsPurchase(i, n), annuity, 1e-10 * annuity);
        }
    }
    // Percent rates: 7.5 is 0.075, 100.5 is 1.005.
    for (double n : periods) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(YearsPurchase(7.5, n), (1 - std::pow(1.075, -n)) / 0.075, 1e-10);
        EXPECT_NEAR(YearsPurchase(100.5, n), (1 - std::pow(2.005, -n)) / 1.005, 1e-10);
    }
    // One period in arrears at i is 1 / (1 + i).
    EXPECT_DOUBLE_EQ(YearsPurchase(0.25, 1), 1 / 1.25);
}

TEST(ValuationsLib, YearsPurchaseNeverFailsOnZeroRatesOrPeriods) {
    struct EdgeCase {
        double rate;
        double periods;
        double expected;
    };
    const std::vector<EdgeCase> cases = {
        {0, 10, 0},     {0, 0, 0},     {0, -5, 0},
        {0.05, 0, 0},   {0.05, -1, 0}, {5, 0, 0},
        {-1, 10, 0},    // f = -1 + -1 / (0 - 1) = 0
        {1e-20, 10, 10},  // too small to compound: undiscounted
        {0.05, std::numeric_limits<double>::infinity(), 20},  // a perpetuity
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + " periods " + std::to_string(c.periods));
        EXPECT_DOUBLE_EQ(YearsPurchase(c.rate, c.periods), c.expected);
    }
    EXPECT_THROW(YearsPurchase(-1.5, 2.5), EQuentivaError);
    EXPECT_THROW(YearsPurchase(std::nan(""), 10), EQuentivaError);
}

TEST(ValuationsLib, PresentValueFactor) {
    struct FactorCase {
        double rate;
        double periods;
        double expected;
    };
    const std::vector<FactorCase> cases = {
        {0.05, 2, 1 / (1.05 * 1.05)},
        {5, 2, 1 / (1.05 * 1.05)},  // a number of percent
        {0.05, 0, 1},
        {0, 36, 1},
        {1, 3, 1.0 / 8},            // 1 is not a percentage
        {0.05, -1, 1.05},
        {0.05, 0.5, 1 / std::sqrt(1.05)},  // fractional periods
        {PeriodRate(0, 0.05), 24, 1 / std::pow(1 + PeriodRate(0, 0.05), 24)},
        // The power fails: overflow, no real value, or zero.
        {0.5, 1e6, 0},
        {-2, 0.5, 0},
        {-1, 1, 0},
        {0.05, -20000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + " periods " + std::to_string(c.periods));
        EXPECT_DOUBLE_EQ(PresentValueFactor(c.rate, c.periods), c.expected);
    }
    // Rent free of 6 months on 100,000 a year, discounted over 24 months at 5% a year.
    EXPECT_NEAR(50000 * PresentValueFactor(PeriodRate(4, 0.05), 24.0 / 12), 45351.47, 0.005);
}

TEST(ValuationsLib, IncPeriodsMovesByWholeCalendarMonths) {
    struct DateCase {
        int count;
        int code;
        int y0, m0, d0;
        int y1, m1, d1;
    };
    const std::vector<DateCase> cases = {
        {1, 0, 2024, 1, 31, 2024, 2, 29},   // clipped to the month's last day
        {1, 0, 2023, 1, 31, 2023, 2, 28},
        {13, 0, 2024, 1, 15, 2025, 2, 15},
        {-1, 0, 2024, 3, 31, 2024, 2, 29},
        {0, 0, 2024, 3, 31, 2024, 3, 31},
        {1, 1, 2024, 1, 31, 2024, 4, 30},   // a quarter
        {2, 2, 2024, 1, 31, 2024, 7, 31},
        {1, 3, 2024, 2, 29, 2025, 2, 28},   // a year
        {2, 4, 2024, 2, 29, 2026, 2, 28},
        {4, 4, 2024, 2, 29, 2028, 2, 29},
        {1, 9, 2020, 6, 10, 2021, 6, 10},   // codes above 4 are annual too
        {-1, 3, 2021, 6, 10, 2020, 6, 10},
        {5, -1, 2020, 6, 10, 2020, 11, 10}, // negative codes move by months
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + " code " + std::to_string(c.code));
        const TDateTime moved = IncPeriods(c.count, c.code, EncodeDate(c.y0, c.m0, c.d0));
        int y = 0, m = 0, d = 0;
        DecodeDate(moved, y, m, d);
        EXPECT_EQ(y, c.y1);
        EXPECT_EQ(m, c.m1);
        EXPECT_EQ(d, c.d1);
    }
    // A count of years that no month count can hold is refused.
    EXPECT_THROW(IncPeriods(std::numeric_limits<int>::max(), 3, EncodeDate(2024, 1, 1)), EQuentivaError);
    EXPECT_THROW(IncPeriods(std::numeric_limits<int>::min(), 1, EncodeDate(2024, 1, 1)), EQuentivaError);
}

}  // namespace
}  // namespace quentiva
