/*
 * Builds the fixed HTML templates that the report producers fill in. Each template is built on its
 * first call into a function-local static and returned by reference, so every caller shares the
 * same text; only ChartsReport builds a new string on each call. Most templates are put together
 * from ReportHeading, the rule tables and PairGrid, whose label and value cells are themselves
 * template text and can hold further "<#Name>" tags. Every tag is left for the page producer to
 * replace.
 */
#include "reports/HTMLReportTemplates.h"

#include <array>
#include <initializer_list>

namespace quentiva::htmltemplates {

namespace {

// One label/value pair of a pair grid; both are template text.
struct TPair {
    // Both texts go into the grid unescaped, so a label or a value may carry markup such as "<B>"
    // or tags.
    const char* Label;
    const char* Value;
};
using TPairRow = std::array<TPair, 3>;

// A table of three label/value pairs a row: labels 15% wide on the left, values 15%
// wide on the right and kept on one line, pairs parted by a 5% spacer.
std::string PairGrid(std::initializer_list<TPairRow> rows) {
    std::string out = "<TABLE WIDTH=\"100%\" BORDER=\"0\">\n";
    // Each row writes six content cells and two spacers: 3 x 15% labels + 3 x 15% values + 2 x 5%
    // spacers = 100%.
    for (const TPairRow& row : rows) {
        out += "<TR>";
        for (std::size_t i = 0; i < row.size(); ++i) {
            // The spacer goes only before the second and third pairs, never at the start of a row.
            if (i > 0) out += "<TD WIDTH=\"5%\">&nbsp;</TD>";
            out += "<TD WIDTH=\"15%\" ALIGN=\"left\">";
            out += row[i].Label;
            out += "</TD><TD WIDTH=\"15%\" ALIGN=\"right\" NOWRAP>";
            out += row[i].Value;
            out += "</TD>";
        }
        out += "</TR>\n";
    }
    out += "</TABLE>\n";
    return out;
}

// Renderers centre every rule, so a short rule on one side sits in the first or the
// last cell of a full-width table.
const char* const LeftRule15 =
    "<TABLE WIDTH=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\"><TR><TD WIDTH=\"15%\"><HR></TD>"
    "<TD WIDTH=\"85%\"></TD></TR></TABLE>\n";
// An empty 40% cell comes first, so the rule spans the right-hand 60% of the page, under the last
// column and part of the middle column of the residual totals table (20/40/40).
const char* const RightRule60 =
    "<TABLE WIDTH=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\"><TR><TD WIDTH=\"40%\"></TD>"
    "<TD WIDTH=\"60%\"><HR></TD></TR></TABLE>\n";

// The opening of every report body: the scheme's name and address, the date, a rule.
const char* const ReportHeading =
    "<BODY>\n"
    "<H3><#SchemeName>: <#AddressSummary></H3>\n"
    "<#ReportDate>\n"
    "<HR>\n"
    "<P>\n";

// withDCF adds a second grid row with NPV, NPV rate and DCF site value, plus the footnote that the
// asterisk in that row's last label refers to.
std::string Summary(bool withDCF) {
    std::string out = ReportHeading;
    out += "<H4>Summary Report</H4>\n<#SummaryDetail>\n<P>\n<#ProjectSummary>\n<P>\n<H4>Units</H4>\n";
    out += LeftRule15;
    out += "<#UnitList>\n<P>\n<#LoanList>\n<P>\n";
    if (withDCF)
        out += PairGrid({{{{"Finance Costs:", "<#FinanceCosts>"}, {"IRR:", "<#IRR>"}, {"", "<#UngearedIRR>"}}},
                         {{{"NPV:", "<#NPVValue>"},
                           {"NPV Rate:", "<#NPVRate>"},
                           {"DCF Site Value (inc profit)*", "<#DCFSiteValue>"}}}});
    else
        out += PairGrid({{{{"Finance Costs:", "<#FinanceCosts>"}, {"IRR:", "<#IRR>"}, {"", "<#UngearedIRR>"}}}});
    if (withDCF) out += "<I>* Value excluding profit is <#DCFSiteValueExcludingProfit></I><BR>\n";
    out += "<I>All measurements are <#DimensionsLabel>.</I>\n";
    return out;
}

}  // namespace

const std::string& Header() {
    // Font names and sizes in the style sheet are tags too, so the page producer fills them as it
    // fills body text.
    static const std::string text =
        "<HTML>\n<HEAD>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
        "<STYLE TYPE=\"text/css\">\n"
        "BODY { margin-left: 0.5cm }\n"
        "P, TD, TH { font-family: \"<#FontName>\"; font-size: <#FontSizeBody>pt }\n"
        "TD { text-decoration: none }\n"
        "H3 { font-family: \"<#TitleFontName>\"; font-size: <#FontSizeTitle>pt }\n"
        "H4 { font-family: \"<#HeaderFontName>\"; font-size: <#FontSizeHeader>pt }\n"
        "H5 { font-family: \"<#FontName>\"; font-size: 7pt; color: gray; text-decoration: none }\n"
        // Without a colour a borderless rule would not show at all.
        "HR { border: 0; height: 1px; color: gray; background-color: gray }\n"
        "</STYLE>\n</HEAD>\n<BODY>\n";
    return text;
}

const std::string& SummaryDetail() {
    // Four rows of three pairs; the middle label of the fourth row is itself a tag,
    // "<#GDVSqUnitPrefix>", followed by a colon.
    static const std::string text = PairGrid({
        {{{"Site Value:", "<#SiteValue>"},
          {"Dev Costs:", "<#DevCostsExcludingSiteAndFees>"},
          {"Total Dev Costs:", "<#TotalDevelopmentCosts>"}}},
        {{{"Build Costs", "<#BuildCosts>"}, {"Add. Build Costs:", "<#AdditionalBuildCosts>"}, {"Fees:", "<#BuildFees>"}}},
        {{{"Gross Dev. Value:", "<#GrossSaleValue>"},
          {"Net Dev. Value:", "<#NetSaleValue>"},
          {"Profit:", "<#ProfitAmount>"}}},
        {{{"Profit on Cost:", "<#ProfitPercentage>"},
          {"<#GDVSqUnitPrefix>:", "<#GDVPerSquareUnit>"},
          {"Profit on GDV", "<#ProfitGDV>"}}},
    });
    return text;
}

const std::string& ProjectSummary() {
    // The heading and short rule come before the grid, so the Project block stands complete on its
    // own.
    static const std::string text =
        std::string("<H4>Project</H4>\n") + LeftRule15 +
        PairGrid({
            {{{"Projected Start:", "<#StartDate>"},
              {"Site Purchase:", "<#PurchaseDate>"},
              {"Build Start:", "<#ConstructionStartDate>"}}},
            {{{"Build End:", "<#ConstructionEndDate>"},
              {"Sales Start:", "<#SaleStartDate>"},
              {"Completion:", "<#EndDate>"}}},
            {{{"Total Months:", "<#TotalMonths>"}, {"Units:", "<#Units>"}, {"Purchase Deferred", "<#PurchaseDeferred>"}}},
        });
    return text;
}

const std::string& UnitDetail() {
    // The first row uses only its first pair; the empty strings still produce cells, so the
    // columns line up with the rows below. The trailing <BR> separates one copy of this block from
    // the next.
    static const std::string text =
        PairGrid({
            {{{"<B><#UnitName></B>", "(<#UnitType>)"}, {"", ""}, {"", ""}}},
            {{{"Build Start:", "Month <#BuildStart>"},
              {"Build Duration:", "<#BuildDuration> month(s)"},
              {"Sales Start:", "Month <#SalesStart>"}}},
            {{{"Gross Area:", "<#GrossArea>"}, {"Net Area:", "<#NetArea>"}, {"Build Rate:", "<#BuildRate>"}}},
            {{{"Yield:", "<#Yield>"}, {"Gross Value:", "<#GrossValue>"}, {"Net Value:", "<#NetValue>"}}},
            {{{"Let Prior To Sale:", "<#LetPriorToSale>"},
              {"Rent Free Months:", "<#RentFreeMonths>"},
              {"Rent Received:", "<#RentReceived>"}}},
        }) +
        "<BR>\n";
    return text;
}

const std::string& LoansDetail() {
    // A single row in which the loan's own name is the label of its debt ratio.
    static const std::string text = PairGrid({{{{"<#LoanName>", "<#DebtRatio>"},
                                                {"Interest Rate", "<#InterestRate>"},
                                                {"Total Borrowing", "<#TotalBorrowing>"}}}});
    return text;
}

const std::string& LoanHeader() {
    // Only the heading and rule are fixed; the loan lines come from whatever replaces <#Loans>.
    static const std::string text = std::string("<H4>Finance</H4>\n") + LeftRule15 + "<#Loans>\n";
    return text;
}

const std::string& CostGroup() {
    // Only a tag and a paragraph break; all the markup of a cost group comes from what replaces
    // <#CostGroup>.
    static const std::string text = "<#CostGroup>\n<P>\n";
    return text;
}

const std::string& SummaryReportWithDCF() {
    // Each variant has its own static, so both can be built and kept at the same time.
    static const std::string text = Summary(true);
    return text;
}

const std::string& SummaryReportNoDCF() {
    static const std::string text = Summary(false);
    return text;
}

const std::string& ResidualReport() {
    // The closing table has three columns (20/40/40): an empty margin, a right-aligned caption,
    // and the amount kept on one line. An empty row sets the residual site value, in bold, apart
    // from the totals above it.
    static const std::string text =
        std::string(ReportHeading) +
        "<H4>Residual Report</H4>\n"
        "<P><#ResidualDetails>\n"
        "<HR>\n<#BuildCosts>\n<P>\n<HR>\n<#Costs>\n<#Loans>\n<#Rent>\n<HR>\n<P>\n"
        "<TABLE WIDTH=\"100%\" CELLSPACING=\"2\" CELLPADDING=\"2\" BORDER=\"0\">\n"
        "<TR><TD WIDTH=\"20%\"></TD><TD WIDTH=\"40%\" ALIGN=\"right\">Development Costs</TD>"
        "<TD WIDTH=\"40%\" ALIGN=\"right\" NOWRAP><#DevCostsExcludingSiteAndFees></TD></TR>\n"
        "<TR><TD WIDTH=\"20%\"></TD><TD WIDTH=\"40%\" ALIGN=\"right\">Development Costs including Site</TD>"
        "<TD WIDTH=\"40%\" ALIGN=\"right\" NOWRAP><#TotalDevelopmentCosts></TD></TR>\n"
        "<TR><TD WIDTH=\"20%\"></TD><TD WIDTH=\"40%\" ALIGN=\"right\">Net Profit</TD>"
        "<TD WIDTH=\"40%\" ALIGN=\"right\" NOWRAP><#ProfitAmount></TD></TR>\n"
        "<TR><TD WIDTH=\"20%\"></TD><TD WIDTH=\"40%\"></TD><TD WIDTH=\"40%\"></TD></TR>\n"
        "<TR><TD WIDTH=\"20%\"></TD><TD WIDTH=\"40%\" ALIGN=\"right\"><B>Residual Site Value</B></TD>"
        "<TD WIDTH=\"40%\" ALIGN=\"right\" NOWRAP><B><#SiteValue></B></TD></TR>\n"
        "</TABLE>\n" +
        RightRule60;
    return text;
}

const std::string& VCashflowReport() {
    static const std::string text = std::string(ReportHeading) + "<H4>Cashflow Report</H4>\n<#VCashflow>\n";
    return text;
}

const std::string& HCashflowReport() {
    static const std::string text = std::string(ReportHeading) + "<H4>Cashflow Report</H4>\n<#HCashflow>\n";
    return text;
}

// The caption is inserted unescaped. Each chart number n adds a "<#Chartn>" tag in its own
// paragraph, so {1, 3} gives "<#Chart1>" and then "<#Chart3>", all centred.
std::string ChartsReport(std::string_view caption, const std::vector<int>& charts) {
    std::string text = std::string(ReportHeading) + "<H4>" + std::string(caption) + "</H4>\n<CENTER>\n";
    for (const int chart : charts) text += "<P><#Chart" + std::to_string(chart) + "></P>\n";
    return text + "</CENTER>\n";
}

const std::string& ResidualSchemeDetail() {
    // A seven-column table whose unit rows come from <#ResidualUnits>. The row of seven empty
    // cells keeps the column count before the total line, whose cells span 3 + 1 + 2 + 1 = 7
    // columns.
    static const std::string text =
        "<TABLE WIDTH=\"100%\" BORDER=\"0\">\n"
        "<#ResidualUnits>"
        "<TR><TD></TD><TD></TD><TD></TD><TD></TD><TD></TD><TD></TD><TD></TD></TR>\n"
        "<TR><TD COLSPAN=\"3\" ALIGN=\"left\"><B><#LeaseholdDetails></B></TD><TD ALIGN=\"right\"></TD>"
        "<TD COLSPAN=\"2\" ALIGN=\"right\"><B>Total Development Value</B></TD>"
        "<TD ALIGN=\"right\" NOWRAP><B><#NetSaleValue></B></TD></TR>\n"
        "</TABLE>\n";
    return text;
}

// Rows for one unit, laid out to sit inside ResidualSchemeDetail's seven columns: a row of widths,
// the unit's name line spanning three columns, its sales lines from <#Sales>, and then gross and
// net value, with yield and purchasers' costs beside them.
const std::string& ResidualUnitDetail() {
    static const std::string text =
        // Sizes the seven columns; the fourth takes what is left.
        "<TR><TD WIDTH=\"5%\"></TD><TD WIDTH=\"15%\"></TD><TD WIDTH=\"20%\"></TD><TD></TD>"
        "<TD WIDTH=\"20%\"></TD><TD WIDTH=\"20%\"></TD><TD WIDTH=\"20%\"></TD></TR>\n"
        "<TR><TD COLSPAN=\"3\" ALIGN=\"left\"><B><#UnitName> (<#GrossArea> / <#NetArea>)</B></TD>"
        "<TD></TD><TD></TD><TD></TD><TD></TD></TR>\n"
        "<#Sales>"
        "<TR><TD></TD><TD ALIGN=\"right\"><#YieldLabel></TD><TD ALIGN=\"right\" NOWRAP><#Yield></TD>"
        "<TD ALIGN=\"right\"></TD><TD ALIGN=\"right\" NOWRAP><#RentFreeInfo></TD><TD ALIGN=\"right\">Gross Value</TD>"
        "<TD ALIGN=\"right\" NOWRAP><#GrossValue></TD></TR>\n"
        "<TR><TD></TD><TD ALIGN=\"right\"><#PurchasersCostsLabel></TD>"
        "<TD ALIGN=\"right\" NOWRAP><#PurchasersCosts></TD><TD ALIGN=\"right\"></TD><TD ALIGN=\"right\"></TD>"
        "<TD ALIGN=\"right\">Net Value</TD><TD ALIGN=\"right\" NOWRAP><#NetValue></TD></TR>\n";
    return text;
}

const std::string& ResidualSalesDetail() {
    // One sales line of seven cells: an empty first cell, then name and net area, an empty fourth
    // cell, the rate, the overall label and the total ERV.
    static const std::string text =
        "<TR><TD></TD><TD ALIGN=\"right\"><#SalesName></TD><TD ALIGN=\"right\" NOWRAP><#NetArea></TD><TD></TD>"
        "<TD ALIGN=\"right\" NOWRAP><#Label> = <#ERVpsf></TD><TD ALIGN=\"right\"><#OverallERVLabel></TD>"
        "<TD ALIGN=\"right\" NOWRAP><#TotalERV></TD></TR>\n";
    return text;
}

const std::string& PageBreak() {
    // An empty block whose style tells print renderers to start a new page before it.
    static const std::string text = "<DIV STYLE=\"page-break-before: always\"></DIV>\n";
    return text;
}

}  // namespace quentiva::htmltemplates
