#pragma once
// Builds of one scheme repeated while only its site value changes, as the residual
// search runs them on its scratch copy: what a build reads from the units, costs and
// loans (their months, totals, weights, descriptions and funding order) is worked out
// on the first build and kept for the next ones. Each build gives exactly the ledger
// of the scheme's own BuildCashflow.
#include <memory>

namespace quentiva {

class TQuenScheme;
class TCashflowBuilder;

class TRepeatedCashflowBuild {
public:
    // The scheme must outlive this object, and nothing but its site value may change
    // between builds.
    explicit TRepeatedCashflowBuild(TQuenScheme& scheme);
    ~TRepeatedCashflowBuild();
    TRepeatedCashflowBuild(const TRepeatedCashflowBuild&) = delete;
    TRepeatedCashflowBuild& operator=(const TRepeatedCashflowBuild&) = delete;

    // The scheme's BuildCashflow, counted and checked the same way.
    void BuildCashflow();

private:
    TQuenScheme& FScheme;
    std::unique_ptr<TCashflowBuilder> FBuilder;
};

}  // namespace quentiva
