// Whole scheme files: saving, loading, the example files, the compatibility rules
// and the load failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"
#include "support/TempFolder.h"
#include "foundation/DateTimeUtils.h"
#include "storage/PublishedProperties.h"
#include "scheme/QuenScheme.h"
#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::ExpectSameScheme;
using testing::ReadWholeFile;
using testing::TFormatSettingsScope;
using testing::TTempFolder;
using testing::WriteWholeFile;

// The currency text the example files are written and compared with; a saved file holds it as the
// single byte A3, as the empty-scheme save test shows.
const std::string Pound = "\xC2\xA3";
// A fixed start shared by both example builders and the loading tests, so the saved StartDate line
// is the same on every run rather than taken from the clock.
const TDateTime ExampleStart = 45292;  // 1 January 2024

// ---- The schemes behind the example files ----

// The three sample-data operations on a new scheme.
void MakeTestDataScheme(TQuenScheme& scheme) {
    // The start date is set first so the saved file does not depend on when it was written; a
    // scheme loaded without one takes the current time, as the template test shows.
    scheme.SetStartDate(ExampleStart);
    scheme.UnitManager().CreateTestData();
    scheme.CostGroupManager().CreateTestData();
    scheme.LoanManager().CreateTestData();
    // Calculates once all three managers hold their data, so the result lines of the saved file
    // (profit, site value) hold calculated figures.
    scheme.UpdateCalculation();
}

// One unit built in months 1 and 2 for 1000 without an S-curve and sold in month 3
// for a net 1100; no costs; the site at 0 in month 1; a debt loan at 70% and the
// equity, both without interest.
void MakeWorkedExampleScheme(TQuenScheme& scheme) {
    scheme.SetStartDate(ExampleStart);
    scheme.SetSchemeName("Funding worked example");
    scheme.SetSiteValue(0);
    scheme.SetDeferInMonths(0);
    TQuenUnit& unit = scheme.UnitManager().AddEmptyUnit("Unit 1");
    // Sales must not follow the build end here: the build start and duration set next would
    // otherwise move the sale start away from month 3.
    unit.SetSalesStartTracksBuildEnd(false);
    unit.SetBuildMonthStart(1);
    unit.SetBuildDurationMonths(2);
    unit.SetSCurveBuildCosts(false);
    // With sales in month 3 for one month, SaleMonthEnd is 3 + 1 - 1 = 3, as the worked-example
    // test checks.
    unit.SetSalesStartMonth(3);
    unit.SetSalesDurationMonth(1);
    unit.SetCapitalisedValuation(false);
    // No purchaser's costs, so the net value is the plain 100 x 11 = 1100.
    unit.SetPurchasersCostsForValuation(0);
    // The ratio is switched off so the net area set below is taken as given rather than derived
    // from the gross area.
    unit.SetUseGrossToNetRatio(false);
    unit.SetGrossArea(100);
    unit.SetNetArea(100);
    // Build total 100 sq ft x 10 = 1000, spread evenly over months 1 and 2 since the S-curve is
    // off.
    unit.SetBuildRate(10);
    // The new unit already holds one sale line, which takes the sale rate of 11 per sq ft.
    unit.UnitSalesManager().GetUnitSale(0).SetRate(11);
    TQuenLoan* debt = scheme.LoanManager().AddLoan("Bank", 0);
    debt->SetLoanType(ltDrawDown);
    debt->SetDebtRatio(0.7);
    debt->SetRepayOverDevelopmentPeriod(true);
    // Priority 0 puts the bank ahead of the equity at priority 1; the worked-example test checks
    // that the equity's index is the greater.
    debt->SetPriorityIndex(0);
    TQuenLoan* equity = scheme.LoanManager().AddLoan("Equity", 0);
    equity->SetEquityLoan(true);
    // 0.3 is the rest of the funding beside the debt's 0.7.
    equity->SetDebtRatio(0.3);
    equity->SetRepayOverDevelopmentPeriod(true);
    equity->SetPriorityIndex(1);
    // From the site value: the site at 0 is an input and the profit of 100 is the result.
    scheme.SetResidualType(rtFromSiteValue);
}

// Writes the example files from the schemes above. Run on purpose only:
//   test_document --gtest_also_run_disabled_tests --gtest_filter='*WriteExampleFiles'
TEST(SchemeFileExamples, DISABLED_WriteExampleFiles) {
    // The currency set next is written into each file's last line, as "Currency=" followed by its
    // value.
    TFormatSettingsScope settings;
    SetCurrentCurrencyString(Pound);
    TQuenScheme testData;
    MakeTestDataScheme(testData);
    // Writes over the example file that the other tests in this file load.
    testData.SaveToFile(ExampleFile("TestData.qvd"));
    TQuenScheme worked;
    MakeWorkedExampleScheme(worked);
    worked.SaveToFile(ExampleFile("WorkedExample.qvd"));
}

// Two files' lines agree: the lines of results (see IsResultProperty) to 1e-9 relative,
// every other line exactly.
void ExpectSameFileLines(const TLines& a, const TLines& b, TResidualType type) {
    // Asserted first so the loop below never indexes past the shorter list.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string name = PropertyLineName(a[i]);
        // Indices below 24 are the scheme's own property lines ([*SCHEME] at 0, [*UNIT_MANAGER] at
        // 23 in the empty-scheme list); only there, and only when both files have the same result
        // property at that index, is a tolerance used.
        if (i < 24 && testing::IsResultProperty(name, type) && PropertyLineName(b[i]) == name) {
            // The value starts one character after the name, skipping the '='.
            const double x = std::stod(a[i].substr(name.size() + 1));
            const double y = std::stod(b[i].substr(name.size() + 1));
            // Relative to the larger value, but never tighter than 1e-9 absolute: for x =
            // 1234567.89 any difference up to about 0.0012 passes, for x = 0.17 only 1e-9.
            EXPECT_LE(std::fabs(x - y), 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)})) << a[i] << " vs " << b[i];
        } else {
            // Markers, inputs and any line not covered above must match as text.
            EXPECT_EQ(a[i], b[i]) << "line " << i;
        }
    }
}

TEST(SchemeFileExamples, ProgramWrittenExamplesMatchTheirSchemes) {
    TFormatSettingsScope settings;
    // The files were written with this currency, so the made scheme's Currency line must carry it
    // too to compare equal.
    SetCurrentCurrencyString(Pound);
    struct Case {
        const char* file;
        void (*make)(TQuenScheme&);
    };
    // Each example file is paired with the function that builds its scheme.
    for (const Case& c : {Case{"TestData.qvd", MakeTestDataScheme}, Case{"WorkedExample.qvd", MakeWorkedExampleScheme}}) {
        TQuenScheme made;
        // Built in memory only; its lines are never written to disk.
        c.make(made);
        // The file holds what the program writes for that scheme.
        ExpectSameFileLines(ReadLinesFromFile(ExampleFile(c.file)), made.SaveToLines(), made.ResidualType());
    }
}

