#include "gui/reports/frHTMLViewer.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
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
#include <cmath>
#include <filesystem>

#include "gui/analysis/ExplainDialog.h"
#include "app/SettingsFile.h"
#include "app/SettingsNames.h"
#include "app/dmQuen.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"
#include "render/ChartImageSource.h"
#include "render/DocumentWriters.h"
#include "render/ReportDocument.h"
#include "render/RtfWriter.h"
#include "gui/reports/CashflowGridModel.h"
#include "reports/ReportCatalogue.h"
#include "reports/ZEBDataSetToExcel.h"
#include "reports/dmQuenHTMLReporter.h"
#include "scheme/QuenScheme.h"
#include "gui/sensitivity/fmSensitivityViewer.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/ShellSettings.h"
#include "foundation/DateTimeUtils.h"
#include "storage/SchemeText.h"
#include "app/ReportSettingsReader.h"

namespace quentiva::gui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int ReportRoot = 0;

// Memo lines end with CR LF, as the title page expects them.
std::string MemoText(const QPlainTextEdit* memo) {
    QString text = memo->toPlainText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
}

QString MemoDisplay(const std::string& text) {
    QString s = Q(text);
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::optional<bool> AskOrientation(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Report Orientation"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QGroupBox(QStringLiteral("Page layout for report"), &dialog);
    auto* inner = new QVBoxLayout(box);
    auto* portrait = new QRadioButton(QStringLiteral("Portrait"), box);
    auto* landscape = new QRadioButton(QStringLiteral("Landscape"), box);
    portrait->setChecked(true);
    inner->addWidget(portrait);
    inner->addWidget(landscape);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return landscape->isChecked();
}

std::string OwnerEmail(const TQuenManager& manager) { return ReadReportAuthor(manager.SettingsFolder()); }

// Writes a file through a temporary beside it, so a failed write leaves nothing half-made.
template <class TWrite>
void WriteWhole(const std::string& fileName, TWrite&& write) {
    const std::string partial = fileName + ".part";
    try {
        write(partial);
        std::filesystem::rename(partial, fileName);
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove(partial, ec);
        throw EQuentivaError("Cannot write the file " + fileName + ": " + e.what());
    }
}

}  // namespace

TReportsEnvironment TReportsEnvironment::Desktop() {
    TReportsEnvironment env;
    env.HasDefaultPrinter = [] { return !QPrinterInfo::defaultPrinter().isNull(); };
    env.PrintDialog = [](QPrinter& printer) {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    };
    env.AskLandscape = [] { return AskOrientation(QApplication::activeWindow()); };
    env.Open = [](const std::string& file) { OpenWithShell(file); };
    env.MailRunner = RunProgram;
    env.RandomLetters = [](int count) { return quentiva::RandomLetters(count, 26); };
    return env;
}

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
    BuildControls();
    LoadTitlePageSettings();
    // The reports follow the scheme: a recalculation or another file makes them old.
    fDataTicket = manager.nfyDataChanged.GetNotificationTicket("HTMLViewer");
    fDataTicket->SetAfterChangeEvent([this](TZEBNotify*) { SchemeChanged(); });
    fNewFileTicket = manager.nfyNewDevelopmentOrFile.GetNotificationTicket("HTMLViewer");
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
    fDataTicket.DeleteAndTidy();
    fNewFileTicket.DeleteAndTidy();
    Deinitialise();
    // The browser shows a document it does not own.
    if (fViewer) fViewer->setDocument(nullptr);
}

void THTMLViewerFrame::Guard(const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Guarded(fPrompts, work);
    QApplication::restoreOverrideCursor();
}

