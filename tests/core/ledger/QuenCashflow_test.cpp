/*
 * Checks the cashflow ledger. Entries go onto a month's period or onto its unit collections, and
 * the ledger totals them by payment type and by source object. The cashflow builds months from a
 * start and an end, sums them in order into grand and per-basis totals, and interns and composes
 * description texts. A period keeps month totals once they are read, and units can be folded into
 * them. Those totals must follow every later change. Several tests pick floating amounts whose sum
 * depends on the order of addition, so they pin down that order bit for bit.
 */
#include "ledger/QuenCashflow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "components/QuenUnit.h"
#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

// Distinct objects whose addresses stand for entry sources.
struct TSourceTag {
    // Only the address matters; Id just keeps the tags apart when a test is read.
    int Id = 0;
};

// Returns the message of an EQuentivaError, or "<no error>" when the action returns normally;
// other exception types pass through and fail the test.
std::string ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const EQuentivaError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(QuenCashflowLedger, AllTotalLeavesOutEquityPrincipalButObjectTotalsKeepIt) {
    TSourceTag equity{1}, unit{2};
    TQuenPaymentCollectionPeriod period;
    period.SetMonth(1);
    // The arguments are month, display index, payment type, source object, description and amount;
    // the equity principal inflow is 100.
    period.AddPayment(1, 0, cptEquityPrincipal, &equity, "Equity", 100);
    period.AddPayment(1, 0, cptBuild, &unit, "Block Build", -40);

    // The month total for cptAll leaves out the equity principal 100 and gives -40. The per-object
    // totals below keep it.
    EXPECT_EQ(period.GetTotalForMonth(cptAll), -40);
    EXPECT_EQ(period.GetTotalForMonth(cptEquityPrincipal), 100);
    EXPECT_EQ(period.GetTotalForMonthForObject(&equity, cptAll), 100);
    // With no type given, the object total gives 100, the same result as passing cptAll.
    EXPECT_EQ(period.GetTotalForMonthForObject(&equity), 100);
    EXPECT_EQ(period.GetTotalForMonthForObject(&equity, cptEquityPrincipal), 100);
    EXPECT_EQ(period.GetTotalForMonthForObject(&equity, cptBuild), 0);
    EXPECT_EQ(period.GetTotalForMonthForObject(&unit, cptAll), -40);
}

TEST(QuenCashflowLedger, EveryTypeTotalSumsOnlyItsOwnEntries) {
    // One entry per type with a distinct power of two, so any mix-up shows.
    TSourceTag source;
    TQuenUnitPaymentCollection collection;
    double allExceptEquityPrincipal = 0;
    // The loop starts at ordinal 1, which is cptBuild, as the GetPayment(1) checks below show.
    // cptAll is read on its own afterwards.
    for (int t = 1; t < CashflowPaymentTypeCount; ++t) {
        // Each type gets 2^t and then -2^t/4, netting 0.75 * 2^t. For t = 1 that is 2 - 0.5 = 1.5.
        const double amount = std::ldexp(1.0, t);
        collection.AddPayment(3, t, static_cast<TCashflowPaymentType>(t), &source, "entry", amount);
        collection.AddPayment(3, t, static_cast<TCashflowPaymentType>(t), &source, "entry", -amount / 4);
        // This mirrors the rule that the cptAll total leaves out the equity principal.
        if (t != cptEquityPrincipal) allExceptEquityPrincipal += amount * 0.75;
    }
    for (int t = 1; t < CashflowPaymentTypeCount; ++t)
        EXPECT_EQ(collection.GetTotalForMonth(static_cast<TCashflowPaymentType>(t)), std::ldexp(0.75, t)) << t;
    EXPECT_EQ(collection.GetTotalForMonth(cptAll), allExceptEquityPrincipal);
    EXPECT_EQ(collection.NumberOfPayments(), 2u * (CashflowPaymentTypeCount - 1));
    // Index 1 is the second entry added: t = 1 gives -2/4 = -0.5. Entries therefore keep the order
    // in which they were added.
    EXPECT_EQ(collection.GetPayment(1).Amount(), -0.5);
    EXPECT_EQ(collection.GetPayment(1).PaymentType(), cptBuild);
    EXPECT_EQ(collection.GetPayment(1).Month(), 3);
    EXPECT_EQ(collection.GetPayment(1).Source(), &source);
    EXPECT_EQ(collection.GetPayment(1).Description(), "entry");
}

