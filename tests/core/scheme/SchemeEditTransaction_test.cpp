// All-or-nothing edits: an edit of a unit, a cost group or a loan that fails part-way
// leaves the scheme's file text exactly as it was, with the same objects in place; a
// committed edit stays and can be reversed later.
#include "scheme/SchemeEditTransaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenUnit.h"
#include "finance/QuenLoan.h"
#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::TFormatSettingsScope;

std::string SchemeText(const TQuenScheme& scheme) {
    std::string text;
    for (const auto& line : scheme.SaveToLines()) text += line + "\n";
    return text;
}

// The example as a file holds it; one without cost groups gets a group with a fee, so
// every kind of object has one to edit.
void LoadExample(TQuenScheme& scheme, const std::string& name) {
    scheme.LoadFromLines(ReadLinesFromFile(ExampleFile(name)));
    if (scheme.CostGroupManager().NumberOfCostGroups() == 0)
        scheme.CostGroupManager().AddCostGroup("Fees")->AddCost("Legal", 0.01, btSaleCosts, true);
}

const char* const Examples[] = {"TestData.qvd", "LeaseholdLetUnits.qvd", "WorkedExample.qvd"};

// Which object an edit guards, and what it changes before a setter refuses. Each edit
// changes plain values, values with side effects and the object's own parts.
struct TEditCase {
    const char* Name;
    std::function<IQuenStorage&(TQuenScheme&)> Object;
    std::function<void(TQuenScheme&)> Edit;
};

const TEditCase EditCases[] = {
    {.Name = "unit",
     .Object = [](TQuenScheme& s) -> IQuenStorage& { return s.UnitManager().GetUnit(0); },
     .Edit =
         [](TQuenScheme& s) {
             TQuenUnit& unit = s.UnitManager().GetUnit(0);
             unit.SetUnitNameDev("Changed");
             unit.SetGrossArea(unit.GrossArea() + 1000);  // the rate stays, the total follows
             unit.SetBuildRate(unit.BuildRate());
             unit.SetUseGrossToNetRatio(!unit.UseGrossToNetRatio());
             unit.SetNetArea(unit.NetArea() + 123);  // the single sale line follows
             unit.SetCapitalisedValuation(!unit.CapitalisedValuation());
             unit.SetBuildMonthStart(unit.BuildMonthStart() + 2);  // moves a tracking sale start
             unit.UnitSalesManager().AddUnitSale(50).SetRate(9);
             unit.SetBuildDurationMonths(TQuenUnit::MaxBuildDuration + 1);  // refused
         }},
    {.Name = "cost group",
     .Object = [](TQuenScheme& s) -> IQuenStorage& { return *s.CostGroupManager().GetCostGroup(0); },
     .Edit =
         [](TQuenScheme& s) {
             TQuenCostGroup& group = *s.CostGroupManager().GetCostGroup(0);
             group.SetGroupName("Changed");
             group.ClearAllCosts();
             TQuenCost& cost = *group.AddCost("New", 1000, btManualGlobal, false);
             cost.SetMonth(3);
             cost.SetMonth(TQuenCost::MaxMonth + 1);  // refused
         }},
    {.Name = "debt loan, the equity tracking it",
     .Object = [](TQuenScheme& s) -> IQuenStorage& { return *s.LoanManager().GetDebtLoan(); },
     .Edit =
         [](TQuenScheme& s) {
             TQuenLoanManager& loans = s.LoanManager();
             loans.GetEquityLoan()->SetEquityLoanShouldTrackDebt(true);
             loans.GetDebtLoan()->SetDebtRatio(0.55);
             loans.AdjustEquityRatioIfNeeded(true);  // the equity, not guarded by name, moves too
             loans.GetDebtLoan()->SetLenderName("Changed");
             loans.GetDebtLoan()->SetPriorityIndex(TQuenLoan::MaxMonth + 1);  // refused
         }},
};

TEST(SchemeEditTransaction, ARefusedEditLeavesTheFileTextAndTheObjectsAsTheyWere) {
    TFormatSettingsScope format;
    for (const char* example : Examples) {
        for (const TEditCase& c : EditCases) {
            SCOPED_TRACE(std::string(example) + ", " + c.Name);
            TQuenScheme scheme;
            LoadExample(scheme, example);
            const std::string before = SchemeText(scheme);
            IQuenStorage& object = c.Object(scheme);
            bool refused = false;
            try {
                TSchemeEditTransaction::Apply(scheme, {&object}, [&] { c.Edit(scheme); });
            } catch (const EQuentivaError&) {
                refused = true;
            }
            ASSERT_TRUE(refused);
            EXPECT_EQ(SchemeText(scheme), before);
            EXPECT_EQ(&c.Object(scheme), &object);  // put back in place, not replaced
        }
    }
}

