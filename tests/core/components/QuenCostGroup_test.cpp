/*
 * Tests a single cost group: adding lines with the short and full AddCost forms, sort index
 * numbering across additions and deletions, finding by index or sort index, listing sensitivity
 * objects and lines flagged on loading, scaling currency amounts, and writing and reading the
 * group's marker block. Each test builds its own group under the fixture's en_GB format scope.
 * Reading uses SplitIntoSections of written lines and PopulateFromFile, which replaces the lines
 * the group held.
 */
#include "components/QuenCostGroup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

// The fixture pins the number format so amounts such as 0.005 are written and read the same way in
// every test.
class CostGroupTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after
};

// Collects the sort index of each line in position order, to show numbering after adds and
// deletes.
std::vector<int> SortIndexes(const TQuenCostGroup& group) {
    std::vector<int> result;
    for (int i = 0; i < group.NumberOfCosts(); ++i) result.push_back(group.GetCost(i)->SortIndex());
    return result;
}

// Each added line gets its name and amount, the next sort index (1, 2, 3), and this group as its
// parent. The line is returned so the caller can keep setting it up.
TEST_F(CostGroupTest, AddCostNamesNumbersAndParentsTheLine) {
    TQuenCostGroup group("Fees");
    TQuenCost* a = group.AddCost("Architects", 0.04, btBuildCosts, true);
    TQuenCost* b = group.AddCost("Survey", 1500, btManualGlobal, false);
    TQuenCost* c = group.AddCost("Duty", 0.03, btStampDutyUKResi, true);
    ASSERT_EQ(group.NumberOfCosts(), 3);
    EXPECT_EQ(group.GetCost(0), a);
    EXPECT_EQ(group.GetCost(2), c);
    EXPECT_EQ(a->CostName(), "Architects");
    EXPECT_EQ(a->Amount(), 0.04);
    EXPECT_EQ(b->Amount(), 1500);
    EXPECT_EQ(b->Basis(), btManualGlobal);
    // The stamp-duty basis goes through the setter after the amount and clears it.
    EXPECT_EQ(c->Amount(), 0);
    EXPECT_EQ(c->Basis(), btStampDutyUKResi);
    EXPECT_EQ(SortIndexes(group), (std::vector<int>{1, 2, 3}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(group.GetCost(i)->ParentCostGroup(), &group);
    EXPECT_EQ(group.DisplayName(), "Fees");
}

// The full form takes linked and manual triggers, a cashflow heading and the revenue flag, and
// stores the amount as given, negative included. Cost-applied-to defaults to catAll.
TEST_F(CostGroupTest, TheFullAddCostSetsTriggersHeadingAndRevenueAsGiven) {
    TQuenCostGroup group;
    TQuenCost* line = group.AddCost("Misc Revenue", -2500, btManualGlobal, cltManual, cmtManual, cctMisc, true);
    EXPECT_EQ(line->Amount(), -2500);
    EXPECT_EQ(line->LinkedTriggerType(), cltManual);
    EXPECT_EQ(line->ManualTriggerType(), cmtManual);
    EXPECT_EQ(line->CashflowType(), cctMisc);
    EXPECT_TRUE(line->RevenueItem());
    EXPECT_EQ(line->SortIndex(), 1);
    EXPECT_EQ(line->CostAppliedTo(), catAll);
    TQuenCost* revenue = group.AddCost("Ground rent", 300, btSaleCosts, cltSale, cmtStartSale, cctSale, true);
    // No negation here: the editor negates revenue lines, the group stores what it is given.
    EXPECT_EQ(revenue->Amount(), 300);
    EXPECT_EQ(revenue->SortIndex(), 2);
}

// Cases pair existing sort indexes with the expected next one. {5, -3} gives 6 and {2, 9, 4} gives
// 10. Negative or zero maxima such as {-3, -8} and {0} give 1, as an empty group does, so the
// result is not below 1.
TEST_F(CostGroupTest, NextSortIndexIsOneAboveTheLargest) {
    struct Case {
        std::vector<int> Indexes;
        int Expected;
    };
    const Case cases[] = {
        {{}, 1}, {{5, -3}, 6}, {{-3, -8}, 1}, {{0}, 1}, {{2, 9, 4}, 10}, {{100000}, 100000},
    };
    for (const auto& c : cases) {
        TQuenCostGroup group;
        // Each line first takes an automatic index, which is then overwritten by the case's value.
        for (int index : c.Indexes) group.AddCost("x", 0, btBuildCosts, false)->SetSortIndex(index);
        EXPECT_EQ(group.GetNextSortIndex(), c.Expected) << ::testing::PrintToString(c.Indexes);
    }
}

// Deleting does not renumber the lines that remain, and the next index is one above the largest
// left: after deleting "b" from 1, 2, 3, the next is 4, not 2.
TEST_F(CostGroupTest, DeletingALineDoesNotReuseItsIndex) {
    TQuenCostGroup group;
    group.AddCost("a", 0, btBuildCosts, false);
    group.AddCost("b", 0, btBuildCosts, false);
    group.AddCost("c", 0, btBuildCosts, false);
    group.DeleteCost(1);
    EXPECT_EQ(SortIndexes(group), (std::vector<int>{1, 3}));
    EXPECT_EQ(group.AddCost("d", 0, btBuildCosts, false)->SortIndex(), 4);

    TQuenCost* first = group.GetCost(0);
    // Deletion by pointer removes that line only, leaving 3 and 4.
    group.DeleteCost(first);
    EXPECT_EQ(SortIndexes(group), (std::vector<int>{3, 4}));
    TQuenCostGroup other;
    TQuenCost* stranger = other.AddCost("s", 0, btBuildCosts, false);
    // A line held by another group is refused with an error.
    EXPECT_THROW(group.DeleteCost(stranger), EQuentivaError);
    EXPECT_THAT([&] { group.DeleteCost(2); },
                ::testing::ThrowsMessage<EQuentivaError>(::testing::StrEq("Cost index 2 is out of range")));
    EXPECT_THAT([&] { group.DeleteCost(-1); },
                ::testing::ThrowsMessage<EQuentivaError>(::testing::StrEq("Cost index -1 is out of range")));
    // Reading a line past the end raises the same kind of error as deleting one.
    EXPECT_THAT([&] { (void)group.GetCost(2); },
                ::testing::ThrowsMessage<EQuentivaError>(::testing::StrEq("Cost index 2 is out of range")));
    EXPECT_EQ(group.NumberOfCosts(), 2);
    group.ClearAllCosts();
    EXPECT_EQ(group.NumberOfCosts(), 0);
    // Once the group is empty, numbering starts again at 1.
    EXPECT_EQ(group.GetNextSortIndex(), 1);
}

// Sort indexes need not be unique. The lookup returns the first line in position order with that
// index ("b", not "c", for 2), and nullptr when none has it.
TEST_F(CostGroupTest, FindsTheFirstLineWithASortIndex) {
    TQuenCostGroup group;
    TQuenCost* a = group.AddCost("a", 0, btBuildCosts, false);
    TQuenCost* b = group.AddCost("b", 0, btBuildCosts, false);
    TQuenCost* c = group.AddCost("c", 0, btBuildCosts, false);
    c->SetSortIndex(2);
    EXPECT_EQ(group.GetCostFromSortIndex(1), a);
    EXPECT_EQ(group.GetCostFromSortIndex(2), b);
    EXPECT_EQ(group.GetCostFromSortIndex(3), nullptr);
}

// Both lists are appended to what the caller passes in. Every line gives a "Cost: name"
// sensitivity entry. Only lines flagged as changed on loading give a "group: name" entry.
TEST_F(CostGroupTest, ListsSensitivityObjectsAndCostsChangedOnLoading) {
    TQuenCostGroup group("Sales Costs");
    TQuenCost* fees = group.AddCost("Agents", 0.02, btSaleCosts, true);
    TQuenCost* marketing = group.AddCost("Marketing", 5000, btManualPerUnit, false);
    TQuenCost* legal = group.AddCost("Legal", 900, btManualPerUnit, false);
    marketing->SetBasisManualTypeChangedOnLoading(true);
    legal->SetBasisManualTypeChangedOnLoading(true);

    TSensitivityObjectList objects{{"All units", nullptr}};
    group.GetListOfAllObjectsSensitivityEnabled(objects);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0].Caption, "All units");
    EXPECT_EQ(objects[1].Caption, "Cost: Agents");
    EXPECT_EQ(objects[1].Object, fees);
    EXPECT_EQ(objects[2].Caption, "Cost: Marketing");
    EXPECT_EQ(objects[2].Object, marketing);
    EXPECT_EQ(objects[3].Caption, "Cost: Legal");
    EXPECT_EQ(objects[3].Object, legal);

    std::vector<std::string> changed{"Fees: Contingency"};
    group.GetListOfAllCostsChangedOnLoading(changed);
    EXPECT_EQ(changed, (std::vector<std::string>{"Fees: Contingency", "Sales Costs: Marketing", "Sales Costs: Legal"}));
}

