#pragma once
// The result store of one calculation: for every month the cashflow entries, grouped
// by month and, within a month, by unit, with the month's loan ledger and balances.
// Money going out is negative, money coming in positive.
//
// Every total is the walk over the entries in the order they were added, so it is
// the same figure however often it is read. A month keeps all its entries, its own
// and its units', in one list in the order they were added: a large scheme's passes
// over a month then read memory in order. Period objects, entry storage and
// description texts are kept for reuse by the next calculation, so a rebuild
// allocates next to nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/unQuenTypes.h"
#include "ledger/QuenLoanPayments.h"

namespace quentiva {

class TQuenUnit;
class TQuenLoan;
class TQuenPaymentCollectionPeriod;

// One total per payment type, indexed by the type.
using TPaymentTypeTotals = std::array<double, CashflowPaymentTypeCount>;

// The domain object that caused an entry (the scheme, a unit, a cost or a loan),
// compared by identity only. Pass the object's own class pointer.
using TPaymentSource = const void*;

// Shared, immutable description texts. Entries with the same text share one copy;
// a text stays valid until the pool is cleared.
class TDescriptionPool {
public:
    const std::string* Intern(std::string_view text);
    std::size_t Size() const { return FTexts.size(); }
    void Clear() {
        FTexts.clear();
        FSizeOfOneCalculation = 0;
        ++FGeneration;
    }
    // Empties the pool once it holds more than twice the texts one calculation placed
    // in it (and more than `floor`): names that change between calculations do not
    // pile up, while a large scheme whose names stay the same keeps its texts.
    void EmptyWhenOutgrown(std::size_t floor);
    // Changes whenever the pool is cleared, so a holder of interned texts can tell
    // that they are gone.
    std::uint64_t Generation() const { return FGeneration; }

private:
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, THash, std::equal_to<>> FTexts;
    std::size_t FSizeOfOneCalculation = 0;  // 0: not known yet
    std::uint64_t FGeneration = 0;
};

// A description text already placed in a ledger's pool (see InternDescription).
struct TPaymentDescription {
    const std::string* Text = nullptr;
};

// One cashflow entry.
class TQuenCashflowPayment {
public:
    TQuenCashflowPayment(int month, int displayIndex, TCashflowPaymentType paymentType, TPaymentSource source,
                         const std::string* description, double amount)
        : FAmount(amount), FDescription(description), FSource(source), FDisplayIndex(displayIndex),
          FMonth(month), FPaymentType(paymentType) {}

    double Amount() const { return FAmount; }
    const std::string& Description() const;
    int DisplayIndex() const { return FDisplayIndex; }
    int Month() const { return FMonth; }
    TPaymentSource Source() const { return FSource; }
    TCashflowPaymentType PaymentType() const { return FPaymentType; }

private:
    double FAmount;
    const std::string* FDescription;
    TPaymentSource FSource;
    int FDisplayIndex;
    int FMonth;
    TCashflowPaymentType FPaymentType;
    // The position of the next entry of the same collection in the month's list
    // (NoNextPayment for the last); it sits in what would otherwise be padding.
    std::int32_t FNext = NoNextPayment;
    static constexpr std::int32_t NoNextPayment = -1;

    friend class TQuenUnitPaymentCollection;
    friend class TPaymentList;
};

// The entries of one collection in the order they were added: a view into the month's
// list, valid until the next entry is added to the month.
class TPaymentList {
public:
    class iterator {
    public:
        using value_type = TQuenCashflowPayment;
        using difference_type = std::ptrdiff_t;
        using reference = const TQuenCashflowPayment&;
        using pointer = const TQuenCashflowPayment*;
        using iterator_category = std::forward_iterator_tag;
        iterator() = default;
        reference operator*() const { return (*FEntries)[static_cast<std::size_t>(FAt)]; }
        pointer operator->() const { return &**this; }
        iterator& operator++() {
            FAt = (**this).FNext;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return FAt == other.FAt; }

    private:
        friend class TPaymentList;
        iterator(const std::vector<TQuenCashflowPayment>* entries, std::int32_t at) : FEntries(entries), FAt(at) {}
        const std::vector<TQuenCashflowPayment>* FEntries = nullptr;
        std::int32_t FAt = TQuenCashflowPayment::NoNextPayment;
    };

