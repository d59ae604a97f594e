/*
 * Builds the comparison window and the file-choice path that opens it. The constructor loads the
 * chosen file and a copy of the open scheme made from its saved lines, calculates both, and
 * compares their collected figures. It then fills three read-only tables from the comparison:
 * figures, differing inputs and a bridge of amounts. The currency each scheme sets while loading
 * is recorded so that a banner appears only when they differ. CompareWithFile asks for a file,
 * builds the window with its errors routed through the prompts, and shows it.
 */
#include "gui/analysis/CompareWindow.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "gui/analysis/ExplainDialog.h"
#include "foundation/FormatSettings.h"
#include "foundation/NumberFormat.h"
#include "foundation/SavedFormatSettings.h"
#include "scheme/QuenScheme.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/GuiPrompts.h"

namespace quentiva::gui {

namespace {

// Read-only, with the row numbers hidden and a fixed row height of the font's height plus 6
// pixels.
QTableWidget* MakeTable(const QStringList& headers, QWidget* parent) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    return table;
}

// Cells from column firstNumeric on are right-aligned; -1 leaves every cell left-aligned.
void AddRow(QTableWidget* table, const QStringList& cells, int firstNumeric) {
    const int row = table->rowCount();
    table->insertRow(row);
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (firstNumeric >= 0 && c >= firstNumeric) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, c, item);
    }
}

// "-" when that scheme has no value for the figure.
QString Side(const std::optional<double>& value, TFigureUnit unit) {
    return value ? ExplainAmountText(*value, unit) : QStringLiteral("-");
}

}  // namespace

