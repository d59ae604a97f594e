/*
 * Builds the reports panel: a toolbar of print, copy, export and font menus, a tree of reports,
 * and three stacked views whose indexes match TView. These are the report browser with the
 * title-page settings, the cashflow grid with its print-scale choice, and a host for the borrowed
 * sensitivity viewer. SetScheme hands the scheme to the reporter; ShowReport assembles documents
 * that fShown owns, and fLastReportIndex skips remaking the report already shown. The manager's
 * change notices mark the report and grid old and remake them only while the panel is visible.
 * Figures are explained from a calculated copy of the scheme made on first use, and Deinitialise
 * must give the sensitivity viewer back before anyone else needs it.
 */
#include "gui/reports/frHTMLViewer.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFontDialog>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/analysis/ExplainDialog.h"
#include "app/SettingsFile.h"
#include "app/SettingsNames.h"
#include "app/dmQuen.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"
#include "render/ChartImageSource.h"
#include "render/ReportDocument.h"
#include "gui/reports/CashflowGridModel.h"
#include "gui/reports/TitlePagePanel.h"
#include "reports/ReportCatalogue.h"
#include "reports/dmQuenHTMLReporter.h"
#include "scheme/QuenScheme.h"
#include "gui/sensitivity/fmSensitivityViewer.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/ShellSettings.h"
#include "foundation/DateTimeUtils.h"
#include "app/ReportSettingsReader.h"

