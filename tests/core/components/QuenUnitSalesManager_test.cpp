/*
 * Checks the manager that owns a list of unit sale lines. It covers adding, fetching, deleting and
 * clearing lines by index; pushing the manager's capitalised mark, valuation basis and view onto
 * its lines; summing their totals; and scaling money. It also covers listing the lines for
 * sensitivity, and saving and loading the manager with its lines as nested sections. Lines are
 * reached by reference through GetUnitSale, and address comparisons show that the manager hands
 * back the very objects it holds.
 */
#include "components/QuenUnitSalesManager.h"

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

class UnitSalesManagerTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after
};

// The mark and the basis are set before the line exists and still reach it; the view, set the same
// way, does not.
TEST_F(UnitSalesManagerTest, AddedLineTakesManagersMarksButNotItsView) {
    TQuenUnitSalesManager manager;
    manager.SetParentUnitCapitalised(true);
    manager.SetValuationBasis(dtMonthlyInAdvance);
    manager.SetAdvancedView(true);
    // The description Sale is given by AddUnitSale, and the argument becomes the line's area.
    TQuenUnitSale& sale = manager.AddUnitSale(750);
    EXPECT_EQ(sale.Description(), "Sale");
    EXPECT_DOUBLE_EQ(sale.SquareArea(), 750);
    EXPECT_TRUE(sale.ParentUnitCapitalised());
    EXPECT_EQ(sale.ValuationBasis(), dtMonthlyInAdvance);
    // The view reaches a new line only when it is pushed again.
    EXPECT_FALSE(sale.AdvancedView());
    manager.SetAdvancedView(true);
    EXPECT_TRUE(sale.AdvancedView());
    EXPECT_EQ(manager.NumberOfSales(), 1);
    // Same address, so changes made through the returned reference land on the line the manager
    // holds.
    EXPECT_EQ(&manager.GetUnitSale(0), &sale);
}

// Both flags are also switched back to false, so each setter is checked in both directions on
// every line.
TEST_F(UnitSalesManagerTest, SettersMirrorOntoEveryLine) {
    TQuenUnitSalesManager manager;
    manager.AddUnitSale(1);
    manager.AddUnitSale(2);
    manager.SetParentUnitCapitalised(true);
    manager.SetAdvancedView(true);
    manager.SetValuationBasis(dtQuarterlyInAdvance);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(manager.GetUnitSale(i).ParentUnitCapitalised());
        EXPECT_TRUE(manager.GetUnitSale(i).AdvancedView());
        EXPECT_EQ(manager.GetUnitSale(i).ValuationBasis(), dtQuarterlyInAdvance);
    }
    manager.SetParentUnitCapitalised(false);
    manager.SetAdvancedView(false);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(manager.GetUnitSale(i).ParentUnitCapitalised());
        EXPECT_FALSE(manager.GetUnitSale(i).AdvancedView());
    }
}

// With no lines the total is 0. Traced: 1,000 x 20 + 500 x 12 = 26,000; on the monthly basis 12 x
// 26,000 = 312,000.
TEST_F(UnitSalesManagerTest, TotalERVSumsLinesOnTheManagersBasis) {
    TQuenUnitSalesManager manager;
    EXPECT_EQ(manager.TotalERV(), 0);
    manager.SetParentUnitCapitalised(true);
    manager.AddUnitSale(1000).SetRate(20);  // 20,000
    manager.AddUnitSale(500).SetRate(12);   // 6,000
    EXPECT_DOUBLE_EQ(manager.TotalERV(), 26000);
    manager.SetValuationBasis(dtMonthlyInAdvance);
    EXPECT_DOUBLE_EQ(manager.TotalERV(), 12 * 26000.0);
    // A line whose basis was changed on its own is brought back into line.
    manager.GetUnitSale(1).SetValuationBasis(dtAnnuallyInArrears);
    EXPECT_DOUBLE_EQ(manager.TotalERV(), 12 * 26000.0);
    EXPECT_EQ(manager.GetUnitSale(1).ValuationBasis(), dtMonthlyInAdvance);
}

