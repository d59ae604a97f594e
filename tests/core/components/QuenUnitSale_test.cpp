/*
 * Checks a single unit sale line in several ways: how its total comes from area and rate or from
 * unit count and value per unit, and how a typed total is divided back into its figures. It also
 * covers the unit count limits, the sensitivity candidates the line offers, and how changing to a
 * candidate and restoring work through either of two slots. Last comes storage of the line as a
 * marked section of text lines. Each test builds fresh lines through setters and reads results
 * through getters, so the only state shared between tests is the number format, which the fixture
 * holds and gives back. Sensitivity tests always call a Prepare method before asking for
 * candidates, changing to one or restoring.
 */
#include "components/QuenUnitSale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::CommaFormatSettings;
using testing::TFormatSettingsScope;

// Prefix that every rent and value candidate text must start with; unit count texts and all-sales
// texts go without it, as the expected list in CandidateValues shows.
const std::string Pound = "\xC2\xA3";

class UnitSaleTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after
};

// ---- Line value ----

// The expected figures are the line's own products worked by hand: area x rate, or
// count x value per unit in the per-unit view, times twelve on the monthly basis.
struct TERVCase {
    // Each default below matches a freshly made line (see CreateDefaults), so a case names only
    // the figures it changes.
    bool Capitalised = false;
    bool Advanced = false;
    TDevValuationType Basis = dtAnnuallyInArrears;
    double Area = 0;
    double Rate = 0;
    // Count 1 and value 1 make the per-unit product 1, so a case that forgets them in the per-unit
    // view shows up as a wrong total rather than as a zero.
    int Count = 1;
    double PerUnit = 1;
    double Expected = 0;
};

// Traced: 10,000 x 25 = 250,000 on the annual and quarterly bases and 3,000,000 on the monthly
// one; 500 x 300 = 150,000, or 1,800,000 monthly. In the per-unit view, 12 x 200,000 = 2,400,000
// on the monthly basis too, so the twelvefold applies only to area x rate.
TEST_F(UnitSaleTest, TotalERVByUnitKindViewAndBasis) {
    const TERVCase cases[] = {
        // A letting of 10,000 at 25: a year's rent, twelve months' on the monthly basis.
        {.Capitalised = true, .Area = 10000, .Rate = 25, .Expected = 250000},
        {.Capitalised = true, .Basis = dtQuarterlyInAdvance, .Area = 10000, .Rate = 25, .Expected = 250000},
        {.Capitalised = true, .Basis = dtMonthlyInAdvance, .Area = 10000, .Rate = 25, .Expected = 3000000},
        // The per-unit view only counts for a non-capitalised unit.
        {.Capitalised = true, .Advanced = true, .Area = 10000, .Rate = 25, .Count = 12, .PerUnit = 200000,
         .Expected = 250000},
        // Per-unit view: 12 x 200,000 whatever the area.
        {.Advanced = true, .Area = 10000, .Rate = 25, .Count = 12, .PerUnit = 200000, .Expected = 2400000},
        {.Advanced = true, .Basis = dtMonthlyInAdvance, .Area = 999, .Rate = 25, .Count = 12, .PerUnit = 200000,
         .Expected = 2400000},
        // Standard view: area x price, monthly basis multiplies prices too.
        {.Area = 500, .Rate = 300, .Count = 12, .PerUnit = 200000, .Expected = 150000},
        {.Basis = dtMonthlyInAdvance, .Area = 500, .Rate = 300, .Count = 12, .PerUnit = 200000, .Expected = 1800000},
    };
    // A new line for every case, so no figure set by one case reaches the next.
    for (const auto& c : cases) {
        TQuenUnitSale sale;
        sale.SetParentUnitCapitalised(c.Capitalised);
        sale.SetAdvancedView(c.Advanced);
        sale.SetValuationBasis(c.Basis);
        sale.SetSquareArea(c.Area);
        sale.SetRate(c.Rate);
        sale.SetUnitCount(c.Count);
        sale.SetValuePerUnit(c.PerUnit);
        // The stream text names the case's kind, view and basis, because the cases carry no name
        // of their own.
        EXPECT_DOUBLE_EQ(sale.TotalERV(), c.Expected)
            << "capitalised " << c.Capitalised << " advanced " << c.Advanced << " basis " << c.Basis;
    }
}

