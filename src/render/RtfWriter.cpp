/*
 * Turns a laid-out QTextDocument into an RTF string and writes it to a file. DocumentToRtf fixes
 * the layout's paint device and page size, then forces a full layout, because the builder reads
 * frame, block and table positions from the layout to derive column edges and row heights.
 * TRtfBuilder walks the root frame once. It appends paragraphs, tables and pictures to a body
 * string and registers fonts and colours as they are first used. Build then puts the header, font
 * table, colour table and page set-up before that body. RtfEscape turns text into ASCII RTF for
 * both the tables and the text runs.
 */
#include "render/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "foundation/FileReplacement.h"

namespace quentiva {

namespace {

// RTF measures in twips, twentieths of a point, so an inch is 1440.
constexpr int TwipsPerInch = 1440;

// Converts layout dots at TPageSetup::Resolution per inch to twips, rounded to the nearest. For
// example, at a resolution of 96, 48 dots give 48 * 1440 / 96 = 720 twips.
int Twips(double dots) { return static_cast<int>(std::lround(dots * TwipsPerInch / TPageSetup::Resolution)); }

// Collects one RTF document. The body goes into fBody, and each font and colour is indexed by its
// first use, so the numbers in the body match the tables Build writes before it.
class TRtfBuilder {
public:
    TRtfBuilder(QTextDocument& doc, const TPageSetup& page) : fDoc(doc), fPage(page) {
        // The layout is read for cell and frame positions, so the document must already be laid
        // out, as DocumentToRtf ensures.
        fLayout = doc.documentLayout();
        // Black is seeded first so that it always gets colour index 1.
        fColours.push_back(Qt::black);
    }

    // The body is built first because the font and colour tables are only complete once every
    // fragment has been visited.
    std::string Build() {
        fFirstItem = true;
        // The page's text width is the width that top-level rules are measured against.
        WriteFrame(fDoc.rootFrame(), fPage.TextArea().width(), 0);
        // Empty paragraphs at the end would only add a blank page.
        fBody.resize(fContentEnd);
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        // The position i in fFonts is the \fN number FontIndex handed out. Every font is declared
        // Swiss with charset 0.
        for (std::size_t i = 0; i < fFonts.size(); ++i)
            out += "{\\f" + std::to_string(i) + "\\fswiss\\fcharset0 " + RtfEscape(fFonts[i]) + ";}";
        // The colour table starts with an empty entry, which RTF reads as the automatic colour, so
        // fColours[i] becomes index i+1.
        out += "}\n{\\colortbl;";
        for (const QColor& c : fColours)
            out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
                   std::to_string(c.blue()) + ";";
        out += "}\n{\\info{\\author ZEB Corvane}{\\operator ZEB Corvane}{\\keywords Valuation}}\n";
        // Landscape swaps the paper's inches, and the \landscape flag below marks it as well.
        const QSizeF paper = fPage.Landscape
                                 ? QSizeF(TPageSetup::PaperHeightInches, TPageSetup::PaperWidthInches)
                                 : QSizeF(TPageSetup::PaperWidthInches, TPageSetup::PaperHeightInches);
        // All four margins share one value in twips.
        const int margin = static_cast<int>(std::lround(TPageSetup::MarginInches * TwipsPerInch));
        out += "\\paperw" + std::to_string(std::lround(paper.width() * TwipsPerInch)) + "\\paperh" +
               std::to_string(std::lround(paper.height() * TwipsPerInch)) + "\\margl" + std::to_string(margin) +
               "\\margr" + std::to_string(margin) + "\\margt" + std::to_string(margin) + "\\margb" +
               std::to_string(margin) + (fPage.Landscape ? "\\landscape" : "") + "\\viewkind1\n";
        out += fBody;
        out += "}\n";
        return out;
    }

private:
    // A linear search with exact comparison, so names that differ only in case get separate
    // entries.
    int FontIndex(const QString& family) {
        const auto it = std::find(fFonts.begin(), fFonts.end(), family);
        if (it != fFonts.end()) return static_cast<int>(it - fFonts.begin());
        fFonts.push_back(family);
        return static_cast<int>(fFonts.size() - 1);
    }

    // Index in the colour table (1 is black; 0 is the "auto" colour).
    int ColourIndex(const QColor& colour) {
        // Colours are compared by rgb(), which ignores alpha, so colours that differ only in
        // transparency share one entry. The index returned is i+1 because of the empty auto entry.
        const QColor c = colour.toRgb();
        for (std::size_t i = 0; i < fColours.size(); ++i)
            if (fColours[i].rgb() == c.rgb()) return static_cast<int>(i) + 1;
        fColours.push_back(c);
        return static_cast<int>(fColours.size());
    }

