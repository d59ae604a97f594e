// End to end: 'quentiva report' writing PDF, RTF, ODT and chart pictures, read back
// with poppler's tools and LibreOffice as a user's programs would read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/AppFolders.h"
#include "foundation/NumberFormat.h"
#include "scheme/QuenScheme.h"
#include "support/CliTool.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeGenerator.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ReadWholeFile;
using testing::TTempFolder;
using testing::WriteWholeFile;

// QUENTIVA_CLI_PATH and QUENTIVA_EXAMPLES_DIR are macros given to the build: the program under
// test and the folder of example schemes.
const std::string Cli = QUENTIVA_CLI_PATH;
const std::string WorkedExample = std::string(QUENTIVA_EXAMPLES_DIR) + "/WorkedExample.qvd";

using testing::TRun;

// Runs a program with the output in files. The environment is the test's, under the C
// locale, with an empty settings and home folder, and changed by `env` ("NAME=value"
// sets, "NAME" alone removes).
TRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    TTempFolder folder;
    // Each call gets its own folder for home and settings, so no run sees settings another run
    // left.
    std::vector<std::string> changes{"QUENTIVA_HOME=" + folder.File("home"), "QUENTIVA_CONFIG_HOME=" + folder.File("config")};
    // The caller's changes are added after the two settings folders.
    changes.insert(changes.end(), env.begin(), env.end());
    return testing::RunProgram(args, changes);
}

TRun Report(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    // Every report run is "<cli> report ..." with a fixed --date added at the end, so the
    // documents do not depend on the day the test runs.
    args.insert(args.begin(), {Cli, "report"});
    args.push_back("--date");
    args.push_back("2024-01-09");
    return RunProgram(args, env);
}

// A tool the checks need: with CI set its absence fails the test, elsewhere skips it.
bool Have(const char* tool) {
    // The tool is looked up through the shell's "command -v", which exits with 0 only when the
    // tool is found.
    const bool found = RunProgram({"sh", "-c", std::string("command -v ") + tool}).Code == 0;
    if (!found && std::getenv("CI") != nullptr) ADD_FAILURE() << tool << " is not installed";
    return found;
}
// GTEST_SKIP returns from the enclosing function, so NEED ends a test body at once when a tool is
// missing.
#define NEED(tool) \
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed"

int Pages(const std::string& pdf) {
    const TRun info = RunProgram({"pdfinfo", pdf});
    std::smatch m;
    // The count comes from pdfinfo's "Pages:" line; -1 when pdfinfo fails or prints no such line,
    // which any page count check then fails on.
    return std::regex_search(info.Out, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1].str()) : -1;
}

