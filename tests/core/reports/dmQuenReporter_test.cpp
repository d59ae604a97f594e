// The report datasets of small schemes made here, checked against figures worked out
// by hand: the three-month funding example (one unit built for 1,000 over two months,
// sold for 1,100 in month 3, 70% debt, no interest), and variations of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "scheme/QuenScheme.h"
#include "foundation/QuentivaError.h"
#include "reports/dmQuenReporter.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

// en_GB figures for every display text, restored afterwards.
class ReporterTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after
};

// The funding worked example: one unit built in months 1 and 2 for 1,000 (no S-curve),
// sold in month 3 for 1,100, the site (value 0) bought in month 1, a 70% debt loan and
// the equity tranche, both free of interest; profit from the site value.
struct TWorkedScheme {
    // The pointers below refer to objects reached through S, so they are only used while this
    // TWorkedScheme lives.
    TQuenScheme S;
    TQuenUnit* Unit = nullptr;
    TQuenLoan* Bank = nullptr;
    TQuenLoan* Equity = nullptr;

    TWorkedScheme() {
        // Every setter up to SetUpdating(false) sits inside this bracket; the constructor does not
        // calculate, so a test can change more before it calls Calculate.
        S.SetUpdating(true);
        S.SetSchemeName("Worked");
        S.SetStartDate(EncodeDate(2024, 1, 1));
        // With the site valued at 0 and the residual taken from the site value, the profit is the
        // sale less the build: 1,100 - 1,000 = 100.
        S.SetResidualType(rtFromSiteValue);
        S.SetSiteValue(0);
        Unit = &S.UnitManager().AddEmptyUnit("Unit 1");
        // Without the S-curve, a two-month build from month 1 spends 1,000 evenly: 500 in month 1
        // and 500 in month 2.
        Unit->SetSCurveBuildCosts(false);
        // The sales start does not follow the build end, so month 3 comes only from
        // SetSalesStartMonth.
        Unit->SetSalesStartTracksBuildEnd(false);
        Unit->SetBuildMonthStart(1);
        Unit->SetBuildDurationMonths(2);
        Unit->SetSalesStartMonth(3);
        Unit->SetSalesDurationMonth(1);
        // No capitalised valuation and no purchasers' costs keep the gross and net sale values
        // equal at 1,100.
        Unit->SetCapitalisedValuation(false);
        Unit->SetPurchasersCostsForValuation(0);
        Unit->SetBuildTotal(1000);
        // An area of 1 at a rate of 1,100 gives the sale of 1 x 1,100 = 1,100.
        Unit->UnitSalesManager().GetUnitSale(0).SetSquareArea(1);
        Unit->UnitSalesManager().GetUnitSale(0).SetRate(1100);
        // The second argument is the interest rate, which the loan labels show as "Bank / 0.000%".
        Bank = S.LoanManager().AddLoan("Bank", 0);
        // 70% of each month's 500 spend: 350 drawn from the bank in months 1 and 2, 700 in all.
        Bank->SetDebtRatio(0.7);
        Bank->SetLoanType(ltDrawDown);
        Equity = S.LoanManager().AddLoan("Equity", 0);
        Equity->SetEquityLoan(true);
        Equity->SetLoanType(ltDrawDown);
        // The equity tranche takes the remaining 30%: 150 a month, 300 in all.
        Equity->SetDebtRatio(1);
        S.SetUpdating(false);
    }
    // The reporter reads the calculated ledger, so each test calls this before SetScheme.
    void Calculate() { S.UpdateCalculation(); }
};

// Accepts a double or an int32 cell; for any other alternative, such as a null or text, it records
// a failure and returns NaN, so the comparison that follows also fails instead of passing on a
// default of 0.
double Number(const TQuenDataTable& table, int row, const char* field) {
    const TFieldValue v = table.CellValue(row, field);
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    ADD_FAILURE() << field << " of row " << row << " holds no number";
    return NAN;
}

// An empty cell is std::monostate; this tells it apart from a stored 0, which the currency format
// shows as "-".
bool IsNull(const TQuenDataTable& table, int row, const char* field) {
    return std::holds_alternative<std::monostate>(table.CellValue(row, field));
}

// The display texts of one field in record order, for comparing a whole column at once.
std::vector<std::string> Column(const TQuenDataTable& table, const char* field) {
    std::vector<std::string> texts;
    for (int r = 0; r < table.RecordCount(); ++r) texts.push_back(table.CellText(r, field));
    return texts;
}

// Returns the first matching row, or -1 when none matches; "Site Value" is both a heading and a
// posted line, so it finds the heading.
int RowOf(const TQuenDataTable& table, const std::string& description) {
    for (int r = 0; r < table.RecordCount(); ++r)
        if (table.CellText(r, "Description") == description) return r;
    return -1;
}

// ---------------------------------------------------------------- cdCashflow

