/*
 * Keeps the month-by-month ledger of cashflow payments and answers totals by payment type and by
 * source object. TQuenCashflow owns one period per month and a description pool shared by all of
 * them. Each period is itself a payment collection for its own entries and also holds per-unit
 * collections; every entry of the month, own or unit, lives in one shared list, and each
 * collection threads its own entries through it by index links. A period caches the month's
 * per-type totals, updating them as entries arrive and answering from the cache, a completed fold,
 * a partial refresh or a full pass, each adding amounts in the order a full pass uses: own totals
 * first, then each unit in unit order. Clearing keeps periods and unit collections for reuse, and
 * keeps pooled texts until the pool outgrows its limit.
 */
#include "ledger/QuenCashflow.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "components/QuenUnit.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

const std::string EmptyDescription;

// A pool this small is never worth emptying.
constexpr std::size_t MinPooledDescriptions = 16384;

// A negative type converts to a very large size_t, so it fails the same single check as one at or
// beyond CashflowPaymentTypeCount.
std::size_t TypeIndex(TCashflowPaymentType type) {
    const auto index = static_cast<std::size_t>(type);
    if (index >= static_cast<std::size_t>(CashflowPaymentTypeCount))
        throw EQuentivaError("Invalid cashflow payment type " + std::to_string(static_cast<int>(type)));
    return index;
}

}  // namespace

// Equal texts share one stored string, so a payment keeps a pointer rather than its own copy;
// interning "Build" a second time returns the same pointer as the first time.
const std::string* TDescriptionPool::Intern(std::string_view text) {
    auto found = FTexts.find(text);
    if (found != FTexts.end()) return &*found;
    return &*FTexts.emplace(text).first;
}

// The first call records the pool's size as one calculation's worth. Later calls empty the pool
// once it exceeds the larger of floor and twice that size: a first size of 10,000 with floor
// 16,384 sets the limit at 20,000.
void TDescriptionPool::EmptyWhenOutgrown(std::size_t floor) {
    if (FSizeOfOneCalculation == 0) FSizeOfOneCalculation = FTexts.size();
    if (FTexts.size() > std::max(floor, 2 * FSizeOfOneCalculation)) Clear();
}

const std::string& TQuenCashflowPayment::Description() const {
    // A payment without a description reads as the shared empty string, so callers always get a
    // reference they can hold.
    return FDescription ? *FDescription : EmptyDescription;
}

// Walks the chain from the first entry, so the cost grows with index; an index at or beyond the
// count throws out_of_range.
const TQuenCashflowPayment& TPaymentList::at(std::size_t index) const {
    if (index >= FCount) throw std::out_of_range("payment index " + std::to_string(index));
    auto entry = begin();
    for (std::size_t i = 0; i < index; ++i) ++entry;
    return *entry;
}

// ---------------------------------------------------------------------------
// Unit collection

TQuenUnitPaymentCollection::TQuenUnitPaymentCollection() = default;

TQuenUnitPaymentCollection::TQuenUnitPaymentCollection(TDescriptionPool* pool) : FPool(pool) {}

TQuenUnitPaymentCollection::TQuenUnitPaymentCollection(TQuenUnitPaymentCollection&&) noexcept = default;

TQuenUnitPaymentCollection& TQuenUnitPaymentCollection::operator=(TQuenUnitPaymentCollection&&) noexcept = default;

TQuenUnitPaymentCollection::~TQuenUnitPaymentCollection() = default;

// Created lazily, so a collection living in a period, which already has the month's list and a
// pool, does not allocate these parts on the append path.
TQuenUnitPaymentCollection::TOwnParts& TQuenUnitPaymentCollection::OwnParts() {
    if (!FOwnParts) FOwnParts = std::make_unique<TOwnParts>();
    return *FOwnParts;
}

// A collection given no pool falls back to one it owns, created on first use; collections made by
// a period get the period's pool.
TDescriptionPool& TQuenUnitPaymentCollection::Pool() {
    if (!FPool) FPool = &OwnParts().Pool;
    return *FPool;
}

TPaymentDescription TQuenUnitPaymentCollection::InternDescription(std::string_view text) {
    return {Pool().Intern(text)};
}