std::string PageText(const std::string& pdf, int page) {
    // -f and -l name the same page, so only that page's text goes to standard output ("-").
    return RunProgram({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"}).Out;
}

std::string AllText(const std::string& pdf) { return RunProgram({"pdftotext", pdf, "-"}).Out; }

// Page text with the typographic ligatures that pdftotext keeps ("ﬂ") spelt out.
std::string Spelt(std::string text) {
    // Each ligature is replaced by its letters; the search goes on from the replaced spot, as the
    // letters cannot hold the ligature again.
    for (const auto& [ligature, letters] : {std::pair<std::string, std::string>{"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"}})
        for (std::size_t at = text.find(ligature); at != std::string::npos; at = text.find(ligature, at))
            text.replace(at, ligature.size(), letters);
    return text;
}

std::string WithoutTags(const std::string& html) {
    // Each tag becomes a space and runs of whitespace then shrink to one space, so text split over
    // tags still matches a phrase searched with single spaces.
    std::string text = std::regex_replace(html, std::regex("<[^>]*>"), " ");
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

long Occurrences(const std::string& text, const std::string& what) {
    long n = 0;
    // The search goes on from at + 1, so overlapping matches count: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The tables of an HTML page, outermost first, each from "<table" to its "</table>".
std::vector<std::string> Tables(const std::string& html) {
    std::vector<std::string> tables;
    // Each "<table" is paired with the first "</table>" after it, so an outer table holding a
    // nested one is cut at the inner one's close; the closing tag itself is left out.
    for (std::size_t at = html.find("<table"); at != std::string::npos; at = html.find("<table", at + 1)) {
        const std::size_t end = html.find("</table>", at);
        // A table with no closing tag ends the list; tables after it are not looked for.
        if (end == std::string::npos) break;
        tables.push_back(html.substr(at, end - at));
    }
    return tables;
}

// Copies an output into the folder QUENTIVA_KEEP_DOCUMENTS names, for looking at.
void KeepForLooking(const std::string& file, const std::string& name) {
    // Copied only when QUENTIVA_KEEP_DOCUMENTS is set; an earlier copy of the same name is
    // overwritten.
    if (const char* folder = std::getenv("QUENTIVA_KEEP_DOCUMENTS"))
        std::filesystem::copy_file(file, std::string(folder) + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
}

// The seven reports in the order --all joins them; the headings check pairs each of its headings
// with these names in this order.
const std::vector<std::string> ReportNames = {"title", "residual", "summary", "cashflow", "horizontal-cashflow",
                                              "charts", "charts-2"};

TEST(ReportCommandDocuments, WorkedExampleGivesOnePagePerReport) {
    NEED("pdfinfo");
    TTempFolder temp;
    for (const std::string& name : ReportNames) {
        // Each report of the worked example alone must fit on one page.
        const TRun run = Report({WorkedExample, name, "--pdf", temp.File(name + ".pdf")});
        ASSERT_EQ(run.Code, 0) << run.Err;
        EXPECT_EQ(Pages(temp.File(name + ".pdf")), 1) << name;
    }
    const std::string all = temp.File("all.pdf");
    const TRun run = Report({WorkedExample, "--all", "--pdf", all});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // --all joins the seven reports into seven pages and writes nothing on standard error.
    EXPECT_EQ(Pages(all), 7);
    const std::string info = RunProgram({"pdfinfo", all}).Out;
    EXPECT_NE(info.find("Creator:         ZEB Corvane"), std::string::npos) << info;
    // The document information names the creator and the A4 portrait page size, 595 by 842 points.
    EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
    // The XMP metadata, printed with -meta, carries the keyword "Valuation".
    EXPECT_NE(RunProgram({"pdfinfo", "-meta", all}).Out.find("<pdf:Keywords>Valuation</pdf:Keywords>"), std::string::npos);

    // Every font embedded.
    const std::vector<std::string> fonts = [&] {
        std::vector<std::string> lines;
        std::istringstream in(RunProgram({"pdffonts", all}).Out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }();
    // pdffonts prints two heading lines before one line per font; every font line after them must
    // carry " yes ".
    ASSERT_GT(fonts.size(), 2u);
    for (std::size_t i = 2; i < fonts.size(); ++i) EXPECT_NE(fonts[i].find(" yes "), std::string::npos) << fonts[i];

    // The five charts at their pixel sizes.
    const std::string images = RunProgram({"pdfimages", "-list", all}).Out;
    // Five charts but four sizes, since Spend and Loans share 575 by 280.
    for (const char* size : {" 575   280 ", " 665   280 ", " 680   320 ", " 580   320 "})
        EXPECT_NE(images.find(size), std::string::npos) << size << "\n" << images;
    std::size_t charts = 0;
    // Counts the image lines at a chart's width and height; exactly five means no chart is missing
    // and none appears twice.
    for (const std::regex chart("image\\s+(575|665|680|580)\\s+(280|320)\\s");
         const auto& line : [&] {
             std::vector<std::string> l;
             std::istringstream in(images);
             for (std::string s; std::getline(in, s);) l.push_back(s);
             return l;
         }())
        if (std::regex_search(line, chart)) ++charts;
    EXPECT_EQ(charts, 5u);

    // --landscape turns the page on its side: 842 by 595 points.
    const TRun landscape = Report({WorkedExample, "summary", "--pdf", temp.File("wide.pdf"), "--landscape"});
    ASSERT_EQ(landscape.Code, 0) << landscape.Err;
    EXPECT_NE(RunProgram({"pdfinfo", temp.File("wide.pdf")}).Out.find("842 x 595 pts"), std::string::npos);
}

// The reference scheme written to a file once for the tests that read it.
const std::string& ReferenceFile() {
    // Static folder and file: the reference scheme is generated and saved on the first call and
    // reused by every later test in the process.
    static TTempFolder folder;
    static const std::string file = [] {
        const std::string name = folder.File("Reference.qvd");
        GenerateScheme(ReferenceShape)->SaveToFile(name);
        return name;
    }();
    return file;
}

double JsonNumber(const std::string& json, const std::string& name) {
    std::smatch m;
    // Finds `"name": number` in the JSON text by pattern and gives NaN when the field is absent,
    // which the caller tests for.
    if (!std::regex_search(json, m, std::regex("\"" + name + "\": (-?[0-9.eE+-]+)"))) return NAN;
    return std::stod(m[1].str());
}

TEST(ReportCommandDocuments, ReferenceSchemeJoinsItsReportsWithTheirFigures) {
    NEED("pdftotext");
    testing::TFormatSettingsScope uk;
    TTempFolder temp;
    std::vector<int> pages;
    for (const std::string& name : ReportNames) {
        const TRun run = Report({ReferenceFile(), name, "--pdf", temp.File(name + ".pdf")});
        ASSERT_EQ(run.Code, 0) << run.Err;
        // The page counts of the reports alone, summed below to check that --all adds no page and
        // drops none.
        pages.push_back(Pages(temp.File(name + ".pdf")));
        EXPECT_GE(pages.back(), 1) << name;
    }
    const std::string all = temp.File("all.pdf");
    ASSERT_EQ(Report({ReferenceFile(), "--all", "--pdf", all}).Code, 0);
    int total = 0;
    for (int p : pages) total += p;
    EXPECT_EQ(Pages(all), total);
    KeepForLooking(all, "reference.pdf");

    // Each report begins on a page of its own with its heading.
    const char* headings[] = {"Generated scheme", "Residual Report", "Summary Report", "Cashflow Report",
                              "Cashflow Report", "Charts", "Charts 2"};
    // The first page of each report in the joined document, advanced by that report's own page
    // count.
    int first = 1;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Ligatures are spelt out so a heading matches even where the PDF joins its letters.
        EXPECT_NE(Spelt(PageText(all, first)).find(headings[i]), std::string::npos) << ReportNames[i] << " page " << first;
        first += pages[i];
    }

    // The figures of the appraisal, as the reports write them.
    const std::string json = RunProgram({Cli, "appraise", ReferenceFile(), "--json"}).Out;
    const std::string text = AllText(all);
    const struct {
        const char* Name;
        double Value;
    } figures[] = {{"SiteValue", JsonNumber(json, "SiteValue")},
                   {"ProfitAmount", JsonNumber(json, "ProfitAmount")},
                   {"TotalDevelopmentCosts", std::fabs(JsonNumber(json, "TotalDevelopmentCosts"))},
                   {"GrossValue", JsonNumber(json, "GrossValue")}};
    for (const auto& f : figures) {
        ASSERT_FALSE(std::isnan(f.Value)) << f.Name;
        // Under the UK settings above each figure is written with thousands separators and no
        // decimals, e.g. 1234567.8 becomes "1,234,568", and must appear somewhere in the text.
        const std::string shown = FormatFloat("#,##0", f.Value);
        EXPECT_NE(text.find(shown), std::string::npos) << f.Name << " " << shown;
    }
}

TEST(ReportCommandDocuments, TitlePagePlacesNameAndContactDetails) {
    NEED("pdftotext");
    TTempFolder temp;
    const std::string pdf = temp.File("title.pdf");
    ASSERT_EQ(Report({WorkedExample, "title", "--pdf", pdf}).Code, 0);
    // -bbox prints each word with its box in page units, yMin measured down from the top of the
    // page.
    const std::string bbox = RunProgram({"pdftotext", "-bbox", pdf, "-"}).Out;
    const auto top = [&bbox](const std::string& word) {
        std::smatch m;
        // The top of the first place the word appears; -1 when it is missing, which fails the
        // range checks below.
        const std::regex at("yMin=\"([0-9.]+)\"[^>]*>" + word + "<");
        return std::regex_search(bbox, m, at) ? std::stod(m[1].str()) : -1.0;
    };
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bbox, m, std::regex("<page width=\"[0-9.]+\" height=\"([0-9.]+)\"")));
    const double height = std::stod(m[1].str());
    // Positions as fractions of the page height: the name's word between a quarter and half way
    // down, the contact details in the bottom quarter.
    const double name = top("Funding") / height;
    const double details = top("Company") / height;
    EXPECT_GE(name, 0.25);
    EXPECT_LE(name, 0.5);
    EXPECT_GE(details, 0.75);
}

// No display, or a display that is not there: the same document.
TEST(ReportCommandDocuments, NeedsNoDisplay) {
    NEED("pdftotext");
    TTempFolder temp;
    // The first run removes DISPLAY and QT_QPA_PLATFORM; the second forces the xcb platform onto
    // display ":97" and removes WAYLAND_DISPLAY.
    const TRun plain = Report({WorkedExample, "--all", "--pdf", temp.File("a.pdf")}, {"DISPLAY", "QT_QPA_PLATFORM"});
    const TRun xcb = Report({WorkedExample, "--all", "--pdf", temp.File("b.pdf")},
                            {"DISPLAY=:97", "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY"});
    ASSERT_EQ(plain.Code, 0) << plain.Err;
    ASSERT_EQ(xcb.Code, 0) << xcb.Err;
    // Even with that display, nothing is written on standard error.
    EXPECT_EQ(xcb.Err, "");
    EXPECT_EQ(Pages(temp.File("a.pdf")), 7);
    // Both runs must give the same text, page for page.
    EXPECT_EQ(AllText(temp.File("a.pdf")), AllText(temp.File("b.pdf")));
}

TEST(ReportCommandDocuments, ChartPicturesBesideHtmlAndInAFolder) {
    TTempFolder temp;
    const std::string html = temp.File("my report.html");
    // With --html and --png the page refers to pictures beside it named after the HTML file, and
    // the folder also gets plain ChartN.png files.
    ASSERT_EQ(Report({WorkedExample, "--html", html, "--png", temp.Path()}).Code, 0);
    const std::string page = ReadWholeFile(html);
    for (int chart = 1; chart <= 5; ++chart) {
        const std::string n = std::to_string(chart);
        // The space in "my report" is percent-encoded only in the SRC attribute; the files on disk
        // keep it.
        EXPECT_NE(page.find("SRC=\"my%20report-Chart" + n + ".png\""), std::string::npos) << chart;
        QImage beside, alone;
        EXPECT_TRUE(beside.load(QString::fromStdString(temp.File("my report-Chart" + n + ".png")), "PNG")) << chart;
        EXPECT_TRUE(alone.load(QString::fromStdString(temp.File("Chart" + n + ".png")), "PNG")) << chart;
        EXPECT_EQ(beside.size(), alone.size());
        EXPECT_FALSE(beside.isNull());
    }
    // Chart 4 is the values chart at 680 by 320.
    EXPECT_EQ(QImage(QString::fromStdString(temp.File("Chart4.png"))).size(), QSize(680, 320));
}

TEST(ReportCommandDocuments, RefusesBadOutputsAndLeavesOlderFiles) {
    TTempFolder temp;
    const std::string pdf = temp.File("old.pdf");
    WriteWholeFile(pdf, "older");
    struct TCase {
        std::vector<std::string> Args;
        int Code;
    };
    // A missing folder, the same file given for two outputs, a missing picture folder, and the
    // input scheme itself as output: each must exit with code 2.
    const TCase cases[] = {
        {{WorkedExample, "--pdf", temp.File("missing/x.pdf")}, 2},
        {{WorkedExample, "--pdf", pdf, "--rtf", pdf}, 2},
        {{WorkedExample, "--png", temp.File("missing")}, 2},
        {{WorkedExample, "--pdf", WorkedExample}, 2},
    };
    for (const TCase& c : cases) {
        const TRun run = Report(c.Args);
        EXPECT_EQ(run.Code, c.Code) << run.Err;
        // Each refusal prints exactly one line on standard error.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    }
    // The existing PDF named in the second case keeps its old content.
    EXPECT_EQ(ReadWholeFile(pdf), "older");
    // Nothing half-written is left beside the outputs.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.Path())) ++files;
    // Only old.pdf remains: no partial or temporary file from any refused run.
    EXPECT_EQ(files, 1);
}

// Whether the page holds a rule over the right-hand part of the text alone (as the
// residual's last line): a row of ink from 45% to 90% of the page's width, white from
// 10% to 35%.
bool HasRightHandRule(const std::string& pdf, int page, const std::string& folder) {
    const std::string number = std::to_string(page);
    // pdftoppm draws the one page at 100 dots per inch into a single PNG, named rule-page.png
    // because of -singlefile.
    const TRun drawn = RunProgram({"pdftoppm", "-png", "-r", "100", "-f", number, "-l", number, "-singlefile", pdf,
                                   folder + "/rule-page"});
    if (drawn.Code != 0) return false;
    const QImage image(QString::fromStdString(folder + "/rule-page.png"));
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        bool ink = true, white = true;
        // Ink needs a grey level under 235 in every pixel from 45% to 90% of the width; for an A4
        // page 827 pixels wide that is x from 372 to 743.
        for (int x = w * 45 / 100; ink && x < w * 90 / 100; ++x) ink = qGray(image.pixel(x, y)) < 235;
        // White is checked only for a row that has ink: every pixel from 10% to 35% of the width
        // must be brighter than 250.
        for (int x = w * 10 / 100; ink && white && x < w * 35 / 100; ++x) white = qGray(image.pixel(x, y)) > 250;
        // The first row passing both checks answers yes; a page with no such row answers no.
        if (ink && white) return true;
    }
    return false;
}

// The RTF and ODT read by LibreOffice: names intact, tables whole, one page per report.
TEST(ReportCommandDocuments, WordProcessorFilesReadBackInLibreOffice) {
    NEED("soffice");
    NEED("pdfinfo");
    NEED("unzip");
    TTempFolder temp;
    // Names that would break markup of either kind (the file is Windows-1252).
    std::string scheme = ReadWholeFile(std::string(QUENTIVA_EXAMPLES_DIR) + "/LeaseholdLetUnits.qvd");
    // The SchemeName line is replaced with a name holding bytes outside ASCII, an RTF group with a
    // control word, and HTML markup characters.
    scheme = std::regex_replace(scheme, std::regex("SchemeName=[^\r\n]*"),
                                "SchemeName=Z\xFCrich \x80 {\\par} <b>&\"");
    WriteWholeFile(temp.File("hostile.qvd"), scheme);
    ASSERT_EQ(Report({temp.File("hostile.qvd"), "--all", "--rtf", temp.File("h.rtf"), "--odt", temp.File("h.odt")}).Code, 0);
    ASSERT_EQ(Report({WorkedExample, "--all", "--rtf", temp.File("w.rtf"), "--odt", temp.File("w.odt")}).Code, 0);
    ASSERT_EQ(Report({temp.File("hostile.qvd"), "--all", "--pdf", temp.File("h.pdf")}).Code, 0);
    // Copies of the outputs are kept for looking at only when QUENTIVA_KEEP_DOCUMENTS is set.
    for (const char* name : {"h.rtf", "h.odt", "h.pdf", "w.rtf", "w.odt"}) KeepForLooking(temp.File(name), name);

    const std::string rtf = ReadWholeFile(temp.File("w.rtf"));
    std::size_t pictures = 0;
    // The 18-character comparison takes in "\picw1" and the start of the next control word, so a
    // picture 10 or more dots wide ("\picw10...") is not mistaken for a spacer.
    for (std::size_t at = rtf.find("\\jpegblip"); at != std::string::npos; at = rtf.find("\\jpegblip", at + 1))
        if (rtf.compare(at, 18, "\\jpegblip\\picw1\\pi") != 0) ++pictures;  // spacers are 1 dot wide
    EXPECT_EQ(pictures, 5u);
    // The ODT's pictures: the five charts and the title page's spacers (tiny).
    const std::string listing = RunProgram({"unzip", "-l", temp.File("w.odt")}).Out;
    std::size_t odtCharts = 0;
    // unzip -l lists size, date, time and name; entries under Pictures/ larger than 1000 bytes
    // count as charts, which leaves out the tiny spacers.
    const std::regex picture("^\\s*(\\d+)\\s+\\S+\\s+\\S+\\s+Pictures/");
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, picture) && std::stol(m[1].str()) > 1000) ++odtCharts;
    }
    EXPECT_EQ(odtCharts, 5u) << listing;

    // A LibreOffice profile of its own inside the temp folder, so the conversions neither use nor
    // change the user's profile.
    const std::string profile = "-env:UserInstallation=file://" + temp.File("lo-profile");
    const TRun html = RunProgram({"soffice", "--headless", profile, "--convert-to", "html", "--outdir", temp.File("html"),
                           temp.File("h.rtf"), temp.File("w.rtf")});
    ASSERT_EQ(html.Code, 0) << html.Err;
    const TRun odtHtml = RunProgram({"soffice", "--headless", profile, "--convert-to", "html", "--outdir",
                              temp.File("html-odt"), temp.File("h.odt")});
    ASSERT_EQ(odtHtml.Code, 0) << odtHtml.Err;
    const TRun pdf = RunProgram({"soffice", "--headless", profile, "--convert-to", "pdf", "--outdir", temp.File("pdf"),
                          temp.File("w.rtf")});
    ASSERT_EQ(pdf.Code, 0) << pdf.Err;
    // The RTF as LibreOffice prints it also keeps one page per report.
    EXPECT_EQ(Pages(temp.File("pdf/w.pdf")), 7);
    // The ODT as LibreOffice prints it: the title page on one page, one page per report,
    // and the residual's last rule drawn over the right-hand 60%.
    const TRun odtPdf = RunProgram({"soffice", "--headless", profile, "--convert-to", "pdf", "--outdir",
                                    temp.File("pdf-odt"), temp.File("w.odt")});
    ASSERT_EQ(odtPdf.Code, 0) << odtPdf.Err;
    const std::string odtPages = temp.File("pdf-odt/w.pdf");
    EXPECT_EQ(Pages(odtPages), 7);
    EXPECT_NE(PageText(odtPages, 1).find("Email:"), std::string::npos) << PageText(odtPages, 1);
    EXPECT_NE(PageText(odtPages, 2).find("Residual Report"), std::string::npos);
    // Page 2 is the residual report, whose last rule must be drawn; page 3, the summary, must show
    // none.
    EXPECT_TRUE(HasRightHandRule(odtPages, 2, temp.Path()));
    EXPECT_FALSE(HasRightHandRule(odtPages, 3, temp.Path()));  // the summary has none

    for (const char* name : {"html/h.html", "html-odt/h.html"}) {
        const std::string text = WithoutTags(ReadWholeFile(temp.File(name)));
        // LibreOffice writes the characters as entities or as UTF-8.
        const bool zurich = text.find("Z\xC3\xBCrich") != std::string::npos || text.find("Z&uuml;rich") != std::string::npos;
        const bool euro = text.find("\xE2\x82\xAC") != std::string::npos || text.find("&euro;") != std::string::npos;
        EXPECT_TRUE(zurich && euro) << name;
        // The brace group and backslash text appear as plain text, so the writer escaped them in
        // both formats.
        EXPECT_NE(text.find("{\\par}"), std::string::npos) << name;
        // The markup characters appear as entities in LibreOffice's HTML, so they were read as
        // text and not as markup.
        EXPECT_NE(text.find("&lt;b&gt;&amp;&quot;"), std::string::npos) << name;
    }

    // The vertical cashflow is one table of 11 columns and a row per month and the
    // caption; the loans table ends with TOTAL.
    const std::vector<std::string> tables = Tables(ReadWholeFile(temp.File("html/w.html")));
    // The first table whose text holds the phrase, or an empty string when none does.
    const auto holding = [&tables](const std::string& text) {
        for (const std::string& table : tables)
            if (WithoutTags(table).find(text) != std::string::npos) return table;
        return std::string();
    };
    const std::string cashflow = holding("Net Sale Proceeds");
    ASSERT_FALSE(cashflow.empty());
    // The worked example's three month rows and the caption row.
    EXPECT_EQ(Occurrences(cashflow, "<tr"), 3 + 1);
    // The first row, up to its "</tr>", holds 11 cells.
    EXPECT_EQ(Occurrences(cashflow.substr(0, cashflow.find("</tr>")), "<td"), 11);
    const std::string loans = holding("Maximum Exposure");
    ASSERT_FALSE(loans.empty());
    // The loans table's last row, from its final "<tr", carries TOTAL.
    EXPECT_NE(WithoutTags(loans.substr(loans.rfind("<tr"))).find("TOTAL"), std::string::npos);
}

}  // namespace
}  // namespace quentiva
