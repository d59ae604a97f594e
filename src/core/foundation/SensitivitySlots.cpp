/*
 * Keeps each slot's field, original text and candidate texts, and turns the interface calls into
 * calls on the object's hooks. Preparing reads the field's value and step and stores the
 * candidates. Changing applies a candidate through ApplySensitivityText, and restoring applies the
 * stored original text. Reads return the decorated text or the display number. Slot 2 mirrors slot
 * 1, and the single-slot class guards slot 1's change.
 */
#include "foundation/SensitivitySlots.h"

#include <cstddef>

#include "foundation/NumberFormat.h"
#include "foundation/PropertyChecks.h"
#include "foundation/QuentivaError.h"
#include "foundation/SensitivityCandidates.h"

namespace quentiva {

double SensitivityNumber(const std::string& text) {
    const auto value = TextToFloat(text);
    // TextToFloat yields an empty optional for a text that is not a number, and that case throws
    // here.
    if (!value) throw EQuentivaError("\"" + text + "\" is not a valid sensitivity value");
    return *value;
}

double SensitivityNumberAt(const std::vector<std::string>& values, int index) {
    // Unlike SensitivityNumber, this never throws. A bad index or an unreadable text both give 0.
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return 0;
    return TextToFloat(values[static_cast<std::size_t>(index)]).value_or(0.0);
}

// 0.25 becomes 25, shown as "25%".
std::string PercentText(double fraction) { return FloatToStrGeneral(fraction * 100) + "%"; }

// ---- One slot ----

const std::string& TSensitivitySlot::TextAt(int index) const {
    // Throws before the vector is indexed. An unprepared slot has an empty list, so every index
    // throws.
    CheckIndex("Sensitivity value", index, Values.size());
    return Values[static_cast<std::size_t>(index)];
}

void TSensitivitySlot::RemoveLow(int newTotal) {
    // A negative total counts as zero and empties the list.
    if (newTotal < 0) newTotal = 0;
    const auto total = static_cast<std::size_t>(newTotal);
    // Keeps the last newTotal entries, which are the highest. Five values with newTotal 3 lose the
    // first two. A total at or above the size changes nothing.
    if (Values.size() > total) Values.erase(Values.begin(), Values.end() - static_cast<std::ptrdiff_t>(total));
}

// ---- Two slots ----

std::vector<std::string> TSensitivitySlots::SensitivityCandidates(TQuenSensitivityField /*field*/, double value,
                                                                  int valuesEitherSide, double step) const {
    // The field is ignored, and the run is formatted in the current format settings.
    return SensitivityCandidateTexts(value, valuesEitherSide, step);
}

double TSensitivitySlots::SensitivityDisplayNumber(TQuenSensitivityField /*field*/, double value) const {
    return value;
}

void TSensitivitySlots::PrepareSlot(TSensitivitySlot& slot, TQuenSensitivityField field, int valuesEitherSide,
                                    double incrementAmount, TQuenSensitivityType incrementType) {
    // The list is emptied before the acceptance test, so a refused field leaves a count of 0.
    slot.Values.clear();
    if (!AcceptsSensitivityField(field)) return;
    const double value = SensitivityFieldValue(field);
    slot.Field = field;
    // The original is kept as text in the general format, so RestoreSlot can apply it back through
    // the same path as a candidate.
    slot.OriginalValue = FloatToStrGeneral(value);
    const TSensitivityStepRule rule = SensitivityStepRule(field);
    // The step is worked out from the field's current value, so a percentage step scales with it.
    const double step =
        SensitivityStep(value, incrementAmount, incrementType, rule.AmountInPercentagePoints, rule.WholeNumber);
    slot.Values = SensitivityCandidates(field, value, valuesEitherSide, step);
}

void TSensitivitySlots::PrepareForSensitivity(TQuenSensitivityField AFieldName, int NumberOfValuesEitherSide,
                                              double IncrementAmount, TQuenSensitivityType IncrementType) {
    // Only slot 1 is prepared here; slot 2 keeps its field and candidates.
    PrepareSlot(FSlot1, AFieldName, NumberOfValuesEitherSide, IncrementAmount, IncrementType);
}

void TSensitivitySlots::PrepareForSensitivity2Fields(TQuenSensitivityField AFieldName1,
                                                     TQuenSensitivityField AFieldName2, int NumberOfValuesEitherSide,
                                                     double IncrementAmount1, double IncrementAmount2,
                                                     TQuenSensitivityType IncrementType1,
                                                     TQuenSensitivityType IncrementType2) {
    // The aggregates prepare slot 2 alone and must leave slot 1 exactly as it was.
    if (AFieldName1 != sen_NO_FIELD)
        PrepareSlot(FSlot1, AFieldName1, NumberOfValuesEitherSide, IncrementAmount1, IncrementType1);
    // Slot 2 is always prepared. Its list is cleared even when the object refuses the field.
    PrepareSlot(FSlot2, AFieldName2, NumberOfValuesEitherSide, IncrementAmount2, IncrementType2);
}

void TSensitivitySlots::RestoreSlot(const TSensitivitySlot& slot) {
    // A slot never prepared with an accepted field restores nothing. Otherwise the text kept at
    // preparation is applied, not a fresh reading.
    if (slot.Field != sen_NO_FIELD) ApplySensitivityText(slot.Field, slot.OriginalValue);
}

void TSensitivitySlots::RestoreOriginalValues() { RestoreSlot(FSlot1); }

void TSensitivitySlots::RestoreOriginalValuesField2() { RestoreSlot(FSlot2); }

void TSensitivitySlots::ChangeToSensitivityValue(int Index) {
    // TextAt throws for a bad index before anything is applied to the object.
    ApplySensitivityText(FSlot1.Field, FSlot1.TextAt(Index));
}

void TSensitivitySlots::ChangeToSensitivityValueField2(int Index) {
    ApplySensitivityText(FSlot2.Field, FSlot2.TextAt(Index));
}

std::string TSensitivitySlots::SlotValueAsString(const TSensitivitySlot& slot, int index) const {
    // Unlike ChangeToSensitivityValue, a bad index gives an empty string rather than an error.
    if (!slot.HoldsIndex(index)) return {};
    return DecoratedSensitivityValue(slot.Field, slot.Values[static_cast<std::size_t>(index)]);
}

std::string TSensitivitySlots::GetSensitivityValueAsString(int Index) const { return SlotValueAsString(FSlot1, Index); }

std::string TSensitivitySlots::GetSensitivityValueAsStringField2(int Index) const {
    return SlotValueAsString(FSlot2, Index);
}

double TSensitivitySlots::GetSensitivityValue(int Index) const {
    // A bad index reaches the display conversion as 0.
    return SensitivityDisplayNumber(FSlot1.Field, FSlot1.NumberAt(Index));
}

double TSensitivitySlots::GetSensitivityValueField2(int Index) const {
    return SensitivityDisplayNumber(FSlot2.Field, FSlot2.NumberAt(Index));
}

// ---- Slot 1 only ----

void TSingleSensitivitySlot::ChangeToSensitivityValue(int Index) {
    // With no field held the call returns before the index check, so no index error is thrown.
    if (SensitivityFieldName() == sen_NO_FIELD) return;
    TSensitivitySlots::ChangeToSensitivityValue(Index);
}

}  // namespace quentiva
