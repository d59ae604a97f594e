/*
 * Builds the report catalogue once, on first use, and answers lookups on it by name or by number.
 * While the catalogue is built, each report's body template (the discounted Summary variant) and
 * the fragments it nests are scanned for caption/field pairs. The scan cuts the text into <TR>
 * rows and each row into <TD> cell contents; a plain-text cell followed by a cell holding a lone
 * <#Field> tag gives one pair. ReportFieldFigure is separate: it maps report dataset fields to
 * appraisal figure keys through a fixed table.
 */
#include "reports/ReportCatalogue.h"

#include <charconv>
#include <optional>

#include "foundation/TextHelpers.h"
#include "reports/HTMLReportTemplates.h"
#include "reports/dmQuenHTMLReporter.h"

namespace quentiva {

namespace {

namespace tpl = htmltemplates;
using R = TdmdHTMLReporter;

// Only the Summary depends on useDCF. The catalogue reads it with true, so its caption pairs come
// from the discounted variant.
std::string SummaryBody(const TReportCatalogueEntry&, bool useDCF) {
    return useDCF ? tpl::SummaryReportWithDCF() : tpl::SummaryReportNoDCF();
}
std::string ResidualBody(const TReportCatalogueEntry&, bool) { return tpl::ResidualReport(); }
std::string VerticalCashflowBody(const TReportCatalogueEntry&, bool) { return tpl::VCashflowReport(); }
std::string HorizontalCashflowBody(const TReportCatalogueEntry&, bool) { return tpl::HCashflowReport(); }
// The chart page is built from the entry's own caption and chart numbers, so riCharts and
// riCharts2 share this body and differ only by their entries.
std::string ChartsBody(const TReportCatalogueEntry& report, bool) {
    return tpl::ChartsReport(report.Caption, report.Charts);
}

std::vector<TReportCatalogueEntry> MakeCatalogue() {
    // In document order: the viewer's tree (title page, residual, summary, charts), with
    // the two cashflows after the summary.
    std::vector<TReportCatalogueEntry> reports = {
        {R::riTitlePage, "title", "Title Page", true, {}, true, nullptr, {}, {}},
        {R::riResidual, "residual", "Residual", true, {}, true, ResidualBody,
         {tpl::ResidualSchemeDetail, tpl::ResidualUnitDetail, tpl::ResidualSalesDetail}, {}},
        {R::riSummary, "summary", "Summary", true, {}, true, SummaryBody,
         {tpl::SummaryDetail, tpl::ProjectSummary, tpl::UnitDetail, tpl::LoanHeader, tpl::LoansDetail}, {}},
        {R::riVerticalCashflow, "cashflow", "Cashflow", false, {}, false, VerticalCashflowBody, {}, {}},
        {R::riHorizontalCashflow, "horizontal-cashflow", "Horizontal Cashflow", false, {}, false,
         HorizontalCashflowBody, {}, {}},
        {R::riCharts, "charts", "Charts", true, {1, 2, 3}, true, ChartsBody, {}, {}},
        {R::riCharts2, "charts-2", "Charts 2", true, {4, 5}, true, ChartsBody, {}, {}},
    };
    // An entry without a body (the title page) keeps an empty CaptionFields. Pairs are appended
    // body first, then each fragment in listed order. Duplicates across templates are kept, and
    // ReportCaptionField returns the first.
    for (TReportCatalogueEntry& report : reports) {
        if (report.Body == nullptr) continue;
        report.CaptionFields = TemplateCaptionFields(report.Body(report, true));
        for (const auto fragment : report.Fragments) {
            std::vector<TCaptionField> more = TemplateCaptionFields(fragment());
            report.CaptionFields.insert(report.CaptionFields.end(), more.begin(), more.end());
        }
    }
    return reports;
}

// Skips one optional leading '+', which from_chars would reject. The whole text must be consumed,
// so "5" gives 5 while " 5", "5a", "+" and "" give nullopt; a value beyond long long fails through
// the error code.
std::optional<long long> WholeNumber(std::string_view text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    long long value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc() || end != last) return std::nullopt;
    return value;
}

// ---------------------------------------------------------------- reading templates

bool StartsWithNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && SameText(text.substr(0, start.size()), start);
}

// Linear case-insensitive search from a start offset. When from plus the needle's length passes
// the end, the loop never runs and npos is returned.
std::size_t FindNoCase(std::string_view text, std::string_view what, std::size_t from) {
    for (std::size_t at = from; at + what.size() <= text.size(); ++at)
        if (SameText(text.substr(at, what.size()), what)) return at;
    return std::string_view::npos;
}

