/*
 * Builds the date and text prompts. The date dialog keeps a formatted edit and a calendar in step:
 * a calendar click writes the date into the edit. OK, or activating the calendar, accepts only
 * when TakeTypedDate reads the edit's text as a date, and ChosenDate then returns that date.
 */
#include "gui/widgets/EntryDialogs.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/DateTimeUtils.h"
#include "gui/widgets/ZEBrzEdit.h"

namespace quentiva::gui {

namespace {

// A serial that DecodeDate rejects gives an invalid QDate, which leaves the calendar on its
// default date.
QDate ToQDate(TDateTime date) {
    int y = 0, m = 0, d = 0;
    try {
        DecodeDate(date, y, m, d);
    } catch (...) {
        return {};
    }
    return QDate(y, m, d);
}

}  // namespace

TDateEntryDialog::TDateEntryDialog(const QString& caption, const QString& prompt, TDateTime initial, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt, this));
    fEdit = new TZEBrzEdit(this, dtDateFull);
    fEdit->setObjectName("edDate");
    fEdit->SetCaption(prompt);
    // Typed text is formatted only when TakeTypedDate runs, so a refusal appears in the note
    // rather than when leaving the field.
    fEdit->SetFormatOnExit(false);
    // An initial value of 0 leaves the edit empty.
    if (initial != 0) fEdit->SetDate(initial);
    layout->addWidget(fEdit);
    fCalendar = new QCalendarWidget(this);
    if (const QDate d = ToQDate(initial); d.isValid()) fCalendar->setSelectedDate(d);
    layout->addWidget(fCalendar);
    fNote = new QLabel(this);
    fNote->setStyleSheet("color: #a00000;");
    layout->addWidget(fNote);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    connect(fCalendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        TDateTime serial = 0;
        // A date that cannot be encoded leaves the edit as it was; the note is cleared either way.
        if (TryEncodeDate(date.year(), date.month(), date.day(), serial)) fEdit->SetDate(serial);
        fNote->clear();
    });
    connect(fCalendar, &QCalendarWidget::activated, this, [this] {
        if (TakeTypedDate()) accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (TakeTypedDate()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TDateEntryDialog::TakeTypedDate() {
    // An empty edit fails even when formatting succeeds. The note shows the edit's own refusal
    // when there is one. fChosen is set only on success, so a cancelled dialog reports no date.
    if (!fEdit->FormatData() || fEdit->text().isEmpty()) {
        fNote->setText(fEdit->LastRefusal().empty() ? QStringLiteral("Please enter a date")
                                                    : QString::fromStdString(fEdit->LastRefusal()));
        return false;
    }
    fChosen = fEdit->Date();
    return true;
}

TTextEntryDialog::TTextEntryDialog(const QString& caption, const QString& prompt, const QString& suggestion,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt, this));
    fEdit = new QLineEdit(suggestion, this);
    // The suggestion starts selected, so typing replaces it.
    fEdit->selectAll();
    layout->addWidget(fEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(360);
}

QString TTextEntryDialog::Text() const { return fEdit->text(); }

}  // namespace quentiva::gui
