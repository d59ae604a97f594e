#pragma once
// The small dialogs that ask for one date or one text. A date is typed with the
// formatted edit's rules ("15/3/21", "Mar 2021", "perp") or picked from a calendar.
#include <QDialog>
#include <optional>

#include "foundation/unQuenTypes.h"

class QCalendarWidget;
class QLabel;
class QLineEdit;

namespace quentiva::gui {

class TZEBrzEdit;

class TDateEntryDialog : public QDialog {
    Q_OBJECT
public:
    TDateEntryDialog(const QString& caption, const QString& prompt, TDateTime initial, QWidget* parent = nullptr);
    // The date chosen once the dialog was accepted.
    std::optional<TDateTime> ChosenDate() const { return fChosen; }
    TZEBrzEdit* DateEdit() const { return fEdit; }
    QCalendarWidget* Calendar() const { return fCalendar; }
    // Takes the typed date; false (and a note in the dialog) when it is no date.
    bool TakeTypedDate();

private:
    TZEBrzEdit* fEdit;
    QCalendarWidget* fCalendar;
    QLabel* fNote;
    std::optional<TDateTime> fChosen;
};

class TTextEntryDialog : public QDialog {
    Q_OBJECT
public:
    TTextEntryDialog(const QString& caption, const QString& prompt, const QString& suggestion,
                     QWidget* parent = nullptr);
    QString Text() const;
    QLineEdit* TextEdit() const { return fEdit; }

private:
    QLineEdit* fEdit;
};

}  // namespace quentiva::gui