TEST(SchemeEditTransaction, ACommittedEditStaysUntilItsUndoRuns) {
    TFormatSettingsScope format;
    for (const TEditCase& c : EditCases) {
        SCOPED_TRACE(c.Name);
        TQuenScheme scheme;
        LoadExample(scheme, "TestData.qvd");
        const std::string before = SchemeText(scheme);
        TSchemeEditTransaction transaction(scheme);
        transaction.Guard(c.Object(scheme));
        try {
            c.Edit(scheme);  // every change up to the refused one is made
        } catch (const EQuentivaError&) {
        }
        transaction.Commit();
        ASSERT_TRUE(transaction.Committed());
        const std::string edited = SchemeText(scheme);
        ASSERT_NE(edited, before);
        TSchemeEditUndo undo = transaction.TakeUndo();
        ASSERT_FALSE(undo.Empty());
        EXPECT_TRUE(transaction.TakeUndo().Empty());  // handed over once
        EXPECT_EQ(SchemeText(scheme), edited);        // committing alone keeps the edit
        undo.Run();
        EXPECT_EQ(SchemeText(scheme), before);
        EXPECT_TRUE(undo.Empty());
    }
}

TEST(SchemeEditTransaction, LeavingTheScopeUncommittedRollsBack) {
    TFormatSettingsScope format;
    TQuenScheme scheme;
    LoadExample(scheme, "WorkedExample.qvd");
    const std::string before = SchemeText(scheme);
    TQuenLoan& equity = *scheme.LoanManager().GetEquityLoan();
    {
        TSchemeEditTransaction transaction(scheme);
        transaction.Guard(equity);
        equity.SetInterestRate(0.5);
        scheme.LoanManager().GetDebtLoan()->SetDebtRatio(0.1);  // the partner is guarded with it
    }
    EXPECT_EQ(SchemeText(scheme), before);

    // A rolled-back edit has nothing to undo.
    TSchemeEditTransaction transaction(scheme);
    transaction.Guard(equity);
    equity.SetInterestRate(0.5);
    transaction.Rollback();
    EXPECT_FALSE(transaction.Committed());
    EXPECT_TRUE(transaction.TakeUndo().Empty());
    EXPECT_EQ(SchemeText(scheme), before);
}

TEST(SchemeEditTransaction, StructuralStepsAndPutBacksRunNewestFirst) {
    TFormatSettingsScope format;
    TQuenScheme scheme;
    LoadExample(scheme, "TestData.qvd");
    const std::string before = SchemeText(scheme);
    TQuenUnitManager& units = scheme.UnitManager();
    const int count = units.NumberOfUnits();
    std::vector<std::string> order;
    {
        TSchemeEditTransaction transaction(scheme);
        // An added unit, edited after it was added: its put-back must run before it is removed.
        TQuenUnit& added = units.AddEmptyUnit("Added");
        transaction.OnRollback([&] {
            order.push_back("remove");
            units.DeleteUnit(&added);
        });
        transaction.Guard(added);
        transaction.OnRollback([&] { order.push_back("after guard"); });
        added.SetUnitNameDev("Renamed");
        transaction.Guard(units.GetUnit(0));
        transaction.Guard(units.GetUnit(0));  // noted once: the first lines are the ones put back
        units.GetUnit(0).SetUnitNameDev("Also renamed");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"after guard", "remove"}));
    EXPECT_EQ(units.NumberOfUnits(), count);
    EXPECT_EQ(SchemeText(scheme), before);
}

TEST(SchemeEditTransaction, AFailingStepDoesNotStopTheOthers) {
    TFormatSettingsScope format;
    TQuenScheme scheme;
    LoadExample(scheme, "TestData.qvd");
    const std::string before = SchemeText(scheme);
    TQuenUnit& unit = scheme.UnitManager().GetUnit(0);
    TSchemeEditTransaction transaction(scheme);
    transaction.Guard(unit);
    transaction.OnRollback([] { throw EQuentivaError("step failed"); });
    unit.SetUnitNameDev("Changed");
    EXPECT_THROW(transaction.Rollback(), EQuentivaError);
    EXPECT_EQ(SchemeText(scheme), before);
}

}  // namespace
}  // namespace quentiva
