// Comparisons of calculated schemes: a scheme against itself differs in nothing; a
// copy with one input changed names exactly that input; and between any two schemes
// the bridge's steps add up to the change of the bridged figure.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/QuenUnit.h"
#include "finance/QuenLoan.h"
#include "reports/AppraisalFigures.h"
#include "reports/SchemeComparison.h"
#include "scheme/QuenScheme.h"
#include "support/AppraisedScheme.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::OpenGeneratedScheme;
using testing::OpenScheme;

// The fixture's only member is the format settings scope, so every test in it runs with that scope
// alive from start to end.
class SchemeComparisonTest : public ::testing::Test {
protected:
    testing::TFormatSettingsScope fFormat;
};

// An owned scheme paired with the figures collected from it, so a comparison can be made long
// after the scheme was opened or copied.
struct TCalculated {
    std::unique_ptr<TQuenScheme> Scheme;
    std::vector<TAppraisalFigure> Figures;
};

// The figures are collected while `scheme` still owns the scheme; moving it into `c.Scheme` first
// would leave `scheme` empty and the dereference would fail.
TCalculated Calculated(std::unique_ptr<TQuenScheme> scheme) {
    TCalculated c;
    c.Figures = CollectAppraisalFigures(*scheme);
    c.Scheme = std::move(scheme);
    return c;
}

// A copy through the scheme's own text, changed by `edit` and calculated as opened.
TCalculated ChangedCopy(const TQuenScheme& scheme, const std::function<void(TQuenScheme&)>& edit) {
    // The copy goes through SaveToLines and LoadFromLines, so `scheme` itself is never edited and
    // each case starts from the same saved state.
    auto copy = std::make_unique<TQuenScheme>();
    copy->LoadFromLines(scheme.SaveToLines());
    edit(*copy);
    copy->UpdateCalculation();
    testing::CalculateAsOpened(*copy);
    return Calculated(std::move(copy));
}

// Adds up every bridge step's Amount; an empty bridge gives 0, which matches two schemes whose
// bridged figure is unchanged.
double StepsTotal(const TSchemeComparison& c) {
    double total = 0;
    for (const auto& s : c.Bridge) total += s.Amount;
    return total;
}

TEST_F(SchemeComparisonTest, ASchemeAgainstItselfDiffersInNothing) {
    // Each file is opened twice, independently, so the comparison sees two distinct schemes built
    // from the same input.
    for (const std::string& file : {ExampleFile("WorkedExample.qvd"), ExampleFile("TestData.qvd"),
                                    ExampleFile("LeaseholdLetUnits.qvd")}) {
        SCOPED_TRACE(file);
        const TCalculated a = Calculated(OpenScheme(file));
        const TCalculated b = Calculated(OpenScheme(file));
        const TSchemeComparison c = CompareSchemes(*a.Scheme, a.Figures, *b.Scheme, b.Figures);
        // The message after `<<` is only built when the expectation fails, that is when Changes is
        // non-empty, so `front()` is never taken on an empty list.
        EXPECT_TRUE(c.Changes.empty()) << c.Changes.front().Object << " " << c.Changes.front().Property;
        ASSERT_EQ(c.Figures.size(), a.Figures.size());
        for (const auto& f : c.Figures) {
            EXPECT_EQ(f.Difference, 0) << f.Key;
            // Relative is optional; it is checked only on figures that carry one.
            if (f.Relative) {
                EXPECT_EQ(*f.Relative, 0) << f.Key;
            }
        }
        // Every bridge step must be exactly zero, not just their sum.
        for (const auto& s : c.Bridge) EXPECT_EQ(s.Amount, 0) << s.Key;
    }
}