void THTMLViewerFrame::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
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
    pnTitlePage = new QGroupBox(QStringLiteral("Title Page Settings"), standard);
    pnTitlePage->setObjectName("pnTitlePage");
    auto* tp = new QHBoxLayout(pnTitlePage);
    auto* contact = new QVBoxLayout;
    contact->addWidget(new QLabel(QStringLiteral("Contact Information"), pnTitlePage));
    memUserDetails = new QPlainTextEdit(pnTitlePage);
    contact->addWidget(memUserDetails);
    auto* disclaimer = new QVBoxLayout;
    disclaimer->addWidget(new QLabel(QStringLiteral("Disclaimer"), pnTitlePage));
    memDisclaimer = new QPlainTextEdit(pnTitlePage);
    disclaimer->addWidget(memDisclaimer);
    auto* logo = new QVBoxLayout;
    edLogoPath = new QLineEdit(pnTitlePage);
    auto* pick = new QPushButton(QStringLiteral("Select Logo For Title Page..."), pnTitlePage);
    connect(pick, &QPushButton::clicked, this, [this] { SelectLogo(); });
    auto* save = new QPushButton(QStringLiteral("Save Title Page Settings"), pnTitlePage);
    connect(save, &QPushButton::clicked, this, [this] { Guarded(fPrompts, [this] { SaveTitlePageSettings(); }); });
    auto* apply = new QPushButton(QStringLiteral("Show Changes"), pnTitlePage);
    connect(apply, &QPushButton::clicked, this, [this] { RegenerateShown(); });
    logo->addWidget(new QLabel(QStringLiteral("Logo"), pnTitlePage));
    logo->addWidget(edLogoPath);
    logo->addWidget(pick);
    logo->addWidget(apply);
    logo->addWidget(save);
    logo->addStretch();
    tp->addLayout(contact, 2);
    tp->addLayout(disclaimer, 2);
    tp->addLayout(logo, 1);
    pnTitlePage->setMaximumHeight(200);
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
        QMenu* menu = ViewerMenu(at);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(fViewer->viewport()->mapToGlobal(at));
    });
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
    fExplained.reset();
    fHTMLReporter->SetOptions(Options());
    fHTMLReporter->SetScheme(value);
    fGridModel->Clear();
    BuildReportTree();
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
    if (fView == vSensitivity) SetView(vStandard);
    Deinitialise();
}

void THTMLViewerFrame::BuildReportTree() {
    fRefreshing = true;
    ctReports->clear();
    auto* root = new QTreeWidgetItem(ctReports, {QStringLiteral("Reports")});
    root->setData(0, Qt::UserRole, ReportRoot);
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
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toInt() == index) ctReports->setCurrentItem(root->child(i));
}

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
    options.ReportDate = Now();
    return options;
}

QString THTMLViewerFrame::SchemeDisplayName() const { return fScheme ? Q(fScheme->DisplayName()) : QString(); }

TDocumentRequest THTMLViewerFrame::DocumentRequest(const std::vector<int>& reports, bool landscape) {
    if (!fScheme) throw EQuentivaError("There is no scheme to report on");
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

void THTMLViewerFrame::WriteReportsPdfFile(const std::vector<int>& reports, bool landscape, const std::string& author,
                                           const std::string& fileName) {
    const TDocumentRequest request = DocumentRequest(reports, landscape);
    TChartImageSource charts(*fScheme);
    const TPdfSettings settings{author, SchemeDisplayName().toStdString()};
    // Made a part at a time, so that a long scheme's pages need not all be held at once.
    WriteWhole(fileName, [&](const std::string& partial) {
        WriteReportsPdf(*fHTMLReporter, charts, request, settings, partial);
    });
}

void THTMLViewerFrame::ShowReport(int index) {
    if (fRefreshing || index == fLastReportIndex || !fScheme) return;
    std::vector<int> reports;
    if (index != ReportRoot) reports.push_back(index);
    auto doc = MakeDocument(reports);
    fViewer->setDocument(doc.get());
    fShown = std::move(doc);
    fLastReportIndex = index;
}

void THTMLViewerFrame::RegenerateShown() {
    fLastReportIndex = 0;
    Guard([this] { ShowReport(fSelectedReport); });
}

// ---------------------------------------------------------------- explaining figures

struct THTMLViewerFrame::TExplained {
    std::unique_ptr<TQuenScheme> Copy;
    std::vector<TAppraisalFigure> Figures;
};

THTMLViewerFrame::TExplained& THTMLViewerFrame::Explained() {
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
        if (!CellShowsFigure(fGridModel->Text(index.row(), index.column()), shown)) return std::nullopt;
    } catch (const std::exception&) {
        // A figure that cannot be explained is not offered.
        return std::nullopt;
    }
    return figure;
}