TCompareWindow::TCompareWindow(const TQuenScheme& open, const std::string& openName, const std::string& file,
                               QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName("wnCompare");
    std::string currencyA, currencyB;
    {
        // Loading a scheme applies its currency to the whole application; the comparison
        // puts the application's settings back however it ends.
        const TSavedFormatSettings keep;
        auto b = std::make_unique<TQuenScheme>();
        b->LoadFromFile(file);
        b->CalculateAsOpened();
        currencyB = CurrentFormatSettings().CurrencyString;
        // Restoring between the loads makes A load from the application's own settings rather than
        // B's, so each currency read comes from the settings its scheme set.
        keep.Restore();
        auto a = std::make_unique<TQuenScheme>();
        // A is loaded from the open scheme's saved lines, so the calculation never runs on the
        // open scheme itself.
        a->LoadFromLines(open.SaveToLines());
        a->CalculateAsOpened();
        currencyA = CurrentFormatSettings().CurrencyString;
        const std::vector<TAppraisalFigure> figuresA = CollectAppraisalFigures(*a);
        const std::vector<TAppraisalFigure> figuresB = CollectAppraisalFigures(*b);
        fComparison = CompareSchemes(*a, figuresA, *b, figuresB);
    }
    // An empty name stands for a scheme not yet saved to a file.
    const QString nameA = openName.empty() ? QStringLiteral("Open scheme") : QFileInfo(QString::fromStdString(openName)).fileName();
    const QString nameB = QFileInfo(QString::fromStdString(file)).fileName();
    setWindowTitle(QStringLiteral("Compare: %1 with %2").arg(nameA, nameB));

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("A: %1    B: %2").arg(nameA, nameB), this);
    layout->addWidget(heading);
    fBanner = new QLabel(this);
    fBanner->setObjectName("lbCurrencyWarning");
    fBanner->setWordWrap(true);
    fBanner->setStyleSheet(QStringLiteral("background: #fff3c4; color: #5a4500; border: 1px solid #d9b400; padding: 6px;"));
    fBanner->setText(QStringLiteral("The schemes are in different currencies (A in %1, B in %2): the differences "
                                    "mix the two and are shown in A's currency.")
                         .arg(QString::fromStdString(currencyA), QString::fromStdString(currencyB)));
    // The two currency strings are compared exactly; equal ones keep the banner hidden.
    fBanner->setVisible(currencyA != currencyB);
    layout->addWidget(fBanner);

    fTabs = new QTabWidget(this);
    layout->addWidget(fTabs, 1);

    fFigures = MakeTable({QStringLiteral("Figure"), QStringLiteral("A"), QStringLiteral("B"),
                          QStringLiteral("Difference"), QStringLiteral("Relative")},
                         this);
    fFigures->setObjectName("tbFigures");
    for (const auto& f : fComparison.Figures)
        AddRow(fFigures,
               {QString::fromStdString(f.Caption), Side(f.A, f.Unit), Side(f.B, f.Unit),
                ExplainAmountText(f.Difference, f.Unit),
                f.Relative ? QString::fromStdString(FormatFloat("0.00%", *f.Relative * 100)) : QStringLiteral("-")},
               1);
    fTabs->addTab(fFigures, QStringLiteral("Figures"));

    fInputs = MakeTable({QStringLiteral("Object"), QStringLiteral("Property"), QStringLiteral("A"), QStringLiteral("B")},
                        this);
    fInputs->setObjectName("tbInputs");
    for (const auto& c : fComparison.Changes) {
        QString property = QString::fromStdString(c.Property);
        // A row present on one side only shows which side has it in place of a property name.
        if (c.Kind == TInputChangeKind::icAdded) property = QStringLiteral("(only in B)");
        if (c.Kind == TInputChangeKind::icRemoved) property = QStringLiteral("(only in A)");
        AddRow(fInputs,
               {QString::fromStdString(c.Object), property, QString::fromStdString(c.A), QString::fromStdString(c.B)},
               -1);
    }
    fTabs->addTab(fInputs, QStringLiteral("Inputs that differ (%1)").arg(fComparison.Changes.size()));

    fBridge = MakeTable({QStringLiteral("Step"), QStringLiteral("Amount")}, this);
    fBridge->setObjectName("tbBridge");
    // Any key but "SiteValue" is shown as profit.
    const QString bridgeName = fComparison.BridgeKey == "SiteValue" ? QStringLiteral("site value") : QStringLiteral("profit");
    // The bridge runs from A's amount, through each indented step, to B's amount.
    AddRow(fBridge, {QStringLiteral("A's %1").arg(bridgeName), ExplainAmountText(fComparison.BridgeFrom, TFigureUnit::fuMoney)}, 1);
    for (const auto& step : fComparison.Bridge)
        AddRow(fBridge, {QStringLiteral("  ") + QString::fromStdString(step.Caption),
                         ExplainAmountText(step.Amount, TFigureUnit::fuMoney)},
               1);
    AddRow(fBridge, {QStringLiteral("B's %1").arg(bridgeName), ExplainAmountText(fComparison.BridgeTo, TFigureUnit::fuMoney)}, 1);
    fTabs->addTab(fBridge, QStringLiteral("Bridge"));

    // The captions take the room left; the figures keep their measured widths.
    for (QTableWidget* t : {fFigures, fInputs, fBridge}) {
        // Measuring first fixes every column's width; column 0 is then stretched over the room
        // left.
        t->resizeColumnsToContents();
        t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    resize(900, 640);
}

TCompareWindow* CompareWithFile(const TQuenScheme& open, const std::string& openName, IQuenGuiPrompts& prompts,
                                QWidget* parent) {
    TFileDialogOptions options;
    options.Title = "Compare with";
    options.Filter = "Quentiva Files (*.qvd *.qvt)|*.qvd;*.qvt";
    const std::optional<std::string> file = prompts.ChooseFileToOpen(options);
    if (!file) return nullptr;
    TCompareWindow* window = nullptr;
    // If the constructor throws, the assignment never happens and window stays null.
    Guarded(prompts, [&] { window = new TCompareWindow(open, openName, *file, parent); });
    if (window == nullptr) return nullptr;
    // The window is deleted when it closes, so the returned pointer is good only while it is open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

}  // namespace quentiva::gui
