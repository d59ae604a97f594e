/*
 * Builds the data behind the report charts from a calculated scheme. Monthly spend and loan series
 * are read from each payment-collection period of the ledger, the timeline holds each unit's build
 * and sales bars, and the cost and value breakdowns take colours cycled from a fixed palette.
 * Image sizes and titles are looked up by chart kind. Ledger values stay signed in the spend and
 * loan series but become magnitudes in the cost and value breakdowns, and the value slices are
 * also rounded half to even.
 */
#include "reports/ChartData.h"

#include <cmath>

#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/NumberFormat.h"
#include "ledger/QuenCashflow.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

constexpr TChartColour Blue{0, 0, 255};
constexpr TChartColour Red{255, 0, 0};
constexpr TChartColour Green{0, 128, 0};

// One colour per cost point or value slice, in point order.
constexpr TChartColour Palette[] = {
    {0, 64, 128}, {192, 80, 77}, {155, 187, 89}, {128, 100, 162}, {75, 172, 198}, {247, 150, 70},
};

std::vector<TChartColour> PaletteFor(std::size_t count) {
    std::vector<TChartColour> colours;
    // Wraps round the palette: 8 points get colours 0 to 5, then 0 and 1 again.
    for (std::size_t i = 0; i < count; ++i) colours.push_back(Palette[i % std::size(Palette)]);
    return colours;
}

// The five cost totals of the costs and values charts, as magnitudes.
std::vector<TChartPoint> CostPoints(const TQuenCashflow& ledger) {
    const auto total = [&ledger](TCashflowPaymentType type) { return ledger.GetTotalForPaymentType(type); };
    return {
        {"Purchase+Site", std::fabs(total(cptInitialPurchase)) + std::fabs(total(cptSiteCosts))},
        {"Finance", std::fabs(total(cptDebtInterest) + total(cptEquityInterest))},
        {"Build Costs", std::fabs(total(cptBuild))},
        {"Additional Build Costs", std::fabs(total(cptAdditionalBuildCosts))},
        {"Sale Costs", std::fabs(total(cptSaleCosts))},
    };
}

}  // namespace

double RoundHalfEven(double value) {
    // NaN and infinities are returned unchanged.
    if (!std::isfinite(value)) return value;
    const double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction < 0.5) return whole;
    if (fraction > 0.5) return whole + 1;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 because its floor
    // is -3, which is odd.
    return std::fmod(whole, 2.0) == 0 ? whole : whole + 1;
}

TChartImageSize ReportChartImageSize(TChartKind kind) {
    switch (kind) {
        case TChartKind::Spend: return {575, 280};
        case TChartKind::Costs: return {665, 280};
        case TChartKind::Loans: return {575, 280};
        case TChartKind::Values: return {680, 320};
        case TChartKind::Timeline: return {580, 320};
    }
    // Reached only for a value outside the enum, which gets a default size.
    return {};
}

const char* ChartTitle(TChartKind kind) {
    switch (kind) {
        case TChartKind::Spend: return TSpendChartData::Title;
        case TChartKind::Costs: return TCostsChartData::Title;
        case TChartKind::Loans: return TLoansChartData::Title;
        case TChartKind::Values: return TValuesChartData::Title;
        case TChartKind::Timeline: return TTimelineChartData::Title;
    }
    return "";
}

TSpendChartData BuildSpendChartData(const TQuenScheme& scheme) {
    TSpendChartData data;
    data.Series[TSpendChartData::Build] = {"Build", {0, 64, 128}, {}};
    data.Series[TSpendChartData::Additional] = {"Additional", {0, 128, 192}, {}};
    data.Series[TSpendChartData::Interest] = {"Interest", Green, {}};
    const TQuenCashflow& ledger = scheme.Cashflow();
    const int months = ledger.NumberOfPaymentCollections();
    for (auto& series : data.Series) series.Points.reserve(static_cast<std::size_t>(months));
    // Months run from 1, so point index i belongs to month i+1; SpendChartHoverText relies on
    // this.
    for (int month = 1; month <= months; ++month) {
        // Assumes the ledger has a period for every month from 1 to NumberOfPaymentCollections.
        const TQuenPaymentCollectionPeriod& period = *ledger.GetPaymentCollectionForMonth(month);
        const TPaymentTypeTotals totals = period.GetTotalsForMonth();
        const std::string label = std::to_string(period.Month());
        data.Series[TSpendChartData::Build].Points.push_back({label, totals[cptBuild]});
        data.Series[TSpendChartData::Additional].Points.push_back({label, totals[cptAdditionalBuildCosts]});
        data.Series[TSpendChartData::Interest].Points.push_back(
            {label, totals[cptDebtInterest] + totals[cptEquityInterest]});
    }
    return data;
}