TEST(SchemeFileExamples, WorkedExampleInputsAndResult) {
    TFormatSettingsScope settings;
    TQuenScheme scheme;
    scheme.LoadFromFile(ExampleFile("WorkedExample.qvd"));
    ASSERT_EQ(scheme.NumberOfUnits(), 1);
    const TQuenUnit& unit = scheme.UnitManager().GetUnit(0);
    EXPECT_EQ(unit.BuildMonthStart(), 1);
    // Start month 1 with a duration of 2 ends in month 1 + 2 - 1 = 2.
    EXPECT_EQ(unit.BuildMonthEnd(), 2);
    EXPECT_FALSE(unit.SCurveBuildCosts());
    EXPECT_EQ(unit.BuildTotal(), 1000);           // 100 sq ft at 10
    EXPECT_EQ(unit.SalesStartMonth(), 3);
    EXPECT_EQ(unit.SaleMonthEnd(), 3);
    EXPECT_DOUBLE_EQ(unit.GetNetValue(), 1100);   // 100 sq ft at 11, no purchaser's costs
    EXPECT_TRUE(unit.InflationFields().Empty());
    // Build in months 1 and 2 and the sale in month 3 give three months in all.
    EXPECT_EQ(scheme.TotalNumberOfMonths(), 3);
    // The site is bought in month 1, with no deferral.
    EXPECT_EQ(scheme.PurchaseMonth(), 1);
    EXPECT_EQ(scheme.SiteValue(), 0);
    EXPECT_EQ(scheme.ResidualType(), rtFromSiteValue);
    EXPECT_EQ(scheme.CostGroupManager().NumberOfCostGroups(), 0);
    ASSERT_EQ(scheme.LoanManager().NumberOfLoans(), 2);
    const TQuenLoan* debt = scheme.LoanManager().GetLoan(0);
    EXPECT_FALSE(debt->EquityLoan());
    // Compared exactly: 0.7 written and read back gives the same double.
    EXPECT_EQ(debt->DebtRatio(), 0.7);
    EXPECT_EQ(debt->InterestRate(), 0);
    EXPECT_TRUE(debt->RepayOverDevelopmentPeriod());
    EXPECT_FALSE(debt->SplitDebtRatio());
    EXPECT_EQ(debt->DeferUntilMonth(), -1);
    const TQuenLoan* equity = scheme.LoanManager().GetLoan(1);
    EXPECT_TRUE(equity->EquityLoan());
    EXPECT_EQ(equity->InterestRate(), 0);
    // A greater priority index places the equity behind the debt.
    EXPECT_GT(equity->PriorityIndex(), debt->PriorityIndex());
    // Loading calculates: costs 1000 (the build), net value 1100, so a profit of 100,
    // 10% on cost.
    EXPECT_NEAR(scheme.ProfitAmount(), 1100.0 - 1000.0, 1e-9);
    // The percentage is held as a fraction: 100 / 1000 = 0.1.
    EXPECT_NEAR(scheme.ProfitPercentage(), 100.0 / 1000.0, 1e-12);
}

