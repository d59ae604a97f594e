#pragma once
// Every report of the document `quentiva report --all` writes, in document order.
#include <vector>

#include "reports/ReportCatalogue.h"

namespace quentiva::testing {

inline const std::vector<int> AllReportIndexes = [] {
    std::vector<int> indexes;
    for (const TReportCatalogueEntry& report : ReportCatalogue()) indexes.push_back(report.Index);
    return indexes;
}();

}  // namespace quentiva::testing
