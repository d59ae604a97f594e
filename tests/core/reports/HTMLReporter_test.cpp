// The HTML reports: the template and table producers, the title page's line breaks
// and logo, and the reports of the example schemes (figures from the examples' own
// appraisal, which the reports must repeat).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/NumberFormat.h"
#include "reports/HTMLProducers.h"
#include "reports/dmQuenHTMLReporter.h"
#include "reports/dmQuenReporter.h"
#include "reports/dmrpTitlePage.h"
#include "scheme/QuenScheme.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeGenerator.h"
#include "support/SchemeTestSupport.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::TFormatSettingsScope;
using testing::TTempFolder;
using testing::WriteWholeFile;

// The search resumes one character past each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// ---------------------------------------------------------------- producers

TEST(PageProducer, FieldsThenHandlerWithTagsMatchedWithoutRegardToCase) {
    // A table of one record whose values need escaping and formatting.
    TQuenDataTable t;
    t.AddField("Name", TQuenFieldType::ftString);
    // The "#,##0" format rounds 1234.5 to "1,235".
    t.AddField("Total", TQuenFieldType::ftFloat).SetDisplayFormat("#,##0");
    t.CreateDataSet();
    t.Append();
    t.FieldByName("Name").SetAsString("Tom & <Jerry>");
    t.FieldByName("Total").SetAsFloat(1234.5);
    t.Post();
    std::vector<std::string> seen;
    // Tags match field names regardless of case, and field values are escaped; the handler sees
    // every complete tag, field tags included, with r already holding the field's text; an unknown
    // tag with no replacement becomes empty; text after the name is dropped from the tag passed;
    // the unterminated "<#Total" is copied and not passed.
    const std::string out = ProduceContent(
        "<#name>|<#TOTAL>|<#Extra>|<#Missing>|<#Name  with=params>|<#Total", &t,
        [&seen](const std::string& tag, std::string& r) {
            seen.push_back(tag);
            if (IsTag(tag, "extra")) r = "<#Name>";  // a replacement is never scanned again
            if (IsTag(tag, "total")) r += " kr";
        });
    EXPECT_EQ(out, "Tom &amp; &lt;Jerry&gt;|1,235 kr|<#Name>||Tom &amp; &lt;Jerry&gt;|<#Total");
    EXPECT_EQ(seen, (std::vector<std::string>{"name", "TOTAL", "Extra", "Missing", "Name"}));
}

// A table of `rows` numbered records.
void FillNumbers(TQuenDataTable& t, int rows) {
    t.AddField("Month", TQuenFieldType::ftInteger);
    t.AddField("Note", TQuenFieldType::ftString);
    // Three sections, for positive, negative and zero: -1000 shows as "(1,000)" and zero as "-".
    t.AddField("Amount", TQuenFieldType::ftCurrency).SetDisplayFormat("###,###;(###,###);-");
    t.CreateDataSet();
    for (int i = 1; i <= rows; ++i) {
        t.Append();
        t.FieldByName("Month").SetAsInteger(i);
        if (i == 1) t.FieldByName("Note").SetAsString("a \"quoted\" <note>");
        t.FieldByName("Amount").SetAsFloat(-1000.0 * i);
        t.Post();
    }
    t.First();
}

