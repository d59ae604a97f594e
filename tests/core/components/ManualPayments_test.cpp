// Shares of a manually allocated cost: millionths that add up to the whole cost.
#include "components/ManualPayments.h"

#include <gtest/gtest.h>

#include <numeric>

#include "components/QuenCost.h"

namespace quentiva {
namespace {

std::int64_t Sum(const std::vector<std::int64_t>& shares) {
    return std::accumulate(shares.begin(), shares.end(), std::int64_t{0});
}

// Each case gives a count and the expected first and last shares. Every share but the last is the
// whole divided by the count, rounded to nearest, and the last takes what is left. For 3:
// 1,000,000 / 3 = 333,333, leaving 333,334 for the last. For 360: 2,777.8 rounds up to 2,778, so
// the last gets 1,000,000 - 359 * 2,778 = 2,698, less than the others.
TEST(ManualPayments, EqualSharesAddUpToExactlyTheWhole) {
    struct {
        int Count;
        std::int64_t First;
        std::int64_t Last;
    } const cases[] = {
        {.Count = 1, .First = 1'000'000, .Last = 1'000'000},
        {.Count = 3, .First = 333'333, .Last = 333'334},
        {.Count = 7, .First = 142'857, .Last = 142'858},
        {.Count = 360, .First = 2'778, .Last = 1'000'000 - 359 * 2'778},
    };
    for (const auto& c : cases) {
        const auto shares = EqualPaymentShares(c.Count);
        ASSERT_EQ(shares.size(), static_cast<std::size_t>(c.Count));
        EXPECT_EQ(Sum(shares), PaymentWhole) << c.Count;
        EXPECT_EQ(shares.front(), c.First) << c.Count;
        EXPECT_EQ(shares.back(), c.Last) << c.Count;
        // Rounding up the earlier shares must never push the last one to zero or below, as it
        // nearly does for 360.
        EXPECT_GT(shares.back(), 0) << c.Count;
    }
    // A count of zero gives no shares rather than a division by zero.
    EXPECT_TRUE(EqualPaymentShares(0).empty());
}

TEST(ManualPayments, SCurvedSharesFollowTheCurveAndAddUp) {
    // The curve's weights (five decimals: 16.667%, 33.333%, 33.333%, 16.667%).
    EXPECT_EQ(SCurvedPaymentShares(4), (std::vector<std::int64_t>{166'670, 333'330, 333'330, 166'670}));
    // Counts the curve does not split evenly must still add up to exactly the whole, so the
    // rounding residue lands in some share.
    for (int n : {1, 2, 5, 13, 360}) EXPECT_EQ(Sum(SCurvedPaymentShares(n)), PaymentWhole) << n;
}

// The text form has six decimals and keeps the sign. PaymentShareOf turns a fraction back into
// millionths.
TEST(ManualPayments, SharesAreWrittenWithSixDecimalsAndReadBackExactly) {
    EXPECT_EQ(PaymentShareText(333'333), "0.333333");
    EXPECT_EQ(PaymentShareText(1'000'000), "1.000000");
    EXPECT_EQ(PaymentShareText(-250'000), "-0.250000");
    EXPECT_EQ(PaymentShareOf(0.333333), 333'333);
    // Three equal payments booked through a cost's allocation: 100% of the cost.
    TQuenCost cost;
    std::string text;
    int month = 4;
    // Builds "4=0.333333\r\n6=0.333333\r\n8=0.333334\r\n": month, then share text, with months two
    // apart.
    for (std::int64_t share : EqualPaymentShares(3)) {
        text += std::to_string(month) + "=" + PaymentShareText(share) + "\r\n";
        month += 2;
    }
    cost.LoadMonthPercentagesFromString(text);
    ASSERT_EQ(cost.NumberOfMonthPercentages(), 3);
    std::int64_t total = 0;
    // Turning each stored percentage back into millionths and adding them gives exactly the whole,
    // so the six-decimal text loses nothing.
    for (int i = 0; i < 3; ++i) total += PaymentShareOf(cost.GetMonthPercentage(i).Percentage);
    EXPECT_EQ(total, PaymentWhole);
    // The third entry keeps its month: 4 + 2 + 2.
    EXPECT_EQ(cost.GetMonthPercentage(2).Month, 8);
}

}  // namespace
}  // namespace quentiva