TEST(QuenCashflowLedger, PeriodTotalsAddOwnEntriesFirstThenUnitsInOrder) {
    TQuenUnit first, second;
    TQuenPaymentCollectionPeriod period;
    period.SetMonth(2);
    // 2^53 + 1 rounds back to 2^53, so the order of the additions shows in the result:
    // own entries first, then the units in order, gives (1 + 2^53) - 2^53 = 0.
    const double big = std::ldexp(1.0, 53);
    period.AddPayment(2, 0, cptBuild, &period, "own", 1);
    period.AddUnitPaymentCollection(&first).AddPayment(2, 0, cptBuild, &first, "first", big);
    period.AddUnitPaymentCollection(&second).AddPayment(2, 0, cptBuild, &second, "second", -big);

    // Both the build total and the cptAll total come to exactly 0, which proves the order: own
    // entry, then the first unit, then the second.
    EXPECT_EQ(period.GetTotalForMonth(cptBuild), 0.0);
    EXPECT_EQ(period.GetTotalForMonth(cptAll), 0.0);
    EXPECT_EQ(period.GetTotalForMonthForObject(&second), -big);
    EXPECT_EQ(period.GetTotalForMonthForObject(&first, cptBuild), big);
    ASSERT_EQ(period.NumberOfUnitPaymentCollections(), 2);
    // A lookup by unit address returns the very object found at index 1.
    EXPECT_EQ(period.GetUnitPaymentCollection(&second), &period.GetUnitPaymentCollection(1));
    // The unit collection takes the period's month 2 even though AddUnitPaymentCollection is given
    // only the unit.
    EXPECT_EQ(period.GetUnitPaymentCollection(1).Month(), 2);
    TQuenUnit stranger;
    // A unit with no collection in the period yields nullptr rather than an error.
    EXPECT_EQ(period.GetUnitPaymentCollection(&stranger), nullptr);
}

TEST(QuenCashflowLedger, ExpenditureCountsTheSevenFundedCategoriesOnly) {
    struct TCase {
        TCashflowPaymentType Type;
        bool Funded;
    };
    // Only these seven types are expected in GetAllExpenditure; an entry of any other type leaves
    // it at 0.
    const TCase cases[] = {
        {cptInitialPurchase, true},   {cptBuild, true},           {cptAdditionalBuildCosts, true},
        {cptSiteCosts, true},         {cptSaleCosts, true},       {cptBuildAndAdditionalCosts, true},
        {cptMiscCosts, true},         {cptDebtInterest, false},   {cptEquityInterest, false},
        {cptPreSaleRentCosts, false}, {cptManualCostsGlobal, false}, {cptSaleProceeds, false},
        {cptDebtPrincipal, false},    {cptEquityPrincipal, false}, {cptPreSaleRentReceived, false},
    };
    TQuenUnit unit;
    for (const auto& c : cases) {
        for (bool inUnit : {false, true}) {
            TQuenPaymentCollectionPeriod period;
            period.SetMonth(1);
            // Each type is tried once on the period itself and once on a unit collection. The
            // static_cast views the period as its unit-collection base so that both targets share
            // one reference.
            auto& target = inUnit ? period.AddUnitPaymentCollection(&unit)
                                  : static_cast<TQuenUnitPaymentCollection&>(period);
            target.AddPayment(1, 0, c.Type, &unit, "x", -250);
            EXPECT_EQ(period.GetAllExpenditure(), c.Funded ? -250 : 0) << c.Type << " unit " << inUnit;
            // Leaving out the site purchase drops only cptInitialPurchase; the other six funded
            // types still give -250.
            EXPECT_EQ(period.GetAllExpenditureExcludingSitePurchase(),
                      c.Funded && c.Type != cptInitialPurchase ? -250 : 0)
                << c.Type;
        }
    }
}

TEST(QuenCashflowLedger, PreSaleRentIsSplitByWhetherTheUnitRepaysLoans) {
    struct TCase {
        bool Let;
        bool Repays;
        double ToRepay;
        double NotToRepay;
    };
    // Only a unit that is both let before sale and set to repay loans puts its 1000 in ToRepay.
    // Let without repaying puts it in NotToRepay, and an unlet unit counts for neither.
    const TCase cases[] = {{true, true, 1000, 0}, {true, false, 0, 1000}, {false, true, 0, 0}, {false, false, 0, 0}};
    for (const auto& c : cases) {
        TQuenUnit unit;
        unit.SetLetPriorToSale(c.Let);
        unit.SetRepayLoansFromPreSaleRent(c.Repays);
        TQuenPaymentCollectionPeriod period;
        period.SetMonth(4);
        period.AddUnitPaymentCollection(&unit).AddPayment(4, 0, cptPreSaleRentReceived, &unit, "rent", 1000);
        // Rent booked on the period itself belongs to no unit and counts for neither.
        period.AddPayment(4, 0, cptPreSaleRentReceived, &unit, "rent", 7);
        EXPECT_EQ(period.GetPreSaleRentToRepayLoansForMonth(), c.ToRepay) << c.Let << c.Repays;
        EXPECT_EQ(period.GetPreSaleRentNotSetToRepayLoansForMonth(), c.NotToRepay) << c.Let << c.Repays;
    }
}