    // Whether the next item starts a page: asked for by the document, never the first.
    bool TakePageBreak(bool wanted) {
        // Any top-level item clears fFirstItem, so a break asked for by the first paragraph or
        // table is dropped and no blank first page appears.
        const bool breaks = wanted && !fFirstItem;
        fFirstItem = false;
        // Empty paragraphs before a page break would only push it onto a page of its own.
        if (breaks) fBody.resize(fContentEnd);
        return breaks;
    }

    // Walks a frame's blocks and tables. Width is the frame's content width in dots;
    // depth 0 is the page, 1 a table cell (nested tables deeper are written as rows of
    // tab-separated text).
    void WriteFrame(QTextFrame* frame, double width, int depth) {
        // Frames that are not tables are flattened into the same stream, with the same width and
        // depth.
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child)) {
                    // Only top-level tables become RTF table rows. A table inside a cell goes to
                    // WriteNestedTable as tab-separated paragraphs.
                    if (depth == 0) {
                        // A table cannot carry the break: a tiny paragraph before it does.
                        if (TakePageBreak(table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
                            fBody += "\\pard\\plain\\pagebb\\fs2\\par\n";
                        WriteTable(table);
                        // A table always counts as content, so it is never trimmed.
                        fContentEnd = fBody.size();
                    } else {
                        WriteNestedTable(table, width);
                    }
                } else {
                    WriteFrame(child, width, depth);
                }
            } else if (it.currentBlock().isValid()) {
                const QTextBlock block = it.currentBlock();
                // Only top-level blocks can break; blocks in cells are written with depth above 0.
                const bool pageBreak =
                    depth == 0 && TakePageBreak(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
                WriteParagraph(block, width, depth > 0, pageBreak);
                // WriteParagraph leaves the paragraph open; here it is closed with \par, while in
                // a cell WriteCell closes it instead.
                fBody += "\\par\n";
                // A block of length 1 holds only its separator, so it is empty. It moves
                // fContentEnd only if it carries a break or a rule; otherwise Build or the next
                // break can cut it away.
                if (depth == 0 && (block.length() > 1 || pageBreak ||
                                   block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)))
                    fContentEnd = fBody.size();
            }
        }
    }

