/*
 * Tests TQuenCost, a single cost line, one behaviour per test. The areas covered are creation
 * values, the basis setter's effect on amount and default trigger, banded duty, month allocation
 * lists and their name=value text, and range and ordinal checks in the setters. Also covered are
 * currency scaling, the sensitivity cycle (PrepareForSensitivity, then ChangeToSensitivityValue,
 * then RestoreOriginalValues), and the section file format written by AddToFile and read back by
 * PopulateFromFile after SplitIntoSections. Each test builds its own costs under the CostTest
 * fixture. Tests that switch to comma figures rely on the fixture to put the earlier settings
 * back.
 */
#include "components/QuenCost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <span>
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

// Prefix the tests expect in front of the text of a fixed sum, that is, a manual basis. Rate bases
// show a trailing percent sign instead.
const std::string Pound = "\xC2\xA3";

// Every test runs under en_GB figures and restores whatever was current.
class CostTest : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;  // en_GB figures; the settings before the test come back after
};

// A new cost has one allocation entry, month 1 at 1.0, so the whole cost falls in a single month
// until the list is changed.
TEST_F(CostTest, NewCostHasTheCreationValues) {
    TQuenCost cost;
    EXPECT_EQ(cost.Amount(), 0);
    EXPECT_EQ(cost.BasisFormula(), "");
    EXPECT_EQ(cost.Basis(), btBuildCosts);
    EXPECT_EQ(cost.CashflowType(), cctAdditionalBuild);
    EXPECT_EQ(cost.LinkedTriggerType(), cltBuild);
    EXPECT_EQ(cost.ManualTriggerType(), cmtStartBuild);
    EXPECT_EQ(cost.CostName(), "");
    EXPECT_EQ(cost.SortIndex(), 0);
    EXPECT_EQ(cost.Month(), 0);
    EXPECT_FALSE(cost.RevenueItem());
    EXPECT_FALSE(cost.CashflowTypeNotSet());
    EXPECT_FALSE(cost.BasisManualTypeChangedOnLoading());
    EXPECT_EQ(cost.CostAppliedTo(), catAll);
    EXPECT_EQ(cost.ParentCostGroup(), nullptr);
    // ASSERT rather than EXPECT, because GetMonthPercentage(0) on an empty list would throw
    // instead of failing cleanly.
    ASSERT_EQ(cost.NumberOfMonthPercentages(), 1);
    EXPECT_EQ(cost.GetMonthPercentage(0).Month, 1);
    EXPECT_EQ(cost.GetMonthPercentage(0).Percentage, 1.0);
    EXPECT_EQ(cost.DisplayName(), "");
}

// One row per basis. KeepsAmount is false where SetBasis clears the amount (the banded stamp duty
// bases), and Fixed marks the manual bases that hold a sum of money rather than a rate.
struct BasisCase {
    TBasisType Basis;
    bool KeepsAmount;
    bool Fixed;
    bool StampDuty;
    // The linked trigger after SetLinkedTriggerTypeFromBasis, starting from cltManual.
    TCostLinkedTriggerType DefaultTrigger;
};

TEST_F(CostTest, BasisDecidesAmountKindAndDefaultTrigger) {
    const BasisCase cases[] = {
        {btBuildCosts, true, false, false, cltBuild},
        {btSaleCosts, true, false, false, cltSale},
        {btSiteCosts, true, false, false, cltSite},
        {btManualGlobal, true, true, false, cltManual},
        {btManualPerUnit, true, true, false, cltManual},
        {btPreSaleRent, true, false, false, cltPreSaleRentPeriod},
        {btBuildAndAdditionalCosts, true, false, false, cltBuild},
        {btStampDutyUKCom, false, false, true, cltManual},
        {btStampDutyUKResi, false, false, true, cltManual},
        {btStampDutyScotResi, false, false, true, cltManual},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(BasisTypeNames[c.Basis]);
        TQuenCost cost;
        // The amount is set before the basis so that any clearing done by SetBasis shows up; 0.035
        // either survives or becomes 0.
        cost.SetAmount(0.035);
        // Starting from cltManual means SetLinkedTriggerTypeFromBasis must actively replace it.
        // Manual and stamp duty bases leave it at cltManual.
        cost.SetLinkedTriggerType(cltManual);
        cost.SetBasis(c.Basis);
        EXPECT_EQ(cost.Basis(), c.Basis);
        EXPECT_EQ(cost.Amount(), c.KeepsAmount ? 0.035 : 0.0);
        EXPECT_EQ(cost.IsFixedAmount(), c.Fixed);
        EXPECT_EQ(cost.IsBandedStampDuty(), c.StampDuty);
        cost.SetLinkedTriggerTypeFromBasis();
        EXPECT_EQ(cost.LinkedTriggerType(), c.DefaultTrigger);
    }
}

// Trace: 2500 is cleared to 0 by the stamp duty basis, and moving on to btManualGlobal leaves it
// at 0, because nothing remembers the old amount.
TEST_F(CostTest, LeavingAStampDutyBasisDoesNotRestoreTheAmount) {
    TQuenCost cost;
    cost.SetAmount(2500);
    cost.SetBasis(btStampDutyUKResi);
    cost.SetBasis(btManualGlobal);
    EXPECT_EQ(cost.Amount(), 0);
    // An amount set after the basis is kept: only the basis setter clears it.
    cost.SetBasis(btStampDutyUKCom);
    // Only SetBasis clears, so 0.02 set afterwards on a stamp duty basis stays.
    cost.SetAmount(0.02);
    EXPECT_EQ(cost.Amount(), 0.02);
}

