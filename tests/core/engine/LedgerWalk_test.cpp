// The ledger keeps running totals and reuses its storage between calculations; these
// tests hold every total it offers to a plain walk over its entries, on the generated
// reference scheme and on every example scheme, and check that a ledger rebuilt over
// old storage equals a fresh one entry by entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/SchemeGenerator.h"
#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "foundation/FormatSettings.h"
#include "scheme/QuenScheme.h"
#include "engine/BuildCounter.h"
#include "engine/CashflowBuild.h"
#include "finance/QuenLoan.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

constexpr TCashflowPaymentType AllTypes[] = {
    cptAll,          cptBuild,           cptDebtPrincipal,       cptDebtInterest,
    cptSaleProceeds, cptEquityPrincipal, cptEquityInterest,      cptAdditionalBuildCosts,
    cptSaleCosts,    cptSiteCosts,       cptInitialPurchase,     cptManualCostsGlobal,
    cptPreSaleRentCosts, cptBuildAndAdditionalCosts, cptPreSaleRentReceived, cptMiscCosts};
// Fails to compile when the count of payment types changes and this list does not change length
// with it.
static_assert(std::size(AllTypes) == CashflowPaymentTypeCount, "every payment type is walked");

// ---------------------------------------------------------------------------
// The straightforward walk: every total summed from the entries, in the order the
// ledger's rules give (a collection's entries in order; a month's own entries, then
// each unit's collection in unit order; months ascending).

// cptAll leaves equity principal out of type totals, but means every type in object totals.
bool CountsForType(const TQuenCashflowPayment& p, TCashflowPaymentType type) {
    // Example: an equity-principal entry of 500 counts when the walk asks for cptEquityPrincipal,
    // but not when it asks for cptAll. Every other type needs an exact match.
    return type == cptAll ? p.PaymentType() != cptEquityPrincipal : p.PaymentType() == type;
}

// Adds each entry's amount to a running total in index order, starting from zero, so an empty
// collection gives 0. A period is also passed in here, and then only its own entries count, not
// those of its unit collections.
double WalkOwn(const TQuenUnitPaymentCollection& c, TCashflowPaymentType type) {
    double total = 0;
    for (std::size_t i = 0; i < c.NumberOfPayments(); ++i)
        if (CountsForType(c.GetPayment(i), type)) total += c.GetPayment(i).Amount();
    return total;
}

// Unlike CountsForType, cptAll here keeps equity principal, because object totals take cptAll as
// every type. The source must be the same object as the one asked for.
double WalkOwnForObject(const TQuenUnitPaymentCollection& c, TPaymentSource object, TCashflowPaymentType type) {
    double total = 0;
    for (std::size_t i = 0; i < c.NumberOfPayments(); ++i) {
        const TQuenCashflowPayment& p = c.GetPayment(i);
        if (p.Source() == object && (type == cptAll || p.PaymentType() == type)) total += p.Amount();
    }
    return total;
}

// The grouping is part of what is checked: the period's own total first, then each unit's
// separately summed total in unit order. Checks compare exactly, and grouping changes results.
// Example: an own total of 1e16 plus one unit holding two entries of 1 gives 1e16 + 2 =
// 10000000000000002. Adding the two 1s to 1e16 one by one rounds back to 1e16 each time.
double WalkMonth(const TQuenPaymentCollectionPeriod& period, TCashflowPaymentType type) {
    double total = WalkOwn(period, type);
    for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u)
        total += WalkOwn(period.GetUnitPaymentCollection(u), type);
    return total;
}

// Same grouping as WalkMonth, with each collection filtered to the one source and type.
double WalkMonthForObject(const TQuenPaymentCollectionPeriod& period, TPaymentSource object,
                          TCashflowPaymentType type) {
    double total = WalkOwnForObject(period, object, type);
    for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u)
        total += WalkOwnForObject(period.GetUnitPaymentCollection(u), object, type);
    return total;
}

// Takes the first type's month total as it stands, then adds each further type's month total in
// list order. An empty list returns 0. Each month total already carries WalkMonth's grouping, so
// the result is a sum of per-type sums, not one pass over the entries.
double WalkSum(const TQuenPaymentCollectionPeriod& period, std::initializer_list<TCashflowPaymentType> types) {
    double total = 0;
    bool first = true;
    for (TCashflowPaymentType type : types) {
        total = first ? WalkMonth(period, type) : total + WalkMonth(period, type);
        first = false;
    }
    return total;
}

// Reads unit collections only, never the period's own entries. A collection with no unit, or a
// unit not let before sale, adds to neither of the two splits. The repay flag then picks which
// split a unit's received rent joins.
double WalkPreSaleRent(const TQuenPaymentCollectionPeriod& period, bool repaysLoans) {
    double total = 0;
    for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u) {
        const TQuenUnitPaymentCollection& c = period.GetUnitPaymentCollection(u);
        const TQuenUnit* unit = c.Source();
        if (unit && unit->LetPriorToSale() && unit->RepayLoansFromPreSaleRent() == repaysLoans)
            total += WalkOwn(c, cptPreSaleRentReceived);
    }
    return total;
}

// Months are numbered from 1 up to and including the count. Each month's result from f is added in
// month order. A ledger with no months gives 0.
double WalkLedger(const TQuenCashflow& cashflow, const std::function<double(const TQuenPaymentCollectionPeriod&)>& f) {
    double total = 0;
    for (int m = 1; m <= cashflow.NumberOfPaymentCollections(); ++m)
        total += f(*cashflow.GetPaymentCollectionForMonth(m));
    return total;
}

// A loan record's borrowing from its fields: the six categories in split mode, else the
// plain amount; then the extra principal.
double WalkBorrowed(const TQuenLoanPayment& r) {
    // The split flag picks the source of the figure. With a split, the six category fields are
    // added in this order. Without one, the record's single total is used. Example: a split record
    // with 100 in site purchase, zeros elsewhere and 20 extra gives 120.
    const double borrowed = r.FSplitDebtRatio ? r.FMiscCostsAmount + r.FAdditionalBuildCostsAmount +
                                                    r.FSitePurchaseAmount + r.FBuildCostsAmount +
                                                    r.FBuildAndAdditionalBuildCostsAmount + r.FSiteCostsAmount
                                              : r.FTotalAmountBorrowed;
    return borrowed + r.FExtraAmountBorrowed;
}

// Visits records in index order and adds f of each. An empty record list gives 0.
double WalkRecords(const TQuenLoanPaymentManager& ledger, const std::function<double(const TQuenLoanPayment&)>& f) {
    double total = 0;
    for (std::size_t i = 0; i < ledger.NumberOfLoanPayments(); ++i) total += f(ledger.GetLoanPayment(i));
    return total;
}

