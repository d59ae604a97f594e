// Explanations of appraisal figures, held against the figures themselves: on the
// example files and on generated schemes every explainable figure's tree adds up to
// the figure to the cent, ledger totals month by month too; the IRR's rate discounts
// its series to nothing; a solved site value's search ends in the site value.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "components/QuenUnit.h"
#include "foundation/QuentivaError.h"
#include "reports/AppraisalFigures.h"
#include "reports/FigureExplanation.h"
#include "scheme/QuenScheme.h"
#include "support/AppraisedScheme.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::TFormatSettingsScope;

// One parameter of the suite: Name becomes the test's suffix, and the scheme comes either from
// File or, when File is empty, from Shape.
struct TSchemeCase {
    const char* Name;
    std::string File;              // an example file, or empty for a generated scheme
    // Shape is read only when File is empty, so the example-file cases leave it at its default.
    TSchemeShape Shape{};
};

// Three example files and two generated shapes, the last being ReferenceShape; each Name must be
// usable as a gtest name suffix, because the instantiation below turns it into one.
std::vector<TSchemeCase> Cases() {
    return {
        {.Name = "WorkedExample", .File = ExampleFile("WorkedExample.qvd"), .Shape = {}},
        {.Name = "TestData", .File = ExampleFile("TestData.qvd"), .Shape = {}},
        {.Name = "LeaseholdLetUnits", .File = ExampleFile("LeaseholdLetUnits.qvd"), .Shape = {}},
        {.Name = "Generated3x24", .File = {}, .Shape = {.Units = 3, .Months = 24}},
        {.Name = "Generated20x84", .File = {}, .Shape = ReferenceShape},
    };
}

// An empty File means the scheme is generated from Shape; any other File is opened as it is.
std::unique_ptr<TQuenScheme> Open(const TSchemeCase& c) {
    return c.File.empty() ? testing::OpenGeneratedScheme(c.Shape) : testing::OpenScheme(c.File);
}

// Adds only the node's direct parts, so parts of 100.25 and -0.25 give 100; deeper levels are left
// to PartsAddUp, which also fills in where on failure.
double SumOfParts(const TExplanationNode& node) {
    double total = 0;
    for (const auto& p : node.Parts) total += p.Amount;
    return total;
}

// fFormat lives for each test, so whatever format settings the scope sets hold while the figures
// are explained and end with the test.
class FigureExplanationTest : public ::testing::TestWithParam<TSchemeCase> {
protected:
    TFormatSettingsScope fFormat;
};