// For manual bases the manual trigger decides: btManualGlobal with cmtManual is manual even though
// the linked trigger is cltBuild. For other bases the linked trigger decides: btBuildCosts with
// cltManual is manual.
TEST_F(CostTest, ManualAllocationFollowsTheTriggerOfTheCostsKind) {
    struct Case {
        TBasisType Basis;
        TCostManualTriggerType Manual;
        TCostLinkedTriggerType Linked;
        bool Expected;
    };
    const Case cases[] = {
        {btManualGlobal, cmtManual, cltBuild, true},
        {btManualPerUnit, cmtManual, cltSale, true},
        {btManualGlobal, cmtStartBuild, cltManual, false},
        {btBuildCosts, cmtStartBuild, cltManual, true},
        {btSaleCosts, cmtManual, cltSale, false},
        {btStampDutyUKCom, cmtManual, cltManual, true},
        {btSiteCosts, cmtSitePurchase, cltSite, false},
    };
    for (const auto& c : cases) {
        TQuenCost cost;
        cost.SetBasis(c.Basis);
        cost.SetManualTriggerType(c.Manual);
        cost.SetLinkedTriggerType(c.Linked);
        EXPECT_EQ(cost.IsManuallyAllocated(), c.Expected)
            << BasisTypeNames[c.Basis] << " " << CostManualTriggerTypeNames[c.Manual] << " "
            << CostLinkedTriggerTypeNames[c.Linked];
    }
}

// One row per cashflow heading; the payment type depends only on the heading set here.
TEST_F(CostTest, CashflowHeadingGivesThePaymentType) {
    const std::pair<TCostCashflowType, TCashflowPaymentType> cases[] = {
        {cctAdditionalBuild, cptAdditionalBuildCosts}, {cctSale, cptSaleCosts},
        {cctSite, cptSiteCosts},                       {cctMisc, cptMiscCosts},
        {cctPreSaleRent, cptPreSaleRentCosts},         {cctBuildAndAdditionalCosts, cptBuildAndAdditionalCosts},
    };
    for (const auto& [heading, payment] : cases) {
        TQuenCost cost;
        cost.SetCashflowType(heading);
        EXPECT_EQ(cost.GetPaymentTypeFromCostCashflowType(), payment) << CostCashflowTypeNames[heading];
    }
}

// Duty is summed band by band up to the value, and a value sitting exactly on the first threshold
// (125000 residential, 150000 non-residential) pays nothing.
TEST_F(CostTest, StampDutyIsChargedBandByBandOnTheBasisTable) {
    struct Case {
        TBasisType Basis;
        double Value;
        double Expected;
    };
    // Expected values are written as rate times band width so each band's share can be read off.
    // For example, 200000 non-residential is 0.02 x 49999 = 999.98.
    const Case cases[] = {
        // Residential, no surcharge: 0.02 x 124,999 + 0.05 x 49,999.
        {btStampDutyUKResi, 300000, 0.02 * 124999 + 0.05 * 49999},
        {btStampDutyUKResi, 125000, 0},
        // Non-residential 2016 bands: 0.02 x 99,999 + 0.05 x 49,999.
        {btStampDutyUKCom, 300000, 0.02 * 99999 + 0.05 * 49999},
        {btStampDutyUKCom, 150000, 0},
        {btStampDutyUKCom, 200000, 0.02 * 49999},
        // Scottish duty on a site uses the non-residential bands (3% from 150,001).
        {btStampDutyScotResi, 500000, 0.03 * 199999 + 0.045 * 149999},
        {btStampDutyScotResi, 200000, 0.03 * 49999},
        // Other bases carry no banded duty.
        {btSiteCosts, 300000, 0},
        {btManualGlobal, 300000, 0},
        {btBuildCosts, 300000, 0},
    };
    for (const auto& c : cases) {
        TQuenCost cost;
        cost.SetBasis(c.Basis);
        EXPECT_NEAR(cost.GetStampDutyForValue(c.Value), c.Expected, 1e-6)
            << BasisTypeNames[c.Basis] << " on " << c.Value;
    }
    TQuenCost resi;
    resi.SetBasis(btStampDutyUKResi);
    // Worked total for the first row: 0.02 x 124999 = 2499.98, plus 0.05 x 49999 = 2499.95, gives
    // 4999.93.
    EXPECT_NEAR(resi.GetStampDutyForValue(300000), 4999.93, 1e-6);
}

TEST_F(CostTest, MonthAllocationKeepsEntryOrderAndFindsTheFirstEntryOfAMonth) {
    TQuenCost cost;
    // Clearing removes the default month-1 entry, so the count afterwards reflects only the
    // entries added here.
    cost.ClearMonthPercentages();
    EXPECT_EQ(cost.NumberOfMonthPercentages(), 0);
    cost.AddMonthPercentage(5, 0.1);
    cost.AddMonthPercentage(2, 0.3);
    // A second entry for month 5 is accepted; duplicates are kept in entry order, not merged.
    cost.AddMonthPercentage(5, 0.6);
    ASSERT_EQ(cost.NumberOfMonthPercentages(), 3);
    EXPECT_EQ(cost.GetMonthPercentage(1).Month, 2);
    const TMonthPercentage* five = cost.GetMonthPercentageForMonth(5);
    ASSERT_NE(five, nullptr);
    // GetMonthPercentageForMonth returns the first entry for the month (0.1), not the later 0.6.
    EXPECT_EQ(five->Percentage, 0.1);
    EXPECT_EQ(cost.GetMonthPercentageForMonth(3), nullptr);
    // Index access is checked on both sides, and the error message carries the offending index.
    EXPECT_THAT([&] { (void)cost.GetMonthPercentage(3); },
                ::testing::ThrowsMessage<EQuentivaError>(::testing::StrEq("Month allocation index 3 is out of range")));
    EXPECT_THAT([&] { (void)cost.GetMonthPercentage(-1); },
                ::testing::ThrowsMessage<EQuentivaError>(
                    ::testing::StrEq("Month allocation index -1 is out of range")));
}