// A typed total sets the figure behind it; the figures are the totals divided back by
// hand: by the area (times twelve on the monthly basis) or by the number of units.
TEST_F(UnitSaleTest, ATypedTotalSetsTheFigureBehindIt) {
    // Line is the starting figures. Rate and PerUnit are the figures expected after the typed
    // total is applied, and Shown is the total that SetTotal returns.
    struct TCase {
        TSaleLineFigures Line;
        double Typed = 0;
        double Rate = 0;
        double PerUnit = 0;
        double Shown = 0;
    };
    // Worked: 12,000 / 100 = 120 a year, or 12,000 / (100 x 12) = 10 monthly. A letting in the
    // per-unit view still divides by area: 5,000 / 50 = 100. A sale gives 150,000 / 500 = 300, and
    // per unit 2,400,000 / 12 = 200,000.
    const TCase cases[] = {
        // A letting of 100 at 120 a year, or 10 a month.
        {.Line = {.Capitalised = true, .SquareArea = 100, .Rate = 1, .ValuePerUnit = 7}, .Typed = 12000,
         .Rate = 120, .PerUnit = 7, .Shown = 12000},
        {.Line = {.Capitalised = true, .Basis = dtMonthlyInAdvance, .SquareArea = 100}, .Typed = 12000,
         .Rate = 10, .PerUnit = 1, .Shown = 12000},
        // The per-unit view does not apply to a letting.
        {.Line = {.Capitalised = true, .PerUnitView = true, .SquareArea = 50, .UnitCount = 4}, .Typed = 5000,
         .Rate = 100, .PerUnit = 1, .Shown = 5000},
        // A sale by area.
        {.Line = {.SquareArea = 500, .Rate = 2}, .Typed = 150000, .Rate = 300, .PerUnit = 1, .Shown = 150000},
        // Per-unit view: 12 units at 200,000; the rate stays.
        {.Line = {.PerUnitView = true, .SquareArea = 500, .Rate = 2, .UnitCount = 12}, .Typed = 2400000, .Rate = 2,
         .PerUnit = 200000, .Shown = 2400000},
        // No units: the value per unit takes the whole total, which the line then lacks.
        {.Line = {.PerUnitView = true, .UnitCount = 0}, .Typed = 5000, .Rate = 0, .PerUnit = 5000, .Shown = 0},
        // No area (or a negative one) to spread it over: the rate holds the total.
        {.Line = {.Capitalised = true, .Basis = dtMonthlyInAdvance}, .Typed = 7000, .Rate = 7000, .PerUnit = 1,
         .Shown = 7000},
        {.Line = {.SquareArea = -5, .Rate = 3}, .Typed = 7000, .Rate = 7000, .PerUnit = 1, .Shown = 7000},
    };
    for (const auto& c : cases) {
        // A copy, so that c.Line keeps the starting area and count for the checks below.
        TSaleLineFigures line = c.Line;
        // The returned figure is the total the line shows after the change. In the case with no
        // units, 0 units x 5,000 gives 0 even though 5,000 was typed.
        const double shown = line.SetTotal(c.Typed);
        EXPECT_DOUBLE_EQ(line.Rate, c.Rate) << c.Typed;
        EXPECT_DOUBLE_EQ(line.ValuePerUnit, c.PerUnit) << c.Typed;
        EXPECT_DOUBLE_EQ(shown, c.Shown) << c.Typed;
        // Only the entered figure moves.
        EXPECT_EQ(line.SquareArea, c.Line.SquareArea);
        EXPECT_EQ(line.UnitCount, c.Line.UnitCount);
    }
}

// A stored line's figures are the ones its total is made of.
TEST_F(UnitSaleTest, FiguresAreTheLinesOwn) {
    // Every setter gets a value other than its default, so each field of the snapshot shows it was
    // copied from the line rather than left at its own default.
    TQuenUnitSale sale;
    sale.SetParentUnitCapitalised(true);
    sale.SetAdvancedView(true);
    sale.SetValuationBasis(dtMonthlyInAdvance);
    sale.SetSquareArea(120);
    sale.SetRate(15);
    sale.SetUnitCount(3);
    sale.SetValuePerUnit(4000);
    const TSaleLineFigures f = sale.Figures();
    EXPECT_TRUE(f.Capitalised);
    EXPECT_TRUE(f.PerUnitView);
    EXPECT_EQ(f.Basis, dtMonthlyInAdvance);
    EXPECT_EQ(f.SquareArea, 120);
    EXPECT_EQ(f.Rate, 15);
    EXPECT_EQ(f.UnitCount, 3);
    EXPECT_EQ(f.ValuePerUnit, 4000);
}

