/*
 * Turns one scheme into HTML reports. GetHeader fills the head template with the configured fonts,
 * and GetReportBody fills a catalogue entry's body template against the scheme dataset, with
 * SchemeTag answering each tag. SchemeTag hands off to helpers that walk the fDM datasets (units,
 * loans, cost groups, cashflows), either through nested templates or through table producers. The
 * nested tag handlers share state through fUnit, fUnitSale and fCostGroup, which the enclosing
 * loop sets before each ProduceContent call. The spreadsheet exports all use one exporter
 * configuration and require a scheme, as do the report bodies.
 */
#include "reports/dmQuenHTMLReporter.h"

#include <algorithm>

#include "components/QuenCostGroup.h"
#include "components/QuenCostGroupManager.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "components/QuenUnitSale.h"
#include "components/QuenUnitSalesManager.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "reports/ChartData.h"
#include "reports/HTMLProducers.h"
#include "reports/HTMLReportTemplates.h"
#include "reports/ReportCatalogue.h"
#include "reports/ZEBDataSetToExcel.h"
#include "reports/dmrpTitlePage.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace tpl = htmltemplates;

namespace {

// Background of the shaded cashflow rows. CashflowTable gives it to even row numbers, and row 0 is
// the caption row.
constexpr const char* EvenRowColour = "#E0E0E0";

std::string Bold(const std::string& html) { return "<B>" + html + "</B>"; }

// "&nbsp;" in every empty cell, an empty bold one included.
std::string TidyCells(const std::string& html) {
    std::string out = FillEmptyCells(html);
    const std::string emptyBold = "<B></B>";
    // The search resumes where the replacement starts, and it cannot loop forever because "&nbsp;"
    // holds no "<B></B>".
    for (std::size_t at = out.find(emptyBold); at != std::string::npos; at = out.find(emptyBold, at))
        out.replace(at, emptyBold.size(), "&nbsp;");
    return out;
}

// Thousands separators with two decimals or none; for example, 1234.5 with decimals gives
// "1,234.50".
std::string Grouped(double value, bool withDecimals) { return FormatFloat(withDecimals ? "#,##0.00" : "#,##0", value); }

}  // namespace

bool IsSafeFontName(const std::string& name) {
    // A name that is empty or all spaces is rejected. Otherwise each character must be an ASCII
    // letter, digit, space, underscore or hyphen, so "Times New Roman" passes, while "Arial;"
    // fails and SafeFontName falls back to the default.
    if (name.find_first_not_of(' ') == std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
               c == '-';
    });
}

std::string SafeFontName(const std::string& name) {
    return IsSafeFontName(name) ? name : std::string(TReportFonts::DefaultFontName);
}

int SafeFontSize(int size, int fallback) {
    // Both ends of the range are included; any size outside it gives the caller's fallback, never
    // the clamped value.
    return size >= TReportFonts::MinimumSize && size <= TReportFonts::MaximumSize ? size : fallback;
}

TdmdHTMLReporter::TdmdHTMLReporter(TReportOptions options) : fOptions(std::move(options)) {}

void TdmdHTMLReporter::SetScheme(TQuenScheme* value) {
    fScheme = value;
    // The datasets are built for the same scheme that CheckedScheme checks, so tags that read the
    // scheme and tags that read the datasets agree.
    fDM.SetScheme(value);
}

const TQuenScheme& TdmdHTMLReporter::CheckedScheme() const {
    // Body, document, export and tag paths call this first, so they throw before reading datasets
    // that were never built.
    if (fScheme == nullptr) throw EQuentivaError("No scheme has been given to the reports");
    return *fScheme;
}

bool TdmdHTMLReporter::IsReportIndex(int ReportIndex) { return FindReportEntry(ReportIndex) != nullptr; }

