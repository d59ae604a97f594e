/*
 * TChartFrame shows one chart kind in a QChartView. Beside it is a column of Print, Copy and
 * hidden Edit buttons, plus a right-click menu. The chart is rebuilt from the manager's scheme
 * when data changes, and also on selection changes when asked. Rebuild makes a new QChart, swaps
 * it into the view, deletes the old chart and then calls ChartBuilt, so signals are wired to the
 * new series. The five subclasses add a hover label, exclusive side buttons whose state feeds
 * Style, or a stored scheme. TEditChartDialog collects a title, a legend switch, and a colour and
 * visibility per series, bar set or slice, and writes them only in Apply.
 */
#include "gui/charts/ChartFrames.h"

#include <QAbstractBarSeries>
#include <QAbstractSeries>
#include <QAction>
#include <QApplication>
#include <QBarLegendMarker>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXYSeries>

#include "app/ChartSettings.h"
#include "app/dmQuen.h"
#include "foundation/QuentivaError.h"
#include "render/ReportCharts.h"
#include "scheme/QuenScheme.h"
#include "gui/widgets/FlashMessage.h"

namespace quentiva::gui {

namespace {

QPushButton* PanelButton(const QString& text, const QString& hint, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    return button;
}

// Turns a button into a swatch of the colour, with a grey border and a minimum width.
QString ColourStyle(const QColor& colour) {
    return QStringLiteral("background-color: %1; border: 1px solid #808080; min-width: 40px;").arg(colour.name());
}

}  // namespace

// ---------------------------------------------------------------- the panel

TChartFrame::TChartFrame(TQuenManager& manager, TChartKind kind, bool followsSelection, QWidget* parent)
    : QWidget(parent), fManager(manager), fKind(kind) {
    // The view takes all the spare width (stretch 1), and the button column keeps its own width on
    // the right.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fView = new QChartView(this);
    fView->setObjectName("Chart");
    fView->setRenderHint(QPainter::Antialiasing);
    // CustomContextMenu makes a right-click emit customContextMenuRequested. The handler then pops
    // pmChart up at the global position.
    fView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(fView, 1);

    pnButtons = new QWidget(this);
    pnButtons->setObjectName("pnButtons");
    auto* buttons = new QVBoxLayout(pnButtons);
    buttons->setContentsMargins(2, 2, 2, 2);
    btnPrint = PanelButton(QStringLiteral("Print"), QStringLiteral("Print the chart..."), "btnPrint", pnButtons);
    btnCopyToClipboard =
        PanelButton(QStringLiteral("Copy"), QStringLiteral("Copy chart to your clipboard"), "btnCopyToClipboard", pnButtons);
    btnEdit = PanelButton(QStringLiteral("Edit"), QStringLiteral("Edit the chart (advanced users only)"), "btnEdit",
                          pnButtons);
    // Edit is hidden from the panel but still reachable through the right-click menu.
    btnEdit->hide();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnCopyToClipboard);
    buttons->addWidget(btnEdit);
    buttons->addStretch(1);
    layout->addWidget(pnButtons, 0);

    pmChart = new QMenu(this);
    EditChart1 = pmChart->addAction(QStringLiteral("Edit Chart..."));
    EditChart1->setObjectName("EditChart1");
    connect(fView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmChart->popup(fView->mapToGlobal(at)); });
    connect(EditChart1, &QAction::triggered, this, &TChartFrame::EditChart);
    connect(btnEdit, &QPushButton::clicked, this, &TChartFrame::EditChart);
    connect(btnPrint, &QPushButton::clicked, this, &TChartFrame::PrintChart);
    connect(btnCopyToClipboard, &QPushButton::clicked, this, [this] { CopyToClipboard(); });

    const std::string name = ChartTitle(kind);
    fDataChangedTicket = manager.nfyDataChanged.GetNotificationTicket(name);
    fDataChangedTicket->SetAfterChangeEvent([this](TZEBNotify*) { Rebuild(); });
    // Only frames built with followsSelection also rebuild on selection changes. Here that is the
    // cashflow and costs frames.
    if (followsSelection) {
        fSelectionTicket = manager.nfySelectionChange.GetNotificationTicket(name);
        // Rebuild is not called in this constructor. Each subclass calls it once its own widgets
        // exist, because Style and ChartBuilt may read them.
        fSelectionTicket->SetAfterChangeEvent([this](TZEBNotify*) { Rebuild(); });
    }
}

