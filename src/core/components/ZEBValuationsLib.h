#pragma once
// Valuation helpers: equivalent rates, years' purchase, present value and
// date steps by period. A period code selects the period: 0 monthly, 1 and 2
// quarterly, 3 and 4 annual.
#include "foundation/unQuenTypes.h"

namespace quentiva {

// The monthly exponent is the stored decimal 0.083333333, not an exact twelfth.
inline constexpr double MonthlyRateExponent = 0.083333333;

// Rate per period equivalent to an annual rate: (1 + annualRate)^e - 1 with e the
// monthly exponent for code 0 and any code other than 1 to 4, 0.25 for codes 1
// and 2, 1 for codes 3 and 4. EQuentivaError when the power has no real value
// (a rate below -1 raised to a fractional exponent).
double PeriodRate(int code, double annualRate);

// Annual rate equivalent to a rate per period: (1 + periodRate)^c - 1 with c 12 for
// code 0, 4 for codes 1 and 2, 1 for codes 3 and 4, 365 for codes 5 and above;
// 0 when periodRate is above 2 or exactly -1.
double AnnualRate(int code, double periodRate);

// Present value of 1 per period in arrears. 0 for a zero rate or a period count
// of 0 or less; a rate above 1 is a number of percent.
double YearsPurchase(double rate, double periods);

// 1 / (1 + rate)^periods; a rate above 1 is a number of percent; 0 when the power
// fails numerically.
double PresentValueFactor(double rate, double periods);

// The date moved by count months (code 0), count x 3 months (codes 1 and 2) or
// count x 12 months (codes 3 and above); a day missing from the target month
// becomes its last day.
TDateTime IncPeriods(int count, int code, TDateTime date);

}  // namespace quentiva
