// The monthly cashflow build: the site purchase, each unit's build spend, pre-sale
// rent and sale receipts month by month, every cost line placed in its months, then
// the funding of every month; and UpdateCalculation, which adds the residual step.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "scheme/QuenScheme.h"
#include "foundation/QuentivaError.h"
#include "engine/BuildChecks.h"
#include "engine/BuildCounter.h"
#include "engine/CashflowBuild.h"
#include "engine/MonthlyFunding.h"

namespace quentiva {

namespace {


bool Within(std::int64_t month, std::int64_t first, std::int64_t last) { return first <= month && month <= last; }

// A rate cost that follows one unit's own build, sale or letting month by month.
struct TLinkedCost {
    double Amount;
    TBasisType Basis;
    TCostLinkedTriggerType Trigger;
    TCashflowPaymentType PaymentType;
    int DisplayIndex;
    const TQuenCost* Cost;
};

// The linked costs of every unit of one kind (capitalised or not): which costs apply
// depends only on that, so the list is shared and each unit keeps only its texts.
struct TLinkedCosts {
    std::vector<TLinkedCost> All;  // in group and cost order
    // Positions in All of the build-cost and of the sale-cost ones, in list order.
    std::vector<std::size_t> Build, Sale;
    bool HasRentCosts = false;
};

// What the build reads from one unit, read once per build.
struct TUnitPlan {
    const TQuenUnit* Unit;
    int Index;
    std::int64_t BuildStart, BuildEnd, BuildDuration;
    std::int64_t SalesStart, SaleEnd, SalesDuration;
    std::int64_t RentFree;
    double BuildTotal;
    bool InflateBuild;
    double InflationRate;
    bool LetPriorToSale;
    bool RepayLoansFromRent;
    bool Capitalised;
    double AnnualRent;
    double MonthlySale;  // net value / sale months
    // S-curve weights of the build months that fall inside the cashflow, from
    // WeightsBegin in the builder's list of weights.
    std::int64_t FirstWeightedMonth;
    std::size_t WeightsBegin;
    // The unit's name, from NameBegin in the builder's copy of the names.
    std::size_t NameBegin, NameSize;
    TPaymentDescription BuildText, RentText, SalesText;
    // The texts of the unit's linked costs ("unit: cost"), one for each of its kind's
    // costs in that order, from LinkedTextsBegin in the builder's list of texts.
    std::size_t LinkedTextsBegin;
    bool HasRentCosts;
    // Which of the unit's linked costs may charge something in the month.
    enum class TLinkedSet { None, All, Build, Sale };
    TLinkedSet LinkedCostsFor(std::int64_t m) const;
    // The unit's totals, months ascending, of the kinds only its own entries carry,
    // summed by the monthly pass as it places them.
    double BuildSoFar = 0, RentSoFar = 0, SalesSoFar = 0;
};

// Build-cost inflation factors by annual rate and month, each worked out once per
// build: the units usually share the scheme's rate and build in the same months.
class TInflationFactors {
public:
    explicit TInflationFactors(int months) : FMonths(months) {}

    double Of(int month, double annualRate) {
        if (month < 1 || month > FMonths || annualRate != annualRate) return InflationFactor(month, annualRate);
        auto rate =
            std::find_if(FRates.begin(), FRates.end(), [annualRate](const TRate& r) { return r.Rate == annualRate; });
        if (rate == FRates.end()) {
            FRates.push_back({annualRate, std::vector<double>(static_cast<std::size_t>(FMonths))});
            rate = std::prev(FRates.end());
        }
        double& factor = rate->ByMonth[static_cast<std::size_t>(month - 1)];
        // 0 marks a factor not yet worked out (a factor that is 0 is worked out each time).
        if (factor == 0) factor = InflationFactor(month, annualRate);
        return factor;
    }

private:
    struct TRate {
        double Rate;
        std::vector<double> ByMonth;
    };
    int FMonths;
    std::vector<TRate> FRates;
};

// The units the build takes together through every month: about a megabyte of
// ledger (some 200 bytes a unit and month), which stays in the caches while the
// block's costs are placed and its months added up.
std::size_t UnitsPerBlock(int months) {
    return std::clamp<std::size_t>(static_cast<std::size_t>(6000 / std::max(months, 1)), 8, 512);
}

}  // namespace

// One scheme's builds. What a build reads from the units, costs and loans is worked
// out by the first Run and kept: a builder serves one build of a scheme, or repeated
// builds while only the site value changes.
class TCashflowBuilder {
public:
    // `months`: the scheme's TotalNumberOfMonths.
    TCashflowBuilder(TQuenScheme& scheme, int months)
        : FScheme(scheme), FCashflow(scheme.Cashflow()), FMonths(months), FInflation(FMonths) {}

