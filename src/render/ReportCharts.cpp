#include "render/ReportCharts.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/FileReplacement.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Up to this many months every bar has its own label; beyond it the month axis labels
// every few months, so that labels never shrink to "..." in a narrow chart.
constexpr int MaxLabelledMonths = 12;
// More timeline rows than this and each unit gets one label for its two rows.
constexpr int MaxLabelledRows = 12;
// More than this and the timeline's rows have no labels.
constexpr int MaxLabelledUnitRows = 30;
constexpr int MaxMarkedMonths = 36;
// A values slice of at least this share of the whole has room for its share inside.
constexpr double ValuesShareMarkedInside = 0.06;

// A TDateTime as the chart's time value: noon of that day in local time, so that a
// month's first day never shows as the month before.
qint64 ChartTime(TDateTime date) {
    const QDate day = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(date)));
    return QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();
}

// A step of whole months that gives at most about eight labels.
int NiceMonthStep(int months) {
    for (const int step : {1, 2, 3, 6, 12, 24, 60, 120, 240})
        if (months / step <= 8) return step;
    return 600;
}

// Month ticks on a time axis: the range runs from the first of the month before
// `first` to the first of a month after `last`, a whole number of steps of whole
// months, so the evenly spaced ticks fall within two days of month starts. Both ends
// sit two days after a month's start, which keeps every tick inside the month its
// label names (months differ from their average length by under two days).
void SetMonthTicks(QDateTimeAxis& axis, qint64 first, qint64 last) {
    const QDate from = QDateTime::fromMSecsSinceEpoch(first).date();
    const QDate to = QDateTime::fromMSecsSinceEpoch(last).date();
    const QDate start = QDate(from.year(), from.month(), 1).addMonths(-1);
    int months = (to.year() - start.year()) * 12 + to.month() - start.month() + 1;
    months = std::max(months, 2);
    const int step = NiceMonthStep(months);
    const int steps = (months + step - 1) / step;
    const QDate end = start.addMonths(steps * step);
    axis.setRange(QDateTime(start.addDays(2), QTime(0, 0)), QDateTime(end.addDays(2), QTime(0, 0)));
    axis.setTickCount(steps + 1);
}

QValueAxis* AmountAxis(double low, double high) {
    auto* axis = new QValueAxis;
    axis->setRange(std::min(low, 0.0), std::max(high, 0.0));
    if (axis->min() == axis->max()) axis->setRange(axis->min() - 1, axis->max() + 1);
    axis->applyNiceNumbers();
    axis->setLabelFormat("%.0f");
    return axis;
}

std::unique_ptr<QChart> NewChart(const char* title) {
    auto chart = std::make_unique<QChart>();
    chart->setTitle(QString::fromUtf8(title));
    QFont font = chart->titleFont();
    font.setBold(true);
    chart->setTitleFont(font);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

// A small filled square in the colour: the loans chart's point markers.
QImage SquareMarker(const QColor& colour) {
    QImage marker(8, 8, QImage::Format_ARGB32_Premultiplied);
    marker.fill(colour);
    return marker;
}

double Sum(const std::vector<TChartPoint>& points) {
    double total = 0;
    for (const auto& p : points) total += p.Value;
    return total;
}

QString PercentText(double value, double total) {
    const double percent = total != 0 ? 100.0 * value / total : 0.0;
    return QString::number(percent, 'f', 1) + "%";
}

}  // namespace

QColor ToColor(const TChartColour& colour) { return QColor(colour.Red, colour.Green, colour.Blue); }

