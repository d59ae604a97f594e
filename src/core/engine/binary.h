#pragma once
// Proposes the next input to try when looking for the input that gives a target
// outcome of an expensive calculation whose outcome falls as the input rises (near
// the answer at least). The caller runs each trial, reports it and asks again.
#include <string>
#include <vector>

namespace quentiva {

struct TZEBSearchResults {
    double Input = 0;   // the trial input
    double Result = 0;  // its outcome
};

class TZEBBinarySearch {
public:
    TZEBBinarySearch() = default;

    double TargetValue() const { return fTargetValue; }
    void SetTargetValue(double value) { fTargetValue = value; }
    // Second input proposed.
    double StartMin() const { return fStartMin; }
    void SetStartMin(double value) { fStartMin = value; }
    // First input proposed.
    double StartMax() const { return fStartMax; }
    void SetStartMax(double value) { fStartMax = value; }

    // Appends a trial; an iPercentageOut other than -1 is remembered as its
    // absolute value (the caller's last relative miss).
    void AddResults(double iInput, double iResult, double iPercentageOut = -1);

    // The next input to try; always a finite number.
    double NextInput() const;

    // True when some outcome is above the target and some below it.
    bool HaveFoundRange() const;
    // The highest and lowest outcome of all trials (-2147483647 and 2147483647
    // when there are none).
    double HighestValue() const;
    double LowestValue() const;

    // The trial list as comma-separated text of its item texts, which are empty.
    std::string GetListOfResults() const;

    const std::vector<TZEBSearchResults>& Results() const { return fResults; }

private:
    const TZEBSearchResults* NearestAbove() const;
    const TZEBSearchResults* NearestBelow() const;
    const TZEBSearchResults* HighestTrial() const;
    const TZEBSearchResults* LowestTrial() const;
    int Direction() const;
    bool UseProportionalSteps() const;
    double StepFromHighest() const;
    double StepFromLowest() const;

    std::vector<TZEBSearchResults> fResults;
    double fTargetValue = 0;
    double fStartMin = 0;
    double fStartMax = 0;
    double FLastPercentageOut = -1;
};

}  // namespace quentiva
