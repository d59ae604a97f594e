/*
 * Tests the cost group manager: filling it with sample groups and lines, finding, adding and
 * deleting groups, picking out costs by how they are allocated, listing sensitivity objects,
 * scaling currency amounts, and writing and reading its bracketed marker lines. Each test builds
 * its own manager under the fixture's format settings scope, so amounts are written and read with
 * en_GB figures. Reading always goes through SplitIntoSections of a line list and then
 * PopulateFromFile. That read drops the groups the manager held before, and the tests show that
 * even when it finds no group.
 */
#include "components/QuenCostGroupManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

// The fixture holds only the format scope, so each test sees the same number format whatever the
// process had set before.
class CostGroupManagerTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after
};

// The sample data is appended after groups already present, so the group added first stays at
// index 0 ahead of the five sample groups.
TEST_F(CostGroupManagerTest, TestDataHoldsTheSampleGroupsAndLines) {
    struct Line {
        const char* Group;
        const char* Name;
        TBasisType Basis;
        double Amount;
        TCostCashflowType Cashflow;
        TCostManualTriggerType Manual;
        TCostLinkedTriggerType Linked;
        bool Revenue;
        int SortIndex;
    };
    // Expected sample lines, in group order and then in line order within each group. Sort indexes
    // restart at 1 in every group. Rate bases carry a fraction such as 0.04, and manual bases
    // carry 0.
    const Line expected[] = {
        {"Site Costs", "Stamp Duty", btSiteCosts, 0.04, cctSite, cmtSitePurchase, cltSite, false, 1},
        {"Site Costs", "Legal Fees", btSiteCosts, 0.005, cctSite, cmtSitePurchase, cltSite, false, 2},
        {"Site Costs", "Site Agency Fees", btSiteCosts, 0.01, cctSite, cmtSitePurchase, cltSite, false, 3},
        {"Site Costs", "Site Survey", btManualGlobal, 0, cctSite, cmtSitePurchase, cltSite, false, 4},
        {"Site Costs", "Planning", btManualGlobal, 0, cctSite, cmtSitePurchase, cltSite, false, 5},
        {"Additional Build Costs", "Demolitions", btManualGlobal, 0, cctAdditionalBuild, cmtStartBuild, cltBuild,
         false, 1},
        {"Additional Build Costs", "Insurance", btManualGlobal, 0, cctAdditionalBuild, cmtStartBuild, cltBuild, false,
         2},
        {"Additional Build Costs", "Building Regulations", btManualGlobal, 0, cctAdditionalBuild, cmtStartBuild,
         cltBuild, false, 3},
        {"Fees", "Architects", btBuildCosts, 0.04, cctAdditionalBuild, cmtStartBuild, cltBuild, false, 1},
        {"Fees", "Quantity Surveyor", btBuildCosts, 0.025, cctAdditionalBuild, cmtStartBuild, cltBuild, false, 2},
        {"Fees", "Structural Engineer", btBuildCosts, 0.02, cctAdditionalBuild, cmtStartBuild, cltBuild, false, 3},
        {"Fees", "M & E", btBuildCosts, 0.015, cctAdditionalBuild, cmtStartBuild, cltBuild, false, 4},
        {"Fees", "Other Fees", btBuildCosts, 0.02, cctAdditionalBuild, cmtStartBuild, cltBuild, false, 5},
        {"Fees", "Contingency", btManualGlobal, 0, cctAdditionalBuild, cmtStartBuild, cltBuild, false, 6},
        {"Sales Costs", "Investment Sale Fees", btSaleCosts, 0.01, cctSale, cmtStartSale, cltSale, false, 1},
        {"Sales Costs", "Marketing", btManualGlobal, 0, cctSale, cmtStartSale, cltSale, false, 2},
        {"Misc Revenue", "Misc Revenue", btManualGlobal, 0, cctMisc, cmtManual, cltManual, true, 1},
    };
    TQuenCostGroupManager manager;
    manager.AddCostGroup("Existing");
    manager.CreateTestData();
    // One existing group plus five sample groups.
    ASSERT_EQ(manager.NumberOfCostGroups(), 6);
    EXPECT_EQ(manager.GetCostGroup(0)->GroupName(), "Existing");
    const std::vector<std::string> groupNames = {"Site Costs", "Additional Build Costs", "Fees", "Sales Costs",
                                                 "Misc Revenue"};
    for (std::size_t g = 0; g < groupNames.size(); ++g)
        EXPECT_EQ(manager.GetCostGroup(static_cast<int>(g) + 1)->GroupName(), groupNames[g]);

    std::vector<const TQuenCost*> lines;
    // Starts at 1 to skip the existing group. Each sample group keeps sort index 0, while its
    // lines are numbered.
    for (int g = 1; g < manager.NumberOfCostGroups(); ++g) {
        const TQuenCostGroup* group = manager.GetCostGroup(g);
        EXPECT_EQ(group->SortIndex(), 0);
        for (int i = 0; i < group->NumberOfCosts(); ++i) lines.push_back(group->GetCost(i));
    }
    // The flattened lines must match the table one for one, so a line added to or dropped from the
    // sample data fails here before the field checks.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& e = expected[i];
        const TQuenCost& line = *lines[i];
        // Tags any failure with the line's name, because the loop checks seventeen lines with the
        // same assertions.
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(line.ParentCostGroup()->GroupName(), e.Group);
        EXPECT_EQ(line.CostName(), e.Name);
        EXPECT_EQ(line.Basis(), e.Basis);
        // Exact comparison: the sample amounts are stored as given, with no arithmetic applied.
        EXPECT_EQ(line.Amount(), e.Amount);
        EXPECT_EQ(line.CashflowType(), e.Cashflow);
        EXPECT_EQ(line.ManualTriggerType(), e.Manual);
        EXPECT_EQ(line.LinkedTriggerType(), e.Linked);
        EXPECT_EQ(line.RevenueItem(), e.Revenue);
        EXPECT_EQ(line.SortIndex(), e.SortIndex);
        EXPECT_EQ(line.CostAppliedTo(), catAll);
        // Every sample line starts with a single allocation of the whole cost, 1.0, in month 1.
        ASSERT_EQ(line.NumberOfMonthPercentages(), 1);
        EXPECT_EQ(line.GetMonthPercentage(0).Month, 1);
        EXPECT_EQ(line.GetMonthPercentage(0).Percentage, 1.0);
    }
    // The sample "Stamp Duty" is a 4% rate on the site value, not a banded table.
    EXPECT_FALSE(lines[0]->IsBandedStampDuty());
}

