#pragma once
// Plain-text tables for the terminal, and CSV rows.
#include <string>
#include <string_view>
#include <vector>

namespace quentiva::cli {

// Columns separated by two spaces; the first column left-aligned, the others
// right-aligned (figures). Widths count characters, not bytes.
class TTextTable {
public:
    void SetHeader(std::vector<std::string> header) { fHeader = std::move(header); }
    void AddRow(std::vector<std::string> row) { fRows.push_back(std::move(row)); }
    std::string Render() const;

private:
    std::vector<std::string> fHeader;
    std::vector<std::vector<std::string>> fRows;
};

// Number of characters of UTF-8 text.
std::size_t CharacterCount(std::string_view text);
// Text padded with spaces to `width` characters, on the left or the right.
std::string PadLeft(std::string_view text, std::size_t width);
std::string PadRight(std::string_view text, std::size_t width);

// Text as a terminal may show it: every control character (C0 but the line feed when
// kept, DEL, C1) becomes "?", so that a scheme's texts cannot move the cursor, clear
// the screen or break a line where they should not. JSON escapes them instead.
std::string PrintableText(std::string_view text, bool keepLineFeeds = true);

// One CSV line: fields joined by commas, quoted where they hold a comma, a quote
// or a line break (quotes doubled), ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace quentiva::cli
