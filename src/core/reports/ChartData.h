#pragma once
// What the five charts of a calculated scheme show, worked out without any drawing:
// monthly spend, the timeline of builds and sales, the breakdown of costs, the
// accumulation of debt and equity and the apportioned values. The screen panels and
// the report images draw exactly these series, so both show the same figures.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

class TQuenScheme;

// The charts by the number the reports give them (tags Chart1 to Chart5).
enum class TChartKind { Spend = 1, Costs = 2, Loans = 3, Values = 4, Timeline = 5 };
inline constexpr int ChartCount = 5;

struct TChartColour {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    bool operator==(const TChartColour&) const = default;
};

struct TChartPoint {
    // Empty for an unlabelled point.
    std::string Label;
    double Value = 0;
    bool operator==(const TChartPoint&) const = default;
};

struct TChartSeries {
    std::string Title;
    TChartColour Colour;
    std::vector<TChartPoint> Points;
};

// Monthly build spend, additional build costs and interest, stacked; a point per
// month labelled with its month number. Costs keep the ledger's sign (negative).
struct TSpendChartData {
    static constexpr const char* Title = "Build Costs";
    static constexpr const char* InitialHoverText = "Move mouse over chart to see values";
    enum { Build = 0, Additional = 1, Interest = 2 };
    TChartSeries Series[3];
};

// One bar of the timeline: a unit's build (row 2i) or its sales (row 2i + 1).
struct TTimelineBar {
    std::string Label;
    int Row = 0;
    TDateTime Start = 0;
    TDateTime End = 0;
};

struct TTimelineChartData {
    static constexpr const char* Title = "Timeline";
    // The date format of the bottom axis.
    static constexpr const char* DateFormat = "mmm yy";
    std::vector<TTimelineBar> Bars;
};

// The five cost totals (all positive), the same points for the bar and the pie.
struct TCostsChartData {
    static constexpr const char* Title = "Costs Analysis";
    std::vector<TChartPoint> Points;
    // A colour per point (the bar format colours each bar on its own).
    std::vector<TChartColour> Colours;
};

struct TLoansChartData {
    static constexpr const char* Title = "Loan Accumulation";
    enum { Finance = 0, Equity = 1, Movement = 2 };
    TChartSeries Series[3];
};

// Profit and the five cost totals, each a whole number (halves to the even neighbour).
struct TValuesChartData {
    static constexpr const char* Title = "Apportioned Values";
    std::vector<TChartPoint> Slices;
    std::vector<TChartColour> Colours;
};

// The charts of the scheme's current cashflow ledger.
TSpendChartData BuildSpendChartData(const TQuenScheme& scheme);
TTimelineChartData BuildTimelineChartData(const TQuenScheme& scheme);
TCostsChartData BuildCostsChartData(const TQuenScheme& scheme);
TLoansChartData BuildLoansChartData(const TQuenScheme& scheme);
TValuesChartData BuildValuesChartData(const TQuenScheme& scheme);

// The spend chart's label for the bar at `index` (from 0) of a series: the series
// title, ": Month ", the month, " = " and the amount in the currency format without
// decimals. Empty when there is no such bar.
std::string SpendChartHoverText(const TSpendChartData& data, int series, int index,
                                const TFormatSettings& settings = CurrentFormatSettings());

// A value rounded to a whole number, halves to the even neighbour (2.5 gives 2,
// 3.5 gives 4).
double RoundHalfEven(double value);

// The size in pixels the reports draw a chart at (tags Chart1 to Chart5).
struct TChartImageSize {
    int Width = 0;
    int Height = 0;
};
TChartImageSize ReportChartImageSize(TChartKind kind);

// Caption of a chart for the reports and the panels ("Build Costs", ...).
const char* ChartTitle(TChartKind kind);

}  // namespace quentiva
