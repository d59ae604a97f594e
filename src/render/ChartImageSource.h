#pragma once
// Chart images for the HTML reports, drawn once each and kept in memory: the
// document assembler hands them to the text document, the command writes them out
// as PNG files beside an HTML report.
#include <QImage>
#include <map>
#include <string>

#include "render/ReportCharts.h"
#include "reports/ReportOptions.h"

namespace quentiva {

class TQuenScheme;

struct TChartImage {
    // The file name the page refers to it by (percent-encoded as a URL).
    std::string Reference;
    // The file name the picture is written to beside the page.
    std::string FileName;
    QImage Image;
};

class TChartImageSource : public IChartImageSource {
public:
    // Images are named prefix + "Chart1.png" and so on.
    explicit TChartImageSource(const TQuenScheme& scheme, TChartStyle style = {}, std::string prefix = {});

    std::string ChartImageReference(int chart, int width, int height) override;

    // Draws the chart at the size unless it is already drawn at that size.
    const TChartImage& Image(int chart, int width, int height);
    // The images drawn so far, by chart number.
    const std::map<int, TChartImage>& Images() const { return fImages; }

private:
    const TQuenScheme& fScheme;
    TChartStyle fStyle;
    std::string fPrefix;
    std::map<int, TChartImage> fImages;
};

}  // namespace quentiva