namespace quentiva::gui {

namespace {

// Converts a std::string to a QString.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

THTMLViewerFrame::THTMLViewerFrame(TQuenManager& manager, IQuenGuiPrompts& prompts,
                                   TSensitivityViewerForm* sensitivity, TReportsEnvironment environment,
                                   QWidget* parent)
    : QWidget(parent),
      fManager(manager),
      fPrompts(prompts),
      fSensitivityViewer(sensitivity),
      fEnv(std::move(environment)),
      fHTMLReporter(std::make_unique<TdmdHTMLReporter>()) {
    setObjectName(QStringLiteral("HTMLViewer"));
    // The controls come first because the title-page settings are loaded into the panel they
    // create.
    BuildControls();
    LoadTitlePageSettings();
    // The reports follow the scheme: a recalculation or another file makes them old.
    fDataTicket = manager.nfyDataChanged.GetNotificationTicket("HTMLViewer");
    fDataTicket->SetAfterChangeEvent([this](TZEBNotify*) { SchemeChanged(); });
    fNewFileTicket = manager.nfyNewDevelopmentOrFile.GetNotificationTicket("HTMLViewer");
    // The ticket's handler points the panel at the manager's current scheme. This happens only for
    // a panel that already had one; a panel never given a scheme stays without one.
    fNewFileTicket->SetAfterChangeEvent([this](TZEBNotify*) {
        // A panel not yet given a scheme has nothing to make old.
        if (!fScheme) return;
        fScheme = &fManager.Scheme();
        SchemeChanged();
    });
}

THTMLViewerFrame::~THTMLViewerFrame() {
    // The viewer outlives this part of the panel while the children are destroyed.
    if (fViewer) fViewer->viewport()->removeEventFilter(this);
    // The borrowed sensitivity viewer is a child of the host here; giving it back first keeps it
    // from being destroyed with the panel.
    Deinitialise();
    // The browser shows a document it does not own.
    if (fViewer) fViewer->setDocument(nullptr);
}

// Every toolbar, tree and view action runs through here, under a wait cursor and through Guarded
// with the panel's prompts.
void THTMLViewerFrame::Guard(const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Guarded(fPrompts, work);
    QApplication::restoreOverrideCursor();
}

void THTMLViewerFrame::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Each drop-down is a tool button that opens its own menu on the first click and is added to
    // the toolbar row.
    auto dropDown = [this, bar](const QString& caption) {
        auto* b = new QToolButton(this);
        b->setText(caption);
        b->setPopupMode(QToolButton::InstantPopup);
        b->setMenu(new QMenu(b));
        bar->addWidget(b);
        return b;
    };
    QToolButton* btnPrint = dropDown(QStringLiteral("Printing..."));
    fPrintAll = btnPrint->menu()->addAction(QStringLiteral("Print All Selected Reports..."),
                                            [this] { PrintAllSelected(); });
    fPrintAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    btnPrint->menu()->addAction(QStringLiteral("Print Currently Displayed Report..."), [this] { PrintCurrent(); });
    btnPrint->menu()->addSeparator();
    btnPrint->menu()->addAction(QStringLiteral("Printer Setup..."), [this] {
        QPrinter printer(QPrinter::HighResolution);
        fEnv.PrintDialog(printer);
    });
    auto* copy = new QToolButton(this);
    copy->setText(QStringLiteral("Copy"));
    copy->setToolTip(QStringLiteral("Copy report to clipboard"));
    // The whole document is selected and copied, and the selection stays visible afterwards.
    connect(copy, &QToolButton::clicked, this, [this] {
        fViewer->selectAll();
        fViewer->copy();
    });
    bar->addWidget(copy);
    btnWord = dropDown(QStringLiteral("Word"));
    btnWord->menu()->addAction(QStringLiteral("Export all selected reports to Word..."),
                               [this] { Guard([this] { ExportWord(true); }); });
    btnWord->menu()->addAction(QStringLiteral("Export current report only..."),
                               [this] { Guard([this] { ExportWord(false); }); });
    // Word reads RTF everywhere; OpenDocument text keeps tables and pictures better.
    btnWord->menu()->addSeparator();
    btnWord->menu()->addAction(QStringLiteral("Export all selected reports to Word (ODT)..."),
                               [this] { Guard([this] { ExportWord(true, true); }); });
    btnWord->menu()->addAction(QStringLiteral("Export current report only (ODT)..."),
                               [this] { Guard([this] { ExportWord(false, true); }); });
    QToolButton* btnPdf = dropDown(QStringLiteral("PDF"));
    fExportAllPdf = btnPdf->menu()->addAction(QStringLiteral("Export all selected reports to PDF..."),
                                              [this] { Guard([this] { ExportPdf(true); }); });
    // The current-report PDF depends on the view: the grid's pages for the cashflow, the
    // sensitivity viewer's own PDF, or the shown report after the orientation question.
    btnPdf->menu()->addAction(QStringLiteral("Export current report only..."), [this] {
        Guard([this] {
            if (fView == vCashflow) {
                const std::string file = ExportFolder() + "CashflowExport_" + fEnv.RandomLetters(4) + ".pdf";
                WriteGridPdf(file, SchemeDisplayName() + QStringLiteral(" - Cashflow Projection"));
                fEnv.Open(file);
            } else if (fView == vSensitivity) {
                ExportSensitivityPdf();
            } else {
                ExportPdf(false);
            }
        });
    });
    QToolButton* btnExcel = dropDown(QStringLiteral("Excel"));
    fVerticalExcel = btnExcel->menu()->addAction(QStringLiteral("Export Cashflow To Excel (Vertical Layout)"),
                                                 [this] { Guard([this] { ExportCashflowToExcel(true); }); });
    btnExcel->menu()->addAction(QStringLiteral("Export Cashflow To Excel (Horizontal Layout)"), [this] {
        Guard([this] {
            // In the sensitivity view this action does nothing.
            if (fView == vCashflow) ExportGridToExcel();
            else if (fView == vStandard) ExportCashflowToExcel(false);
        });
    });
    QToolButton* btnFonts = dropDown(QStringLiteral("Fonts..."));
    btnFonts->menu()->addAction(QStringLiteral("Choose Font For Main Text..."), [this] { ChooseFont(0); });
    btnFonts->menu()->addAction(QStringLiteral("Choose Font For Headings..."), [this] { ChooseFont(1); });
    btnFonts->menu()->addAction(QStringLiteral("Choose Font For Titles..."), [this] { ChooseFont(2); });
    bar->addSpacing(16);
    auto* viewBox = new QGroupBox(QStringLiteral("View"), this);
    auto* viewLayout = new QHBoxLayout(viewBox);
    viewLayout->setContentsMargins(6, 2, 6, 2);
    rgChooseReportType = new QButtonGroup(this);
    const QString views[] = {QStringLiteral("Standard Reports"), QStringLiteral("Cashflow Viewer"),
                             QStringLiteral("Sensitivity Analysis")};
    // Button ids 0, 1 and 2 are cast straight to TView and also used as the stacked area's
    // indexes, so the three orders must match.
    for (int v = 0; v < 3; ++v) {
        auto* r = new QRadioButton(views[v], viewBox);
        rgChooseReportType->addButton(r, v);
        viewLayout->addWidget(r);
        if (v == 2 && !fSensitivityViewer) r->setEnabled(false);
    }
    rgChooseReportType->button(0)->setChecked(true);
    connect(rgChooseReportType, &QButtonGroup::idClicked, this, [this](int id) { SetView(static_cast<TView>(id)); });
    bar->addWidget(viewBox);
    bar->addStretch();
    layout->addLayout(bar);

