/*
 * Checks how number, currency and date settings are derived from locale facts. Most tests build
 * TLocaleFacts by hand and pass them to FormatSettingsFromLocaleFacts, so they need no installed
 * locale. The UK settings are the fallback for each category marked POSIX and for each missing or
 * unreadable field, and locale text is converted from its codeset to UTF-8. POSIX date formats
 * become short date formats, and the lconv currency fields choose where the symbol and sign go.
 * The last tests read the real environment through the C library under temporary environment
 * variables, and one builds a German locale with localedef when its sources exist.
 */
#include "foundation/FormatSettings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DesktopHandOver.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "support/FormatSettingsScope.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#if defined(__SANITIZE_ADDRESS__)
// Set when building with AddressSanitizer, detected through the GCC macro or Clang's feature
// check, so that the leak checker's interface can be used below.
#define QUENTIVA_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENTIVA_LSAN 1
#endif
#endif
#ifdef QUENTIVA_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace quentiva {
namespace {

using testing::CommaFormatSettings;
using testing::TFormatSettingsScope;
using testing::TScopedEnv;
using testing::TTempFolder;

void ExpectSameSettings(const TFormatSettings& a, const TFormatSettings& b) {
    EXPECT_EQ(a.DecimalSeparator, b.DecimalSeparator);
    EXPECT_EQ(a.ThousandSeparator, b.ThousandSeparator);
    EXPECT_EQ(a.CurrencyString, b.CurrencyString);
    EXPECT_EQ(a.CurrencyFormat, b.CurrencyFormat);
    EXPECT_EQ(a.NegCurrFormat, b.NegCurrFormat);
    EXPECT_EQ(a.CurrencyDecimals, b.CurrencyDecimals);
    EXPECT_EQ(a.ShortDateFormat, b.ShortDateFormat);
    EXPECT_EQ(a.DateSeparator, b.DateSeparator);
    EXPECT_EQ(a.ShortMonthNames, b.ShortMonthNames);
    EXPECT_EQ(a.LongMonthNames, b.LongMonthNames);
}

// What glibc's de_DE locale says, in ISO-8859-15 (the euro sign is byte A4).
TLocaleFacts GermanFacts() {
    TLocaleFacts f;
    // Each category is marked as set, so all of them are taken from these facts.
    f.NumericIsPosix = f.MonetaryIsPosix = f.TimeIsPosix = false;
    f.Codeset = "ISO-8859-15";
    f.DecimalPoint = ",";
    f.ThousandsSep = ".";
    f.MonThousandsSep = ".";
    f.CurrencySymbol = "\xA4";
    f.FracDigits = 2;
    // The currency symbol follows the amount with a space for both signs; the conversion test
    // below shows the result.
    f.PCsPrecedes = 0;
    f.PSepBySpace = 1;
    f.NCsPrecedes = 0;
    f.NSepBySpace = 1;
    f.NSignPosn = 1;
    f.DateFormat = "%d.%m.%Y";
    f.AbbreviatedMonths = {"Jan", "Feb", "M\xE4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    f.Months = {"Januar", "Februar", "M\xE4rz",    "April",   "Mai",      "Juni",
                "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return f;
}

TEST(FormatSettings, UKFiguresAreTheFallback) {
    const TFormatSettings uk = UKFormatSettings();
    EXPECT_EQ(uk.DecimalSeparator, ".");
    EXPECT_EQ(uk.ThousandSeparator, ",");
    EXPECT_EQ(uk.CurrencyString, "\xC2\xA3");
    EXPECT_EQ(uk.CurrencyFormat, 0);
    EXPECT_EQ(uk.NegCurrFormat, 1);
    EXPECT_EQ(uk.CurrencyDecimals, 2);
    EXPECT_EQ(uk.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(uk.DateSeparator, "/");
    EXPECT_EQ(uk.ShortMonthNames[2], "Mar");
    EXPECT_EQ(uk.LongMonthNames[8], "September");
    // The C/POSIX locale gives no figures of its own.
    ExpectSameSettings(FormatSettingsFromLocaleFacts(TLocaleFacts{}), uk);
}

// The Latin-9 symbol and month names come out as UTF-8, and the POSIX '%d.%m.%Y' becomes
// 'dd/mm/yyyy' with '.' as DateSeparator.
TEST(FormatSettings, GermanLocaleConvertedToUtf8) {
    const TFormatSettings s = FormatSettingsFromLocaleFacts(GermanFacts());
    EXPECT_EQ(s.DecimalSeparator, ",");
    EXPECT_EQ(s.ThousandSeparator, ".");
    EXPECT_EQ(s.CurrencyString, "\xE2\x82\xAC");
    EXPECT_EQ(s.CurrencyFormat, 3);
    EXPECT_EQ(s.NegCurrFormat, 8);
    EXPECT_EQ(s.CurrencyDecimals, 2);
    EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(s.DateSeparator, ".");
    EXPECT_EQ(s.ShortMonthNames[2], "M\xC3\xA4r");
    EXPECT_EQ(s.LongMonthNames[2], "M\xC3\xA4rz");
    EXPECT_EQ(s.LongMonthNames[11], "Dezember");
    EXPECT_EQ(FormatCurrency(-1234.5, s), "-1.234,50 \xE2\x82\xAC");
}

// Marking only the numeric category as POSIX returns the separators to the UK ones while money and
// dates stay German. The reverse holds for the other two flags.
TEST(FormatSettings, EachCategoryFallsBackOnItsOwn) {
    TLocaleFacts f = GermanFacts();
    f.NumericIsPosix = true;  // e.g. LC_NUMERIC=C with German money and dates
    TFormatSettings s = FormatSettingsFromLocaleFacts(f);
    EXPECT_EQ(s.DecimalSeparator, ".");
    EXPECT_EQ(s.ThousandSeparator, ",");
    EXPECT_EQ(s.CurrencyString, "\xE2\x82\xAC");
    EXPECT_EQ(s.DateSeparator, ".");

    f = GermanFacts();
    f.MonetaryIsPosix = true;
    f.TimeIsPosix = true;
    s = FormatSettingsFromLocaleFacts(f);
    EXPECT_EQ(s.DecimalSeparator, ",");
    EXPECT_EQ(s.CurrencyString, "\xC2\xA3");
    EXPECT_EQ(s.NegCurrFormat, 1);
    EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(s.DateSeparator, "/");
    EXPECT_EQ(s.ShortMonthNames[2], "Mar");
}

// Each field falls back on its own. An empty symbol, FracDigits of -1, a date format lacking month
// and year, and an empty month name all keep the UK values, while the same month list keeps German
// names that need no conversion. With an unknown codeset, only non-ASCII text falls back.
TEST(FormatSettings, GapsAndUnreadableTextKeepTheUKFigures) {
    TLocaleFacts f = GermanFacts();
    f.CurrencySymbol = "";
    f.FracDigits = -1;           // not given
    f.DateFormat = "%A, %d";     // no month or year: unusable
    f.AbbreviatedMonths[0] = "";
    f.Codeset = "NO-SUCH-CODESET";
    const TFormatSettings s = FormatSettingsFromLocaleFacts(f);
    EXPECT_EQ(s.CurrencyString, "\xC2\xA3");
    EXPECT_EQ(s.CurrencyDecimals, 2);
    EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(s.ShortMonthNames[0], "Jan");
    EXPECT_EQ(s.ShortMonthNames[2], "Mar");  // "M\xE4r" cannot be converted from an unknown codeset
    EXPECT_EQ(s.LongMonthNames[1], "Februar");  // plain ASCII needs no conversion

    // Bytes that are not valid UTF-8 under a UTF-8 codeset also fall back rather than pass
    // through.
    TLocaleFacts broken = GermanFacts();
    broken.Codeset = "UTF-8";  // the Latin-9 bytes are not UTF-8
    const TFormatSettings t = FormatSettingsFromLocaleFacts(broken);
    EXPECT_EQ(t.CurrencyString, "\xC2\xA3");
    EXPECT_EQ(t.ShortMonthNames[2], "Mar");
}

// A thousand separator equal to the decimal comma is replaced by '.'. An empty one stays empty for
// a locale that does not group, and a multibyte UTF-8 one is kept.
TEST(FormatSettings, SeparatorsNeverCollide) {
    TLocaleFacts f;
    f.NumericIsPosix = false;
    f.DecimalPoint = ",";
    f.ThousandsSep = ",";
    EXPECT_EQ(FormatSettingsFromLocaleFacts(f).ThousandSeparator, ".");
    f.ThousandsSep = "";  // a locale that does not group
    EXPECT_EQ(FormatSettingsFromLocaleFacts(f).ThousandSeparator, "");
    f.ThousandsSep = "\xE2\x80\xAF";  // narrow no-break space, as French has it
    f.Codeset = "UTF-8";
    EXPECT_EQ(FormatSettingsFromLocaleFacts(f).ThousandSeparator, "\xE2\x80\xAF");
}

// The short date format uses '/' for each gap, and the separator is the text of the first gap,
// here up to two characters. A two-digit '%y' still gives 'yyyy', '%e' gives 'd', glibc's '%-d'
// drops its flag, and '%b' becomes 'mmm'.
TEST(FormatSettings, ShortDateFormats) {
    struct Case {
        const char* Posix;
        const char* Format;
        const char* Separator;
    };
    const std::vector<Case> cases = {
        {"%d/%m/%y", "dd/mm/yyyy", "/"},  {"%m/%d/%Y", "mm/dd/yyyy", "/"}, {"%d.%m.%Y", "dd/mm/yyyy", "."},
        {"%Y-%m-%d", "yyyy/mm/dd", "-"},  {"%F", "yyyy/mm/dd", "-"},        {"%D", "mm/dd/yyyy", "/"},
        {"%-d.%-m.%Y", "dd/mm/yyyy", "."}, {"%e/%m/%Y", "d/mm/yyyy", "/"},  {"%d. %m. %Y", "dd/mm/yyyy", ". "},
        {"%d %b %Y", "dd/mmm/yyyy", " "},
    };
    for (const Case& c : cases) {
        TLocaleFacts f;
        f.TimeIsPosix = false;
        f.DateFormat = c.Posix;
        const TFormatSettings s = FormatSettingsFromLocaleFacts(f);
        EXPECT_EQ(s.ShortDateFormat, c.Format) << c.Posix;
        EXPECT_EQ(s.DateSeparator, c.Separator) << c.Posix;
    }
    // Formats missing a month or a year, formats with differing separators, an empty format and a
    // bare '%' all keep the UK short date format.
    for (const char* unusable : {"%A", "%d/%m", "%Y年%m月%d日 %Z", "", "%"}) {
        TLocaleFacts f;
        f.TimeIsPosix = false;
        f.DateFormat = unusable;
        EXPECT_EQ(FormatSettingsFromLocaleFacts(f).ShortDateFormat, "dd/mm/yyyy") << unusable;
    }
}

// Precedes and SepBySpace fill both the positive and the negative lconv fields. SignPosn follows
// the C meaning: 0 is parentheses, 1 is the sign before amount and symbol, 2 is after both, 3 is
// just before the symbol and 4 is just after it. For instance, 0, 0, 3 puts the sign before the
// symbol that follows the amount, giving '1-$'.
TEST(FormatSettings, CurrencyPlacementFromLconv) {
    struct Case {
        int Precedes, SepBySpace, SignPosn;
        const char* Negative;
    };
    const std::vector<Case> cases = {
        {1, 0, 0, "($1)"},  {1, 0, 1, "-$1"},  {1, 0, 3, "-$1"},  {1, 0, 4, "$-1"},  {1, 0, 2, "$1-"},
        {0, 0, 0, "(1$)"},  {0, 0, 1, "-1$"},  {0, 0, 3, "1-$"},  {0, 0, 2, "1$-"},  {0, 0, 4, "1$-"},
        {0, 1, 1, "-1 $"},  {1, 1, 1, "-$ 1"}, {0, 1, 2, "1 $-"}, {1, 1, 2, "$ 1-"}, {1, 1, 4, "$ -1"},
        {0, 1, 3, "1- $"},  {1, 1, 0, "($ 1)"}, {0, 1, 0, "(1 $)"},
    };
    for (const Case& c : cases) {
        TLocaleFacts f;
        f.MonetaryIsPosix = false;
        f.CurrencySymbol = "$";
        f.FracDigits = 0;
        f.PCsPrecedes = c.Precedes;
        f.PSepBySpace = c.SepBySpace;
        f.NCsPrecedes = c.Precedes;
        f.NSepBySpace = c.SepBySpace;
        f.NSignPosn = c.SignPosn;
        const TFormatSettings s = FormatSettingsFromLocaleFacts(f);
        EXPECT_EQ(FormatCurrency(-1, s), c.Negative) << c.Precedes << c.SepBySpace << c.SignPosn;
        // The positive form depends only on where the symbol goes and whether a space separates
        // it.
        const std::string positive = c.Precedes ? (c.SepBySpace == 1 ? "$ 1" : "$1") : (c.SepBySpace == 1 ? "1 $" : "1$");
        EXPECT_EQ(FormatCurrency(1, s), positive);
    }
}

// Returns false rather than passing bytes through when the codeset is unknown, when an ASCII
// codeset holds a byte above 127, or when text given as UTF-8 is malformed or encodes a surrogate.
// 'utf8' is accepted as a name for UTF-8.
TEST(FormatSettings, LocaleTextToUtf8) {
    std::string out;
    EXPECT_TRUE(LocaleTextToUtf8("\xA3", "ISO-8859-1", out));
    EXPECT_EQ(out, "\xC2\xA3");
    EXPECT_TRUE(LocaleTextToUtf8("\x80", "CP1252", out));
    EXPECT_EQ(out, "\xE2\x82\xAC");
    EXPECT_TRUE(LocaleTextToUtf8("abc", "ANSI_X3.4-1968", out));
    EXPECT_EQ(out, "abc");
    EXPECT_TRUE(LocaleTextToUtf8("\xE2\x82\xAC", "utf8", out));
    EXPECT_EQ(out, "\xE2\x82\xAC");
    EXPECT_FALSE(LocaleTextToUtf8("\xA3", "UTF-8", out));
    EXPECT_FALSE(LocaleTextToUtf8("\xA3", "ANSI_X3.4-1968", out));
    EXPECT_FALSE(LocaleTextToUtf8("\xA3", "NO-SUCH-CODESET", out));
    EXPECT_FALSE(LocaleTextToUtf8("\xED\xA0\x80", "UTF-8", out));  // a surrogate
}

// Calls without explicit settings use the current ones, and SetCurrentCurrencyString changes only
// the currency string.
TEST(FormatSettings, CurrentSettingsCanBeReplaced) {
    const TFormatSettingsScope restore(CurrentFormatSettings());
    const TFormatSettings s = CommaFormatSettings();
    SetCurrentFormatSettings(s);
    EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, ",");
    EXPECT_EQ(FloatToStrGeneral(2.5), "2,5");
    SetCurrentCurrencyString("$");
    EXPECT_EQ(CurrentFormatSettings().CurrencyString, "$");
    EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, ",");  // the rest stays
    EXPECT_EQ(FormatCurrency(-3), "-$3,00");
}

TEST(FormatSettings, PosixEnvironmentGivesUKFigures) {
    // A locale name that cannot be loaded must give the same UK figures as C and POSIX.
    for (const char* locale : {"C", "POSIX", "xx_NOWHERE.UTF-8"}) {  // the last is installed nowhere
        SCOPED_TRACE(locale);
        TScopedEnv all("LC_ALL", locale);
        ExpectSameSettings(FormatSettingsFromLocale(), UKFormatSettings());
    }
}

// Builds a real German Latin-9 locale in a scratch folder and reads it through the
// C library, when this machine has the locale sources to build it from.
TEST(FormatSettings, ReadsARealLocale) {
    namespace fs = std::filesystem;
    // Without the de_DE source and the ISO-8859-15 charmap the locale cannot be built, so the test
    // skips instead of failing.
    if (!fs::exists("/usr/share/i18n/locales/de_DE") || !fs::exists("/usr/share/i18n/charmaps/ISO-8859-15.gz"))
        GTEST_SKIP() << "locale sources not installed";
    const TTempFolder folder;
    const int pid = SpawnWithoutShell({"localedef", "-i", "de_DE", "-f", "ISO-8859-15", folder.File("de_DE.ISO-8859-15")}, "");
    if (pid <= 0) GTEST_SKIP() << "localedef not available";
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    TLocaleFacts facts;
    TFormatSettings s, moneyOnly;
    {
#ifdef QUENTIVA_LSAN
        // The C library keeps a locale loaded from LOCPATH for the rest of the process.
        __lsan::ScopedDisabler keepsLocaleCache;
#endif
        // LOCPATH points the C library at the folder holding the freshly built locale.
        const TScopedEnv locales("LOCPATH", folder.Path());
        {
            // LC_ALL overrides every category, so both calls see the whole German locale.
            const TScopedEnv all("LC_ALL", "de_DE.ISO-8859-15");
            facts = ReadUserLocaleFacts();
            s = FormatSettingsFromLocale();
        }
        // Only the money from that locale, characters left at C: the currency
        // text is still converted from the money locale's codeset.
        const TScopedEnv all("LC_ALL", ""), lang("LANG", "C");
        const TScopedEnv ctype("LC_CTYPE", "C"), numeric("LC_NUMERIC", "C"), dates("LC_TIME", "C");
        const TScopedEnv money("LC_MONETARY", "de_DE.ISO-8859-15");
        moneyOnly = FormatSettingsFromLocale();
    }
    EXPECT_FALSE(facts.NumericIsPosix);
    EXPECT_EQ(facts.Codeset, "ISO-8859-15");
    EXPECT_EQ(facts.CurrencySymbol, "\xA4");
    // The facts read from the real locale must convert to the same settings as the hand-written
    // GermanFacts.
    ExpectSameSettings(s, FormatSettingsFromLocaleFacts(GermanFacts()));
    EXPECT_EQ(moneyOnly.CurrencyString, "\xE2\x82\xAC");
    EXPECT_EQ(moneyOnly.NegCurrFormat, 8);
    // Numbers and month names stay UK because only LC_MONETARY names the German locale.
    EXPECT_EQ(moneyOnly.DecimalSeparator, ".");
    EXPECT_EQ(moneyOnly.ShortMonthNames[2], "Mar");
    // reading the locale leaves this process's own (C) locale as it was
    EXPECT_STREQ(localeconv()->decimal_point, ".");
}

}  // namespace
}  // namespace quentiva