void TQuenUnitPaymentCollection::Append(int month, int displayIndex, TCashflowPaymentType paymentType,
                                        TPaymentSource source, const std::string* description, double amount) {
    // Validates the type before any change, so a bad type throws with no entry added and the links
    // untouched.
    TypeIndex(paymentType);
    if (!FEntries) FEntries = &OwnParts().Entries;
    auto& entries = *FEntries;
    // Links are 32-bit indices into the shared list, so the list may not grow past the largest
    // int32.
    if (entries.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw EQuentivaError("Too many cashflow entries in month " + std::to_string(month));
    // Indices rather than pointers link the chain, so the links stay right even if the list moves
    // its storage when it grows.
    const auto at = static_cast<std::int32_t>(entries.size());
    entries.emplace_back(month, displayIndex, paymentType, source, description, amount);
    // The first entry starts the chain, and each later one is hooked onto the previous last
    // entry's FNext. The chain therefore keeps insertion order even when other collections'
    // entries sit between.
    if (FCount == 0)
        FFirst = at;
    else
        entries[static_cast<std::size_t>(FLast)].FNext = at;
    FLast = at;
    ++FCount;
    // Records the source's bit, so MayHold and the object totals can skip this collection when
    // none of a wanted source's bits is set.
    FSources |= SourceBit(source);
    // Tells the period, so it can update its own totals or mark the cached month totals stale; a
    // collection made alone has no period.
    if (FPeriod) FPeriod->EntryAdded(this, paymentType, amount);
}

const TQuenCashflowPayment& TQuenUnitPaymentCollection::AddPayment(int month, int displayIndex,
                                                                   TCashflowPaymentType paymentType,
                                                                   TPaymentSource source,
                                                                   std::string_view description, double amount) {
    // Interns the text first; the returned reference is the entry just appended, found through
    // FLast.
    Append(month, displayIndex, paymentType, source, Pool().Intern(description), amount);
    return (*FEntries)[static_cast<std::size_t>(FLast)];
}

const TQuenCashflowPayment& TQuenUnitPaymentCollection::AddPayment(int month, int displayIndex,
                                                                   TCashflowPaymentType paymentType,
                                                                   TPaymentSource source,
                                                                   TPaymentDescription description, double amount) {
    // An already interned description skips the pool look-up.
    Append(month, displayIndex, paymentType, source, description.Text, amount);
    return (*FEntries)[static_cast<std::size_t>(FLast)];
}

// A type's total counts every entry of the type; cptAll counts every entry except
// equity principal. Each is a sum from zero in entry order.
double TQuenUnitPaymentCollection::OwnTotal(TCashflowPaymentType AType) const {
    double total = 0;
    if (AType == cptAll) {
        for (const auto& p : Payments())
            if (p.PaymentType() != cptEquityPrincipal) total += p.Amount();
    } else {
        for (const auto& p : Payments())
            if (p.PaymentType() == AType) total += p.Amount();
    }
    return total;
}

// Adds each type's own total into totals, sets held's bit for each type present, and returns the
// cptAll part, which the period keeps per unit. Example: entries cptBuild 100, cptSaleCosts 50,
// cptBuild 20 and cptEquityPrincipal 30 add 120, 50 and 30 to those types and 170 to cptAll, set
// bits 1, 7 and 10, and return 170.
double TQuenUnitPaymentCollection::AddOwnTotalsTo(TPaymentTypeTotals& totals, std::uint32_t& held) const {
    if (FCount == 0) return 0.0;
    if (FCount == 1) {
        // One entry: its own total of its type is 0 + amount.
        const TQuenCashflowPayment& p = (*FEntries)[static_cast<std::size_t>(FFirst)];
        const TCashflowPaymentType type = p.PaymentType();
        // Adding to 0.0, rather than taking the amount as it stands, matches a sum from zero: an
        // amount of -0.0 becomes +0.0 here just as it does in OwnTotal.
        const double own = 0.0 + p.Amount();
        held |= 1u << type;
        if (type != cptAll) totals[static_cast<std::size_t>(type)] += own;
        // Equity principal stays out of cptAll, so a lone entry of that type leaves the month's
        // cptAll untouched and returns 0.
        if (type == cptEquityPrincipal) return 0.0;
        totals[cptAll] += own;
        return own;
    }
    // Each type's total from zero in entry order, then added to the month's: a unit
    // holds a handful of entries, so each type's are gathered by walking on from its first.
    std::uint32_t mine = 0;
    double all = 0;
    bool counted = false;
    const TPaymentList entries = Payments();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const TCashflowPaymentType type = entry->PaymentType();
        if (type != cptEquityPrincipal) {
            all += entry->Amount();
            counted = true;
        }
        // Only a type's first entry starts an inner walk; every later entry of that type lies
        // after it, so the walk sees all of them in entry order.
        if (mine & (1u << type)) continue;
        mine |= 1u << type;
        // cptAll-typed entries have no slot of their own here; they count only in the all-entries
        // sum.
        if (type == cptAll) continue;
        double own = 0;
        for (auto same = entry; same != entries.end(); ++same)
            if (same->PaymentType() == type) own += same->Amount();
        totals[static_cast<std::size_t>(type)] += own;
    }
    held |= mine;
    // When every entry is equity principal, nothing is added to cptAll, just as OwnTotal(cptAll)
    // would add no amount.
    if (!counted) return 0.0;
    totals[cptAll] += all;
    return all;
}