TEST_F(ReporterTest, CashflowHoldsTheWorkedExampleMonthByMonth) {
    TWorkedScheme w;
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    const auto& cf = reporter.cdCashflow;
    // One record for each ledger month.
    ASSERT_EQ(cf.RecordCount(), 3);

    struct TMonth {
        int Month;
        double Build, Sale, LoanReceived, LoanBalance, Total;
        const char* BuildText;
        const char* TotalText;
    };
    // Debt draws 70% of each month's 500 and is repaid from the sale; equity principal has no column.
    const TMonth expected[] = {
        {1, -500, 0, 350, 350, -150, "(500)", "(150)"},
        {2, -500, 0, 350, 700, -150, "(500)", "(150)"},
        {3, 0, 1100, -700, 0, 400, "-", "400"},
    };
    for (int r = 0; r < 3; ++r) {
        const TMonth& e = expected[r];
        SCOPED_TRACE("month " + std::to_string(e.Month));
        EXPECT_EQ(Number(cf, r, "Month"), e.Month);
        EXPECT_DOUBLE_EQ(Number(cf, r, "BuildCosts"), e.Build);
        EXPECT_DOUBLE_EQ(Number(cf, r, "SaleProceeds"), e.Sale);
        // There are no sale costs, so the net proceeds equal the gross ones.
        EXPECT_DOUBLE_EQ(Number(cf, r, "SaleProceedsLessCosts"), e.Sale);
        EXPECT_DOUBLE_EQ(Number(cf, r, "LoanReceived"), e.LoanReceived);
        EXPECT_DOUBLE_EQ(Number(cf, r, "LoanBalance"), e.LoanBalance);
        // Month 1 gives -500 + 350 = -150; equity's 150 has no column of its own, so the total
        // does not net to 0. Month 3 gives 1,100 - 700 = 400.
        EXPECT_DOUBLE_EQ(Number(cf, r, "Total"), e.Total);
        EXPECT_DOUBLE_EQ(Number(cf, r, "SitePurchase"), 0);
        // No interest is charged, so there are no loan payments; the principal goes back as a
        // negative LoanReceived of -700 in month 3.
        EXPECT_DOUBLE_EQ(Number(cf, r, "LoanPayments"), 0);
        // Negative figures read in parentheses and zero reads "-", following the three-part
        // format.
        EXPECT_EQ(cf.CellText(r, "BuildCosts"), e.BuildText);
        EXPECT_EQ(cf.CellText(r, "Total"), e.TotalText);
    }
}

TEST_F(ReporterTest, CashflowFieldsCarryTheirLabelsAndFormat) {
    // No scheme is set: the fields exist from construction.
    TdmdQuenReporter reporter;
    const std::pair<const char*, const char*> labels[] = {
        {"Month", "Month"},
        {"BuildCosts", "Build"},
        {"AdditionalBuildCosts", "Additional Build"},
        {"MiscCosts", "MiscCosts"},
        {"SitePurchase", "Site Purchase"},
        {"SiteCosts", "Site Costs"},
        {"SaleProceeds", "Sale Proceeds"},
        {"SaleCosts", "Sale Costs"},
        {"SaleProceedsLessCosts", "Net Sale Proceeds"},
        {"LoanReceived", "Loan Received"},
        {"LoanPayments", "Loan Payments"},
        {"LoanBalance", "Loan Balance"},
        {"Total", "Total"},
    };
    // The order and count of the fields are fixed: 13 here.
    ASSERT_EQ(reporter.cdCashflow.FieldCount(), static_cast<int>(std::size(labels)));
    for (int i = 0; i < reporter.cdCashflow.FieldCount(); ++i) {
        const TQuenField& f = reporter.cdCashflow.Fields(i);
        EXPECT_EQ(f.FieldName(), labels[i].first);
        EXPECT_EQ(f.DisplayLabel(), labels[i].second);
        // Field 0 is Month, which is neither currency nor in the money format.
        if (i > 0) {
            EXPECT_EQ(f.DataType(), TQuenFieldType::ftCurrency) << f.FieldName();
            EXPECT_EQ(f.DisplayFormat(), "###,###;(###,###);-") << f.FieldName();
        }
    }
}

TEST_F(ReporterTest, NetSaleProceedsSubtractSaleCosts) {
    TWorkedScheme w;
    // 2% of the sale proceeds as a sale cost: 22 in month 3.
    TQuenCostGroup* group = w.S.CostGroupManager().AddCostGroup("Sales Costs");
    // A rate of 0.02 on the sale costs basis: 0.02 x 1,100 = 22, which the test expects in the
    // sale month, row 2.
    TQuenCost* agent = group->AddCost("Agent", 0.02, btSaleCosts, false);
    agent->SetCashflowType(cctSale);
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    const auto& cf = reporter.cdCashflow;
    ASSERT_EQ(cf.RecordCount(), 3);
    // The cost is an outgoing, so it is stored as -22, and the net proceeds are 1,100 - 22 =
    // 1,078.
    EXPECT_NEAR(Number(cf, 2, "SaleCosts"), -22, 1e-9);
    EXPECT_NEAR(Number(cf, 2, "SaleProceedsLessCosts"), 1100 - 22, 1e-9);
    EXPECT_EQ(cf.CellText(2, "SaleProceedsLessCosts"), "1,078");
}

// ---------------------------------------------------------------- cdScheme