TEST_F(CostTest, MonthAllocationTextRoundTrips) {
    TQuenCost cost;
    cost.ClearMonthPercentages();
    cost.AddMonthPercentage(3, 0.25);
    cost.AddMonthPercentage(4, 0.75);
    TLines lines{"kept"};
    // The list form appends to what the caller passes in; "kept" stays at the front.
    cost.GetMonthPercentagesAsNameValueList(lines);
    EXPECT_EQ(lines, (TLines{"kept", "3=0.25", "4=0.75"}));
    // The string form ends every entry, the last included, with CR LF.
    EXPECT_EQ(cost.GetMonthPercentagesAsNameValueString(), "3=0.25\r\n4=0.75\r\n");

    TQuenCost other;
    // other starts with its default month-1 entry. The count of 2 afterwards shows that loading
    // replaces the list rather than appending to it.
    other.LoadMonthPercentagesFromString(cost.GetMonthPercentagesAsNameValueString());
    ASSERT_EQ(other.NumberOfMonthPercentages(), 2);
    EXPECT_EQ(other.GetMonthPercentage(0).Month, 3);
    EXPECT_EQ(other.GetMonthPercentage(0).Percentage, 0.25);
    EXPECT_EQ(other.GetMonthPercentage(1).Month, 4);
    EXPECT_EQ(other.GetMonthPercentage(1).Percentage, 0.75);
}

TEST_F(CostTest, MonthAllocationTextIsTheSameUnderACommaLocale) {
    const TFormatSettings comma = CommaFormatSettings();
    // The comma settings are restored by the fixture, so they do not leak into later tests.
    SetCurrentFormatSettings(comma);
    TQuenCost cost;
    cost.ClearMonthPercentages();
    cost.AddMonthPercentage(7, 0.125);
    // The allocation text keeps a decimal point even when the current figures use a comma.
    EXPECT_EQ(cost.GetMonthPercentagesAsNameValueString(), "7=0.125\r\n");
}