// ---------------------------------------------------------------------------
// The objects of a scheme that entries can name, each with a readable label.

struct TSourceList {
    // Kept in insertion order: scheme, units, costs, loans. Every per-object check walks this
    // order.
    std::vector<TPaymentSource> Objects;
    // emplace leaves an existing label in place, so an object added twice keeps its first label.
    std::map<TPaymentSource, std::string> Labels;
    // The loans again, on their own, for the per-loan borrowing totals.
    std::vector<const TQuenLoan*> Loans;

    void Add(TPaymentSource object, std::string label) {
        Objects.push_back(object);
        Labels.emplace(object, std::move(label));
    }
    std::string LabelOf(TPaymentSource object) const {
        auto found = Labels.find(object);
        // A source that was never added, including any source the scheme's lists do not reach,
        // shows as this placeholder instead of failing the look-up.
        return found == Labels.end() ? "<unknown source>" : found->second;
    }
};

TSourceList SourcesOf(const TQuenScheme& scheme) {
    TSourceList list;
    // The casts pick the pointer type each TPaymentSource is built from. Labels name each object
    // by its place ("cost 2.0" is group 2, cost 0), so listings of two separate schemes can be
    // compared even though their pointers differ.
    list.Add(static_cast<const TQuenScheme*>(&scheme), "scheme");
    for (int i = 0; i < scheme.NumberOfUnits(); ++i)
        list.Add(static_cast<const TQuenUnit*>(&scheme.UnitManager().GetUnit(i)), "unit " + std::to_string(i));
    const auto& groups = scheme.CostGroupManager();
    for (int g = 0; g < groups.NumberOfCostGroups(); ++g)
        for (int c = 0; c < groups.GetCostGroup(g)->NumberOfCosts(); ++c)
            list.Add(static_cast<const TQuenCost*>(groups.GetCostGroup(g)->GetCost(c)),
                     "cost " + std::to_string(g) + "." + std::to_string(c));
    for (int l = 0; l < scheme.LoanManager().NumberOfLoans(); ++l) {
        const TQuenLoan* loan = scheme.LoanManager().GetLoan(l);
        list.Add(loan, "loan " + std::to_string(l));
        list.Loans.push_back(loan);
    }
    return list;
}

// Differences found, kept short enough to read.
class TMismatches {
public:
    // The first 25 differences are kept as text, while the count keeps rising past them, so the
    // report's number can exceed the lines shown.
    void Check(const std::string& what, double offered, double walked) {
        // Exact: the ledger promises the walk's own additions in the walk's own order.
        if (offered == walked || (std::isnan(offered) && std::isnan(walked))) return;
        ++FCount;
        if (FShown.size() < 25) {
            char text[96];
            // %.17g prints enough digits to tell any two distinct doubles apart, so no shown pair
            // reads the same.
            std::snprintf(text, sizeof text, ": offered %.17g, walked %.17g", offered, walked);
            FShown.push_back(what + text);
        }
    }
    // For structural faults that carry no pair of numbers. These count and are capped like
    // Check's.
    void Fail(const std::string& what) {
        ++FCount;
        if (FShown.size() < 25) FShown.push_back(what);
    }
    int Count() const { return FCount; }
    std::string Report() const {
        std::ostringstream out;
        out << FCount << " difference(s)";
        for (const auto& s : FShown) out << "\n  " << s;
        return out.str();
    }

private:
    int FCount = 0;
    std::vector<std::string> FShown;
};

// Indexes the names table by the enum's value, so the table must hold one name per type in enum
// order.
std::string TypeName(TCashflowPaymentType type) { return std::string(CashflowPaymentTypeNames[type]); }

// Structure: a period per month in order, one collection per unit in unit order, every
// entry in the month of its period, only the last month marked last.
void CheckStructure(const TQuenScheme& scheme, TMismatches& out) {
    const TQuenCashflow& cashflow = scheme.Cashflow();
    const int months = cashflow.NumberOfPaymentCollections();
    // Reported without stopping, so the month loop below still runs over whatever months the
    // ledger has.
    if (months != scheme.TotalNumberOfMonths())
        out.Fail("the ledger has " + std::to_string(months) + " months, the scheme " +
                 std::to_string(scheme.TotalNumberOfMonths()));
    for (int m = 1; m <= months; ++m) {
        const TQuenPaymentCollectionPeriod& period = *cashflow.GetPaymentCollectionForMonth(m);
        const std::string at = "month " + std::to_string(m);
        if (period.Month() != m) out.Fail(at + ": the period says month " + std::to_string(period.Month()));
        // Exactly one period, the one with the highest month number, may carry the last-month
        // mark.
        if (period.LastMonth() != (m == months)) out.Fail(at + ": wrong last-month mark");
        if (period.NumberOfUnitPaymentCollections() != scheme.NumberOfUnits())
            out.Fail(at + ": " + std::to_string(period.NumberOfUnitPaymentCollections()) + " unit collections");
        for (std::size_t i = 0; i < period.NumberOfPayments(); ++i)
            if (period.GetPayment(i).Month() != m) out.Fail(at + ": an entry of month " +
                                                          std::to_string(period.GetPayment(i).Month()));
        for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u) {
            const TQuenUnitPaymentCollection& c = period.GetUnitPaymentCollection(u);
            // The index guard keeps GetUnit in range when the collection count is wrong; that
            // count is already reported just above.
            if (u < scheme.NumberOfUnits() && c.Source() != &scheme.UnitManager().GetUnit(u))
                out.Fail(at + ": collection " + std::to_string(u) + " belongs to another unit");
            // Compares addresses: the look-up by a collection's own unit must return that very
            // collection, not an equal one.
            if (period.GetUnitPaymentCollection(c.Source()) != &c)
                out.Fail(at + ": the look-up by unit misses collection " + std::to_string(u));
            if (cashflow.GetUnitPayColForUnitForMonth(c.Source(), m) != &c)
                out.Fail(at + ": the ledger's look-up by unit misses collection " + std::to_string(u));
            for (std::size_t i = 0; i < c.NumberOfPayments(); ++i)
                if (c.GetPayment(i).Month() != m) out.Fail(at + ": a unit entry of another month");
        }
    }
}

