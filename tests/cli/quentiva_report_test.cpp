// quentiva report end to end: the HTML documents and spreadsheets of every example
// held to golden files (checked by hand once; QUENTIVA_UPDATE_GOLDEN=1 rewrites them),
// their money figures held to `quentiva appraise --json`, the settings the reports
// read, and every refusal with its exit code. The spreadsheets are read back with
// LibreOffice (soffice, with a profile of its own), started twice for the whole suite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/DateTimeUtils.h"
#include "scheme/QuenScheme.h"
#include "support/CliTool.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeGenerator.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::TFormatSettingsScope;
using testing::TTempFolder;
using testing::WriteWholeFile;

const std::string Cli = QUENTIVA_CLI_PATH;
const std::string Examples = QUENTIVA_EXAMPLES_DIR;
const std::string GoldenFolder = Examples + "/../tests/golden/reports/";

// The examples and the folder name of each one's golden files.
struct TExample {
    const char* File;
    const char* Golden;
};
constexpr TExample AllExamples[] = {
    {"WorkedExample.qvd", "WorkedExample"},
    {"TestData.qvd", "TestData"},
    {"DefaultTemplate_UK_VAT_20.qvt", "DefaultTemplate_UK_VAT_20"},
    {"LeaseholdLetUnits.qvd", "LeaseholdLetUnits"},
};


// The file to report on: the example itself, or for the template (which has no start
// date, so takes today's) a copy starting on 1 January 2024, so that its reports keep.
std::string ExampleInput(const TExample& example, const TTempFolder& folder) {
    const std::string path = Examples + "/" + example.File;
    if (fs::path(path).extension() != ".qvt") return path;
    std::string text = ReadWholeFile(path);
    const std::string section = "[*SCHEME]\r\n";
    text.insert(text.find(section) + section.size(), "StartDate=45292\r\n");
    const std::string copy = folder.File(std::string(example.Golden) + ".qvt");
    WriteWholeFile(copy, text);
    return copy;
}

using testing::TRun;

// Runs a program under the C locale with the settings and home folders given (both
// empty and never made unless a test fills them), the output in files.
TRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& settingsFolder,
                const std::string& homeFolder) {
    std::vector<std::string> command{program};
    command.insert(command.end(), args.begin(), args.end());
    return testing::RunProgram(command, {"QUENTIVA_CONFIG_HOME=" + settingsFolder, "QUENTIVA_HOME=" + homeFolder});
}

// The tool with a settings folder and a home folder that do not exist.
class ReportTest : public ::testing::Test {
protected:
    TRun Tool(const std::vector<std::string>& args) {
        return RunProgram(Cli, args, fFolder.File("settings"), fFolder.File("home"));
    }
    std::string File(const std::string& name) const { return fFolder.File(name); }
    TTempFolder fFolder;
};

bool UpdatingGolden() {
    const char* value = std::getenv("QUENTIVA_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

// The output equals the golden file, or the golden file is rewritten when asked.
void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::string path = GoldenFolder + name;
    if (UpdatingGolden()) {
        WriteWholeFile(path, actual);
        return;
    }
    if (!fs::exists(path)) {
        ADD_FAILURE() << "the golden file " << path << " is missing: make it with QUENTIVA_UPDATE_GOLDEN=1 "
                      << "and check it by hand before committing it";
        return;
    }
    const std::string expected = ReadWholeFile(path);
    if (expected == actual) return;
    std::istringstream e(expected), a(actual);
    std::string le, la;
    int line = 1;
    while (std::getline(e, le) && std::getline(a, la) && le == la) ++line;
    ADD_FAILURE() << name << " differs from its golden file at line " << line << ":\n  golden: " << le.substr(0, 300)
                  << "\n  output: " << la.substr(0, 300);
}

// A number written with grouping, brackets or a minus sign and a currency text: "(1,234)", "-kr1,234.50".
double NumberIn(std::string text) {
    const bool negative = text.find('(') != std::string::npos || text.find('-') != std::string::npos;
    std::string digits;
    for (const char c : text)
        if ((c >= '0' && c <= '9') || c == '.') digits += c;
    if (digits.empty()) return 0;
    return (negative ? -1 : 1) * std::stod(digits);
}

// The values of a number member of the JSON text, in order.
std::vector<double> JsonNumbers(const std::string& json, const std::string& member) {
    std::vector<double> values;
    const std::regex pattern("\"" + member + "\": *(-?[0-9.eE+-]+)");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), pattern); it != std::sregex_iterator(); ++it)
        values.push_back(std::stod((*it)[1].str()));
    return values;
}

