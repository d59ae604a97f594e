#pragma once
// The copy of a scheme that explanations read: read afresh and calculated as after
// opening, so that explaining never recalculates the scheme the user is editing, with
// the site-value searches its solver ran on the way, so that a solved site value shows
// the trials that found it.
#include <memory>
#include <vector>

#include "scheme/QuenScheme.h"

namespace quentiva {

// The scheme of a file's lines, read as a copy in memory is read (the lines' currency
// is not applied) and calculated as after opening. Every search the solver runs, the
// load's own included, is appended to `searches` when given.
std::unique_ptr<TQuenScheme> ExplainedScheme(const TLines& lines,
                                             std::vector<TQuenScheme::TResidualSearch>* searches = nullptr);

// The same for a scheme in memory, through its text form.
std::unique_ptr<TQuenScheme> ExplainedCopy(const TQuenScheme& scheme,
                                           std::vector<TQuenScheme::TResidualSearch>* searches = nullptr);

}  // namespace quentiva