    auto* split = new QSplitter(this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    ctReports = new QTreeWidget(left);
    ctReports->setHeaderHidden(true);
    ctReports->setObjectName("ctReports");
    connect(ctReports, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Changes made while the tree is being rebuilt are ignored. The title-page settings appear
        // only for the title page in the standard view.
        if (fRefreshing || !item) return;
        fSelectedReport = item->data(0, Qt::UserRole).toInt();
        pnTitlePage->setVisible(fSelectedReport == TdmdHTMLReporter::riTitlePage && fView == vStandard);
        Guard([this] { ShowReport(fSelectedReport); });
    });
    leftLayout->addWidget(ctReports);
    split->addWidget(left);

    fArea = new QStackedWidget(split);
    auto* standard = new QWidget(fArea);
    auto* standardLayout = new QVBoxLayout(standard);
    standardLayout->setContentsMargins(0, 0, 0, 0);
    pnTitlePage = new TTitlePagePanel(fManager, fPrompts, standard);
    connect(pnTitlePage, &TTitlePagePanel::ChangesToShow, this, [this] { RegenerateShown(); });
    pnTitlePage->hide();
    standardLayout->addWidget(pnTitlePage);
    fViewer = new QTextBrowser(standard);
    fViewer->setObjectName("Viewer");
    // Reports are read, not browsed: no link leads anywhere.
    fViewer->setOpenLinks(false);
    fViewer->setOpenExternalLinks(false);
    // Its menu copies the report and explains the figure under the pointer, as a
    // double click on the figure does.
    fViewer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fViewer, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A fresh menu is built for each request and deletes itself when it closes.
        QMenu* menu = ViewerMenu(at);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(fViewer->viewport()->mapToGlobal(at));
    });
    // The viewport, not the browser, receives the mouse events, so that is where double clicks are
    // caught.
    fViewer->viewport()->installEventFilter(this);
    standardLayout->addWidget(fViewer, 1);
    fArea->addWidget(standard);

    auto* cashflow = new QWidget(fArea);
    auto* cashflowLayout = new QVBoxLayout(cashflow);
    cashflowLayout->setContentsMargins(0, 0, 0, 0);
    pnCashflowViewer = new QWidget(cashflow);
    auto* scaling = new QHBoxLayout(pnCashflowViewer);
    scaling->addWidget(new QLabel(QStringLiteral("When printing or exporting to pdf:"), pnCashflowViewer));
    fFitPage = new QRadioButton(QStringLiteral("Try and fit on one page"), pnCashflowViewer);
    fFitPage->setChecked(true);
    fScaleTo = new QRadioButton(QStringLiteral("Scale to"), pnCashflowViewer);
    fScaleEdit = new QLineEdit(QStringLiteral("100"), pnCashflowViewer);
    fScaleEdit->setMaximumWidth(50);
    // "Fit" stores 0 as the scale. A bad entry in the box puts back the current percentage, or 100
    // while fitting, and choosing "Scale to" checks the box's text at once.
    connect(fFitPage, &QRadioButton::toggled, this, [this](bool on) {
        if (on) fGridScale = 0;
    });
    connect(fScaleEdit, &QLineEdit::editingFinished, this, [this] {
        if (!SetGridScale(fScaleEdit->text())) fScaleEdit->setText(QString::number(fGridScale ? fGridScale : 100));
    });
    connect(fScaleTo, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetGridScale(fScaleEdit->text());
    });
    scaling->addWidget(fFitPage);
    scaling->addWidget(fScaleTo);
    scaling->addWidget(fScaleEdit);
    scaling->addWidget(new QLabel(QStringLiteral("% of original size"), pnCashflowViewer));
    scaling->addStretch();
    cashflowLayout->addWidget(pnCashflowViewer);
    // The model is parented to the panel, not to the grid, and FillGrid and PrintGrid both read
    // its widths.
    fGridModel = new TCashflowGridModel(this);
    fGrid = new QTableView(cashflow);
    fGrid->setObjectName("grCashflow");
    fGrid->setModel(fGridModel);
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->setSelectionMode(QAbstractItemView::NoSelection);
    fGrid->setStyleSheet(QStringLiteral("QTableView { gridline-color: silver; }"));
    // Widths come from the fill; nothing is measured again while scrolling.
    fGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A month of a ledger total explains itself, as the reports' figures do.
    connect(fGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { ExplainGridAt(index); });
    fGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = fGrid->indexAt(at);
        auto* menu = new QMenu(fGrid);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* explain = menu->addAction(QStringLiteral("Explain..."), this, [this, index] { ExplainGridAt(index); });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Finding the figure may calculate the explained copy, which is why it runs under a wait
        // cursor. The menu's action only opens what was found.
        explain->setEnabled(GridFigureAt(index).has_value());
        QApplication::restoreOverrideCursor();
        menu->popup(fGrid->viewport()->mapToGlobal(at));
    });
    cashflowLayout->addWidget(fGrid, 1);
    fArea->addWidget(cashflow);

    fSensitivityHost = new QWidget(fArea);
    auto* hostLayout = new QVBoxLayout(fSensitivityHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    fArea->addWidget(fSensitivityHost);

    split->addWidget(fArea);
    split->setStretchFactor(1, 1);
    split->setSizes({160, 700});
    layout->addWidget(split, 1);
}

