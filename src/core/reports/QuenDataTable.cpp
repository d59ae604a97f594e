/*
 * Holds an in-memory table of typed values with named fields, a cursor, an edit buffer, ordering
 * by one field, and calculated fields. Each row keeps a sequence number that breaks ties in the
 * ordering. Browsing reads a row directly. Edit and Append instead copy values into a buffer,
 * field setters write into that buffer through Coerce, and Post moves the buffer back into the row
 * vector at its sorted place. Fields keep a reference to their table and read through it. Fields
 * can only change while the table is closed, and CreateDataSet must open it before any record is
 * touched.
 */
#include "reports/QuenDataTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/DateTimeUtils.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Cuts UTF-8 text to at most `count` characters without splitting one.
std::string CutToCharacters(std::string text, int count) {
    // A count of zero or less means no limit. Non-string fields always pass 0.
    if (count <= 0) return text;
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and every other byte starts one, so the
        // cut falls at the (count+1)th start. For example, "héllo" with a count of 2 is cut before
        // the first 'l', keeping both bytes of 'é'.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) {
                text.resize(i);
                break;
            }
            ++seen;
        }
    }
    return text;
}

std::int32_t RoundToInt32(double value, const std::string& fieldName) {
    // Halves go to the even neighbour, as whole-number fields take floats.
    const double r = std::nearbyint(value);
    // Refuses NaN, infinity and anything outside the int32 range after rounding, so the cast below
    // is always defined.
    if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        throw EQuentivaError(FloatToStrGeneral(value) + " is out of range for the whole-number field " +
                             Quoted(fieldName));
    return static_cast<std::int32_t>(r);
}