TEST(TableProducer, CaptionsInTheHeadEachWithItsAlignmentAndEmptyCellsFilled) {
    TFormatSettingsScope format;
    TQuenDataTable t;
    FillNumbers(t, 2);
    TTableProducer p;
    p.DataSet = &t;
    p.Width = "97%";
    p.CellSpacing = 2;
    p.Columns = {{"Month", "Month", THTMLAlign::haLeft, ""},
                 {"Note", "Note", THTMLAlign::haLeft, "WIDTH=\"25%\""},
                 {"Amount", "Amount", THTMLAlign::haRight, ""}};
    // Row 0 is the caption row and data rows count from 1, so this shades the Month caption and
    // bolds the second record's Amount.
    p.OnFormatCell = [](int row, int column, std::string& html, std::string& bg) {
        if (row == 0 && column == 0) bg = "#E0E0E0";
        if (row == 2 && column == 2) html = "<B>" + html + "</B>";
    };
    const std::string html = p.Content();
    // The second record's empty note is filled with &nbsp;, right-aligned cells get NOWRAP, and
    // the column's extra WIDTH attribute appears only in its head cell.
    EXPECT_EQ(html,
              "<TABLE WIDTH=\"97%\" CELLSPACING=\"2\">\n"
              "<THEAD><TR><TH ALIGN=\"left\" BGCOLOR=\"#E0E0E0\">Month</TH><TH ALIGN=\"left\" WIDTH=\"25%\">Note</TH>"
              "<TH ALIGN=\"right\">Amount</TH></TR></THEAD>\n<TBODY>\n"
              "<TR><TD ALIGN=\"left\">1</TD><TD ALIGN=\"left\">a &quot;quoted&quot; &lt;note&gt;</TD>"
              "<TD ALIGN=\"right\" NOWRAP>(1,000)</TD></TR>\n"
              "<TR><TD ALIGN=\"left\">2</TD><TD ALIGN=\"left\">&nbsp;</TD>"
              "<TD ALIGN=\"right\" NOWRAP><B>(2,000)</B></TD></TR>\n"
              "</TBODY>\n</TABLE>\n");
    // The producer moved past what it wrote.
    EXPECT_TRUE(t.Eof());
}

TEST(TableProducer, ATableCutAtItsRowLimitSaysHowManyItShows) {
    TFormatSettingsScope format;
    TQuenDataTable t;
    FillNumbers(t, 2400);
    TTableProducer p;
    p.DataSet = &t;
    // With MaxRows at 250 only records 1 to 250 are written, followed by a note that gives both
    // counts with thousands separators.
    p.MaxRows = 250;
    p.Columns = {{"Month", "Month", THTMLAlign::haLeft, ""}};
    const std::string html = p.Content();
    // "<TR><TD" counts body rows only, because the head row starts with a TH.
    EXPECT_EQ(Count(html, "<TR><TD"), 250);
    EXPECT_NE(html.find("<TD ALIGN=\"left\">250</TD>"), std::string::npos);
    EXPECT_EQ(html.find("<TD ALIGN=\"left\">251</TD>"), std::string::npos);
    EXPECT_NE(html.find("</TABLE>\n<P>Showing the first 250 of 2,400 rows.</P>"), std::string::npos);

    // A table that fits says nothing.
    t.First();
    // The rewind above is needed because the first call left the table past the rows it wrote;
    // with MaxRows equal to the row count there is no note.
    p.MaxRows = 2400;
    EXPECT_EQ(p.Content().find("Showing"), std::string::npos);
}

TEST(HTMLText, EmptyCellsAndFileURLs) {
    // Only TD cells with nothing between their tags are filled, with or without attributes; TH
    // cells and a TDX tag are left as they are.
    EXPECT_EQ(FillEmptyCells("<TR><TD></TD><TD WIDTH=\"5%\"></TD><TD>x</TD><TH></TH><TDX></TD></TR>"),
              "<TR><TD>&nbsp;</TD><TD WIDTH=\"5%\">&nbsp;</TD><TD>x</TD><TH></TH><TDX></TD></TR>");
    EXPECT_EQ(FileURL("/tmp/My Logo & \"Co\" 100%.png"), "file:///tmp/My%20Logo%20%26%20%22Co%22%20100%25.png");
    // Bytes outside ASCII are encoded one by one, each as its own %XX.
    EXPECT_EQ(FileURL("/srv/\xC3\xA9t\xC3\xA9.png"), "file:///srv/%C3%A9t%C3%A9.png");
}

// ---------------------------------------------------------------- title page

