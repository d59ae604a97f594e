/*
 * Tests that FormatEditText rewrites typed text the way an edit control shows it on leaving the
 * field, and that EditTextForValue does the same for a stored number. Each table row is checked
 * for the shown text, the Refused flag and the date serial. Where a number is expected, the shown
 * text is passed back through EditTextValue with the same settings, so every row also proves that
 * what is displayed reads back as the intended value. SCOPED_TRACE tags each expectation with the
 * row's name, so a failure points at its case.
 */
#include "foundation/FormattedEditText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DateTimeUtils.h"

namespace quentiva {
namespace {

// Expected texts join these constants to digits with +. The shorthand rows show that k and m
// expand under Pound, Euro and "$", but not under "CHF" or an empty currency string.
const std::string Pound = "\xC2\xA3";
const std::string Euro = "\xE2\x82\xAC";

// Every typed and stored-value row runs through this. Decimal point, grouping mark and date
// settings stay the UK ones, and only the symbol changes from case to case.
TFormatSettings WithCurrency(const std::string& currency) {
    TFormatSettings s = UKFormatSettings();
    s.CurrencyString = currency;
    s.CurrencyFormat = 0;  // "£1", what the currency commands set
    s.NegCurrFormat = 0;   // "(£1)"
    return s;
}

// An edit's format: data type, decimals, date format, suffix, blank if zero.
TEditTextFormat Edit(TDataType type, int decimals = 0, TDateFormat dateFormat = dfLong, std::string suffix = {},
                     bool blankIfZero = false, bool optionalDecimals = false) {
    // The braced list fills TEditTextFormat in field order, so the parameter order here must match
    // the struct's. The suffix is taken by value and moved in.
    return {type, decimals, dateFormat, std::move(suffix), blankIfZero, optionalDecimals};
}
// Money defaults to whole units and Percent to three decimals, which is why 5.5 shows as "5.500%".
TEditTextFormat Money(int decimals = 0) { return Edit(dtCurrency, decimals); }
TEditTextFormat Percent(int decimals = 3) { return Edit(dtPercentage, decimals); }

// Typed text, reformatted as the control does on leaving the field. The expected
// texts are the locale's currency format (symbol first, brackets for negatives),
// grouping by three and halves rounded away from zero, worked out by hand.
struct TypedCase {
    const char* Name;
    TEditTextFormat Format;
    std::string Currency;
    std::string Typed;
    std::string Shown;
    double ReadBack;  // the number in the text shown
    // When set, the typed text is returned unchanged as Shown, as the "abc", "-" and 400-nines
    // rows expect, and it reads back as 0.
    bool Refused = false;
};

// Each row pins one rule of the conversion from typed text to shown text.
TEST(FormattedEditText, TypedTextIsShownForItsDataTypeAndReadsBack) {
    // Worked examples: "1234.56" under Money() has no decimals, so .56 rounds up and gives
    // "1,235". "2.5mK" uses the capital K, so 2.5 × 1000 = 2,500 rather than 2,500,000. Without a
    // symbol, "1.5m" loses the m and rounds away from zero to "2". With suffix "m", "2.5m" becomes
    // 2.5, which rounds to 3, and the suffix is added back to give "3m". With optional decimals,
    // 1000.004 at two places is 1000.00, the zeros are dropped and "1,000" is shown.
    const std::vector<TypedCase> cases = {
        {.Name = "rounded to the edit's decimals", .Format = Money(), .Currency = Pound, .Typed = "1234.56",
         .Shown = Pound + "1,235", .ReadBack = 1235},
        {.Name = "millions shorthand", .Format = Money(), .Currency = Pound, .Typed = "1.5m",
         .Shown = Pound + "1,500,000", .ReadBack = 1'500'000},
        {.Name = "thousands shorthand, dollars", .Format = Money(), .Currency = "$", .Typed = "300k",
         .Shown = "$300,000", .ReadBack = 300'000},
        {.Name = "capital K wins over m", .Format = Money(), .Currency = Euro, .Typed = "2.5mK",
         .Shown = Euro + "2,500", .ReadBack = 2500},
        {.Name = "no shorthand without a currency symbol", .Format = Money(), .Currency = "", .Typed = "1.5m",
         .Shown = "2", .ReadBack = 2},
        {.Name = "no shorthand with another symbol", .Format = Money(2), .Currency = "CHF", .Typed = "1.5m",
         .Shown = "CHF1.50", .ReadBack = 1.5},
        {.Name = "shorthand in a plain number", .Format = Edit(dtNumber, 1),
         .Currency = Pound, .Typed = "2k", .Shown = "2,000.0", .ReadBack = 2000},
        {.Name = "no shorthand with a suffix", .Format = Edit(dtNumberSuffix, 0, dfLong, "m"),
         .Currency = Pound, .Typed = "2.5m", .Shown = "3m", .ReadBack = 3},
        {.Name = "negative money in brackets", .Format = Money(2), .Currency = Pound, .Typed = "-1234.5",
         .Shown = "(" + Pound + "1,234.50)", .ReadBack = -1234.5},
        {.Name = "brackets read as negative", .Format = Money(), .Currency = Pound, .Typed = "(" + Pound + "20)",
         .Shown = "(" + Pound + "20)", .ReadBack = -20},
        {.Name = "shown text formats to itself", .Format = Money(), .Currency = Pound, .Typed = Pound + "1,235",
         .Shown = Pound + "1,235", .ReadBack = 1235},
        {.Name = "percentage in percent", .Format = Percent(), .Currency = Pound, .Typed = "5.5",
         .Shown = "5.500%", .ReadBack = 5.5},
        {.Name = "suffix of months", .Format = Edit(dtNumberSuffix, 0, dfLong, " months"),
         .Currency = Pound, .Typed = "24", .Shown = "24 months", .ReadBack = 24},
        {.Name = "optional decimals kept", .Format = Edit(dtNumberSuffix, 2, dfLong, "m", false, true),
         .Currency = Pound, .Typed = "2.5", .Shown = "2.5m", .ReadBack = 2.5},
        {.Name = "optional decimals dropped", .Format = Edit(dtNumber, 2, dfLong, "", false, true),
         .Currency = Pound, .Typed = "1000.004", .Shown = "1,000", .ReadBack = 1000},
        {.Name = "suffix text reads back", .Format = Edit(dtNumberSuffix, 0, dfLong, " months"),
         .Currency = Pound, .Typed = "24 months", .Shown = "24 months", .ReadBack = 24},
        {.Name = "blank if zero", .Format = Edit(dtCurrency, 0, dfLong, "", true), .Currency = Pound,
         .Typed = Pound + "0", .Shown = "", .ReadBack = 0},
        {.Name = "zero shown when not blank", .Format = Money(), .Currency = Pound, .Typed = "0",
         .Shown = Pound + "0", .ReadBack = 0},
        {.Name = "empty stays empty", .Format = Money(), .Currency = Pound, .Typed = "", .Shown = "", .ReadBack = 0},
        {.Name = "text edits keep their text", .Format = Edit(dtText), .Currency = Pound, .Typed = "abc",
         .Shown = "abc", .ReadBack = 0},
        {.Name = "letters only are no number", .Format = Money(), .Currency = Pound, .Typed = "abc",
         .Shown = "abc", .ReadBack = 0, .Refused = true},
        {.Name = "a sign alone is no number", .Format = Percent(), .Currency = Pound, .Typed = "-",
         .Shown = "-", .ReadBack = 0, .Refused = true},
        {.Name = "letters refused before blank-if-zero",
         .Format = Edit(dtNumber, 0, dfLong, "", true), .Currency = Pound, .Typed = "none", .Shown = "none",
         .ReadBack = 0, .Refused = true},
        {.Name = "digits beyond any finite number", .Format = Money(), .Currency = Pound,
         .Typed = std::string(400, '9'), .Shown = std::string(400, '9'), .ReadBack = 0, .Refused = true},
    };
    // The settings are rebuilt for each row because each row names its own currency.
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFormatSettings settings = WithCurrency(c.Currency);
        const TFormattedEditText result = FormatEditText(c.Typed, c.Format, settings);
        EXPECT_EQ(result.Text, c.Shown);
        EXPECT_EQ(result.Refused, c.Refused);
        // Only date formats fill Date, so every number and text row must leave it at 0.
        EXPECT_EQ(result.Date, 0);
        // Brackets read back as negative, and the symbol, grouping and suffix are passed over, so
        // "(Pound20)" gives -20 and "24 months" gives 24.
        EXPECT_DOUBLE_EQ(EditTextValue(result.Text, settings), c.ReadBack);
    }
}

// Dates typed or stored, under en_GB settings ("/" separator, day first).
struct DateCase {
    const char* Name;
    TEditTextFormat Format;
    std::string Typed;
    std::string Shown;
    // The day serial the text was read as: PerpetualDate for "Perp", and 0 when refused or when
    // the format keeps the text as typed.
    TDateTime Date;
    bool Refused = false;
};

// A few rows need explaining. "44270.75" is taken as a day serial: its time fraction stays in Date
// but is not shown. "20/12/3016" equals PerpetualDate, so it shows as "Perp". Any text starting
// with two letters of "perp" in any case counts, but "P" alone is refused. Whitespace only gives
// empty text that is not refused. dtDateFullWithMonthNames keeps the text as typed, without a date
// and without refusing it.
TEST(FormattedEditText, DatesPerpetualDatesAndRefusals) {
    const TDateTime march15 = EncodeDate(2021, 3, 15);
    const std::vector<DateCase> cases = {
        {.Name = "monthly long", .Format = Edit(dtDateMonthly, 0, dfLong), .Typed = "15/03/2021",
         .Shown = "Mar/2021", .Date = march15},
        {.Name = "monthly short", .Format = Edit(dtDateMonthly, 0, dfShort),
         .Typed = "15/03/2021", .Shown = "3/2021", .Date = march15},
        {.Name = "monthly text reads back as the month's first day",
         .Format = Edit(dtDateMonthly, 0, dfLong), .Typed = "Mar/2021", .Shown = "Mar/2021",
         .Date = EncodeDate(2021, 3, 1)},
        {.Name = "full long", .Format = Edit(dtDateFull, 0, dfLong), .Typed = "15/3/21",
         .Shown = "15-Mar-2021", .Date = march15},
        {.Name = "full short", .Format = Edit(dtDateFull, 0, dfShort), .Typed = "15-Mar-2021",
         .Shown = "15/03/2021", .Date = march15},
        {.Name = "full from a day serial with a time", .Format = Edit(dtDateFull), .Typed = "44270.75",
         .Shown = "15-Mar-2021", .Date = 44270.75},
        {.Name = "yearly", .Format = Edit(dtDateYearly), .Typed = "15/03/2021", .Shown = "2021",
         .Date = march15},
        {.Name = "perp in lower case", .Format = Edit(dtDateFull), .Typed = "perp", .Shown = "Perp",
         .Date = PerpetualDate},
        {.Name = "two letters are enough", .Format = Edit(dtDateMonthly), .Typed = "PEnding",
         .Shown = "Perp", .Date = PerpetualDate},
        {.Name = "one P is not", .Format = Edit(dtDateMonthly), .Typed = "P", .Shown = "P", .Date = 0,
         .Refused = true},
        {.Name = "the perpetual date typed as a date", .Format = Edit(dtDateFull),
         .Typed = "20/12/3016", .Shown = "Perp", .Date = PerpetualDate},
        {.Name = "no date", .Format = Edit(dtDateFull), .Typed = "abc", .Shown = "abc", .Date = 0,
         .Refused = true},
        {.Name = "impossible day", .Format = Edit(dtDateMonthly), .Typed = "31/02/2021",
         .Shown = "31/02/2021", .Date = 0, .Refused = true},
        {.Name = "serial beyond the calendar", .Format = Edit(dtDateFull), .Typed = "9999999.5",
         .Shown = "9999999.5", .Date = 0, .Refused = true},
        {.Name = "with month names left as typed", .Format = Edit(dtDateFullWithMonthNames),
         .Typed = "first of May", .Shown = "first of May", .Date = 0},
        {.Name = "empty date", .Format = Edit(dtDateFull), .Typed = "  ", .Shown = "", .Date = 0},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Date rows do not depend on the currency, so the plain UK settings are used.
        const TFormattedEditText result = FormatEditText(c.Typed, c.Format, UKFormatSettings());
        EXPECT_EQ(result.Text, c.Shown);
        EXPECT_EQ(result.Date, c.Date);
        EXPECT_EQ(result.Refused, c.Refused);
    }
}

// Index 2 of ShortMonthNames is the third month, March, because the array is zero-based. The shown
// month name and separator come from these settings, and parsing accepts that same name and
// separator back.
TEST(FormattedEditText, MonthlyDatesFollowTheLocalesSeparatorAndMonthNames) {
    TFormatSettings german = UKFormatSettings();
    german.DateSeparator = ".";
    german.ShortDateFormat = "dd/mm/yyyy";
    german.ShortMonthNames[2] = "M\xC3\xA4r";
    const TFormattedEditText shown =
        FormatEditText("15.03.2021", Edit(dtDateMonthly, 0, dfLong), german);
    EXPECT_EQ(shown.Text, "M\xC3\xA4r.2021");
    // What is shown reads back as the same month.
    EXPECT_EQ(FormatEditText(shown.Text, Edit(dtDateMonthly), german).Date, EncodeDate(2021, 3, 1));
}

// Values given to the control (SetValue): shown without going through the general
// number text, whose scientific form would read back as other digits.
struct ValueCase {
    const char* Name;
    TEditTextFormat Format;
    double Value;
    std::string Shown;
    double ReadBack;
};

TEST(FormattedEditText, StoredValuesAreShownForTheirDataType) {
    const std::vector<ValueCase> cases = {
        {.Name = "money rounded for show", .Format = Money(), .Value = 1234.56, .Shown = Pound + "1,235",
         .ReadBack = 1235},
        {.Name = "a site value to the penny", .Format = Money(2), .Value = 1234567.89,
         .Shown = Pound + "1,234,567.89", .ReadBack = 1234567.89},
        {.Name = "beyond fifteen digits", .Format = Money(), .Value = 1e20,
         .Shown = Pound + "100,000,000,000,000,000,000", .ReadBack = 1e20},
        {.Name = "percentage of a fraction times 100", .Format = Percent(), .Value = 0.055 * 100,
         .Shown = "5.500%", .ReadBack = 5.5},
        {.Name = "months", .Format = Edit(dtNumberSuffix, 0, dfLong, " months"), .Value = 36,
         .Shown = "36 months", .ReadBack = 36},
        {.Name = "blank if zero", .Format = Edit(dtNumber, 0, dfLong, "", true), .Value = 0, .Shown = "",
         .ReadBack = 0},
        {.Name = "a perpetual date", .Format = Edit(dtDateMonthly), .Value = PerpetualDate,
         .Shown = "Perp", .ReadBack = 0},
        {.Name = "a start date with a time of day", .Format = Edit(dtDateMonthly),
         .Value = EncodeDate(2021, 3, 15) + 0.4, .Shown = "Mar/2021", .ReadBack = 2021},
    };
    const TFormatSettings settings = WithCurrency(Pound);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFormattedEditText result = EditTextForValue(c.Value, c.Format, settings);
        EXPECT_FALSE(result.Refused);
        EXPECT_EQ(result.Text, c.Shown);
        // EXPECT_DOUBLE_EQ allows a few units of rounding, so 0.055 * 100 can be compared with
        // 5.5.
        EXPECT_DOUBLE_EQ(EditTextValue(result.Text, settings), c.ReadBack);
    }
    // A value that is not a number is refused for money, and a serial far below the calendar is
    // refused as a date.
    EXPECT_TRUE(EditTextForValue(std::numeric_limits<double>::quiet_NaN(), Money(), settings).Refused);
    EXPECT_TRUE(EditTextForValue(-1e9, Edit(dtDateFull), settings).Refused);
}

}  // namespace
}  // namespace quentiva