double TQuenUnitPaymentCollection::GetTotalForMonth(TCashflowPaymentType AType) const {
    return OwnTotal(static_cast<TCashflowPaymentType>(TypeIndex(AType)));
}

double TQuenUnitPaymentCollection::GetTotalForMonthForObject(TPaymentSource object) const {
    double total = 0;
    // A clear source bit proves the collection holds none of the object's entries.
    if (!MayHold(object)) return total;
    for (const auto& p : Payments())
        if (p.Source() == object) total += p.Amount();
    return total;
}

double TQuenUnitPaymentCollection::GetTotalForMonthForObject(TPaymentSource object,
                                                             TCashflowPaymentType AType) const {
    // cptAll here means every entry of the object, equity principal included, unlike
    // OwnTotal(cptAll). The qualified call keeps the sum to this collection's own entries.
    if (AType == cptAll) return TQuenUnitPaymentCollection::GetTotalForMonthForObject(object);
    TypeIndex(AType);
    double total = 0;
    if (!MayHold(object)) return total;
    for (const auto& p : Payments())
        if (p.Source() == object && p.PaymentType() == AType) total += p.Amount();
    return total;
}

void TQuenUnitPaymentCollection::ClearPayments() {
    // A collection made alone empties its own list; one in a period leaves its
    // entries in the month's list, which the period empties as a whole.
    if (FOwnParts && FEntries == &FOwnParts->Entries) FOwnParts->Entries.clear();
    FFirst = FLast = TQuenCashflowPayment::NoNextPayment;
    FCount = 0;
    FSources = 0;
    // A period clearing itself drops its whole cache; a unit collection instead tells its period
    // which collection changed.
    if (FPeriod == this)
        FPeriod->ForgetMonthTotals();
    else if (FPeriod)
        FPeriod->UnitCollectionChanged(this);
}

// ---------------------------------------------------------------------------
// Period

TQuenUnitPaymentCollection& TQuenPaymentCollectionPeriod::AddUnitPaymentCollection(const TQuenUnit* unit) {
    // Collections beyond FUnitCount are left from an earlier calculation and are emptied here when
    // reused; only new ones are constructed, with the period's pool.
    if (FUnitCount < FUnitCollections.size())
        FUnitCollections[FUnitCount].ClearPayments();
    else
        FUnitCollections.emplace_back(PoolPointer());
    TQuenUnitPaymentCollection& collection = FUnitCollections[FUnitCount++];
    // Every unit's entries go into the month's shared list, threaded by the unit's own links.
    collection.FEntries = &FMonthEntries;
    collection.SetSource(unit);
    collection.SetMonth(Month());
    collection.FPeriod = this;
    // A new unit changes the unit part of every total, so the cached month totals are dropped.
    ForgetMonthTotals();
    return collection;
}

std::size_t TQuenPaymentCollectionPeriod::CheckedIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= FUnitCount)
        throw std::out_of_range("unit payment collection index " + std::to_string(index));
    return static_cast<std::size_t>(index);
}

TQuenUnitPaymentCollection* TQuenPaymentCollectionPeriod::GetUnitPaymentCollection(const TQuenUnit* unit) {
    // Searches only the units added in this calculation and returns the first with that source, or
    // null.
    for (std::size_t i = 0; i < FUnitCount; ++i)
        if (FUnitCollections[i].Source() == unit) return &FUnitCollections[i];
    return nullptr;
}

const TQuenUnitPaymentCollection* TQuenPaymentCollectionPeriod::GetUnitPaymentCollection(
    const TQuenUnit* unit) const {
    for (std::size_t i = 0; i < FUnitCount; ++i)
        if (FUnitCollections[i].Source() == unit) return &FUnitCollections[i];
    return nullptr;
}

// Folds units [first, last) into a running total in unit order, so the month's totals can be built
// up as units finish. Calls must come in consecutive ranges starting at 0, such as (0, 3) then (3,
// 5). A gap such as (0, 3) then (4, 5) marks the fold invalid, and MonthTotals then makes a full
// pass instead.
void TQuenPaymentCollectionPeriod::FoldUnitCollections(int first, int last) {
    if (last <= first) return;
    // Both ends are checked before anything changes, so an out-of-range call throws and leaves the
    // fold as it was.
    CheckedIndex(first);
    CheckedIndex(last - 1);
    for (auto at = static_cast<std::size_t>(first); at < static_cast<std::size_t>(last); ++at) {
        if (at == 0) {
            // The units' part starts from the own entries' totals, as a pass over them does.
            FFoldTotals = FOwnTotals;
            FFoldTypes = 0;
            FFoldAll.clear();
            FFolded = 0;
            FFoldValid = true;
        }
        // An invalid fold stays invalid until a later call restarts at unit 0.
        if (!FFoldValid || at != FFolded) {
            FFoldValid = false;
            return;
        }
        FFoldAll.push_back(FUnitCollections[at].AddOwnTotalsTo(FFoldTotals, FFoldTypes));
        ++FFolded;
    }
}