// ---------------------------------------------------------------- scheme and tree

void THTMLViewerFrame::SetScheme(TQuenScheme* value) {
    fScheme = value;
    // The explained copy belongs to the old scheme and is dropped.
    fExplained.reset();
    fHTMLReporter->SetOptions(Options());
    fHTMLReporter->SetScheme(value);
    fGridModel->Clear();
    BuildReportTree();
    // Rebuilding the tree shows nothing because of fRefreshing; selecting the residual report then
    // changes the current item, and that change makes its document. A residual report missing from
    // the tree leaves nothing shown.
    fLastReportIndex = 0;
    SelectReport(TdmdHTMLReporter::riResidual);
}

void THTMLViewerFrame::SchemeChanged() {
    // The shown report and the grid belong to the old figures.
    fLastReportIndex = 0;
    fExplained.reset();
    fGridModel->Clear();
    // A hidden panel makes its view again when it is shown; making the reports of
    // every edit behind the main window's editors would only slow the editing.
    if (!fScheme || !isVisible()) return;
    Guard([this] {
        if (fView == vCashflow) FillGrid();
        else ShowReport(fSelectedReport);
    });
}

void THTMLViewerFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, such as a window coming back from being minimised, change nothing.
    if (!fScheme || event->spontaneous()) return;
    // What went old while the panel was hidden is made again; the sensitivity
    // viewer given back on hiding is borrowed again.
    if (fView == vStandard) Guard([this] { ShowReport(fSelectedReport); });
    else if (fView == vCashflow && !fGridModel->IsFilled()) Guard([this] { FillGrid(); });
    else if (fView == vSensitivity && !fSensitivityBorrowed) SetView(vSensitivity);
}

void THTMLViewerFrame::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden panel keeps nobody's window: the sensitivity viewer goes back.
    if (!event->spontaneous()) Deinitialise();
}

void THTMLViewerFrame::GiveBackSensitivityViewer() {
    // Leaving the sensitivity view first resets the radio buttons, the area and the tree before
    // the viewer goes back.
    if (fView == vSensitivity) SetView(vStandard);
    Deinitialise();
}

void THTMLViewerFrame::BuildReportTree() {
    // Items added and the root made current while fRefreshing is set make no report.
    fRefreshing = true;
    ctReports->clear();
    auto* root = new QTreeWidgetItem(ctReports, {QStringLiteral("Reports")});
    root->setData(0, Qt::UserRole, ReportRoot);
    // The root's tick is shown but never read: only the children count in TickedReports.
    root->setCheckState(0, Qt::Checked);
    for (const TReportCatalogueEntry& report : ReportCatalogue()) {
        if (!report.InViewer) continue;
        auto* item = new QTreeWidgetItem(root, {QString::fromUtf8(report.Caption.data(), report.Caption.size())});
        item->setData(0, Qt::UserRole, report.Index);
        item->setCheckState(0, report.InDefaultSet ? Qt::Checked : Qt::Unchecked);
    }
    ctReports->expandAll();
    ctReports->setCurrentItem(root);
    fRefreshing = false;
}