TEST(TitlePage, LineEndsBecomeBreaksAfterEscaping) {
    struct Case {
        const char* Text;
        const char* Html;
    };
    const Case cases[] = {
        {.Text = "Line one\r\nLine two", .Html = "Line one<BR>\nLine two"},
        // An empty line between two gives two breaks.
        {.Text = "A\r\n\r\nB", .Html = "A<BR>\n<BR>\nB"},
        // Two carriage returns together: a break, then a paragraph mark.
        {.Text = "A\r\rB", .Html = "A<BR><P>B"},
        // A lone line feed counts as CR LF.
        {.Text = "A\nB\n\nC", .Html = "A<BR>\nB<BR>\n<BR>\nC"},
        {.Text = "<b>Smith & \"Sons\"</b>", .Html = "&lt;b&gt;Smith &amp; &quot;Sons&quot;&lt;/b&gt;"},
        // The first and the last character are copied as they are.
        {.Text = "\rA\r", .Html = "\rA\r"},
        {.Text = "x", .Html = "x"},
        {.Text = "", .Html = ""},
    };
    // The source text is streamed into any failure so the failing case can be found.
    for (const Case& c : cases) EXPECT_EQ(TextToHTMLLines(c.Text), c.Html) << c.Text;
}

// A PNG header of the size.
std::string PngHeader(unsigned width, unsigned height) {
    std::string b = "\x89PNG\r\n\x1A\n";
    b += std::string("\0\0\0\x0DIHDR", 8);
    for (const unsigned v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
    // Five zero bytes finish the header; nothing follows it.
    b += std::string(5, '\0');
    return b;
}

TEST(TitlePage, PictureSizesFromTheirHeaders) {
    struct Case {
        const char* Kind;
        std::string Bytes;
        int Width;  // 0: no size
        int Height;
    };
    // One segment comes before the one with the size, so cutting this to 24 bytes ends the data
    // before the size can be read.
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10", 6) + std::string(14, 'j') +
                             std::string("\xFF\xC0\x00\x11\x08\x01\x2C\x02\x58", 9) + std::string(8, '\0');
    const Case cases[] = {
        {"PNG", PngHeader(640, 480), 640, 480},
        {"GIF", std::string("GIF89a\x20\x03\x58\x02", 10), 800, 600},
        {"BMP, top-down", "BM" + std::string(16, '\0') + std::string("\x64\0\0\0\x9C\xFF\xFF\xFF", 8), 100, 100},
        {"JPEG after an APP0 segment", jpeg, 600, 300},
        {"JPEG cut short", jpeg.substr(0, 24), 0, 0},
        {"PNG of no size", PngHeader(0, 10), 0, 0},
        {"text", "just text", 0, 0},
        {"nothing", "", 0, 0},
    };
    // A Width of 0 means the size must be absent, which includes the PNG whose width is zero.
    for (const Case& c : cases) {
        const auto size = ImageSizeFromBytes(c.Bytes);
        if (c.Width == 0) {
            EXPECT_FALSE(size) << c.Kind;
        } else {
            ASSERT_TRUE(size) << c.Kind;
            EXPECT_EQ(size->Width, c.Width) << c.Kind;
            EXPECT_EQ(size->Height, c.Height) << c.Kind;
        }
    }
}

TEST(TitlePage, TheLogoCarriesItsSizeAndAFileURLWhenThePictureCanBeRead) {
    TTempFolder folder;
    const std::string small = folder.File("logo & co.png");
    const std::string large = folder.File("big.png");
    const std::string notAPicture = folder.File("notes.png");
    WriteWholeFile(small, PngHeader(120, 60));
    WriteWholeFile(large, PngHeader(1200, 300));  // shrunk to 300 wide, proportions kept
    WriteWholeFile(notAPicture, "just text");
    struct Case {
        std::string Path;
        std::string Image;
    };
    // The small logo's URL encodes the space and the ampersand in its file name.
    const std::string url = "file://" + folder.Path() + "logo%20%26%20co.png";
    // The 1200 × 300 picture is scaled to 300 wide with its proportions kept, 300 × 300 / 1200 =
    // 75 high; plain text, a missing file and a bare folder path give no image.
    const Case cases[] = {
        {.Path = small, .Image = "<IMG SRC=\"" + url + "\" BORDER=\"0\" WIDTH=\"120\" HEIGHT=\"60\" ALT=\"\">"},
        {.Path = large, .Image = "WIDTH=\"300\" HEIGHT=\"75\""},
        {.Path = notAPicture, .Image = ""},
        {.Path = folder.File("missing.png"), .Image = ""},
        {.Path = "c:\\", .Image = ""},
    };
    for (const Case& c : cases) {
        // Only the logo path changes from case to case; the other texts stay fixed.
        const std::string page = TTitlePageDM::GetTitlePage("T", "A", "", "D", "", c.Path, "Me");
        if (c.Image.empty())
            EXPECT_EQ(page.find("<IMG SRC=\"file:"), std::string::npos) << c.Path;
        else
            EXPECT_NE(page.find(c.Image), std::string::npos) << c.Path << "\n" << page;
    }
}

TEST(TitlePage, OptionalLinesAndEscapedTexts) {
    const std::string page = TTitlePageDM::GetTitlePage("Quay <b>&\"Lofts\"", "1 Quay St\r\nPortsea", "J. Smith",
                                                        "Not advice", "A & B Ltd", "", "Me\r\nMy firm");
    // The title is escaped into an H3, and the address's line end becomes a break inside an H4.
    EXPECT_NE(page.find("<H3>Quay &lt;b&gt;&amp;&quot;Lofts&quot;</H3>"), std::string::npos);
    EXPECT_NE(page.find("<H4>1 Quay St<BR>\nPortsea</H4>"), std::string::npos);
    EXPECT_NE(page.find("Surveyor: J. Smith"), std::string::npos);
    EXPECT_NE(page.find("Prepared for A &amp; B Ltd"), std::string::npos);
    EXPECT_NE(page.find("<P>Me<BR>\nMy firm</TD>"), std::string::npos);
    // Every row keeps its height in a spacer image.
    for (const char* height : {"350", "200", "50", "300"})
        EXPECT_NE(page.find("WIDTH=\"1\" HEIGHT=\"" + std::string(height) + "\""), std::string::npos) << height;
    // With the optional texts empty, their lines are left out altogether.
    const std::string bare = TTitlePageDM::GetTitlePage("T", "", "", "", "", "", "");
    EXPECT_EQ(bare.find("Surveyor"), std::string::npos);
    EXPECT_EQ(bare.find("Prepared for"), std::string::npos);
}

// ---------------------------------------------------------------- the reports of the examples

class ExampleReportsTest : public ::testing::Test {
protected:
    // The report date is fixed so the printed date does not change from run to run; the options
    // are set before the scheme.
    void Load(const std::string& example) {
        fScheme.LoadFromFile(ExampleFile(example));
        fScheme.UpdateCalculation();
        fOptions.ReportDate = EncodeDate(2024, 3, 5);
        fReporter.SetOptions(fOptions);
        fReporter.SetScheme(&fScheme);
    }
    // fFormat is declared first, so it is built before the scheme and the reporter and destroyed
    // after them.
    TFormatSettingsScope fFormat;
    TQuenScheme fScheme;
    TReportOptions fOptions;
    TdmdHTMLReporter fReporter;
};

TEST_F(ExampleReportsTest, LeaseholdLetUnitsShowTheirEdgeCases) {
    Load("LeaseholdLetUnits.qvd");
    const std::string residual = fReporter.GetReport(TdmdHTMLReporter::riResidual);
    const std::string summary = fReporter.GetReport(TdmdHTMLReporter::riSummary);
    EXPECT_NE(residual.find("<B>LEASEHOLD INTEREST - 125 year term at 2,500 pa ground rent</B>"), std::string::npos);
    EXPECT_NE(residual.find("<TH ALIGN=\"left\">Presales Rent</TH>"), std::string::npos);
    // The capitalised unit that is not let sets its rent-free months against its value.
    EXPECT_NE(residual.find("Less 6mth RF = 112,500"), std::string::npos);
    EXPECT_NE(residual.find(">3.500%</TD>"), std::string::npos);
    EXPECT_NE(summary.find("Purchase Deferred</TD><TD WIDTH=\"15%\" ALIGN=\"right\" NOWRAP>1 month</TD>"),
              std::string::npos);
    EXPECT_NE(summary.find("<P>05-Mar-2024"), std::string::npos);
    // Costs that placed nothing are left out, and so is a group of them.
    EXPECT_EQ(residual.find(">Site Survey<"), std::string::npos);
    EXPECT_EQ(residual.find(">Misc Revenue<"), std::string::npos);
}

// The text of the summary's cell beside a caption ("IRR:").
std::string CellBeside(const std::string& html, const std::string& caption) {
    // Finds the caption cell by its exact text, then the next TD, and returns that cell's content;
    // ">IRR:</TD><TD ALIGN=\"right\">x</TD>" gives "x", and a missing caption gives "(no IRR:)".
    const std::size_t at = html.find(">" + caption + "</TD>");
    if (at == std::string::npos) return "(no " + caption + ")";
    const std::size_t open = html.find('>', html.find("<TD", at + 1));
    return html.substr(open + 1, html.find("</TD>", open) - open - 1);
}

TEST_F(ExampleReportsTest, AnIrrThatCannotBeFoundPrintsNotAvailableAndOtherEmptyFiguresStayBlank) {
    // The worked example's monthly cashflow -150, -150, +400 returns x a month, where
    // 400y^2 - 150y - 150 = 0 for y = 1/(1+x).
    const double y = (150 + std::sqrt(150.0 * 150.0 + 4 * 400.0 * 150.0)) / 800;
    // Compounding the monthly rate over 12 months gives the annual rate that the summary prints.
    const double annual = std::pow(1 / y, 12) - 1;
    struct TCase {
        const char* Example;
        double Build, DebtRatio;  // the first unit's and loan's; 0 leaves the example as it is
        std::string IRR, Fees;
    };
    // The expected text is made with the reporter's own percent format from annual × 100.
    const TCase cases[] = {
        {"WorkedExample.qvd", 0, 0, FormatFloat(TdmdQuenReporter::PercentFormat, annual * 100), "&nbsp;"},
        // At 150% of the spending every month's draw beyond it goes straight back to the
        // loan: nothing is ever put in, so no rate can be found.
        {"WorkedExample.qvd", 600, 1.5, "n/a", "&nbsp;"},
        // Without a single payment the rate is 0, which the format shows as "-".
        {"DefaultTemplate_UK_VAT_20.qvt", 0, 0, "-", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Example) + " at " + std::to_string(c.DebtRatio));
        TQuenScheme scheme;
        scheme.LoadFromFile(ExampleFile(c.Example));
        // Only when DebtRatio is non-zero are the first unit's build total and the first loan's
        // debt ratio changed.
        if (c.DebtRatio != 0) {
            scheme.UnitManager().GetUnit(0).SetBuildTotal(c.Build);
            scheme.LoanManager().GetLoan(0)->SetDebtRatio(c.DebtRatio);
        }
        scheme.UpdateCalculation();
        TdmdHTMLReporter reporter;
        // Each case has its own scheme and reporter, built with the fixture's options as they were
        // constructed.
        reporter.SetOptions(fOptions);
        reporter.SetScheme(&scheme);
        const std::string summary = reporter.GetReport(TdmdHTMLReporter::riSummary);
        EXPECT_EQ(CellBeside(summary, "IRR:"), c.IRR);
        EXPECT_EQ(CellBeside(summary, "Fees:"), c.Fees);
    }
}