// A name lookup ignores case but must match the whole name, so "Fee" finds nothing. When two
// groups match, the one added later is returned.
TEST_F(CostGroupManagerTest, GroupsAreFoundByNameIgnoringCaseTheLastOneWinning) {
    TQuenCostGroupManager manager;
    TQuenCostGroup* site = manager.AddCostGroup("Site Costs");
    TQuenCostGroup* fees = manager.AddCostGroup("Fees");
    EXPECT_EQ(manager.GetCostGroupByName("fees"), fees);
    EXPECT_EQ(manager.GetCostGroupByName("SITE COSTS"), site);
    EXPECT_EQ(manager.GetCostGroupByName("Fee"), nullptr);
    TQuenCostGroup* laterFees = manager.AddCostGroup("FEES");
    EXPECT_EQ(manager.GetCostGroupByName("Fees"), laterFees);
}

// Groups can be added by name or as an owned object, and the manager returns the raw pointer it
// now holds. Groups can be deleted by pointer or by index, and a bad pointer, bad index or null
// object raises EQuentivaError.
TEST_F(CostGroupManagerTest, AddDeleteAndClearGroups) {
    TQuenCostGroupManager manager;
    TQuenCostGroup* a = manager.AddCostGroup("A");
    auto pasted = std::make_unique<TQuenCostGroup>("Pasted");
    TQuenCostGroup* p = pasted.get();
    EXPECT_EQ(manager.AddCostGroup(std::move(pasted)), p);
    TQuenCostGroup* c = manager.AddCostGroup("C");
    ASSERT_EQ(manager.NumberOfCostGroups(), 3);
    EXPECT_EQ(manager.GetCostGroup(1), p);
    // Deleting shifts the later groups down one index: "Pasted" moves from 1 to 0.
    manager.DeleteCostGroup(a);
    EXPECT_EQ(manager.GetCostGroup(0), p);
    manager.DeleteCostGroup(0);
    EXPECT_EQ(manager.GetCostGroup(0), c);
    TQuenCostGroup stranger("S");
    // A group the manager does not hold is refused rather than ignored.
    EXPECT_THROW(manager.DeleteCostGroup(&stranger), EQuentivaError);
    // With one group left, index 1 is out of range, and the message quotes the index.
    EXPECT_THAT([&] { manager.DeleteCostGroup(1); },
                ::testing::ThrowsMessage<EQuentivaError>(::testing::StrEq("Cost group index 1 is out of range")));
    EXPECT_THAT([&] { (void)manager.GetCostGroup(-1); },
                ::testing::ThrowsMessage<EQuentivaError>(::testing::StrEq("Cost group index -1 is out of range")));
    // A null object is rejected and nothing is added, so the count stays at 1.
    EXPECT_THROW(manager.AddCostGroup(std::unique_ptr<TQuenCostGroup>()), EQuentivaError);
    EXPECT_EQ(manager.NumberOfCostGroups(), 1);
    manager.ClearAllCostGroups();
    EXPECT_EQ(manager.NumberOfCostGroups(), 0);
    // The display name is a fixed caption and does not depend on the groups present.
    EXPECT_EQ(manager.DisplayName(), "Costs and Misc Revenue");
}