TEST_F(ReporterTest, SchemeRecordOfTheWorkedExample) {
    TWorkedScheme w;
    w.S.SetAddress1("1 High Street");
    // The two address parts are joined with ", " in AddressSummary.
    w.S.SetTown("Leeds");
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    const auto& s = reporter.cdScheme;
    ASSERT_EQ(s.RecordCount(), 1);

    // The monthly IRR x solves -150 - 150/(1+x) + 400/(1+x)^2 = 0: with y = 1/(1+x),
    // 400y^2 - 150y - 150 = 0.
    const double y = (150 + std::sqrt(150.0 * 150.0 + 4 * 400.0 * 150.0)) / 800;
    const double monthlyIrr = 1 / y - 1;
    // Compounded over 12 months this comes to roughly 864% a year.
    const double annualIrr = std::pow(1 + monthlyIrr, 12) - 1;
    // NPV and DCF discount month i by (1 + m)^i, m the monthly equivalent of 8%.
    const double m = std::pow(1.08, 0.083333333) - 1;
    // Month 1 is discounted as well: -149.04 - 148.09 + 392.38, about 95.25.
    const double npv = -150 / (1 + m) - 150 / std::pow(1 + m, 2) + 400 / std::pow(1 + m, 3);

    struct TFigure {
        const char* Field;
        double Value;
        const char* Text;
    };
    // ProfitPercentage is 100 / 1,000 x 100 = 10. In this dataset the costs are stored negative
    // but read without parentheses ("1,000"), unlike the cashflow.
    const TFigure figures[] = {
        {"ProfitAmount", 100, "100"},
        {"ProfitPercentage", 10, "10.000%"},
        {"BuildCosts", -1000, "1,000"},
        {"TotalDevelopmentCosts", -1000, "1,000"},
        {"DevCostsExcludingSiteAndFees", -1000, "1,000"},
        {"FinanceCosts", 0, "-"},
        {"TotalFinanceCosts", 0, "-"},
        {"SaleCosts", 0, "-"},
        {"SiteCosts", 0, "-"},
        {"AdditionalBuildCosts", 0, "-"},
        {"SiteValue", 0, "-"},
        {"GrossSaleValue", 1100, "1,100"},
        {"NetSaleValue", 1100, "1,100"},
        {"ProfitGDV", 100.0 / 1100.0 * 100, "9.091%"},
        {"NPVRate", 8, "8.000%"},
        {"Units", 1, "1"},
        {"TotalMonths", 3, "3"},
    };
    for (const auto& f : figures) {
        SCOPED_TRACE(f.Field);
        EXPECT_NEAR(Number(s, 0, f.Field), f.Value, 1e-9);
        EXPECT_EQ(s.CellText(0, f.Field), f.Text);
    }
    // The tolerance is relative because the IRR runs into the hundreds of percent.
    EXPECT_NEAR(Number(s, 0, "IRR"), annualIrr * 100, 1e-9 * annualIrr * 100);
    EXPECT_NEAR(Number(s, 0, "NPVValue"), npv, 1e-9);
    EXPECT_NEAR(Number(s, 0, "DCFSiteValue"), npv, 1e-9);
    // This is the NPV less the profit of 100.
    EXPECT_NEAR(Number(s, 0, "DCFSiteValueExcludingProfit"), npv - 100, 1e-9);

    // Month m is dated the start plus (m - 1) months: builds in January and February,
    // sells in March, which is also the last month.
    const std::pair<const char*, const char*> dates[] = {
        {"StartDate", "Jan/2024"},          {"PurchaseDate", "Jan/2024"},
        {"ConstructionStartDate", "Jan/2024"}, {"ConstructionEndDate", "Feb/2024"},
        {"SaleStartDate", "Mar/2024"},      {"EndDate", "Mar/2024"},
    };
    for (const auto& [field, text] : dates) EXPECT_EQ(s.CellText(0, field), text) << field;

    EXPECT_EQ(s.CellText(0, "SchemeName"), "Worked");
    EXPECT_EQ(s.CellText(0, "AddressSummary"), "1 High Street, Leeds");
    EXPECT_EQ(s.CellText(0, "GDVSqUnitPrefix"), "GDV / sq ft");
    // Only the length of ID is checked.
    EXPECT_EQ(s.CellText(0, "ID").size(), 15u);
    EXPECT_TRUE(IsNull(s, 0, "UngearedIRR"));
    // No "Fees" cost group: no fees figure.
    EXPECT_TRUE(IsNull(s, 0, "BuildFees"));
    EXPECT_EQ(s.CellText(0, "BuildFees"), "");
    // No areas: no value per area.
    EXPECT_TRUE(IsNull(s, 0, "GDVPerSquareUnit"));
}