TEST_F(UnitSalesManagerTest, DeleteClearAndBadIndexes) {
    TQuenUnitSalesManager manager;
    for (double area : {1.0, 2.0, 3.0}) manager.AddUnitSale(area);
    // Deleting the middle line shifts the later one down, so index 1 now holds area 3.
    manager.DeleteUnitSale(1);
    ASSERT_EQ(manager.NumberOfSales(), 2);
    EXPECT_DOUBLE_EQ(manager.GetUnitSale(0).SquareArea(), 1);
    EXPECT_DOUBLE_EQ(manager.GetUnitSale(1).SquareArea(), 3);
    // Bad indexes both below and above the list are refused by fetch and delete alike, with the
    // same text, and the count stays 2.
    for (int bad : {-1, 2, 50}) {
        EXPECT_THAT([&] { (void)manager.GetUnitSale(bad); },
                    ::testing::ThrowsMessage<EQuentivaError>(
                        ::testing::StrEq("Unit sale index " + std::to_string(bad) + " is out of range")));
        EXPECT_THAT([&] { manager.DeleteUnitSale(bad); },
                    ::testing::ThrowsMessage<EQuentivaError>(
                        ::testing::StrEq("Unit sale index " + std::to_string(bad) + " is out of range")));
    }
    EXPECT_EQ(manager.NumberOfSales(), 2);
    // Clearing leaves an empty list without error.
    manager.ClearAllUnitSales();
    EXPECT_EQ(manager.NumberOfSales(), 0);
}

TEST_F(UnitSalesManagerTest, ScalingAppliesToEveryLine) {
    TQuenUnitSalesManager manager;
    manager.AddUnitSale(1).SetRate(10);
    TQuenUnitSale& perUnit = manager.AddUnitSale(1);
    perUnit.SetRate(10);
    perUnit.SetValuePerUnit(100);
    perUnit.SetAdvancedView(true);
    // Gross value, net value and pre-sales rent are the three manager figures set, so all three
    // can be checked after scaling.
    manager.SetGrossValue(1000);
    manager.SetNetValue(900);
    manager.SetPreSalesRent(50);
    manager.ScaleCurrencyFields(3);
    EXPECT_DOUBLE_EQ(manager.GetUnitSale(0).Rate(), 30);
    EXPECT_DOUBLE_EQ(perUnit.Rate(), 30);
    EXPECT_DOUBLE_EQ(perUnit.ValuePerUnit(), 300);
    // The manager's stored values are money too.
    EXPECT_DOUBLE_EQ(manager.GrossValue(), 3000);
    EXPECT_DOUBLE_EQ(manager.NetValue(), 2700);
    EXPECT_DOUBLE_EQ(manager.PreSalesRent(), 150);
    // A second factor below 1 scales from the new figures: 30 x 0.5 = 15 and 300 x 0.5 = 150.
    manager.ScaleCurrencyFields(0.5);
    EXPECT_DOUBLE_EQ(manager.GetUnitSale(0).Rate(), 15);
    EXPECT_DOUBLE_EQ(perUnit.Rate(), 15);
    EXPECT_DOUBLE_EQ(perUnit.ValuePerUnit(), 150);
}

TEST_F(UnitSalesManagerTest, SensitivityEntriesOfTheLines) {
    TQuenUnitSalesManager manager;
    manager.AddUnitSale(1).SetDescription("Ground");
    manager.AddUnitSale(1).SetDescription("Upper");
    // The caller's list already holds one entry. It must stay first, with the lines appended after
    // it.
    TSensitivityObjectList list = {{"existing", nullptr}};
    manager.GetListOfAllObjectsSensitivityEnabled(list, "Office");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Caption, "existing");
    // The caption is six spaces, the prefix passed in, a colon, then the line's own caption.
    EXPECT_EQ(list[1].Caption, "      Office: Unit Sale: Ground");
    // Each entry points at the line the manager holds, so a sensitivity run acts on that line.
    EXPECT_EQ(list[1].Object, &manager.GetUnitSale(0));
    EXPECT_EQ(list[2].Caption, "      Office: Unit Sale: Upper");
    EXPECT_EQ(list[2].Object, &manager.GetUnitSale(1));
    EXPECT_EQ(manager.DisplayName(), "Unit Sales Manager");
}

TEST_F(UnitSalesManagerTest, PropertyTableOrder) {
    const std::vector<std::string> expected = {"GrossValue", "NetValue", "PreSalesRent",
                                               "PurchasersCost", "RentFreeMonths", "Yield",
                                               "YPMethod", "ParentUnitCapitalised", "AdvancedView"};
    std::vector<std::string> names;
    for (const auto& p : TQuenUnitSalesManager::PublishedProperties()) names.emplace_back(p.Name);
    EXPECT_EQ(names, expected);
}