void TQuenPaymentCollectionPeriod::EntryAdded(const TQuenUnitPaymentCollection* collection,
                                              TCashflowPaymentType type, double amount) noexcept {
    // An own entry updates the own totals in place: cptAll unless the entry is equity principal,
    // and its type's slot unless it is cptAll.
    if (collection == this) {
        if (type != cptEquityPrincipal) FOwnTotals[cptAll] += amount;
        if (type != cptAll) FOwnTotals[static_cast<std::size_t>(type)] += amount;
        // The units' part folded so far started from the own totals before this entry.
        FFoldValid = false;
    } else {
        UnitCollectionChanged(collection);
        return;
    }
    // Without a known unit part there is nothing to patch, so the whole cache goes; otherwise only
    // the types this entry touches are marked stale.
    if (!FUnitPartKnown) {
        ForgetMonthTotals();
        return;
    }
    FStaleTypes |= TypeBit(type);
    if (type != cptEquityPrincipal) FStaleTypes |= TypeBit(cptAll);
}

// wanted is a mask of type bits, and work is done only if one of them is stale; a stale
// cptSaleCosts does not force a pass for a cptBuild question.
const TPaymentTypeTotals& TQuenPaymentCollectionPeriod::MonthTotals(std::uint32_t wanted) const {
    if ((FStaleTypes & wanted) == 0) return FMonthTotals;
    // Requires every unit to be folded: with 5 units and FFolded at 5, the fold becomes the
    // month's totals. A month with no units always goes to the paths below.
    if (FFoldValid && FFolded == FUnitCount && FUnitCount > 0) {
        // Every unit was folded in turn and nothing changed since: the pass is done.
        FMonthTotals = FFoldTotals;
        FUnitTypes = FFoldTypes;
        FUnitAll.swap(FFoldAll);
        FUnitPartKnown = true;
        FStaleTypes = 0;
        // A fold is adopted once; the next adoption needs a fresh fold from unit 0.
        FFoldValid = false;
        return FMonthTotals;
    }
    if (FUnitPartKnown && (FStaleTypes & FUnitTypes & ~TypeBit(cptAll)) == 0) {
        // Only own entries changed, of types no unit holds besides cptAll: such a type's
        // total is the own total alone, and cptAll adds the units' parts as the last
        // pass found them, in the same order.
        const TPaymentTypeTotals& own = FOwnTotals;
        // Starts at 1 because slot 0 is cptAll, which is handled below.
        for (std::size_t t = 1; t < own.size(); ++t)
            if (FStaleTypes & TypeBit(t)) FMonthTotals[t] = own[t];
        if (FStaleTypes & TypeBit(cptAll)) {
            double all = own[cptAll];
            for (const double unit : FUnitAll) all += unit;
            FMonthTotals[cptAll] = all;
        }
        FStaleTypes = 0;
        return FMonthTotals;
    }
    // Each type's own total first, then each unit's in unit order.
    FMonthTotals = FOwnTotals;
    FUnitTypes = 0;
    FUnitAll.resize(FUnitCount);
    for (std::size_t i = 0; i < FUnitCount; ++i) FUnitAll[i] = FUnitCollections[i].AddOwnTotalsTo(FMonthTotals, FUnitTypes);
    FUnitPartKnown = true;
    FStaleTypes = 0;
    return FMonthTotals;
}

double TQuenPaymentCollectionPeriod::GetTotalForMonth(TCashflowPaymentType AType) const {
    const std::size_t type = TypeIndex(AType);
    return MonthTotals(TypeBit(type))[type];
}

double TQuenPaymentCollectionPeriod::GetTotalForMonthForObject(TPaymentSource object) const {
    double total = TQuenUnitPaymentCollection::GetTotalForMonthForObject(object);
    // A unit that holds none of the object's entries would add +0, which changes no sum.
    for (std::size_t i = 0; i < FUnitCount; ++i)
        if (FUnitCollections[i].MayHold(object))
            total += FUnitCollections[i].TQuenUnitPaymentCollection::GetTotalForMonthForObject(object);
    return total;
}