// The cells of CSV lines (quoted fields with commas kept together).
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(cell);
            cell.clear();
        } else if (c == '\n') {
            row.push_back(cell);
            rows.push_back(row);
            row.clear();
            cell.clear();
        } else if (c != '\r') {
            cell += c;
        }
    }
    if (!cell.empty() || !row.empty()) {
        row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// ---------------------------------------------------------------- HTML golden files

TEST_F(ReportTest, HTMLOfEveryExampleMatchesItsGoldenFiles) {
    for (const TExample& example : AllExamples) {
        SCOPED_TRACE(example.File);
        const std::string input = ExampleInput(example, fFolder);
        struct TVariant {
            const char* Golden;
            std::vector<std::string> Options;
        };
#ifdef QUENTIVA_RENDER
        // A build that draws charts puts the Charts reports in both sets; the golden files
        // hold the reports without them, named here.
        const std::vector<std::string> all{"title", "residual", "summary", "cashflow", "horizontal-cashflow"};
        std::vector<std::string> allDcf = all;
        allDcf.push_back("--dcf");
        const TVariant variants[] = {
            {"default.html", {"title", "residual", "summary"}}, {"all.html", all}, {"all-dcf.html", allDcf}};
        const std::string leftOut;
#else
        const TVariant variants[] = {{"default.html", {}}, {"all.html", {"--all"}}, {"all-dcf.html", {"--all", "--dcf"}}};
        const std::string leftOut = "quentiva: Charts and Charts 2 left out: this build cannot draw charts\n";
#endif
        for (const TVariant& variant : variants) {
            std::vector<std::string> args{"report", input, "--html", File("out.html"), "--date", "2024-03-05"};
            args.insert(args.end(), variant.Options.begin(), variant.Options.end());
            const TRun run = Tool(args);
            ASSERT_EQ(run.Code, 0) << run.Err;
            EXPECT_EQ(run.Err, leftOut);
            ExpectGolden(std::string(example.Golden) + "/" + variant.Golden, ReadWholeFile(File("out.html")));
        }
    }
    // Reading the settings made no folder.
    EXPECT_FALSE(fs::exists(File("settings")));
    EXPECT_FALSE(fs::exists(File("home")));
}

TEST_F(ReportTest, ResidualFiguresAreTheAppraisalsFigures) {
    for (const TExample& example : AllExamples) {
        SCOPED_TRACE(example.File);
        const std::string input = ExampleInput(example, fFolder);
        const TRun json = Tool({"appraise", input, "--json"});
        ASSERT_EQ(json.Code, 0) << json.Err;
        const TRun run = Tool({"report", input, "residual", "--html", File("r.html")});
        ASSERT_EQ(run.Code, 0) << run.Err;
        const std::string html = ReadWholeFile(File("r.html"));
        // The closing table of the residual report: a caption, then its figure.
        auto figure = [&html](const std::string& caption) {
            const std::regex pattern(caption + R"((?:</B>)?</TD><TD[^>]*>(?:<B>)?([^<]*))");
            std::smatch m;
            if (!std::regex_search(html, m, pattern)) {
                ADD_FAILURE() << "no figure for " << caption;
                return std::nan("");
            }
            return NumberIn(m[1].str());
        };
        const double siteValue = JsonNumbers(json.Out, "SiteValue").at(0);
        const double profit = JsonNumbers(json.Out, "ProfitAmount").at(0);
        const double totalCosts = JsonNumbers(json.Out, "TotalDevelopmentCosts").at(0);
        const double netValue = JsonNumbers(json.Out, "NetValue").at(0);
        // Whole units of money, as the reports show them; costs without their sign.
        EXPECT_NEAR(figure("Residual Site Value"), siteValue, 0.5);
        EXPECT_NEAR(figure("Net Profit"), profit, 0.5);
        EXPECT_NEAR(figure("Development Costs including Site"), std::fabs(totalCosts), 0.5);
        EXPECT_NEAR(figure("Total Development Value"), netValue, 0.5);
    }
}

// ---------------------------------------------------------------- settings

TEST_F(ReportTest, SettingsGiveFontsTheDCFOptionAndTitlePageTexts) {
    const std::string settings = File("settings/"), home = File("home/");
    WriteWholeFile(settings + "quentiva.ini",
                   "[ReportFonts]\nBodyFontName=DejaVu Sans\nBodyFontSize=8\nHeaderFontName=Bad\"Name\n"
                   "TitleFontSize=200\n[Reports]\nLogoPath=" + home + "no-logo.png\n");
    WriteWholeFile(settings + "quentiva2.ini", "[DCF]\nUseDCF=1\n");
    WriteWholeFile(home + "Settings/UserDetails.txt", "Jo Bloggs\r\nBloggs & Co <Surveyors>\r\n");
    WriteWholeFile(home + "Settings/Disclaimer.txt", std::string(70 * 1024, 'x'));  // too large: the default
    const std::string input = Examples + "/WorkedExample.qvd";

    struct TCase {
        std::vector<std::string> Options;
        bool Settings;  // the settings' fonts and texts
        bool DCF;
    };
    const TCase cases[] = {
        {.Options = {}, .Settings = true, .DCF = true},
        {.Options = {"--no-dcf"}, .Settings = true, .DCF = false},
        {.Options = {"--no-settings"}, .Settings = false, .DCF = false},
        {.Options = {"--no-settings", "--dcf"}, .Settings = false, .DCF = true},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args{"report", input, "title", "summary", "--html", File("s.html")};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        SCOPED_TRACE(args.back());
        const TRun run = Tool(args);
        ASSERT_EQ(run.Code, 0) << run.Err;
        const std::string html = ReadWholeFile(File("s.html"));
        EXPECT_EQ(html.find("NPV Rate:") != std::string::npos, c.DCF);
        EXPECT_EQ(html.find("P, TD, TH { font-family: \"DejaVu Sans\"; font-size: 8pt }") != std::string::npos,
                  c.Settings);
        EXPECT_EQ(html.find("Jo Bloggs<BR>\nBloggs &amp; Co &lt;Surveyors&gt;") != std::string::npos, c.Settings);
        EXPECT_EQ(html.find("Your Name") != std::string::npos, !c.Settings);
        // Unsafe or out-of-range fonts give the defaults; an oversized file its default text.
        EXPECT_NE(html.find("H4 { font-family: \"Tahoma\"; font-size: 9pt }"), std::string::npos);
        EXPECT_NE(html.find("H3 { font-family: \"Tahoma\"; font-size: 12pt }"), std::string::npos);
        EXPECT_NE(html.find("DISCLAIMER: This appraisal is for"), std::string::npos);
        EXPECT_EQ(html.find("<IMG SRC=\"file:"), std::string::npos);
    }
}

// ---------------------------------------------------------------- refusals

TEST_F(ReportTest, BadRequestsAreRefusedWithOneLineAndNothingWritten) {
    const std::string input = Examples + "/WorkedExample.qvd";
    const std::string output = File("old.html");
    WriteWholeFile(output, "old");
    // A scheme the engine cannot calculate: a sale beyond 3,200 months.
    std::string tooLong = ReadWholeFile(input);
    tooLong.replace(tooLong.find("SalesStartMonth=3"), 17, "SalesStartMonth=3300");
    WriteWholeFile(File("long.qvd"), tooLong);
    WriteWholeFile(File("letter.qvd"), "Dear Sir,\r\n");

    struct TCase {
        std::vector<std::string> Args;
        int Code;
        std::string Line;  // the start of the one line on stderr
    };
    const TCase cases[] = {
        {.Args = {"report", input, "summary", "nonsense", "--html", output},
         .Code = 2,
         .Line = "quentiva: unknown report 'nonsense'; the reports are title (5), residual (40), summary (10), "
                 "cashflow (20), horizontal-cashflow (25), charts (30), charts-2 (35)"},
        {.Args = {"report", input, "17", "--html", output}, .Code = 2, .Line = "quentiva: unknown report '17'"},
#ifndef QUENTIVA_RENDER
        {.Args = {"report", input, "charts", "--html", output},
         .Code = 2,
         .Line = "quentiva: the Charts report is not available: this build cannot draw charts"},
        {.Args = {"report", input, "--html", output, "--pdf", File("out.pdf")},
         .Code = 2,
         .Line = "quentiva: --pdf needs the build with Qt"},
#endif
        {.Args = {"report", input}, .Code = 2, .Line = "quentiva: report needs an output"},
        {.Args = {"report", input, "--html", File("missing/out.html")},
         .Code = 2,
         .Line = "quentiva: cannot write '" + File("missing/out.html") + "': the folder"},
        {.Args = {"report", input, "--html", input}, .Code = 2, .Line = "quentiva: --html '" + input + "' would overwrite"},
        {.Args = {"report", input, "--html", output, "--xlsx", output},
         .Code = 2,
         .Line = "quentiva: --html and --xlsx name the same file"},
        {.Args = {"report", input, "--html", output, "--date", "2024-02-30"},
         .Code = 2,
         .Line = "quentiva: the date '2024-02-30' is not a valid date"},
        {.Args = {"report", input, "--html", output, "--date", "2024-3-5"},
         .Code = 2,
         .Line = "quentiva: the date '2024-3-5' is not a valid date"},
        {.Args = {"report", input, "--html", output, "--dcf", "--no-dcf"}, .Code = 2, .Line = "quentiva: --dcf and"},
        {.Args = {"report", input, "summary", "--all", "--html", output}, .Code = 2, .Line = "quentiva: --all cannot"},
        {.Args = {"report", File("letter.qvd"), "--html", output}, .Code = 2, .Line = "quentiva: "},
        {.Args = {"report", File("nothing.qvd"), "--html", output}, .Code = 2, .Line = "quentiva: "},
        {.Args = {"report", File("long.qvd"), "--html", output, "--xlsx", File("new.xlsx")},
         .Code = 1,
         .Line = "quentiva: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.size() > 2 ? c.Args[1] + " " + c.Args[2] : c.Args.back());
        const TRun run = Tool(c.Args);
        EXPECT_EQ(run.Code, c.Code) << run.Err;
        EXPECT_EQ(run.Err.substr(0, c.Line.size()), c.Line);
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(ReadWholeFile(output), "old");
    }
    EXPECT_NE(ReadWholeFile(input).find("SalesStartMonth=3\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(File("new.xlsx")));
    // No temporary file was left anywhere.
    for (const auto& entry : fs::directory_iterator(fFolder.Path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

#ifdef QUENTIVA_RENDER
// Without a platform plugin Qt aborts the process. A qt.conf beside the program that
// sends Qt's plugins to an empty folder (as a copied or half-installed program may
// have) must be seen before Qt starts: one line, exit 1, nothing written.
TEST_F(ReportTest, MissingOffscreenPluginFailsWithOneLineInsteadOfAborting) {
    const std::string bin = File("bin");
    fs::create_directories(bin + "/no-plugins");
    fs::create_directories(File("charts"));
    fs::copy_file(Cli, bin + "/quentiva");
    const std::string input = Examples + "/WorkedExample.qvd";
    const auto run = [&] {
        return RunProgram(bin + "/quentiva", {"report", input, "--png", File("charts"), "--pdf", File("out.pdf")},
                          File("settings"), File("home"));
    };
    // The copy itself draws.
    const TRun works = run();
    ASSERT_EQ(works.Code, 0) << works.Err;
    EXPECT_TRUE(fs::exists(File("charts/Chart1.png")));
    fs::remove_all(File("charts"));
    fs::create_directories(File("charts"));
    fs::remove(File("out.pdf"));

    WriteWholeFile(bin + "/qt.conf", "[Paths]\nPlugins = " + bin + "/no-plugins\n");
    const TRun missing = run();
    EXPECT_EQ(missing.Code, 1) << missing.Err;
    const std::string line = "quentiva: cannot draw charts or documents: Qt's offscreen platform plugin "
                             "(libqoffscreen.so) is missing from ";
    EXPECT_EQ(missing.Err.substr(0, line.size()), line);
    EXPECT_NE(missing.Err.find(bin + "/no-plugins"), std::string::npos) << missing.Err;
    EXPECT_EQ(std::count(missing.Err.begin(), missing.Err.end(), '\n'), 1) << missing.Err;
    EXPECT_TRUE(fs::is_empty(File("charts")));
    EXPECT_FALSE(fs::exists(File("out.pdf")));
}
#endif

TEST_F(ReportTest, ListNamesTheReportsAndWhetherThisBuildCanMakeThem) {
    const TRun run = Tool({"report", "--list"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    for (const char* line : {"title                Title Page           5      yes      yes\n",
                             "horizontal-cashflow  Horizontal Cashflow  25     no       yes\n",
#ifdef QUENTIVA_RENDER
                             "charts-2             Charts 2             35     yes      yes\n"})
#else
                             "charts-2             Charts 2             35     yes      no: this build cannot draw charts\n"})
#endif
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << run.Out;
    // Names and indexes choose the same reports, in document order whatever the order given.
    ASSERT_EQ(Tool({"report", Examples + "/WorkedExample.qvd", "SUMMARY", "5", "--html", File("a.html")}).Code, 0);
    ASSERT_EQ(Tool({"report", Examples + "/WorkedExample.qvd", "title", "10", "--html", File("b.html")}).Code, 0);
    const std::string a = ReadWholeFile(File("a.html"));
    EXPECT_EQ(a, ReadWholeFile(File("b.html")));
    EXPECT_LT(a.find("<TITLE>"), a.find("Summary Report"));
}

// ---------------------------------------------------------------- spreadsheets read back by LibreOffice

std::string FindSoffice() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/soffice").c_str(), X_OK) == 0) return folder + "/soffice";
    return {};
}

class ReportSpreadsheets : public ::testing::Test {
protected:
    // Every spreadsheet of the suite, converted by two LibreOffice starts.
    static void SetUpTestSuite() {
        fState = std::make_unique<TState>();
        TState& s = *fState;
        s.Soffice = FindSoffice();
        if (s.Soffice.empty()) return;
        const std::string settings = s.Folder.File("settings"), home = s.Folder.File("home");
        std::vector<std::string> books;
        auto report = [&](const std::string& input, const std::string& name, std::vector<std::string> outputs) {
            std::vector<std::string> args{"report", input};
            for (std::size_t i = 0; i + 1 < outputs.size(); i += 2) {
                args.push_back(outputs[i]);
                args.push_back(s.Folder.File(name + outputs[i + 1]));
                books.push_back(s.Folder.File(name + outputs[i + 1]));
            }
            const TRun run = RunProgram(Cli, args, settings, home);
            if (run.Code != 0) s.Errors += run.Err;
        };
        for (const TExample& example : AllExamples)
            report(ExampleInput(example, s.Folder), example.Golden,
                   {"--xlsx", "-cashflow.xlsx", "--xlsx-horizontal", "-horizontal-cashflow.xlsx"});
        // The leasehold example again in another currency.
        std::string chf = ReadWholeFile(Examples + "/LeaseholdLetUnits.qvd");
        chf.replace(chf.rfind("Currency=kr"), 11, "Currency=CHF");
        WriteWholeFile(s.Folder.File("chf.qvd"), chf);
        report(s.Folder.File("chf.qvd"), "chf", {"--xlsx", "-cashflow.xlsx"});
        // 20 units over 2,400 months from January 2024, the site value given.
        {
            auto scheme = GenerateScheme({20, 2400});
            scheme->SetStartDate(EncodeDate(2024, 1, 1));
            scheme->SetResidualType(rtFromSiteValue);
            scheme->SetSiteValue(1000000);
            scheme->SaveToFile(s.Folder.File("long.qvd"));
        }
        report(s.Folder.File("long.qvd"), "long", {"--xlsx-horizontal", "-horizontal-cashflow.xlsx"});

        const std::string profile = "-env:UserInstallation=file://" + s.Folder.File("lo-profile");
        std::vector<std::string> toCsv{"--headless", profile, "--convert-to",
                                       "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true", "--outdir",
                                       s.Folder.File("csv")};
        toCsv.insert(toCsv.end(), books.begin(), books.end());
        const TRun csv = RunProgram(s.Soffice, toCsv, settings, home);
        if (csv.Code != 0) s.Errors += "soffice: " + csv.Err;
        const TRun fods = RunProgram(s.Soffice,
                              {"--headless", profile, "--convert-to", "fods", "--outdir", s.Folder.File("fods"),
                               s.Folder.File("LeaseholdLetUnits-horizontal-cashflow.xlsx")},
                              settings, home);
        if (fods.Code != 0) s.Errors += "soffice: " + fods.Err;
    }
    static void TearDownTestSuite() { fState.reset(); }

    void SetUp() override {
        if (fState->Soffice.empty()) {
            if (std::getenv("CI") != nullptr) FAIL() << "soffice (LibreOffice) is needed to read the spreadsheets back";
            GTEST_SKIP() << "soffice (LibreOffice) is not installed";
        }
        ASSERT_EQ(fState->Errors, "");
    }

    static std::string Csv(const std::string& name) { return ReadWholeFile(fState->Folder.File("csv/" + name + ".csv")); }
    static void ExpectGoldenSheets();
    static void ExpectAppraisalFigures();
    static void ExpectTextsAsText();
    static void ExpectEveryMonthColumn();

    struct TState {
        TTempFolder Folder;
        std::string Soffice;
        std::string Errors;
    };
    static std::unique_ptr<TState> fState;
};

std::unique_ptr<ReportSpreadsheets::TState> ReportSpreadsheets::fState;

// (CTest runs every test in a process of its own, so the checks below share one test
// and LibreOffice starts twice in all.)

// Every example's two sheets match their golden files.
void ReportSpreadsheets::ExpectGoldenSheets() {
    for (const TExample& example : AllExamples)
        for (const char* sheet : {"cashflow", "horizontal-cashflow"}) {
            const std::string name = std::string(example.Golden) + "-" + sheet;
            const std::string csv = Csv(name);
            ASSERT_FALSE(csv.empty()) << name;
            ExpectGolden(std::string(example.Golden) + "/" + sheet + ".csv", csv);
        }
}

// The monthly totals and loan balances are the appraisal's to the cent, in the file's currency.
void ReportSpreadsheets::ExpectAppraisalFigures() {
    for (const char* name : {"LeaseholdLetUnits", "chf"}) {
        SCOPED_TRACE(name);
        const std::string input =
            std::string(name) == "chf" ? fState->Folder.File("chf.qvd") : Examples + "/LeaseholdLetUnits.qvd";
        const TRun json = RunProgram(Cli, {"appraise", input, "--json"}, fState->Folder.File("s"), fState->Folder.File("h"));
        ASSERT_EQ(json.Code, 0);
        const std::string months = json.Out.substr(json.Out.find("\"months\""));
        const std::vector<double> totals = JsonNumbers(months, "cptAll");
        const std::vector<double> balances = JsonNumbers(months, "TotalLoanBalance");
        const auto rows = CsvRows(Csv(std::string(name) + "-cashflow"));
        ASSERT_EQ(rows.size(), totals.size() + 2);  // an empty first row, then the labels
        EXPECT_EQ(rows[1].front(), "Month");
        EXPECT_EQ(rows[1].back(), "Total");
        const std::string currency = std::string(name) == "chf" ? "CHF" : "kr";
        for (std::size_t m = 0; m < totals.size(); ++m) {
            const auto& row = rows[m + 2];
            EXPECT_EQ(row.front(), std::to_string(m + 1));
            EXPECT_NEAR(NumberIn(row.back()), totals[m], 0.005 + 1e-9 * std::fabs(totals[m])) << "month " << m + 1;
            EXPECT_NE(row.back().find(currency), std::string::npos) << row.back();
            EXPECT_NEAR(NumberIn(row[11]), balances[m], 0.005 + 1e-9 * std::fabs(balances[m])) << "month " << m + 1;
        }
    }
}

// A name holding a formula stays text; no cell holds a formula.
void ReportSpreadsheets::ExpectTextsAsText() {
    const auto rows = CsvRows(Csv("LeaseholdLetUnits-horizontal-cashflow"));
    bool found = false;
    for (const auto& row : rows)
        if (!row.empty() && row.front() == "FORMULA=1+1") found = true;
    EXPECT_TRUE(found);
    const std::string flat = ReadWholeFile(fState->Folder.File("fods/LeaseholdLetUnits-horizontal-cashflow.fods"));
    ASSERT_FALSE(flat.empty());
    EXPECT_EQ(flat.find("table:formula"), std::string::npos);
    EXPECT_NE(flat.find("<text:p>FORMULA=1+1</text:p>"), std::string::npos);
    // Quotes in names become apostrophes; the markup is plain text.
    EXPECT_NE(flat.find("Mews &lt;b&gt;&amp;&apos;Cottages&apos;"), std::string::npos);
}

// A 2,400-month scheme gets every month's column, addressed past ZZ.
void ReportSpreadsheets::ExpectEveryMonthColumn() {
    const auto rows = CsvRows(Csv("long-horizontal-cashflow"));
    ASSERT_GE(rows.size(), 3u);
    const auto& labels = rows[1];
    ASSERT_EQ(labels.size(), 2401u);  // the descriptions and 2,400 months
    EXPECT_EQ(labels[0], "Description");
    EXPECT_EQ(labels[51], "51. Mar-28");  // column AZ
    EXPECT_EQ(labels[2400], "2400. Dec-23");  // column CNI
}

TEST_F(ReportSpreadsheets, LibreOfficeReadsWhatTheExportWrote) {
    {
        SCOPED_TRACE("golden sheets");
        ExpectGoldenSheets();
    }
    {
        SCOPED_TRACE("figures of the appraisal");
        ExpectAppraisalFigures();
    }
    {
        SCOPED_TRACE("texts as text");
        ExpectTextsAsText();
    }
    {
        SCOPED_TRACE("2,400 months");
        ExpectEveryMonthColumn();
    }
}

}  // namespace
}  // namespace quentiva
