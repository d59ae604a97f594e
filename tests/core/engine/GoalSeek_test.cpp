// Goal seek: the value found, set by hand on a fresh copy of the scheme and appraised
// as `appraise` appraises it, gives the target; the scheme searched is left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "components/QuenCost.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitSale.h"
#include "engine/GoalSeek.h"
#include "finance/QuenLoan.h"
#include "foundation/TextHelpers.h"
#include "reports/dmQuenReporter.h"
#include "support/AppraisedScheme.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::OpenScheme;

std::string Example(const std::string& name) { return std::string(QUENTIVA_EXAMPLES_DIR) + "/" + name; }

IQuenSensitivity* ObjectCaptioned(TQuenScheme& scheme, const std::string& caption) {
    TSensitivityObjectList objects;
    scheme.GetListOfAllObjectsSensitivityEnabled(objects);
    for (const auto& o : objects)
        if (TrimSpaces(o.Caption) == caption) return o.Object;
    throw std::runtime_error("no item " + caption);
}

TSeekInput InputOf(TQuenScheme& scheme, const std::string& caption, TQuenSensitivityField field) {
    return {ObjectCaptioned(scheme, caption), field, nullptr, caption};
}

// The figure as `appraise` prints it: from the report dataset of the opened scheme.
double AppraisedFigure(TQuenScheme& scheme, TSeekResult result) {
    TdmdQuenReporter reporter;
    reporter.SetScheme(&scheme, TdmdQuenReporter::rdScheme);
    const TQuenDataTable& t = reporter.cdScheme;
    switch (result) {
        case TSeekResult::SiteValue: return t.FieldByName("SiteValue").AsFloat();
        case TSeekResult::ProfitAmount: return t.FieldByName("ProfitAmount").AsFloat();
        case TSeekResult::ProfitOnCost: return scheme.ProfitPercentage();
        case TSeekResult::ProfitOnGDV: return t.FieldByName("ProfitGDV").AsFloat() / 100;
        case TSeekResult::IRR: return t.FieldByName("IRR").AsFloat() / 100;
        case TSeekResult::NPV: return t.FieldByName("NPVValue").AsFloat();
    }
    return NAN;
}

TQuenUnit& UnitNamed(TQuenScheme& scheme, const std::string& name) {
    for (int i = 0; i < scheme.NumberOfUnits(); ++i)
        if (scheme.UnitManager().GetUnit(i).UnitNameDev() == name) return scheme.UnitManager().GetUnit(i);
    throw std::runtime_error("no unit " + name);
}

// Each setter puts the value in through the object's own property, not through a slot.
using TByHand = std::function<void(TQuenScheme&, double)>;

TByHand BuildRateOf(std::string unit) {
    return [unit](TQuenScheme& s, double v) { UnitNamed(s, unit).SetBuildRate(v); };
}
TByHand SaleRateOf(std::string unit) {
    return [unit](TQuenScheme& s, double v) { UnitNamed(s, unit).UnitSalesManager().GetUnitSale(0).SetRate(v); };
}
TByHand LoanRateOf(int loan) {
    return [loan](TQuenScheme& s, double v) { s.LoanManager().GetLoan(loan)->SetInterestRate(v); };
}
// Every sale line's value times (1 + change); the examples' lines are valued by their rate.
TByHand AllSaleValuesChangedBy() {
    return [](TQuenScheme& s, double change) {
        for (int u = 0; u < s.NumberOfUnits(); ++u) {
            auto& sales = s.UnitManager().GetUnit(u).UnitSalesManager();
            for (int i = 0; i < sales.NumberOfSales(); ++i)
                sales.GetUnitSale(i).SetRate(sales.GetUnitSale(i).Rate() * (1 + change));
        }
    };
}
TByHand AllBuildRatesChangedBy() {
    return [](TQuenScheme& s, double change) {
        for (int u = 0; u < s.NumberOfUnits(); ++u) {
            TQuenUnit& unit = s.UnitManager().GetUnit(u);
            unit.SetBuildRate(unit.BuildRate() * (1 + change));
        }
    };
}

constexpr const char* Generated = "generated";