TExplainDialog* THTMLViewerFrame::ExplainGridAt(const QModelIndex& index) {
    std::optional<TGridFigure> figure;
    Guard([&] { figure = GridFigureAt(index); });
    if (!figure) return nullptr;
    return OpenExplanation(figure->Key, figure->Month);
}

TExplainDialog* THTMLViewerFrame::OpenExplanation(const std::string& key, std::optional<int> month) {
    TExplainDialog* dialog = nullptr;
    Guard([&] {
        auto made = std::make_unique<TExplainDialog>(*fScheme, key, window());
        if (month) made->ShowMonth(*month);
        dialog = made.release();
    });
    if (dialog == nullptr) return nullptr;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

std::optional<TReportCellFigure> THTMLViewerFrame::FigureAt(const QPoint& viewportPosition) {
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
        if (block.length() <= 1) continue;
        std::optional<TReportCellFigure> figure;
        try {
            figure = FigureAtPosition(*fShown, block.position(), fLastReportIndex, *fScheme, figures);
        } catch (const std::exception&) {
            return std::nullopt;  // as FigureAt: no figure to show
        }
        if (!figure || figure->Key != key) continue;
        QTextCursor cursor(block);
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
        settings = ReadReportSettings({fManager.SettingsFolder(), fManager.HomeDirectory()});
    } catch (const std::exception&) {
        // Settings that cannot be read leave the defaults.
    }
    fFonts = settings.Fonts;
    fUseDCF = settings.UseDCF;
    SetTitlePageTexts(settings.TitlePage);
}

TTitlePageTexts THTMLViewerFrame::TitlePageTexts() const {
    TTitlePageTexts texts;
    texts.UserDetails = MemoText(memUserDetails);
    texts.Disclaimer = MemoText(memDisclaimer);
    texts.LogoPath = edLogoPath->text().toStdString();
    return texts;
}

void THTMLViewerFrame::SetTitlePageTexts(const TTitlePageTexts& texts) {
    memUserDetails->setPlainText(MemoDisplay(texts.UserDetails));
    memDisclaimer->setPlainText(MemoDisplay(texts.Disclaimer));
    edLogoPath->setText(Q(texts.LogoPath));
}

void THTMLViewerFrame::SaveTitlePageSettings() {
    const TTitlePageTexts texts = TitlePageTexts();
    const std::string folder = fManager.SettingsDirectory();
    WriteFileBytesAtomically(folder + "UserDetails.txt", texts.UserDetails);
    WriteFileBytesAtomically(folder + "Disclaimer.txt", texts.Disclaimer);
    TSettingsFile settings(fManager.SettingsFolder() + std::string(ini::MainFile));
    settings.WriteString(ini::ReportsSection, ini::LogoPathKey, texts.LogoPath);
    settings.UpdateFile();
    fPrompts.FlashNotice("Saved Settings", 1);
}

void THTMLViewerFrame::SelectLogo() {
    TFileDialogOptions options;
    options.Title = "Select Logo For Title Page";
    options.DefaultExtension = ".png";
    options.Filter = "Pictures (*.png *.jpg *.jpeg *.bmp *.gif)|*.png;*.jpg;*.jpeg;*.bmp;*.gif";
    const auto chosen = fPrompts.ChooseFileToOpen(options);
    if (!chosen) return;
    edLogoPath->setText(Q(*chosen));
    RegenerateShown();
}

// ---------------------------------------------------------------- fonts

bool THTMLViewerFrame::ApplyFont(int which, const QString& family, int pointSize) {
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
    if (ok) ApplyFont(which, font.family(), font.pointSize());
}

// ---------------------------------------------------------------- views

