#pragma once
// The objects of a scheme that a sensitivity table can vary, as the tool numbers and
// names them, and the look-ups of an item and of one of its fields from user text.
#include <string>
#include <vector>

#include "scheme/QuenScheme.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva::cli {

struct TSensitivityItem {
    int Number = 0;           // from 1, in the scheme's order
    std::string Caption;      // trimmed
    IQuenSensitivity* Object = nullptr;
    std::vector<std::string> FieldTexts;   // as the object offers them
    std::vector<TQuenSensitivityField> Fields;
};

// Every object the scheme offers, numbered from 1.
std::vector<TSensitivityItem> ListSensitivityItems(TQuenScheme& scheme);

// The item given as its number or its caption (compared after trimming); refuses an
// unknown item and a caption shared by several items (naming their numbers).
const TSensitivityItem& FindItem(const std::vector<TSensitivityItem>& items, const std::string& text,
                                 const std::string& option);

// The field of the item given by its text (compared after trimming, letter case
// ignored); refuses a text that names no field and a field the item does not offer.
TQuenSensitivityField FindField(const TSensitivityItem& item, const std::string& text, const std::string& option);

// Whether the item varies a group of units (an "all units" kind).
bool IsAggregate(const TSensitivityItem& item);

// How an axis of the table is described: for a sale line, its unit's name, ": ",
// the sale's name; for any other item its caption; then " - " and the field text.
std::string AxisDescription(const std::vector<TSensitivityItem>& items, const TSensitivityItem& item,
                            TQuenSensitivityField field);

}  // namespace quentiva::cli