TEST_F(ExampleReportsTest, EveryAngleBracketIsMarkupTheReportsWrote) {
    Load("LeaseholdLetUnits.qvd");
    const std::string document = fReporter.GetDocument(
        {TdmdHTMLReporter::riTitlePage, TdmdHTMLReporter::riResidual, TdmdHTMLReporter::riSummary,
         TdmdHTMLReporter::riVerticalCashflow, TdmdHTMLReporter::riHorizontalCashflow},
        TTitlePageTexts{});
    // Lowercase "page" is the separator that GetDocument puts between reports, as the new-page
    // test below shows.
    static const std::set<std::string> written = {
        "HTML", "HEAD", "META", "STYLE", "TITLE", "BODY", "TABLE", "THEAD", "TBODY", "TR", "TD", "TH", "B", "I",
        "P", "BR", "HR", "H3", "H4", "IMG", "SPAN", "DIV", "CENTER", "page"};
    // A "<" followed by something other than a letter, digit or slash captures an empty name,
    // which is not in the set, so any unescaped "<" in the text fails.
    const std::regex tag(R"(<(/?)([A-Za-z0-9]*))");
    int tags = 0;
    for (auto it = std::sregex_iterator(document.begin(), document.end(), tag); it != std::sregex_iterator(); ++it) {
        ++tags;
        EXPECT_EQ(written.count((*it)[2].str()), 1u) << "unexpected markup " << it->str() << " at "
                                                      << document.substr(static_cast<std::size_t>(it->position()), 60);
    }
    // More than 100 tags keeps the check from passing on a nearly empty document.
    EXPECT_GT(tags, 100);
    // The names that hold markup show as text.
    EXPECT_NE(document.find("Harbour Yard &lt;b&gt;&amp;&quot;Lofts&quot;"), std::string::npos);
    EXPECT_NE(document.find("Mews &lt;b&gt;&amp;&quot;Cottages&quot;"), std::string::npos);
}