TChartFrame::~TChartFrame() = default;

QChart* TChartFrame::Chart() const { return fView->chart(); }

// The base always returns the manager's scheme, so Rebuild's empty-chart branch is used only when
// ShownScheme returns null.
const TQuenScheme* TChartFrame::ShownScheme() const { return &fManager.Scheme(); }

void TChartFrame::Rebuild() {
    // The unique_ptr frees the chart if MakeChart's result cannot be installed. Ownership passes
    // to the view at setChart and is released here.
    std::unique_ptr<QChart> chart;
    if (const TQuenScheme* scheme = ShownScheme()) {
        chart = MakeChart(fKind, *scheme, Style());
    } else {
        // Nothing to show yet: an empty chart with its title.
        chart = std::make_unique<QChart>();
        chart->setTitle(QString::fromUtf8(ChartTitle(fKind)));
        chart->legend()->hide();
    }
    chart->setBackgroundRoundness(0);
    QChart* old = fView->chart();
    fView->setChart(chart.get());
    QChart* built = chart.release();
    // setChart does not delete the chart it replaces. The old one is deleted only after the view
    // holds the new one, so the view never shows a freed chart.
    delete old;
    // Runs after the swap, so subclasses connect to the series that are actually on screen.
    ChartBuilt(*built);
}

QImage TChartFrame::ChartPicture() const {
    // The picture is the view's size. The white fill shows under any transparent parts of the
    // chart.
    QImage picture(fView->size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    fView->render(&painter);
    return picture;
}

void TChartFrame::CopyToClipboard() { QApplication::clipboard()->setImage(ChartPicture()); }

void TChartFrame::PrintChart() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, PrintToFileAllowed());
    if (dialog.exec() != QDialog::Accepted) return;
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    QSize size = fView->size();
    // Scales the view's size to fit the page while keeping its shape. For example, 800x400 on a
    // 4800x6800 page gives 4800x2400, drawn at the page's top-left.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    // Setting the window to the view's rectangle maps view coordinates onto that scaled viewport.
    painter.setWindow(fView->rect());
    fView->render(&painter);
}

void TChartFrame::EditChart() {
    if (Chart() == nullptr) return;
    TEditChartDialog dialog(*Chart(), this);
    // Changes reach the chart only on OK; Cancel leaves it untouched.
    if (dialog.exec() == QDialog::Accepted) dialog.Apply();
}

// Adds a checkable button to the side panel. Auto-exclusive buttons sharing pnButtons act as one
// group, so only one side button of a frame is checked.
QToolButton* TChartFrame::AddSideButton(const QString& text, const QString& hint) {
    auto* button = new QToolButton(pnButtons);
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* layout = static_cast<QVBoxLayout*>(pnButtons->layout());
    // Inserting at count() - 1 puts the button above the trailing stretch, below the buttons
    // already there.
    layout->insertWidget(layout->count() - 1, button);
    return button;
}