void THTMLViewerFrame::SetView(TView view) {
    if (rgChooseReportType->checkedId() != view) rgChooseReportType->button(view)->setChecked(true);
    if (fView == vSensitivity && view != vSensitivity) Deinitialise();
    fView = view;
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
    if (!fSensitivityBorrowed || !fSensitivityViewer) {
        fSensitivityBorrowed = false;
        return;
    }
    fSensitivityHost->layout()->removeWidget(fSensitivityViewer);
    fSensitivityViewer->hide();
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
    font.setPointSize(std::max(8, fFonts.BodyFontSize + 1));
    fGrid->setUpdatesEnabled(false);
    fGridModel->Fill(*fScheme, font);
    fGrid->setFont(font);
    const QFontMetrics m(font);
    fGrid->verticalHeader()->setDefaultSectionSize(m.height() + 6);
    fGrid->verticalHeader()->setFixedWidth(fGridModel->DescriptionWidth());
    const auto& widths = fGridModel->ColumnWidths();
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) fGrid->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    fGrid->setUpdatesEnabled(true);
}

void THTMLViewerFrame::FitGridToPage() {
    fFitPage->setChecked(true);
    fGridScale = 0;
}

bool THTMLViewerFrame::SetGridScale(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 10 || value > 500) {
        fPrompts.ShowError("The scale must be a whole number of percent from 10 to 500");
        return false;
    }
    fGridScale = value;
    if (!fScaleTo->isChecked()) {
        const QSignalBlocker block(fScaleTo);
        fScaleTo->setChecked(true);
    }
    return true;
}

// ---------------------------------------------------------------- printing

void THTMLViewerFrame::PrintAllSelected() {
    Guard([this] {
        auto doc = MakeDocument(TickedReports());
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Without a default printer nothing would come out: ask where to print.
        if (!fEnv.HasDefaultPrinter() && !fEnv.PrintDialog(printer)) return;
        doc->print(&printer);
    });
}

void THTMLViewerFrame::PrintCurrent() {
    Guard([this] {
        if (fView == vSensitivity) return;
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        if (fView == vCashflow) {
            printer.setPageOrientation(QPageLayout::Landscape);
            if (!fEnv.PrintDialog(printer)) return;
            PrintGrid(printer, SchemeDisplayName() + QStringLiteral(" - Cashflow Projection"));
            return;
        }
        printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        if (!fEnv.PrintDialog(printer)) return;
        // The shown document has lost its pages to the viewer's width (printing it would
        // add another 2 cm inside the printer's margins): print the report laid out anew,
        // its pages given the proportions of the printer's so that it scales evenly.
        auto doc = MakeDocument(fLastReportIndex == ReportRoot ? std::vector<int>{}
                                                               : std::vector<int>{fLastReportIndex});
        const QRectF area = printer.pageRect(QPrinter::DevicePixel);
        const double width = doc->pageSize().width();
        if (area.width() > 0) doc->setPageSize(QSizeF(width, width * area.height() / area.width()));
        doc->print(&printer);
    });
}

