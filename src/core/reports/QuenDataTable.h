#pragma once
// A general in-memory table: typed fields with display labels and display formats,
// null values, an append/edit/post/cancel cycle on a current record, an optional
// sort order on one field, calculated fields and whole-content copies. The report
// datasets, the sensitivity records and their result table are all held in these.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

enum class TQuenFieldType {
    ftString,    // text, at most Size characters (0: no limit)
    ftInteger,   // 32-bit whole number
    ftFloat,     // double
    ftCurrency,  // double, shown in the locale's currency format unless told otherwise
    ftDate,      // TDateTime, whole days
    ftDateTime,  // TDateTime with a time of day
    ftBoolean
};

enum class TQuenFieldAlignment { taLeftJustify, taRightJustify, taCenter };

enum class TQuenTableState { dsInactive, dsBrowse, dsEdit, dsInsert };

// One cell: null (monostate), text, whole number, double (floats, currency, dates) or boolean.
using TFieldValue = std::variant<std::monostate, std::string, std::int32_t, double, bool>;

class TQuenDataTable;

// Read-only view of one record's values, handed to calculated-field callbacks.
class TQuenRecordView {
public:
    TQuenRecordView(const TQuenDataTable& table, const std::vector<TFieldValue>& values, int depth)
        : fTable(table), fValues(values), fDepth(depth) {}
    TFieldValue Value(std::string_view fieldName) const;
    bool IsNull(std::string_view fieldName) const;
    std::string AsString(std::string_view fieldName) const;
    double AsFloat(std::string_view fieldName) const;
    std::int32_t AsInteger(std::string_view fieldName) const;
    bool AsBoolean(std::string_view fieldName) const;

private:
    const TQuenDataTable& fTable;
    const std::vector<TFieldValue>& fValues;
    int fDepth;
};

// Computes a calculated field from the other values of the same record; computed on every read.
using TQuenCalcFunction = std::function<TFieldValue(const TQuenRecordView&)>;

// A field definition, and the accessors of its value in the table's current record
// (the edit buffer while a record is being edited or appended).
class TQuenField {
public:
    TQuenField(TQuenDataTable& table, int index, std::string name, TQuenFieldType type, int size);
    TQuenField(const TQuenField&) = delete;
    TQuenField& operator=(const TQuenField&) = delete;

    const std::string& FieldName() const { return fFieldName; }
    TQuenFieldType DataType() const { return fDataType; }
    int Size() const { return fSize; }
    int Index() const { return fIndex; }

    // The caption; the field name when none was set.
    const std::string& DisplayLabel() const { return fDisplayLabel.empty() ? fFieldName : fDisplayLabel; }
    void SetDisplayLabel(std::string label) { fDisplayLabel = std::move(label); }
    const std::string& DisplayFormat() const { return fDisplayFormat; }
    void SetDisplayFormat(std::string format) { fDisplayFormat = std::move(format); }
    // What an empty value shows as; nothing unless set (a figure that cannot be given
    // can say so where another field's empty value stays blank).
    const std::string& NullText() const { return fNullText; }
    void SetNullText(std::string text) { fNullText = std::move(text); }
    bool Visible() const { return fVisible; }
    void SetVisible(bool visible) { fVisible = visible; }
    bool Required() const { return fRequired; }
    void SetRequired(bool required) { fRequired = required; }
    // Numbers without a display format show in the locale's currency format.
    bool Currency() const { return fCurrency; }
    void SetCurrency(bool currency);
    TQuenFieldAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TQuenFieldAlignment alignment) { fAlignment = alignment; }
    int DisplayWidth() const { return fDisplayWidth; }
    void SetDisplayWidth(int width) { fDisplayWidth = width; }
    // A number for the caller's own use (the spreadsheet export totals fields by it).
    int Tag() const { return fTag; }
    void SetTag(int tag) { fTag = tag; }

    bool Calculated() const { return static_cast<bool>(fCalc); }
    const TQuenCalcFunction& CalcFunction() const { return fCalc; }

    // The current record's value.
    TFieldValue Value() const;
    bool IsNull() const;
    std::string AsString() const;
    double AsFloat() const;
    std::int32_t AsInteger() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    // The current record's value as shown: display format, currency, general format;
    // an empty value shows its NullText.
    std::string DisplayText() const;

    // Writing needs the table in edit or insert state.
    void SetValue(const TFieldValue& value);
    void SetAsString(std::string_view text);
    void SetAsFloat(double value);
    void SetAsInteger(std::int64_t value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(TDateTime value);
    void Clear();

    // Converts a value to this field's stored kind; throws EQuentivaError when it cannot.
    TFieldValue Coerce(const TFieldValue& value) const;
    // Text of a stored value the way AsString shows it.
    std::string ValueAsString(const TFieldValue& value) const;
    // Text of a stored value the way DisplayText shows it.
    std::string ValueDisplayText(const TFieldValue& value,
                                 const TFormatSettings& settings = CurrentFormatSettings()) const;

private:
    friend class TQuenDataTable;
    TQuenDataTable& fTable;
    int fIndex;
    std::string fFieldName;
    TQuenFieldType fDataType;
    int fSize;
    std::string fDisplayLabel;
    std::string fDisplayFormat;
    std::string fNullText;
    bool fVisible = true;
    bool fRequired = false;
    bool fCurrency = false;
    TQuenFieldAlignment fAlignment = TQuenFieldAlignment::taLeftJustify;
    int fDisplayWidth = 0;
    int fTag = 0;
    TQuenCalcFunction fCalc;
};

