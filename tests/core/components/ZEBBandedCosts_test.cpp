/*
 * Tests the banded cost tables: the built-in rate tables, the charge on a price, and the search
 * that recovers a price from a total that includes its charge. TZEBBandedCostEntryList holds
 * TZEBBandedCostEntry bands sorted by integer key. TotalCosts adds each band's share in "banded"
 * mode, or charges the whole price at one band's rate in "slab" mode. GetOriginalCost and
 * GetOriginalCostIncludingPurchaseCosts go the other way, from a total back to a whole price. The
 * tests also cover duplicate keys, out-of-range access and how rates above 100 are scaled.
 */
#include "components/ZEBBandedCosts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

// Expected contents of one band; index is the band's key, which need not equal its position in the
// list.
struct Band {
    int index;
    std::string caption;
    double lower;
    double upper;
    double rate;
};

// One built-in table: a label for the trace, the call that loads it, and every band it must hold.
struct TableCase {
    std::string name;
    std::function<void(TZEBBandedCostEntryList&)> setUp;
    std::vector<Band> bands;  // in key order
};

// Scottish keys skip numbers (0, 2, 5, 10, 12), so these checks tell a band's key apart from its
// position. The Welsh top band ends at 100,000,000, while the other tables end at 1,000,000,000.
std::vector<TableCase> BuiltInTables() {
    return {
        {"UK residential",
         [](TZEBBandedCostEntryList& t) { t.SetUpUKDefaults(true, false); },
         {{0, "Zero Band", 0, 125000, 0},
          {1, "125k to 250k", 125001, 250000, 0.02},
          {2, "250k to 925k", 250001, 925000, 0.05},
          {3, "925k to 1.5m", 925001, 1500000, 0.10},
          {4, "1.5m plus", 1500001, 1000000000, 0.12}}},
        {"UK residential, additional property",
         [](TZEBBandedCostEntryList& t) { t.SetUpUKDefaults(true, true); },
         {{0, "Zero Band", 0, 125000, 0.03},
          {1, "125k to 250k", 125001, 250000, 0.02 + 0.03},
          {2, "250k to 925k", 250001, 925000, 0.05 + 0.03},
          {3, "925k to 1.5m", 925001, 1500000, 0.10 + 0.03},
          {4, "1.5m plus", 1500001, 1000000000, 0.12 + 0.03}}},
        {"UK non-residential",
         [](TZEBBandedCostEntryList& t) { t.SetUpUKDefaults(false, false); },
         {{0, "Zero Band", 0, 150000, 0},
          {1, "150k to 250k", 150001, 250000, 0.01},
          {2, "250k to 500k", 250001, 500000, 0.03},
          {3, "500k plus", 500001, 1000000000, 0.04}}},
        {"UK non-residential ignores the additional property",
         [](TZEBBandedCostEntryList& t) { t.SetUpUKDefaults(false, true); },
         {{0, "Zero Band", 0, 150000, 0},
          {1, "150k to 250k", 150001, 250000, 0.01},
          {2, "250k to 500k", 250001, 500000, 0.03},
          {3, "500k plus", 500001, 1000000000, 0.04}}},
        {"UK 2016",
         [](TZEBBandedCostEntryList& t) { t.SetUpUKDefaults2016(); },
         {{0, "Zero Band", 0, 150000, 0},
          {1, "150k to 250k", 150001, 250000, 0.02},
          {2, "250k+", 250001, 1000000000, 0.05}}},
        {"Scottish residential",
         [](TZEBBandedCostEntryList& t) { t.SetUpScottishDefaults(true); },
         {{0, "Zero Band", 0, 145000, 0},
          {2, "145k to 250k", 145001, 250000, 0.02},
          {5, "250k to 325k", 250001, 325000, 0.05},
          {10, "325k to 750km", 325001, 750000, 0.10},
          {12, "750k plus", 750001, 1000000000, 0.12}}},
        {"Scottish non-residential",
         [](TZEBBandedCostEntryList& t) { t.SetUpScottishDefaults(false); },
         {{0, "Zero Band", 0, 150000, 0},
          {1, "150k to 350k", 150001, 350000, 0.03},
          {3, "350k plus", 350001, 1000000000, 0.045}}},
        {"Welsh 2018",
         [](TZEBBandedCostEntryList& t) { t.SetUpWelshDefaults2018(); },
         {{0, "Zero Band", 0, 150000, 0},
          {1, "150k to 250k", 150001, 250000, 0.01},
          {2, "250k to 1m", 250001, 1000000, 0.05},
          {3, "1m+", 1000001, 100000000, 0.06}}},
    };
}