std::string TdmdHTMLReporter::GetHeader() const {
    const TReportFonts& f = fOptions.Fonts;
    // Tags this handler does not match leave r as ProduceContent passed it; no dataset is given
    // because the head takes no record fields.
    return ProduceContent(tpl::Header(), nullptr, [&f](const std::string& tag, std::string& r) {
        if (IsTag(tag, "FontName")) r = SafeFontName(f.BodyFontName);
        else if (IsTag(tag, "HeaderFontName")) r = SafeFontName(f.HeaderFontName);
        else if (IsTag(tag, "TitleFontName")) r = SafeFontName(f.TitleFontName);
        else if (IsTag(tag, "FontSizeBody")) r = std::to_string(SafeFontSize(f.BodyFontSize, TReportFonts::DefaultBodySize));
        else if (IsTag(tag, "FontSizeHeader"))
            r = std::to_string(SafeFontSize(f.HeaderFontSize, TReportFonts::DefaultHeaderSize));
        else if (IsTag(tag, "FontSizeTitle"))
            r = std::to_string(SafeFontSize(f.TitleFontSize, TReportFonts::DefaultTitleSize));
    });
}

std::string TdmdHTMLReporter::GetReportBody(int ReportIndex) {
    // The result is discarded; the call is made only so that a missing scheme throws.
    CheckedScheme();
    const TReportCatalogueEntry* report = FindReportEntry(ReportIndex);
    if (report == nullptr || report->Body == nullptr) return {};
    // The catalogue entry picks the template (with or without DCF). Produce answers its tags
    // through SchemeTag against the scheme dataset, and TidyCells then fills the empty cells.
    return TidyCells(Produce(report->Body(*report, fOptions.UseDCF), &fDM.cdScheme));
}

std::string TdmdHTMLReporter::GetReport(int ReportIndex) {
    // The title page needs title texts that only GetDocument receives, so it yields empty text
    // here.
    if (ReportIndex == riTitlePage || !IsReportIndex(ReportIndex)) return {};
    return GetHeader() + GetReportBody(ReportIndex) + "</BODY>\n</HTML>\n";
}

std::string TdmdHTMLReporter::GetReport(int ReportIndex, TQuenScheme& AScheme, const TReportOptions& options) {
    // A fresh reporter builds its own datasets, so every call of this form rebuilds them from the
    // scheme.
    TdmdHTMLReporter reporter(options);
    reporter.SetScheme(&AScheme);
    return reporter.GetReport(ReportIndex);
}

std::string TdmdHTMLReporter::GetDocument(const std::vector<int>& ReportIndexes, const TTitlePageTexts& titlePage) {
    const TQuenScheme& scheme = CheckedScheme();
    std::string out = GetHeader();
    bool first = true;
    for (const int index : ReportIndexes) {
        // Unknown indexes are skipped and do not count as the first part, so [99, 10] puts no
        // break before the summary.
        if (!IsReportIndex(index)) continue;
        const std::string part = index == riTitlePage ? BuildTitlePage(scheme, titlePage) : GetReportBody(index);
        // Each part after the first gets the marker and a break; for [5, 10, 20] that means two
        // breaks.
        if (!first) out += "<page>\n" + tpl::PageBreak();
        out += part;
        first = false;
    }
    out += "</BODY>\n</HTML>\n";
    return out;
}

namespace {

// What the reports' spreadsheet export has always used: the labels on the second row,
// no borders, landscape, no totals (no field of the report tables is tagged 1).
TZEBDataSetToExcel CashflowExporter(const TQuenDataTable& table) {
    TZEBDataSetToExcel CashflowToExcel;
    CashflowToExcel.GridLines = grNone;
    CashflowToExcel.StartRow = 1;
    CashflowToExcel.StartCol = 1;
    CashflowToExcel.GapAfterTitles = 0;
    CashflowToExcel.IncludeDataLabels = true;
    CashflowToExcel.PrintOrientation = eoLandscape;
    CashflowToExcel.PrintToSinglePage = false;
    CashflowToExcel.TotalTagValue = 1;
    CashflowToExcel.HideFieldsWithCodeInName = false;
    // The exporter keeps only a pointer to the table, and that pointer is used at once by Execute
    // in ExportToExcel.
    CashflowToExcel.DataSet = &table;
    return CashflowToExcel;
}

}  // namespace

