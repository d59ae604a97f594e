#pragma once
// The number and date conventions of the user's locale. Everything that formats or
// reads numbers and dates takes its separators, currency text and month names from here.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quentiva {

struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
    std::string CurrencyString = "\xC2\xA3";  // the pound sign, UTF-8
    // Placement of the currency string for positive amounts:
    // 0 "£1", 1 "1£", 2 "£ 1", 3 "1 £".
    int CurrencyFormat = 0;
    // Placement for negative amounts, in the classic 0..15 numbering:
    // 0 "(£1)", 1 "-£1", 2 "£-1", 3 "£1-", 4 "(1£)", 5 "-1£", 6 "1-£", 7 "1£-",
    // 8 "-1 £", 9 "-£ 1", 10 "1 £-", 11 "£ 1-", 12 "£ -1", 13 "1- £", 14 "(£ 1)", 15 "(1 £)".
    int NegCurrFormat = 1;
    int CurrencyDecimals = 2;
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string DateSeparator = "/";
    std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames = {"January", "February", "March",     "April",
                                                  "May",     "June",     "July",      "August",
                                                  "September", "October", "November", "December"};
};

// en_GB figures: the fallback when the locale gives none.
TFormatSettings UKFormatSettings();

// Settings read from the user's locale (localeconv, nl_langinfo); en_GB figures
// where the locale gives none (the C/POSIX locale counts as giving none).
TFormatSettings FormatSettingsFromLocale();

// What a locale says about numbers, money and dates, in the locale's own codeset.
// Kept apart from the reading so that the conversion can be checked for any locale,
// installed on this machine or not.
struct TLocaleFacts {
    // A category set to the C/POSIX locale gives no figures of its own.
    bool NumericIsPosix = true;
    bool MonetaryIsPosix = true;
    bool TimeIsPosix = true;
    std::string Codeset = "UTF-8";
    // LC_NUMERIC
    std::string DecimalPoint;
    std::string ThousandsSep;
    // LC_MONETARY; a negative number stands for "not given" (CHAR_MAX in lconv).
    std::string MonThousandsSep;
    std::string CurrencySymbol;
    int FracDigits = -1;
    int PCsPrecedes = -1;
    int PSepBySpace = -1;
    int NCsPrecedes = -1;
    int NSepBySpace = -1;
    int NSignPosn = -1;
    // LC_TIME: D_FMT and the month names ABMON_1.. and MON_1..
    std::string DateFormat;
    std::array<std::string, 12> AbbreviatedMonths;
    std::array<std::string, 12> Months;
};

// The facts of the user's locale (the environment's LANG / LC_* settings), read
// without changing the process's own locale.
TLocaleFacts ReadUserLocaleFacts();
// Turns a locale's facts into settings, en_GB figures filling every gap.
TFormatSettings FormatSettingsFromLocaleFacts(const TLocaleFacts& facts);

// Converts locale text in the given codeset to UTF-8; nothing when it cannot.
bool LocaleTextToUtf8(const std::string& text, const std::string& codeset, std::string& result);

// The process-wide current settings. Reading is safe from several threads as long
// as nobody sets them meanwhile (only start-up and the currency commands set them).
// The first read fills them from the user's locale.
const TFormatSettings& CurrentFormatSettings();
void SetCurrentFormatSettings(const TFormatSettings& settings);
// Replaces only the currency string of the current settings.
void SetCurrentCurrencyString(const std::string& currency);

// The longest currency symbol taken from a file or a setting, in characters.
inline constexpr std::size_t MaxCurrencySymbolCharacters = 8;
// Whether text can serve as the currency symbol: valid UTF-8 of at most
// MaxCurrencySymbolCharacters characters, none of them a control character (C0, DEL,
// C1). The empty text (no symbol) can.
bool IsUsableCurrencySymbol(std::string_view symbol);

}  // namespace quentiva
