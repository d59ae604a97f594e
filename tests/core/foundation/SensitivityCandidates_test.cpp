/*
 * Checks the two steps of a sensitivity run. SensitivityStep turns a field's value and the user's
 * amount into a single step, and SensitivityCandidateTexts lays out 2N+1 texts around the value
 * with that step, formatted with the settings it is given. One test feeds a computed step into a
 * run, just as a caller would. The last tests cover what the run refuses: NaN, infinity, overflow
 * and over-long counts, and the limit check that the run shares with
 * CheckSensitivityValuesEitherSide.
 */
#include "foundation/SensitivityCandidates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/QuentivaError.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::CommaFormatSettings;

using Texts = std::vector<std::string>;

TEST(SensitivityCandidates, StepByTypeAndField) {
    // The steps worked by hand: a percentage of the value, an amount as given (in
    // points, hundredths, on a rate), rounded halves to even on whole-number fields.
    struct StepCase {
        std::string what;
        double value = 0;
        double amount = 0;
        // Defaults to stype_Amount, so a case names the type only when it needs a percentage.
        TQuenSensitivityType type = stype_Amount;
        bool percentagePoints = false;
        bool whole = false;
        double step = 0;
    };
    // Halves go to the even neighbour. That sends 2.5 down to 2, 3.5 up to 4, 0.5 down to 0 and
    // -2.5 up to -2, which rounding halves away from zero would not. A percentage of a zero value
    // gives a step of 0, not an error.
    const std::vector<StepCase> cases = {
        {.what = "10% of a build rate", .value = 100, .amount = 0.1, .type = stype_Percentage, .step = 10},
        {.what = "5% of a build rate", .value = 250, .amount = 0.05, .type = stype_Percentage, .step = 12.5},
        {.what = "an amount", .value = 100, .amount = 30, .step = 30},
        {.what = "one point on a rate", .value = 0.01, .amount = 1, .percentagePoints = true, .step = 0.01},
        {.what = "half a point on a yield", .value = 0.05, .amount = 0.5, .percentagePoints = true, .step = 0.005},
        {.what = "a percentage ignores points", .value = 0.05, .amount = 0.1, .type = stype_Percentage,
         .percentagePoints = true, .step = 0.005},
        // Whole-number fields round the step, halves to even.
        {.what = "2.5 months to 2", .value = 10, .amount = 0.25, .type = stype_Percentage, .whole = true, .step = 2},
        {.what = "3.5 months to 4", .value = 10, .amount = 0.35, .type = stype_Percentage, .whole = true, .step = 4},
        {.what = "amount 2.5 to 2", .value = 12, .amount = 2.5, .whole = true, .step = 2},
        {.what = "amount 0.5 to 0", .value = 12, .amount = 0.5, .whole = true, .step = 0},
        {.what = "amount 1.5 to 2", .value = 12, .amount = 1.5, .whole = true, .step = 2},
        {.what = "amount 1.4 to 1", .value = 12, .amount = 1.4, .whole = true, .step = 1},
        {.what = "amount 1.6 to 2", .value = 12, .amount = 1.6, .whole = true, .step = 2},
        {.what = "amount -2.5 to -2", .value = 12, .amount = -2.5, .whole = true, .step = -2},
        {.what = "amount -3.5 to -4", .value = 12, .amount = -3.5, .whole = true, .step = -4},
        {.what = "whole amount kept", .value = 12, .amount = 3, .whole = true, .step = 3},
        {.what = "percentage of 0", .value = 0, .amount = 0.1, .type = stype_Percentage, .step = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so a product such as 0.05 × 0.1
        // need not hit 0.005 exactly for the case to pass.
        EXPECT_DOUBLE_EQ(SensitivityStep(c.value, c.amount, c.type, c.percentagePoints, c.whole), c.step);
    }
}

// A run is value + k × step for k from -N to N, printed in general format: 100 with N = 2 and step
// 10 gives 80 to 120. When a rising run would start below 0, it starts at 0 instead and keeps its
// length. So 0.01 with N = 2 and step 0.01 gives 0 to 0.04 rather than -0.01 to 0.03.
TEST(SensitivityCandidates, CandidateTexts) {
    struct CandidateCase {
        std::string what;
        double value;
        int n;
        double step;
        Texts texts;
    };
    // A falling step counts down from value - N × step, so 100 with step -10 gives 110, 100, 90.
    // For 5, the third value, -5, is shown as 0. A negative N returns an empty list rather than
    // failing.
    const std::vector<CandidateCase> cases = {
        {"N = 0 is the current value alone", 100, 0, 10, {"100"}},
        {"N = 0 with a fraction", 0.0575, 0, 0.01, {"0.0575"}},
        {"centred run", 100, 2, 10, {"80", "90", "100", "110", "120"}},
        {"5% steps of a build rate", 100, 2, 5, {"90", "95", "100", "105", "110"}},
        // Clipped at zero, the run carries on upward from 0.
        {"a loan at 1% stepped by a point", 0.01, 2, 0.01, {"0", "0.01", "0.02", "0.03", "0.04"}},
        {"build rate 100 by 30", 100, 4, 30, {"0", "30", "60", "90", "120", "150", "180", "210", "240"}},
        {"starts at exactly 0", 20, 2, 10, {"0", "10", "20", "30", "40"}},
        {"yield by half points", 0.05, 2, 0.005, {"0.04", "0.045", "0.05", "0.055", "0.06"}},
        {"zero step repeats the value", 7.5, 1, 0, {"7.5", "7.5", "7.5"}},
        {"a falling step", 100, 1, -10, {"110", "100", "90"}},
        {"a falling step reaching below 0", 5, 1, -10, {"15", "5", "0"}},
        {"zero value", 0, 1, 0, {"0", "0", "0"}},
        {"negative N gives nothing", 100, -1, 10, {}},
        {"large numbers", 2500000, 1, 125000, {"2375000", "2500000", "2625000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The UK settings are passed in, so these texts do not depend on the process's current
        // format settings.
        EXPECT_EQ(SensitivityCandidateTexts(c.value, c.n, c.step, UKFormatSettings()), c.texts);
    }
}

TEST(SensitivityCandidates, StepAndCandidatesTogether) {
    // A 12-month build varied by 10%: a step of 1.2 months rounds to 1.
    const double step = SensitivityStep(12, 0.1, stype_Percentage, false, true);
    // With step 1 and N = 2 the run is 12 ± 2, and nothing falls below zero, so there is no shift.
    EXPECT_EQ(SensitivityCandidateTexts(12, 2, step, UKFormatSettings()), (Texts{"10", "11", "12", "13", "14"}));
    // A loan at 1% stepped by one point.
    const double loanStep = SensitivityStep(0.01, 1, stype_Amount, true, false);
    // loanStep is 1 / 100 = 0.01, the same as the value, so 0.01 - 2 × 0.01 falls below zero and
    // the run shifts to start at 0.
    EXPECT_EQ(SensitivityCandidateTexts(0.01, 2, loanStep, UKFormatSettings()),
              (Texts{"0", "0.01", "0.02", "0.03", "0.04"}));
}

TEST(SensitivityCandidates, TextsUseTheGivenDecimalSeparator) {
    const TFormatSettings comma = CommaFormatSettings();
    // Only the decimal separator comes from the given settings; the shift at zero works just as it
    // does with UK settings.
    EXPECT_EQ(SensitivityCandidateTexts(0.01, 2, 0.01, comma), (Texts{"0", "0,01", "0,02", "0,03", "0,04"}));
    // No thousands separators in the general format.
    EXPECT_EQ(SensitivityCandidateTexts(1250.5, 1, 1000, comma), (Texts{"250,5", "1250,5", "2250,5"}));
}

// Each call throws EQuentivaError instead of returning texts; an infinite or NaN step is refused
// even when the value itself is finite.
TEST(SensitivityCandidates, ImpossibleRunsAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(SensitivityCandidateTexts(std::nan(""), 2, 1, UKFormatSettings()), EQuentivaError);
    EXPECT_THROW(SensitivityCandidateTexts(inf, 2, 1, UKFormatSettings()), EQuentivaError);
    EXPECT_THROW(SensitivityCandidateTexts(100, 2, inf, UKFormatSettings()), EQuentivaError);
    EXPECT_THROW(SensitivityCandidateTexts(100, 2, std::nan(""), UKFormatSettings()), EQuentivaError);
    // Steps that overflow while running.
    EXPECT_THROW(SensitivityCandidateTexts(1e308, 1, 1e308, UKFormatSettings()), EQuentivaError);
    // A count that would exhaust memory.
    EXPECT_THROW(SensitivityCandidateTexts(100, std::numeric_limits<int>::max(), 1, UKFormatSettings()),
                 EQuentivaError);
}

// The limit is one million values either side. The direct check and the run report an over-long
// count with the same text, so every caller sees one wording.
TEST(SensitivityCandidates, RunLengthLimitIsOneCheckWithOneWording) {
    using ::testing::StrEq;
    using ::testing::ThrowsMessage;
    const std::string limits = " is not a valid value: from 0 to 1000000";
    EXPECT_EQ(MaxSensitivityValuesEitherSide, 1000000);
    EXPECT_NO_THROW(CheckSensitivityValuesEitherSide(1000000));
    // A negative count asks for no candidates and is let through.
    EXPECT_NO_THROW(CheckSensitivityValuesEitherSide(-1));
    // A negative count passes the check and the run returns an empty list rather than an error.
    EXPECT_TRUE(SensitivityCandidateTexts(100, -1, 1, UKFormatSettings()).empty());
    EXPECT_THAT([] { CheckSensitivityValuesEitherSide(1000001); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity values either side 1000001" + limits)));
    // Because the message names the count, this shows that the INT_MAX count from the earlier test
    // is refused by the limit check itself.
    EXPECT_THAT([] { (void)SensitivityCandidateTexts(100, 2147483647, 1, UKFormatSettings()); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity values either side 2147483647" + limits)));
}

}  // namespace
}  // namespace quentiva