double TQuenPaymentCollectionPeriod::GetTotalForMonthForObject(TPaymentSource object,
                                                               TCashflowPaymentType AType) const {
    double total = TQuenUnitPaymentCollection::GetTotalForMonthForObject(object, AType);
    for (std::size_t i = 0; i < FUnitCount; ++i)
        if (FUnitCollections[i].MayHold(object))
            total += FUnitCollections[i].TQuenUnitPaymentCollection::GetTotalForMonthForObject(object, AType);
    return total;
}

void TQuenPaymentCollectionPeriod::GetTotalsForMonthForObjects(std::span<const TPaymentSource> objects,
                                                               std::span<double> totals) const {
    // Each object gets the slot at its own position in totals; a size mismatch throws before
    // anything is written.
    if (totals.size() != objects.size()) throw std::invalid_argument("one total per object");
    // Gives the first position of a source, or objects.size() for a source not asked for, so
    // entries of a repeated object all go to its first slot: for {A, B, A}, A's entries land in
    // slot 0, and slot 2 copies it at the end.
    const auto indexOf = [&](TPaymentSource source) -> std::size_t {
        for (std::size_t k = 0; k < objects.size(); ++k)
            if (objects[k] == source) return k;
        return objects.size();
    };
    std::uint64_t bits = 0;
    // The union of the objects' source bits lets a unit holding none of them be skipped whole.
    for (TPaymentSource object : objects) bits |= SourceBit(object);
    // The month's own entries first, each object's from zero.
    std::fill(totals.begin(), totals.end(), 0.0);
    for (const auto& p : Payments())
        if (const std::size_t k = indexOf(p.Source()); k < objects.size()) totals[k] += p.Amount();
    // Then each unit's part of each object, summed from zero in entry order and added
    // in unit order; a unit without entries of the object adds nothing.
    std::vector<double> unit(objects.size(), 0.0);
    std::vector<std::size_t> held;
    for (std::size_t i = 0; i < FUnitCount; ++i) {
        const TQuenUnitPaymentCollection& c = FUnitCollections[i];
        if ((c.FSources & bits) == 0) continue;
        for (const auto& p : c.Payments()) {
            const std::size_t k = indexOf(p.Source());
            if (k == objects.size()) continue;
            // held lists the slots this unit touched, so only those are added to totals and reset.
            // Each slot thus receives the unit's sum from zero, just as the single-object total
            // adds it.
            if (std::find(held.begin(), held.end(), k) == held.end()) held.push_back(k);
            unit[k] += p.Amount();
        }
        for (std::size_t k : held) {
            totals[k] += unit[k];
            unit[k] = 0.0;
        }
        held.clear();
    }
    // An object named twice has one total.
    for (std::size_t k = 0; k < objects.size(); ++k) totals[k] = totals[indexOf(objects[k])];
}

// Only the seven expenditure types have a field; any other type, cptDebtInterest for one, gives 0.
double TMonthExpenditure::TotalOf(TCashflowPaymentType type) const {
    switch (type) {
        case cptInitialPurchase: return InitialPurchase;
        case cptBuild: return Build;
        case cptAdditionalBuildCosts: return AdditionalBuild;
        case cptSiteCosts: return Site;
        case cptSaleCosts: return Sale;
        case cptBuildAndAdditionalCosts: return BuildAndAdditional;
        case cptMiscCosts: return Misc;
        default: return 0;
    }
}

TPaymentTypeTotals TQuenPaymentCollectionPeriod::GetTotalsForMonth() const { return MonthTotals(AllTypes); }

TMonthExpenditure TQuenPaymentCollectionPeriod::GetExpenditure() const {
    // Asks MonthTotals for just these seven types, so a stale type outside them does not force a
    // recount.
    constexpr std::uint32_t expenditure = TypeBit(cptInitialPurchase) | TypeBit(cptBuild) |
                                          TypeBit(cptAdditionalBuildCosts) | TypeBit(cptSiteCosts) |
                                          TypeBit(cptSaleCosts) | TypeBit(cptBuildAndAdditionalCosts) |
                                          TypeBit(cptMiscCosts);
    return TMonthExpenditure::Of(MonthTotals(expenditure));
}

TMonthExpenditure TMonthExpenditure::Of(const TPaymentTypeTotals& t) {
    TMonthExpenditure e;
    e.InitialPurchase = t[cptInitialPurchase];
    e.Build = t[cptBuild];
    e.AdditionalBuild = t[cptAdditionalBuildCosts];
    e.Site = t[cptSiteCosts];
    e.Sale = t[cptSaleCosts];
    e.BuildAndAdditional = t[cptBuildAndAdditionalCosts];
    e.Misc = t[cptMiscCosts];
    // All is the sum of the seven fields in this fixed order, not the month's cptAll total.
    e.All = e.InitialPurchase + e.Build + e.AdditionalBuild + e.Site + e.Sale + e.BuildAndAdditional + e.Misc;
    return e;
}