TEST(QuenCashflowLedger, InitialiseCreatesPeriodsAndMarksTheLastMonth) {
    struct TCase {
        int Start, End, Count;
    };
    // End 2 before start 3 creates no periods.
    const TCase cases[] = {{1, 1, 1}, {1, 24, 24}, {3, 2, 0}};
    for (const auto& c : cases) {
        TQuenCashflow cashflow;
        cashflow.InitialisePaymentCollections(c.Start, c.End);
        ASSERT_EQ(cashflow.NumberOfPaymentCollections(), c.Count);
        for (int i = 1; i <= c.Count; ++i) {
            const auto* period = cashflow.GetPaymentCollectionForMonth(i);
            ASSERT_NE(period, nullptr);
            // Position i is expected to hold month Start + i - 1. Each case with periods starts at
            // 1, so position and month coincide.
            EXPECT_EQ(period->Month(), c.Start + i - 1);
            // Only the final period is marked as the last month.
            EXPECT_EQ(period->LastMonth(), i == c.Count);
        }
    }
}

TEST(QuenCashflowLedger, MonthLookupsRejectZeroAndAnswerNoneBeyondTheEnd) {
    TQuenCashflow cashflow;
    cashflow.InitialisePaymentCollections(1, 3);
    // Month zero throws with this exact message, and a negative month also throws.
    EXPECT_EQ(ErrorText([&] { cashflow.GetPaymentCollectionForMonth(0); }),
              "Cannot access collection zero - needs to be at least month one");
    EXPECT_NE(ErrorText([&] { cashflow.GetPaymentCollectionForMonth(-1); }), "<no error>");
    // A month past the end answers nullptr instead of throwing.
    EXPECT_EQ(cashflow.GetPaymentCollectionForMonth(4), nullptr);
    EXPECT_NE(cashflow.GetPaymentCollectionForMonth(3), nullptr);

    // Removing a month leaves the later periods at the wrong positions.
    cashflow.DeletePaymentCollection(2);
    EXPECT_EQ(cashflow.NumberOfPaymentCollections(), 2);
    // The period now at position 2 is not month 2, and the lookup throws instead of returning it.
    EXPECT_EQ(ErrorText([&] { cashflow.GetPaymentCollectionForMonth(2); }),
              "Completely wrong collection being returned");
}

// Unlike the direct month lookup, this one yields nullptr in every failing case: wrong unit, month
// zero, negative month or past the end.
TEST(QuenCashflowLedger, UnitCollectionLookupSwallowsErrors) {
    TQuenUnit unit, other;
    TQuenCashflow cashflow;
    cashflow.InitialisePaymentCollections(1, 2);
    auto& collection = cashflow.GetPaymentCollectionForMonth(2)->AddUnitPaymentCollection(&unit);
    EXPECT_EQ(cashflow.GetUnitPayColForUnitForMonth(&unit, 2), &collection);
    EXPECT_EQ(cashflow.GetUnitPayColForUnitForMonth(&unit, 1), nullptr);
    EXPECT_EQ(cashflow.GetUnitPayColForUnitForMonth(&other, 2), nullptr);
    EXPECT_EQ(cashflow.GetUnitPayColForUnitForMonth(&unit, 0), nullptr);
    EXPECT_EQ(cashflow.GetUnitPayColForUnitForMonth(&unit, -5), nullptr);
    EXPECT_EQ(cashflow.GetUnitPayColForUnitForMonth(&unit, 3), nullptr);
}

