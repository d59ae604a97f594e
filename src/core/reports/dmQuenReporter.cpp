/*
 * Builds in-memory report tables from a scheme: one summary row, a row per unit, a row per ledger
 * month, a row per loan, a row per cost of one cost group, and a horizontal cashflow with one
 * column per month. SetScheme stores the scheme and refills the tables named by its flag set.
 * Every fill starts from an empty table and leaves the cursor on the first row, and the unit, loan
 * and cost-group fills end with a TOTAL row. The horizontal table's month columns are redefined on
 * each fill, and THorizontalCashflowRows appends its rows in a fixed order, each post numbered by
 * the before-post handler set in the constructor. BuildScheme also refills the cost-group table
 * with the fees group so that it can read that group's total.
 */
#include "reports/dmQuenReporter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenCostGroupManager.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "engine/Returns.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/NumberFormat.h"
#include "scheme/QuenScheme.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"
#include "ledger/QuenCashflow.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "ledger/QuenLoanPayments.h"
#include "reports/SchemeTotals.h"

namespace quentiva {

namespace {

using FT = TQuenFieldType;

// Text fields are defined without a length limit: names and descriptions reach the
// reports whole (a 50-character field would cut a split loan's longest row name).
TQuenField& Define(TQuenDataTable& table, const char* name, FT type, int /*nominalSize*/, const char* label,
                   const char* format = "") {
    TQuenField& field = table.AddField(name, type, 0);
    field.SetDisplayLabel(label);
    // An empty format string leaves the field's default display, so only the fields that pass a
    // format get one.
    if (*format != '\0') field.SetDisplayFormat(format);
    return field;
}

std::string UpperCase(std::string text) {
    // The cast to unsigned char is needed because std::toupper has undefined behaviour for
    // negative char values, which bytes above 127 produce where char is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Closes the table and opens it again empty, keeping its field definitions.
void Recreate(TQuenDataTable& table) {
    // Closing discards the rows, and CreateDataSet reopens the table with the same field list, so
    // a refill never mixes old and new rows.
    table.Close();
    table.CreateDataSet();
}

void SetFloat(TQuenDataTable& table, const char* field, double value) { table.FieldByName(field).SetAsFloat(value); }
void SetInt(TQuenDataTable& table, const char* field, std::int64_t value) {
    table.FieldByName(field).SetAsInteger(value);
}
void SetText(TQuenDataTable& table, const char* field, const std::string& value) {
    table.FieldByName(field).SetAsString(value);
}
void SetDate(TQuenDataTable& table, const char* field, TDateTime value) {
    table.FieldByName(field).SetAsDateTime(value);
}

}  // namespace

// Every field must be defined before CreateDataSet opens a table. The horizontal cashflow is left
// out here because its month columns depend on the scheme and are defined on each fill.
TdmdQuenReporter::TdmdQuenReporter() {
    DefineSchemeFields();
    DefineUnitFields();
    DefineCashflowFields();
    DefineLoanFields();
    DefineCostGroupFields();
    cdScheme.CreateDataSet();
    cdUnits.CreateDataSet();
    cdCashflow.CreateDataSet();
    cdLoans.CreateDataSet();
    cdCostGroup.CreateDataSet();

    // Loans whose name mentions equity come first, then the others in the loan
    // manager's order; the total (appended last, with the highest count) stays last.
    cdLoans.SetBeforePost([](TQuenDataTable& table) {
        // The name is upper-cased so that "Equity", "equity" and "EQUITY" all match. Other rows
        // take the record count at the moment they are posted, so later rows get higher numbers.
        // For example, an equity loan posted third gets -1 and sorts ahead of the two loans posted
        // before it.
        const std::string name = UpperCase(table.FieldByName("LoanName").AsString());
        table.FieldByName("SortIndex")
            .SetAsInteger(name.find("EQUITY") != std::string::npos ? -1 : table.RecordCount());
    });
    // Every posted row of the horizontal cashflow takes the next number; discarded rows take none.
    cdHorzCashflow.SetBeforePost(
        [this](TQuenDataTable& table) { table.FieldByName("Index").SetAsInteger(NextIndexNumber()); });
}

// Shorthand that refills every table.
void TdmdQuenReporter::SetScheme(TQuenScheme* value) { SetScheme(value, rdAll); }

// dataSets is a bit mask: only the tables whose flag is set are rebuilt, and the rest keep their
// earlier rows. A null scheme is stored but builds nothing, so the tables keep the previous
// scheme's data until a later call gives a scheme.
void TdmdQuenReporter::SetScheme(TQuenScheme* value, unsigned dataSets) {
    fScheme = value;
    if (value == nullptr) return;
    // The summary is built first. When it runs, it also overwrites cdCostGroup with the fees
    // group.
    if ((dataSets & rdScheme) != 0) BuildScheme();
    if ((dataSets & rdUnits) != 0) BuildUnits(true);
    if ((dataSets & rdCashflow) != 0) BuildCashflow();
    if ((dataSets & rdLoans) != 0) BuildLoans();
    // Passing 0 asks for as many month columns as the scheme's total number of months.
    if ((dataSets & rdHorizontalCashflow) != 0) BuildHorizontalCashflow(0);
}

TQuenScheme& TdmdQuenReporter::CheckedScheme() const {
    // Every Build method goes through this check, so calling one before a scheme is given throws
    // instead of dereferencing null.
    if (fScheme == nullptr) throw EQuentivaError("No scheme has been given to the reports");
    return *fScheme;
}

void TdmdQuenReporter::RefreshAll() {
    // Called only for its check, so a refresh with no scheme throws rather than returning quietly
    // through SetScheme's null case.
    CheckedScheme();
    SetScheme(fScheme, rdAll);
}

// Gives the month column names, for example k = 12 gives "M12". THorizontalCashflowRows looks up
// only "M1" by name and reaches the others by position.
std::string TdmdQuenReporter::MonthField(int k) { return "M" + std::to_string(k); }

// Returns the current number, then moves the counter on by 10. For example, with the counter at 30
// the row gets 30 and the next row gets 40.
int TdmdQuenReporter::NextIndexNumber() {
    const int number = fIndexNumber;
    fIndexNumber += 10;
    return number;
}

// ---------------------------------------------------------------- field definitions

void TdmdQuenReporter::DefineSchemeFields() {
    auto& t = cdScheme;
    Define(t, "ID", FT::ftString, 15, "ID");
    Define(t, "SchemeName", FT::ftString, 50, "Scheme Name");
    Define(t, "Address1", FT::ftString, 75, "Address 1");
    Define(t, "Address2", FT::ftString, 75, "Address 2");
    Define(t, "Address3", FT::ftString, 75, "Address 3");
    Define(t, "Town", FT::ftString, 75, "Town");
    Define(t, "PostCode", FT::ftString, 75, "Post Code");
    Define(t, "StartDate", FT::ftDate, 0, "Start Date", MonthYearFormat);
    Define(t, "AddressSummary", FT::ftString, 200, "Address Summary");
    Define(t, "Units", FT::ftInteger, 0, "Units");
    Define(t, "ProfitPercentage", FT::ftFloat, 0, "Profit %", PercentFormat);
    Define(t, "FinanceCosts", FT::ftCurrency, 0, "Finance Costs", CostFormat);
    Define(t, "SaleCosts", FT::ftCurrency, 0, "Sale Costs", CostFormat);
    Define(t, "SiteCosts", FT::ftCurrency, 0, "Site Costs", CostFormat);
    Define(t, "AdditionalBuildCosts", FT::ftCurrency, 0, "Additional Build Costs", CostFormat);
    Define(t, "TotalMonths", FT::ftInteger, 0, "Total Months");
    // When FindIRR gives no annual rate, BuildScheme leaves this field null, and the null text
    // shows in its place.
    Define(t, "IRR", FT::ftFloat, 0, "IRR", PercentFormat).SetNullText(std::string(IRRNotAvailableText));
    Define(t, "ProfitAmount", FT::ftCurrency, 0, "Profit \xC2\xA3", MoneyFormat);
    Define(t, "BuildCosts", FT::ftCurrency, 0, "BuildCosts", CostFormat);
    Define(t, "SiteValue", FT::ftCurrency, 0, "SiteValue", MoneyFormat);
    Define(t, "GrossSaleValue", FT::ftCurrency, 0, "GrossSaleValue", MoneyFormat);
    Define(t, "NetSaleValue", FT::ftCurrency, 0, "NetSaleValue", MoneyFormat);
    Define(t, "NPVRate", FT::ftFloat, 0, "NPVRate", PercentFormat);
    Define(t, "DCFSiteValue", FT::ftCurrency, 0, "DCFSiteValue", MoneyFormat);
    Define(t, "DevCostsExcludingSiteAndFees", FT::ftCurrency, 0, "DevCostsExcludingSiteAndFees", CostFormat);
    Define(t, "BuildFees", FT::ftCurrency, 0, "BuildFees", CostFormat);
    Define(t, "UngearedIRR", FT::ftFloat, 0, "UngearedIRR");
    Define(t, "EndDate", FT::ftDate, 0, "EndDate", MonthYearFormat);
    Define(t, "TotalDevelopmentCosts", FT::ftCurrency, 0, "TotalDevelopmentCosts", CostFormat);
    Define(t, "ConstructionStartDate", FT::ftDate, 0, "ConstructionStartDate", MonthYearFormat);
    Define(t, "ConstructionEndDate", FT::ftDate, 0, "ConstructionEndDate", MonthYearFormat);
    Define(t, "SaleStartDate", FT::ftDate, 0, "SaleStartDate", MonthYearFormat);
    Define(t, "Metric", FT::ftBoolean, 0, "Metric");
    Define(t, "TotalFinanceCosts", FT::ftCurrency, 0, "TotalFinanceCosts", CostFormat);
    // A value, not a cost: a negative one keeps its sign, in brackets.
    Define(t, "NPVValue", FT::ftCurrency, 0, "NPVValue", MoneyFormat);
    // Three sections separated by semicolons: positive figures, negative figures in brackets, and
    // "n/a" as the third.
    Define(t, "GDVPerSquareUnit", FT::ftFloat, 0, "GDVPerSquareUnit", "###,###.00;(###,###.00);n/a");
    Define(t, "GDVSqUnitPrefix", FT::ftString, 20, "GDVSqUnitPrefix");
    Define(t, "ProfitGDV", FT::ftFloat, 0, "ProfitGDV", PercentFormat);
    // Shows the deferral with its unit, for example 3 becomes "3 month(s)".
    Define(t, "PurchaseDeferred", FT::ftInteger, 0, "PurchaseDeferred", "# month(s)");
    Define(t, "PurchaseDate", FT::ftDate, 0, "PurchaseDate", MonthYearFormat);
    Define(t, "DCFSiteValueExcludingProfit", FT::ftFloat, 0, "DCFSiteValueExcludingProfit", MoneyFormat);
}

void TdmdQuenReporter::DefineUnitFields() {
    auto& t = cdUnits;
    Define(t, "ID", FT::ftString, 15, "ID").SetAlignment(TQuenFieldAlignment::taRightJustify);
    Define(t, "UnitName", FT::ftString, 50, "Name");
    Define(t, "UnitType", FT::ftString, 50, "Type");
    Define(t, "GrossArea", FT::ftFloat, 0, "Gross Area", "###,###.00");
    Define(t, "NetArea", FT::ftFloat, 0, "Net Area", "###,###.00");
    Define(t, "BuildStart", FT::ftInteger, 0, "Build Start");
    Define(t, "BuildDuration", FT::ftInteger, 0, "Build Duration");
    // Shown as currency without a display format of its own.
    Define(t, "BuildRate", FT::ftFloat, 0, "Build Rate").SetCurrency(true);
    Define(t, "BuildTotal", FT::ftFloat, 0, "Build Total", MoneyFormat);
    Define(t, "SalesStart", FT::ftInteger, 0, "Sales Start");
    Define(t, "SalesDuration", FT::ftInteger, 0, "Sales Duration");
    Define(t, "GrossValue", FT::ftFloat, 0, "Gross Value", MoneyFormat);
    Define(t, "NetValue", FT::ftFloat, 0, "Net Value", MoneyFormat);
    Define(t, "Yield", FT::ftFloat, 0, "Yield", PercentFormat);
    Define(t, "PurchasersCosts", FT::ftFloat, 0, "Purchasers Costs", PercentFormat);
    // The third section "-" is what the format shows for a ratio of zero.
    Define(t, "GrossToNetRatio", FT::ftFloat, 0, "Gross to Net Ratio", "0.0%;(0.0%);-");
    Define(t, "RentFreeMonths", FT::ftInteger, 0, "Rent Free Months");
    Define(t, "RentFreeAmount", FT::ftCurrency, 0, "Rent Free Amount", MoneyFormat);
    Define(t, "LetPriorToSale", FT::ftString, 3, "Let Prior To Sale");
    Define(t, "RentReceived", FT::ftCurrency, 0, "Rent Received", MoneyFormat).SetCurrency(false);
}

void TdmdQuenReporter::DefineCashflowFields() {
    auto& t = cdCashflow;
    Define(t, "Month", FT::ftInteger, 0, "Month");
    Define(t, "BuildCosts", FT::ftCurrency, 0, "Build", MoneyFormat);
    Define(t, "AdditionalBuildCosts", FT::ftCurrency, 0, "Additional Build", MoneyFormat);
    Define(t, "MiscCosts", FT::ftCurrency, 0, "MiscCosts", MoneyFormat);
    Define(t, "SitePurchase", FT::ftCurrency, 0, "Site Purchase", MoneyFormat);
    Define(t, "SiteCosts", FT::ftCurrency, 0, "Site Costs", MoneyFormat);
    Define(t, "SaleProceeds", FT::ftCurrency, 0, "Sale Proceeds", MoneyFormat);
    Define(t, "SaleCosts", FT::ftCurrency, 0, "Sale Costs", MoneyFormat);
    Define(t, "SaleProceedsLessCosts", FT::ftCurrency, 0, "Net Sale Proceeds", MoneyFormat);
    Define(t, "LoanReceived", FT::ftCurrency, 0, "Loan Received", MoneyFormat);
    Define(t, "LoanPayments", FT::ftCurrency, 0, "Loan Payments", MoneyFormat);
    Define(t, "LoanBalance", FT::ftCurrency, 0, "Loan Balance", MoneyFormat);
    Define(t, "Total", FT::ftCurrency, 0, "Total", MoneyFormat);
}

void TdmdQuenReporter::DefineLoanFields() {
    auto& t = cdLoans;
    Define(t, "ID", FT::ftString, 15, "ID");
    Define(t, "LoanName", FT::ftString, 50, "Lender/Name");
    Define(t, "DebtRatio", FT::ftFloat, 0, "Ratio", "0.0%");
    Define(t, "InterestRate", FT::ftFloat, 0, "Interest Rate", "##0.000%");
    Define(t, "MaximumExposure", FT::ftFloat, 0, "Maximum Exposure", "###,###;-").SetCurrency(true);
    Define(t, "TotalBorrowing", FT::ftCurrency, 0, "Total Borrowing", "###,###;-");
    Define(t, "TotalInterest", FT::ftCurrency, 0, "Total Interest", MoneyFormat);
    Define(t, "RatioDisplay", FT::ftString, 50, "Ratio");
    Define(t, "SortIndex", FT::ftInteger, 0, "SortIndex");
    // Rows are kept in SortIndex order, which is why the before-post handler in the constructor
    // decides where each loan row appears.
    t.SetIndexFieldName("SortIndex");
}

void TdmdQuenReporter::DefineCostGroupFields() {
    auto& t = cdCostGroup;
    Define(t, "CostName", FT::ftString, 50, "Description");
    Define(t, "FeeAmount", FT::ftFloat, 0, "Cost");
    // A fixed amount shows as money, a rate as a percentage; the total line shows none.
    t.AddCalculatedField("FeeAmountDisplay", FT::ftString, 0, [](const TQuenRecordView& record) -> TFieldValue {
         // The TOTAL row is matched case-insensitively. It carries no FeeAmount, so it would be
         // blank anyway, but this test comes first.
         if (UpperCase(record.AsString("CostName")) == "TOTAL") return std::string();
         if (record.IsNull("FeeAmount")) return std::string();
         const double amount = record.AsFloat("FeeAmount");
         const std::string basis = record.AsString("Basis");
         if (basis == BasisToText(btManualGlobal) || basis == BasisToText(btManualPerUnit))
             return FormatFloat("#,##0", amount);
         return FormatFixed(amount, 3) + "%";
     }).SetDisplayLabel("Amount");
    Define(t, "Basis", FT::ftString, 50, "Basis");
    Define(t, "TotalCost", FT::ftFloat, 0, "Total", "###,###,###;(###,###,###);-");
}

void TdmdQuenReporter::DefineHorizontalCashflowFields(int months) {
    // The fields are cleared and redefined on every fill because the number of month columns
    // changes with the scheme or the months asked for.
    auto& t = cdHorzCashflow;
    t.Close();
    t.ClearFields();
    Define(t, "Description", FT::ftString, 50, "Description");
    // Index and DisplayIndex are hidden from grids. DisplayIndex is set to 1 on heading and total
    // rows and left empty on others.
    Define(t, "Index", FT::ftInteger, 0, "Index").SetVisible(false);
    Define(t, "DisplayIndex", FT::ftInteger, 0, "DisplayIndex").SetVisible(false);
    // With no scheme, the labels count from a zero date rather than failing.
    const TDateTime start = fScheme != nullptr ? fScheme->StartDate() : 0;
    for (int k = 1; k <= months; ++k) {
        TQuenField& field = t.AddField(MonthField(k), FT::ftCurrency, 0);
        field.SetDisplayFormat(MoneyFormat);
        // Column k is labelled with the month k-1 months after the scheme's start. For example, k
        // = 1 shows the start month and k = 13 shows the month a year later.
        field.SetDisplayLabel(std::to_string(k) + ". " + FormatDateTime("mmm-yy", AddMonthsToDate(k - 1, start)));
    }
    // CreateDataSet runs only after every month field is added, so the table opens with all of its
    // columns.
    t.CreateDataSet();
}

// ---------------------------------------------------------------- fills

void TdmdQuenReporter::BuildScheme() {
    TQuenScheme& scheme = CheckedScheme();
    const TQuenCashflow& ledger = scheme.Cashflow();
    const TQuenUnitManager& units = scheme.UnitManager();
    // Read from the units once: a large scheme's units do not stay in the caches from
    // one pass to the next. No calculation below changes them.
    const TUnitTotals unitTotals = units.GetTotals();
    const TUnitMonths unitMonths = units.GetUnitMonths();
    auto& t = cdScheme;
    Recreate(t);
    // The summary table holds exactly one row, built between this Append and the Post below.
    t.Append();

    SetText(t, "ID", UniqueName(4));
    SetText(t, "Address1", scheme.Address1());
    SetText(t, "Address2", scheme.Address2());
    SetText(t, "Address3", scheme.Address3());
    SetText(t, "Town", scheme.Town());
    SetText(t, "PostCode", scheme.PostCode());
    SetInt(t, "Units", scheme.NumberOfUnits());
    SetText(t, "AddressSummary", scheme.GetAddressString());
    SetInt(t, "PurchaseDeferred", scheme.DeferInMonths());
    SetText(t, "SchemeName", scheme.SchemeName());
    SetDate(t, "StartDate", scheme.StartDate());
    // The purchase date is the start date moved on by the deferral, for example three months after
    // the start for a deferral of 3.
    SetDate(t, "PurchaseDate", AddMonthsToDate(scheme.DeferInMonths(), scheme.StartDate()));

    // These totals are taken before the DCF and NPV recalculation below. The finance, sale, build
    // and site figures therefore come from the scheme as it stood on entry.
    const TSchemeTotals totals = SchemeTotals(scheme);
    SetFloat(t, "FinanceCosts", totals.FinanceCosts);
    // The report shows the IRR whatever the site value (the summary's rule is its own);
    // one that cannot be found stays empty and reads n/a.
    if (const std::optional<double> irr = FindIRR(ledger).Annual) SetFloat(t, "IRR", *irr * 100);
    SetFloat(t, "ProfitPercentage", scheme.ProfitPercentage() * 100);
    // The profit on GDV uses the unit totals read above rather than reading the units again.
    SetFloat(t, "ProfitGDV", scheme.ProfitOnGDV(unitTotals.GrossValue));
    SetFloat(t, "SaleCosts", totals.SaleCosts);
    SetFloat(t, "SiteCosts", ledger.GetTotalForPaymentType(cptSiteCosts));
    SetFloat(t, "BuildCosts", totals.BuildCosts);
    SetFloat(t, "TotalFinanceCosts", totals.FinanceCosts);
    SetFloat(t, "SiteValue", totals.SiteValue);
    SetFloat(t, "GrossSaleValue", unitTotals.GrossValue);
    SetFloat(t, "NetSaleValue", unitTotals.NetValue);
    // The DCF and NPV recalculate the scheme first; later figures read that calculation.
    SetFloat(t, "DCFSiteValue", scheme.CalculateDCF());
    SetFloat(t, "NPVRate", scheme.DCFRate() * 100);
    SetFloat(t, "NPVValue", scheme.CalculateNPV());
    // A second SchemeTotals is taken after the recalculation. Only the development cost figures
    // below use it.
    const TSchemeTotals recalculated = SchemeTotals(scheme);
    SetFloat(t, "TotalDevelopmentCosts", recalculated.DevelopmentCosts);

    SetText(t, "GDVSqUnitPrefix", scheme.MetricDimensions() ? "GDV / sq m" : "GDV / sq ft");
    if (unitTotals.GrossArea > 0) {
        // A gross area with no net area gives no figure per area rather than an infinite one.
        const double netArea = unitTotals.NetArea;
        // The sale value is read back from the row just filled. For example, a GDV of 1,000,000
        // over a net area of 2,000 gives 500 per square unit. A zero net area makes this infinite,
        // and the test below discards it.
        const double perArea = t.FieldByName("GrossSaleValue").AsFloat() / netArea;
        if (netArea != 0 && std::isfinite(perArea)) SetFloat(t, "GDVPerSquareUnit", perArea);
    }

    SetFloat(t, "DevCostsExcludingSiteAndFees", recalculated.DevelopmentCostsExcludingSite());

    // BuildCostGroup replaces cdCostGroup's rows with the fees group. Last moves to the TOTAL row,
    // which is always appended last, and its TotalCost is copied as the scheme's build fees.
    // Without a fees group, BuildFees stays null and cdCostGroup is left as it was.
    if (const TQuenCostGroup* fees = scheme.CostGroupManager().GetCostGroupByName(FeesGroupName)) {
        BuildCostGroup(*fees);
        cdCostGroup.Last();
        t.FieldByName("BuildFees").SetValue(cdCostGroup.FieldByName("TotalCost").Value());
    }

    SetFloat(t, "AdditionalBuildCosts", ledger.GetTotalForPaymentType(cptAdditionalBuildCosts));
    SetInt(t, "TotalMonths", TQuenScheme::TotalNumberOfMonths(unitMonths));
    SetFloat(t, "ProfitAmount", scheme.ProfitAmount());
    // The DCF site value less profit is worked out from the two fields already set on this row, so
    // both must be filled before this line.
    SetFloat(t, "DCFSiteValueExcludingProfit",
             t.FieldByName("DCFSiteValue").AsFloat() - t.FieldByName("ProfitAmount").AsFloat());
    SetDate(t, "EndDate", scheme.EndDate(unitMonths));
    SetDate(t, "ConstructionStartDate", scheme.ConstructionStartDate(unitMonths));
    SetDate(t, "ConstructionEndDate", scheme.ConstructionEndDate(unitMonths));
    SetDate(t, "SaleStartDate", scheme.SaleStartDate(unitMonths));
    t.FieldByName("Metric").SetAsBoolean(scheme.MetricDimensions());
    t.Post();
    t.First();
}

// addTotal decides whether a TOTAL row is appended after the unit rows.
void TdmdQuenReporter::BuildUnits(bool addTotal) {
    TQuenScheme& scheme = CheckedScheme();
    const TQuenUnitManager& units = scheme.UnitManager();
    auto& t = cdUnits;
    Recreate(t);
    // The TOTAL line, added up in unit order as the units' GetTotal... functions add:
    // a large scheme's units are read once.
    TUnitTotals totals;
    double buildCosts = 0, totalRentReceived = 0;
    for (int i = 0; i < units.NumberOfUnits(); ++i) {
        const TQuenUnit& unit = units.GetUnit(i);
        const double grossValue = unit.GetGrossValue();
        // The net value is derived from the gross value already read, so each unit's gross value
        // is computed only once.
        const double netValue = unit.NetValueFromGross(grossValue);
        const double rentReceived = unit.GetRentReceived();
        totals.GrossValue += grossValue;
        totals.NetValue += netValue;
        totals.GrossArea += unit.GrossArea();
        totals.NetArea += unit.NetArea();
        buildCosts += unit.BuildTotal();
        totalRentReceived += rentReceived;
        t.Append();
        SetText(t, "ID", UniqueName(4));
        SetText(t, "UnitName", unit.UnitNameDev());
        SetText(t, "UnitType", unit.UnitType());
        SetFloat(t, "GrossArea", unit.GrossArea());
        SetFloat(t, "NetArea", unit.NetArea());
        SetInt(t, "BuildStart", unit.BuildMonthStart());
        SetInt(t, "BuildDuration", unit.BuildDurationMonths());
        SetFloat(t, "BuildRate", unit.BuildRate());
        SetFloat(t, "BuildTotal", unit.BuildTotal());
        SetInt(t, "SalesStart", unit.SalesStartMonth());
        SetInt(t, "SalesDuration", unit.SalesDurationMonth());
        SetFloat(t, "GrossValue", grossValue);
        SetFloat(t, "NetValue", netValue);
        // Only capitalised valuations have a yield. For other units the field stays null rather
        // than showing 0%.
        if (unit.CapitalisedValuation()) SetFloat(t, "Yield", unit.ValuationYield() * 100);
        SetFloat(t, "PurchasersCosts", unit.PurchasersCostsForValuation() * 100);
        SetFloat(t, "GrossToNetRatio", unit.GrossToNetRatio() * 100);
        SetInt(t, "RentFreeMonths", unit.RentFreePeriod());
        SetFloat(t, "RentFreeAmount", unit.RentFreeAmount());
        SetText(t, "LetPriorToSale", unit.LetPriorToSale() ? "Yes" : "No");
        // The unit row shows the rent rounded to four decimals, while the TOTAL row uses the sum
        // of the unrounded figures.
        SetFloat(t, "RentReceived", RoundDecimal(rentReceived, 4));
        t.Post();
    }
    // The TOTAL row fills only the summed columns; the per-unit months, rates and ratios stay
    // null. With no units it still appears, with zeros.
    if (addTotal) {
        t.Append();
        SetText(t, "UnitName", "TOTAL");
        SetText(t, "ID", UniqueName(4));
        SetFloat(t, "GrossArea", totals.GrossArea);
        SetFloat(t, "NetArea", totals.NetArea);
        SetFloat(t, "GrossValue", totals.GrossValue);
        SetFloat(t, "NetValue", totals.NetValue);
        SetFloat(t, "BuildTotal", buildCosts);
        SetFloat(t, "RentReceived", totalRentReceived);
        t.Post();
    }
    t.First();
}

void TdmdQuenReporter::BuildCashflow() {
    const TQuenCashflow& ledger = CheckedScheme().Cashflow();
    auto& t = cdCashflow;
    Recreate(t);
    // Ledger months are numbered from 1. The loop stops at the first month with no collection, so
    // later months are not reported.
    for (int i = 1; i <= ledger.NumberOfPaymentCollections(); ++i) {
        const TQuenPaymentCollectionPeriod* period = ledger.GetPaymentCollectionForMonth(i);
        if (period == nullptr) break;
        t.Append();
        SetInt(t, "Month", i);
        SetFloat(t, "BuildCosts", period->GetTotalForMonth(cptBuild));
        SetFloat(t, "AdditionalBuildCosts", period->GetTotalForMonth(cptAdditionalBuildCosts));
        SetFloat(t, "MiscCosts", period->GetTotalForMonth(cptManualCostsGlobal));
        SetFloat(t, "SitePurchase", period->GetTotalForMonth(cptInitialPurchase));
        SetFloat(t, "SiteCosts", period->GetTotalForMonth(cptSiteCosts));
        SetFloat(t, "SaleProceeds", period->GetTotalForMonth(cptSaleProceeds));
        SetFloat(t, "SaleCosts", period->GetTotalForMonth(cptSaleCosts));
        // Sale costs are negative.
        SetFloat(t, "SaleProceedsLessCosts",
                 t.FieldByName("SaleProceeds").AsFloat() + t.FieldByName("SaleCosts").AsFloat());
        SetFloat(t, "LoanReceived", period->GetTotalForMonth(cptDebtPrincipal));
        // This column takes the debt interest type only, not principal repayments.
        SetFloat(t, "LoanPayments", period->GetTotalForMonth(cptDebtInterest));
        SetFloat(t, "LoanBalance", period->TotalLoanBalance());
        // cptAll gives the month's total over every payment type.
        SetFloat(t, "Total", period->GetTotalForMonth(cptAll));
        t.Post();
    }
    t.First();
}

void TdmdQuenReporter::BuildLoans() {
    const TQuenScheme& scheme = CheckedScheme();
    const TQuenCashflow& ledger = scheme.Cashflow();
    const TQuenLoanManager& loans = scheme.LoanManager();
    auto& t = cdLoans;
    Recreate(t);
    for (int i = 0; i < loans.NumberOfLoans(); ++i) {
        const TQuenLoan* loan = loans.GetLoan(i);
        t.Append();
        SetText(t, "ID", UniqueName(4));
        SetText(t, "LoanName", loan->DisplayName());
        SetFloat(t, "DebtRatio", loan->DebtRatio() * 100);
        SetFloat(t, "InterestRate", loan->InterestRate() * 100);
        SetFloat(t, "MaximumExposure", loan->MaxLoanBorrowed());
        SetFloat(t, "TotalBorrowing", ledger.GetTotalAmountBorrowedForLoan(loan));
        // Equity loans book their interest under a separate payment type, so each loan's interest
        // is looked up under its own type.
        const TCashflowPaymentType interest = loan->EquityLoan() ? cptEquityInterest : cptDebtInterest;
        // Negated so that an interest outflow recorded as negative shows as a positive amount, for
        // example -12,000 shows as 12,000.
        SetFloat(t, "TotalInterest", -ledger.GetTotalForPaymentTypeForObject(interest, loan));
        SetText(t, "RatioDisplay",
                loan->SplitDebtRatio() ? std::string("Split by type") : FormatFloat("#,##0.00", loan->DebtRatio() * 100) + "%");
        t.Post();
    }
    // The TOTAL row sets only the name and the interest. It is taken from the ledger's total
    // finance costs, not summed from the rows above. Its name has no "EQUITY" in it and it is
    // posted last, so it gets the highest SortIndex and sorts last.
    t.Append();
    SetText(t, "LoanName", "TOTAL");
    SetFloat(t, "TotalInterest", -ledger.GetTotalFinanceCosts());
    t.Post();
    t.First();
}

void TdmdQuenReporter::BuildCostGroup(const TQuenCostGroup& ACostGroup) {
    const TQuenCashflow& ledger = CheckedScheme().Cashflow();
    auto& t = cdCostGroup;
    Recreate(t);
    // Every cost's total in one pass over the ledger: a large scheme's months hold
    // tens of thousands of unit collections.
    std::vector<TPaymentSource> costs;
    // The cost pointers are collected in group order, so totals[i] below belongs to the i-th cost.
    for (int i = 0; i < ACostGroup.NumberOfCosts(); ++i) costs.push_back(ACostGroup.GetCost(i));
    const std::vector<double> totals = ledger.GetTotalsForObjects(costs);
    double runningSum = 0;
    for (int i = 0; i < ACostGroup.NumberOfCosts(); ++i) {
        const TQuenCost* cost = ACostGroup.GetCost(i);
        t.Append();
        SetText(t, "CostName", cost->CostName());
        // A fixed amount is stored without its sign. A rate is stored as a percentage, for example
        // 0.015 becomes 1.5.
        SetFloat(t, "FeeAmount", cost->IsFixedAmount() ? std::fabs(cost->Amount()) : cost->Amount() * 100);
        SetText(t, "Basis", BasisToText(cost->Basis()));
        // Negated so that cost outflows show as positive totals.
        const double total = -totals[static_cast<std::size_t>(i)];
        SetFloat(t, "TotalCost", total);
        // Costs that produced no cashflow are left out.
        if (!(std::fabs(total) > 0)) {
            // Cancel discards the appended row. It is never posted, so it adds nothing to
            // runningSum.
            t.Cancel();
            continue;
        }
        t.Post();
        runningSum += total;
    }
    // The TOTAL row is always appended, even when every cost was dropped, and then it shows 0.
    // BuildScheme relies on it being the last row.
    t.Append();
    SetText(t, "CostName", "TOTAL");
    SetFloat(t, "TotalCost", runningSum);
    t.Post();
    t.First();
}

// ---------------------------------------------------------------- horizontal cashflow

namespace {

// Fills the horizontal cashflow table row by row: one row per unit, cost and loan
// figure, one column per month of the ledger.
class THorizontalCashflowRows {
public:
    // fMonths is the smaller of the table's columns and the ledger's months. For example, 24
    // columns over a 30-month ledger fill 24 columns, while 36 columns over the same ledger leave
    // M31 to M36 empty. fFirstMonthField is -1 with no columns, and then no cell is ever reached.
    THorizontalCashflowRows(TQuenScheme& scheme, TQuenDataTable& table, int columns)
        : fScheme(scheme),
          fLedger(scheme.Cashflow()),
          fTable(table),
          fColumns(columns),
          fMonths(std::min(columns, fLedger.NumberOfPaymentCollections())),
          fFirstMonthField(columns > 0 ? table.FieldIndex(TdmdQuenReporter::MonthField(1)) : -1) {
        // Loans are listed with equity loans last, and both finance sections follow this order.
        fScheme.LoanManager().GetListOfLoansEquityLast(fLoans);
    }