double TQuenPaymentCollectionPeriod::GetAllExpenditure() const { return GetExpenditure().All; }

double TQuenPaymentCollectionPeriod::GetAllExpenditureExcludingSitePurchase() const {
    // Six separate look-ups, each answered from the cache when nothing it needs is stale; the sum
    // leaves out cptInitialPurchase.
    return GetTotalForMonth(cptBuild) + GetTotalForMonth(cptAdditionalBuildCosts) + GetTotalForMonth(cptSiteCosts) +
           GetTotalForMonth(cptSaleCosts) + GetTotalForMonth(cptBuildAndAdditionalCosts) +
           GetTotalForMonth(cptMiscCosts);
}

std::pair<double, double> TQuenPaymentCollectionPeriod::GetTotalsForMonth(TCashflowPaymentType first,
                                                                         TCashflowPaymentType second) const {
    const std::size_t a = TypeIndex(first);
    const std::size_t b = TypeIndex(second);
    // One MonthTotals call covers both types, so at most one recount happens.
    const TPaymentTypeTotals& totals = MonthTotals(TypeBit(a) | TypeBit(b));
    return {totals[a], totals[b]};
}

TQuenPaymentCollectionPeriod::TPreSaleRent TQuenPaymentCollectionPeriod::GetPreSaleRentForMonth() const {
    TPreSaleRent rent;
    for (std::size_t i = 0; i < FUnitCount; ++i) {
        const TQuenUnitPaymentCollection& c = FUnitCollections[i];
        // A sum that starts at +0 is never changed by adding a zero, so a unit without
        // rent this month is passed over without reading the unit itself.
        const double received = c.OwnTotal(cptPreSaleRentReceived);
        if (received == 0) continue;
        const TQuenUnit* unit = c.Source();
        // Rent counts only from a unit whose source is set and which is let prior to sale; its
        // total goes to one of the two sums according to the unit's repay-loans setting.
        if (!unit || !unit->LetPriorToSale()) continue;
        if (unit->RepayLoansFromPreSaleRent())
            rent.ToRepayLoans += received;
        else
            rent.NotSetToRepayLoans += received;
    }
    return rent;
}

// Each is one of the two sums GetPreSaleRentForMonth adds up (the same additions).
double TQuenPaymentCollectionPeriod::GetPreSaleRentToRepayLoansForMonth() const {
    return GetPreSaleRentForMonth().ToRepayLoans;
}

double TQuenPaymentCollectionPeriod::GetPreSaleRentNotSetToRepayLoansForMonth() const {
    return GetPreSaleRentForMonth().NotSetToRepayLoans;
}

void TQuenPaymentCollectionPeriod::ClearPayments() {
    // Runs the shared clear first, which drops the period's cache, then empties the month's list,
    // which also holds every unit's entries.
    TQuenUnitPaymentCollection::ClearPayments();
    FMonthEntries.clear();
    FOwnTotals.fill(0.0);
    FFoldValid = false;
    FFolded = 0;
    // Loan payments, the last-month flag and both balances are reset too, so a reused period
    // carries nothing over.
    FLoanPaymentManager.ClearPayments();
    FLastMonth = false;
    FTotalLoanBalance = 0;
    FTotalEquityBalance = 0;
    // The unit collections are kept for the next calculation and emptied as they are reused.
    FUnitCount = 0;
}

// ---------------------------------------------------------------------------
// Ledger

TQuenCashflow::TQuenCashflow() : FPool(std::make_unique<TDescriptionPool>()) {}

TQuenCashflow::~TQuenCashflow() = default;

// Zero-padded to four characters: 7 gives "0007", -5 gives "-005", and a month above 9999 prints
// in full.
std::string TQuenCashflow::PaymentCollectionKey(int month) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", month);
    return text;
}

