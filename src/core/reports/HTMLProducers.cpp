/*
 * Implements the escaping, file-URL and count helpers and the two producers the HTML reports are
 * built with. ProduceContent scans a template once, left to right, and swaps each "<#Name ...>"
 * tag for a field's escaped display text and then whatever the handler makes of it.
 * TTableProducer::Content reads its data table from the current record onward and moves the cursor
 * forward as it writes rows, so each call continues where the last one stopped. FillEmptyCells is
 * a separate pass over finished markup that puts a non-breaking space into cells with no content.
 */
#include "reports/HTMLProducers.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

std::string HTMLEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            // '&' must become "&amp;" so that a reference already present in the text is shown
            // literally rather than read as markup.
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string FileURL(const std::string& path) {
    std::error_code ec;
    // The error_code overload is used so that a path which cannot be made absolute falls back to
    // the text as given instead of throwing.
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    const std::string text = ec ? path : absolute.lexically_normal().string();
    static const char* const hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The byte is tested as unsigned char because std::isalnum requires a value representable
        // as unsigned char; every byte of a multi-byte character fails the test and is encoded.
        if (std::isalnum(u) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += c;
        } else {
            out += '%';
            // The high nibble comes first, then the low one: a space, byte 0x20, becomes "%20".
            out += hex[u >> 4];
            out += hex[u & 0x0F];
        }
    }
    return out;
}

std::string GroupedCount(long long count) { return FormatFloat("#,##0", static_cast<double>(count)); }

std::string FillEmptyCells(const std::string& html) {
    std::string out;
    out.reserve(html.size() + 256);
    std::size_t from = 0;
    while (true) {
        // Each match is the '>' that ends some tag and is immediately followed by a cell close;
        // the text up to and including that '>' is copied before the cell is judged.
        const std::size_t close = html.find("></TD>", from);
        if (close == std::string::npos) break;
        out.append(html, from, close + 1 - from);
        // Empty when the markup just closed is the cell's own opening tag.
        const std::size_t open = html.rfind('<', close);
        // Only an uppercase "<TD" followed by '>' or a space counts, so header cells and lowercase
        // cells are left alone; "<TD ALIGN="right"></TD>" becomes "<TD ALIGN="right">&nbsp;</TD>".
        if (open != std::string::npos && html.compare(open, 3, "<TD") == 0 &&
            (html[open + 3] == '>' || html[open + 3] == ' '))
            out += "&nbsp;";
        // Resumes at the '<' of "</TD>", so that close tag is copied with the next chunk.
        from = close + 1;
    }
    out.append(html, from, std::string::npos);
    return out;
}

bool IsTag(const std::string& tag, std::string_view name) { return SameText(tag, name); }

std::string ProduceContent(std::string_view templateText, const TQuenDataTable* dataSet, const TTagHandler& handler) {
    std::string out;
    out.reserve(templateText.size() + templateText.size() / 2);
    std::size_t from = 0;
    while (true) {
        // A "<#" with no later '>' ends the scan, and it is copied through unchanged with the rest
        // of the template.
        const std::size_t start = templateText.find("<#", from);
        if (start == std::string_view::npos) break;
        const std::size_t end = templateText.find('>', start + 2);
        if (end == std::string_view::npos) break;
        out.append(templateText.substr(from, start - from));
        std::string_view inside = templateText.substr(start + 2, end - start - 2);
        // The tag name stops at the first whitespace and any words after it are dropped, so
        // "<#Chart3 width=50>" is looked up as "Chart3".
        const std::size_t space = inside.find_first_of(" \t\r\n");
        const std::string tag(inside.substr(0, space));
        std::string replacement;
        if (dataSet != nullptr) {
            // The field lookup comes first so that the handler sees the field's escaped text and
            // may keep or override it.
            if (const TQuenField* field = dataSet->FindField(tag)) replacement = HTMLEscape(field->DisplayText());
        }
        if (handler) handler(tag, replacement);
        out += replacement;
        from = end + 1;
    }
    out.append(templateText.substr(from));
    return out;
}

namespace {

const char* AlignText(THTMLAlign align) { return align == THTMLAlign::haRight ? "right" : "left"; }

}  // namespace

std::string TTableProducer::Content() {
    std::string out = Header;
    out += "<TABLE";
    if (!Width.empty()) out += " WIDTH=\"" + Width + "\"";
    if (CellSpacing >= 0) out += " CELLSPACING=\"" + std::to_string(CellSpacing) + "\"";
    if (CellPadding >= 0) out += " CELLPADDING=\"" + std::to_string(CellPadding) + "\"";
    if (Border >= 0) out += " BORDER=\"" + std::to_string(Border) + "\"";
    out += ">\n<THEAD><TR>";
    for (std::size_t c = 0; c < Columns.size(); ++c) {
        const TTableColumn& column = Columns[c];
        std::string text = column.Caption.empty() ? std::string("&nbsp;") : HTMLEscape(column.Caption);
        std::string bgColor;
        if (OnFormatCell) OnFormatCell(0, static_cast<int>(c), text, bgColor);
        out += "<TH ALIGN=\"";
        out += AlignText(column.Align);
        out += '"';
        if (!bgColor.empty()) out += " BGCOLOR=\"" + bgColor + "\"";
        if (!column.CaptionAttributes.empty()) out += " " + column.CaptionAttributes;
        out += ">" + text + "</TH>";
    }
    out += "</TR></THEAD>\n<TBODY>\n";

    int total = 0;
    int written = 0;
    // Only an open, non-empty table that is not already past its end is read; otherwise the body
    // stays empty and total stays 0, so no count line follows.
    if (DataSet != nullptr && DataSet->Active() && !DataSet->IsEmpty() && !DataSet->Eof()) {
        total = DataSet->RecordCount() - DataSet->RecNo();
        std::vector<const TQuenField*> fields;
        // Fields are looked up once, before any row, and one is looked up for every column, so
        // each column's FieldName must name a field of the table.
        for (const TTableColumn& column : Columns) fields.push_back(&DataSet->FieldByName(column.FieldName));
        // Stops at MaxRows or at the table's end; a MaxRows of 0 or less writes no rows.
        while (written < MaxRows && !DataSet->Eof()) {
            ++written;
            out += "<TR>";
            for (std::size_t c = 0; c < Columns.size(); ++c) {
                std::string text = HTMLEscape(fields[c]->DisplayText());
                if (text.empty()) text = "&nbsp;";
                std::string bgColor;
                // written has already been incremented, so the first record is passed as row 1,
                // after the caption row 0.
                if (OnFormatCell) OnFormatCell(written, static_cast<int>(c), text, bgColor);
                out += "<TD ALIGN=\"";
                out += AlignText(Columns[c].Align);
                out += '"';
                // Amounts stay on one line however narrow the page.
                if (Columns[c].Align == THTMLAlign::haRight) out += " NOWRAP";
                if (!bgColor.empty()) out += " BGCOLOR=\"" + bgColor + "\"";
                out += ">" + text + "</TD>";
            }
            out += "</TR>\n";
            DataSet->Next();
        }
    }
    out += "</TBODY>\n</TABLE>\n";
    // The count line appears only when fewer rows were written than the total.
    if (written < total)
        out += "<P>Showing the first " + GroupedCount(written) + " of " + GroupedCount(total) + " rows.</P>\n";
    out += Footer;
    return out;
}

}  // namespace quentiva