TEST_F(ReporterTest, AnIrrThatCannotBeFoundIsEmptyAndReadsNotAvailable) {
    struct TCase {
        const char* Name;
        // Rate says whether an IRR should be found.
        double Build, DebtRatio;
        bool Rate;
    };
    // At 150% of a 600 build the loan draws 450 a month against 300 spent and the rest
    // goes straight back to it: months 1 and 2 net to 0, month 3 brings 500. Nothing
    // is put in, so no rate can be found.
    const TCase cases[] = {{"70% debt", 1000, 0.7, true}, {"150% debt", 600, 1.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWorkedScheme w;
        w.Unit->SetBuildTotal(c.Build);
        w.Bank->SetDebtRatio(c.DebtRatio);
        w.Calculate();
        TdmdQuenReporter reporter;
        reporter.SetScheme(&w.S);
        const auto& s = reporter.cdScheme;
        // The IRR cell is null exactly when no rate can be found.
        EXPECT_EQ(IsNull(s, 0, "IRR"), !c.Rate);
        const std::string text = s.CellText(0, "IRR");
        if (c.Rate) {
            EXPECT_GT(Number(s, 0, "IRR"), 0);
            EXPECT_TRUE(text.ends_with("%")) << text;
        } else {
            // A null IRR reads "n/a" rather than blank.
            EXPECT_EQ(text, "n/a");
        }
        // Only the IRR reads n/a when empty: the missing fees figure stays blank.
        EXPECT_TRUE(IsNull(s, 0, "BuildFees"));
        EXPECT_EQ(s.CellText(0, "BuildFees"), "");
    }

    // Without a single payment there is nothing to return: a rate of 0, shown as the
    // format's zero.
    TQuenScheme empty;
    empty.SetStartDate(EncodeDate(2024, 1, 1));
    empty.UpdateCalculation();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&empty);
    // The IRR is a stored 0, not null, so it reads "-" where a missing rate reads "n/a".
    EXPECT_EQ(Number(reporter.cdScheme, 0, "IRR"), 0);
    EXPECT_EQ(reporter.cdScheme.CellText(0, "IRR"), "-");
}

TEST_F(ReporterTest, PurchaseDeferralShowsInMonthsAndMovesThePurchaseDate) {
    TWorkedScheme w;
    // A deferral of 2 months moves the purchase from month 1 to month 3, March.
    w.S.SetDeferInMonths(2);
    // Metric dimensions change the per-area prefix to "sq m" and show Metric as "True".
    w.S.SetMetricDimensions(true);
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    EXPECT_EQ(reporter.cdScheme.CellText(0, "PurchaseDeferred"), "2 month(s)");
    EXPECT_EQ(reporter.cdScheme.CellText(0, "PurchaseDate"), "Mar/2024");
    EXPECT_EQ(reporter.cdScheme.CellText(0, "GDVSqUnitPrefix"), "GDV / sq m");
    EXPECT_EQ(reporter.cdScheme.CellText(0, "Metric"), "True");
}

TEST_F(ReporterTest, ValuePerAreaNeedsAGrossArea) {
    struct TCase {
        const char* Name;
        double GrossArea;
        double Rate;          // sale rate per net area
        bool Null;
        const char* Text;
    };
    // Net area 80 throughout: 80 x 13.75 = 1,100.
    const TCase cases[] = {
        {"value over net area", 100, 13.75, false, "13.75"},
        {"no gross area", 0, 13.75, true, ""},
        {"no sale value", 100, 0, false, "n/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWorkedScheme w;
        // The ratio is turned off so that the gross and net areas set below are both taken as
        // given.
        w.Unit->SetUseGrossToNetRatio(false);
        w.Unit->SetGrossArea(c.GrossArea);
        w.Unit->SetNetArea(80);
        w.Unit->UnitSalesManager().GetUnitSale(0).SetRate(c.Rate);
        w.Calculate();
        TdmdQuenReporter reporter;
        reporter.SetScheme(&w.S);
        EXPECT_EQ(IsNull(reporter.cdScheme, 0, "GDVPerSquareUnit"), c.Null);
        EXPECT_EQ(reporter.cdScheme.CellText(0, "GDVPerSquareUnit"), c.Text);
        if (!c.Null) {
            // GDV over net area: 80 x 13.75 / 80 = 13.75. In the case with no sale value, the
            // stored 0 reads "n/a", while a gross area of 0 leaves the cell null and blank.
            EXPECT_DOUBLE_EQ(Number(reporter.cdScheme, 0, "GDVPerSquareUnit"), 80 * c.Rate / 80);
        }
    }
}

TEST_F(ReporterTest, FinanceCostsAddDebtAndEquityInterest) {
    TWorkedScheme w;
    w.Bank->SetInterestRate(0.12);
    w.Equity->SetInterestRate(0.2);
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    const TQuenCashflow& ledger = w.S.Cashflow();
    // Ledger totals by payment type; outgoings are negative, as the ASSERT_LTs require.
    const double debt = ledger.GetTotalForPaymentType(cptDebtInterest);
    const double equity = ledger.GetTotalForPaymentType(cptEquityInterest);
    ASSERT_LT(debt, 0);
    ASSERT_LT(equity, 0);
    // The finance costs are exactly the sum of the two interest totals, with no other charge.
    EXPECT_EQ(Number(reporter.cdScheme, 0, "FinanceCosts"), debt + equity);
    EXPECT_EQ(Number(reporter.cdScheme, 0, "TotalFinanceCosts"), debt + equity);

    // Each loan's interest comes out positive; the total record holds both kinds.
    const auto& loans = reporter.cdLoans;
    // Two loans and a total record.
    ASSERT_EQ(loans.RecordCount(), 3);
    // Equity is listed before Bank although it was added after it. The label is the name and the
    // rate times 100 to three decimals.
    EXPECT_EQ(loans.CellText(0, "LoanName"), "Equity / 20.000%");
    EXPECT_EQ(Number(loans, 0, "TotalInterest"), -equity);
    EXPECT_EQ(loans.CellText(1, "LoanName"), "Bank / 12.000%");
    EXPECT_EQ(Number(loans, 1, "TotalInterest"), -debt);
    EXPECT_EQ(loans.CellText(2, "LoanName"), "TOTAL");
    EXPECT_EQ(Number(loans, 2, "TotalInterest"), -debt - equity);
}

// ---------------------------------------------------------------- cdCostGroup and fees

TEST_F(ReporterTest, FeesGroupListsCostsWithCashflowAndItsTotalIsTheBuildFees) {
    TWorkedScheme w;
    TQuenCostGroup* fees = w.S.CostGroupManager().AddCostGroup("Fees");
    // 3.5% of the build spend of 1,000: 35 in all.
    fees->AddCost("Architect", 0.035, btBuildCosts, false);
    // A fixed receipt of 5,000 at the start of the build (a revenue line holds it negated).
    TQuenCost* grant = fees->AddCost("Grant", -5000, btManualGlobal, false);
    grant->SetManualTriggerType(cmtStartBuild);
    // A rate of 0 produces no cashflow and is left out.
    fees->AddCost("Nothing", 0, btBuildCosts, false);
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);

    const auto& g = reporter.cdCostGroup;
    // "Nothing" has no cashflow, so two costs and the TOTAL line remain.
    ASSERT_EQ(g.RecordCount(), 3);
    EXPECT_EQ(Column(g, "CostName"), (std::vector<std::string>{"Architect", "Grant", "TOTAL"}));
    // A percentage basis shows the rate times 100 to three decimals, a fixed amount shows its
    // size, and the TOTAL line shows neither.
    EXPECT_EQ(Column(g, "FeeAmountDisplay"), (std::vector<std::string>{"3.500%", "5,000", ""}));
    EXPECT_EQ(Column(g, "Basis"), (std::vector<std::string>{"Build Costs", "Fixed amount/scheme", ""}));
    EXPECT_NEAR(Number(g, 0, "FeeAmount"), 3.5, 1e-12);
    // FeeAmount is the size of 5,000, while TotalCost below carries the sign.
    EXPECT_DOUBLE_EQ(Number(g, 1, "FeeAmount"), 5000);
    EXPECT_NEAR(Number(g, 0, "TotalCost"), 35, 1e-9);
    EXPECT_DOUBLE_EQ(Number(g, 1, "TotalCost"), -5000);
    // The total is 35 - 5,000 = -4,965.
    EXPECT_NEAR(Number(g, 2, "TotalCost"), 35 - 5000, 1e-9);
    EXPECT_EQ(g.CellText(1, "TotalCost"), "(5,000)");

    // The scheme's fees are the group's total line.
    EXPECT_EQ(Number(reporter.cdScheme, 0, "BuildFees"), Number(g, 2, "TotalCost"));
}

