/*
 * Checks the date helpers against fixed cases: day serials counted from 30 December 1899 and
 * decoded back, two month-adding rules that differ when the target month lacks the day, reading
 * typed dates under day-first and month-first settings, formatting with English and German names,
 * elapsed-seconds text, and Now against the system clock. The settings builders return fresh
 * values that are passed in explicitly; only the elapsed-seconds test changes the current
 * settings.
 */
#include "foundation/DateTimeUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "foundation/QuentivaError.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

using testing::CommaFormatSettings;

struct Ymd {
    int Year, Month, Day;
};

// Throws EQuentivaError just as EncodeDate does, so it belongs only in expected values for real
// dates.
TDateTime D(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// Day-first like en_GB; month-first like en_US.
TFormatSettings DayFirst() {
    return UKFormatSettings();
}

// Only the short date format differs from DayFirst, so any difference in results comes from the
// order of the fields.
TFormatSettings MonthFirst() {
    TFormatSettings s = UKFormatSettings();
    s.ShortDateFormat = "mm/dd/yyyy";
    return s;
}

// The short date format keeps '/' as a placeholder and DateSeparator supplies the written
// character, so 'dd/mm/yyyy' formats with dots under these settings.
TFormatSettings German() {
    TFormatSettings s = CommaFormatSettings();
    s.ShortDateFormat = "dd/mm/yyyy";
    s.DateSeparator = ".";
    s.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    s.LongMonthNames = {"Januar", "Februar", "M\xC3\xA4rz",    "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return s;
}

// Worked example: 30 and 31 December 1899 are 0 and 1, so 1 January 1900 is 2. 1 January 2000 is
// 36526, and the 31 days of January plus 28 of February give 36585 for 29 February 2000.
TEST(DateTimeUtils, SerialsCountDaysFromThirtiethDecember1899) {
    struct Case {
        Ymd Date;
        double Serial;
    };
    const std::vector<Case> cases = {
        {{1899, 12, 30}, 0},      {{1899, 12, 31}, 1},       {{1900, 1, 1}, 2},       {{1899, 12, 29}, -1},
        {{1970, 1, 1}, 25569},    {{2000, 1, 1}, 36526},     {{2000, 2, 29}, 36585},  {{2021, 1, 1}, 44197},
        {{2021, 1, 31}, 44227},   {{2023, 3, 15}, 45000},    {{1, 1, 1}, -693593},    {{9999, 12, 31}, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.Date.Year, c.Date.Month, c.Date.Day), c.Serial) << c.Date.Year << "-" << c.Date.Month;
        int y = 0, m = 0, d = 0;
        // the time of day does not move the date; before 1899 it counts away from zero
        DecodeDate(c.Serial >= 0 ? c.Serial + 0.75 : c.Serial - 0.75, y, m, d);
        EXPECT_EQ(y, c.Date.Year);
        EXPECT_EQ(m, c.Date.Month);
        EXPECT_EQ(d, c.Date.Day);
    }
    // Before 1899 the fraction is still the time of the same day.
    int y = 0, m = 0, d = 0;
    // -1.5 is noon on 29 December 1899. Decoding takes the whole part toward zero, giving -1,
    // whereas flooring would give -2, the 28th.
    DecodeDate(-1.5, y, m, d);
    EXPECT_EQ(d, 29);
}

// Walks all of the roughly 3.65 million serials from 1 January of year 1 to 31 December 9999. Each
// date must follow the previous one by a single day and encode back to its own serial; ASSERT
// stops at the first break.
TEST(DateTimeUtils, EveryDayFollowsTheDayBefore) {
    int py = 0, pm = 0, pd = 0;
    DecodeDate(-693593, py, pm, pd);
    for (double serial = -693592; serial <= 2958465; serial += 1) {
        int y = 0, m = 0, d = 0;
        DecodeDate(serial, y, m, d);
        const bool nextDay = y == py && m == pm && d == pd + 1;
        const bool nextMonth = y == py && m == pm + 1 && d == 1;
        const bool nextYear = y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31;
        ASSERT_TRUE(nextDay || nextMonth || nextYear) << serial;
        ASSERT_EQ(EncodeDate(y, m, d), serial);
        py = y, pm = m, pd = d;
    }
}

// Includes 29 February 1900, which is refused because a century year is a leap year only when it
// is divisible by 400. TryEncodeDate reports a refusal by returning false, and EncodeDate by
// throwing.
TEST(DateTimeUtils, ImpossibleDatesAreRefused) {
    const std::vector<Ymd> bad = {{2021, 2, 29}, {2021, 13, 1}, {0, 1, 1},  {2021, 0, 1}, {2021, 4, 31},
                                  {10000, 1, 1}, {2021, 1, 0},  {1900, 2, 29}, {-5, 1, 1}};
    for (const Ymd& b : bad) {
        TDateTime result = 123;
        EXPECT_FALSE(TryEncodeDate(b.Year, b.Month, b.Day, result)) << b.Year << "-" << b.Month << "-" << b.Day;
        EXPECT_THROW(EncodeDate(b.Year, b.Month, b.Day), EQuentivaError);
    }
    int y = 0, m = 0, d = 0;
    EXPECT_THROW(DecodeDate(std::numeric_limits<double>::quiet_NaN(), y, m, d), EQuentivaError);
    EXPECT_THROW(DecodeDate(1e300, y, m, d), EQuentivaError);
    EXPECT_THROW(DecodeDate(2958466, y, m, d), EQuentivaError);
}

// IncMonth keeps the day when it exists and otherwise takes the target month's last day. 31
// January 2021 plus one month becomes 28 February, or 29 in leap 2020, and 15 January 2021 minus
// 13 months is 15 December 2019.
TEST(DateTimeUtils, IncMonthClipsToTheMonthEnd) {
    struct Case {
        Ymd From;
        int Months;
        Ymd To;
    };
    const std::vector<Case> cases = {
        {{2021, 1, 31}, 1, {2021, 2, 28}},   {{2020, 1, 31}, 1, {2020, 2, 29}},   {{2021, 1, 15}, -1, {2020, 12, 15}},
        {{2021, 3, 31}, -1, {2021, 2, 28}},  {{2021, 12, 31}, 2, {2022, 2, 28}},  {{2021, 6, 15}, 0, {2021, 6, 15}},
        {{2021, 1, 15}, -13, {2019, 12, 15}}, {{2021, 5, 31}, 1, {2021, 6, 30}},  {{2021, 11, 30}, 1, {2021, 12, 30}},
        {{2021, 1, 1}, 120, {2031, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IncMonth(D(c.From.Year, c.From.Month, c.From.Day), c.Months), D(c.To.Year, c.To.Month, c.To.Day))
            << c.From.Year << "-" << c.From.Month << "-" << c.From.Day << " + " << c.Months;
    EXPECT_EQ(IncMonth(D(2021, 1, 31) + 0.75, 1), D(2021, 2, 28) + 0.75);  // the time stays
    EXPECT_THROW(IncMonth(D(9999, 12, 1), 1), EQuentivaError);
    EXPECT_THROW(IncMonth(D(1, 1, 1), -1), EQuentivaError);
}

// Unlike IncMonth, a missing day moves to the first of the target month. 31 January 2021 plus one
// gives 1 February, plus three gives 1 April, and 29 February 2020 minus twelve gives 1 February
// 2019. The count comes first.
TEST(DateTimeUtils, AddMonthsToDateStartsTheMonthWhenTheDayIsMissing) {
    struct Case {
        int Count;
        Ymd From;
        Ymd To;
    };
    const std::vector<Case> cases = {
        {1, {2021, 1, 31}, {2021, 2, 1}},    {-1, {2021, 1, 15}, {2020, 12, 15}}, {1, {2020, 1, 30}, {2020, 2, 1}},
        {1, {2020, 1, 29}, {2020, 2, 29}},   {-12, {2020, 2, 29}, {2019, 2, 1}},  {24, {2021, 3, 15}, {2023, 3, 15}},
        {-3, {2021, 3, 31}, {2020, 12, 31}}, {11, {2021, 1, 31}, {2021, 12, 31}}, {2, {2021, 12, 31}, {2022, 2, 1}},
        {-2, {2021, 2, 10}, {2020, 12, 10}}, {0, {2021, 7, 4}, {2021, 7, 4}},     {3, {2021, 1, 31}, {2021, 4, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddMonthsToDate(c.Count, D(c.From.Year, c.From.Month, c.From.Day)), D(c.To.Year, c.To.Month, c.To.Day))
            << c.Count << " months from " << c.From.Year << "-" << c.From.Month << "-" << c.From.Day;
    EXPECT_THROW(AddMonthsToDate(1, D(9999, 12, 1)), EQuentivaError);
}

// A 0 in a column means the text is not read as a date. With SerialOnly set, '12', '-5' and
// '010221' are serials. Otherwise '2022' and '4000' are years, '4001' and '45000' are serials, and
// six digits are day-month-year pairs. The two-digit years 49 and 50 land in 2049 and 1950. A
// month name counts as its month number in the field position it holds, so month-first reads '1
// March 2022' as 3 January.
TEST(DateTimeUtils, DateFromEnteredText) {
    struct Case {
        const char* Text;
        bool SerialOnly;
        double DayFirstDate;
        double MonthFirstDate;
    };
    const double none = 0;
    const std::vector<Case> cases = {
        {"1/2/21", false, D(2021, 2, 1), D(2021, 1, 2)},
        {"Mar 2022", false, D(2022, 3, 1), D(2022, 3, 1)},
        {"45000", false, 45000, 45000},
        {"4001", false, 4001, 4001},               // above 4000: a serial
        {"4000", false, D(4000, 1, 1), D(4000, 1, 1)},  // four characters: a year
        {"2022", false, D(2022, 1, 1), D(2022, 1, 1)},
        {"12", true, 12, 12},
        {"-5", true, -5, -5},
        {"12", false, none, none},
        {"3000000", false, none, none},            // beyond 9999
        {"010221", false, D(2021, 2, 1), D(2021, 1, 2)},  // six digits: pairs, not a serial
        {"010221", true, 10221, 10221},
        {"311299", false, D(1999, 12, 31), none},
        {"123456", false, none, none},
        {"1.2.21", false, D(2021, 2, 1), D(2021, 1, 2)},
        {"01/02/2021 10:30", false, D(2021, 2, 1), D(2021, 1, 2)},  // the time part goes
        {"1 March 2022", false, D(2022, 3, 1), D(2022, 1, 3)},
        {"15 January 2021", false, D(2021, 1, 15), none},
        {"March 1 2022", false, D(2022, 1, 3), D(2022, 3, 1)},
        {"15-jan-49", false, D(2049, 1, 15), none},
        {"15.01.50", false, D(1950, 1, 15), none},
        {"15/1/99", false, D(1999, 1, 15), none},
        {"15/1/100", false, D(100, 1, 15), none},
        {"  7/7/2007  ", false, D(2007, 7, 7), D(2007, 7, 7)},
        {"1//2--21", false, D(2021, 2, 1), D(2021, 1, 2)},  // runs of separators count once
        {"2/2021", false, D(2021, 2, 1), D(2021, 2, 1)},
        {"Sept 2021", false, D(2021, 9, 1), D(2021, 9, 1)},
        {"DEC-21", false, D(2021, 12, 1), D(2021, 12, 1)},  // six characters, but not digits
        {"Jun.21", false, D(2021, 6, 1), D(2021, 6, 1)},
        {"29/2/2020", false, D(2020, 2, 29), none},
        {"31/2/2021", false, none, none},
        {"13/2021", false, none, none},
        {"June", false, none, none},
        {"hello", false, none, none},
        {"", false, none, none},
        {"   ", false, none, none},
        {"1/2/3/4", false, none, none},
        {"1/2/x", false, none, none},
        {"1a/2/21", false, none, none},
        {"99999999999/1/1", false, none, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateFromEnteredText(c.Text, c.SerialOnly, DayFirst()), c.DayFirstDate) << "'" << c.Text << "'";
        EXPECT_EQ(DateFromEnteredText(c.Text, c.SerialOnly, MonthFirst()), c.MonthFirstDate) << "'" << c.Text << "'";
    }
}

// Month names come from the settings, so English 'Oct' is refused under German names. A changed
// date separator such as '|' splits fields too.
TEST(DateTimeUtils, DateFromEnteredTextUsesTheLocaleNamesAndSeparator) {
    TFormatSettings s = German();
    EXPECT_EQ(DateFromEnteredText("M\xC3\xA4r 2022", false, s), D(2022, 3, 1));
    EXPECT_EQ(DateFromEnteredText("m\xC3\xA4r 2022", false, s), D(2022, 3, 1));
    EXPECT_EQ(DateFromEnteredText("1. Okt 2021", false, s), D(2021, 10, 1));
    EXPECT_EQ(DateFromEnteredText("Oct 2021", false, s), 0);
    s.DateSeparator = "|";
    EXPECT_EQ(DateFromEnteredText("3|4|2021", false, s), D(2021, 4, 3));
    // six characters holding the separator are not read as pairs
    EXPECT_EQ(DateFromEnteredText("1|2|21", false, s), D(2021, 2, 1));
}

// Format letters match in either case, '/' writes the settings' DateSeparator, and other text such
// as 'Week of' passes through. Year 5 pads to '0005', and 'y' gives two digits. pi + 0.99999999 is
// 86399.999 seconds into the day and shows as 23:59:59, so seconds are truncated rather than
// rounded into the next day.
TEST(DateTimeUtils, FormatDateTime) {
    struct Case {
        const char* Format;
        double Date;
        const char* UKText;
        const char* GermanText;
    };
    const double pi = 45000;  // 15 March 2023
    const std::vector<Case> cases = {
        {"mmm/yyyy", pi, "Mar/2023", "M\xC3\xA4r.2023"},
        {"dd/mm/yyyy", pi, "15/03/2023", "15.03.2023"},
        {"d/m/yy", pi, "15/3/23", "15.3.23"},
        {"mmmm yyyy", pi, "March 2023", "M\xC3\xA4rz 2023"},
        {"mmm-yy", pi, "Mar-23", "M\xC3\xA4r-23"},
        {"yyyy-mm-dd", pi, "2023-03-15", "2023-03-15"},
        {"MMM YYYY", pi, "Mar 2023", "M\xC3\xA4r 2023"},
        {"d/m/y", D(2001, 1, 1), "1/1/01", "1.1.01"},
        {"dd mmm yyyy", D(5, 6, 7), "07 Jun 0005", "07 Jun 0005"},
        {"hh:nn:ss", pi + 0.5, "12:00:00", "12:00:00"},
        {"h:nn", pi + 0.75 + 5.0 / 86400, "18:00", "18:00"},
        {"hh:nn:ss", pi + 0.75 + 5.0 / 86400, "18:00:05", "18:00:05"},
        {"hh:nn:ss", pi + 0.99999999, "23:59:59", "23:59:59"},
        {"Week of d mmm", pi, "Week of 15 Mar", "Week of 15 M\xC3\xA4r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDateTime(c.Format, c.Date, UKFormatSettings()), c.UKText) << c.Format;
        EXPECT_EQ(FormatDateTime(c.Format, c.Date, German()), c.GermanText) << c.Format;
    }
    EXPECT_THROW(FormatDateTime("dd", std::numeric_limits<double>::infinity(), UKFormatSettings()), EQuentivaError);
}

// The result is the first serial minus the second, in seconds: 0.25 of a day is 21600 and 1/64 of
// a day is exactly 1350. It uses the given number of decimals and the current decimal separator.
TEST(DateTimeUtils, ElapsedSecondsText) {
    const TFormatSettingsScope settings;
    EXPECT_EQ(ElapsedSecondsText(45000.25, 45000, 2), "21600.00");
    EXPECT_EQ(ElapsedSecondsText(0.5, 0, 0), "43200");
    EXPECT_EQ(ElapsedSecondsText(0, 0.5, 1), "-43200.0");
    EXPECT_EQ(ElapsedSecondsText(1.0 / 64, 0, 3), "1350.000");
    SetCurrentFormatSettings(German());
    EXPECT_EQ(ElapsedSecondsText(45000.25, 45000, 2), "21600,00");
}

// Brackets Now between two time() readings turned into local calendar time. The upper bound adds a
// second because time() drops the fraction of a second that Now may include.
TEST(DateTimeUtils, NowIsTheLocalDateAndTime) {
    const std::time_t before = std::time(nullptr);
    const TDateTime now = Now();
    const std::time_t after = std::time(nullptr);
    std::tm local{};
    localtime_r(&before, &local);
    const TDateTime earliest = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                               (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
    localtime_r(&after, &local);
    const TDateTime latest = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                             (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + 1) / 86400.0;
    EXPECT_GE(now, earliest);
    EXPECT_LE(now, latest);
}

}  // namespace
}  // namespace quentiva
