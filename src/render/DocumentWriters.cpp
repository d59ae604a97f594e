#include "render/DocumentWriters.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentWriter>
#include <QThread>
#include <QTextImageFormat>
#include <QBuffer>
#include <QRegularExpression>
#include <QTextFragment>
#include <QTextTable>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "foundation/FileReplacement.h"
#include "foundation/QuentivaError.h"
#include "render/FileReplacementDevice.h"
#include "render/ZipArchive.h"
#include "reports/dmQuenHTMLReporter.h"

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

namespace {

// A PDF writer on the page set-up, with the document's metadata.
void SetUpPdfWriter(QPdfWriter& writer, const TPageSetup& page, const TPdfSettings& settings) {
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
}

// Draws one page of a document laid out on the text area (printing the document would
// impose margins of its own).
void DrawPage(QTextDocument& doc, QPainter& painter, const QSizeF& area, int index) {
    painter.save();
    const QRectF clip(0, index * area.height(), area.width(), area.height());
    painter.translate(0, -clip.top());
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

// The horizontal cashflow's tables follow each other, a line break between two. The
// report is cut into runs of this many tables, each its own document: small parts
// bound the memory and let the reading thread keep ahead of the drawing.
constexpr int TablesPerPart = 6;
const std::string TableSeparator = "<BR>\n<TABLE";
constexpr std::size_t LineBreakLength = 5;  // "<BR>\n"

// The report cut before every TablesPerPart-th table. Every run but the last ends with
// the line break that follows it and every run but the first starts with that line
// break, so that where one run ends the next can go on exactly where the whole report
// would have put it.
std::vector<std::string> TableRuns(const std::string& html) {
    std::vector<std::size_t> separators;
    for (std::size_t at = html.find(TableSeparator); at != std::string::npos; at = html.find(TableSeparator, at + 1))
        separators.push_back(at);
    const std::size_t body = html.find("<BODY>");
    const std::size_t end = html.rfind("</BODY>");
    if (separators.size() < TablesPerPart || body == std::string::npos || end == std::string::npos) return {html};
    const std::string head = html.substr(0, body) + "<BODY>\n";
    const std::string tail = html.substr(end);
    std::vector<std::string> runs;
    std::size_t from = 0;
    for (std::size_t i = TablesPerPart - 1; i < separators.size(); i += TablesPerPart) {
        const std::size_t cut = separators[i];
        runs.push_back((from == 0 ? std::string() : head) + html.substr(from, cut + LineBreakLength - from) + tail);
        from = cut;
    }
    runs.push_back(head + html.substr(from));
    return runs;
}

}  // namespace

void WritePdf(QTextDocument& doc, const TPageSetup& page, const TPdfSettings& settings, const std::string& fileName,
              const TDocumentProgress& progress) {
    TFileReplacement out(fileName);
    WritePdf(doc, page, settings, out, progress);
    out.Commit();
}

void WritePdf(QTextDocument& doc, const TPageSetup& page, const TPdfSettings& settings, TFileReplacement& out,
              const TDocumentProgress& progress) {
    const std::string& fileName = out.FileName();
    TFileReplacementDevice device(out);
    QPdfWriter writer(&device);
    SetUpPdfWriter(writer, page, settings);
    // The layout is made for a device of the writer's resolution already; the writer
    // itself would only make it lay the whole document out again, and so would setting
    // the page, even the same one.
    if (doc.documentLayout()->paintDevice() != &PageResolutionDevice())
        doc.documentLayout()->setPaintDevice(&PageResolutionDevice());
    const QSizeF area = page.TextArea();
    if (doc.pageSize() != area) doc.setPageSize(area);
    const int pages = std::max(1, doc.pageCount());
    QPainter painter;
    if (!painter.begin(&writer)) throw EQuentivaError("Cannot write \"" + fileName + "\"");
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        DrawPage(doc, painter, area, i);
        if (progress) progress(i + 1, pages);
    }
    if (!painter.end()) throw EQuentivaError("Cannot write \"" + fileName + "\"");
    device.CheckComplete();
}

