// The catalogue of reports: finding a report by name or number, each report's charts
// and template agreeing, the caption/field pairs read from the templates, and the
// figures the report fields print agreeing with the appraisal's own.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "reports/AppraisalFigures.h"
#include "reports/ReportCatalogue.h"
#include "reports/dmQuenHTMLReporter.h"
#include "reports/dmQuenReporter.h"
#include "scheme/QuenScheme.h"
#include "support/AppraisedScheme.h"
#include "support/SchemeTestSupport.h"

namespace quentiva {
namespace {

using R = TdmdHTMLReporter;

// Every catalogue entry has a unique name and index, and all three lookups (by index, by name and
// by the index as text) return that same entry's address. Numbers outside the catalogue are
// rejected by both the reporter and the lookup.
TEST(ReportCatalogue, NamesAndIndexesAreEachOneReportsAndTheReporterKnowsEveryIndex) {
    std::set<std::string> names;
    std::set<int> indexes;
    for (const TReportCatalogueEntry& report : ReportCatalogue()) {
        // insert().second is false when the value is already in the set, so a repeated name or
        // index fails here.
        EXPECT_TRUE(names.insert(std::string(report.Name)).second) << report.Name;
        EXPECT_TRUE(indexes.insert(report.Index).second) << report.Index;
        EXPECT_TRUE(R::IsReportIndex(report.Index)) << report.Name;
        EXPECT_EQ(FindReportEntry(report.Index), &report);
        EXPECT_EQ(FindReportEntry(report.Name), &report);
        EXPECT_EQ(FindReportEntry(std::to_string(report.Index)), &report);
    }
    // None of these is a report index, including 0, which the next test uses to mean no report.
    for (const int other : {0, 1, 15, 99, -5}) {
        EXPECT_FALSE(R::IsReportIndex(other)) << other;
        EXPECT_EQ(FindReportEntry(other), nullptr) << other;
    }
}

// Text lookup accepts a name in any case or a number in decimal; anything else finds nothing,
// including padded numbers and captions.
TEST(ReportCatalogue, FindsByNameIgnoringCaseOrByNumberButNeverANumberByName) {
    struct TCase {
        const char* Text;
        int Index;  // 0: no report
    };
    // "+5" is accepted as a number, while "-5", " 10" and "10 " are not: a leading plus is
    // allowed, but not a minus or surrounding spaces. "7" is plain decimal but names no report.
    const TCase cases[] = {
        {"summary", R::riSummary},
        {"SUMMARY", R::riSummary},
        {"Charts-2", R::riCharts2},
        {"horizontal-cashflow", R::riHorizontalCashflow},
        {"35", R::riCharts2},
        {"+5", R::riTitlePage},
        {"40", R::riResidual},
        {"7", 0},
        {"-5", 0},
        {"", 0},
        {" 10", 0},
        {"10 ", 0},
        {"charts 2", 0},
        {"Title Page", 0},  // the caption is not a name
        {"summary2", 0},
    };
    for (const TCase& c : cases) {
        const TReportCatalogueEntry* found = FindReportEntry(std::string_view(c.Text));
        if (c.Index == 0) {
            EXPECT_EQ(found, nullptr) << c.Text;
        } else {
            // ASSERT ends the test before a null result could be dereferenced.
            ASSERT_NE(found, nullptr) << c.Text;
            EXPECT_EQ(found->Index, c.Index) << c.Text;
        }
    }
}

// The chart tags of a text, in order.
std::vector<int> ChartTags(const std::string& html) {
    std::vector<int> charts;
    // Group 1 captures the digits after <#Chart; tags are collected in the order they appear,
    // repeats included.
    const std::regex tag("<#Chart([0-9]+)>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it)
        charts.push_back(std::stoi((*it)[1]));
    return charts;
}

// In both forms of its body, each template's chart tags must equal the entry's Charts list in
// order, and across all reports charts 1 to 5 must each appear once.
TEST(ReportCatalogue, EachReportsTemplateHoldsExactlyItsChartsAndEveryChartIsShownOnce) {
    std::multiset<int> shown;
    for (const TReportCatalogueEntry& report : ReportCatalogue()) {
        // A null Body marks a report made without a template.
        if (report.Body == nullptr) {
            EXPECT_EQ(report.Index, R::riTitlePage) << "only the title page is made without a template";
            EXPECT_TRUE(report.Charts.empty());
            continue;
        }
        // Body is called with dcf both false and true, so the chart tags must not depend on that
        // flag.
        for (const bool dcf : {false, true})
            EXPECT_EQ(ChartTags(report.Body(report, dcf)), report.Charts) << report.Name << " dcf " << dcf;
        shown.insert(report.Charts.begin(), report.Charts.end());
    }
    // A multiset counts repeats, so a chart listed by two reports fails here.
    EXPECT_EQ(shown, (std::multiset<int>{1, 2, 3, 4, 5}));
}

// The fake image source names each chart c<number>.png and ignores the size arguments, so the
// image names in the body show which charts were drawn.
TEST(ReportCatalogue, ChartsReportsAreHeadedByTheirCaptionAndHoldAnImagePerChart) {
    struct TFakeCharts : IChartImageSource {
        std::string ChartImageReference(int chart, int, int) override { return "c" + std::to_string(chart) + ".png"; }
    } charts;
    auto scheme = testing::OpenScheme(testing::ExampleFile("WorkedExample.qvd"));
    TReportOptions options;
    options.Charts = &charts;
    TdmdHTMLReporter reporter(options);
    reporter.SetScheme(scheme.get());
    for (const TReportCatalogueEntry& report : ReportCatalogue()) {
        // Only reports that have charts are checked.
        if (report.Charts.empty()) continue;
        const std::string body = reporter.GetReportBody(report.Index);
        EXPECT_NE(body.find("<H4>" + std::string(report.Caption) + "</H4>"), std::string::npos) << report.Name;
        std::vector<int> images;
        // The pattern matches one digit, which is enough for charts 1 to 5.
        const std::regex image("SRC=\"c([0-9])\\.png\"");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), image); it != std::sregex_iterator(); ++it)
            images.push_back(std::stoi((*it)[1]));
        EXPECT_EQ(images, report.Charts) << report.Name;
    }
}

