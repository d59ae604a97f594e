/*
 * Builds the printable report document from HTML reports and keeps every picture in memory.
 * ReportDocumentParts first measures how many horizontal cashflow months fit the page and stores
 * that, with the chart source, in the reporter's options, then produces each chosen report's HTML.
 * AssembleDocument reads the reports into one TReportTextDocument, starts each report after the
 * first on a new page, fits wide pictures and shortens title spacers, and only then sets the page
 * device and size. PartDocument and LayOutPart divide the same work for a single part: it is read
 * without a page size, and later padded with empty page-ending blocks and a top offset so that it
 * lands where the whole document would place it.
 */
#include "render/ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "render/ChartImageSource.h"
#include "reports/QuenDataTable.h"
#include "reports/dmQuenHTMLReporter.h"
#include "reports/dmrpTitlePage.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

// A fully transparent one-by-one picture replaces any picture that cannot be read, so nothing is
// drawn in its place.
QImage TransparentPixel() {
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::transparent);
    return pixel;
}

// A device of the page's resolution for measuring text as the page will show it.
class TPageResolutionDevice : public QPaintDevice {
public:
    // No paint engine: the device serves only its metrics for measuring and layout and is never
    // painted on.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    // Every resolution query answers TPageSetup::Resolution, so font metrics and layout come out
    // in page dots whatever the screen; size and depth are fixed values, and other metrics fall to
    // the base class.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return TPageSetup::Resolution;
            case PdmWidth: return 1000;
            case PdmHeight: return 1000;
            case PdmDepth: return 32;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default: return QPaintDevice::metric(metric);
        }
    }
};

// Pictures wider than the page's text are drawn at its width, in proportion.
void FitImagesToWidth(QTextDocument& doc, double maxWidth) {
    // Example: a chart 1200 dots wide on the portrait text width of about 697.7 dots gets a scale
    // of about 0.58, so a 600-dot height becomes about 349.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            if (image.width() <= maxWidth) continue;
            const double scale = maxWidth / image.width();
            image.setHeight(image.height() * scale);
            image.setWidth(maxWidth);
            // The changed format is written back over the fragment's exact span, using a selection
            // from its start to its end.
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

// A spacer is one dot wide and taller than one dot, so the 1 x 1 transparent fallback never counts
// as one.
bool IsSpacer(const QTextImageFormat& image) { return image.width() == 1 && image.height() > 1; }

// Share of a page the title page's spacers take when they are more than a page (a
// landscape page is shorter than they are): the rows' text needs the rest.
constexpr double TitleSpacerShareOfLowPage = 0.9;

// Starts the report inserted at `position` on a new page.
void BreakPageBefore(QTextDocument& doc, int position) {
    QTextCursor cursor(&doc);
    cursor.setPosition(position);
    // When the inserted report opens with a table, whose first position is at most one past the
    // insertion point, the break goes on the table's format, because the table's own policy
    // decides where it starts.
    if (QTextTable* table = cursor.currentTable(); table != nullptr && table->firstPosition() <= position + 1) {
        QTextTableFormat format = table->format();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        table->setFormat(format);
        return;
    }
    // Otherwise the break is merged into the block at the position, which keeps that block's other
    // properties.
    QTextBlockFormat format;
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.mergeBlockFormat(format);
}

}  // namespace

// One pass sums the spacer heights and a second scales each one. Example: spacers totalling 900
// dots on a landscape page 697.7 dots high exceed `most`, so scale = 0.9 × 697.7 / 900 ≈ 0.698,
// and a 300-dot spacer becomes floor(209.3) = 209.
void ShortenTitleSpacers(QTextDocument& doc, double most, double target) {
    double spacers = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment f = it.fragment();
                f.isValid() && f.charFormat().isImageFormat() && IsSpacer(f.charFormat().toImageFormat()))
                spacers += f.charFormat().toImageFormat().height();
    // Returns when the spacers already fit or there are none; the second test also keeps the
    // division below from dividing by zero.
    if (spacers <= most || spacers <= 0) return;
    const double scale = target / spacers;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            if (!IsSpacer(image)) continue;
            // Flooring each height keeps the new total at or under `target`.
            image.setHeight(std::floor(image.height() * scale));
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

