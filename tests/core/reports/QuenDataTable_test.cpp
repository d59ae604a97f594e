/*
 * Tests the in-memory record table. Fields are defined with AddField or AddCalculatedField, and
 * CreateDataSet opens the table. Records then pass through Append or Edit, the field setters, and
 * Post or Cancel. Navigation, an optional ordering field and CopyFrom are tested on top of that
 * cycle. Each test builds its own tables, and the fixture only pins the format settings, so
 * figures and dates print in one locale. Expected texts are checked both through CellText, which
 * reads a stored record by position, and through a field's DisplayText, which reads the current
 * record or the edit buffer. Refused operations are checked by expecting EQuentivaError.
 */
#include "reports/QuenDataTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::CommaFormatSettings;
using testing::TFormatSettingsScope;

// Gives every test the same locale through fFormat, plus three helpers that build and read the
// people table used by several tests.
class DataTableTest : public ::testing::Test {
protected:
    // It is built before each test body runs, so tables made inside a test see these settings; the
    // locale test changes them further and leans on this member to put them back.
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after

    // A small table of people: text, whole number, amount, flag.
    static void DefinePeople(TQuenDataTable& t) {
        // The order of these four calls gives the indexes 0 to 3 that the lookup test expects;
        // Name keeps at most 10 characters.
        t.AddField("Name", TQuenFieldType::ftString, 10);
        t.AddField("Age", TQuenFieldType::ftInteger);
        t.AddField("Amount", TQuenFieldType::ftCurrency);
        t.AddField("Active", TQuenFieldType::ftBoolean);
        // Must come after every AddField, because an open table refuses new fields.
        t.CreateDataSet();
    }
    // Runs one full insert cycle and leaves the table in browse state with the new record current;
    // Active is never set here, so it stays null.
    static void AddPerson(TQuenDataTable& t, const std::string& name, int age, double amount) {
        t.Append();
        t.FieldByName("Name").SetAsString(name);
        t.FieldByName("Age").SetAsInteger(age);
        t.FieldByName("Amount").SetAsFloat(amount);
        t.Post();
    }
    // Reads by position through CellText rather than by First/Next, so it lists records in the
    // table's current order, which is key order when an index field is set.
    static std::vector<std::string> Column(const TQuenDataTable& t, const std::string& field) {
        std::vector<std::string> out;
        for (int p = 0; p < t.RecordCount(); ++p) out.push_back(t.CellText(p, field));
        return out;
    }

};

