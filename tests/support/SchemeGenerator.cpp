/*
 * Builds a TQuenScheme from a TSchemeShape. It checks the unit and month ranges, sets the
 * scheme-wide values, then adds the units, the inflation settings, the cost groups and the loans,
 * in that order. The build window (BuildWindowMonths, 5/7 of the months and at least 1) is shared
 * by the unit builds, the hand-allocated costs and the mezzanine deferral, so their months line
 * up. The template's cost lines come from one static table and are counted against
 * TemplateCostCount. GenerateScheme only narrows the unit limit and then hands over to
 * GenerateLargeScheme.
 */
#include "support/SchemeGenerator.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "foundation/DateTimeUtils.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

// One template cost line, in the order the table lists its values; AddCost passes them on in the
// order group.AddCost expects. Amount holds fractions such as 0.04 for lines on a cost basis and
// whole sums for the btManual bases.
struct TTemplateCost {
    const char* Name;
    double Amount;
    TBasisType Basis;
    TCostCashflowType CashflowType;
    TCostLinkedTriggerType LinkedTrigger;
    TCostManualTriggerType ManualTrigger;
    TCostAppliedTo AppliedTo;
};

// A named group and its lines, added as one cost group in table order.
struct TTemplateGroup {
    const char* Name;
    std::vector<TTemplateCost> Costs;
};

// The default template's cost lines in its order; the template leaves the fixed sums
// at 0 for the user to fill in, here they carry sums a small scheme would see.
const std::vector<TTemplateGroup>& TemplateGroups() {
    // Built once, on the first call, and kept for the program's life, so the returned reference
    // stays valid. The groups hold 5 + 3 + 6 + 4 + 1 = 19 lines, which AddCosts checks against
    // TemplateCostCount.
    static const std::vector<TTemplateGroup> groups = {
        {"Site Costs",
         {{"Stamp Duty", 0.04, btSiteCosts, cctSite, cltSite, cmtSitePurchase, catAll},
          {"Legal Fees", 0.005, btSiteCosts, cctSite, cltSite, cmtSitePurchase, catAll},
          {"Site Agency Fees", 0.01, btSiteCosts, cctSite, cltSite, cmtSitePurchase, catAll},
          {"Site Survey", 12000, btManualGlobal, cctSite, cltBuild, cmtSitePurchase, catAll},
          {"Planning", 45000, btManualGlobal, cctSite, cltBuild, cmtSitePurchase, catAll}}},
        {"Additional Build Costs",
         {{"Demolitions", 80000, btManualGlobal, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll},
          {"Insurance", 36000, btManualGlobal, cctAdditionalBuild, cltBuild, cmtOverBuildPeriod, catAll},
          {"Building Regulations", 15000, btManualGlobal, cctAdditionalBuild, cltBuild, cmtOverBuildPeriod,
           catAll}}},
        {"Fees",
         {{"Architects", 0.04, btBuildCosts, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll},
          {"Quantity Surveyor", 0.025, btBuildCosts, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll},
          {"Structural Engineer", 0.02, btBuildCosts, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll},
          {"M & E", 0.015, btBuildCosts, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll},
          {"Other Fees", 0.02, btBuildCosts, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll},
          {"Contingency", 0.03, btBuildAndAdditionalCosts, cctBuildAndAdditionalCosts, cltBuild, cmtStartBuild,
           catAll}}},
        {"Sales Costs",
         {{"Investment Sale Fees", 0.01, btSaleCosts, cctSale, cltSale, cmtStartSale, catCapitalisedOnly},
          {"Letting Fees", 0.1, btPreSaleRent, cctSale, cltStartPreSaleRentPeriod, cmtSitePurchase,
           catCapitalisedOnly},
          {"Legal Fees", 0.005, btSaleCosts, cctSale, cltSale, cmtStartBuild, catAll},
          {"Agents Sale Fees", 0.02, btSaleCosts, cctSale, cltSale, cmtStartBuild, catNonCapitalisedOnly}}},
        // A receipt: the negative sum places a positive entry.
        {"Misc Revenue", {{"Misc Revenue", -25000, btManualGlobal, cctMisc, cltManual, cmtManual, catAll}}},
    };
    return groups;
}

// A month of a scheme of `months` months, at `share` of its length, kept inside it.
int MonthAt(int months, double share) {
    // Truncates and then clamps to [1, months], so `months` must be at least 1. For a window of
    // 60: share 0.25 gives 15, 1/3 gives 20, and 0 would give 0, raised to 1.
    return std::clamp(static_cast<int>(share * months), 1, months);
}

// group.AddCost takes the two triggers before the cashflow type, unlike the struct's order. The
// applied-to setting is not among its arguments, so it is set afterwards.
TQuenCost& AddCost(TQuenCostGroup& group, const TTemplateCost& c) {
    TQuenCost& cost =
        *group.AddCost(c.Name, c.Amount, c.Basis, c.LinkedTrigger, c.ManualTrigger, c.CashflowType, false);
    cost.SetCostAppliedTo(c.AppliedTo);
    return cost;
}