TEST(SchemeFileExamples, DefaultTemplateLoadsAsTheBuiltInScheme) {
    TFormatSettingsScope settings;
    // "kr" differs from every currency the files carry, so it shows whether loading a file without
    // a Currency line changes the process currency.
    SetCurrentCurrencyString("kr");
    // The bytes are plain Windows-1252 text with CRLF line ends and no currency line.
    const std::string bytes = ReadWholeFile(ExampleFile("DefaultTemplate_UK_VAT_20.qvt"));
    EXPECT_EQ(bytes.find("Currency="), std::string::npos);
    // 15 characters: the 13 of the end marker plus CR and LF, so the file ends with a line end.
    EXPECT_EQ(bytes.substr(bytes.size() - 15), "[*SCHEME_END]\r\n");
    // Equal counts of LF and CR agree with every line ending in CRLF.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\r'));

    TQuenScheme scheme;
    // Properties the older file lacks take a new scheme's values, not those of the
    // scheme loaded before.
    scheme.SetDeferInMonths(4);
    scheme.SetIsSensitivityCalc(true);
    scheme.SetSchemeName("Previous");
    scheme.SetHeadLeaseYearsRemaining(50);
    // Taken before the load: a start date not older than this was set during the load.
    const TDateTime before = Now();
    scheme.LoadFromFile(ExampleFile("DefaultTemplate_UK_VAT_20.qvt"));
    // The template has no Currency line, so the "kr" set above stays.
    EXPECT_EQ(CurrentFormatSettings().CurrencyString, "kr");
    EXPECT_FALSE(scheme.Updating());
    EXPECT_EQ(scheme.DeferInMonths(), 0);
    EXPECT_FALSE(scheme.IsSensitivityCalc());
    // ...the new-development fields included.
    EXPECT_GE(scheme.StartDate(), before);
    // 999, the same value the empty scheme saves.
    EXPECT_EQ(scheme.HeadLeaseYearsRemaining(), 999);
    EXPECT_EQ(scheme.SchemeName(), "New Development");
    EXPECT_EQ(scheme.GetAddressString(), "");
    // 0.08, the DCF rate an empty scheme also saves.
    EXPECT_EQ(scheme.DCFRate(), 0.08);
    EXPECT_EQ(scheme.ProfitPercentage(), 0);
    EXPECT_EQ(scheme.SiteValue(), 0);
    EXPECT_EQ(scheme.ResidualType(), rtFromSiteValue);
    EXPECT_TRUE(scheme.UseSiteValue());
    EXPECT_FALSE(scheme.MetricDimensions());
    EXPECT_EQ(scheme.InflationRate(), 0);

    ASSERT_EQ(scheme.NumberOfUnits(), 1);
    const TQuenUnit& unit = scheme.UnitManager().GetUnit(0);
    // Loaded although the template names the line the legacy way.
    EXPECT_EQ(unit.UnitNameDev(), "Unit 1");  // from the legacy "UnitName" line
    EXPECT_EQ(unit.UnitType(), "Commercial");
    EXPECT_EQ(unit.BuildMonthStart(), 1);
    EXPECT_EQ(unit.BuildDurationMonths(), 10);
    EXPECT_EQ(unit.SalesStartMonth(), 11);
    EXPECT_EQ(unit.SalesDurationMonth(), 1);
    EXPECT_TRUE(unit.SalesStartTracksBuildEnd());
    EXPECT_TRUE(unit.UseGrossToNetRatio());
    // With the ratio in use, the net area follows the gross area times 0.85.
    EXPECT_EQ(unit.GrossToNetRatio(), 0.85);
    EXPECT_EQ(unit.ValuationYield(), 0.05);
    EXPECT_EQ(unit.ValuationBasis(), dtAnnuallyInArrears);
    EXPECT_EQ(unit.PurchasersCostsForValuation(), 0.058);
    EXPECT_TRUE(unit.SCurveBuildCosts());
    EXPECT_TRUE(unit.CapitalisedValuation());
    EXPECT_FALSE(unit.SalesAdvancedView());
    // Exactly one sale line, asserted so reading it below is in range.
    ASSERT_EQ(unit.UnitSalesManager().NumberOfSales(), 1);
    const TQuenUnitSale& sale = unit.UnitSalesManager().GetUnitSale(0);
    EXPECT_EQ(sale.Description(), "Sale");
    EXPECT_EQ(sale.UnitCount(), 1);
    EXPECT_EQ(sale.AreaPerUnit(), 1);
    EXPECT_EQ(sale.ValuePerUnit(), 1);
    EXPECT_TRUE(sale.ParentUnitCapitalised());

    // One expected cost as the template lists it, with the group it belongs to and its position in
    // that group.
    struct CostRow {
        const char* group;
        const char* cost;
        TBasisType basis;
        double amount;
        TCostCashflowType cashflow;
        TCostLinkedTriggerType linked;
        TCostManualTriggerType manual;
        TCostAppliedTo appliedTo;
        int sortIndex;
    };
    // In the order the loops below walk them: groups in order, then each group's costs in order.
    const std::vector<CostRow> rows = {
        {"Site Costs", "Stamp Duty", btSiteCosts, 0.04, cctSite, cltSite, cmtSitePurchase, catAll, 1},
        {"Site Costs", "Legal Fees", btSiteCosts, 0.005, cctSite, cltSite, cmtSitePurchase, catAll, 2},
        {"Site Costs", "Site Agency Fees", btSiteCosts, 0.01, cctSite, cltSite, cmtSitePurchase, catAll, 3},
        {"Site Costs", "Site Survey", btManualGlobal, 0, cctSite, cltBuild, cmtSitePurchase, catAll, 4},
        {"Site Costs", "Planning", btManualGlobal, 0, cctSite, cltBuild, cmtSitePurchase, catAll, 5},
        {"Additional Build Costs", "Demolitions", btManualGlobal, 0, cctAdditionalBuild, cltBuild, cmtStartBuild,
         catAll, 1},
        {"Additional Build Costs", "Insurance", btManualGlobal, 0, cctAdditionalBuild, cltBuild, cmtOverBuildPeriod,
         catAll, 2},
        {"Additional Build Costs", "Building Regulations", btManualGlobal, 0, cctAdditionalBuild, cltBuild,
         cmtOverBuildPeriod, catAll, 3},
        {"Fees", "Architects", btBuildCosts, 0.04, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll, 1},
        {"Fees", "Quantity Surveyor", btBuildCosts, 0.025, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll, 2},
        {"Fees", "Structural Engineer", btBuildCosts, 0.02, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll, 3},
        {"Fees", "M & E", btBuildCosts, 0.015, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll, 4},
        {"Fees", "Other Fees", btBuildCosts, 0.02, cctAdditionalBuild, cltBuild, cmtStartBuild, catAll, 5},
        {"Fees", "Contingency", btBuildAndAdditionalCosts, 0.03, cctBuildAndAdditionalCosts, cltBuild, cmtStartBuild,
         catAll, 6},
        {"Sales Costs", "Investment Sale Fees", btSaleCosts, 0.01, cctSale, cltSale, cmtStartSale, catCapitalisedOnly,
         1},
        {"Sales Costs", "Letting Fees", btPreSaleRent, 0.1, cctSale, cltStartPreSaleRentPeriod, cmtSitePurchase,
         catCapitalisedOnly, 2},
        {"Sales Costs", "Legal Fees", btSaleCosts, 0.005, cctSale, cltSale, cmtStartBuild, catAll, 3},
        {"Sales Costs", "Agents Sale Fees", btSaleCosts, 0.02, cctSale, cltSale, cmtStartBuild, catNonCapitalisedOnly,
         4},
        {"Misc Revenue", "Misc Revenue", btManualGlobal, 0, cctMisc, cltManual, cmtManual, catAll, 1},
    };
    // Flattens all groups' costs into one list, remembering each cost's group name at the same
    // index.
    std::vector<const TQuenCost*> costs;
    std::vector<std::string> groupOfCost;
    for (int g = 0; g < scheme.CostGroupManager().NumberOfCostGroups(); ++g) {
        const TQuenCostGroup* group = scheme.CostGroupManager().GetCostGroup(g);
        // Every group's sort index is 0, while its costs are numbered from 1.
        EXPECT_EQ(group->SortIndex(), 0);
        for (int c = 0; c < group->NumberOfCosts(); ++c) {
            costs.push_back(group->GetCost(c));
            groupOfCost.push_back(group->GroupName());
        }
    }
    EXPECT_EQ(scheme.CostGroupManager().NumberOfCostGroups(), 5);
    // Asserted so the rows loop below can index both lists.
    ASSERT_EQ(costs.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CostRow& r = rows[i];
        const TQuenCost& cost = *costs[i];
        EXPECT_EQ(groupOfCost[i], r.group);
        EXPECT_EQ(cost.CostName(), r.cost);
        EXPECT_EQ(cost.Basis(), r.basis) << r.cost;
        EXPECT_EQ(cost.Amount(), r.amount) << r.cost;
        EXPECT_EQ(cost.CashflowType(), r.cashflow) << r.cost;
        EXPECT_EQ(cost.LinkedTriggerType(), r.linked) << r.cost;
        EXPECT_EQ(cost.ManualTriggerType(), r.manual) << r.cost;
        EXPECT_EQ(cost.CostAppliedTo(), r.appliedTo) << r.cost;
        EXPECT_EQ(cost.SortIndex(), r.sortIndex) << r.cost;
        // Only the Misc Revenue cost is a revenue item.
        EXPECT_EQ(cost.RevenueItem(), std::string(r.cost) == "Misc Revenue") << r.cost;
        EXPECT_EQ(cost.BasisFormula(), "");
        EXPECT_EQ(cost.Month(), 0);
        // None is flagged: the template's fixed scheme-wide costs use triggers (site purchase,
        // build start, over build, manual) that loading leaves as they are, unlike the sale-period
        // triggers the conversion test covers.
        EXPECT_FALSE(cost.BasisManualTypeChangedOnLoading()) << r.cost;
        // One allocation each: the whole amount (percentage 1) in month 1.
        ASSERT_EQ(cost.NumberOfMonthPercentages(), 1);
        EXPECT_EQ(cost.GetMonthPercentage(0).Month, 1);
        EXPECT_EQ(cost.GetMonthPercentage(0).Percentage, 1);
    }

    ASSERT_EQ(scheme.LoanManager().NumberOfLoans(), 2);
    const TQuenLoan* debt = scheme.LoanManager().GetLoan(0);
    const TQuenLoan* equity = scheme.LoanManager().GetLoan(1);
    EXPECT_EQ(debt->LenderName(), "New Loan");
    EXPECT_EQ(equity->LenderName(), "EQUITY");
    EXPECT_EQ(debt->InterestRate(), 0.05);
    EXPECT_EQ(equity->InterestRate(), 0.06);
    EXPECT_EQ(debt->PriorityIndex(), 0);
    EXPECT_EQ(equity->PriorityIndex(), 1);
    // A debt ratio of 0 against the equity's 1 puts all the funding on the equity.
    EXPECT_EQ(debt->DebtRatio(), 0);
    EXPECT_EQ(equity->DebtRatio(), 1);
    EXPECT_FALSE(debt->EquityLoan());
    EXPECT_TRUE(equity->EquityLoan());
    // Only the equity tracks the debt.
    EXPECT_FALSE(debt->EquityLoanShouldTrackDebt());
    EXPECT_TRUE(equity->EquityLoanShouldTrackDebt());
    // Values the two loans share, checked once for each.
    for (const TQuenLoan* loan : {debt, equity}) {
        EXPECT_EQ(loan->LoanType(), ltDrawDown);
        EXPECT_EQ(loan->InterestPaid(), ipMonthly);
        EXPECT_TRUE(loan->RepayOverDevelopmentPeriod());
        EXPECT_EQ(loan->DeferUntilMonth(), -1);
        EXPECT_FALSE(loan->SplitDebtRatio());
        EXPECT_FALSE(loan->LinkToSitePurchase());
        EXPECT_FALSE(loan->LinkToMiscCosts());
        // 1 means the whole of the site purchase, though linking is off.
        EXPECT_EQ(loan->PercentageOfSitePurchase(), 1);
        EXPECT_EQ(loan->PercentageOfMiscCosts(), 1);
        EXPECT_EQ(loan->Notes(), "");
    }
}