    // Build costs, sales and (when some unit is let before sale) rent, a row per unit.
    void AddUnitRows() {
        Heading("Build Costs");
        UnitRows(cptBuild);
        Blank();
        Heading("Sales");
        UnitRows(cptSaleProceeds);
        // The rent section appears only when at least one unit is let before sale. Otherwise the
        // table has no rent rows.
        if (fScheme.UnitManager().AreSomeUnitsLetPriorToSale()) {
            Blank();
            Heading("Rent");
            UnitRows(cptPreSaleRentReceived);
        }
    }

    void AddSiteRow() {
        Blank();
        Heading("Site Value");
        fTable.Append();
        fTable.FieldByName("Description").SetAsString("Site Value");
        const int month = fScheme.PurchaseMonth();
        // The site value goes into the purchase month as a negative figure. For example, purchase
        // month 4 and a site value of 500,000 put -500,000 in M4. A month outside the table's
        // columns leaves the row with its description only.
        if (month >= 1 && month <= fColumns) Cell(month).SetAsFloat(-fScheme.SiteValue());
        fTable.Post();
    }

    // A heading per cost group, then a row per cost.
    void AddCostGroupRows() {
        const TQuenCostGroupManager& groups = fScheme.CostGroupManager();
        for (int g = 0; g < groups.NumberOfCostGroups(); ++g) {
            const TQuenCostGroup* group = groups.GetCostGroup(g);
            // A spacer row, not a heading.
            fTable.Append();
            fTable.FieldByName("Description").SetAsString(" ");
            fTable.Post();
            Heading(group->GroupName());
            for (int c = 0; c < group->NumberOfCosts(); ++c) {
                const TQuenCost* cost = group->GetCost(c);
                // The figure is always given, so every filled month shows a value, zeros included.
                MonthlyRow(cost->CostName(), 0, [cost](const TQuenPaymentCollectionPeriod& period, double& v) {
                    v = period.GetTotalForMonthForObject(cost);
                    return true;
                });
            }
        }
    }

