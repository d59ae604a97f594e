#pragma once
// Spreads a total over a number of periods: a triangular profile (whose running
// total traces an S-shape) when enabled, equal shares otherwise.
#include <string>
#include <vector>

namespace quentiva {

class TZEBSCurve {
public:
    // Longest run the setter accepts.
    static constexpr int MaxPeriods = 9999;

    TZEBSCurve() = default;

    int Periods() const { return FPeriods; }
    // Stores the count and rebuilds the weights. A count outside -WholeNumberLimit ..
    // MaxPeriods is refused with EQuentivaError and the curve keeps its state; a
    // negative count gives no weights.
    void SetPeriods(int value);

    bool SCurveEnabled() const { return FSCurveEnabled; }
    // Stores the flag and rebuilds the weights.
    void SetSCurveEnabled(bool value);

    // One weight per period, in period order, as text with exactly five decimals and
    // the locale's decimal separator ("0.08333").
    const std::vector<std::string>& Weightings() const { return FWeightings; }
    // Replaces the weights with a copy; no rebuild, Periods unchanged.
    void SetWeightings(const std::vector<std::string>& value);

    // Weight of period Index (0 is the first): the text read back with the locale's
    // settings; 0 for an empty list, an index outside it or a text that is no number.
    double GetValue(int Index) const;

    // Sum of GetValue(i) for i from 0 to Periods - 1. The weights are rounded, so
    // the total need not be exactly 1.
    double CheckTotalWeightings() const;

private:
    void RebuildWeightings();
    void BuildSCurveWeightings();
    // Reads every weight text once, so GetValue need not parse on each call.
    void ReadValues();

    int FPeriods = 0;
    bool FSCurveEnabled = false;
    std::vector<std::string> FWeightings;
    // FWeightings read back with the decimal separator FValuesSeparator; GetValue
    // answers from them while the current separator is the same.
    std::vector<double> FValues;
    std::string FValuesSeparator;
};

}  // namespace quentiva