void TdmdHTMLReporter::ExportToExcel(const TQuenDataTable& table, const std::string& fileName) {
    // Fails without a scheme, even though the table is passed in.
    CheckedScheme();
    CashflowExporter(table).Execute(fileName);
}

void TdmdHTMLReporter::ExportToExcel(const TQuenDataTable& table, TFileReplacement& out) {
    CheckedScheme();
    CashflowExporter(table).Execute(out);
}

// Exports the datasets as built by the last SetScheme; nothing is rebuilt here.
void TdmdHTMLReporter::ExportVerticalCashflowToExcel(TFileReplacement& out) { ExportToExcel(fDM.cdCashflow, out); }

void TdmdHTMLReporter::ExportHorizontalCashflowToExcel(TFileReplacement& out) {
    ExportToExcel(fDM.cdHorzCashflow, out);
}

void TdmdHTMLReporter::ExportVerticalCashflowToExcel(const std::string& fileName) {
    ExportToExcel(fDM.cdCashflow, fileName);
}

void TdmdHTMLReporter::ExportHorizontalCashflowToExcel(const std::string& fileName) {
    ExportToExcel(fDM.cdHorzCashflow, fileName);
}

void TdmdHTMLReporter::ExportVerticalCashflowToExcel(TQuenScheme& AScheme, const std::string& fileName) {
    // Uses default options; only the scheme's datasets matter for the export.
    TdmdHTMLReporter reporter;
    reporter.SetScheme(&AScheme);
    reporter.ExportVerticalCashflowToExcel(fileName);
}

void TdmdHTMLReporter::ExportHorizontalCashflowToExcel(TQuenScheme& AScheme, const std::string& fileName) {
    TdmdHTMLReporter reporter;
    reporter.SetScheme(&AScheme);
    reporter.ExportHorizontalCashflowToExcel(fileName);
}

std::string TdmdHTMLReporter::Produce(const std::string& templateText, TQuenDataTable* dataSet) {
    return ProduceContent(templateText, dataSet,
                          [this](const std::string& tag, std::string& r) { SchemeTag(tag, r); });
}

// ---------------------------------------------------------------- the report bodies' tags

void TdmdHTMLReporter::SchemeTag(const std::string& tag, std::string& r) {
    // Every tag goes through this check, including tags that need no scheme.
    const TQuenScheme& scheme = CheckedScheme();
    if (IsTag(tag, "ReportDate")) {
        r = "<P>" + HTMLEscape(FormatDateTime("dd-mmm-yyyy", fOptions.ReportDate));
    } else if (IsTag(tag, "ResidualDetails")) {
        r = ResidualDetails();
    } else if (IsTag(tag, "LoanList")) {
        r = LoanList();
    } else if (IsTag(tag, "BuildCosts")) {
        // Rewound because UnitList and ResidualUnits leave the unit dataset at its total record.
        fDM.cdUnits.First();
        r = BuildCostsTable();
    } else if (IsTag(tag, "Costs")) {
        r = Costs();
    } else if (IsTag(tag, "Loans")) {
        fDM.cdLoans.First();
        r = LoansTable();
    } else if (IsTag(tag, "Rent")) {
        // Cleared, so the tag produces nothing when no unit is let prior to sale.
        r.clear();
        if (scheme.UnitManager().AreSomeUnitsLetPriorToSale()) {
            fDM.cdUnits.First();
            r = RentTable();
        }
    } else if (IsTag(tag, "DimensionsLabel")) {
        r = scheme.MetricDimensions() ? "metric" : "imperial";
    } else if (IsTag(tag, "UnitList")) {
        r = UnitList();
    } else if (IsTag(tag, "VCashflow")) {
        r = CashflowTable();
    } else if (IsTag(tag, "HCashflow")) {
        r = HorizontalCashflowTables();
    } else if (tag.size() == 6 && IsTag(tag.substr(0, 5), "Chart") && tag[5] >= '1' && tag[5] <= '5') {
        r = ChartImage(tag[5] - '0');
    } else if (IsTag(tag, "SummaryDetail")) {
        // With no handler, only the scheme dataset's fields fill this template.
        r = ProduceContent(tpl::SummaryDetail(), &fDM.cdScheme, nullptr);
    } else if (IsTag(tag, "ProjectSummary")) {
        const int deferred = scheme.DeferInMonths();
        r = ProduceContent(tpl::ProjectSummary(), &fDM.cdScheme, [deferred](const std::string& t, std::string& v) {
            if (!IsTag(t, "PurchaseDeferred")) return;
            // For example, 0 gives "No", 1 gives "1 month" and 3 gives "3 months".
            v = deferred == 0 ? "No" : deferred == 1 ? "1 month" : std::to_string(deferred) + " months";
        });
    }
}