TEST_F(ReporterTest, GroupWhoseCostsAllTotalZeroHasOnlyItsTotalLine) {
    TWorkedScheme w;
    TQuenCostGroup* group = w.S.CostGroupManager().AddCostGroup("Quiet");
    group->AddCost("Zero rate", 0, btBuildCosts, false);
    // A manual amount of 0 has no cashflow either, so it is left out like a zero rate.
    group->AddCost("Zero sum", 0, btManualGlobal, false);
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    // The list is refilled for this group, whatever SetScheme put there before.
    reporter.BuildCostGroup(*group);
    const auto& g = reporter.cdCostGroup;
    ASSERT_EQ(g.RecordCount(), 1);
    EXPECT_EQ(g.CellText(0, "CostName"), "TOTAL");
    EXPECT_DOUBLE_EQ(Number(g, 0, "TotalCost"), 0);
    // The group is not named "Fees": the scheme has no fees figure.
    EXPECT_TRUE(IsNull(reporter.cdScheme, 0, "BuildFees"));
}

// ---------------------------------------------------------------- cdUnits

TEST_F(ReporterTest, UnitsEndWithTheManagersTotals) {
    TWorkedScheme w;
    // "Shop" has no build total or sale rate; its one-month build and capitalised valuation are
    // what set it apart.
    TQuenUnit& second = w.S.UnitManager().AddEmptyUnit("Shop");
    second.SetSCurveBuildCosts(false);
    second.SetSalesStartTracksBuildEnd(false);
    second.SetBuildMonthStart(1);
    second.SetBuildDurationMonths(1);
    second.SetSalesStartMonth(2);
    second.SetSalesDurationMonth(1);
    second.SetCapitalisedValuation(true);
    // A yield of 0.065 is stored times 100 as 6.5 and reads "6.500%".
    second.SetValuationYield(0.065);
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    const auto& u = reporter.cdUnits;
    ASSERT_EQ(u.RecordCount(), 3);
    // Units appear in the order they were added, then TOTAL.
    EXPECT_EQ(Column(u, "UnitName"), (std::vector<std::string>{"Unit 1", "Shop", "TOTAL"}));
    // The TOTAL line leaves LetPriorToSale blank.
    EXPECT_EQ(Column(u, "LetPriorToSale"), (std::vector<std::string>{"No", "No", ""}));
    // The yield only for a capitalised unit, times 100.
    EXPECT_TRUE(IsNull(u, 0, "Yield"));
    EXPECT_NEAR(Number(u, 1, "Yield"), 6.5, 1e-12);
    EXPECT_EQ(u.CellText(1, "Yield"), "6.500%");
    EXPECT_DOUBLE_EQ(Number(u, 0, "BuildTotal"), 1000);
    EXPECT_DOUBLE_EQ(Number(u, 0, "GrossValue"), 1100);
    EXPECT_EQ(Number(u, 0, "BuildStart"), 1);
    EXPECT_EQ(Number(u, 0, "BuildDuration"), 2);
    EXPECT_EQ(Number(u, 0, "SalesStart"), 3);

    const TQuenUnitManager& m = w.S.UnitManager();
    // Each total is compared with ==: the line takes the unit manager's own totals.
    EXPECT_EQ(Number(u, 2, "GrossValue"), m.GetTotalGrossValue());
    EXPECT_EQ(Number(u, 2, "NetValue"), m.GetTotalNetValue());
    EXPECT_EQ(Number(u, 2, "BuildTotal"), m.GetTotalBuildCosts());
    EXPECT_EQ(Number(u, 2, "GrossArea"), m.GetTotalGrossArea());
    EXPECT_EQ(Number(u, 2, "NetArea"), m.GetTotalNetArea());
    EXPECT_EQ(Number(u, 2, "RentReceived"), m.GetTotalRentReceived());
    // Per-unit fields have no meaning on the total line and stay null.
    for (const char* field : {"UnitType", "BuildStart", "BuildDuration", "BuildRate", "Yield", "LetPriorToSale"})
        EXPECT_TRUE(IsNull(u, 2, field)) << field;
    // The total line gets its own ID, distinct from the first unit's.
    EXPECT_NE(u.CellText(2, "ID"), u.CellText(0, "ID"));
}