    void Run();
    // The units' GetTotalNetValue and GetTotalGrossValue, when this builder's plans read them.
    std::optional<TUnitValueTotals> UnitValues() const { return FUnitValues; }

private:
    // Reads the units, costs and loans: the unit plans and the funding's loan order.
    void Plan();
    void PlanUnits();
    void MonthlyPass();
    void AddUnitEntries(TUnitPlan& plan, TQuenPaymentCollectionPeriod& period, int month);
    // The costs charged unit by unit, in group and cost order.
    void ListUnitCosts();
    void AddUnitCosts(const TUnitPlan& plan);
    // A unit's month totals of the three types its own activity places, kept as the
    // entries are added: the collection's OwnTotal of each, without walking its entries.
    struct TUnitMonthTotals {
        double Build = 0;
        double Rent = 0;
        double Sales = 0;
        void Add(TCashflowPaymentType type, double amount) {
            if (type == cptBuild) Build += amount;
            if (type == cptPreSaleRentReceived) Rent += amount;
            if (type == cptSaleProceeds) Sales += amount;
        }
    };
    void AddLinkedUnitCosts(const TUnitPlan& plan, TQuenUnitPaymentCollection& collection, int month,
                            TUnitMonthTotals& totals);
    // The scheme's own entries of its fixed sums and site costs.
    void PlaceSchemeCosts();
    // Last, so that every build and additional-build entry is already in place.
    void PlaceBuildAndAdditionalCosts();
    void AddSchemeFixedCost(const TQuenCost& cost);
    void AddUnitFixedCost(const TQuenCost& cost, const TUnitPlan& plan, TPaymentDescription text);
    void AddUnitAllocatedRateCost(const TUnitPlan& plan, const TQuenCost& cost, std::size_t textPosition);
    void AddSiteCost(const TQuenCost& cost);
    void AddBuildAndAdditionalCost(const TQuenCost& cost);
    void Fund();

    // The scheme's first and last build and sale months, noted as the units are planned.
    struct TSchemeMonths {
        std::int64_t BuildStart, BuildEnd, SaleStart, SaleEnd;
    };
    TSchemeMonths SchemeMonths() const;
    // Widens the scheme's months to take in the plan's, as the plans are made.
    void NoteSchemeMonths(const TUnitPlan& plan, bool first);

    const TLinkedCosts& LinkedCostsOf(const TUnitPlan& plan) const { return FLinked[plan.Capitalised ? 1 : 0]; }
    TQuenPaymentCollectionPeriod& Period(std::int64_t month) const {
        return *FPeriods[static_cast<std::size_t>(month - 1)];
    }

    // What puts a cost's scheme-wide entry in its month, named when that month is
    // before the first.
    enum class TMonthOrigin { BuildStart, BuildEnd, SaleStart, Purchase, Allocation };
    // A cost's scheme-wide entry: month 0 or below is refused with a message naming the
    // cost, the property that put it there and the month; a month past the end has no
    // period and is not placed.
    void AddSchemeEntry(std::int64_t month, int displayIndex, TCashflowPaymentType type, const TQuenCost& cost,
                        TPaymentDescription text, double amount, TMonthOrigin origin);
    [[noreturn]] void MonthBeforeTheFirst(std::int64_t month, const TQuenCost& cost, TMonthOrigin origin) const;
    // A unit entry: months outside the cashflow are not placed.
    void AddUnitEntry(const TUnitPlan& plan, std::int64_t month, int displayIndex, TCashflowPaymentType type,
                      TPaymentSource source, TPaymentDescription text, double amount);
    TPaymentDescription UnitCostText(std::size_t position, const TUnitPlan& plan, const TQuenCost& cost);
    std::string_view NameOf(const TUnitPlan& plan) const {
        return std::string_view(FNames).substr(plan.NameBegin, plan.NameSize);
    }
    // The unit's total of a type over the whole cashflow, months ascending.
    double UnitTotal(const TUnitPlan& plan, TCashflowPaymentType type) const;

