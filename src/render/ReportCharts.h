#pragma once
// The five charts of a calculated scheme as Qt charts: the same charts for the
// desktop's panels and for the report images. Needs a running QApplication (charts
// are graphics widgets); see QtRuntime.h for starting one without a display.
#include <QImage>
#include <QString>
#include <memory>
#include <string>

#include "reports/ChartData.h"

QT_BEGIN_NAMESPACE
class QChart;
class QColor;
QT_END_NAMESPACE

namespace quentiva {

class TFileReplacement;
class TQuenScheme;

QColor ToColor(const TChartColour& colour);

// How the costs and values charts show their points.
struct TChartStyle {
    // Costs chart: horizontal bars (true) or a pie.
    bool CostsAsBars = true;
    // Values chart: slice marks with the amount (true) or the percentage.
    bool ValuesWithCurrency = true;
};

// A new chart of the kind for the scheme's current ledger, filled and titled.
std::unique_ptr<QChart> MakeChart(TChartKind kind, const TQuenScheme& scheme, const TChartStyle& style = {});

// Each chart from its data.
std::unique_ptr<QChart> MakeSpendChart(const TSpendChartData& data);
std::unique_ptr<QChart> MakeTimelineChart(const TTimelineChartData& data);
std::unique_ptr<QChart> MakeCostsChart(const TCostsChartData& data, bool asBars);
std::unique_ptr<QChart> MakeLoansChart(const TLoansChartData& data);
std::unique_ptr<QChart> MakeValuesChart(const TValuesChartData& data, bool withCurrency);

// The text of a values slice's mark: its label and either the amount in the currency
// format without decimals or the percentage of the whole with one decimal.
QString ValuesSliceLabel(const TChartPoint& slice, double total, bool withCurrency);

// Sets up a chart for an image: white background, no gradient, shadow or rounding.
void PrepareForImage(QChart& chart);

// The chart drawn at the size in pixels on white.
QImage RenderChart(QChart& chart, int width, int height);

// The chart of the kind drawn for a report: made, prepared for an image and drawn.
QImage ChartImage(TChartKind kind, const TQuenScheme& scheme, int width, int height, const TChartStyle& style = {});

// Writes the chart of the kind as a picture of Height x Width pixels: BMP when the
// file name ends ".bmp", else PNG. The file is replaced as TFileReplacement does (an
// old one stays as it was on failure); raises EQuentivaError naming the file.
void SaveChartToFile(TChartKind kind, const TQuenScheme& scheme, int Height, int Width, const std::string& FileName,
                     const TChartStyle& style = {});

// Writes an image to a file in the format its extension names (bmp, jpg, else png),
// replacing the file as TFileReplacement does; raises EQuentivaError on failure. The
// second form writes into a replacement the caller commits (the format from its
// file's name), so that the picture can be replaced together with other outputs.
void SaveImageFile(const QImage& image, const std::string& fileName);
void SaveImageFile(const QImage& image, TFileReplacement& out);

}  // namespace quentiva
