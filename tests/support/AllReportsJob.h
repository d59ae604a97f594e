#pragma once
// What `quentiva report` sets up to write every report of a calculated scheme as a
// document: the dated reporter, the chart pictures and the request. Built with Qt only.
#include "foundation/DateTimeUtils.h"
#include "render/ChartImageSource.h"
#include "render/ReportDocument.h"
#include "reports/dmQuenHTMLReporter.h"
#include "scheme/QuenScheme.h"
#include "support/AllReports.h"

namespace quentiva::testing {

struct TAllReportsJob {
    TAllReportsJob(TQuenScheme& scheme, TDateTime reportDate) : Reporter(DatedOptions(reportDate)), Charts(scheme) {
        Reporter.SetScheme(&scheme);
        Request.Reports = AllReportIndexes;
    }
    TdmdHTMLReporter Reporter;
    TChartImageSource Charts;
    TDocumentRequest Request;

private:
    static TReportOptions DatedOptions(TDateTime reportDate) {
        TReportOptions options;
        options.ReportDate = reportDate;
        return options;
    }
};

}  // namespace quentiva::testing