std::string_view Trimmed(std::string_view text) {
    // Text of only spaces, tabs, CR or LF gives an empty view, so find_last_not_of is never
    // reached with npos.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A cell's content without the bold around it.
std::string_view Unbolded(std::string_view content) {
    content = Trimmed(content);
    while (StartsWithNoCase(content, "<B>")) content = Trimmed(content.substr(3));
    while (content.size() >= 4 && SameText(content.substr(content.size() - 4), "</B>"))
        content = Trimmed(content.substr(0, content.size() - 4));
    return content;
}

// The field of a cell holding one tag and nothing else.
std::string_view TagField(std::string_view content) {
    content = Unbolded(content);
    // The content needs at least "<#", one character and ">". For "<#SiteValue>" (12 characters)
    // the name starts at index 2 with length 12 - 3 = 9, which drops the closing bracket.
    if (content.size() < 4 || content.substr(0, 2) != "<#" || content.back() != '>') return {};
    const std::string_view name = content.substr(2, content.size() - 3);
    // Any character other than a letter, digit or underscore, such as a space or a second tag,
    // means the cell is not a field cell.
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return {};
    return name;
}

// The caption of a cell of plain text, without its colons; empty for anything else.
std::string_view CellCaption(std::string_view content) {
    content = Unbolded(content);
    // Any markup or entity disqualifies the cell; this is how a caption produced by a tag is left
    // out. For example, "Site Value :" becomes "Site Value" once the colons are dropped and the
    // text is trimmed.
    if (content.find('<') != std::string_view::npos || content.find('&') != std::string_view::npos) return {};
    while (!content.empty() && content.back() == ':') content.remove_suffix(1);
    return Trimmed(content);
}

// The contents of the cells of one row, in order.
std::vector<std::string_view> RowCells(std::string_view row) {
    std::vector<std::string_view> cells;
    // Each cell runs from the '>' that ends its opening tag, so attributes are skipped, to the
    // next "</TD>". An unterminated cell stops the scan, and the cells found so far are kept.
    for (std::size_t at = FindNoCase(row, "<TD", 0); at != std::string_view::npos;) {
        const std::size_t open = row.find('>', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = FindNoCase(row, "</TD>", open + 1);
        if (close == std::string_view::npos) break;
        cells.push_back(row.substr(open + 1, close - open - 1));
        at = FindNoCase(row, "<TD", close);
    }
    return cells;
}

}  // namespace

const std::vector<TReportCatalogueEntry>& ReportCatalogue() {
    // A function-local static, built on the first call and shared afterwards, so pointers returned
    // by FindReportEntry stay valid.
    static const std::vector<TReportCatalogueEntry> reports = MakeCatalogue();
    return reports;
}

const TReportCatalogueEntry* FindReportEntry(std::string_view nameOrIndex) {
    // The text is parsed once. A number is compared only with Index and a non-number only with
    // Name, so "10" is looked up among indexes and never as a name.
    const auto number = WholeNumber(nameOrIndex);
    for (const TReportCatalogueEntry& report : ReportCatalogue()) {
        if (number && *number == report.Index) return &report;
        if (!number && SameText(nameOrIndex, report.Name)) return &report;
    }
    return nullptr;
}

const TReportCatalogueEntry* FindReportEntry(int index) {
    for (const TReportCatalogueEntry& report : ReportCatalogue())
        if (report.Index == index) return &report;
    return nullptr;
}

std::vector<TCaptionField> TemplateCaptionFields(std::string_view html) {
    std::vector<TCaptionField> pairs;
    // A row without "</TR>" runs to the end of the text and ends the scan. Otherwise the next row
    // is searched for after the end tag.
    for (std::size_t at = FindNoCase(html, "<TR", 0); at != std::string_view::npos;) {
        const std::size_t end = FindNoCase(html, "</TR>", at);
        const std::string_view row = html.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        const std::vector<std::string_view> cells = RowCells(row);
        // Every adjacent cell pair is tried. A row "Site Value:" | "<#SiteValue>" | "Profit" |
        // "<#ProfitAmount>" gives two pairs; the tag-then-caption pairs in between fail because a
        // tag cell has no plain caption.
        for (std::size_t c = 0; c + 1 < cells.size(); ++c) {
            const std::string_view caption = CellCaption(cells[c]);
            const std::string_view field = TagField(cells[c + 1]);
            if (!caption.empty() && !field.empty()) pairs.push_back({std::string(caption), std::string(field)});
        }
        if (end == std::string_view::npos) break;
        at = FindNoCase(html, "<TR", end);
    }
    return pairs;
}

std::string_view ReportCaptionField(const TReportCatalogueEntry& report, std::string_view caption) {
    // Exact, case-sensitive comparison with the stored caption; the first match wins.
    for (const TCaptionField& pair : report.CaptionFields)
        if (pair.Caption == caption) return pair.Field;
    return {};
}

std::string_view ReportFieldFigure(TReportFieldScope scope, std::string_view field) {
    struct TFieldFigure {
        TReportFieldScope Scope;
        std::string_view Field;
        std::string_view Figure;
    };
    using enum TReportFieldScope;
    // The report datasets' fields that print a figure of the appraisal as it is.
    static constexpr TFieldFigure Figures[] = {
        {Scheme, "SiteValue", "SiteValue"},
        {Scheme, "DevCostsExcludingSiteAndFees", "DevCostsExcludingSite"},
        {Scheme, "TotalDevelopmentCosts", "TotalDevelopmentCosts"},
        {Scheme, "BuildCosts", "cptBuild"},
        {Scheme, "AdditionalBuildCosts", "cptAdditionalBuildCosts"},
        {Scheme, "BuildFees", "BuildFees"},
        {Scheme, "GrossSaleValue", "GrossValue"},
        {Scheme, "NetSaleValue", "NetValue"},
        {Scheme, "ProfitAmount", "ProfitAmount"},
        {Scheme, "ProfitPercentage", "ProfitPercentage"},
        {Scheme, "ProfitGDV", "ProfitOnGDV"},
        {Scheme, "FinanceCosts", "FinanceCosts"},
        {Scheme, "IRR", "IRR"},
        {Scheme, "NPVValue", "NPV"},
        {Scheme, "DCFSiteValue", "DCF"},
        {Unit, "GrossValue", "GrossValue"},
        {Unit, "NetValue", "NetValue"},
        {Unit, "RentReceived", "RentReceived"},
        {Unit, "BuildTotal", "BuildTotal"},
        {Loan, "TotalBorrowing", "TotalBorrowed"},
        {Loan, "TotalInterest", "TotalInterest"},
    };
    // Linear scan of the fixed table. The same field name can map differently in each scope, and a
    // field missing from the table gives an empty view.
    for (const TFieldFigure& f : Figures)
        if (f.Scope == scope && f.Field == field) return f.Figure;
    return {};
}

}  // namespace quentiva