// Every month's and every collection's totals; by object too when `sources` is given.
void CheckMonthTotals(const TQuenScheme& scheme, const TSourceList* sources, TMismatches& out) {
    const TQuenCashflow& cashflow = scheme.Cashflow();
    for (int m = 1; m <= cashflow.NumberOfPaymentCollections(); ++m) {
        const TQuenPaymentCollectionPeriod& period = *cashflow.GetPaymentCollectionForMonth(m);
        const std::string at = "month " + std::to_string(m) + " ";
        // Read once per month and indexed by type below, so the array's entries are checked
        // against the same walk as the single-type call.
        const TPaymentTypeTotals all = period.GetTotalsForMonth();
        for (TCashflowPaymentType type : AllTypes) {
            out.Check(at + TypeName(type), period.GetTotalForMonth(type), WalkMonth(period, type));
            out.Check(at + TypeName(type) + " of all types", all[type], WalkMonth(period, type));
            out.Check(at + "own " + TypeName(type), period.OwnTotal(type), WalkOwn(period, type));
            for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u) {
                const TQuenUnitPaymentCollection& c = period.GetUnitPaymentCollection(u);
                const std::string unitAt = at + "unit " + std::to_string(u) + " " + TypeName(type);
                out.Check(unitAt, c.GetTotalForMonth(type), WalkOwn(c, type));
                out.Check(unitAt + " own", c.OwnTotal(type), WalkOwn(c, type));
            }
            // Without sources, only type totals are checked. ExpectMonthTypeTotalsMatchWalk uses
            // this path.
            if (!sources) continue;
            for (TPaymentSource object : sources->Objects)
                out.Check(at + TypeName(type) + " of " + sources->LabelOf(object),
                          period.GetTotalForMonthForObject(object, type), WalkMonthForObject(period, object, type));
        }
        if (sources) {
            for (TPaymentSource object : sources->Objects) {
                // The untyped object total is held to the cptAll object walk, which keeps equity
                // principal.
                out.Check(at + "all of " + sources->LabelOf(object), period.GetTotalForMonthForObject(object),
                          WalkMonthForObject(period, object, cptAll));
                for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u) {
                    const TQuenUnitPaymentCollection& c = period.GetUnitPaymentCollection(u);
                    out.Check(at + "unit " + std::to_string(u) + " all of " + sources->LabelOf(object),
                              c.GetTotalForMonthForObject(object), WalkOwnForObject(c, object, cptAll));
                }
            }
        }
        // Each field of the expenditure is held to its own type's walk. All is held to the seven
        // types summed in the listed order.
        const TMonthExpenditure expenditure = period.GetExpenditure();
        for (TCashflowPaymentType type : {cptInitialPurchase, cptBuild, cptAdditionalBuildCosts, cptSiteCosts,
                                          cptSaleCosts, cptBuildAndAdditionalCosts, cptMiscCosts})
            out.Check(at + "expenditure on " + TypeName(type), expenditure.TotalOf(type), WalkMonth(period, type));
        out.Check(at + "expenditure, read at once", expenditure.All,
                  WalkSum(period, {cptInitialPurchase, cptBuild, cptAdditionalBuildCosts, cptSiteCosts, cptSaleCosts,
                                   cptBuildAndAdditionalCosts, cptMiscCosts}));
        out.Check(at + "expenditure", period.GetAllExpenditure(),
                  WalkSum(period, {cptInitialPurchase, cptBuild, cptAdditionalBuildCosts, cptSiteCosts, cptSaleCosts,
                                   cptBuildAndAdditionalCosts, cptMiscCosts}));
        // The same sum with the initial purchase dropped and the order of the rest kept.
        out.Check(at + "expenditure without the site", period.GetAllExpenditureExcludingSitePurchase(),
                  WalkSum(period, {cptBuild, cptAdditionalBuildCosts, cptSiteCosts, cptSaleCosts,
                                   cptBuildAndAdditionalCosts, cptMiscCosts}));
        out.Check(at + "rent repaying loans", period.GetPreSaleRentToRepayLoansForMonth(),
                  WalkPreSaleRent(period, true));
        out.Check(at + "rent to equity", period.GetPreSaleRentNotSetToRepayLoansForMonth(),
                  WalkPreSaleRent(period, false));
        // Both rent splits read in one call must equal the separate reads' walks.
        const auto rent = period.GetPreSaleRentForMonth();
        out.Check(at + "rent repaying loans, read with the other", rent.ToRepayLoans, WalkPreSaleRent(period, true));
        out.Check(at + "rent to equity, read with the other", rent.NotSetToRepayLoans, WalkPreSaleRent(period, false));
        // The pairs include cptAll with another type and one type asked for twice. Both values of
        // each pair must still equal their own walks.
        const std::pair<TCashflowPaymentType, TCashflowPaymentType> pairs[] = {
            {cptBuild, cptAdditionalBuildCosts}, {cptAll, cptSaleProceeds}, {cptEquityPrincipal, cptEquityPrincipal}};
        for (const auto& [first, second] : pairs) {
            const auto [a, b] = period.GetTotalsForMonth(first, second);
            out.Check(at + TypeName(first) + " read in a pair", a, WalkMonth(period, first));
            out.Check(at + TypeName(second) + " read in a pair", b, WalkMonth(period, second));
        }

        const TQuenLoanPaymentManager& ledger = period.LoanPaymentManager();
        // Each record counts through WalkBorrowed, so split records add their six categories and
        // every record adds its extra principal.
        out.Check(at + "borrowed", ledger.GetTotalAmountBorrowed(), WalkRecords(ledger, WalkBorrowed));
        out.Check(at + "borrowed from debt", ledger.GetTotalAmountBorrowedExcludingEquity(),
                  WalkRecords(ledger, [](const TQuenLoanPayment& r) { return r.FEquityLoan ? 0.0 : WalkBorrowed(r); }));
        out.Check(at + "borrowed from equity", ledger.GetEquityTotalAmountBorrowed(),
                  WalkRecords(ledger, [](const TQuenLoanPayment& r) { return r.FEquityLoan ? WalkBorrowed(r) : 0.0; }));
        // For equity records only: borrowing plus principal and interest repayments, as the record
        // stores them, with no change of sign.
        out.Check(at + "equity balance", ledger.GetEquityBalance(), WalkRecords(ledger, [](const TQuenLoanPayment& r) {
                      return r.FEquityLoan ? WalkBorrowed(r) + r.FPrincipalRepayments + r.FInterestRepayments : 0.0;
                  }));
    }
}

// Returns the borrowing of the loan's first record in this month only. Later records of the same
// loan are ignored, and a month with none gives 0.
double WalkFirstRecord(const TQuenLoanPaymentManager& ledger, const TQuenLoan* loan) {
    for (std::size_t i = 0; i < ledger.NumberOfLoanPayments(); ++i)
        if (ledger.GetLoanPayment(i).FLoanObject == loan) return WalkBorrowed(ledger.GetLoanPayment(i));
    return 0;
}