// Lookup by name ignores case and agrees with lookup by index; an unknown name gives -1 from
// FieldIndex, null from FindField and a throw from FieldByName.
TEST_F(DataTableTest, FieldsAreFoundByNameIgnoringCaseAndByIndex) {
    TQuenDataTable t("cdTest");
    DefinePeople(t);
    struct Case {
        const char* name;
        int index;
    };
    // Each spelling is paired with the index DefinePeople's order gives it; -1 marks a name that
    // must not be found.
    const Case cases[] = {{"Name", 0}, {"name", 0}, {"AGE", 1}, {"aMoUnT", 2}, {"active", 3}, {"Missing", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(t.FieldIndex(c.name), c.index) << c.name;
        if (c.index >= 0) {
            // Compares addresses, so the name and index lookups must return the same field object.
            EXPECT_EQ(&t.FieldByName(c.name), &t.Fields(c.index)) << c.name;
            EXPECT_EQ(t.FindField(c.name)->Index(), c.index) << c.name;
        } else {
            EXPECT_EQ(t.FindField(c.name), nullptr);
            EXPECT_THROW(t.FieldByName(c.name), EQuentivaError);
        }
    }
    // The four fields take indexes 0 to 3, so both 4 and -1 are out of range.
    EXPECT_THROW(t.Fields(4), EQuentivaError);
    EXPECT_THROW(t.Fields(-1), EQuentivaError);
    // The caption falls back to the field name until one is set.
    EXPECT_EQ(t.FieldByName("Age").DisplayLabel(), "Age");
    t.FieldByName("Age").SetDisplayLabel("Age (years)");
    EXPECT_EQ(t.FieldByName("Age").DisplayLabel(), "Age (years)");
    // Currency fields show as currency unless told otherwise; floats do not.
    EXPECT_TRUE(t.FieldByName("Amount").Currency());
}

// Definitions are validated as they are added and may change only while the table is closed.
TEST_F(DataTableTest, FieldDefinitionsAreCheckedAndFixedWhileOpen) {
    TQuenDataTable t;
    EXPECT_THROW(t.CreateDataSet(), EQuentivaError);  // no fields
    t.AddField("A", TQuenFieldType::ftString, 5);
    EXPECT_THROW(t.AddField("a", TQuenFieldType::ftInteger), EQuentivaError);  // duplicate, any case
    EXPECT_THROW(t.AddField("", TQuenFieldType::ftInteger), EQuentivaError);
    // A negative size is refused, while size 0 is accepted for the non-string fields throughout
    // this file.
    EXPECT_THROW(t.AddField("B", TQuenFieldType::ftString, -1), EQuentivaError);
    t.CreateDataSet();
    // After CreateDataSet the field list is fixed: adding and clearing both throw until Close.
    EXPECT_THROW(t.AddField("C", TQuenFieldType::ftFloat), EQuentivaError);
    EXPECT_THROW(t.ClearFields(), EQuentivaError);
    t.Close();
    t.ClearFields();
    EXPECT_EQ(t.FieldCount(), 0);
}

// Walks the edit cycle: Append and Edit fill an edit buffer, Post writes it, Cancel drops it, and
// moving away posts or drops a pending record.
TEST_F(DataTableTest, AppendPostCancelAndEditCycle) {
    TQuenDataTable t;
    DefinePeople(t);
    EXPECT_TRUE(t.IsEmpty());
    // RecNo is -1 with no records and the zero-based position otherwise.
    EXPECT_EQ(t.RecNo(), -1);
    // Writing outside edit mode is refused.
    EXPECT_THROW(t.FieldByName("Name").SetAsString("x"), EQuentivaError);

    AddPerson(t, "Ann", 30, 10.5);
    AddPerson(t, "Bob", 40, 20);
    // The two AddPerson cycles fill positions 0 and 1.
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.RecNo(), 1);  // the posted record stays current
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Bob");

    // Cancel drops a new record, and the values typed into it.
    t.Append();
    t.FieldByName("Name").SetAsString("Cy");
    // dsInsert is the state of a record not yet in the table.
    EXPECT_EQ(t.State(), TQuenTableState::dsInsert);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Cy");  // reads see the edit buffer
    // Cancel drops the insert and makes the record that was current before Append current again,
    // here Bob at position 1.
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Bob");

    // Edit then cancel leaves the record as it was; edit then post changes it.
    t.First();
    t.Edit();
    t.FieldByName("Age").SetAsInteger(99);
    t.Cancel();
    // Age still reads 30 because the cancelled edit changed only the buffer.
    EXPECT_EQ(t.FieldByName("Age").AsInteger(), 30);
    t.Edit();
    t.FieldByName("Age").SetAsInteger(31);
    t.Post();
    // CellValue returns the stored variant, and an integer field stores std::int32_t, so the
    // expected value must use that exact alternative to compare equal.
    EXPECT_EQ(t.CellValue(0, "Age"), TFieldValue(std::int32_t{31}));
    EXPECT_EQ(t.RecordCount(), 2);
    // The earlier Post returned the table to browse state, so this Post has no buffer to write.
    EXPECT_THROW(t.Post(), EQuentivaError);  // nothing being edited

    // Moving away from a modified record posts it; an untouched new record is dropped.
    t.Append();
    t.FieldByName("Name").SetAsString("Dee");
    // First posts the pending Dee record because one of its fields was set, which brings the count
    // to 3.
    t.First();
    EXPECT_EQ(t.RecordCount(), 3);
    t.Append();
    // Nothing was set in this Append, so First drops it and the count stays 3.
    t.First();
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(Column(t, "Name"), (std::vector<std::string>{"Ann", "Bob", "Dee"}));
}

// Edit on a table with no records begins a new record instead of throwing.
TEST_F(DataTableTest, EditOnAnEmptyTableAppends) {
    TQuenDataTable t;
    DefinePeople(t);
    t.Edit();
    EXPECT_EQ(t.State(), TQuenTableState::dsInsert);
    t.FieldByName("Name").SetAsString("Eve");
    t.Post();
    EXPECT_EQ(Column(t, "Name"), std::vector<std::string>{"Eve"});
}

// A required field blocks Post while it is null, and a BeforePost hook runs before that check and
// can fill the field.
TEST_F(DataTableTest, RequiredFieldsAndTheBeforePostHook) {
    TQuenDataTable t;
    t.AddField("ID", TQuenFieldType::ftString, 15).SetRequired(true);
    t.AddField("SortIndex", TQuenFieldType::ftInteger);
    t.CreateDataSet();
    t.Append();
    // ID is required and still null, so the insert is refused.
    EXPECT_THROW(t.Post(), EQuentivaError);
    EXPECT_EQ(t.State(), TQuenTableState::dsInsert);  // still editing, nothing lost
    t.FieldByName("ID").SetAsString("1");
    t.Post();
    EXPECT_EQ(t.RecordCount(), 1);

    // The hook runs before the check and may fill fields.
    int counter = 0;
    // The hook gets the table in its edit state and writes through FieldByName; counter is
    // captured by reference, so its first run sets SortIndex to 1 * 10 = 10.
    t.SetBeforePost([&counter](TQuenDataTable& table) {
        table.FieldByName("SortIndex").SetAsInteger(++counter * 10);
        // Filling ID only when it is null supplies a default without overwriting a typed value.
        if (table.FieldByName("ID").IsNull()) table.FieldByName("ID").SetAsString("auto");
    });
    t.Append();
    // Nothing was typed, so this Post passes only because the hook sets ID before the required
    // check.
    t.Post();
    // The record sits at position 1 because no index is set and records keep append order.
    EXPECT_EQ(t.CellText(1, "ID"), "auto");
    EXPECT_EQ(t.CellText(1, "SortIndex"), "10");
    // The flag was set through the reference AddField returned, and FieldByName reads it back, so
    // AddField hands out the table's own field.
    EXPECT_TRUE(t.FieldByName("ID").Required());
}