void THTMLViewerFrame::PrintGrid(QPrinter& printer, const QString& title) const {
    if (!fGridModel->IsFilled()) throw EQuentivaError("The cashflow grid is empty");
    QPainter painter;
    if (!painter.begin(&printer)) throw EQuentivaError("The printer could not be started");
    const QRectF page = printer.pageRect(QPrinter::DevicePixel).translated(-printer.pageRect(QPrinter::DevicePixel).topLeft());
    // Grid pixels to device: the screen's 96 dpi, times the scale.
    const double toDevice = printer.logicalDpiX() / 96.0;
    // Sizes in the grid's screen pixels, whatever the printer's resolution.
    QFont font = fGrid->font();
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0))));
    const QFontMetricsF fm(font);
    const double rowHeight = fm.height() + 6;
    const auto& widths = fGridModel->ColumnWidths();
    double total = fGridModel->DescriptionWidth();
    for (int w : widths) total += w;
    const double scale = fGridScale == 0 ? page.width() / (total * toDevice) : fGridScale / 100.0;
    const double unit = toDevice * scale;
    const double titleHeight = rowHeight * 2;
    const double usableWidth = page.width() / unit;
    const double usableHeight = page.height() / unit - titleHeight;
    const int rows = fGridModel->rowCount(), columns = fGridModel->columnCount();
    const int rowsPerPage = std::max(1, static_cast<int>(usableHeight / rowHeight) - 1);
    QFont bold = font;
    bold.setBold(true);
    bool first = true;
    int c0 = 0;
    while (c0 < columns) {
        // Columns that fit beside the descriptions.
        double x = fGridModel->DescriptionWidth();
        int c1 = c0;
        while (c1 < columns && (c1 == c0 || x + widths[static_cast<std::size_t>(c1)] <= usableWidth))
            x += widths[static_cast<std::size_t>(c1++)];
        for (int r0 = 0; r0 < rows; r0 += rowsPerPage) {
            if (!first) printer.newPage();
            first = false;
            painter.save();
            painter.translate(page.topLeft());
            painter.scale(unit, unit);
            painter.setFont(bold);
            painter.drawText(QRectF(0, 0, usableWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
            painter.translate(0, titleHeight);
            const int r1 = std::min(rows, r0 + rowsPerPage);
            auto drawRow = [&](int row, double y, bool header) {
                double cx = 0;
                const QRectF d(cx, y, fGridModel->DescriptionWidth(), rowHeight);
                if (!header && row % 2 == 1) painter.fillRect(QRectF(0, y, x, rowHeight), QColor(238, 238, 238));
                painter.setFont(header || fGridModel->IsHeadingRow(row) ? bold : font);
                painter.setPen(Qt::black);
                painter.drawText(d.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                 header ? QStringLiteral("Description") : fGridModel->Description(row));
                cx += fGridModel->DescriptionWidth();
                for (int c = c0; c < c1; ++c) {
                    const double w = widths[static_cast<std::size_t>(c)];
                    painter.drawText(QRectF(cx, y, w, rowHeight).adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                                     header ? fGridModel->ColumnCaption(c) : fGridModel->Text(row, c));
                    cx += w;
                }
                painter.setPen(QPen(QColor(192, 192, 192), 0));
                painter.drawLine(QPointF(0, y + rowHeight), QPointF(cx, y + rowHeight));
            };
            drawRow(-1, 0, true);
            for (int r = r0; r < r1; ++r) drawRow(r, rowHeight * (r - r0 + 1), false);
            painter.restore();
        }
        c0 = c1;
    }
    painter.end();
}

void THTMLViewerFrame::WriteGridPdf(const std::string& fileName, const QString& title) const {
    WriteWhole(fileName, [&](const std::string& partial) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(partial));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageMargins(QMarginsF(8.89, 8.89, 8.89, 8.89), QPageLayout::Millimeter);
        printer.setDocName(title);
        printer.setCreator(QStringLiteral("ZEB Corvane"));
        PrintGrid(printer, title);
        if (!std::filesystem::is_regular_file(partial)) throw EQuentivaError("nothing was written");
    });
}

// ---------------------------------------------------------------- exports

std::string THTMLViewerFrame::ExportFolder() const { return fManager.TempDirectory(); }

std::string THTMLViewerFrame::ExportPdf(bool allSelected) {
    const auto landscape = fEnv.AskLandscape();
    if (!landscape) return {};
    const std::vector<int> reports =
        allSelected ? TickedReports()
                    : (fLastReportIndex == ReportRoot ? std::vector<int>{} : std::vector<int>{fLastReportIndex});
    const std::string file = ExportFolder() + "Development Appraisal_" + fEnv.RandomLetters(4) + ".pdf";
    WriteReportsPdfFile(reports, *landscape, OwnerEmail(fManager), file);
    fEnv.Open(file);
    return file;
}

std::string THTMLViewerFrame::ExportWord(bool allSelected, bool odt) {
    const std::vector<int> reports =
        allSelected ? TickedReports()
                    : (fLastReportIndex == ReportRoot ? std::vector<int>{} : std::vector<int>{fLastReportIndex});
    auto doc = MakeDocument(reports);
    const std::string file = ExportFolder() + "ZEBCorvaneReport_" + fEnv.RandomLetters(4) + (odt ? ".odt" : ".rtf");
    WriteWhole(file, [&](const std::string& partial) {
        if (odt) WriteOdt(*doc, partial);
        else WriteRtf(*doc, TPageSetup{}, partial);
    });
    fEnv.Open(file);
    return file;
}

