#pragma once
// The printable document written out: PDF laid out page by page on A4, and ODT for
// word processors. (RTF has its own writer, RtfWriter.h.)
#include <string>

#include "render/ReportDocument.h"

namespace quentiva {

class TFileReplacement;

struct TPdfSettings {
    static constexpr const char* Creator = "ZEB Corvane";
    static constexpr const char* Keywords = "Valuation";
    // The user's e-mail address; may be empty.
    std::string Author;
    std::string Title;
};

// The document's metadata as XMP: title, author, keywords and the creating tool.
QByteArray PdfMetadata(const TPdfSettings& settings);

// Each writer comes in two forms: one replaces the named file (TFileReplacement: the
// old file stays as it was on any failure), the other writes into a replacement that
// the caller commits, so that several outputs can be replaced together. Every write
// and the final flush are checked; a failure raises EQuentivaError with the reason.

// Writes the document to the file as a PDF of its pages (the page set-up it was
// assembled with), reporting each page drawn.
void WritePdf(QTextDocument& doc, const TPageSetup& page, const TPdfSettings& settings, const std::string& fileName,
              const TDocumentProgress& progress = {});
void WritePdf(QTextDocument& doc, const TPageSetup& page, const TPdfSettings& settings, TFileReplacement& out,
              const TDocumentProgress& progress = {});

// Writes the chosen reports of the reporter's scheme as a PDF made in parts: each
// report, and the horizontal cashflow in runs of tables, laid out and drawn as a
// document of its own and then freed, so that memory is bounded by the largest part.
// Each part is laid out where the assembled document (AssembleReportDocument) has it,
// so the pages break as WritePdf's do, except that no empty line is left above a report
// that follows one ending in a paragraph. Progress counts the parts drawn.
void WriteReportsPdf(TdmdHTMLReporter& reporter, TChartImageSource& charts, const TDocumentRequest& request,
                     const TPdfSettings& settings, const std::string& fileName);
void WriteReportsPdf(TdmdHTMLReporter& reporter, TChartImageSource& charts, const TDocumentRequest& request,
                     const TPdfSettings& settings, TFileReplacement& out);

// Writes the document as OpenDocument text on the page it was laid out for, its rules
// drawn as paragraph borders.
void WriteOdt(QTextDocument& doc, const std::string& fileName);
void WriteOdt(QTextDocument& doc, TFileReplacement& out);

// The content of Qt's OpenDocument text mended: lines marked as rules become paragraphs
// with a bottom border, and column widths in percent become relative widths.
QByteArray FinishOdtContent(const QByteArray& content);

}  // namespace quentiva