TEST(QuenCashflowLedger, GrandTotalsSumMonthsInOrder) {
    TSourceTag scheme, debt, equity, cost;
    TQuenUnit unit;
    TQuenCashflow cashflow;
    cashflow.InitialisePaymentCollections(1, 3);
    auto& m1 = *cashflow.GetPaymentCollectionForMonth(1);
    auto& m2 = *cashflow.GetPaymentCollectionForMonth(2);
    auto& m3 = *cashflow.GetPaymentCollectionForMonth(3);
    m1.AddPayment(1, 0, cptInitialPurchase, &scheme, "Site Value", -5000);
    m1.AddPayment(1, 1, cptSiteCosts, &cost, "Legal", -50);
    m1.AddUnitPaymentCollection(&unit).AddPayment(1, 0, cptBuild, &unit, "U Build", -1000);
    m1.GetUnitPaymentCollection(0).AddPayment(1, 0, cptAdditionalBuildCosts, &cost, "U: Fees", -40);
    m1.AddPayment(1, 0, cptDebtPrincipal, &debt, "Bank", 4000);
    m1.AddPayment(1, 0, cptEquityPrincipal, &equity, "Equity", 2090);
    m2.AddUnitPaymentCollection(&unit).AddPayment(2, 0, cptBuild, &unit, "U Build", -1000);
    m2.GetUnitPaymentCollection(0).AddPayment(2, 0, cptPreSaleRentReceived, &unit, "U Rent", 30);
    m2.GetUnitPaymentCollection(0).AddPayment(2, 0, cptPreSaleRentCosts, &cost, "U: Letting", -3);
    m2.AddPayment(2, 0, cptDebtInterest, &debt, "Bank", -20);
    m2.AddPayment(2, 0, cptManualCostsGlobal, &cost, "Survey", -7);
    m2.AddPayment(2, 0, cptMiscCosts, &cost, "Misc", -11);
    m2.AddPayment(2, 0, cptBuildAndAdditionalCosts, &cost, "Contingency", -13);
    m3.AddUnitPaymentCollection(&unit).AddPayment(3, 0, cptSaleProceeds, &unit, "U Sales", 9000);
    m3.GetUnitPaymentCollection(0).AddPayment(3, 0, cptSaleCosts, &cost, "U: Agent", -90);
    m3.AddPayment(3, 0, cptEquityInterest, &equity, "Equity", -60);
    m3.AddPayment(3, 0, cptDebtPrincipal, &debt, "Bank", -4000);

    EXPECT_EQ(cashflow.GetTotalForPaymentType(cptBuild), -2000);
    EXPECT_EQ(cashflow.GetTotalBuildCosts(), -2000);
    // The 4000 drawn in month 1 and repaid in month 3 net to 0.
    EXPECT_EQ(cashflow.GetTotalForPaymentType(cptDebtPrincipal), 0);
    // Finance costs are the debt interest -20 plus the equity interest -60.
    EXPECT_EQ(cashflow.GetTotalFinanceCosts(), -80);
    // The debt source's entries are 4000 - 20 - 4000 = -20, so the object total keeps principal.
    EXPECT_EQ(cashflow.GetTotalForObject(&debt), -20);
    // Only entries whose source is the unit count here: builds -2000, rent 30 and sales 9000. The
    // fees sourced from cost do not count.
    EXPECT_EQ(cashflow.GetTotalForObject(&unit), -2000 + 30 + 9000);
    EXPECT_EQ(cashflow.GetTotalForPaymentTypeForObject(cptDebtInterest, &debt), -20);
    // For the equity source, cptAll keeps the equity principal: 2090 - 60 = 2030.
    EXPECT_EQ(cashflow.GetTotalForPaymentTypeForObject(cptAll, &equity), 2090 - 60);
    EXPECT_EQ(cashflow.GetTotalForPaymentTypeForObject(cptSaleCosts, &cost), -90);

    // btBuildCosts gives only the -40 fee, not the -2000 of cptBuild. btManualGlobal,
    // btPreSaleRent and btStampDutyUKCom each give -50, the same as btSiteCosts, not the -7 survey
    // or the -3 letting.
    const std::pair<TBasisType, double> bases[] = {{btBuildCosts, -40},   {btSaleCosts, -90},
                                                   {btSiteCosts, -50},    {btManualGlobal, -50},
                                                   {btPreSaleRent, -50},  {btStampDutyUKCom, -50}};
    for (auto [basis, total] : bases) EXPECT_EQ(cashflow.GetTotalCostForBasis(basis), total) << basis;

    // Build, additional build, interest, sale, site, purchase, fixed, equity interest,
    // rent costs, build-and-additional, rent received and misc; not sale proceeds or principal.
    const double expected = -2000 - 40 - 20 - 90 - 50 - 5000 - 7 - 60 - 3 - 13 + 30 - 11;
    EXPECT_EQ(cashflow.GetTotalDevelopmentCosts(), expected);
}

TEST(QuenCashflowLedger, DevelopmentCostsOfASaleReceiptAloneAreZero) {
    TQuenUnit unit;
    TQuenCashflow cashflow;
    cashflow.InitialisePaymentCollections(1, 2);
    cashflow.GetPaymentCollectionForMonth(2)->AddUnitPaymentCollection(&unit).AddPayment(2, 0, cptSaleProceeds, &unit,
                                                                                       "Sales", 1234);
    // Sale proceeds are no development cost, yet they still count in the cptAll grand total.
    EXPECT_EQ(cashflow.GetTotalDevelopmentCosts(), 0);
    EXPECT_EQ(cashflow.GetTotalForPaymentType(cptAll), 1234);
}

TEST(QuenCashflowLedger, ClearingLeavesNothingForTheNextCalculation) {
    TQuenUnit unit;
    TQuenCashflow cashflow;
    for (int round = 0; round < 3; ++round) {
        // The first round clears a cashflow that was never filled.
        cashflow.ClearAllPaymentCollections();
        EXPECT_EQ(cashflow.NumberOfPaymentCollections(), 0);
        cashflow.InitialisePaymentCollections(1, 2 + round);
        for (int m = 1; m <= cashflow.NumberOfPaymentCollections(); ++m) {
            auto& period = *cashflow.GetPaymentCollectionForMonth(m);
            // Nothing from the previous round may show.
            EXPECT_EQ(period.NumberOfPayments(), 0u);
            EXPECT_EQ(period.NumberOfUnitPaymentCollections(), 0);
            EXPECT_EQ(period.GetTotalForMonth(cptAll), 0);
            EXPECT_EQ(period.LoanPaymentManager().NumberOfLoanPayments(), 0u);
            EXPECT_EQ(period.TotalLoanBalance(), 0);
            EXPECT_EQ(period.LastMonth(), m == 2 + round);
            // Each month gets -1.5 on the period and -10 on the unit, so each round's total is
            // -11.5 times its month count.
            period.AddPayment(m, 0, cptMiscCosts, &unit, "Misc", -1.5);
            auto& uc = period.AddUnitPaymentCollection(&unit);
            EXPECT_EQ(uc.NumberOfPayments(), 0u);
            EXPECT_EQ(uc.GetTotalForMonth(cptBuild), 0);
            uc.AddPayment(m, 0, cptBuild, &unit, "Build", -10);
            // A balance is left set so that any carry-over would show in the next round's zero
            // balance check.
            period.SetTotalLoanBalance(99);
        }
        EXPECT_EQ(cashflow.GetTotalForPaymentType(cptAll), -11.5 * (2 + round));
    }
}

