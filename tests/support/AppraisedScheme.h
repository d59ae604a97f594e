#pragma once
// Schemes calculated the way the desktop and the quentiva command calculate a file
// they have just opened: the load's own calculation, a build and a full calculation,
// then a build without the residual step (so the ledger matches a solved site value).
#include <memory>
#include <string>

#include "scheme/QuenScheme.h"
#include "support/SchemeGenerator.h"

namespace quentiva::testing {

inline void CalculateAsOpened(TQuenScheme& scheme) { scheme.CalculateAsOpened(); }

inline std::unique_ptr<TQuenScheme> OpenScheme(const std::string& fileName) {
    auto scheme = std::make_unique<TQuenScheme>();
    scheme->LoadFromFile(fileName);
    CalculateAsOpened(*scheme);
    return scheme;
}

inline std::unique_ptr<TQuenScheme> OpenGeneratedScheme(const TSchemeShape& shape) {
    auto scheme = GenerateScheme(shape);
    scheme->UpdateCalculation();
    CalculateAsOpened(*scheme);
    return scheme;
}

}  // namespace quentiva::testing