    // Principal drawn and repaid per loan, then the interest per loan.
    void AddFinanceRows() {
        Blank();
        Heading("Finance");
        Blank();
        Heading("Principal:");
        for (std::size_t j = 0; j < fLoans.size(); ++j) {
            const TQuenLoan* loan = fLoans[j];
            if (loan->SplitDebtRatio()) {
                // A blank row comes before each split loan except when it is the first loan
                // listed.
                if (j != 0) Blank();
                SplitPrincipalRows(loan);
            } else {
                // A loan that does not split its debt ratio gets exactly two principal rows: what
                // it borrowed and what it repaid.
                RecordRow(loan, loan->LenderName() + ": Borrowed",
                          [](const TQuenLoanPayment& r) { return r.GetTotalAmountBorrowed(); });
                RecordRow(loan, loan->LenderName() + ": Repaid",
                          [](const TQuenLoanPayment& r) { return r.FPrincipalRepayments; });
            }
        }

        Blank();
        Heading("Interest:");
        for (const TQuenLoan* loan : fLoans) {
            if (loan->EquityLoan()) {
                // The whole scheme's equity interest: with several equity loans each row shows the sum.
                MonthlyRow(loan->LenderName(), 0, [](const TQuenPaymentCollectionPeriod& period, double& v) {
                    v = period.GetTotalForMonth(cptEquityInterest);
                    return true;
                });
            } else {
                // Debt interest comes from the loan's own record each month, so months without a
                // record stay empty.
                RecordRow(loan, loan->LenderName(), [](const TQuenLoanPayment& r) { return r.FInterestRepayments; });
            }
        }
    }

