/*
 * Turns the scheme's sensitivity-enabled objects into numbered items and resolves user text to an
 * item or to one of its fields. ListSensitivityItems builds the list once per command. FindItem,
 * FindField and AxisDescription all read that same list, and AxisDescription relies on each item's
 * Number being its position plus one. Each look-up failure raises a UsageError that names the
 * option the text came from.
 */
#include "SensitivityItems.h"

#include <algorithm>

#include "CliArguments.h"
#include "CliCommon.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "components/QuenUnitSale.h"
#include "foundation/TextHelpers.h"

namespace quentiva::cli {

std::vector<TSensitivityItem> ListSensitivityItems(TQuenScheme& scheme) {
    TSensitivityObjectList objects;
    scheme.GetListOfAllObjectsSensitivityEnabled(objects);
    std::vector<TSensitivityItem> items;
    for (const auto& entry : objects) {
        if (entry.Object == nullptr) continue;
        TSensitivityItem item;
        // The number comes from the items kept so far, not from the scheme's position, so a
        // skipped null object leaves no gap: objects A, null, B give items 1 and 2.
        item.Number = static_cast<int>(items.size()) + 1;
        item.Caption = TrimSpaces(entry.Caption);
        item.Object = entry.Object;
        entry.Object->GetListOfSensitivityFields(item.FieldTexts);
        // Fields runs parallel to FieldTexts, index for index, and FindField returns Fields[i] for
        // the matching FieldTexts[i].
        for (const auto& text : item.FieldTexts) item.Fields.push_back(SensitivityFieldFromText(text));
        items.push_back(std::move(item));
    }
    return items;
}

const TSensitivityItem& FindItem(const std::vector<TSensitivityItem>& items, const std::string& text,
                                 const std::string& option) {
    const std::string wanted = TrimSpaces(text);
    // Text that parses as a whole number is always taken as a number, so an item whose caption is
    // all digits can only be chosen by its number.
    if (const auto number = ParseWholeNumber(wanted)) {
        if (*number >= 1 && *number <= static_cast<long long>(items.size()))
            return items[static_cast<std::size_t>(*number - 1)];
        throw UsageError("unknown item " + Quote(wanted) + " for " + option + ": the items are numbered 1 to " +
                         std::to_string(items.size()) + " (see 'quentiva items')");
    }
    std::vector<const TSensitivityItem*> matches;
    for (const auto& item : items)
        if (item.Caption == wanted) matches.push_back(&item);
    if (matches.empty())
        throw UsageError("unknown item " + Quote(wanted) + " for " + option + " (see 'quentiva items')");
    // The list joins the numbers with commas and a final "and": items 2, 5 and 7 give "2, 5 and
    // 7", and items 2 and 7 give "2 and 7".
    if (matches.size() > 1) {
        std::string numbers;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            if (i > 0) numbers += i + 1 == matches.size() ? " and " : ", ";
            numbers += std::to_string(matches[i]->Number);
        }
        throw UsageError("the caption " + Quote(wanted) + " for " + option + " is ambiguous: items " + numbers +
                         " have it; give the number instead");
    }
    return *matches.front();
}

TQuenSensitivityField FindField(const TSensitivityItem& item, const std::string& text, const std::string& option) {
    const std::string wanted = TrimSpaces(text);
    for (std::size_t i = 0; i < item.FieldTexts.size(); ++i)
        if (SameText(item.FieldTexts[i], wanted)) return item.Fields[i];
    // Not offered by this item: tell a text that names no field at all from a field of other items.
    bool known = false;
    // Checks every field value below sen_NO_FIELD against the text; an empty text never counts as
    // known, so it gets the "unknown field" message.
    for (int f = 0; f < sen_NO_FIELD; ++f)
        if (!wanted.empty() && SameText(SensitivityFieldToText(static_cast<TQuenSensitivityField>(f)), wanted))
            known = true;
    std::string offered;
    for (std::size_t i = 0; i < item.FieldTexts.size(); ++i) offered += (i > 0 ? ", " : "") + item.FieldTexts[i];
    if (offered.empty()) offered = "none";
    if (!known)
        throw UsageError("unknown field " + Quote(wanted) + " for " + option + "; item " + std::to_string(item.Number) +
                         " offers: " + offered);
    throw UsageError("item " + std::to_string(item.Number) + " " + Quote(item.Caption) + " does not offer the field " +
                     Quote(wanted) + " for " + option + "; it offers: " + offered);
}

bool IsAggregate(const TSensitivityItem& item) {
    return dynamic_cast<const TQuenUnitManagerBase*>(item.Object) != nullptr;
}

std::string AxisDescription(const std::vector<TSensitivityItem>& items, const TSensitivityItem& item,
                            TQuenSensitivityField field) {
    const std::string fieldText = SensitivityFieldToText(field);
    if (const auto* sale = dynamic_cast<const TQuenUnitSale*>(item.Object)) {
        // The sale's unit is the nearest unit listed above it.
        for (int i = item.Number - 2; i >= 0; --i)
            if (const auto* unit = dynamic_cast<const TQuenUnit*>(items[static_cast<std::size_t>(i)].Object))
                return unit->UnitNameDev() + ": " + sale->DisplayName() + " - " + fieldText;
    }
    return item.Caption + " - " + fieldText;
}

}  // namespace quentiva::cli
