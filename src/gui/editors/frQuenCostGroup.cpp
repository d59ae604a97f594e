/*
 * Edits one cost group as a table of its costs, a details panel for the selected cost and a bar
 * chart of that cost's monthly payments taken from the scheme's cashflow. Detail edits write into
 * the model row, then DetailEdited calls StoreCostGroup, which applies every row to the group
 * inside a TSchemeEditTransaction, broadcasts through the manager and redraws the chart. fShowing
 * is raised while controls are filled so change handlers ignore those updates, and
 * fDontUpdateDisplay stops the frame's own broadcast from reloading it. Manager notifications
 * store the group before a selection change, drop the group pointer on deletion or a new file, and
 * reload the frame after cost-list or data changes.
 */
#include "gui/editors/frQuenCostGroup.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

#include "app/dmQuen.h"
#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "gui/editors/CostRowsModel.h"
#include "gui/editors/ManualPaymentsDialog.h"
#include "gui/widgets/EditorSupport.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/GuiPrompts.h"
#include "ledger/QuenCashflow.h"
#include "scheme/QuenScheme.h"
#include "scheme/SchemeEditTransaction.h"

namespace quentiva::gui {

namespace {

// UpdateManualEnabling compares the manual box's text with this item to decide whether the
// payments button is enabled.
constexpr const char* ManualItem = "Manually allocate payments";
constexpr int ChartMinimumHeight = 150;

// The scheme-wide fixed amount gets a shorter list of triggers than the other fixed-amount bases;
// both lists include the manual item.
QStringList ManualTriggerItems(const QString& basis) {
    if (basis == QStringLiteral("Fixed amount/scheme"))
        return {"At site purchase", "One payment at start of build", "For duration of build", ManualItem,
                "First sale"};
    return {"One payment at start of build", "For duration of build", "One payment at start of sale",
            "For duration of Sale", "Start of letting period", "Over letting period", "At site purchase", ManualItem};
}

// "Set manually" is always appended last, and UpdateManualEnabling treats the last index as the
// manual choice; a basis not listed here gets only that item.
QStringList LinkedTriggerItems(const QString& basis) {
    QStringList items;
    if (basis == QStringLiteral("Build Costs")) items = {"Build"};
    else if (basis == QStringLiteral("Sale Costs")) items = {"Sale"};
    else if (basis == QStringLiteral("Site Costs")) items = {"Site purchase"};
    else if (basis == QStringLiteral("Build & Additional Build")) items = {"Build and additional costs"};
    else if (basis == QStringLiteral("Rent")) items = {"Over letting period", "Start of letting period or sale", "At sale"};
    items << "Set manually";
    return items;
}

// Reads lines of the form "month=percentage" and returns the highest month, skipping lines whose
// month is not an integer; e.g. "3=50" and "14=50" give 14, and empty text gives 0.
int LastMonthOf(const QString& monthPercentage) {
    int last = 0;
    for (const QString& line : monthPercentage.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int month = line.left(line.indexOf('=')).trimmed().toInt(&ok);
        if (ok) last = std::max(last, month);
    }
    return last;
}

// Signals are blocked while refilling so clearing and adding items fire no change handlers.
void SetItems(QComboBox* box, const QStringList& items) {
    QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
}

}  // namespace

// Lays out the group name above three equally stretched columns: the cost table with its buttons,
// the details form and the chart.
TQuenCostGroupFrame::TQuenCostGroupFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent)
    : QWidget(parent), fManager(manager), fPrompts(prompts) {
    setObjectName("frQuenCostGroup");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Group Name"), this));
    edGroupName = new QLineEdit(this);
    edGroupName->setObjectName("edGroupName");
    nameRow->addWidget(edGroupName, 1);
    outer->addLayout(nameRow);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    fRows = new TCostRowsModel(this);
    grCosts = new QTableView(this);
    grCosts->setObjectName("grCosts");
    grCosts->setModel(fRows);
    grCosts->setSelectionBehavior(QAbstractItemView::SelectRows);
    grCosts->setSelectionMode(QAbstractItemView::SingleSelection);
    grCosts->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grCosts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grCosts->verticalHeader()->hide();
    grCosts->verticalHeader()->setDefaultSectionSize(22);
    grCosts->setMinimumWidth(280);
    left->addWidget(grCosts, 1);
    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Add"), this);
    btnAdd->setObjectName("btnAdd");
    btnCopy = new QPushButton(QStringLiteral("Copy"), this);
    btnCopy->setObjectName("btnCopy");
    btnCopy->setToolTip(QStringLiteral("Copy the currently selected cost"));
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setObjectName("btnDelete");
    btnDelete->setToolTip(QStringLiteral("Delete currently selected cost"));
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    left->addLayout(buttons);
    body->addLayout(left, 3);

    gbDetails = new QGroupBox(QStringLiteral("Details"), this);
    gbDetails->setObjectName("gbDetails");
    auto* form = new QGridLayout(gbDetails);
    form->setVerticalSpacing(4);
    auto caption = [this](const QString& text) {
        auto* label = new QLabel(text, gbDetails);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // r is the form's grid row; each r++ moves the next control down one row.
    int r = 0;
    edCostName = new QLineEdit(gbDetails);
    edCostName->setObjectName("edCostName");
    form->addWidget(caption("Name"), r, 0);
    form->addWidget(edCostName, r++, 1);
    lbAmount = caption("Amount");
    edAmount = new QLineEdit(gbDetails);
    edAmount->setObjectName("edAmount");
    form->addWidget(lbAmount, r, 0);
    form->addWidget(edAmount, r++, 1);
    cbBasis = new QComboBox(gbDetails);
    cbBasis->setObjectName("cbBasis");
    // The basis texts come from FillBasisList; the code below compares them with literal basis
    // names.
    std::vector<std::string> bases;
    FillBasisList(bases);
    for (const auto& basis : bases) cbBasis->addItem(ToQ(basis));
    form->addWidget(caption("Linked to"), r, 0);
    form->addWidget(cbBasis, r++, 1);
    lbTrigger = caption("Triggered by");
    cbLinkedTrigger = new QComboBox(gbDetails);
    cbLinkedTrigger->setObjectName("cbLinkedTrigger");
    cbManualTrigger = new QComboBox(gbDetails);
    cbManualTrigger->setObjectName("cbManualTrigger");
    // Both trigger boxes share one grid row; SetUpTriggers shows only the one that fits the basis.
    auto* triggers = new QHBoxLayout;
    triggers->setContentsMargins(0, 0, 0, 0);
    triggers->addWidget(cbLinkedTrigger, 1);
    triggers->addWidget(cbManualTrigger, 1);
    form->addWidget(lbTrigger, r, 0);
    form->addLayout(triggers, r++, 1);
    cbCashflowType = new QComboBox(gbDetails);
    cbCashflowType->setObjectName("cbCashflowType");
    std::vector<std::string> headings;
    FillCashflowTypeList(headings);
    for (const auto& heading : headings) cbCashflowType->addItem(ToQ(heading));
    form->addWidget(caption("Cashflow Type"), r, 0);
    form->addWidget(cbCashflowType, r++, 1);
    cbCostAppliedTo = new QComboBox(gbDetails);
    cbCostAppliedTo->setObjectName("cbCostAppliedTo");
    std::vector<std::string> appliedTo;
    FillAppliedToList(appliedTo);
    for (const auto& text : appliedTo) cbCostAppliedTo->addItem(ToQ(text));
    form->addWidget(caption("Cost Applied To"), r, 0);
    form->addWidget(cbCostAppliedTo, r++, 1);
    cbRevenueItem = new QCheckBox(QStringLiteral("Revenue Item"), gbDetails);
    cbRevenueItem->setObjectName("cbRevenueItem");
    form->addWidget(cbRevenueItem, r++, 1);
    lbManualPayments = new QLabel(QStringLiteral("Manually allocated payments"), gbDetails);
    form->addWidget(lbManualPayments, r++, 0, 1, 2);
    edManualPayments = new QPushButton(gbDetails);
    edManualPayments->setObjectName("edManualPayments");
    edManualPayments->setStyleSheet("text-align: left; padding: 3px 6px;");
    form->addWidget(edManualPayments, r++, 0, 1, 2);
    lbWarning = new QLabel(
        QStringLiteral("You may have some manually allocated costs outside the development period."), gbDetails);
    lbWarning->setObjectName("lbWarning");
    lbWarning->setWordWrap(true);
    lbWarning->setStyleSheet("color: #a00000;");
    // Hidden until ShowDetails finds an allocated month beyond the scheme's length.
    lbWarning->hide();
    form->addWidget(lbWarning, r++, 0, 1, 2);
    form->setRowStretch(r, 1);
    form->setColumnStretch(1, 1);
    body->addWidget(gbDetails, 3);

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(QStringLiteral("Payments by month"));
    chart->setMargins(QMargins(2, 2, 2, 2));
    chCost = new QChartView(chart, this);
    chCost->setObjectName("chCost");
    chCost->setRenderHint(QPainter::Antialiasing);
    chCost->setMinimumWidth(200);
    body->addWidget(chCost, 3);

    // ---- Events ----
    connect(edGroupName, &QLineEdit::editingFinished, this, [this] {
        if (fShowing || fGroup == nullptr) return;
        StoreCostGroup(true);
    });
    connect(edCostName, &QLineEdit::editingFinished, this, [this] {
        if (TCostRow* row = fRows->Row(fShownRow); row != nullptr && !fShowing) {
            row->CostName = edCostName->text();
            DetailEdited();
        }
    });
    connect(edAmount, &QLineEdit::editingFinished, this, [this] {
        TCostRow* row = fRows->Row(fShownRow);
        if (row == nullptr || fShowing) return;
        // Text that is not an amount is refused with an error, and the details are redrawn from
        // the row, restoring the previous amount.
        const std::optional<double> amount = AmountFromText(edAmount->text());
        if (!amount) {
            fPrompts.ShowError(StoreErrorMessage("'" + FromQ(edAmount->text()) + "' is not an amount"));
            ShowDetails(fShownRow);
            return;
        }
        row->Amount = *amount;
        DetailEdited();
    });
    connect(cbRevenueItem, &QCheckBox::clicked, this, [this](bool checked) {
        if (TCostRow* row = fRows->Row(fShownRow); row != nullptr && !fShowing) {
            row->RevenueItem = checked;
            DetailEdited();
        }
    });
    connect(cbCashflowType, &QComboBox::activated, this, [this] {
        if (TCostRow* row = fRows->Row(fShownRow); row != nullptr && !fShowing) {
            row->CostCashflowType = cbCashflowType->currentText();
            // An explicit choice clears CashflowTypeNotSet, so DefaultHeading keeps it when the
            // basis changes later.
            row->CashflowTypeNotSet = false;
            DetailEdited();
        }
    });
    connect(cbCostAppliedTo, &QComboBox::activated, this, [this] {
        if (TCostRow* row = fRows->Row(fShownRow); row != nullptr && !fShowing) {
            row->CostAppliedTo = cbCostAppliedTo->currentText();
            DetailEdited();
        }
    });
    connect(cbManualTrigger, &QComboBox::activated, this, [this] {
        if (TCostRow* row = fRows->Row(fShownRow); row != nullptr && !fShowing) {
            row->ManualTrigger = cbManualTrigger->currentText();
            UpdateManualEnabling();
            DetailEdited();
        }
    });
    connect(cbLinkedTrigger, &QComboBox::activated, this, [this] {
        if (TCostRow* row = fRows->Row(fShownRow); row != nullptr && !fShowing) {
            // Clamped to 0 because currentIndex is -1 when the box is empty.
            row->LinkedTrigger = std::max(0, cbLinkedTrigger->currentIndex());
            UpdateManualEnabling();
            DetailEdited();
        }
    });
    connect(cbBasis, &QComboBox::activated, this, [this] { BasisChanged(); });
    connect(edManualPayments, &QPushButton::clicked, this, [this] { EditManualPayments(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddRow(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { CopyRow(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteRow(); });
    connect(fRows, &TCostRowsModel::rowPosted, this, [this] {
        // The store is queued because rowPosted arrives from inside the model's setData; deferring
        // it lets the edit finish before the group is stored and the details reshown.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!fShowing && fGroup != nullptr && StoreCostGroup(true)) ShowDetails(CurrentRow());
            },
            Qt::QueuedConnection);
    });
    connect(grCosts->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // fShowing is raised when ShowCostGroup and DeleteRow set the current row, so
                // those selection changes do not store.
                if (fShowing || fGroup == nullptr) return;
                // Moving to another row stores the group.
                StoreCostGroup(true);
                ShowDetails(current.row());
            });

    QWidget* order[] = {edGroupName, grCosts, btnAdd, btnCopy, btnDelete, edCostName, edAmount, cbBasis,
                        cbLinkedTrigger, cbManualTrigger, cbCashflowType, cbCostAppliedTo, cbRevenueItem,
                        edManualPayments};
    // Chains the tab order pairwise through the list above.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    // The callback redraws the details from the shown row.
    InstallFieldKeys(this, [this] { ShowDetails(fShownRow); });
    Subscribe();
}

TQuenCostGroupFrame::~TQuenCostGroupFrame() = default;

// The tickets are kept as members; before a selection change the group is stored without
// broadcasting, and only while the frame is visible.
void TQuenCostGroupFrame::Subscribe() {
    fSelectionTicket = fManager.nfySelectionChange.GetNotificationTicket("CostGroupFrame");
    fSelectionTicket->SetBeforeChangeEvent([this](TZEBNotify*) {
        if (fGroup != nullptr && isVisible()) StoreCostGroup(false);
    });
    fDeletedTicket = fManager.nfyObjectHasBeenDeleted.GetNotificationTicket("CostGroupFrame");
    // Dropping the pointer before the change keeps later handlers off a deleted or replaced group;
    // every store and reload first checks fGroup.
    fDeletedTicket->SetBeforeChangeEvent([this](TZEBNotify*) { fGroup = nullptr; });
    fNewFileTicket = fManager.nfyNewDevelopmentOrFile.GetNotificationTicket("CostGroupFrame");
    fNewFileTicket->SetBeforeChangeEvent([this](TZEBNotify*) { fGroup = nullptr; });
    fCostListTicket = fManager.nfyRefreshCostList.GetNotificationTicket("CostGroupFrame");
    fCostListTicket->SetAfterChangeEvent([this](TZEBNotify*) { ShowCostGroup(); });
    fDataChangedTicket = fManager.nfyDataChanged.GetNotificationTicket("CostGroupFrame");
    fDataChangedTicket->SetAfterChangeEvent([this](TZEBNotify*) { ShowCostGroup(); });
}

// fShownRow is reset so ShowCostGroup starts the new group at its first row.
void TQuenCostGroupFrame::SetCostGroup(TQuenCostGroup* group) {
    fGroup = group;
    fShownRow = -1;
    ShowCostGroup();
}

void TQuenCostGroupFrame::ShowCostGroup() {
    if (fGroup == nullptr || fDontUpdateDisplay) return;
    // The shown row is kept across reloads, clamped to the new row count: row index 5 in a group
    // now holding 3 rows becomes index 2.
    const int keep = std::max(0, fShownRow);
    {
        // Filled under fShowing so setting the current index does not trigger the store in the
        // currentRowChanged handler.
        TUpdatingScope showing(fShowing);
        edGroupName->setText(ToQ(fGroup->GroupName()));
        fRows->SetRows(RowsOfGroup(*fGroup));
        if (fRows->rowCount() > 0) grCosts->setCurrentIndex(fRows->index(std::min(keep, fRows->rowCount() - 1), 0));
    }
    // Called after the scope ends; ShowDetails raises fShowing itself.
    ShowDetails(fRows->rowCount() > 0 ? std::min(keep, fRows->rowCount() - 1) : -1);
}

int TQuenCostGroupFrame::CurrentRow() const {
    return grCosts->currentIndex().isValid() ? grCosts->currentIndex().row() : -1;
}

void TQuenCostGroupFrame::SelectRow(int row) { grCosts->setCurrentIndex(fRows->index(row, 0)); }

// Finds the group's cost by the row's SortIndex, not by its position; null when no row is shown or
// no group is set.
TQuenCost* TQuenCostGroupFrame::CurrentLine() const {
    const TCostRow* row = fRows->Row(fShownRow);
    if (row == nullptr || fGroup == nullptr) return nullptr;
    return fGroup->GetCostFromSortIndex(row->SortIndex);
}

// With no row the details box is disabled, its fields cleared and the chart emptied.
void TQuenCostGroupFrame::ShowDetails(int rowIndex) {
    TUpdatingScope showing(fShowing);
    fShownRow = rowIndex;
    TCostRow* row = fRows->Row(rowIndex);
    gbDetails->setEnabled(row != nullptr);
    if (row == nullptr) {
        edCostName->clear();
        edAmount->clear();
        edManualPayments->setText({});
        DrawCostChart();
        return;
    }
    edCostName->setText(row->CostName);
    cbBasis->setCurrentText(row->Basis);
    cbRevenueItem->setChecked(row->RevenueItem);
    cbCashflowType->setCurrentText(row->CostCashflowType);
    cbCostAppliedTo->setCurrentText(row->CostAppliedTo);
    // These bases get a fixed heading from DefaultHeading, so the heading box is disabled for
    // them.
    const bool forced = row->Basis == QStringLiteral("Build & Additional Build") || IsStampDutyBasis(row->Basis);
    cbCashflowType->setEnabled(!forced);
    SetUpTriggers(*row);
    edAmount->setText(AmountText(*row));
    edManualPayments->setText(PaymentsCaption(row->MonthPercentage));
    // Warns when a manual allocation names a month past the scheme's total number of months.
    lbWarning->setVisible(LastMonthOf(row->MonthPercentage) > fManager.Scheme().TotalNumberOfMonths());
    DrawCostChart();
}

// Fixed-amount bases show the manual trigger box and an "Amount" caption; stamp duty hides the
// amount, fixes the trigger to site purchase and writes a zero amount and "All" into the row;
// other bases show the linked list with a "Percentage" caption.
void TQuenCostGroupFrame::SetUpTriggers(const TCostRow& rowIn) {
    TCostRow& row = const_cast<TCostRow&>(rowIn);
    const bool fixed = IsFixedAmountBasis(row.Basis);
    const bool stampDuty = IsStampDutyBasis(row.Basis);
    cbManualTrigger->setVisible(fixed);
    cbLinkedTrigger->setVisible(!fixed);
    lbAmount->setVisible(!stampDuty);
    edAmount->setVisible(!stampDuty);
    if (fixed) {
        const QStringList items = ManualTriggerItems(row.Basis);
        SetItems(cbManualTrigger, items);
        // A stored trigger missing from the list falls back to the first item.
        const int at = static_cast<int>(items.indexOf(row.ManualTrigger));
        cbManualTrigger->setCurrentIndex(at < 0 ? 0 : at);
        lbAmount->setText(QStringLiteral("Amount"));
        cbCostAppliedTo->setEnabled(row.Basis == QStringLiteral("Fixed amount/unit"));
    } else if (stampDuty) {
        SetItems(cbLinkedTrigger, {"Site purchase"});
        cbLinkedTrigger->setEnabled(false);
        row.Amount = 0;
        row.CostAppliedTo = QStringLiteral("All");
        cbCostAppliedTo->setCurrentIndex(0);
        cbCostAppliedTo->setEnabled(false);
    } else {
        const QStringList items = LinkedTriggerItems(row.Basis);
        SetItems(cbLinkedTrigger, items);
        cbLinkedTrigger->setEnabled(true);
        // Clamped to the list: "Build Costs" has two items, so a stored index of 5 shows index 1,
        // "Set manually".
        cbLinkedTrigger->setCurrentIndex(std::clamp(row.LinkedTrigger, 0, static_cast<int>(items.size()) - 1));
        lbAmount->setText(QStringLiteral("Percentage"));
        cbCostAppliedTo->setEnabled(true);
    }
    UpdateManualEnabling();
}

// Manual payments are enabled for fixed bases showing the manual item, for other bases showing the
// last linked item, and never for stamp duty.
void TQuenCostGroupFrame::UpdateManualEnabling() {
    const TCostRow* row = fRows->Row(fShownRow);
    bool manual = false;
    if (row != nullptr) {
        if (IsFixedAmountBasis(row->Basis)) manual = cbManualTrigger->currentText() == QString::fromLatin1(ManualItem);
        else if (!IsStampDutyBasis(row->Basis))
            manual = cbLinkedTrigger->count() > 0 && cbLinkedTrigger->currentIndex() == cbLinkedTrigger->count() - 1;
    }
    edManualPayments->setEnabled(manual);
    lbManualPayments->setEnabled(manual);
}

// Two bases always force their heading; the others set a default only when no heading was ever
// chosen or the previous basis had forced one, so a user's own choice survives a basis change. A
// basis not named here leaves the heading as it was.
void TQuenCostGroupFrame::DefaultHeading(TCostRow& row, bool forcedBefore) {
    const QString& basis = row.Basis;
    if (basis == QStringLiteral("Build & Additional Build")) {
        row.CostCashflowType = QStringLiteral("Build & Additional Build");
        row.CashflowTypeNotSet = false;
        return;
    }
    if (IsStampDutyBasis(basis)) {
        row.CostCashflowType = QStringLiteral("Site");
        row.CashflowTypeNotSet = false;
        return;
    }
    if (!row.CashflowTypeNotSet && !forcedBefore) return;
    if (basis == QStringLiteral("Build Costs") || IsFixedAmountBasis(basis))
        row.CostCashflowType = QStringLiteral("Additional Build");
    else if (basis == QStringLiteral("Sale Costs")) row.CostCashflowType = QStringLiteral("Sale");
    else if (basis == QStringLiteral("Site Costs")) row.CostCashflowType = QStringLiteral("Site");
    else if (basis == QStringLiteral("Rent")) row.CostCashflowType = QStringLiteral("Rent");
    row.CashflowTypeNotSet = false;
}

void TQuenCostGroupFrame::BasisChanged() {
    TCostRow* row = fRows->Row(fShownRow);
    if (row == nullptr || fShowing) return;
    // Read before SetUpTriggers can re-enable the box: a disabled heading box means the previous
    // basis forced the heading.
    const bool forcedBefore = !cbCashflowType->isEnabled();
    row->Basis = cbBasis->currentText();
    // Reset because linked-trigger indices mean different items for each basis.
    row->LinkedTrigger = 0;
    DefaultHeading(*row, forcedBefore);
    {
        TUpdatingScope showing(fShowing);
        SetUpTriggers(*row);
    }
    // SetUpTriggers has refilled the manual list and may have fallen back to its first item, so
    // the row takes what the box now shows.
    if (IsFixedAmountBasis(row->Basis)) row->ManualTrigger = cbManualTrigger->currentText();
    fRows->RowChanged(fShownRow);
    DetailEdited();
}

// The model row is refreshed first; with store set, a successful store reshows the details from
// the stored state.
void TQuenCostGroupFrame::DetailEdited(bool store) {
    fRows->RowChanged(fShownRow);
    if (store && StoreCostGroup(true)) ShowDetails(fShownRow);
}

// Text marked bad in the model refuses the store before anything changes; otherwise the rows go
// into the group inside a transaction.
bool TQuenCostGroupFrame::StoreCostGroup(bool broadcast) {
    if (fGroup == nullptr || fShowing) return false;
    std::string refusal;
    if (const auto bad = fRows->FirstBadCell()) refusal = *bad;
    if (refusal.empty()) {
        try {
            // All or nothing: a refused row leaves the group as it was.
            TSchemeEditTransaction::Apply(fManager.Scheme(), {fGroup}, [this] {
                StoreRowsIntoGroup(fRows->Rows(), *fGroup, FromQ(edGroupName->text()));
            });
        } catch (const std::exception& error) {
            refusal = error.what();
        }
    }
    // On refusal the error is shown and the frame reloads from the group, discarding row edits not
    // yet stored.
    if (!refusal.empty()) {
        fPrompts.ShowError(StoreErrorMessage(refusal));
        ShowCostGroup();
        return false;
    }
    // Every row is repainted after a successful store.
    for (int r = 0; r < fRows->rowCount(); ++r) fRows->RowChanged(r);
    if (broadcast) {
        // fDontUpdateDisplay makes ShowCostGroup return early, so the frame's own broadcast does
        // not reload it while the edit is still in progress.
        TUpdatingScope suppressed(fDontUpdateDisplay);
        Guarded(fPrompts, [this] { fManager.UpdateAndBroadcast(); });
    }
    DrawCostChart();
    return true;
}

// Selecting the new row fires currentRowChanged, which stores the group, the new row included, and
// shows its details.
void TQuenCostGroupFrame::AddRow() {
    if (fGroup == nullptr) return;
    TCostRow row;
    row.ID = QString::number(fRows->rowCount() + 1);
    row.CostName = QStringLiteral("New Cost");
    row.GroupName = edGroupName->text();
    row.Amount = 0;
    row.CashflowTypeNotSet = true;
    // SortIndex is one more than the largest in the table, keeping it unique: indices 1, 3 and 4
    // give 5.
    int largest = 0;
    for (const TCostRow& r : fRows->Rows()) largest = std::max(largest, r.SortIndex);
    row.SortIndex = largest + 1;
    row.Basis = QStringLiteral("Build Costs");
    fRows->AppendRow(row);
    SelectRow(fRows->rowCount() - 1);
    grCosts->setFocus();
}

void TQuenCostGroupFrame::CopyRow() {
    const TCostRow* current = fRows->Row(CurrentRow());
    if (fGroup == nullptr || current == nullptr) return;
    // Every field of the current row, the flags included, read before appending.
    TCostRow copy = *current;
    copy.CostName = QStringLiteral("Copy of ") + current->CostName;
    // The ID is taken from the row count before the copy is appended.
    copy.ID = QString::number(fRows->rowCount());
    int largest = 0;
    for (const TCostRow& r : fRows->Rows()) largest = std::max(largest, r.SortIndex);
    copy.SortIndex = largest + 1;
    fRows->AppendRow(copy);
    SelectRow(fRows->rowCount() - 1);
    grCosts->setFocus();
}

void TQuenCostGroupFrame::DeleteRow() {
    const int current = CurrentRow();
    if (fGroup == nullptr || fRows->Row(current) == nullptr) return;
    // Nothing happens unless the user answers yes.
    if (fPrompts.Ask("Delete this cost?", TPromptButtons::pbYesCancel) != TPromptAnswer::paYes) return;
    {
        // Removal runs under fShowing so the selection change it causes does not store through the
        // currentRowChanged handler; the group is stored once, below.
        TUpdatingScope showing(fShowing);
        fRows->RemoveRowAt(current);
    }
    fShownRow = -1;
    if (StoreCostGroup(true)) {
        // Stays at the same position or moves to the new last row; -1 when the group is now empty,
        // which clears the details.
        const int next = std::min(current, fRows->rowCount() - 1);
        {
            TUpdatingScope showing(fShowing);
            if (next >= 0) SelectRow(next);
        }
        ShowDetails(next);
    }
}

void TQuenCostGroupFrame::EditManualPayments() {
    TCostRow* row = fRows->Row(fShownRow);
    if (row == nullptr) return;
    TManualPaymentsDialog dialog(row->MonthPercentage, fManager.Scheme().TotalNumberOfMonths(), this, &fPrompts);
    int result = QDialog::Rejected;
    // When fPaymentsScript is set the dialog is shown and driven by the script instead of run
    // modally, and its result is read afterwards.
    if (fPaymentsScript) {
        dialog.show();
        fPaymentsScript(dialog);
        result = dialog.result();
    } else {
        result = dialog.exec();
    }
    if (result != QDialog::Accepted) return;  // Escape: the allocation stays as it was
    // The row is fetched again rather than reusing the pointer obtained before the dialog ran.
    row = fRows->Row(fShownRow);
    if (row == nullptr) return;
    row->MonthPercentage = dialog.MonthPercentage();
    DetailEdited();
}

void TQuenCostGroupFrame::DrawCostChart() {
    QChart* chart = chCost->chart();
    // Series are rebuilt on each drawing, while the axes are reused.
    chart->removeAllSeries();
    auto* x = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    if (x == nullptr || y == nullptr) {
        // The axes are made once and kept; each drawing replaces their contents.
        x = new QBarCategoryAxis;
        y = new QValueAxis;
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
    }
    x->clear();
    const TQuenCost* line = CurrentLine();
    // With no cost shown the chart stays empty, with its category axis cleared.
    if (line == nullptr) return;
    const TQuenCashflow& cashflow = fManager.Scheme().Cashflow();
    const int months = cashflow.NumberOfPaymentCollections();
    auto* set = new QBarSet(QStringLiteral("Payments"));
    set->setColor(QColor(31, 78, 121));
    QStringList labels;
    double top = 0;
    // Months run from 1; amounts are taken as absolute values, so every bar is drawn at or above
    // zero.
    for (int m = 1; m <= months; ++m) {
        double amount = 0;
        try {
            if (const TQuenPaymentCollectionPeriod* period = cashflow.GetPaymentCollectionForMonth(m))
                amount = std::fabs(period->GetTotalForMonthForObject(line));
        } catch (...) {
            amount = 0;  // a month the ledger does not hold shows no bar
        }
        *set << amount;
        labels << QString::number(m);
        top = std::max(top, amount);
    }
    auto* series = new QBarSeries;
    series->setBarWidth(0.9);
    series->append(set);
    chart->addSeries(series);
    x->append(labels);
    QFont small = x->labelsFont();
    small.setPointSize(7);
    x->setLabelsFont(small);
    y->setLabelsFont(small);
    // A narrow chart has no room for every month's label: then the title names the range.
    x->setLabelsVisible(months <= 12);
    chart->setTitle(QStringLiteral("Payments by month (1 to %1)").arg(months));
    // Leaves 10% headroom above the tallest bar, e.g. 2,000 becomes 2,200 before nice numbers are
    // applied; with no payments the range is 0 to 1.
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    y->applyNiceNumbers();
    y->setLabelFormat("%.0f");
    series->attachAxis(x);
    series->attachAxis(y);
}

void TQuenCostGroupFrame::resizeEvent(QResizeEvent* event) {
    // The base handler runs first so gbDetails already has its new height.
    QWidget::resizeEvent(event);
    // The chart is only worth showing with room to read it.
    chCost->setVisible(gbDetails->height() >= ChartMinimumHeight);
}

}  // namespace quentiva::gui
