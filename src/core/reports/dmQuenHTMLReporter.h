#pragma once
// The printable reports of one scheme as HTML: a page head with the report fonts and
// the bodies of the Summary, Residual, vertical and horizontal cashflow, Charts and
// Charts 2 reports, filled from the report datasets; and the documents that join
// several of them, the title page included. One reporter builds the datasets once
// for every report it produces.
#include <string>
#include <vector>

#include "reports/ReportOptions.h"
#include "reports/dmQuenReporter.h"

namespace quentiva {

class TFileReplacement;
class TQuenScheme;
class TQuenCostGroup;
class TQuenUnit;
class TQuenUnitSale;

class TdmdHTMLReporter {
public:
    // Report indexes; ReportCatalogue.h lists the reports with their names and templates.
    static constexpr int riTitlePage = 5;
    static constexpr int riSummary = 10;
    static constexpr int riVerticalCashflow = 20;
    static constexpr int riHorizontalCashflow = 25;
    static constexpr int riCharts = 30;
    static constexpr int riCharts2 = 35;
    static constexpr int riResidual = 40;

    // Rows a table of each kind shows at most.
    static constexpr int CashflowMaxRows = 250;
    static constexpr int TableMaxRows = 200;

    explicit TdmdHTMLReporter(TReportOptions options = {});
    TdmdHTMLReporter(const TdmdHTMLReporter&) = delete;
    TdmdHTMLReporter& operator=(const TdmdHTMLReporter&) = delete;

    const TReportOptions& Options() const { return fOptions; }
    void SetOptions(const TReportOptions& options) { fOptions = options; }

    TQuenScheme* Scheme() const { return fScheme; }
    // Keeps the scheme (not owned) and builds the report datasets from it; every report
    // produced afterwards reads that build.
    void SetScheme(TQuenScheme* value);
    // The report datasets.
    TdmdQuenReporter& DataSets() { return fDM; }

    // The page head: the HTML, HEAD and style sheet with the report fonts, and the
    // opening BODY.
    std::string GetHeader() const;
    // The body of a report (10, 20, 25, 30, 35 or 40); the empty text for any other index.
    std::string GetReportBody(int ReportIndex);
    // The head followed by the body; the empty text for an unknown index.
    std::string GetReport(int ReportIndex);
    // A temporary reporter's GetReport for the scheme.
    static std::string GetReport(int ReportIndex, TQuenScheme& AScheme, const TReportOptions& options);

    // Several reports as one document, in the order given: the head once, then each
    // report (5 is the title page), every one after the first preceded by the "<page>"
    // marker and a page break; closed with the closing BODY and HTML.
    std::string GetDocument(const std::vector<int>& ReportIndexes, const TTitlePageTexts& titlePage);

    // The monthly cashflow (a row per month) or the horizontal cashflow (a column per
    // month) of the current build as a new spreadsheet file, replacing fileName only
    // once it is complete.
    void ExportVerticalCashflowToExcel(const std::string& fileName);
    void ExportHorizontalCashflowToExcel(const std::string& fileName);
    // The same into a replacement that the caller commits with its other outputs.
    void ExportVerticalCashflowToExcel(TFileReplacement& out);
    void ExportHorizontalCashflowToExcel(TFileReplacement& out);
    // The same for a scheme, with a temporary reporter.
    static void ExportVerticalCashflowToExcel(TQuenScheme& AScheme, const std::string& fileName);
    static void ExportHorizontalCashflowToExcel(TQuenScheme& AScheme, const std::string& fileName);

    // Whether the index names one of the catalogue's reports.
    static bool IsReportIndex(int ReportIndex);

private:
    // Tag handlers of the producers.
    void SchemeTag(const std::string& tag, std::string& r);
    void UnitDetailTag(const std::string& tag, std::string& r);
    void SalesDetailTag(const std::string& tag, std::string& r);

    std::string Produce(const std::string& templateText, TQuenDataTable* dataSet);
    std::string UnitList();
    std::string LoanList();
    std::string ResidualDetails();
    std::string ResidualUnits();
    std::string Costs();
    std::string CostGroupTable();
    std::string CashflowTable();
    std::string HorizontalCashflowTables();
    std::string BuildCostsTable();
    std::string LoansTable();
    std::string RentTable();
    std::string ChartImage(int chart);
    void ExportToExcel(const TQuenDataTable& table, const std::string& fileName);
    void ExportToExcel(const TQuenDataTable& table, TFileReplacement& out);
    const TQuenScheme& CheckedScheme() const;

    TReportOptions fOptions;
    TdmdQuenReporter fDM;
    TQuenScheme* fScheme = nullptr;
    const TQuenCostGroup* fCostGroup = nullptr;
    const TQuenUnit* fUnit = nullptr;
    const TQuenUnitSale* fUnitSale = nullptr;
};

}  // namespace quentiva