    void AddTotalRows() {
        Blank();
        // DisplayIndex 1 marks these totals the same way as headings.
        MonthlyRow("Cumulative Loan Debt", 1, [](const TQuenPaymentCollectionPeriod& period, double& v) {
            v = period.TotalLoanBalance();
            return true;
        });
        Blank();
        MonthlyRow("TOTAL", 1, [](const TQuenPaymentCollectionPeriod& period, double& v) {
            v = period.GetTotalForMonth(cptAll);
            return true;
        });
        MonthlyRow("Cumulative EQUITY Debt", 1, [](const TQuenPaymentCollectionPeriod& period, double& v) {
            v = period.TotalEquityBalance();
            return true;
        });
    }

private:
    using TRecordFigure = double (*)(const TQuenLoanPayment&);

    // The month fields follow each other, so month k is found by position (a look-up by
    // name per cell makes a long scheme's fill grow with the square of its months).
    TQuenField& Cell(int month) { return fTable.Fields(fFirstMonthField + month - 1); }

    void Heading(const std::string& description) {
        fTable.Append();
        fTable.FieldByName("Description").SetAsString(description);
        // Only headings and totals carry DisplayIndex 1; the other rows leave it empty.
        fTable.FieldByName("DisplayIndex").SetAsInteger(1);
        fTable.Post();
    }