TEST(BandedCosts, BuiltInTablesHoldEveryBandInKeyOrder) {
    for (const auto& table : BuiltInTables()) {
        SCOPED_TRACE(table.name);
        TZEBBandedCostEntryList list;
        // Start from another table: setting up replaces every band.
        list.SetUpWelshDefaults2018();
        // Key 77 is not used by any built-in table, so if this band survived the set-up, the count
        // check below would fail.
        list.AddAnEntry("extra", 1, 2, 0.5, 77);
        table.setUp(list);
        // ASSERT rather than EXPECT, so a count mismatch stops the test before GetEntry is called
        // with an index that may be out of range.
        ASSERT_EQ(list.NumberOfEntries(), static_cast<int>(table.bands.size()));
        for (std::size_t i = 0; i < table.bands.size(); ++i) {
            const Band& want = table.bands[i];
            const TZEBBandedCostEntry& got = list.GetEntry(static_cast<int>(i));
            SCOPED_TRACE(want.caption);
            EXPECT_EQ(got.EntryIndex(), want.index);
            EXPECT_EQ(got.EntryDescription(), want.caption);
            // Exact comparison is enough here because every limit is a whole number.
            EXPECT_EQ(got.LowerLimit(), want.lower);
            EXPECT_EQ(got.UpperLimit(), want.upper);
            EXPECT_DOUBLE_EQ(got.PercentagePayable(), want.rate);
        }
    }
}