void Allocate(TQuenCost& cost, const std::vector<std::pair<int, double>>& allocations) {
    cost.ClearMonthPercentages();
    for (const auto& [month, fraction] : allocations) cost.AddMonthPercentage(month, fraction);
}

void AddCosts(TQuenScheme& scheme, int months) {
    auto& groups = scheme.CostGroupManager();
    // Counting as the lines are added lets the table and the header's constant be checked against
    // each other below.
    int templateLines = 0;
    for (const auto& g : TemplateGroups()) {
        TQuenCostGroup& group = *groups.AddCostGroup(g.Name);
        for (const auto& c : g.Costs) {
            TQuenCost& cost = AddCost(group, c);
            ++templateLines;
            // The template's revenue line arrives with the last sales.
            if (c.ManualTrigger == cmtManual && c.Basis == btManualGlobal) Allocate(cost, {{months, 1.0}});
        }
    }
    if (templateLines != TemplateCostCount) throw std::logic_error("the template's cost lines are miscounted");

    // For 84 months the window is 60.
    const int window = BuildWindowMonths(months);
    TQuenCostGroup& manual = *groups.AddCostGroup("Hand-Allocated Costs");
    // For 84 months, Marketing falls in months 30 and 60 and then 72, half way through the 24
    // months after the window.
    Allocate(AddCost(manual, {"Marketing", 150000, btManualGlobal, cctSale, cltBuild, cmtManual, catAll}),
             {{MonthAt(window, 0.5), 0.25}, {window, 0.25}, {window + (months - window) / 2, 0.5}});
    // For 84 months, Show Home is paid in months 2 and 20.
    Allocate(AddCost(manual, {"Show Home", 6000, btManualPerUnit, cctAdditionalBuild, cltBuild, cmtManual, catAll}),
             {{2, 0.5}, {MonthAt(window, 1.0 / 3), 0.5}});
    // Four quarters at 1/4, 1/2 and 3/4 of the window and at its end: months 15, 30, 45 and 60 for
    // 84 months.
    Allocate(AddCost(manual, {"Project Management", 0.015, btBuildCosts, cctAdditionalBuild, cltManual, cmtManual,
                              catAll}),
             {{MonthAt(window, 0.25), 0.25},
              {MonthAt(window, 0.5), 0.25},
              {MonthAt(window, 0.75), 0.25},
              {window, 0.25}});
    // Split between the last month and the month two before it: 82 and 84 for 84 months.
    Allocate(AddCost(manual, {"Sales Incentives", 0.0075, btSaleCosts, cctSale, cltManual, cmtManual, catAll}),
             {{months - 2, 0.5}, {months, 0.5}});
    Allocate(AddCost(manual, {"Site Finance Fee", 0.01, btSiteCosts, cctSite, cltManual, cmtManual, catAll}),
             {{1, 0.6}, {2, 0.4}});
}

// Every build lasts a third of the window, at least 1 month: 20 months when the window is 60.
void AddUnits(TQuenScheme& scheme, const TSchemeShape& shape) {
    const int window = BuildWindowMonths(shape.Months);
    const int duration = std::max(1, window / 3);
    for (int i = 0; i < shape.Units; ++i) {
        TQuenUnit& unit = scheme.UnitManager().AddEmptyUnit("Unit " + std::to_string(i + 1));
        // Even indices are capitalised, that is the first, third and so on.
        const bool capitalised = i % 2 == 0;
        // Starts spread evenly so that the last build ends with the window.
        const int start = 1 + (shape.Units > 1 ? i * (window - duration) / (shape.Units - 1) : 0);
        const int buildEnd = start + duration - 1;
        const int afterBuild = shape.Months - buildEnd;  // months left for letting and sales, at least 4

        // Tracking is turned off because the sales start is set explicitly below.
        unit.SetSalesStartTracksBuildEnd(false);
        unit.SetBuildMonthStart(start);
        unit.SetBuildDurationMonths(duration);
        // Every third unit (i % 3 == 2) has no S-curve.
        unit.SetSCurveBuildCosts(i % 3 != 2);
        unit.SetUnitType(capitalised ? "Commercial" : "Residential");
        unit.SetCapitalisedValuation(capitalised);
        // Area cycles over 8000 to 10000 and the build rate over 110 to 125. Unit 6, for example,
        // gets 8500 and 120.
        unit.SetGrossArea(8000 + 500 * (i % 5));
        unit.SetBuildRate(110 + 5 * (i % 4));

        TQuenUnitSale& sale = unit.UnitSalesManager().GetUnitSale(0);
        sale.SetDescription(capitalised ? "Office floors" : "Apartments");
        if (capitalised) {
            // Let from the end of the build, sold as an investment over the later months.
            const int letting = afterBuild / 2;
            unit.SetLetPriorToSale(true);
            // Only every fourth unit, which is always a capitalised one.
            unit.SetRepayLoansFromPreSaleRent(i % 4 == 0);
            unit.SetRentFreePeriod(2);
            unit.SetValuationYield(0.055);
            unit.SetSalesStartMonth(buildEnd + 1 + letting);
            unit.SetSalesDurationMonth(afterBuild - letting);
            sale.SetRate(24 + (i % 3));
        } else {
            unit.SetPurchasersCostsForValuation(0);
            // The sales run from the month after the build to the scheme's last month: buildEnd +
            // 1 + afterBuild − 1 = Months.
            unit.SetSalesStartMonth(buildEnd + 1);
            unit.SetSalesDurationMonth(afterBuild);
            sale.SetRate(340 + 10 * (i % 3));
        }
    }
}

