#include "components/ZEBSCurve.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "foundation/FormatSettings.h"
#include "foundation/NumberFormat.h"
#include "foundation/PropertyChecks.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

// The separator TextToFloat reads numbers with.
const std::string& ReadingSeparator() {
    static const std::string point = ".";
    const std::string& separator = CurrentFormatSettings().DecimalSeparator;
    return separator.empty() ? point : separator;
}

// A text that does not read back counts as no weight.
double ReadWeight(const std::string& text) { return TextToFloat(text, CurrentFormatSettings()).value_or(0.0); }

struct TWeight {
    std::string Text;
    double Value;  // the text read back with the current settings
};

// numerator / denominator written with exactly five decimals, halves rounded away
// from zero. Worked in whole numbers so that a tie such as 1/64 = 0.015625 rounds
// on its decimal value (0.01563) whatever its binary form.
TWeight FiveDecimalWeight(std::int64_t numerator, std::int64_t denominator) {
    constexpr std::int64_t scale = 100000;
    // Both are positive here: weights are i / D with 1 <= i and D >= 1.
    const std::int64_t scaled = (2 * numerator * scale + denominator) / (2 * denominator);
    const std::string& separator = CurrentFormatSettings().DecimalSeparator;
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, scaled / scale).ptr;
    TWeight weight;
    weight.Text.reserve(static_cast<std::size_t>(end - digits) + separator.size() + 5);
    weight.Text.append(digits, end).append(separator);
    end = std::to_chars(digits, digits + sizeof digits, scaled % scale).ptr;
    weight.Text.append(static_cast<std::size_t>(5 - (end - digits)), '0').append(digits, end);
    // Read back with a full stop or a comma, "w.fffff" is the double nearest to
    // scaled / 100000, which is what the division gives too; other separators are read.
    weight.Value = separator == "." || separator == "," ? static_cast<double>(scaled) / static_cast<double>(scale)
                                                        : ReadWeight(weight.Text);
    return weight;
}

}  // namespace

void TZEBSCurve::SetPeriods(int value) {
    // The same limits as the build duration that the unit gives the curve.
    CheckRange("Periods", value, -WholeNumberLimit, MaxPeriods);
    FPeriods = value;
    RebuildWeightings();
}

void TZEBSCurve::SetSCurveEnabled(bool value) {
    FSCurveEnabled = value;
    RebuildWeightings();
}

void TZEBSCurve::SetWeightings(const std::vector<std::string>& value) {
    if (&value != &FWeightings) FWeightings = value;
    ReadValues();
}

void TZEBSCurve::ReadValues() {
    FValuesSeparator = ReadingSeparator();
    FValues.clear();
    FValues.reserve(FWeightings.size());
    for (const auto& text : FWeightings) FValues.push_back(ReadWeight(text));
}

double TZEBSCurve::GetValue(int Index) const {
    if (FWeightings.empty() || Index < 0 || static_cast<std::size_t>(Index) >= FWeightings.size()) return 0;
    const auto i = static_cast<std::size_t>(Index);
    // The texts were read when they were made; under another separator they read differently.
    if (ReadingSeparator() == FValuesSeparator) return FValues[i];
    return ReadWeight(FWeightings[i]);
}

double TZEBSCurve::CheckTotalWeightings() const {
    double total = 0;
    for (int i = 0; i < FPeriods; ++i) total += GetValue(i);
    return total;
}

void TZEBSCurve::RebuildWeightings() {
    FWeightings.clear();
    FValues.clear();
    FValuesSeparator = ReadingSeparator();
    if (FSCurveEnabled) {
        BuildSCurveWeightings();
    } else if (FPeriods > 0) {
        const TWeight share = FiveDecimalWeight(1, FPeriods);
        FWeightings.assign(static_cast<std::size_t>(FPeriods), share.Text);
        FValues.assign(static_cast<std::size_t>(FPeriods), share.Value);
    }
}

void TZEBSCurve::BuildSCurveWeightings() {
    // Negative counts give h <= 0 and odd false, so nothing is appended.
    const std::int64_t h = FPeriods / 2;
    const bool odd = FPeriods % 2 > 0;
    const std::int64_t s = h > 0 ? h * (h + 1) / 2 : 0;
    const std::int64_t d = 2 * s + (odd ? h + 1 : 0);
    if (d <= 0) return;
    FWeightings.reserve(static_cast<std::size_t>(FPeriods));
    FValues.reserve(static_cast<std::size_t>(FPeriods));
    auto append = [this](TWeight weight) {
        FValues.push_back(weight.Value);
        FWeightings.push_back(std::move(weight.Text));
    };
    for (std::int64_t i = 1; i <= h; ++i) append(FiveDecimalWeight(i, d));
    if (odd) append(FiveDecimalWeight(h + 1, d));
    // The falling half repeats the rising half's weights, i / d for i = h down to 1.
    for (std::int64_t i = h; i >= 1; --i) {
        const auto rising = static_cast<std::size_t>(i - 1);
        FWeightings.push_back(FWeightings[rising]);
        FValues.push_back(FValues[rising]);
    }
}

}  // namespace quentiva
