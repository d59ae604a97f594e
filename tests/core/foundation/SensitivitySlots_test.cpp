/*
 * Checks the slot bases that drive a sensitivity run on a model object. Preparing a slot reads the
 * field's value, asks the object for a step rule and a run of candidate texts, and keeps the
 * original value as text. Changing to an index, or restoring, then writes a text back through
 * ApplySensitivityText. TVaried plays a model object with two fields and logs each applied text;
 * it is built over both the two-slot base and the single-slot base. The last test covers
 * SensitivityNumber, SensitivityNumberAt and PercentText, which read and show those texts in the
 * current format settings.
 */
#include "foundation/SensitivitySlots.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::CommaFormatSettings;
using testing::TFormatSettingsScope;

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Texts = std::vector<std::string>;

// An object with a rate (held as a fraction, stepped in points, shown in percent) and
// a month count (a whole number, with a run of its own that counts down), which
// records every text applied to it.
template <class TSlots>
class TVaried : public TSlots {
public:
    // Held as a fraction: 0.05 is five percent, which SensitivityDisplayNumber turns into 5.
    double Rate = 0.05;
    double Months = 10;
    // Records every applied text in call order, so a test can tell whether a change or restore
    // wrote anything, and what it wrote.
    std::vector<std::pair<TQuenSensitivityField, std::string>> Applied;

    // These overrides only satisfy the interface; none of the tests below reads them.
    int GetNumberOfSensitivityFields() const override { return 2; }
    void GetListOfSensitivityFields(std::span<TQuenSensitivityField>) const override {}
    void GetListOfSensitivityFields(std::vector<std::string>&) const override {}
    std::string GetOriginalValueForFieldAsString(TQuenSensitivityField) const override { return {}; }
    std::string IsOriginalValueForFieldZero(TQuenSensitivityField) const override { return {}; }

private:
    // Every other field is refused, sen_Cost_Value and sen_NO_FIELD among them, which is how the
    // tests reach the not-accepted path.
    bool AcceptsSensitivityField(TQuenSensitivityField field) const override {
        return field == sen_LoanRate || field == sen_BuildDuration;
    }
    double SensitivityFieldValue(TQuenSensitivityField field) const override {
        return field == sen_LoanRate ? Rate : Months;
    }
    // The first flag asks for percentage points on the rate and the second for whole-number
    // rounding on the months, so an amount of 1 steps the rate by 0.01.
    TSensitivityStepRule SensitivityStepRule(TQuenSensitivityField field) const override {
        return {field == sen_LoanRate, field == sen_BuildDuration};
    }
    // The months run ignores value and step and counts from N down to -N, so N = 1 yields "1",
    // "0", "-1". This shows the object's own run replacing the default, in the order the object
    // gives.
    std::vector<std::string> SensitivityCandidates(TQuenSensitivityField field, double value, int valuesEitherSide,
                                                   double step) const override {
        if (field == sen_LoanRate) return TSlots::SensitivityCandidates(field, value, valuesEitherSide, step);
        Texts texts;
        for (int k = valuesEitherSide; k >= -valuesEitherSide; --k) texts.push_back(std::to_string(k));
        return texts;
    }
    // Each write goes through SensitivityNumber, so a text handed back by a slot is parsed in the
    // current format settings.
    void ApplySensitivityText(TQuenSensitivityField field, const std::string& text) override {
        Applied.emplace_back(field, text);
        (field == sen_LoanRate ? Rate : Months) = SensitivityNumber(text);
    }
    // The decoration appears only in the listed texts; the texts recorded in Applied stay bare,
    // such as "0.05".
    std::string DecoratedSensitivityValue(TQuenSensitivityField field, const std::string& text) const override {
        return field == sen_LoanRate ? "rate " + text : text + " mths";
    }
    // GetSensitivityValue reports this number, so index 4 of a rate run ending at 0.07 reads as 7.
    double SensitivityDisplayNumber(TQuenSensitivityField field, double value) const override {
        return field == sen_LoanRate ? value * 100 : value;
    }
};

