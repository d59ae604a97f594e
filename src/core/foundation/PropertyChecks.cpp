/*
 * Builds the error texts for out-of-range values and positions, and throws them from checks made
 * before a value is stored. A check returns nothing when the value passes and throws
 * EQuentivaError when it fails.
 */
#include "foundation/PropertyChecks.h"

namespace quentiva {

EQuentivaError RangeError(std::string_view property, std::string_view valueText, std::int64_t low,
                          std::int64_t high) {
    return EQuentivaError(std::string(property) + " " + std::string(valueText) + " is not a valid value: from " +
                          std::to_string(low) + " to " + std::to_string(high));
}

void CheckRange(std::string_view property, std::int64_t value, std::int64_t low, std::int64_t high) {
    // Both bounds are inclusive. With low 0 and high 12, the values 0 and 12 pass and 13 is
    // refused as "13 is not a valid value: from 0 to 12".
    if (value < low || value > high) throw RangeError(property, std::to_string(value), low, high);
}

void CheckWholeNumberRange(std::string_view property, std::int64_t value) {
    CheckRange(property, value, -WholeNumberLimit, WholeNumberLimit);
}

EQuentivaError IndexError(std::string_view thing, std::int64_t index) {
    return EQuentivaError(std::string(thing) + " index " + std::to_string(index) + " is out of range");
}

void CheckIndex(std::string_view thing, std::int64_t index, std::size_t count) {
    // The negative test comes first, so the unsigned cast only ever sees a non-negative index. A
    // count of 0 refuses every index.
    if (index < 0 || static_cast<std::uint64_t>(index) >= count) throw IndexError(thing, index);
}

void CheckOrdinal(std::string_view property, int ordinal, std::size_t valueCount) {
    // A negative ordinal is refused before the cast, for the same reason as in CheckIndex.
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= valueCount)
        throw EQuentivaError(std::string(property) + " has no value with ordinal " + std::to_string(ordinal));
}

}  // namespace quentiva
