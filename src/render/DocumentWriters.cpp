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
#include <cmath>
#include <memory>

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
    // The OpenDocument writer knows no rules: it writes a rule's block as a shaded
    // line of text. In a copy, each rule's line is made a point high, so it shows as
    // a thin bar.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) continue;
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin(0);
        format.setBottomMargin(0);
        format.setLineHeight(1, QTextBlockFormat::FixedHeight);
        cursor.setBlockFormat(format);
        QTextCharFormat tiny;
        tiny.setFontPointSize(1);
        cursor.setBlockCharFormat(tiny);
    }
    QTextDocumentWriter writer(QString::fromStdString(fileName), "odf");
    if (!writer.write(copy.get())) throw EQuentivaError("Cannot write \"" + fileName + "\"");
}

}  // namespace quentiva