using TTwoSlots = TVaried<TSensitivitySlots>;
using TOneSlot = TVaried<TSingleSensitivitySlot>;

class SensitivitySlotsTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after

    // Reads slot 1 or slot 2 through the public interface, taking the count first and then each
    // text by index from 0.
    static Texts SlotTexts(const IQuenSensitivity& object, bool second) {
        Texts texts;
        const int count =
            second ? object.GetNumberOfSensitivityValuesField2() : object.GetNumberOfSensitivityValues();
        for (int i = 0; i < count; ++i)
            texts.push_back(second ? object.GetSensitivityValueAsStringField2(i)
                                   : object.GetSensitivityValueAsString(i));
        return texts;
    }
};

TEST_F(SensitivitySlotsTest, PreparedSlotHoldsFieldOriginalAndStepRuleCandidates) {
    TTwoSlots object;
    // An amount of 1 under the points rule gives a step of 0.01 around 0.05; with N = 2 that makes
    // five texts from 0.03 to 0.07.
    object.PrepareForSensitivity(sen_LoanRate, 2, 1, stype_Amount);  // 5% stepped by one point
    EXPECT_EQ(object.SensitivityFieldName(), sen_LoanRate);
    EXPECT_EQ(SlotTexts(object, false), (Texts{"rate 0.03", "rate 0.04", "rate 0.05", "rate 0.06", "rate 0.07"}));
    EXPECT_DOUBLE_EQ(object.GetSensitivityValue(4), 7);
    // Index 0 is the lowest text, "0.03", which ApplySensitivityText parses back into Rate.
    object.ChangeToSensitivityValue(0);
    EXPECT_DOUBLE_EQ(object.Rate, 0.03);
    // The restore writes the original captured at preparation as text, as the last entry in
    // Applied shows.
    object.RestoreOriginalValues();
    EXPECT_DOUBLE_EQ(object.Rate, 0.05);
    EXPECT_EQ(object.Applied.back(), std::make_pair(sen_LoanRate, std::string("0.05")));

    // The object's own run replaces the default one; the original is the value's text.
    object.Months = 12.5;
    // Slot 2 is prepared on the months at 12.5. Any step the amounts would give goes unused,
    // because the object's own run ignores it.
    object.PrepareForSensitivity2Fields(sen_NO_FIELD, sen_BuildDuration, 1, 0, 3, stype_Amount, stype_Amount);
    EXPECT_EQ(object.SensitivityFieldName2(), sen_BuildDuration);
    EXPECT_EQ(SlotTexts(object, true), (Texts{"1 mths", "0 mths", "-1 mths"}));
    object.ChangeToSensitivityValueField2(2);
    EXPECT_EQ(object.Months, -1);
    // Slot 2's original is the text of 12.5 as read at preparation, even though its run holds only
    // whole numbers.
    object.RestoreOriginalValuesField2();
    EXPECT_EQ(object.Months, 12.5);
    EXPECT_EQ(object.Applied.back(), std::make_pair(sen_BuildDuration, std::string("12.5")));
    // Slot 1 was left as it was.
    EXPECT_EQ(object.GetNumberOfSensitivityValues(), 5);
    EXPECT_EQ(object.SensitivityFieldName(), sen_LoanRate);
}

TEST_F(SensitivitySlotsTest, FieldNotAcceptedEmptiesTheListAndKeepsFieldAndOriginal) {
    TTwoSlots object;
    object.PrepareForSensitivity2Fields(sen_LoanRate, sen_LoanRate, 1, 1, 0.5, stype_Amount, stype_Amount);
    object.Rate = 0.09;
    // sen_Cost_Value is refused by AcceptsSensitivityField, and slot 2 given sen_NO_FIELD also
    // ends up empty here. Both slots keep sen_LoanRate and the original from the first
    // preparation.
    object.PrepareForSensitivity2Fields(sen_Cost_Value, sen_NO_FIELD, 1, 1, 1, stype_Amount, stype_Amount);
    EXPECT_EQ(object.GetNumberOfSensitivityValues(), 0);
    EXPECT_EQ(object.GetNumberOfSensitivityValuesField2(), 0);
    EXPECT_EQ(object.SensitivityFieldName(), sen_LoanRate);
    EXPECT_EQ(object.SensitivityFieldName2(), sen_LoanRate);
    // Rate was set to 0.09 after the first preparation, so getting 0.05 back shows the refused
    // preparation did not read the value again.
    object.RestoreOriginalValues();
    EXPECT_DOUBLE_EQ(object.Rate, 0.05);
    object.Rate = 0.09;
    object.RestoreOriginalValuesField2();
    EXPECT_DOUBLE_EQ(object.Rate, 0.05);
}

