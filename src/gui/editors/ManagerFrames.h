#pragma once
// The simple editors of the two managers: advice on adding and deleting, and for the
// cost groups the list of their names.
#include <QWidget>

class QListWidget;

namespace quentiva {
class TQuenCostGroupManager;
}

namespace quentiva::gui {

class TUnitManagerFrame : public QWidget {
    Q_OBJECT
public:
    explicit TUnitManagerFrame(QWidget* parent = nullptr);
};

class TCostGroupManagerFrame : public QWidget {
    Q_OBJECT
public:
    explicit TCostGroupManagerFrame(QWidget* parent = nullptr);
    // Refills the list with every cost group's name, in order.
    void SetCostGroupManager(const TQuenCostGroupManager* manager);
    QListWidget* GroupList() const { return fGroups; }

private:
    QListWidget* fGroups;
};

}  // namespace quentiva::gui