// A record posted with nothing set leaves every field null, and a null shows as empty text under
// every type and format, even formats with a zero section.
TEST_F(DataTableTest, NullsShowAsEmptyTextWhateverTheFormat) {
    TQuenDataTable t;
    struct Def {
        const char* name;
        TQuenFieldType type;
        const char* format;
    };
    const Def defs[] = {
        {"S", TQuenFieldType::ftString, ""},
        {"I", TQuenFieldType::ftInteger, "# month(s)"},
        {"F", TQuenFieldType::ftFloat, "###,###;(###,###);-"},
        {"F2", TQuenFieldType::ftFloat, "0.000%;(0.000%);n/a"},
        {"C", TQuenFieldType::ftCurrency, ""},
        {"D", TQuenFieldType::ftDate, "mmm/yyyy"},
        {"B", TQuenFieldType::ftBoolean, ""},
    };
    // Only the string field gets a size (10), the rest pass 0; SetDisplayFormat is chained on the
    // returned field.
    for (const auto& d : defs) t.AddField(d.name, d.type, d.type == TQuenFieldType::ftString ? 10 : 0).SetDisplayFormat(d.format);
    t.CreateDataSet();
    t.Append();
    // The empty record posts because no field here is required.
    t.Post();
    for (const auto& d : defs) {
        EXPECT_TRUE(t.FieldByName(d.name).IsNull()) << d.name;
        EXPECT_EQ(t.FieldByName(d.name).DisplayText(), "") << d.name;
        EXPECT_EQ(t.CellText(0, d.name), "") << d.name;
        // AsString on a null is empty too, not a formatted zero.
        EXPECT_EQ(t.FieldByName(d.name).AsString(), "") << d.name;
    }
    // Null numbers read as zero; a value can be cleared again.
    EXPECT_EQ(t.FieldByName("F").AsFloat(), 0.0);
    EXPECT_EQ(t.FieldByName("I").AsInteger(), 0);
    t.Edit();
    // Zero is a real value, so IsNull turns false.
    t.FieldByName("F").SetAsFloat(0);
    EXPECT_FALSE(t.FieldByName("F").IsNull());
    // The sections are positive;negative;zero, so 0 takes the third section, "-".
    EXPECT_EQ(t.FieldByName("F").DisplayText(), "-");  // a zero is no null: the zero section shows
    // Clear returns the field to null within the edit, so after Post the cell text is empty again.
    t.FieldByName("F").Clear();
    t.Post();
    EXPECT_EQ(t.CellText(0, "F"), "");
}

// SetNullText gives one field its own text for a null, a stored zero still goes through the
// display format, and CopyFrom carries the null text over.
TEST_F(DataTableTest, AFieldsNullTextShowsOnlyForItsOwnEmptyValue) {
    TQuenDataTable t;
    t.AddField("Rate", TQuenFieldType::ftFloat).SetDisplayFormat("0.000%");
    // Only Rate gets a null text, so nulls in Fees stay blank.
    t.FieldByName("Rate").SetNullText("n/a");
    t.AddField("Fees", TQuenFieldType::ftCurrency).SetDisplayFormat("###,###;(###,###);-");
    t.CreateDataSet();
    struct TCase {
        const char* Name;
        bool RateSet;
        double Rate;
        const char* Shown;
    };
    // A zero is a value: it shows through the format, never as the empty value's text.
    const TCase cases[] = {{"empty", false, 0, "n/a"}, {"zero", true, 0, "0.000%"}, {"rate", true, 25.2875, "25.288%"}};
    // Rows are appended in case order with no index set, so position p matches cases[p].
    for (const auto& c : cases) {
        t.Append();
        // The empty case never sets Rate, so it stays null, and Fees is never set in any row.
        if (c.RateSet) t.FieldByName("Rate").SetAsFloat(c.Rate);
        t.Post();
    }
    TQuenDataTable copy;
    // The copy is checked alongside the source, showing that the null text travels with the
    // field's definition.
    copy.CopyFrom(t);
    for (int p = 0; p < t.RecordCount(); ++p) {
        const TCase& c = cases[p];
        EXPECT_EQ(t.CellText(p, "Rate"), c.Shown) << c.Name;
        EXPECT_EQ(copy.CellText(p, "Rate"), c.Shown) << c.Name << " (copy)";
        // The other field's empty value stays blank.
        EXPECT_EQ(t.CellText(p, "Fees"), "") << c.Name;
    }
    t.First();
    // DisplayText on the current record applies the null text too, not only CellText.
    EXPECT_EQ(t.FieldByName("Rate").DisplayText(), "n/a");
    // The stored text and number of the empty value are unchanged.
    EXPECT_EQ(t.FieldByName("Rate").AsString(), "");
    EXPECT_EQ(t.FieldByName("Rate").AsFloat(), 0.0);
}