std::string TdmdHTMLReporter::ChartImage(int chart) {
    // Without a chart source in the options, the tag gives no image.
    if (fOptions.Charts == nullptr) return {};
    // The tags number the charts as their kinds do.
    const TChartImageSize size = ReportChartImageSize(static_cast<TChartKind>(chart));
    const std::string reference = fOptions.Charts->ChartImageReference(chart, size.Width, size.Height);
    if (reference.empty()) return {};
    // The reference is escaped because it sits inside a quoted attribute.
    return "<IMG SRC=\"" + HTMLEscape(reference) + "\" BORDER=\"0\" WIDTH=\"" + std::to_string(size.Width) +
           "\" HEIGHT=\"" + std::to_string(size.Height) + "\" ALT=\"\">";
}

std::string TdmdHTMLReporter::UnitList() {
    std::string out;
    TQuenDataTable& units = fDM.cdUnits;
    units.First();
    // The last record is the total, which has no detail block.
    while (units.RecNo() >= 0 && units.RecNo() < units.RecordCount() - 1) {
        out += ProduceContent(tpl::UnitDetail(), &units, nullptr);
        units.Next();
    }
    return out;
}

std::string TdmdHTMLReporter::LoanList() {
    TQuenDataTable& loans = fDM.cdLoans;
    // With no loan records the whole section, header included, is left out.
    if (loans.IsEmpty()) return {};
    loans.First();
    // The header template's "Loans" tag grows into one detail block per loan record, the total
    // record excluded, starting from the record rewound above.
    return ProduceContent(tpl::LoanHeader(), &loans, [&loans](const std::string& tag, std::string& r) {
        if (!IsTag(tag, "Loans")) return;
        r.clear();
        while (loans.RecNo() < loans.RecordCount() - 1) {
            r += ProduceContent(tpl::LoansDetail(), &loans, nullptr);
            loans.Next();
        }
    });
}

std::string TdmdHTMLReporter::ResidualDetails() {
    const TQuenScheme& scheme = CheckedScheme();
    // The leasehold line appears only for a leasehold scheme; for example, 99 years and 1500
    // ground rent give "LEASEHOLD INTEREST - 99 year term at 1,500 pa ground rent".
    return ProduceContent(tpl::ResidualSchemeDetail(), &fDM.cdScheme, [&](const std::string& tag, std::string& r) {
        if (IsTag(tag, "ResidualUnits")) {
            r = ResidualUnits();
        } else if (IsTag(tag, "LeaseholdDetails")) {
            r.clear();
            if (scheme.IsLeasehold())
                r = "LEASEHOLD INTEREST - " + std::to_string(scheme.HeadLeaseYearsRemaining()) + " year term at " +
                    HTMLEscape(Grouped(scheme.UnitManager().GetTotalGroundRent(), false)) + " pa ground rent";
        }
    });
}

std::string TdmdHTMLReporter::ResidualUnits() {
    std::string out;
    TQuenDataTable& units = fDM.cdUnits;
    units.First();
    // Walks the same records as UnitList, but each block's tags go to UnitDetailTag, which reads
    // the current unit record.
    while (units.RecNo() >= 0 && units.RecNo() < units.RecordCount() - 1) {
        out += ProduceContent(tpl::ResidualUnitDetail(), &units,
                              [this](const std::string& tag, std::string& r) { UnitDetailTag(tag, r); });
        units.Next();
    }
    return out;
}