TEST_P(FigureExplanationTest, EveryExplainableFigureAddsUpToItself) {
    auto scheme = Open(GetParam());
    const std::vector<TAppraisalFigure> figures = CollectAppraisalFigures(*scheme);
    const std::vector<TAppraisalFigure> explainable = ExplainableFigures(figures);
    // The floor of more than 20 figures keeps the loop below from passing with next to nothing
    // checked.
    ASSERT_GT(explainable.size(), 20u);
    // Months run from 1 to this count inclusive; the refusal test shows that months + 1 throws
    // while the last month is accepted.
    const int months = scheme->Cashflow().NumberOfPaymentCollections();

    for (const TAppraisalFigure& figure : explainable) {
        // The trace adds the figure's key to every failure within this iteration.
        SCOPED_TRACE(figure.Key);
        const TFigureExplanation e = ExplainFigure(*scheme, figures, figure.Key);
        // Money to the cent; rates to a millionth of a percentage point.
        const double tolerance = figure.Unit == TFigureUnit::fuMoney ? 0.005 : 1e-8;
        // The tree's root must equal the collected figure; a money figure of 1,234.567 passes for
        // any root between 1,234.562 and 1,234.572.
        EXPECT_NEAR(e.Tree.Amount, figure.Value, tolerance);
        std::string where;
        EXPECT_TRUE(PartsAddUp(e.Tree, &where)) << where;
        // The direct sum is compared only when the tree marks its parts as adding up and has some;
        // it always uses the cent tolerance, even for rate figures.
        if (e.Tree.PartsAddUp && !e.Tree.Parts.empty()) {
            EXPECT_NEAR(SumOfParts(e.Tree), figure.Value, 0.005);
        }

        if (e.Kind == TExplanationKind::ekLedger) {
            // Month by month the restricted explanations add up to the whole figure.
            double overMonths = 0;
            // Each call restricts the ledger explanation to one month, and the month roots summed
            // over 1 to months must rebuild the whole figure.
            for (int m = 1; m <= months; ++m) {
                const TFigureExplanation month = ExplainFigure(*scheme, figures, figure.Key, m);
                EXPECT_TRUE(PartsAddUp(month.Tree, &where)) << "month " << m << ": " << where;
                // Each month's tree must also add up at its top level, apart from the structural
                // check above.
                EXPECT_NEAR(SumOfParts(month.Tree), month.Tree.Amount, 0.005) << "month " << m;
                overMonths += month.Tree.Amount;
            }
            // The tolerance is one cent for the whole sum and does not grow with the number of
            // months, so any rounding per month would show here.
            EXPECT_NEAR(overMonths, figure.Value, 0.005);
        }
        // A zero monthly rate is skipped, because there is then nothing to discount with.
        if (e.Kind == TExplanationKind::ekRate && e.MonthlyRate != 0) {
            // The rate discounts the series (month 1 at time 0) to nothing, relative to its size.
            double discounted = 0, size = 0;
            for (std::size_t k = 0; k < e.Series.size(); ++k) {
                // k counts from 0, so Series[0] is not discounted; for -150, -150, +400 at rate r
                // this is -150 - 150/(1+r) + 400/(1+r)^2.
                discounted += e.Series[k] / std::pow(1 + e.MonthlyRate, static_cast<double>(k));
                size += std::fabs(e.Series[k]);
            }
            // The bound is relative: for a series whose absolute values add up to 1,000,000, the
            // discounted total may be up to 0.001 away from zero.
            EXPECT_LT(std::fabs(discounted), 1e-9 * size);
            // The figure is the monthly rate compounded over 12 months, so a monthly 1% must show
            // as 1.01^12 - 1, about 0.126825.
            EXPECT_NEAR(std::pow(1 + e.MonthlyRate, 12) - 1, figure.Value, 1e-9);
        }
    }
}

// The lambda names each instance after its case, as in
// Schemes/FigureExplanationTest.EveryExplainableFigureAddsUpToItself/Generated3x24.
INSTANTIATE_TEST_SUITE_P(Schemes, FigureExplanationTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

class FigureExplanationFixture : public ::testing::Test {
protected:
    TFormatSettingsScope fFormat;
};

TEST_F(FigureExplanationFixture, SolvedSiteValueEndsInTheAcceptedTrial) {
    // Recorded from the start: the generated scheme's search starts from nothing.
    std::vector<TQuenScheme::TResidualSearch> searches;
    auto scheme = GenerateScheme({.Units = 4, .Months = 36});
    // The recorder is set before UpdateCalculation so the first search is captured, and it is
    // cleared before the explanations so nothing later appends to the local vector.
    scheme->SetResidualSearchRecorder(&searches);
    scheme->UpdateCalculation();
    testing::CalculateAsOpened(*scheme);
    scheme->SetResidualSearchRecorder(nullptr);
    // A recorded search exists only when the site value is solved from profit.
    ASSERT_EQ(scheme->ResidualType(), rtFromProfit);
    const auto figures = CollectAppraisalFigures(*scheme);
    // Month 0 is passed only to reach the searches argument; the call without a month further down
    // asks for the whole figure too.
    const TFigureExplanation e = ExplainFigure(*scheme, figures, "SiteValue", 0, &searches);
    ASSERT_EQ(e.Kind, TExplanationKind::ekSearch);
    ASSERT_FALSE(e.Searches.empty());
    // The first search starts from 1,000,000 and needs several trials.
    EXPECT_EQ(e.Searches.front().Trials.front().SiteValue, 1000000);
    // More than two trials shows that the search moved away from its starting value.
    EXPECT_GT(e.Searches.front().Trials.size(), 2u);
    const auto& last = e.Searches.back();
    // The last search must have converged: its final trial is exactly the scheme's site value, and
    // its profit lies within 0.15 × 1e-4 = 0.000015 of 15%.
    ASSERT_TRUE(last.Converged);
    EXPECT_EQ(last.Trials.back().SiteValue, scheme->SiteValue());
    EXPECT_NEAR(last.Trials.back().ProfitPercentage, 0.15, 0.15 * 1e-4);
    // The tree's last part carries the solved site value itself.
    EXPECT_EQ(e.Tree.Parts.back().Amount, scheme->SiteValue());

    // Without the recorded searches the search is run again from the solved value.
    const TFigureExplanation again = ExplainFigure(*scheme, figures, "SiteValue");
    ASSERT_FALSE(again.Searches.empty());
    // A search run again from the solved value only has to land within a cent, not exactly.
    EXPECT_NEAR(again.Searches.back().Trials.back().SiteValue, scheme->SiteValue(), 0.005);
}

TEST_F(FigureExplanationFixture, ValuationArithmeticReachesTheUnitsValues) {
    // Leasehold, let and capitalised units: the shown arithmetic, not the unit's own
    // figure, must reach the unit's gross and net values.
    auto scheme = testing::OpenScheme(ExampleFile("LeaseholdLetUnits.qvd"));
    const auto figures = CollectAppraisalFigures(*scheme);
    // Name i is taken to belong to unit i in the unit manager, so both lists must share one order.
    const auto names = UniqueUnitNames(*scheme);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const TQuenUnit& unit = scheme->UnitManager().GetUnit(static_cast<int>(i));
        const auto net = ExplainFigure(*scheme, figures, "units." + names[i] + ".NetValue");
        EXPECT_NEAR(net.Tree.Amount, unit.GetNetValue(), 0.005) << names[i];
        ASSERT_FALSE(net.Tree.Parts.empty());
        // The net value's arithmetic starts from the gross value, which is its first part.
        EXPECT_NEAR(net.Tree.Parts.front().Amount, unit.GetGrossValue(), 0.005) << names[i];
    }
}

