#pragma once
// Copies a table into a new spreadsheet file (.xlsx): optional bold title lines, a bold
// row of column labels, one row per record and optional column totals, with money in
// the currency's number format, column widths fitted to the longest text and a
// landscape page. Each Execute writes one new workbook; texts are always written as
// texts, never as formulas.
#include <string>

#include "foundation/FormatSettings.h"
#include "reports/QuenDataTable.h"

namespace quentiva {

class TFileReplacement;

enum TZEBGridLines { grNone, grTitlesOnly, grAllCells };
enum TExcelPrintOrientation { eoLandscape, eoPortrait };

class TZEBDataSetToExcel {
public:
    // The start of every error the export raises.
    static constexpr const char* ErrorPrefix = "There was an error creating the spreadsheet. The error message is: ";
    // Text cells keep at most this many characters.
    static constexpr int MaxTextCharacters = 250;
    // The sheet's limits.
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxRows = 1048576;

    std::string Title1, Title2, Title3;
    // None, a medium border round the label cells, or thin borders on every cell from
    // the labels down.
    TZEBGridLines GridLines = grNone;
    // Not owned; must outlive Execute.
    const TQuenDataTable* DataSet = nullptr;
    // The top-left cell, from 1.
    int StartRow = 1;
    int StartCol = 1;
    // Empty rows after the titles, less one: 0 still leaves one empty row.
    int GapAfterTitles = 0;
    // A name for the worksheet; one the spreadsheet cannot take is ignored.
    std::string SheetName;
    bool IncludeDataLabels = true;
    TExcelPrintOrientation PrintOrientation = eoLandscape;
    // Fit the printout to one page.
    bool PrintToSinglePage = false;
    // Fields whose tag equals it get a total one row below the data.
    int TotalTagValue = 99;
    // Leaves out fields whose name contains "Code".
    bool HideFieldsWithCodeInName = false;
    // Money number formats use this currency text; dates its short date format.
    TFormatSettings FormatSettings = CurrentFormatSettings();

    // Writes the workbook to a temporary file beside fileName and renames it over
    // fileName once complete; raises EQuentivaError starting with ErrorPrefix, leaving
    // any older file as it was.
    void Execute(const std::string& fileName) const;
    // The same into a replacement that the caller commits.
    void Execute(TFileReplacement& out) const;

    // The spreadsheet's name of a column from 1: "A", "Z", "AA", "AZ", "ZZ", "AAA" ...
    static std::string ColumnLetters(int column);
    // The number format of money: the currency text in quotes, then "###,##0.00".
    static std::string CurrencyNumberFormat(const std::string& currency);
    // A text as a cell takes it: double quotes become single quotes, cut to
    // MaxTextCharacters whole characters; invalid UTF-8 bytes become U+FFFD.
    static std::string CellText(const std::string& text);
};

}  // namespace quentiva
