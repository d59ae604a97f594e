/*
 * Lays out plain-text tables for the terminal, replaces control characters in text and writes CSV
 * lines. Render sizes each column to its widest cell, counting characters with CharacterCount,
 * then pads the first column with PadRight and the others with PadLeft.
 */
#include "TextTable.h"

#include <algorithm>

namespace quentiva::cli {

std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string PadLeft(std::string_view text, std::size_t width) {
    const std::size_t count = CharacterCount(text);
    return std::string(count < width ? width - count : 0, ' ') + std::string(text);
}

std::string PadRight(std::string_view text, std::size_t width) {
    const std::size_t count = CharacterCount(text);
    return std::string(text) + std::string(count < width ? width - count : 0, ' ');
}

std::string TTextTable::Render() const {
    std::size_t columns = fHeader.size();
    // The table is as wide as its longest row or its header, and shorter rows are filled out with
    // empty cells.
    for (const auto& row : fRows) columns = std::max(columns, row.size());
    std::vector<std::size_t> widths(columns, 0);
    auto measure = [&widths](const std::vector<std::string>& row) {
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], CharacterCount(row[c]));
    };
    measure(fHeader);
    for (const auto& row : fRows) measure(row);

    std::string out;
    auto emit = [&](const std::vector<std::string>& row) {
        std::string line;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::string cell = c < row.size() ? row[c] : std::string();
            if (c > 0) line += "  ";
            line += c == 0 ? PadRight(cell, widths[c]) : PadLeft(cell, widths[c]);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    };
    // An empty header prints no line at all.
    if (!fHeader.empty()) emit(fHeader);
    for (const auto& row : fRows) emit(row);
    return out;
}

std::string PrintableText(std::string_view text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && !(keepLineFeeds && c == '\n')) || c == 0x7F) {
            out += '?';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';  // a C1 control, two bytes in UTF-8
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        const std::string& f = fields[i];
        // A field without any of these characters is written as it is. Otherwise it is quoted with
        // each quote doubled, so a"b becomes "a""b".
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

}  // namespace quentiva::cli
