#pragma once
// Template part of the generic property reader (included by PublishedProperties.h).
#include <cstddef>
#include <optional>
#include <unordered_map>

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

template <class T>
void ReadPublishedProperties(const TLines& lines, T& object) {
    const auto& table = T::PublishedProperties();
    const TPropertyLineIndex index(lines);
    // A name that occurs twice applies the first line's value each time, so each
    // property's value is converted once.
    std::vector<std::optional<std::optional<TPropertyValue>>> converted(table.size());
    for (const auto& line : lines) {
        const std::string name = PropertyLineName(line);
        if (name.empty()) continue;
        std::size_t position = table.size();
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (SameText(table[i].Name, name)) {
                position = i;
                break;
            }
        }
        if (position == table.size()) continue;
        const auto& property = table[position];
        auto& slot = converted[position];
        if (!slot) {
            std::string valueText;
            TPropertyValue value;
            if (index.Find(name, valueText) &&
                PropertyValueFromText(valueText, property.Kind, property.ValueNames, value))
                slot.emplace(std::move(value));
            else
                slot.emplace(std::nullopt);
        }
        if (!slot->has_value()) continue;
        try {
            property.Set(object, **slot);
        } catch (const std::exception&) {
            // A value the setter refuses is skipped like any line that cannot be applied.
        }
    }
}

}  // namespace quentiva
