/*
 * Shows how one appraisal figure is made up: a bold heading with the figure and its amount, an
 * optional detail line, and a tree of its parts. Ledger figures also get a month selector. The
 * constructor explains the figure on a private copy of the scheme, made by ExplainedCopy, which
 * fills fSearches with the solver's trials. It collects the figures from that copy and explains
 * fKey for month 0. ShowMonth explains again for another month. Fill rebuilds every widget from
 * fExplanation, using AddNode for the tree rows and ExplainAmountText for each amount.
 */
#include "gui/analysis/ExplainDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/NumberFormat.h"
#include "scheme/QuenScheme.h"

namespace quentiva::gui {

namespace {

// Adds a row for node, then a child row under it for each part, depth first. A null parent makes
// the row a top-level item of tree. The columns are caption, month, amount and detail, in the
// order of the header set in the constructor.
void AddNode(QTreeWidgetItem* parent, QTreeWidget* tree, const TExplanationNode& node) {
    // A month of 0 or less leaves the Month cell blank, so whole-cashflow nodes show no month.
    QStringList columns{QString::fromStdString(node.Caption),
                        node.Month > 0 ? QString::number(node.Month) : QString(),
                        ExplainAmountText(node.Amount, node.Unit), QString::fromStdString(node.Detail)};
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent, columns) : new QTreeWidgetItem(tree, columns);
    // Columns 1 and 2 hold the month and the amount, right-aligned to match their header cells.
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // The recursion goes as deep as the explanation tree does.
    for (const auto& part : node.Parts) AddNode(item, tree, part);
}

}  // namespace

QString ExplainAmountText(double value, TFigureUnit unit) {
    switch (unit) {
        case TFigureUnit::fuMoney: return QString::fromStdString(FormatCurrency(value));
        case TFigureUnit::fuFraction: return QString::fromStdString(FormatFloat("0.000%", value * 100));
        case TFigureUnit::fuCount: return QString::fromStdString(FormatFloat("0", value));
        case TFigureUnit::fuNumber: return QString::fromStdString(FormatFloat("#,##0.######", value));
    }
    // Reached only by a unit outside the four cases, which shows as empty text.
    return {};
}

TExplainDialog::TExplainDialog(const TQuenScheme& scheme, const std::string& key, QWidget* parent)
    : QDialog(parent), fKey(key) {
    setObjectName("dlgExplain");
    // The solver's searches are recorded so a solved site value shows the trials that
    // found it.
    fScheme = ExplainedCopy(scheme, &fSearches);
    // The figures come from the copy, not from the caller's scheme. They are kept so ShowMonth can
    // explain again without collecting them twice.
    fFigures = CollectAppraisalFigures(*fScheme);
    // Month 0 means the whole cashflow. An exception from here leaves the constructor, so no
    // dialog is built.
    fExplanation = ExplainFigure(*fScheme, fFigures, fKey, 0, &fSearches);
    setWindowTitle(QStringLiteral("Explain: %1").arg(QString::fromStdString(fExplanation.Caption)));

    auto* layout = new QVBoxLayout(this);
    fFigure = new QLabel(this);
    fFigure->setObjectName("lbFigure");
    QFont bold = fFigure->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    fFigure->setFont(bold);
    fFigure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fDetail = new QLabel(this);
    fDetail->setObjectName("lbDetail");
    fDetail->setWordWrap(true);
    fDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(fFigure);
    layout->addWidget(fDetail);

    // Only a ledger total gets the month row. For any other kind, fMonths stays null, and
    // ShowMonth and MonthSelector rely on that.
    if (fExplanation.Kind == TExplanationKind::ekLedger) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Month:"), this));
        fMonths = new QComboBox(this);
        fMonths->setObjectName("cbMonth");
        // Each item's data is its month number, and "All" carries 0. Item index and month
        // therefore coincide: index 3 is month 3.
        fMonths->addItem(QStringLiteral("All"), 0);
        for (int m = 1; m <= fScheme->TotalNumberOfMonths(); ++m) fMonths->addItem(QString::number(m), m);
        row->addWidget(fMonths);
        row->addStretch(1);
        layout->addLayout(row);
        // activated fires only on a user's choice. The setCurrentIndex call in ShowMonth therefore
        // does not call ShowMonth again.
        connect(fMonths, &QComboBox::activated, this, [this](int index) {
            // A month that cannot be explained leaves the last explanation shown.
            try {
                ShowMonth(fMonths->itemData(index).toInt());
            } catch (...) {
            }
        });
    }

    fTree = new QTreeWidget(this);
    fTree->setObjectName("tvExplanation");
    fTree->setColumnCount(4);
    fTree->setHeaderLabels({QStringLiteral("Caption"), QStringLiteral("Month"), QStringLiteral("Amount"),
                            QStringLiteral("Detail")});
    fTree->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    fTree->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    fTree->setAlternatingRowColors(true);
    fTree->setUniformRowHeights(true);
    layout->addWidget(fTree, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 600);
    // Fill runs last because it writes to the labels and to fTree, which must exist by now.
    Fill();
}

TExplainDialog::~TExplainDialog() = default;

// Reuses the copied scheme, its figures and the recorded searches, so nothing is recalculated. If
// ExplainFigure throws, fExplanation keeps the previous explanation and Fill is not reached.
void TExplainDialog::ShowMonth(int month) {
    fExplanation = ExplainFigure(*fScheme, fFigures, fKey, month, &fSearches);
    if (fMonths != nullptr) {
        const int index = fMonths->findData(month);
        // This keeps the selector in step when the month is set from code. For example,
        // ShowMonth(5) selects index 5.
        if (index >= 0 && fMonths->currentIndex() != index) fMonths->setCurrentIndex(index);
    }
    Fill();
}

void TExplainDialog::Fill() {
    const TExplanationNode& tree = fExplanation.Tree;
    QString figure = QStringLiteral("%1: %2").arg(QString::fromStdString(tree.Caption),
                                                  ExplainAmountText(tree.Amount, tree.Unit));
    // The month suffix appears only for a single month; the whole cashflow (0) gets none.
    if (fExplanation.Month > 0) figure += QStringLiteral(" (month %1)").arg(fExplanation.Month);
    fFigure->setText(figure);
    fDetail->setText(QString::fromStdString(tree.Detail));
    // Hiding an empty detail label avoids a blank gap above the tree.
    fDetail->setVisible(!tree.Detail.empty());
    // Clearing first stops rows from an earlier month being shown twice.
    fTree->clear();
    for (const auto& part : tree.Parts) AddNode(nullptr, fTree, part);
    // The Total row shows the figure's own amount, not a sum of the rows above. It appears only
    // when the explanation says the parts add up and there is at least one part.
    if (tree.PartsAddUp && !tree.Parts.empty()) {
        auto* total = new QTreeWidgetItem(fTree, {QStringLiteral("Total"), QString(),
                                                  ExplainAmountText(tree.Amount, tree.Unit), QString()});
        total->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = total->font(0);
        bold.setBold(true);
        for (int c = 0; c < 4; ++c) total->setFont(c, bold);
    }
    fTree->collapseAll();
    // Collapses everything, then opens only the top-level rows, so one level of parts is visible.
    fTree->expandToDepth(0);
    // Only the first three columns are sized to their contents; Detail, the last column, takes the
    // remaining width.
    for (int c = 0; c < 3; ++c) fTree->resizeColumnToContents(c);
}

}  // namespace quentiva::gui