// Scaling multiplies fixed and per-unit amounts by the factor (1000 to 2000, 250 to 500) and
// leaves the rate 0.04 unchanged.
TEST_F(CostGroupTest, CurrencyScalingReachesEveryFixedAmount) {
    TQuenCostGroup group;
    group.AddCost("rate", 0.04, btBuildCosts, true);
    group.AddCost("fixed", 1000, btManualGlobal, false);
    group.AddCost("per unit", 250, btManualPerUnit, false);
    group.ScaleCurrencyFields(2);
    EXPECT_EQ(group.GetCost(0)->Amount(), 0.04);
    EXPECT_EQ(group.GetCost(1)->Amount(), 2000);
    EXPECT_EQ(group.GetCost(2)->Amount(), 500);
}

// The block opens with the group marker, its name and its sort index, then one block per line
// starting with [*COST] and its Amount. After the line's properties come its allocation block, the
// line's end marker and the group's end marker: 22 lines for one line.
TEST_F(CostGroupTest, WritesItsPropertiesThenEachLineBlock) {
    TQuenCostGroup group("Site Costs");
    group.SetSortIndex(3);
    group.AddCost("Legal", 0.005, btSiteCosts, cltSite, cmtSitePurchase, cctSite, false);
    TLines lines;
    group.AddToFile(lines);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "[*COST_GROUP]");
    EXPECT_EQ(lines[1], "GroupName=Site Costs");
    EXPECT_EQ(lines[2], "SortIndex=3");
    EXPECT_EQ(lines[3], "[*COST]");
    EXPECT_EQ(lines[4], "Amount=0.005");
    // 13 property lines, the allocation block, the line's end and the group's end.
    ASSERT_EQ(lines.size(), 3u + 1 + 13 + 3 + 1 + 1);
    EXPECT_EQ(lines[17], "[*MONTH_PERCENTAGE]");
    // The default allocation is written as month 1 taking the whole cost, 1.
    EXPECT_EQ(lines[18], "1=1");
    EXPECT_EQ(lines[19], "[*MONTH_PERCENTAGE_END]");
    EXPECT_EQ(lines[20], "[*COST_END]");
    EXPECT_EQ(lines[21], "[*COST_GROUP_END]");
}

