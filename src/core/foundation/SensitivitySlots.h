#pragma once
// The value slots that a varied object keeps between preparing a sensitivity run and
// restoring its inputs, and IQuenSensitivity's slot operations built on a few hooks
// through which the object states its own rules: the fields it accepts, their current
// values and steps, how a candidate text is applied and how it is shown.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

// Fixed captions of sensitivity values carry the pound sign whatever the locale's currency.
inline constexpr std::string_view PoundSign = "\xC2\xA3";

// Candidate and original texts are numbers in the current number format. Reads one
// back and refuses a text that is not a number: ""<text>" is not a valid sensitivity value".
double SensitivityNumber(const std::string& text);

// The number of the text at the index; 0 when the index is outside the list or the
// text is not a number.
double SensitivityNumberAt(const std::vector<std::string>& values, int index);

// A fraction shown in percent: the general number format of fraction x 100, then "%".
std::string PercentText(double fraction);

// One slot: the field it varies, that field's value when the slot was prepared, and
// the candidates in ascending order of their run.
struct TSensitivitySlot {
    TQuenSensitivityField Field = sen_NO_FIELD;
    std::string OriginalValue;
    std::vector<std::string> Values;

    int Count() const { return static_cast<int>(Values.size()); }
    bool HoldsIndex(int index) const { return index >= 0 && index < Count(); }
    // "Sensitivity value index <n> is out of range" when the index is outside the list.
    const std::string& TextAt(int index) const;
    double NumberAt(int index) const { return SensitivityNumberAt(Values, index); }
    // Drops candidates from the front (the lowest) until newTotal remain.
    void RemoveLow(int newTotal);
};

// How a field's step is formed from the increment (see SensitivityStep).
struct TSensitivityStepRule {
    // The field is held as a fraction but an amount steps it in percentage points.
    bool AmountInPercentagePoints = false;
    bool WholeNumber = false;
};

// The slot operations of an object varied in two slots. A field the object does not
// accept leaves the slot's field and original as they were and empties its list.
class TSensitivitySlots : public IQuenSensitivity {
public:
    void PrepareForSensitivity(TQuenSensitivityField AFieldName, int NumberOfValuesEitherSide, double IncrementAmount,
                               TQuenSensitivityType IncrementType) override;
    // Slot 1 is left exactly as it was when AFieldName1 is sen_NO_FIELD.
    void PrepareForSensitivity2Fields(TQuenSensitivityField AFieldName1, TQuenSensitivityField AFieldName2,
                                      int NumberOfValuesEitherSide, double IncrementAmount1, double IncrementAmount2,
                                      TQuenSensitivityType IncrementType1,
                                      TQuenSensitivityType IncrementType2) override;
    void RestoreOriginalValues() override;
    void RestoreOriginalValuesField2() override;
    // The index must be within the slot's list.
    void ChangeToSensitivityValue(int Index) override;
    void ChangeToSensitivityValueField2(int Index) override;
    std::string GetSensitivityValueAsString(int Index) const override;
    std::string GetSensitivityValueAsStringField2(int Index) const override;
    double GetSensitivityValue(int Index) const override;
    double GetSensitivityValueField2(int Index) const override;
    int GetNumberOfSensitivityValues() const override { return FSlot1.Count(); }
    int GetNumberOfSensitivityValuesField2() const override { return FSlot2.Count(); }
    void RemoveSensitivityValuesLow(int iNewTotal) override { FSlot1.RemoveLow(iNewTotal); }
    void RemoveSensitivityValues2Low(int iNewTotal) override { FSlot2.RemoveLow(iNewTotal); }

    // The field each slot varies (sen_NO_FIELD until a slot is prepared with a field it accepts).
    TQuenSensitivityField SensitivityFieldName() const { return FSlot1.Field; }
    TQuenSensitivityField SensitivityFieldName2() const { return FSlot2.Field; }

protected:
    TSensitivitySlots() = default;

    // ---- The object's own rules ----
    virtual bool AcceptsSensitivityField(TQuenSensitivityField field) const = 0;
    // The current value of an accepted field.
    virtual double SensitivityFieldValue(TQuenSensitivityField field) const = 0;
    virtual TSensitivityStepRule SensitivityStepRule(TQuenSensitivityField field) const = 0;
    // The candidates of an accepted field; by default the run of SensitivityCandidateTexts.
    virtual std::vector<std::string> SensitivityCandidates(TQuenSensitivityField field, double value,
                                                           int valuesEitherSide, double step) const;
    // Sets an accepted field to the number a candidate or original text stands for,
    // through the field's setter so that derived values follow.
    virtual void ApplySensitivityText(TQuenSensitivityField field, const std::string& text) = 0;
    // A candidate text as the user sees it.
    virtual std::string DecoratedSensitivityValue(TQuenSensitivityField field, const std::string& text) const = 0;
    // A candidate's number in display units; by default the number itself.
    virtual double SensitivityDisplayNumber(TQuenSensitivityField field, double value) const;

private:
    void PrepareSlot(TSensitivitySlot& slot, TQuenSensitivityField field, int valuesEitherSide,
                     double incrementAmount, TQuenSensitivityType incrementType);
    void RestoreSlot(const TSensitivitySlot& slot);
    std::string SlotValueAsString(const TSensitivitySlot& slot, int index) const;

    TSensitivitySlot FSlot1;
    TSensitivitySlot FSlot2;
};

// The slot operations of an object varied in slot 1 only: it has no second slot, its
// candidate list is never trimmed, and a change does nothing until slot 1 holds a field.
class TSingleSensitivitySlot : public TSensitivitySlots {
public:
    void PrepareForSensitivity2Fields(TQuenSensitivityField, TQuenSensitivityField, int, double, double,
                                      TQuenSensitivityType, TQuenSensitivityType) override {}
    // Once a field is held the index must be within the list.
    void ChangeToSensitivityValue(int Index) override;
    void ChangeToSensitivityValueField2(int) override {}
    void RemoveSensitivityValuesLow(int) override {}

protected:
    TSingleSensitivitySlot() = default;
};

}  // namespace quentiva