// A caption cell pairs with a cell that directly follows it in the same row and holds nothing but
// one plain tag.
TEST(TemplateCaptionFields, PairsACaptionCellWithTheTagCellAfterItInTheSameRow) {
    struct TCase {
        const char* Html;
        std::vector<std::pair<std::string, std::string>> Pairs;
    };
    // Captions come out without bold tags, spaces or trailing colons. The empty cell before FieldC
    // gives no pair. A tag in the caption, text beside the tag, or a tag with parameters also
    // gives none.
    const TCase cases[] = {
        {"<TR><TD>Site Value:</TD><TD ALIGN=\"right\"><#SiteValue></TD></TR>", {{"Site Value", "SiteValue"}}},
        // Bold on either side, spaces and several colons.
        {"<TR><TD><B>Residual Site Value</B></TD><TD> <B><#SiteValue></B> </TD></TR>",
         {{"Residual Site Value", "SiteValue"}}},
        {"<tr><td>IRR ::</td><td><#IRR></td></tr>", {{"IRR", "IRR"}}},
        // Three pairs parted by spacer cells.
        {"<TR><TD>A:</TD><TD><#FieldA></TD><TD>&nbsp;</TD><TD>B</TD><TD><#FieldB></TD><TD>&nbsp;</TD>"
         "<TD></TD><TD><#FieldC></TD></TR>",
         {{"A", "FieldA"}, {"B", "FieldB"}}},
        // A caption made by a tag, a value with more than its tag, a tag with parameters.
        {"<TR><TD><#Label>:</TD><TD><#Value></TD></TR>", {}},
        {"<TR><TD>Build Start:</TD><TD>Month <#BuildStart></TD></TR>", {}},
        {"<TR><TD>Area:</TD><TD><#Area width=3></TD></TR>", {}},
        // A caption and a tag in two rows, or with a cell between them, are no pair.
        {"<TR><TD>Profit:</TD></TR>\n<TR><TD><#ProfitAmount></TD></TR>", {}},
        {"<TR><TD>Profit:</TD><TD></TD><TD><#ProfitAmount></TD></TR>", {}},
        // Text outside any table.
        {"<P>Profit: <#ProfitAmount></P>", {}},
    };
    for (const TCase& c : cases) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const TCaptionField& p : TemplateCaptionFields(c.Html)) pairs.emplace_back(p.Caption, p.Field);
        EXPECT_EQ(pairs, c.Pairs) << c.Html;
    }
}

// ReportCaptionField gives the field paired with a caption in one report, or an empty string when
// there is none; reports with charts or without a template have no pairs.
TEST(ReportCatalogue, SummaryAndResidualPairTheirCaptionsWithTheFieldsTheirTemplatesPrint) {
    const TReportCatalogueEntry& summary = *FindReportEntry(R::riSummary);
    const TReportCatalogueEntry& residual = *FindReportEntry(R::riResidual);
    struct TCase {
        const TReportCatalogueEntry* Report;
        const char* Caption;
        const char* Field;  // "": none
    };
    const TCase cases[] = {
        {&summary, "Site Value", "SiteValue"},
        {&summary, "Dev Costs", "DevCostsExcludingSiteAndFees"},
        {&summary, "Profit on GDV", "ProfitGDV"},
        {&summary, "NPV", "NPVValue"},                      // only in the Summary with the discounted figures
        {&summary, "DCF Site Value (inc profit)*", "DCFSiteValue"},
        {&summary, "Gross Value", "GrossValue"},            // a unit's block
        {&summary, "Total Borrowing", "TotalBorrowing"},    // a loan's line
        {&summary, "Residual Site Value", ""},
        {&residual, "Residual Site Value", "SiteValue"},
        {&residual, "Development Costs including Site", "TotalDevelopmentCosts"},
        {&residual, "Total Development Value", "NetSaleValue"},
        {&residual, "Net Value", "NetValue"},
        {&residual, "Site Value", ""},
        {&residual, "Site Value:", ""},  // captions are looked up without their colon
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReportCaptionField(*c.Report, c.Caption), c.Field) << c.Report->Name << ": " << c.Caption;
    for (const TReportCatalogueEntry& report : ReportCatalogue())
        if (!report.Charts.empty() || report.Body == nullptr) {
            EXPECT_TRUE(report.CaptionFields.empty()) << report.Name;
        }
}