// Writes a group whose name holds marker-like text and a newline, with a negative sort index. Its
// three lines cover a two-month allocation, an emptied allocation, a negative revenue amount, a
// changed sort index and the cashflow-type-not-set flag. Reading the lines back must restore every
// field and allocation entry.
TEST_F(CostGroupTest, PropertyLinesRoundTrip) {
    TQuenCostGroup group("Fees [*odd]\nname");
    group.SetSortIndex(-4);
    TQuenCost* a = group.AddCost("Architects", 0.04, btBuildCosts, cltManual, cmtStartBuild, cctAdditionalBuild, false);
    a->ClearMonthPercentages();
    a->AddMonthPercentage(2, 0.4);
    a->AddMonthPercentage(6, 0.6);
    a->SetCostAppliedTo(catCapitalisedOnly);
    TQuenCost* b = group.AddCost("Misc", -750.25, btManualGlobal, cltManual, cmtManual, cctMisc, true);
    b->ClearMonthPercentages();
    b->SetSortIndex(12);
    TQuenCost* c = group.AddCost("Duty", 0, btStampDutyUKCom, cltSite, cmtSitePurchase, cctSite, false);
    c->SetCashflowTypeNotSet(true);

    TLines lines;
    group.AddToFile(lines);
    TQuenCostGroup copy;
    copy.PopulateFromFile(SplitIntoSections(lines));
    EXPECT_EQ(copy.GroupName(), group.GroupName());
    EXPECT_EQ(copy.SortIndex(), -4);
    ASSERT_EQ(copy.NumberOfCosts(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TQuenCost& x = *group.GetCost(i);
        const TQuenCost& y = *copy.GetCost(i);
        EXPECT_EQ(y.Amount(), x.Amount());
        EXPECT_EQ(y.BasisFormula(), x.BasisFormula());
        EXPECT_EQ(y.Basis(), x.Basis());
        EXPECT_EQ(y.CashflowType(), x.CashflowType());
        EXPECT_EQ(y.LinkedTriggerType(), x.LinkedTriggerType());
        EXPECT_EQ(y.ManualTriggerType(), x.ManualTriggerType());
        EXPECT_EQ(y.CostName(), x.CostName());
        EXPECT_EQ(y.SortIndex(), x.SortIndex());
        EXPECT_EQ(y.Month(), x.Month());
        EXPECT_EQ(y.RevenueItem(), x.RevenueItem());
        EXPECT_EQ(y.CashflowTypeNotSet(), x.CashflowTypeNotSet());
        EXPECT_EQ(y.BasisManualTypeChangedOnLoading(), x.BasisManualTypeChangedOnLoading());
        EXPECT_EQ(y.CostAppliedTo(), x.CostAppliedTo());
        // Each line read back points to the group that read it, not to the one that wrote it.
        EXPECT_EQ(y.ParentCostGroup(), &copy);
        ASSERT_EQ(y.NumberOfMonthPercentages(), x.NumberOfMonthPercentages());
        for (int k = 0; k < x.NumberOfMonthPercentages(); ++k) {
            EXPECT_EQ(y.GetMonthPercentage(k).Month, x.GetMonthPercentage(k).Month);
            EXPECT_EQ(y.GetMonthPercentage(k).Percentage, x.GetMonthPercentage(k).Percentage);
        }
    }
}

// Reading the same sections twice leaves one line, not two, so each read replaces the lines rather
// than appending.
TEST_F(CostGroupTest, ReadingAgainReplacesTheLines) {
    TQuenCostGroup group("G");
    group.AddCost("one", 1, btManualGlobal, false);
    TLines lines;
    group.AddToFile(lines);
    const TSectionList sections = SplitIntoSections(lines);
    TQuenCostGroup copy;
    copy.PopulateFromFile(sections);
    copy.PopulateFromFile(sections);
    EXPECT_EQ(copy.NumberOfCosts(), 1);
}

// The allocation month "two" is not a number, so the read throws.
TEST_F(CostGroupTest, ABadMonthAllocationLineEndsTheRead) {
    const TLines lines = {"[*COST_GROUP]", "GroupName=Fees", "[*COST]", "CostName=A", "[*MONTH_PERCENTAGE]",
                          "1=0.5", "two=0.5", "[*MONTH_PERCENTAGE_END]", "[*COST_END]", "[*COST_GROUP_END]"};
    TQuenCostGroup group;
    EXPECT_THROW(group.PopulateFromFile(SplitIntoSections(lines)), EQuentivaError);
    // The group name read before the failing line stays set after the throw.
    EXPECT_EQ(group.GroupName(), "Fees");
}

}  // namespace
}  // namespace quentiva