// One static device, made on first use, is shared by all measuring and layout.
QPaintDevice& PageResolutionDevice() {
    static TPageResolutionDevice device;
    return device;
}

// Example: portrait A4 gives (8.2677 − 1) × 96 ≈ 697.7 by (11.6929 − 1) × 96 ≈ 1026.5 dots;
// landscape swaps the two.
QSizeF TPageSetup::TextArea() const {
    const double width = (PaperWidthInches - 2 * MarginInches) * Resolution;
    const double height = (PaperHeightInches - 2 * MarginInches) * Resolution;
    return Landscape ? QSizeF(height, width) : QSizeF(width, height);
}

// Called at the start of both measuring and assembly, so the substitutes are in place whichever
// path builds the document.
void InstallFontSubstitutes() {
    QFont::insertSubstitution("Tahoma", "DejaVu Sans");
    QFont::insertSubstitution("Courier New", "DejaVu Sans Mono");
}

QFont ReportBodyFont(const TReportFonts& fonts) {
    QFont font(QString::fromStdString(SafeFontName(fonts.BodyFontName)));
    font.setPointSize(SafeFontSize(fonts.BodyFontSize, TReportFonts::DefaultBodySize));
    return font;
}

TReportTextDocument::TReportTextDocument(TDocumentWarning warning) : fWarning(std::move(warning)) {}

void TReportTextDocument::AddImage(const QString& reference, const QImage& image) {
    addResource(QTextDocument::ImageResource, QUrl(reference), QVariant(image));
}

// Only image resources are served; every other type gets an empty QVariant.
QVariant TReportTextDocument::loadResource(int type, const QUrl& name) {
    // Nothing is fetched from where the text points but pictures read here.
    if (type != QTextDocument::ImageResource) return {};
    QImage image;
    const QString text = name.toString();
    if (name.scheme() == "data") {
        const qsizetype comma = text.indexOf(',');
        // Only a header ending ";base64" is decoded; a data URL without one, or without a comma,
        // stays null and becomes the transparent pixel without a warning.
        if (comma >= 0 && text.left(comma).endsWith(";base64"))
            image = QImage::fromData(QByteArray::fromBase64(text.mid(comma + 1).toLatin1()));
    } else if (name.isLocalFile()) {
        const QString path = name.toLocalFile();
        QImageReader reader(path);
        image = reader.read();
        if (image.isNull() && fWarning)
            fWarning("the picture \"" + path.toStdString() + "\" cannot be shown: " +
                     reader.errorString().toStdString());
    } else if (fWarning) {
        fWarning("the picture \"" + text.toStdString() + "\" is not part of the reports");
    }
    // The result, even the fallback, is added as a resource, so the document finds it there on
    // later lookups instead of reading it again.
    if (image.isNull()) image = TransparentPixel();
    addResource(type, name, QVariant(image));
    return QVariant(image);
}