    void Blank() {
        // A blank row has no description and no figures, but it still takes an Index number when
        // posted.
        fTable.Append();
        fTable.Post();
    }

    // A row with one figure per month of the ledger; `figure` answers false for a month with none.
    template <typename TFigure>
    void MonthlyRow(const std::string& description, int displayIndex, TFigure figure) {
        fTable.Append();
        fTable.FieldByName("Description").SetAsString(description);
        if (displayIndex != 0) fTable.FieldByName("DisplayIndex").SetAsInteger(displayIndex);
        for (int k = 1; k <= fMonths; ++k) {
            double value = 0;
            // k never goes past fMonths, which is bounded by the ledger's number of collections.
            // When figure answers false, the cell stays null rather than 0.
            if (figure(*fLedger.GetPaymentCollectionForMonth(k), value)) Cell(k).SetAsFloat(value);
        }
        fTable.Post();
    }

    // The monthly build gives every month one collection per unit in the unit manager's
    // order, so unit u's collection is the month's u-th; a search through the month's
    // collections is the fallback for a ledger laid out otherwise.
    static const TQuenUnitPaymentCollection* CollectionOf(const TQuenPaymentCollectionPeriod& period, int position,
                                                          const TQuenUnit* unit) {
        // The position is tried first, if it is in range and holds this unit. Otherwise the lookup
        // by unit is used, which may give null.
        if (position < period.NumberOfUnitPaymentCollections()) {
            const TQuenUnitPaymentCollection& atPosition = period.GetUnitPaymentCollection(position);
            if (atPosition.Source() == unit) return &atPosition;
        }
        return period.GetUnitPaymentCollection(unit);
    }

