#pragma once
// Schemes built in code for the calculation tests, and the entries a calculation
// placed, listed month by month.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "scheme/QuenScheme.h"
#include "foundation/QuentivaError.h"

namespace quentiva::enginetest {

// A scheme with an interest-free equity tranche and no costs.
struct TTestScheme {
    TQuenScheme S;
    TQuenLoan* Equity = nullptr;

    TTestScheme() {
        Equity = S.LoanManager().AddLoan("Equity", 0);
        Equity->SetEquityLoan(true);
        Equity->SetLoanType(ltDrawDown);
        Equity->SetDebtRatio(1);
    }

    // A unit sold for `value` (not capitalised, no purchaser's costs) and built for
    // `buildTotal` spread evenly over its build months.
    TQuenUnit& Unit(const std::string& name, int buildStart, int buildMonths, int salesStart, int salesMonths,
                    double buildTotal, double value) {
        TQuenUnit& unit = S.UnitManager().AddEmptyUnit(name);
        unit.SetSCurveBuildCosts(false);
        unit.SetSalesStartTracksBuildEnd(false);
        unit.SetBuildMonthStart(buildStart);
        unit.SetBuildDurationMonths(buildMonths);
        unit.SetSalesStartMonth(salesStart);
        unit.SetSalesDurationMonth(salesMonths);
        unit.SetCapitalisedValuation(false);
        unit.SetPurchasersCostsForValuation(0);
        unit.SetBuildTotal(buildTotal);
        unit.UnitSalesManager().GetUnitSale(0).SetSquareArea(1);
        unit.UnitSalesManager().GetUnitSale(0).SetRate(value);
        return unit;
    }

    TQuenLoan* Debt(double ratio, double rate) {
        TQuenLoan* loan = S.LoanManager().AddLoan("Bank", rate);
        loan->SetDebtRatio(ratio);
        loan->SetLoanType(ltDrawDown);
        return loan;
    }

    TQuenCostGroup& Group(const std::string& name = "Costs") { return *S.CostGroupManager().AddCostGroup(name); }

    // Calculates the profit from the site value.
    void Calculate() {
        if (S.ResidualType() != rtFromSiteValue)
            S.SetResidualType(rtFromSiteValue);
        else
            S.UpdateCalculation();
    }

    TQuenPaymentCollectionPeriod& Period(int month) { return *S.Cashflow().GetPaymentCollectionForMonth(month); }
};

// One unit built over months 1-2 and sold in month 3, with no finance and no costs but
// the build and the site (bought in month 1): at site value s its profit on cost is
// (value - build - s) / (build + s).
struct TPlainScheme : TTestScheme {
    double Build, Value;
    TPlainScheme(double build, double value) : Build(build), Value(value) { Unit("U", 1, 2, 3, 1, build, value); }
    double ProfitOnCost(double siteValue) const { return (Value - Build - siteValue) / (Build + siteValue); }
};

// One placed entry; Unit is the unit's position, -1 for a scheme-wide entry.
struct TPlaced {
    int Month;
    int Unit;
    TCashflowPaymentType Type;
    double Amount;
    int DisplayIndex;
    std::string Description;
    bool operator==(const TPlaced&) const = default;
    bool operator<(const TPlaced& o) const {
        return std::tie(Month, Unit, DisplayIndex, Amount) < std::tie(o.Month, o.Unit, o.DisplayIndex, o.Amount);
    }
};

inline std::ostream& operator<<(std::ostream& os, const TPlaced& p) {
    return os << "{month " << p.Month << ", unit " << p.Unit << ", " << CashflowPaymentTypeNames[p.Type] << ", "
              << p.Amount << ", index " << p.DisplayIndex << ", \"" << p.Description << "\"}";
}

// Every entry of the ledger that passes the filter, months ascending, the period's
// own entries before the units' in unit order.
inline std::vector<TPlaced> Entries(const TQuenCashflow& cashflow,
                                    const std::function<bool(const TQuenCashflowPayment&)>& keep) {
    std::vector<TPlaced> out;
    for (int m = 1; m <= cashflow.NumberOfPaymentCollections(); ++m) {
        const TQuenPaymentCollectionPeriod& period = *cashflow.GetPaymentCollectionForMonth(m);
        for (const auto& p : period.Payments())
            if (keep(p)) out.push_back({p.Month(), -1, p.PaymentType(), p.Amount(), p.DisplayIndex(), p.Description()});
        for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u)
            for (const auto& p : period.GetUnitPaymentCollection(u).Payments())
                if (keep(p))
                    out.push_back({p.Month(), u, p.PaymentType(), p.Amount(), p.DisplayIndex(), p.Description()});
    }
    return out;
}

inline std::vector<TPlaced> EntriesFrom(const TQuenCashflow& cashflow, TPaymentSource source) {
    return Entries(cashflow, [source](const TQuenCashflowPayment& p) { return p.Source() == source; });
}

inline std::vector<TPlaced> Sorted(std::vector<TPlaced> list) {
    std::stable_sort(list.begin(), list.end());
    return list;
}

inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EQuentivaError& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace quentiva::enginetest
