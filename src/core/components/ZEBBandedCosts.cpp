/*
 * Models banded purchase costs: each band charges a rate on the part of the price between its
 * limits, or on the whole price in slab mode. The list sums the bands and can also invert that
 * sum. Bands stay sorted by a text key made from their index, so GetEntry's index is a position in
 * that order. The default setups clear the list and load fixed band tables.
 */
#include "components/ZEBBandedCosts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/PropertyChecks.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

// Nearest whole number, halves to even.
double RoundHalfEven(double x) {
    const double nearest = std::round(x);  // halves away from zero
    // Only exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
    return nearest;
}

// The band's key: its index written with at least two digits ("00", "01", "12").
std::string KeyOfIndex(int index) {
    char buffer[16];
    // Keys sort as text, so indices 0 to 99 keep numeric order, but 100 ("100") would sort before
    // 12 ("12").
    std::snprintf(buffer, sizeof buffer, "%.2d", index);
    return buffer;
}

}  // namespace

void TZEBBandedCostEntry::SetPercentagePayable(double value) {
    // Values above 100 are read as percentages, so 150 becomes 1.5; anything up to 100, 5
    // included, is stored as given.
    fPercentagePayable = value > 100 ? value / 100 : value;
}

double TZEBBandedCostEntry::GetPayment(double APurchasePrice, bool IsSlab) const {
    if (FLowerLimit > APurchasePrice) return 0;
    // In slab mode the band charges on the whole price, but only while the price lies within its
    // limits.
    if (IsSlab) return APurchasePrice <= FUpperLimit ? fPercentagePayable * APurchasePrice : 0;
    // Example: a band from 125001 to 250000 at 0.02 charges 0.02 × 74999 = 1499.98 on a price of
    // 200000, and it is capped at the upper limit for higher prices.
    return fPercentagePayable * (std::min(APurchasePrice, FUpperLimit) - FLowerLimit);
}

void TZEBBandedCostEntryList::AddAnEntry(const std::string& Description, double LowerLimit, double UpperLimit,
                                         double PercentagePayable, int Index) {
    std::string key = KeyOfIndex(Index);
    // A binary search for the key's place keeps the list sorted without re-sorting.
    auto pos = std::lower_bound(fListOfEntries.begin(), fListOfEntries.end(), key,
                                [](const TKeyedEntry& e, const std::string& k) { return e.Key < k; });
    // A second band under the same key is ignored.
    if (pos != fListOfEntries.end() && pos->Key == key) return;
    auto entry = std::make_unique<TZEBBandedCostEntry>();
    entry->SetEntryIndex(Index);
    entry->SetLowerLimit(LowerLimit);
    entry->SetUpperLimit(UpperLimit);
    entry->SetPercentagePayable(PercentagePayable);
    entry->SetEntryDescription(Description);
    fListOfEntries.insert(pos, TKeyedEntry{std::move(key), std::move(entry)});
}

void TZEBBandedCostEntryList::ClearEntries() { fListOfEntries.clear(); }

const TZEBBandedCostEntry& TZEBBandedCostEntryList::GetEntry(int Index) const {
    CheckIndex("Band", Index, fListOfEntries.size());
    return *fListOfEntries[static_cast<std::size_t>(Index)].Entry;
}

double TZEBBandedCostEntryList::TotalCosts(double APurchasePrice, bool IsSlab) const {
    double total = 0;
    for (const auto& e : fListOfEntries) total += e.Entry->GetPayment(APurchasePrice, IsSlab);
    return total;
}

double TZEBBandedCostEntryList::GetOriginalCost(double Total, bool IsSlab) const {
    return GetOriginalCostIncludingPurchaseCosts(Total, 0, IsSlab);
}