// Each band above the first taxes one unit less than the gap from the previous
// band's upper limit, because its share starts at its own lower limit.
TEST(BandedCosts, ChargesAtTheListedPrices) {
    // One priced case for TotalCosts; slab chooses single-rate mode over band-by-band mode.
    struct ChargeCase {
        std::string what;
        std::function<void(TZEBBandedCostEntryList&)> setUp;
        double price;
        bool slab;
        // Checked with EXPECT_DOUBLE_EQ, so the sum must be added up in the same band order to
        // match within a few ulps.
        double expected;  // the arithmetic, in band order
        // Checked to within 1e-6. For example, UK resi 300k banded is 124,999 x 0.02 = 2,499.98
        // plus 49,999 x 0.05 = 2,499.95, which gives 4,999.93.
        double rounded;   // the published figure
    };
    auto ukResi = [](TZEBBandedCostEntryList& t) { t.SetUpUKDefaults(true, false); };
    auto ukResi2 = [](TZEBBandedCostEntryList& t) { t.SetUpUKDefaults(true, true); };
    auto ukNonResi = [](TZEBBandedCostEntryList& t) { t.SetUpUKDefaults(false, false); };
    auto uk2016 = [](TZEBBandedCostEntryList& t) { t.SetUpUKDefaults2016(); };
    auto scotResi = [](TZEBBandedCostEntryList& t) { t.SetUpScottishDefaults(true); };
    auto scotNonResi = [](TZEBBandedCostEntryList& t) { t.SetUpScottishDefaults(false); };
    auto welsh = [](TZEBBandedCostEntryList& t) { t.SetUpWelshDefaults2018(); };
    const std::vector<ChargeCase> cases = {
        {"UK resi 300k banded", ukResi, 300000, false, 0.0 + 0.02 * 124999 + 0.05 * 49999, 4999.93},
        {"UK resi 300k additional", ukResi2, 300000, false, 0.03 * 125000 + 0.05 * 124999 + 0.08 * 49999, 13999.87},
        {"UK resi 300k slab", ukResi, 300000, true, 0.05 * 300000, 15000},
        {"UK resi 125k slab", ukResi, 125000, true, 0, 0},
        {"UK resi 125k additional slab", ukResi2, 125000, true, 0.03 * 125000, 3750},
        {"UK resi 2m banded", ukResi, 2000000, false,
         0.0 + 0.02 * 124999 + 0.05 * 674999 + 0.10 * 574999 + 0.12 * 499999, 153749.71},
        {"UK non-resi 300k slab", ukNonResi, 300000, true, 0.03 * 300000, 9000},
        {"UK non-resi 300k banded", ukNonResi, 300000, false, 0.0 + 0.01 * 99999 + 0.03 * 49999, 2499.96},
        {"UK non-resi between two bands, slab", ukNonResi, 250000.50, true, 0, 0},
        {"UK non-resi between two bands, banded", ukNonResi, 250000.50, false, 0.0 + 0.01 * 99999, 999.99},
        {"UK 2016 1,014,762 banded", uk2016, 1014762, false, 0.0 + 0.02 * 99999 + 0.05 * 764761, 40238.03},
        {"Scottish resi 400k banded", scotResi, 400000, false,
         0.0 + 0.02 * 104999 + 0.05 * 74999 + 0.10 * 74999, 13349.83},
        {"Scottish resi 800k slab", scotResi, 800000, true, 0.12 * 800000, 96000},
        {"Scottish non-resi 500k banded", scotNonResi, 500000, false, 0.0 + 0.03 * 199999 + 0.045 * 149999,
         12749.925},
        {"Welsh 2m banded", welsh, 2000000, false, 0.0 + 0.01 * 99999 + 0.05 * 749999 + 0.06 * 999999, 98499.88},
        {"Welsh above its top band, banded", welsh, 150000000, false,
         0.0 + 0.01 * 99999 + 0.05 * 749999 + 0.06 * 98999999, 5978499.88},
        {"Welsh above its top band, slab", welsh, 150000000, true, 0, 0},
        {"price 0", ukResi, 0, false, 0, 0},
        {"negative price", ukResi, -100, false, 0, 0},
        {"negative price slab", ukResi2, -100, true, 0, 0},
    };
    // Each case builds a fresh list, so no bands carry over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZEBBandedCostEntryList list;
        c.setUp(list);
        // With 250,000.50 in the UK non-residential table, slab mode finds no band, because the
        // price lies between 250,000 and 250,001, and pays 0. Banded mode still charges the whole
        // 150k to 250k band.
        const double got = list.TotalCosts(c.price, c.slab);
        EXPECT_DOUBLE_EQ(got, c.expected);
        EXPECT_NEAR(got, c.rounded, 1e-6);
    }
}

// The top UK residential band ends at 1,000,000,000, so banded charges stop growing there, while
// one unit less still pays 0.12 less.
TEST(BandedCosts, TopBandCapsTheBandedCharge) {
    TZEBBandedCostEntryList list;
    list.SetUpUKDefaults(true, false);
    EXPECT_EQ(list.TotalCosts(2000000000, false), list.TotalCosts(1000000000, false));
    EXPECT_GT(list.TotalCosts(1000000000, false), list.TotalCosts(999999999, false));
    // As a slab, a price above every band pays nothing.
    EXPECT_EQ(list.TotalCosts(2000000000, true), 0.0);
}

// With the 2016 table, the recovered price's own charge is 40,238.03, so adding them back gives
// 1,055,000.03, not the exact total.
TEST(BandedCosts, OriginalCostFromTotal) {
    TZEBBandedCostEntryList list;
    list.SetUpUKDefaults2016();
    // 1,055,000 - 2,000 (the 150k-250k band rounded) + 250,001 x 0.05, divided by 1.05.
    EXPECT_EQ(list.GetOriginalCost(1055000, false), 1014762);
    EXPECT_EQ(list.GetOriginalCost(1055000, true), 1014762);  // always banded
    EXPECT_NEAR(1014762 + list.TotalCosts(1014762, false), 1055000.03, 1e-6);

    // A list with no bands gives 0 from the reverse searches and from the charge alike.
    TZEBBandedCostEntryList empty;
    EXPECT_EQ(empty.GetOriginalCost(1055000, false), 0.0);
    EXPECT_EQ(empty.GetOriginalCostIncludingPurchaseCosts(1055000, 0.018, false), 0.0);
    EXPECT_EQ(empty.TotalCosts(1055000, false), 0.0);
}