// Each case builds a one-field table, so the format, the currency flag and the value are checked
// alone, and CellText and DisplayText must agree.
TEST_F(DataTableTest, DisplayTextFollowsTypeFormatAndLocale) {
    struct Case {
        TQuenFieldType type;
        const char* format;
        bool currency;
        TFieldValue value;
        const char* expected;
    };
    // Used both as a date and, plus 0.5, as a date-time: the fractional part is the time of day,
    // so +0.5 prints as 12:00:00.
    const TDateTime jan2024 = EncodeDate(2024, 1, 15);
    // Expected texts assume the fixture's en_GB settings: '.' for decimals, ',' for thousands,
    // day/month/year dates. Formats round halves away from zero, so -1234.5 gives (1,235) and
    // 0.125 under #.00% gives .13%, with the leading # dropping the zero. 99.999 rounds to 100.00
    // in the currency form.
    const Case cases[] = {
        // Plain figures: integers as digits, floats in the general format.
        {TQuenFieldType::ftInteger, "", false, std::int32_t{1234567}, "1234567"},
        {TQuenFieldType::ftInteger, "", false, std::int32_t{-5}, "-5"},
        {TQuenFieldType::ftFloat, "", false, 0.1, "0.1"},
        {TQuenFieldType::ftFloat, "", false, 1234567.25, "1234567.25"},
        {TQuenFieldType::ftFloat, "", false, 1.0 / 3.0, "0.333333333333333"},
        // Currency without a format: the locale's currency format (£, 2 decimals, "-£").
        {TQuenFieldType::ftCurrency, "", true, 1234.5, "\xC2\xA3" "1,234.50"},
        {TQuenFieldType::ftCurrency, "", true, -1234.5, "-\xC2\xA3" "1,234.50"},
        {TQuenFieldType::ftFloat, "", true, 99.999, "\xC2\xA3" "100.00"},  // a float marked currency
        // A currency field not shown as currency falls back to the general format.
        {TQuenFieldType::ftCurrency, "", false, 1234.5, "1234.5"},
        // Display formats: three sections, brackets, grouping, rounding, literal %.
        {TQuenFieldType::ftCurrency, "###,###;(###,###);-", true, 1234567.4, "1,234,567"},
        {TQuenFieldType::ftCurrency, "###,###;(###,###);-", true, -1234.5, "(1,235)"},
        {TQuenFieldType::ftCurrency, "###,###;(###,###);-", true, 0.0, "-"},
        {TQuenFieldType::ftFloat, "#.00%", false, 0.125, ".13%"},
        {TQuenFieldType::ftFloat, "0.000%;(0.000%);0.000%", false, 12.5, "12.500%"},
        {TQuenFieldType::ftFloat, "0.000%;(0.000%);0.000%", false, -3.25, "(3.250%)"},
        {TQuenFieldType::ftFloat, "###,###.00;(###,###.00);n/a", false, 0.0, "n/a"},
        {TQuenFieldType::ftInteger, "# month(s)", false, std::int32_t{3}, "3 month(s)"},
        {TQuenFieldType::ftInteger, "000", false, std::int32_t{7}, "007"},
        // Dates.
        {TQuenFieldType::ftDate, "mmm/yyyy", false, jan2024, "Jan/2024"},
        {TQuenFieldType::ftDate, "mmm-yy", false, jan2024, "Jan-24"},
        {TQuenFieldType::ftDate, "", false, jan2024, "15/01/2024"},
        {TQuenFieldType::ftDateTime, "", false, jan2024 + 0.5, "15/01/2024 12:00:00"},
        // Booleans and texts.
        {TQuenFieldType::ftBoolean, "", false, true, "True"},
        {TQuenFieldType::ftBoolean, "", false, false, "False"},
        {TQuenFieldType::ftString, "0.00", false, std::string("as typed"), "as typed"},
    };
    for (const auto& c : cases) {
        TQuenDataTable t;
        // Only the string type gets a size, 20, which is enough for the text case.
        TQuenField& f = t.AddField("X", c.type, c.type == TQuenFieldType::ftString ? 20 : 0);
        f.SetDisplayFormat(c.format);
        // The currency flag is set on every case, so the case with false shows that a currency
        // field can print in the general format.
        f.SetCurrency(c.currency);
        t.CreateDataSet();
        t.Append();
        // SetValue takes the TFieldValue variant and converts it to the field's type.
        f.SetValue(c.value);
        t.Post();
        // Index 0 in both places reads the only field of the only record.
        EXPECT_EQ(t.CellText(0, 0), c.expected) << "format '" << c.format << "'";
        EXPECT_EQ(f.DisplayText(), c.expected) << "format '" << c.format << "'";
    }
}

// Changing the current format settings changes both printing and parsing of separators, without
// rebuilding the table.
TEST_F(DataTableTest, DisplayTextUsesTheCurrentLocaleSeparatorsAndCurrency) {
    // These settings use ',' for decimals and '.' for thousands, as the expected texts below show.
    TFormatSettings de = CommaFormatSettings();
    de.CurrencyString = "EUR";
    de.CurrencyFormat = 3;  // "1 EUR"
    // Changed before the table is built; the fixture restores the earlier settings after the test.
    SetCurrentFormatSettings(de);
    TQuenDataTable t;
    t.AddField("Plain", TQuenFieldType::ftFloat);
    t.AddField("Money", TQuenFieldType::ftCurrency);
    t.AddField("Fmt", TQuenFieldType::ftFloat).SetDisplayFormat("###,###.00");
    t.CreateDataSet();
    t.Append();
    t.FieldByName("Plain").SetAsFloat(2.5);
    t.FieldByName("Money").SetAsFloat(1234.5);
    t.FieldByName("Fmt").SetAsFloat(1234.5);
    t.Post();
    EXPECT_EQ(t.CellText(0, "Plain"), "2,5");
    // 1234.5 keeps two decimals and grouping and is followed by a space and the currency string:
    // 1.234,50 EUR.
    EXPECT_EQ(t.CellText(0, "Money"), "1.234,50 EUR");
    // The format is written with ',' for grouping and '.' for decimals, but the output uses the
    // locale's characters, so 1234.5 prints as 1.234,50.
    EXPECT_EQ(t.CellText(0, "Fmt"), "1.234,50");
    // Text read into a number field uses the same separator.
    t.Edit();
    t.FieldByName("Plain").SetAsString("7,25");
    t.Post();
    // EXPECT_DOUBLE_EQ allows the few ulps a parsed decimal may differ by.
    EXPECT_DOUBLE_EQ(t.FieldByName("Plain").AsFloat(), 7.25);
}

