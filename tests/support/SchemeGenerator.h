#pragma once
// Schemes made by code for the benchmarks and the ledger tests: the reference scheme
// and a family of the same shape scaled in units and in months.
//
// Shape of a generated scheme with U units and M months:
// - the site (value 0 until a residual solve finds one) is bought in month 1;
// - builds of equal length are staggered over the first 5/7 of the scheme (the first
//   60 of 84 months), each unit's build starting a little later than the one before;
// - even-numbered units (the first, third, ...) are let and capitalised: let from the
//   end of their build, then sold as investments over the rest of the scheme; the
//   others are sold over the months from the end of their build to month M;
// - the default template's 19 cost lines (its fixed sums filled in) and 5 costs
//   allocated to months by hand;
// - three debt loans (senior; mezzanine, deferred; a split facility drawn by cost
//   category that pays its interest monthly) and the equity tranche;
// - the site value is solved for a 15% profit on cost (rtFromProfit).
// Unit sizes vary a little with the unit's position, so no two units are alike.
#include <memory>

namespace quentiva {

class TQuenScheme;

struct TSchemeShape {
    int Units = 20;
    int Months = 84;
};

// The reference scheme: 20 units over 84 months.
inline constexpr TSchemeShape ReferenceShape{20, 84};

// Ranges a generated scheme accepts; outside them std::invalid_argument is raised.
inline constexpr int MinGeneratedUnits = 1;
inline constexpr int MaxGeneratedUnits = 2000;
inline constexpr int MinGeneratedMonths = 12;
inline constexpr int MaxGeneratedMonths = 3000;

// Counts of what every generated scheme holds.
inline constexpr int TemplateCostCount = 19;
inline constexpr int HandAllocatedCostCount = 5;
inline constexpr int DebtLoanCount = 3;

// A new scheme of the shape; no calculation has run on it.
std::unique_ptr<TQuenScheme> GenerateScheme(const TSchemeShape& shape);
// The same shape with up to MaxLargeGeneratedUnits units, for the benchmarks that
// measure how the appraisal grows with the number of units (too large for the tests).
inline constexpr int MaxLargeGeneratedUnits = 40000;
std::unique_ptr<TQuenScheme> GenerateLargeScheme(const TSchemeShape& shape);
inline std::unique_ptr<TQuenScheme> ReferenceScheme() { return GenerateScheme(ReferenceShape); }

// The month in which the builds of a scheme of `months` months have all ended.
int BuildWindowMonths(int months);

}  // namespace quentiva