TEST_F(ExampleReportsTest, TheDiscountedCashflowOptionAddsTheNPVRowAndTheNote) {
    Load("TestData.qvd");
    // The same reporter renders the summary without and then with UseDCF, and the options are set
    // again after the change.
    const std::string without = fReporter.GetReport(TdmdHTMLReporter::riSummary);
    fOptions.UseDCF = true;
    fReporter.SetOptions(fOptions);
    const std::string with = fReporter.GetReport(TdmdHTMLReporter::riSummary);
    // These parts appear only with the discounted cashflow option.
    for (const char* part : {"NPV:", "NPV Rate:", "DCF Site Value (inc profit)*", "* Value excluding profit is "}) {
        EXPECT_NE(with.find(part), std::string::npos) << part;
        EXPECT_EQ(without.find(part), std::string::npos) << part;
    }
    // These parts appear either way, so the option adds to the summary and removes nothing checked
    // here.
    for (const char* part : {"Finance Costs:", "All measurements are imperial."}) {
        EXPECT_NE(with.find(part), std::string::npos) << part;
        EXPECT_NE(without.find(part), std::string::npos) << part;
    }
}

TEST_F(ExampleReportsTest, CashflowTablesShadeEveryOtherRowAndSplitTheMonthsWhenAsked) {
    Load("LeaseholdLetUnits.qvd");
    const std::string vertical = fReporter.GetReportBody(TdmdHTMLReporter::riVerticalCashflow);
    // The caption row and every even row are shaded; the total column is bold.
    EXPECT_NE(vertical.find("<TH ALIGN=\"left\" BGCOLOR=\"#E0E0E0\">Month</TH>"), std::string::npos);
    EXPECT_NE(vertical.find("<TR><TD ALIGN=\"left\">1</TD><TD ALIGN=\"right\" NOWRAP>"), std::string::npos);
    EXPECT_NE(vertical.find("<TR><TD ALIGN=\"left\" BGCOLOR=\"#E0E0E0\">2</TD>"), std::string::npos);
    EXPECT_EQ(Count(vertical, "BGCOLOR=\"#E0E0E0\"><B>"), 11);  // the caption and 10 even months of 20

    // The default HorizontalMonthsPerTable puts all months into one table.
    const std::string whole = fReporter.GetReportBody(TdmdHTMLReporter::riHorizontalCashflow);
    EXPECT_EQ(Count(whole, "<TABLE WIDTH=\"100%\">"), 1);
    fOptions.HorizontalMonthsPerTable = 6;
    fReporter.SetOptions(fOptions);
    // 20 months at 6 a table give 4 tables of 6, 6, 6 and 2, with 20 right-aligned month captions
    // in all; the last table holds months 19 and 20.
    const std::string split = fReporter.GetReportBody(TdmdHTMLReporter::riHorizontalCashflow);
    // 20 months: 6, 6, 6 and 2, each table with the descriptions and its own captions.
    EXPECT_EQ(Count(split, "<TABLE WIDTH=\"100%\">"), 4);
    EXPECT_EQ(Count(split, "<TH ALIGN=\"left\">Description</TH>"), 4);
    EXPECT_EQ(Count(split, "<TH ALIGN=\"right\">"), 20);
    EXPECT_EQ(Count(split, "<TD ALIGN=\"left\"><B>Build Costs</B></TD>"), 4);
    EXPECT_NE(split.find("<TH ALIGN=\"right\">19. Jul-25</TH><TH ALIGN=\"right\">20. Aug-25</TH></TR>"),
              std::string::npos);
}