// The totals over all months.
void CheckLedgerTotals(const TQuenScheme& scheme, const TSourceList& sources, TMismatches& out) {
    const TQuenCashflow& cashflow = scheme.Cashflow();
    // Every ledger-wide walk is a sum of per-month walks in month order. This keeps the ledger's
    // grouping for exact comparison.
    auto total = [&](TCashflowPaymentType type) {
        return WalkLedger(cashflow, [type](const auto& period) { return WalkMonth(period, type); });
    };
    for (TCashflowPaymentType type : AllTypes) {
        out.Check("total " + TypeName(type), cashflow.GetTotalForPaymentType(type), total(type));
        for (TPaymentSource object : sources.Objects)
            out.Check("total " + TypeName(type) + " of " + sources.LabelOf(object),
                      cashflow.GetTotalForPaymentTypeForObject(type, object),
                      WalkLedger(cashflow,
                                 [&](const auto& period) { return WalkMonthForObject(period, object, type); }));
    }
    for (TPaymentSource object : sources.Objects)
        out.Check("total of " + sources.LabelOf(object), cashflow.GetTotalForObject(object),
                  WalkLedger(cashflow, [&](const auto& period) { return WalkMonthForObject(period, object, cptAll); }));
    // All objects at once, and the list backwards with its first object named twice.
    std::vector<TPaymentSource> backwards(sources.Objects.rbegin(), sources.Objects.rend());
    // front() on an empty vector is undefined, so a scheme with no objects gets no repeat.
    if (!backwards.empty()) backwards.push_back(backwards.front());
    for (const std::vector<TPaymentSource>& objects : {sources.Objects, backwards}) {
        // at() throws if fewer results come back than objects were asked for, failing the test
        // instead of reading past the end.
        const std::vector<double> atOnce = cashflow.GetTotalsForObjects(objects);
        for (std::size_t k = 0; k < objects.size(); ++k)
            out.Check("total at once of " + sources.LabelOf(objects[k]), atOnce.at(k),
                      WalkLedger(cashflow,
                                 [&](const auto& period) { return WalkMonthForObject(period, objects[k], cptAll); }));
    }
    out.Check("build costs", cashflow.GetTotalBuildCosts(), total(cptBuild));
    out.Check("finance costs", cashflow.GetTotalFinanceCosts(), total(cptDebtInterest) + total(cptEquityInterest));
    for (TBasisType basis : {btBuildCosts, btSaleCosts, btSiteCosts, btManualGlobal, btManualPerUnit, btPreSaleRent,
                             btBuildAndAdditionalCosts, btStampDutyUKCom, btStampDutyUKResi, btStampDutyScotResi}) {
        // Three cases: btBuildCosts maps to additional build costs, btSaleCosts to sale costs, and
        // every other basis, such as btManualGlobal or a stamp duty, to site costs.
        const TCashflowPaymentType type = basis == btBuildCosts  ? cptAdditionalBuildCosts
                                          : basis == btSaleCosts ? cptSaleCosts
                                                                 : cptSiteCosts;
        out.Check("cost for basis " + std::string(BasisTypeNames[basis]), cashflow.GetTotalCostForBasis(basis),
                  total(type));
    }
    // Twelve of the sixteen types, added month by month in this order. cptAll, debt principal,
    // sale proceeds and equity principal are the ones left out.
    out.Check("development costs", cashflow.GetTotalDevelopmentCosts(), WalkLedger(cashflow, [](const auto& period) {
                  return WalkSum(period, {cptBuild, cptAdditionalBuildCosts, cptDebtInterest, cptSaleCosts,
                                          cptSiteCosts, cptInitialPurchase, cptManualCostsGlobal, cptEquityInterest,
                                          cptPreSaleRentCosts, cptBuildAndAdditionalCosts, cptPreSaleRentReceived,
                                          cptMiscCosts});
              }));
    // A loan's ledger-wide borrowing is the sum over months of each month's first record for that
    // loan.
    for (const TQuenLoan* loan : sources.Loans)
        out.Check("borrowed from " + sources.LabelOf(loan), cashflow.GetTotalAmountBorrowedForLoan(loan),
                  WalkLedger(cashflow, [loan](const auto& period) {
                      return WalkFirstRecord(period.LoanPaymentManager(), loan);
                  }));
}

void ExpectLedgerMatchesWalk(const TQuenScheme& scheme) {
    // The per-object checks need the source list. CheckStructure runs first so its faults come
    // first in the report.
    const TSourceList sources = SourcesOf(scheme);
    TMismatches out;
    CheckStructure(scheme, out);
    CheckMonthTotals(scheme, &sources, out);
    CheckLedgerTotals(scheme, sources, out);
    EXPECT_EQ(out.Count(), 0) << out.Report();
}

// The month totals by type only: what a rebuilt ledger could carry over from before.
void ExpectMonthTypeTotalsMatchWalk(const TQuenScheme& scheme) {
    TMismatches out;
    CheckStructure(scheme, out);
    CheckMonthTotals(scheme, nullptr, out);
    EXPECT_EQ(out.Count(), 0) << out.Report();
}

// ---------------------------------------------------------------------------
// Entry-by-entry listings, with sources named by their place in the scheme, so that
// the ledgers of two schemes can be compared.

std::vector<std::string> Listing(const TQuenScheme& scheme) {
    // Sources are named by their place in the scheme, so two schemes built apart give equal lines
    // for equal ledgers.
    const TSourceList sources = SourcesOf(scheme);
    std::vector<std::string> lines;
    // Shared by every line below. 96 characters hold three %.17g numbers with their spaces.
    char amount[96];
    auto add = [&](const TQuenCashflowPayment& p, const std::string& where) {
        std::snprintf(amount, sizeof amount, "%.17g", p.Amount());
        lines.push_back(where + " " + TypeName(p.PaymentType()) + " " + amount + " #" +
                        std::to_string(p.DisplayIndex()) + " \"" + p.Description() + "\" from " +
                        sources.LabelOf(p.Source()));
    };
    const TQuenCashflow& cashflow = scheme.Cashflow();
    for (int m = 1; m <= cashflow.NumberOfPaymentCollections(); ++m) {
        const TQuenPaymentCollectionPeriod& period = *cashflow.GetPaymentCollectionForMonth(m);
        const std::string at = "month " + std::to_string(m);
        // Same order as the walk: the month's own entries, then each unit collection by index.
        // Each line has the type, exact amount, display index, description and source.
        for (std::size_t i = 0; i < period.NumberOfPayments(); ++i) add(period.GetPayment(i), at);
        for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u) {
            const TQuenUnitPaymentCollection& c = period.GetUnitPaymentCollection(u);
            for (std::size_t i = 0; i < c.NumberOfPayments(); ++i)
                add(c.GetPayment(i), at + " unit " + std::to_string(u));
        }
        // Loan records follow the entries, with borrowing as WalkBorrowed reads it, both
        // repayments and a deferral mark. The month's two balances come last.
        for (std::size_t i = 0; i < period.LoanPaymentManager().NumberOfLoanPayments(); ++i) {
            const TQuenLoanPayment& r = period.LoanPaymentManager().GetLoanPayment(i);
            std::snprintf(amount, sizeof amount, "%.17g %.17g %.17g", WalkBorrowed(r), r.FPrincipalRepayments,
                          r.FInterestRepayments);
            lines.push_back(at + " record of " + sources.LabelOf(r.FLoanObject) + " " + amount +
                            (r.FDeferredPayment ? " deferred" : ""));
        }
        std::snprintf(amount, sizeof amount, "%.17g %.17g", period.TotalLoanBalance(), period.TotalEquityBalance());
        lines.push_back(at + " balances " + amount);
    }
    return lines;
}