TEST(SchemeFileExamples, TemplateLoadsExactlyLikeADataFile) {
    TFormatSettingsScope settings;
    TTempFolder folder;
    // A copy under a data-file extension shows that the extension does not change how a file
    // loads.
    const std::string copy = folder.File("copy.qvd");
    WriteWholeFile(copy, ReadWholeFile(ExampleFile("DefaultTemplate_UK_VAT_20.qvt")));
    TQuenScheme a;
    TQuenScheme b;
    a.LoadFromFile(ExampleFile("DefaultTemplate_UK_VAT_20.qvt"));
    b.LoadFromFile(copy);
    // The template carries no start date, so each load took its own current time; aligning them
    // leaves every other difference visible.
    b.SetStartDate(a.StartDate());
    ExpectSameScheme(a, b);
}

// ---- Saving ----

TEST(SchemeFileSave, EmptySchemeWritesTheMarkersAndTheSchemeLines) {
    TFormatSettingsScope settings;
    SetCurrentCurrencyString(Pound);
    TQuenScheme scheme;
    // A fractional day: the time of day is saved within the StartDate value, as the expected lines
    // show.
    scheme.SetStartDate(44197.75);  // 1 January 2021, 18:00
    scheme.SetSchemeName("Empty");
    const TLines expected = {
        "[*SCHEME]", "Address1=", "Address2=", "Address3=", "PostCode=", "DCFRate=0.08", "DeferInMonths=0",
        "SchemeName=Empty", "Town=", "StartDate=44197.75", "ProfitPercentage=0.15", "SiteValue=0",
        "ResidualType=rtFromProfit", "ProfitAmount=0", "UseSiteValue=True", "MetricDimensions=False",
        "InflationRate=0", "InflationFields=", "IsLeasehold=False", "GroundRentAmount=0",
        "GroundRentAmountType=gratAmount", "HeadLeaseYearsRemaining=999", "IsSensitivityCalc=False",
        "[*UNIT_MANAGER]", "[*UNIT_MANAGER_END]", "[*COST_GROUP_MANAGER]", "[*COST_GROUP_MANAGER_END]",
        "[*LOAN_MANAGER]", "[*LOAN_MANAGER_END]", "[*SCHEME_END]", "Currency=" + Pound};
    // The lines in memory hold the currency in its two-byte form, before any encoding for the
    // file.
    EXPECT_EQ(scheme.SaveToLines(), expected);

    TTempFolder folder;
    const std::string file = folder.File("empty.qvd");
    scheme.SaveToFile(file);
    std::string bytes;
    // Every line, the last included, ends in CRLF in the file.
    for (const auto& line : expected) bytes += line + "\r\n";
    // Windows-1252: the pound sign is the single byte A3.
    bytes.replace(bytes.find(Pound), Pound.size(), "\xA3");
    EXPECT_EQ(ReadWholeFile(file), bytes);

    TQuenScheme loaded;
    loaded.SchemeName();
    // Units and loans loaded first show that loading replaces them instead of adding to them.
    loaded.UnitManager().CreateTestData();
    loaded.LoanManager().CreateTestData();
    loaded.LoadFromFile(file);
    EXPECT_EQ(loaded.NumberOfUnits(), 0);
    EXPECT_EQ(loaded.CostGroupManager().NumberOfCostGroups(), 0);
    // A file without an equity tranche gets the default one, so it can be calculated.
    EXPECT_EQ(loaded.LoanManager().NumberOfLoans(), 1);
    EXPECT_TRUE(loaded.LoanManager().EquityTrancheAddedOnLoading());
    // Gives the saved scheme the same default tranche so the two can be compared in full.
    scheme.LoanManager().AddDefaultEquityTranche();
    ExpectSameScheme(scheme, loaded);
}

TEST(SchemeFileSave, MarkerOrderOfAWholeFile) {
    TQuenScheme scheme;
    MakeTestDataScheme(scheme);
    TLines markers;
    for (const auto& line : scheme.SaveToLines())
        if (line.rfind("[*", 0) == 0) markers.push_back(line);
    TLines expected = {"[*SCHEME]", "[*UNIT_MANAGER]"};
    for (int u = 0; u < scheme.NumberOfUnits(); ++u) {
        // Each unit nests its sales manager, which in turn holds one sale block per sale line.
        expected.insert(expected.end(), {"[*UNIT]", "[*UNITSALES_MANAGER]"});
        for (int s = 0; s < scheme.UnitManager().GetUnit(u).UnitSalesManager().NumberOfSales(); ++s)
            expected.insert(expected.end(), {"[*UNITSALE]", "[*UNITSALE_END]"});
        expected.insert(expected.end(), {"[*UNITSALES_MANAGER_END]", "[*UNIT_END]"});
    }
    expected.insert(expected.end(), {"[*UNIT_MANAGER_END]", "[*COST_GROUP_MANAGER]"});
    for (int g = 0; g < scheme.CostGroupManager().NumberOfCostGroups(); ++g) {
        expected.push_back("[*COST_GROUP]");
        for (int c = 0; c < scheme.CostGroupManager().GetCostGroup(g)->NumberOfCosts(); ++c)
            expected.insert(expected.end(), {"[*COST]", "[*MONTH_PERCENTAGE]", "[*MONTH_PERCENTAGE_END]", "[*COST_END]"});
        expected.push_back("[*COST_GROUP_END]");
    }
    expected.insert(expected.end(), {"[*COST_GROUP_MANAGER_END]", "[*LOAN_MANAGER]"});
    for (int l = 0; l < scheme.LoanManager().NumberOfLoans(); ++l)
        expected.insert(expected.end(), {"[*LOAN]", "[*LOAN_END]"});
    expected.insert(expected.end(), {"[*LOAN_MANAGER_END]", "[*SCHEME_END]"});
    EXPECT_EQ(markers, expected);
    // At least two units, so the per-unit nesting is checked more than once.
    EXPECT_GE(scheme.NumberOfUnits(), 2);
}