TEST_F(ReporterTest, SchemeWithoutUnitsHasOnlyTheTotalAndNoMonthColumns) {
    TQuenScheme scheme;
    scheme.SetStartDate(EncodeDate(2024, 1, 1));
    scheme.UpdateCalculation();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&scheme);
    // With no units, only the zero TOTAL line remains.
    ASSERT_EQ(reporter.cdUnits.RecordCount(), 1);
    EXPECT_EQ(reporter.cdUnits.CellText(0, "UnitName"), "TOTAL");
    for (const char* field : {"GrossArea", "NetArea", "GrossValue", "NetValue", "BuildTotal", "RentReceived"})
        EXPECT_DOUBLE_EQ(Number(reporter.cdUnits, 0, field), 0) << field;
    // With no months, the cashflow has no records and TotalMonths is 0.
    EXPECT_EQ(reporter.cdCashflow.RecordCount(), 0);
    EXPECT_EQ(Number(reporter.cdScheme, 0, "TotalMonths"), 0);
    // Description, Index and DisplayIndex only.
    EXPECT_EQ(reporter.cdHorzCashflow.FieldCount(), 3);
    // A new scheme has no loans, so only the loans' TOTAL line is listed.
    EXPECT_EQ(reporter.cdLoans.RecordCount(), 1);
    EXPECT_EQ(reporter.cdLoans.CellText(0, "LoanName"), "TOTAL");
}

// ---------------------------------------------------------------- cdLoans

TEST_F(ReporterTest, LoansMentioningEquitySortFirstAndTheTotalLast) {
    struct TLoanCase {
        const char* Lender;
        bool Equity;
        double Ratio;
        bool Split;
    };
    const TLoanCase added[] = {
        {"Senior Bank", false, 0.655, false},
        {"Mezzanine", false, 0.1, true},
        {"Equity Partner", true, 0.245, false},
    };
    TWorkedScheme w;
    // The worked scheme's Bank and Equity are removed, so only the three loans below are listed.
    w.S.LoanManager().ClearAllLoans();
    for (const auto& c : added) {
        // A rate of 0.05 reads "5.000%" in each LoanName.
        TQuenLoan* loan = w.S.LoanManager().AddLoan(c.Lender, 0.05);
        loan->SetEquityLoan(c.Equity);
        loan->SetDebtRatio(c.Ratio);
        loan->SetSplitDebtRatio(c.Split);
        loan->SetLoanType(ltDrawDown);
    }
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    const auto& l = reporter.cdLoans;
    // The equity loan, added third, comes first; the others keep the order in which they were
    // added.
    EXPECT_EQ(Column(l, "LoanName"), (std::vector<std::string>{"Equity Partner / 5.000%", "Senior Bank / 5.000%",
                                                                 "Mezzanine / 5.000%", "TOTAL"}));
    // RatioDisplay is the ratio times 100 to two decimals; a split loan shows "Split by type" in
    // its place.
    EXPECT_EQ(Column(l, "RatioDisplay"), (std::vector<std::string>{"24.50%", "65.50%", "Split by type", ""}));
    // Equity sorts at -1, the others at 0 and 1 in order, and the total at 3, the number of loans.
    EXPECT_EQ(Column(l, "SortIndex"), (std::vector<std::string>{"-1", "0", "1", "3"}));
    EXPECT_NEAR(Number(l, 1, "DebtRatio"), 65.5, 1e-12);
    // DebtRatio holds the same 65.5 but reads with a single decimal.
    EXPECT_EQ(l.CellText(1, "DebtRatio"), "65.5%");
    EXPECT_EQ(l.CellText(1, "InterestRate"), "5.000%");
    // What each loan borrowed, from the ledger; the highest running principal as exposure.
    for (int r = 0; r < 3; ++r) {
        // Row 0 is loan 2, Equity Partner; rows 1 and 2 are loans 0 and 1.
        const TQuenLoan* loan = w.S.LoanManager().GetLoan(r == 0 ? 2 : r - 1);
        EXPECT_EQ(Number(l, r, "TotalBorrowing"), w.S.Cashflow().GetTotalAmountBorrowedForLoan(loan));
        EXPECT_EQ(Number(l, r, "MaximumExposure"), loan->MaxLoanBorrowed());
    }
}