void TChartFrame::MakeLegendToggle(QChart& chart) {
    for (QLegendMarker* marker : chart.legend()->markers()) {
        connect(marker, &QLegendMarker::clicked, this, [marker] {
            // Lines hide; bar sets turn clear (a set cannot hide on its own).
            bool shown = true;
            // Hidden bar sets are marked by alpha 0, so one click turns a full-alpha set clear and
            // the next makes it opaque again.
            if (auto* bar = qobject_cast<QBarLegendMarker*>(marker)) {
                QBarSet* set = bar->barset();
                QColor colour = set->color();
                shown = colour.alpha() == 0;
                colour.setAlpha(shown ? 255 : 0);
                set->setColor(colour);
            } else {
                shown = !marker->series()->isVisible();
                marker->series()->setVisible(shown);
                // Hiding a series also hides its legend marker. The marker is shown again so it
                // can be clicked to bring the series back.
                marker->setVisible(true);
            }
            QFont font = marker->font();
            // Struck-out legend text marks a hidden series or clear set.
            font.setStrikeOut(!shown);
            marker->setFont(font);
        });
    }
}

// ---------------------------------------------------------------- the five charts

TCashflowChartFrame::TCashflowChartFrame(TQuenManager& manager, QWidget* parent)
    : TChartFrame(manager, TChartKind::Spend, true, parent) {
    setObjectName("TCashflowChartFrame");
    // The label sits below the chart.
    auto* outer = static_cast<QHBoxLayout*>(layout());
    QWidget* view = View();
    outer->removeWidget(view);
    auto* column = new QVBoxLayout;
    column->addWidget(view, 1);
    lbDisplay = new QLabel(QString::fromUtf8(TSpendChartData::InitialHoverText), this);
    lbDisplay->setObjectName("lbDisplay");
    lbDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(lbDisplay, 0);
    // Inserting the column at position 0 keeps the button panel on the right.
    outer->insertLayout(0, column, 1);
    Rebuild();
}

void TCashflowChartFrame::ChartBuilt(QChart& chart) {
    lbDisplay->setText(QString::fromUtf8(TSpendChartData::InitialHoverText));
    // The hover data is read again on every rebuild, from the same scheme the chart was made from.
    fData = BuildSpendChartData(fManager.Scheme());
    MakeLegendToggle(chart);
    for (QAbstractSeries* series : chart.series()) {
        auto* bars = qobject_cast<QAbstractBarSeries*>(series);
        if (bars == nullptr) continue;
        const QList<QBarSet*> sets = bars->barSets();
        // The position of each set in barSets is passed as the series number to
        // SpendChartHoverText.
        for (int s = 0; s < sets.size(); ++s)
            connect(sets[s], &QBarSet::hovered, this, [this, s](bool over, int index) {
                // Only entering a bar updates the label; leaving it keeps the last text.
                if (over) ShowValue(s, index);
            });
    }
}

void TCashflowChartFrame::ShowValue(int series, int index) {
    // A bar that is not there leaves the label as it is.
    const std::string text = SpendChartHoverText(fData, series, index);
    if (!text.empty()) lbDisplay->setText(QString::fromStdString(text));
}

TTimelineFrame::TTimelineFrame(TQuenManager& manager, QWidget* parent)
    : TChartFrame(manager, TChartKind::Timeline, false, parent) {
    setObjectName("TTimelineFrame");
    Rebuild();
}

// Stores the scheme pointer and rebuilds at once.
void TTimelineFrame::SetScheme(const TQuenScheme* scheme) {
    fScheme = scheme;
    Rebuild();
}

TCostsBreakdownChartFrame::TCostsBreakdownChartFrame(TQuenManager& manager, QWidget* parent)
    : TChartFrame(manager, TChartKind::Costs, true, parent) {
    setObjectName("TCostsBreakdownChartFrame");
    btnPie = AddSideButton(QStringLiteral("Pie"), QStringLiteral("Pie Chart Format"));
    btnPie->setObjectName("btnPie");
    btnBar = AddSideButton(QStringLiteral("Bar"), QStringLiteral("Bar Chart Format"));
    btnBar->setObjectName("btnBar");
    (ReadCostsChartBarFormat() ? btnBar : btnPie)->setChecked(true);
    connect(btnPie, &QToolButton::clicked, this, &TCostsBreakdownChartFrame::ApplyFormat);
    connect(btnBar, &QToolButton::clicked, this, &TCostsBreakdownChartFrame::ApplyFormat);
    // Builds the first chart. It also writes the current format back to the setting.
    ApplyFormat();
}