TEST(SchemeFileSave, AwkwardTextsSurviveASaveAndALoad) {
    TFormatSettingsScope settings;
    // Texts that could break the line format: embedded line breaks of each kind, a marker, an
    // unclosed marker, extra equals signs, percent signs, backslashes and non-ASCII text.
    const std::vector<std::string> texts = {
        "Line one\r\nLine two", "cr\ronly", "lf\nonly\n", "[*SCHEME_END]", "a [*b", "x=y=z", "100% & 50%25",
        "C:\\Plans\\", "Caf\xC3\xA9 \xE2\x82\xAC", "\xD0\x96\xD0\xB8\xD0\xBB\xD0\xBE\xD0\xB9 \xE2\x82\xBD"};
    TTempFolder folder;
    for (const auto& text : texts) {
        TQuenScheme scheme;
        // TestData has at least two units and two cost groups, which the indexes below rely on.
        scheme.LoadFromFile(ExampleFile("TestData.qvd"));
        scheme.SetSchemeName(text);
        scheme.SetTown(text);
        scheme.UnitManager().GetUnit(0).SetUnitNameDev(text);
        scheme.UnitManager().GetUnit(1).UnitSalesManager().GetUnitSale(0).SetDescription(text);
        scheme.CostGroupManager().GetCostGroup(0)->SetGroupName(text);
        scheme.CostGroupManager().GetCostGroup(1)->GetCost(0)->SetCostName(text);
        scheme.LoanManager().GetLoan(0)->SetNotes(text);
        // The same file is overwritten for every text.
        const std::string file = folder.File("texts.qvd");
        scheme.SaveToFile(file);
        TQuenScheme loaded;
        loaded.LoadFromFile(file);
        ExpectSameScheme(scheme, loaded);
        // Checked on its own as well, so the exact text is confirmed, not only the comparison.
        EXPECT_EQ(loaded.LoanManager().GetLoan(0)->Notes(), text);
    }
}

TEST(SchemeFileSave, CurrencyOutsideTheCodePageIsKept) {
    TFormatSettingsScope settings;
    SetCurrentCurrencyString("\xE2\x82\xBD");  // the rouble sign
    TQuenScheme scheme;
    TTempFolder folder;
    const std::string file = folder.File("rouble.qvd");
    scheme.SaveToFile(file);
    // A currency that the single-byte code page cannot hold makes the file start with these three
    // bytes instead.
    EXPECT_EQ(ReadWholeFile(file).substr(0, 3), "\xEF\xBB\xBF");
    // Changed before loading, so the rouble sign can only come back from the file.
    SetCurrentCurrencyString("$");
    scheme.LoadFromFile(file);
    EXPECT_EQ(CurrentFormatSettings().CurrencyString, "\xE2\x82\xBD");
}

// ---- Round trips ----

TEST(SchemeFileRoundTrip, ExampleSchemesReproduceEveryProperty) {
    TFormatSettingsScope settings;
    TTempFolder folder;
    // The template is included: after one save it is a data file like the others.
    for (const char* name : {"TestData.qvd", "WorkedExample.qvd", "DefaultTemplate_UK_VAT_20.qvt"}) {
        TQuenScheme original;
        original.LoadFromFile(ExampleFile(name));
        // Each example is saved to the same temporary file, overwriting the last.
        const std::string file = folder.File("again.qvd");
        original.SaveToFile(file);
        TQuenScheme loaded;
        loaded.LoadFromFile(file);
        ExpectSameScheme(original, loaded);
        // A second save writes the same lines again (results to 1e-9).
        ExpectSameFileLines(loaded.SaveToLines(), original.SaveToLines(), original.ResidualType());
    }
}

TEST(SchemeFileRoundTrip, ResultPropertiesAgreeAfterALoad) {
    TFormatSettingsScope settings;
    TTempFolder folder;
    for (TResidualType type : {rtFromProfit, rtFromSiteValue}) {
        TQuenScheme scheme;
        MakeTestDataScheme(scheme);
        // Both inputs are set; whichever the residual type does not take as input is replaced by a
        // calculated figure.
        scheme.SetProfitPercentage(0.17);
        scheme.SetSiteValue(1234567.891234567);
        scheme.SetResidualType(type);  // calculates
        // Read after the calculation, so they hold the results that the load must reproduce.
        const double siteValue = scheme.SiteValue();
        const double profitAmount = scheme.ProfitAmount();
        const double profitPercentage = scheme.ProfitPercentage();
        const std::string file = folder.File("results.qvd");
        scheme.SaveToFile(file);
        TQuenScheme loaded;
        loaded.LoadFromFile(file);  // calculates again
        // Tolerance relative to the figure before saving: a site value near 1.23e6 may differ by
        // about 0.0012, figures below 1 by 1e-9.
        auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); };
        // Only the results of each type are compared: the site value from profit, the profit
        // amount and percentage from the site value.
        if (type == rtFromProfit) {
            EXPECT_TRUE(near(loaded.SiteValue(), siteValue)) << loaded.SiteValue() << " vs " << siteValue;
        } else {
            EXPECT_TRUE(near(loaded.ProfitAmount(), profitAmount)) << loaded.ProfitAmount();
            EXPECT_TRUE(near(loaded.ProfitPercentage(), profitPercentage)) << loaded.ProfitPercentage();
        }
    }
}

// Rewrites every number value of a file with "," as its decimal separator.
TLines WithCommaDecimals(const TLines& lines) {
    // A whole value of optional minus, digits, a dot, digits and an optional exponent: "-12.5E-3"
    // becomes "-12,5E-3", while "0" or "True" stay as they are.
    static const std::regex number(R"(^(-?\d+)\.(\d+(E-?\d+)?)$)");
    TLines result;
    int changed = 0;
    for (const auto& line : lines) {
        const auto eq = line.find('=');
        // Marker lines have no '=' and pass through.
        if (eq == std::string::npos) {
            result.push_back(line);
            continue;
        }
        const std::string value = line.substr(eq + 1);
        if (std::regex_match(value, number)) {
            result.push_back(line.substr(0, eq + 1) + std::regex_replace(value, number, "$1,$2"));
            ++changed;
        } else {
            result.push_back(line);
        }
    }
    // Checks that the rewrite touched enough numbers; otherwise the comparison would only load the
    // same text twice.
    EXPECT_GT(changed, 10);
    return result;
}

