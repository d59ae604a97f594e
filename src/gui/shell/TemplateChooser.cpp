/*
 * Builds the template chooser from the given content and records the user's pick in fChoice, which
 * the caller reads after the dialog closes. A template is picked by a double click or the Use
 * button, which accept the dialog. A recent file is picked only by a double click. Just Start
 * rejects with an empty choice. Row numbers in the choice index the content's lists, because items
 * are added in their order.
 */
#include "gui/shell/TemplateChooser.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quentiva::gui {

namespace {
// The length is passed explicitly because a string_view need not end in a null character.
QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

TTemplatesForm::TTemplatesForm(const TTemplateChooserContent& content, QWidget* parent) : QDialog(parent) {
    setObjectName("fmTemplates");
    setWindowTitle(ToQ(QuenTexts::TemplateChooserCaption));
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(ToQ(QuenTexts::TemplateChooserTemplatesHeading), this);
    heading->setStyleSheet("font-weight: bold;");
    layout->addWidget(heading);
    fTemplates = new QListWidget(this);
    fTemplates->setObjectName("lbTemplates");
    for (const auto& name : content.TemplateFileNames) fTemplates->addItem(QString::fromStdString(name));
    layout->addWidget(fTemplates, 2);
    fUseSelected = new QPushButton(ToQ(QuenTexts::TemplateChooserUseSelected), this);
    layout->addWidget(fUseSelected);

    layout->addWidget(new QLabel(ToQ(QuenTexts::TemplateChooserFolderHeading), this));
    auto* folder = new QLabel(QString::fromStdString(content.TemplatesDirectory), this);
    folder->setObjectName("lbTemplatesDirectory");
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder->setStyleSheet("color: #1f4e79;");
    layout->addWidget(folder);

    auto* recentHeading = new QLabel(ToQ(QuenTexts::TemplateChooserRecentHeading), this);
    recentHeading->setStyleSheet("font-weight: bold; margin-top: 8px;");
    layout->addWidget(recentHeading);
    fRecent = new QListWidget(this);
    fRecent->setObjectName("lbRecentFiles");
    for (const auto& name : content.RecentFileNames) fRecent->addItem(QString::fromStdString(name));
    layout->addWidget(fRecent, 1);

    fJustStart = new QPushButton(ToQ(QuenTexts::TemplateChooserJustStart), this);
    layout->addWidget(fJustStart);

    // Clicking in one list clears the other list's selection, so at most one list shows a
    // selection.
    connect(fTemplates, &QListWidget::itemClicked, this, [this] { fRecent->clearSelection(); });
    connect(fTemplates, &QListWidget::itemDoubleClicked, this, [this] { UseSelectedTemplate(); });
    connect(fUseSelected, &QPushButton::clicked, this, [this] { UseSelectedTemplate(); });
    connect(fRecent, &QListWidget::itemClicked, this, [this] { fTemplates->clearSelection(); });
    connect(fRecent, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        fChoice = {TTemplateChoice::TKind::tcRecentFile, fRecent->row(item)};
        accept();
    });
    // Just Start clears the template selection and rejects, so the caller sees an empty choice
    // whatever was picked before.
    connect(fJustStart, &QPushButton::clicked, this, [this] {
        fTemplates->clearSelection();
        fChoice = {};
        reject();
    });
    resize(520, 520);
}

void TTemplatesForm::UseSelectedTemplate() {
    const QList<QListWidgetItem*> selected = fTemplates->selectedItems();
    // With nothing selected, the dialog is still accepted, but with an empty choice.
    fChoice = selected.isEmpty() ? TTemplateChoice{}
                                 : TTemplateChoice{TTemplateChoice::TKind::tcTemplate, fTemplates->row(selected.front())};
    accept();
}

}  // namespace quentiva::gui
