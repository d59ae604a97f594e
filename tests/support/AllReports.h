#pragma once
// Every report of the document `quentiva report --all` writes, in document order.
#include <vector>

#include "reports/dmQuenHTMLReporter.h"

namespace quentiva::testing {

inline const std::vector<int> AllReportIndexes = {
    TdmdHTMLReporter::riTitlePage,          TdmdHTMLReporter::riResidual, TdmdHTMLReporter::riSummary,
    TdmdHTMLReporter::riVerticalCashflow,   TdmdHTMLReporter::riHorizontalCashflow,
    TdmdHTMLReporter::riCharts,             TdmdHTMLReporter::riCharts2};

}  // namespace quentiva::testing