void TdmdHTMLReporter::UnitDetailTag(const std::string& tag, std::string& r) {
    const TQuenScheme& scheme = CheckedScheme();
    // Record n of the unit dataset is taken to be unit n of the scheme's unit manager. The unit is
    // looked up again for every tag of the block.
    fUnit = &scheme.UnitManager().GetUnit(fDM.cdUnits.RecNo());
    const bool capitalised = fUnit->CapitalisedValuation();
    if (IsTag(tag, "Sales")) {
        r.clear();
        const TQuenUnitSalesManager& sales = fUnit->UnitSalesManager();
        for (int s = 0; s < sales.NumberOfSales(); ++s) {
            // Set before each sale block, because SalesDetailTag reads fUnitSale together with the
            // fUnit set above.
            fUnitSale = &sales.GetUnitSale(s);
            r += ProduceContent(tpl::ResidualSalesDetail(), nullptr,
                                [this](const std::string& t, std::string& v) { SalesDetailTag(t, v); });
        }
    } else if (IsTag(tag, "RentFreeInfo")) {
        r.clear();
        // For example, a 3-month rent-free period worth 4500 gives "Less 3mth RF = 4,500".
        if (capitalised && fUnit->RentFreePeriod() > 0)
            r = "Less " + std::to_string(fUnit->RentFreePeriod()) + "mth RF = " +
                HTMLEscape(Grouped(fUnit->RentFreeAmount(), false));
    } else if (IsTag(tag, "PurchasersCostsLabel")) {
        // Units that are not capitalised get empty labels and values, so these rows of the
        // template stay blank.
        r = capitalised ? "Purchaser's Costs" : "";
    } else if (IsTag(tag, "PurchasersCosts")) {
        r = capitalised ? HTMLEscape(fDM.cdUnits.FieldByName("PurchasersCosts").DisplayText()) : "";
    } else if (IsTag(tag, "YieldLabel")) {
        r = capitalised ? "Valuation Yield" : "";
    } else if (IsTag(tag, "Yield")) {
        r = capitalised ? HTMLEscape(fDM.cdUnits.FieldByName("Yield").DisplayText()) : "";
    }
}

void TdmdHTMLReporter::SalesDetailTag(const std::string& tag, std::string& r) {
    const TQuenScheme& scheme = CheckedScheme();
    const bool capitalised = fUnit->CapitalisedValuation();
    // The advanced view applies only to units that are not capitalised; a capitalised unit always
    // shows rates.
    const bool advanced = !capitalised && fUnit->SalesAdvancedView();
    if (IsTag(tag, "SalesName")) {
        r = HTMLEscape(fUnitSale->Description());
    } else if (IsTag(tag, "NetArea")) {
        std::string text = Grouped(fUnitSale->SquareArea(), true);
        if (advanced)
            text += " (" + std::to_string(fUnitSale->UnitCount()) + " x " + Grouped(fUnitSale->AreaPerUnit(), true) + ")";
        r = HTMLEscape(text);
    } else if (IsTag(tag, "Label")) {
        r = capitalised ? (scheme.MetricDimensions() ? "ERV psm" : "ERV psf") : "Value / unit";
    } else if (IsTag(tag, "ERVpsf")) {
        std::string text;
        // A capitalised unit shows its rate with the rent-period suffix, an advanced one shows
        // value per unit without decimals, and any other unit shows the bare rate.
        if (capitalised)
            text = Grouped(fUnitSale->Rate(), true) + RentPeriodSuffix(fUnit->ValuationBasis());
        else if (advanced)
            text = Grouped(fUnitSale->ValuePerUnit(), false);
        else
            text = Grouped(fUnitSale->Rate(), true);
        r = HTMLEscape(text);
    } else if (IsTag(tag, "TotalERV")) {
        r = HTMLEscape(Grouped(fUnitSale->TotalERV(), false));
    } else if (IsTag(tag, "OverallERVLabel")) {
        r = capitalised ? "ERV" : "Value";
    }
}