// Only CostsAsBars is set; the other style fields keep their defaults.
TChartStyle TCostsBreakdownChartFrame::Style() const { return {.CostsAsBars = btnBar->isChecked()}; }

void TCostsBreakdownChartFrame::ApplyFormat() {
    // The rebuild runs before the save, so a failed save still leaves the chosen format on screen.
    Rebuild();
    try {
        WriteCostsChartBarFormat(btnBar->isChecked());
    } catch (const EQuentivaError&) {
        // Swallowed: the chart shows the chosen format; only remembering it failed.
    }
}

TLoanAccumulationFrame::TLoanAccumulationFrame(TQuenManager& manager, QWidget* parent)
    : TChartFrame(manager, TChartKind::Loans, false, parent) {
    setObjectName("TLoanAccumulationFrame");
    Rebuild();
}

void TLoanAccumulationFrame::SetScheme(const TQuenScheme* scheme) {
    fScheme = scheme;
    Rebuild();
}

TApportionedValuesChartFrame::TApportionedValuesChartFrame(TQuenManager& manager, QWidget* parent)
    : TChartFrame(manager, TChartKind::Values, false, parent) {
    setObjectName("TApportionedValuesChartFrame");
    btnPercentage = AddSideButton(QStringLiteral("%"), QStringLiteral("Show Percentage in Legend"));
    btnPercentage->setObjectName("btnPercentage");
    btnCurrency = AddSideButton(QStringLiteral("\u00A3$"), QStringLiteral("Show Currency in Legend"));
    btnCurrency->setObjectName("btnCurrency");
    // Currency is the default. Unlike the costs format, this choice is not stored.
    btnCurrency->setChecked(true);
    connect(btnPercentage, &QToolButton::clicked, this, &TChartFrame::Rebuild);
    connect(btnCurrency, &QToolButton::clicked, this, &TChartFrame::Rebuild);
    Rebuild();
}

// Only ValuesWithCurrency is set; the percentage button is read only through its exclusivity with
// this one.
TChartStyle TApportionedValuesChartFrame::Style() const { return {.ValuesWithCurrency = btnCurrency->isChecked()}; }

void TApportionedValuesChartFrame::CopyToClipboard() {
    TChartFrame::CopyToClipboard();
    auto* flash = new TZEBFlashMessage(window());
    // WA_DeleteOnClose frees the flash message when it closes; nothing else holds it.
    flash->setAttribute(Qt::WA_DeleteOnClose);
    flash->ShowFor(QStringLiteral("Copied to Clipboard"), 1);
}

// ---------------------------------------------------------------- the chart editor

struct TEditChartDialog::TSeriesRow {
    QString Name;
    std::function<QColor()> Colour;
    std::function<void(const QColor&)> SetColour;
    std::function<bool()> Visible;
    std::function<void(bool)> SetVisible;
    QPushButton* ColourButton = nullptr;
    QCheckBox* VisibleCheck = nullptr;
    QColor Chosen;
};

