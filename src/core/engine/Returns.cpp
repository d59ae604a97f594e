// The return measures read from a calculated ledger: the internal rate of return of
// the monthly cashflow, its net present value, the discounted-cashflow site value
// and the profit on gross development value.
#include "engine/Returns.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "components/ZEBValuationsLib.h"
#include "foundation/NumberFormat.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

// Beyond these values of 1 + x (the discount base) no root is looked for.
const double MaxBase = std::ldexp(1.0, 1000);
const double MinBase = std::ldexp(1.0, -1000);
constexpr double StartRate = 0.1;
constexpr int MaxRefinements = 400;
// A monthly rate above this is no rate a reader could use.
constexpr double MaxMonthlyIRR = 2;
const std::string IRRNotGiven = "The IRR is n/a: ";

// The series' value at x, scaled so that nothing overflows: a number with the sign
// of the discounted sum, and Newton's step in x towards its root.
struct TPoint {
    double Value;
    double Step;
};

TPoint Evaluate(std::span<const double> c, double x) {
    const std::size_t n = c.size() - 1;
    if (x >= 0) {
        // Sum of c[k] v^k with v = 1 / (1 + x) <= 1, by Horner, with its derivative in v.
        const double v = 1 / (1 + x);
        double p = c[n];
        double dp = 0;
        for (std::size_t k = n; k-- > 0;) {
            dp = dp * v + p;
            p = p * v + c[k];
        }
        // d/dx = d/dv * (-v^2)
        return {p, p / (v * v * dp)};
    }
    // Below 0 the base w = 1 + x < 1: the sum is w^-n times G(w) = sum of c[k] w^(n-k).
    const double w = 1 + x;
    double g = c[0];
    double dg = 0;
    for (std::size_t k = 1; k <= n; ++k) {
        dg = dg * w + g;
        g = g * w + c[k];
    }
    return {g, -w * g / (w * dg - static_cast<double>(n) * g)};
}

bool SameSign(double a, double b) { return (a > 0) == (b > 0); }

double Tolerance(double x) { return std::max(1e-13 * std::fabs(x), 4e-16 * (1 + std::fabs(x))); }

// Newton's method kept inside [lo, hi], bisecting (in the base 1 + x) where a Newton
// step would leave the bracket or does not shrink fast enough.
double Refine(std::span<const double> c, double lo, double hi, double valueAtLo) {
    double x = std::sqrt(1 + lo) * std::sqrt(1 + hi) - 1;
    double dxOld = hi - lo;
    double dx = dxOld;
    TPoint point = Evaluate(c, x);
    for (int i = 0; i < MaxRefinements; ++i) {
        if (point.Value == 0) return x;
        if (SameSign(point.Value, valueAtLo))
            lo = x;
        else
            hi = x;
        const double newton = x + point.Step;
        double next;
        if (!std::isfinite(newton) || newton <= lo || newton >= hi || std::fabs(point.Step) > std::fabs(dxOld) / 2) {
            next = std::sqrt(1 + lo) * std::sqrt(1 + hi) - 1;
            if (!(next > lo && next < hi)) return x;  // the bracket cannot shrink any further
        } else {
            next = newton;
        }
        dxOld = dx;
        dx = next - x;
        x = next;
        if (std::fabs(dx) <= Tolerance(x)) return x;
        point = Evaluate(c, x);
    }
    return x;
}

}  // namespace

std::optional<double> MonthlyInternalRateOfReturn(std::span<const double> series) {
    for (double value : series)
        if (!std::isfinite(value)) return std::nullopt;
    // Leading and trailing zero months change no root: leave them out.
    std::size_t first = 0;
    std::size_t last = series.size();
    while (first < last && series[first] == 0) ++first;
    while (last > first && series[last - 1] == 0) --last;
    if (last - first < 2) return std::nullopt;
    const std::span<const double> c = series.subspan(first, last - first);

    int signChanges = 0;
    double previous = c[0];
    for (double value : c) {
        if (value == 0) continue;
        if (!SameSign(value, previous)) ++signChanges;
        previous = value;
    }
    if (signChanges == 0) return std::nullopt;

    const double start = Evaluate(c, StartRate).Value;
    if (start == 0) return StartRate;
    // With one change of sign the discounted sum tends to the first month's sign as x
    // grows, so the root lies above 0.1 exactly when the sum at 0.1 has the other sign.
    // Otherwise search both ways, nearest first.
    const bool searchUp = signChanges > 1 || !SameSign(start, c[0]);
    const bool searchDown = signChanges > 1 || SameSign(start, c[0]);
    double up = StartRate, upValue = start;
    double down = StartRate, downValue = start;
    bool upOpen = searchUp, downOpen = searchDown;
    while (upOpen || downOpen) {
        if (upOpen) {
            const double next = (1 + up) * 2 - 1;
            if (1 + next > MaxBase) {
                upOpen = false;
            } else {
                const double value = Evaluate(c, next).Value;
                if (value == 0) return next;
                if (!SameSign(value, upValue)) return Refine(c, up, next, upValue);
                up = next;
                upValue = value;
            }
        }
        if (downOpen) {
            const double next = (1 + down) / 2 - 1;
            if (1 + next < MinBase) {
                downOpen = false;
            } else {
                const double value = Evaluate(c, next).Value;
                if (value == 0) return next;
                if (!SameSign(value, downValue)) return Refine(c, next, down, value);
                down = next;
                downValue = value;
            }
        }
    }
    return std::nullopt;
}