std::string SpendChartHoverText(const TSpendChartData& data, int series, int index, const TFormatSettings& settings) {
    if (series < 0 || series >= static_cast<int>(std::size(data.Series))) return {};
    const TChartSeries& s = data.Series[series];
    if (index < 0 || index >= static_cast<int>(s.Points.size())) return {};
    TFormatSettings whole = settings;
    // The amount is shown with no decimals; series Build at index 2 gives "Build: Month 3 = "
    // followed by the amount.
    whole.CurrencyDecimals = 0;
    return s.Title + ": Month " + std::to_string(index + 1) + " = " +
           FormatCurrency(s.Points[static_cast<std::size_t>(index)].Value, whole);
}

TTimelineChartData BuildTimelineChartData(const TQuenScheme& scheme) {
    TTimelineChartData data;
    const TDateTime start = scheme.StartDate();
    // Month m of the cashflow begins StartDate plus (m - 1) months, so a bar from month
    // m lasting d months runs from that date to d months later.
    const auto from = [start](int month) { return IncMonth(start, month - 1); };
    const TQuenUnitManager& units = scheme.UnitManager();
    for (int i = 0; i < units.NumberOfUnits(); ++i) {
        const TQuenUnit& unit = units.GetUnit(i);
        // Each unit takes two consecutive numbers, 2i for build and 2i+1 for sales, so unit 1 gets
        // 2 and 3; a build starting in month 3 for 6 months runs from StartDate plus 2 months to
        // StartDate plus 8 months.
        data.Bars.push_back({unit.UnitNameDev() + " Build", 2 * i, from(unit.BuildMonthStart()),
                             from(unit.BuildMonthStart() + unit.BuildDurationMonths())});
        data.Bars.push_back({unit.UnitNameDev() + " Sales", 2 * i + 1, from(unit.SalesStartMonth()),
                             from(unit.SalesStartMonth() + unit.SalesDurationMonth())});
    }
    return data;
}

TCostsChartData BuildCostsChartData(const TQuenScheme& scheme) {
    TCostsChartData data;
    data.Points = CostPoints(scheme.Cashflow());
    data.Colours = PaletteFor(data.Points.size());
    return data;
}

TLoansChartData BuildLoansChartData(const TQuenScheme& scheme) {
    TLoansChartData data;
    data.Series[TLoansChartData::Finance] = {"Finance", Blue, {}};
    data.Series[TLoansChartData::Equity] = {"Equity", Red, {}};
    data.Series[TLoansChartData::Movement] = {"Movement", Green, {}};
    const TQuenCashflow& ledger = scheme.Cashflow();
    const int months = ledger.NumberOfPaymentCollections();
    for (auto& series : data.Series) series.Points.reserve(static_cast<std::size_t>(months));
    double runningEquity = 0;
    double previousBalance = 0;
    for (int month = 1; month <= months; ++month) {
        const TQuenPaymentCollectionPeriod& period = *ledger.GetPaymentCollectionForMonth(month);
        const std::string label = std::to_string(month);
        const double balance = period.TotalLoanBalance();
        const double equity = period.LoanPaymentManager().GetEquityBalance();
        // Equity is accumulated, so the Equity series shows the running sum of each month's equity
        // balance.
        runningEquity += equity;
        data.Series[TLoansChartData::Finance].Points.push_back({label, balance});
        data.Series[TLoansChartData::Equity].Points.push_back({label, runningEquity});
        // Movement has no label; with a previous balance of 100, a balance of 150 and equity of 20
        // it is 100 - 170 = -70, and month 1 compares with 0.
        data.Series[TLoansChartData::Movement].Points.push_back({{}, previousBalance - (equity + balance)});
        previousBalance = balance;
    }
    return data;
}

TValuesChartData BuildValuesChartData(const TQuenScheme& scheme) {
    TValuesChartData data;
    // Profit comes first, then the five cost points, giving six slices, so each slice gets its own
    // palette colour.
    data.Slices.push_back({"Profit", std::fabs(scheme.ProfitAmount())});
    for (const TChartPoint& cost : CostPoints(scheme.Cashflow())) data.Slices.push_back(cost);
    // Rounded after the magnitudes are taken, so every finite slice is a whole, non-negative
    // number.
    for (TChartPoint& slice : data.Slices) slice.Value = RoundHalfEven(slice.Value);
    data.Colours = PaletteFor(data.Slices.size());
    return data;
}

}  // namespace quentiva