TEST_F(SensitivitySlotsTest, IndexesOutsideTheListAnswerEmptyOrZeroAndCannotBeApplied) {
    TTwoSlots object;
    // Before any preparation nothing is restored and nothing can be changed to.
    object.RestoreOriginalValues();
    object.RestoreOriginalValuesField2();
    EXPECT_TRUE(object.Applied.empty());
    // The two-slot base throws on a change made before any preparation; the single-slot base in a
    // later test ignores one.
    EXPECT_THAT([&] { object.ChangeToSensitivityValue(0); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity value index 0 is out of range")));
    object.PrepareForSensitivity2Fields(sen_LoanRate, sen_BuildDuration, 1, 1, 1, stype_Amount, stype_Amount);
    // With N = 1 each list holds indexes 0 to 2, so -1 and 3 lie just outside it on either side.
    for (int index : {-1, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(object.GetSensitivityValueAsString(index), "");
        EXPECT_EQ(object.GetSensitivityValueAsStringField2(index), "");
        // Out-of-range reads answer "" or 0 rather than throwing; of the calls here, only the
        // change method throws.
        EXPECT_EQ(object.GetSensitivityValue(index), 0);
        EXPECT_EQ(object.GetSensitivityValueField2(index), 0);
        EXPECT_THAT([&] { object.ChangeToSensitivityValueField2(index); },
                    ThrowsMessage<EQuentivaError>(
                        StrEq("Sensitivity value index " + std::to_string(index) + " is out of range")));
    }
    // None of the refused changes wrote anything to the object.
    EXPECT_TRUE(object.Applied.empty());
}

TEST_F(SensitivitySlotsTest, RemovingLowValuesKeepsTheHighestOfEachSlot) {
    TTwoSlots object;
    object.PrepareForSensitivity2Fields(sen_LoanRate, sen_BuildDuration, 2, 1, 1, stype_Amount, stype_Amount);
    // The count is how many of the highest values to keep: trimming five values with 2 leaves 0.06
    // and 0.07.
    object.RemoveSensitivityValuesLow(2);
    EXPECT_EQ(SlotTexts(object, false), (Texts{"rate 0.06", "rate 0.07"}));
    object.RemoveSensitivityValuesLow(5);  // fewer than asked: nothing changes
    EXPECT_EQ(object.GetNumberOfSensitivityValues(), 2);
    // A negative count for slot 2 leaves no values at all, unlike a count larger than the list,
    // which leaves the list whole.
    object.RemoveSensitivityValues2Low(-4);
    EXPECT_EQ(object.GetNumberOfSensitivityValuesField2(), 0);
}

TEST_F(SensitivitySlotsTest, SingleSlotHasNoSecondSlotNoTrimmingAndWaitsForAField) {
    TOneSlot object;
    // Unprepared, a change does nothing whatever the index.
    object.ChangeToSensitivityValue(9);
    object.RestoreOriginalValues();
    EXPECT_TRUE(object.Applied.empty());

    object.PrepareForSensitivity(sen_LoanRate, 1, 1, stype_Amount);
    // The single slot ignores the two-field call: slot 1 keeps the rate run from the call before,
    // and slot 2 has no values and no field.
    object.PrepareForSensitivity2Fields(sen_BuildDuration, sen_LoanRate, 3, 1, 1, stype_Amount, stype_Amount);
    EXPECT_EQ(SlotTexts(object, false), (Texts{"rate 0.04", "rate 0.05", "rate 0.06"}));
    EXPECT_EQ(object.GetNumberOfSensitivityValuesField2(), 0);
    EXPECT_EQ(object.SensitivityFieldName2(), sen_NO_FIELD);
    object.ChangeToSensitivityValueField2(0);
    object.RestoreOriginalValuesField2();
    // Trimming does nothing on the single slot either, so all three values stay even though 1 was
    // asked.
    object.RemoveSensitivityValuesLow(1);
    object.RemoveSensitivityValues2Low(0);
    EXPECT_EQ(object.GetNumberOfSensitivityValues(), 3);
    EXPECT_TRUE(object.Applied.empty());

    // Once prepared, the single slot checks indexes as the two-slot one does: a run of three has
    // no index 3.
    EXPECT_THAT([&] { object.ChangeToSensitivityValue(3); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity value index 3 is out of range")));
    // Index 2 is the highest of 0.04, 0.05 and 0.06.
    object.ChangeToSensitivityValue(2);
    EXPECT_DOUBLE_EQ(object.Rate, 0.06);
    // A field it does not accept empties the list but keeps the prepared field.
    object.PrepareForSensitivity(sen_Cost_Value, 1, 1, stype_Amount);
    EXPECT_EQ(object.GetNumberOfSensitivityValues(), 0);
    EXPECT_THAT([&] { object.ChangeToSensitivityValue(0); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity value index 0 is out of range")));
    // Rate is 0.06 at this point, so reading 0.05 shows that the original from the first
    // preparation survives the refused field.
    object.RestoreOriginalValues();
    EXPECT_DOUBLE_EQ(object.Rate, 0.05);
}

TEST_F(SensitivitySlotsTest, CandidateTextsReadBackInTheCurrentNumberFormat) {
    // Exponent forms are accepted. Under UK settings a comma is not a decimal separator, and an
    // empty text is refused with the same form of message.
    EXPECT_DOUBLE_EQ(SensitivityNumber("-12.25"), -12.25);
    EXPECT_DOUBLE_EQ(SensitivityNumber("1E-3"), 0.001);
    EXPECT_THAT([] { SensitivityNumber("4,5"); },
                ThrowsMessage<EQuentivaError>(StrEq("\"4,5\" is not a valid sensitivity value")));
    EXPECT_THAT([] { SensitivityNumber(""); },
                ThrowsMessage<EQuentivaError>(StrEq("\"\" is not a valid sensitivity value")));

    const Texts values = {"1.5", "x", "-2"};
    // SensitivityNumberAt answers 0 both for a text that does not parse, such as "x", and for an
    // index outside the list, instead of throwing.
    const std::pair<int, double> numbers[] = {{0, 1.5}, {1, 0}, {2, -2}, {3, 0}, {-1, 0}};
    for (const auto& [index, number] : numbers) EXPECT_EQ(SensitivityNumberAt(values, index), number) << index;

    const TFormatSettings comma = CommaFormatSettings();
    // fFormat puts the earlier settings back after the test, so switching the process's settings
    // here does not carry over to other tests.
    SetCurrentFormatSettings(comma);
    EXPECT_DOUBLE_EQ(SensitivityNumber("4,5"), 4.5);
    // Under the comma settings "1.5" no longer parses, so it reads as 0.
    EXPECT_EQ(SensitivityNumberAt(values, 0), 0);
    // PercentText multiplies by 100 and writes with the current decimal separator: 0.0725 becomes
    // "7,25%" here and "7.25%" below.
    EXPECT_EQ(PercentText(0.0725), "7,25%");
    SetCurrentFormatSettings(UKFormatSettings());
    const std::pair<double, const char*> percents[] = {{0.0725, "7.25%"}, {0, "0%"}, {-0.5, "-50%"}, {1.2, "120%"}};
    for (const auto& [fraction, text] : percents) EXPECT_EQ(PercentText(fraction), text) << fraction;
}

}  // namespace
}  // namespace quentiva