    void UnitRows(TCashflowPaymentType type) {
        const TQuenUnitManager& units = fScheme.UnitManager();
        for (int u = 0; u < units.NumberOfUnits(); ++u) {
            const TQuenUnit* unit = &units.GetUnit(u);
            // The unit's position u is captured, so that CollectionOf can try the direct index in
            // each month.
            MonthlyRow(unit->UnitNameDev(), 0, [unit, u, type](const TQuenPaymentCollectionPeriod& period, double& v) {
                const TQuenUnitPaymentCollection* collection = CollectionOf(period, u, unit);
                if (collection == nullptr) return false;
                v = collection->GetTotalForMonth(type);
                return true;
            });
        }
    }

    // A row of one figure of each month's record of the loan; months without a record stay empty.
    void RecordRow(const TQuenLoan* loan, const std::string& description, TRecordFigure figure) {
        MonthlyRow(description, 0, [loan, figure](const TQuenPaymentCollectionPeriod& period, double& v) {
            const TQuenLoanPayment* record = period.LoanPaymentManager().GetLoanPaymentForObject(loan);
            // With no record of the loan in a month, the figure answers false and the cell stays
            // empty.
            if (record == nullptr) return false;
            v = figure(*record);
            return true;
        });
    }

    const TQuenLoanPayment* RecordOf(const TQuenLoan* loan, int month) const {
        // Each month's record is found through that month's loan payment manager, by the loan
        // object.
        return fLedger.GetPaymentCollectionForMonth(month)->LoanPaymentManager().GetLoanPaymentForObject(loan);
    }