TEST(SchemeFileRoundTrip, CommaDecimalsLoadTheSameFigures) {
    TFormatSettingsScope settings;
    TTempFolder folder;
    for (const char* name : {"TestData.qvd", "DefaultTemplate_UK_VAT_20.qvt"}) {
        const TLines lines = ReadLinesFromFile(ExampleFile(name));
        const std::string commaFile = folder.File("comma.qvd");
        WriteLinesToFile(commaFile, WithCommaDecimals(lines));
        TQuenScheme dot;
        TQuenScheme comma;
        dot.LoadFromFile(ExampleFile(name));
        comma.LoadFromFile(commaFile);
        comma.SetStartDate(dot.StartDate());  // the template has none: both take "now"
        ExpectSameScheme(dot, comma);
    }
}

TEST(SchemeFileRoundTrip, InMemoryCopyLeavesTheProcessCurrencyAlone) {
    TFormatSettingsScope settings;
    SetCurrentCurrencyString("$");
    TQuenScheme scheme;
    scheme.LoadFromFile(ExampleFile("TestData.qvd"));
    // Loading a file applies its Currency line to the process settings.
    EXPECT_EQ(CurrentFormatSettings().CurrencyString, Pound);
    SetCurrentCurrencyString("$");
    TLines lines = scheme.SaveToLines();
    // The Currency line is the last one saved, as the empty-scheme save test shows.
    lines.back() = "Currency=CHF";
    TQuenScheme copy;
    // Marked temporary before loading: the CHF line must then leave the process currency at "$".
    copy.SetTemporaryObject(true);
    copy.LoadFromLines(lines);
    EXPECT_EQ(CurrentFormatSettings().CurrencyString, "$");
    EXPECT_TRUE(copy.TemporaryObject());
    EXPECT_FALSE(copy.Updating());
    ExpectSameScheme(scheme, copy);
}

// ---- Loading: tolerated lines, compatibility rules, failures ----

// The TestData file's lines with some lines replaced, removed or added.
TLines EditedTestData(const std::function<void(TLines&)>& edit) {
    // Read afresh on each call, so every edit starts from the unchanged file.
    TLines lines = ReadLinesFromFile(ExampleFile("TestData.qvd"));
    edit(lines);
    return lines;
}

// Finds an exact line from the given index on; throws when there is none, so a changed example
// file fails the test instead of indexing past the end.
std::size_t IndexOf(const TLines& lines, const std::string& line, std::size_t from = 0) {
    const auto it = std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), line);
    if (it == lines.end()) throw std::runtime_error("no line " + line);
    return static_cast<std::size_t>(it - lines.begin());
}

// As IndexOf, but matches the first line starting with the prefix.
std::size_t IndexStartingWith(const TLines& lines, const std::string& prefix, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    throw std::runtime_error("no line " + prefix);
}

TEST(SchemeFileLoad, UnknownAndMalformedLinesAreSkippedOneByOne) {
    // Lines whose value cannot be applied stand in for the file's own lines of those
    // properties, which therefore keep the values of a new object.
    const TLines without = EditedTestData([](TLines& l) {
        // The reference loads without these lines, so its values for them are a new object's.
        for (const char* prefix : {"DCFRate=", "DeferInMonths=", "InflationRate=", "BuildDurationMonths=",
                                   "InflationFields=", "PriorityIndex="})
            l.erase(l.begin() + static_cast<std::ptrdiff_t>(IndexStartingWith(l, prefix)));
    });
    TLines with = without;
    // Bad lines placed straight after the scheme marker, ahead of the scheme's own lines: unknown
    // names, lines with no name or no '=', a value that is not a number, an unknown enum name, an
    // integer too large, and NAN.
    with.insert(with.begin() + static_cast<std::ptrdiff_t>(IndexOf(with, "[*SCHEME]") + 1),
                {"NoSuchProperty=12", "a line without an equals sign", "=orphan value", "DCFRate=not a number",
                 "ResidualType=rtSideways", "DeferInMonths=99999999999", "InflationRate=NAN", "Town=kept"});
    // Bad lines inside the first unit: an unknown property, an out-of-range duration and an
    // unknown name in the inflation fields.
    with.insert(with.begin() + static_cast<std::ptrdiff_t>(IndexOf(with, "[*UNIT]") + 1),
                {"Colour=blue", "BuildDurationMonths=100000", "InflationFields=qniBuildCosts,qniNothing"});
    // A fraction where an integer is expected, and a line with no '='.
    with.insert(with.begin() + static_cast<std::ptrdiff_t>(IndexOf(with, "[*LOAN]") + 1), {"PriorityIndex=1.5", "garbage"});

    TQuenScheme reference;
    reference.LoadFromLines(without);
    TQuenScheme scheme;
    scheme.LoadFromLines(with);
    EXPECT_EQ(scheme.DCFRate(), 0.08);
    EXPECT_EQ(scheme.DeferInMonths(), 0);
    EXPECT_EQ(scheme.InflationRate(), 0);
    // The inserted Town line comes before the file's own Town line and is the one that loads.
    EXPECT_EQ(scheme.Town(), "kept");
    EXPECT_EQ(scheme.UnitManager().GetUnit(0).BuildDurationMonths(), 10);  // a new unit's
    EXPECT_TRUE(scheme.UnitManager().GetUnit(0).InflationFields().Empty());
    EXPECT_EQ(scheme.LoanManager().GetLoan(0)->PriorityIndex(), 0);  // the first loan added
    // Everything else loads as it would without the bad lines.
    scheme.SetTown("");
    ExpectSameScheme(reference, scheme);
}

TEST(SchemeFileLoad, FirstValueOfANameWinsAndValuesKeepTheirEquals) {
    const TLines lines = EditedTestData([](TLines& l) {
        const std::size_t name = IndexStartingWith(l, "SchemeName=");
        l[name] = "SchemeName=A=B";
        // A second SchemeName line whose name differs only in case; it does not replace the first.
        l.insert(l.begin() + static_cast<std::ptrdiff_t>(name + 1), "schemename=Second");
    });
    TQuenScheme scheme;
    scheme.LoadFromLines(lines);
    // The value is everything after the first '=', so later equals signs stay in it.
    EXPECT_EQ(scheme.SchemeName(), "A=B");
}

TEST(SchemeFileLoad, LegacyUnitNameLine) {
    const TLines lines = EditedTestData([](TLines& l) {
        const std::size_t name = IndexStartingWith(l, "UnitNameDev=");
        // An upper-case legacy name still loads into the unit's name.
        l[name] = "UNITNAME=Old Name";
    });
    TQuenScheme scheme;
    scheme.LoadFromLines(lines);
    EXPECT_EQ(scheme.UnitManager().GetUnit(0).UnitNameDev(), "Old Name");
}

