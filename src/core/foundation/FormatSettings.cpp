/*
 * Reads the user's locale and turns it into number, currency and date settings.
 * ReadUserLocaleFacts builds a private locale object category by category and copies its codeset,
 * lconv fields, D_FMT and month names into a TLocaleFacts. FormatSettingsFromLocaleFacts starts
 * from the en_GB settings and overwrites only what a non-POSIX category gives: each text goes
 * through LocaleTextToUtf8, and the lconv numbers and the POSIX date format are mapped onto the
 * display notation. A failed conversion keeps the en_GB figure. One process-wide copy is filled on
 * the first read; the setters overwrite it.
 */
#include "foundation/FormatSettings.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "foundation/TextHelpers.h"

namespace quentiva {

TFormatSettings UKFormatSettings() {
    return TFormatSettings{};  // the defaults are the en_GB figures
}

namespace {

// A null or empty name counts as POSIX. The prefix tests also match names such as "C.UTF-8" and
// "C@...".
bool IsPosixLocaleName(const char* name) {
    if (name == nullptr || *name == '\0') return true;
    const std::string text(name);
    return text == "C" || text == "POSIX" || text.rfind("C.", 0) == 0 || text.rfind("C@", 0) == 0;
}

// Drops '-' and '_' and upper-cases ASCII letters, so "utf-8", "UTF8" and "utf_8" all compare as
// "UTF8".
std::string NormalisedCodeset(const std::string& codeset) {
    std::string result;
    for (char c : codeset) {
        if (c == '-' || c == '_') continue;
        result += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return result;
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Copies a converted text over the setting only when the conversion worked and
// gave something; otherwise the en_GB figure stays.
void TakeText(const std::string& text, const std::string& codeset, std::string& setting) {
    std::string converted;
    if (!text.empty() && LocaleTextToUtf8(text, codeset, converted) && !converted.empty()) setting = converted;
}

// POSIX D_FMT ("%d/%m/%y", "%d.%m.%Y", "%Y-%m-%d") as a display format with "/"
// standing for the date separator. False when the format holds something that the
// display notation cannot say; the caller then keeps the en_GB format.
bool DateFormatFromPosix(const std::string& posix, std::string& format, std::string& separator) {
    // parts and isField run in step: isField[k] tells whether parts[k] is a field or a literal
    // run.
    std::vector<std::string> parts;  // fields ("dd", "mm", "yyyy"...) and literal runs
    std::vector<bool> isField;
    std::string literal;
    auto flushLiteral = [&] {
        if (!literal.empty()) {
            parts.push_back(literal);
            isField.push_back(false);
            literal.clear();
        }
    };
    auto addField = [&](const std::string& field) {
        flushLiteral();
        parts.push_back(field);
        isField.push_back(true);
    };
    bool haveDay = false, haveMonth = false, haveYear = false;
    for (std::size_t i = 0; i < posix.size(); ++i) {
        const char c = posix[i];
        if (c != '%') {
            literal += c;
            continue;
        }
        // Steps past the '%' to its flags and conversion letter.
        ++i;
        // flags and the E/O modifiers change nothing that matters here
        while (i < posix.size() && std::strchr("-_0^#EO", posix[i]) != nullptr) ++i;
        // A format that ends inside a conversion ("%" or "%-") cannot be read.
        if (i >= posix.size()) return false;
        switch (posix[i]) {
            case 'd': addField("dd"); haveDay = true; break;
            // %e is the day without a leading zero, hence "d" rather than "dd".
            case 'e': addField("d"); haveDay = true; break;
            case 'm': addField("mm"); haveMonth = true; break;
            case 'b':
            case 'h': addField("mmm"); haveMonth = true; break;
            case 'B': addField("mmmm"); haveMonth = true; break;
            // Four-digit years whether the locale shows two or four: dates read back
            // from the screen must not be ambiguous.
            case 'y':
            case 'Y': addField("yyyy"); haveYear = true; break;
            // %D stands for %m/%d/%y and is expanded as three fields with "/" literals between
            // them. The comma operator keeps the steps in this order.
            case 'D':
                addField("mm"), literal = "/", flushLiteral(), addField("dd"), literal = "/", flushLiteral(),
                    addField("yyyy");
                haveDay = haveMonth = haveYear = true;
                break;
            case 'F':
                addField("yyyy"), literal = "-", flushLiteral(), addField("mm"), literal = "-", flushLiteral(),
                    addField("dd");
                haveDay = haveMonth = haveYear = true;
                break;
            // "%%" is a literal percent sign and joins the current literal run.
            case '%': literal += '%'; break;
            default: return false;
        }
    }
    flushLiteral();
    if (!haveDay || !haveMonth || !haveYear) return false;

    // The separator is the first literal between two fields.
    std::string sep;
    // For example, "%d.%m.%Y" gives the parts dd . mm . yyyy. At k=1 the literal "." lies between
    // two fields, so sep is ".".
    for (std::size_t k = 1; k + 1 < parts.size(); ++k)
        if (!isField[k] && isField[k - 1] && isField[k + 1]) {
            sep = parts[k];
            break;
        }
    if (sep.empty()) return false;
    std::string result;
    // Every literal equal to the separator becomes "/". Any other literal is kept only if it has
    // no letter and no "/". For example, "%d.%m.%Y" ends as "dd/mm/yyyy" with separator ".".
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (isField[k]) {
            result += parts[k];
        } else if (parts[k] == sep) {
            result += '/';
        } else {
            // a literal letter would read as a date field
            for (char c : parts[k])
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/') return false;
            result += parts[k];
        }
    }
    format = result;
    separator = sep;
    return true;
}

// Maps to 0..3: symbol first adds 0, symbol last adds 1, and a space adds 2. For example, precedes
// 0 with sep_by_space 1 gives 3 ("1 £"). Only sep_by_space 1 counts as a space; 2 does not.
int PositiveCurrencyFormat(int precedes, int sepBySpace) {
    const bool space = sepBySpace == 1;
    return (precedes ? 0 : 1) + (space ? 2 : 0);
}

// lconv's n_cs_precedes / n_sep_by_space / n_sign_posn as the 0..15 numbering.
int NegativeCurrencyFormat(int precedes, int sepBySpace, int signPosn) {
    const bool space = sepBySpace == 1;
    if (precedes) {
        switch (signPosn) {
            case 0: return space ? 14 : 0;      // (£ 1) (£1)
            case 1:
            case 3: return space ? 9 : 1;       // -£ 1  -£1
            case 2: return space ? 11 : 3;      // £ 1-  £1-
            case 4: return space ? 12 : 2;      // £ -1  £-1
            // An unknown sign position falls back to "-£1", or to "-1£" below.
            default: return 1;
        }
    }
    switch (signPosn) {
        case 0: return space ? 15 : 4;          // (1 £) (1£)
        case 1: return space ? 8 : 5;           // -1 £  -1£
        case 2:
        case 4: return space ? 10 : 7;          // 1 £-  1£-
        case 3: return space ? 13 : 6;          // 1- £  1-£
        default: return 5;
    }
}

}  // namespace

bool LocaleTextToUtf8(const std::string& text, const std::string& codeset, std::string& result) {
    const std::string name = NormalisedCodeset(codeset);
    // An empty or UTF-8 codeset needs no conversion, but the text must already be valid UTF-8.
    if (name.empty() || name == "UTF8") {
        if (!IsValidUtf8(text)) return false;
        result = text;
        return true;
    }
    // ASCII text is the same in any codeset, so iconv is not needed.
    if (IsAscii(text)) {
        result = text;
        return true;
    }
    // Non-ASCII bytes in an ASCII codeset cannot be converted.
    if (name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII") return false;

    iconv_t cd = iconv_open("UTF-8", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string input = text;
    // Room for four UTF-8 bytes per input byte plus 16. If it runs short, iconv returns -1 and the
    // text is refused.
    std::string output(text.size() * 4 + 16, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    // Success needs the whole input consumed and the final flush call (null input) to succeed as
    // well.
    const bool ok = rc != static_cast<std::size_t>(-1) && inLeft == 0 &&
                    iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return false;
    // Cuts the unused tail of the buffer.
    output.resize(output.size() - outLeft);
    if (!IsValidUtf8(output)) return false;
    result = output;
    return true;
}

TLocaleFacts ReadUserLocaleFacts() {
    TLocaleFacts facts;
    // Each category on its own: a missing locale for one does not lose the others.
    locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return facts;
    for (int mask : {LC_CTYPE_MASK, LC_NUMERIC_MASK, LC_MONETARY_MASK, LC_TIME_MASK}) {
        locale_t next = newlocale(mask, "", loc);
        if (next != static_cast<locale_t>(nullptr)) loc = next;  // on failure loc stays valid
    }

    // The codeset comes from LC_CTYPE. It may be replaced below when LC_CTYPE is C.
    facts.Codeset = nl_langinfo_l(CODESET, loc);
#ifdef _NL_LOCALE_NAME
    facts.NumericIsPosix = IsPosixLocaleName(nl_langinfo_l(_NL_LOCALE_NAME(LC_NUMERIC), loc));
    facts.MonetaryIsPosix = IsPosixLocaleName(nl_langinfo_l(_NL_LOCALE_NAME(LC_MONETARY), loc));
    facts.TimeIsPosix = IsPosixLocaleName(nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), loc));
    // With LC_CTYPE left at C the other categories' texts are still in their own
    // codeset, which their names carry ("de_DE.UTF-8@euro").
    if (IsPosixLocaleName(nl_langinfo_l(_NL_LOCALE_NAME(LC_CTYPE), loc)))
        for (int category : {LC_MONETARY, LC_TIME, LC_NUMERIC}) {
            // For example, "de_DE.ISO-8859-15@euro" gives the codeset "ISO-8859-15": the text
            // after the dot, up to the '@'.
            const std::string name = nl_langinfo_l(_NL_LOCALE_NAME(category), loc);
            const std::size_t dot = name.find('.');
            if (IsPosixLocaleName(name.c_str()) || dot == std::string::npos) continue;
            facts.Codeset = name.substr(dot + 1, name.find('@', dot) == std::string::npos ? std::string::npos
                                                                                          : name.find('@', dot) - dot - 1);
            break;
        }
#endif

    // localeconv reads the calling thread's locale, so this thread uses loc for the call and then
    // restores its previous locale.
    const locale_t previous = uselocale(loc);
    if (const lconv* lc = localeconv()) {
        facts.DecimalPoint = lc->decimal_point ? lc->decimal_point : "";
        facts.ThousandsSep = lc->thousands_sep ? lc->thousands_sep : "";
        facts.MonThousandsSep = lc->mon_thousands_sep ? lc->mon_thousands_sep : "";
        facts.CurrencySymbol = lc->currency_symbol ? lc->currency_symbol : "";
        // In lconv, CHAR_MAX means "not given"; it becomes -1, the value TLocaleFacts uses for
        // that.
        auto value = [](char c) { return c == CHAR_MAX ? -1 : static_cast<int>(static_cast<unsigned char>(c)); };
        facts.FracDigits = value(lc->frac_digits);
        facts.PCsPrecedes = value(lc->p_cs_precedes);
        facts.PSepBySpace = value(lc->p_sep_by_space);
        facts.NCsPrecedes = value(lc->n_cs_precedes);
        facts.NSepBySpace = value(lc->n_sep_by_space);
        facts.NSignPosn = value(lc->n_sign_posn);
    }
    uselocale(previous);
#ifndef _NL_LOCALE_NAME
    // Without locale names: the C locale is the one with no currency at all.
    facts.NumericIsPosix = facts.MonetaryIsPosix = facts.TimeIsPosix =
        facts.CurrencySymbol.empty() && facts.FracDigits < 0;
#endif

    facts.DateFormat = nl_langinfo_l(D_FMT, loc);
    static const nl_item abmon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                      ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    static const nl_item mon[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                    MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    for (int i = 0; i < 12; ++i) {
        facts.AbbreviatedMonths[static_cast<std::size_t>(i)] = nl_langinfo_l(abmon[i], loc);
        facts.Months[static_cast<std::size_t>(i)] = nl_langinfo_l(mon[i], loc);
    }
    // Freed only after every nl_langinfo_l text has been copied into a std::string.
    freelocale(loc);
    return facts;
}

TFormatSettings FormatSettingsFromLocaleFacts(const TLocaleFacts& facts) {
    TFormatSettings s = UKFormatSettings();
    const std::string& cs = facts.Codeset;

    // Each category is taken only when it is not C/POSIX; otherwise the en_GB figures stay.
    if (!facts.NumericIsPosix) {
        TakeText(facts.DecimalPoint, cs, s.DecimalSeparator);
        std::string thousands;
        // If LC_NUMERIC's separator is empty or cannot be converted, the monetary one is tried
        // when LC_MONETARY is set. Failing both, the separator is empty.
        if (!LocaleTextToUtf8(facts.ThousandsSep, cs, thousands) || thousands.empty())
            if (facts.MonetaryIsPosix || !LocaleTextToUtf8(facts.MonThousandsSep, cs, thousands))
                thousands.clear();
        // A locale without grouping groups with nothing rather than with en_GB's comma.
        s.ThousandSeparator = thousands;
        // The decimal separator is never empty here, because TakeText never writes an empty text.
        // A thousands separator equal to it would make numbers ambiguous, so it is swapped: both
        // "," gives "." for thousands.
        if (s.ThousandSeparator == s.DecimalSeparator) s.ThousandSeparator = s.DecimalSeparator == "," ? "." : ",";
    }

    if (!facts.MonetaryIsPosix) {
        TakeText(facts.CurrencySymbol, cs, s.CurrencyString);
        // Digit counts outside 0..6 keep the default of 2.
        if (facts.FracDigits >= 0 && facts.FracDigits <= 6) s.CurrencyDecimals = facts.FracDigits;
        if (facts.PCsPrecedes >= 0 && facts.PSepBySpace >= 0)
            s.CurrencyFormat = PositiveCurrencyFormat(facts.PCsPrecedes, facts.PSepBySpace);
        // All three facts must be given; one missing leaves NegCurrFormat at 1 ("-£1").
        if (facts.NCsPrecedes >= 0 && facts.NSepBySpace >= 0 && facts.NSignPosn >= 0)
            s.NegCurrFormat = NegativeCurrencyFormat(facts.NCsPrecedes, facts.NSepBySpace, facts.NSignPosn);
    }

    if (!facts.TimeIsPosix) {
        std::string dateFormat;
        std::string format, separator;
        // Both steps must succeed; otherwise "dd/mm/yyyy" and "/" stay.
        if (LocaleTextToUtf8(facts.DateFormat, cs, dateFormat) && DateFormatFromPosix(dateFormat, format, separator)) {
            s.ShortDateFormat = format;
            s.DateSeparator = separator;
        }
        // Each month name is taken on its own, so one that cannot be converted keeps its English
        // name.
        for (std::size_t i = 0; i < 12; ++i) {
            TakeText(facts.AbbreviatedMonths[i], cs, s.ShortMonthNames[i]);
            TakeText(facts.Months[i], cs, s.LongMonthNames[i]);
        }
    }
    return s;
}

TFormatSettings FormatSettingsFromLocale() {
    return FormatSettingsFromLocaleFacts(ReadUserLocaleFacts());
}

namespace {
TFormatSettings& CurrentSettingsStorage() {
    // A function-local static is initialised once, on the first call, even with several threads
    // calling at once. Later calls return the same object.
    static TFormatSettings settings = FormatSettingsFromLocale();
    return settings;
}
}  // namespace

const TFormatSettings& CurrentFormatSettings() {
    return CurrentSettingsStorage();
}

void SetCurrentFormatSettings(const TFormatSettings& settings) {
    CurrentSettingsStorage() = settings;
}

// Leaves every other current setting as it is.
void SetCurrentCurrencyString(const std::string& currency) {
    CurrentSettingsStorage().CurrencyString = currency;
}

bool IsUsableCurrencySymbol(std::string_view symbol) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < symbol.size();) {
        // Refuses at the first code point that does not decode, is below 0x20, or lies in
        // 0x7F..0x9F. A ninth character also refuses. An empty symbol gives true.
        const auto cp = DecodeUtf8(symbol, i);
        if (!cp || *cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) return false;
        if (++characters > MaxCurrencySymbolCharacters) return false;
    }
    return true;
}

}  // namespace quentiva
