/*
 * Compares two schemes one property at a time under gtest. SameValue and ShowValue compare and
 * print TPropertyValue variants, and ExpectSameProperties walks a type's published properties.
 * ExpectSameScheme goes from the scheme to its units and their sales, then to the cost groups,
 * their costs and month percentages, and last to the loans. Objects are paired by index, so both
 * schemes must hold them in the same order. Counts are checked with ASSERT_EQ, which returns from
 * the function on a mismatch before any index can run past the shorter list.
 */
#pragma once
// Helpers shared by the scheme tests: property-by-property comparison of whole
// schemes and the example files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "scheme/QuenScheme.h"

namespace quentiva::testing {

// QUENTIVA_EXAMPLES_DIR must be defined at build time as a string.
inline std::string ExampleFile(const std::string& name) { return std::string(QUENTIVA_EXAMPLES_DIR) + "/" + name; }

// Doubles agree to fifteen significant digits, everything else exactly.
inline bool SameValue(const TPropertyValue& a, const TPropertyValue& b) {
    // Different alternatives never match: int32 1 and double 1.0 differ.
    if (a.index() != b.index()) return false;
    if (const double* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        // The exact test catches equal infinities, whose difference is NaN. The tolerance scales
        // with the larger value: 1.0 against 1.0 + 1e-15 passes, but 0 against any nonzero value
        // fails. NaN never matches.
        return *x == y || std::fabs(*x - y) <= 1e-14 * std::max(std::fabs(*x), std::fabs(y));
    }
    return a == b;
}

inline std::string ShowValue(const TPropertyValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buffer[40];
        // %.17g prints enough digits to tell any two doubles apart, and 40 bytes hold the longest
        // such text.
        std::snprintf(buffer, sizeof buffer, "%.17g", *d);
        return buffer;
    }
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    return '"' + std::get<std::string>(v) + '"';
}

// T must offer a static PublishedProperties() whose entries have Get and Name.
template <class T>
void ExpectSameProperties(const T& a, const T& b, const std::string& where) {
    for (const auto& p : T::PublishedProperties()) {
        const TPropertyValue va = p.Get(a);
        const TPropertyValue vb = p.Get(b);
        // EXPECT rather than ASSERT, so every differing property is reported, not just the first.
        EXPECT_TRUE(SameValue(va, vb)) << where << "." << p.Name << ": " << ShowValue(va) << " vs " << ShowValue(vb);
    }
}

// The scheme's properties that a calculation writes: the site value under
// rtFromProfit, the profit amount and percentage under rtFromSiteValue.
inline bool IsResultProperty(std::string_view name, TResidualType type) {
    if (name == "ProfitAmount") return true;
    // Any residual type other than rtFromProfit counts ProfitPercentage as the result.
    return type == rtFromProfit ? name == "SiteValue" : name == "ProfitPercentage";
}

// Input properties agree to fifteen digits, results (recalculated by every load) to 1e-9 relative.
inline void ExpectSameSchemeProperties(const TQuenScheme& a, const TQuenScheme& b) {
    for (const auto& p : TQuenScheme::PublishedProperties()) {
        const TPropertyValue va = p.Get(a);
        const TPropertyValue vb = p.Get(b);
        // Uses a's residual type for both schemes. A difference in ResidualType is still caught,
        // because that property is compared as an input.
        if (IsResultProperty(p.Name, a.ResidualType())) {
            const double x = std::get<double>(va);
            const double y = std::get<double>(vb);
            // The floor of 1.0 makes values near zero compare to 1e-9 absolute. At 1e6 a
            // difference of 1e-3 passes.
            EXPECT_LE(std::fabs(x - y), 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)}))
                << "Scheme." << p.Name << ": " << ShowValue(va) << " vs " << ShowValue(vb);
        } else {
            EXPECT_TRUE(SameValue(va, vb)) << "Scheme." << p.Name << ": " << ShowValue(va) << " vs " << ShowValue(vb);
        }
    }
}

// Every persisted property of every object, and the month allocations of the costs.
inline void ExpectSameScheme(const TQuenScheme& a, const TQuenScheme& b) {
    ExpectSameSchemeProperties(a, b);
    ASSERT_EQ(a.UnitManager().NumberOfUnits(), b.UnitManager().NumberOfUnits());
    for (int u = 0; u < a.UnitManager().NumberOfUnits(); ++u) {
        const TQuenUnit& ua = a.UnitManager().GetUnit(u);
        const TQuenUnit& ub = b.UnitManager().GetUnit(u);
        const std::string where = "Unit " + std::to_string(u);
        ExpectSameProperties(ua, ub, where);
        // The sales manager's own properties, before its sales one by one.
        ExpectSameProperties(ua.UnitSalesManager(), ub.UnitSalesManager(), where + " sales");
        ASSERT_EQ(ua.UnitSalesManager().NumberOfSales(), ub.UnitSalesManager().NumberOfSales()) << where;
        for (int s = 0; s < ua.UnitSalesManager().NumberOfSales(); ++s)
            ExpectSameProperties(ua.UnitSalesManager().GetUnitSale(s), ub.UnitSalesManager().GetUnitSale(s),
                                 where + " sale " + std::to_string(s));
    }
    ASSERT_EQ(a.CostGroupManager().NumberOfCostGroups(), b.CostGroupManager().NumberOfCostGroups());
    for (int g = 0; g < a.CostGroupManager().NumberOfCostGroups(); ++g) {
        const TQuenCostGroup& ga = *a.CostGroupManager().GetCostGroup(g);
        const TQuenCostGroup& gb = *b.CostGroupManager().GetCostGroup(g);
        const std::string where = "Group " + std::to_string(g);
        ExpectSameProperties(ga, gb, where);
        ASSERT_EQ(ga.NumberOfCosts(), gb.NumberOfCosts()) << where;
        for (int c = 0; c < ga.NumberOfCosts(); ++c) {
            const TQuenCost& ca = *ga.GetCost(c);
            const TQuenCost& cb = *gb.GetCost(c);
            const std::string costWhere = where + " cost " + std::to_string(c);
            ExpectSameProperties(ca, cb, costWhere);
            ASSERT_EQ(ca.NumberOfMonthPercentages(), cb.NumberOfMonthPercentages()) << costWhere;
            for (int m = 0; m < ca.NumberOfMonthPercentages(); ++m) {
                EXPECT_EQ(ca.GetMonthPercentage(m).Month, cb.GetMonthPercentage(m).Month) << costWhere;
                // The percentage is compared under the same fifteen-digit rule, by position, so
                // the allocations must also be in the same order.
                EXPECT_TRUE(SameValue(ca.GetMonthPercentage(m).Percentage, cb.GetMonthPercentage(m).Percentage))
                    << costWhere;
            }
        }
    }
    ASSERT_EQ(a.LoanManager().NumberOfLoans(), b.LoanManager().NumberOfLoans());
    // Every loan, the equity one included, paired by index.
    for (int l = 0; l < a.LoanManager().NumberOfLoans(); ++l)
        ExpectSameProperties(*a.LoanManager().GetLoan(l), *b.LoanManager().GetLoan(l), "Loan " + std::to_string(l));
}

}  // namespace quentiva::testing