void THTMLViewerFrame::SelectReport(int index) {
    QTreeWidgetItem* root = ctReports->topLevelItem(0);
    if (!root) return;
    if (index == ReportRoot) {
        ctReports->setCurrentItem(root);
        return;
    }
    // An index not in the tree leaves the selection as it is.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toInt() == index) ctReports->setCurrentItem(root->child(i));
}

// The ticked reports come back in tree order, which is the catalogue's order.
std::vector<int> THTMLViewerFrame::TickedReports() const {
    std::vector<int> ticked;
    QTreeWidgetItem* root = ctReports->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->checkState(0) == Qt::Checked) ticked.push_back(root->child(i)->data(0, Qt::UserRole).toInt());
    return ticked;
}

void THTMLViewerFrame::SetTicked(int index, bool ticked) {
    QTreeWidgetItem* root = ctReports->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toInt() == index)
            root->child(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

bool THTMLViewerFrame::TitlePagePanelVisible() const { return !pnTitlePage->isHidden(); }

TReportOptions THTMLViewerFrame::Options() const {
    TReportOptions options;
    options.Fonts = fFonts;
    options.UseDCF = fUseDCF;
    // The report date is taken each time options are built, so every document carries the time it
    // was made.
    options.ReportDate = Now();
    return options;
}

QString THTMLViewerFrame::SchemeDisplayName() const { return fScheme ? Q(fScheme->DisplayName()) : QString(); }

TDocumentRequest THTMLViewerFrame::DocumentRequest(const std::vector<int>& reports, bool landscape) {
    if (!fScheme) throw EQuentivaError("There is no scheme to report on");
    // The options are set again on every request, so a new font or DCF setting reaches the next
    // document without a new scheme.
    fHTMLReporter->SetOptions(Options());
    fHTMLReporter->SetScheme(fScheme);
    TDocumentRequest request;
    request.Reports = reports;
    request.TitlePage = TitlePageTexts();
    request.Page.Landscape = landscape;
    return request;
}

std::unique_ptr<TReportTextDocument> THTMLViewerFrame::MakeDocument(const std::vector<int>& reports, bool landscape) {
    const TDocumentRequest request = DocumentRequest(reports, landscape);
    TChartImageSource charts(*fScheme);
    return AssembleReportDocument(*fHTMLReporter, charts, request);
}

void THTMLViewerFrame::ShowReport(int index) {
    // Nothing is made while the tree is being rebuilt, for the report already shown, or without a
    // scheme.
    if (fRefreshing || index == fLastReportIndex || !fScheme) return;
    std::vector<int> reports;
    if (index != ReportRoot) reports.push_back(index);
    auto doc = MakeDocument(reports);
    // The browser is switched to the new document before the move frees the old one, so it never
    // points at freed memory.
    fViewer->setDocument(doc.get());
    fShown = std::move(doc);
    fLastReportIndex = index;
}

void THTMLViewerFrame::RegenerateShown() {
    // Clearing the marker forces the shown report to be made again with the current fonts and
    // title page.
    fLastReportIndex = 0;
    Guard([this] { ShowReport(fSelectedReport); });
}

// ---------------------------------------------------------------- explaining figures

struct THTMLViewerFrame::TExplained {
    // The calculated copy of the scheme that explanations are worked out from.
    std::unique_ptr<TQuenScheme> Copy;
    // The copy's figures that can be explained, searched by key.
    std::vector<TAppraisalFigure> Figures;
};

THTMLViewerFrame::TExplained& THTMLViewerFrame::Explained() {
    // Built on first use and kept until SetScheme or SchemeChanged drops it.
    if (!fExplained) {
        auto explained = std::make_unique<TExplained>();
        explained->Copy = ExplainedCopy(*fScheme);
        explained->Figures = quentiva::ExplainableFigures(CollectAppraisalFigures(*explained->Copy));
        fExplained = std::move(explained);
    }
    return *fExplained;
}

const std::vector<TAppraisalFigure>& THTMLViewerFrame::ExplainableFigures() { return Explained().Figures; }

std::optional<TGridFigure> THTMLViewerFrame::GridFigureAt(const QModelIndex& index) {
    // Only the cashflow view offers grid figures.
    if (!fScheme || fView != vCashflow || !index.isValid()) return std::nullopt;
    auto figure = gui::GridFigureAt(*fGridModel, index.row(), index.column(), *fScheme);
    if (!figure) return std::nullopt;
    // Taken only when the month's explanation is the number in the cell.
    try {
        TExplained& explained = Explained();
        if (FindFigure(explained.Figures, figure->Key) == nullptr) return std::nullopt;
        const TFigureExplanation month =
            ExplainFigure(*explained.Copy, explained.Figures, figure->Key, figure->Month);
        const TAppraisalFigure shown{figure->Key, month.Caption, month.Tree.Amount, month.Tree.Unit};
        // The cell's text must show the month's explained amount, so a figure whose cell disagrees
        // is not offered.
        if (!CellShowsFigure(fGridModel->Text(index.row(), index.column()), shown)) return std::nullopt;
    } catch (const std::exception&) {
        // A figure that cannot be explained is not offered.
        return std::nullopt;
    }
    return figure;
}

TExplainDialog* THTMLViewerFrame::ExplainGridAt(const QModelIndex& index) {
    std::optional<TGridFigure> figure;
    // Finding the figure can throw while the copy is calculated, so it runs under Guard like the
    // other actions.
    Guard([&] { figure = GridFigureAt(index); });
    if (!figure) return nullptr;
    return OpenExplanation(figure->Key, figure->Month);
}

TExplainDialog* THTMLViewerFrame::OpenExplanation(const std::string& key, std::optional<int> month) {
    TExplainDialog* dialog = nullptr;
    Guard([&] {
        // The dialog is released from the unique_ptr only after ShowMonth succeeds. A throw
        // deletes it and the function returns nullptr.
        auto made = std::make_unique<TExplainDialog>(*fScheme, key, window());
        if (month) made->ShowMonth(*month);
        dialog = made.release();
    });
    if (dialog == nullptr) return nullptr;
    // The explanation window is parented to the top window and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

std::optional<TReportCellFigure> THTMLViewerFrame::FigureAt(const QPoint& viewportPosition) {
    // Positions are looked up only while the browser shows this panel's own document.
    if (!fScheme || !fShown || fView != vStandard || fViewer->document() != fShown.get()) return std::nullopt;
    const int position = fViewer->cursorForPosition(viewportPosition).position();
    std::optional<TReportCellFigure> figure;
    try {
        figure = FigureAtPosition(*fShown, position, fLastReportIndex, *fScheme,
                                  [this]() -> const std::vector<TAppraisalFigure>& { return ExplainableFigures(); });
    } catch (const std::exception&) {
        // A scheme whose copy cannot be calculated offers no figure to explain.
    }
    return figure;
}

TExplainDialog* THTMLViewerFrame::ExplainAt(const QPoint& viewportPosition) {
    std::optional<TReportCellFigure> figure;
    Guard([&] { figure = FigureAt(viewportPosition); });
    if (!figure) return nullptr;
    return OpenExplanation(figure->Key, std::nullopt);
}

QMenu* THTMLViewerFrame::ViewerMenu(const QPoint& viewportPosition) {
    auto* menu = new QMenu(fViewer);
    menu->addAction(QStringLiteral("Copy to Clipboard"), this, [this] {
        fViewer->selectAll();
        fViewer->copy();
    });
    menu->addSeparator();
    QAction* explain = menu->addAction(QStringLiteral("Explain..."), this,
                                       [this, viewportPosition] { ExplainAt(viewportPosition); });
    explain->setObjectName("actExplainFigure");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Checking the figure may calculate the explained copy, so the wait cursor covers it. A
    // disabled item gets a tooltip saying why.
    explain->setEnabled(FigureAt(viewportPosition).has_value());
    QApplication::restoreOverrideCursor();
    if (!explain->isEnabled()) {
        explain->setToolTip(QStringLiteral("No figure of the appraisal is under the pointer"));
        menu->setToolTipsVisible(true);
    }
    return menu;
}

std::optional<QPoint> THTMLViewerFrame::ShowFigure(const std::string& key) {
    if (!fScheme || !fShown || fView != vStandard) return std::nullopt;
    const TFigureSource figures = [this]() -> const std::vector<TAppraisalFigure>& { return ExplainableFigures(); };
    for (QTextBlock block = fShown->begin(); block.isValid(); block = block.next()) {
        // A block of length 1 holds only its separator and has no figure.
        if (block.length() <= 1) continue;
        std::optional<TReportCellFigure> figure;
        try {
            figure = FigureAtPosition(*fShown, block.position(), fLastReportIndex, *fScheme, figures);
        } catch (const std::exception&) {
            // An error while looking up figures ends the whole search.
            return std::nullopt;  // as FigureAt: no figure to show
        }
        if (!figure || figure->Key != key) continue;
        QTextCursor cursor(block);
        // The cursor goes to the middle of the first block holding the key. The centre of its
        // rectangle is returned in the viewport's coordinates, as FigureAt expects them.
        cursor.setPosition(block.position() + block.length() / 2);
        fViewer->setTextCursor(cursor);
        fViewer->ensureCursorVisible();
        return fViewer->cursorRect(cursor).center();
    }
    return std::nullopt;
}

bool THTMLViewerFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fViewer->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Over a figure the double click explains it; elsewhere it selects a word.
        if (mouse->button() == Qt::LeftButton && ExplainAt(mouse->position().toPoint()) != nullptr) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- title page

void THTMLViewerFrame::LoadTitlePageSettings() {
    TReportSettings settings;
    try {
        // Settings are looked for in both the settings folder and the home directory.
        settings = ReadReportSettings({fManager.SettingsFolder(), fManager.HomeDirectory()});
    } catch (const std::exception&) {
        // Settings that cannot be read leave the defaults.
    }
    fFonts = settings.Fonts;
    fUseDCF = settings.UseDCF;
    SetTitlePageTexts(settings.TitlePage);
}

TTitlePageTexts THTMLViewerFrame::TitlePageTexts() const { return pnTitlePage->Texts(); }

void THTMLViewerFrame::SetTitlePageTexts(const TTitlePageTexts& texts) { pnTitlePage->SetTexts(texts); }

void THTMLViewerFrame::SaveTitlePageSettings() { pnTitlePage->Save(); }

// ---------------------------------------------------------------- fonts

bool THTMLViewerFrame::ApplyFont(int which, const QString& family, int pointSize) {
    // The body font is 0 and the header 1; any other value means the title font, for the size
    // default, the keys and the fields alike.
    const std::string name = family.toStdString();
    if (!IsSafeFontName(name)) {
        fPrompts.ShowError("The font name \"" + name +
                           "\" cannot be used: only letters, digits, spaces, \"_\" and \"-\" are allowed");
        return false;
    }
    const int size = SafeFontSize(pointSize, which == 0 ? TReportFonts::DefaultBodySize
                                             : which == 1 ? TReportFonts::DefaultHeaderSize
                                                          : TReportFonts::DefaultTitleSize);
    const std::string_view nameKey = which == 0   ? ini::BodyFontNameKey
                                     : which == 1 ? ini::HeaderFontNameKey
                                                  : ini::TitleFontNameKey;
    const std::string_view sizeKey = which == 0   ? ini::BodyFontSizeKey
                                     : which == 1 ? ini::HeaderFontSizeKey
                                                  : ini::TitleFontSizeKey;
    (which == 0 ? fFonts.BodyFontName : which == 1 ? fFonts.HeaderFontName : fFonts.TitleFontName) = name;
    (which == 0 ? fFonts.BodyFontSize : which == 1 ? fFonts.HeaderFontSize : fFonts.TitleFontSize) = size;
    // The fields in memory are already changed, so a failed write is reported but the new font
    // still reaches the report made next.
    Guarded(fPrompts, [&] {
        TSettingsFile settings(fManager.SettingsFolder() + std::string(ini::MainFile));
        settings.WriteString(ini::ReportFontsSection, nameKey, name);
        settings.WriteInteger(ini::ReportFontsSection, sizeKey, size);
        settings.UpdateFile();
    });
    RegenerateShown();
    return true;
}

void THTMLViewerFrame::ChooseFont(int which) {
    const std::string& current = which == 0 ? fFonts.BodyFontName : which == 1 ? fFonts.HeaderFontName : fFonts.TitleFontName;
    const int size = which == 0 ? fFonts.BodyFontSize : which == 1 ? fFonts.HeaderFontSize : fFonts.TitleFontSize;
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, QFont(Q(current), size), this);
    // A cancelled dialog changes nothing.
    if (ok) ApplyFont(which, font.family(), font.pointSize());
}

// ---------------------------------------------------------------- views

void THTMLViewerFrame::SetView(TView view) {
    // The radio button is set only when it differs; checking it from code does not raise
    // idClicked, so this does not loop back here.
    if (rgChooseReportType->checkedId() != view) rgChooseReportType->button(view)->setChecked(true);
    if (fView == vSensitivity && view != vSensitivity) Deinitialise();
    fView = view;
    // The tree and the report-wide actions are hidden or disabled only in the cashflow view. The
    // sensitivity view keeps them, since the reports still come from the tree.
    const bool standard = view != vCashflow;
    ctReports->parentWidget()->setVisible(standard);
    btnWord->setEnabled(standard);
    fExportAllPdf->setEnabled(standard);
    fPrintAll->setEnabled(standard);
    fVerticalExcel->setEnabled(standard);
    pnTitlePage->setVisible(view == vStandard && fSelectedReport == TdmdHTMLReporter::riTitlePage);
    if (view == vStandard) {
        fArea->setCurrentIndex(0);
        // A report made old while another view was up is made again now.
        Guard([this] { ShowReport(fSelectedReport); });
    } else if (view == vCashflow) {
        fArea->setCurrentIndex(1);
        if (!fGridModel->IsFilled()) Guard([this] { FillGrid(); });
    } else if (fSensitivityViewer && !fSensitivityBorrowed) {
        // Borrowed into the panel without its own top panel; given back as it was.
        fSensitivityParent = fSensitivityViewer->parentWidget();
        fSensitivityGeometry = fSensitivityViewer->geometry();
        fSensitivityFlags = fSensitivityViewer->windowFlags();
        fSensitivityViewer->setParent(fSensitivityHost, Qt::Widget);
        fSensitivityHost->layout()->addWidget(fSensitivityViewer);
        fSensitivityViewer->TopPanel()->hide();
        fSensitivityViewer->show();
        fSensitivityBorrowed = true;
        fArea->setCurrentIndex(2);
    } else {
        fArea->setCurrentIndex(2);
    }
}

void THTMLViewerFrame::Deinitialise() {
    // Without a borrowed viewer this only clears the flag, so extra calls from done, hideEvent and
    // the destructor do nothing more.
    if (!fSensitivityBorrowed || !fSensitivityViewer) {
        fSensitivityBorrowed = false;
        return;
    }
    fSensitivityHost->layout()->removeWidget(fSensitivityViewer);
    fSensitivityViewer->hide();
    // The viewer goes back to its old parent with its old flags; its top panel is shown again, its
    // geometry restored, and it is left hidden.
    fSensitivityViewer->setParent(fSensitivityParent, fSensitivityFlags);
    fSensitivityViewer->TopPanel()->show();
    fSensitivityViewer->setGeometry(fSensitivityGeometry);
    fSensitivityViewer->hide();
    fSensitivityBorrowed = false;
}

void THTMLViewerFrame::FillGrid() {
    if (!fScheme) return;
    fPrompts.FlashNotice("Building Cashflow Report", 0);
    QFont font(Q(fFonts.BodyFontName));
    // The grid uses the body font one point larger, 8 points at least. Example: a 9 pt body font
    // gives 10 pt.
    font.setPointSize(std::max(8, fFonts.BodyFontSize + 1));
    fGrid->setUpdatesEnabled(false);
    fGridModel->Fill(*fScheme, font);
    fGrid->setFont(font);
    const QFontMetrics m(font);
    // Rows are the font height plus 6, the same rule PrintGrid uses, so screen and print keep the
    // same proportions.
    fGrid->verticalHeader()->setDefaultSectionSize(m.height() + 6);
    fGrid->verticalHeader()->setFixedWidth(fGridModel->DescriptionWidth());
    const auto& widths = fGridModel->ColumnWidths();
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) fGrid->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    fGrid->setUpdatesEnabled(true);
}

void THTMLViewerFrame::FitGridToPage() {
    // Checking "fit" also sets the scale to 0 through its handler; setting it here covers a button
    // that was already checked.
    fFitPage->setChecked(true);
    fGridScale = 0;
}

bool THTMLViewerFrame::SetGridScale(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Example: " 150 " gives 150. "5", "501" and "12.5" are rejected and change nothing.
    if (!ok || value < 10 || value > 500) {
        fPrompts.ShowError("The scale must be a whole number of percent from 10 to 500");
        return false;
    }
    fGridScale = value;
    if (!fScaleTo->isChecked()) {
        // Blocked so that the toggled handler does not check the same text a second time.
        const QSignalBlocker block(fScaleTo);
        fScaleTo->setChecked(true);
    }
    return true;
}

}  // namespace quentiva::gui