// Each case either stores a converted value, compared as a variant, or is refused and leaves the
// field null.
TEST_F(DataTableTest, ValuesAreConvertedToTheFieldsTypeOrRefused) {
    struct Case {
        TQuenFieldType type;
        int size;
        TFieldValue in;
        bool throws;
        TFieldValue stored;
    };
    // stored is compared by variant alternative: floats and dates hold double, integers
    // std::int32_t, texts std::string, and a cleared field std::monostate. Integers round halves
    // to even, so 2.5 gives 2 and 3.5 gives 4, while -2.6 gives -3. 3e9 is above the int32 maximum
    // of 2147483647 and is refused. Text "4.2" is refused for an integer even though the float 2.5
    // is accepted. A size-3 string keeps three characters, here six bytes.
    const Case cases[] = {
        {TQuenFieldType::ftFloat, 0, std::string("12.5"), false, 12.5},
        {TQuenFieldType::ftFloat, 0, std::string(""), false, std::monostate{}},  // empty text clears
        {TQuenFieldType::ftFloat, 0, std::string("abc"), true, {}},
        {TQuenFieldType::ftFloat, 0, std::int32_t{4}, false, 4.0},
        {TQuenFieldType::ftFloat, 0, std::nan(""), true, {}},
        {TQuenFieldType::ftFloat, 0, HUGE_VAL, true, {}},
        {TQuenFieldType::ftFloat, 0, true, true, {}},
        {TQuenFieldType::ftInteger, 0, 2.5, false, std::int32_t{2}},  // halves to even
        {TQuenFieldType::ftInteger, 0, 3.5, false, std::int32_t{4}},
        {TQuenFieldType::ftInteger, 0, -2.6, false, std::int32_t{-3}},
        {TQuenFieldType::ftInteger, 0, 3e9, true, {}},
        {TQuenFieldType::ftInteger, 0, std::string(" 42 "), false, std::int32_t{42}},
        {TQuenFieldType::ftInteger, 0, std::string("4.2"), true, {}},
        {TQuenFieldType::ftString, 5, std::string("abcdefgh"), false, std::string("abcde")},
        // Cut by characters, never inside one: the pound sign is two bytes.
        {TQuenFieldType::ftString, 3, std::string("\xC2\xA3\xC2\xA3\xC2\xA3\xC2\xA3"), false,
         std::string("\xC2\xA3\xC2\xA3\xC2\xA3")},
        {TQuenFieldType::ftString, 0, 0.25, false, std::string("0.25")},
        {TQuenFieldType::ftString, 0, std::int32_t{-7}, false, std::string("-7")},
        {TQuenFieldType::ftBoolean, 0, std::string("true"), false, true},
        {TQuenFieldType::ftBoolean, 0, std::string("maybe"), true, {}},
        {TQuenFieldType::ftBoolean, 0, 1.0, true, {}},
        {TQuenFieldType::ftDate, 0, 45306.75, false, 45306.0},  // dates keep whole days
        {TQuenFieldType::ftDateTime, 0, 45306.75, false, 45306.75},
    };
    // The loop is indexed so that a failure reports its case number.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        TQuenDataTable t;
        // Size 0 is passed for every non-string case.
        TQuenField& f = t.AddField("X", c.type, c.size);
        t.CreateDataSet();
        t.Append();
        if (c.throws) {
            EXPECT_THROW(f.SetValue(c.in), EQuentivaError) << "case " << i;
            EXPECT_TRUE(f.IsNull()) << "case " << i;  // a refused value leaves the field alone
        } else {
            f.SetValue(c.in);
            t.Post();
            // CellValue reads back the stored variant, so both the value and its type must match.
            EXPECT_EQ(t.CellValue(0, 0), c.stored) << "case " << i;
        }
    }
    // Whole numbers beyond 32 bits are refused, not wrapped.
    TQuenDataTable t;
    TQuenField& i = t.AddField("I", TQuenFieldType::ftInteger);
    TQuenField& s = t.AddField("S", TQuenFieldType::ftString, 20);
    t.CreateDataSet();
    t.Append();
    // 2^40 = 1,099,511,627,776 lies beyond the 32-bit range, so it is refused rather than stored
    // cut down.
    EXPECT_THROW(i.SetAsInteger(std::int64_t{1} << 40), EQuentivaError);
    s.SetAsString("not a number");
    // Text that does not parse throws when read as a number, unlike a null, which reads as 0.
    EXPECT_THROW(s.AsFloat(), EQuentivaError);
    EXPECT_THROW(s.AsInteger(), EQuentivaError);
}

