#pragma once
// The open scheme as a tree of its objects: the scheme, its units, cost groups and
// loans under their managers. Selecting a node makes its object the application's
// displayed object, so the main window shows its editor.
#include <QWidget>

#include "foundation/ZEBNotify.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace quentiva {
class IQuenStorage;
class TQuenManager;
class TQuenScheme;
}  // namespace quentiva

namespace quentiva::gui {

class IQuenGuiPrompts;

class TSchemeTreeViewFrame : public QWidget {
    Q_OBJECT
public:
    TSchemeTreeViewFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent = nullptr);
    ~TSchemeTreeViewFrame() override;

    // Sets the scheme, rebuilds the tree and selects the scheme's node.
    void SetScheme(TQuenScheme* value);
    // Rebuilds the tree, fully expanded, with the managers' nodes in bold.
    void RefreshTree();
    // Selects the first node, in display order, that carries the object.
    void SelectNode(const IQuenStorage* object);

    QTreeWidget* Tree() const { return tvScheme; }
    // The object of a node.
    static IQuenStorage* NodeObject(const QTreeWidgetItem* item);

private:
    void NodeSelected(QTreeWidgetItem* item);

    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    QTreeWidget* tvScheme;
    TQuenScheme* fScheme = nullptr;
    bool fUpdating = false;
    TZEBNotifyTicketHandle fRefreshTreeTicket;
    TZEBNotifyTicketHandle fNewDevelopmentTicket;
    TZEBNotifyTicketHandle fDataChangedTicket;
};

}  // namespace quentiva::gui
