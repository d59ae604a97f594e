#pragma once
// The simple editors of the two managers: advice on adding and deleting, and for the
// cost groups the list of their names. And the stand-in shown for an object whose
// editor is not part of this build yet.
#include <QWidget>

class QLabel;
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

// Says which editor the selected object needs and that it is not built yet.
class TPendingEditorFrame : public QWidget {
    Q_OBJECT
public:
    explicit TPendingEditorFrame(QWidget* parent = nullptr);
    void SetEditorName(const QString& name);

private:
    QLabel* fText;
};

}  // namespace quentiva::gui