// Five lines across two groups pick out which costs fall in each list. The manually allocated list
// takes the fixed and per-unit lines triggered manually, plus the rate line whose linked trigger
// is manual. It skips the fixed line with a manual linked trigger but a start-of-build trigger,
// and the rate line with a sale linked trigger. The manual list takes only the btManualGlobal
// lines, whatever their triggers.
TEST_F(CostGroupManagerTest, ListsManuallyAllocatedAndFixedSchemeWideCosts) {
    TQuenCostGroupManager manager;
    TQuenCostGroup* g1 = manager.AddCostGroup("One");
    TQuenCostGroup* g2 = manager.AddCostGroup("Two");
    TQuenCost* fixedManual = g1->AddCost("fixed manual", 100, btManualGlobal, cltBuild, cmtManual, cctMisc, false);
    TQuenCost* fixedLinkedManual =
        g1->AddCost("fixed, linked manual", 100, btManualGlobal, cltManual, cmtStartBuild, cctMisc, false);
    TQuenCost* rateManual = g2->AddCost("rate manual", 0.01, btBuildCosts, cltManual, cmtStartBuild, cctMisc, false);
    g2->AddCost("rate, fixed manual", 0.01, btSaleCosts, cltSale, cmtManual, cctSale, false);
    TQuenCost* perUnitManual = g2->AddCost("per unit manual", 5, btManualPerUnit, cltBuild, cmtManual, cctMisc, false);

    // The list starts with a null entry that is absent from both results, so each call replaces
    // the list's contents instead of appending.
    std::vector<TQuenCost*> list{nullptr};
    manager.GetListOfManuallyAllocatedCosts(list);
    EXPECT_EQ(list, (std::vector<TQuenCost*>{fixedManual, rateManual, perUnitManual}));
    // Reusing the same list shows the second call also clears what the first one left.
    manager.GetListOfManualCosts(list);
    EXPECT_EQ(list, (std::vector<TQuenCost*>{fixedManual, fixedLinkedManual}));
}