std::string TdmdHTMLReporter::Costs() {
    const TQuenCostGroupManager& groups = CheckedScheme().CostGroupManager();
    std::string out;
    for (int g = 0; g < groups.NumberOfCostGroups(); ++g) {
        // Shared with the CostGroup tag handler below and with CostGroupTable, which reads the
        // group's name.
        fCostGroup = groups.GetCostGroup(g);
        // Rebuilds the cost-group dataset for this group, replacing the previous group's records,
        // so each group is rendered before the next is built.
        fDM.BuildCostGroup(*fCostGroup);
        // A group whose costs placed nothing has only its total line and is left out.
        if (fDM.cdCostGroup.RecordCount() <= 1) continue;
        out += ProduceContent(tpl::CostGroup(), nullptr, [this](const std::string& tag, std::string& r) {
            if (IsTag(tag, "CostGroupName")) r = HTMLEscape(fCostGroup->GroupName());
            else if (IsTag(tag, "CostGroup")) r = CostGroupTable();
        });
        out += "<HR>\n";
    }
    return out;
}

// ---------------------------------------------------------------- tables

namespace {

// Column helpers; the empty last member means the caption gets no extra attributes.
TTableColumn Left(const char* field, std::string caption) { return {field, std::move(caption), THTMLAlign::haLeft, ""}; }
TTableColumn Right(const char* field, std::string caption) {
    return {field, std::move(caption), THTMLAlign::haRight, ""};
}

// Cells of the last record (the total) in bold.
TFormatCellHook BoldLastRow(const TQuenDataTable& table) {
    return [&table](int row, int, std::string& html, std::string&) {
        // The producer numbers rows from 1 after caption row 0, so row n shows record n-1. With 4
        // records, row 4 (the total) is bold; row > 0 keeps the caption of an empty table plain.
        if (row > 0 && row == table.RecordCount()) html = Bold(html);
    };
}

}  // namespace

std::string TdmdHTMLReporter::CostGroupTable() {
    TTableProducer p;
    p.DataSet = &fDM.cdCostGroup;
    p.MaxRows = TableMaxRows;
    p.Width = "100%";
    // The first column's caption is the group's name, or empty when no group is set.
    p.Columns = {Left("CostName", fCostGroup != nullptr ? fCostGroup->GroupName() : std::string()),
                 Right("FeeAmountDisplay", "Amount"), Right("Basis", "Basis"), Right("TotalCost", "Total")};
    // Four columns at 25% each fill the table.
    for (TTableColumn& column : p.Columns) column.CaptionAttributes = "WIDTH=\"25%\"";
    p.OnFormatCell = BoldLastRow(fDM.cdCostGroup);
    return p.Content();
}

std::string TdmdHTMLReporter::CashflowTable() {
    // Rewound so the table starts at the first month.
    fDM.cdCashflow.First();
    TTableProducer p;
    p.DataSet = &fDM.cdCashflow;
    p.MaxRows = CashflowMaxRows;
    p.Width = "97%";
    p.CellSpacing = 2;
    p.CellPadding = 2;
    p.Border = 0;
    p.Columns = {Left("Month", "Month"),
                 Right("BuildCosts", "Build"),
                 Right("AdditionalBuildCosts", "Additional Build"),
                 Right("MiscCosts", "Misc Costs"),
                 Right("SitePurchase", "Site Purchase"),
                 Right("SiteCosts", "Site Costs"),
                 Right("SaleProceedsLessCosts", "Net Sale Proceeds"),
                 Right("LoanReceived", "Loan Received"),
                 Right("LoanPayments", "Loan Payments"),
                 Right("LoanBalance", "Loan Balance"),
                 Right("Total", "Total")};
    // Every other row shaded, the caption row first; the total column in bold.
    p.OnFormatCell = [](int row, int column, std::string& html, std::string& bgColor) {
        if (row % 2 == 0) bgColor = EvenRowColour;
        // Column 10 is the eleventh entry, Total; adding or removing a column before it moves the
        // bold.
        if (column == 10) html = Bold(html);
    };
    return p.Content();
}

