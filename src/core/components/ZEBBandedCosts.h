#pragma once
// Banded tax tables (property transfer tax): a price taxed band by band, or as a
// slab at the rate of the band it falls in, and the price recovered from a total.
#include <memory>
#include <string>
#include <vector>

namespace quentiva {

// One band. Consecutive bands are stored one currency unit apart (0 to 125,000,
// then 125,001 to 250,000) and a band's share is measured from its own lower limit.
class TZEBBandedCostEntry {
public:
    TZEBBandedCostEntry() = default;

    const std::string& EntryDescription() const { return fEntryDescription; }
    void SetEntryDescription(const std::string& value) { fEntryDescription = value; }
    double LowerLimit() const { return FLowerLimit; }
    void SetLowerLimit(double value) { FLowerLimit = value; }
    int EntryIndex() const { return fEntryIndex; }
    void SetEntryIndex(int value) { fEntryIndex = value; }
    double UpperLimit() const { return FUpperLimit; }
    void SetUpperLimit(double value) { FUpperLimit = value; }
    double PercentagePayable() const { return fPercentagePayable; }
    // A value above 100 is taken as a number of percent and divided by 100.
    void SetPercentagePayable(double value);

    // The band's charge on a price: banded, rate x (min(price, upper) - lower);
    // slab, rate x price when the price is not above the upper limit. 0 when the
    // lower limit is above the price.
    double GetPayment(double APurchasePrice, bool IsSlab) const;

private:
    std::string fEntryDescription;
    double FLowerLimit = 0;
    int fEntryIndex = 0;
    double FUpperLimit = 0;
    double fPercentagePayable = 0;
};

// A table of bands kept in the order of their keys (the index written with at
// least two digits); a band whose key is already present is not added.
class TZEBBandedCostEntryList {
public:
    TZEBBandedCostEntryList() = default;
    TZEBBandedCostEntryList(const TZEBBandedCostEntryList&) = delete;
    TZEBBandedCostEntryList& operator=(const TZEBBandedCostEntryList&) = delete;

    void AddAnEntry(const std::string& Description, double LowerLimit, double UpperLimit,
                    double PercentagePayable, int Index);
    void ClearEntries();
    // The band at a position in key order; EQuentivaError for a position outside the table.
    const TZEBBandedCostEntry& GetEntry(int Index) const;
    int NumberOfEntries() const { return static_cast<int>(fListOfEntries.size()); }

    // Sum of every band's charge, in key order; 0 for an empty table.
    double TotalCosts(double APurchasePrice, bool IsSlab) const;
    // The whole-unit price P with P + banded tax on P equal to Total.
    double GetOriginalCost(double Total, bool IsSlab) const;
    // The whole-unit price P with P + banded tax on P + P x iPurchaseCosts equal to
    // Total. The charge is always banded; IsSlab is not used. 0 for an empty table.
    double GetOriginalCostIncludingPurchaseCosts(double Total, double iPurchaseCosts, bool IsSlab) const;

    // The built-in tables; each clears the table first.
    void SetUpUKDefaults(bool Residential, bool SecondProp);
    void SetUpUKDefaults2016();
    void SetUpScottishDefaults(bool Residential);
    void SetUpWelshDefaults2018();

private:
    struct TKeyedEntry {
        std::string Key;
        std::unique_ptr<TZEBBandedCostEntry> Entry;
    };
    std::vector<TKeyedEntry> fListOfEntries;
};

}  // namespace quentiva