// Whole prices in every band, with and without the purchaser's other costs, come
// back from the total they make.
TEST(BandedCosts, OriginalCostRecoversThePriceInEveryBand) {
    // Prices sit on both sides of each table's band edges (125,000 and 125,001, 250,000 and
    // 250,001, and so on), plus 0 and one price above most top bands.
    const std::vector<double> prices = {0,      1000,    125000,  125001,  150000, 150001,  200000,
                                        250000, 250001,  300000,  325001,  499999, 500001,  750000,
                                        925000, 1000000, 1000001, 1500001, 2500000, 12345678};
    for (const auto& table : BuiltInTables()) {
        SCOPED_TRACE(table.name);
        TZEBBandedCostEntryList list;
        table.setUp(list);
        // Purchase costs are given as a fraction of the price; 0.018 adds 1.8%.
        for (double costs : {0.0, 0.018, 0.068}) {
            for (double price : prices) {
                SCOPED_TRACE("price " + std::to_string(price) + " costs " + std::to_string(costs));
                // The total is built the same way the reverse search must undo it: the price, plus
                // its banded charge, plus the price times the cost rate.
                const double total = price + list.TotalCosts(price, false) + price * costs;
                // Exact equality: the search must return the whole price itself, not a value
                // merely close to it.
                EXPECT_EQ(list.GetOriginalCostIncludingPurchaseCosts(total, costs, false), price);
                // GetOriginalCost takes no cost rate, so it is only checked where the total holds
                // no purchase costs.
                if (costs == 0) {
                    EXPECT_EQ(list.GetOriginalCost(total, false), price);
                }
            }
        }
    }
}

// Both roundings of the price search take halves to even: the full tax of each band
// passed over, and the price itself.
TEST(BandedCosts, OriginalCostRoundsHalvesToEven) {
    // With one untaxed band, the recovered price is just the total rounded: 2.5 gives 2, 3.5 gives
    // 4, 1000.5 gives 1000 and 1001.5 gives 1002.
    TZEBBandedCostEntryList flat;
    flat.AddAnEntry("untaxed", 0, 1000000, 0, 0);
    struct PriceCase {
        double total;
        double price;
    };
    for (const auto& c : std::vector<PriceCase>{{2.5, 2}, {3.5, 4}, {1000.5, 1000}, {1001.5, 1002}, {7, 7}}) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(flat.GetOriginalCost(c.total, false), c.price);
    }

    // The first band's full tax is 1,000 x 0.0025 = 2.5, counted as 2; the next band is untaxed.
    TZEBBandedCostEntryList halfTax;
    halfTax.AddAnEntry("low", 0, 1000, 0.0025, 0);
    halfTax.AddAnEntry("high", 1001, 1000000, 0, 1);
    // The counted tax of 2 is taken off the total of 2,000, which leaves 1,998.
    EXPECT_EQ(halfTax.GetOriginalCost(2000, false), 2000 - 2);
    // The same with a tax of 3.5, counted as 4.
    TZEBBandedCostEntryList halfTax2;
    halfTax2.AddAnEntry("low", 0, 1000, 0.0035, 0);
    halfTax2.AddAnEntry("high", 1001, 1000000, 0, 1);
    EXPECT_EQ(halfTax2.GetOriginalCost(2000, false), 2000 - 4);
}