TEditChartDialog::TEditChartDialog(QChart& chart, QWidget* parent) : QDialog(parent), fChart(chart) {
    setObjectName("EditChartDialog");
    setWindowTitle(QStringLiteral("Edit Chart"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edTitle = new QLineEdit(chart.title(), this);
    edTitle->setObjectName("edTitle");
    form->addRow(QStringLiteral("Title:"), edTitle);
    cbLegend = new QCheckBox(QStringLiteral("Show the legend"), this);
    cbLegend->setObjectName("cbLegend");
    cbLegend->setChecked(chart.legend()->isVisible());
    form->addRow(QString(), cbLegend);
    layout->addLayout(form);

    // Every series, bar set and slice that has a colour of its own.
    for (QAbstractSeries* series : chart.series()) {
        // A bar set's swatch shows its colour at full alpha, even when the set is hidden. Its
        // visibility is read from, and written as, alpha 0.
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            for (QBarSet* set : bars->barSets()) {
                auto row = std::make_unique<TSeriesRow>();
                row->Name = set->label();
                row->Colour = [set] { QColor c = set->color(); c.setAlpha(255); return c; };
                row->SetColour = [set](const QColor& c) { set->setColor(c); };
                row->Visible = [set] { return set->color().alpha() != 0; };
                row->SetVisible = [set](bool shown) {
                    QColor c = set->color();
                    c.setAlpha(shown ? 255 : 0);
                    set->setColor(c);
                };
                fRows.push_back(std::move(row));
            }
        } else if (auto* pie = qobject_cast<QPieSeries*>(series)) {
            // For a slice, the check box controls whether its label shows, not the slice itself.
            for (QPieSlice* slice : pie->slices()) {
                auto row = std::make_unique<TSeriesRow>();
                row->Name = slice->label();
                row->Colour = [slice] { return slice->color(); };
                row->SetColour = [slice](const QColor& c) { slice->setColor(c); };
                row->Visible = [slice] { return slice->isLabelVisible(); };
                row->SetVisible = [slice](bool shown) { slice->setLabelVisible(shown); };
                fRows.push_back(std::move(row));
            }
        } else {
            // Only XY series have a colour that can be read or set. Any other series shows black,
            // and its colour choice changes nothing.
            auto row = std::make_unique<TSeriesRow>();
            row->Name = series->name();
            row->Colour = [series] {
                if (auto* xy = qobject_cast<QXYSeries*>(series)) return xy->color();
                return QColor(Qt::black);
            };
            row->SetColour = [series](const QColor& c) {
                if (auto* xy = qobject_cast<QXYSeries*>(series)) xy->setColor(c);
            };
            row->Visible = [series] { return series->isVisible(); };
            row->SetVisible = [series](bool shown) { series->setVisible(shown); };
            fRows.push_back(std::move(row));
        }
    }
    auto* grid = new QGridLayout;
    // The click handler keeps a reference to the row. Each row is a separate heap object in fRows,
    // and fRows does not change after the loop above.
    for (int i = 0; i < SeriesRowCount(); ++i) {
        TSeriesRow& row = *fRows[static_cast<std::size_t>(i)];
        row.Chosen = row.Colour();
        row.VisibleCheck = new QCheckBox(row.Name, this);
        row.VisibleCheck->setChecked(row.Visible());
        row.ColourButton = new QPushButton(this);
        row.ColourButton->setToolTip(QStringLiteral("Choose the colour"));
        row.ColourButton->setStyleSheet(ColourStyle(row.Chosen));
        connect(row.ColourButton, &QPushButton::clicked, this, [this, &row] {
            const QColor colour = QColorDialog::getColor(row.Chosen, this, QStringLiteral("Series colour"));
            // A cancelled colour dialog returns an invalid colour, which keeps the earlier choice.
            if (!colour.isValid()) return;
            row.Chosen = colour;
            row.ColourButton->setStyleSheet(ColourStyle(colour));
        });
        grid->addWidget(row.VisibleCheck, i, 0);
        grid->addWidget(row.ColourButton, i, 1);
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TEditChartDialog::~TEditChartDialog() = default;

// at() throws for a row outside fRows.
QCheckBox* TEditChartDialog::SeriesVisibleCheck(int row) const { return fRows.at(static_cast<std::size_t>(row))->VisibleCheck; }

void TEditChartDialog::Apply() {
    fChart.setTitle(edTitle->text());
    fChart.legend()->setVisible(cbLegend->isChecked());
    for (const auto& row : fRows) {
        // The colour first: hiding a bar set works through its colour.
        row->SetColour(row->Chosen);
        // Chosen has full alpha, so an unchecked bar set must have its alpha dropped again after
        // it. The reverse order would show every hidden set again.
        row->SetVisible(row->VisibleCheck->isChecked());
    }
}

}  // namespace quentiva::gui