int HorizontalMonthsPerPage(TdmdHTMLReporter& reporter, const TPageSetup& page) {
    InstallFontSubstitutes();
    QPaintDevice& device = PageResolutionDevice();
    QFont body = ReportBodyFont(reporter.Options().Fonts);
    QFont bold = body;
    bold.setBold(true);
    const QFontMetricsF plain(body, &device);
    const QFontMetricsF heavy(bold, &device);
    // Most cells repeat ("-", the same amounts): each text is measured once.
    std::unordered_map<std::string, double> measured;
    const auto width = [&](const std::string& text) {
        const auto found = measured.find(text);
        if (found != measured.end()) return found->second;
        const QString q = QString::fromStdString(text);
        const double w = std::max(plain.horizontalAdvance(q), heavy.horizontalAdvance(q));
        measured.emplace(text, w);
        return w;
    };

    // A closed table or one without fields yields the minimum of one month.
    TQuenDataTable& table = reporter.DataSets().cdHorzCashflow;
    if (!table.Active() || table.FieldCount() == 0) return 1;
    std::vector<const TQuenField*> months;
    const TQuenField* description = nullptr;
    // The first visible field is the description column, and every later visible field is a month.
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TQuenField& field = table.Fields(i);
        if (!field.Visible()) continue;
        if (description == nullptr)
            description = &field;
        else
            months.push_back(&field);
    }
    if (description == nullptr || months.empty()) return 1;

    double descriptionWidth = width(description->DisplayLabel());
    double monthWidth = 0;
    for (const TQuenField* field : months) monthWidth = std::max(monthWidth, width(field->DisplayLabel()));
    // The rows a table shows.
    table.First();
    // Only the first TableMaxRows rows are measured, matching what a table shows.
    for (int row = 0; row < TdmdHTMLReporter::TableMaxRows && !table.Eof(); ++row, table.Next()) {
        descriptionWidth = std::max(descriptionWidth, width(description->DisplayText()));
        for (const TQuenField* field : months) monthWidth = std::max(monthWidth, width(field->DisplayText()));
    }
    // Rewinds the table so the reporter later reads it from its first row.
    table.First();

    // Cells are spaced and padded by a few dots each side; long descriptions wrap
    // rather than take more than a third of the page.
    constexpr double CellExtra = 8;
    // The subtracted 0.5 cm is about 18.9 dots. Example: in portrait, 697.7 − 18.9 = 678.8; a
    // 150-dot description plus 8 is 158, under a third (226.3); with 60-dot months, floor(520.8 /
    // 68) = 7.
    const double available = page.TextArea().width() - 0.5 / 2.54 * TPageSetup::Resolution;  // the body's left margin
    descriptionWidth = std::min(descriptionWidth + CellExtra, available / 3);
    const int fit = static_cast<int>(std::floor((available - descriptionWidth) / (monthWidth + CellExtra)));
    return std::clamp(fit, 1, static_cast<int>(months.size()));
}

std::unique_ptr<TReportTextDocument> AssembleDocument(const std::vector<std::string>& reports,
                                                      const std::map<std::string, QImage>& images,
                                                      const TPageSetup& page, TDocumentWarning warning) {
    InstallFontSubstitutes();
    auto doc = std::make_unique<TReportTextDocument>(std::move(warning));
    doc->setDocumentMargin(0);
    // Pictures first, so that the text finds them when it is read.
    for (const auto& [reference, image] : images) doc->AddImage(QString::fromStdString(reference), image);

    QTextCursor cursor(doc.get());
    bool first = true;
    for (const std::string& html : reports) {
        // Each later report goes into a fresh empty block, so its first paragraph does not merge
        // into the previous report's last one.
        if (!first) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        const int start = cursor.position();
        cursor.insertFragment(QTextDocumentFragment::fromHtml(QString::fromStdString(html), doc.get()));
        if (!first) BreakPageBefore(*doc, start);
        first = false;
    }
    FitImagesToWidth(*doc, page.TextArea().width());
    ShortenTitleSpacers(*doc, page.TextArea().height(), TitleSpacerShareOfLowPage * page.TextArea().height());
    // Laid out on the page only now: a document with a page size lays itself out again
    // after every insertion.
    doc->documentLayout()->setPaintDevice(&PageResolutionDevice());
    doc->setPageSize(page.TextArea());
    return doc;
}

