/*
 * Keeps the exact value a field was filled with beside the text it is shown as, and formats typed
 * text through FormatEditText when the field is left, Enter is pressed or FormatData is called.
 * ShowStored is the one path from a stored value to the text. It records that text in fFilledText
 * so IsUntouched can tell whether the user changed it. Refusals go into fLastRefusal and reach the
 * user through the inputRefused signal or the FormatAllEditBoxes reports.
 */
#include "gui/widgets/ZEBrzEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>

#include "foundation/FormatSettings.h"
#include "gui/widgets/GuiPrompts.h"

namespace quentiva::gui {

namespace {

QString ToQ(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TZEBrzEdit::TZEBrzEdit(QWidget* parent, TDataType type, int decimals) : QLineEdit(parent) {
    fFormat.DataType = type;
    fFormat.DecimalPlaces = decimals;
}

double TZEBrzEdit::Value() const {
    // Date fields always read their text; other types give back the exact value only while the
    // shown text is unchanged.
    if (IsUntouched() && !IsDateDataType(fFormat.DataType)) return fStoredValue;
    return EditTextValue(text().toStdString());
}

void TZEBrzEdit::SetValue(double value) {
    if (IsDateDataType(fFormat.DataType)) {
        SetDate(value);
        return;
    }
    fHasStored = true;
    fStoredValue = value;
    fStoredAsFraction = false;
    ShowStored();
}

double TZEBrzEdit::UserPercentageDisplay() const {
    if (fFormat.DataType != dtPercentage) return 0;
    // Example: after SetUserPercentageDisplay(0.055) the exact 0.055 comes back while untouched;
    // after an edit, a value of 5.5 is divided to give 0.055.
    if (IsUntouched() && fStoredAsFraction) return fStoredFraction;
    return Value() / 100;
}

void TZEBrzEdit::SetUserPercentageDisplay(double value) {
    if (fFormat.DataType != dtPercentage) return;
    fHasStored = true;
    fStoredValue = value * 100;
    fStoredFraction = value;
    fStoredAsFraction = true;
    ShowStored();
}

TDateTime TZEBrzEdit::Date() {
    if (IsUntouched()) return fStoredDate;
    const QString previousText = text();
    const TDateTime previousDate = fDate;
    const TFormattedEditText shown = FormatEditText(previousText.toStdString(), fFormat);
    if (shown.Refused) {
        setText(previousText);
        fDate = previousDate;
        return fDate;
    }
    setText(ToQ(shown.Text));
    fDate = shown.Date;
    return fDate;
}

void TZEBrzEdit::SetDate(TDateTime value) {
    fHasStored = true;
    fStoredDate = value;
    // The value is kept as well, so ShowStored still has it if the data type stops being a date
    // type.
    fStoredValue = value;
    fStoredAsFraction = false;
    ShowStored();
}

void TZEBrzEdit::ClearValue() {
    // Without a stored value IsUntouched is false, so Value reads the now empty text.
    fHasStored = false;
    fStoredValue = fStoredFraction = fStoredDate = fDate = 0;
    fStoredAsFraction = false;
    fFilledText.clear();
    fError = false;
    clear();
}

void TZEBrzEdit::ShowStored() {
    const double value = IsDateDataType(fFormat.DataType) ? fStoredDate : fStoredValue;
    const TFormattedEditText shown = EditTextForValue(value, fFormat);
    // A value the rules refuse shows the field's error message instead, and that text still counts
    // as untouched.
    fFilledText = shown.Refused ? ToQ(fErrorMessage) : ToQ(shown.Text);
    fDate = shown.Refused ? 0 : shown.Date;
    fError = shown.Refused;
    setText(fFilledText);
    // The cursor goes to the start, so the beginning of the text is in view.
    setCursorPosition(0);
}

bool TZEBrzEdit::FormatData() {
    fLastRefusal.clear();
    if (fFormat.DataType == dtText) {
        fError = false;
        return true;
    }
    // An untouched field is shown again from its value: the currency or the
    // decimals may have changed since.
    if (IsUntouched()) {
        ShowStored();
        return !fError;
    }
    const std::string typed = text().toStdString();
    const TFormattedEditText shown = FormatEditText(typed, fFormat);
    if (shown.Refused) {
        fError = true;
        const std::string what = IsDateDataType(fFormat.DataType) ? "a date" : "a number";
        // Example: caption "Rate" and typed "abc" give Rate: "abc" is not a number; with no
        // caption, the object name is used.
        const std::string caption = fCaption.isEmpty() ? objectName().toStdString() : fCaption.toStdString();
        fLastRefusal = caption + ": \"" + typed + "\" is not " + what;
        // The field goes back to what it held; nothing is written.
        if (fHasStored) {
            ShowStored();
            // ShowStored sets fError from the stored value, so the refusal has to be marked again
            // after it.
            fError = true;
        } else {
            setText(QString());
            fDate = 0;
        }
        return false;
    }
    fError = false;
    fDate = shown.Date;
    // Only a changed text is rewritten, so an already formatted field keeps its cursor.
    if (text() != ToQ(shown.Text)) {
        setText(ToQ(shown.Text));
        setCursorPosition(0);
    }
    return true;
}

bool TZEBrzEdit::FormatAndAnnounce() {
    if (FormatData()) return true;
    // An untouched field whose stored value is refused fails with no refusal text, so nothing is
    // emitted.
    if (!fLastRefusal.empty()) Q_EMIT inputRefused(ToQ(fLastRefusal));
    return false;
}

void TZEBrzEdit::focusOutEvent(QFocusEvent* event) {
    // Without formatting the field counts as taken, so exited still follows.
    const bool formatted = fFormatOnExit && fFormat.DataType != dtText && !isReadOnly();
    bool taken = true;
    if (formatted) taken = FormatAndAnnounce();
    QLineEdit::focusOutEvent(event);
    // A window or pop-up taking the focus (an error box among them) is not leaving the field.
    const Qt::FocusReason reason = event->reason();
    if (taken && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !isReadOnly())
        Q_EMIT exited();
}

void TZEBrzEdit::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly()) {
        const bool taken = fFormat.DataType == dtText || FormatAndAnnounce();
        // The key still reaches the line edit after formatting, and exited follows only an
        // accepted text.
        QLineEdit::keyPressEvent(event);
        if (taken) Q_EMIT exited();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TZEBrzEdit::SetColours(const QColor& base, bool bold) {
    QPalette p = palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void TZEBrzEdit::SetToReadOnly(bool makeItReadOnly) {
    setReadOnly(makeItReadOnly);
    setEnabled(!makeItReadOnly);
    setFocusPolicy(makeItReadOnly ? Qt::NoFocus : Qt::StrongFocus);
    // The current boldness is kept; a read-only field takes the palette's button colour.
    SetColours(makeItReadOnly ? palette().color(QPalette::Button) : QColor(Qt::white), font().bold());
}

void TZEBrzEdit::EnableEdit() {
    setReadOnly(false);
    setEnabled(true);
    setFocusPolicy(Qt::StrongFocus);
    SetColours(Qt::white, false);
}

void TZEBrzEdit::SetZEBStyle(TZEBEditStyle value) {
    fStyle = value;
    switch (value) {
        case bsInput:
            EnableEdit();
            break;
        case bsOutput:
            // Outputs stay enabled so their figures read in full black.
            setEnabled(true);
            setReadOnly(true);
            setFocusPolicy(Qt::NoFocus);
            SetColours(palette().color(QPalette::Button), true);
            break;
        // This only disables the field; its read-only state, focus policy and colours stay as they
        // were.
        case bsNotUsed: setEnabled(false); break;
    }
}

std::vector<std::string> FormatAllEditBoxes(QWidget* root) {
    std::vector<std::string> reports;
    if (root == nullptr) return reports;
    for (TZEBrzEdit* edit : root->findChildren<TZEBrzEdit*>()) {
        // findChildren searches the whole subtree; a refusal without a message, from an untouched
        // field, is not reported.
        if (!edit->FormatData() && !edit->LastRefusal().empty())
            reports.push_back(edit->LastRefusal() + " " + edit->objectName().toStdString());
    }
    return reports;
}

void FormatAllEditBoxes(QWidget* root, IQuenGuiPrompts& prompts) {
    for (const std::string& report : FormatAllEditBoxes(root)) prompts.ShowError(report);
}

void WatchRefusals(QWidget* root, IQuenGuiPrompts& prompts) {
    // The lambda holds prompts by reference, so prompts must outlive the edits. The connection
    // ends with each edit, and each call adds one more connection.
    for (TZEBrzEdit* edit : root->findChildren<TZEBrzEdit*>())
        QObject::connect(edit, &TZEBrzEdit::inputRefused, edit,
                         [&prompts](const QString& message) { prompts.ShowError(message.toStdString()); });
}

}  // namespace quentiva::gui
