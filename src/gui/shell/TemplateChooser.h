#pragma once
// "Select a Quentiva Template": the templates of the templates folder, the folder
// itself and the recent files. Returns what the user picked; the application manager
// loads it.
#include <QDialog>

#include "app/UserPrompts.h"

class QListWidget;
class QPushButton;

namespace quentiva::gui {

class TTemplatesForm : public QDialog {
    Q_OBJECT
public:
    explicit TTemplatesForm(const TTemplateChooserContent& content, QWidget* parent = nullptr);
    TTemplateChoice Choice() const { return fChoice; }

    QListWidget* Templates() const { return fTemplates; }
    QListWidget* RecentFiles() const { return fRecent; }
    QPushButton* UseSelectedButton() const { return fUseSelected; }
    QPushButton* JustStartButton() const { return fJustStart; }

private:
    void UseSelectedTemplate();

    QListWidget* fTemplates;
    QListWidget* fRecent;
    QPushButton* fUseSelected;
    QPushButton* fJustStart;
    TTemplateChoice fChoice;
};

}  // namespace quentiva::gui