// Answers a name for every chart it is asked to draw, and remembers the requests.
class TChartNames : public IChartImageSource {
public:
    // Chart 5 gets an empty name, which stands for a chart that could not be drawn; the other
    // names hold a space and quotes, so the escaping in SRC is tested too.
    std::string ChartImageReference(int chart, int width, int height) override {
        Requests.push_back(std::to_string(chart) + ":" + std::to_string(width) + "x" + std::to_string(height));
        return chart == 5 ? std::string() : "charts/Chart" + std::to_string(chart) + " \"a\".png";
    }
    std::vector<std::string> Requests;
};

TEST_F(ExampleReportsTest, ChartTagsAskTheSourceForEachImage) {
    Load("WorkedExample.qvd");
    // Without a chart source no image is written.
    EXPECT_EQ(fReporter.GetReportBody(TdmdHTMLReporter::riCharts).find("<IMG"), std::string::npos);
    TChartNames charts;
    fOptions.Charts = &charts;
    fReporter.SetOptions(fOptions);
    const std::string first = fReporter.GetReportBody(TdmdHTMLReporter::riCharts);
    const std::string second = fReporter.GetReportBody(TdmdHTMLReporter::riCharts2);
    // Charts 1 to 3 come from the first report and 4 and 5 from the second, each requested once,
    // in order, at its own size.
    EXPECT_EQ(charts.Requests, (std::vector<std::string>{"1:575x280", "2:665x280", "3:575x280", "4:680x320", "5:580x320"}));
    EXPECT_NE(first.find("<H4>Charts</H4>\n<CENTER>\n<P><IMG SRC=\"charts/Chart1 &quot;a&quot;.png\" BORDER=\"0\" "
                         "WIDTH=\"575\" HEIGHT=\"280\" ALT=\"\"></P>"),
              std::string::npos)
        << first;
    EXPECT_NE(second.find("<IMG SRC=\"charts/Chart4 &quot;a&quot;.png\" BORDER=\"0\" WIDTH=\"680\" HEIGHT=\"320\""),
              std::string::npos);
    // A chart that could not be drawn leaves its place empty.
    EXPECT_NE(second.find("<P></P>\n</CENTER>"), std::string::npos);
}

