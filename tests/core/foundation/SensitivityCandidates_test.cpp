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
    struct StepCase {
        std::string what;
        double value;
        double amount;
        TQuenSensitivityType type;
        bool percentagePoints;
        bool whole;
        double step;
    };
    const std::vector<StepCase> cases = {
        {"10% of a build rate", 100, 0.1, stype_Percentage, false, false, 10},
        {"5% of a build rate", 250, 0.05, stype_Percentage, false, false, 12.5},
        {"an amount", 100, 30, stype_Amount, false, false, 30},
        {"one point on a rate", 0.01, 1, stype_Amount, true, false, 0.01},
        {"half a point on a yield", 0.05, 0.5, stype_Amount, true, false, 0.005},
        {"a percentage ignores points", 0.05, 0.1, stype_Percentage, true, false, 0.005},
        // Whole-number fields round the step, halves to even.
        {"2.5 months to 2", 10, 0.25, stype_Percentage, false, true, 2},
        {"3.5 months to 4", 10, 0.35, stype_Percentage, false, true, 4},
        {"amount 2.5 to 2", 12, 2.5, stype_Amount, false, true, 2},
        {"amount 0.5 to 0", 12, 0.5, stype_Amount, false, true, 0},
        {"amount 1.5 to 2", 12, 1.5, stype_Amount, false, true, 2},
        {"amount 1.4 to 1", 12, 1.4, stype_Amount, false, true, 1},
        {"amount 1.6 to 2", 12, 1.6, stype_Amount, false, true, 2},
        {"amount -2.5 to -2", 12, -2.5, stype_Amount, false, true, -2},
        {"amount -3.5 to -4", 12, -3.5, stype_Amount, false, true, -4},
        {"whole amount kept", 12, 3, stype_Amount, false, true, 3},
        {"percentage of 0", 0, 0.1, stype_Percentage, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(SensitivityStep(c.value, c.amount, c.type, c.percentagePoints, c.whole), c.step);
    }
}

TEST(SensitivityCandidates, CandidateTexts) {
    struct CandidateCase {
        std::string what;
        double value;
        int n;
        double step;
        Texts texts;
    };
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
        EXPECT_EQ(SensitivityCandidateTexts(c.value, c.n, c.step, UKFormatSettings()), c.texts);
    }
}

TEST(SensitivityCandidates, StepAndCandidatesTogether) {
    // A 12-month build varied by 10%: a step of 1.2 months rounds to 1.
    const double step = SensitivityStep(12, 0.1, stype_Percentage, false, true);
    EXPECT_EQ(SensitivityCandidateTexts(12, 2, step, UKFormatSettings()), (Texts{"10", "11", "12", "13", "14"}));
    // A loan at 1% stepped by one point.
    const double loanStep = SensitivityStep(0.01, 1, stype_Amount, true, false);
    EXPECT_EQ(SensitivityCandidateTexts(0.01, 2, loanStep, UKFormatSettings()),
              (Texts{"0", "0.01", "0.02", "0.03", "0.04"}));
}

TEST(SensitivityCandidates, TextsUseTheGivenDecimalSeparator) {
    const TFormatSettings comma = CommaFormatSettings();
    EXPECT_EQ(SensitivityCandidateTexts(0.01, 2, 0.01, comma), (Texts{"0", "0,01", "0,02", "0,03", "0,04"}));
    // No thousands separators in the general format.
    EXPECT_EQ(SensitivityCandidateTexts(1250.5, 1, 1000, comma), (Texts{"250,5", "1250,5", "2250,5"}));
}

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

TEST(SensitivityCandidates, RunLengthLimitIsOneCheckWithOneWording) {
    using ::testing::StrEq;
    using ::testing::ThrowsMessage;
    const std::string limits = " is not a valid value: from 0 to 1000000";
    EXPECT_EQ(MaxSensitivityValuesEitherSide, 1000000);
    EXPECT_NO_THROW(CheckSensitivityValuesEitherSide(1000000));
    // A negative count asks for no candidates and is let through.
    EXPECT_NO_THROW(CheckSensitivityValuesEitherSide(-1));
    EXPECT_TRUE(SensitivityCandidateTexts(100, -1, 1, UKFormatSettings()).empty());
    EXPECT_THAT([] { CheckSensitivityValuesEitherSide(1000001); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity values either side 1000001" + limits)));
    EXPECT_THAT([] { (void)SensitivityCandidateTexts(100, 2147483647, 1, UKFormatSettings()); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity values either side 2147483647" + limits)));
}

}  // namespace
}  // namespace quentiva