TEST_F(ReporterTest, WorkedExampleLoansBorrowSeventyAndThirtyPerCent) {
    TWorkedScheme w;
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    const auto& l = reporter.cdLoans;
    ASSERT_EQ(l.RecordCount(), 3);
    EXPECT_EQ(l.CellText(0, "LoanName"), "Equity / 0.000%");
    // Equity draws 150 in each of months 1 and 2: 300.
    EXPECT_DOUBLE_EQ(Number(l, 0, "TotalBorrowing"), 300);
    // Nothing is repaid before month 3, so the peak principal equals the total borrowed.
    EXPECT_DOUBLE_EQ(Number(l, 0, "MaximumExposure"), 300);
    EXPECT_EQ(l.CellText(1, "LoanName"), "Bank / 0.000%");
    // The bank draws 350 in each of months 1 and 2: 700.
    EXPECT_DOUBLE_EQ(Number(l, 1, "TotalBorrowing"), 700);
    EXPECT_DOUBLE_EQ(Number(l, 1, "MaximumExposure"), 700);
    EXPECT_EQ(l.CellText(1, "TotalBorrowing"), "700");
    EXPECT_EQ(l.CellText(1, "RatioDisplay"), "70.00%");
}

// ---------------------------------------------------------------- cdHorzCashflow

TEST_F(ReporterTest, HorizontalCashflowRowsOfTheWorkedExample) {
    TWorkedScheme w;
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    const auto& h = reporter.cdHorzCashflow;

    // Three fixed fields (Description, Index and DisplayIndex) plus M1 to M3.
    ASSERT_EQ(h.FieldCount(), 3 + 3);
    // Each month's label is its number and the month as "Mon-yy".
    EXPECT_EQ(h.FieldByName("M1").DisplayLabel(), "1. Jan-24");
    EXPECT_EQ(h.FieldByName("M2").DisplayLabel(), "2. Feb-24");
    EXPECT_EQ(h.FieldByName("M3").DisplayLabel(), "3. Mar-24");
    EXPECT_FALSE(h.FieldByName("Index").Visible());
    EXPECT_FALSE(h.FieldByName("DisplayIndex").Visible());

    // 25 rows; an empty description marks a separator row.
    const std::vector<std::string> descriptions = {
        "Build Costs", "Unit 1", "", "Sales", "Unit 1", "", "Site Value", "Site Value", "", "Finance", "",
        "Principal:", "Bank: Borrowed", "Bank: Repaid", "Equity: Borrowed", "Equity: Repaid", "", "Interest:", "Bank",
        "Equity", "", "Cumulative Loan Debt", "", "TOTAL", "Cumulative EQUITY Debt"};
    EXPECT_EQ(Column(h, "Description"), descriptions);
    const std::vector<std::string> headings = {"Build Costs", "Sales", "Site Value", "Finance", "Principal:",
                                               "Interest:", "Cumulative Loan Debt", "TOTAL",
                                               "Cumulative EQUITY Debt"};
    for (int r = 0; r < h.RecordCount(); ++r) {
        // Heading rows carry DisplayIndex "1".
        const bool heading = h.CellText(r, "DisplayIndex") == "1";
        const bool namedAsHeading =
            std::find(headings.begin(), headings.end(), h.CellText(r, "Description")) != headings.end() &&
            !(h.CellText(r, "Description") == "Site Value" && r == 7);
        EXPECT_EQ(heading, namedAsHeading) << "row " << r;
        // Every posted row is numbered 0, 10, 20, ...
        EXPECT_EQ(Number(h, r, "Index"), 10 * r);
    }

    struct TRow {
        int Row;
        double M1, M2, M3;
    };
    // Rows 12, 21 and 23 are "Bank: Borrowed", "Cumulative Loan Debt" and "TOTAL".
    const TRow rows[] = {
        {1, -500, -500, 0},       // build of Unit 1
        {4, 0, 0, 1100},          // sale of Unit 1
        {12, 350, 350, 0},        // the bank's drawings
        {21, 350, 700, 0},        // debt outstanding
        {23, -150, -150, 400},    // the month totals
    };
    for (const auto& e : rows) {
        SCOPED_TRACE("row " + std::to_string(e.Row));
        EXPECT_DOUBLE_EQ(Number(h, e.Row, "M1"), e.M1);
        EXPECT_DOUBLE_EQ(Number(h, e.Row, "M2"), e.M2);
        EXPECT_DOUBLE_EQ(Number(h, e.Row, "M3"), e.M3);
    }
    // Row 13, "Bank: Repaid", takes back the whole 700 from the sale.
    EXPECT_DOUBLE_EQ(Number(h, 13, "M3"), -700);
    EXPECT_EQ(h.CellText(23, "M1"), "(150)");
    // The site value row holds the purchase only.
    EXPECT_DOUBLE_EQ(Number(h, 7, "M1"), 0);
    EXPECT_TRUE(IsNull(h, 7, "M2"));
    EXPECT_TRUE(IsNull(h, 7, "M3"));
}