class TQuenDataTable {
public:
    TQuenDataTable() = default;
    explicit TQuenDataTable(std::string name) : fName(std::move(name)) {}
    TQuenDataTable(const TQuenDataTable&) = delete;
    TQuenDataTable& operator=(const TQuenDataTable&) = delete;

    const std::string& Name() const { return fName; }
    void SetName(std::string name) { fName = std::move(name); }

    // ---- Field definitions (only while the table is closed) ----
    TQuenField& AddField(std::string_view name, TQuenFieldType type, int size = 0);
    // A calculated field: never stored, computed from the record on every read.
    TQuenField& AddCalculatedField(std::string_view name, TQuenFieldType type, int size, TQuenCalcFunction calc);
    void ClearFields();
    int FieldCount() const { return static_cast<int>(fFields.size()); }
    TQuenField& Fields(int index);
    const TQuenField& Fields(int index) const;
    // Case-insensitive; FindField answers nullptr, FieldByName throws.
    TQuenField* FindField(std::string_view name);
    const TQuenField* FindField(std::string_view name) const;
    TQuenField& FieldByName(std::string_view name);
    const TQuenField& FieldByName(std::string_view name) const;
    int FieldIndex(std::string_view name) const;  // -1 when absent

    // ---- Opening and closing ----
    // Opens the table empty with its field definitions.
    void CreateDataSet();
    // Drops the records (keeping the field definitions) and closes.
    void Close();
    bool Active() const { return fState != TQuenTableState::dsInactive; }
    TQuenTableState State() const { return fState; }
    // Removes every record; the table stays open.
    void EmptyDataSet();

    // ---- Sort order on one field (empty: the order of appending) ----
    void SetIndexFieldName(std::string_view name);
    const std::string& IndexFieldName() const { return fIndexFieldName; }

    // ---- Records ----
    int RecordCount() const { return static_cast<int>(fRows.size()); }
    bool IsEmpty() const { return fRows.empty(); }
    // Position of the current record in the table's order, from 0; -1 when empty.
    int RecNo() const { return fRows.empty() ? -1 : fCurrent; }
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveTo(int position);
    bool Eof() const { return fEof; }
    bool Bof() const { return fBof; }
    // Finds the first record whose field's text (AsString) equals the text; becomes current.
    bool Locate(std::string_view fieldName, std::string_view text, bool ignoreCase);

    // Starts a new record at the end (its place under an index is settled by Post).
    void Append();
    // Starts editing the current record; on an empty table this appends.
    void Edit();
    // Checks required fields and stores the record, which stays current.
    void Post();
    void Cancel();
    bool Modified() const { return fModified; }
    // Deletes the current record; the next one (or the new last one) becomes current.
    void Delete();

    // Called by Post before the required fields are checked; may set fields.
    void SetBeforePost(std::function<void(TQuenDataTable&)> handler) { fBeforePost = std::move(handler); }

    // ---- Plain row access, by position in the table's order ----
    TFieldValue CellValue(int position, int fieldIndex) const;
    TFieldValue CellValue(int position, std::string_view fieldName) const;
    std::string CellText(int position, int fieldIndex) const;
    std::string CellText(int position, std::string_view fieldName) const;

    // ---- Copying ----
    // Replaces this table's fields, sort order and records with those of the source
    // (calculated fields keep their callbacks) and opens it with the first record current.
    void CopyFrom(const TQuenDataTable& source);

private:
    friend class TQuenField;
    friend class TQuenRecordView;

    struct TRow {
        std::uint64_t Seq;  // order of appending, the tie-break under a sort order
        std::vector<TFieldValue> Values;
    };

    void CheckActive() const;
    void CheckInactive(std::string_view what) const;
    void CheckBrowseMode();
    void CheckEditing(const TQuenField& field) const;
    void CheckPosition(int position) const;
    const std::vector<TFieldValue>& CurrentValues() const;
    TFieldValue ReadValue(const std::vector<TFieldValue>& values, int fieldIndex, int depth) const;
    void WriteValue(int fieldIndex, TFieldValue value);
    bool RowBefore(const TRow& a, const TRow& b) const;
    int InsertPosition(const TRow& row) const;
    void Resort();

    std::string fName;
    std::vector<std::unique_ptr<TQuenField>> fFields;
    std::vector<TRow> fRows;  // in table order
    std::uint64_t fNextSeq = 0;
    std::string fIndexFieldName;
    int fIndexField = -1;
    TQuenTableState fState = TQuenTableState::dsInactive;
    int fCurrent = 0;
    bool fBof = true;
    bool fEof = true;
    std::vector<TFieldValue> fBuffer;      // edit buffer
    std::vector<TFieldValue> fNullRecord;  // what an empty table reads
    bool fModified = false;
    std::function<void(TQuenDataTable&)> fBeforePost;
};

}  // namespace quentiva