std::unique_ptr<TQuenScheme> Open(const char* file) {
    if (std::string(file) == Generated) return testing::OpenGeneratedScheme({4, 36});
    return OpenScheme(Example(file));
}

TEST(GoalSeek, FoundValueSetByHandGivesTheTarget) {
    testing::TFormatSettingsScope settings;
    struct TCase {
        const char* File;
        const char* Item;
        TQuenSensitivityField Field;
        TByHand ByHand;
        TSeekResult Result;
        double Target;
    };
    // Targets chosen near each scheme's own figures (TestData: site value £15.9m, IRR
    // 57.9% rising with the loan rate; WorkedExample: profit £100 on costs of £1,000; LeaseholdLetUnits: site value £15.7m).
    const TCase cases[] = {
        {"TestData.qvd", "Office", sen_BuildCost, BuildRateOf("Office"), TSeekResult::SiteValue, 15000000},
        {"TestData.qvd", "All units", sen_All_Units_Sale_Value, AllSaleValuesChangedBy(), TSeekResult::SiteValue,
         12500000},
        {"TestData.qvd", "Loan: Barclays / 5.000%", sen_LoanRate, LoanRateOf(0), TSeekResult::IRR, 0.6},
        {"TestData.qvd", "Office: Unit Sale: Sale", sen_ERVpsf, SaleRateOf("Office"), TSeekResult::NPV, 2000000},
        {"WorkedExample.qvd", "Unit 1: Unit Sale: Sale", sen_Sale_ValueTotal, SaleRateOf("Unit 1"),
         TSeekResult::ProfitAmount, 150},
        {"WorkedExample.qvd", "Unit 1", sen_BuildCost, BuildRateOf("Unit 1"), TSeekResult::ProfitOnCost, 0.2},
        {"WorkedExample.qvd", "All units", sen_All_Units_BuildCost, AllBuildRatesChangedBy(),
         TSeekResult::ProfitOnGDV, 0.05},
        {"LeaseholdLetUnits.qvd", "Studio Offices", sen_BuildCost, BuildRateOf("Studio Offices"),
         TSeekResult::SiteValue, 15000000},
        // A generated scheme (4 units, 36 months, three debt loans): 90% of its own site value.
        {Generated, "All units", sen_All_Units_BuildCost, AllBuildRatesChangedBy(), TSeekResult::SiteValue, 0.9},
        {Generated, "All units", sen_All_Units_Sale_Value, AllSaleValuesChangedBy(), TSeekResult::NPV, 0.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + c.Item + " " + std::string(SeekResultCaption(c.Result)));
        auto scheme = Open(c.File);
        const double target = std::string(c.File) == Generated ? c.Target * AppraisedFigure(*scheme, c.Result) : c.Target;
        const TGoalSeekAnswer a = GoalSeek(*scheme, InputOf(*scheme, c.Item, c.Field), c.Result, target);
        ASSERT_TRUE(a.Reached) << a.Message;
        EXPECT_NEAR(a.At.Of(c.Result), target, a.Tolerance);
        EXPECT_NE(a.Value, a.CurrentValue);
        EXPECT_DOUBLE_EQ(a.Change, a.Value - a.CurrentValue);
        // The trials are listed: the current value first, the value found among them.
        ASSERT_GE(a.Trials.size(), 2u);
        EXPECT_EQ(a.Trials.front().Value, a.CurrentValue);
        bool listed = false;
        for (const auto& t : a.Trials) listed = listed || t.Value == a.Value;
        EXPECT_TRUE(listed);

        auto fresh = Open(c.File);
        c.ByHand(*fresh, a.Value);
        fresh->CalculateAsOpened();
        // A scheme that solves its site value is exact only within that search's band,
        // once for the goal seek and once for this appraisal.
        const double allowed = a.Tolerance * (fresh->ResidualType() == rtFromProfit ? 2 : 1) + 1e-9;
        EXPECT_NEAR(AppraisedFigure(*fresh, c.Result), target, allowed);
    }
}

