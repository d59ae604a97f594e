#pragma once
// The two tools the HTML reports are made with: a page producer that fills a template's
// "<#Name>" tags from the current record of a table and from a tag handler, and a table
// producer that writes a table's records as an HTML table. Every text that is not
// markup written here is escaped on its way in.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/QuenDataTable.h"

namespace quentiva {

// The text with &, <, >, " and ' written as character references.
std::string HTMLEscape(std::string_view text);
// A file path as a file URL: made absolute, every byte other than letters, digits,
// "-", ".", "_", "~" and "/" percent-encoded.
std::string FileURL(const std::string& path);
// A number of records in the locale's digit grouping ("2,400").
std::string GroupedCount(long long count);
// "&nbsp;" goes into every table cell left empty ("<TD ...></TD>"), so that no cell collapses.
std::string FillEmptyCells(const std::string& html);

// Answers the replacement of a tag (the name as written, compared without regard to
// case). `replacement` arrives holding the field's escaped display text when the tag
// names a field of the producer's table, else empty; the handler may keep, extend or
// replace it.
using TTagHandler = std::function<void(const std::string& tag, std::string& replacement)>;

// Replaces every "<#Name>" of the template: first by the escaped display text of the
// table's field of that name for the current record, then through the handler. Tags
// that are neither become empty. Replacements are never scanned for tags themselves.
std::string ProduceContent(std::string_view templateText, const TQuenDataTable* dataSet, const TTagHandler& handler);

// Compares a tag name with a name, without regard to case.
bool IsTag(const std::string& tag, std::string_view name);

enum class THTMLAlign { haLeft, haRight };

struct TTableColumn {
    std::string FieldName;
    // Shown as given (escaped).
    std::string Caption;
    THTMLAlign Align = THTMLAlign::haLeft;
    // Attributes added to the caption cell, such as WIDTH="25%".
    std::string CaptionAttributes;
};

// May change a cell's HTML (already escaped) and set its background colour. Row 0 is
// the caption row, row 1 the first record written; columns count from 0.
using TFormatCellHook = std::function<void(int row, int column, std::string& cellHTML, std::string& bgColor)>;

class TTableProducer {
public:
    TQuenDataTable* DataSet = nullptr;
    std::vector<TTableColumn> Columns;
    int MaxRows = 20;
    // Attributes of the table element; empty or negative ones are left out.
    std::string Width;  // "100%"
    int CellSpacing = -1;
    int CellPadding = -1;
    int Border = -1;
    // Markup written before and after the table.
    std::string Header;
    std::string Footer;
    TFormatCellHook OnFormatCell;

    // The table of at most MaxRows records from the table's current record on, which
    // it moves past them. When records remain, a line after the table says how many
    // were shown: "Showing the first 250 of 2,400 rows.".
    std::string Content();
};

}  // namespace quentiva
