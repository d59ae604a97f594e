// Breakeven headroom: at each change reported, the scheme appraised by hand with its
// site value held has a nil profit (within £1) or the target profit on cost (within
// 1e-6); whole-month inputs give the two months either side of nil.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "components/QuenUnit.h"
#include "components/QuenUnitSale.h"
#include "engine/Breakeven.h"
#include "finance/QuenLoan.h"
#include "support/AppraisedScheme.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::OpenScheme;

std::string Example(const std::string& name) { return std::string(QUENTIVA_EXAMPLES_DIR) + "/" + name; }

// Puts the row's value into a fresh copy through the objects' own properties.
void SetByHand(TQuenScheme& s, const TBreakevenRow& row, double value) {
    if (row.Input.SalesDurationUnit >= 0) {
        s.UnitManager().GetUnit(row.Input.SalesDurationUnit).SetSalesDurationMonth(static_cast<int>(value));
        return;
    }
    TSensitivityObjectList objects;
    s.GetListOfAllObjectsSensitivityEnabled(objects);
    IQuenSensitivity* object = objects.at(static_cast<std::size_t>(row.Input.ObjectIndex)).Object;
    switch (row.Input.Field) {
        case sen_All_Units_Sale_Value:
            for (int u = 0; u < s.NumberOfUnits(); ++u) {
                auto& sales = s.UnitManager().GetUnit(u).UnitSalesManager();
                for (int i = 0; i < sales.NumberOfSales(); ++i)
                    sales.GetUnitSale(i).SetRate(sales.GetUnitSale(i).Rate() * (1 + value));
            }
            break;
        case sen_All_Units_BuildCost:
            for (int u = 0; u < s.NumberOfUnits(); ++u) {
                TQuenUnit& unit = s.UnitManager().GetUnit(u);
                unit.SetBuildRate(unit.BuildRate() * (1 + value));
            }
            break;
        case sen_LoanRate: dynamic_cast<TQuenLoan&>(*object).SetInterestRate(value); break;
        case sen_BuildDuration: dynamic_cast<TQuenUnit&>(*object).SetBuildDurationMonths(static_cast<int>(value)); break;
        default: FAIL() << "no setter for " << row.FieldText;
    }
}

struct TProfit {
    double Amount;
    double OnCost;
};

// The file appraised as opened, with the site value held at `siteValue`.
TProfit ProfitByHand(const std::string& file, const TBreakevenRow& row, double value, double siteValue,
                     const std::function<void(TQuenScheme&)>& prepare = {}) {
    auto s = OpenScheme(Example(file));
    if (prepare) prepare(*s);
    SetByHand(*s, row, value);
    s->SetUpdating(true);
    s->SetResidualType(rtFromSiteValue);
    s->SetSiteValue(siteValue);
    s->SetUpdating(false);
    s->CalculateAsOpened();
    return {s->ProfitAmount(), s->ProfitPercentage()};
}

void CheckRows(const std::string& file, const TBreakevenResult& r, const std::function<void(TQuenScheme&)>& prepare) {
    for (const auto& row : r.Rows) {
        SCOPED_TRACE(row.Caption + " / " + row.FieldText);
        ASSERT_TRUE(row.Error.empty()) << row.Error;
        for (const bool toTarget : {false, true}) {
            const TGoalSeekAnswer& a = toTarget ? row.ToTarget : row.ToNilProfit;
            const double goal = toTarget ? r.TargetProfitOnCost : 0;
            if (!a.Reached && !a.WholeBelow) {
                // Out of reach within the range: the nearest is at its end, still short of the goal.
                EXPECT_TRUE(a.Value == a.RangeLow || a.Value == a.RangeHigh) << a.Message;
                EXPECT_GT((a.At.Of(a.Result) - goal) * (a.Before.Of(a.Result) - goal), 0) << a.Message;
                continue;
            }
            if (a.WholeNumber && !a.Reached) {
                // Whole months: the goal lies between the two months given.
                EXPECT_EQ(*a.WholeAbove - *a.WholeBelow, 1);
                const TProfit below = ProfitByHand(file, row, *a.WholeBelow, r.SiteValue, prepare);
                const TProfit above = ProfitByHand(file, row, *a.WholeAbove, r.SiteValue, prepare);
                const double b = toTarget ? below.OnCost : below.Amount, h = toTarget ? above.OnCost : above.Amount;
                EXPECT_LT((b - goal) * (h - goal), 0) << b << " " << h;
                continue;
            }
            ASSERT_TRUE(a.Reached) << a.Message;
            const TProfit p = ProfitByHand(file, row, a.Value, r.SiteValue, prepare);
            if (toTarget)
                EXPECT_NEAR(p.OnCost, r.TargetProfitOnCost, 1e-6);
            else
                EXPECT_NEAR(p.Amount, 0, 1.0);
        }
    }
}

TEST(Breakeven, ProfitIsNilAtEachReportedChange) {
    testing::TFormatSettingsScope settings;
    auto scheme = OpenScheme(Example("TestData.qvd"));
    const TLines before = scheme->SaveToLines();
    const TBreakevenResult r = RunBreakeven(*scheme, StandardBreakevenInputs(*scheme), 0.18);
    EXPECT_EQ(scheme->SaveToLines(), before);
    EXPECT_EQ(r.SiteValue, scheme->SiteValue());
    // Sale values and build costs of all units, one debt loan, two units' build and sales durations.
    ASSERT_EQ(r.Rows.size(), 7u);
    CheckRows("TestData.qvd", r, {});
    // With 15% profit on cost there is headroom: sales can fall, costs and rates rise.
    EXPECT_LT(r.Rows[0].ToNilProfit.Change, 0);
    EXPECT_GT(r.Rows[1].ToNilProfit.Change, 0);
    EXPECT_GT(r.Rows[2].ToNilProfit.Change, 0);
    const std::string sentence = BreakevenSentence(r.Rows[0], false, r.TargetProfitOnCost);
    EXPECT_EQ(sentence.rfind("Sale values can fall by ", 0), 0u) << sentence;
    EXPECT_NE(sentence.find("before the profit is nil"), std::string::npos) << sentence;
}

TEST(Breakeven, SchemeAtALossNeedsTheChangeUpwards) {
    testing::TFormatSettingsScope settings;
    // The worked example's value is £1,100 against costs of £1,000 at a site value of
    // nothing; a site value of £300 puts it at a loss of £200.
    const auto atALoss = [](TQuenScheme& s) { s.SetSiteValue(300); };
    auto scheme = OpenScheme(Example("WorkedExample.qvd"));
    atALoss(*scheme);
    scheme->CalculateAsOpened();
    ASSERT_LT(scheme->ProfitAmount(), 0);
    const std::vector<TBreakevenInput> inputs = {StandardBreakevenInputs(*scheme)[0],
                                                 StandardBreakevenInputs(*scheme)[1]};
    const TBreakevenResult r = RunBreakeven(*scheme, inputs, std::nullopt, 1);
    EXPECT_DOUBLE_EQ(r.TargetProfitOnCost, 0.15);  // the default for a scheme that does not solve its site value
    CheckRows("WorkedExample.qvd", r, atALoss);
    EXPECT_GT(r.Rows[0].ToNilProfit.Change, 0);  // sale values must rise
    EXPECT_LT(r.Rows[1].ToNilProfit.Change, 0);  // build costs must fall
    const std::string sentence = BreakevenSentence(r.Rows[0], false, r.TargetProfitOnCost);
    EXPECT_EQ(sentence.rfind("Sale values must rise by ", 0), 0u) << sentence;
}

}  // namespace
}  // namespace quentiva