TEST(QuenCashflowLedger, DescriptionsAreKeptAndShared) {
    TQuenCashflow cashflow;
    cashflow.InitialisePaymentCollections(1, 2);
    TSourceTag source;
    // The interned text is passed straight to AddPayment. A later std::string with the same
    // contents, added in another month, resolves to the same stored string.
    const auto text = cashflow.InternDescription("Office: Quantity Surveyor fees for the whole job");
    const auto& a = cashflow.GetPaymentCollectionForMonth(1)->AddPayment(1, 2, cptAdditionalBuildCosts, &source,
                                                                         text, -1);
    EXPECT_EQ(a.Description(), "Office: Quantity Surveyor fees for the whole job");
    // The second argument of AddPayment is what DisplayIndex reports.
    EXPECT_EQ(a.DisplayIndex(), 2);
    const auto& b = cashflow.GetPaymentCollectionForMonth(2)->AddPayment(
        2, 0, cptAdditionalBuildCosts, &source, std::string("Office: Quantity Surveyor fees for the whole job"), -1);
    EXPECT_EQ(&a.Description(), &b.Description());
    const auto& c = cashflow.GetPaymentCollectionForMonth(2)->AddPayment(2, 0, cptBuild, &source, "", -1);
    // An empty description reads back as empty.
    EXPECT_EQ(c.Description(), "");
}

// A composed text is the pool's text for its parts: kept while the parts read the
// same, composed again when they change, however often and to whatever length.
TEST(QuenCashflowLedger, ComposedTextsFollowTheirPartsAtEveryPosition) {
    TQuenCashflow cashflow;
    const auto unit = [](int i) { return "Unit " + std::to_string(i); };
    std::vector<const std::string*> first;
    // The address of the first composed text for each position is kept to test reuse later.
    for (int i = 0; i < 50; ++i) first.push_back(cashflow.ComposedDescription(i, unit(i), " Build").Text);
    for (int i = 0; i < 50; ++i) {
        const auto again = cashflow.ComposedDescription(i, unit(i), " Build");
        // The same parts at the same position give back the same stored text.
        EXPECT_EQ(again.Text, first[i]) << i;
        EXPECT_EQ(*again.Text, unit(i) + " Build");
    }
    // Position 7 changes back and forth between a short and a long name many times over,
    // so that the copies of the texts are gathered up several times on the way.
    for (int round = 0; round < 20000; ++round) {
        // Odd rounds use "U" and even rounds use 40 L's plus the round number, so the length and
        // the contents change every round.
        const std::string name = round % 2 ? "U" : std::string(40, 'L') + std::to_string(round);
        // Three parts are joined here: the name, ": " and "Fees".
        ASSERT_EQ(*cashflow.ComposedDescription(7, name, ": ", "Fees").Text, name + ": Fees") << round;
        ASSERT_EQ(*cashflow.ComposedDescription(8, unit(8), " Build").Text, "Unit 8 Build") << round;
    }
    for (int i = 0; i < 50; ++i) {
        // Position 7 is skipped because its parts were changed in the loop.
        if (i == 7) continue;
        EXPECT_EQ(*cashflow.ComposedDescription(i, unit(i), " Build").Text, unit(i) + " Build") << i;
    }
    // Same length, other letters.
    EXPECT_EQ(*cashflow.ComposedDescription(3, "Unit X", " Build").Text, "Unit X Build");
}

