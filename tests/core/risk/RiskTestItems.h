#pragma once
// The risk tests name items by kind: the n-th unit, loan or group of units of a scheme.
#include "risk/RiskAnalysis.h"
#include "scheme/QuenScheme.h"

namespace quentiva::testing {

// Position (from 0) of the n-th item of kind T among the items a risk variable names; -1
// when the scheme has fewer.
template <class T>
int ItemOf(TQuenScheme& scheme, int n = 0) {
    const auto objects = RiskObjects(scheme);
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (dynamic_cast<T*>(objects[i]) != nullptr && n-- == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace quentiva::testing