    TPaymentList(const std::vector<TQuenCashflowPayment>* entries, std::int32_t first, std::size_t count)
        : FEntries(entries), FFirst(first), FCount(count) {}
    iterator begin() const { return {FEntries, FFirst}; }
    iterator end() const { return {FEntries, TQuenCashflowPayment::NoNextPayment}; }
    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    // The entry at the position, counted from the first; raises std::out_of_range past the last.
    const TQuenCashflowPayment& at(std::size_t index) const;
    const TQuenCashflowPayment& operator[](std::size_t index) const { return at(index); }

private:
    const std::vector<TQuenCashflowPayment>* FEntries;
    std::int32_t FFirst;
    std::size_t FCount;
};

class TQuenPaymentCollectionBase {
public:
    virtual ~TQuenPaymentCollectionBase() = default;
    int Month() const { return FMonth; }
    void SetMonth(int month) { FMonth = month; }
    virtual double GetTotalForMonth(TCashflowPaymentType AType) const = 0;

protected:
    int FMonth = 0;
};

// The entries of one unit in one month (and, as the base of a period, the
// scheme-wide entries of the month).
class TQuenUnitPaymentCollection : public TQuenPaymentCollectionBase {
public:
    TQuenUnitPaymentCollection();
    // Collections made by a ledger share its description pool.
    explicit TQuenUnitPaymentCollection(TDescriptionPool* pool);
    TQuenUnitPaymentCollection(const TQuenUnitPaymentCollection&) = delete;
    TQuenUnitPaymentCollection& operator=(const TQuenUnitPaymentCollection&) = delete;
    // Movable, so that a period can keep its unit collections side by side.
    // A collection made alone keeps its own list of entries; one made by a period
    // keeps its entries in the period's list.
    TQuenUnitPaymentCollection(TQuenUnitPaymentCollection&&) noexcept;
    TQuenUnitPaymentCollection& operator=(TQuenUnitPaymentCollection&&) noexcept;
    ~TQuenUnitPaymentCollection() override;

    const TQuenUnit* Source() const { return FSource; }
    void SetSource(const TQuenUnit* unit) { FSource = unit; }

    // Creates an entry and appends it. The reference stays valid until the next
    // entry is added to this collection's month.
    const TQuenCashflowPayment& AddPayment(int month, int displayIndex, TCashflowPaymentType paymentType,
                                           TPaymentSource source, std::string_view description, double amount);
    const TQuenCashflowPayment& AddPayment(int month, int displayIndex, TCashflowPaymentType paymentType,
                                           TPaymentSource source, TPaymentDescription description, double amount);
    // Places a text in this collection's pool, for repeated use with AddPayment.
    TPaymentDescription InternDescription(std::string_view text);

    std::size_t NumberOfPayments() const { return FCount; }
    // Raises std::out_of_range for an index past the last entry.
    const TQuenCashflowPayment& GetPayment(std::size_t index) const { return Payments().at(index); }
    TPaymentList Payments() const { return {FEntries, FFirst, FCount}; }

    // Entries of the type; cptAll: every entry except equity principal.
    double GetTotalForMonth(TCashflowPaymentType AType) const override;
    // Entries whose source is the object, of any type (equity principal included).
    virtual double GetTotalForMonthForObject(TPaymentSource object) const;
    // The same restricted to a type; cptAll here means every type.
    virtual double GetTotalForMonthForObject(TPaymentSource object, TCashflowPaymentType AType) const;

    // This collection's own entries only, whatever the class (no virtual call).
    double OwnTotal(TCashflowPaymentType AType) const;

    // Frees every entry.
    virtual void ClearPayments();

protected:
    TDescriptionPool& Pool();
    TDescriptionPool* PoolPointer() { return &Pool(); }

private:
    void Append(int month, int displayIndex, TCashflowPaymentType paymentType, TPaymentSource source,
                const std::string* description, double amount);
    // Adds this collection's own totals to `totals`, type by type; types it holds no
    // entry of are left alone (adding +0 would change no sum). Marks the types it
    // holds in `held` and returns what it added to the cptAll total (+0 for nothing).
    double AddOwnTotalsTo(TPaymentTypeTotals& totals, std::uint32_t& held) const;
    // What a collection made alone owns itself; made when first needed.
    struct TOwnParts {
        TDescriptionPool Pool;
        std::vector<TQuenCashflowPayment> Entries;
    };
    TOwnParts& OwnParts();

    // A month holds one of these per unit, tens of thousands in a large scheme: only
    // what every collection needs is kept here (the loan ledger is the period's and
    // the entries sit in the month's list).
    // Whether an entry of the source may be here: one bit per source, by its address.
    static std::uint64_t SourceBit(TPaymentSource source) noexcept {
        const auto address = reinterpret_cast<std::uintptr_t>(source);
        return std::uint64_t{1} << ((address >> 4 ^ address >> 10) & 63);
    }
    bool MayHold(TPaymentSource source) const noexcept { return (FSources & SourceBit(source)) != 0; }

