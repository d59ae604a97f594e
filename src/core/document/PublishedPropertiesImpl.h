#pragma once
// Template part of the generic property reader (included by PublishedProperties.h).

namespace quentiva {

// The name of a property line: the text before the first "=" (empty without one).
std::string PropertyLineName(std::string_view line);

template <class T>
void ReadPublishedProperties(const TLines& lines, T& object) {
    const auto& table = T::PublishedProperties();
    for (const auto& line : lines) {
        const std::string name = PropertyLineName(line);
        if (name.empty()) continue;
        const TPublishedProperty<T>* property = nullptr;
        for (const auto& p : table) {
            if (SameText(p.Name, name)) {
                property = &p;
                break;
            }
        }
        if (property == nullptr) continue;
        std::string valueText;
        if (!FindPropertyValueText(lines, name, valueText)) continue;
        TPropertyValue value;
        if (!PropertyValueFromText(valueText, property->Kind, property->ValueNames, value)) continue;
        try {
            property->Set(object, value);
        } catch (const std::exception&) {
            // A value the setter refuses is skipped like any line that cannot be applied.
        }
    }
}

}  // namespace quentiva