TEST(SchemeFileLoad, MissingEndMarkersLoadNothingOfThatPart) {
    TFormatSettingsScope settings;
    TQuenScheme reference;
    reference.LoadFromFile(ExampleFile("TestData.qvd"));
    struct Case {
        const char* removed;
        bool units, groups;
    };
    // Removing the unit manager's end marker loses the units and the cost groups too; removing the
    // cost-group end marker loses only the groups.
    for (const Case& c : {Case{"[*UNIT_MANAGER_END]", false, true}, Case{"[*COST_GROUP_MANAGER_END]", true, false}}) {
        const TLines lines = EditedTestData([&](TLines& l) { l.erase(l.begin() + static_cast<std::ptrdiff_t>(IndexOf(l, c.removed))); });
        TQuenScheme scheme;
        // Units present before the load show that the part is emptied, not kept from the earlier
        // scheme.
        scheme.UnitManager().CreateTestData();
        scheme.LoadFromLines(lines);
        EXPECT_EQ(scheme.NumberOfUnits(), c.units ? reference.NumberOfUnits() : 0) << c.removed;
        EXPECT_EQ(scheme.CostGroupManager().NumberOfCostGroups(),
                  c.groups ? reference.CostGroupManager().NumberOfCostGroups() : 0)
            << c.removed;
        // The loans and the scheme's start date still load in both cases.
        EXPECT_EQ(scheme.LoanManager().NumberOfLoans(), reference.LoanManager().NumberOfLoans());
        EXPECT_EQ(scheme.StartDate(), reference.StartDate());
    }
}

TEST(SchemeFileLoad, FixedSchemeWideCostsOverASalePeriodBecomePerUnit) {
    struct Case {
        TCostManualTriggerType trigger;
        TBasisType basis;
        TCostManualTriggerType loadedTrigger;
        bool reported;
    };
    // Fixed scheme-wide costs triggered over a sale or pre-sale rent period load as per-unit and
    // are reported; a start-of-sale trigger becomes first sale unreported; other triggers load
    // unchanged.
    const std::vector<Case> cases = {
        {cmtOverSalePeriod, btManualPerUnit, cmtOverSalePeriod, true},
        {cmtOverPreSaleRentPeriod, btManualPerUnit, cmtOverPreSaleRentPeriod, true},
        {cmtStartPreSaleRentPeriod, btManualPerUnit, cmtStartPreSaleRentPeriod, true},
        {cmtStartSale, btManualGlobal, cmtFirstSale, false},
        {cmtOverBuildPeriod, btManualGlobal, cmtOverBuildPeriod, false},
        {cmtManual, btManualGlobal, cmtManual, false},
    };
    for (const auto& c : cases) {
        TQuenScheme made;
        made.SetStartDate(ExampleStart);
        TQuenCostGroup* group = made.CostGroupManager().AddCostGroup("Misc");
        TQuenCost* cost = group->AddCost("Marketing", 2500, btManualGlobal, cltManual, c.trigger, cctMisc, false);
        // The trigger is accepted on creation, so any change seen below comes from loading.
        ASSERT_EQ(cost->ManualTriggerType(), c.trigger);
        TQuenScheme scheme;
        // Saved and loaded as lines only, with no file in between.
        scheme.LoadFromLines(made.SaveToLines());
        const TQuenCost& loaded = *scheme.CostGroupManager().GetCostGroup(0)->GetCost(0);
        EXPECT_EQ(loaded.Basis(), c.basis) << CostManualTriggerTypeNames[c.trigger];
        EXPECT_EQ(loaded.ManualTriggerType(), c.loadedTrigger);
        EXPECT_EQ(loaded.BasisManualTypeChangedOnLoading(), c.reported);
        std::vector<std::string> changed;
        // Reported as "group: cost".
        scheme.CostGroupManager().GetListOfAllCostsChangedOnLoading(changed);
        EXPECT_EQ(changed, c.reported ? std::vector<std::string>{"Misc: Marketing"} : std::vector<std::string>{});
        // The flag is saved and so reported again at the next load.
        TQuenScheme again;
        // Loaded once more: the flag read from the saved lines is reported again.
        again.LoadFromLines(scheme.SaveToLines());
        EXPECT_EQ(again.CostGroupManager().GetCostGroup(0)->GetCost(0)->BasisManualTypeChangedOnLoading(), c.reported);
    }
}

TEST(SchemeFileLoad, TwoLoansOfEqualPriorityPutEquityBehind) {
    struct Case {
        bool equityFirst;
        int debtPriority, equityPriority;
        int loadedDebt, loadedEquity;
    };
    // Equal priorities of 3 end as debt 3 and equity 4 whichever loan was added first; unequal
    // ones load unchanged.
    const std::vector<Case> cases = {
        {false, 3, 3, 3, 4},
        {true, 3, 3, 3, 4},
        {false, 0, 2, 0, 2},  // different priorities stay
    };
    for (const auto& c : cases) {
        TQuenScheme made;
        made.SetStartDate(ExampleStart);
        auto addEquity = [&] {
            TQuenLoan* equity = made.LoanManager().AddLoan("Equity", 0.06);
            equity->SetEquityLoan(true);
            equity->SetPriorityIndex(c.equityPriority);
        };
        // The equity is added before or after the bank depending on the case, so its position in
        // the loan list follows.
        if (c.equityFirst) addEquity();
        made.LoanManager().AddLoan("Bank", 0.05)->SetPriorityIndex(c.debtPriority);
        if (!c.equityFirst) addEquity();
        TQuenScheme scheme;
        scheme.LoadFromLines(made.SaveToLines());
        const int equityIndex = c.equityFirst ? 0 : 1;
        EXPECT_EQ(scheme.LoanManager().GetLoan(equityIndex)->PriorityIndex(), c.loadedEquity);
        EXPECT_EQ(scheme.LoanManager().GetLoan(1 - equityIndex)->PriorityIndex(), c.loadedDebt);
    }
}