// Checks navigation in both directions, by position and by search.
TEST_F(DataTableTest, NavigationVisitsEveryRecordOnceInOrder) {
    TQuenDataTable t;
    DefinePeople(t);
    std::vector<std::string> seen;
    // On an empty table Eof is already true after First, so the loop body never runs.
    for (t.First(); !t.Eof(); t.Next()) seen.push_back(t.FieldByName("Name").AsString());
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(t.Bof());

    const std::vector<std::string> names{"Ann", "Bob", "Cy", "Dee"};
    // Each age is its loop index, 0 to 3, so the Age "3" search below finds Dee.
    for (std::size_t k = 0; k < names.size(); ++k) AddPerson(t, names[k], static_cast<int>(k), 0);
    for (t.First(); !t.Eof(); t.Next()) seen.push_back(t.FieldByName("Name").AsString());
    EXPECT_EQ(seen, names);
    EXPECT_EQ(t.RecNo(), 3);  // Next at the end stays on the last record

    seen.clear();
    // Prior from the first record sets Bof, which ends the reverse loop after Ann.
    for (t.Last(); !t.Bof(); t.Prior()) seen.push_back(t.FieldByName("Name").AsString());
    EXPECT_EQ(seen, (std::vector<std::string>{"Dee", "Cy", "Bob", "Ann"}));

    t.MoveTo(2);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Cy");
    // Valid positions run from 0 to RecordCount - 1, here 0 to 3.
    EXPECT_THROW(t.MoveTo(4), EQuentivaError);
    EXPECT_THROW(t.MoveTo(-1), EQuentivaError);
    EXPECT_THROW(t.CellValue(4, 0), EQuentivaError);
    // Field index 9 lies past the four fields.
    EXPECT_THROW(t.CellValue(0, 9), EQuentivaError);

    // The field name matches without case, and with true the value does too, so "bob" finds Bob;
    // with false below, it does not.
    EXPECT_TRUE(t.Locate("name", "bob", true));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_FALSE(t.Locate("Name", "bob", false));
    EXPECT_EQ(t.RecNo(), 1);  // a failed search leaves the current record
    // The search text is compared against an integer field and matches Dee's age of 3.
    EXPECT_TRUE(t.Locate("Age", "3", false));
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Dee");
}

// Delete keeps a current record while any remain, and EmptyDataSet removes records but keeps the
// fields and the open state.
TEST_F(DataTableTest, DeleteKeepsAPlaceAndEmptyingKeepsTheFields) {
    TQuenDataTable t;
    DefinePeople(t);
    for (const char* n : {"A", "B", "C"}) AddPerson(t, n, 1, 1);
    t.MoveTo(1);
    // Deleting B at position 1 makes C, the record after it, current.
    t.Delete();
    EXPECT_EQ(Column(t, "Name"), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(t.FieldByName("Name").AsString(), "C");
    t.Delete();  // deleting the last record makes the new last one current
    EXPECT_EQ(t.FieldByName("Name").AsString(), "A");
    // Removing the only record empties the table, so a further Delete has nothing to remove.
    t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_THROW(t.Delete(), EQuentivaError);

    AddPerson(t, "X", 1, 1);
    // EmptyDataSet leaves the table open, unlike Close.
    t.EmptyDataSet();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.FieldCount(), 4);
    AddPerson(t, "Y", 2, 2);
    EXPECT_EQ(t.RecordCount(), 1);

    t.Close();
    EXPECT_FALSE(t.Active());
    // A closed table refuses record operations and field reads.
    EXPECT_THROW(t.Append(), EQuentivaError);
    EXPECT_THROW(t.FieldByName("Name").AsString(), EQuentivaError);
    EXPECT_THROW(t.EmptyDataSet(), EQuentivaError);
    t.CreateDataSet();
    EXPECT_EQ(t.RecordCount(), 0);  // closing dropped the records
}

// An index field keeps records sorted by its value at every Post, with ties kept in append order.
TEST_F(DataTableTest, AnIndexOrdersRecordsAndKeepsThemOrderedOnPost) {
    TQuenDataTable t;
    DefinePeople(t);
    // The name is matched without case and stored in the field's own spelling.
    t.SetIndexFieldName("age");
    EXPECT_EQ(t.IndexFieldName(), "Age");
    struct P {
        const char* name;
        int age;
    };
    // c and c2 share age 30, which checks that ties keep append order.
    const P people[] = {{"d", 40}, {"a", 10}, {"c", 30}, {"b", 20}, {"c2", 30}};
    for (const auto& p : people) {
        AddPerson(t, p.name, p.age, 0);
        EXPECT_EQ(t.FieldByName("Name").AsString(), p.name);  // the posted record stays current
    }
    // Equal keys keep the order of appending.
    EXPECT_EQ(Column(t, "Name"), (std::vector<std::string>{"a", "b", "c", "c2", "d"}));

    // A null key sorts first.
    t.Append();
    t.FieldByName("Name").SetAsString("none");
    t.Post();
    // none has no Age, so its null key places it at position 0.
    EXPECT_EQ(t.RecNo(), 0);

    // Editing the key moves the record.
    ASSERT_TRUE(t.Locate("Name", "a", false));
    t.Edit();
    // Age 35 moves a between the records aged 30 and d at 40.
    t.FieldByName("Age").SetAsInteger(35);
    t.Post();
    EXPECT_EQ(Column(t, "Name"), (std::vector<std::string>{"none", "b", "c", "c2", "a", "d"}));
    // The moved record stays current after Post.
    EXPECT_EQ(t.FieldByName("Name").AsString(), "a");

    // Dropping the index restores the order of appending; a text index orders texts.
    t.SetIndexFieldName("");
    // This is the append order: d, a, c, b, c2, then none.
    EXPECT_EQ(Column(t, "Name"), (std::vector<std::string>{"d", "a", "c", "b", "c2", "none"}));
    EXPECT_EQ(t.FieldByName("Name").AsString(), "a");  // the current record is kept
    t.SetIndexFieldName("Name");
    // Text keys sort by character, so "c" comes before "c2" and "none" after "d".
    EXPECT_EQ(Column(t, "Name"), (std::vector<std::string>{"a", "b", "c", "c2", "d", "none"}));
    // An unknown field name cannot become the index.
    EXPECT_THROW(t.SetIndexFieldName("Nope"), EQuentivaError);
}

