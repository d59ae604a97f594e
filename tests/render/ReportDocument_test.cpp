// The printable document: reports joined with page breaks, pictures from memory,
// the horizontal cashflow cut to the page, and the RTF writer.
#include "render/ReportDocument.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QRegularExpression>
#include <filesystem>
#include <regex>

#include "foundation/DateTimeUtils.h"
#include "render/ChartImageSource.h"
#include "render/DocumentWriters.h"
#include "render/RenderTestSupport.h"
#include "render/RtfWriter.h"
#include "reports/HTMLProducers.h"
#include "reports/dmQuenHTMLReporter.h"
#include "reports/dmrpTitlePage.h"
#include "support/FormatSettingsScope.h"
#include "support/AllReportsJob.h"
#include "support/CliTool.h"
#include "support/SchemeGenerator.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using R = TdmdHTMLReporter;
using testing::AllReportIndexes;
using testing::CalculatedExample;
using testing::TTempFolder;

struct TAssembled {
    std::unique_ptr<TQuenScheme> Scheme;
    std::unique_ptr<R> Reporter;
    std::unique_ptr<TChartImageSource> Charts;
    std::unique_ptr<TReportTextDocument> Doc;
};

TAssembled Assemble(std::unique_ptr<TQuenScheme> scheme, const std::vector<int>& reports, TPageSetup page = {},
                    TReportFonts fonts = {}) {
    TAssembled a;
    a.Scheme = std::move(scheme);
    TReportOptions options;
    options.Fonts = fonts;
    options.ReportDate = EncodeDate(2024, 1, 9);
    a.Reporter = std::make_unique<R>(options);
    a.Reporter->SetScheme(a.Scheme.get());
    a.Charts = std::make_unique<TChartImageSource>(*a.Scheme);
    TDocumentRequest request;
    request.Reports = reports;
    request.Page = page;
    a.Doc = AssembleReportDocument(*a.Reporter, *a.Charts, request);
    return a;
}

// Amounts laid out on more than one line: Qt squeezes a table wider than the page
// by breaking its cells, numbers included.
int SplitAmounts(QTextDocument& doc) {
    (void)doc.documentLayout()->documentSize();
    static const QRegularExpression amount("^\\(?[0-9][0-9,.]*\\)?$");
    int split = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (amount.match(block.text()).hasMatch() && block.layout()->lineCount() > 1) ++split;
    return split;
}

// The page a text first appears on (from 0), -1 when it does not.
int PageOf(QTextDocument& doc, const QString& text) {
    const QTextCursor found = doc.find(text);
    if (found.isNull()) return -1;
    const QRectF rect = doc.documentLayout()->blockBoundingRect(found.block());
    return static_cast<int>(rect.top() / doc.pageSize().height());
}

TEST(ReportDocument, EachReportOfTheWorkedExampleFillsOnePageAndStartsItsOwn) {
    testing::TFormatSettingsScope uk;
    for (const int report : AllReportIndexes) {
        auto alone = Assemble(CalculatedExample("WorkedExample.qvd"), {report});
        EXPECT_EQ(alone.Doc->pageCount(), 1) << report;
    }
    auto all = Assemble(CalculatedExample("WorkedExample.qvd"), AllReportIndexes);
    EXPECT_EQ(all.Doc->pageCount(), 7);
    const struct {
        const char* Heading;
        int Page;
    } headings[] = {{"Residual Report", 1}, {"Summary Report", 2}, {"Cashflow Report", 3}, {"Charts", 5},
                    {"Charts 2", 6}};
    for (const auto& h : headings) EXPECT_EQ(PageOf(*all.Doc, h.Heading), h.Page) << h.Heading;
    // The five charts are in the document at their report sizes, from memory.
    ASSERT_EQ(all.Charts->Images().size(), 5u);
    for (const auto& [chart, image] : all.Charts->Images()) {
        const QImage shown = all.Doc->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(image.Reference)))
                                 .value<QImage>();
        const TChartImageSize size = ReportChartImageSize(static_cast<TChartKind>(chart));
        EXPECT_EQ(shown.size(), QSize(size.Width, size.Height)) << chart;
    }
}

