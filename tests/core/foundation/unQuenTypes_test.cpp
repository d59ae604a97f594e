/*
 * Checks the helpers of the quentiva types header: text-to-enumeration lookups, list fillers, the
 * map from cashflow type to payment type, the rent period helpers, the inflation factor, the
 * inflation member set and the payment type text table. Each test stands alone and reads only the
 * header's free functions and tables.
 */
#include "foundation/unQuenTypes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>

namespace quentiva {
namespace {

// An exact match is needed, so the lowercase Scottish text yields btBuildCosts and unknown field
// text yields sen_BuildDuration, while empty text still matches sen_NO_FIELD exactly.
TEST(QuenTypes, TextLookupsCompareExactlyAndFallBackToOrdinalZero) {
    EXPECT_EQ(BasisFromText("Stamp Duty Scottish"), btStampDutyScotResi);
    EXPECT_EQ(BasisFromText("stamp duty scottish"), btBuildCosts);
    EXPECT_EQ(SensitivityFieldFromText(""), sen_NO_FIELD);
    EXPECT_EQ(SensitivityFieldFromText("no such field"), sen_BuildDuration);
    EXPECT_EQ(SensitivityFieldFromText("Sale values"), sen_All_Units_Sale_Value);
    EXPECT_EQ(ManualTriggerFromText("First sale"), cmtFirstSale);
    EXPECT_EQ(AppliedToToText(catNonCapitalisedOnly), "Non Capitalised Units Only");
    EXPECT_EQ(SensitivityResultTypeFromText("IRR"), srt_IRR);
}

TEST(QuenTypes, FillListsReplaceContentInOrdinalOrder) {
    // The list starts with "stale" so the check shows that filling replaces the contents instead
    // of appending: six entries remain.
    std::vector<std::string> list{"stale"};
    FillCashflowTypeList(list);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list.front(), "Additional Build");
    EXPECT_EQ(list.back(), "Build & Additional Build");
}

TEST(QuenTypes, CashflowTypeMapsToPaymentType) {
    const std::pair<TCostCashflowType, TCashflowPaymentType> cases[] = {
        {cctAdditionalBuild, cptAdditionalBuildCosts}, {cctSale, cptSaleCosts},
        {cctSite, cptSiteCosts},                       {cctMisc, cptMiscCosts},
        {cctPreSaleRent, cptPreSaleRentCosts},         {cctBuildAndAdditionalCosts, cptBuildAndAdditionalCosts}};
    for (auto [from, to] : cases) EXPECT_EQ(PaymentTypeOfCashflowType(from), to);
}

TEST(QuenTypes, RentPeriodHelpers) {
    EXPECT_EQ(AnnualRentMultiplier(dtQuarterlyInAdvance), 1);
    EXPECT_EQ(AnnualRentMultiplier(dtMonthlyInAdvance), 12);
    EXPECT_EQ(RentPeriodSuffix(dtQuarterlyInAdvance), " pa");
    EXPECT_EQ(RentPeriodSuffix(dtMonthlyInAdvance), " pcm");
}

TEST(QuenTypes, InflationFactorUsesTheStoredMonthlyExponent) {
    // Month 1 gives a factor of exactly 1 for every rate tried, zero included.
    for (double rate : {0.0, 0.03, 0.12, 0.5}) EXPECT_EQ(InflationFactor(1, rate), 1.0);
    const double month13 = InflationFactor(13, 0.12);
    // Month 13 uses the exponent 12 * 0.083333333 rather than exactly 1, so the factor falls just
    // short of 1.12.
    EXPECT_NEAR(month13, std::pow(1.12, 12 * 0.083333333), 1e-12);
    EXPECT_LT(month13, 1.12);
}

TEST(QuenTypes, InflationSetHoldsMembersByOrdinal) {
    TQuenInflation s{qniBuildCosts, qniNonCapitalisedSales};
    // Mask 5 is binary 101, one bit per member at its ordinal, which puts these two members at
    // ordinals 0 and 2.
    EXPECT_EQ(s.Mask(), 5u);
    EXPECT_TRUE(s.Contains(qniNonCapitalisedSales));
    EXPECT_FALSE(s.Contains(qniCapitalisedSales));
}

// Lowercase text up to the first space.
std::string FirstWord(std::string_view text) {
    // With no space, find returns npos and substr then takes the whole text.
    std::string word(text.substr(0, text.find(' ')));
    // The char goes through unsigned char first because passing a negative value to tolower is
    // undefined.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// Key, message word and caption of one type describe the same total: the caption's
// first word begins the word's ("Misc" for "miscellaneous"), and no two types share
// any of the three.
TEST(QuenTypes, PaymentTypeKeysWordsAndCaptionsAgree) {
    std::set<std::string_view> keys, words, captions;
    for (std::size_t t = 0; t < PaymentTypeTexts.size(); ++t) {
        const TPaymentTypeText& text = PaymentTypeTexts[t];
        SCOPED_TRACE(std::string(text.Key));
        // rfind with position 0 returns 0 only when the word's first word starts with the
        // caption's, as with "misc" and "miscellaneous".
        EXPECT_EQ(FirstWord(text.Word).rfind(FirstWord(text.Caption), 0), 0u) << text.Word << " / " << text.Caption;
        keys.insert(text.Key);
        words.insert(text.Word);
        captions.insert(text.Caption);
    }
    // A set drops repeats, so each size matches the table size only when no key, word or caption
    // is shared.
    EXPECT_EQ(keys.size(), PaymentTypeTexts.size());
    EXPECT_EQ(words.size(), PaymentTypeTexts.size());
    EXPECT_EQ(captions.size(), PaymentTypeTexts.size());
    // The keys follow the enumeration.
    EXPECT_EQ(PaymentTypeTexts[cptManualCostsGlobal].Key, "cptManualCostsGlobal");
    EXPECT_EQ(PaymentTypeTexts[cptMiscCosts].Key, "cptMiscCosts");
    EXPECT_EQ(PaymentTypeTexts[cptPreSaleRentReceived].Caption, "Pre-sale rent received");
}

}  // namespace
}  // namespace quentiva