// Returns the pooled text of first + second + third, remembering it per position so that a call
// repeating the same parts skips both building and interning. FComposedChars holds a copy of each
// remembered text, at its slot's Offset, for that comparison.
TPaymentDescription TQuenCashflow::ComposedDescription(std::size_t position, std::string_view first,
                                                      std::string_view second, std::string_view third) {
    // All slots and copies are reset, not just this position's.
    if (FComposedGeneration != FPool->Generation()) {
        // The remembered texts went with the pool.
        FComposed.clear();
        FComposedChars.clear();
        FComposedLiveChars = 0;
        FComposedGeneration = FPool->Generation();
    }
    if (position >= FComposed.size()) FComposed.resize(position + 1);
    TComposedText& kept = FComposed[position];
    const std::size_t size = first.size() + second.size() + third.size();
    // An equal size plus a matching start, middle and end means the copy is exactly first + second
    // + third, so the kept pointer is returned.
    if (kept.Text && kept.Size == size) {
        const std::string_view text(FComposedChars.data() + kept.Offset, kept.Size);
        if (text.starts_with(first) && text.substr(first.size(), second.size()) == second && text.ends_with(third))
            return {kept.Text};
    }
    std::string text;
    text.reserve(size);
    text.append(first).append(second).append(third);
    // The live count drops by the old text's size here and gains the new size below.
    FComposedLiveChars -= kept.Size;
    // A text no longer than the one it replaces takes its place in the copies.
    if (!kept.Text || size > kept.Size) kept.Offset = FComposedChars.size();
    // A new text no longer than the old one overwrites size characters at the old Offset, staying
    // inside the old copy's place; otherwise it is appended at the end.
    if (kept.Offset == FComposedChars.size())
        FComposedChars.append(text);
    else
        FComposedChars.replace(kept.Offset, size, text);
    kept.Size = size;
    kept.Text = FPool->Intern(text);
    FComposedLiveChars += size;
    // Texts that keep changing leave their old copies behind: gather the live ones.
    if (FComposedChars.size() > 2 * FComposedLiveChars + 65536) {
        // Compaction runs once the copies exceed twice the live characters plus 65,536, so with
        // 10,000 live characters it starts above 85,536. Each live text is copied in slot order
        // and its Offset moved.
        std::string live;
        live.reserve(FComposedLiveChars);
        for (TComposedText& c : FComposed) {
            if (!c.Text) continue;
            const std::size_t offset = live.size();
            live.append(FComposedChars, c.Offset, c.Size);
            c.Offset = offset;
        }
        FComposedChars.swap(live);
    }
    return {kept.Text};
}

void TQuenCashflow::InitialisePaymentCollections(int StartMonth, int EndMonth) {
    // An empty range adds nothing and marks no last month.
    if (EndMonth < StartMonth) return;
    // Months are appended after any periods already present. PeriodAt expects position month - 1
    // to hold that month, which holds when filling starts at month 1 on an empty ledger.
    FPeriods.reserve(FPeriods.size() + static_cast<std::size_t>(EndMonth - StartMonth) + 1);
    for (int month = StartMonth; month <= EndMonth; ++month) AddPaymentCollection(month);
    // Only the period for EndMonth is flagged as the last month.
    FPeriods.back()->SetLastMonth(true);
}

TQuenPaymentCollectionPeriod& TQuenCashflow::AddPaymentCollection(int month) {
    std::unique_ptr<TQuenPaymentCollectionPeriod> period;
    // A spare period was cleared when it was set aside, so it is reused as it stands, with its
    // unit collections kept.
    if (!FSparePeriods.empty()) {
        period = std::move(FSparePeriods.back());
        FSparePeriods.pop_back();
    } else {
        period = std::make_unique<TQuenPaymentCollectionPeriod>(FPool.get());
    }
    period->SetMonth(month);
    FPeriods.push_back(std::move(period));
    return *FPeriods.back();
}

void TQuenCashflow::ClearAllPaymentCollections() {
    for (auto& p : FPeriods) {
        // Cleared before the pool may be emptied below, so no entry still points at a pooled text
        // when the pool empties.
        p->ClearPayments();
        FSparePeriods.push_back(std::move(p));
    }
    FPeriods.clear();
    FPool->EmptyWhenOutgrown(MinPooledDescriptions);
}

void TQuenCashflow::DeletePaymentCollection(int month) {
    // Months count from 1, while the error names the zero-based position. The period is destroyed,
    // not kept as a spare.
    if (month < 1 || month > NumberOfPaymentCollections())
        throw EQuentivaError("List index out of bounds (" + std::to_string(month - 1) + ")");
    FPeriods.erase(FPeriods.begin() + (month - 1));
}

const TQuenPaymentCollectionPeriod* TQuenCashflow::PeriodAt(int month) const {
    // Month 0 and negative months throw; a month past the last period gives null rather than an
    // error.
    if (month == 0) throw EQuentivaError("Cannot access collection zero - needs to be at least month one");
    if (month < 0) throw EQuentivaError("List index out of bounds (" + std::to_string(month - 1) + ")");
    if (month > NumberOfPaymentCollections()) return nullptr;
    const auto* period = FPeriods[static_cast<std::size_t>(month - 1)].get();
    // Guards the rule that position month - 1 holds that month.
    if (period->Month() != month) throw EQuentivaError("Completely wrong collection being returned");
    return period;
}