// A period remembers its month totals once read: every later change to it or to one
// of its unit collections must show in the next reading.
TEST(QuenCashflowLedger, MonthTotalsFollowEveryChangeMadeAfterTheyWereRead) {
    struct TCase {
        const char* Change;
        std::function<void(TQuenPaymentCollectionPeriod&, const TQuenUnit&)> Make;
        double Build;  // the month's build total after the change
        double All;
    };
    // Each case starts from build -111 (-100 and -11 on two units) and own sale 50, so All is -61.
    // That state is read once before the change is made.
    const TCase cases[] = {
        {.Change = "entry on a unit collection",
         .Make = [](auto& p, auto&) { p.GetUnitPaymentCollection(1).AddPayment(5, 0, cptBuild, &p, "b", -8); },
         .Build = -111 - 8,
         .All = -111 - 8 + 50},
        {.Change = "entry on the period itself",
         .Make = [](auto& p, auto&) { p.AddPayment(5, 0, cptSaleProceeds, &p, "s", 4); },
         .Build = -111,
         .All = -111 + 50 + 4},
        {.Change = "entry on the period of a type the units hold",
         .Make = [](auto& p, auto&) { p.AddPayment(5, 0, cptBuild, &p, "b", -7); },
         .Build = -111 - 7,
         .All = -111 + 50 - 7},
        {.Change = "equity drawn on the period (not in the month's cash)",
         .Make = [](auto& p, auto&) { p.AddPayment(5, 0, cptEquityPrincipal, &p, "e", 9); },
         .Build = -111,
         .All = -111 + 50},
        {.Change = "one more unit collection",
         .Make = [](auto& p, const auto& u) { p.AddUnitPaymentCollection(&u).AddPayment(5, 0, cptBuild, &u, "n", -2); },
         .Build = -111 - 2,
         .All = -111 - 2 + 50},
        {.Change = "period emptied and refilled with reused collections",
         .Make =
             [](auto& p, const auto& u) {
                 // ClearPayments empties the own entries and the unit collections, so only the
                 // re-added -3 remains.
                 p.ClearPayments();
                 p.AddUnitPaymentCollection(&u).AddPayment(5, 0, cptBuild, &u, "again", -3);
             },
         .Build = -3,
         .All = -3},
        {.Change = "unit collection emptied",
         .Make = [](auto& p, auto&) { p.GetUnitPaymentCollection(0).ClearPayments(); },
         .Build = -11,
         .All = -11 + 50},
    };
    for (const auto& c : cases) {
        TQuenUnit first, second, third;
        TQuenPaymentCollectionPeriod period;
        period.SetMonth(5);
        period.AddUnitPaymentCollection(&first).AddPayment(5, 0, cptBuild, &first, "first", -100);
        period.AddUnitPaymentCollection(&second).AddPayment(5, 0, cptBuild, &second, "second", -11);
        period.AddPayment(5, 0, cptSaleProceeds, &period, "sale", 50);
        ASSERT_EQ(period.GetTotalForMonth(cptBuild), -111) << c.Change;
        ASSERT_EQ(period.GetTotalsForMonth()[cptAll], -61) << c.Change;

        c.Make(period, third);
        EXPECT_EQ(period.GetTotalForMonth(cptBuild), c.Build) << c.Change;
        EXPECT_EQ(period.GetTotalsForMonth()[cptBuild], c.Build) << c.Change;
        // The two-type overload returns both totals at once as a pair.
        EXPECT_EQ(period.GetTotalsForMonth(cptBuild, cptAll), std::make_pair(c.Build, c.All)) << c.Change;
        EXPECT_EQ(period.GetTotalForMonth(cptAll), c.All) << c.Change;
        // The expenditure's Build part follows the cptBuild total.
        EXPECT_EQ(period.GetExpenditure().Build, c.Build) << c.Change;
    }
}

// The month's cash total adds the period's own entries first, then each unit's: that
// order holds when only the period's own entries change after a reading (as the
// funding's do). With own 0.5 + 0.5 = 1 first, 1 + 1e16 rounds back to 1e16 and the
// month comes to 0; adding the own part last would give 1.
TEST(QuenCashflowLedger, MonthCashTotalKeepsItsOrderWhenOnlyOwnEntriesChange) {
    TQuenUnit first, second;
    TQuenPaymentCollectionPeriod period;
    period.SetMonth(3);
    period.AddPayment(3, 0, cptSaleProceeds, &period, "sale", 0.5);
    period.AddUnitPaymentCollection(&first).AddPayment(3, 0, cptBuild, &first, "first", 1e16);
    period.AddUnitPaymentCollection(&second).AddPayment(3, 0, cptBuild, &second, "second", -1e16);
    ASSERT_EQ(period.GetTotalForMonth(cptAll), 0.0);  // (0.5 + 1e16) - 1e16
    // The own cash becomes 0.5 + 0.5; only the period's own entries have changed since the
    // reading.
    period.AddPayment(3, 0, cptDebtInterest, &period, "interest", 0.5);
    EXPECT_EQ(period.GetTotalForMonth(cptAll), 0.0);
    // The interest total is the own 0.5 alone.
    EXPECT_EQ(period.GetTotalForMonth(cptDebtInterest), 0.5);
    EXPECT_EQ(period.GetTotalsForMonth()[cptSaleProceeds], 0.5);
}

// A month's total of a type as the plain walk gives it: the own entries from zero, then
// each unit's entries of the type from zero, added in unit order.
double WalkMonthTotal(const TQuenPaymentCollectionPeriod& period, TCashflowPaymentType type) {
    const auto counts = [type](const TQuenCashflowPayment& p) {
        // This follows the ledger rule that cptAll leaves out equity principal.
        return type == cptAll ? p.PaymentType() != cptEquityPrincipal : p.PaymentType() == type;
    };
    double total = 0;
    for (const auto& p : period.Payments())
        if (counts(p)) total += p.Amount();
    for (int u = 0; u < period.NumberOfUnitPaymentCollections(); ++u) {
        // Each unit is summed from zero before it is added, matching the per-unit order described
        // above.
        double unit = 0;
        for (const auto& p : period.GetUnitPaymentCollection(u).Payments())
            if (counts(p)) unit += p.Amount();
        total += unit;
    }
    return total;
}