    // A loan that splits its debt ratio shows what it paid for, one row per kind of
    // cost it received (kinds it never paid are left out), then its repayments.
    void SplitPrincipalRows(const TQuenLoan* loan) {
        const std::string& lender = loan->LenderName();
        struct TCandidate {
            const char* Suffix;
            TRecordFigure Figure;
        };
        static const TCandidate candidates[] = {
            {": Build Costs", [](const TQuenLoanPayment& r) { return r.FBuildCostsAmount; }},
            {": Additional Build Costs", [](const TQuenLoanPayment& r) { return r.FAdditionalBuildCostsAmount; }},
            {": Build and Additional Build Costs",
             [](const TQuenLoanPayment& r) { return r.FBuildAndAdditionalBuildCostsAmount; }},
            {": Site Purchase", [](const TQuenLoanPayment& r) { return r.FSitePurchaseAmount; }},
            {": Site Costs", [](const TQuenLoanPayment& r) { return r.FSiteCostsAmount; }},
            {": Misc Costs", [](const TQuenLoanPayment& r) { return r.FMiscCostsAmount; }},
        };
        for (const TCandidate& candidate : candidates) {
            fTable.Append();
            fTable.FieldByName("Description").SetAsString(lender + candidate.Suffix);
            bool received = false;
            for (int k = 1; k <= fMonths; ++k) {
                // Each month starts at 0, so a posted row shows 0 rather than empty in months
                // without a drawing.
                Cell(k).SetAsFloat(0);
                const TQuenLoanPayment* record = RecordOf(loan, k);
                // Deferred drawings are not yet on the loan.
                if (record == nullptr || record->FDeferredPayment) continue;
                const double amount = candidate.Figure(*record);
                // Zero amounts do not count as received, so a kind of cost the loan never paid
                // leaves received false and its row is cancelled.
                if (amount == 0) continue;
                Cell(k).SetAsFloat(amount);
                received = true;
            }
            // Only rows with at least one non-zero, non-deferred amount are kept.
            if (received)
                fTable.Post();
            else
                fTable.Cancel();
        }
        // Extra borrowing is written for every month that has a record, zero and deferred records
        // included. The row is dropped only when no month has a record of the loan.
        if (loan->EquityLoan()) {
            fTable.Append();
            fTable.FieldByName("Description").SetAsString(lender + ": Extra borrowing");
            bool anyRecord = false;
            for (int k = 1; k <= fMonths; ++k) {
                const TQuenLoanPayment* record = RecordOf(loan, k);
                if (record == nullptr) continue;
                Cell(k).SetAsFloat(record->FExtraAmountBorrowed);
                anyRecord = true;
            }
            if (anyRecord)
                fTable.Post();
            else
                fTable.Cancel();
        }
        // Repayments always get a row, even when the loan has no records.
        RecordRow(loan, lender + ": Principal Repaid", [](const TQuenLoanPayment& r) { return r.FPrincipalRepayments; });
    }