TEST(ReportDocument, PicturesComeFromMemoryOrTheFileTheyName) {
    TTempFolder temp;
    // A real picture under a name with the characters that break file references.
    const std::string logo = temp.File("my logo #1 \"q\"?.png");
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(logo), "PNG"));
    const std::string notPicture = temp.File("fake.png");
    testing::WriteWholeFile(notPicture, "not a picture");

    const std::string html = "<p><img src=\"" + HTMLEscape(FileURL(logo)) + "\" width=\"40\" height=\"20\"></p>" +
                             "<p><img src=\"" + HTMLEscape(FileURL(notPicture)) + "\" width=\"40\" height=\"20\"></p>" +
                             "<p><img src=\"http://example.com/x.png\"></p>" +
                             "<p><img src=\"Chart1.png\" width=\"2000\" height=\"400\"></p>";
    QImage chart(2000, 400, QImage::Format_RGB32);
    chart.fill(Qt::blue);
    std::vector<std::string> warnings;
    auto doc = AssembleDocument({html}, {{"Chart1.png", chart}}, TPageSetup{},
                                [&warnings](const std::string& w) { warnings.push_back(w); });
    (void)doc->documentLayout()->documentSize();

    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(FileURL(logo)))).value<QImage>().size(),
              QSize(40, 20));
    ASSERT_EQ(warnings.size(), 2u) << ::testing::PrintToString(warnings);
    const std::string said = warnings[0] + "\n" + warnings[1];
    EXPECT_NE(said.find("fake.png"), std::string::npos) << said;
    EXPECT_NE(said.find("http://example.com/x.png"), std::string::npos) << said;
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl("http://example.com/x.png")).value<QImage>().size(),
              QSize(1, 1));

    // The wide picture is drawn at the text's width, in proportion.
    bool sawChart = false;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                if (image.name() != "Chart1.png") continue;
                sawChart = true;
                EXPECT_NEAR(image.width(), TPageSetup{}.TextArea().width(), 0.01);
                EXPECT_NEAR(image.height(), 400 * TPageSetup{}.TextArea().width() / 2000, 0.01);
            }
    EXPECT_TRUE(sawChart);
}

// The horizontal cashflow comes in tables of as many months as fit beside the
// descriptions: no amount is broken over two lines, and a wider page or smaller type
// fits more months.
TEST(ReportDocument, HorizontalCashflowTablesFitThePage) {
    testing::TFormatSettingsScope uk;
    auto reference = [] {
        auto scheme = GenerateScheme(ReferenceShape);
        scheme->UpdateCalculation();
        scheme->BuildCashflow();
        return scheme;
    };
    TPageSetup landscape;
    landscape.Landscape = true;
    TReportFonts larger;
    larger.BodyFontSize = 10;
    auto portrait = Assemble(reference(), {R::riHorizontalCashflow});
    auto wide = Assemble(reference(), {R::riHorizontalCashflow}, landscape);
    auto bigType = Assemble(reference(), {R::riHorizontalCashflow}, {}, larger);
    const int portraitMonths = portrait.Reporter->Options().HorizontalMonthsPerTable;
    EXPECT_GE(portraitMonths, 4);
    EXPECT_LT(portraitMonths, 84);
    EXPECT_GT(wide.Reporter->Options().HorizontalMonthsPerTable, portraitMonths);
    EXPECT_LT(bigType.Reporter->Options().HorizontalMonthsPerTable, portraitMonths);
    for (auto* a : {&portrait, &wide, &bigType}) {
        EXPECT_EQ(SplitAmounts(*a->Doc), 0);
    }
    // Twice the months do not fit: the measure above can tell.
    TReportOptions crowded = portrait.Reporter->Options();
    crowded.HorizontalMonthsPerTable = 2 * portraitMonths;
    portrait.Reporter->SetOptions(crowded);
    auto overflowing = AssembleDocument({portrait.Reporter->GetReport(R::riHorizontalCashflow)}, {}, TPageSetup{});
    EXPECT_GT(SplitAmounts(*overflowing), 0);
}