    TQuenScheme& FScheme;
    TQuenCashflow& FCashflow;
    int FMonths;
    TInflationFactors FInflation;
    std::vector<TUnitPlan> FUnits;
    // The units' weights and linked cost texts, one list each rather than lists per unit.
    std::vector<double> FWeights;
    std::vector<TPaymentDescription> FLinkedTexts;
    // The units' names back to back: the passes after the plan read them here rather
    // than from units scattered over the heap.
    std::string FNames;
    // The linked costs of units not capitalised [0] and capitalised [1].
    TLinkedCosts FLinked[2];
    // The months' periods of this build, month 1 first.
    std::vector<TQuenPaymentCollectionPeriod*> FPeriods;
    // Each month's pre-sale rent, by whether it repays the loans, month 1 first.
    std::vector<TQuenPaymentCollectionPeriod::TPreSaleRent> FRent;
    // A cost charged unit by unit: a fixed sum per unit, or a rate allocated by hand.
    struct TUnitCost {
        const TQuenCost* Cost;
        bool Fixed;
        TPaymentDescription FixedText;
        // An allocated rate's texts ("unit: cost") take positions Ordinal * units + unit
        // after the plans' texts, whether they charge anything or not.
        bool Allocated;
        std::size_t Ordinal;
    };
    std::vector<TUnitCost> FUnitCosts;
    // Positions of the texts composed for each build: the plans' texts come first.
    std::size_t FPlannedTexts = 0;
    std::optional<TMonthlyFunding> FFunding;
    std::optional<TSchemeMonths> FSchemeMonths;  // from the plans, unclamped
    std::optional<TUnitValueTotals> FUnitValues;
    // The plans hold texts of the ledger's pool: they are made again once it was emptied.
    bool FPlanned = false;
    std::uint64_t FPlannedGeneration = 0;
};

void TCashflowBuilder::Run() {
    auto& loans = FScheme.LoanManager();
    loans.ResetRunningTotals();
    loans.ResetMaxLoansBorrowed();
    FCashflow.ClearAllPaymentCollections();
    FCashflow.InitialisePaymentCollections(1, FMonths);
    // A scheme without units has no months to place anything in.
    if (FMonths <= 0 || FScheme.NumberOfUnits() == 0) return;
    FPeriods.clear();
    FPeriods.reserve(static_cast<std::size_t>(FMonths));
    for (int m = 1; m <= FMonths; ++m) FPeriods.push_back(FCashflow.GetPaymentCollectionForMonth(m));

    if (!FPlanned || FPlannedGeneration != FCashflow.DescriptionGeneration()) {
        Plan();
    } else {
        for (auto& plan : FUnits) plan.BuildSoFar = plan.RentSoFar = plan.SalesSoFar = 0;
    }
    MonthlyPass();
    PlaceBuildAndAdditionalCosts();
    Fund();
}

void TCashflowBuilder::Plan() {
    FUnits.clear();
    FSchemeMonths.reset();
    FWeights.clear();
    FLinkedTexts.clear();
    FNames.clear();
    PlanUnits();
    FFunding.reset();
    FFunding.emplace(FCashflow, FScheme.LoanManager());
    FPlanned = true;
    FPlannedGeneration = FCashflow.DescriptionGeneration();
}

TPaymentDescription TCashflowBuilder::UnitCostText(std::size_t position, const TUnitPlan& plan,
                                                   const TQuenCost& cost) {
    return FCashflow.ComposedDescription(position, NameOf(plan), ": ", cost.CostName());
}

void TCashflowBuilder::PlanUnits() {
    const auto& units = FScheme.UnitManager();
    const auto& groups = FScheme.CostGroupManager();
    FUnits.reserve(static_cast<std::size_t>(units.NumberOfUnits()));

    // The rate costs that can follow a unit's activity, in group and cost order, for
    // each kind of unit.
    for (int capitalised = 0; capitalised < 2; ++capitalised) {
        TLinkedCosts& linked = FLinked[capitalised];
        linked = TLinkedCosts{};
        for (int g = 0; g < groups.NumberOfCostGroups(); ++g) {
            const TQuenCostGroup& group = *groups.GetCostGroup(g);
            for (int c = 0; c < group.NumberOfCosts(); ++c) {
                const TQuenCost& cost = *group.GetCost(c);
                const TBasisType basis = cost.Basis();
                if (basis != btBuildCosts && basis != btSaleCosts && basis != btPreSaleRent) continue;
                if (cost.LinkedTriggerType() == cltManual) continue;
                if (cost.CostAppliedTo() == catCapitalisedOnly && !capitalised) continue;
                if (cost.CostAppliedTo() == catNonCapitalisedOnly && capitalised) continue;
                if (basis == btBuildCosts) linked.Build.push_back(linked.All.size());
                if (basis == btSaleCosts) linked.Sale.push_back(linked.All.size());
                if (basis == btPreSaleRent) linked.HasRentCosts = true;
                linked.All.push_back({cost.Amount(), basis, cost.LinkedTriggerType(),
                                      cost.GetPaymentTypeFromCostCashflowType(), c, &cost});
            }
        }
    }

    // The texts are composed in the same order every build, so each keeps its position.
    std::size_t textPosition = 0;
    // The units' values added in unit order, as GetTotalNetValue and GetTotalGrossValue add them.
    TUnitValueTotals values;
    for (int i = 0; i < units.NumberOfUnits(); ++i) {
        const TQuenUnit& unit = units.GetUnit(i);
        TUnitPlan plan{};
        plan.Unit = &unit;
        plan.Index = i;
        plan.BuildStart = unit.BuildMonthStart();
        plan.BuildEnd = unit.BuildMonthEnd();
        plan.BuildDuration = unit.BuildDurationMonths();
        plan.SalesStart = unit.SalesStartMonth();
        plan.SaleEnd = unit.SaleMonthEnd();
        plan.SalesDuration = unit.SalesDurationMonth();
        plan.RentFree = unit.RentFreePeriod();
        plan.BuildTotal = unit.BuildTotal();
        plan.InflateBuild = unit.InflationFields().Contains(qniBuildCosts);
        plan.InflationRate = unit.InflationRate();
        plan.LetPriorToSale = unit.LetPriorToSale();
        plan.RepayLoansFromRent = unit.RepayLoansFromPreSaleRent();
        plan.Capitalised = unit.CapitalisedValuation();
        plan.AnnualRent = unit.UnitSalesManager().TotalERV();
        const double unitGross = unit.GetGrossValue();
        const double unitNet = unit.NetValueFromGross(unitGross);
        values.Gross += unitGross;
        values.Net += unitNet;
        plan.MonthlySale = plan.SalesDuration > 0 ? unitNet / static_cast<double>(plan.SalesDuration) : 0.0;

        plan.FirstWeightedMonth = std::max<std::int64_t>(plan.BuildStart, 1);
        plan.WeightsBegin = FWeights.size();
        const std::int64_t lastWeighted = std::min<std::int64_t>(plan.BuildEnd, FMonths);
        if (plan.BuildDuration > 0)
            for (std::int64_t m = plan.FirstWeightedMonth; m <= lastWeighted; ++m)
                FWeights.push_back(unit.SCurve().GetValue(static_cast<int>(m - plan.BuildStart)));

        plan.NameBegin = FNames.size();
        plan.NameSize = unit.UnitNameDev().size();
        FNames += unit.UnitNameDev();
        plan.BuildText = FCashflow.ComposedDescription(textPosition++, unit.UnitNameDev(), " Build");
        plan.RentText = FCashflow.ComposedDescription(textPosition++, unit.UnitNameDev(), " Pre-Sale Rent");
        plan.SalesText = FCashflow.ComposedDescription(textPosition++, unit.UnitNameDev(), " Sales");

        const TLinkedCosts& linked = LinkedCostsOf(plan);
        plan.HasRentCosts = linked.HasRentCosts;
        plan.LinkedTextsBegin = FLinkedTexts.size();
        for (const TLinkedCost& cost : linked.All)
            FLinkedTexts.push_back(
                FCashflow.ComposedDescription(textPosition++, unit.UnitNameDev(), ": ", cost.Cost->CostName()));
        NoteSchemeMonths(plan, FUnits.empty());
        FUnits.push_back(plan);
    }
    FPlannedTexts = textPosition;
    FUnitValues = values;
}

void TCashflowBuilder::MonthlyPass() {
    const int purchaseMonth = FScheme.PurchaseMonth();
    const double siteValue = FScheme.SiteValue();
    const TPaymentDescription siteText = FCashflow.InternDescription("Site Value");
    FRent.assign(static_cast<std::size_t>(FMonths), {});
    for (int m = 1; m <= FMonths; ++m) {
        TQuenPaymentCollectionPeriod& period = Period(m);
        if (m == purchaseMonth) period.AddPayment(m, 0, cptInitialPurchase, &FScheme, siteText, -siteValue);
        period.ReserveUnitPaymentCollections(FUnits.size());
    }
    // The scheme's own entries before the units', so that each unit can be added to
    // the month totals as soon as it is complete.
    PlaceSchemeCosts();
    ListUnitCosts();
    // A block of units at a time: through every month, then each unit's own costs,
    // then into the month totals, while the block's collections are still in the
    // caches. A large scheme's ledger is then written in one sweep and needs no pass
    // to be added up, while a month's units are still taken together. Each month's
    // list holds its entries in unit order and each unit's collection its entries in
    // the order of the costs, as every pass reads them.
    const std::size_t block = UnitsPerBlock(FMonths);
    for (std::size_t first = 0; first < FUnits.size(); first += block) {
        const auto begin = FUnits.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = FUnits.begin() + static_cast<std::ptrdiff_t>(std::min(first + block, FUnits.size()));
        for (int m = 1; m <= FMonths; ++m)
            for (auto plan = begin; plan != end; ++plan) AddUnitEntries(*plan, Period(m), m);
        for (auto plan = begin; plan != end; ++plan) AddUnitCosts(*plan);
        for (int m = 1; m <= FMonths; ++m) Period(m).FoldUnitCollections(begin->Index, (end - 1)->Index + 1);
    }
}

void TCashflowBuilder::ListUnitCosts() {
    FUnitCosts.clear();
    std::size_t allocated = 0;
    const auto& groups = FScheme.CostGroupManager();
    for (int g = 0; g < groups.NumberOfCostGroups(); ++g) {
        const TQuenCostGroup& group = *groups.GetCostGroup(g);
        for (int c = 0; c < group.NumberOfCosts(); ++c) {
            const TQuenCost& cost = *group.GetCost(c);
            TUnitCost unitCost{&cost, cost.Basis() == btManualPerUnit, {}, false, 0};
            if (unitCost.Fixed) unitCost.FixedText = FCashflow.InternDescription(cost.DisplayName());
            // Site costs are the scheme's own (PlaceSchemeCosts).
            if (!(cost.Basis() == btSiteCosts || cost.IsBandedStampDuty()) && !cost.IsFixedAmount() &&
                cost.LinkedTriggerType() == cltManual) {
                unitCost.Allocated = true;
                unitCost.Ordinal = allocated++;
            }
            if (unitCost.Fixed || unitCost.Allocated) FUnitCosts.push_back(unitCost);
        }
    }
}

void TCashflowBuilder::AddUnitCosts(const TUnitPlan& plan) {
    for (const TUnitCost& unitCost : FUnitCosts) {
        if (unitCost.Fixed) AddUnitFixedCost(*unitCost.Cost, plan, unitCost.FixedText);
        if (unitCost.Allocated)
            AddUnitAllocatedRateCost(plan, *unitCost.Cost,
                                     FPlannedTexts + unitCost.Ordinal * FUnits.size() +
                                         static_cast<std::size_t>(plan.Index));
    }
}

void TCashflowBuilder::AddUnitEntries(TUnitPlan& plan, TQuenPaymentCollectionPeriod& period, int m) {
    TQuenUnitPaymentCollection& collection = period.AddUnitPaymentCollection(plan.Unit);
    TUnitMonthTotals totals;
    const auto add = [&](int displayIndex, TCashflowPaymentType type, TPaymentDescription text, double amount) {
        collection.AddPayment(m, displayIndex, type, plan.Unit, text, amount);
        totals.Add(type, amount);
    };
    if (plan.BuildDuration > 0 && Within(m, plan.BuildStart, plan.BuildEnd)) {
        const double share = FWeights[plan.WeightsBegin + static_cast<std::size_t>(m - plan.FirstWeightedMonth)];
        const double factor = plan.InflateBuild ? FInflation.Of(m, plan.InflationRate) : 1.0;
        add(plan.Index, cptBuild, plan.BuildText, -(factor * plan.BuildTotal * share));
    }
    if (plan.LetPriorToSale && plan.BuildEnd + plan.RentFree < m && m < plan.SalesStart)
        add(plan.Index, cptPreSaleRentReceived, plan.RentText, plan.AnnualRent / 12);
    if (Within(m, plan.SalesStart, plan.SaleEnd)) add(plan.Index, cptSaleProceeds, plan.SalesText, plan.MonthlySale);
    plan.BuildSoFar += totals.Build;
    plan.RentSoFar += totals.Rent;
    plan.SalesSoFar += totals.Sales;
    // The month's GetPreSaleRentForMonth for the funding, added up as the units come,
    // in unit order: no cost places rent received, so the unit's rent is final here.
    const double received = totals.Rent;
    if (received != 0 && plan.LetPriorToSale) {
        auto& rent = FRent[static_cast<std::size_t>(m - 1)];
        (plan.RepayLoansFromRent ? rent.ToRepayLoans : rent.NotSetToRepayLoans) += received;
    }
    AddLinkedUnitCosts(plan, collection, m, totals);
}

TUnitPlan::TLinkedSet TUnitPlan::LinkedCostsFor(std::int64_t m) const {
    const bool build = Within(m, BuildStart, BuildEnd);
    const bool sale = Within(m, SalesStart, SaleEnd);
    const bool rent = HasRentCosts && ((BuildEnd < m && m < SalesStart) || m == BuildEnd + 1 || m == SalesStart);
    // Costs of a basis that cannot charge this month would add nothing: leave them out.
    if (rent || (build && sale)) return TLinkedSet::All;
    if (build) return TLinkedSet::Build;
    if (sale) return TLinkedSet::Sale;
    return TLinkedSet::None;
}

void TCashflowBuilder::AddLinkedUnitCosts(const TUnitPlan& plan, TQuenUnitPaymentCollection& collection, int m,
                                          TUnitMonthTotals& totals) {
    const TUnitPlan::TLinkedSet set = plan.LinkedCostsFor(m);
    if (set == TUnitPlan::TLinkedSet::None) return;
    const TLinkedCosts& costs = LinkedCostsOf(plan);
    const TPaymentDescription* texts = FLinkedTexts.data() + plan.LinkedTextsBegin;
    // The collection holds only this unit's own entries of the month so far, so its
    // totals are the unit's build, sale and rent of the month.
    const auto charge = [&](std::size_t k) {
        const TLinkedCost& linked = costs.All[k];
        double amount = 0;
        switch (linked.Basis) {
            case btBuildCosts:
                if (Within(m, plan.BuildStart, plan.BuildEnd)) amount = totals.Build * linked.Amount;
                break;
            case btSaleCosts:
                if (Within(m, plan.SalesStart, plan.SaleEnd))
                    amount = -totals.Sales * linked.Amount;
                break;
            case btPreSaleRent:
                if (linked.Trigger == cltPreSaleRentPeriod) {
                    if (plan.BuildEnd < m && m < plan.SalesStart)
                        amount = -totals.Rent * linked.Amount;
                } else if (linked.Trigger == cltStartPreSaleRentPeriod) {
                    const std::int64_t start = plan.LetPriorToSale ? plan.BuildEnd + 1 : plan.SalesStart;
                    if (m == start) amount = -plan.AnnualRent * linked.Amount;
                } else if (linked.Trigger == cltSale) {
                    if (m == plan.SalesStart) amount = -plan.AnnualRent * linked.Amount;
                }
                break;
            default:
                break;
        }
        if (amount == 0) return;
        collection.AddPayment(m, linked.DisplayIndex, linked.PaymentType, linked.Cost, texts[k], amount);
        totals.Add(linked.PaymentType, amount);
    };
    switch (set) {
        case TUnitPlan::TLinkedSet::All:
            for (std::size_t k = 0; k < costs.All.size(); ++k) charge(k);
            break;
        case TUnitPlan::TLinkedSet::Build:
            for (std::size_t k : costs.Build) charge(k);
            break;
        case TUnitPlan::TLinkedSet::Sale:
            for (std::size_t k : costs.Sale) charge(k);
            break;
        case TUnitPlan::TLinkedSet::None: break;
    }
}

void TCashflowBuilder::AddSchemeEntry(std::int64_t month, int displayIndex, TCashflowPaymentType type,
                                      const TQuenCost& cost, TPaymentDescription text, double amount,
                                      TMonthOrigin origin) {
    if (month > FMonths) return;
    if (month < 1) MonthBeforeTheFirst(month, cost, origin);
    const int m = static_cast<int>(month);
    if (TQuenPaymentCollectionPeriod* period = FCashflow.GetPaymentCollectionForMonth(m))
        period->AddPayment(m, displayIndex, type, &cost, text, amount);
}

void TCashflowBuilder::MonthBeforeTheFirst(std::int64_t month, const TQuenCost& cost, TMonthOrigin origin) const {
    std::string cause;
    const auto unitWithFirst = [this](auto monthOf) -> const TQuenUnit& {
        const TUnitPlan* first = &FUnits.front();
        for (const auto& plan : FUnits)
            if (monthOf(plan) < monthOf(*first)) first = &plan;
        return *first->Unit;
    };
    switch (origin) {
        case TMonthOrigin::BuildStart: {
            const TQuenUnit& unit = unitWithFirst([](const TUnitPlan& p) { return p.BuildStart; });
            cause = "the BuildMonthStart of unit \"" + unit.UnitNameDev() + "\" (" +
                    std::to_string(unit.BuildMonthStart()) + ")";
            break;
        }
        case TMonthOrigin::BuildEnd: {
            // The scheme's last build month: the latest unit's end.
            const TUnitPlan* last = &FUnits.front();
            for (const auto& plan : FUnits)
                if (plan.BuildEnd > last->BuildEnd) last = &plan;
            cause = "the BuildMonthStart and BuildDurationMonths of unit \"" + last->Unit->UnitNameDev() +
                    "\" (its build ends in month " + std::to_string(last->BuildEnd) + ")";
            break;
        }
        case TMonthOrigin::SaleStart: {
            const TQuenUnit& unit = unitWithFirst([](const TUnitPlan& p) { return p.SalesStart; });
            cause = "the SalesStartMonth of unit \"" + unit.UnitNameDev() + "\" (" +
                    std::to_string(unit.SalesStartMonth()) + ")";
            break;
        }
        case TMonthOrigin::Purchase:
            cause = "the scheme's DeferInMonths (" + std::to_string(FScheme.DeferInMonths()) + ")";
            break;
        case TMonthOrigin::Allocation:
            cause = "the cost's month allocations (month " + std::to_string(month) + ")";
            break;
    }
    throw EQuentivaError("The cost \"" + cost.CostName() + "\" falls in month " + std::to_string(month) +
                         ", before the first month of the development: check " + cause);
}

void TCashflowBuilder::AddUnitEntry(const TUnitPlan& plan, std::int64_t month, int displayIndex,
                                    TCashflowPaymentType type, TPaymentSource source, TPaymentDescription text,
                                    double amount) {
    if (month < 1 || month > FMonths) return;
    const int m = static_cast<int>(month);
    // Unit collections sit in unit order in every period.
    Period(m).GetUnitPaymentCollection(plan.Index).AddPayment(m, displayIndex, type, source, text, amount);
}

double TCashflowBuilder::UnitTotal(const TUnitPlan& plan, TCashflowPaymentType type) const {
    // Only the unit's own entries carry these types, so its collections' totals are
    // the unit's totals; the monthly pass has already added them up in month order.
    switch (type) {
        case cptBuild: return plan.BuildSoFar;
        case cptPreSaleRentReceived: return plan.RentSoFar;
        case cptSaleProceeds: return plan.SalesSoFar;
        default: break;
    }
    double total = 0;
    for (int m = 1; m <= FMonths; ++m) total += Period(m).GetUnitPaymentCollection(plan.Index).OwnTotal(type);
    return total;
}

void TCashflowBuilder::PlaceSchemeCosts() {
    const auto& groups = FScheme.CostGroupManager();
    for (int g = 0; g < groups.NumberOfCostGroups(); ++g) {
        const TQuenCostGroup& group = *groups.GetCostGroup(g);
        for (int c = 0; c < group.NumberOfCosts(); ++c) {
            const TQuenCost& cost = *group.GetCost(c);
            if (cost.Basis() == btManualGlobal) AddSchemeFixedCost(cost);
            if (cost.Basis() == btSiteCosts || cost.IsBandedStampDuty()) AddSiteCost(cost);
        }
    }
}

void TCashflowBuilder::PlaceBuildAndAdditionalCosts() {
    const auto& groups = FScheme.CostGroupManager();
    for (int g = 0; g < groups.NumberOfCostGroups(); ++g) {
        const TQuenCostGroup& group = *groups.GetCostGroup(g);
        for (int c = 0; c < group.NumberOfCosts(); ++c) {
            const TQuenCost& cost = *group.GetCost(c);
            if (cost.Basis() == btBuildAndAdditionalCosts) AddBuildAndAdditionalCost(cost);
        }
    }
}

void TCashflowBuilder::NoteSchemeMonths(const TUnitPlan& plan, bool first) {
    if (first) {
        FSchemeMonths = TSchemeMonths{plan.BuildStart, plan.BuildEnd, plan.SalesStart, plan.SaleEnd};
        return;
    }
    TSchemeMonths& months = *FSchemeMonths;
    months.BuildStart = std::min(months.BuildStart, plan.BuildStart);
    months.BuildEnd = std::max(months.BuildEnd, plan.BuildEnd);
    months.SaleStart = std::min(months.SaleStart, plan.SalesStart);
    months.SaleEnd = std::max(months.SaleEnd, plan.SaleEnd);
}

TCashflowBuilder::TSchemeMonths TCashflowBuilder::SchemeMonths() const {
    // The scheme's BuildStartMonth, BuildEndMonth, SaleStartMonth and SaleEndMonth.
    if (!FSchemeMonths) throw std::logic_error("the scheme's months are read before the units are planned");
    const auto month = [](std::int64_t m) -> std::int64_t {
        return std::clamp<std::int64_t>(m, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    };
    return {month(FSchemeMonths->BuildStart), month(FSchemeMonths->BuildEnd), month(FSchemeMonths->SaleStart),
            month(FSchemeMonths->SaleEnd)};
}

void TCashflowBuilder::AddSchemeFixedCost(const TQuenCost& cost) {
    const double a = cost.Amount();
    const TCashflowPaymentType type = cost.GetPaymentTypeFromCostCashflowType();
    const TPaymentDescription text = FCashflow.InternDescription(cost.DisplayName());
    const TSchemeMonths months = SchemeMonths();
    const std::int64_t buildStart = months.BuildStart;
    const std::int64_t buildEnd = months.BuildEnd;
    const std::int64_t saleStart = months.SaleStart;
    const std::int64_t saleEnd = months.SaleEnd;
    using O = TMonthOrigin;
    auto spread = [&](std::int64_t first, std::int64_t last, O origin) {
        const double share = -a / static_cast<double>(last - first + 1);
        for (std::int64_t m = first; m <= last; ++m)
            AddSchemeEntry(m, static_cast<int>(m), type, cost, text, share, origin);
    };
    switch (cost.ManualTriggerType()) {
        case cmtStartBuild: AddSchemeEntry(buildStart, 0, type, cost, text, -a, O::BuildStart); break;
        case cmtFirstSale: AddSchemeEntry(saleStart, 0, type, cost, text, -a, O::SaleStart); break;
        case cmtOverBuildPeriod:
            if (buildEnd >= buildStart) spread(buildStart, buildEnd, O::BuildStart);
            break;
        case cmtOverSalePeriod:
            if (saleEnd >= saleStart) spread(saleStart, saleEnd, O::SaleStart);
            break;
        case cmtSitePurchase: AddSchemeEntry(FScheme.PurchaseMonth(), 0, type, cost, text, -a, O::Purchase); break;
        case cmtStartPreSaleRentPeriod: AddSchemeEntry(buildEnd + 1, 0, type, cost, text, -a, O::BuildEnd); break;
        case cmtOverPreSaleRentPeriod:
            if (saleStart - buildEnd - 1 >= 1) spread(buildEnd + 1, saleStart - 1, O::BuildEnd);
            break;
        case cmtManual:
            for (int i = 0; i < cost.NumberOfMonthPercentages(); ++i) {
                const TMonthPercentage& allocation = cost.GetMonthPercentage(i);
                AddSchemeEntry(allocation.Month, i, type, cost, text, -a * allocation.Percentage, O::Allocation);
            }
            break;
        case cmtStartSale:  // not offered for scheme-wide costs; loading converts it
        default: break;
    }
}

void TCashflowBuilder::AddUnitFixedCost(const TQuenCost& cost, const TUnitPlan& plan, TPaymentDescription text) {
    if (cost.CostAppliedTo() == catCapitalisedOnly && !plan.Capitalised) return;
    if (cost.CostAppliedTo() == catNonCapitalisedOnly && plan.Capitalised) return;
    const double a = cost.Amount();
    const TCashflowPaymentType type = cost.GetPaymentTypeFromCostCashflowType();
    auto spread = [&](std::int64_t first, std::int64_t last, std::int64_t count) {
        const double share = -a / static_cast<double>(count);
        for (std::int64_t m = first; m <= last; ++m) AddUnitEntry(plan, m, static_cast<int>(m), type, &cost, text, share);
    };
    switch (cost.ManualTriggerType()) {
        case cmtStartBuild: AddUnitEntry(plan, plan.BuildStart, 0, type, &cost, text, -a); break;
        case cmtStartSale: AddUnitEntry(plan, plan.SalesStart, 0, type, &cost, text, -a); break;
        case cmtOverBuildPeriod:
            if (plan.BuildDuration > 0) spread(plan.BuildStart, plan.BuildEnd, plan.BuildDuration);
            break;
        case cmtOverSalePeriod:
            if (plan.SalesDuration > 0) spread(plan.SalesStart, plan.SaleEnd, plan.SalesDuration);
            break;
        case cmtSitePurchase: AddUnitEntry(plan, FScheme.PurchaseMonth(), 0, type, &cost, text, -a); break;
        case cmtStartPreSaleRentPeriod:
            AddUnitEntry(plan, plan.LetPriorToSale ? plan.BuildEnd + 1 : plan.SalesStart, 0, type, &cost, text, -a);
            break;
        case cmtOverPreSaleRentPeriod: {
            const std::int64_t count = plan.SalesStart - plan.BuildEnd - 1;
            if (count >= 1) spread(plan.BuildEnd + 1, plan.SalesStart - 1, count);
            break;
        }
        case cmtManual:
            for (int i = 0; i < cost.NumberOfMonthPercentages(); ++i) {
                const TMonthPercentage& allocation = cost.GetMonthPercentage(i);
                // An allocation past the end stops the placing of the later ones too.
                if (allocation.Month > FMonths) break;
                AddUnitEntry(plan, allocation.Month, i, type, &cost, text, -a * allocation.Percentage);
            }
            break;
        case cmtFirstSale:  // not offered for per-unit costs
        default: break;
    }
}

void TCashflowBuilder::AddUnitAllocatedRateCost(const TUnitPlan& plan, const TQuenCost& cost,
                                                std::size_t textPosition) {
    double base = 0;
    switch (cost.Basis()) {
        case btBuildCosts: base = UnitTotal(plan, cptBuild) * cost.Amount(); break;
        case btSaleCosts: base = -UnitTotal(plan, cptSaleProceeds) * cost.Amount(); break;
        case btPreSaleRent: base = -UnitTotal(plan, cptPreSaleRentReceived) * cost.Amount(); break;
        default: return;
    }
    if (base == 0) return;
    const TCashflowPaymentType type = cost.GetPaymentTypeFromCostCashflowType();
    const TPaymentDescription text = UnitCostText(textPosition, plan, cost);
    for (int i = 0; i < cost.NumberOfMonthPercentages(); ++i) {
        const TMonthPercentage& allocation = cost.GetMonthPercentage(i);
        AddUnitEntry(plan, allocation.Month, i, type, &cost, text, base * allocation.Percentage);
    }
}

void TCashflowBuilder::AddSiteCost(const TQuenCost& cost) {
    const double siteValue = FScheme.SiteValue();
    if (!(siteValue > 0)) return;
    const TCashflowPaymentType type = cost.GetPaymentTypeFromCostCashflowType();
    const TPaymentDescription text = FCashflow.InternDescription(cost.CostName());
    if (cost.LinkedTriggerType() == cltManual) {
        // Allocated by hand, stamp duty too is charged at the rate, not by the bands.
        for (int i = 0; i < cost.NumberOfMonthPercentages(); ++i) {
            const TMonthPercentage& allocation = cost.GetMonthPercentage(i);
            const double amount = -siteValue * cost.Amount() * allocation.Percentage;
            if (amount != 0) AddSchemeEntry(allocation.Month, i, type, cost, text, amount, TMonthOrigin::Allocation);
        }
        return;
    }
    const double amount =
        cost.IsBandedStampDuty() ? -cost.GetStampDutyForValue(siteValue) : -siteValue * cost.Amount();
    if (amount != 0) AddSchemeEntry(FScheme.PurchaseMonth(), 1, type, cost, text, amount, TMonthOrigin::Purchase);
}

void TCashflowBuilder::AddBuildAndAdditionalCost(const TQuenCost& cost) {
    const TCashflowPaymentType type = cost.GetPaymentTypeFromCostCashflowType();
    const TPaymentDescription text = FCashflow.InternDescription(cost.CostName());
    if (cost.LinkedTriggerType() != cltManual) {
        for (int m = 1; m <= FMonths; ++m) {
            TQuenPaymentCollectionPeriod& period = *FCashflow.GetPaymentCollectionForMonth(m);
            const auto [build, additional] = period.GetTotalsForMonth(cptBuild, cptAdditionalBuildCosts);
            const double amount = (build + additional) * cost.Amount();
            if (amount != 0) period.AddPayment(m, 1, type, &cost, text, amount);
        }
        return;
    }
    // Allocated by hand: the scheme's whole build and additional build spend, charged
    // once (not once per unit), in the allocated months.
    const double base =
        FCashflow.GetTotalForPaymentType(cptBuild) + FCashflow.GetTotalForPaymentType(cptAdditionalBuildCosts);
    for (int i = 0; i < cost.NumberOfMonthPercentages(); ++i) {
        const TMonthPercentage& allocation = cost.GetMonthPercentage(i);
        const double amount = base * cost.Amount() * allocation.Percentage;
        if (amount != 0) AddSchemeEntry(allocation.Month, 1, type, cost, text, amount, TMonthOrigin::Allocation);
    }
}

void TCashflowBuilder::Fund() {
    for (int m = 1; m <= FMonths; ++m) {
        FFunding->FundMonth(Period(m), m, FRent[static_cast<std::size_t>(m - 1)]);
    }
}

void TQuenScheme::BuildCashflow() { BuildCashflowReadingUnitValues(); }

namespace {

std::optional<TUnitValueTotals> BuildWithUnitsScanned(TQuenScheme& scheme, const TUnitScan& scan) {
    ++CashflowBuildsOnThisThread;
    const int months = CheckCanBuild(scheme, scan);
    TCashflowBuilder builder(scheme, months);
    builder.Run();
    return builder.UnitValues();
}

}  // namespace

std::optional<TUnitValueTotals> TQuenScheme::BuildCashflowReadingUnitValues() {
    return BuildWithUnitsScanned(*this, ScanUnits(*this));
}

TRepeatedCashflowBuild::TRepeatedCashflowBuild(TQuenScheme& scheme) : FScheme(scheme) {}

TRepeatedCashflowBuild::~TRepeatedCashflowBuild() = default;

void TRepeatedCashflowBuild::BuildCashflow() {
    ++CashflowBuildsOnThisThread;
    const int months = CheckCanBuild(FScheme, ScanUnits(FScheme));
    if (!FBuilder) FBuilder = std::make_unique<TCashflowBuilder>(FScheme, months);
    FBuilder->Run();
}

std::string TQuenScheme::SitePurchaseAfterEndWarning(int purchaseMonth, int lastMonth) {
    return "The site purchase is deferred to month " + std::to_string(purchaseMonth) +
           ", after the last month of the development (month " + std::to_string(lastMonth) +
           "): it is not in the cashflow";
}

void TQuenScheme::UpdateCalculation() {
    FstrlCashflowWarnings.clear();
    if (FUpdating || NumberOfUnits() == 0) return;
    // The warnings and the build read the units' months from one pass.
    const TUnitScan scan = ScanUnits(*this);
    if (!CheckLoansAreValid(scan.FirstSalesStart->SalesStartMonth()))
        FstrlCashflowWarnings.emplace_back(LoanDeferralWarning);
    // The cashflow has no month to hold such a purchase, so the site is never paid for.
    const int months = MonthsOf(scan);
    if (PurchaseMonth() > months) FstrlCashflowWarnings.push_back(SitePurchaseAfterEndWarning(PurchaseMonth(), months));
    const std::optional<TUnitValueTotals> built = BuildWithUnitsScanned(*this, scan);
    // Nothing below changes the units, so their values stay what the build read.
    const TUnitValueTotals values =
        built ? *built : TUnitValueTotals{FUnitManager->GetTotalNetValue(), FUnitManager->GetTotalGrossValue()};
    if (FResidualType == rtFromProfit)
        CalculateSiteValueFromProfit();
    else
        CalculateProfitFromSiteValue(values.Net);
    // The residual search's scratch copies are checked through the scheme they serve.
    if (!FTemporaryObject) CheckFiguresAreFinite(values);
}

}  // namespace quentiva