    // The list the entries sit in (the month's, or this collection's own), and where
    // in it this collection's first and last entries are.
    std::vector<TQuenCashflowPayment>* FEntries = nullptr;
    std::int32_t FFirst = TQuenCashflowPayment::NoNextPayment;
    std::int32_t FLast = TQuenCashflowPayment::NoNextPayment;
    std::uint32_t FCount = 0;
    // The bits of the entries' sources: a total for one object passes over the many
    // collections that hold none of its entries without reading their entries.
    std::uint64_t FSources = 0;
    const TQuenUnit* FSource = nullptr;
    // The period whose month totals include this collection's, told of every change.
    TQuenPaymentCollectionPeriod* FPeriod = nullptr;
    TDescriptionPool* FPool = nullptr;
    std::unique_ptr<TOwnParts> FOwnParts;

    friend class TQuenPaymentCollectionPeriod;
};

// A month's totals of the categories that loans and equity fund, read in one pass.
struct TMonthExpenditure {
    double InitialPurchase = 0;
    double Build = 0;
    double AdditionalBuild = 0;
    double Site = 0;
    double Sale = 0;
    double BuildAndAdditional = 0;
    double Misc = 0;
    // Their sum in this order: GetAllExpenditure.
    double All = 0;
    // The total of one of the seven types; 0 for any other type.
    double TotalOf(TCashflowPaymentType type) const;
    // Taken from a month's totals of every type (GetTotalsForMonth).
    static TMonthExpenditure Of(const TPaymentTypeTotals& totals);
};

// All entries of one month: its own (scheme-wide) entries and one collection per unit.
class TQuenPaymentCollectionPeriod : public TQuenUnitPaymentCollection {
public:
    TQuenPaymentCollectionPeriod() {
        FPeriod = this;
        FEntries = &FMonthEntries;
    }
    explicit TQuenPaymentCollectionPeriod(TDescriptionPool* pool) : TQuenUnitPaymentCollection(pool) {
        FPeriod = this;
        FEntries = &FMonthEntries;
    }
    // Its collections point back at it, so it stays where it was made.
    TQuenPaymentCollectionPeriod(TQuenPaymentCollectionPeriod&&) = delete;
    TQuenPaymentCollectionPeriod& operator=(TQuenPaymentCollectionPeriod&&) = delete;

    bool LastMonth() const { return FLastMonth; }
    void SetLastMonth(bool value) { FLastMonth = value; }
    double TotalLoanBalance() const { return FTotalLoanBalance; }
    void SetTotalLoanBalance(double value) { FTotalLoanBalance = value; }
    double TotalEquityBalance() const { return FTotalEquityBalance; }
    void SetTotalEquityBalance(double value) { FTotalEquityBalance = value; }
    TQuenLoanPaymentManager& LoanPaymentManager() { return FLoanPaymentManager; }
    const TQuenLoanPaymentManager& LoanPaymentManager() const { return FLoanPaymentManager; }
    TQuenLoanPayment& AddLoanPayment(const TQuenLoanPayment& loanPayment) {
        return FLoanPaymentManager.AddLoanPayment(loanPayment);
    }

    // The reference stays valid until the next collection is added beyond the room
    // reserved for them.
    TQuenUnitPaymentCollection& AddUnitPaymentCollection(const TQuenUnit* unit);
    // Room for this many unit collections, so that adding them moves none.
    void ReserveUnitPaymentCollections(std::size_t count) { FUnitCollections.reserve(count); }
    int NumberOfUnitPaymentCollections() const { return static_cast<int>(FUnitCount); }
    // Raises std::out_of_range for an index outside the list.
    TQuenUnitPaymentCollection& GetUnitPaymentCollection(int index) { return FUnitCollections[CheckedIndex(index)]; }
    const TQuenUnitPaymentCollection& GetUnitPaymentCollection(int index) const {
        return FUnitCollections[CheckedIndex(index)];
    }
    // The first collection of the unit, or none.
    TQuenUnitPaymentCollection* GetUnitPaymentCollection(const TQuenUnit* unit);
    const TQuenUnitPaymentCollection* GetUnitPaymentCollection(const TQuenUnit* unit) const;