double TZEBBandedCostEntryList::GetOriginalCostIncludingPurchaseCosts(double Total, double iPurchaseCosts,
                                                                      bool /*IsSlab*/) const {
    if (fListOfEntries.empty()) return 0;
    // Find the band in which the price must lie: the first whose whole outlay at its
    // upper limit reaches the total. Every band below it is taxed in full.
    double sum = 0;
    const TZEBBandedCostEntry* band = nullptr;
    for (const auto& e : fListOfEntries) {
        band = e.Entry.get();
        const double lower = band->LowerLimit();
        const double upper = band->UpperLimit();
        if (lower <= Total) {
            // The outlay at the top of the band is the price plus non-slab costs plus purchase
            // costs; the IsSlab argument is ignored.
            const double outlay = TotalCosts(upper, false) + upper + upper * iPurchaseCosts;
            if (Total <= outlay) break;
        }
        // This is reached only when a band is passed over, including the last band when no break
        // occurs. Each full band's cost is rounded half to even.
        sum += RoundHalfEven((upper - lower) * band->PercentagePayable());
    }
    const double lower = band->LowerLimit();
    const double rate = band->PercentagePayable();
    // Solves Total = p + sum + rate × (p − lower) + p × iPurchaseCosts for the price p. Example
    // with the residential defaults and no costs: a total of 200000 passes the zero band and stops
    // in the second, giving (200000 + 125001 × 0.02) / 1.02 ≈ 198529.43, rounded to 198529.
    return RoundHalfEven((Total - sum + lower * rate) / (1 + rate + iPurchaseCosts));
}

void TZEBBandedCostEntryList::SetUpUKDefaults(bool Residential, bool SecondProp) {
    ClearEntries();
    if (Residential) {
        // An additional property pays the surcharge on every band, the zero band included.
        const double s = SecondProp ? 0.03 : 0;
        AddAnEntry("Zero Band", 0, 125000, 0 + s, 0);
        AddAnEntry("125k to 250k", 125001, 250000, 0.02 + s, 1);
        AddAnEntry("250k to 925k", 250001, 925000, 0.05 + s, 2);
        AddAnEntry("925k to 1.5m", 925001, 1500000, 0.10 + s, 3);
        AddAnEntry("1.5m plus", 1500001, 1000000000, 0.12 + s, 4);
    } else {
        AddAnEntry("Zero Band", 0, 150000, 0, 0);
        AddAnEntry("150k to 250k", 150001, 250000, 0.01, 1);
        AddAnEntry("250k to 500k", 250001, 500000, 0.03, 2);
        AddAnEntry("500k plus", 500001, 1000000000, 0.04, 3);
    }
}

void TZEBBandedCostEntryList::SetUpUKDefaults2016() {
    ClearEntries();
    AddAnEntry("Zero Band", 0, 150000, 0, 0);
    AddAnEntry("150k to 250k", 150001, 250000, 0.02, 1);
    AddAnEntry("250k+", 250001, 1000000000, 0.05, 2);
}

void TZEBBandedCostEntryList::SetUpScottishDefaults(bool Residential) {
    ClearEntries();
    if (Residential) {
        AddAnEntry("Zero Band", 0, 145000, 0, 0);
        // The indices leave gaps, but keys "00" to "12" still sort in price order, so GetEntry(1)
        // is the band starting at 145001.
        AddAnEntry("145k to 250k", 145001, 250000, 0.02, 2);
        AddAnEntry("250k to 325k", 250001, 325000, 0.05, 5);
        AddAnEntry("325k to 750km", 325001, 750000, 0.10, 10);
        AddAnEntry("750k plus", 750001, 1000000000, 0.12, 12);
    } else {
        AddAnEntry("Zero Band", 0, 150000, 0, 0);
        AddAnEntry("150k to 350k", 150001, 350000, 0.03, 1);
        AddAnEntry("350k plus", 350001, 1000000000, 0.045, 3);
    }
}

void TZEBBandedCostEntryList::SetUpWelshDefaults2018() {
    ClearEntries();
    AddAnEntry("Zero Band", 0, 150000, 0, 0);
    AddAnEntry("150k to 250k", 150001, 250000, 0.01, 1);
    AddAnEntry("250k to 1m", 250001, 1000000, 0.05, 2);
    // This top band ends at 100000000, so GetPayment caps the charged amount there.
    AddAnEntry("1m+", 1000001, 100000000, 0.06, 3);
}

}  // namespace quentiva