void ExpectSameListing(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    // A length difference stops the comparison at once, since lines would no longer align by
    // index.
    ASSERT_EQ(expected.size(), actual.size());
    int differences = 0;
    // Reports at most ten differing lines and stops scanning after the tenth.
    for (std::size_t i = 0; i < expected.size() && differences < 10; ++i)
        if (expected[i] != actual[i]) {
            ++differences;
            ADD_FAILURE() << "line " << i << "\n  expected: " << expected[i] << "\n  actual:   " << actual[i];
        }
}

// ---------------------------------------------------------------------------

class LedgerWalk : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after
};

TEST_F(LedgerWalk, ReferenceSchemeTotalsEqualThePlainWalk) {
    // The reference scheme is built twice, and the ledger is checked each time.
    auto scheme = ReferenceScheme();
    // Before the solve (no site value, so no site costs) and at the solved site value.
    scheme->BuildCashflow();
    ExpectLedgerMatchesWalk(*scheme);
    // Solves for the site value. The positive assert makes sure the second check sees site costs
    // that the first build lacked.
    scheme->UpdateCalculation();
    ASSERT_GT(scheme->SiteValue(), 0);
    // Built again explicitly so the ledger under check is the one for the site value the scheme
    // now holds.
    scheme->BuildCashflow();
    ExpectLedgerMatchesWalk(*scheme);

    // The walk is not idle: the scheme places every kind of entry its inputs can make.
    const TQuenCashflow& cashflow = scheme->Cashflow();
    // Every type but cptAll, manual global costs and pre-sale rent costs must appear at least
    // once. Otherwise the exact checks above could pass on empty sums.
    for (TCashflowPaymentType type :
         {cptBuild, cptDebtPrincipal, cptDebtInterest, cptSaleProceeds, cptEquityPrincipal, cptEquityInterest,
          cptAdditionalBuildCosts, cptSaleCosts, cptSiteCosts, cptInitialPurchase, cptBuildAndAdditionalCosts,
          cptPreSaleRentReceived, cptMiscCosts}) {
        // Counts matching entries, not amounts, in both the period's own list and every unit
        // collection. The count is held in a double only to fit WalkLedger's signature.
        const double walked = WalkLedger(cashflow, [type](const auto& period) {
            double entries = 0;
            for (std::size_t i = 0; i < period.NumberOfPayments(); ++i)
                if (period.GetPayment(i).PaymentType() == type) ++entries;
            for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u)
                for (std::size_t i = 0; i < period.GetUnitPaymentCollection(u).NumberOfPayments(); ++i)
                    if (period.GetUnitPaymentCollection(u).GetPayment(i).PaymentType() == type) ++entries;
            return entries;
        });
        EXPECT_GT(walked, 0) << "no " << TypeName(type) << " entries";
    }
    // At least one loan record in some month must be deferred, so deferred records take part in
    // the checks.
    bool deferredRecord = false;
    for (int m = 1; m <= cashflow.NumberOfPaymentCollections(); ++m)
        for (const auto& r : cashflow.GetPaymentCollectionForMonth(m)->LoanPaymentManager().LoanPayments())
            deferredRecord = deferredRecord || r.FDeferredPayment;
    EXPECT_TRUE(deferredRecord);
}

TEST_F(LedgerWalk, ScaledSchemesTotalsEqualThePlainWalk) {
    // Shapes range from one unit over 12 months to 30 units, and to 150 months. A fixed site value
    // stands in for the solve, so each shape needs one build.
    for (const TSchemeShape shape : {TSchemeShape{1, 12}, TSchemeShape{3, 30}, TSchemeShape{30, 40},
                                     TSchemeShape{4, 150}}) {
        SCOPED_TRACE(std::to_string(shape.Units) + " units, " + std::to_string(shape.Months) + " months");
        auto scheme = GenerateScheme(shape);
        scheme->SetSiteValue(2500000);
        scheme->BuildCashflow();
        ExpectLedgerMatchesWalk(*scheme);
    }
}

std::vector<std::filesystem::path> ExampleSchemes() {
    std::vector<std::filesystem::path> files;
    // Only .qvd files are taken, and the sort fixes an order that directory iteration does not
    // promise.
    for (const auto& entry : std::filesystem::directory_iterator(QUENTIVA_EXAMPLES_DIR))
        if (entry.path().extension() == ".qvd") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(LedgerWalk, ExampleSchemesTotalsEqualThePlainWalk) {
    const auto files = ExampleSchemes();
    ASSERT_FALSE(files.empty()) << "no example schemes in " << QUENTIVA_EXAMPLES_DIR;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        TQuenScheme scheme;
        scheme.LoadFromFile(file.string());
        // A scheme with no units would make every walk trivially zero, so an empty load stops that
        // file's checks.
        ASSERT_GT(scheme.NumberOfUnits(), 0);
        // As the application leaves it: the ledger of the solved site value.
        scheme.BuildCashflow();
        ExpectLedgerMatchesWalk(scheme);
    }
}

