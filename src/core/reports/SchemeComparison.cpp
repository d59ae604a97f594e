/*
 * Compares two schemes in two ways. CompareInputs walks the scheme, then the units with their
 * sales lines, then the cost groups with their costs, then the loans. It compares published
 * properties as file text, matches children by name, and records changed, added and removed items
 * in that walk order. CompareSchemes pairs the appraisal figures by key and computes absolute and
 * relative differences. It then adds the input changes and lays out a bridge: per-unit net values,
 * per-cost-type totals and, when both schemes solve for site value, the profit and purchase terms.
 */
#include "reports/SchemeComparison.h"

#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenCostGroupManager.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "components/QuenUnitSale.h"
#include "components/QuenUnitSalesManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/NumberFormat.h"
#include "foundation/unQuenTypes.h"
#include "scheme/QuenScheme.h"
#include "storage/PublishedProperties.h"

namespace quentiva {

namespace {

using TSkip = std::set<std::string_view>;

template <class T>
std::string ValueText(const TPublishedProperty<T>& p, const T& object) {
    return PropertyValueToText(p.Get(object), p.Kind, p.ValueNames);
}

// The properties of two objects of one class that differ, as a file writes them.
template <class T>
void CompareProperties(const std::string& object, const T& a, const T& b, const TSkip& skip,
                       std::vector<TInputChange>& out) {
    // Goes through the class's published property list in its order. Skipped names must match
    // exactly; each difference is reported with the object label, the property name, A's text and
    // B's text.
    for (const auto& p : T::PublishedProperties()) {
        if (skip.count(p.Name) != 0) continue;
        std::string va = ValueText(p, a);
        std::string vb = ValueText(p, b);
        if (va != vb) out.push_back({TInputChangeKind::icChanged, object, std::string(p.Name), std::move(va), std::move(vb)});
    }
}

// Children matched by name (a repeated name counts as NAME #2, #3 ...), in the first
// scheme's order, then those only the second has.
template <class T>
struct TNamed {
    std::string Name;
    const T* Object;
};

template <class T>
std::vector<TNamed<T>> Named(std::vector<std::pair<std::string, const T*>> items) {
    std::map<std::string, int> seen;
    std::vector<TNamed<T>> out;
    for (auto& [name, object] : items) {
        // Counts each name in the order met, so ["Flat", "Flat", "House"] becomes "Flat", "Flat
        // #2", "House". When both schemes repeat a name, the same positions pair up.
        const int n = ++seen[name];
        out.push_back({n > 1 ? name + " #" + std::to_string(n) : name, object});
    }
    return out;
}

template <class T, class Visit>
void MatchChildren(const std::vector<TNamed<T>>& a, const std::vector<TNamed<T>>& b, const std::string& kind,
                   std::vector<TInputChange>& out, Visit visit) {
    // Linear lookup by the disambiguated name; only the first entry with that name is found.
    auto find = [](const std::vector<TNamed<T>>& list, const std::string& name) -> const T* {
        for (const auto& item : list)
            if (item.Name == name) return item.Object;
        return nullptr;
    };
    // A's children are visited in A's order. Each is either passed to visit with its partner, or
    // reported as removed with "present" as the old value.
    for (const auto& item : a) {
        if (const T* other = find(b, item.Name))
            visit(item.Name, *item.Object, *other);
        else
            out.push_back({TInputChangeKind::icRemoved, kind + " " + item.Name, "", "present", ""});
    }
    // B's leftovers are then reported as added, in B's order.
    for (const auto& item : b)
        if (find(a, item.Name) == nullptr)
            out.push_back({TInputChangeKind::icAdded, kind + " " + item.Name, "", "", "present"});
}

std::vector<TNamed<TQuenUnit>> UnitsOf(const TQuenScheme& s) {
    std::vector<std::pair<std::string, const TQuenUnit*>> items;
    for (int i = 0; i < s.UnitManager().NumberOfUnits(); ++i)
        items.emplace_back(s.UnitManager().GetUnit(i).UnitNameDev(), &s.UnitManager().GetUnit(i));
    return Named(std::move(items));
}

std::vector<TNamed<TQuenUnitSale>> SalesOf(const TQuenUnit& unit) {
    std::vector<std::pair<std::string, const TQuenUnitSale*>> items;
    const TQuenUnitSalesManager& sales = unit.UnitSalesManager();
    for (int i = 0; i < sales.NumberOfSales(); ++i)
        items.emplace_back(sales.GetUnitSale(i).Description(), &sales.GetUnitSale(i));
    return Named(std::move(items));
}

std::vector<TNamed<TQuenCostGroup>> GroupsOf(const TQuenScheme& s) {
    std::vector<std::pair<std::string, const TQuenCostGroup*>> items;
    for (int i = 0; i < s.CostGroupManager().NumberOfCostGroups(); ++i) {
        const TQuenCostGroup* group = s.CostGroupManager().GetCostGroup(i);
        items.emplace_back(group->GroupName(), group);
    }
    return Named(std::move(items));
}

std::vector<TNamed<TQuenCost>> CostsOf(const TQuenCostGroup& group) {
    std::vector<std::pair<std::string, const TQuenCost*>> items;
    for (int i = 0; i < group.NumberOfCosts(); ++i) items.emplace_back(group.GetCost(i)->CostName(), group.GetCost(i));
    return Named(std::move(items));
}

std::vector<TNamed<TQuenLoan>> LoansOf(const TQuenScheme& s) {
    std::vector<std::pair<std::string, const TQuenLoan*>> items;
    for (int i = 0; i < s.LoanManager().NumberOfLoans(); ++i)
        items.emplace_back(s.LoanManager().GetLoan(i)->LenderName(), s.LoanManager().GetLoan(i));
    return Named(std::move(items));
}

// Joins each month and percentage as "month: percentage" with "; ". The allocations are therefore
// compared as one string, and the same months in a different order count as a change.
std::string Allocations(const TQuenCost& cost) {
    std::string text;
    for (int i = 0; i < cost.NumberOfMonthPercentages(); ++i) {
        const TMonthPercentage& m = cost.GetMonthPercentage(i);
        if (!text.empty()) text += "; ";
        text += std::to_string(m.Month) + ": " + FloatToFileText(m.Percentage);
    }
    return text;
}

double ValueOr0(const std::vector<TAppraisalFigure>& figures, const std::string& key) {
    // An absent figure counts as 0, so a figure only one scheme has contributes its full value to
    // a bridge step.
    const TAppraisalFigure* f = FindFigure(figures, key);
    return f != nullptr ? f->Value : 0.0;
}

// The payment types GetTotalDevelopmentCosts adds, in its order.
constexpr TCashflowPaymentType DevelopmentCostTypes[] = {
    cptBuild,           cptAdditionalBuildCosts, cptDebtInterest,         cptSaleCosts,
    cptSiteCosts,       cptInitialPurchase,      cptManualCostsGlobal,    cptEquityInterest,
    cptPreSaleRentCosts, cptBuildAndAdditionalCosts, cptPreSaleRentReceived, cptMiscCosts};

}  // namespace

std::vector<TInputChange> CompareInputs(const TQuenScheme& a, const TQuenScheme& b) {
    std::vector<TInputChange> out;
    // Results a calculation writes back are not inputs.
    TSkip schemeSkip = {"ProfitAmount"};
    if (a.ResidualType() == rtFromProfit && b.ResidualType() == rtFromProfit) {
        schemeSkip.insert("SiteValue");
        schemeSkip.insert("UseSiteValue");
    }
    if (a.ResidualType() == rtFromSiteValue && b.ResidualType() == rtFromSiteValue) schemeSkip.insert("ProfitPercentage");
    CompareProperties<TQuenScheme>("Scheme", a, b, schemeSkip, out);

    CompareProperties<TQuenUnitManagerBase>("Units", a.UnitManager(), b.UnitManager(), {}, out);
    MatchChildren(UnitsOf(a), UnitsOf(b), "Unit", out, [&out](const std::string& name, const TQuenUnit& ua, const TQuenUnit& ub) {
        TSkip skip;
        // The rate follows a changed build total over an unchanged area (and the other way
        // round): name the total only.
        if (ua.GrossArea() == ub.GrossArea() && ua.BuildTotal() != ub.BuildTotal()) skip.insert("BuildRate");
        CompareProperties<TQuenUnit>("Unit " + name, ua, ub, skip, out);
        CompareProperties<TQuenUnitSalesManager>("Sales of " + name, ua.UnitSalesManager(), ub.UnitSalesManager(), {},
                                                 out);
        // The kind carries the unit name and a trailing slash, so an added or removed line reads
        // "Sale line NAME / LINE".
        MatchChildren(SalesOf(ua), SalesOf(ub), "Sale line " + name + " /", out,
                      [&out, &name](const std::string& line, const TQuenUnitSale& sa, const TQuenUnitSale& sb) {
                          CompareProperties<TQuenUnitSale>("Sale line " + name + " / " + line, sa, sb, {}, out);
                      });
    });

    CompareProperties<TQuenCostGroupManager>("Cost groups", a.CostGroupManager(), b.CostGroupManager(), {}, out);
    MatchChildren(GroupsOf(a), GroupsOf(b), "Cost group", out,
                  [&out](const std::string& group, const TQuenCostGroup& ga, const TQuenCostGroup& gb) {
                      CompareProperties<TQuenCostGroup>("Cost group " + group, ga, gb, {}, out);
                      MatchChildren(CostsOf(ga), CostsOf(gb), "Cost " + group + " /", out,
                                    [&out, &group](const std::string& cost, const TQuenCost& ca, const TQuenCost& cb) {
                                        const std::string object = "Cost " + group + " / " + cost;
                                        CompareProperties<TQuenCost>(object, ca, cb, {}, out);
                                        // Month allocations are compared here separately, as
                                        // joined text, under the property name MonthAllocations.
                                        const std::string ma = Allocations(ca), mb = Allocations(cb);
                                        if (ma != mb)
                                            out.push_back({TInputChangeKind::icChanged, object, "MonthAllocations", ma, mb});
                                    });
                  });

    CompareProperties<TQuenLoanManager>("Loans", a.LoanManager(), b.LoanManager(), {}, out);
    MatchChildren(LoansOf(a), LoansOf(b), "Loan", out,
                  [&out](const std::string& name, const TQuenLoan& la, const TQuenLoan& lb) {
                      CompareProperties<TQuenLoan>("Loan " + name, la, lb, {}, out);
                  });
    return out;
}

TSchemeComparison CompareSchemes(const TQuenScheme& a, const std::vector<TAppraisalFigure>& figuresA,
                                 const TQuenScheme& b, const std::vector<TAppraisalFigure>& figuresB) {
    TSchemeComparison c;
    // Takes the key, caption and unit from A's figure when present, else from B's. An absent side
    // stays nullopt but counts as 0 in Difference = B - A. Relative divides by |A|: A = -200 and B
    // = -100 give Difference 100 and Relative 0.5, while A absent or 0 leaves Relative empty.
    auto compare = [&c](const TAppraisalFigure* fa, const TAppraisalFigure* fb) {
        const TAppraisalFigure& f = fa != nullptr ? *fa : *fb;
        TFigureComparison row{f.Key, f.Caption, f.Unit, std::nullopt, std::nullopt, 0, std::nullopt};
        if (fa != nullptr) row.A = fa->Value;
        if (fb != nullptr) row.B = fb->Value;
        row.Difference = row.B.value_or(0) - row.A.value_or(0);
        if (row.A && *row.A != 0) row.Relative = row.Difference / std::fabs(*row.A);
        c.Figures.push_back(std::move(row));
    };
    // Figures keep A's order, followed by the figures only B has, each compared with one side
    // missing.
    for (const auto& fa : figuresA) compare(&fa, FindFigure(figuresB, fa.Key));
    for (const auto& fb : figuresB)
        if (FindFigure(figuresA, fb.Key) == nullptr) compare(nullptr, &fb);

    c.Changes = CompareInputs(a, b);

    // Profit = net value + development costs (the ledger's types), so its change is the
    // change of each unit's net value and of each type's total. The solved site value
    // is what the net value and the costs other than the site purchase leave after the
    // required profit: S = NV + (costs without the purchase) - P + (S + purchase entry),
    // the last term 0 unless the purchase lies outside the cashflow.
    const bool siteValue = a.ResidualType() == rtFromProfit && b.ResidualType() == rtFromProfit;
    // The bridge explains the solved site value when both schemes solve for it, otherwise the
    // profit amount. Its endpoints are the two figures, taken as 0 when absent.
    c.BridgeKey = siteValue ? "SiteValue" : "ProfitAmount";
    c.BridgeFrom = ValueOr0(figuresA, c.BridgeKey);
    c.BridgeTo = ValueOr0(figuresB, c.BridgeKey);

    std::vector<std::string> unitKeys;
    // Unit net value keys are collected from A, then those only in B, so each unit appears once.
    for (const auto& f : figuresA)
        if (f.Key.rfind("units.", 0) == 0 && f.Key.ends_with(".NetValue")) unitKeys.push_back(f.Key);
    for (const auto& f : figuresB)
        if (f.Key.rfind("units.", 0) == 0 && f.Key.ends_with(".NetValue") && FindFigure(figuresA, f.Key) == nullptr)
            unitKeys.push_back(f.Key);
    for (const auto& key : unitKeys) {
        // Strips the 6-character "units." prefix and the 9-character ".NetValue" suffix.
        // "units.Block A.NetValue" (22 characters) leaves 22 - 15 = 7 characters, "Block A".
        const std::string name = key.substr(6, key.size() - 6 - 9);
        c.Bridge.push_back({key, "Net value of " + name, ValueOr0(figuresB, key) - ValueOr0(figuresA, key)});
    }
    // Each development cost type adds a step keyed by its name in CashflowPaymentTypeNames,
    // indexed by the enum value, so that table's order must follow the enum. In site value mode
    // the purchase is left out, as the formula above excludes it from the costs.
    for (TCashflowPaymentType type : DevelopmentCostTypes) {
        if (siteValue && type == cptInitialPurchase) continue;
        const std::string key(CashflowPaymentTypeNames[static_cast<std::size_t>(type)]);
        c.Bridge.push_back({key, std::string(PaymentTypeCaption(type)), ValueOr0(figuresB, key) - ValueOr0(figuresA, key)});
    }
    if (siteValue) {
        // Negated because more required profit leaves less for the site. For example, profit
        // rising from 50,000 to 60,000 gives a step of -10,000.
        c.Bridge.push_back({"ProfitAmount", "Required profit",
                            -(ValueOr0(figuresB, "ProfitAmount") - ValueOr0(figuresA, "ProfitAmount"))});
        auto outside = [](const std::vector<TAppraisalFigure>& f) {
            return ValueOr0(f, "SiteValue") + ValueOr0(f, "cptInitialPurchase");
        };
        // The change in SiteValue plus the purchase entry between the schemes. A zero step is
        // dropped, so no empty row is added.
        const double step = outside(figuresB) - outside(figuresA);
        if (step != 0) c.Bridge.push_back({"cptInitialPurchase", "Site purchase outside the cashflow", step});
    }
    return c;
}

}  // namespace quentiva
