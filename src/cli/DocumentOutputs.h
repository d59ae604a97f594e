#pragma once
// The outputs of 'quentiva report' that need Qt: chart pictures and the printable
// document as PDF, RTF and ODT. Builds without Qt have none of them; this header is
// the same for both, so the command itself never names a Qt type.
#include <memory>
#include <string>
#include <vector>

#include "reports/ReportOptions.h"

namespace quentiva {
class TFileReplacement;
class TQuenScheme;
class TdmdHTMLReporter;
}  // namespace quentiva

namespace quentiva::cli {

// Whether this build draws charts and writes documents.
bool DocumentOutputsAvailable();

// The author written into documents: [Reports] OwnerEmail of the main settings file
// (empty when missing or unreadable).
std::string ReadDocumentAuthor();

// What the document outputs draw and write; the files are replacements that the
// command commits once everything is written (none: that document is not made).
struct TDocumentJob {
    std::vector<int> Reports;
    TTitlePageTexts TitlePage;
    bool Landscape = false;
    std::string Author;
    std::string Title;
    TFileReplacement* Pdf = nullptr;
    TFileReplacement* Rtf = nullptr;
    TFileReplacement* Odt = nullptr;
};

// Qt started on the offscreen platform and the charts of one scheme, drawn once each.
// Constructing it starts Qt; a build without Qt, or a missing offscreen plugin, raises
// ECliError (exit 2 and 1).
class TDocumentRenderer {
public:
    // Chart pictures are named prefix + "Chart1.png" and so on in the pages that
    // refer to them.
    TDocumentRenderer(const TQuenScheme& scheme, bool costsAsBars, const std::string& chartPrefix);
    ~TDocumentRenderer();
    TDocumentRenderer(const TDocumentRenderer&) = delete;
    TDocumentRenderer& operator=(const TDocumentRenderer&) = delete;

    // The chart source the HTML reports ask for their pictures.
    IChartImageSource& Charts();
    // The charts drawn so far (numbers 1 to 5) with the file names the pages use.
    std::vector<std::pair<int, std::string>> DrawnCharts() const;
    // Writes the chart (drawn at its report size when not drawn yet) as a PNG file.
    void WriteChart(int chart, TFileReplacement& out);
    // The printable document of the reporter's scheme into each file the job names;
    // progress goes to stderr when it is a terminal.
    void WriteDocuments(TdmdHTMLReporter& reporter, const TDocumentJob& job);

    struct TImpl;

private:
    std::unique_ptr<TImpl> fImpl;
};

}  // namespace quentiva::cli