void WriteReportsPdf(TdmdHTMLReporter& reporter, TChartImageSource& charts, const TDocumentRequest& request,
                     const TPdfSettings& settings, const std::string& fileName) {
    TFileReplacement out(fileName);
    WriteReportsPdf(reporter, charts, request, settings, out);
    out.Commit();
}

void WriteReportsPdf(TdmdHTMLReporter& reporter, TChartImageSource& charts, const TDocumentRequest& request,
                     const TPdfSettings& settings, TFileReplacement& out) {
    const std::string& fileName = out.FileName();
    // The parts in document order: each report, the horizontal cashflow in runs of
    // tables (a run after the first goes on from where the one before ended).
    struct TPart {
        std::string Html;
        bool GoesOn = false;
    };
    std::vector<TPart> parts;
    {
        TDocumentRequest quiet = request;
        quiet.Progress = {};
        const std::vector<std::string> reports = ReportDocumentParts(reporter, charts, quiet);
        std::size_t next = 0;
        for (const int index : request.Reports) {
            if (!TdmdHTMLReporter::IsReportIndex(index) || next >= reports.size()) continue;
            const std::string& html = reports[next++];
            if (index != TdmdHTMLReporter::riHorizontalCashflow) {
                parts.push_back({html, false});
                continue;
            }
            bool first = true;
            for (std::string& run : TableRuns(html)) {
                parts.push_back({std::move(run), !first});
                first = false;
            }
        }
    }
    const std::map<std::string, QImage> images = ChartPictures(charts);
    InstallFontSubstitutes();

    // A second thread reads the parts (a few ahead at most) while this one lays each
    // out where the whole document would have it and draws it. (Laid-out text holds
    // fonts of the thread that laid it out, so layout and drawing stay together.)
    const QSizeF area = request.Page.TextArea();
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<TReportTextDocument>> ready;
    bool stop = false;
    std::exception_ptr failure;
    constexpr std::size_t MaxReady = 2;
    QThread* const drawing = QThread::currentThread();
    std::mutex warningLock;
    const TDocumentWarning warn = [&](const std::string& text) {
        const std::lock_guard<std::mutex> guard(warningLock);
        if (request.Warning) request.Warning(text);
    };
    std::unique_ptr<QThread> reading(QThread::create([&] {
        try {
            for (TPart& part : parts) {
                auto doc = PartDocument(part.Html, images, request.Page, &part != &parts.front(), warn);
                part.Html = std::string();
                doc->moveToThread(drawing);
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return stop || ready.size() < MaxReady; });
                if (stop) return;
                ready.push_back(std::move(doc));
                changed.notify_all();
            }
        } catch (...) {
            const std::lock_guard<std::mutex> guard(lock);
            failure = std::current_exception();
            changed.notify_all();
        }
    }));
    // Stops the reading thread however this one leaves.
    const auto finish = [&] {
        {
            const std::lock_guard<std::mutex> guard(lock);
            stop = true;
            changed.notify_all();
        }
        reading->wait();
        ready.clear();
    };
    reading->start();

    TFileReplacementDevice device(out);
    QPdfWriter writer(&device);
    SetUpPdfWriter(writer, request.Page, settings);
    QPainter painter;
    try {
        if (!painter.begin(&writer)) throw EQuentivaError("Cannot write \"" + fileName + "\"");
        int pagesBegun = 0;     // pages of the PDF begun so far
        double goesOnAt = -1;   // where the part before ended, if the next goes on from it
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::unique_ptr<TReportTextDocument> doc;
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return !ready.empty() || failure; });
                if (ready.empty()) std::rethrow_exception(failure);
                doc = std::move(ready.front());
                ready.pop_front();
                changed.notify_all();
            }
            const bool goesOn = parts[i].GoesOn && goesOnAt >= 0;
            const int startPage = goesOn ? static_cast<int>(std::floor(goesOnAt / area.height())) : pagesBegun;
            LayOutPart(*doc, request.Page, startPage, goesOn ? goesOnAt - startPage * area.height() : 0);
            const int pages = std::max(1, doc->pageCount());
            for (int p = startPage; p < pages; ++p) {
                // A run that goes on draws its first page on the page where the run before ended.
                if (p >= pagesBegun) {
                    if (pagesBegun > 0) writer.newPage();
                    ++pagesBegun;
                }
                DrawPage(*doc, painter, area, p);
            }
            // A run followed by another ends with the line break both share: where it
            // stands is where the next run starts.
            goesOnAt = -1;
            if (i + 1 < parts.size() && parts[i + 1].GoesOn)
                goesOnAt = doc->documentLayout()->blockBoundingRect(doc->lastBlock()).top();
            if (request.Progress) request.Progress(static_cast<int>(i) + 1, static_cast<int>(parts.size()));
        }
    } catch (...) {
        if (painter.isActive()) painter.end();
        finish();
        throw;
    }
    finish();
    if (!painter.end()) throw EQuentivaError("Cannot write \"" + fileName + "\"");
    device.CheckComplete();
}