TEST(SchemeFileLoad, FailuresEndTheLoadKeepingWhatWasRead) {
    TFormatSettingsScope settings;
    struct Case {
        const char* what;
        std::function<void(TLines&)> edit;
        int units;   // what the scheme holds after the failure
        int groups;
    };
    // Each edit makes loading fail at a known point; the counts are the units and groups the
    // scheme holds afterwards.
    const std::vector<Case> cases = {
        {"month allocation not a number",
         [](TLines& l) { l[IndexOf(l, "[*MONTH_PERCENTAGE]") + 1] = "1=a quarter"; }, 2, 1},
        {"month allocation without a month",
         [](TLines& l) { l.insert(l.begin() + static_cast<std::ptrdiff_t>(IndexOf(l, "[*MONTH_PERCENTAGE]") + 1), "x=0.5"); },
         2, 1},
        {"no unit manager", [](TLines& l) { l[IndexOf(l, "[*UNIT_MANAGER]")] = "[*UNITS]"; }, 0, 0},
        {"no cost group manager", [](TLines& l) { l[IndexOf(l, "[*COST_GROUP_MANAGER]")] = "[*COSTS]"; }, 2, 0},
        {"unit without its sales manager",
         [](TLines& l) { l[IndexOf(l, "[*UNITSALES_MANAGER]")] = "[*SALES]"; }, 1, 0},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        SetCurrentCurrencyString("$");
        TLines lines = EditedTestData(c.edit);
        // The scheme's own lines come first and are read before the failure.
        lines[IndexStartingWith(lines, "SchemeName=")] = "SchemeName=Half read";
        const std::string file = folder.File("broken.qvd");
        WriteLinesToFile(file, lines);

        TQuenScheme scheme;
        // Every part is filled first, so emptied parts can be told apart from parts kept from
        // before.
        scheme.UnitManager().CreateTestData();
        scheme.CostGroupManager().CreateTestData();
        scheme.LoanManager().CreateTestData();
        // A stale warning that only a calculation would clear.
        scheme.CashflowWarnings().push_back("stale");
        EXPECT_THROW(scheme.LoadFromFile(file), EQuentivaError) << c.what;
        EXPECT_FALSE(scheme.Updating()) << c.what;
        // The currency is applied from the file although the load failed.
        EXPECT_EQ(CurrentFormatSettings().CurrencyString, Pound) << c.what;  // applied all the same
        EXPECT_TRUE(scheme.CashflowWarnings().empty()) << c.what;         // one calculation ran
        EXPECT_EQ(scheme.SchemeName(), "Half read") << c.what;
        // The parts read before the failure stay (the failing unit or group included).
        EXPECT_EQ(scheme.NumberOfUnits(), c.units) << c.what;
        EXPECT_EQ(scheme.CostGroupManager().NumberOfCostGroups(), c.groups) << c.what;
        // The parts after the failure are emptied, not left from the previous scheme.
        EXPECT_EQ(scheme.LoanManager().NumberOfLoans(), 0) << c.what;
    }
}

TEST(SchemeFileLoad, UnreadableFileLeavesTheSchemeUnchanged) {
    TFormatSettingsScope settings;
    TTempFolder folder;
    TQuenScheme scheme;
    scheme.LoadFromFile(ExampleFile("TestData.qvd"));
    scheme.SetSchemeName("Unchanged");
    TQuenScheme snapshot;
    // Taken through the saved lines, so the comparisons below measure against the scheme as it
    // stood before the failed loads.
    snapshot.LoadFromLines(scheme.SaveToLines());
    // A missing file and a folder, neither of which can be read as a file.
    for (const std::string& file : {folder.File("missing.qvd"), folder.Path()}) {
        scheme.CashflowWarnings().push_back("stale");
        EXPECT_THROW(scheme.LoadFromFile(file), EQuentivaError);
        EXPECT_FALSE(scheme.Updating());
        EXPECT_TRUE(scheme.CashflowWarnings().empty());  // one calculation ran
        ExpectSameScheme(snapshot, scheme);
    }
}

TEST(SchemeFileLoad, CurrencyLineIsAppliedOnlyWhenItHasAValue) {
    TFormatSettingsScope settings;
    TTempFolder folder;
    struct Case {
        std::string lastLine;
        std::string currency;
    };
    // A lower-case Currency name with a value applies it; an empty value or no currency line
    // leaves "kr".
    const std::vector<Case> cases = {
        {"Currency=$", "$"},
        {"currency=\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"Currency=", "kr"},
        {"", "kr"},
    };
    for (const auto& c : cases) {
        // Reset before each case, so a currency seen afterwards can only come from that file.
        SetCurrentCurrencyString("kr");
        TLines lines = ReadLinesFromFile(ExampleFile("TestData.qvd"));
        // Removes the Currency line, the file's last.
        if (c.lastLine.empty())
            lines.pop_back();
        else
            lines.back() = c.lastLine;
        const std::string file = folder.File("currency.qvd");
        WriteLinesToFile(file, lines);
        TQuenScheme scheme;
        scheme.LoadFromFile(file);
        EXPECT_EQ(CurrentFormatSettings().CurrencyString, c.currency) << c.lastLine;
    }
}

TEST(SchemeFileLoad, DamagedFilesLoadOrRaiseOnlyTheSchemeError) {
    const std::string original = ReadWholeFile(ExampleFile("TestData.qvd"));
    std::vector<std::string> damaged;
    // Cut short at many points, line ends included.
    for (std::size_t cut = 0; cut < original.size(); cut += 97) damaged.push_back(original.substr(0, cut));
    // Bytes overwritten at random places (a fixed seed, so every run tries the same files).
    std::mt19937 random(20240101);
    for (int i = 0; i < 150; ++i) {
        std::string bytes = original;
        for (int k = 0; k < 8; ++k)
            bytes[random() % bytes.size()] = static_cast<char>("[*=\r\n,.-9x\0\xFF"[random() % 13]);
        damaged.push_back(bytes);
    }
    int loaded = 0;
    int refused = 0;
    for (const auto& bytes : damaged) {
        TQuenScheme scheme;
        try {
            // Split into lines straight from the bytes, with no file written.
            scheme.LoadFromLines(LinesFromBytes(bytes));
            ++loaded;
        } catch (const EQuentivaError&) {
            ++refused;
        }
        // Whether the load succeeded or raised, the scheme is left not updating.
        EXPECT_FALSE(scheme.Updating());
    }
    // Both outcomes occur: the cuts before the unit manager fail, most damage is skipped.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST(SchemeFileLoad, ReadingIntoTheSameSchemeGivesPropertiesTheFileLacksANewSchemesValues) {
    TQuenScheme scheme;
    // Non-default values set before loading, so the checks show they were reset to a new scheme's
    // values.
    scheme.SetResidualType(rtFromSiteValue);
    scheme.SetProfitPercentage(0.3);
    scheme.SetInflationRate(0.04);
    scheme.SetDeferInMonths(5);
    // The smallest accepted file: the scheme name and the three empty manager blocks.
    TLines lines = {"[*SCHEME]", "SchemeName=Minimal", "[*UNIT_MANAGER]", "[*UNIT_MANAGER_END]",
                    "[*COST_GROUP_MANAGER]", "[*COST_GROUP_MANAGER_END]", "[*LOAN_MANAGER]", "[*LOAN_MANAGER_END]",
                    "[*SCHEME_END]"};
    scheme.LoadFromLines(lines);
    EXPECT_EQ(scheme.SchemeName(), "Minimal");
    // The file has no ResidualType line, so the new scheme's rtFromProfit loads, not the
    // rtFromSiteValue set above.
    EXPECT_EQ(scheme.ResidualType(), rtFromProfit);
    EXPECT_EQ(scheme.ProfitPercentage(), 0.15);
    EXPECT_EQ(scheme.InflationRate(), 0);
    EXPECT_EQ(scheme.DeferInMonths(), 0);
}

}  // namespace
}  // namespace quentiva
