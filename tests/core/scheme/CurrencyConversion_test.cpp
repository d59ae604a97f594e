// Converting a scheme to another currency: every money figure follows, nothing else
// moves, and converting back gives the very file the scheme started from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "finance/QuenLoan.h"
#include "scheme/QuenScheme.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using testing::TFormatSettingsScope;

// A capitalised leasehold unit as the valuation's worked figures have it: rent
// 100,000 at 5% annually in arrears, 50 years left, a ground rent share of 5,000.
TQuenUnit& AddLeaseholdUnit(TQuenScheme& scheme) {
    TQuenUnit& unit = scheme.UnitManager().AddEmptyUnit("Offices");
    unit.SetGrossArea(1000);
    unit.SetBuildRate(150);
    unit.SetPurchasersCostsForValuation(0);
    unit.UnitSalesManager().GetUnitSale(0).SetSquareArea(1000);
    unit.UnitSalesManager().GetUnitSale(0).SetRate(100);
    unit.UnitSalesManager().GetUnitSale(0).SetValuePerUnit(700);  // kept for the per-unit view
    unit.SetPresalesRent(2500);
    return unit;
}

// A scheme holding every kind of money the file format has: an input site value, a
// head-lease ground rent, capitalised and per-unit sales, the sales managers' stored
// values, a fixed cost and a rate cost, loans with a maximum balance and a fee amount.
void MakeSchemeWithEveryMoney(TQuenScheme& scheme, TGroundRentAmountType groundRentType) {
    scheme.SetUpdating(true);
    scheme.SetStartDate(45292);
    TQuenUnit& offices = AddLeaseholdUnit(scheme);
    TQuenUnit& houses = scheme.UnitManager().AddEmptyUnit("Houses");
    houses.SetCapitalisedValuation(false);
    houses.SetSalesAdvancedView(true);
    houses.SetGrossArea(800);
    houses.SetBuildRate(90);
    houses.UnitSalesManager().GetUnitSale(0).SetUnitCount(4);
    houses.UnitSalesManager().GetUnitSale(0).SetValuePerUnit(250000);
    houses.UnitSalesManager().GetUnitSale(0).SetRate(310);  // kept for the per-area view
    houses.UnitSalesManager().SetGrossValue(1000000);
    houses.UnitSalesManager().SetNetValue(945000);
    houses.UnitSalesManager().SetPreSalesRent(1200);

    scheme.SetIsLeasehold(true);
    scheme.SetHeadLeaseYearsRemaining(50);
    scheme.SetGroundRentAmountType(groundRentType);
    // 5,000 as an amount, or 5% of the rent: the same share of the one capitalised rent.
    scheme.SetGroundRentAmount(groundRentType == gratAmount ? 5000 : 5);
    scheme.SetHeadleaseDetails();
    EXPECT_DOUBLE_EQ(offices.GroundRentAmount(), 5000);

    TQuenCostGroup& group = *scheme.CostGroupManager().AddCostGroup("Costs");
    group.AddCost("Survey", 4000, btManualGlobal, cltManual, cmtSitePurchase, cctSite, false);
    group.AddCost("Architects", 0.04, btBuildCosts, cltBuild, cmtStartBuild, cctAdditionalBuild, false);

    TQuenLoan* bank = scheme.LoanManager().AddLoan("Bank", 0.06);
    bank->SetDebtRatio(0.6);
    bank->SetMaximumBalance(90000);
    bank->SetArrangementFeeAmount(1500);
    bank->SetArrangementFeePercentage(0.01);
    TQuenLoan* equity = scheme.LoanManager().AddLoan("Equity", 0.1);
    equity->SetEquityLoan(true);
    equity->SetDebtRatio(0.4);

    scheme.SetSiteValue(300000);
    scheme.SetUpdating(false);
    scheme.SetResidualType(rtFromSiteValue);
}

// "MARKER/Name" of every line that holds money. A cost's Amount is money only for a
// fixed-amount cost, so costs are told apart by the basis line that follows.
bool IsMoneyLine(const std::string& marker, const std::string& name, const std::string& costBasis,
                 TGroundRentAmountType groundRentType) {
    static const std::set<std::string> money = {
        "[*SCHEME]/SiteValue",          "[*SCHEME]/ProfitAmount",        "[*UNIT]/BuildRate",
        "[*UNIT]/BuildTotal",           "[*UNIT]/PresalesRent",          "[*UNIT]/GroundRentAmount",
        "[*UNITSALES_MANAGER]/GrossValue", "[*UNITSALES_MANAGER]/NetValue", "[*UNITSALES_MANAGER]/PreSalesRent",
        "[*UNITSALE]/Rate",             "[*UNITSALE]/ValuePerUnit",      "[*LOAN]/MaximumBalance",
        "[*LOAN]/ArrangementFeeAmount"};
    const std::string key = marker + "/" + name;
    if (key == "[*SCHEME]/GroundRentAmount") return groundRentType == gratAmount;
    if (key == "[*COST]/Amount") return costBasis == "btManualGlobal" || costBasis == "btManualPerUnit";
    return money.count(key) > 0;
}

// The basis line of the cost section that starts at `from`.
std::string CostBasisAfter(const TLines& lines, std::size_t from) {
    for (std::size_t i = from; i < lines.size() && lines[i].find("[*") == std::string::npos; ++i)
        if (lines[i].rfind("Basis=", 0) == 0) return lines[i].substr(6);
    return {};
}

TEST(CurrencyConversion, EveryMoneyFigureFollowsAndNothingElseMoves) {
    const TFormatSettingsScope format;
    for (TGroundRentAmountType type : {gratAmount, gratPercentage}) {
        SCOPED_TRACE(type == gratAmount ? "ground rent as an amount" : "ground rent as a percentage");
        TQuenScheme scheme;
        MakeSchemeWithEveryMoney(scheme, type);
        const TLines before = scheme.SaveToLines();

        scheme.ScaleCurrencyFields(2);
        const TLines doubled = scheme.SaveToLines();
        ASSERT_EQ(doubled.size(), before.size());
        std::string marker;
        std::string costBasis;
        int moneyLines = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::string& line = before[i];
            if (line.find("[*") != std::string::npos) {
                marker = line;
                if (marker == "[*COST]") costBasis = CostBasisAfter(before, i + 1);
                EXPECT_EQ(doubled[i], line);
                continue;
            }
            const auto eq = line.find('=');
            const std::string name = line.substr(0, eq);
            if (eq == std::string::npos || !IsMoneyLine(marker, name, costBasis, type)) {
                EXPECT_EQ(doubled[i], line) << "in " << marker;
                continue;
            }
            ++moneyLines;
            const double was = std::strtod(line.c_str() + eq + 1, nullptr);
            ASSERT_EQ(doubled[i].substr(0, eq + 1), line.substr(0, eq + 1));
            const double now = std::strtod(doubled[i].c_str() + eq + 1, nullptr);
            EXPECT_NEAR(now, 2 * was, 1e-9 * std::fabs(was)) << marker << " " << name;
        }
        // Every money line of the fixture was looked at (the cost Amount of the rate cost is no money).
        EXPECT_EQ(moneyLines, type == gratAmount ? 26 : 25);

        // The leasehold unit's value is worked in the new currency throughout:
        // (200,000 - 10,000) x YP(5%, 50 years) = 2 x 1,734,312.92.
        EXPECT_NEAR(scheme.UnitManager().GetUnit(0).GetGrossValue(), 3468625.84, 0.005);

        scheme.ScaleCurrencyFields(0.5);
        EXPECT_EQ(scheme.SaveToLines(), before);
    }
}

}  // namespace
}  // namespace quentiva
