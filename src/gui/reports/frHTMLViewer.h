#pragma once
// The reports viewer panel: a ticked tree of the reports, the chosen one shown in a
// text browser that follows no links, the title-page settings, the report fonts, the
// cashflow grid, the sensitivity viewer borrowed into the panel, printing, and the
// exports (PDF, Word, spreadsheets) into the application's temporary folder.
//
// Every report is laid out by the document assembler from the HTML reports; this panel
// never builds HTML itself, so the texts typed into it appear literally. The title
// page's settings are a panel of their own (TitlePagePanel.h); the printing, export
// and e-mail commands are in ViewerPrinting.cpp.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DesktopHandOver.h"
#include "foundation/ZEBNotify.h"
#include "reports/AppraisalFigures.h"
#include "gui/reports/ReportCellFigures.h"
#include "reports/ReportOptions.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QPrinter;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QTextBrowser;
class QTextDocument;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quentiva {
class TQuenManager;
class TQuenScheme;
class TdmdHTMLReporter;
class TReportTextDocument;
struct TDocumentRequest;
}  // namespace quentiva

namespace quentiva::gui {

class IQuenGuiPrompts;
class TCashflowGridModel;
class TExplainDialog;
class TSensitivityViewerForm;
class TTitlePagePanel;

// What the panel reaches outside itself through; the tests replace each part.
struct TReportsEnvironment {
    // Whether a default printer exists (QPrinterInfo::defaultPrinter()).
    std::function<bool()> HasDefaultPrinter;
    // The print dialog: false when cancelled.
    std::function<bool(QPrinter&)> PrintDialog;
    // "Report Orientation": true for landscape; nothing when cancelled.
    std::function<std::optional<bool>()> AskLandscape;
    // Opens a finished file with the desktop (xdg-open).
    std::function<void(const std::string&)> Open;
    // Runs xdg-email.
    TProgramRunner MailRunner;
    // The letters of the export names ("Development Appraisal_ABCD").
    std::function<std::string(int count)> RandomLetters;
    // The default of each part.
    static TReportsEnvironment Desktop();
};

class THTMLViewerFrame : public QWidget {
    Q_OBJECT
public:
    enum TView { vStandard, vCashflow, vSensitivity };

    THTMLViewerFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, TSensitivityViewerForm* sensitivity,
                     TReportsEnvironment environment = TReportsEnvironment::Desktop(), QWidget* parent = nullptr);
    ~THTMLViewerFrame() override;

    // Binds the scheme, rebuilds the tree and shows the Residual.
    void SetScheme(TQuenScheme* value);
    TQuenScheme* Scheme() const { return fScheme; }
    // Gives the borrowed sensitivity viewer back.
    void Deinitialise();
    // Gives it back for another window to show, leaving the sensitivity view.
    void GiveBackSensitivityViewer();
    bool SensitivityViewerBorrowed() const { return fSensitivityBorrowed; }

    void ShowReport(int index);
    int LastReportIndex() const { return fLastReportIndex; }
    // The ticked report indexes in tree order.
    std::vector<int> TickedReports() const;
    void SetTicked(int index, bool ticked);
    void SelectReport(int index);
    void SetView(TView view);
    TView View() const { return fView; }

    // Title page.
    TTitlePageTexts TitlePageTexts() const;
    void SetTitlePageTexts(const TTitlePageTexts& texts);
    void SaveTitlePageSettings();
    bool TitlePagePanelVisible() const;

    // Fonts: 0 body, 1 headings, 2 titles; a name outside [A-Za-z0-9 _-] is refused.
    bool ApplyFont(int which, const QString& family, int pointSize);

    // Printing.
    void PrintAllSelected();
    void PrintCurrent();
    // Exports; each returns the file written (empty when cancelled).
    std::string ExportPdf(bool allSelected);
    std::string ExportWord(bool allSelected, bool odt = false);
    std::string ExportCashflowToExcel(bool vertical);
    std::string ExportGridToExcel();
    std::string ExportSensitivityPdf();
    // The cashflow grid as PDF pages: A4 landscape, Description and header on each page.
    void WriteGridPdf(const std::string& fileName, const QString& title) const;
    // The grid's pages on any printer.
    void PrintGrid(QPrinter& printer, const QString& title) const;
    // Scale of the grid's pages: 0 fits the page width, else a whole percent 10..500.
    bool SetGridScale(const QString& text);
    int GridScale() const { return fGridScale; }
    // "Try and fit on one page": the columns shrink to the page width.
    void FitGridToPage();

