/*
 * Converts between calendar dates and TDateTime serials through std::chrono's day count from 1970,
 * offset by DaysFrom1899To1970. The whole part of a serial is the day and the fraction is the time
 * of day. Month arithmetic decodes the date, shifts year and month together, settles a day the
 * target month lacks, and re-encodes it with the original time. Entered text is split into at most
 * three pieces, each a number or a month name, ordered by the locale's short date format.
 * FormatDateTime walks its format in runs of one letter. Failures throw EQuentivaError, except in
 * TryEncodeDate and DateFromEnteredText, which return false or 0.
 */
#include "foundation/DateTimeUtils.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <vector>

#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

using namespace std::chrono;

// Serial 0 is 30 December 1899 and chrono's day 0 is 1 January 1970, so 1 January 1970 is serial
// 25569.
constexpr int DaysFrom1899To1970 = 25569;
// 1 January 0001 and 31 December 9999, the range every date must fall in.
constexpr double FirstSerial = -693593;
constexpr double LastSerial = 2958465;

int LastDayOfMonth(int year, int month) {
    // year_month_day_last resolves leap years: February 2024 gives 29, February 2023 gives 28.
    const year_month_day_last last{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} / std::chrono::last};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

bool ValidSerial(double date) {
    // Fractions up to a day beyond either end pass, since only the whole part names the day.
    return std::isfinite(date) && date > FirstSerial - 1 && date < LastSerial + 1;
}

// The whole-day part and the time of day; before 1899 the fraction still counts
// forward into the day, as the serial's sign does not apply to it.
void SplitDate(TDateTime date, long long& day, double& time) {
    // trunc rounds toward zero: -1.25 gives day -1 and time 0.25.
    const double whole = std::trunc(date);
    day = static_cast<long long>(whole);
    time = std::fabs(date - whole);
}

TDateTime JoinDate(TDateTime day, double time) {
    // Undoes SplitDate: day -1 with time 0.25 gives back -1.25.
    return day >= 0 ? day + time : day - time;
}

// Months counted from January of year 0, so floor division carries whole years
// in both directions (month 0 is December of the year before).
void ShiftMonths(int& year, int& month, long long count) {
    long long total = static_cast<long long>(year) * 12 + (month - 1) + count;
    // Example: January 2024 minus one month gives total 2024*12 + 0 - 1 = 24287, which is year
    // 2023 with remainder 11, so December.
    long long y = total / 12;
    long long m = total % 12;
    // C++ division truncates toward zero, so a negative remainder is moved into 0..11 by borrowing
    // a year.
    if (m < 0) m += 12, --y;
    // The check runs before the year is narrowed to int, so a huge count cannot wrap.
    if (y < 1 || y > 9999) throw EQuentivaError("Invalid date");
    year = static_cast<int>(y);
    month = static_cast<int>(m) + 1;
}