// Sensitivity entries are appended after what the list already holds, one per line across all
// groups in order: 1 + 17 = 18. Each caption is "Cost: " followed by the line name.
TEST_F(CostGroupManagerTest, SensitivityObjectsAndScalingGoThroughEveryGroup) {
    TQuenCostGroupManager manager;
    manager.CreateTestData();
    manager.GetCostGroup(1)->GetCost(0)->SetAmount(4000);
    TSensitivityObjectList list{{"All units", nullptr}};
    manager.GetListOfAllObjectsSensitivityEnabled(list);
    ASSERT_EQ(list.size(), 18u);
    // Entries 1 to 5 are the five site costs, so "Demolitions", first of the next group, lands at
    // 6.
    EXPECT_EQ(list[1].Caption, "Cost: Stamp Duty");
    EXPECT_EQ(list[1].Object, manager.GetCostGroup(0)->GetCost(0));
    EXPECT_EQ(list[6].Caption, "Cost: Demolitions");
    EXPECT_EQ(list[17].Caption, "Cost: Misc Revenue");
    EXPECT_EQ(list[17].Object, manager.GetCostGroup(4)->GetCost(0));

    // Scaling by 0.5 halves fixed amounts (4000 to 2000) but leaves rates alone, since the 0.04
    // stamp duty rate stays 0.04.
    manager.ScaleCurrencyFields(0.5);
    EXPECT_EQ(manager.GetCostGroup(1)->GetCost(0)->Amount(), 2000);
    EXPECT_EQ(manager.GetCostGroup(0)->GetCost(0)->Amount(), 0.04);
}

// With no groups, the output is only the manager's opening and closing markers.
TEST_F(CostGroupManagerTest, AnEmptyManagerWritesItsTwoMarkers) {
    TQuenCostGroupManager manager;
    TLines lines;
    manager.AddToFile(lines);
    EXPECT_EQ(lines, (TLines{"[*COST_GROUP_MANAGER]", "[*COST_GROUP_MANAGER_END]"}));
}

// A full round trip: the sample data with a changed amount and a two-month allocation is written,
// read into another manager and written again. The lines must match those the original writes once
// its one trigger that reads back differently is set the same way.
TEST_F(CostGroupManagerTest, TestDataRoundTripsThroughItsLines) {
    TQuenCostGroupManager manager;
    manager.CreateTestData();
    manager.GetCostGroup(2)->GetCost(5)->SetAmount(12345.67);
    manager.GetCostGroup(4)->GetCost(0)->LoadMonthPercentagesFromString("3=0.5\r\n9=0.5");
    // The manager's block sits between other sections, so the reader must find its own section and
    // ignore the scheme and loan manager lines.
    TLines lines{"[*SCHEME]", "SchemeName=x"};
    manager.AddToFile(lines);
    lines.push_back("[*LOAN_MANAGER]");
    lines.push_back("[*LOAN_MANAGER_END]");

    TQuenCostGroupManager copy;
    // This group must be gone after the read: the copy ends with exactly the five sample groups.
    copy.AddCostGroup("Replaced");
    copy.PopulateFromFile(SplitIntoSections(lines));
    TLines again;
    copy.AddToFile(again);
    // The sample marketing line (fixed, one payment at start of sale) is read as paid at the first sale.
    manager.GetCostGroup(3)->GetCost(1)->SetManualTriggerType(cmtFirstSale);
    TLines original;
    manager.AddToFile(original);
    EXPECT_EQ(again, original);
    ASSERT_EQ(copy.NumberOfCostGroups(), 5);
    EXPECT_EQ(copy.GetCostGroup(2)->GetCost(5)->Amount(), 12345.67);
    EXPECT_EQ(copy.GetCostGroup(4)->GetCost(0)->GetMonthPercentageForMonth(9)->Percentage, 0.5);
    EXPECT_EQ(copy.GetCostGroup(3)->GetCost(1)->ManualTriggerType(), cmtFirstSale);
    // Reading cmtStartSale as cmtFirstSale does not flag the line as changed on loading.
    EXPECT_FALSE(copy.GetCostGroup(3)->GetCost(1)->BasisManualTypeChangedOnLoading());
}