// Bands are added out of key order (10, 2, 0) and must come back sorted by key.
TEST(BandedCosts, BandsAreKeptInKeyOrderAndDuplicateKeysIgnored) {
    TZEBBandedCostEntryList list;
    list.AddAnEntry("ten", 300, 400, 0.3, 10);
    list.AddAnEntry("two", 100, 200, 0.1, 2);
    list.AddAnEntry("zero", 0, 99, 0, 0);
    list.AddAnEntry("second two", 500, 600, 0.9, 2);  // key "02" taken: ignored
    ASSERT_EQ(list.NumberOfEntries(), 3);
    const std::vector<std::pair<int, std::string>> order = {{0, "zero"}, {2, "two"}, {10, "ten"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetEntry(i).EntryIndex(), order[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(list.GetEntry(i).EntryDescription(), order[static_cast<std::size_t>(i)].second);
    }
    EXPECT_DOUBLE_EQ(list.GetEntry(1).PercentagePayable(), 0.1);
    // A price of 250 lies between the "two" band (100 to 200) and the "ten" band (300 to 400), so
    // only the full "two" band is charged, giving 0.1 x 100 = 10. The zero band's rate is 0.
    EXPECT_DOUBLE_EQ(list.TotalCosts(250, false), 0.1 * (200 - 100));

    // -1 is below range, 3 equals the count, and 100 is far above it; each must throw
    // EQuentivaError with a message naming the index.
    for (int bad : {-1, 3, 100}) {
        SCOPED_TRACE(bad);
        EXPECT_THAT([&] { (void)list.GetEntry(bad); },
                    ::testing::ThrowsMessage<EQuentivaError>(
                        ::testing::StrEq("Band index " + std::to_string(bad) + " is out of range")));
    }
    // After clearing, the list behaves like an empty one, with a count of 0 and no charge.
    list.ClearEntries();
    EXPECT_EQ(list.NumberOfEntries(), 0);
    EXPECT_EQ(list.TotalCosts(250, false), 0.0);
}

// Only rates strictly above 100 are divided by 100: 150 becomes 1.5 and 100.5 becomes 1.005, while
// 100, 5 and smaller rates are stored unchanged.
TEST(BandedCosts, RatesAboveOneHundredAreNumbersOfPercent) {
    struct RateCase {
        double given;
        double stored;
    };
    for (const auto& c : std::vector<RateCase>{{150, 1.5}, {100.5, 1.005}, {100, 100}, {5, 5}, {0.05, 0.05}, {0, 0}}) {
        SCOPED_TRACE(c.given);
        // Both the entry's setter and AddAnEntry must apply the same scaling.
        TZEBBandedCostEntry entry;
        entry.SetPercentagePayable(c.given);
        EXPECT_DOUBLE_EQ(entry.PercentagePayable(), c.stored);
        TZEBBandedCostEntryList list;
        list.AddAnEntry("band", 0, 1000, c.given, 0);
        EXPECT_DOUBLE_EQ(list.GetEntry(0).PercentagePayable(), c.stored);
    }
}

// A single band from 1,001 to 2,000 at 0.1, used to check GetPayment apart from any list.
TEST(BandedCosts, OneBandCharge) {
    TZEBBandedCostEntry band;
    band.SetLowerLimit(1001);
    band.SetUpperLimit(2000);
    band.SetPercentagePayable(0.1);
    struct PaymentCase {
        double price;
        bool slab;
        double payment;
    };
    // In banded mode the share starts at the lower limit, so 1,500 pays (1,500 - 1,001) x 0.1 =
    // 49.9, and any price above the band pays the full 99.9. In slab mode the whole price is
    // charged only while it lies inside the band, so 2,000.5 pays 0.
    const std::vector<PaymentCase> cases = {
        {1000, false, 0},    {1000, true, 0},       // below the band
        {1001, false, 0},    {1001, true, 100.1},   // at its lower limit
        {1500, false, 49.9}, {1500, true, 150},     // inside
        {2000, false, 99.9}, {2000, true, 200},     // at its upper limit
        {2500, false, 99.9}, {2000.5, true, 0},     // above it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.price) + (c.slab ? " slab" : " banded"));
        EXPECT_NEAR(band.GetPayment(c.price, c.slab), c.payment, 1e-9);
    }
}

}  // namespace
}  // namespace quentiva