TQuenPaymentCollectionPeriod* TQuenCashflow::GetPaymentCollectionForMonth(int month) {
    // Shares PeriodAt's checks; the const_cast only lifts the const that its own call added.
    return const_cast<TQuenPaymentCollectionPeriod*>(PeriodAt(month));
}

const TQuenPaymentCollectionPeriod* TQuenCashflow::GetPaymentCollectionForMonth(int month) const {
    return PeriodAt(month);
}

TQuenUnitPaymentCollection* TQuenCashflow::GetUnitPayColForUnitForMonth(const TQuenUnit* unit, int month) {
    try {
        auto* period = GetPaymentCollectionForMonth(month);
        return period ? period->GetUnitPaymentCollection(unit) : nullptr;
    } catch (const EQuentivaError&) {
        // A month outside the ledger simply has no collection for the unit.
        return nullptr;
    }
}

const TQuenUnitPaymentCollection* TQuenCashflow::GetUnitPayColForUnitForMonth(const TQuenUnit* unit,
                                                                               int month) const {
    try {
        const auto* period = GetPaymentCollectionForMonth(month);
        return period ? period->GetUnitPaymentCollection(unit) : nullptr;
    } catch (const EQuentivaError&) {
        // A month outside the ledger simply has no collection for the unit.
        return nullptr;
    }
}

// Sums each month's cached total in month order; with no periods it returns 0 without checking the
// type.
double TQuenCashflow::GetTotalForPaymentType(TCashflowPaymentType type) const {
    double total = 0;
    for (const auto& p : FPeriods) total += p->GetTotalForMonth(type);
    return total;
}

double TQuenCashflow::GetTotalForPaymentTypeForObject(TCashflowPaymentType type, TPaymentSource object) const {
    double total = 0;
    for (const auto& p : FPeriods) total += p->GetTotalForMonthForObject(object, type);
    return total;
}

double TQuenCashflow::GetTotalForObject(TPaymentSource object) const {
    double total = 0;
    for (const auto& p : FPeriods) total += p->GetTotalForMonthForObject(object);
    return total;
}

// month is refilled for each period, and each object's total adds the months in month order, as
// GetTotalForObject does.
std::vector<double> TQuenCashflow::GetTotalsForObjects(std::span<const TPaymentSource> objects) const {
    std::vector<double> totals(objects.size(), 0.0);
    std::vector<double> month(objects.size());
    for (const auto& p : FPeriods) {
        p->GetTotalsForMonthForObjects(objects, month);
        for (std::size_t k = 0; k < totals.size(); ++k) totals[k] += month[k];
    }
    return totals;
}

double TQuenCashflow::GetTotalBuildCosts() const { return GetTotalForPaymentType(cptBuild); }

double TQuenCashflow::GetTotalFinanceCosts() const {
    return GetTotalForPaymentType(cptDebtInterest) + GetTotalForPaymentType(cptEquityInterest);
}

// btBuildCosts reads additional build costs, btSaleCosts reads sale costs, and every other basis
// reads site costs.
double TQuenCashflow::GetTotalCostForBasis(TBasisType basis) const {
    switch (basis) {
        case btBuildCosts: return GetTotalForPaymentType(cptAdditionalBuildCosts);
        case btSaleCosts: return GetTotalForPaymentType(cptSaleCosts);
        default: return GetTotalForPaymentType(cptSiteCosts);
    }
}

double TQuenCashflow::GetTotalDevelopmentCosts() const {
    double total = 0;
    for (const auto& p : FPeriods) {
        // The month's twelve totals are added in this order, then the month joins the total.
        const TPaymentTypeTotals t = p->GetTotalsForMonth();
        // Leaves out cptAll, cptDebtPrincipal, cptSaleProceeds and cptEquityPrincipal.
        const double month = t[cptBuild] + t[cptAdditionalBuildCosts] + t[cptDebtInterest] + t[cptSaleCosts] +
                             t[cptSiteCosts] + t[cptInitialPurchase] + t[cptManualCostsGlobal] +
                             t[cptEquityInterest] + t[cptPreSaleRentCosts] + t[cptBuildAndAdditionalCosts] +
                             t[cptPreSaleRentReceived] + t[cptMiscCosts];
        total += month;
    }
    return total;
}

// Adds each month's borrowing for the loan, taken from that period's loan payment manager, in
// month order.
double TQuenCashflow::GetTotalAmountBorrowedForLoan(const TQuenLoan* loan) const {
    double total = 0;
    for (const auto& p : FPeriods) total += p->LoanPaymentManager().GetTotalAmountBorrowedForLoan(loan);
    return total;
}

}  // namespace quentiva