// A ledger rebuilt over the storage of earlier, different calculations holds exactly
// the entries of a ledger built once in a new scheme.
TEST_F(LedgerWalk, RebuiltLedgerEqualsAFreshOne) {
    // This solve only supplies the site value. A second scheme, built once at that value, gives
    // the expected listing.
    auto fresh = ReferenceScheme();
    fresh->UpdateCalculation();
    const double siteValue = fresh->SiteValue();
    auto once = ReferenceScheme();
    once->SetSiteValue(siteValue);
    once->BuildCashflow();
    const std::vector<std::string> expected = Listing(*once);

    struct TCase {
        const char* Name;
        // Runs on the scheme under test before it is set to the solved site value and built.
        std::function<void(TQuenScheme&)> Before;  // calculations run first on the same scheme
    };
    const TCase cases[] = {
        {"after other site values",
         [](TQuenScheme& s) {
             s.SetSiteValue(9000000);
             s.BuildCashflow();
             s.SetSiteValue(0);
             s.BuildCashflow();
         }},
        {"after a residual solve", [](TQuenScheme& s) { s.UpdateCalculation(); }},
        {"after a longer scheme with another unit",
         [](TQuenScheme& s) {
             // The extra unit's build and sales months are set by hand, detached from build end.
             // Its ledger then differs in length and in unit collections from the final one.
             TQuenUnit& extra = s.UnitManager().AddEmptyUnit("Extra");
             extra.SetSalesStartTracksBuildEnd(false);
             extra.SetBuildMonthStart(3);
             extra.SetBuildDurationMonths(30);
             extra.SetSalesStartMonth(90);
             extra.SetSalesDurationMonth(30);
             s.BuildCashflow();
             // Deleted before the final build, so that build covers exactly the reference units.
             s.UnitManager().DeleteUnit(&extra);
         }},
        {"after a shorter scheme",
         [](TQuenScheme& s) {
             s.BuildCashflow();
             // Every sale in one month: fewer months, fewer entries, then the full length again.
             std::vector<int> durations;
             for (int i = 0; i < s.NumberOfUnits(); ++i) {
                 durations.push_back(s.UnitManager().GetUnit(i).SalesDurationMonth());
                 // The old durations are saved first, so they can be put back after the short
                 // build.
                 s.UnitManager().GetUnit(i).SetSalesDurationMonth(1);
             }
             s.SetSiteValue(100000);
             s.BuildCashflow();
             // Proves the middle build really shrank the ledger, so the final build reuses storage
             // from a shorter one.
             ASSERT_LT(s.Cashflow().NumberOfPaymentCollections(), ReferenceShape.Months);
             for (int i = 0; i < s.NumberOfUnits(); ++i)
                 s.UnitManager().GetUnit(i).SetSalesDurationMonth(durations[static_cast<std::size_t>(i)]);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto scheme = ReferenceScheme();
        // Each case gets its own scheme. The listings are compared by label against `once`, a
        // separate object.
        c.Before(*scheme);
        scheme->SetSiteValue(siteValue);
        scheme->BuildCashflow();
        ExpectSameListing(expected, Listing(*scheme));
        // Per-object totals are left out here. ExpectSameListing already holds every entry and its
        // source label.
        ExpectMonthTypeTotalsMatchWalk(*scheme);
    }
}

// Texts remembered from one build to the next follow renamed units and costs: a
// rebuilt ledger reads as that of a new scheme with the same names.
TEST_F(LedgerWalk, DescriptionsFollowRenamedUnitsAndCosts) {
    // Renames unit 2 and the first cost of group 2 on whichever scheme is given.
    auto rename = [](TQuenScheme& s, const std::string& unit, const std::string& cost) {
        s.UnitManager().GetUnit(2).SetUnitNameDev(unit);
        s.CostGroupManager().GetCostGroup(2)->GetCost(0)->SetCostName(cost);
    };
    const std::pair<std::string, std::string> names[] = {
        {"Block B", "Architect fees"}, {"Unit 3 ", "Architects"}, {"Unit", "Architects: design"}, {"Unit 3", ""}};
    // Built once before any rename, so every later build of it reuses the texts of earlier names.
    auto rebuilt = ReferenceScheme();
    rebuilt->SetSiteValue(1500000);
    rebuilt->BuildCashflow();
    for (const auto& [unit, cost] : names) {
        SCOPED_TRACE("\"" + unit + "\" / \"" + cost + "\"");
        rename(*rebuilt, unit, cost);
        rebuilt->BuildCashflow();
        // Each round gets a new scheme with only the current names. This is the expected listing.
        auto fresh = ReferenceScheme();
        fresh->SetSiteValue(1500000);
        rename(*fresh, unit, cost);
        fresh->BuildCashflow();
        ExpectSameListing(Listing(*fresh), Listing(*rebuilt));
    }
}

// Repeated builds that keep what the first one read give, at every site value, the
// ledger a scheme's own BuildCashflow gives, also with ordinary builds in between.
TEST_F(LedgerWalk, RepeatedBuildsEqualOrdinaryBuilds) {
    struct TCase {
        TSchemeShape Shape;
        std::vector<double> SiteValues;
        // Whether the description generation is expected to change on each build after the first.
        bool PoolEmptied;  // a clearing of the ledger also empties its pool of texts
    };
    const TCase cases[] = {
        {ReferenceShape, {0, 12500000, -2000000, 1, 12500000, 0}, false},
        // Far more texts than the pool's floor, but the names stay: the pool is kept.
        {{MaxGeneratedUnits, 12}, {400000, 0, 400000}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Shape.Units) + " units");
        auto repeated = GenerateScheme(c.Shape);
        auto ordinary = GenerateScheme(c.Shape);
        // Bound to `repeated` for the whole case. `ordinary` gets plain BuildCashflow calls at the
        // same site values for comparison.
        TRepeatedCashflowBuild build(*repeated);
        for (std::size_t i = 0; i < c.SiteValues.size(); ++i) {
            SCOPED_TRACE("site value " + std::to_string(c.SiteValues[i]));
            repeated->SetSiteValue(c.SiteValues[i]);
            // The counter is read before each repeated build, and exactly one build must be
            // counted per call.
            const auto before = CashflowBuildCount();
            const auto generation = repeated->Cashflow().DescriptionGeneration();
            build.BuildCashflow();
            EXPECT_EQ(CashflowBuildCount(), before + 1);
            // The first build is exempt, since it is the build that first fills the pool. From
            // then on the generation may change only if the case expects emptying.
            if (i > 0) {
                EXPECT_EQ(repeated->Cashflow().DescriptionGeneration() != generation, c.PoolEmptied);
            }
            ordinary->SetSiteValue(c.SiteValues[i]);
            ordinary->BuildCashflow();
            ExpectSameListing(Listing(*ordinary), Listing(*repeated));
            // An ordinary build of the same scheme in between, as the lower-bound search runs.
            if (i == 2) repeated->BuildCashflow();
        }
    }
}

// Texts of names that changed are not kept for ever: renaming every unit of a large
// scheme before each build empties the pool once it holds twice what one build needs.
TEST_F(LedgerWalk, PoolOfTextsIsEmptiedOnceRenamesPileUp) {
    auto scheme = GenerateScheme({MaxGeneratedUnits, 12});
    scheme->SetSiteValue(400000);
    scheme->BuildCashflow();
    // The generation is read after this clearing, so only a later emptying counts as a change.
    scheme->Cashflow().ClearAllPaymentCollections();  // measures what one build needs
    const auto firstGeneration = scheme->Cashflow().DescriptionGeneration();
    bool emptied = false;
    // At most four rounds. Each appends an apostrophe to every unit name, so each build needs
    // texts no earlier build made. The loop stops at the first round that changes the generation.
    for (int round = 1; round <= 4 && !emptied; ++round) {
        for (int i = 0; i < scheme->NumberOfUnits(); ++i) {
            TQuenUnit& unit = scheme->UnitManager().GetUnit(i);
            unit.SetUnitNameDev(unit.UnitNameDev() + "'");
        }
        scheme->BuildCashflow();
        emptied = scheme->Cashflow().DescriptionGeneration() != firstGeneration;
    }
    EXPECT_TRUE(emptied);
    // A new scheme given the final names shows that emptying the pool left the ledger unchanged.
    auto fresh = GenerateScheme({MaxGeneratedUnits, 12});
    fresh->SetSiteValue(400000);
    for (int i = 0; i < fresh->NumberOfUnits(); ++i)
        fresh->UnitManager().GetUnit(i).SetUnitNameDev(scheme->UnitManager().GetUnit(i).UnitNameDev());
    fresh->BuildCashflow();
    ExpectSameListing(Listing(*fresh), Listing(*scheme));
}

// A rate allocated to months by hand charges each unit its whole build spend (or sale
// receipts) times the rate, split by the allocations: checked on every unit of the
// reference scheme against the unit's entries summed month by month.
TEST_F(LedgerWalk, HandAllocatedRatesChargeEachUnitsWholeTotal) {
    auto scheme = ReferenceScheme();
    scheme->SetSiteValue(3000000);
    scheme->BuildCashflow();
    const TQuenCashflow& cashflow = scheme->Cashflow();
    const auto& groups = scheme->CostGroupManager();
    // The last cost group is taken to be the hand-allocated one.
    const TQuenCostGroup& hand = *groups.GetCostGroup(groups.NumberOfCostGroups() - 1);
    int checked = 0;
    for (int c = 0; c < hand.NumberOfCosts(); ++c) {
        const TQuenCost& cost = *hand.GetCost(c);
        // Fixed sums and rates on other bases are skipped. Only rates on build spend or sales are
        // checked here.
        if (cost.IsFixedAmount() || (cost.Basis() != btBuildCosts && cost.Basis() != btSaleCosts)) continue;
        SCOPED_TRACE(cost.CostName());
        const TCashflowPaymentType measured = cost.Basis() == btBuildCosts ? cptBuild : cptSaleProceeds;
        for (int u = 0; u < scheme->NumberOfUnits(); ++u) {
            double whole = 0;
            for (int m = 1; m <= cashflow.NumberOfPaymentCollections(); ++m)
                whole += WalkOwn(cashflow.GetPaymentCollectionForMonth(m)->GetUnitPaymentCollection(u), measured);
            // Sales are negated before scaling, build spend is used as it stands. Example: build
            // entries summing to 200000 at rate 0.02 give a base of 4000. An allocation of 0.25 at
            // month 10 then expects 1000 in month 10.
            const double base = (cost.Basis() == btBuildCosts ? whole : -whole) * cost.Amount();
            std::vector<std::string> expected, placed;
            char text[96];
            for (int i = 0; i < cost.NumberOfMonthPercentages(); ++i) {
                const TMonthPercentage& a = cost.GetMonthPercentage(i);
                // Expects the display index to equal the allocation's position in the cost's list.
                std::snprintf(text, sizeof text, "month %d #%d %.17g", a.Month, i, base * a.Percentage);
                expected.push_back(text);
            }
            for (int m = 1; m <= cashflow.NumberOfPaymentCollections(); ++m)
                for (const auto& p : cashflow.GetPaymentCollectionForMonth(m)->GetUnitPaymentCollection(u).Payments())
                    if (p.Source() == static_cast<const TQuenCost*>(&cost)) {
                        std::snprintf(text, sizeof text, "month %d #%d %.17g", p.Month(), p.DisplayIndex(), p.Amount());
                        placed.push_back(text);
                    }
            // Both lists are sorted so only the set of month, index and amount triples is
            // compared, not placement order.
            std::sort(expected.begin(), expected.end());
            std::sort(placed.begin(), placed.end());
            EXPECT_EQ(placed, expected) << "unit " << u;
            ++checked;
        }
    }
    // Both rates reached all twenty units.
    EXPECT_EQ(checked, 2 * ReferenceShape.Units);
}

// ---------------------------------------------------------------------------
// The generated schemes themselves.

struct TTemplateLine {
    std::string Name;
    double Amount;
    TBasisType Basis;
    TCostCashflowType CashflowType;
    TCostLinkedTriggerType Linked;
    TCostManualTriggerType Manual;
    TCostAppliedTo AppliedTo;
};

// Groups in order, each group's costs in order. Each name is "group/cost", so lines from two
// schemes can be compared by position.
std::vector<TTemplateLine> CostLines(const TQuenScheme& scheme) {
    std::vector<TTemplateLine> lines;
    const auto& groups = scheme.CostGroupManager();
    for (int g = 0; g < groups.NumberOfCostGroups(); ++g)
        for (int c = 0; c < groups.GetCostGroup(g)->NumberOfCosts(); ++c) {
            const TQuenCost& cost = *groups.GetCostGroup(g)->GetCost(c);
            lines.push_back({groups.GetCostGroup(g)->GroupName() + "/" + cost.CostName(), cost.Amount(), cost.Basis(),
                             cost.CashflowType(), cost.LinkedTriggerType(), cost.ManualTriggerType(),
                             cost.CostAppliedTo()});
        }
    return lines;
}

TEST_F(LedgerWalk, GeneratedCostsAreTheTemplatesAndFiveAllocatedByHand) {
    TQuenScheme templ;
    templ.LoadFromFile(std::string(QUENTIVA_EXAMPLES_DIR) + "/DefaultTemplate_UK_VAT_20.qvt");
    const auto expected = CostLines(templ);
    // The template is loaded as it stands. Its cost count fixes how many leading generated costs
    // must match it.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(TemplateCostCount));

    auto scheme = ReferenceScheme();
    const auto lines = CostLines(*scheme);
    // The generated scheme adds the hand-allocated costs after the template's, so the first lines
    // must match the template one for one.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(TemplateCostCount + HandAllocatedCostCount));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(lines[i].Name, expected[i].Name);
        EXPECT_EQ(lines[i].Basis, expected[i].Basis);
        EXPECT_EQ(lines[i].CashflowType, expected[i].CashflowType);
        EXPECT_EQ(lines[i].Linked, expected[i].Linked);
        EXPECT_EQ(lines[i].Manual, expected[i].Manual);
        EXPECT_EQ(lines[i].AppliedTo, expected[i].AppliedTo);
        // The template's rates are kept; its fixed sums are left for the user and filled in here.
        if (expected[i].Amount != 0) {
            EXPECT_EQ(lines[i].Amount, expected[i].Amount);
        } else {
            EXPECT_NE(lines[i].Amount, 0);
        }
    }

    const auto& groups = scheme->CostGroupManager();
    const TQuenCostGroup& handGroup = *groups.GetCostGroup(groups.NumberOfCostGroups() - 1);
    ASSERT_EQ(handGroup.NumberOfCosts(), HandAllocatedCostCount);
    std::vector<TBasisType> bases;
    for (int c = 0; c < handGroup.NumberOfCosts(); ++c) {
        const TQuenCost& cost = *handGroup.GetCost(c);
        SCOPED_TRACE(cost.CostName());
        EXPECT_TRUE(cost.IsManuallyAllocated());
        double fractions = 0;
        for (int i = 0; i < cost.NumberOfMonthPercentages(); ++i) {
            EXPECT_GE(cost.GetMonthPercentage(i).Month, 1);
            EXPECT_LE(cost.GetMonthPercentage(i).Month, ReferenceShape.Months);
            fractions += cost.GetMonthPercentage(i).Percentage;
        }
        // A cost's allocation fractions must add to one within a few units in the last place, and
        // each month must fall inside the reference scheme.
        EXPECT_DOUBLE_EQ(fractions, 1.0);
        bases.push_back(cost.Basis());
    }
    // Every kind of hand allocation the build knows: scheme-wide and per-unit sums, and
    // rates on build spend, sales and the site value.
    std::sort(bases.begin(), bases.end());
    EXPECT_EQ(bases,
              (std::vector<TBasisType>{btBuildCosts, btSaleCosts, btSiteCosts, btManualGlobal, btManualPerUnit}));
}

