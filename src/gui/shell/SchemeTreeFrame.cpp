/*
 * Mirrors the open scheme as a QTreeWidget whose items carry a pointer to the object they show,
 * and makes the current item the manager's displayed object. Three manager notifications drive it:
 * a tree refresh rebuilds from the manager's scheme and selects a newly created object once, a new
 * development or file clears the tree before the change and rebuilds after it, and a data change
 * renames the current node. fUpdating is raised around every rebuild so the selection changes that
 * clearing and inserting cause are not forwarded to the manager.
 */
#include "gui/shell/SchemeTreeFrame.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "app/dmQuen.h"
#include "components/QuenCostGroup.h"
#include "components/QuenUnit.h"
#include "finance/QuenLoan.h"
#include "scheme/QuenScheme.h"
#include "gui/shell/Artwork.h"
#include "gui/widgets/ErrorGuard.h"

namespace quentiva::gui {

namespace {

// The item data role holding the object pointer as a quintptr; NodeObject reads back the same
// role.
constexpr int ObjectRole = Qt::UserRole + 1;

QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, QTreeWidget* tree, IQuenStorage* object, int imageIndex) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, QString::fromStdString(object->DisplayName()));
    item->setIcon(0, TreeImage(imageIndex));
    // The item does not own the object; NodeObject casts the stored integer back to IQuenStorage*.
    item->setData(0, ObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    return item;
}

void MakeBold(QTreeWidgetItem* item) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
}

// Sets a flag for a scope, clearing it also when the scope is left by an error.
struct TFlagScope {
    bool& Flag;
    explicit TFlagScope(bool& flag) : Flag(flag) { Flag = true; }
    ~TFlagScope() { Flag = false; }
};

}  // namespace

TSchemeTreeViewFrame::TSchemeTreeViewFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent)
    : QWidget(parent), fManager(manager), fPrompts(prompts) {
    setObjectName("frSchemeTree");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tvScheme = new QTreeWidget(this);
    tvScheme->setObjectName("tvScheme");
    tvScheme->setHeaderHidden(true);
    tvScheme->setColumnCount(1);
    tvScheme->setIndentation(16);
    // Long unit descriptions scroll sideways rather than being cut short.
    tvScheme->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tvScheme->header()->setStretchLastSection(false);
    layout->addWidget(tvScheme);
    connect(tvScheme, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { NodeSelected(current); });

    fRefreshTreeTicket = manager.nfyRefreshTreeView.GetNotificationTicket("SchemeTree");
    fRefreshTreeTicket->SetAfterChangeEvent([this](TZEBNotify*) {
        Guarded(fPrompts, [this] {
            // SetScheme rebuilds and selects the first node; SelectNode then moves to the new
            // object when one is set and found.
            SetScheme(&fManager.Scheme());
            // The object just created is selected once; a later rebuild (a conversion,
            // a deletion) starts from the scheme again.
            SelectNode(fManager.NewDisplayedObject());
            fManager.SetNewDisplayedObject(nullptr);
        });
    });
    fNewDevelopmentTicket = manager.nfyNewDevelopmentOrFile.GetNotificationTicket("SchemeTree");
    fNewDevelopmentTicket->SetBeforeChangeEvent([this](TZEBNotify*) {
        fUpdating = true;
        // Clearing before the manager replaces the development leaves no item holding a pointer to
        // the old objects, and fUpdating stays raised until the after event so the cleared
        // selection is not forwarded.
        tvScheme->clear();
    });
    fNewDevelopmentTicket->SetAfterChangeEvent([this](TZEBNotify*) {
        fUpdating = false;
        // Rebuilds from fScheme as it stands; only SetScheme changes which scheme that is.
        Guarded(fPrompts, [this] { RefreshTree(); });
    });
    fDataChangedTicket = manager.nfyDataChanged.GetNotificationTicket("SchemeTree");
    fDataChangedTicket->SetAfterChangeEvent([this](TZEBNotify*) {
        // Mid-rebuild the current item may be about to be removed, so renaming waits.
        if (fUpdating) return;
        if (QTreeWidgetItem* item = tvScheme->currentItem()) {
            // Only the current node's caption is refreshed from its object's DisplayName.
            if (IQuenStorage* object = NodeObject(item)) item->setText(0, QString::fromStdString(object->DisplayName()));
        }
    });
}