// Every manager property gets a value other than its default, and two lines are added.
TEST_F(UnitSalesManagerTest, RoundTripOfPropertiesAndLines) {
    TQuenUnitSalesManager manager;
    manager.SetGrossValue(1500000.5);
    manager.SetNetValue(1417769.85);
    manager.SetPreSalesRent(2500);
    manager.SetPurchasersCost(0.068);
    manager.SetRentFreeMonths(9);
    manager.SetYield(0.0625);
    manager.SetYPMethod("Dual rate");
    manager.SetParentUnitCapitalised(true);
    manager.SetAdvancedView(true);
    manager.AddUnitSale(800).SetRate(22.5);
    manager.AddUnitSale(200).SetDescription("Kiosk");

    TLines lines;
    manager.AddToFile(lines);
    // 33 lines: the manager's header, its nine properties, two lines of 11 each, then its end
    // marker.
    ASSERT_EQ(lines.size(), 1u + 9u + 2 * 11u + 1u);
    EXPECT_EQ(lines.front(), "[*UNITSALES_MANAGER]");
    EXPECT_EQ(lines[7], "YPMethod=Dual rate");
    // Index 10 follows the header and the nine properties, so each line's own section starts right
    // after the manager's figures.
    EXPECT_EQ(lines[10], "[*UNITSALE]");
    EXPECT_EQ(lines.back(), "[*UNITSALES_MANAGER_END]");

    TQuenUnitSalesManager fresh;
    const TQuenUnitSalesManager defaults;
    // A line present before loading must not survive; the count checked below is only the two from
    // the file.
    fresh.AddUnitSale(5);  // replaced by the file's lines
    fresh.PopulateFromFile(SplitIntoSections(lines));
    for (const auto& p : TQuenUnitSalesManager::PublishedProperties()) {
        EXPECT_NE(p.Get(manager), p.Get(defaults)) << p.Name << " was not given a distinct value";
        EXPECT_EQ(p.Get(fresh), p.Get(manager)) << p.Name;
    }
    ASSERT_EQ(fresh.NumberOfSales(), 2);
    for (int i = 0; i < 2; ++i)
        for (const auto& p : TQuenUnitSale::PublishedProperties())
            EXPECT_EQ(p.Get(fresh.GetUnitSale(i)), p.Get(manager.GetUnitSale(i))) << i << " " << p.Name;
}

// The manager's header is found in any case, and a line section before it is skipped. Each line
// section upper-cased exactly as written, up to its end marker, becomes a line. The lower-case
// marker is passed over, and loaded lines take the manager's capitalised mark.
TEST_F(UnitSalesManagerTest, LoaderReadsLinesAfterItsOwnSection) {
    const TSectionList sections = {
        {"[*UNIT]", {"UnitNameDev=ignored"}},
        {"[*UNITSALE]", {"Description=before"}},  // before the manager: not a line of it
        {"[*unitsales_manager]", {"YPMethod=found by name, any case", "ParentUnitCapitalised=True"}},
        {"[*UNITSALE]", {"Description=First", "Rate=12"}},
        {"[*UNITSALE_END]", {}},
        {"[*unitsale]", {"Description=Lower case marker is no line"}},
        {"[*UNITSALE]", {"SquareArea=40"}},
        {"[*UNITSALE_END]", {}},
    };
    TQuenUnitSalesManager manager;
    manager.PopulateFromFile(sections);
    EXPECT_EQ(manager.YPMethod(), "found by name, any case");
    ASSERT_EQ(manager.NumberOfSales(), 2);
    EXPECT_EQ(manager.GetUnitSale(0).Description(), "First");
    EXPECT_DOUBLE_EQ(manager.GetUnitSale(0).Rate(), 12);
    EXPECT_TRUE(manager.GetUnitSale(0).ParentUnitCapitalised());
    // A line that names no description keeps the one AddUnitSale gave it.
    EXPECT_EQ(manager.GetUnitSale(1).Description(), "Sale");
    EXPECT_DOUBLE_EQ(manager.GetUnitSale(1).SquareArea(), 40);
}

// The manager's header is missing, so loading throws and the text names that header.
TEST_F(UnitSalesManagerTest, LoaderWithoutItsSectionIsAnError) {
    const TSectionList sections = {{"[*UNIT]", {}}, {"[*UNITSALE]", {"Description=x"}}, {"[*UNIT_END]", {}}};
    TQuenUnitSalesManager manager;
    manager.AddUnitSale(1);
    try {
        manager.PopulateFromFile(sections);
        ADD_FAILURE() << "no error";
    } catch (const EQuentivaError& e) {
        EXPECT_NE(std::string(e.what()).find("[*UNITSALES_MANAGER]"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace quentiva