// A calculated field runs its callback on each read, including reads from the edit buffer, and may
// depend on other calculated fields.
TEST_F(DataTableTest, CalculatedFieldsFollowTheRecordOnEveryRead) {
    TQuenDataTable t;
    t.AddField("Amount", TQuenFieldType::ftFloat);
    t.AddField("Fixed", TQuenFieldType::ftBoolean);
    // The callback sees the record through TQuenRecordView; returning std::monostate makes the
    // field null.
    t.AddCalculatedField("Shown", TQuenFieldType::ftString, 20, [](const TQuenRecordView& r) -> TFieldValue {
        if (r.IsNull("Amount")) return std::monostate{};
        // Amount 250 reads as the text "250" in the general float format, so this branch returns
        // the prefix followed by "250".
        if (r.AsBoolean("Fixed")) return "\xC2\xA3" + r.AsString("Amount");
        return r.AsString("Amount") + "%";
    });
    // A calculated field may read another one.
    t.AddCalculatedField("Twice", TQuenFieldType::ftFloat, 0,
                         [](const TQuenRecordView& r) -> TFieldValue { return 2 * r.AsFloat("Amount"); });
    t.AddCalculatedField("Label", TQuenFieldType::ftString, 0, [](const TQuenRecordView& r) -> TFieldValue {
        // For 1.5, Shown is "1.5%" and Twice is 3.0, which reads as "3" in the general format,
        // giving "1.5%/3".
        return r.AsString("Shown") + "/" + r.AsString("Twice");
    });
    t.CreateDataSet();

    struct Case {
        double amount;
        bool fixed;
        const char* shown;
        const char* label;
    };
    const Case cases[] = {{250, true, "\xC2\xA3" "250", "\xC2\xA3" "250/500"}, {1.5, false, "1.5%", "1.5%/3"}};
    for (const auto& c : cases) {
        t.Append();
        t.FieldByName("Amount").SetAsFloat(c.amount);
        t.FieldByName("Fixed").SetAsBoolean(c.fixed);
        EXPECT_EQ(t.FieldByName("Shown").AsString(), c.shown);  // already while editing
        t.Post();
    }
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(t.CellText(p, "Shown"), cases[p].shown);
        EXPECT_EQ(t.CellText(p, "Label"), cases[p].label);
    }
    // Changing the inputs changes the calculated value; it cannot be written itself.
    t.First();
    t.Edit();
    // A calculated field refuses writes even inside Edit.
    EXPECT_THROW(t.FieldByName("Shown").SetAsString("x"), EQuentivaError);
    t.FieldByName("Fixed").SetAsBoolean(false);
    t.Post();
    // With Fixed now false, the callback takes the percent branch and gives "250%".
    EXPECT_EQ(t.CellText(0, "Shown"), "250%");
    // A calculated field cannot order the table.
    EXPECT_THROW(t.SetIndexFieldName("Shown"), EQuentivaError);
}

// Loop1 and Loop2 read each other, so reading either one forms a cycle; the read must throw, and
// plain fields must still read afterwards.
TEST_F(DataTableTest, ACalculatedFieldThatReadsItselfFailsCleanly) {
    TQuenDataTable t;
    t.AddField("A", TQuenFieldType::ftFloat);
    t.AddCalculatedField("Loop1", TQuenFieldType::ftFloat, 0,
                         [](const TQuenRecordView& r) -> TFieldValue { return r.AsFloat("Loop2"); });
    t.AddCalculatedField("Loop2", TQuenFieldType::ftFloat, 0,
                         [](const TQuenRecordView& r) -> TFieldValue { return r.AsFloat("Loop1"); });
    t.CreateDataSet();
    t.Append();
    // Post succeeds with the cycle present; the error appears only when Loop1 is read.
    t.Post();
    EXPECT_THROW(t.CellText(0, "Loop1"), EQuentivaError);
    // A is null, so it reads as empty text even after the failed read.
    EXPECT_EQ(t.CellText(0, "A"), "");
}