std::unique_ptr<QChart> MakeSpendChart(const TSpendChartData& data) {
    auto chart = NewChart(TSpendChartData::Title);
    auto* series = new QStackedBarSeries;
    series->setBarWidth(0.8);
    std::size_t months = 0;
    for (const TChartSeries& s : data.Series) {
        auto* set = new QBarSet(Q(s.Title));
        set->setColor(ToColor(s.Colour));
        set->setPen(Qt::NoPen);
        for (const TChartPoint& p : s.Points) set->append(p.Value);
        series->append(set);
        months = std::max(months, s.Points.size());
    }
    chart->addSeries(series);

    // Stacked bars hang below the axis; their extent is the sum of each side.
    double low = 0;
    double high = 0;
    for (std::size_t i = 0; i < months; ++i) {
        double below = 0;
        double above = 0;
        for (const TChartSeries& s : data.Series) {
            const double v = i < s.Points.size() ? s.Points[i].Value : 0;
            (v < 0 ? below : above) += v;
        }
        low = std::min(low, below);
        high = std::max(high, above);
    }
    if (months <= MaxLabelledMonths) {
        QStringList categories;
        for (std::size_t i = 0; i < months; ++i) categories << QString::number(i + 1);
        auto* monthAxis = new QBarCategoryAxis;
        monthAxis->append(categories);
        chart->addAxis(monthAxis, Qt::AlignBottom);
        series->attachAxis(monthAxis);
    } else {
        // Bar k stands at k - 1: label every step-th month there.
        const int step = NiceMonthStep(static_cast<int>(months));
        auto* monthAxis = new QCategoryAxis;
        monthAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        monthAxis->setRange(-0.5, static_cast<double>(months) - 0.5);
        monthAxis->setStartValue(-0.5);
        for (int m = step; m <= static_cast<int>(months); m += step) monthAxis->append(QString::number(m), m - 1);
        chart->addAxis(monthAxis, Qt::AlignBottom);
        series->attachAxis(monthAxis);
    }
    auto* amountAxis = AmountAxis(low, high);
    chart->addAxis(amountAxis, Qt::AlignLeft);
    series->attachAxis(amountAxis);
    return chart;
}

std::unique_ptr<QChart> MakeTimelineChart(const TTimelineChartData& data) {
    auto chart = NewChart(TTimelineChartData::Title);
    chart->legend()->hide();
    auto* timeAxis = new QDateTimeAxis;
    timeAxis->setFormat("MMM yy");
    auto* rowAxis = new QCategoryAxis;
    rowAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(rowAxis, Qt::AlignLeft);

    int rows = 0;
    for (const TTimelineBar& bar : data.Bars) rows = std::max(rows, bar.Row + 1);
    // Row 0 at the top: row r is drawn at height rows - 1 - r.
    std::vector<QString> rowLabels(static_cast<std::size_t>(rows));
    qint64 first = 0;
    qint64 last = 0;
    for (const TTimelineBar& bar : data.Bars) {
        rowLabels[static_cast<std::size_t>(bar.Row)] = Q(bar.Label);
        const qint64 from = ChartTime(bar.Start);
        const qint64 to = ChartTime(bar.End);
        if (&bar == &data.Bars.front() || from < first) first = from;
        if (&bar == &data.Bars.front() || to > last) last = to;
        const double y = rows - 1 - bar.Row;
        auto* area = new QAreaSeries;
        auto* upper = new QLineSeries(area);
        auto* lower = new QLineSeries(area);
        upper->append(static_cast<qreal>(from), y + 0.35);
        upper->append(static_cast<qreal>(to), y + 0.35);
        lower->append(static_cast<qreal>(from), y - 0.35);
        lower->append(static_cast<qreal>(to), y - 0.35);
        area->setUpperSeries(upper);
        area->setLowerSeries(lower);
        area->setName(Q(bar.Label));
        // Builds in the spend chart's build colour, sales in green.
        const QColor colour = bar.Row % 2 == 0 ? QColor(0, 64, 128) : QColor(0, 128, 0);
        area->setColor(colour);
        area->setBorderColor(colour.darker(120));
        chart->addSeries(area);
        area->attachAxis(timeAxis);
        area->attachAxis(rowAxis);
    }
    if (data.Bars.empty()) first = last = QDateTime::currentMSecsSinceEpoch();
    SetMonthTicks(*timeAxis, first, last);
    rowAxis->setStartValue(-0.5);
    if (rows > MaxLabelledUnitRows) {
        // Too many for any label to be read: the colours and dates tell the story.
        rowAxis->append(QStringLiteral(" "), rows - 0.5);
        rowAxis->setLabelsVisible(false);
    } else if (rows <= MaxLabelledRows) {
        for (int y = 0; y < rows; ++y) rowAxis->append(rowLabels[static_cast<std::size_t>(rows - 1 - y)], y + 0.5);
    } else {
        // Too many rows for a label each: one label per unit over its two rows, its name
        // without " Build" (builds are blue, sales green).
        for (int y = rows % 2; y < rows; y += 2) {
            QString label = rowLabels[static_cast<std::size_t>(rows - 2 - y)];
            if (label.endsWith(" Build")) label.chop(6);
            rowAxis->append(label, y + 1.5);
        }
        QFont font = rowAxis->labelsFont();
        font.setPixelSize(8);
        rowAxis->setLabelsFont(font);
    }
    rowAxis->setRange(-0.5, std::max(rows, 1) - 0.5);
    rowAxis->setGridLineVisible(false);
    return chart;
}

