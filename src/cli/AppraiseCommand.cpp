// quentiva appraise: the residual appraisal of one scheme as text or JSON, from the
// report datasets, so the figures are those the reports show.
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BatchAppraisal.h"
#include "CliArguments.h"
#include "CliCommon.h"
#include "Commands.h"
#include "GoalSeekCli.h"
#include "JsonWriter.h"
#include "SchemeSource.h"
#include "TextTable.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "engine/Returns.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/NumberFormat.h"
#include "scheme/QuenScheme.h"
#include "ledger/QuenCashflow.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "reports/SchemeTotals.h"
#include "reports/dmQuenReporter.h"

namespace quentiva::cli {

namespace {

// The ledger columns of the monthly table: the report field and the column caption.
struct TCashflowColumn {
    // Name of the cdCashflow field that CellText reads for this column; Caption is only the header
    // text of the text table.
    const char* Field;
    const char* Caption;
};
// The header loop and the per-row cell loop both walk this array, so its order is the column
// order. An entry added here appears only in the --cashflow text table; the JSON months come from
// the ledger instead.
constexpr TCashflowColumn CashflowColumns[] = {
    {"Month", "Month"},
    {"BuildCosts", "Build"},
    {"AdditionalBuildCosts", "Additional Build"},
    {"MiscCosts", "Misc Costs"},
    {"SitePurchase", "Site Purchase"},
    {"SiteCosts", "Site Costs"},
    {"SaleProceedsLessCosts", "Net Sale Proceeds"},
    {"LoanReceived", "Loan Received"},
    {"LoanPayments", "Loan Payments"},
    {"LoanBalance", "Loan Balance"},
    {"Total", "Total"},
};

// Splits the serial date into year, month and day and prints them zero-padded, so year 2024, month
// 3, day 7 gives "2024-03-07". Every JSON date uses this, whatever the display format settings
// are.
std::string IsoDate(TDateTime date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    char text[32];
    // snprintf writes at most sizeof text bytes, so an unusually wide year is cut short rather
    // than overrunning the buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// Reads the one record of cdScheme.
class TSchemeRecord {
public:
    // Keeps a reference to the table, so the reporter must outlive the record. Each accessor looks
    // its field up by name on every call.
    explicit TSchemeRecord(const TQuenDataTable& table) : fTable(table) {}
    double Number(const char* field) const { return fTable.FieldByName(field).AsFloat(); }
    // Tells a null field apart from zero: null gives nullopt, which the text shows as "none" and
    // the JSON writes as null.
    std::optional<double> OptionalNumber(const char* field) const {
        const TQuenField& f = fTable.FieldByName(field);
        if (f.IsNull()) return std::nullopt;
        return f.AsFloat();
    }
    // The raw string value, unlike Display below, which applies the report's display format.
    std::string Text(const char* field) const { return fTable.FieldByName(field).AsString(); }
    // As the reports show it (display format).
    std::string Display(const char* field) const { return fTable.FieldByName(field).DisplayText(); }
    TDateTime Date(const char* field) const { return fTable.FieldByName(field).AsDateTime(); }
    int Integer(const char* field) const { return fTable.FieldByName(field).AsInteger(); }

private:
    const TQuenDataTable& fTable;
};

// What the appraisal shows besides the report figures, read from the scheme as loaded
// (the reports recalculate it): whether it has an IRR, and every warning.
struct TAppraisalNotes {
    // Annual is tested as a flag: when it is empty, the IRR is shown as not available. A non-empty
    // Reason also becomes a warning.
    TIRRFinding IRR;
    // The scheme's warnings, and the IRR reason last when there is one.
    std::vector<std::string> Warnings;
};

// Computed from the scheme as loaded, before the reporter recalculates it. The IRR reason is
// pushed after the other warnings, so it is listed last.
TAppraisalNotes NotesOf(const TLoadedScheme& loaded) {
    TAppraisalNotes notes{FindIRR(loaded.Scheme->Cashflow()), WarningsOf(loaded)};
    if (!notes.IRR.Reason.empty()) notes.Warnings.push_back(notes.IRR.Reason);
    return notes;
}

// A cost in the ledger is negative; the appraisal shows costs without a sign, as the reports do.
std::string CostText(double amount) { return FormatCurrency(std::fabs(amount)); }

// Builds the plain-text appraisal: a heading, the figures table, warnings, and optionally the
// monthly table. Figures come from reporter.cdScheme, which SetScheme must have filled.
// withCashflow also needs cdCashflow to be filled.
std::string AppraisalText(const TLoadedScheme& loaded, const TdmdQuenReporter& reporter, const TAppraisalNotes& notes,
                          bool withCashflow) {
    const TQuenScheme& scheme = *loaded.Scheme;
    const TSchemeRecord r(reporter.cdScheme);
    std::ostringstream out;

    out << r.Text("SchemeName") << '\n';
    const std::string address = r.Text("AddressSummary");
    if (!address.empty()) out << address << '\n';
    out << '\n';
    // rtFromProfit solves the site value for a target profit; any other type reports the profit
    // from the site value already set.
    if (scheme.ResidualType() == rtFromProfit)
        out << "Residual appraisal: site value for a profit on cost of "
            << FormatFloat("0.000%", scheme.ProfitPercentage() * 100) << "\n\n";
    else
        out << "Residual appraisal: profit from a site value of " << FormatCurrency(scheme.SiteValue()) << "\n\n";

    TTextTable figures;
    auto line = [&figures](const std::string& caption, const std::string& value) { figures.AddRow({caption, value}); };
    // An empty row prints as a blank line that separates the groups of figures.
    auto gap = [&figures] { figures.AddRow({}); };
    line("Gross development value", FormatCurrency(r.Number("GrossSaleValue")));
    line("Net development value", FormatCurrency(r.Number("NetSaleValue")));
    gap();
    line("Build costs", CostText(r.Number("BuildCosts")));
    line("Additional build costs", CostText(r.Number("AdditionalBuildCosts")));
    const auto fees = r.OptionalNumber("BuildFees");
    // With no BuildFees value, the row states that there is none instead of showing a zero cost.
    line("Fees", fees ? CostText(*fees) : std::string("none (no \"Fees\" cost group)"));
    line("Site costs", CostText(r.Number("SiteCosts")));
    line("Sale costs", CostText(r.Number("SaleCosts")));
    line("Finance costs", CostText(r.Number("FinanceCosts")));
    line("Development costs excluding site", CostText(r.Number("DevCostsExcludingSiteAndFees")));
    line("Total development costs", CostText(r.Number("TotalDevelopmentCosts")));
    gap();
    line("Site value", FormatCurrency(r.Number("SiteValue")));
    line("Profit", FormatCurrency(r.Number("ProfitAmount")));
    line("Profit on cost", r.Display("ProfitPercentage"));
    line("Profit on GDV", r.Display("ProfitGDV"));
    // The report's IRR field is shown only when an annual IRR was found; otherwise the fixed
    // not-available text replaces it.
    line("IRR", notes.IRR.Annual ? r.Display("IRR") : std::string(IRRNotAvailableText));
    // The NPV and DCF captions share this one rate text. NPVRate is formatted without the ×100
    // applied to the profit percentage.
    const std::string rate = FormatFloat("0.000%", r.Number("NPVRate"));
    line("NPV at " + rate, FormatCurrency(r.Number("NPVValue")));
    line("DCF value at " + rate, FormatCurrency(r.Number("DCFSiteValue")));
    gap();
    line("Start", r.Display("StartDate"));
    line("Site purchase", r.Display("PurchaseDate"));
    line("Construction start", r.Display("ConstructionStartDate"));
    line("Construction end", r.Display("ConstructionEndDate"));
    line("Sales start", r.Display("SaleStartDate"));
    line("Completion", r.Display("EndDate"));
    line("Number of months", std::to_string(r.Integer("TotalMonths")));
    out << figures.Render() << '\n';

    const auto& warnings = notes.Warnings;
    // The Warnings heading always prints, followed by " none" when the list is empty. The sections
    // after it print only when there is something to list.
    out << "Warnings:" << (warnings.empty() ? " none\n" : "\n");
    for (const auto& w : warnings) out << "  " << w << '\n';
    if (!loaded.CostsChangedOnLoading.empty()) {
        out << "Costs whose basis was changed on loading:\n";
        for (const auto& c : loaded.CostsChangedOnLoading) out << "  " << c << '\n';
    }
    if (loaded.EquityTrancheAdded) out << EquityTrancheAddedLine << '\n';

    if (withCashflow) {
        const TQuenDataTable& cf = reporter.cdCashflow;
        TTextTable table;
        std::vector<std::string> header;
        for (const auto& column : CashflowColumns) header.emplace_back(column.Caption);
        table.SetHeader(header);
        // One row per cdCashflow record. CellText gives the values as the report formats them, not
        // raw numbers.
        for (int row = 0; row < cf.RecordCount(); ++row) {
            std::vector<std::string> cells;
            for (const auto& column : CashflowColumns) cells.push_back(cf.CellText(row, column.Field));
            table.AddRow(cells);
        }
        out << "\nMonthly cashflow\n" << table.Render();
    }
    return out.str();
}

// Mixes report fields with values taken straight from the scheme and ledger. Report percentages
// are divided by 100 into fractions: a ProfitGDV of 25 becomes 0.25, and the IRR is treated the
// same way.
std::string AppraisalJson(const TLoadedScheme& loaded, const TdmdQuenReporter& reporter, const TAppraisalNotes& notes) {
    const TQuenScheme& scheme = *loaded.Scheme;
    const TQuenCashflow& ledger = scheme.Cashflow();
    const TSchemeRecord r(reporter.cdScheme);
    TJsonWriter json;
    json.BeginObject();
    // A built-in sample is labelled "sample"; any other source is labelled with its loaded name.
    json.Member("source", loaded.IsSample ? std::string("sample") : loaded.Name);
    json.Member("SchemeName", r.Text("SchemeName"));
    json.Member("Address", r.Text("AddressSummary"));
    // The enum value is used as the index, so ResidualTypeNames must follow the order of the enum.
    json.Member("ResidualType", ResidualTypeNames[static_cast<std::size_t>(scheme.ResidualType())]);
    json.Member("Currency", CurrentFormatSettings().CurrencyString);

    json.Key("results");
    json.BeginObject();
    json.Member("SiteValue", r.Number("SiteValue"));
    json.Member("ProfitAmount", r.Number("ProfitAmount"));
    json.Member("ProfitPercentage", scheme.ProfitPercentage());
    json.Member("ProfitOnGDV", r.Number("ProfitGDV") / 100);
    json.Key("IRR");
    // Written as null, not as a number, when no annual IRR was found.
    json.OptionalNumber(notes.IRR.Annual ? std::optional<double>(r.Number("IRR") / 100) : std::nullopt);
    json.Member("DCFRate", scheme.DCFRate());
    json.Member("NPV", r.Number("NPVValue"));
    json.Member("DCF", r.Number("DCFSiteValue"));
    json.MemberInteger("TotalNumberOfMonths", r.Integer("TotalMonths"));
    json.MemberInteger("DeferInMonths", scheme.DeferInMonths());
    json.Member("StartDate", IsoDate(r.Date("StartDate")));
    json.Member("PurchaseDate", IsoDate(r.Date("PurchaseDate")));
    json.Member("ConstructionStartDate", IsoDate(r.Date("ConstructionStartDate")));
    json.Member("ConstructionEndDate", IsoDate(r.Date("ConstructionEndDate")));
    json.Member("SaleStartDate", IsoDate(r.Date("SaleStartDate")));
    json.Member("EndDate", IsoDate(r.Date("EndDate")));
    json.EndObject();

    json.Key("warnings");
    json.BeginArray();
    for (const auto& w : notes.Warnings) json.String(w);
    json.EndArray();
    json.Key("loadMessages");
    json.BeginArray();
    for (const auto& m : scheme.LoadMessages()) json.String(m);
    json.EndArray();
    json.Key("costsChangedOnLoading");
    json.BeginArray();
    for (const auto& c : loaded.CostsChangedOnLoading) json.String(c);
    json.EndArray();
    json.MemberBool("equityTrancheAdded", loaded.EquityTrancheAdded);

    json.Key("totals");
    json.BeginObject();
    json.Member("GrossValue", r.Number("GrossSaleValue"));
    json.Member("NetValue", r.Number("NetSaleValue"));
    json.Member("TotalDevelopmentCosts", r.Number("TotalDevelopmentCosts"));
    json.Member("FinanceCosts", r.Number("FinanceCosts"));
    json.Key("BuildFees");
    json.OptionalNumber(r.OptionalNumber("BuildFees"));
    // One member per payment type, named by index into CashflowPaymentTypeNames, with totals read
    // from the ledger rather than the report. The same names are used for each month below.
    for (int type = 0; type < CashflowPaymentTypeCount; ++type)
        json.Member(CashflowPaymentTypeNames[static_cast<std::size_t>(type)],
                    ledger.GetTotalForPaymentType(static_cast<TCashflowPaymentType>(type)));
    json.EndObject();

    json.Key("units");
    json.BeginArray();
    const TQuenUnitManager& units = scheme.UnitManager();
    const TQuenDataTable& cdUnits = reporter.cdUnits;
    // Bounded by both counts, so units without a cdUnits record are left out rather than read past
    // the table.
    for (int i = 0; i < units.NumberOfUnits() && i < cdUnits.RecordCount(); ++i) {
        auto number = [&cdUnits, i](const char* field) {
            const TFieldValue v = cdUnits.CellValue(i, field);
            const double* d = std::get_if<double>(&v);
            // A cell that does not hold a double, such as a null, is written as 0.
            return d != nullptr ? *d : 0.0;
        };
        json.BeginObject();
        json.Member("UnitNameDev", units.GetUnit(i).UnitNameDev());
        json.Member("BuildTotal", number("BuildTotal"));
        json.Member("GrossValue", number("GrossValue"));
        json.Member("NetValue", number("NetValue"));
        json.Member("RentFreeAmount", number("RentFreeAmount"));
        json.Member("RentReceived", number("RentReceived"));
        json.EndObject();
    }
    json.EndArray();

    json.Key("loans");
    json.BeginArray();
    const TQuenLoanManager& loans = scheme.LoanManager();
    for (int i = 0; i < loans.NumberOfLoans(); ++i) {
        const TQuenLoan* loan = loans.GetLoan(i);
        // The interest line depends on whether the loan is equity or debt. Ledger costs are
        // negative, so the total is negated to give a positive interest figure.
        const TCashflowPaymentType interest = loan->EquityLoan() ? cptEquityInterest : cptDebtInterest;
        json.BeginObject();
        json.Member("LenderName", loan->LenderName());
        json.MemberBool("EquityLoan", loan->EquityLoan());
        json.Member("MaxLoanBorrowed", loan->MaxLoanBorrowed());
        json.Member("TotalBorrowed", ledger.GetTotalAmountBorrowedForLoan(loan));
        json.Member("TotalInterest", -ledger.GetTotalForPaymentTypeForObject(interest, loan));
        json.EndObject();
    }
    json.EndArray();

    json.Key("months");
    json.BeginArray();
    // Months are numbered from 1. Month m is dated m − 1 months after the start date, so month 1
    // carries the start date.
    for (int m = 1; m <= ledger.NumberOfPaymentCollections(); ++m) {
        const TQuenPaymentCollectionPeriod* period = ledger.GetPaymentCollectionForMonth(m);
        json.BeginObject();
        json.MemberInteger("Month", m);
        json.Member("Date", IsoDate(AddMonthsToDate(m - 1, scheme.StartDate())));
        for (int type = 0; type < CashflowPaymentTypeCount; ++type)
            json.Member(CashflowPaymentTypeNames[static_cast<std::size_t>(type)],
                        period->GetTotalForMonth(static_cast<TCashflowPaymentType>(type)));
        json.Member("TotalLoanBalance", period->TotalLoanBalance());
        json.Member("TotalEquityBalance", period->TotalEquityBalance());
        json.EndObject();
    }
    json.EndArray();
    // The lender metrics go inside the top-level object, so they are written before the final
    // EndObject.
    WriteLenderJson(json, CalculateLenderMetrics(scheme));
    json.EndObject();
    return json.Text();
}

}  // namespace

int RunAppraise(const TArguments& args, std::ostream& out) {
    // Batch arguments take a separate path; everything below handles a single scheme.
    if (IsBatchAppraisal(args)) return RunBatchAppraise(args, out);
    const TParsedArguments parsed("appraise", args, {{"--cashflow", false}, {"--json", false}}, 1);
    std::optional<std::string> file;
    // Only the first positional is used as the file. With none, LoadScheme is passed an empty
    // optional.
    if (!parsed.Positionals().empty()) file = parsed.Positionals().front();
    TLoadedScheme loaded = LoadScheme(file);
    // Taken before SetScheme, because the reporter recalculates the scheme and the notes describe
    // it as loaded.
    const TAppraisalNotes notes = NotesOf(loaded);

    TdmdQuenReporter reporter;
    try {
        // Builds just the three datasets that the text and JSON read: scheme, units and cashflow.
        reporter.SetScheme(loaded.Scheme.get(), TdmdQuenReporter::rdScheme | TdmdQuenReporter::rdUnits |
                                                    TdmdQuenReporter::rdCashflow);
    } catch (const std::exception& e) {
        // Any std::exception from building the datasets becomes a CalculationError naming the
        // scheme. A file name is quoted; a sample name is not.
        throw CalculationError("the appraisal of " + (loaded.IsSample ? loaded.Name : Quote(loaded.Name)) +
                               " failed: " + e.what());
    }
    // Composed in full before anything is printed, so a failure never leaves half an appraisal.
    const std::string text = parsed.Has("--json")
                                 ? AppraisalJson(loaded, reporter, notes)
                                 : PrintableText(AppraisalText(loaded, reporter, notes, parsed.Has("--cashflow")));
    // When both flags are given, --json wins and --cashflow is ignored. Only the text form passes
    // through PrintableText.
    out << text;
    return ExitOk;
}

}  // namespace quentiva::cli