TEST_F(LedgerWalk, GeneratedShapesFollowTheirUnitsAndMonths) {
    const TSchemeShape shapes[] = {{1, 12}, {2, 12}, {7, 30}, {20, 84}, {200, 84}, {20, 600}};
    for (const TSchemeShape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.Units) + " units, " + std::to_string(shape.Months) + " months");
        auto scheme = GenerateScheme(shape);
        ASSERT_EQ(scheme->NumberOfUnits(), shape.Units);
        EXPECT_EQ(scheme->TotalNumberOfMonths(), shape.Months);
        EXPECT_EQ(scheme->ResidualType(), rtFromProfit);
        EXPECT_EQ(scheme->ProfitPercentage(), 0.15);
        EXPECT_EQ(scheme->BuildStartMonth(), 1);
        const int window = BuildWindowMonths(shape.Months);
        // Integer division. Example: 84 months give 60, 30 give 21, and 12 give 8.
        EXPECT_EQ(window, shape.Months * 5 / 7);
        int capitalised = 0;
        std::int64_t latestBuildEnd = 0;
        for (int i = 0; i < shape.Units; ++i) {
            const TQuenUnit& unit = scheme->UnitManager().GetUnit(i);
            SCOPED_TRACE(unit.UnitNameDev());
            // Unit build starts never go back: each one starts no earlier than the previous
            // unit's.
            EXPECT_GE(unit.BuildMonthStart(), i == 0 ? 1 : scheme->UnitManager().GetUnit(i - 1).BuildMonthStart());
            EXPECT_LE(unit.BuildMonthEnd(), window);
            EXPECT_GT(unit.SalesStartMonth(), unit.BuildMonthEnd());
            EXPECT_EQ(unit.SaleMonthEnd(), shape.Months);
            EXPECT_GT(unit.BuildTotal(), 0);
            EXPECT_GT(unit.GetNetValue(), 0);
            latestBuildEnd = std::max(latestBuildEnd, unit.BuildMonthEnd());
            if (unit.CapitalisedValuation()) {
                ++capitalised;
                EXPECT_TRUE(unit.LetPriorToSale());
            }
        }
        // Half the units rounded up are capitalised: 7 units give 4, 1 unit gives 1. Each
        // capitalised unit must also be let before sale.
        EXPECT_EQ(capitalised, (shape.Units + 1) / 2);
        // A single unit need not reach the end of the window, so only multi-unit shapes require
        // the latest build end to equal it.
        if (shape.Units > 1) {
            EXPECT_EQ(latestBuildEnd, window);
        }

        std::vector<TQuenLoan*> debts;
        scheme->LoanManager().GetListOfLoansInOrderOfPriority(debts, false);
        ASSERT_EQ(debts.size(), static_cast<std::size_t>(DebtLoanCount));
        EXPECT_NE(scheme->LoanManager().GetEquityLoan(), nullptr);
        // Exactly one debt loan is deferred past month 1, and exactly one splits its debt.
        EXPECT_EQ(std::count_if(debts.begin(), debts.end(), [](auto* l) { return l->GetDeferUntilMonth() > 1; }), 1);
        EXPECT_EQ(std::count_if(debts.begin(), debts.end(), [](auto* l) { return l->SplitDebtRatio(); }), 1);
        // The deferral ends before the first sale, so the scheme carries no warning about it.
        EXPECT_TRUE(scheme->CheckLoansAreValid());
    }
}