    // Writes the paragraph's formatting and runs but does not close the paragraph. Each caller
    // appends \par or \cell as it needs.
    void WriteParagraph(const QTextBlock& block, double width, bool inTable, bool pageBreak = false) {
        const QTextBlockFormat format = block.blockFormat();
        // \pard\plain resets paragraph and character formatting, so nothing carries over from the
        // previous paragraph.
        fBody += "\\pard\\plain";
        if (inTable) fBody += "\\intbl";
        if (pageBreak) fBody += "\\pagebb";
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        // Right is tested before centre and justify. Left or no alignment falls through to \ql.
        if (align & Qt::AlignRight)
            fBody += "\\qr";
        else if (align & Qt::AlignHCenter)
            fBody += "\\qc";
        else if (align & Qt::AlignJustify)
            fBody += "\\qj";
        else
            fBody += "\\ql";
        // Margins are in dots, and only positive ones are written. Zero or negative margins leave
        // RTF's defaults.
        if (format.topMargin() > 0) fBody += "\\sb" + std::to_string(Twips(format.topMargin()));
        if (format.bottomMargin() > 0) fBody += "\\sa" + std::to_string(Twips(format.bottomMargin()));
        if (format.leftMargin() > 0) fBody += "\\li" + std::to_string(Twips(format.leftMargin()));
        if (format.rightMargin() > 0) fBody += "\\ri" + std::to_string(Twips(format.rightMargin()));
        if (format.nonBreakableLines()) fBody += "\\keep";
        // A rule: a bottom border as wide as the rule, from the side it is aligned to.
        if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            const QTextLength length = format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
            // A rule spans the full width unless its length says otherwise: a percentage scales it
            // and a fixed length is capped at the width. For example, 50% of 600 dots is a 300-dot
            // rule with 300 dots of indent.
            double ruleWidth = width;
            if (length.type() == QTextLength::PercentageLength) ruleWidth = width * length.rawValue() / 100;
            if (length.type() == QTextLength::FixedLength) ruleWidth = std::min(width, length.rawValue());
            const int indent = Twips(width - ruleWidth);
            // A right-aligned rule is pushed right by a left indent. Any other alignment keeps it
            // at the left and shortens it with a right indent.
            if (indent > 0) fBody += (align & Qt::AlignRight) ? "\\li" + std::to_string(indent) : "\\ri" + std::to_string(indent);
            fBody += "\\brdrb\\brdrs\\brdrw10\\brsp20 ";
            // A rule paragraph writes no text, so the block's fragments are skipped.
            return;
        }
        // The space ends the last control word before any text.
        fBody += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid()) WriteFragment(fragment);
        }
    }

    // Each fragment becomes its own group, so its font, size and style end at the closing brace.
    void WriteFragment(const QTextFragment& fragment) {
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            WriteImage(format.toImageFormat());
            return;
        }
        const QFont font = format.font();
        QString family = font.family();
        // The first entry of fontFamilies, when present, takes precedence over font().family().
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty()) family = families.front();
        // The size falls back to the document's default font and then to 7 points, so \fs is never
        // zero. \fs counts half-points, so 10.5 pt gives 21.
        double points = format.fontPointSize();
        if (points <= 0) points = fDoc.defaultFont().pointSizeF();
        if (points <= 0) points = 7;
        std::string group = "{\\f" + std::to_string(FontIndex(family)) + "\\fs" +
                            std::to_string(static_cast<int>(std::lround(points * 2)));
        // Any weight from DemiBold up is written as bold.
        if (format.fontWeight() >= QFont::DemiBold) group += "\\b";
        if (format.fontItalic()) group += "\\i";
        if (format.fontUnderline()) group += "\\ul";
        // Only an explicit foreground brush gets a colour; other text keeps the automatic colour.
        if (format.foreground().style() != Qt::NoBrush) group += "\\cf" + std::to_string(ColourIndex(format.foreground().color()));
        group += ' ';
        fBody += group + RtfEscape(fragment.text()) + "}";
    }

    // Pictures as JPEG at the size they are shown, on white.
    void WriteImage(const QTextImageFormat& format) {
        // The picture is looked up by name in the document's resources. A missing resource, or one
        // that is not an image, writes nothing.
        const QVariant resource = fDoc.resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image = resource.value<QImage>();
        if (image.isNull()) return;
        // The shown size comes from the format, or else from the image's pixels. It is taken as
        // dots when converted to the goal size in twips.
        const int width = format.width() > 0 ? static_cast<int>(std::lround(format.width())) : image.width();
        const int height = format.height() > 0 ? static_cast<int>(std::lround(format.height())) : image.height();
        if (width <= 0 || height <= 0) return;
        // Spacers are drawn at their size; only their height matters.
        QImage flat(std::max(image.width(), 1), std::max(image.height(), 1), QImage::Format_RGB32);
        // Painting onto an opaque white RGB32 image flattens transparency, which JPEG cannot hold.
        flat.fill(Qt::white);
        {
            // The painter is scoped so that it has finished before the image is saved.
            QPainter painter(&flat);
            painter.drawImage(0, 0, image);
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // The picture is saved as JPEG at quality 90. If the encoder fails, the picture is left
        // out entirely.
        if (!flat.save(&buffer, "JPG", 90)) return;
        // \picw and \pich give the pixel size; \picwgoal and \pichgoal give the shown size in
        // twips.
        fBody += "{\\pict\\jpegblip\\picw" + std::to_string(flat.width()) + "\\pich" + std::to_string(flat.height()) +
                 "\\picwgoal" + std::to_string(Twips(width)) + "\\pichgoal" + std::to_string(Twips(height)) + "\n";
        const QByteArray hex = jpeg.toHex();
        // The hex is written in lines of 128 digits, which is 64 bytes. Readers skip the newlines
        // inside picture data.
        for (qsizetype i = 0; i < hex.size(); i += 128) fBody += hex.mid(i, 128).toStdString() + "\n";
        fBody += "}";
    }

    // The left edge of a cell's content on the page, its width and height; nothing
    // when the layout has not placed it.
    QRectF CellContentRect(const QTextTableCell& cell) const {
        // Unites the layout rectangles of all blocks and subframes in the cell. The result stays
        // null while every part is null.
        QRectF rect;
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            QRectF part;
            if (QTextFrame* frame = it.currentFrame())
                part = fLayout->frameBoundingRect(frame);
            else if (it.currentBlock().isValid())
                part = fLayout->blockBoundingRect(it.currentBlock());
            rect = rect.isNull() ? part : rect.united(part);
        }
        return rect;
    }

    // RTF needs each cell's absolute right edge in every row, so the geometry is rebuilt from the
    // layout rather than from the table format.
    void WriteTable(QTextTable* table) {
        const int rows = table->rows();
        const int columns = table->columns();
        // An empty table writes nothing at all, not even the closing \pard.
        if (rows == 0 || columns == 0) return;
        const QTextTableFormat format = table->format();
        const double padding = format.cellPadding();
        const double spacing = format.cellSpacing();
        const QRectF bounds = fLayout->frameBoundingRect(table);

        // Column edges as laid out: each column starts where its single cells' content
        // starts, less the padding; the last ends with the table.
        std::vector<double> left(static_cast<std::size_t>(columns), -1);
        // Only cells anchored at (r, c) with a span of 1 measure a column, since merged cells
        // start at another column. The leftmost start found over all rows is kept.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.column() != c || cell.row() != r || cell.columnSpan() != 1) continue;
                const QRectF content = CellContentRect(cell);
                if (content.isNull()) continue;
                // The position is made relative to the table's left edge, and subtracting the
                // padding gives the cell's border.
                const double x = content.left() - padding - bounds.left();
                double& l = left[static_cast<std::size_t>(c)];
                l = l < 0 ? x : std::min(l, x);
            }
        std::vector<double> edge(static_cast<std::size_t>(columns) + 1);
        // When the layout gives no bounds, the table takes the page's text width.
        const double tableWidth = bounds.width() > 0 ? bounds.width() : fPage.TextArea().width();
        edge[0] = 0;
        // Each edge is the next column's measured start less half the spacing. If that is not
        // right of the previous edge, for instance because a column was never measured and kept
        // -1, the even share is used. For example, with 3 columns over 600 dots and column 1
        // unmeasured, edge[1] becomes 200.
        for (int c = 1; c <= columns; ++c) {
            const double even = tableWidth * c / columns;
            const double next = c < columns ? left[static_cast<std::size_t>(c)] - spacing / 2 : tableWidth;
            edge[static_cast<std::size_t>(c)] = next > edge[static_cast<std::size_t>(c) - 1] ? next : even;
        }
        const int header = format.headerRowCount();

        for (int r = 0; r < rows; ++r) {
            // \trgaph is half the gap between cells: the padding plus half the spacing.
            std::string row = "\\trowd\\trgaph" + std::to_string(Twips(padding + spacing / 2)) + "\\trleft0";
            // Header rows are marked to repeat at the top of each page.
            if (r < header) row += "\\trhdr";
            // The row's height as laid out: the tallest cell and its padding.
            double height = 0;
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // Cells that span rows, or that are anchored in an earlier row, do not set this
                // row's height.
                if (cell.row() != r || cell.rowSpan() != 1) continue;
                height = std::max(height, CellContentRect(cell).height() + 2 * padding);
            }
            // When no cell can be measured, the row height is left to the reader.
            if (height > 0) row += "\\trrh" + std::to_string(Twips(height));
            std::vector<QTextTableCell> cells;
            // c advances by the span, so a merged cell gets one \cellx at its right edge. The min
            // with columns keeps a span from indexing past the last edge.
            for (int c = 0; c < columns;) {
                const QTextTableCell cell = table->cellAt(r, c);
                const int span = std::max(1, cell.columnSpan());
                const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                if (cellFormat.verticalAlignment() == QTextCharFormat::AlignBottom)
                    row += "\\clvertalb";
                else if (cellFormat.verticalAlignment() == QTextCharFormat::AlignMiddle)
                    row += "\\clvertalc";
                else
                    row += "\\clvertalt";
                if (cellFormat.background().style() != Qt::NoBrush)
                    row += "\\clcbpat" + std::to_string(ColourIndex(cellFormat.background().color()));
                // Only the first block in the cell decides whether the cell wraps.
                if (cell.firstCursorPosition().block().blockFormat().nonBreakableLines()) row += "\\clNoWrap";
                row += "\\cellx" + std::to_string(Twips(edge[static_cast<std::size_t>(std::min(c + span, columns))]));
                cells.push_back(cell);
                c += span;
            }
            // The same row definition is written before the cells and again just before \row.
            fBody += row + "\n";
            for (const QTextTableCell& cell : cells) {
                // A cell's content width is the distance between its edges less the padding on
                // both sides, with a minimum of 1 dot. Rules inside the cell are sized against it.
                const double cellWidth = std::max(
                    1.0, edge[static_cast<std::size_t>(std::min(cell.column() + std::max(1, cell.columnSpan()), columns))] -
                             edge[static_cast<std::size_t>(cell.column())] - 2 * padding);
                WriteCell(cell, cellWidth);
            }
            fBody += row + "\\row\n";
        }
        // Resets the paragraph state, so text after the table is not taken as part of it.
        fBody += "\\pard\\plain\n";
    }

    // A cell's blocks, the last closed by \cell instead of \par.
    void WriteCell(const QTextTableCell& cell, double width) {
        // Tracks whether a block has been written, so \par separates blocks and only the last one
        // is closed by \cell.
        bool any = false;
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            if (any) fBody += "\\par\n";
            if (QTextFrame* frame = it.currentFrame()) {
                // Frames in a cell that are not tables are skipped and do not count as written.
                if (auto* nested = qobject_cast<QTextTable*>(frame))
                    WriteNestedTable(nested, width);
                else
                    continue;
            } else if (it.currentBlock().isValid()) {
                WriteParagraph(it.currentBlock(), width, true);
            }
            any = true;
        }
        // An empty cell still gets an in-table paragraph for \cell to close.
        if (!any) fBody += "\\pard\\plain\\intbl ";
        fBody += "\\cell\n";
    }

    // A table inside a cell: its rows as paragraphs, cells parted by tabs.
    void WriteNestedTable(QTextTable* table, double width) {
        // Only the text runs of each cell's top-level blocks are copied. Paragraph formatting and
        // deeper frames inside the cells are not written.
        for (int r = 0; r < table->rows(); ++r) {
            if (r > 0) fBody += "\\par\n";
            fBody += "\\pard\\plain\\intbl ";
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // A cell whose column is not c lies inside a column span that has already been
                // written.
                if (cell.column() != c) continue;
                if (c > 0) fBody += "\\tab ";
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it)
                    if (it.currentBlock().isValid())
                        for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f)
                            if (f.fragment().isValid()) WriteFragment(f.fragment());
            }
        }
        (void)width;
    }

    // The document is not owned and must outlive the builder.
    QTextDocument& fDoc;
    TPageSetup fPage;
    QAbstractTextDocumentLayout* fLayout = nullptr;
    // A font's position in this list is its \fN number.
    std::vector<QString> fFonts;
    // Entry i here is colour-table index i+1, because index 0 is the automatic colour.
    std::vector<QColor> fColours;
    std::string fBody;
    bool fFirstItem = true;
    // The length of fBody up to the last top-level item with content. Build and page breaks cut
    // the body back to this length.
    std::size_t fContentEnd = 0;
};

}  // namespace