    // The document of the given reports as laid out for the page.
    std::unique_ptr<TReportTextDocument> MakeDocument(const std::vector<int>& reports, bool landscape = false);
    // The given reports as a PDF made a part at a time. The pages go to a temporary
    // beside `fileName` first: on failure a file already there is left as it was.
    void WriteReportsPdfFile(const std::vector<int>& reports, bool landscape, const std::string& author,
                             const std::string& fileName);

    // "Email Reports as PDF...".
    static void BuildReportsAndEmailAsPDF(TQuenManager& manager, IQuenGuiPrompts& prompts,
                                          TSensitivityViewerForm* sensitivity,
                                          TReportsEnvironment environment = TReportsEnvironment::Desktop());

    // The figure printed in the cell of the shown report under a point of the viewer's
    // viewport; nothing where no figure is, or where another view is up.
    std::optional<TReportCellFigure> FigureAt(const QPoint& viewportPosition);
    // Opens the explanation of that figure (a double click or "Explain..."); null,
    // and nothing opened, where there is none.
    TExplainDialog* ExplainAt(const QPoint& viewportPosition);
    // The viewer's menu for that point: "Copy to Clipboard" and "Explain...", the
    // latter enabled over a figure.
    QMenu* ViewerMenu(const QPoint& viewportPosition);
    // The month of a ledger total under a cell of the cashflow grid, and its explanation
    // opened for that month (a double click or "Explain..." on the grid).
    std::optional<TGridFigure> GridFigureAt(const QModelIndex& index);
    TExplainDialog* ExplainGridAt(const QModelIndex& index);

    // Scrolls to the first cell of the shown report printing that figure and gives a
    // point of it (for the screenshots); nothing when the report prints none.
    std::optional<QPoint> ShowFigure(const std::string& key);

    QTextBrowser* Viewer() const { return fViewer; }
    QTableView* Grid() const { return fGrid; }
    TCashflowGridModel& GridModel() const { return *fGridModel; }
    std::string ExportFolder() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tree's root: every report.
    static constexpr int ReportRoot = 0;
    // The report shown, for the commands on it; none when the root is shown.
    std::vector<int> ShownReports() const;
    // The explanation of a figure, shown at a month when given; null when it fails.
    TExplainDialog* OpenExplanation(const std::string& key, std::optional<int> month);
    void BuildControls();
    void BuildReportTree();
    void LoadTitlePageSettings();
    void SchemeChanged();
    void RegenerateShown();
    void FillGrid();
    void ChooseFont(int which);
    void Guard(const std::function<void()>& work);
    TReportOptions Options() const;
    // The request for the given reports, the reporter set to the scheme and options.
    TDocumentRequest DocumentRequest(const std::vector<int>& reports, bool landscape);
    QString SchemeDisplayName() const;
    struct TExplained;
    TExplained& Explained();
    const std::vector<TAppraisalFigure>& ExplainableFigures();

    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    QPointer<TSensitivityViewerForm> fSensitivityViewer;
    TReportsEnvironment fEnv;
    TQuenScheme* fScheme = nullptr;
    std::unique_ptr<TdmdHTMLReporter> fHTMLReporter;
    std::unique_ptr<TReportTextDocument> fShown;
    // The scheme as the explanations see it (a calculated copy) and its figures; made
    // when first asked for after a change.
    std::unique_ptr<TExplained> fExplained;
    TReportFonts fFonts;
    bool fUseDCF = false;
    int fLastReportIndex = 0;
    int fSelectedReport = 0;
    bool fRefreshing = false;
    TView fView = vStandard;
    int fGridScale = 0;

    // The borrowed sensitivity viewer's previous place.
    QPointer<QWidget> fSensitivityParent;
    QRect fSensitivityGeometry;
    Qt::WindowFlags fSensitivityFlags;
    bool fSensitivityBorrowed = false;

    QTreeWidget* ctReports = nullptr;
    QTextBrowser* fViewer = nullptr;
    QStackedWidget* fArea = nullptr;
    TTitlePagePanel* pnTitlePage = nullptr;
    QWidget* pnCashflowViewer = nullptr;
    QRadioButton* fFitPage = nullptr;
    QRadioButton* fScaleTo = nullptr;
    QLineEdit* fScaleEdit = nullptr;
    QTableView* fGrid = nullptr;
    TCashflowGridModel* fGridModel = nullptr;
    QWidget* fSensitivityHost = nullptr;
    QButtonGroup* rgChooseReportType = nullptr;
    QToolButton* btnWord = nullptr;
    QAction* fExportAllPdf = nullptr;
    QAction* fPrintAll = nullptr;
    QAction* fVerticalExcel = nullptr;

    TZEBNotifyTicketHandle fDataTicket, fNewFileTicket;
};

}  // namespace quentiva::gui
