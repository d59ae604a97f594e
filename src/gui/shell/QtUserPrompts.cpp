/*
 * Turns the application's prompt requests into modal Qt dialogs, each parented to the window set
 * through SetParentWidget. Text comes in as string views and goes through ToQ; file filters go
 * through QtFileFilter. Each chooser returns an empty optional when the user cancels. The flash
 * notice widget is created on first use and reused after that.
 */
#include "gui/shell/QtUserPrompts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "gui/widgets/EntryDialogs.h"
#include "gui/shell/TemplateChooser.h"

namespace quentiva::gui {

namespace {

// Passes the length explicitly, so a string view that is not null-terminated is converted
// correctly.
QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// Built once, on the first call, and then shared as the caption of every message box and the
// folder dialog.
const QString& Title() {
    static const QString title = ToQ(QuenTexts::ApplicationTitle);
    return title;
}

}  // namespace

// Keeps the text before the first '|' and drops the rest; with no bar the whole string is kept. "A
// (*.x)|*.x" gives "A (*.x)".
QString QtFileFilter(const std::string& filter) {
    const auto bar = filter.find('|');
    return QString::fromStdString(bar == std::string::npos ? filter : filter.substr(0, bar));
}

// Only Yes and No map to their own answers; anything else, including Cancel, becomes paCancel.
TPromptAnswer TQtUserPrompts::Ask(std::string_view question, TPromptButtons buttons) {
    QMessageBox::StandardButtons offered;
    switch (buttons) {
        case TPromptButtons::pbYesNoCancel: offered = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case TPromptButtons::pbYesCancel: offered = QMessageBox::Yes | QMessageBox::Cancel; break;
        case TPromptButtons::pbYesNo: offered = QMessageBox::Yes | QMessageBox::No; break;
    }
    const auto answer = QMessageBox::question(fParent, Title(), ToQ(question), offered);
    if (answer == QMessageBox::Yes) return TPromptAnswer::paYes;
    if (answer == QMessageBox::No) return TPromptAnswer::paNo;
    return TPromptAnswer::paCancel;
}

// Every answer other than Yes, including closing the box, counts as paNo.
TPromptAnswer TQtUserPrompts::AskDefaultNo(std::string_view question) {
    const auto answer = QMessageBox::question(fParent, Title(), ToQ(question), QMessageBox::Yes | QMessageBox::No,
                                              QMessageBox::No);
    return answer == QMessageBox::Yes ? TPromptAnswer::paYes : TPromptAnswer::paNo;
}

void TQtUserPrompts::Inform(std::string_view message) { QMessageBox::information(fParent, Title(), ToQ(message)); }

// The dialog returns an empty string on cancel, and that is turned into nullopt.
std::optional<std::string> TQtUserPrompts::ChooseFileToOpen(const TFileDialogOptions& options) {
    const QString chosen = QFileDialog::getOpenFileName(fParent, QString::fromStdString(options.Title),
                                                        QString::fromStdString(options.InitialDirectory),
                                                        QtFileFilter(options.Filter));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

// Uses a dialog object instead of the static helper so that save mode and a default suffix can be
// set. A leading dot is stripped, so ".qvd" becomes "qvd", and Qt adds it to a typed name that has
// no suffix.
std::optional<std::string> TQtUserPrompts::ChooseFileToSave(const TFileDialogOptions& options) {
    QFileDialog dialog(fParent, QString::fromStdString(options.Title), QString::fromStdString(options.InitialDirectory),
                       QtFileFilter(options.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QString extension = QString::fromStdString(options.DefaultExtension);
    if (extension.startsWith('.')) extension.remove(0, 1);
    dialog.setDefaultSuffix(extension);
    // A wildcard is what the dialog offers when there is no name yet; Qt shows names only.
    if (!options.InitialFileName.empty() && options.InitialFileName.find('*') == std::string::npos)
        dialog.selectFile(QString::fromStdString(options.InitialFileName));
    // A rejected dialog, or an accepted one with nothing selected, gives nullopt; otherwise the
    // first selected path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

// The dialog caption is always the application title, because the caller supplies no caption.
std::optional<std::string> TQtUserPrompts::ChooseFolder(std::string_view initialDirectory) {
    const QString chosen = QFileDialog::getExistingDirectory(fParent, Title(), ToQ(initialDirectory));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

// Cancel gives nullopt, but accepting an empty field gives an empty string, so callers can tell
// the two apart.
std::optional<std::string> TQtUserPrompts::AskForText(std::string_view caption, std::string_view prompt,
                                                      std::string_view suggestion) {
    TTextEntryDialog dialog(ToQ(caption), ToQ(prompt), ToQ(suggestion), fParent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Text().toStdString();
}

// fFlash is a QPointer, so if the widget has been destroyed it reads as null and a new one is
// created on the next call.
void TQtUserPrompts::FlashNotice(std::string_view text, double seconds) {
    if (!fFlash) fFlash = new TZEBFlashMessage(fParent);
    fFlash->ShowFor(ToQ(text), seconds);
}

// The layout, memo and button box are children of the stack-local dialog and are destroyed with
// it. exec blocks until OK or close. The lines are joined with newlines into one read-only text.
void TQtUserPrompts::ShowReport(std::string_view caption, const std::vector<std::string>& lines) {
    QDialog dialog(fParent);
    dialog.setWindowTitle(ToQ(caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* memo = new QPlainTextEdit(&dialog);
    memo->setReadOnly(true);
    QStringList text;
    for (const auto& line : lines) text << QString::fromStdString(line);
    memo->setPlainText(text.join('\n'));
    layout->addWidget(memo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(560, 360);
    dialog.exec();
}

// The choice is read after exec returns, however the form was closed; what it holds after a cancel
// depends on TTemplatesForm.
TTemplateChoice TQtUserPrompts::ChooseTemplate(const TTemplateChooserContent& content) {
    TTemplatesForm form(content, fParent);
    form.exec();
    return form.Choice();
}

void TQtUserPrompts::ShowError(std::string_view message) { QMessageBox::critical(fParent, Title(), ToQ(message)); }

// True only for Ok; Cancel or closing the box gives false.
bool TQtUserPrompts::ConfirmOkCancel(std::string_view message) {
    return QMessageBox::question(fParent, Title(), ToQ(message), QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

// Cancel gives nullopt; the dialog starts at the date passed in as initial.
std::optional<TDateTime> TQtUserPrompts::AskForDate(std::string_view caption, std::string_view prompt,
                                                    TDateTime initial) {
    TDateEntryDialog dialog(ToQ(caption), ToQ(prompt), initial, fParent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.ChosenDate();
}

}  // namespace quentiva::gui
