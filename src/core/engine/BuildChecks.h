#pragma once
// The checks every cashflow build makes before it allocates anything: the length of
// the development, the calendar's range for every dated month and the loans'
// fundability, on one pass over the units.
#include <cstdint>

namespace quentiva {

class TQuenScheme;
class TQuenUnit;

// What the checks before a build read from the units, read in one pass: a large
// scheme's units do not stay in the caches from one pass to the next.
struct TUnitScan {
    // The units' GetTotalNumberOfMonths.
    std::int64_t Months = 0;
    // The first unit with the scheme's earliest build start, build end and sale start.
    const TQuenUnit* FirstBuildStart = nullptr;
    const TQuenUnit* FirstBuildEnd = nullptr;
    const TQuenUnit* FirstSalesStart = nullptr;
};

TUnitScan ScanUnits(const TQuenScheme& scheme);

// The scheme's TotalNumberOfMonths from the units' count of months.
int MonthsOf(const TUnitScan& scan);

// The checks every build makes first, on the units as `scan` read them; gives the
// scheme's number of months. Raises EQuentivaError naming what is wrong.
int CheckCanBuild(const TQuenScheme& scheme, const TUnitScan& scan);

}  // namespace quentiva