    TQuenScheme& fScheme;
    const TQuenCashflow& fLedger;
    TQuenDataTable& fTable;
    const int fColumns;  // month columns of the table
    const int fMonths;   // months the ledger fills
    // The field index of M1, or -1 when the table has no month columns.
    const int fFirstMonthField;
    // Filled once in the constructor and read by both finance sections.
    std::vector<TQuenLoan*> fLoans;
};

}  // namespace

void TdmdQuenReporter::BuildHorizontalCashflow(int NumberOfMonths) {
    TQuenScheme& scheme = CheckedScheme();
    // 0 means the scheme's total months. For example, 0 on a 36-month scheme gives 36 columns.
    const int n = NumberOfMonths == 0 ? scheme.TotalNumberOfMonths() : NumberOfMonths;
    // The count is checked before the fields are redefined, so a negative count leaves the table
    // as it was.
    if (n < 0) throw EQuentivaError("The horizontal cashflow needs a number of months of 0 or more");
    DefineHorizontalCashflowFields(n);
    // The sections are appended in this order. The Index numbers follow it, because each post
    // takes the next number.
    THorizontalCashflowRows rows(scheme, cdHorzCashflow, n);
    rows.AddUnitRows();
    rows.AddSiteRow();
    rows.AddCostGroupRows();
    rows.AddFinanceRows();
    rows.AddTotalRows();
    cdHorzCashflow.First();
}

void TdmdQuenReporter::GetDataSetForHorizontalCashflow(TQuenScheme& AScheme, TQuenDataTable& ADataSet) {
    // A temporary reporter is used so that this object's tables are left untouched. SetScheme with
    // one argument fills every table of the temporary reporter, not only the horizontal cashflow.
    TdmdQuenReporter reporter;
    reporter.SetScheme(&AScheme);
    ADataSet.CopyFrom(reporter.cdHorzCashflow);
    const TQuenDataTable& source = reporter.cdHorzCashflow;
    // Labels are copied field by field by position, up to the smaller of the two field counts.
    for (int i = 0; i < source.FieldCount() && i < ADataSet.FieldCount(); ++i) {
        const TQuenField& from = source.Fields(i);
        TQuenField& to = ADataSet.Fields(i);
        to.SetDisplayLabel(from.DisplayLabel());
        // Only the currency fields, which are the month columns, get their money format copied.
        if (from.DataType() == FT::ftCurrency) to.SetDisplayFormat(from.DisplayFormat());
        // The receiving grid decides what it hides.
        to.SetVisible(true);
    }
}

}  // namespace quentiva