void AddLoans(TQuenScheme& scheme, int months) {
    auto& loans = scheme.LoanManager();
    // The same build length as AddUnits, so the deferral below is measured against unit 0's build,
    // which starts in month 1.
    const int duration = std::max(1, BuildWindowMonths(months) / 3);

    TQuenLoan& senior = *loans.AddLoan("Senior Bank", 0.065);
    senior.SetLoanType(ltDrawDown);
    senior.SetRepayOverDevelopmentPeriod(true);
    senior.SetDebtRatio(0.5);

    // Deferred to half way through the first build, well before the first sale.
    TQuenLoan& mezzanine = *loans.AddLoan("Mezzanine", 0.11);
    mezzanine.SetLoanType(ltDrawDown);
    mezzanine.SetRepayOverDevelopmentPeriod(true);
    mezzanine.SetDebtRatio(0.15);
    // For 84 months the build is 20 months long, so the loan is deferred to month 10. Month 2 is
    // the earliest.
    mezzanine.SetDeferUntilMonth(std::max(2, duration / 2));

    // The split facility is drawn as shares of four cost categories: 20% of build and of
    // additional build costs, and 30% of the site purchase and of the site costs.
    TQuenLoan& facility = *loans.AddLoan("Development Facility", 0.075);
    facility.SetLoanType(ltDrawDownWithInterestRepayments);
    facility.SetRepayOverDevelopmentPeriod(true);
    facility.SetSplitDebtRatio(true);
    facility.SetLinkToBuildCosts(true);
    facility.SetPercentageOfBuildCosts(0.2);
    facility.SetLinkToAdditionalBuildCosts(true);
    facility.SetPercentageOfAdditionalBuildCosts(0.2);
    facility.SetLinkToSitePurchase(true);
    facility.SetPercentageOfSitePurchase(0.3);
    facility.SetLinkToSiteCosts(true);
    facility.SetPercentageOfSiteCosts(0.3);

    TQuenLoan& equity = *loans.AddLoan("Equity", 0.08);
    equity.SetEquityLoan(true);
    equity.SetEquityLoanShouldTrackDebt(true);
    equity.SetLoanType(ltDrawDown);
    equity.SetRepayOverDevelopmentPeriod(true);
    equity.SetDebtRatio(1);
}

}  // namespace

// Multiplies before dividing, so 84 gives 60 and 12 gives 8. Anything below 2 gives 1.
int BuildWindowMonths(int months) { return std::max(1, months * 5 / 7); }

std::unique_ptr<TQuenScheme> GenerateScheme(const TSchemeShape& shape) {
    // A narrower unit limit than GenerateLargeScheme's; the month check is left to
    // GenerateLargeScheme.
    if (shape.Units < MinGeneratedUnits || shape.Units > MaxGeneratedUnits)
        throw std::invalid_argument("a generated scheme has " + std::to_string(MinGeneratedUnits) + " to " +
                                    std::to_string(MaxGeneratedUnits) + " units, not " +
                                    std::to_string(shape.Units));
    return GenerateLargeScheme(shape);
}

std::unique_ptr<TQuenScheme> GenerateLargeScheme(const TSchemeShape& shape) {
    if (shape.Units < MinGeneratedUnits || shape.Units > MaxLargeGeneratedUnits)
        throw std::invalid_argument("a generated scheme has " + std::to_string(MinGeneratedUnits) + " to " +
                                    std::to_string(MaxLargeGeneratedUnits) + " units, not " +
                                    std::to_string(shape.Units));
    // Checked after the units, so a shape with both out of range reports the units.
    if (shape.Months < MinGeneratedMonths || shape.Months > MaxGeneratedMonths)
        throw std::invalid_argument("a generated scheme lasts " + std::to_string(MinGeneratedMonths) + " to " +
                                    std::to_string(MaxGeneratedMonths) + " months, not " +
                                    std::to_string(shape.Months));

    auto scheme = std::make_unique<TQuenScheme>();
    // Chosen while there are no units, so that no calculation runs.
    scheme->SetResidualType(rtFromProfit);
    scheme->SetProfitPercentage(0.15);
    scheme->SetSchemeName("Generated scheme, " + std::to_string(shape.Units) + " units over " +
                          std::to_string(shape.Months) + " months");
    scheme->SetStartDate(EncodeDate(2024, 1, 1));
    scheme->SetSiteValue(0);

    AddUnits(*scheme, shape);
    // Only the build costs are inflated.
    scheme->SetInflationRate(0.025);
    scheme->SetInflationFields({qniBuildCosts});
    AddCosts(*scheme, shape.Months);
    AddLoans(*scheme, shape.Months);
    // Ownership passes to the caller.
    return scheme;
}

}  // namespace quentiva
