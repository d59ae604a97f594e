#pragma once
// Template part of the generic property reader (included by PublishedProperties.h).
#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "storage/LoadReport.h"

namespace quentiva {

// The name of a property line: the text before the first "=" (empty without one).
std::string PropertyLineName(std::string_view line);

// First-occurrence look-up over one section's lines, built once per read so that a
// long section costs linear time rather than a scan per line.
class TPropertyLineIndex {
public:
    explicit TPropertyLineIndex(const TLines& lines);
    // As FindPropertyValueText, for the lines given to the constructor.
    bool Find(std::string_view name, std::string& valueText) const;

private:
    const TLines& fLines;
    std::unordered_map<std::string, std::size_t> fFirstLine;  // upper-cased name -> line index
};

// The value of lines[index], a line named `name`, after an encoded companion line
// right after it is applied.
std::string PropertyValueTextAt(const TLines& lines, std::size_t index, std::string_view name);

namespace detail {

// For each row of a class's table, the first row with the same name (case ignored):
// the row that a line of that name is applied to.
template <class T>
const std::vector<std::size_t>& FirstRowOfName() {
    static const std::vector<std::size_t> rows = [] {
        const auto& table = T::PublishedProperties();
        std::vector<std::size_t> first(table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            first[i] = i;
            for (std::size_t j = 0; j < i; ++j) {
                if (SameText(table[j].Name, table[i].Name)) {
                    first[i] = j;
                    break;
                }
            }
        }
        return first;
    }();
    return rows;
}

// Whether a line the table has no row for is the encoded companion ("Name.Encoded=")
// of one of its properties, read together with that property's own line.
template <class T>
bool IsEncodedCompanionLine(std::string_view name) {
    constexpr std::string_view suffix = ".Encoded";
    if (name.size() <= suffix.size() || !SameText(name.substr(name.size() - suffix.size()), suffix)) return false;
    const std::string_view base = name.substr(0, name.size() - suffix.size());
    const auto& table = T::PublishedProperties();
    return std::any_of(table.begin(), table.end(), [base](const auto& p) { return SameText(p.Name, base); });
}

}  // namespace detail

template <class T>
void ReadPublishedProperties(const TLines& lines, T& object) {
    const auto& table = T::PublishedProperties();
    const auto& firstRow = detail::FirstRowOfName<T>();
    // A name that occurs twice applies the first line's value each time, so each
    // property's value is converted once, from the first line of its name: reading
    // in line order, that is the line met first.
    std::vector<std::optional<std::optional<TPropertyValue>>> converted(table.size());
    // Files list the properties in table order, so the row after the last one found
    // is tried before the whole table is searched.
    std::size_t nextRow = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::string_view line = lines[l];
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) {
            if (line.find_first_not_of(" \t") != std::string_view::npos) TSkippedLineTally::NoteSkippedLine();
            continue;
        }
        const std::string_view name = line.substr(0, eq);
        std::size_t row = table.size();
        if (nextRow < table.size() && SameText(table[nextRow].Name, name)) {
            row = nextRow;
        } else {
            for (std::size_t i = 0; i < table.size(); ++i) {
                if (SameText(table[i].Name, name)) {
                    row = i;
                    break;
                }
            }
        }
        if (row == table.size()) {
            if (!detail::IsEncodedCompanionLine<T>(name)) TSkippedLineTally::NoteSkippedLine();
            continue;
        }
        nextRow = row + 1;
        const std::size_t position = firstRow[row];
        const auto& property = table[position];
        auto& slot = converted[position];
        if (!slot) {
            TPropertyValue value;
            if (PropertyValueFromText(PropertyValueTextAt(lines, l, name), property.Kind, property.ValueNames, value))
                slot.emplace(std::move(value));
            else
                slot.emplace(std::nullopt);
        }
        if (!slot->has_value()) {
            TSkippedLineTally::NoteSkippedLine();
            continue;
        }
        try {
            property.Set(object, **slot);
        } catch (const std::exception&) {
            // A value the setter refuses is skipped like any line that cannot be applied.
            TSkippedLineTally::NoteSkippedLine();
        }
    }
}

}  // namespace quentiva
