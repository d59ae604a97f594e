#pragma once
// Calendar dates as TDateTime (days since 30 December 1899) and the date text helpers.
#include <string>
#include <string_view>

#include "foundation/FormatSettings.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

// Whole-day serial of a calendar date; throws EQuentivaError for an impossible date.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
// The current local date and time.
TDateTime Now();

// Adds whole calendar months; a day that does not exist in the target month is
// clipped to its last day (the scheme's calendar dates).
TDateTime IncMonth(TDateTime date, int months);

// Adds whole months keeping the day; a day that does not exist in the target month
// gives the first day of that month (the reports' month labels).
TDateTime AddMonthsToDate(int count, TDateTime date);

// What a user types into a date field, as a date; 0 when it is no date.
TDateTime DateFromEnteredText(std::string_view text, bool serialOnly,
                              const TFormatSettings& settings = CurrentFormatSettings());

// Date display formats: "mmm" short month name, "mmmm" long month name, "mm"/"m"
// month number, "yy"/"yyyy" year, "dd"/"d" day, "/" the locale's date separator,
// other characters as they stand.
std::string FormatDateTime(std::string_view format, TDateTime date,
                           const TFormatSettings& settings = CurrentFormatSettings());

// The difference of two date-times in seconds, fixed-point with the given decimals.
std::string ElapsedSecondsText(TDateTime later, TDateTime earlier, int decimals);

}  // namespace quentiva