TSchemeTreeViewFrame::~TSchemeTreeViewFrame() {
    // The tree goes with the frame; nothing it does on the way out is a selection.
    fUpdating = true;
}

IQuenStorage* TSchemeTreeViewFrame::NodeObject(const QTreeWidgetItem* item) {
    if (item == nullptr) return nullptr;
    // A node without this role gives a null QVariant, whose quintptr value is 0, so NodeObject
    // returns nullptr.
    return reinterpret_cast<IQuenStorage*>(item->data(0, ObjectRole).value<quintptr>());
}

void TSchemeTreeViewFrame::SetScheme(TQuenScheme* value) {
    fScheme = value;
    RefreshTree();
    if (tvScheme->topLevelItemCount() > 0) {
        // Selecting the first node again still shows its editor.
        if (tvScheme->currentItem() == tvScheme->topLevelItem(0))
            NodeSelected(tvScheme->currentItem());
        else
            tvScheme->setCurrentItem(tvScheme->topLevelItem(0));
    }
}

void TSchemeTreeViewFrame::RefreshTree() {
    // Raised for the whole rebuild and lowered on exit, also when a DisplayName throws.
    TFlagScope updating(fUpdating);
    tvScheme->clear();
    // With no scheme the tree stays empty.
    if (fScheme == nullptr) return;
    TQuenScheme& scheme = *fScheme;
    // The scheme is the root, with its unit, cost group and loan managers below it in that order,
    // each holding its own objects.
    QTreeWidgetItem* root = AddNode(nullptr, tvScheme, &scheme, 0);

    QTreeWidgetItem* units = AddNode(root, tvScheme, &scheme.UnitManager(), 4);
    for (int i = 0; i < scheme.UnitManager().NumberOfUnits(); ++i)
        AddNode(units, tvScheme, &scheme.UnitManager().GetUnit(i), 5);
    QTreeWidgetItem* costs = AddNode(root, tvScheme, &scheme.CostGroupManager(), 1);
    for (int i = 0; i < scheme.CostGroupManager().NumberOfCostGroups(); ++i)
        AddNode(costs, tvScheme, scheme.CostGroupManager().GetCostGroup(i), 2);
    QTreeWidgetItem* loans = AddNode(root, tvScheme, &scheme.LoanManager(), 6);
    for (int i = 0; i < scheme.LoanManager().NumberOfLoans(); ++i)
        AddNode(loans, tvScheme, scheme.LoanManager().GetLoan(i), 7);

    for (QTreeWidgetItem* manager : {units, costs, loans}) MakeBold(manager);
    // Expanded after every rebuild, so every object's node is visible without clicking.
    tvScheme->expandAll();
}

void TSchemeTreeViewFrame::SelectNode(const IQuenStorage* object) {
    if (object == nullptr) return;
    // Walks the tree in pre-order, so the first match in display order wins; an object with no
    // node leaves the selection as it is.
    for (QTreeWidgetItemIterator it(tvScheme); *it; ++it) {
        if (NodeObject(*it) == object) {
            tvScheme->setCurrentItem(*it);
            return;
        }
    }
}

void TSchemeTreeViewFrame::NodeSelected(QTreeWidgetItem* item) {
    // Ignored while rebuilding and when the current item becomes null, as it does when the tree is
    // cleared.
    if (fUpdating || item == nullptr) return;
    IQuenStorage* object = NodeObject(item);
    Guarded(fPrompts, [this, object] { fManager.SetCurrentlyDisplayedObject(object); });
}

}  // namespace quentiva::gui