bool IsDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<int> SmallNumber(std::string_view text) {
    // At most nine digits, so the value stays below 2^31 and fits an int.
    if (!IsDigits(text) || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

// The first `count` UTF-8 characters of a text; fewer when the text is shorter.
std::string_view FirstCharacters(std::string_view text, int count, int& found) {
    std::size_t i = 0;
    found = 0;
    while (i < text.size() && found < count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++found;
    }
    return text.substr(0, i);
}

// The month whose short name the piece starts with (first three letters, case
// ignored), 1..12; 0 when none.
int MonthFromName(std::string_view piece, const TFormatSettings& settings) {
    // Pure digits are numbers, never month names.
    if (IsDigits(piece)) return 0;
    for (int m = 0; m < 12; ++m) {
        int nameLength = 0;
        const std::string_view name = FirstCharacters(settings.ShortMonthNames[static_cast<std::size_t>(m)], 3, nameLength);
        // A month whose short name is empty is skipped, so it cannot match every piece.
        if (nameLength == 0) continue;
        int pieceLength = 0;
        const std::string_view start = FirstCharacters(piece, nameLength, pieceLength);
        // Only as many characters as the name's prefix are compared, so "Sept" and "September"
        // both match a short name "Sep".
        if (pieceLength == nameLength && SameText(start, name)) return m + 1;
    }
    return 0;
}

int FullYear(int year) {
    // Two-digit years pivot at 50: 21 becomes 2021 and 75 becomes 1975. Years of 100 and above
    // stand as typed.
    if (year < 50) return year + 2000;
    if (year < 100) return year + 1900;
    return year;
}

std::string TwoDigits(int value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    // Rejected up front, so the unsigned casts and chrono fields below never receive out-of-range
    // values.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    // ok() catches days the month lacks, such as 30 February or 29 February 2023.
    if (!ymd.ok()) return false;
    // Example: 1 January 1970 is chrono day 0, so its serial is 25569.
    result = static_cast<TDateTime>(sys_days(ymd).time_since_epoch().count() + DaysFrom1899To1970);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) throw EQuentivaError("Invalid date");
    return result;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    if (!ValidSerial(date)) throw EQuentivaError("Invalid date");
    // Only the whole part names the day; the time of day is ignored here.
    const auto serial = static_cast<long long>(std::trunc(date));
    const year_month_day ymd{sys_days{days{serial - DaysFrom1899To1970}}};
    year = static_cast<int>(ymd.year());
    month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

TDateTime Now() {
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // to_time_t drops the sub-second part, so the milliseconds are added back from the clock
    // itself.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const double time =
        (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(millis) / 1000.0) / 86400.0;
    // Example: 18:00:00 adds 64800 / 86400 = 0.75 to the day's serial.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + time;
}

namespace {

// What a day that the target month lacks becomes when a date moves by whole months.
enum class TMissingDay { LastOfMonth, FirstOfMonth };

// The date moved by whole calendar months, keeping its time of day.
TDateTime ShiftDateByMonths(TDateTime date, long long months, TMissingDay missingDay) {
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    long long day = 0;
    double time = 0;
    SplitDate(date, day, time);
    ShiftMonths(y, m, months);
    const int last = LastDayOfMonth(y, m);
    // Example: 31 March moved one month lands in a 30-day April, so IncMonth gives 30 April and
    // AddMonthsToDate gives 1 April.
    if (d > last) d = missingDay == TMissingDay::LastOfMonth ? last : 1;
    // The time is split off the original serial and rejoined, so a move keeps the time of day.
    return JoinDate(EncodeDate(y, m, d), time);
}

}  // namespace

TDateTime IncMonth(TDateTime date, int months) { return ShiftDateByMonths(date, months, TMissingDay::LastOfMonth); }

TDateTime AddMonthsToDate(int count, TDateTime date) {
    // 31 January plus a month is 1 February: a missing day starts the target month.
    return ShiftDateByMonths(date, count, TMissingDay::FirstOfMonth);
}

TDateTime DateFromEnteredText(std::string_view text, bool serialOnly, const TFormatSettings& settings) {
    // Six digits are a date typed without separators ("010221"), not a serial in the
    // 28th century, unless only serials are wanted.
    const std::string trimmed = TrimSpaces(text);
    const bool sixDigits = trimmed.size() == 6 && IsDigits(trimmed);
    // A whole number above 4000 is read as a serial, while smaller ones go on to be parsed, so
    // "2021" is a year. With serialOnly, any whole number is a serial, and one out of range gives
    // 0.
    if (const std::optional<int> whole = TextToInt(text); whole && (*whole > 4000 || serialOnly) && (!sixDigits || serialOnly))
        return ValidSerial(*whole) ? static_cast<TDateTime>(*whole) : 0;

    std::string s(text);
    const std::size_t first = s.find_first_not_of(' ');
    // Blank text is no date.
    if (first == std::string::npos) return 0;
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    // A time typed after the date goes.
    if (const std::size_t space = s.find(' '); space != std::string::npos && space >= 6) s.resize(space);

    const std::string& dateSeparator = settings.DateSeparator;
    const bool hasDateSeparator = !dateSeparator.empty() && s.find(dateSeparator) != std::string::npos;
    // "010221": three pairs of digits. Only digits: "DEC-21" is a month and a year.
    if (s.size() == 6 && s.find(' ') == std::string::npos && !hasDateSeparator && IsDigits(s))
        s = s.substr(0, 2) + "/" + s.substr(2, 2) + "/" + s.substr(4, 2);

    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t separatorLength = 0;
        // Space, dot, slash and dash always separate, as does the locale's separator, which may be
        // longer than one character. Runs of separators leave no empty pieces.
        if (s[i] == ' ' || s[i] == '.' || s[i] == '/' || s[i] == '-')
            separatorLength = 1;
        else if (!dateSeparator.empty() && s.compare(i, dateSeparator.size(), dateSeparator) == 0)
            separatorLength = dateSeparator.size();
        if (separatorLength > 0) {
            if (!piece.empty()) pieces.push_back(piece), piece.clear();
            i += separatorLength;
        } else {
            piece += s[i++];
        }
        // Gives up early on text with many pieces instead of collecting them all.
        if (pieces.size() > 10) return 0;
    }
    if (!piece.empty()) pieces.push_back(piece);
    if (pieces.empty() || pieces.size() > 3) return 0;

    // A lone piece is accepted only as a four-digit year, so "21" alone is no date, while "2021"
    // is 1 January 2021.
    const bool fourCharacterYear = pieces.size() == 1 && pieces[0].size() == 4 && IsDigits(pieces[0]);
    std::vector<int> numbers;
    for (const std::string& p : pieces) {
        // A month name puts its number in the slot where a number would go, so "DEC-21" reads as
        // 12 and 21.
        if (const int month = MonthFromName(p, settings)) {
            numbers.push_back(month);
        } else if (const std::optional<int> n = SmallNumber(p)) {
            numbers.push_back(*n);
        } else {
            return 0;
        }
    }

    int year = 0, month = 1, day = 1;
    if (numbers.size() == 1) {
        if (!fourCharacterYear) return 0;
        year = numbers[0];
    } else if (numbers.size() == 2) {
        // Two numbers are month then year, with day 1: "12/21" is 1 December 2021.
        month = numbers[0];
        year = numbers[1];
    } else {
        // Only the format's first letter matters: a day-first format reads "01/02/21" as 1
        // February 2021, and any other reads it as 2 January 2021.
        const bool dayFirst =
            !settings.ShortDateFormat.empty() && (settings.ShortDateFormat[0] == 'd' || settings.ShortDateFormat[0] == 'D');
        day = dayFirst ? numbers[0] : numbers[1];
        month = dayFirst ? numbers[1] : numbers[0];
        year = numbers[2];
    }
    TDateTime result = 0;
    // FullYear widens two-digit years before the calendar check; an impossible date gives 0.
    if (!TryEncodeDate(FullYear(year), month, day, result)) return 0;
    return result;
}

std::string FormatDateTime(std::string_view format, TDateTime date, const TFormatSettings& settings) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    long long wholeDay = 0;
    double time = 0;
    SplitDate(date, wholeDay, time);
    // Whole seconds of the day, rounded to the nearest millisecond first so that
    // 12:00 held as 0.49999999 shows as 12:00:00.
    const auto millis = static_cast<long long>(std::llround(time * 86400000.0));
    // Capped at the day's last second, so a fraction that rounds up to a full day shows 23:59:59
    // instead of hour 24.
    const long long secondsOfDay = std::min<long long>(millis / 1000, 86399);
    const int hour = static_cast<int>(secondsOfDay / 3600);
    const int minute = static_cast<int>(secondsOfDay / 60 % 60);
    const int second = static_cast<int>(secondsOfDay % 60);

    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        const char c = AsciiLower(format[i]);
        std::size_t run = 1;
        while (i + run < format.size() && AsciiLower(format[i + run]) == c) ++run;
        switch (c) {
            case 'm':
                // A run longer than four is cut at four, and the rest starts a new token: "mmmmm"
                // gives the long name followed by the month number.
                run = std::min<std::size_t>(run, 4);
                if (run == 4)
                    out += settings.LongMonthNames[static_cast<std::size_t>(month - 1)];
                else if (run == 3)
                    out += settings.ShortMonthNames[static_cast<std::size_t>(month - 1)];
                else
                    out += run == 2 ? TwoDigits(month) : std::to_string(month);
                break;
            case 'y':
                // Three or more y's print a four-digit, zero-padded year. One or two print the
                // last two digits, so 2021 gives 21.
                if (run >= 3) {
                    run = std::min<std::size_t>(run, 4);
                    std::string y = std::to_string(year);
                    out += std::string(y.size() < 4 ? 4 - y.size() : 0, '0') + y;
                } else {
                    out += TwoDigits(year % 100);
                }
                break;
            case 'd':
            case 'h':
            case 'n':
            case 's': {
                // "n" stands for minutes, which keeps "m" free for months.
                run = std::min<std::size_t>(run, 2);
                const int value = c == 'd' ? day : c == 'h' ? hour : c == 'n' ? minute : second;
                out += run == 2 ? TwoDigits(value) : std::to_string(value);
                break;
            }
            case '/':
                // The slash is replaced by the locale's separator rather than printed as it
                // stands.
                run = 1;
                out += settings.DateSeparator;
                break;
            default:
                run = 1;
                out += format[i];
                break;
        }
        i += run;
    }
    return out;
}

std::string ElapsedSecondsText(TDateTime later, TDateTime earlier, int decimals) {
    // A day is 86400 seconds, so a difference of 0.5 gives 43200.
    return FormatFixed((later - earlier) * 86400.0, decimals, CurrentFormatSettings());
}

}  // namespace quentiva