std::string THTMLViewerFrame::ExportCashflowToExcel(bool vertical) {
    if (!fScheme) return {};
    const std::string file = ExportFolder() + (vertical ? "VerticalCashflow_" : "HorizontalCashflow_") +
                             fEnv.RandomLetters(4) + ".xlsx";
    if (vertical) TdmdHTMLReporter::ExportVerticalCashflowToExcel(*fScheme, file);
    else TdmdHTMLReporter::ExportHorizontalCashflowToExcel(*fScheme, file);
    fEnv.Open(file);
    return file;
}

std::string THTMLViewerFrame::ExportGridToExcel() {
    if (!fGridModel->IsFilled()) FillGrid();
    const std::string file = ExportFolder() + "DeveloperCashflowExport_" + fEnv.RandomLetters(3) + ".xlsx";
    TZEBDataSetToExcel excel;
    excel.Title1 = SchemeDisplayName().toStdString() + " - Cashflow Projection";
    excel.DataSet = &fGridModel->Table();
    excel.Execute(file);
    fEnv.Open(file);
    return file;
}

std::string THTMLViewerFrame::ExportSensitivityPdf() {
    if (!fSensitivityViewer || !fSensitivityViewer->ValidAnalysisCarriedOut()) {
        fPrompts.ShowError("There is no sensitivity analysis to export: build one first");
        return {};
    }
    const std::string file = ExportFolder() + "Sensitivity_" + fEnv.RandomLetters(4) + ".pdf";
    fSensitivityViewer->ExportPdf(file);
    fEnv.Open(file);
    return file;
}

// ---------------------------------------------------------------- e-mail

void THTMLViewerFrame::BuildReportsAndEmailAsPDF(TQuenManager& manager, IQuenGuiPrompts& prompts,
                                                 TSensitivityViewerForm* sensitivity, TReportsEnvironment env) {
    std::string folder;
    try {
        folder = manager.TempDirectory();
        // A panel without a window does the work, so the steps are those of the window.
        THTMLViewerFrame panel(manager, prompts, sensitivity, env);
        panel.SetScheme(&manager.Scheme());
        panel.SetView(vCashflow);
        const std::string cashflow = folder + "Cashflow.pdf";
        panel.WriteGridPdf(cashflow, panel.SchemeDisplayName() + QStringLiteral(" - Cashflow Projection"));
        std::string sensitivityFile;
        if (sensitivity && sensitivity->ValidAnalysisCarriedOut()) {
            sensitivityFile = folder + "Sensitivity.pdf";
            sensitivity->ExportPdf(sensitivityFile);
        }
        TFileDialogOptions options;
        options.Title = "Save the reports as PDF";
        options.InitialDirectory = folder;
        options.InitialFileName = "Development Appraisal.pdf";
        options.DefaultExtension = ".pdf";
        options.Filter = "PDF File (*.pdf)|*.pdf";
        const auto chosen = prompts.ChooseFileToSave(options);
        if (!chosen) return;  // Cancelled: nothing is sent.
        panel.WriteReportsPdfFile(panel.TickedReports(), false, OwnerEmail(manager), *chosen);
        TMailMessage message;
        message.Subject = "Development Appraisal";
        message.Body = "Report attached.\n";
        const std::string tutorial = manager.TutorialsPageAddress();
        const std::string installer = ReadShellLinks(manager.SettingsFolder() + std::string(ini::MainFile)).Installer;
        if (!tutorial.empty() || !installer.empty()) message.Body += "\n";
        if (!tutorial.empty()) message.Body += tutorial + "\n";
        if (!installer.empty()) message.Body += installer + "\n";
        message.Attachments.push_back(*chosen);
        message.Attachments.push_back(cashflow);
        if (!sensitivityFile.empty()) message.Attachments.push_back(sensitivityFile);
        SendMailThroughClient(message, env.MailRunner, folder + "Attachments/");
        prompts.Inform("The reports were handed to your mail program. If they are not attached, you will find "
                       "them in the folder " + folder);
    } catch (const std::exception& e) {
        prompts.ShowError(std::string(e.what()) +
                          (folder.empty() ? std::string() : "\nThe reports are in the folder " + folder));
    }
}

}  // namespace quentiva::gui