TEST_F(CostTest, LoadingMonthAllocationTextAcceptsEitherSeparatorAndAnyLineEnd) {
    struct Case {
        const char* Text;
        std::vector<TMonthPercentage> Expected;
    };
    // Accepted forms: either decimal separator; CR LF, LF or CR line ends; an optional final line
    // end; spaces around the month and the share; months anywhere in -100000..100000.
    const Case cases[] = {
        {"3=0.25\r\n4=0.75", {{3, 0.25}, {4, 0.75}}},
        {"3=0,25\n4=0,75\n", {{3, 0.25}, {4, 0.75}}},
        {"1=0.5\r2=0.5\r", {{1, 0.5}, {2, 0.5}}},
        {" 12 = 1 ", {{12, 1.0}}},
        {"-2=0.5\r\n100000=0.5", {{-2, 0.5}, {100000, 0.5}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TQuenCost cost;
        cost.LoadMonthPercentagesFromString(c.Text);
        ASSERT_EQ(cost.NumberOfMonthPercentages(), static_cast<int>(c.Expected.size()));
        for (std::size_t i = 0; i < c.Expected.size(); ++i) {
            EXPECT_EQ(cost.GetMonthPercentage(static_cast<int>(i)).Month, c.Expected[i].Month);
            EXPECT_EQ(cost.GetMonthPercentage(static_cast<int>(i)).Percentage, c.Expected[i].Percentage);
        }
    }
}

TEST_F(CostTest, AMonthAllocationLineThatDoesNotConvertIsAnErrorAndKeepsEarlierEntries) {
    struct Case {
        const char* Text;
        int EntriesKept;
    };
    // Refused lines include a non-integer month, a missing side of '=', a month outside
    // -100000..100000, NAN, and 1E999, which overflows a double. In each case, entries read before
    // the bad line stay.
    const Case cases[] = {
        {"3=abc", 0},
        {"x=0.5", 0},
        {"3", 0},
        {"3.5=0.2", 0},
        {"=0.5", 0},
        {"3=", 0},
        {"1=0.5\r\n2=bad\r\n3=0.5", 1},
        {"1=0.5\r\n\r\n3=0.5", 1},
        {"1=0.25\n2=0.25\n200000=0.5", 2},
        {"-100001=1", 0},
        {"99999999999=1", 0},
        {"4=NAN", 0},
        {"4=1E999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TQuenCost cost;
        EXPECT_THROW(cost.LoadMonthPercentagesFromString(c.Text), EQuentivaError);
        EXPECT_EQ(cost.NumberOfMonthPercentages(), c.EntriesKept);
    }
}

TEST_F(CostTest, MonthAndIndexPropertiesRefuseValuesOutsideTheRange) {
    struct Case {
        int Value;
        bool Accepted;
    };
    // The range is -100000..100000 inclusive. Both int extremes are included to check that the
    // comparison does not wrap.
    const Case cases[] = {{-100000, true}, {100000, true}, {0, true},          {-100001, false},
                          {100001, false}, {2147483647, false}, {-2147483647 - 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        TQuenCost cost;
        // Known values 9 and 8 are set first, so a refused setter can be seen to leave the
        // previous value in place.
        cost.SetMonth(9);
        cost.SetSortIndex(8);
        cost.ClearMonthPercentages();
        if (c.Accepted) {
            cost.SetMonth(c.Value);
            cost.SetSortIndex(c.Value);
            cost.AddMonthPercentage(c.Value, 1);
            EXPECT_EQ(cost.Month(), c.Value);
            EXPECT_EQ(cost.SortIndex(), c.Value);
            EXPECT_EQ(cost.NumberOfMonthPercentages(), 1);
        } else {
            try {
                cost.SetMonth(c.Value);
                ADD_FAILURE() << "SetMonth accepted " << c.Value;
            } catch (const EQuentivaError& e) {
                const std::string message = e.what();
                // The message names the property and the refused value; the exact text is pinned
                // in ErrorTextsOfRefusedValuesAndCandidates.
                EXPECT_NE(message.find("Month"), std::string::npos) << message;
                EXPECT_NE(message.find(std::to_string(c.Value)), std::string::npos) << message;
            }
            EXPECT_THROW(cost.SetSortIndex(c.Value), EQuentivaError);
            EXPECT_THROW(cost.AddMonthPercentage(c.Value, 1), EQuentivaError);
            EXPECT_EQ(cost.Month(), 9);
            EXPECT_EQ(cost.SortIndex(), 8);
            EXPECT_EQ(cost.NumberOfMonthPercentages(), 0);
        }
    }
}

// Casting an ordinal with no name into the enum must throw, and each property keeps its creation
// value afterwards.
TEST_F(CostTest, EnumerationSettersRefuseOrdinalsWithoutAName) {
    TQuenCost cost;
    EXPECT_THROW(cost.SetBasis(static_cast<TBasisType>(10)), EQuentivaError);
    EXPECT_THROW(cost.SetCashflowType(static_cast<TCostCashflowType>(-1)), EQuentivaError);
    EXPECT_THROW(cost.SetLinkedTriggerType(static_cast<TCostLinkedTriggerType>(6)), EQuentivaError);
    EXPECT_THROW(cost.SetManualTriggerType(static_cast<TCostManualTriggerType>(9)), EQuentivaError);
    EXPECT_THROW(cost.SetCostAppliedTo(static_cast<TCostAppliedTo>(3)), EQuentivaError);
    EXPECT_EQ(cost.Basis(), btBuildCosts);
    EXPECT_EQ(cost.CashflowType(), cctAdditionalBuild);
    EXPECT_EQ(cost.LinkedTriggerType(), cltBuild);
    EXPECT_EQ(cost.ManualTriggerType(), cmtStartBuild);
    EXPECT_EQ(cost.CostAppliedTo(), catAll);
}

// Trace: 10000 x 1.15 = 11500, and -2000 x 1.15 = -2300. Rate bases such as 0.04 are left alone,
// because a rate does not depend on the currency.
TEST_F(CostTest, CurrencyScalingChangesFixedAmountsOnly) {
    struct Case {
        TBasisType Basis;
        double Amount;
        double Expected;
    };
    const Case cases[] = {
        {btManualGlobal, 10000, 11500}, {btManualPerUnit, -2000, -2300}, {btBuildCosts, 0.04, 0.04},
        {btSiteCosts, 0.01, 0.01},      {btPreSaleRent, 0.1, 0.1},
    };
    for (const auto& c : cases) {
        TQuenCost cost;
        cost.SetBasis(c.Basis);
        cost.SetAmount(c.Amount);
        cost.ScaleCurrencyFields(1.15);
        EXPECT_NEAR(cost.Amount(), c.Expected, 1e-9) << BasisTypeNames[c.Basis];
    }
}

// N candidates either side of the cost's amount, `Increment` apart; the expected
// values and texts are that run counted out by hand.
struct SensitivityCase {
    const char* Name;
    TBasisType Basis = btManualGlobal;
    double Amount = 0;
    // Gives 2N+1 candidates: 5 for the default 2, one (the amount itself) for 0, and none for a
    // negative N.
    int N = 2;
    double Increment = 0;
    // With stype_Percentage the step is Increment times the amount; with stype_Amount the step is
    // Increment / 100. Candidates start N steps below the amount, each next one adds a step, and
    // any value under zero is raised to zero before the next step.
    TQuenSensitivityType Type = stype_Amount;
    std::vector<double> Values;
    std::vector<std::string> Texts;
};

TEST_F(CostTest, CostValueCandidates) {
    // Worked steps: 0.04 x 0.25 = 0.01, giving 0.02 to 0.06; 500 / 100 = 5, giving 9990 to 10010.
    // For the clipped case, 0.01 - 2 x 0.01 = -0.01 becomes 0, then 0.01 up to 0.04. For revenue
    // the step is -500, so every value clips to 0.
    const SensitivityCase cases[] = {
        // A 4% rate stepped by a quarter of itself.
        {.Name = "rate by percentage", .Basis = btBuildCosts, .Amount = 0.04, .Increment = 0.25,
         .Type = stype_Percentage, .Values = {0.02, 0.03, 0.04, 0.05, 0.06}, .Texts = {"2%", "3%", "4%", "5%", "6%"}},
        // Amount steps are percentage points, also for a sum of money: 500 gives 5.
        {.Name = "fixed sum by amount", .Amount = 10000, .Increment = 500, .Values = {9990, 9995, 10000, 10005, 10010},
         .Texts = {Pound + "9990", Pound + "9995", Pound + "10000", Pound + "10005", Pound + "10010"}},
        // Clipping at zero carries on from zero.
        {.Name = "rate clipped", .Basis = btSaleCosts, .Amount = 0.01, .Increment = 1,
         .Values = {0, 0.01, 0.02, 0.03, 0.04}, .Texts = {"0%", "1%", "2%", "3%", "4%"}},
        // A revenue line (negative amount) under percentage steps stays at zero.
        {.Name = "revenue", .Amount = -5000, .Increment = 0.1, .Type = stype_Percentage, .Values = {0, 0, 0, 0, 0},
         .Texts = {Pound + "0", Pound + "0", Pound + "0", Pound + "0", Pound + "0"}},
        {.Name = "one candidate", .Basis = btManualPerUnit, .Amount = 1234.5, .N = 0, .Increment = 50,
         .Values = {1234.5}, .Texts = {Pound + "1234.5"}},
        {.Name = "no candidates", .Basis = btBuildCosts, .Amount = 0.04, .N = -1, .Increment = 0.1,
         .Type = stype_Percentage, .Values = {}, .Texts = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQuenCost cost;
        cost.SetBasis(c.Basis);
        cost.SetAmount(c.Amount);
        cost.PrepareForSensitivity(sen_Cost_Value, c.N, c.Increment, c.Type);
        ASSERT_EQ(cost.GetNumberOfSensitivityValues(), static_cast<int>(c.Values.size()));
        for (std::size_t i = 0; i < c.Values.size(); ++i) {
            const int index = static_cast<int>(i);
            EXPECT_EQ(cost.GetSensitivityValueAsString(index), c.Texts[i]);
            // Displayed as the number times 100.
            EXPECT_NEAR(cost.GetSensitivityValue(index), c.Values[i] * 100, 1e-9);
            // Changing to a candidate writes it into Amount; the displayed value is the same
            // number times 100.
            cost.ChangeToSensitivityValue(index);
            EXPECT_NEAR(cost.Amount(), c.Values[i], 1e-12);
        }
        // Restoring puts back the exact amount from before preparation, not a value rebuilt from a
        // candidate.
        cost.RestoreOriginalValues();
        EXPECT_EQ(cost.Amount(), c.Amount);
        const int count = cost.GetNumberOfSensitivityValues();
        // Out-of-range reads give an empty text and 0, whereas an out-of-range change throws.
        EXPECT_EQ(cost.GetSensitivityValueAsString(count), "");
        EXPECT_EQ(cost.GetSensitivityValue(count), 0);
        EXPECT_EQ(cost.GetSensitivityValueAsString(-1), "");
        EXPECT_THROW(cost.ChangeToSensitivityValue(count), EQuentivaError);
    }
}

TEST_F(CostTest, ErrorTextsOfRefusedValuesAndCandidates) {
    using ::testing::StrEq;
    using ::testing::ThrowsMessage;
    TQuenCost cost;
    EXPECT_THAT([&] { cost.SetMonth(100001); },
                ThrowsMessage<EQuentivaError>(StrEq("Month 100001 is not a valid value: from -100000 to 100000")));
    EXPECT_THAT([&] { cost.AddMonthPercentage(-100001, 1); },
                ThrowsMessage<EQuentivaError>(
                    StrEq("Month allocation month -100001 is not a valid value: from -100000 to 100000")));
    EXPECT_THAT([&] { cost.SetCostAppliedTo(static_cast<TCostAppliedTo>(3)); },
                ThrowsMessage<EQuentivaError>(StrEq("CostAppliedTo has no value with ordinal 3")));

    // Unprepared, a change does nothing whatever the index; prepared, the index must be in the list.
    cost.SetAmount(0.045);
    // Nothing has been prepared, so index 7 is neither checked nor applied, and restore leaves
    // 0.045 untouched.
    cost.ChangeToSensitivityValue(7);
    cost.RestoreOriginalValues();
    EXPECT_EQ(cost.Amount(), 0.045);
    const TFormatSettings comma = CommaFormatSettings();
    SetCurrentFormatSettings(comma);
    // Candidates and the original are stored as text under the figures current at preparation,
    // here with a decimal comma: 0,04, 0,045, 0,05.
    cost.PrepareForSensitivity(sen_Cost_Value, 1, 0.5, stype_Amount);
    SetCurrentFormatSettings(UKFormatSettings());
    // Prepared with N = 1 there are three candidates, so index 3 is out of range.
    EXPECT_THAT([&] { cost.ChangeToSensitivityValue(3); },
                ThrowsMessage<EQuentivaError>(StrEq("Sensitivity value index 3 is out of range")));
    // Candidates are text in the number format of their preparation.
    EXPECT_EQ(cost.GetSensitivityValue(1), 0);
    EXPECT_THAT([&] { (void)cost.GetSensitivityValueAsString(1); },
                ThrowsMessage<EQuentivaError>(StrEq("\"0,045\" is not a valid sensitivity value")));
    EXPECT_THAT([&] { cost.ChangeToSensitivityValue(0); },
                ThrowsMessage<EQuentivaError>(StrEq("\"0,04\" is not a valid sensitivity value")));
    // The original is stored as text too, so restore fails to read it and the amount stays 0.045.
    EXPECT_THAT([&] { cost.RestoreOriginalValues(); },
                ThrowsMessage<EQuentivaError>(StrEq("\"0,045\" is not a valid sensitivity value")));
    EXPECT_EQ(cost.Amount(), 0.045);
    // Changing the basis does not drop the prepared list.
    cost.SetBasis(btManualGlobal);
    // A fixed-sum basis shows the stored text with the prefix and does not read it as a number, so
    // the comma text comes back without an error.
    EXPECT_EQ(cost.GetSensitivityValueAsString(1), Pound + "0,045");
}

TEST_F(CostTest, CandidatesUnderACommaLocaleReadBackTheSame) {
    const TFormatSettings comma = CommaFormatSettings();
    SetCurrentFormatSettings(comma);
    TQuenCost cost;
    cost.SetAmount(0.045);
    // Trace: step 0.5 / 100 = 0.005 around 0.045 gives 0.04, 0.045 and 0.05, shown x100 with the
    // comma as 4%, 4,5% and 5%.
    cost.PrepareForSensitivity(sen_Cost_Value, 1, 0.5, stype_Amount);
    ASSERT_EQ(cost.GetNumberOfSensitivityValues(), 3);
    EXPECT_EQ(cost.GetSensitivityValueAsString(0), "4%");
    EXPECT_EQ(cost.GetSensitivityValueAsString(1), "4,5%");
    EXPECT_EQ(cost.GetSensitivityValueAsString(2), "5%");
    cost.ChangeToSensitivityValue(1);
    // Under the same figures as preparation, the comma texts read back to the exact candidate
    // values.
    EXPECT_NEAR(cost.Amount(), 0.045, 1e-15);
    cost.ChangeToSensitivityValue(2);
    EXPECT_NEAR(cost.Amount(), 0.05, 1e-15);
    cost.RestoreOriginalValues();
    EXPECT_EQ(cost.Amount(), 0.045);
    EXPECT_EQ(cost.GetOriginalValueForFieldAsString(sen_Cost_Value), "4,5%");
}

TEST_F(CostTest, OtherFieldsGiveNoCandidatesAndNoChange) {
    TQuenCost cost;
    cost.SetAmount(0.04);
    cost.PrepareForSensitivity(sen_Cost_Value, 1, 0.5, stype_Percentage);
    ASSERT_EQ(cost.GetNumberOfSensitivityValues(), 3);
    for (auto field : {sen_LoanRate, sen_BuildCost, sen_NO_FIELD}) {
        // Preparing for any field other than the cost value empties the list from the earlier
        // preparation, rather than keeping it, and leaves the amount alone.
        cost.PrepareForSensitivity(field, 2, 0.5, stype_Percentage);
        EXPECT_EQ(cost.GetNumberOfSensitivityValues(), 0) << QuenSensitivityFieldNames[field];
        EXPECT_EQ(cost.GetOriginalValueForFieldAsString(field), "");
    }
    EXPECT_EQ(cost.Amount(), 0.04);
}

TEST_F(CostTest, TheCostHasNoSecondSlot) {
    TQuenCost cost;
    cost.SetAmount(0.04);
    // Step 0.04 x 0.25 = 0.01 gives 0.03, 0.04 and 0.05 in slot 1.
    cost.PrepareForSensitivity(sen_Cost_Value, 1, 0.25, stype_Percentage);
    // Neither two-field call, including one naming the cost value twice, replaces slot 1 or fills
    // slot 2.
    cost.PrepareForSensitivity2Fields(sen_NO_FIELD, sen_Cost_Value, 3, 0.5, 0.5, stype_Percentage, stype_Amount);
    cost.PrepareForSensitivity2Fields(sen_Cost_Value, sen_Cost_Value, 3, 0.5, 0.5, stype_Amount, stype_Amount);
    // Slot 1 keeps the three candidates prepared before.
    ASSERT_EQ(cost.GetNumberOfSensitivityValues(), 3);
    EXPECT_EQ(cost.GetSensitivityValueAsString(0), "3%");
    EXPECT_EQ(cost.GetNumberOfSensitivityValuesField2(), 0);
    EXPECT_EQ(cost.GetSensitivityValueField2(0), 0);
    EXPECT_EQ(cost.GetSensitivityValueAsStringField2(0), "");
    // Slot 2 calls have nothing to act on; the amount stays 0.04.
    cost.ChangeToSensitivityValueField2(0);
    cost.RestoreOriginalValuesField2();
    EXPECT_EQ(cost.Amount(), 0.04);
    // Trimming is not offered: the lists stay as they are.
    cost.RemoveSensitivityValuesLow(1);
    cost.RemoveSensitivityValues2Low(0);
    EXPECT_EQ(cost.GetNumberOfSensitivityValues(), 3);
}

TEST_F(CostTest, FieldListsAndOriginalValueTexts) {
    TQuenCost cost;
    EXPECT_EQ(cost.GetNumberOfSensitivityFields(), 1);
    std::vector<std::string> names{"old", "entries"};
    // The name list is replaced, not appended to; the old entries are gone.
    cost.GetListOfSensitivityFields(names);
    EXPECT_EQ(names, std::vector<std::string>{"Cost value"});
    std::array<TQuenSensitivityField, 2> codes{sen_ERVpsf, sen_BuildMonthStart};
    // The span overload leaves the caller's codes as they were.
    cost.GetListOfSensitivityFields(std::span<TQuenSensitivityField>(codes));
    EXPECT_EQ(codes[0], sen_ERVpsf);
    EXPECT_EQ(codes[1], sen_BuildMonthStart);

    struct Case {
        TBasisType Basis;
        double Amount;
        const std::string Expected;
    };
    // Rates show x100 with a percent sign (0.0125 gives 1.25%). Fixed sums show the prefix and the
    // stored number, sign included. A stamp duty basis counts as a rate, and its amount is 0.
    const Case cases[] = {
        {btBuildCosts, 0.04, "4%"},
        {btSiteCosts, 0.0125, "1.25%"},
        {btManualGlobal, 2500.5, Pound + "2500.5"},
        {btManualPerUnit, -300, Pound + "-300"},
        {btStampDutyUKResi, 0, "0%"},
    };
    for (const auto& c : cases) {
        TQuenCost line;
        line.SetBasis(c.Basis);
        line.SetAmount(c.Amount);
        EXPECT_EQ(line.GetOriginalValueForFieldAsString(sen_Cost_Value), c.Expected) << BasisTypeNames[c.Basis];
    }
}

TEST_F(CostTest, ZeroAmountNamesTheCostWhateverTheField) {
    TQuenCost cost;
    cost.SetCostName("Planning");
    // The answer depends only on the amount, whatever field is asked about; a zero amount returns
    // "Cost: " followed by the cost name.
    for (auto field : {sen_Cost_Value, sen_LoanRate, sen_NO_FIELD}) {
        cost.SetAmount(0);
        EXPECT_EQ(cost.IsOriginalValueForFieldZero(field), "Cost: Planning");
        cost.SetAmount(0.01);
        EXPECT_EQ(cost.IsOriginalValueForFieldZero(field), "");
    }
    TQuenCost duty;
    duty.SetCostName("SDLT");
    duty.SetAmount(0.05);
    // The basis is set after the 0.05 amount, so stamp duty clears it and the duty line reads as
    // zero.
    duty.SetBasis(btStampDutyUKCom);
    EXPECT_EQ(duty.IsOriginalValueForFieldZero(sen_Cost_Value), "Cost: SDLT");
}

// A cost with every property away from its creation value.
void FillCost(TQuenCost& cost) {
    cost.SetAmount(1234.5678);
    // The value itself starts with '=', which checks that only the first '=' on a line splits
    // property name from value.
    cost.SetBasisFormula("=B2*C3");
    // A fixed basis keeps the amount set just before it.
    cost.SetBasis(btManualPerUnit);
    cost.SetCashflowType(cctMisc);
    cost.SetLinkedTriggerType(cltPreSaleRentPeriod);
    cost.SetManualTriggerType(cmtManual);
    cost.SetCostName("Marketing suite");
    cost.SetSortIndex(7);
    cost.SetMonth(-3);
    cost.SetRevenueItem(true);
    cost.SetCashflowTypeNotSet(true);
    cost.SetBasisManualTypeChangedOnLoading(true);
    cost.SetCostAppliedTo(catNonCapitalisedOnly);
    cost.ClearMonthPercentages();
    cost.AddMonthPercentage(3, 0.25);
    cost.AddMonthPercentage(4, 0.75);
    // A repeated month and an endless fraction test that duplicates are written in order and that
    // numbers are written with 15 significant digits.
    cost.AddMonthPercentage(3, 1.0 / 3.0);
}

TEST_F(CostTest, WritesItsPropertyLinesInDeclarationOrder) {
    TQuenCost cost;
    FillCost(cost);
    TLines lines{"before"};
    // AddToFile appends after existing lines. It writes the cost section, its properties in
    // declaration order, then a nested allocation section, with booleans as True and enums by
    // name.
    cost.AddToFile(lines);
    const TLines expected = {
        "before",
        "[*COST]",
        "Amount=1234.5678",
        "BasisFormula==B2*C3",
        "Basis=btManualPerUnit",
        "CashflowType=cctMisc",
        "LinkedTriggerType=cltPreSaleRentPeriod",
        "ManualTriggerType=cmtManual",
        "CostName=Marketing suite",
        "SortIndex=7",
        "Month=-3",
        "RevenueItem=True",
        "CashflowTypeNotSet=True",
        "BasisManualTypeChangedOnLoading=True",
        "CostAppliedTo=catNonCapitalisedOnly",
        "[*MONTH_PERCENTAGE]",
        "3=0.25",
        "4=0.75",
        "3=0.333333333333333",
        "[*MONTH_PERCENTAGE_END]",
        "[*COST_END]",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(CostTest, PropertyLinesRoundTrip) {
    TQuenCost cost;
    FillCost(cost);
    TLines lines;
    cost.AddToFile(lines);
    TQuenCost copy;
    // SplitIntoSections groups the written lines by their section markers, which is the form
    // PopulateFromFile reads.
    copy.PopulateFromFile(SplitIntoSections(lines));
    EXPECT_EQ(copy.Amount(), cost.Amount());
    EXPECT_EQ(copy.BasisFormula(), cost.BasisFormula());
    EXPECT_EQ(copy.Basis(), cost.Basis());
    EXPECT_EQ(copy.CashflowType(), cost.CashflowType());
    EXPECT_EQ(copy.LinkedTriggerType(), cost.LinkedTriggerType());
    EXPECT_EQ(copy.ManualTriggerType(), cost.ManualTriggerType());
    EXPECT_EQ(copy.CostName(), cost.CostName());
    EXPECT_EQ(copy.SortIndex(), cost.SortIndex());
    EXPECT_EQ(copy.Month(), cost.Month());
    EXPECT_EQ(copy.RevenueItem(), cost.RevenueItem());
    EXPECT_EQ(copy.CashflowTypeNotSet(), cost.CashflowTypeNotSet());
    EXPECT_EQ(copy.BasisManualTypeChangedOnLoading(), cost.BasisManualTypeChangedOnLoading());
    EXPECT_EQ(copy.CostAppliedTo(), cost.CostAppliedTo());
    ASSERT_EQ(copy.NumberOfMonthPercentages(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.GetMonthPercentage(i).Month, cost.GetMonthPercentage(i).Month);
        // Fractions travel through 15 significant digits.
        EXPECT_NEAR(copy.GetMonthPercentage(i).Percentage, cost.GetMonthPercentage(i).Percentage, 1e-15);
    }
}

TEST_F(CostTest, TextsWithLineBreaksAndMarkersSurviveTheRoundTrip) {
    TQuenCost cost;
    // A section marker and a line break inside a value must come back unchanged, without cutting
    // the cost section short.
    cost.SetCostName("Fees [*COST_END]\r\nsecond line");
    cost.SetBasisFormula("a\nb=c%");
    TLines lines;
    cost.AddToFile(lines);
    TQuenCost copy;
    copy.PopulateFromFile(SplitIntoSections(lines));
    EXPECT_EQ(copy.CostName(), cost.CostName());
    EXPECT_EQ(copy.BasisFormula(), cost.BasisFormula());
    // No allocation was changed, so the single default entry is what is written and read back.
    EXPECT_EQ(copy.NumberOfMonthPercentages(), 1);
}

TEST_F(CostTest, ReadingSkipsBadLinesAndKeepsTheAllocationWithoutItsSection) {
    const TSectionList sections = {
        {"[*COST]",
         {"Amount=0.03", "Basis=btNoSuchBasis", "CostName=Legal", "SortIndex=abc", "Unknown=1", "no equals sign",
          "amount=0.09", "Month=100001", "CashflowType=cctsite"}},
        {"[*COST_END]", {}},
    };
    TQuenCost cost;
    // Known values 4 and 2 show that refused SortIndex and Month lines leave the previous values.
    cost.SetSortIndex(4);
    cost.SetMonth(2);
    cost.PopulateFromFile(sections);
    // The first "Amount" line wins, names and values ignore case.
    EXPECT_EQ(cost.Amount(), 0.03);
    // An unknown enum name is skipped, and the basis keeps its creation value.
    EXPECT_EQ(cost.Basis(), btBuildCosts);
    EXPECT_EQ(cost.CostName(), "Legal");
    EXPECT_EQ(cost.SortIndex(), 4);
    EXPECT_EQ(cost.Month(), 2);
    // Enum values also match regardless of case: "cctsite" reads as cctSite.
    EXPECT_EQ(cost.CashflowType(), cctSite);
    // With no allocation section in the file, the default month-1 entry stays.
    ASSERT_EQ(cost.NumberOfMonthPercentages(), 1);
    EXPECT_EQ(cost.GetMonthPercentage(0).Month, 1);
}

TEST_F(CostTest, AStampDutyLineReadFromAFileHasNoAmount) {
    const TSectionList sections = {{"[*COST]", {"Amount=0.04", "Basis=btStampDutyScotResi"}}};
    TQuenCost cost;
    cost.PopulateFromFile(sections);
    EXPECT_EQ(cost.Basis(), btStampDutyScotResi);
    // The file gave 0.04, but a stamp duty basis leaves the loaded cost with no amount.
    EXPECT_EQ(cost.Amount(), 0);
}

TEST_F(CostTest, AMonthAllocationLineThatIsNotANumberEndsTheRead) {
    const TSectionList sections = {
        {"[*COST]", {"Amount=100", "Basis=btManualGlobal", "ManualTriggerType=cmtManual"}},
        {"[*MONTH_PERCENTAGE]", {"2=0.5", "3=half"}},
        {"[*MONTH_PERCENTAGE_END]", {}},
    };
    TQuenCost cost;
    // Unlike property lines, an allocation line that does not read throws rather than being
    // skipped.
    EXPECT_THROW(cost.PopulateFromFile(sections), EQuentivaError);
    // Properties read before the allocation section stay, and so does the allocation entry before
    // the bad line; the default month-1 entry has been replaced.
    EXPECT_EQ(cost.Amount(), 100);
    ASSERT_EQ(cost.NumberOfMonthPercentages(), 1);
    EXPECT_EQ(cost.GetMonthPercentage(0).Month, 2);
}

TEST_F(CostTest, FixedSchemeWideCostsPaidPerUnitBecomePerUnitCostsOnLoading) {
    struct Case {
        TBasisType Basis;
        TCostManualTriggerType Trigger;
        TBasisType ExpectedBasis;
        TCostManualTriggerType ExpectedTrigger;
        bool Changed;
    };
    // When a btManualGlobal cost is read with a sale-period or pre-sale-rent trigger, it becomes
    // btManualPerUnit and the changed flag is set. cmtStartSale instead becomes cmtFirstSale,
    // keeping the basis and leaving the flag clear.
    const Case cases[] = {
        {btManualGlobal, cmtStartBuild, btManualGlobal, cmtStartBuild, false},
        {btManualGlobal, cmtOverBuildPeriod, btManualGlobal, cmtOverBuildPeriod, false},
        {btManualGlobal, cmtStartSale, btManualGlobal, cmtFirstSale, false},
        {btManualGlobal, cmtOverSalePeriod, btManualPerUnit, cmtOverSalePeriod, true},
        {btManualGlobal, cmtSitePurchase, btManualGlobal, cmtSitePurchase, false},
        {btManualGlobal, cmtManual, btManualGlobal, cmtManual, false},
        {btManualGlobal, cmtStartPreSaleRentPeriod, btManualPerUnit, cmtStartPreSaleRentPeriod, true},
        {btManualGlobal, cmtOverPreSaleRentPeriod, btManualPerUnit, cmtOverPreSaleRentPeriod, true},
        {btManualGlobal, cmtFirstSale, btManualGlobal, cmtFirstSale, false},
        // Only fixed scheme-wide costs are touched.
        {btManualPerUnit, cmtStartSale, btManualPerUnit, cmtStartSale, false},
        {btBuildCosts, cmtOverSalePeriod, btBuildCosts, cmtOverSalePeriod, false},
    };
    for (const auto& c : cases) {
        // Traces each case by basis and trigger name, so a failing row can be found.
        SCOPED_TRACE(std::string(BasisTypeNames[c.Basis]) + " " + std::string(CostManualTriggerTypeNames[c.Trigger]));
        TQuenCost source;
        source.SetBasis(c.Basis);
        source.SetManualTriggerType(c.Trigger);
        source.SetAmount(750);
        TLines lines;
        source.AddToFile(lines);
        TQuenCost cost;
        // The costs are read from text written by AddToFile, so the conversion happens on loading,
        // not when the setters are called.
        cost.PopulateFromFile(SplitIntoSections(lines));
        EXPECT_EQ(cost.Basis(), c.ExpectedBasis);
        EXPECT_EQ(cost.ManualTriggerType(), c.ExpectedTrigger);
        EXPECT_EQ(cost.BasisManualTypeChangedOnLoading(), c.Changed);
        // No conversion changes the amount: 750 is read back as written.
        EXPECT_EQ(cost.Amount(), 750);
    }
}

}  // namespace
}  // namespace quentiva
