/*
 * Builds two static side panels, each a heading over wrapped advice text. The cost group panel
 * adds a list that SetCostGroupManager refills from a manager, while the unit panel holds nothing
 * further.
 */
#include "gui/editors/ManagerFrames.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "components/QuenCostGroup.h"
#include "components/QuenCostGroupManager.h"

namespace quentiva::gui {

namespace {

// Section title in bold 12pt dark blue text, owned by the given parent.
QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("font-size: 12pt; font-weight: bold; color: #1f4e79;");
    return label;
}

// Wrapped so long advice breaks across lines instead of widening the panel.
QLabel* Advice(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TUnitManagerFrame::TUnitManagerFrame(QWidget* parent) : QWidget(parent) {
    setObjectName("frUnitManager");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading(QStringLiteral("Units"), this));
    layout->addWidget(Advice(QStringLiteral("To add a unit, press the \"Add\" button at the top of the screen and "
                                            "choose \"Add Unit\". To remove a unit, select it in the tree and "
                                            "choose \"Delete Unit\"."),
                             this));
    // The stretch keeps heading and advice at the top when the panel is taller than its text.
    layout->addStretch();
}

TCostGroupManagerFrame::TCostGroupManagerFrame(QWidget* parent) : QWidget(parent) {
    setObjectName("frCostGroupManager");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading(QStringLiteral("Costs and Misc Revenue"), this));
    layout->addWidget(Advice(QStringLiteral("To add a cost group, press the \"Add\" button at the top of the screen "
                                            "and choose \"Add Cost Group\". To remove a cost group, select it in "
                                            "the tree and choose \"Delete Cost Group\"."),
                             this));
    fGroups = new QListWidget(this);
    fGroups->setObjectName("lbCostGroups");
    // Stretch factor 1 gives the list all the height left over below the advice.
    layout->addWidget(fGroups, 1);
}

void TCostGroupManagerFrame::SetCostGroupManager(const TQuenCostGroupManager* manager) {
    // Clearing first means a null manager leaves an empty list, and a refill never shows a name
    // twice.
    fGroups->clear();
    if (manager == nullptr) return;
    for (int i = 0; i < manager->NumberOfCostGroups(); ++i)
        fGroups->addItem(QString::fromStdString(manager->GetCostGroup(i)->GroupName()));
}

}  // namespace quentiva::gui
