#include "reports/ExplainedScheme.h"

namespace quentiva {

std::unique_ptr<TQuenScheme> ExplainedScheme(const TLines& lines,
                                             std::vector<TQuenScheme::TResidualSearch>* searches) {
    auto scheme = std::make_unique<TQuenScheme>();
    // Set before reading: the load's own calculation runs a search too.
    scheme->SetResidualSearchRecorder(searches);
    scheme->LoadFromLines(lines);
    scheme->CalculateAsOpened();
    // The list belongs to the caller and may not outlive the copy's later calculations.
    scheme->SetResidualSearchRecorder(nullptr);
    return scheme;
}

std::unique_ptr<TQuenScheme> ExplainedCopy(const TQuenScheme& scheme,
                                           std::vector<TQuenScheme::TResidualSearch>* searches) {
    return ExplainedScheme(scheme.SaveToLines(), searches);
}

}  // namespace quentiva
