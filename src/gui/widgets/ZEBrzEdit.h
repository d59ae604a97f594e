#pragma once
// The single-line edit of every number, amount, percentage and date the user types or
// reads. The text is the value: it is formatted for its data type when the field is
// left or a value is set (the rules live in the core's FormattedEditText). A field
// keeps the exact value it was filled with while its text is unchanged, so reading an
// untouched field gives back that value, not the rounded figure it shows.
#include <QLineEdit>
#include <QString>
#include <string>
#include <vector>

#include "foundation/FormattedEditText.h"

namespace quentiva::gui {

class IQuenGuiPrompts;

enum TZEBEditStyle { bsInput, bsOutput, bsNotUsed };

class TZEBrzEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TZEBrzEdit(QWidget* parent = nullptr, TDataType type = dtNumber, int decimals = 0);

    TDataType DataType() const { return fFormat.DataType; }
    void SetDataType(TDataType value) { fFormat.DataType = value; }
    int DecimalPlaces() const { return fFormat.DecimalPlaces; }
    void SetDecimalPlaces(int value) { fFormat.DecimalPlaces = value; }
    TDateFormat DateFormat() const { return fFormat.DateFormat; }
    void SetDateFormat(TDateFormat value) { fFormat.DateFormat = value; }
    const std::string& Suffix() const { return fFormat.Suffix; }
    void SetSuffix(const std::string& value) { fFormat.Suffix = value; }
    bool BlankIfZero() const { return fFormat.BlankIfZero; }
    void SetBlankIfZero(bool value) { fFormat.BlankIfZero = value; }
    bool OptionalDecimals() const { return fFormat.OptionalDecimals; }
    void SetOptionalDecimals(bool value) { fFormat.OptionalDecimals = value; }
    bool FormatOnExit() const { return fFormatOnExit; }
    void SetFormatOnExit(bool value) { fFormatOnExit = value; }
    const std::string& ErrorMessage() const { return fErrorMessage; }
    void SetErrorMessage(const std::string& value) { fErrorMessage = value; }
    // The field's caption, named in the message when a typed text is refused.
    const QString& Caption() const { return fCaption; }
    void SetCaption(const QString& value) { fCaption = value; }
    // The last formatting refused the text.
    bool Error() const { return fError; }
    const std::string& LastRefusal() const { return fLastRefusal; }

    // The value: the exact value given while the text is the one it was shown as,
    // otherwise the number in the text (a percentage: the number of percent).
    double Value() const;
    void SetValue(double value);
    // A percentage edit's value as a fraction (0.055 for 5.500%); 0 for other types.
    double UserPercentageDisplay() const;
    void SetUserPercentageDisplay(double value);
    // A date edit's date: the date given while untouched, else the date its text
    // formats to; when that fails, the previous text and date stay.
    TDateTime Date();
    void SetDate(TDateTime value);
    // Empties the field and forgets its value.
    void ClearValue();
    // Whether the text is still the one the last value was shown as.
    bool IsUntouched() const { return fHasStored && text() == fFilledText; }

    // Reformats the text for the data type. A refused text (no number, no date) puts
    // back the stored value's text and returns false; LastRefusal says why.
    bool FormatData();

    void SetToReadOnly(bool makeItReadOnly);
    void EnableEdit();
    TZEBEditStyle ZEBStyle() const { return fStyle; }
    void SetZEBStyle(TZEBEditStyle value);

Q_SIGNALS:
    // The field was left (focus moved within the window) or Enter was pressed, after
    // its text was formatted.
    void exited();
    // A typed text was refused on leaving the field; the message names the caption.
    void inputRefused(const QString& message);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowStored();
    void SetColours(const QColor& base, bool bold);
    // Formats and announces a refusal; true when the text was taken.
    bool FormatAndAnnounce();

    TEditTextFormat fFormat;
    bool fFormatOnExit = true;
    std::string fErrorMessage;
    QString fCaption;
    bool fError = false;
    std::string fLastRefusal;
    TZEBEditStyle fStyle = bsInput;

    // What the field was last filled with.
    bool fHasStored = false;
    double fStoredValue = 0;       // the value given (a percentage: the number of percent)
    double fStoredFraction = 0;    // a percentage's exact fraction
    bool fStoredAsFraction = false;
    TDateTime fStoredDate = 0;
    QString fFilledText;
    TDateTime fDate = 0;
};

// Reformats every formatted edit under the widget; a refusal is reported as its
// message, a space and the control's name, and the loop goes on. Returns the reports.
std::vector<std::string> FormatAllEditBoxes(QWidget* root);
// The same, showing each report as an error.
void FormatAllEditBoxes(QWidget* root, IQuenGuiPrompts& prompts);
// Shows every refusal of an edit under the widget (when a field is left) as an error.
void WatchRefusals(QWidget* root, IQuenGuiPrompts& prompts);

}  // namespace quentiva::gui
