/*
 * Builds a panel that lists the files under the manager's home directory through a
 * QFileSystemModel, showing only *.qvd and *.qvt files but every folder. The double click and the
 * location button both reach the manager inside Guarded, so an error thrown there goes to the
 * prompts instead of escaping the slot. ShowHomeFolder is the only place that reads the home
 * directory; the constructor calls it last, and the button calls it again after the manager's
 * choice.
 */
#include "gui/shell/SavedFilesFrame.h"

#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/dmQuen.h"
#include "gui/widgets/ErrorGuard.h"

namespace quentiva::gui {

TSavedFilesFrame::TSavedFilesFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent)
    : QWidget(parent), fManager(manager), fPrompts(prompts) {
    setObjectName("frSavedFiles");
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Saved Files"), this);
    heading->setStyleSheet("font-size: 12pt; font-weight: bold; color: #1f4e79;");
    layout->addWidget(heading);
    auto* top = new QHBoxLayout;
    fFolder = new QLabel(this);
    fFolder->setObjectName("lbFilesLocation");
    fFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(fFolder, 1);
    fSetLocation = new QPushButton(QStringLiteral("Set my files location..."), this);
    fSetLocation->setObjectName("btnSetFilesLocation");
    top->addWidget(fSetLocation);
    layout->addLayout(top);

    fModel = new QFileSystemModel(this);
    fModel->setNameFilters({QStringLiteral("*.qvd"), QStringLiteral("*.qvt")});
    // With disabling turned off, files that fail the name filters are hidden rather than shown
    // greyed out.
    fModel->setNameFilterDisables(false);
    // AllDirs lists folders whatever their names, so the *.qvd and *.qvt filters never hide a
    // folder.
    fModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    fView = new QTreeView(this);
    fView->setObjectName("tvSavedFiles");
    fView->setModel(fModel);
    fView->setSortingEnabled(true);
    fView->sortByColumn(0, Qt::AscendingOrder);
    fView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    fView->setColumnHidden(2, true);  // the file kind repeats the extension
    layout->addWidget(fView, 1);
    auto* hint = new QLabel(QStringLiteral("Double-click a file to load it."), this);
    hint->setStyleSheet("color: #555555;");
    layout->addWidget(hint);

    connect(fView, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on a folder is not treated as a load; only files go to LoadFile.
        if (!fModel->isDir(index)) LoadFile(fModel->filePath(index));
    });
    connect(fSetLocation, &QPushButton::clicked, this, [this] {
        Guarded(fPrompts, [this] { fManager.ChooseFilesLocation(); });
        // Runs even when choosing failed or was cancelled, so the label and the view always follow
        // the manager's current home.
        ShowHomeFolder();
    });
    ShowHomeFolder();
}

void TSavedFilesFrame::ShowHomeFolder() {
    Guarded(fPrompts, [this] {
        const QString home = QString::fromStdString(fManager.HomeDirectory());
        fFolder->setText(QStringLiteral("Your files location: %1").arg(home));
        // setRootPath starts loading that folder and returns its index; making it the view's root
        // shows that folder's contents instead of the whole file system.
        fView->setRootIndex(fModel->setRootPath(home));
    });
}

void TSavedFilesFrame::LoadFile(const QString& path) {
    Guarded(fPrompts, [this, &path] { fManager.LoadSavedFile(path.toStdString()); });
}

}  // namespace quentiva::gui
