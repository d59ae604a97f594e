// The copy that explanations read: calculated as an opened scheme is, without touching
// the scheme it was made from, and with the solver's searches recorded from the load on.
#include "reports/ExplainedScheme.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/QuentivaError.h"
#include "reports/AppraisalFigures.h"
#include "storage/SchemeText.h"
#include "support/AppraisedScheme.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeGenerator.h"
#include "support/SchemeTestSupport.h"

namespace quentiva {
namespace {

using Searches = std::vector<TQuenScheme::TResidualSearch>;

class ExplainedSchemeTest : public ::testing::Test {
protected:
    testing::TFormatSettingsScope fFormat;
};

TEST_F(ExplainedSchemeTest, CopyHasTheOpenedFiguresAndLeavesTheSchemeAlone) {
    for (const TResidualType residual : {rtFromProfit, rtFromSiteValue}) {
        auto scheme = GenerateScheme({.Units = 4, .Months = 36});
        scheme->SetUpdating(true);
        scheme->SetResidualType(residual);
        scheme->SetSiteValue(750000);
        scheme->SetUpdating(false);
        const TLines text = scheme->SaveToLines();
        const int months = scheme->Cashflow().NumberOfPaymentCollections();

        const auto copy = ExplainedCopy(*scheme);
        EXPECT_EQ(scheme->SaveToLines(), text) << residual;
        EXPECT_EQ(scheme->Cashflow().NumberOfPaymentCollections(), months) << residual;

        // The same scheme, read as a file is and calculated as an opened one.
        TQuenScheme opened;
        opened.LoadFromLines(text);
        testing::CalculateAsOpened(opened);
        const auto expected = CollectAppraisalFigures(opened);
        const auto actual = CollectAppraisalFigures(*copy);
        ASSERT_EQ(actual.size(), expected.size()) << residual;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(actual[i].Key, expected[i].Key);
            EXPECT_EQ(actual[i].Value, expected[i].Value) << residual << " " << expected[i].Key;
        }
    }
}

TEST_F(ExplainedSchemeTest, SearchesStartWhereTheFileDoesAndEndInTheSiteValue) {
    const TLines lines = ReadLinesFromFile(testing::ExampleFile("TestData.qvd"));
    // The site value the file holds, read without any calculation.
    TQuenScheme stored;
    stored.SetTemporaryObject(true);
    stored.PopulateFromFile(lines);
    ASSERT_EQ(stored.ResidualType(), rtFromProfit);

    Searches searches;
    const auto copy = ExplainedScheme(lines, &searches);
    // The load's own calculation, then the full calculation after opening.
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches.front().Trials.front().SiteValue, stored.SiteValue());
    const auto& last = searches.back();
    ASSERT_TRUE(last.Converged);
    EXPECT_EQ(last.TargetProfit, copy->ProfitPercentage());
    EXPECT_EQ(last.Trials.back().SiteValue, copy->SiteValue());

    // The list is the caller's: the copy's later calculations no longer add to it.
    copy->UpdateCalculation();
    EXPECT_EQ(searches.size(), 2u);
}

TEST_F(ExplainedSchemeTest, AGivenSiteValueRecordsNoSearch) {
    Searches searches;
    const auto copy = ExplainedScheme(ReadLinesFromFile(testing::ExampleFile("WorkedExample.qvd")), &searches);
    ASSERT_EQ(copy->ResidualType(), rtFromSiteValue);
    EXPECT_TRUE(searches.empty());
}

TEST_F(ExplainedSchemeTest, LinesThatAreNoSchemeAreRefused) {
    Searches searches;
    EXPECT_THROW(ExplainedScheme({"[*SCHEME]", "StartDate=not a date", "[*SCHEME_END]"}, &searches), EQuentivaError);
}

}  // namespace
}  // namespace quentiva
