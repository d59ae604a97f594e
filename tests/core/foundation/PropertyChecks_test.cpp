/*
 * Tests that the range, index and ordinal checks throw EQuentivaError with exact messages naming
 * the property, the value and the allowed range. ExpectCases runs each table, and an empty message
 * means the call must not throw.
 */
#include "foundation/PropertyChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/QuentivaError.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

struct TRangeCase {
    const char* Name;
    std::function<void()> Check;
    // Empty when the value is accepted.
    std::string Message;
};

// A non-empty Message must match what() exactly through StrEq. Each row is traced by name.
void ExpectCases(const std::vector<TRangeCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Message.empty())
            EXPECT_NO_THROW(c.Check());
        else
            EXPECT_THAT(c.Check, ThrowsMessage<EQuentivaError>(StrEq(c.Message)));
    }
}

// Both limits are inclusive. The value is 64-bit, so 2^40 prints in full. CheckWholeNumberRange
// uses ±WholeNumberLimit. -2147483647 - 1 spells INT_MIN without an out-of-range literal.
// RangeError takes the value as text and prints "150000.5" as given.
TEST(PropertyChecks, RangeNamesThePropertyTheValueAndTheLimits) {
    const std::int64_t beyondInt = std::int64_t{1} << 40;
    ExpectCases({
        {"low limit", [] { CheckRange("Lag", -3, -3, 7); }, ""},
        {"high limit", [] { CheckRange("Lag", 7, -3, 7); }, ""},
        {"below", [] { CheckRange("Lag", -4, -3, 7); }, "Lag -4 is not a valid value: from -3 to 7"},
        {"above", [] { CheckRange("Lag", 8, -3, 7); }, "Lag 8 is not a valid value: from -3 to 7"},
        {"beyond 32 bits", [&] { CheckRange("SalesStartMonth", beyondInt, 0, 10); },
         "SalesStartMonth 1099511627776 is not a valid value: from 0 to 10"},
        {"whole number at the limit", [] { CheckWholeNumberRange("RentFreePeriod", -100000); }, ""},
        {"whole number beyond", [] { CheckWholeNumberRange("RentFreePeriod", 100001); },
         "RentFreePeriod 100001 is not a valid value: from -100000 to 100000"},
        {"whole number far below", [] { CheckWholeNumberRange("DeferInMonths", -2147483647 - 1); },
         "DeferInMonths -2147483648 is not a valid value: from -100000 to 100000"},
    });
    EXPECT_EQ(WholeNumberLimit, 100000);
    EXPECT_STREQ(RangeError("UnitCount", "150000.5", -1, 1).what(),
                 "UnitCount 150000.5 is not a valid value: from -1 to 1");
}

TEST(PropertyChecks, MonthLimitsOfCostsAndLoansUseTheSameWording) {
    ExpectCases({
        {"low limit", [] { CheckRange("Month", -100000, -100000, 100000); }, ""},
        {"high limit", [] { CheckRange("Month", 100000, -100000, 100000); }, ""},
        {"below", [] { CheckRange("Month", -100001, -100000, 100000); },
         "Month -100001 is not a valid value: from -100000 to 100000"},
        {"above", [] { CheckRange("PriorityIndex", 2147483647, -100000, 100000); },
         "PriorityIndex 2147483647 is not a valid value: from -100000 to 100000"},
    });
}

// Valid indexes run from 0 to count - 1, so an empty list refuses even 0.
TEST(PropertyChecks, IndexMustBeAPositionInTheList) {
    ExpectCases({
        {"first", [] { CheckIndex("Loan", 0, 2); }, ""},
        {"last", [] { CheckIndex("Loan", 1, 2); }, ""},
        {"one past the last", [] { CheckIndex("Loan", 2, 2); }, "Loan index 2 is out of range"},
        {"negative", [] { CheckIndex("Cost group", -1, 5); }, "Cost group index -1 is out of range"},
        {"empty list", [] { CheckIndex("Sensitivity value", 0, 0); }, "Sensitivity value index 0 is out of range"},
        {"far below", [] { CheckIndex("Unit", -2147483647 - 1, 3); }, "Unit index -2147483648 is out of range"},
    });
    EXPECT_STREQ(IndexError("Band", 7).what(), "Band index 7 is out of range");
}

// The check takes either a names list or a count. LoanTypeNames accepts 0 to 3 and refuses 4.
TEST(PropertyChecks, OrdinalMustHaveAValueName) {
    ExpectCases({
        {"first", [] { CheckOrdinal("LoanType", 0, LoanTypeNames); }, ""},
        {"last", [] { CheckOrdinal("LoanType", 3, LoanTypeNames); }, ""},
        {"one past the last", [] { CheckOrdinal("LoanType", 4, LoanTypeNames); },
         "LoanType has no value with ordinal 4"},
        {"negative", [] { CheckOrdinal("InterestPaid", -1, InterestPaidNames); },
         "InterestPaid has no value with ordinal -1"},
        {"count given", [] { CheckOrdinal("Basis", 10, 10); }, "Basis has no value with ordinal 10"},
    });
}

}  // namespace
}  // namespace quentiva
