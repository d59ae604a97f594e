// The report datasets a caller asks for, and texts that reach the tables whole: the
// funding worked example from examples/ with a split loan given a long lender name.
#include <gtest/gtest.h>

#include <string>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenCostGroupManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "reports/dmQuenReporter.h"
#include "scheme/QuenScheme.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::TFormatSettingsScope;

int RowOf(const TQuenDataTable& table, const std::string& description) {
    for (int r = 0; r < table.RecordCount(); ++r)
        if (table.CellText(r, "Description") == description) return r;
    return -1;
}

class ReportDataSetChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fScheme.LoadFromFile(ExampleFile("WorkedExample.qvd"));
        fScheme.UpdateCalculation();
    }
    TFormatSettingsScope fFormat;
    TQuenScheme fScheme;
};

TEST_F(ReportDataSetChoiceTest, OnlyTheTablesAskedForAreFilled) {
    TdmdQuenReporter reporter;
    reporter.SetScheme(&fScheme, TdmdQuenReporter::rdScheme | TdmdQuenReporter::rdCashflow);
    EXPECT_EQ(reporter.cdScheme.RecordCount(), 1);
    EXPECT_EQ(reporter.cdCashflow.RecordCount(), 3);
    EXPECT_EQ(reporter.cdUnits.RecordCount(), 0);
    EXPECT_EQ(reporter.cdLoans.RecordCount(), 0);
    // Never defined: no fields, no records, no month numbers taken.
    EXPECT_EQ(reporter.cdHorzCashflow.FieldCount(), 0);
    EXPECT_EQ(reporter.IndexNumber(), 0);

    // Asking again for the rest fills them as the whole refresh does.
    reporter.SetScheme(&fScheme, TdmdQuenReporter::rdUnits | TdmdQuenReporter::rdLoans |
                                     TdmdQuenReporter::rdHorizontalCashflow);
    EXPECT_EQ(reporter.cdUnits.RecordCount(), 2);  // the unit and the total
    EXPECT_EQ(reporter.cdLoans.RecordCount(), 3);  // two loans and the total
    EXPECT_EQ(reporter.cdHorzCashflow.FieldCount(), 3 + 3);
    EXPECT_GE(RowOf(reporter.cdHorzCashflow, "Cumulative EQUITY Debt"), 0);
}

TEST_F(ReportDataSetChoiceTest, NamesReachTheTablesWhole) {
    // 62 characters with the split row's suffix; the unit's name is longer than 50 too.
    const std::string lender = "Northern Development Finance";
    const std::string unitName = "Riverside Quarter Block A - Phase One Residential Apartments";
    TQuenLoan* bank = fScheme.LoanManager().GetLoan(0);
    bank->SetLenderName(lender);
    bank->SetSplitDebtRatio(true);
    bank->SetLinkToBuildAndAdditionalCosts(true);
    // A 10% contingency on build spend, booked as build and additional build costs:
    // 50 in each build month, all of it drawn from the bank (a split loan takes its
    // percentage of the category, 100% unless told otherwise).
    fScheme.CostGroupManager()
        .AddCostGroup("Fees")
        ->AddCost("Contingency", 0.1, btBuildAndAdditionalCosts, cltBuild, cmtStartBuild, cctBuildAndAdditionalCosts,
                  false);
    fScheme.UnitManager().GetUnit(0).SetUnitNameDev(unitName);
    fScheme.UpdateCalculation();

    TdmdQuenReporter reporter;
    reporter.SetScheme(&fScheme);
    const std::string row = lender + ": Build and Additional Build Costs";
    ASSERT_EQ(row.size(), 62u);
    const int r = RowOf(reporter.cdHorzCashflow, row);
    ASSERT_GE(r, 0) << "no row named " << row;
    EXPECT_EQ(reporter.cdHorzCashflow.CellText(r, "M1"), "50");
    EXPECT_EQ(reporter.cdUnits.CellText(0, "UnitName"), unitName);
    EXPECT_GE(RowOf(reporter.cdHorzCashflow, unitName), 0);
    EXPECT_EQ(reporter.cdLoans.CellText(1, "LoanName"), lender + " / 0.000%");
}

}  // namespace
}  // namespace quentiva
