#pragma once
// The batch form of 'quentiva appraise': several files or folders, one row each.
#include <ostream>

#include "Commands.h"

namespace quentiva::cli {

// True when the arguments ask for a batch: more than one file, a folder, --csv or --jobs.
bool IsBatchAppraisal(const TArguments& args);
// One row of headline figures per file, calculated in parallel, in the order given;
// exit code 1 when any file failed.
int RunBatchAppraise(const TArguments& args, std::ostream& out);

}  // namespace quentiva::cli