TEST_F(ReporterTest, HorizontalCashflowPlacesTheSiteInItsPurchaseMonthAndKeepsNumbering) {
    TWorkedScheme w;
    // A site of 250 bought one month late: the outgoing falls in month 2.
    w.S.SetSiteValue(250);
    w.S.SetDeferInMonths(1);
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    const auto& h = reporter.cdHorzCashflow;
    // RowOf stops at the heading, so the posted line is the row after it.
    const int site = RowOf(h, "Site Value") + 1;
    ASSERT_EQ(h.CellText(site, "Description"), "Site Value");
    EXPECT_TRUE(IsNull(h, site, "M1"));
    EXPECT_DOUBLE_EQ(Number(h, site, "M2"), -250);
    EXPECT_TRUE(IsNull(h, site, "M3"));

    // A second fill on the same module continues the numbers; a longer one adds columns.
    const int rows = h.RecordCount();
    // After a fill, IndexNumber is the next number to hand out: ten times the rows posted.
    EXPECT_EQ(reporter.IndexNumber(), 10 * rows);
    // A refill with five month columns on the same reporter.
    reporter.BuildHorizontalCashflow(5);
    EXPECT_EQ(h.FieldCount(), 3 + 5);
    EXPECT_EQ(h.FieldByName("M5").DisplayLabel(), "5. May-24");
    // The new first row carries on from the earlier numbering instead of restarting at 0.
    EXPECT_EQ(Number(h, 0, "Index"), 10 * rows);
    // Months beyond the ledger have no figures.
    EXPECT_TRUE(IsNull(h, RowOf(h, "TOTAL"), "M4"));
}

TEST_F(ReporterTest, SplitLoanShowsOnlyTheCategoriesItDrawsFor) {
    TWorkedScheme w;
    // With split ratios, the bank is tied only to build costs at 70%: 0.7 x 500 = 350 a month.
    w.S.LoanManager().SetAllLoansSplitDebtRatioProperty(true);
    w.Bank->SetLinkToBuildCosts(true);
    w.Bank->SetPercentageOfBuildCosts(0.7);
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    const auto& h = reporter.cdHorzCashflow;
    const int build = RowOf(h, "Bank: Build Costs");
    ASSERT_GE(build, 0);
    EXPECT_NEAR(Number(h, build, "M1"), 350, 1e-9);
    EXPECT_NEAR(Number(h, build, "M2"), 350, 1e-9);
    EXPECT_DOUBLE_EQ(Number(h, build, "M3"), 0);
    // A split loan gets rows only for the categories it draws for, and no plain "Borrowed" row.
    for (const char* absent : {"Bank: Site Costs", "Bank: Site Purchase", "Bank: Misc Costs", "Bank: Borrowed"})
        EXPECT_EQ(RowOf(h, absent), -1) << absent;
    // Each split loan still shows its own repaid principal.
    EXPECT_GE(RowOf(h, "Bank: Principal Repaid"), 0);
    EXPECT_GE(RowOf(h, "Equity: Principal Repaid"), 0);
    // A blank row separates the second split loan from the first.
    EXPECT_EQ(h.CellText(RowOf(h, "Bank: Principal Repaid") + 1, "Description"), "");
}

TEST_F(ReporterTest, CopyOfTheHorizontalCashflowKeepsLabelsAndFormats) {
    TWorkedScheme w;
    w.Calculate();
    TQuenDataTable copy;
    // The static call copies the worked scheme's horizontal cashflow into a separate table.
    TdmdQuenReporter::GetDataSetForHorizontalCashflow(w.S, copy);
    ASSERT_EQ(copy.FieldCount(), 6);
    // The same 6 fields and 25 rows as the reporter's own table.
    ASSERT_EQ(copy.RecordCount(), 25);
    EXPECT_EQ(copy.FieldByName("M2").DisplayLabel(), "2. Feb-24");
    EXPECT_EQ(copy.FieldByName("M2").DisplayFormat(), "###,###;(###,###);-");
    // The copied cell text follows the copied format: 400 in month 3.
    EXPECT_EQ(copy.CellText(RowOf(copy, "TOTAL"), "M3"), "400");
    // Visibility is the receiving table's own.
    EXPECT_TRUE(copy.FieldByName("Index").Visible());
}

TEST_F(ReporterTest, ClearingTheSchemeKeepsTheTables) {
    TWorkedScheme w;
    w.Calculate();
    TdmdQuenReporter reporter;
    reporter.SetScheme(&w.S);
    // Clearing the scheme leaves the last filled tables in place.
    reporter.SetScheme(nullptr);
    EXPECT_EQ(reporter.Scheme(), nullptr);
    EXPECT_EQ(reporter.cdCashflow.RecordCount(), 3);
    // A rebuild needs a scheme, so building with none throws.
    EXPECT_THROW(reporter.BuildCashflow(), EQuentivaError);
}

}  // namespace
}  // namespace quentiva
