/*
 * Turns a period code into an exponent (PeriodRate), a compounding count (AnnualRate) or a month
 * multiplier (IncPeriods), and values an income through the compound factor (1 + rate)^n. Only
 * YearsPurchase and PresentValueFactor read a rate above 1 as a percentage; PeriodRate and
 * AnnualRate take fractions as given. Inputs with no numeric answer raise EQuentivaError naming
 * the values, while PresentValueFactor answers 0 where the power overflows or vanishes.
 */
#include "components/ZEBValuationsLib.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/DateTimeUtils.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

// Rates above 1 are taken as a number of percent.
double FractionOfRate(double rate) { return rate > 1 ? rate / 100 : rate; }

}  // namespace

double PeriodRate(int code, double annualRate) {
    double exponent = MonthlyRateExponent;
    // Example, code 1: an annual 5% gives 1.05^0.25 - 1, about 1.227% a quarter.
    if (code == 1 || code == 2) exponent = 0.25;
    else if (code == 3 || code == 4) exponent = 1;
    const double base = 1 + annualRate;
    // A negative base has no real fractional power.
    if (base < 0 && exponent != 1)
        throw EQuentivaError("Cannot convert an annual rate of " + FloatToStrGeneral(annualRate) +
                             " to a rate per period");
    return std::pow(base, exponent) - 1;
}

double AnnualRate(int code, double periodRate) {
    if (periodRate > 2 || periodRate == -1) return 0;
    double count = 12;
    if (code == 1 || code == 2) count = 4;
    else if (code == 3 || code == 4) count = 1;
    else if (code >= 5) count = 365;
    return std::pow(1 + periodRate, count) - 1;
}

double YearsPurchase(double rate, double periods) {
    if (rate == 0) return 0;
    rate = FractionOfRate(rate);
    if (periods <= 0) return 0;
    // Example: rate 0.1 over 2 periods gives growth 0.21, f = 0.1 + 0.1 / 0.21 = 0.57619 and 1 / f
    // = 1.73554, the same as 1/1.1 + 1/1.21.
    const double growth = std::pow(1 + rate, periods) - 1;
    if (std::isnan(growth))
        throw EQuentivaError("Cannot value an income at a rate of " + FloatToStrGeneral(rate) + " over " +
                             FloatToStrGeneral(periods) + " periods");
    // A rate too small to compound in double precision: the income is undiscounted.
    if (growth == 0) return periods;
    const double f = rate + rate / growth;
    // f is 0 for a rate of -1, where (1 + rate)^n is 0 and growth is -1.
    if (f == 0) return 0;
    return 1 / f;
}

double PresentValueFactor(double rate, double periods) {
    rate = FractionOfRate(rate);
    const double power = std::pow(1 + rate, periods);
    // Overflow, underflow to zero or no real value: the factor is 0.
    if (!std::isfinite(power) || power == 0) return 0;
    const double factor = 1 / power;
    return std::isfinite(factor) ? factor : 0;
}

TDateTime IncPeriods(int count, int code, TDateTime date) {
    // Months are counted in 64 bits, so count x 12 can pass the int range and be refused instead
    // of wrapping: 200,000,000 years is 2,400,000,000 months.
    std::int64_t months = count;
    if (code == 1 || code == 2) months *= 3;
    else if (code >= 3) months *= 12;
    if (months > std::numeric_limits<int>::max() || months < std::numeric_limits<int>::min())
        throw EQuentivaError("Cannot move a date by " + std::to_string(months) + " months");
    return IncMonth(date, static_cast<int>(months));
}

}  // namespace quentiva