// The month keeps its totals as units are made one after another, as own entries come,
// as earlier units get more entries and as units are folded into the totals (in turn,
// out of turn, or before changing again): whatever the order, every reading equals the
// plain walk, bit for bit (the amounts are chosen so that the order of additions shows).
TEST(QuenCashflowLedger, MonthTotalsEqualTheWalkWhateverTheOrderOfChanges) {
    // Values of ±1e16 mixed with small ones make any change in the order of additions show in the
    // result.
    const double amounts[] = {1e16, -1e16, 1.0, 0.5, -0.5, 3.25, -7.0, 1e-3};
    const TCashflowPaymentType types[] = {cptAll, cptBuild, cptSaleProceeds, cptSaleCosts, cptDebtInterest,
                                          cptEquityPrincipal, cptAdditionalBuildCosts};
    // Units are only added while count is below 40, so every unit address stays distinct.
    std::vector<TQuenUnit> units(40);
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        // Picks a random element of a fixed array through the seeded generator, so each seed
        // replays the same run.
        const auto pick = [&random](auto& list) { return list[random() % std::size(list)]; };
        TQuenPaymentCollectionPeriod period;
        period.SetMonth(4);
        // Half the seeds start from a month emptied after an earlier fill, as a rebuild does.
        if (seed % 2 == 0) {
            period.AddUnitPaymentCollection(&units[0]).AddPayment(4, 0, cptBuild, &units[0], "old", -5);
            period.GetTotalForMonth(cptAll);
            // Unit 0 is folded and then everything is cleared, so a fold from before the clear
            // must not count.
            period.FoldUnitCollection(0);
            period.ClearPayments();
        }
        // nextFold is the next in-turn fold; case 7 folds at a random index and moves it to just
        // after that index.
        int nextFold = 0;
        for (int step = 0; step < 160; ++step) {
            const int count = period.NumberOfUnitPaymentCollections();
            // Cases: 0 adds a unit, 1-2 add to the last unit, 3 adds to a random unit, 4 adds an
            // own entry, 5-6 fold in turn, 7 folds at random, and 8 compares a reading with the
            // walk.
            switch (random() % 9) {
                case 0:
                    if (count < static_cast<int>(units.size())) period.AddUnitPaymentCollection(&units[count]);
                    break;
                case 1:
                case 2:
                    if (count > 0)
                        period.GetUnitPaymentCollection(count - 1)
                            .AddPayment(4, 0, pick(types), &units[count - 1], "last", pick(amounts));
                    break;
                case 3:
                    if (count > 0)
                        period.GetUnitPaymentCollection(static_cast<int>(random() % count))
                            .AddPayment(4, 0, pick(types), &period, "earlier", pick(amounts));
                    break;
                case 4: period.AddPayment(4, 0, pick(types), &period, "own", pick(amounts)); break;
                case 5:
                case 6:
                    if (nextFold < count) period.FoldUnitCollection(nextFold++);
                    break;
                case 7:
                    if (count > 0) {
                        const int index = static_cast<int>(random() % count);
                        period.FoldUnitCollection(index);
                        nextFold = index + 1;
                    }
                    break;
                default: {
                    const TCashflowPaymentType type = pick(types);
                    // ASSERT ends the whole test at the first mismatch, reporting the seed, step
                    // and type.
                    ASSERT_EQ(period.GetTotalForMonth(type), WalkMonthTotal(period, type))
                        << "seed " << seed << " step " << step << " type " << type;
                    break;
                }
            }
        }
        // The full array of totals must also equal the walk for every type tried.
        const TPaymentTypeTotals all = period.GetTotalsForMonth();
        for (TCashflowPaymentType type : types)
            EXPECT_EQ(all[static_cast<std::size_t>(type)], WalkMonthTotal(period, type)) << "seed " << seed;
    }
}