std::unique_ptr<QChart> MakeCostsChart(const TCostsChartData& data, bool asBars) {
    auto chart = NewChart(TCostsChartData::Title);
    chart->legend()->hide();
    const double total = Sum(data.Points);
    if (!asBars) {
        auto* pie = new QPieSeries;
        for (std::size_t i = 0; i < data.Points.size(); ++i) {
            const TChartPoint& p = data.Points[i];
            QPieSlice* slice = pie->append(Q(p.Label) + " " + PercentText(p.Value, total), p.Value);
            slice->setColor(ToColor(data.Colours[i % data.Colours.size()]));
            slice->setLabelVisible(p.Value > 0);
        }
        pie->setPieSize(0.6);
        chart->addSeries(pie);
        return chart;
    }
    // One set per point, each holding its point's share alone, so every bar has its
    // own colour; the category names the cost and its share.
    auto* series = new QHorizontalStackedBarSeries;
    series->setBarWidth(0.85);
    QStringList categories;
    for (std::size_t i = 0; i < data.Points.size(); ++i) {
        const TChartPoint& p = data.Points[i];
        categories << Q(p.Label) + "  " + PercentText(p.Value, total);
        auto* set = new QBarSet(Q(p.Label));
        set->setColor(ToColor(data.Colours[i % data.Colours.size()]));
        set->setPen(Qt::NoPen);
        for (std::size_t j = 0; j < data.Points.size(); ++j) set->append(j == i ? p.Value : 0.0);
        series->append(set);
    }
    chart->addSeries(series);
    auto* nameAxis = new QBarCategoryAxis;
    nameAxis->append(categories);
    chart->addAxis(nameAxis, Qt::AlignLeft);
    series->attachAxis(nameAxis);
    double high = 0;
    for (const auto& p : data.Points) high = std::max(high, p.Value);
    auto* amountAxis = AmountAxis(0, high);
    chart->addAxis(amountAxis, Qt::AlignBottom);
    series->attachAxis(amountAxis);
    return chart;
}

std::unique_ptr<QChart> MakeLoansChart(const TLoansChartData& data) {
    auto chart = NewChart(TLoansChartData::Title);
    auto* monthAxis = new QValueAxis;
    monthAxis->setLabelFormat("%d");
    auto* amountAxis = new QValueAxis;
    chart->addAxis(monthAxis, Qt::AlignBottom);
    chart->addAxis(amountAxis, Qt::AlignLeft);
    double low = 0;
    double high = 0;
    std::size_t months = 0;
    for (const TChartSeries& s : data.Series) {
        auto* line = new QLineSeries;
        line->setName(Q(s.Title));
        line->setColor(ToColor(s.Colour));
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(s.Points.size()));
        for (std::size_t i = 0; i < s.Points.size(); ++i) {
            points.append(QPointF(static_cast<qreal>(i + 1), s.Points[i].Value));
            low = std::min(low, s.Points[i].Value);
            high = std::max(high, s.Points[i].Value);
        }
        line->replace(points);
        months = std::max(months, s.Points.size());
        if (s.Points.size() <= MaxMarkedMonths) {
            line->setLightMarker(SquareMarker(ToColor(s.Colour)));
            line->setMarkerSize(6);
        }
        chart->addSeries(line);
        line->attachAxis(monthAxis);
        line->attachAxis(amountAxis);
    }
    // Whole months on the axis: a tick per month for short schemes, nice steps else.
    monthAxis->setRange(1, std::max<double>(static_cast<double>(months), 2));
    if (months <= 12)
        monthAxis->setTickCount(std::max(static_cast<int>(months), 2));
    else
        monthAxis->applyNiceNumbers();
    monthAxis->setLabelFormat("%d");
    amountAxis->setRange(std::min(low, 0.0), std::max(high, 0.0) == std::min(low, 0.0) ? 1.0 : std::max(high, 0.0));
    amountAxis->applyNiceNumbers();
    amountAxis->setLabelFormat("%.0f");
    return chart;
}

QString ValuesSliceLabel(const TChartPoint& slice, double total, bool withCurrency) {
    if (!withCurrency) return Q(slice.Label) + " " + PercentText(slice.Value, total);
    TFormatSettings whole = CurrentFormatSettings();
    whole.CurrencyDecimals = 0;
    return Q(slice.Label) + " " + Q(FormatCurrency(slice.Value, whole));
}

