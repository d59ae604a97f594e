// What the calculation says about inputs it cannot place or figure: a site purchase
// after the last month, start dates and months the calendar or the ledger cannot
// hold, and figures that are not finite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"
#include "sensitivity/dmSensitivityManager.h"
#include "storage/SchemeText.h"
#include "support/FormatSettingsScope.h"
#include "support/SchemeTestSupport.h"

namespace quentiva {
namespace {

using testing::ExampleFile;
using testing::TFormatSettingsScope;

// The 20-month example scheme, its profit worked from a site value of 1,000,000.
void LoadExampleFromSiteValue(TQuenScheme& scheme) {
    scheme.LoadFromLines(ReadLinesFromFile(ExampleFile("TestData.qvd")));
    scheme.SetUpdating(true);
    scheme.SetSiteValue(1000000);
    scheme.SetUpdating(false);
    scheme.SetResidualType(rtFromSiteValue);
}


TEST(SitePurchaseDeferral, APurchaseAfterTheLastMonthIsWarnedOfAndTheFiguresStay) {
    const TFormatSettingsScope format;
    struct TCase {
        int Deferral;
        double Profit;  // the Part's figures: with no purchase entry the profit keeps the site value
        std::vector<std::string> Warnings;
    };
    const TCase cases[] = {
        {.Deferral = 19, .Profit = 20295008.84, .Warnings = {}},
        {.Deferral = 20,
         .Profit = 21350008.84,
         .Warnings = {"The site purchase is deferred to month 21, after the last month of the development "
                      "(month 20): it is not in the cashflow"}},
        {.Deferral = 40,
         .Profit = 21350008.84,
         .Warnings = {"The site purchase is deferred to month 41, after the last month of the development "
                      "(month 20): it is not in the cashflow"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("deferral " + std::to_string(c.Deferral));
        TQuenScheme scheme;
        LoadExampleFromSiteValue(scheme);
        ASSERT_EQ(scheme.TotalNumberOfMonths(), 20);
        scheme.SetDeferInMonths(c.Deferral);
        scheme.UpdateCalculation();
        EXPECT_NEAR(scheme.ProfitAmount(), c.Profit, 0.005);
        EXPECT_EQ(scheme.CashflowWarnings(), c.Warnings);
    }
}

// ---- Figures that are not finite ----

// The example file with one line changed, loaded without its calculation failing the load.
std::string CalculationErrorWith(const std::string& name, const std::string& value) {
    TLines lines = ReadLinesFromFile(ExampleFile("TestData.qvd"));
    for (auto& line : lines)
        if (line.rfind(name + "=", 0) == 0) {
            line = name + "=" + value;
            break;
        }
    TQuenScheme scheme;
    try {
        scheme.LoadFromLines(lines);
    } catch (const EQuentivaError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(FiniteFigures, ACalculationGivingAFigureThatIsNotFiniteFailsNamingIt) {
    const TFormatSettingsScope format;
    const std::string tail = " is not a finite number: check the scheme's rates and amounts";
    struct TCase {
        const char* Name;
        const char* Value;
        std::string Error;
    };
    const TCase cases[] = {
        {.Name = "DCFRate", .Value = "0.08", .Error = "<no error>"},
        {.Name = "DCFRate", .Value = "1E308", .Error = "The discount rate" + tail},
        // The first loan's rate: interest rolls up until the balance overflows.
        {.Name = "InterestRate", .Value = "1E308", .Error = "The loan balance of month 12" + tail},
        // Absurd but finite figures are no failure (the site value search then says it found none).
        {.Name = "InterestRate", .Value = "1E100", .Error = "<no error>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "=" + c.Value);
        EXPECT_EQ(CalculationErrorWith(c.Name, c.Value), c.Error);
    }
}

TEST(FiniteFigures, ASensitivityCombinationThatIsNotFiniteFailsNamingTheFigure) {
    const TFormatSettingsScope format;
    TQuenScheme scheme;
    scheme.LoadFromLines(ReadLinesFromFile(ExampleFile("TestData.qvd")));
    TQuenLoan* loan = scheme.LoanManager().GetLoan(0);
    ASSERT_FALSE(loan->EquityLoan());
    TSensitivityDM runner;
    runner.SetScheme(&scheme);
    runner.SetParallel(false);
    // Rates of 0 (clipped), 1E306 and 2E306: the last two overflow. The step is in points.
    const TSensitivityRunResult run = runner.DoSensitivityCalc(loan, sen_LoanRate, stype_Amount, 1E308, 1);
    EXPECT_EQ(run.Recorded, 3);
    EXPECT_EQ(run.Failed, 2);
    EXPECT_EQ(run.FirstError, "The loan balance of month 12 is not a finite number: check the scheme's rates and amounts");
}

// ---- Months the calendar or the ledger cannot hold ----

TEST(MonthChecks, MonthsOutsideTheCalendarOrBeforeTheFirstMonthNameWhatPutsThemThere) {
    const TFormatSettingsScope format;
    const std::string beforeFirst = ", before the first month of the development: check ";
    struct TCase {
        const char* Name;
        const char* Value;
        std::string Error;
    };
    const TCase cases[] = {
        // The 20-month example from 1 January 9998 ends in August 9999; from 27 October 9999 it cannot.
        {.Name = "StartDate", .Value = "2957735", .Error = "<no error>"},
        {.Name = "StartDate",
         .Value = "2958400",
         .Error = "The start date 27/10/9999 leaves no room for the 20 months of the development: its last month "
                  "would fall after December 9999"},
        {.Name = "DeferInMonths",
         .Value = "100000",
         .Error = "The site purchase deferral (DeferInMonths) of 100000 months puts the purchase in month 100001, "
                  "after December 9999"},
        {.Name = "DeferInMonths",
         .Value = "-100000",
         .Error = "The site purchase deferral (DeferInMonths) of -100000 months puts the purchase in month -99999, "
                  "before January of the year 1"},
        {.Name = "DeferInMonths",
         .Value = "-1",
         .Error = "The cost \"Stamp Duty\" falls in month 0" + beforeFirst + "the scheme's DeferInMonths (-1)"},
        {.Name = "BuildMonthStart",
         .Value = "-1",
         .Error = "The cost \"Demolitions\" falls in month -1" + beforeFirst + "the BuildMonthStart of unit \"Office\" (-1)"},
        // Each of a unit's months that falls before the calendar names the unit and the property.
        {.Name = "BuildMonthStart",
         .Value = "-100000",
         .Error = "The BuildMonthStart of unit \"Office\" puts month -100000 before January of the year 1"},
        {.Name = "BuildDurationMonths",
         .Value = "-100000",
         .Error = "The BuildMonthStart and BuildDurationMonths of unit \"Office\" puts month -100000 before January "
                  "of the year 1"},
        {.Name = "SalesStartMonth",
         .Value = "-100000",
         .Error = "The SalesStartMonth of unit \"Office\" puts month -100000 before January of the year 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "=" + c.Value);
        EXPECT_EQ(CalculationErrorWith(c.Name, c.Value), c.Error);
    }
}

}  // namespace
}  // namespace quentiva