// A builder folds each unit into the month totals once it is complete: the reading
// that follows, and the readings after own entries come, equal the plain walk. A fold
// out of turn or a change to a folded unit leaves the totals to the walk, as does
// emptying the month; a fold past the last collection is an error.
TEST(QuenCashflowLedger, FoldedUnitsGiveTheWalksTotals) {
    std::vector<TQuenUnit> units(3);
    const auto fill = [&units](TQuenPaymentCollectionPeriod& period) {
        // The own -1e16 comes first, then each unit adds 1.0, 1e16 and 0.5, so the result depends
        // on the order in which parts join.
        period.AddPayment(2, 0, cptInitialPurchase, &period, "site", -1e16);
        for (auto& unit : units) {
            auto& collection = period.AddUnitPaymentCollection(&unit);
            collection.AddPayment(2, 0, cptBuild, &unit, "build", 1.0);
            collection.AddPayment(2, 0, cptSaleProceeds, &unit, "sale", 1e16);
            collection.AddPayment(2, 0, cptAdditionalBuildCosts, &unit, "fee", 0.5);
        }
    };
    const auto expectWalk = [](const TQuenPaymentCollectionPeriod& period, const std::string& when) {
        for (TCashflowPaymentType type : {cptAll, cptBuild, cptSaleProceeds, cptAdditionalBuildCosts,
                                          cptInitialPurchase, cptDebtInterest})
            EXPECT_EQ(period.GetTotalForMonth(type), WalkMonthTotal(period, type)) << when << ", type " << type;
    };
    struct Case {
        const char* Name;
        std::function<void(TQuenPaymentCollectionPeriod&)> AfterFilling;
    };
    const std::vector<Case> cases = {
        {"in turn", [](auto& p) { for (int i = 0; i < 3; ++i) p.FoldUnitCollection(i); }},
        {"one left out", [](auto& p) { p.FoldUnitCollection(0); p.FoldUnitCollection(2); }},
        {"a folded unit changed",
         [&units](auto& p) {
             for (int i = 0; i < 3; ++i) p.FoldUnitCollection(i);
             p.GetUnitPaymentCollection(1).AddPayment(2, 0, cptBuild, &units[1], "late", 3.25);
         }},
        {"an own entry meanwhile",
         [](auto& p) {
             p.FoldUnitCollection(0);
             p.AddPayment(2, 0, cptBuild, &p, "own", -7.0);
             p.FoldUnitCollection(1);
             p.FoldUnitCollection(2);
         }},
        {"a folded unit emptied",
         [](auto& p) {
             for (int i = 0; i < 3; ++i) p.FoldUnitCollection(i);
             p.GetUnitPaymentCollection(0).ClearPayments();
         }},
    };
    for (const Case& c : cases) {
        TQuenPaymentCollectionPeriod period;
        period.SetMonth(2);
        fill(period);
        c.AfterFilling(period);
        expectWalk(period, c.Name);
        // Own entries after the reading, as the funding adds them.
        period.AddPayment(2, 0, cptDebtInterest, &period, "interest", -0.25);
        period.AddPayment(2, 0, cptBuildAndAdditionalCosts, &period, "contingency", 1e-3);
        expectWalk(period, std::string(c.Name) + ", then own entries");
        // Emptied and filled again without folding: nothing folded before counts.
        period.ClearPayments();
        fill(period);
        expectWalk(period, std::string(c.Name) + ", refilled");
    }
    TQuenPaymentCollectionPeriod period;
    fill(period);
    // With three collections, folding index 3 throws std::out_of_range.
    EXPECT_THROW(period.FoldUnitCollection(3), std::out_of_range);
}

// A period keeps its unit collections side by side, so adding more moves the earlier
// ones: they keep their entries, texts and totals, and still report to the period.
TEST(QuenCashflowLedger, UnitCollectionsKeepTheirEntriesWhenMoreAreAdded) {
    // Three hundred collections make the side-by-side storage grow and move the earlier ones many
    // times.
    constexpr int count = 300;
    std::vector<TQuenUnit> units(count);
    TQuenPaymentCollectionPeriod period;
    period.SetMonth(7);
    double expected = 0;
    for (int i = 0; i < count; ++i) {
        auto& collection = period.AddUnitPaymentCollection(&units[i]);
        collection.AddPayment(7, i, cptBuild, &units[i], "Unit " + std::to_string(i) + " Build", -(i + 1.0));
        expected += -(i + 1.0);
        if (i == 0) {
            // The total is read once early so it is kept before any of the moves.
            ASSERT_EQ(period.GetTotalForMonth(cptBuild), -1.0);
        }
    }
    // The expected total is -(1 + 2 + ... + 300) = -45150.
    EXPECT_EQ(period.GetTotalForMonth(cptBuild), expected);
    for (int i : {0, 1, count / 2, count - 1}) {
        const TQuenUnitPaymentCollection* found = period.GetUnitPaymentCollection(&units[i]);
        ASSERT_EQ(found, &period.GetUnitPaymentCollection(i)) << i;
        ASSERT_EQ(found->NumberOfPayments(), 1u) << i;
        EXPECT_EQ(found->GetPayment(0).Description(), "Unit " + std::to_string(i) + " Build") << i;
        // OwnTotal gives just this collection's build entries, -(i + 1).
        EXPECT_EQ(found->OwnTotal(cptBuild), -(i + 1.0)) << i;
        EXPECT_EQ(found->Month(), 7) << i;
    }
    // The first collection was moved many times; an entry added to it now still counts.
    period.GetUnitPaymentCollection(0).AddPayment(7, 0, cptBuild, &units[0], "late", -1000);
    // The late -1000 on the much-moved first collection must reach the period: -46150.
    EXPECT_EQ(period.GetTotalForMonth(cptBuild), expected - 1000);
}

TEST(QuenCashflowLedger, PeriodKeysHaveAtLeastFourDigits) {
    // Months are zero-padded to four digits; a five-digit month keeps all five digits.
    const std::pair<int, const char*> cases[] = {{1, "0001"}, {84, "0084"}, {3096, "3096"}, {12345, "12345"}};
    for (auto [month, key] : cases) EXPECT_EQ(TQuenCashflow::PaymentCollectionKey(month), key);
}

}  // namespace
}  // namespace quentiva
