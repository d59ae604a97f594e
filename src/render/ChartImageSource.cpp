/*
 * Draws report charts on demand and caches one image per chart number, redrawing only when a
 * different size is asked for.
 */
#include "render/ChartImageSource.h"

#include <QByteArray>

#include "foundation/QuentivaError.h"

namespace quentiva {

TChartImageSource::TChartImageSource(const TQuenScheme& scheme, TChartStyle style, std::string prefix)
    : fScheme(scheme), fStyle(style), fPrefix(std::move(prefix)) {}

const TChartImage& TChartImageSource::Image(int chart, int width, int height) {
    if (chart < 1 || chart > ChartCount) throw EQuentivaError("Chart " + std::to_string(chart) + " does not exist");
    auto found = fImages.find(chart);
    if (found != fImages.end() && found->second.Image.width() == width && found->second.Image.height() == height)
        return found->second;
    TChartImage image;
    image.FileName = fPrefix + "Chart" + std::to_string(chart) + ".png";
    // Characters other than letters, digits and "-._~" are percent-encoded, so the prefix "My Plan
    // " gives "My%20Plan%20Chart1.png".
    image.Reference = QByteArray::fromStdString(image.FileName).toPercentEncoding("-._~").toStdString();
    image.Image = ChartImage(static_cast<TChartKind>(chart), fScheme, width, height, fStyle);
    // A redraw at a new size replaces the stored entry, so a reference returned earlier for that
    // chart now sees the new image.
    return fImages[chart] = std::move(image);
}

std::string TChartImageSource::ChartImageReference(int chart, int width, int height) {
    return Image(chart, width, height).Reference;
}

}  // namespace quentiva
