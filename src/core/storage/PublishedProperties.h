#pragma once
// Persistence by declaration: each persistable class exposes a static table of its
// published properties in declaration order. The generic writer and reader walk the
// table; nothing else lists property names.
//
// A class T provides:   static const TPropertyTable<T>& PublishedProperties();
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "foundation/TextHelpers.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

enum class TPropertyKind { pkInteger, pkDouble, pkDateTime, pkBoolean, pkEnumeration, pkSet, pkText };

// A property value in transit: integers, enumeration ordinals and set masks as
// int32, doubles and date-times as double, booleans as bool, texts as string.
using TPropertyValue = std::variant<std::int32_t, double, bool, std::string>;

template <class T>
struct TPublishedProperty {
    std::string_view Name;
    TPropertyKind Kind;
    std::span<const std::string_view> ValueNames;  // enumeration and set kinds
    std::function<TPropertyValue(const T&)> Get;
    std::function<void(T&, const TPropertyValue&)> Set;
};

template <class T>
using TPropertyTable = std::vector<TPublishedProperty<T>>;

namespace detail {
template <class V>
TPropertyValue ToPropertyValue(const V& v) {
    if constexpr (std::is_same_v<V, bool>) return v;
    else if constexpr (std::is_enum_v<V>) return static_cast<std::int32_t>(v);
    else if constexpr (std::is_same_v<V, TQuenInflation>) return static_cast<std::int32_t>(v.Mask());
    else if constexpr (std::is_integral_v<V>) return static_cast<std::int32_t>(v);
    else if constexpr (std::is_floating_point_v<V>) return static_cast<double>(v);
    else return std::string(v);
}
template <class V>
V FromPropertyValue(const TPropertyValue& p) {
    if constexpr (std::is_same_v<V, bool>) return std::get<bool>(p);
    else if constexpr (std::is_enum_v<V>) return static_cast<V>(std::get<std::int32_t>(p));
    else if constexpr (std::is_same_v<V, TQuenInflation>)
        return TQuenInflation::FromMask(static_cast<std::uint32_t>(std::get<std::int32_t>(p)));
    else if constexpr (std::is_integral_v<V>) return static_cast<V>(std::get<std::int32_t>(p));
    else if constexpr (std::is_floating_point_v<V>) return static_cast<V>(std::get<double>(p));
    else return std::get<std::string>(p);
}
}  // namespace detail

// Builds a table row from a getter and a setter member function, e.g.
//   Published<TQuenUnit>("BuildRate", TPropertyKind::pkDouble, &TQuenUnit::BuildRate, &TQuenUnit::SetBuildRate)
//   Published<TQuenUnit>("ValuationBasis", TPropertyKind::pkEnumeration, &TQuenUnit::ValuationBasis,
//                        &TQuenUnit::SetValuationBasis, DevValuationTypeNames)
// The getter may return by value or by const reference; the setter may take its
// argument by value or by const reference.
template <class T, class Getter, class Setter>
TPublishedProperty<T> Published(std::string_view name, TPropertyKind kind, Getter getter, Setter setter,
                                std::span<const std::string_view> valueNames = {}) {
    using V = std::remove_cvref_t<std::invoke_result_t<Getter, const T&>>;
    TPublishedProperty<T> p;
    p.Name = name;
    p.Kind = kind;
    p.ValueNames = valueNames;
    p.Get = [getter](const T& obj) { return detail::ToPropertyValue<V>(std::invoke(getter, obj)); };
    p.Set = [setter](T& obj, const TPropertyValue& v) { std::invoke(setter, obj, detail::FromPropertyValue<V>(v)); };
    return p;
}

// Value text of a property by its kind, as written in scheme files
// (numbers always with "." as decimal separator).
std::string PropertyValueToText(const TPropertyValue& value, TPropertyKind kind,
                                std::span<const std::string_view> valueNames);
// Converts a value text by kind; false when it does not convert (the caller skips the line).
bool PropertyValueFromText(std::string_view text, TPropertyKind kind, std::span<const std::string_view> valueNames,
                           TPropertyValue& value);

// Plain and encoded lines of one property (a text that a plain line cannot hold
// gets a following "Name.Encoded=" line).
void AppendPropertyLines(TLines& list, std::string_view name, TPropertyKind kind,
                         std::span<const std::string_view> valueNames, const TPropertyValue& value);

// The value of the first line of `lines` named `name` (case ignored), after an
// encoded companion line is applied; false when no line has that name.
bool FindPropertyValueText(const TLines& lines, std::string_view name, std::string& valueText);

// Appends one property line per published property, in declaration order.
template <class T>
void WritePublishedProperties(TLines& list, const T& object) {
    for (const auto& p : T::PublishedProperties())
        AppendPropertyLines(list, p.Name, p.Kind, p.ValueNames, p.Get(object));
}

// Applies each line through the setters in line order; a line that cannot be
// applied (no such property, an empty name, a value that does not convert, a setter
// that refuses it) is skipped and the property keeps its value. A name that occurs
// twice applies the first line's value both times.
template <class T>
void ReadPublishedProperties(const TLines& lines, T& object);

}  // namespace quentiva

#include "storage/PublishedPropertiesImpl.h"