    // The period's own entries, then each unit collection's total in unit order.
    double GetTotalForMonth(TCashflowPaymentType AType) const override;
    double GetTotalForMonthForObject(TPaymentSource object) const override;
    double GetTotalForMonthForObject(TPaymentSource object, TCashflowPaymentType AType) const override;
    // GetTotalForMonthForObject of each object into `totals` (as long as `objects`),
    // in one pass over the units (the same additions).
    void GetTotalsForMonthForObjects(std::span<const TPaymentSource> objects, std::span<double> totals) const;

    // Site purchase, build, additional build, site, sale, build-and-additional and
    // miscellaneous costs (negative); what the loans and equity fund.
    double GetAllExpenditure() const;
    TMonthExpenditure GetExpenditure() const;
    // Every type's GetTotalForMonth at once (the same additions, in one pass over the units).
    TPaymentTypeTotals GetTotalsForMonth() const;
    double GetAllExpenditureExcludingSitePurchase() const;
    double GetPreSaleRentToRepayLoansForMonth() const;
    double GetPreSaleRentNotSetToRepayLoansForMonth() const;
    // Both of the above in one pass over the units (the same additions).
    struct TPreSaleRent {
        double ToRepayLoans = 0;
        double NotSetToRepayLoans = 0;
    };
    TPreSaleRent GetPreSaleRentForMonth() const;
    // GetTotalForMonth of two types in one pass over the units (the same additions).
    std::pair<double, double> GetTotalsForMonth(TCashflowPaymentType first, TCashflowPaymentType second) const;

    // Adds the unit collection at `index` to the month's totals at once, while its
    // entries are at hand, so that the next reading needs no pass over the units. A
    // builder that fills the collections one after another folds each once it is
    // complete, from the first, after the month's own entries that come before the
    // units'. An entry added meanwhile to a folded collection or to the month itself,
    // or a collection folded out of turn, drops what was folded: the next reading then
    // passes over the units as before. Either way the totals are the same numbers.
    void FoldUnitCollection(int index) { FoldUnitCollections(index, index + 1); }
    // The collections from `first` up to (not including) `last`, one after another.
    void FoldUnitCollections(int first, int last);

    // Frees every entry and clears the loan ledger and the balances.
    void ClearPayments() override;

private:
    friend class TQuenUnitPaymentCollection;
    std::size_t CheckedIndex(int index) const;

    static constexpr std::uint32_t TypeBit(std::size_t type) { return std::uint32_t{1} << type; }
    static constexpr std::uint32_t AllTypes = (std::uint32_t{1} << CashflowPaymentTypeCount) - 1;
    // The month's totals with at least the `wanted` types (bits by type) up to date.
    const TPaymentTypeTotals& MonthTotals(std::uint32_t wanted) const;
    // Told of every entry added to the month: the period's own or one of its units'.
    void EntryAdded(const TQuenUnitPaymentCollection* collection, TCashflowPaymentType type, double amount) noexcept;
    void ForgetMonthTotals() noexcept {
        FStaleTypes = AllTypes;
        FUnitPartKnown = false;
    }
    // A unit collection of this month gained or lost entries.
    void UnitCollectionChanged(const TQuenUnitPaymentCollection* collection) noexcept {
        ForgetMonthTotals();
        if (FFoldValid && static_cast<std::size_t>(collection - FUnitCollections.data()) < FFolded)
            FFoldValid = false;
    }

    // Every entry of the month, its own and its units', in the order they were added.
    std::vector<TQuenCashflowPayment> FMonthEntries;
    // The first FUnitCount collections are the month's; the rest are kept from an
    // earlier calculation for reuse and are emptied when taken again. They sit side
    // by side rather than one heap object each: a month's passes over tens of
    // thousands of units then read memory in order.
    std::vector<TQuenUnitPaymentCollection> FUnitCollections;
    std::size_t FUnitCount = 0;
    bool FLastMonth = false;
    double FTotalLoanBalance = 0;
    TQuenLoanPaymentManager FLoanPaymentManager;
    double FTotalEquityBalance = 0;
    // The funding, the figures and the reports ask for the month's totals many times
    // over once the entries are in place: each is worked out once after its last
    // change. The funding adds only entries of the period's own, after the units'
    // are in place, so a change of the own entries alone is worked out again from
    // them and from what the last pass over the units found, without a new pass.
    mutable TPaymentTypeTotals FMonthTotals{};
    mutable std::uint32_t FStaleTypes = AllTypes;
    // The period's own entries' totals, kept as running sums in entry order (the walk's
    // additions): the funding reads the month between its own entries.
    TPaymentTypeTotals FOwnTotals{};
    // From the last pass over the units (while FUnitPartKnown): the types they hold,
    // and what each added to the month's cptAll total, in unit order.
    mutable bool FUnitPartKnown = false;
    mutable std::uint32_t FUnitTypes = 0;
    mutable std::vector<double> FUnitAll;
    // The totals of the own entries and the first FFolded unit collections, added as
    // the month totals' pass adds them, while FFoldValid (see FoldUnitCollection).
    TPaymentTypeTotals FFoldTotals{};
    std::uint32_t FFoldTypes = 0;
    mutable std::vector<double> FFoldAll;
    std::size_t FFolded = 0;
    mutable bool FFoldValid = false;
};

class TQuenCashflow {
public:
    TQuenCashflow();
    TQuenCashflow(const TQuenCashflow&) = delete;
    TQuenCashflow& operator=(const TQuenCashflow&) = delete;
    ~TQuenCashflow();