TEST_F(LedgerWalk, GeneratedShapesOutsideTheirRangesAreRefused) {
    // Zero units, one above the unit limit, one month too few, one month too many, and both
    // negative. Each must throw invalid_argument.
    const TSchemeShape shapes[] = {{0, 84},
                                   {MaxGeneratedUnits + 1, 84},
                                   {20, MinGeneratedMonths - 1},
                                   {20, MaxGeneratedMonths + 1},
                                   {-5, -5}};
    for (const TSchemeShape& shape : shapes)
        EXPECT_THROW(GenerateScheme(shape), std::invalid_argument) << shape.Units << " units, " << shape.Months;
}

// The reference scheme solves: the site value found leaves the required profit on cost,
// and the solve is counted in whole builds.
TEST_F(LedgerWalk, ReferenceSchemeSolvesForItsRequiredProfit) {
    auto scheme = ReferenceScheme();
    const auto before = CashflowBuildCount();
    scheme->UpdateCalculation();
    // Counts every build the solve ran, read as the difference of the global counter.
    const auto builds = CashflowBuildCount() - before;
    EXPECT_TRUE(scheme->CashflowWarnings().empty());
    ASSERT_GT(scheme->SiteValue(), 0);
    // One build of the scheme itself, then at least a trial and the lower bound's search.
    EXPECT_GE(builds, 3u);
    // Allows between 3 and 62 builds.
    EXPECT_LE(builds, 1u + 50u + 11u);

    // With the residual taken from the site value, the profit percentage comes from the solved
    // site value. It must be within 0.0015% of the required 0.15.
    scheme->SetResidualType(rtFromSiteValue);
    EXPECT_NEAR(scheme->ProfitPercentage(), 0.15, 0.15 * 0.0001);
    // Profit is what the units fetch less what the development cost.
    EXPECT_DOUBLE_EQ(scheme->ProfitAmount(),
                     scheme->UnitManager().GetTotalNetValue() + scheme->Cashflow().GetTotalDevelopmentCosts());
}

}  // namespace
}  // namespace quentiva