TEST_F(FigureExplanationFixture, NamesMatchCaptionsAndKeysAndNearestComeFirst) {
    auto scheme = testing::OpenScheme(ExampleFile("TestData.qvd"));
    const auto figures = ExplainableFigures(CollectAppraisalFigures(*scheme));
    struct TNameCase {
        const char* Typed;
        const char* Key;
    };
    // Typed text matches regardless of case and spaces, with or without a section prefix such as
    // totals. or results., and a caption such as "build costs" or "NPV at 8.000%" leads to its
    // key.
    for (const TNameCase& c : {TNameCase{.Typed = "Finance costs", .Key = "FinanceCosts"},
                               TNameCase{.Typed = "financecosts", .Key = "FinanceCosts"},
                               TNameCase{.Typed = "totals.cptBuild", .Key = "cptBuild"},
                               TNameCase{.Typed = "build costs", .Key = "cptBuild"},
                               TNameCase{.Typed = "NPV at 8.000%", .Key = "NPV"},
                               TNameCase{.Typed = "results.SiteValue", .Key = "SiteValue"}}) {
        const TAppraisalFigure* f = MatchFigure(figures, c.Typed);
        ASSERT_NE(f, nullptr) << c.Typed;
        EXPECT_EQ(f->Key, c.Key) << c.Typed;
    }
    // A misspelling has no exact match, but NearestFigures, asked for up to 3, still ranks
    // FinanceCosts first.
    EXPECT_EQ(MatchFigure(figures, "finanse cost"), nullptr);
    const auto nearest = NearestFigures(figures, "finanse cost", 3);
    ASSERT_FALSE(nearest.empty());
    EXPECT_EQ(nearest.front()->Key, "FinanceCosts");
}

TEST_F(FigureExplanationFixture, RefusesAMonthOutsideTheCashflowOrForAFigureNotInTheLedger) {
    auto scheme = testing::OpenScheme(ExampleFile("WorkedExample.qvd"));
    const auto figures = CollectAppraisalFigures(*scheme);
    const int months = scheme->Cashflow().NumberOfPaymentCollections();
    // A month past the cashflow throws, IRR throws for any month because it is not in the ledger,
    // an unknown key throws without a month, and the last month is accepted.
    EXPECT_THROW(ExplainFigure(*scheme, figures, "cptBuild", months + 1), EQuentivaError);
    EXPECT_THROW(ExplainFigure(*scheme, figures, "IRR", 1), EQuentivaError);
    EXPECT_THROW(ExplainFigure(*scheme, figures, "NoSuchFigure"), EQuentivaError);
    EXPECT_NO_THROW(ExplainFigure(*scheme, figures, "cptBuild", months));
}