std::string TdmdHTMLReporter::HorizontalCashflowTables() {
    TQuenDataTable& table = fDM.cdHorzCashflow;
    // Before the horizontal cashflow is built the dataset is inactive, and the tag gives nothing.
    if (!table.Active()) return {};
    // One column per visible field in field order: the description, then the months.
    std::vector<TTableColumn> columns;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TQuenField& field = table.Fields(i);
        if (!field.Visible()) continue;
        // Text fields align left and all other types right.
        const bool text = field.DataType() == TQuenFieldType::ftString;
        columns.push_back({field.FieldName(), field.DisplayLabel(), text ? THTMLAlign::haLeft : THTMLAlign::haRight, ""});
    }
    if (columns.empty()) return {};
    // The hook reads this field's current value, so the bold follows the record the producer is on
    // when it formats the cell.
    const TQuenField& displayIndex = table.FieldByName("DisplayIndex");
    // Every visible column except the description is a month; 25 visible fields give 24 months.
    const int months = static_cast<int>(columns.size()) - 1;
    // A setting of zero or less puts all months in one table. For example, 24 months at 12 per
    // table give two tables, holding months 0–11 and 12–23.
    const int perTable = fOptions.HorizontalMonthsPerTable > 0 ? fOptions.HorizontalMonthsPerTable : std::max(months, 1);
    std::string out;
    // With no month columns, the max still makes one table with the description column alone.
    for (int from = 0; from < std::max(months, 1); from += perTable) {
        TTableProducer p;
        p.DataSet = &table;
        p.MaxRows = TableMaxRows;
        p.Width = "100%";
        p.Columns.push_back(columns.front());
        // Month m sits at column m + 1, behind the description column.
        for (int m = from; m < std::min(months, from + perTable); ++m) p.Columns.push_back(columns[std::size_t(m) + 1]);
        // Heading and summary rows in bold.
        p.OnFormatCell = [&displayIndex](int row, int, std::string& html, std::string&) {
            if (row > 0 && displayIndex.AsString() == "1") html = Bold(html);
        };
        // A line break separates consecutive tables.
        if (from > 0) out += "<BR>\n";
        // Rewound for each table, so every table lists all rows from the first record.
        table.First();
        out += p.Content();
    }
    return out;
}

std::string TdmdHTMLReporter::BuildCostsTable() {
    TTableProducer p;
    p.DataSet = &fDM.cdUnits;
    p.MaxRows = TableMaxRows;
    p.Width = "100%";
    p.Columns = {Left("UnitName", "Build Costs"), Right("GrossArea", "Gross Area"), Right("BuildRate", "Build Rate"),
                 Right("BuildTotal", "Build Total")};
    // The unit dataset's last record is its total, and it is printed in bold.
    p.OnFormatCell = BoldLastRow(fDM.cdUnits);
    return p.Content();
}

std::string TdmdHTMLReporter::LoansTable() {
    TTableProducer p;
    p.DataSet = &fDM.cdLoans;
    p.MaxRows = TableMaxRows;
    p.Width = "100%";
    p.Columns = {Left("LoanName", "Finance"),
                 Right("RatioDisplay", "Ratio"),
                 Right("InterestRate", "Interest Rate"),
                 Right("MaximumExposure", "Maximum Exposure"),
                 Right("TotalBorrowing", "Total Borrowing"),
                 Right("TotalInterest", "Total Interest")};
    p.OnFormatCell = BoldLastRow(fDM.cdLoans);
    return p.Content();
}

std::string TdmdHTMLReporter::RentTable() {
    TTableProducer p;
    p.DataSet = &fDM.cdUnits;
    p.MaxRows = TableMaxRows;
    p.Width = "100%";
    // A horizontal rule is printed above the rent table.
    p.Header = "<HR>\n";
    p.Columns = {Left("UnitName", "Presales Rent"), Right("LetPriorToSale", "Let Prior To Sale"),
                 Right("RentFreeMonths", "Rent Free Months"), Right("RentReceived", "Rent Received")};
    p.OnFormatCell = BoldLastRow(fDM.cdUnits);
    return p.Content();
}

}  // namespace quentiva
