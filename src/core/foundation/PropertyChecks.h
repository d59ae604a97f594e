#pragma once
// The range and ordinal checks that property setters make before they store a value,
// and the check of a position in a list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/QuentivaError.h"

namespace quentiva {

// Month numbers, month and year counts and unit counts lie within
// -WholeNumberLimit..WholeNumberLimit, so sums of a few of them never overflow.
inline constexpr int WholeNumberLimit = 100000;

// "<property> <value> is not a valid value: from <low> to <high>".
EQuentivaError RangeError(std::string_view property, std::string_view valueText, std::int64_t low,
                          std::int64_t high);

// Refuses a value outside low..high with RangeError.
void CheckRange(std::string_view property, std::int64_t value, std::int64_t low, std::int64_t high);
// CheckRange over -WholeNumberLimit..WholeNumberLimit.
void CheckWholeNumberRange(std::string_view property, std::int64_t value);

// "<thing> index <n> is out of range", for a position outside a list ("Cost group", "Loan").
EQuentivaError IndexError(std::string_view thing, std::int64_t index);
// Refuses an index outside 0..count - 1 with IndexError.
void CheckIndex(std::string_view thing, std::int64_t index, std::size_t count);

// Refuses an enumeration ordinal that has no value name: "<property> has no value with ordinal <n>".
void CheckOrdinal(std::string_view property, int ordinal, std::size_t valueCount);
template <std::size_t N>
void CheckOrdinal(std::string_view property, int ordinal, const std::array<std::string_view, N>& /*valueNames*/) {
    CheckOrdinal(property, ordinal, N);
}

}  // namespace quentiva