TEST_F(SchemeComparisonTest, AChangedInputIsNamedAloneAndTheBridgeAddsUp) {
    // The worked example is opened and calculated once; each case below edits its own fresh copy
    // of it.
    const TCalculated worked = Calculated(OpenScheme(ExampleFile("WorkedExample.qvd")));
    struct TChangeCase {
        const char* Name;
        std::function<void(TQuenScheme&)> Edit;
        const char* Object;
        const char* Property;
    };
    // Each Object is expected as the kind of object followed by its name, such as "Loan Bank", or
    // just "Scheme" for a scheme-level input.
    const std::vector<TChangeCase> cases = {
        {.Name = "build cost",
         .Edit = [](TQuenScheme& s) { s.UnitManager().GetUnit(0).SetBuildTotal(1200); },
         .Object = "Unit Unit 1",
         .Property = "BuildTotal"},
        {.Name = "loan rate",
         .Edit = [](TQuenScheme& s) { s.LoanManager().GetLoan(0)->SetInterestRate(0.07); },
         .Object = "Loan Bank",
         .Property = "InterestRate"},
        {.Name = "discount rate",
         .Edit = [](TQuenScheme& s) { s.SetDCFRate(0.1); },
         .Object = "Scheme",
         .Property = "DCFRate"},
    };
    for (const TChangeCase& t : cases) {
        SCOPED_TRACE(t.Name);
        const TCalculated changed = ChangedCopy(*worked.Scheme, t.Edit);
        const TSchemeComparison c = CompareSchemes(*worked.Scheme, worked.Figures, *changed.Scheme, changed.Figures);
        // Exactly one change: the edited property, with nothing else in the saved and reloaded
        // copy reported as different.
        ASSERT_EQ(c.Changes.size(), 1u);
        EXPECT_EQ(c.Changes[0].Object, t.Object);
        EXPECT_EQ(c.Changes[0].Property, t.Property);
        EXPECT_EQ(c.BridgeKey, "ProfitAmount");
        // Half a cent of tolerance lets the rounded steps differ slightly from the change in the
        // figure they explain.
        EXPECT_NEAR(StepsTotal(c), c.BridgeTo - c.BridgeFrom, 0.005);
    }
    // The build cost's bridge: 200 more build spend, nothing else (the loans carry no interest).
    const TCalculated dearer = ChangedCopy(*worked.Scheme, cases[0].Edit);
    const TSchemeComparison c = CompareSchemes(*worked.Scheme, worked.Figures, *dearer.Scheme, dearer.Figures);
    // Raising BuildTotal to 1200 puts the whole change on the cptBuild step at -200; every other
    // step must stay zero to within 1e-9.
    for (const auto& s : c.Bridge) EXPECT_NEAR(s.Amount, s.Key == "cptBuild" ? -200 : 0, 1e-9) << s.Key;
}

// Pairs that differ in many inputs at once: the figure bridged depends on the pair, SiteValue when
// both sides are solved and ProfitAmount in the case shown with one solved side.
TEST_F(SchemeComparisonTest, TheBridgeAddsUpBetweenUnlikeSchemes) {
    struct TPairCase {
        const char* Name;
        std::function<std::unique_ptr<TQuenScheme>()> A, B;
        const char* Bridged;
    };
    const std::vector<TPairCase> cases = {
        {.Name = "solved site values, different shapes",
         .A = [] { return OpenGeneratedScheme({.Units = 3, .Months = 24}); },
         .B = [] { return OpenGeneratedScheme({.Units = 6, .Months = 48}); },
         .Bridged = "SiteValue"},
        {.Name = "example files, both solved",
         .A = [] { return OpenScheme(ExampleFile("TestData.qvd")); },
         .B = [] { return OpenScheme(ExampleFile("LeaseholdLetUnits.qvd")); },
         .Bridged = "SiteValue"},
        {.Name = "profit against a solved site value",
         .A = [] { return OpenScheme(ExampleFile("WorkedExample.qvd")); },
         .B = [] { return OpenScheme(ExampleFile("TestData.qvd")); },
         .Bridged = "ProfitAmount"},
    };
    for (const TPairCase& t : cases) {
        SCOPED_TRACE(t.Name);
        const TCalculated a = Calculated(t.A());
        const TCalculated b = Calculated(t.B());
        const TSchemeComparison c = CompareSchemes(*a.Scheme, a.Figures, *b.Scheme, b.Figures);
        EXPECT_EQ(c.BridgeKey, t.Bridged);
        // FindFigure is dereferenced directly, so the bridged figure must be among each side's
        // collected figures; From and To are the exact values, not recomputed ones.
        EXPECT_EQ(c.BridgeFrom, FindFigure(a.Figures, t.Bridged)->Value);
        EXPECT_EQ(c.BridgeTo, FindFigure(b.Figures, t.Bridged)->Value);
        EXPECT_NEAR(StepsTotal(c), c.BridgeTo - c.BridgeFrom, 0.005);
        // Unlike schemes must report at least one changed input.
        EXPECT_FALSE(c.Changes.empty());
    }
}

}  // namespace
}  // namespace quentiva