TEST_F(ExampleReportsTest, AReportAfterTheFirstStartsOnANewPage) {
    Load("WorkedExample.qvd");
    // 99 asks for no known report, and the single "<page>" shows that it adds no page; the only
    // separator falls between the two real reports.
    const std::string document =
        fReporter.GetDocument({TdmdHTMLReporter::riResidual, TdmdHTMLReporter::riSummary, 99}, TTitlePageTexts{});
    EXPECT_EQ(Count(document, "<page>"), 1);
    // The whole document carries a single style sheet.
    EXPECT_EQ(Count(document, "<STYLE"), 1);
    EXPECT_NE(document.find("<page>\n<DIV STYLE=\"page-break-before: always\"></DIV>\n<BODY>\n<H3>"),
              std::string::npos);
    EXPECT_LT(document.find("Residual Report"), document.find("<page>"));
    EXPECT_GT(document.find("Summary Report"), document.find("<page>"));
    // "</BODY>\n</HTML>\n" is 7 + 1 + 7 + 1 = 16 characters, so the document must end with it
    // exactly.
    EXPECT_EQ(document.substr(document.size() - 16), "</BODY>\n</HTML>\n");
}

TEST(LongSchemeReports, TablesOf2400MonthsSayWhatTheyShow) {
    TFormatSettingsScope format;
    // One unit over 2400 months, with a fixed site value so no search runs.
    auto scheme = GenerateScheme({1, 2400});
    scheme->SetResidualType(rtFromSiteValue);
    scheme->SetSiteValue(100000);
    scheme->UpdateCalculation();
    TReportOptions options;
    options.HorizontalMonthsPerTable = 12;
    TdmdHTMLReporter reporter(options);
    reporter.SetScheme(scheme.get());
    const std::string vertical = reporter.GetReportBody(TdmdHTMLReporter::riVerticalCashflow);
    // The vertical cashflow stops at 250 rows and ends with the note.
    EXPECT_EQ(Count(vertical, "<TR><TD ALIGN=\"left\""), 250);
    EXPECT_NE(vertical.find("</TABLE>\n<P>Showing the first 250 of 2,400 rows.</P>"), std::string::npos);
    const std::string horizontal = reporter.GetReportBody(TdmdHTMLReporter::riHorizontalCashflow);
    // 2400 months at 12 a table give 200 tables, each with its own Description caption, and the
    // last ends with month 2400.
    EXPECT_EQ(Count(horizontal, "<TH ALIGN=\"left\">Description</TH>"), 200);
    EXPECT_NE(horizontal.find("<TH ALIGN=\"right\">2400. Dec-23</TH></TR></THEAD>"), std::string::npos);
    // Every row fits in each table of months.
    EXPECT_EQ(horizontal.find("Showing"), std::string::npos);
}

