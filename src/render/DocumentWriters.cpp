#include "render/DocumentWriters.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentWriter>
#include <QTextImageFormat>
#include <QAbstractTextDocumentLayout>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {

QString XmlEscaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

}  // namespace

QByteArray PdfMetadata(const TPdfSettings& settings) {
    const QString xmp =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
        " xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + XmlEscaped(settings.Title) +
        "</rdf:li></rdf:Alt></dc:title>\n"
        "<dc:creator><rdf:Seq><rdf:li>" + XmlEscaped(settings.Author) + "</rdf:li></rdf:Seq></dc:creator>\n"
        "<pdf:Keywords>" + QString(TPdfSettings::Keywords) + "</pdf:Keywords>\n"
        "<xmp:CreatorTool>" + QString(TPdfSettings::Creator) + "</xmp:CreatorTool>\n"
        "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
    return xmp.toUtf8();
}

void WritePdf(QTextDocument& doc, const TPageSetup& page, const TPdfSettings& settings, const std::string& fileName,
              const TDocumentProgress& progress) {
    QPdfWriter writer(QString::fromStdString(fileName));
    writer.setResolution(TPageSetup::Resolution);
    const QPageLayout layout(QPageSize(QSizeF(TPageSetup::PaperWidthInches, TPageSetup::PaperHeightInches),
                                       QPageSize::Inch, "A4"),
                             page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(TPageSetup::MarginInches, TPageSetup::MarginInches, TPageSetup::MarginInches,
                                       TPageSetup::MarginInches),
                             QPageLayout::Inch);
    writer.setPageLayout(layout);
    writer.setCreator(TPdfSettings::Creator);
    writer.setTitle(QString::fromStdString(settings.Title));
    writer.setDocumentXmpMetadata(PdfMetadata(settings));

    // Laid out for the writer's resolution on its text area, then drawn a page at a
    // time (printing the document would impose margins of its own).
    // The layout is made for a device of the writer's resolution already; the writer
    // itself would only make it lay the whole document out again.
    if (doc.documentLayout()->paintDevice() != &PageResolutionDevice())
        doc.documentLayout()->setPaintDevice(&PageResolutionDevice());
    const QSizeF area = page.TextArea();
    doc.setPageSize(area);
    const int pages = std::max(1, doc.pageCount());
    QPainter painter;
    if (!painter.begin(&writer)) throw EQuentivaError("Cannot write \"" + fileName + "\"");
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        painter.save();
        const QRectF clip(0, i * area.height(), area.width(), area.height());
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        if (progress) progress(i + 1, pages);
    }
    if (!painter.end()) throw EQuentivaError("Cannot write \"" + fileName + "\"");
    QFile written(QString::fromStdString(fileName));
    if (!written.exists() || written.size() == 0) throw EQuentivaError("Cannot write \"" + fileName + "\"");
}

void WriteOdt(QTextDocument& doc, const std::string& fileName) {
    // The OpenDocument writer knows no rules: it writes a rule's block as a shaded line
    // of text. In a copy, each rule becomes a grey picture one dot high and as wide as
    // the rule, which it keeps.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    copy->documentLayout()->setPaintDevice(&PageResolutionDevice());
    copy->setPageSize(doc.pageSize());
    QImage grey(1, 1, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    const QUrl rule("quentiva-rule.png");
    copy->addResource(QTextDocument::ImageResource, rule, grey);
    std::vector<std::pair<int, double>> rules;  // block position, width in dots
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) continue;
        const double room = copy->documentLayout()->blockBoundingRect(block).width();
        const QTextLength length = format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        double width = room;
        if (length.type() == QTextLength::PercentageLength) width = room * length.rawValue() / 100;
        if (length.type() == QTextLength::FixedLength) width = std::min(room, length.rawValue());
        rules.emplace_back(block.position(), std::max(1.0, width));
    }
    // From the last, so that each insertion leaves the earlier positions as they were.
    for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
        const auto& [position, width] = *it;
        QTextCursor cursor(copy.get());
        cursor.setPosition(position);
        QTextBlockFormat plain;
        plain.setAlignment(cursor.blockFormat().alignment());
        cursor.setBlockFormat(plain);
        QTextImageFormat image;
        image.setName(rule.toString());
        image.setWidth(width);
        image.setHeight(1);
        cursor.insertImage(image);
    }
    QTextDocumentWriter writer(QString::fromStdString(fileName), "odf");
    if (!writer.write(copy.get())) throw EQuentivaError("Cannot write \"" + fileName + "\"");
}

}  // namespace quentiva