// Orders values of one field: null first, then booleans, numbers, texts.
int CompareValues(const TFieldValue& a, const TFieldValue& b) {
    // Any other alternative, whether an int32 or a double, ranks as a number, so the two number
    // kinds compare with each other by value.
    auto rank = [](const TFieldValue& v) {
        if (std::holds_alternative<std::monostate>(v)) return 0;
        if (std::holds_alternative<bool>(v)) return 1;
        if (std::holds_alternative<std::string>(v)) return 3;
        return 2;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
        // false sorts before true.
        case 1: return static_cast<int>(std::get<bool>(a)) - static_cast<int>(std::get<bool>(b));
        case 2: {
            auto num = [](const TFieldValue& v) {
                return std::holds_alternative<double>(v) ? std::get<double>(v)
                                                         : static_cast<double>(std::get<std::int32_t>(v));
            };
            const double x = num(a), y = num(b);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        case 3: {
            // The comparison is byte by byte and case-sensitive, unlike field-name lookups, which
            // use SameText.
            const int c = std::get<std::string>(a).compare(std::get<std::string>(b));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default: return 0;
    }
}

std::string TimeText(TDateTime value) {
    double whole = 0;
    const double fraction = std::fabs(std::modf(value, &whole));
    long seconds = std::lround(fraction * 86400.0);
    // Rounding a fraction just under one can reach 86400 seconds. That case is held at 23:59:59
    // rather than printed as 24:00:00.
    if (seconds >= 86400) seconds = 86399;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return text;
}

// A null reads as 0. A text is parsed, and a text that is not a number throws an error naming the
// field. A boolean is not converted and falls through to the last error.
double ValueToFloat(const TQuenField& field, const TFieldValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return 0.0;
    if (auto d = std::get_if<double>(&value)) return *d;
    if (auto i = std::get_if<std::int32_t>(&value)) return *i;
    if (auto s = std::get_if<std::string>(&value)) {
        if (auto v = TextToFloat(*s)) return *v;
        throw EQuentivaError(Quoted(*s) + " is not a valid number in field " + Quoted(field.FieldName()));
    }
    throw EQuentivaError("Field " + Quoted(field.FieldName()) + " cannot be read as a number");
}

// A double is rounded half to even and range-checked. A text is trimmed before parsing. A boolean
// throws.
std::int32_t ValueToInteger(const TQuenField& field, const TFieldValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (auto i = std::get_if<std::int32_t>(&value)) return *i;
    if (auto d = std::get_if<double>(&value)) return RoundToInt32(*d, field.FieldName());
    if (auto s = std::get_if<std::string>(&value)) {
        if (auto v = TextToInt(TrimSpaces(*s))) return *v;
        throw EQuentivaError(Quoted(*s) + " is not a valid whole number in field " + Quoted(field.FieldName()));
    }
    throw EQuentivaError("Field " + Quoted(field.FieldName()) + " cannot be read as a whole number");
}

// Only the texts True and False, in any letter case, convert. Numbers are never read as booleans.
bool ValueToBoolean(const TQuenField& field, const TFieldValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return false;
    if (auto b = std::get_if<bool>(&value)) return *b;
    if (auto s = std::get_if<std::string>(&value)) {
        if (SameText(*s, "True")) return true;
        if (SameText(*s, "False")) return false;
        throw EQuentivaError(Quoted(*s) + " is not a valid boolean in field " + Quoted(field.FieldName()));
    }
    throw EQuentivaError("Field " + Quoted(field.FieldName()) + " cannot be read as a boolean");
}

}  // namespace

// ---------------------------------------------------------------- TQuenRecordView

TFieldValue TQuenRecordView::Value(std::string_view fieldName) const {
    // Reads through the table, so a calculated field is worked out from this view's values at the
    // view's depth. That depth is what catches circular calculations.
    const int index = fTable.FieldIndex(fieldName);
    if (index < 0) throw EQuentivaError("Field " + Quoted(fieldName) + " not found");
    return fTable.ReadValue(fValues, index, fDepth);
}

bool TQuenRecordView::IsNull(std::string_view fieldName) const {
    return std::holds_alternative<std::monostate>(Value(fieldName));
}

// Gives the raw text, without the display format or the null text.
std::string TQuenRecordView::AsString(std::string_view fieldName) const {
    return fTable.FieldByName(fieldName).ValueAsString(Value(fieldName));
}

double TQuenRecordView::AsFloat(std::string_view fieldName) const {
    return ValueToFloat(fTable.FieldByName(fieldName), Value(fieldName));
}

std::int32_t TQuenRecordView::AsInteger(std::string_view fieldName) const {
    return ValueToInteger(fTable.FieldByName(fieldName), Value(fieldName));
}

bool TQuenRecordView::AsBoolean(std::string_view fieldName) const {
    return ValueToBoolean(fTable.FieldByName(fieldName), Value(fieldName));
}

// ---------------------------------------------------------------- TQuenField

TQuenField::TQuenField(TQuenDataTable& table, int index, std::string name, TQuenFieldType type, int size)
    : fTable(table), fIndex(index), fFieldName(std::move(name)), fDataType(type),
      fSize(type == TQuenFieldType::ftString ? size : 0), fCurrency(type == TQuenFieldType::ftCurrency) {}

// The flag only affects how a double without a display format is displayed. The constructor sets
// it for ftCurrency fields.
void TQuenField::SetCurrency(bool currency) { fCurrency = currency; }

// Reads the record the table currently shows: the edit buffer while editing or inserting, the
// all-null record when there are no rows, and otherwise the current row.
TFieldValue TQuenField::Value() const {
    fTable.CheckActive();
    return fTable.ReadValue(fTable.CurrentValues(), fIndex, 0);
}

bool TQuenField::IsNull() const { return std::holds_alternative<std::monostate>(Value()); }
std::string TQuenField::AsString() const { return ValueAsString(Value()); }
double TQuenField::AsFloat() const { return ValueToFloat(*this, Value()); }
std::int32_t TQuenField::AsInteger() const { return ValueToInteger(*this, Value()); }
bool TQuenField::AsBoolean() const { return ValueToBoolean(*this, Value()); }
// A date-time is read as a number of days with a fraction, the same form TimeText takes apart.
TDateTime TQuenField::AsDateTime() const { return ValueToFloat(*this, Value()); }
std::string TQuenField::DisplayText() const { return ValueDisplayText(Value()); }

// CheckEditing throws unless the table is editing or inserting and the field is not calculated.
// Every value is then converted by Coerce, so the buffer only ever holds the field type's stored
// form.
void TQuenField::SetValue(const TFieldValue& value) {
    fTable.CheckEditing(*this);
    fTable.WriteValue(fIndex, Coerce(value));
}

void TQuenField::SetAsString(std::string_view text) { SetValue(std::string(text)); }
void TQuenField::SetAsFloat(double value) { SetValue(value); }

// Values outside int32 go on as a double rather than being truncated. An integer field then
// range-checks them in RoundToInt32, so 3000000000 throws.
void TQuenField::SetAsInteger(std::int64_t value) {
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
        SetValue(static_cast<std::int32_t>(value));
    else
        SetValue(static_cast<double>(value));
}

void TQuenField::SetAsBoolean(bool value) { SetValue(value); }
void TQuenField::SetAsDateTime(TDateTime value) { SetValue(value); }
void TQuenField::Clear() { SetValue(std::monostate{}); }

// Converts a value to the stored form of the field's type: text for strings, int32 for integers, a
// double for floats, currency and dates, and bool for booleans. A null always passes unchanged.
TFieldValue TQuenField::Coerce(const TFieldValue& value) const {
    if (std::holds_alternative<std::monostate>(value)) return value;
    // A non-finite double is refused for every type, including string fields that would otherwise
    // store its text.
    if (auto d = std::get_if<double>(&value); d && !std::isfinite(*d))
        throw EQuentivaError("Field " + Quoted(fFieldName) + " cannot hold a value that is not a finite number");
    switch (fDataType) {
        case TQuenFieldType::ftString: {
            std::string text;
            if (auto s = std::get_if<std::string>(&value)) text = *s;
            else if (auto i = std::get_if<std::int32_t>(&value)) text = std::to_string(*i);
            else if (auto d = std::get_if<double>(&value)) text = FloatToStrGeneral(*d);
            else text = std::get<bool>(value) ? "True" : "False";
            // The size is counted in characters, not bytes.
            return CutToCharacters(std::move(text), fSize);
        }
        case TQuenFieldType::ftInteger: {
            if (auto s = std::get_if<std::string>(&value)) {
                // An empty text clears a number field.
                if (TrimSpaces(*s).empty()) return std::monostate{};
            }
            // For example, the text " 42 " becomes 42, and 2.5 becomes 2 because halves round to
            // even.
            return ValueToInteger(*this, value);
        }
        case TQuenFieldType::ftFloat:
        case TQuenFieldType::ftCurrency:
        case TQuenFieldType::ftDate:
        case TQuenFieldType::ftDateTime: {
            if (auto s = std::get_if<std::string>(&value)) {
                if (TrimSpaces(*s).empty()) return std::monostate{};
            }
            double v = ValueToFloat(*this, value);
            if (!std::isfinite(v))
                throw EQuentivaError("Field " + Quoted(fFieldName) +
                                     " cannot hold a value that is not a finite number");
            if (fDataType == TQuenFieldType::ftDate) v = std::trunc(v);  // whole days only
            return v;
        }
        case TQuenFieldType::ftBoolean: {
            if (auto s = std::get_if<std::string>(&value)) {
                if (TrimSpaces(*s).empty()) return std::monostate{};
            }
            return ValueToBoolean(*this, value);
        }
    }
    // Reached only for a type value outside the cases above.
    return std::monostate{};
}

// This plain form is what Locate and AsString use. It ignores the display format and the null
// text. Dates use the current short date format, and a date-time adds the time only when it has a
// fraction of a day.
std::string TQuenField::ValueAsString(const TFieldValue& value) const {
    if (std::holds_alternative<std::monostate>(value)) return {};
    if (auto s = std::get_if<std::string>(&value)) return *s;
    if (auto b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (auto i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
    const double d = std::get<double>(value);
    if (fDataType == TQuenFieldType::ftDate || fDataType == TQuenFieldType::ftDateTime) {
        std::string text = FormatDateTime(CurrentFormatSettings().ShortDateFormat, d);
        if (fDataType == TQuenFieldType::ftDateTime && d != std::trunc(d)) text += " " + TimeText(d);
        return text;
    }
    return FloatToStrGeneral(d);
}

// For a double the display format wins, then the currency flag, then the general format. An int32
// never uses the currency flag.
std::string TQuenField::ValueDisplayText(const TFieldValue& value, const TFormatSettings& settings) const {
    // A null shows its own text (nothing unless set) whatever the format.
    if (std::holds_alternative<std::monostate>(value)) return fNullText;
    if (auto s = std::get_if<std::string>(&value)) return *s;
    if (auto b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (auto i = std::get_if<std::int32_t>(&value)) {
        if (!fDisplayFormat.empty()) return FormatFloat(fDisplayFormat, *i, settings);
        return std::to_string(*i);
    }
    const double d = std::get<double>(value);
    if (fDataType == TQuenFieldType::ftDate || fDataType == TQuenFieldType::ftDateTime) {
        if (!fDisplayFormat.empty()) return FormatDateTime(fDisplayFormat, d, settings);
        std::string text = FormatDateTime(settings.ShortDateFormat, d, settings);
        if (fDataType == TQuenFieldType::ftDateTime && d != std::trunc(d)) text += " " + TimeText(d);
        return text;
    }
    if (!fDisplayFormat.empty()) return FormatFloat(fDisplayFormat, d, settings);
    if (fCurrency) return FormatCurrency(d, settings);
    return FloatToStrGeneral(d, settings);
}

// ---------------------------------------------------------------- TQuenDataTable

void TQuenDataTable::CheckActive() const {
    // The table's name, when it has one, is added to the message.
    if (fState == TQuenTableState::dsInactive)
        throw EQuentivaError("Cannot perform this operation on a closed table" +
                             (fName.empty() ? std::string() : " (" + fName + ")"));
}

void TQuenDataTable::CheckInactive(std::string_view what) const {
    if (fState != TQuenTableState::dsInactive)
        throw EQuentivaError("Cannot " + std::string(what) + " an open table" +
                             (fName.empty() ? std::string() : " (" + fName + ")"));
}

// Every navigation call and Append goes through here, so moving away from an edit posts it or
// drops it. If Post throws, the table stays in its edit state.
void TQuenDataTable::CheckBrowseMode() {
    CheckActive();
    if (fState == TQuenTableState::dsEdit || fState == TQuenTableState::dsInsert) {
        // Leaving a record keeps what was typed; an untouched new record is dropped.
        if (fModified) Post();
        else Cancel();
    }
}

// A calculated field is refused even while editing, since its value is always worked out on
// reading.
void TQuenDataTable::CheckEditing(const TQuenField& field) const {
    CheckActive();
    if (field.Calculated())
        throw EQuentivaError("Field " + Quoted(field.FieldName()) + " is calculated and cannot be modified");
    if (fState != TQuenTableState::dsEdit && fState != TQuenTableState::dsInsert)
        throw EQuentivaError("Table not in edit or insert mode");
}

void TQuenDataTable::CheckPosition(int position) const {
    CheckActive();
    if (position < 0 || position >= RecordCount())
        throw EQuentivaError("Record " + std::to_string(position) + " is out of range (the table holds " +
                             std::to_string(RecordCount()) + " records)");
}

// Names are unique without regard to letter case, because FieldIndex uses SameText. A field's
// index is its position in fFields, which every row's value vector follows. A size of 0 leaves a
// string field without a limit.
TQuenField& TQuenDataTable::AddField(std::string_view name, TQuenFieldType type, int size) {
    CheckInactive("change the fields of");
    if (name.empty()) throw EQuentivaError("A field needs a name");
    if (FieldIndex(name) >= 0) throw EQuentivaError("Duplicate field name " + Quoted(name));
    if (size < 0) throw EQuentivaError("Invalid size " + std::to_string(size) + " for field " + Quoted(name));
    fFields.push_back(std::make_unique<TQuenField>(*this, FieldCount(), std::string(name), type, size));
    return *fFields.back();
}

TQuenField& TQuenDataTable::AddCalculatedField(std::string_view name, TQuenFieldType type, int size,
                                               TQuenCalcFunction calc) {
    // The calculation is checked before AddField, so a failure adds no field.
    if (!calc) throw EQuentivaError("Calculated field " + Quoted(name) + " needs a calculation");
    TQuenField& field = AddField(name, type, size);
    field.fCalc = std::move(calc);
    return field;
}

// The ordering is cleared too, because its index would point at a field that no longer exists.
void TQuenDataTable::ClearFields() {
    CheckInactive("change the fields of");
    fFields.clear();
    fIndexFieldName.clear();
    fIndexField = -1;
}

// Forwards to the const overload so the range check lives in one place.
TQuenField& TQuenDataTable::Fields(int index) {
    return const_cast<TQuenField&>(static_cast<const TQuenDataTable&>(*this).Fields(index));
}

const TQuenField& TQuenDataTable::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EQuentivaError("Field index " + std::to_string(index) + " is out of range");
    return *fFields[static_cast<std::size_t>(index)];
}

// A linear, case-insensitive search that returns the first match, or -1 when there is none.
int TQuenDataTable::FieldIndex(std::string_view name) const {
    for (const auto& f : fFields)
        if (SameText(f->FieldName(), name)) return f->Index();
    return -1;
}

TQuenField* TQuenDataTable::FindField(std::string_view name) {
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : fFields[static_cast<std::size_t>(i)].get();
}

const TQuenField* TQuenDataTable::FindField(std::string_view name) const {
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : fFields[static_cast<std::size_t>(i)].get();
}

TQuenField& TQuenDataTable::FieldByName(std::string_view name) {
    if (TQuenField* f = FindField(name)) return *f;
    throw EQuentivaError("Field " + Quoted(name) + " not found");
}

const TQuenField& TQuenDataTable::FieldByName(std::string_view name) const {
    if (const TQuenField* f = FindField(name)) return *f;
    throw EQuentivaError("Field " + Quoted(name) + " not found");
}

// Reopens the table empty, closing it first when it is open. The null record gives reads something
// to return while there are no rows. Sequence numbers restart at 0.
void TQuenDataTable::CreateDataSet() {
    if (Active()) Close();
    if (fFields.empty())
        throw EQuentivaError("Cannot open a table without fields" + (fName.empty() ? std::string() : " (" + fName + ")"));
    fNullRecord.assign(fFields.size(), std::monostate{});
    fRows.clear();
    fNextSeq = 0;
    fCurrent = 0;
    fBof = fEof = true;
    fModified = false;
    fState = TQuenTableState::dsBrowse;
}

// Drops the rows and any unposted buffer, but keeps the fields and the ordering.
void TQuenDataTable::Close() {
    fState = TQuenTableState::dsInactive;
    fRows.clear();
    fBuffer.clear();
    fModified = false;
    fCurrent = 0;
    fBof = fEof = true;
}

// Settles a pending edit by dropping it. fNextSeq is not reset, so later rows still get higher
// sequence numbers.
void TQuenDataTable::EmptyDataSet() {
    CheckActive();
    if (fState != TQuenTableState::dsBrowse) Cancel();
    fRows.clear();
    fCurrent = 0;
    fBof = fEof = true;
}

// An empty name returns to insertion order. All checks run before anything changes, and a pending
// edit is settled before the re-sort. The stored name takes the field's own spelling.
void TQuenDataTable::SetIndexFieldName(std::string_view name) {
    int index = -1;
    if (!name.empty()) {
        index = FieldIndex(name);
        if (index < 0) throw EQuentivaError("Field " + Quoted(name) + " not found");
        if (Fields(index).Calculated())
            throw EQuentivaError("Cannot order a table by the calculated field " + Quoted(name));
    }
    if (Active()) CheckBrowseMode();
    fIndexField = index;
    fIndexFieldName = index < 0 ? std::string() : Fields(index).FieldName();
    if (Active()) Resort();
}

// Rows compare by the index field, then by sequence number. Equal keys therefore keep insertion
// order and two different rows never compare equal.
bool TQuenDataTable::RowBefore(const TRow& a, const TRow& b) const {
    if (fIndexField >= 0) {
        const auto i = static_cast<std::size_t>(fIndexField);
        const int c = CompareValues(a.Values[i], b.Values[i]);
        if (c != 0) return c < 0;
    }
    return a.Seq < b.Seq;
}

// upper_bound puts the row after every row that does not sort after it. A new insert carries the
// highest sequence number, so it lands after rows with an equal key.
int TQuenDataTable::InsertPosition(const TRow& row) const {
    const auto it = std::upper_bound(fRows.begin(), fRows.end(), row,
                                     [this](const TRow& a, const TRow& b) { return RowBefore(a, b); });
    return static_cast<int>(it - fRows.begin());
}

// After sorting, the cursor is moved to wherever the current row's sequence number ended up, so it
// stays on the same record.
void TQuenDataTable::Resort() {
    if (fRows.empty()) return;
    const std::uint64_t currentSeq = fRows[static_cast<std::size_t>(fCurrent)].Seq;
    std::sort(fRows.begin(), fRows.end(), [this](const TRow& a, const TRow& b) { return RowBefore(a, b); });
    for (std::size_t i = 0; i < fRows.size(); ++i)
        if (fRows[i].Seq == currentSeq) fCurrent = static_cast<int>(i);
}

void TQuenDataTable::First() {
    CheckBrowseMode();
    fCurrent = 0;
    fBof = true;
    fEof = fRows.empty();
}

// Eof is set straight away, while Bof is set only for an empty table.
void TQuenDataTable::Last() {
    CheckBrowseMode();
    fCurrent = fRows.empty() ? 0 : RecordCount() - 1;
    fEof = true;
    fBof = fRows.empty();
}

// At the last row the cursor stays put and only Eof is set. For example, with 3 rows at position 2
// it stays at 2.
void TQuenDataTable::Next() {
    CheckBrowseMode();
    if (fCurrent + 1 < RecordCount()) {
        ++fCurrent;
        fBof = fEof = false;
    } else {
        fEof = true;
    }
}

void TQuenDataTable::Prior() {
    CheckBrowseMode();
    if (fCurrent > 0 && !fRows.empty()) {
        --fCurrent;
        fBof = fEof = false;
    } else {
        fBof = true;
    }
}

// Settles a pending edit before the range check, so a bad position can still post or drop that
// edit.
void TQuenDataTable::MoveTo(int position) {
    CheckBrowseMode();
    CheckPosition(position);
    fCurrent = position;
    fBof = fEof = false;
}

// Matches on the raw text, so display formats play no part, and calculated fields are worked out
// for each row. It stops at the first match. Without a match the cursor does not move.
bool TQuenDataTable::Locate(std::string_view fieldName, std::string_view text, bool ignoreCase) {
    CheckBrowseMode();
    const TQuenField& field = FieldByName(fieldName);
    for (int p = 0; p < RecordCount(); ++p) {
        const std::string value =
            field.ValueAsString(ReadValue(fRows[static_cast<std::size_t>(p)].Values, field.Index(), 0));
        if (ignoreCase ? SameText(value, text) : value == text) {
            fCurrent = p;
            fBof = fEof = false;
            return true;
        }
    }
    return false;
}

// The new record stays out of fRows until Post. fCurrent still points at the old row, which Post
// ignores for an insert.
void TQuenDataTable::Append() {
    CheckBrowseMode();
    fBuffer.assign(fFields.size(), std::monostate{});
    fModified = false;
    fState = TQuenTableState::dsInsert;
}

// Does nothing while already editing or inserting. An empty table starts an insert instead.
void TQuenDataTable::Edit() {
    CheckActive();
    if (fState == TQuenTableState::dsEdit || fState == TQuenTableState::dsInsert) return;
    if (fRows.empty()) {
        Append();
        return;
    }
    fBuffer = fRows[static_cast<std::size_t>(fCurrent)].Values;
    fModified = false;
    fState = TQuenTableState::dsEdit;
}

// fBeforePost runs while the state is still unchanged, so it can set fields before the required
// check. An edited row is taken out and put back in, so a changed index value moves it to its
// sorted place.
void TQuenDataTable::Post() {
    CheckActive();
    if (fState != TQuenTableState::dsEdit && fState != TQuenTableState::dsInsert)
        throw EQuentivaError("Table not in edit or insert mode");
    if (fBeforePost) fBeforePost(*this);
    for (const auto& f : fFields)
        if (f->Required() && !f->Calculated() &&
            std::holds_alternative<std::monostate>(fBuffer[static_cast<std::size_t>(f->Index())]))
            throw EQuentivaError("Field " + Quoted(f->FieldName()) + " must have a value");
    TRow row;
    if (fState == TQuenTableState::dsInsert) {
        row.Seq = fNextSeq++;
    } else {
        row.Seq = fRows[static_cast<std::size_t>(fCurrent)].Seq;
        fRows.erase(fRows.begin() + fCurrent);
    }
    row.Values = std::move(fBuffer);
    // Clearing leaves the moved-from buffer empty, so no stale values survive into the next edit.
    fBuffer.clear();
    const int position = InsertPosition(row);
    fRows.insert(fRows.begin() + position, std::move(row));
    fCurrent = position;
    fBof = fEof = false;
    fModified = false;
    fState = TQuenTableState::dsBrowse;
}

// fCurrent is left alone, so an abandoned insert returns to the row that was current before
// Append.
void TQuenDataTable::Cancel() {
    CheckActive();
    if (fState == TQuenTableState::dsBrowse) return;
    fBuffer.clear();
    fModified = false;
    fState = TQuenTableState::dsBrowse;
    if (fRows.empty()) fBof = fEof = true;
}

// A pending edit is dropped before the current row is removed.
void TQuenDataTable::Delete() {
    CheckActive();
    if (fState == TQuenTableState::dsInsert) {  // deleting an unposted record drops it
        Cancel();
        return;
    }
    if (fState == TQuenTableState::dsEdit) Cancel();
    if (fRows.empty()) throw EQuentivaError("Cannot delete from an empty table");
    fRows.erase(fRows.begin() + fCurrent);
    // Deleting the last row moves the cursor to the new last row. For example, deleting position 2
    // of 3 leaves the cursor at 1.
    if (fCurrent >= RecordCount()) fCurrent = std::max(0, RecordCount() - 1);
    fBof = fEof = fRows.empty();
}

const std::vector<TFieldValue>& TQuenDataTable::CurrentValues() const {
    if (fState == TQuenTableState::dsEdit || fState == TQuenTableState::dsInsert) return fBuffer;
    if (fRows.empty()) return fNullRecord;
    return fRows[static_cast<std::size_t>(fCurrent)].Values;
}

// Each nested calculation raises the depth. A chain longer than the field count must revisit some
// field, so it is treated as a cycle.
TFieldValue TQuenDataTable::ReadValue(const std::vector<TFieldValue>& values, int fieldIndex, int depth) const {
    const TQuenField& field = Fields(fieldIndex);
    if (!field.Calculated()) return values[static_cast<std::size_t>(fieldIndex)];
    // Calculated fields may read each other, but never round in a circle.
    if (depth > FieldCount())
        throw EQuentivaError("Calculated field " + Quoted(field.FieldName()) + " depends on itself");
    // The calculated result is converted like any written value, so it matches the field's type.
    return field.Coerce(field.CalcFunction()(TQuenRecordView(*this, values, depth + 1)));
}

void TQuenDataTable::WriteValue(int fieldIndex, TFieldValue value) {
    fBuffer[static_cast<std::size_t>(fieldIndex)] = std::move(value);
    fModified = true;
}

// Reads a posted row by position without moving the cursor or touching a pending edit.
TFieldValue TQuenDataTable::CellValue(int position, int fieldIndex) const {
    CheckPosition(position);
    Fields(fieldIndex);  // range check
    return ReadValue(fRows[static_cast<std::size_t>(position)].Values, fieldIndex, 0);
}

TFieldValue TQuenDataTable::CellValue(int position, std::string_view fieldName) const {
    return CellValue(position, FieldByName(fieldName).Index());
}

// Gives the display text, with formats and null text applied, unlike ValueAsString.
std::string TQuenDataTable::CellText(int position, int fieldIndex) const {
    return Fields(fieldIndex).ValueDisplayText(CellValue(position, fieldIndex));
}

std::string TQuenDataTable::CellText(int position, std::string_view fieldName) const {
    return CellText(position, FieldByName(fieldName).Index());
}

// Copying a table onto itself does nothing. The new fields are built pointing at this table, and
// the calculation functions are copied along with them.
void TQuenDataTable::CopyFrom(const TQuenDataTable& source) {
    if (&source == this) return;
    Close();
    fFields.clear();
    for (const auto& f : source.fFields) {
        auto copy = std::make_unique<TQuenField>(*this, f->Index(), f->FieldName(), f->DataType(), f->Size());
        copy->fDisplayLabel = f->fDisplayLabel;
        copy->fDisplayFormat = f->fDisplayFormat;
        copy->fNullText = f->fNullText;
        copy->fVisible = f->fVisible;
        copy->fRequired = f->fRequired;
        copy->fCurrency = f->fCurrency;
        copy->fAlignment = f->fAlignment;
        copy->fDisplayWidth = f->fDisplayWidth;
        copy->fTag = f->fTag;
        copy->fCalc = f->fCalc;
        fFields.push_back(std::move(copy));
    }
    // The ordering is copied as it stands, and the rows arrive already in the source's order, so
    // no re-sort is needed.
    fIndexField = source.fIndexField;
    fIndexFieldName = source.fIndexFieldName;
    if (!source.Active() || fFields.empty()) return;
    CreateDataSet();
    // Only posted records travel; a record being edited in the source stays there.
    fRows = source.fRows;
    // Copying fNextSeq keeps new rows numbered after the copied ones.
    fNextSeq = source.fNextSeq;
    fCurrent = 0;
    fBof = true;
    fEof = fRows.empty();
}

}  // namespace quentiva