namespace {

// A rule's block carries this mark in the copy handed to the OpenDocument writer (which
// drops rules); the mark names the rule's width in percent of its column.
constexpr char16_t RuleMarkOpen = 0xE000;
constexpr char16_t RuleMarkClose = 0xE001;

// Share of the page's height the title page's spacers may take in a word processor,
// whose rows add a line's height or so each to what the spacers ask for.
constexpr double TitleSpacerShareOfPage = 0.8;

// The document as the OpenDocument writer can carry it: each rule a marked empty line,
// and the title page's spacers shortened so that the page fits a word processor's page.
std::unique_ptr<QTextDocument> PreparedForOdt(const QTextDocument& doc, double pageHeight) {
    // The copy is never laid out: edits to a laid-out document of many pages would each
    // lay it out again.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    std::vector<std::pair<int, int>> rules;  // block position, width in percent
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) continue;
        const QTextLength length = format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        const int percent = length.type() == QTextLength::PercentageLength
                                ? std::clamp(static_cast<int>(std::lround(length.rawValue())), 1, 100)
                                : 100;
        rules.emplace_back(block.position(), percent);
    }
    ShortenTitleSpacers(*copy, TitleSpacerShareOfPage * pageHeight, TitleSpacerShareOfPage * pageHeight);
    // From the last, so that each mark leaves the earlier positions as they were.
    for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
        QTextCursor cursor(copy.get());
        cursor.setPosition(it->first);
        // The writer gives each line of a table cell a cell of its own: a rule after an
        // empty line in its cell (as a rule read into a report is) would push the row
        // a column wider. The empty lines go.
        if (QTextTable* table = cursor.currentTable()) {
            const QTextTableCell cell = table->cellAt(cursor.position());
            while (cursor.position() > cell.firstPosition() && cursor.block().previous().length() == 1)
                cursor.deletePreviousChar();
        }
        QTextBlockFormat plain;
        plain.setAlignment(cursor.blockFormat().alignment());
        cursor.setBlockFormat(plain);
        cursor.insertText(QChar(RuleMarkOpen) + QString::number(it->second) + QChar(RuleMarkClose), QTextCharFormat());
    }
    return copy;
}

// The page the document was laid out on, for the word processor: A4 with half-inch
// margins (without it, a word processor takes its own page and margins, narrower than
// the pictures).
QByteArray OdtPageStyles(bool landscape) {
    const QString width = landscape ? "297mm" : "210mm";
    const QString height = landscape ? "210mm" : "297mm";
    return QString(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
               " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
               " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">\n"
               "<office:automatic-styles><style:page-layout style:name=\"QuentivaPage\">"
               "<style:page-layout-properties fo:page-width=\"%1\" fo:page-height=\"%2\" style:print-orientation=\"%3\""
               " fo:margin-top=\"0.5in\" fo:margin-bottom=\"0.5in\" fo:margin-left=\"0.5in\" fo:margin-right=\"0.5in\"/>"
               "</style:page-layout></office:automatic-styles>\n"
               "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"QuentivaPage\"/>"
               "</office:master-styles>\n</office:document-styles>\n")
        .arg(width, height, landscape ? "landscape" : "portrait")
        .toUtf8();
}

}  // namespace

