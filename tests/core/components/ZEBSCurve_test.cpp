/*
 * Tests for TZEBSCurve, which turns a period count and an S-curve flag into a list of weights
 * stored as five-decimal texts in the current decimal separator. GetValue reads one text back as a
 * number under the settings in force at the call, and CheckTotalWeightings adds up the first
 * Periods of them. The fixture restores the format settings around each test, so tests that switch
 * to a comma or another separator do not leak into the next one.
 */
#include "components/ZEBSCurve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::CommaFormatSettings;
using testing::TFormatSettingsScope;

using Texts = std::vector<std::string>;

// Every test starts and ends with full-stop settings, whatever the machine's locale.
class SCurveTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after
};

// The flag is set before the count. Later tests show that each setter rebuilds the list, so the
// final weights are the same whichever order is used.
TZEBSCurve MakeCurve(int periods, bool enabled) {
    TZEBSCurve curve;
    curve.SetSCurveEnabled(enabled);
    curve.SetPeriods(periods);
    return curve;
}

// The expected texts are compared as a whole vector, so the count, the order and each digit must
// all match.
struct WeightCase {
    int periods;
    bool enabled;
    Texts weights;
};

// With the flag on, weight i is a ramp step over D, the sum of the ramp. For 6 periods the ramp is
// 1,2,3,3,2,1, so D = 12 and 1/12 = 0.083333 is written "0.08333". For 5 periods it is 1,2,3,2,1,
// so D = 9.
TEST_F(SCurveTest, WeightsAreFiveDecimalTextsOfTheProfile) {
    const std::vector<WeightCase> cases = {
        // Triangular: i / D rising, a single peak for odd counts, then falling.
        {6, true, {"0.08333", "0.16667", "0.25000", "0.25000", "0.16667", "0.08333"}},           // D = 12
        {5, true, {"0.11111", "0.22222", "0.33333", "0.22222", "0.11111"}},                      // D = 9
        {3, true, {"0.25000", "0.50000", "0.25000"}},                                            // D = 4
        {2, true, {"0.50000", "0.50000"}},                                                       // D = 2
        {1, true, {"1.00000"}},                                                                  // D = 1
        // D = 64: 1/64 = 0.015625 and 5/64 = 0.078125 are exact binary ties and round up.
        {15, true, {"0.01563", "0.03125", "0.04688", "0.06250", "0.07813", "0.09375", "0.10938", "0.12500",
                    "0.10938", "0.09375", "0.07813", "0.06250", "0.04688", "0.03125", "0.01563"}},
        // Equal shares of 1 / P.
        {3, false, Texts(3, "0.33333")},
        {6, false, Texts(6, "0.16667")},
        {7, false, Texts(7, "0.14286")},
        {8, false, Texts(8, "0.12500")},
        {64, false, Texts(64, "0.01563")},  // 0.015625, a tie
        {1, false, {"1.00000"}},
        // No periods, or a negative count: no weights in either mode.
        {0, true, {}},
        {0, false, {}},
        {-1, true, {}},
        {-4, true, {}},
        {-3, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("periods " + std::to_string(c.periods) + (c.enabled ? " enabled" : " disabled"));
        const TZEBSCurve curve = MakeCurve(c.periods, c.enabled);
        EXPECT_EQ(curve.Weightings(), c.weights);
        // The count reads back as given even when it is zero or negative and produces no weights.
        EXPECT_EQ(curve.Periods(), c.periods);
    }
}

// Each weight is rounded to five places before it is summed, so the total drifts from 1. For
// example, 3 equal shares give 3 x 0.33333 = 0.99999.
TEST_F(SCurveTest, RoundedWeightsNeedNotSumToOne) {
    struct TotalCase {
        int periods;
        bool enabled;
        double total;
    };
    const std::vector<TotalCase> cases = {
        {6, true, 1.00000},   // 2 x (0.08333 + 0.16667 + 0.25)
        {5, true, 0.99999},   // 2 x (0.11111 + 0.22222) + 0.33333
        {12, true, 1.00002},  // weights 0.02381 to 0.14286
        {3, false, 0.99999},  // 3 x 0.33333
        {6, false, 1.00002},  // 6 x 0.16667
        {7, false, 1.00002},  // 7 x 0.14286
        {15, true, 1.00004},  // 2 x 0.43752 + 0.125
        {64, false, 1.00032}, // 64 x 0.01563
        {0, true, 0},
        {-5, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("periods " + std::to_string(c.periods) + (c.enabled ? " enabled" : " disabled"));
        // The 1e-9 tolerance is tight because the sum is of five-decimal values, so only
        // floating-point noise is allowed, not rounding slack.
        EXPECT_NEAR(MakeCurve(c.periods, c.enabled).CheckTotalWeightings(), c.total, 1e-9);
    }
}

// For an even count the peak is shared by the two middle entries, indices 5 and 6 here, each 6/42.
TEST_F(SCurveTest, TwelvePeriodProfileEndsAndPeak) {
    // D = 2 x (1 + ... + 6) = 42: 1/42 = 0.0238095..., 6/42 = 0.142857...
    const TZEBSCurve curve = MakeCurve(12, true);
    ASSERT_EQ(curve.Weightings().size(), 12u);
    EXPECT_EQ(curve.Weightings().front(), "0.02381");
    EXPECT_EQ(curve.Weightings()[5], "0.14286");
    EXPECT_EQ(curve.Weightings()[6], "0.14286");
    EXPECT_EQ(curve.Weightings().back(), "0.02381");
}

// A default curve has no periods, no flag and no weights. GetValue gives 0 for any index outside
// the list.
TEST_F(SCurveTest, GetValueOutsideTheListOrUnreadableIsZero) {
    const TZEBSCurve empty;
    EXPECT_EQ(empty.Periods(), 0);
    EXPECT_FALSE(empty.SCurveEnabled());
    EXPECT_TRUE(empty.Weightings().empty());
    EXPECT_EQ(empty.GetValue(0), 0.0);
    EXPECT_EQ(empty.CheckTotalWeightings(), 0.0);

    TZEBSCurve curve = MakeCurve(5, true);
    struct ValueCase {
        int index;
        double value;
    };
    for (const auto& c : std::vector<ValueCase>{{0, 0.11111}, {2, 0.33333}, {4, 0.11111}, {5, 0}, {-1, 0}, {1000, 0}}) {
        SCOPED_TRACE("index " + std::to_string(c.index));
        EXPECT_NEAR(curve.GetValue(c.index), c.value, 1e-12);
    }

    // SetWeightings takes texts as they are without checking them. Entries that do not read as
    // numbers, including the empty one, give 0 from GetValue.
    curve.SetWeightings({"0.5", "not a number", "", "0.25"});
    EXPECT_NEAR(curve.GetValue(0), 0.5, 1e-12);
    EXPECT_EQ(curve.GetValue(1), 0.0);
    EXPECT_EQ(curve.GetValue(2), 0.0);
    EXPECT_NEAR(curve.GetValue(3), 0.25, 1e-12);
}

TEST_F(SCurveTest, EnablingWithNoPeriodsThenSettingPeriodsBuildsTheProfile) {
    TZEBSCurve curve;
    curve.SetSCurveEnabled(true);
    EXPECT_TRUE(curve.Weightings().empty());
    curve.SetPeriods(3);
    EXPECT_EQ(curve.Weightings(), (Texts{"0.25000", "0.50000", "0.25000"}));
    // Switching the flag off and on rebuilds each time.
    curve.SetSCurveEnabled(false);
    EXPECT_EQ(curve.Weightings(), Texts(3, "0.33333"));
    curve.SetSCurveEnabled(true);
    EXPECT_EQ(curve.Weightings(), (Texts{"0.25000", "0.50000", "0.25000"}));
    // A shorter run replaces the longer one completely.
    curve.SetPeriods(1);
    EXPECT_EQ(curve.Weightings(), Texts{"1.00000"});
    // A negative count empties the list just as zero does, and the total becomes 0.
    curve.SetPeriods(-2);
    EXPECT_TRUE(curve.Weightings().empty());
    EXPECT_EQ(curve.CheckTotalWeightings(), 0.0);
}

// Assigned weights leave Periods unchanged. Only the first Periods entries are summed, so 0.1 +
// 0.2 + 0.3 = 0.6 and the fourth entry is ignored.
TEST_F(SCurveTest, AssignedWeightsKeepPeriodsAndOnlyTheFirstPeriodsCount) {
    TZEBSCurve curve = MakeCurve(3, false);
    curve.SetWeightings({"0.1", "0.2", "0.3", "0.4"});
    EXPECT_EQ(curve.Periods(), 3);
    EXPECT_EQ(curve.Weightings(), (Texts{"0.1", "0.2", "0.3", "0.4"}));
    EXPECT_NEAR(curve.CheckTotalWeightings(), 0.6, 1e-12);

    // Fewer weights than periods: the missing ones count as 0.
    curve.SetWeightings({"0.7"});
    EXPECT_NEAR(curve.CheckTotalWeightings(), 0.7, 1e-12);

    // Assigning the curve's own list is harmless.
    curve.SetWeightings(curve.Weightings());
    EXPECT_EQ(curve.Weightings(), Texts{"0.7"});
}

// The accepted range is -100000 to 9999. A refused count throws EQuentivaError with that range in
// its message and leaves the count and the weights as they were.
TEST_F(SCurveTest, PeriodCountsBeyondTheLimitsAreRefusedAndTheCurveKeepsItsState) {
    TZEBSCurve curve = MakeCurve(6, true);
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // an int.
    for (int bad : {10000, 10001, 2147483647, -100001, -2147483647 - 1}) {
        SCOPED_TRACE(bad);
        try {
            curve.SetPeriods(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const EQuentivaError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Periods " + std::to_string(bad) + " is not a valid value: from -100000 to 9999");
        }
        EXPECT_EQ(curve.Periods(), 6);
        EXPECT_EQ(curve.Weightings().size(), 6u);
        EXPECT_EQ(curve.Weightings()[2], "0.25000");
    }
    // The lower limit is accepted and gives no weights.
    curve.SetPeriods(-100000);
    EXPECT_EQ(curve.Periods(), -100000);
    EXPECT_TRUE(curve.Weightings().empty());
    // The upper limit itself is accepted: 1 / 9999 = 0.00010001 is written 0.00010.
    curve.SetSCurveEnabled(false);
    curve.SetPeriods(TZEBSCurve::MaxPeriods);
    EXPECT_EQ(curve.Weightings().size(), 9999u);
    EXPECT_EQ(curve.Weightings().back(), "0.00010");
    // 9999 shares of 0.00010 add up to 0.9999, not 1.
    EXPECT_NEAR(curve.CheckTotalWeightings(), 0.9999, 1e-9);
}

// Weights built while comma settings are current carry a comma, and GetValue reads them back under
// the same settings.
TEST_F(SCurveTest, WeightsFollowTheLocaleDecimalSeparator) {
    const TFormatSettings comma = CommaFormatSettings();
    SetCurrentFormatSettings(comma);
    const TZEBSCurve curve = MakeCurve(6, true);
    EXPECT_EQ(curve.Weightings(), (Texts{"0,08333", "0,16667", "0,25000", "0,25000", "0,16667", "0,08333"}));
    EXPECT_NEAR(curve.GetValue(1), 0.16667, 1e-12);
    EXPECT_NEAR(curve.CheckTotalWeightings(), 1.0, 1e-9);
}

// The curve is built under each separator and then read under each separator. GetValue must equal
// the text parsed with the settings current at the read, with unreadable text counted as 0 as in
// the value_or.
TEST_F(SCurveTest, ValuesAreTheTextsReadWithTheSeparatorInUseWhenAsked) {
    const TFormatSettings comma = CommaFormatSettings();
    TFormatSettings dot = UKFormatSettings();
    dot.DecimalSeparator = "\xC2\xB7";  // a middle dot
    const TFormatSettings uk = UKFormatSettings();
    const TFormatSettings* const separators[] = {&uk, &comma, &dot};
    // Every count up to 120 periods and a few long runs, both profiles.
    std::vector<int> counts;
    for (int n = 1; n <= 120; ++n) counts.push_back(n);
    // Long runs include the upper limit, so the largest list is checked in both profiles.
    for (int n : {999, 1000, 4097, TZEBSCurve::MaxPeriods}) counts.push_back(n);
    for (const int periods : counts) {
        for (const bool sCurve : {true, false}) {
            SCOPED_TRACE(std::to_string(periods) + (sCurve ? " S-curve" : " equal"));
            for (const TFormatSettings* made : separators) {
                SetCurrentFormatSettings(*made);
                TZEBSCurve curve = MakeCurve(periods, sCurve);
                // Read under any separator, each weight is exactly its text read then.
                for (const TFormatSettings* read : separators) {
                    SetCurrentFormatSettings(*read);
                    int differences = 0;
                    // At most three mismatches are reported per pairing, which keeps a broad
                    // failure from flooding the output.
                    for (int i = 0; i < periods && differences < 3; ++i) {
                        const std::string& text = curve.Weightings()[static_cast<std::size_t>(i)];
                        if (curve.GetValue(i) == TextToFloat(text, *read).value_or(0.0)) continue;
                        ++differences;
                        ADD_FAILURE() << "weight " << i << " \"" << text << "\" read as " << curve.GetValue(i);
                    }
                }
            }
        }
    }
    // The same weights read with their own separator; a comma text read with "." is not 0.08333.
    SetCurrentFormatSettings(comma);
    const TZEBSCurve curve = MakeCurve(6, true);
    // Read under the comma settings it was built with, the first text gives back exactly 0.08333.
    EXPECT_EQ(curve.GetValue(0), 0.08333);
    EXPECT_EQ(curve.GetValue(2), 0.25);
    SetCurrentFormatSettings(UKFormatSettings());
    // After switching to full-stop settings, the same stored text "0,08333" no longer reads as
    // 0.08333. The texts keep the separator they were built with.
    EXPECT_NE(curve.GetValue(0), 0.08333);
}

}  // namespace
}  // namespace quentiva