// Every field a report prints beside a caption and takes for a figure of the scheme
// holds that figure's value, in every example.
TEST(ReportFieldFigure, FieldsPrintTheAppraisalsOwnFigures) {
    // Three example schemes are checked, so a field that agrees in only one of them fails.
    for (const char* example : {"WorkedExample.qvd", "TestData.qvd", "LeaseholdLetUnits.qvd"}) {
        SCOPED_TRACE(example);
        auto scheme = testing::OpenScheme(testing::ExampleFile(example));
        const std::vector<TAppraisalFigure> figures = CollectAppraisalFigures(*scheme);
        TdmdQuenReporter datasets;
        // rdScheme fills cdScheme, the table whose fields are read below.
        datasets.SetScheme(scheme.get(), TdmdQuenReporter::rdScheme);
        for (const int index : {R::riSummary, R::riResidual}) {
            for (const TCaptionField& pair : FindReportEntry(index)->CaptionFields) {
                const std::string key(ReportFieldFigure(TReportFieldScope::Scheme, pair.Field));
                // An empty key means the field is tied to no figure.
                if (key.empty()) continue;
                const TAppraisalFigure* figure = FindFigure(figures, key);
                if (figure == nullptr) {
                    EXPECT_EQ(key, "BuildFees") << "only the fees are listed only with a Fees group";
                    continue;
                }
                const double field = datasets.cdScheme.FieldByName(pair.Field).AsFloat();
                // A fraction figure is scaled by 100 to match a field held as a percentage, so
                // 0.15 is compared with 15.
                const double value = figure->Unit == TFigureUnit::fuFraction ? figure->Value * 100 : figure->Value;
                // Signs are ignored by comparing absolute values, and the tolerance is 1e-6 times
                // the value, but never below 1e-6.
                EXPECT_NEAR(std::fabs(field), std::fabs(value), 1e-6 * std::max(1.0, std::fabs(value)))
                    << pair.Caption << " / " << pair.Field << " / " << key;
            }
        }
    }
}

// Unit and loan fields map to figure names only in their own scope, so a scheme-scope field named
// like a unit's gets nothing.
TEST(ReportFieldFigure, UnitAndLoanFieldsNameTheirOwnFiguresAndNothingElse) {
    struct TCase {
        TReportFieldScope Scope;
        const char* Field;
        const char* Figure;
    };
    using enum TReportFieldScope;
    const TCase cases[] = {
        {Unit, "GrossValue", "GrossValue"}, {Unit, "RentReceived", "RentReceived"},
        {Unit, "BuildTotal", "BuildTotal"}, {Unit, "GrossArea", ""},
        {Unit, "SiteValue", ""},            {Loan, "TotalBorrowing", "TotalBorrowed"},
        {Loan, "TotalInterest", "TotalInterest"}, {Loan, "InterestRate", ""},
        {Scheme, "GrossValue", ""},         {Scheme, "TotalMonths", ""},
        {Scheme, "", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(ReportFieldFigure(c.Scope, c.Field), c.Figure) << c.Field;
    // Every unit and loan figure named here is one the appraisal lists.
    auto scheme = testing::OpenScheme(testing::ExampleFile("LeaseholdLetUnits.qvd"));
    const std::vector<TAppraisalFigure> figures = CollectAppraisalFigures(*scheme);
    // Figure keys take the form units.<name>.<figure> or loans.<name>.<figure>, built here from
    // the scheme's first unit and loan.
    const std::string unit = "units." + UniqueUnitNames(*scheme).front() + ".";
    const std::string loan = "loans." + UniqueLoanNames(*scheme).front() + ".";
    for (const TCase& c : cases) {
        // Skips cases with no figure and the scheme-scope cases.
        if (*c.Figure == '\0' || c.Scope == Scheme) continue;
        const std::string key = (c.Scope == Unit ? unit : loan) + c.Figure;
        EXPECT_NE(FindFigure(figures, key), nullptr) << key;
    }
}

}  // namespace
}  // namespace quentiva