    // One empty period per month from StartMonth to EndMonth; EndMonth is the last month.
    void InitialisePaymentCollections(int StartMonth, int EndMonth);
    TQuenPaymentCollectionPeriod& AddPaymentCollection(int month);
    void ClearAllPaymentCollections();
    void Reset() { ClearAllPaymentCollections(); }
    void DeletePaymentCollection(int month);
    int NumberOfPaymentCollections() const { return static_cast<int>(FPeriods.size()); }
    // The list text of a period: the month with at least four digits ("0001").
    static std::string PaymentCollectionKey(int month);

    // Month 0 and an inconsistent list raise errors; a month past the last gives none.
    TQuenPaymentCollectionPeriod* GetPaymentCollectionForMonth(int month);
    const TQuenPaymentCollectionPeriod* GetPaymentCollectionForMonth(int month) const;
    // The unit's collection in the month, or none (errors of the look-up are swallowed).
    TQuenUnitPaymentCollection* GetUnitPayColForUnitForMonth(const TQuenUnit* unit, int month);
    const TQuenUnitPaymentCollection* GetUnitPayColForUnitForMonth(const TQuenUnit* unit, int month) const;

    // A text placed in the ledger's pool, valid until the ledger is next cleared.
    TPaymentDescription InternDescription(std::string_view text) { return {FPool->Intern(text)}; }
    // Changes whenever clearing the ledger also empties its pool of texts.
    std::uint64_t DescriptionGeneration() const { return FPool->Generation(); }
    // The text first + second + third placed in the pool, remembered at `position`
    // from one calculation to the next: a remembered text that still reads as its
    // parts is used again without being composed and looked up. A calculation that
    // composes its texts in the same order each time gives each the same position.
    TPaymentDescription ComposedDescription(std::size_t position, std::string_view first, std::string_view second,
                                            std::string_view third = {});

    // Totals over all months, months ascending.
    double GetTotalForPaymentType(TCashflowPaymentType type) const;
    double GetTotalForPaymentTypeForObject(TCashflowPaymentType type, TPaymentSource object) const;
    double GetTotalForObject(TPaymentSource object) const;
    // GetTotalForObject of each object, in one pass over the months (the same additions).
    std::vector<double> GetTotalsForObjects(std::span<const TPaymentSource> objects) const;
    double GetTotalBuildCosts() const;
    double GetTotalFinanceCosts() const;
    double GetTotalCostForBasis(TBasisType basis) const;
    // Every cost, the site purchase and all interest, less pre-sale rent received.
    double GetTotalDevelopmentCosts() const;
    double GetTotalAmountBorrowedForLoan(const TQuenLoan* loan) const;
    // The annual internal rate of return of the monthly cashflow (defined with the returns).
    double CalculateIRR() const;
    // A diagnostic dump hook; does nothing.
    void SendToCodeSite() const {}

private:
    const TQuenPaymentCollectionPeriod* PeriodAt(int month) const;

    std::unique_ptr<TDescriptionPool> FPool;
    // ComposedDescription's texts by position, for the pool generation they were placed
    // in. A copy of each sits in FComposedChars, back to back in position order, so that
    // a build reads them in order rather than from all over the pool.
    struct TComposedText {
        const std::string* Text = nullptr;
        std::size_t Offset = 0;
        std::size_t Size = 0;
    };
    std::vector<TComposedText> FComposed;
    std::string FComposedChars;
    std::size_t FComposedLiveChars = 0;
    std::uint64_t FComposedGeneration = 0;
    std::vector<std::unique_ptr<TQuenPaymentCollectionPeriod>> FPeriods;
    std::vector<std::unique_ptr<TQuenPaymentCollectionPeriod>> FSparePeriods;
};

}  // namespace quentiva
