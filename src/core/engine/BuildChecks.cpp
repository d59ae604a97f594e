/*
 * Checks run before a cashflow build. ScanUnits reads, in one pass, the longest unit's month count
 * and the first units with the earliest build start, build end and sale start. CheckCanBuild then
 * refuses a development over 3,200 months, any dated month outside January 0001 to December 9999,
 * and, when there are units, loans that TMonthlyFunding::CheckCanFund rejects; otherwise it
 * returns the month count. Each refusal is an EQuentivaError that names the unit or setting
 * responsible.
 */
#include "engine/BuildChecks.h"

#include <algorithm>
#include <limits>
#include <string>

#include "components/QuenUnit.h"
#include "engine/MonthlyFunding.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

// The longest cashflow a calculation accepts (the editors' limits allow 3,096 months).
constexpr std::int64_t MaxCashflowMonths = 3200;

// Refuses a cashflow too long to be a real scheme before anything is allocated.
void CheckLength(const TQuenScheme& scheme, const TUnitScan& scan) {
    const auto& units = scheme.UnitManager();
    // Only a scan that is too long walks the units, to find one to name. Months is the longest
    // GetTotalMonthsUntilEnd less one, so the unit holding that longest count passes the test
    // below.
    if (scan.Months <= MaxCashflowMonths) return;
    for (int i = 0; i < units.NumberOfUnits(); ++i) {
        const TQuenUnit& unit = units.GetUnit(i);
        if (unit.GetTotalMonthsUntilEnd() - 1 > MaxCashflowMonths)
            throw EQuentivaError(
                "The development is longer than 3,200 months: check the build and sale months of unit \"" +
                unit.UnitNameDev() + "\"");
    }
}

// Months counted from January of the year 0, so that the calendar's range is a range of numbers.
constexpr std::int64_t FirstCalendarMonth = 1 * 12;           // January 0001
constexpr std::int64_t LastCalendarMonth = 9999 * 12 + 11;    // December 9999

// Counts months from January of the year 0. For example, year 1, month 1 gives 1*12+0 = 12, which
// equals FirstCalendarMonth, so the range check is a comparison of two numbers.
std::int64_t CalendarMonthOf(TDateTime date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return static_cast<std::int64_t>(year) * 12 + (month - 1);
}

// Every month the calculation and the reports give a date to lies in the calendar's
// range (January 0001 to December 9999); otherwise the months are refused, naming
// what puts them there, before any date is worked out.
void CheckDates(const TQuenScheme& scheme, const TUnitScan& scan) {
    if (scheme.NumberOfUnits() == 0) return;
    const std::int64_t start = CalendarMonthOf(scheme.StartDate());
    // The start date's own month is offset 0, so month n of the development lies n-1 months after
    // it. That is why the last month and each unit's month are tested as months - 1 and e.Month -
    // 1.
    const auto within = [start](std::int64_t monthsAfterStart) {
        const std::int64_t month = start + monthsAfterStart;
        return month >= FirstCalendarMonth && month <= LastCalendarMonth;
    };
    const int months = MonthsOf(scan);
    if (!within(months - 1))
        throw EQuentivaError("The start date " +
                             FormatDateTime(CurrentFormatSettings().ShortDateFormat, scheme.StartDate()) +
                             " leaves no room for the " + std::to_string(months) +
                             " months of the development: its last month would fall after December 9999");
    // The purchase is tested at DeferInMonths months after the start. A negative deferral can
    // reach before January of the year 1, as the message's wording shows.
    const int deferral = scheme.DeferInMonths();
    if (!within(deferral))
        throw EQuentivaError("The site purchase deferral (DeferInMonths) of " + std::to_string(deferral) +
                             " months puts the purchase in month " + std::to_string(scheme.PurchaseMonth()) +
                             (deferral > 0 ? ", after December 9999" : ", before January of the year 1"));
    const struct {
        std::int64_t Month;
        const TQuenUnit* Unit;
        const char* Property;
    } earliest[] = {
        {scan.FirstBuildStart->BuildMonthStart(), scan.FirstBuildStart, "BuildMonthStart"},
        {scan.FirstBuildEnd->BuildMonthEnd(), scan.FirstBuildEnd, "BuildMonthStart and BuildDurationMonths"},
        {scan.FirstSalesStart->SalesStartMonth(), scan.FirstSalesStart, "SalesStartMonth"}};
    // Only the earliest build start, build end and sale start can fall before the calendar's first
    // month. The last month was already bounded above, so these three units cover the lower edge.
    for (const auto& e : earliest) {
        if (!within(e.Month - 1))
            throw EQuentivaError("The " + std::string(e.Property) + " of unit \"" + e.Unit->UnitNameDev() +
                                 "\" puts month " + std::to_string(e.Month) + " before January of the year 1");
    }
}

}  // namespace

TUnitScan ScanUnits(const TQuenScheme& scheme) {
    const auto& units = scheme.UnitManager();
    TUnitScan scan;
    // Starting at 1 gives Months 0 for a scheme with no units. The comparisons below are strict,
    // so on a tie the earlier unit is kept.
    std::int64_t longest = 1;
    for (int i = 0; i < units.NumberOfUnits(); ++i) {
        const TQuenUnit& unit = units.GetUnit(i);
        longest = std::max(longest, unit.GetTotalMonthsUntilEnd());
        if (i == 0) {
            scan.FirstBuildStart = scan.FirstBuildEnd = scan.FirstSalesStart = &unit;
            continue;
        }
        if (unit.BuildMonthStart() < scan.FirstBuildStart->BuildMonthStart()) scan.FirstBuildStart = &unit;
        if (unit.BuildMonthEnd() < scan.FirstBuildEnd->BuildMonthEnd()) scan.FirstBuildEnd = &unit;
        if (unit.SalesStartMonth() < scan.FirstSalesStart->SalesStartMonth()) scan.FirstSalesStart = &unit;
    }
    scan.Months = longest - 1;
    return scan;
}

int MonthsOf(const TUnitScan& scan) {
    // Clamped into int's range, so a Months of 5,000,000,000 becomes the largest int rather than
    // wrapping.
    return static_cast<int>(std::clamp<std::int64_t>(scan.Months, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

int CheckCanBuild(const TQuenScheme& scheme, const TUnitScan& scan) {
    // Length goes first, so the date and funding checks run only on a development of acceptable
    // length.
    CheckLength(scheme, scan);
    CheckDates(scheme, scan);
    if (scheme.NumberOfUnits() > 0) TMonthlyFunding::CheckCanFund(scheme.LoanManager());
    return MonthsOf(scan);
}

}  // namespace quentiva