TEST(RtfEscape, EscapesMarkupAndWritesUnicodeAsSignedUnits) {
    const struct {
        const char* Text;
        const char* Rtf;
    } cases[] = {
        {"plain", "plain"},
        {"a\\b{c}", "a\\\\b\\{c\\}"},
        {"{\\par}", "\\{\\\\par\\}"},
        {"Z\xC3\xBCrich \xE2\x82\xAC", "Z\\u252?rich \\u8364?"},
        {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},
        {"tab\there", "tab\\tab here"},
        {"<b>&\"", "<b>&\""},
    };
    for (const auto& c : cases) EXPECT_EQ(RtfEscape(QString::fromUtf8(c.Text)), c.Rtf) << c.Text;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(RtfWriter, WritesPagesTablesShadingRulesAndPictures) {
    testing::TFormatSettingsScope uk;
    auto all = Assemble(CalculatedExample("WorkedExample.qvd"), AllReportIndexes);
    const std::string rtf = DocumentToRtf(*all.Doc, TPageSetup{});
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
    EXPECT_EQ(Count(rtf, "{"), Count(rtf, "}"));
    EXPECT_NE(rtf.find("\\paperw11906\\paperh16838\\margl720\\margr720\\margt720\\margb720"), std::string::npos);
    // A page break before each report after the first.
    EXPECT_EQ(Count(rtf, "\\pagebb"), AllReportIndexes.size() - 1);
    // The five charts as JPEG pictures at their sizes (one twip is 1/15 of a dot).
    EXPECT_EQ(Count(rtf, "\\jpegblip\\picw575\\pich280\\picwgoal8625\\pichgoal4200"), 2u);
    EXPECT_EQ(Count(rtf, "\\jpegblip\\picw665\\pich280"), 1u);
    EXPECT_EQ(Count(rtf, "\\jpegblip\\picw680\\pich320"), 1u);
    EXPECT_EQ(Count(rtf, "\\jpegblip\\picw580\\pich320"), 1u);
    // The cashflow's grey rows, rules as borders, the title page's tall rows.
    EXPECT_NE(rtf.find("\\red224\\green224\\blue224;"), std::string::npos);
    EXPECT_NE(rtf.find("\\clcbpat"), std::string::npos);
    EXPECT_NE(rtf.find("\\brdrb\\brdrs"), std::string::npos);
    std::smatch match;
    const std::regex tallRow("\\\\trrh(\\d+)");
    int tallest = 0;
    for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), tallRow); it != std::sregex_iterator(); ++it)
        tallest = std::max(tallest, std::stoi((*it)[1].str()));
    EXPECT_GE(tallest, 350 * 15);
    EXPECT_NE(rtf.find("Funding worked example"), std::string::npos);
}

TEST(PdfMetadata, CarriesAuthorKeywordsAndCreatorEscaped) {
    const QByteArray xmp = PdfMetadata({.Author = "a&b <c@example.com>", .Title = "Harbour \"Yard\""});
    const std::string text = xmp.toStdString();
    EXPECT_NE(text.find("<rdf:li>a&amp;b &lt;c@example.com&gt;</rdf:li>"), std::string::npos);
    EXPECT_NE(text.find("<pdf:Keywords>Valuation</pdf:Keywords>"), std::string::npos);
    EXPECT_NE(text.find("<xmp:CreatorTool>ZEB Corvane</xmp:CreatorTool>"), std::string::npos);
    EXPECT_NE(text.find("Harbour &quot;Yard&quot;"), std::string::npos);
}