// Count, area per unit and value per unit all start at 1 rather than 0, so a new line in the
// per-unit view already has a count to multiply.
TEST_F(UnitSaleTest, CreateDefaults) {
    TQuenUnitSale sale;
    EXPECT_EQ(sale.Description(), "");
    EXPECT_EQ(sale.Rate(), 0);
    EXPECT_EQ(sale.SortIndex(), 0);
    EXPECT_EQ(sale.SquareArea(), 0);
    EXPECT_EQ(sale.UnitCount(), 1);
    EXPECT_EQ(sale.AreaPerUnit(), 1);
    EXPECT_EQ(sale.ValuePerUnit(), 1);
    EXPECT_FALSE(sale.ParentUnitCapitalised());
    EXPECT_FALSE(sale.AdvancedView());
    EXPECT_EQ(sale.ValuationBasis(), dtAnnuallyInArrears);
    EXPECT_EQ(sale.DisplayName(), "");
    // DisplayName follows the description, so it is empty until one is set.
    sale.SetDescription("Ground floor");
    EXPECT_EQ(sale.DisplayName(), "Ground floor");
}

// Each combination of the two flags is tried, because the flags decide which figure is shown.
// Worked: scaling by 2 turns rate 20 into 40 and value per unit 1,000 into 2,000 in all four.
TEST_F(UnitSaleTest, CurrencyScalingScalesBothMoneyFiguresWhateverTheView) {
    // The figure the view does not show is scaled too, so that switching the view later
    // never brings back a figure in the old currency.
    struct TCase {
        bool Capitalised;
        bool Advanced;
    };
    const TCase cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const auto& c : cases) {
        TQuenUnitSale sale;
        sale.SetRate(20);
        sale.SetValuePerUnit(1000);
        sale.SetParentUnitCapitalised(c.Capitalised);
        sale.SetAdvancedView(c.Advanced);
        sale.ScaleCurrencyFields(2);
        EXPECT_DOUBLE_EQ(sale.Rate(), 40) << c.Capitalised << c.Advanced;
        EXPECT_DOUBLE_EQ(sale.ValuePerUnit(), 2000) << c.Capitalised << c.Advanced;
    }
}