TEST(GoalSeek, LeavesTheSchemeAsItWas) {
    testing::TFormatSettingsScope settings;
    for (const char* file : {"TestData.qvd", "WorkedExample.qvd"}) {
        auto scheme = OpenScheme(Example(file));
        const TLines before = scheme->SaveToLines();
        const double irr = scheme->CalculateIRR();
        const double siteValue = scheme->SiteValue();
        const double profit = scheme->ProfitAmount();
        TSensitivityObjectList objects;
        scheme->GetListOfAllObjectsSensitivityEnabled(objects);
        // A reachable target, an unreachable one and a field with no effect.
        const TSeekResult moving =
            scheme->ResidualType() == rtFromProfit ? TSeekResult::SiteValue : TSeekResult::ProfitAmount;
        EXPECT_TRUE(GoalSeek(*scheme, {objects[0].Object, sen_All_Units_Sale_Value, nullptr, "All units"}, moving,
                             scheme->Cashflow().GetTotalDevelopmentCosts() * -0.9)
                        .Reached);
        EXPECT_FALSE(GoalSeek(*scheme, {objects[0].Object, sen_All_Units_BuildCost, nullptr, "All units"}, moving,
                              1e12)
                         .Reached);
        EXPECT_THROW(GoalSeek(*scheme, {nullptr, sen_NO_FIELD, &scheme->UnitManager().GetUnit(0), "U"},
                              TSeekResult::ProfitOnCost, 0.5),
                     EQuentivaError);
        EXPECT_EQ(scheme->SaveToLines(), before) << file;
        EXPECT_EQ(scheme->SiteValue(), siteValue) << file;
        EXPECT_EQ(scheme->ProfitAmount(), profit) << file;
        EXPECT_EQ(scheme->CalculateIRR(), irr) << file;
    }
}

TEST(GoalSeek, UnreachableTargetSaysSoWithTheNearest) {
    testing::TFormatSettingsScope settings;
    auto scheme = OpenScheme(Example("WorkedExample.qvd"));
    // Sale values can at most double (+100%): from a value of £1,100 and costs of £1,000
    // no change of them makes a profit of £10,000.
    const TGoalSeekAnswer a = GoalSeek(*scheme, InputOf(*scheme, "All units", sen_All_Units_Sale_Value),
                                       TSeekResult::ProfitAmount, 10000);
    EXPECT_FALSE(a.Reached);
    EXPECT_DOUBLE_EQ(a.Value, 1.0);  // the top of the range is nearest
    EXPECT_LT(a.At.ProfitAmount, 10000);
    EXPECT_NE(a.Message.find("cannot reach"), std::string::npos) << a.Message;
}

TEST(GoalSeek, BadInputIsRefused) {
    testing::TFormatSettingsScope settings;
    auto scheme = OpenScheme(Example("TestData.qvd"));
    const TLines before = scheme->SaveToLines();
    TQuenUnit& office = UnitNamed(*scheme, "Office");
    struct TCase {
        TSeekInput Input;
        double Target;
        const char* Message;
    };
    const TCase cases[] = {
        // The site value is solved for the required profit: no input moves the profit on cost.
        {{&office, sen_BuildCost, nullptr, "Office"}, 0.2, "Changing Office's Build cost does not change the profit on cost"},
        {{&office, sen_LoanRate, nullptr, "Office"}, 0.2, "Office's fields do not include \"Loan rate\""},
        {{&office, sen_BuildCost, nullptr, "Office"}, NAN, "The goal seek's target is not a number"},
        {{nullptr, sen_BuildCost, nullptr, ""}, 1, "No item has been chosen for the goal seek"},
    };
    for (const auto& c : cases) {
        try {
            (void)GoalSeek(*scheme, c.Input, TSeekResult::ProfitOnCost, c.Target);
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const EQuentivaError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
    }
    EXPECT_EQ(scheme->SaveToLines(), before);
}

TEST(GoalSeek, ResultNamesReadBack) {
    for (TSeekResult r : SeekResults) {
        EXPECT_EQ(SeekResultFromText(SeekResultOption(r)), r);
        EXPECT_EQ(SeekResultFromText(SeekResultKey(r)), r);
        EXPECT_EQ(SeekResultFromText(SeekResultCaption(r)), r);
    }
    EXPECT_EQ(SeekResultFromText("profit margin"), std::nullopt);
    EXPECT_EQ(SeekResultFromText(""), std::nullopt);
}

}  // namespace
}  // namespace quentiva