// Each kind of figure is explained its own way, and only the ledger's totals take a month.
TEST_F(FigureExplanationFixture, EachFigureIsExplainedAsItsKindAndOnlyLedgerTotalsByMonth) {
    // Units, loans, a Fees group and let units: every kind of figure.
    auto scheme = testing::OpenScheme(ExampleFile("LeaseholdLetUnits.qvd"));
    const auto figures = CollectAppraisalFigures(*scheme);
    // Key prefixes for the first unit and the first loan; the example must have at least one of
    // each.
    const std::string unit = "units." + UniqueUnitNames(*scheme).front() + ".";
    const std::string loan = "loans." + UniqueLoanNames(*scheme).front() + ".";
    // SiteValue and ProfitPercentage change kinds with the residual type: solved from profit, the
    // percentage is an input and the site value a search; otherwise the site value is the input
    // and the percentage a ratio.
    const bool solved = scheme->ResidualType() == rtFromProfit;
    using enum TExplanationKind;
    struct TKindCase {
        std::string Key;
        TExplanationKind Kind;
        bool Monthly;
    };
    // Monthly is true only for ledger kinds, which matches the refusal message checked below.
    const TKindCase cases[] = {
        {"cptBuild", ekLedger, true},
        {"cptAll", ekLedger, true},
        {"FinanceCosts", ekLedger, true},
        {"TotalDevelopmentCosts", ekLedger, true},
        {"BuildFees", ekLedger, true},
        {loan + "TotalInterest", ekLedger, true},
        {loan + "TotalBorrowed", ekLedger, true},
        {unit + "GrossValue", ekValuation, false},
        {unit + "NetValue", ekValuation, false},
        {unit + "RentFreeAmount", ekValuation, false},
        {unit + "RentReceived", ekValuation, false},
        {unit + "BuildTotal", ekInput, false},
        {"GrossValue", ekSum, false},
        {"NetValue", ekSum, false},
        {"DevCostsExcludingSite", ekSum, false},
        {"ProfitAmount", ekSum, false},
        {"ProfitOnGDV", ekRatio, false},
        {"ProfitPercentage", solved ? ekInput : ekRatio, false},
        {"SiteValue", solved ? ekSearch : ekInput, false},
        {"IRR", ekRate, false},
        {"NPV", ekDiscounted, false},
        {"DCF", ekDiscounted, false},
    };
    for (const TKindCase& c : cases) {
        SCOPED_TRACE(c.Key);
        ASSERT_NE(FindFigure(figures, c.Key), nullptr);
        const TFigureExplanation whole = ExplainFigure(*scheme, figures, c.Key);
        EXPECT_EQ(whole.Kind, c.Kind);
        EXPECT_EQ(whole.Key, c.Key);
        // The whole explanation's root caption is the figure's own caption.
        EXPECT_EQ(whole.Tree.Caption, FindFigure(figures, c.Key)->Caption);
        if (c.Monthly) {
            const TFigureExplanation month = ExplainFigure(*scheme, figures, c.Key, 1);
            EXPECT_EQ(month.Kind, c.Kind);
            // A one-month explanation keeps the kind and adds " in month 1" to the caption.
            EXPECT_EQ(month.Tree.Caption, whole.Tree.Caption + " in month 1");
        } else {
            // try/catch is used instead of EXPECT_THROW so the message can be checked; ADD_FAILURE
            // records a month that was accepted.
            try {
                ExplainFigure(*scheme, figures, c.Key, 1);
                ADD_FAILURE() << "a month was taken";
            } catch (const EQuentivaError& e) {
                EXPECT_NE(std::string(e.what()).find("is not a ledger total"), std::string::npos) << e.what();
            }
        }
    }
    // Inputs and a peak are listed but not explained.
    for (const std::string& key : {std::string("DCFRate"), std::string("TotalNumberOfMonths"), loan + "MaxLoanBorrowed"}) {
        ASSERT_NE(FindFigure(figures, key), nullptr) << key;
        EXPECT_THROW(ExplainFigure(*scheme, figures, key), EQuentivaError) << key;
    }
}

}  // namespace
}  // namespace quentiva
