#pragma once
// Every printable report in document order, with what each face needs to know of it:
// its number and name, its caption, whether it is in the default set, the charts it
// shows, its body template and the captions it prints beside figures. The command,
// the desktop's viewer, the reporter and the tests all read this one list, so adding
// a report is one entry here.
#include <string>
#include <string_view>
#include <vector>

namespace quentiva {

// A caption a report prints and the field in the cell beside it ("Site Value" and
// "SiteValue"): the caption as printed without its colon.
struct TCaptionField {
    std::string Caption;
    std::string Field;
};

struct TReportCatalogueEntry {
    int Index;                 // TdmdHTMLReporter::riTitlePage, ... (5, 40, 10, 20, 25, 30, 35)
    std::string_view Name;     // "title", "residual", ... as the command takes it
    std::string_view Caption;  // "Title Page", "Residual", ...
    bool InDefaultSet;         // ticked by default in the desktop and `report` without names
    std::vector<int> Charts;   // the chart numbers (1..5) the report shows; empty: no chart
    // Listed in the desktop's tree of reports; the cashflows are shown there as a grid.
    bool InViewer;
    // The body with its "<#Name>" tags; nullptr for the title page, which is made from
    // the title page's texts. useDCF chooses the Summary with the discounted figures.
    std::string (*Body)(const TReportCatalogueEntry& report, bool useDCF);
    // The fragments the body nests (units, loans, ...), read for the caption/field pairs.
    std::vector<const std::string& (*)()> Fragments;
    // Every caption/field pair of the body (with the discounted figures) and fragments,
    // in the order they appear; a caption made by a tag is left out.
    std::vector<TCaptionField> CaptionFields;
};

const std::vector<TReportCatalogueEntry>& ReportCatalogue();

// By name (case ignored) or by index written as a number ("+" allowed); nullptr when
// unknown. A number never matches a name.
const TReportCatalogueEntry* FindReportEntry(std::string_view nameOrIndex);
// By index; nullptr when no report has it.
const TReportCatalogueEntry* FindReportEntry(int index);

// The caption/field pairs of a template: a table cell of plain text (bold allowed,
// trailing colons dropped) followed in its row by a cell holding one "<#Field>" tag.
std::vector<TCaptionField> TemplateCaptionFields(std::string_view html);

// The field a report prints beside that caption; empty when the report prints none.
std::string_view ReportCaptionField(const TReportCatalogueEntry& report, std::string_view caption);

// Where a report field's figure sits among the appraisal figures: the scheme's own,
// a unit's (under "units.NAME.") or a loan's (under "loans.NAME.").
enum class TReportFieldScope { Scheme, Unit, Loan };
// The key of the figure a report field prints (for a unit or loan, the part after its
// name); empty when the field prints no figure of the appraisal.
std::string_view ReportFieldFigure(TReportFieldScope scope, std::string_view field);

}  // namespace quentiva
