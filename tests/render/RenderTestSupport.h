#pragma once
// Calculated schemes for the render tests: the example files, loaded and calculated
// as the command does.
#include <memory>
#include <string>

#include "scheme/QuenScheme.h"
#include "support/SchemeTestSupport.h"

namespace quentiva::testing {

inline std::unique_ptr<TQuenScheme> CalculatedExample(const std::string& name) {
    auto scheme = std::make_unique<TQuenScheme>();
    scheme->LoadFromFile(ExampleFile(name));
    scheme->BuildCashflow();
    scheme->UpdateCalculation();
    scheme->BuildCashflow();
    return scheme;
}

}  // namespace quentiva::testing
