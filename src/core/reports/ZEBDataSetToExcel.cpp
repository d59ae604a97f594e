/*
 * Turns a table's visible fields into worksheet columns, then writes titles, labels, record rows
 * and SUM totals through libxlsxwriter into the replacement's temporary path before setting column
 * widths and page layout. The file-name Execute wraps the replacement one: it checks the folder,
 * writes the workbook, then commits. Failures from the library, the folder checks and the
 * replacement all leave through Fail, so every message starts with ErrorPrefix. Cell formats are
 * cached per combination of bold, number format and border, so a workbook gets one format object
 * per kind of cell.
 */
#include "reports/ZEBDataSetToExcel.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>
#include <vector>

#include "foundation/DateTimeUtils.h"
#include "foundation/FileReplacement.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& message) {
    throw EQuentivaError(std::string(TZEBDataSetToExcel::ErrorPrefix) + message);
}

// LXW_NO_ERROR passes silently; any other status becomes an error naming the step, followed by the
// library's own text.
void Check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) Fail(std::string(what) + ": " + lxw_strerror(error));
}

// Characters of UTF-8 text.
std::size_t CharacterCount(const std::string& text) {
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts
    // once and a stray invalid byte counts as one.
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// A spreadsheet date format from the short date format: the same letters ("dd/mm/yyyy").
std::string DateNumberFormat(const TFormatSettings& settings) {
    // The short date format is passed on unchanged, so it must already use the spreadsheet's
    // letters; only an empty one falls back.
    return settings.ShortDateFormat.empty() ? std::string("dd/mm/yyyy") : settings.ShortDateFormat;
}

// The replacement of the target, whose folder must exist and take new files (checked
// here, so that the writer never meets a folder it cannot use).
TFileReplacement ReplacementOf(const std::string& fileName) {
    const fs::path target(fileName);
    // A bare file name has an empty parent, so the current folder is the one checked.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code error;
    if (!fs::is_directory(folder, error)) Fail("the folder " + folder.string() + " does not exist");
    // Write permission lets the temporary file be created; execute (search) permission lets
    // entries inside the folder be reached.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) Fail("the folder " + folder.string() + " is not writable");
    // Errors from setting up the replacement are re-raised through Fail so they carry the export's
    // prefix too.
    try {
        return TFileReplacement(fileName);
    } catch (const EQuentivaError& e) {
        Fail(e.what());
    }
}

// The formats of the sheet, made once per kind of cell.
class TFormats {
public:
    // The workbook owns the formats it adds; the map only keeps pointers, so a TFormats must not
    // outlive its workbook.
    explicit TFormats(lxw_workbook* workbook) : fWorkbook(workbook) {}

    lxw_format* Get(bool bold, const std::string& numberFormat, std::uint8_t border) {
        // A plain cell needs no format object: nullptr gives libxlsxwriter's default format.
        if (!bold && numberFormat.empty() && border == LXW_BORDER_NONE) return nullptr;
        const auto key = std::make_tuple(bold, numberFormat, border);
        // Every later cell with the same combination reuses the cached pointer, so a thousand
        // money cells share one format.
        if (const auto it = fFormats.find(key); it != fFormats.end()) return it->second;
        lxw_format* format = workbook_add_format(fWorkbook);
        if (format == nullptr) Fail("cannot add a cell format");
        if (bold) format_set_bold(format);
        if (!numberFormat.empty()) format_set_num_format(format, numberFormat.c_str());
        if (border != LXW_BORDER_NONE) format_set_border(format, border);
        fFormats.emplace(key, format);
        return format;
    }

private:
    lxw_workbook* fWorkbook;
    std::map<std::tuple<bool, std::string, std::uint8_t>, lxw_format*> fFormats;
};

// What a column of the sheet shows: its field and how its cells are written.
struct TColumn {
    const TQuenField* Field;
    // The field's position in the table, which differs from the column's position once hidden or
    // "Code" fields have been skipped.
    int FieldIndex;
    std::string NumberFormat;  // money or date columns
    std::size_t Width = 0;     // the longest text, in characters
};

}  // namespace