std::unique_ptr<QChart> MakeValuesChart(const TValuesChartData& data, bool withCurrency) {
    auto chart = NewChart(TValuesChartData::Title);
    // Marks beside thin slices ran into each other: the legend beside the pie names
    // every slice with its mark, and a slice wide enough shows its share inside.
    chart->legend()->setAlignment(Qt::AlignRight);
    const double total = Sum(data.Slices);
    auto* pie = new QPieSeries;
    for (std::size_t i = 0; i < data.Slices.size(); ++i) {
        const TChartPoint& s = data.Slices[i];
        QPieSlice* slice = pie->append(ValuesSliceLabel(s, total, withCurrency), s.Value);
        slice->setColor(ToColor(data.Colours[i % data.Colours.size()]));
    }
    pie->setPieSize(0.8);
    chart->addSeries(pie);
    const QList<QLegendMarker*> markers = chart->legend()->markers(pie);
    for (qsizetype i = 0; i < pie->count(); ++i) {
        QPieSlice* slice = pie->slices().at(i);
        if (i < markers.size()) markers.at(i)->setLabel(slice->label());
        const bool marked = total > 0 && slice->value() / total >= ValuesShareMarkedInside;
        slice->setLabel(PercentText(slice->value(), total));
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        slice->setLabelColor(Qt::white);
        slice->setLabelVisible(marked);
    }
    return chart;
}

std::unique_ptr<QChart> MakeChart(TChartKind kind, const TQuenScheme& scheme, const TChartStyle& style) {
    switch (kind) {
        case TChartKind::Spend: return MakeSpendChart(BuildSpendChartData(scheme));
        case TChartKind::Costs: return MakeCostsChart(BuildCostsChartData(scheme), style.CostsAsBars);
        case TChartKind::Loans: return MakeLoansChart(BuildLoansChartData(scheme));
        case TChartKind::Values: return MakeValuesChart(BuildValuesChartData(scheme), style.ValuesWithCurrency);
        case TChartKind::Timeline: return MakeTimelineChart(BuildTimelineChartData(scheme));
    }
    throw EQuentivaError("Chart " + std::to_string(static_cast<int>(kind)) + " does not exist");
}

void PrepareForImage(QChart& chart) {
    chart.setBackgroundBrush(Qt::white);
    chart.setBackgroundPen(Qt::NoPen);
    chart.setBackgroundRoundness(0);
    chart.setDropShadowEnabled(false);
    chart.setPlotAreaBackgroundVisible(false);
}

QImage RenderChart(QChart& chart, int width, int height) {
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000)
        throw EQuentivaError("A chart of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels cannot be drawn");
    QGraphicsScene scene;
    scene.addItem(&chart);
    chart.setGeometry(QRectF(0, 0, width, height));
    // The chart lays itself out on posted events; settle them before drawing.
    if (chart.layout() != nullptr) chart.layout()->activate();
    QCoreApplication::sendPostedEvents();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
    }
    // The scene would delete the chart with itself; the caller owns it.
    scene.removeItem(&chart);
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage ChartImage(TChartKind kind, const TQuenScheme& scheme, int width, int height, const TChartStyle& style) {
    std::unique_ptr<QChart> chart = MakeChart(kind, scheme, style);
    PrepareForImage(*chart);
    return RenderChart(*chart, width, height);
}

namespace {

// The picture encoded in the format its file's extension names (bmp, jpg, else png).
QByteArray EncodedImage(const QImage& image, const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const char* format = extension == ".bmp" ? "BMP" : (extension == ".jpg" || extension == ".jpeg") ? "JPG" : "PNG";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) throw EQuentivaError("Cannot write the picture \"" + fileName + "\"");
    return bytes;
}

}  // namespace

void SaveImageFile(const QImage& image, const std::string& fileName) {
    const QByteArray bytes = EncodedImage(image, fileName);
    try {
        ReplaceFileContent(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const EFileReplacementError& e) {
        throw EQuentivaError("Cannot write the picture \"" + fileName + "\": " + e.Reason());
    }
}

void SaveImageFile(const QImage& image, TFileReplacement& out) {
    const QByteArray bytes = EncodedImage(image, out.FileName());
    out.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void SaveChartToFile(TChartKind kind, const TQuenScheme& scheme, int Height, int Width, const std::string& FileName,
                     const TChartStyle& style) {
    SaveImageFile(ChartImage(kind, scheme, Width, Height, style), FileName);
}

}  // namespace quentiva
