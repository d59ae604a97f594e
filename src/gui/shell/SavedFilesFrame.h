#pragma once
// A browser of the user's files folder showing the schemes (*.qvd) and templates
// (*.qvt) in it; a double click loads one. "Set my files location..." chooses the
// folder.
#include <QWidget>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace quentiva {
class TQuenManager;
}

namespace quentiva::gui {

class IQuenGuiPrompts;

class TSavedFilesFrame : public QWidget {
    Q_OBJECT
public:
    TSavedFilesFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent = nullptr);
    // Shows the current home folder again.
    void ShowHomeFolder();
    // Loads a file as a double click does.
    void LoadFile(const QString& path);

    QTreeView* Files() const { return fView; }
    QFileSystemModel* Model() const { return fModel; }
    QPushButton* SetLocationButton() const { return fSetLocation; }

private:
    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    QFileSystemModel* fModel;
    QTreeView* fView;
    QLabel* fFolder;
    QPushButton* fSetLocation;
};

}  // namespace quentiva::gui