// The header font name, which holds quotes and braces, is refused and replaced by Tahoma, as is
// the empty title name; the out-of-range sizes 73 and 3 fall back to 9 and 12, and none of the
// refused text reaches the header.
TEST(ReportHeader, FontsReachTheStyleSheetOnlyWhenSafe) {
    TReportOptions options;
    options.Fonts.BodyFontName = "DejaVu Sans";
    options.Fonts.BodyFontSize = 8;
    options.Fonts.HeaderFontName = "x\"; } BODY { background: url(http://evil) } H4 { font-family: \"y";
    options.Fonts.HeaderFontSize = 73;
    options.Fonts.TitleFontName = "";
    options.Fonts.TitleFontSize = 3;
    const std::string header = TdmdHTMLReporter(options).GetHeader();
    EXPECT_NE(header.find("P, TD, TH { font-family: \"DejaVu Sans\"; font-size: 8pt }"), std::string::npos);
    EXPECT_NE(header.find("H4 { font-family: \"Tahoma\"; font-size: 9pt }"), std::string::npos);
    EXPECT_NE(header.find("H3 { font-family: \"Tahoma\"; font-size: 12pt }"), std::string::npos);
    EXPECT_EQ(header.find("evil"), std::string::npos);
}

}  // namespace
}  // namespace quentiva