// The title page's rows ask for more height than a landscape page has: the page keeps
// its proportions on one page, in the document and in a part alike; on a portrait
// page the rows keep their heights.
TEST(ReportDocument, TitlePageFitsOneLandscapePage) {
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        TPageSetup page;
        page.Landscape = landscape;
        TAssembled a = Assemble(CalculatedExample("WorkedExample.qvd"), {R::riTitlePage}, page);
        EXPECT_EQ(a.Doc->pageCount(), 1);
        const auto part = PartDocument(a.Reporter->GetHeader() + BuildTitlePage(*a.Scheme, {}), {}, page);
        LayOutPart(*part, page, 0, 0);
        EXPECT_EQ(part->pageCount(), 1);
        double spacers = 0;
        for (QTextBlock block = part->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (const QTextFragment f = it.fragment(); f.charFormat().isImageFormat() &&
                                                            f.charFormat().toImageFormat().width() == 1)
                    spacers += f.charFormat().toImageFormat().height();
        if (landscape)
            EXPECT_LT(spacers, page.TextArea().height());
        else
            EXPECT_EQ(spacers, 350 + 200 + 50 + 50 + 50 + 300);
    }
}

// The PDF made a part at a time (each report, the horizontal cashflow in runs of
// tables, each laid out where the whole document has it) has the whole document's
// pages: as many, and the same text on each. 180 months cut the horizontal cashflow
// into runs, each going on in the middle of a page.
TEST(ReportsPdf, PartsGiveTheWholeDocumentsPages) {
    if (testing::RunProgram({"sh", "-c", "command -v pdftotext"}).Code != 0) GTEST_SKIP() << "pdftotext is not installed";
    auto scheme = GenerateScheme({12, 180});
    scheme->UpdateCalculation();
    scheme->SetResidualType(rtFromSiteValue);
    scheme->UpdateCalculation();
    TTempFolder folder;
    const auto write = [&](bool parts, const std::string& file) {
        testing::TAllReportsJob job(*scheme, EncodeDate(2024, 1, 9));
        int reportParts = 0;
        job.Request.Progress = [&](int, int total) { reportParts = total; };
        if (parts) {
            WriteReportsPdf(job.Reporter, job.Charts, job.Request, {}, file);
            // Seven reports, the horizontal cashflow in more than one run.
            EXPECT_GT(reportParts, 7);
        } else {
            WritePdf(*AssembleReportDocument(job.Reporter, job.Charts, job.Request), job.Request.Page, {}, file);
        }
    };
    write(false, folder.File("whole.pdf"));
    write(true, folder.File("parts.pdf"));
    const auto pages = [](const std::string& pdf) {
        std::smatch m;
        const std::string info = testing::RunProgram({"pdfinfo", pdf}).Out;
        return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1].str()) : -1;
    };
    const int count = pages(folder.File("whole.pdf"));
    ASSERT_GT(count, 20);
    ASSERT_EQ(pages(folder.File("parts.pdf")), count);
    for (int page = 1; page <= count; ++page) {
        // The text area only: the whole document's pages also hold, clipped away,
        // words of the pages beside them.
        const auto text = [page](const std::string& pdf) {
            const std::string n = std::to_string(page);
            return testing::RunProgram({"pdftotext", "-f", n, "-l", n, "-x", "0", "-y", "35", "-W", "595", "-H", "770",
                                        pdf, "-"})
                .Out;
        };
        EXPECT_EQ(text(folder.File("parts.pdf")), text(folder.File("whole.pdf"))) << "page " << page;
    }
}

// A PDF that cannot be written is an error, and the reading thread stops with it (a
// wait on a part never drawn would hang here).
TEST(ReportsPdf, UnwritableFileIsAnErrorAndStopsTheReading) {
    auto scheme = GenerateScheme({12, 180});
    scheme->UpdateCalculation();
    testing::TAllReportsJob job(*scheme, EncodeDate(2024, 1, 9));
    TTempFolder folder;
    EXPECT_THROW(WriteReportsPdf(job.Reporter, job.Charts, job.Request, {}, folder.File("missing/out.pdf")),
                 EQuentivaError);
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing/out.pdf")));
}

}  // namespace
}  // namespace quentiva