// Older trigger types on fixed manual lines are converted as they are read. An
// over-the-sale-period line becomes per-unit and is flagged. A start-of-sale line keeps its basis,
// moves to cmtFirstSale and is not flagged. The manager's opening marker is written in lower case
// here and is still found.
TEST_F(CostGroupManagerTest, LoadingReportsTheCostsWhoseBasisChanged) {
    const TLines lines = {
        "[*cost_group_manager]",
        "[*COST_GROUP]", "GroupName=Sales Costs",
        "[*COST]", "CostName=Marketing", "Basis=btManualGlobal", "ManualTriggerType=cmtOverSalePeriod",
        "[*COST_END]",
        "[*COST]", "CostName=Launch", "Basis=btManualGlobal", "ManualTriggerType=cmtStartSale",
        "[*COST_END]",
        "[*COST_GROUP_END]",
        "[*COST_GROUP]", "GroupName=Letting",
        "[*COST]", "CostName=Voids", "Basis=btManualGlobal", "ManualTriggerType=cmtOverPreSaleRentPeriod",
        "[*COST_END]",
        "[*COST_GROUP_END]",
        "[*COST_GROUP_MANAGER_END]",
        "[*SCHEME_END]",
    };
    TQuenCostGroupManager manager;
    manager.PopulateFromFile(SplitIntoSections(lines));
    ASSERT_EQ(manager.NumberOfCostGroups(), 2);
    const TQuenCost* marketing = manager.GetCostGroup(0)->GetCost(0);
    EXPECT_EQ(marketing->Basis(), btManualPerUnit);
    EXPECT_TRUE(marketing->BasisManualTypeChangedOnLoading());
    const TQuenCost* launch = manager.GetCostGroup(0)->GetCost(1);
    EXPECT_EQ(launch->Basis(), btManualGlobal);
    EXPECT_EQ(launch->ManualTriggerType(), cmtFirstSale);
    EXPECT_FALSE(launch->BasisManualTypeChangedOnLoading());

    // Flagged lines are appended after the existing entry, each as "group: cost", in group then
    // line order.
    std::vector<std::string> changed{"earlier"};
    manager.GetListOfAllCostsChangedOnLoading(changed);
    EXPECT_EQ(changed, (std::vector<std::string>{"earlier", "Sales Costs: Marketing", "Letting: Voids"}));
}

// Extra group end markers, between groups or after the last one, neither drop a group's lines nor
// create empty groups.
TEST_F(CostGroupManagerTest, ADoubledGroupEndMarkerKeepsTheGroupsCosts) {
    // The group names and cost names of the manager, as "group: cost, cost".
    const auto contents = [](const TQuenCostGroupManager& manager) {
        std::vector<std::string> groups;
        for (int g = 0; g < manager.NumberOfCostGroups(); ++g) {
            const TQuenCostGroup* group = manager.GetCostGroup(g);
            std::string text = group->GroupName() + ":";
            for (int c = 0; c < group->NumberOfCosts(); ++c) text += " " + group->GetCost(c)->CostName();
            groups.push_back(text);
        }
        return groups;
    };
    struct TCase {
        const char* Name;
        TLines Lines;
        std::vector<std::string> Groups;
    };
    const TCase cases[] = {
        {"each end marker once",
         {"[*SCHEME]", "[*COST_GROUP_MANAGER]", "[*COST_GROUP]", "GroupName=Fees", "[*COST]", "CostName=Architects",
          "[*COST_END]", "[*COST]", "CostName=Engineer", "[*COST_END]", "[*COST_GROUP_END]", "[*COST_GROUP]",
          "GroupName=Sales", "[*COST]", "CostName=Agents", "[*COST_END]", "[*COST_GROUP_END]",
          "[*COST_GROUP_MANAGER_END]", "[*SCHEME_END]"},
         {"Fees: Architects Engineer", "Sales: Agents"}},
        {"doubled end of the first group",
         {"[*SCHEME]", "[*COST_GROUP_MANAGER]", "[*COST_GROUP]", "GroupName=Fees", "[*COST]", "CostName=Architects",
          "[*COST_END]", "[*COST]", "CostName=Engineer", "[*COST_END]", "[*COST_GROUP_END]", "[*COST_GROUP_END]",
          "[*COST_GROUP]", "GroupName=Sales", "[*COST]", "CostName=Agents", "[*COST_END]", "[*COST_GROUP_END]",
          "[*COST_GROUP_MANAGER_END]", "[*SCHEME_END]"},
         {"Fees: Architects Engineer", "Sales: Agents"}},
        {"end marker three times after the last group",
         {"[*SCHEME]", "[*COST_GROUP_MANAGER]", "[*COST_GROUP]", "GroupName=Fees", "[*COST]", "CostName=Architects",
          "[*COST_END]", "[*COST_GROUP_END]", "[*COST_GROUP_END]", "[*COST_GROUP_END]", "[*COST_GROUP_MANAGER_END]",
          "[*SCHEME_END]"},
         {"Fees: Architects"}},
    };
    // A fresh manager per case, so groups from one case cannot leak into the next.
    for (const auto& c : cases) {
        TQuenCostGroupManager manager;
        manager.PopulateFromFile(SplitIntoSections(c.Lines));
        EXPECT_EQ(contents(manager), c.Groups) << c.Name;
    }
}