std::vector<std::string> ReportDocumentParts(TdmdHTMLReporter& reporter, TChartImageSource& charts,
                                             const TDocumentRequest& request) {
    // The options are copied, changed and written back before any report is produced, because the
    // reports read them.
    TReportOptions options = reporter.Options();
    options.Charts = &charts;
    options.HorizontalMonthsPerTable = HorizontalMonthsPerPage(reporter, request.Page);
    reporter.SetOptions(options);

    // The total has one step more than the chosen reports, for the assembly that
    // AssembleReportDocument reports; indexes that fail IsReportIndex are skipped without a step.
    const int total = static_cast<int>(request.Reports.size()) + 1;
    std::vector<std::string> reports;
    for (const int index : request.Reports) {
        if (!TdmdHTMLReporter::IsReportIndex(index)) continue;
        // The title page is BuildTitlePage's text behind the reporter's header; every other index
        // comes whole from GetReport.
        if (index == TdmdHTMLReporter::riTitlePage)
            reports.push_back(reporter.GetHeader() + BuildTitlePage(*reporter.Scheme(), request.TitlePage));
        else
            reports.push_back(reporter.GetReport(index));
        if (request.Progress) request.Progress(static_cast<int>(reports.size()), total);
    }
    return reports;
}

std::map<std::string, QImage> ChartPictures(const TChartImageSource& charts) {
    std::map<std::string, QImage> images;
    // Pictures are keyed by reference, so a repeated reference keeps the last picture.
    for (const auto& [chart, image] : charts.Images()) images[image.Reference] = image.Image;
    return images;
}

namespace {

QTextBlockFormat PageEnd() {
    QTextBlockFormat format;
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    return format;
}

}  // namespace

std::unique_ptr<TReportTextDocument> PartDocument(const std::string& html, const std::map<std::string, QImage>& images,
                                                  const TPageSetup& page, bool belowOthers, TDocumentWarning warning) {
    auto doc = std::make_unique<TReportTextDocument>(std::move(warning));
    doc->setDocumentMargin(0);
    for (const auto& [reference, image] : images) doc->AddImage(QString::fromStdString(reference), image);
    QTextCursor cursor(doc.get());
    // The first block's page-ending policy is the mark by which LayOutPart recognises a part
    // placed below others.
    if (belowOthers) {
        // An empty line ending a page, then the part: LayOutPart adds the other pages.
        cursor.setBlockFormat(PageEnd());
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    // Read as the assembled document reads each report, so that the pages come out alike.
    cursor.insertFragment(QTextDocumentFragment::fromHtml(QString::fromStdString(html), doc.get()));
    FitImagesToWidth(*doc, page.TextArea().width());
    ShortenTitleSpacers(*doc, page.TextArea().height(), TitleSpacerShareOfLowPage * page.TextArea().height());
    return doc;
}

// For a part below others with startPage 3, two more page-ending empty blocks join the first,
// leaving pages 0 to 2 empty, and the cursor then steps three blocks to reach the content. A
// startPage of 0 is treated as 1.
void LayOutPart(QTextDocument& doc, const TPageSetup& page, int startPage, double startOffset) {
    QTextCursor cursor(&doc);
    const bool belowOthers = doc.begin().blockFormat().pageBreakPolicy() == QTextFormat::PageBreak_AlwaysAfter;
    if (belowOthers)
        for (int i = 1; i < startPage; ++i) cursor.insertBlock(PageEnd(), QTextCharFormat());
    cursor.movePosition(QTextCursor::Start);
    if (belowOthers)
        for (int i = 0; i < std::max(startPage, 1); ++i) cursor.movePosition(QTextCursor::NextBlock);
    // The offset is added to the block's existing top margin rather than replacing it.
    if (startOffset > 0) {
        QTextBlockFormat format = cursor.blockFormat();
        format.setTopMargin(format.topMargin() + startOffset);
        cursor.setBlockFormat(format);
    }
    doc.documentLayout()->setPaintDevice(&PageResolutionDevice());
    doc.setPageSize(page.TextArea());
}

std::unique_ptr<TReportTextDocument> AssembleReportDocument(TdmdHTMLReporter& reporter, TChartImageSource& charts,
                                                            const TDocumentRequest& request) {
    const std::vector<std::string> reports = ReportDocumentParts(reporter, charts, request);
    auto doc = AssembleDocument(reports, ChartPictures(charts), request.Page, request.Warning);
    // The final step completes the progress count that ReportDocumentParts left one short.
    const int total = static_cast<int>(request.Reports.size()) + 1;
    if (request.Progress) request.Progress(total, total);
    return doc;
}

}  // namespace quentiva