// The limit is plus or minus 100,000, both ends included. 2147483647 is the largest int and must
// be refused, not wrapped round.
TEST_F(UnitSaleTest, UnitCountOutsideLimitsIsRefusedAndKept) {
    TQuenUnitSale sale;
    sale.SetUnitCount(7);
    // After each refusal the count must still be the 7 set first, so a refused value never lands
    // even in part.
    for (int bad : {100001, -100001, 2147483647}) {
        try {
            sale.SetUnitCount(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EQuentivaError& e) {
            const std::string message = e.what();
            // The error text must carry both the property name and the refused number, so a user
            // can tell which entry was wrong.
            EXPECT_NE(message.find("UnitCount"), std::string::npos) << message;
            EXPECT_NE(message.find(std::to_string(bad)), std::string::npos) << message;
        }
        EXPECT_EQ(sale.UnitCount(), 7);
    }
    // Both limits and zero are accepted, and negatives within range too.
    for (int good : {100000, -100000, 0}) {
        sale.SetUnitCount(good);
        EXPECT_EQ(sale.UnitCount(), good);
    }
}

// ---- Sensitivity fields ----

TEST_F(UnitSaleTest, FieldsOfferedByParentUnit) {
    // A capitalised line offers its rate whatever the view. A line that is not capitalised offers
    // its value, or two fields in the per-unit view.
    struct TCase {
        bool Capitalised;
        bool Advanced;
        std::vector<std::string> Texts;
    };
    const TCase cases[] = {
        {true, false, {"ERV psf"}},
        {true, true, {"ERV psf"}},
        {false, false, {"Value"}},
        {false, true, {"Value per unit", "Number of units"}},
    };
    for (const auto& c : cases) {
        TQuenUnitSale sale;
        sale.SetParentUnitCapitalised(c.Capitalised);
        sale.SetAdvancedView(c.Advanced);
        // Seeded with a stray entry: the expected lists lack it, so the text form must replace the
        // vector's contents rather than append to them.
        std::vector<std::string> texts = {"left over"};
        sale.GetListOfSensitivityFields(texts);
        EXPECT_EQ(texts, c.Texts);
        // The count of fields has to agree with the text list for every combination.
        EXPECT_EQ(sale.GetNumberOfSensitivityFields(), static_cast<int>(c.Texts.size()));
        // The code list form leaves the caller's array alone.
        std::array<TQuenSensitivityField, 2> codes = {sen_LoanRate, sen_Cost_Value};
        sale.GetListOfSensitivityFields(std::span<TQuenSensitivityField>(codes));
        EXPECT_EQ(codes[0], sen_LoanRate);
        EXPECT_EQ(codes[1], sen_Cost_Value);
    }
}

// N candidates either side of the line's value, `Amount` apart (a fraction of the value
// for a percentage step); the expected texts are that run counted out by hand.
struct TCandidateCase {
    // Name is only printed when a case fails. The defaults match a new line, with one candidate
    // either side.
    const char* Name;
    TQuenSensitivityField Field = sen_ERVpsf;
    bool Advanced = false;
    double Rate = 0;
    int Count = 1;
    double PerUnit = 1;
    int N = 1;
    double Amount = 0;
    TQuenSensitivityType Type = stype_Amount;
    // Listed without decoration; the loop below adds the prefix or the units suffix that the field
    // calls for.
    std::vector<std::string> Expected;
};

// Traced: 200 with a 10% step gives 180, 200 and 220. 1,000 with a 5% step gives 950, 1,000 and
// 1,050, and 30 with a 50% step gives 15, 30 and 45. N = 0 leaves just the line's own value, and a
// negative N leaves no candidates.
TEST_F(UnitSaleTest, CandidateValues) {
    const TCandidateCase cases[] = {
        // Start 20 - 24 = -4 is clipped to 0 and the run continues from 0.
        {.Name = "rent, clipped", .Rate = 20, .N = 3, .Amount = 8,
         .Expected = {"0", "8", "16", "24", "32", "40", "48"}},
        // An amount step is used as given (no division by 100).
        {.Name = "value, amount", .Field = sen_Sale_ValueTotal, .Rate = 20, .N = 2, .Amount = 5,
         .Expected = {"10", "15", "20", "25", "30"}},
        {.Name = "value, percentage", .Field = sen_Sale_ValueTotal, .Rate = 200, .Amount = 0.1,
         .Type = stype_Percentage, .Expected = {"180", "200", "220"}},
        // Step 0.5 x 5 = 2.5 rounds to 2 (halves to even).
        {.Name = "units, rounded step", .Field = sen_Sale_NumOfUnits, .Advanced = true, .Count = 5, .N = 2,
         .Amount = 0.5, .Type = stype_Percentage, .Expected = {"1", "3", "5", "7", "9"}},
        // Step 0.5 x 7 = 3.5 rounds to 4.
        {.Name = "units, half up to even", .Field = sen_Sale_NumOfUnits, .Advanced = true, .Count = 7, .Amount = 0.5,
         .Type = stype_Percentage, .Expected = {"3", "7", "11"}},
        {.Name = "value per unit", .Field = sen_ValuePerUnit, .Advanced = true, .PerUnit = 1000, .Amount = 250,
         .Expected = {"750", "1000", "1250"}},
        // The all-sales field varies the entered value: the value per unit in the per-unit view...
        {.Name = "all sales, per unit", .Field = sen_All_Units_Sale_Value, .Advanced = true, .Rate = 30,
         .PerUnit = 1000, .Amount = 0.05, .Type = stype_Percentage, .Expected = {"950", "1000", "1050"}},
        // ...and the rate otherwise.
        {.Name = "all sales, rate", .Field = sen_All_Units_Sale_Value, .Rate = 30, .PerUnit = 1000, .Amount = 0.5,
         .Type = stype_Percentage, .Expected = {"15", "30", "45"}},
        {.Name = "one value", .Rate = 20, .N = 0, .Amount = 8, .Expected = {"20"}},
        {.Name = "none", .Rate = 20, .N = -1, .Amount = 8, .Expected = {}},
    };
    for (const auto& c : cases) {
        TQuenUnitSale sale;
        sale.SetAdvancedView(c.Advanced);
        sale.SetRate(c.Rate);
        sale.SetUnitCount(c.Count);
        sale.SetValuePerUnit(c.PerUnit);
        // The arguments are the field, the number of candidates either side, the step, and whether
        // that step is an amount or a fraction of the value.
        sale.PrepareForSensitivity(c.Field, c.N, c.Amount, c.Type);
        std::vector<std::string> got;
        for (int i = 0; i < sale.GetNumberOfSensitivityValues(); ++i)
            got.push_back(sale.GetSensitivityValueAsString(i));
        std::vector<std::string> expected;
        for (const auto& v : c.Expected) {
            // Unit counts get a units suffix, the all-sales field gets bare numbers, and every
            // money field gets the pound prefix.
            if (c.Field == sen_Sale_NumOfUnits) expected.push_back(v + " units");
            else if (c.Field == sen_All_Units_Sale_Value) expected.push_back(v);
            else expected.push_back(Pound + v);
        }
        EXPECT_EQ(got, expected) << c.Name;
        // The line remembers which field it was prepared for, so later changes and restores act on
        // that field.
        EXPECT_EQ(sale.SensitivityFieldName(), c.Field) << c.Name;
    }
}

// The third argument is the run length for both slots, and the fourth and fifth are the two steps.
// Traced: slot 1 gives units 4 plus or minus 1, which is 3, 4 and 5; slot 2 gives rent 20 plus or
// minus 2, which is 18, 20 and 22.
TEST_F(UnitSaleTest, ValuesAndTextsOfBothSlots) {
    TQuenUnitSale sale;
    sale.SetDescription("Shop");
    sale.SetRate(20);
    sale.SetUnitCount(4);
    sale.PrepareForSensitivity2Fields(sen_Sale_NumOfUnits, sen_ERVpsf, 1, 1, 2, stype_Amount, stype_Amount);
    EXPECT_EQ(sale.GetSensitivityValueAsString(0), "3 units");
    EXPECT_EQ(sale.GetSensitivityValueAsString(2), "5 units");
    // The numeric form of a units candidate is the bare count, without the suffix its text
    // carries.
    EXPECT_DOUBLE_EQ(sale.GetSensitivityValue(2), 5);
    // The slot-2 rent text carries the pound sign exactly as slot 1 would.
    EXPECT_EQ(sale.GetSensitivityValueAsStringField2(0), Pound + "18");
    EXPECT_EQ(sale.GetSensitivityValueAsStringField2(2), Pound + "22");
    EXPECT_DOUBLE_EQ(sale.GetSensitivityValueField2(1), 20);
    EXPECT_EQ(sale.GetNumberOfSensitivityValuesField2(), 3);
    // Beyond the list: empty text and 0.
    for (int index : {3, -1, 100}) {
        EXPECT_EQ(sale.GetSensitivityValueAsString(index), "");
        EXPECT_EQ(sale.GetSensitivityValueAsStringField2(index), "");
        EXPECT_EQ(sale.GetSensitivityValue(index), 0);
        EXPECT_EQ(sale.GetSensitivityValueField2(index), 0);
    }
}

// With N = 2 there are five candidates, and index 4 is the highest: the value plus two steps.
// Traced: rate 20 + 2 x 5 = 30, value per unit 1,000 + 2 x 5 = 1,010, and count 4 + 2 x 1 = 6.
TEST_F(UnitSaleTest, ChangeAndRestoreGoThroughTheField) {
    struct TCase {
        TQuenSensitivityField Field;
        bool Capitalised;
        bool Advanced;
        double Amount;
        // rate, value per unit, unit count after changing to index 2
        double Rate;
        double PerUnit;
        int Count;
    };
    // The all-sales field moves the value per unit in the per-unit view. On a capitalised line it
    // moves the rate even in that view, since the per-unit view does not apply there.
    const TCase cases[] = {
        {sen_ERVpsf, true, false, 5, 30, 1000, 4},
        {sen_Sale_ValueTotal, false, false, 5, 30, 1000, 4},
        {sen_ValuePerUnit, false, true, 5, 20, 1010, 4},
        {sen_Sale_NumOfUnits, false, true, 1, 20, 1000, 6},
        {sen_All_Units_Sale_Value, false, true, 5, 20, 1010, 4},
        {sen_All_Units_Sale_Value, true, true, 5, 30, 1000, 4},
    };
    for (const auto& c : cases) {
        TQuenUnitSale sale;
        sale.SetParentUnitCapitalised(c.Capitalised);
        sale.SetAdvancedView(c.Advanced);
        sale.SetRate(20);
        sale.SetValuePerUnit(1000);
        sale.SetUnitCount(4);
        sale.PrepareForSensitivity(c.Field, 2, c.Amount, stype_Amount);
        sale.ChangeToSensitivityValue(4);
        EXPECT_DOUBLE_EQ(sale.Rate(), c.Rate) << c.Field;
        EXPECT_DOUBLE_EQ(sale.ValuePerUnit(), c.PerUnit) << c.Field;
        EXPECT_EQ(sale.UnitCount(), c.Count) << c.Field;
        // Restore must bring back all three figures, not only the one that changed, so the checks
        // cover each of them.
        sale.RestoreOriginalValues();
        EXPECT_DOUBLE_EQ(sale.Rate(), 20);
        EXPECT_DOUBLE_EQ(sale.ValuePerUnit(), 1000);
        EXPECT_EQ(sale.UnitCount(), 4);

        // The same through slot 2.
        sale.PrepareForSensitivity2Fields(sen_NO_FIELD, c.Field, 2, 0, c.Amount, stype_Amount, stype_Amount);
        sale.ChangeToSensitivityValueField2(4);
        EXPECT_DOUBLE_EQ(sale.Rate(), c.Rate) << c.Field;
        EXPECT_DOUBLE_EQ(sale.ValuePerUnit(), c.PerUnit) << c.Field;
        EXPECT_EQ(sale.UnitCount(), c.Count) << c.Field;
        sale.RestoreOriginalValuesField2();
        EXPECT_DOUBLE_EQ(sale.Rate(), 20);
        EXPECT_DOUBLE_EQ(sale.ValuePerUnit(), 1000);
        EXPECT_EQ(sale.UnitCount(), 4);
    }
}

// N = 1 gives three candidates, at indexes 0 to 2, so index 3 is beyond the list. Slot 2 was never
// prepared, so even index 0 is refused there. The rate stays at 20 after both refusals.
TEST_F(UnitSaleTest, ChangeWithIndexBeyondListIsAnError) {
    TQuenUnitSale sale;
    sale.SetRate(20);
    sale.PrepareForSensitivity(sen_ERVpsf, 1, 5, stype_Amount);
    EXPECT_THROW(sale.ChangeToSensitivityValue(3), EQuentivaError);
    EXPECT_THROW(sale.ChangeToSensitivityValueField2(0), EQuentivaError);
    EXPECT_DOUBLE_EQ(sale.Rate(), 20);
}

TEST_F(UnitSaleTest, ErrorTextsOfRefusedCountsAndCandidates) {
    using ::testing::StrEq;
    using ::testing::ThrowsMessage;
    // Shared tail of the count error text; the full texts are checked exactly, not just searched
    // for a name as in UnitCountOutsideLimitsIsRefusedAndKept.
    const std::string countRange = " is not a valid value: from -100000 to 100000";
    TQuenUnitSale sale;
    EXPECT_THAT([&] { sale.SetUnitCount(-100001); },
                ThrowsMessage<EQuentivaError>(StrEq("UnitCount -100001" + countRange)));
    // Before any preparation there is no candidate to change to, in either slot.
    EXPECT_THAT([&] { sale.ChangeToSensitivityValue(0); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity value index 0 is out of range")));
    EXPECT_THAT([&] { sale.ChangeToSensitivityValueField2(-1); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity value index -1 is out of range")));

    // A count candidate beyond the limit is refused as the number it is: 0, 150000, 300000.
    sale.SetParentUnitCapitalised(false);
    sale.SetAdvancedView(true);
    sale.SetUnitCount(4);
    // The run of 4 minus 150,000 is clipped to start at 0, so index 1 is 150,000. That passes the
    // candidate list but fails the unit count limit when applied.
    sale.PrepareForSensitivity(sen_Sale_NumOfUnits, 1, 150000, stype_Amount);
    EXPECT_THAT([&] { sale.ChangeToSensitivityValue(1); },
                ThrowsMessage<EQuentivaError>(StrEq("UnitCount 150000" + countRange)));
    // The refused change leaves the count at 4.
    EXPECT_EQ(sale.UnitCount(), 4);

    // Candidates are text in the number format of their preparation.
    const TFormatSettings comma = CommaFormatSettings();
    // The fixture gives the earlier settings back at the end of the test, so switching the format
    // here does not leak into other tests.
    SetCurrentFormatSettings(comma);
    sale.SetValuePerUnit(10.5);
    // Prepared under the comma format, the candidates are stored as the texts 9,5, 10,5 and 11,5,
    // and the original is stored as text too.
    sale.PrepareForSensitivity2Fields(sen_NO_FIELD, sen_ValuePerUnit, 1, 0, 1, stype_Amount, stype_Amount);
    SetCurrentFormatSettings(UKFormatSettings());
    EXPECT_EQ(sale.GetSensitivityValueAsStringField2(2), Pound + "11,5");
    // Under the UK format the stored text 11,5 does not read as a number, so the numeric form is
    // 0.
    EXPECT_EQ(sale.GetSensitivityValueField2(2), 0);
    EXPECT_THAT([&] { sale.ChangeToSensitivityValueField2(2); },
                ThrowsMessage<EQuentivaError>(StrEq("\"11,5\" is not a valid sensitivity value")));
    // Restore reads its own stored text, which fails in the same way, so it throws and the value
    // per unit keeps 10.5.
    EXPECT_THAT([&] { sale.RestoreOriginalValuesField2(); },
                ThrowsMessage<EQuentivaError>(StrEq("\"10,5\" is not a valid sensitivity value")));
    EXPECT_DOUBLE_EQ(sale.ValuePerUnit(), 10.5);
}

// Slot 1 is prepared at rate 20, giving 15, 20 and 25. The rate then moves to 50 before slot 2 is
// prepared with no first field.
TEST_F(UnitSaleTest, SlotOneUntouchedWhenFirstFieldIsNone) {
    TQuenUnitSale sale;
    sale.SetRate(20);
    sale.PrepareForSensitivity(sen_ERVpsf, 1, 5, stype_Amount);
    sale.SetRate(50);
    sale.PrepareForSensitivity2Fields(sen_NO_FIELD, sen_Sale_ValueTotal, 2, 100, 1, stype_Amount, stype_Amount);
    EXPECT_EQ(sale.GetNumberOfSensitivityValues(), 3);
    // Still 15 after the change to 50, so slot 1's candidates were not worked out again.
    EXPECT_EQ(sale.GetSensitivityValueAsString(0), Pound + "15");
    // Slot 2's run of 2 either side gives five candidates around 50.
    EXPECT_EQ(sale.GetNumberOfSensitivityValuesField2(), 5);
    // Slot 1 still restores the value recorded at its own preparation.
    sale.RestoreOriginalValues();
    EXPECT_DOUBLE_EQ(sale.Rate(), 20);
}

// The second preparation asks for a field the line does not hold. It empties the list but keeps
// the first field's name and recorded value.
TEST_F(UnitSaleTest, FieldNotHeldLeavesSlotFieldAndEmptiesList) {
    TQuenUnitSale sale;
    sale.SetRate(20);
    sale.PrepareForSensitivity(sen_ERVpsf, 1, 5, stype_Amount);
    sale.PrepareForSensitivity(sen_BuildCost, 1, 5, stype_Amount);
    EXPECT_EQ(sale.GetNumberOfSensitivityValues(), 0);
    EXPECT_EQ(sale.SensitivityFieldName(), sen_ERVpsf);
    sale.SetRate(70);
    // Restore still acts on the rate and gives back 20, the value from the first preparation, not
    // the 70 set since.
    sale.RestoreOriginalValues();
    EXPECT_DOUBLE_EQ(sale.Rate(), 20);
}

// Slot 1 has rate 100 with step 10, giving 80 to 120; slot 2 has step 20, giving 60 to 140. The
// argument is the number of highest candidates left: 3 leaves 100, 110 and 120, and 1 leaves only
// 140.
TEST_F(UnitSaleTest, RemoveLowestValues) {
    TQuenUnitSale sale;
    sale.SetRate(100);
    sale.PrepareForSensitivity2Fields(sen_ERVpsf, sen_ERVpsf, 2, 10, 20, stype_Amount, stype_Amount);
    sale.RemoveSensitivityValuesLow(3);
    ASSERT_EQ(sale.GetNumberOfSensitivityValues(), 3);
    EXPECT_EQ(sale.GetSensitivityValueAsString(0), Pound + "100");
    EXPECT_EQ(sale.GetSensitivityValueAsString(2), Pound + "120");
    sale.RemoveSensitivityValuesLow(5);  // fewer than asked: nothing changes
    EXPECT_EQ(sale.GetNumberOfSensitivityValues(), 3);
    sale.RemoveSensitivityValues2Low(1);
    ASSERT_EQ(sale.GetNumberOfSensitivityValuesField2(), 1);
    EXPECT_EQ(sale.GetSensitivityValueAsStringField2(0), Pound + "140");
}

TEST_F(UnitSaleTest, OriginalValueTextsAndZeroCaptions) {
    TQuenUnitSale sale;
    sale.SetDescription("Flat");
    sale.SetRate(12.5);
    sale.SetValuePerUnit(250000);
    sale.SetUnitCount(8);
    struct TCase {
        TQuenSensitivityField Field;
        std::string Text;
    };
    // Both the rate field and the total value field report the rate. A field with no single stored
    // figure, or one the line does not hold, gives empty text.
    const TCase texts[] = {
        {sen_ERVpsf, Pound + "12.5"},         {sen_Sale_ValueTotal, Pound + "12.5"},
        {sen_ValuePerUnit, Pound + "250000"}, {sen_Sale_NumOfUnits, "8 units"},
        {sen_All_Units_Sale_Value, ""},       {sen_BuildCost, ""},
    };
    for (const auto& c : texts) EXPECT_EQ(sale.GetOriginalValueForFieldAsString(c.Field), c.Text) << c.Field;

    // Non-zero values: no caption; a field the line does not hold always names the line.
    EXPECT_EQ(sale.IsOriginalValueForFieldZero(sen_ERVpsf), "");
    EXPECT_EQ(sale.IsOriginalValueForFieldZero(sen_Sale_NumOfUnits), "");
    EXPECT_EQ(sale.IsOriginalValueForFieldZero(sen_All_Units_Sale_Value), "");
    EXPECT_EQ(sale.IsOriginalValueForFieldZero(sen_BuildCost), "Unit Sale: Flat");

    struct TZeroCase {
        TQuenSensitivityField Field;
        double Rate;
        double PerUnit;
        int Count;
        bool Advanced;
        bool Zero;
    };
    // Each case zeroes one figure and leaves the others at 5. A figure the field does not read can
    // be 0 without giving a caption, as the value per unit row with rate 0 shows.
    const TZeroCase zeros[] = {
        {sen_ERVpsf, 0, 5, 5, false, true},
        {sen_Sale_ValueTotal, 0, 5, 5, false, true},
        {sen_ValuePerUnit, 5, 0, 5, false, true},
        {sen_ValuePerUnit, 0, 5, 5, false, false},
        {sen_Sale_NumOfUnits, 5, 5, 0, false, true},
        // The entered value: the value per unit in the per-unit view, else the rate.
        {sen_All_Units_Sale_Value, 5, 0, 5, true, true},
        {sen_All_Units_Sale_Value, 0, 5, 5, true, false},
        {sen_All_Units_Sale_Value, 0, 5, 5, false, true},
    };
    for (const auto& c : zeros) {
        TQuenUnitSale line;
        line.SetDescription("Flat");
        line.SetRate(c.Rate);
        line.SetValuePerUnit(c.PerUnit);
        line.SetUnitCount(c.Count);
        line.SetAdvancedView(c.Advanced);
        EXPECT_EQ(line.IsOriginalValueForFieldZero(c.Field), c.Zero ? "Unit Sale: Flat" : "") << c.Field;
    }
}

// ---- Storage ----

TEST_F(UnitSaleTest, PropertyTableOrder) {
    // The storage order, which AddToFile writes one line per property in; ValuationBasis is not
    // among them.
    const std::vector<std::string> expected = {"Description",  "Rate",         "SortIndex",
                                               "SquareArea",   "UnitCount",    "AreaPerUnit",
                                               "ValuePerUnit", "ParentUnitCapitalised", "AdvancedView"};
    std::vector<std::string> names;
    for (const auto& p : TQuenUnitSale::PublishedProperties()) names.emplace_back(p.Name);
    EXPECT_EQ(names, expected);
}

// Every property gets a value other than its default, so the round trip cannot pass by both sides
// simply holding defaults.
TEST_F(UnitSaleTest, RoundTripOfEveryProperty) {
    TQuenUnitSale sale;
    sale.SetDescription("Retail unit 3");
    sale.SetRate(27.125);
    sale.SetSortIndex(4);
    sale.SetSquareArea(1234.5);
    sale.SetUnitCount(-3);
    sale.SetAreaPerUnit(612.25);
    sale.SetValuePerUnit(0.1);
    sale.SetParentUnitCapitalised(true);
    sale.SetAdvancedView(true);

    TLines lines;
    sale.AddToFile(lines);
    // 11 lines: the header, the nine properties in table order and the end marker.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines.front(), "[*UNITSALE]");
    EXPECT_EQ(lines[1], "Description=Retail unit 3");
    EXPECT_EQ(lines[2], "Rate=27.125");
    EXPECT_EQ(lines[5], "UnitCount=-3");
    // Booleans are written as True.
    EXPECT_EQ(lines[9], "AdvancedView=True");
    EXPECT_EQ(lines.back(), "[*UNITSALE_END]");

    TQuenUnitSale fresh;
    const TQuenUnitSale defaults;
    // The written lines are split into sections before reading, which is the form PopulateFromFile
    // takes.
    fresh.PopulateFromFile(SplitIntoSections(lines));
    for (const auto& p : TQuenUnitSale::PublishedProperties()) {
        // Guards the test itself: a property left at its default would make the next check pass
        // without proving anything.
        EXPECT_NE(p.Get(sale), p.Get(defaults)) << p.Name << " was not given a distinct value";
        EXPECT_EQ(p.Get(fresh), p.Get(sale)) << p.Name;
    }
}

// The only section given is the manager's, not the line's own, so reading throws and leaves the
// description unread.
TEST_F(UnitSaleTest, ReadingWithoutItsSectionIsAnError) {
    TQuenUnitSale sale;
    const TSectionList sections = {{"[*UNITSALES_MANAGER]", {"Description=x"}}};
    EXPECT_THROW(sale.PopulateFromFile(sections), EQuentivaError);
    EXPECT_EQ(sale.Description(), "");
}

}  // namespace
}  // namespace quentiva