QByteArray FinishOdtContent(const QByteArray& content) {
    QString xml = QString::fromUtf8(content);
    // Each marked line becomes an empty paragraph whose bottom border is the rule, as
    // wide as the rule, centred in its column as the reports draw it.
    static const QRegularExpression marked(QStringLiteral(
        "<text:p\\b[^>]*>(?:<text:span\\b[^>]*>)?\\x{E000}(\\d+)\\x{E001}(?:</text:span>)?</text:p>"));
    std::set<int> widths;
    QString out;
    out.reserve(xml.size());
    qsizetype from = 0;
    for (auto it = marked.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int percent = m.captured(1).toInt();
        widths.insert(percent);
        out += QStringView(xml).mid(from, m.capturedStart() - from);
        out += QStringLiteral("<text:p text:style-name=\"QuentivaRule%1\"/>").arg(percent);
        from = m.capturedEnd();
    }
    out += QStringView(xml).mid(from);
    // A mark the writer split in a way not foreseen leaves no trace in the text.
    static const QRegularExpression stray(QStringLiteral("\\x{E000}\\d+\\x{E001}"));
    out.replace(stray, QString());
    QString styles;
    for (const int percent : widths)
        styles += QStringLiteral("<style:style style:name=\"QuentivaRule%1\" style:family=\"paragraph\">"
                                 "<style:paragraph-properties fo:margin-left=\"%2%\" fo:margin-right=\"%2%\""
                                 " fo:margin-top=\"3pt\" fo:margin-bottom=\"3pt\" fo:padding=\"0pt\""
                                 " fo:border=\"none\" fo:border-bottom=\"0.75pt solid #808080\"/>"
                                 "<style:text-properties fo:font-size=\"1pt\"/></style:style>")
                      .arg(percent)
                      .arg((100 - percent) / 2.0);
    if (!styles.isEmpty()) {
        const qsizetype at = out.indexOf(QStringLiteral("</office:automatic-styles>"));
        if (at >= 0)
            out.insert(at, styles);
        else
            out.replace(QStringLiteral("<office:body>"),
                        "<office:automatic-styles>" + styles + "</office:automatic-styles><office:body>");
    }
    // Column widths in percent are not lengths; word processors read relative widths.
    static const QRegularExpression percentColumn(QStringLiteral("style:column-width=\"([0-9.]+)%\""));
    out.replace(percentColumn, QStringLiteral("style:rel-column-width=\"\\1*\""));
    return out.toUtf8();
}

void WriteOdt(QTextDocument& doc, const std::string& fileName) {
    TFileReplacement out(fileName);
    WriteOdt(doc, out);
    out.Commit();
}

void WriteOdt(QTextDocument& doc, TFileReplacement& out) {
    const std::string& fileName = out.FileName();
    const QSizeF page = doc.pageSize().isValid() && doc.pageSize().height() > 0 ? doc.pageSize() : TPageSetup().TextArea();
    const std::unique_ptr<QTextDocument> copy = PreparedForOdt(doc, page.height());
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&written, "odf");
    if (!writer.write(copy.get())) throw EQuentivaError("Cannot write \"" + fileName + "\"");
    std::vector<TZipMember> members = ReadZipArchive(written.data());
    bool hasStyles = false;
    for (const TZipMember& member : members) hasStyles = hasStyles || member.Name == "styles.xml";
    for (TZipMember& member : members) {
        if (member.Name == "content.xml") member.Data = FinishOdtContent(member.Data);
        if (member.Name == "META-INF/manifest.xml" && !hasStyles)
            member.Data.replace("</manifest:manifest>",
                                "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
                                "\n</manifest:manifest>");
    }
    if (!hasStyles) members.push_back({"styles.xml", OdtPageStyles(page.width() > page.height())});
    const QByteArray archive = WriteZipArchive(members);
    out.Write(std::string_view(archive.constData(), static_cast<std::size_t>(archive.size())));
}

}  // namespace quentiva