// One manager goes through four reads in turn. A missing manager section throws. A block without
// its end marker yields no groups and still drops the group held before. A stray group end marker
// before any group is skipped. An allocation month that is not a number throws.
TEST_F(CostGroupManagerTest, LoadingFailuresAndMissingMarkers) {
    TQuenCostGroupManager manager;
    manager.AddCostGroup("Kept until the read");
    // No manager section at all: an error.
    EXPECT_THROW(manager.PopulateFromFile(SplitIntoSections({"[*SCHEME]", "[*UNIT_MANAGER]"})), EQuentivaError);

    // Without the end marker no group is read.
    const TLines noEnd = {"[*SCHEME]", "[*COST_GROUP_MANAGER]", "[*COST_GROUP]", "GroupName=Fees",
                          "[*COST_GROUP_END]"};
    // The earlier group "Kept until the read" is gone too, so the read clears before it checks for
    // the end marker.
    manager.PopulateFromFile(SplitIntoSections(noEnd));
    EXPECT_EQ(manager.NumberOfCostGroups(), 0);

    // An end marker with no group before it reads nothing.
    const TLines strayEnd = {"[*SCHEME]", "[*COST_GROUP_MANAGER]", "[*COST_GROUP_END]", "[*COST_GROUP]",
                             "GroupName=Fees", "[*COST_GROUP_END]", "[*COST_GROUP_MANAGER_END]",
                             "[*SCHEME_END]"};
    manager.PopulateFromFile(SplitIntoSections(strayEnd));
    // The stray end marker does not produce an empty group, so only "Fees" is read.
    ASSERT_EQ(manager.NumberOfCostGroups(), 1);
    EXPECT_EQ(manager.GetCostGroup(0)->GroupName(), "Fees");

    // A month allocation line that is not a number ends the read with an error.
    const TLines badMonth = {"[*SCHEME]",
                             "[*COST_GROUP_MANAGER]",
                             "[*COST_GROUP]",
                             "GroupName=Fees",
                             "[*COST]",
                             "CostName=Architects",
                             "[*MONTH_PERCENTAGE]",
                             "1=0,5",
                             "2=zero point five",
                             "[*MONTH_PERCENTAGE_END]",
                             "[*COST_END]",
                             "[*COST_GROUP_END]",
                             "[*COST_GROUP_MANAGER_END]",
                             "[*SCHEME_END]"};
    // The read fails on the allocation block, inside a line inside a group, and the error travels
    // out of PopulateFromFile.
    EXPECT_THROW(manager.PopulateFromFile(SplitIntoSections(badMonth)), EQuentivaError);
}

}  // namespace
}  // namespace quentiva