std::string RtfEscape(const QString& text) {
    std::string out;
    // Reserves one byte per UTF-16 unit, which is only a lower bound once escapes are added.
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        switch (u) {
            case '\\': out += "\\\\"; continue;
            case '{': out += "\\{"; continue;
            case '}': out += "\\}"; continue;
            case '\t': out += "\\tab "; continue;
            case '\n':
            case '\r':
            case 0x2028: out += "\\line "; continue;
            case 0x2029: out += "\\par "; continue;
            case 0x00A0: out += "\\~"; continue;
            case 0xFFFC: continue;  // an object's place holder: written by its own fragment
            default: break;
        }
        // Any other control characters are dropped.
        if (u < 0x20) continue;
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        // Each UTF-16 unit as a signed 16-bit number, with "?" for readers without Unicode.
        out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
    }
    return out;
}

// The document's layout device and page size are changed in place, and they stay changed after the
// call.
std::string DocumentToRtf(QTextDocument& doc, const TPageSetup& page) {
    doc.documentLayout()->setPaintDevice(&PageResolutionDevice());
    doc.setPageSize(page.TextArea());
    // Lay the whole document out, so every table and block has its place.
    (void)doc.documentLayout()->documentSize();
    // The builder reads positions from the layout, so it must run after the full layout above.
    return TRtfBuilder(doc, page).Build();
}

// Writes into the caller's replacement; committing it is left to the caller.
void WriteRtf(QTextDocument& doc, const TPageSetup& page, TFileReplacement& out) { out.Write(DocumentToRtf(doc, page)); }

void WriteRtf(QTextDocument& doc, const TPageSetup& page, const std::string& fileName) {
    TFileReplacement out(fileName);
    WriteRtf(doc, page, out);
    // Commit is reached only after the whole RTF text has been written.
    out.Commit();
}

}  // namespace quentiva
