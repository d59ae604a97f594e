#pragma once
// Calculated schemes for the render tests: the example files, loaded and calculated
// as the command does.
#include <memory>
#include <string>

#include "scheme/QuenScheme.h"
#include "support/AppraisedScheme.h"
#include "support/SchemeTestSupport.h"

namespace quentiva::testing {

inline std::unique_ptr<TQuenScheme> CalculatedExample(const std::string& name) { return OpenScheme(ExampleFile(name)); }

}  // namespace quentiva::testing