// CopyFrom replaces the destination's fields with the source's definitions, copies the posted
// records in the source's order along with its index field, and leaves the two tables apart.
TEST_F(DataTableTest, CopyFromTakesFieldsRecordsAndOrderAndStaysIndependent) {
    TQuenDataTable src("cdSource");
    src.AddField("ID", TQuenFieldType::ftString, 15).SetRequired(true);
    TQuenField& amount = src.AddField("Amount", TQuenFieldType::ftCurrency);
    amount.SetDisplayLabel("Total Borrowing");
    amount.SetDisplayFormat("###,###;-");
    amount.SetAlignment(TQuenFieldAlignment::taRightJustify);
    // Hidden also serves as the index field below.
    src.AddField("Hidden", TQuenFieldType::ftInteger).SetVisible(false);
    src.AddCalculatedField("Half", TQuenFieldType::ftFloat, 0,
                           [](const TQuenRecordView& r) -> TFieldValue { return r.AsFloat("Amount") / 2; });
    // The index is set before CreateDataSet, so records are ordered by Hidden from the first Post.
    src.SetIndexFieldName("Hidden");
    src.CreateDataSet();
    // Rows are appended as b, a, c with Hidden 2, 1, 3, so the index orders them a, b, c.
    const struct {
        const char* id;
        double amount;
        int hidden;
    } rows[] = {{"b", 2000, 2}, {"a", 1000, 1}, {"c", 3000, 3}};
    for (const auto& r : rows) {
        src.Append();
        src.FieldByName("ID").SetAsString(r.id);
        src.FieldByName("Amount").SetAsFloat(r.amount);
        src.FieldByName("Hidden").SetAsInteger(r.hidden);
        src.Post();
    }
    // A record still being edited in the source does not travel.
    src.Append();
    // This insert stays pending in the source's edit buffer during the copy.
    src.FieldByName("ID").SetAsString("pending");

    TQuenDataTable dest;
    // The destination starts open with a field of its own, to show that CopyFrom discards it.
    dest.AddField("Old", TQuenFieldType::ftString, 3);
    dest.CreateDataSet();
    dest.CopyFrom(src);

    ASSERT_EQ(dest.FieldCount(), src.FieldCount());
    for (int i = 0; i < src.FieldCount(); ++i) {
        const TQuenField& a = src.Fields(i);
        const TQuenField& b = dest.Fields(i);
        EXPECT_EQ(b.FieldName(), a.FieldName());
        EXPECT_EQ(b.DataType(), a.DataType());
        EXPECT_EQ(b.Size(), a.Size());
        EXPECT_EQ(b.DisplayLabel(), a.DisplayLabel());
        EXPECT_EQ(b.DisplayFormat(), a.DisplayFormat());
        EXPECT_EQ(b.Visible(), a.Visible());
        EXPECT_EQ(b.Required(), a.Required());
        EXPECT_EQ(b.Currency(), a.Currency());
        EXPECT_EQ(b.Alignment(), a.Alignment());
        EXPECT_EQ(b.Calculated(), a.Calculated());
    }
    EXPECT_EQ(dest.FindField("Old"), nullptr);
    EXPECT_EQ(dest.IndexFieldName(), "Hidden");
    EXPECT_EQ(Column(dest, "ID"), (std::vector<std::string>{"a", "b", "c"}));
    // "###,###;-" groups thousands and shows no decimals, so 1000 prints as "1,000".
    EXPECT_EQ(Column(dest, "Amount"), (std::vector<std::string>{"1,000", "2,000", "3,000"}));
    // Half is worked out again in the copy: 1000 / 2 = 500, which prints as "500" in the general
    // float format.
    EXPECT_EQ(Column(dest, "Half"), (std::vector<std::string>{"500", "1000", "1500"}));
    // After the copy the first record is current and no edit is pending.
    EXPECT_EQ(dest.RecNo(), 0);
    EXPECT_EQ(dest.State(), TQuenTableState::dsBrowse);

    // The copy keeps its order rules and does not share records with the source.
    dest.Append();
    dest.FieldByName("ID").SetAsString("z");
    dest.FieldByName("Hidden").SetAsInteger(0);
    dest.Post();
    // Hidden 0 sorts before 1, so z goes first, which shows the copy keeps the index.
    EXPECT_EQ(Column(dest, "ID"), (std::vector<std::string>{"z", "a", "b", "c"}));
    // Cancelling the source's pending insert leaves its three posted records, untouched by the
    // record added to the copy.
    src.Cancel();
    EXPECT_EQ(src.RecordCount(), 3);
    dest.Append();
    EXPECT_THROW(dest.Post(), EQuentivaError);  // ID stays required in the copy
}

// A closed source passes on only its field definitions, and the destination ends closed.
TEST_F(DataTableTest, CopyFromAClosedTableTakesOnlyTheFields) {
    TQuenDataTable src;
    src.AddField("A", TQuenFieldType::ftInteger);
    TQuenDataTable dest;
    dest.AddField("B", TQuenFieldType::ftInteger);
    dest.CreateDataSet();
    dest.CopyFrom(src);
    EXPECT_FALSE(dest.Active());
    ASSERT_EQ(dest.FieldCount(), 1);
    EXPECT_EQ(dest.Fields(0).FieldName(), "A");
}

}  // namespace
}  // namespace quentiva