std::string TZEBDataSetToExcel::ColumnLetters(int column) {
    std::string letters;
    // Bijective base 26: for 28, (27 % 26) gives 'B' and n becomes 1, then (0 % 26) gives 'A', so
    // "AB"; 0 or a negative column gives an empty string.
    for (int n = column; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

std::string TZEBDataSetToExcel::CurrencyNumberFormat(const std::string& currency) {
    std::string quoted;
    if (currency.find('"') == std::string::npos) {
        // "£" gives "\"£\"###,##0.00"; an empty currency gives the bare "###,##0.00".
        quoted = currency.empty() ? std::string() : "\"" + currency + "\"";
    } else {
        // A quote cannot sit inside a quoted text of a number format; each character is escaped instead.
        for (std::size_t i = 0; i < currency.size(); ++i) {
            // The backslash goes only before lead or single bytes, so a multibyte character stays
            // whole: a"b becomes \a\"\b.
            if ((static_cast<unsigned char>(currency[i]) & 0xC0) != 0x80) quoted += '\\';
            quoted += currency[i];
        }
    }
    return quoted + "###,##0.00";
}

std::string TZEBDataSetToExcel::CellText(const std::string& text) {
    std::string out;
    // A UTF-8 character takes at most four bytes, so this is the most the output can need.
    out.reserve(std::min<std::size_t>(text.size(), MaxTextCharacters * 4));
    int characters = 0;
    std::size_t i = 0;
    while (i < text.size() && characters < MaxTextCharacters) {
        const std::size_t start = i;
        // DecodeUtf8 reports whether the character at i was valid and moves i past what it read;
        // when it has not moved, the byte is skipped here so the loop still advances.
        if (DecodeUtf8(text, i)) {
            // A double quote is swapped for a single quote.
            if (text[start] == '"')
                out += '\'';
            else
                out.append(text, start, i - start);
        } else {
            // Each replacement character counts as one of the MaxTextCharacters.
            out += "\xEF\xBF\xBD";
            if (i == start) ++i;
        }
        ++characters;
    }
    return out;
}

void TZEBDataSetToExcel::Execute(const std::string& fileName) const {
    TFileReplacement replacement = ReplacementOf(fileName);
    Execute(replacement);
    try {
        // Commit is reached only after the workbook has been written and closed; an exception from
        // Execute skips it.
        replacement.Commit();
    } catch (const EQuentivaError& e) {
        Fail(e.what());
    }
}

void TZEBDataSetToExcel::Execute(TFileReplacement& out) const {
    const std::string& fileName = out.FileName();
    if (DataSet == nullptr) Fail("no table has been given");
    if (!DataSet->Active()) Fail("the table " + DataSet->Name() + " is not open");
    if (StartRow < 1 || StartCol < 1) Fail("the first cell must be at row 1 and column 1 or after");
    const TQuenDataTable& table = *DataSet;

    std::vector<TColumn> columns;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TQuenField& field = table.Fields(i);
        if (!field.Visible()) continue;
        // The match is case sensitive: a field named "code" stays.
        if (HideFieldsWithCodeInName && field.FieldName().find("Code") != std::string::npos) continue;
        TColumn column{&field, i, {}, 0};
        const TQuenFieldType type = field.DataType();
        // Only dates, and float or currency fields marked as money, get a number format; all other
        // columns keep the general format.
        if (type == TQuenFieldType::ftDate || type == TQuenFieldType::ftDateTime)
            column.NumberFormat = DateNumberFormat(FormatSettings);
        else if ((type == TQuenFieldType::ftFloat || type == TQuenFieldType::ftCurrency) && field.Currency())
            column.NumberFormat = CurrencyNumberFormat(FormatSettings.CurrencyString);
        columns.push_back(std::move(column));
    }
    // Computed in long long so a huge StartCol cannot overflow int; StartCol 16380 with six
    // columns needs 16385 and fails.
    const long long lastColumn = static_cast<long long>(StartCol) + static_cast<long long>(columns.size()) - 1;
    if (lastColumn > MaxColumns)
        Fail("the table needs " + std::to_string(lastColumn) + " columns; a sheet holds " + std::to_string(MaxColumns));
    // The worst case: three titles, the gap rows, a label row, the records, the empty row and the
    // total. StartRow 1, gap 0 and 10 records need row 17, the same row the total is written to.
    const long long lastRow = static_cast<long long>(StartRow) + 3 + GapAfterTitles + 1 + table.RecordCount() + 2;
    if (lastRow > MaxRows)
        Fail("the table needs " + std::to_string(lastRow) + " rows; a sheet holds " + std::to_string(MaxRows));

    lxw_workbook* workbook = workbook_new(out.TemporaryPath().c_str());
    if (workbook == nullptr) Fail("cannot create a workbook");
    // The workbook is closed (which writes the temporary file) whatever happens; the
    // replacement then either commits it or removes it.
    bool closed = false;
    // Guards against a second close, since the catch below also calls close after an error that
    // arrives once the workbook is already closed.
    auto close = [&]() {
        if (closed) return LXW_NO_ERROR;
        closed = true;
        return workbook_close(workbook);
    };
    try {
        lxw_worksheet* sheet = nullptr;
        // A name the library rejects is dropped silently and the sheet takes its default name.
        if (!SheetName.empty() && workbook_validate_sheet_name(workbook, SheetName.c_str()) == LXW_NO_ERROR)
            sheet = workbook_add_worksheet(workbook, SheetName.c_str());
        if (sheet == nullptr) sheet = workbook_add_worksheet(workbook, nullptr);
        if (sheet == nullptr) Fail("cannot add a worksheet");
        TFormats formats(workbook);
        // Columns are 0-based for libxlsxwriter, while the text helper takes the 1-based row and
        // converts it.
        const auto col0 = static_cast<lxw_col_t>(StartCol - 1);
        auto text = [&](int row, lxw_col_t col, const std::string& value, lxw_format* format) {
            Check(worksheet_write_string(sheet, static_cast<lxw_row_t>(row - 1), col, value.c_str(), format),
                  "cannot write a cell");
        };

        int row = StartRow;
        for (const std::string* title : {&Title1, &Title2, &Title3}) {
            // An empty title leaves no row behind.
            if (title->empty()) continue;
            text(row, col0, CellText(*title), formats.Get(true, "", LXW_BORDER_NONE));
            ++row;
        }
        // A gap of 2 adds three empty rows, 0 adds one, and -1 or less adds none.
        if (GapAfterTitles >= 0) row += GapAfterTitles + 1;

        std::size_t titleWidth = 0;
        // An empty table gets no labels: one blank row, then the message, whose 13 characters set
        // the first column's minimum width.
        if (table.IsEmpty()) {
            ++row;
            text(row, col0, "No data found", nullptr);
            titleWidth = 13;
        } else {
            if (IncludeDataLabels) {
                const std::uint8_t border = GridLines == grTitlesOnly   ? LXW_BORDER_MEDIUM
                                            : GridLines == grAllCells ? LXW_BORDER_THIN
                                                                      : LXW_BORDER_NONE;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    const std::string label = CellText(TrimSpaces(columns[c].Field->DisplayLabel()));
                    text(row, col0 + static_cast<lxw_col_t>(c), label, formats.Get(true, "", border));
                    // Bold type is wider.
                    columns[c].Width = std::max(columns[c].Width, CharacterCount(label) + 1);
                }
                ++row;
            }
            const int dataStartRow = row;
            int dataEndRow = row;
            // Data cells are bordered only with grAllCells; grTitlesOnly borders just the labels.
            const std::uint8_t cellBorder = GridLines == grAllCells ? LXW_BORDER_THIN : LXW_BORDER_NONE;
            for (int r = 0; r < table.RecordCount(); ++r) {
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    TColumn& column = columns[c];
                    const TQuenField& field = *column.Field;
                    const TFieldValue value = table.CellValue(r, column.FieldIndex);
                    const auto col = col0 + static_cast<lxw_col_t>(c);
                    const auto sheetRow = static_cast<lxw_row_t>(row - 1);
                    lxw_format* format = formats.Get(false, column.NumberFormat, cellBorder);
                    std::string shown;  // what the cell shows, for the column's width
                    auto number = [&](double v) {
                        Check(worksheet_write_number(sheet, sheetRow, col, v, format), "cannot write a cell");
                    };
                    // A null value holds std::monostate; every branch below leaves the cell blank
                    // in that case.
                    const bool isNull = std::holds_alternative<std::monostate>(value);
                    switch (field.DataType()) {
                        case TQuenFieldType::ftString: {
                            shown = CellText(field.ValueAsString(value));
                            // An empty text leaves the cell unwritten rather than writing an empty
                            // string.
                            if (!shown.empty()) text(row, col, shown, format);
                            break;
                        }
                        case TQuenFieldType::ftDate:
                        case TQuenFieldType::ftDateTime: {
                            // A date is written as its serial number under the date format; 0 is
                            // treated like null and left blank.
                            const double d = isNull ? 0.0 : std::get<double>(value);
                            if (d != 0) {
                                number(d);
                                shown = FormatDateTime(FormatSettings.ShortDateFormat, d, FormatSettings);
                            }
                            break;
                        }
                        case TQuenFieldType::ftInteger: {
                            // Zero integers are left blank.
                            if (!isNull && std::get<std::int32_t>(value) != 0) {
                                number(std::get<std::int32_t>(value));
                                shown = std::to_string(std::get<std::int32_t>(value));
                            }
                            break;
                        }
                        case TQuenFieldType::ftFloat: {
                            if (isNull) break;
                            // A float marked as money is a number, 0 included; any other shows its display text.
                            if (field.Currency()) {
                                number(std::get<double>(value));
                                shown = FormatSettings.CurrencyString +
                                        FormatFloat("###,##0.00", std::get<double>(value), FormatSettings);
                            } else {
                                shown = CellText(field.ValueDisplayText(value, FormatSettings));
                                if (!shown.empty()) text(row, col, shown, format);
                            }
                            break;
                        }
                        case TQuenFieldType::ftCurrency: {
                            // Unlike a money float, a currency field that is zero is left blank.
                            if (isNull || std::get<double>(value) == 0) break;
                            const double d = std::get<double>(value);
                            number(d);
                            // The width text mirrors the cell's look: the currency text and
                            // grouped digits for money, else the general number text.
                            shown = field.Currency()
                                        ? FormatSettings.CurrencyString + FormatFloat("###,##0.00", d, FormatSettings)
                                        : FloatToStrGeneral(d, FormatSettings);
                            break;
                        }
                        // Booleans are never written, so their columns keep only the label's
                        // width.
                        case TQuenFieldType::ftBoolean: break;
                    }
                    column.Width = std::max(column.Width, CharacterCount(shown));
                }
                // Row numbers here are 1-based like A1 references, so the first and last record
                // rows feed the SUM range directly.
                dataEndRow = row;
                ++row;
            }
            // Totals one empty row below the data.
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (columns[c].Field->Tag() != TotalTagValue) continue;
                // StartCol 2 with c = 1 gives "C"; with records on rows 5 to 9 the formula reads
                // =SUM(C5:C9).
                const std::string letters = ColumnLetters(StartCol + static_cast<int>(c));
                const std::string formula = "=SUM(" + letters + std::to_string(dataStartRow) + ":" + letters +
                                            std::to_string(dataEndRow) + ")";
                // Passing the 1-based row unchanged as the 0-based index puts the total one row
                // lower, leaving row itself empty.
                Check(worksheet_write_formula(sheet, static_cast<lxw_row_t>(row), col0 + static_cast<lxw_col_t>(c),
                                              formula.c_str(), formats.Get(false, columns[c].NumberFormat, cellBorder)),
                      "cannot write a total");
            }
        }

        // Widths from the longest text (this libxlsxwriter has no automatic fit).
        for (std::size_t c = 0; c < columns.size(); ++c) {
            std::size_t width = columns[c].Width;
            if (c == 0) width = std::max(width, titleWidth);
            // A 20-character column gets 20 * 1.1 + 2 = 24; the result stays between the default
            // width of 8.43 and the maximum of 255.
            const double excelWidth = std::min(255.0, std::max(8.43, static_cast<double>(width) * 1.1 + 2));
            const auto col = col0 + static_cast<lxw_col_t>(c);
            Check(worksheet_set_column(sheet, col, col, excelWidth, nullptr), "cannot set a column width");
        }
        if (PrintOrientation == eoLandscape)
            worksheet_set_landscape(sheet);
        else
            worksheet_set_portrait(sheet);
        // One page wide and one page tall.
        if (PrintToSinglePage) worksheet_fit_to_pages(sheet, 1, 1);

        // The library's own message says what it was doing; the system's says why.
        errno = 0;
        const lxw_error closing = close();
        const int reason = errno;
        if (closing != LXW_NO_ERROR)
            Fail(std::string("cannot write ") + fileName + ": " + lxw_strerror(closing) +
                 (reason != 0 ? " (" + SystemMessage(reason) + ")" : std::string()));
    } catch (...) {
        // The workbook is closed even after an error so its file and memory are released; the
        // result is ignored and the original exception goes on.
        close();
        throw;
    }
}

}  // namespace quentiva