TIRRFinding FindIRR(const TQuenCashflow& ledger) {
    std::vector<double> series;
    series.reserve(static_cast<std::size_t>(ledger.NumberOfPaymentCollections()));
    bool income = false, outlay = false;
    for (int m = 1; m <= ledger.NumberOfPaymentCollections(); ++m) {
        const double flow = ledger.GetPaymentCollectionForMonth(m)->GetTotalForMonth(cptAll);
        if (!std::isfinite(flow)) return {std::nullopt, IRRNotGiven + "the cashflow holds a figure that is not a number"};
        series.push_back(flow);
        income = income || flow > 0;
        outlay = outlay || flow < 0;
    }
    if (!income && !outlay) return {0.0, {}};
    if (!outlay)
        return {std::nullopt, IRRNotGiven + "no month of the cashflow is an outlay, so nothing is put in to earn a return"};
    if (!income)
        return {std::nullopt, IRRNotGiven + "no month of the cashflow is income, so nothing comes back"};
    const std::optional<double> monthly = MonthlyInternalRateOfReturn(series);
    if (!monthly) return {std::nullopt, IRRNotGiven + "no rate brings the cashflow's present value to 0"};
    // AnnualRate gives 0 beyond this: no rate is given rather than that 0.
    if (*monthly > MaxMonthlyIRR)
        return {std::nullopt, IRRNotGiven + "the rate that brings the cashflow to 0 is over 200% a month"};
    return {AnnualRate(0, *monthly), {}};
}

double TQuenCashflow::CalculateIRR() const {
    // The figure runs and tables read: 0 where no rate can be given.
    return FindIRR(*this).Annual.value_or(0.0);
}

double TQuenScheme::CalculateIRR() const { return FCashflow->CalculateIRR(); }

double TQuenScheme::CalculateNPV() {
    UpdateCalculation();
    const double monthly = PeriodRate(0, FDCFRate);
    double total = 0;
    for (int i = 1; i <= FCashflow->NumberOfPaymentCollections(); ++i)
        total += FCashflow->GetPaymentCollectionForMonth(i)->GetTotalForMonth(cptAll) * PresentValueFactor(monthly, i);
    return total;
}

double TQuenScheme::DCFMonthFlow(const TPaymentTypeTotals& month) {
    // The site purchase and site costs are added back: what the scheme could pay for the site.
    return month[cptAll] - month[cptSiteCosts] - month[cptInitialPurchase];
}

double TQuenScheme::CalculateDCF() {
    UpdateCalculation();
    const double monthly = PeriodRate(0, FDCFRate);
    double total = 0;
    for (int i = 1; i <= FCashflow->NumberOfPaymentCollections(); ++i)
        total += DCFMonthFlow(FCashflow->GetPaymentCollectionForMonth(i)->GetTotalsForMonth()) *
                 PresentValueFactor(monthly, i);
    return total;
}

double TQuenScheme::ProfitOnGDV() const { return ProfitOnGDV(FUnitManager->GetTotalGrossValue()); }

double TQuenScheme::ProfitOnGDV(double grossValue) const {
    return grossValue > 0 ? FProfitAmount / grossValue * 100 : 0.0;
}

std::string TQuenScheme::ProfitOnGDVAsFormattedString() const {
    return FormatFloat("0.000", ProfitOnGDV(), CurrentFormatSettings()) + "%";
}

}  // namespace quentiva
