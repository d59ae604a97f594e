#pragma once
// The printable document: the chosen HTML reports in one text document, each report
// after the first starting a new page, with its pictures taken from memory, sized for
// A4 pages with half-inch margins at 96 dots per inch.
#include <QFont>
#include <QPaintDevice>
#include <QImage>
#include <QSizeF>
#include <QTextDocument>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "reports/ReportOptions.h"

namespace quentiva {

class TdmdHTMLReporter;
class TChartImageSource;

// The page: A4 (210 x 297 mm, 8.2677 x 11.6929 in), margins of 0.5 in, 96 dots per inch.
struct TPageSetup {
    static constexpr int Resolution = 96;
    static constexpr double PaperWidthInches = 210.0 / 25.4;
    static constexpr double PaperHeightInches = 297.0 / 25.4;
    static constexpr double MarginInches = 0.5;
    bool Landscape = false;

    // The area inside the margins in dots.
    QSizeF TextArea() const;
};

// A device of the page's resolution (96 dots per inch) for measuring and laying out
// text as the page will show it, whatever the screen.
QPaintDevice& PageResolutionDevice();

// Reports a problem that does not stop the document (a logo that cannot be shown).
using TDocumentWarning = std::function<void(const std::string&)>;
// Reports progress: done out of total steps.
using TDocumentProgress = std::function<void(int done, int total)>;

// A text document whose pictures come only from memory: charts given with AddImage,
// data URLs, and picture files named by file URLs read here (the title page's logo),
// never from wherever the text might point. A picture that cannot be read shows as
// nothing, with a warning.
class TReportTextDocument : public QTextDocument {
public:
    explicit TReportTextDocument(TDocumentWarning warning = {});

    void AddImage(const QString& reference, const QImage& image);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    TDocumentWarning fWarning;
};

// The fonts of the reports' usual names drawn with those a Linux desktop has:
// Tahoma as DejaVu Sans, Courier New as DejaVu Sans Mono. The settings keep the
// names as chosen.
void InstallFontSubstitutes();

// The body font of the reports at the page's resolution.
QFont ReportBodyFont(const TReportFonts& fonts);

// The title page keeps its rows' heights through pictures one dot wide. When they add
// up to more than `most` dots, they are shortened in proportion to add up to `target`.
void ShortenTitleSpacers(QTextDocument& doc, double most, double target);

// How many months of the horizontal cashflow fit across the page in one table beside
// the descriptions, measured with the body font (at least 1).
int HorizontalMonthsPerPage(TdmdHTMLReporter& reporter, const TPageSetup& page);

struct TDocumentRequest {
    // Report indexes in document order (5 is the title page).
    std::vector<int> Reports;
    TTitlePageTexts TitlePage;
    TPageSetup Page;
    TDocumentWarning Warning;
    TDocumentProgress Progress;
};

// The reports of the reporter's scheme as one document laid out on the page: the
// reporter's chart source is set to `charts` and its horizontal cashflow split to fit
// the page while the reports are produced.
std::unique_ptr<TReportTextDocument> AssembleReportDocument(TdmdHTMLReporter& reporter, TChartImageSource& charts,
                                                            const TDocumentRequest& request);

// The HTML of each chosen report in document order, made as AssembleReportDocument
// makes them (the chart source set, the horizontal cashflow split to fit the page).
std::vector<std::string> ReportDocumentParts(TdmdHTMLReporter& reporter, TChartImageSource& charts,
                                             const TDocumentRequest& request);

// The pictures of the charts drawn so far, by the reference the reports give them.
std::map<std::string, QImage> ChartPictures(const TChartImageSource& charts);

// One report (or part of one) as a document of its own, not yet laid out (so that it
// can be read on another thread than the one that lays it out and draws it). A part
// `belowOthers` starts below the pages of the parts before it (see LayOutPart).
std::unique_ptr<TReportTextDocument> PartDocument(const std::string& html, const std::map<std::string, QImage>& images,
                                                  const TPageSetup& page, bool belowOthers = false,
                                                  TDocumentWarning warning = {});

// Lays a part out on the page where the whole document would have it: a part made
// `belowOthers` from the top of page `startPage` (counted from 0, at least 1), or
// `startOffset` dots further down that page; the pages before stay empty.
void LayOutPart(QTextDocument& doc, const TPageSetup& page, int startPage, double startOffset);

// The same from HTML reports already made, with their pictures by reference.
std::unique_ptr<TReportTextDocument> AssembleDocument(const std::vector<std::string>& reports,
                                                      const std::map<std::string, QImage>& images,
                                                      const TPageSetup& page, TDocumentWarning warning = {});

}  // namespace quentiva
