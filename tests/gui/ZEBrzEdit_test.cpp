// The formatted edit as the user meets it: values shown for their data type, typed
// text reformatted on leaving the field, untouched fields giving back the exact value
// they were filled with, and texts without a number refused with the field's caption.
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "GuiTestMain.h"
#include "ScriptedGuiPrompts.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "gui/widgets/EntryDialogs.h"
#include "gui/widgets/ZEBrzEdit.h"

using namespace quentiva;
using namespace quentiva::gui;

namespace {

// The default currency string, which cleanup puts back after each test function so that a row
// changing the currency does not carry into later tests.
const QString Pound = QString::fromUtf8("\xC2\xA3");

// Starts from the UK settings, changes only the currency string and sets both currency format
// codes to 0, then installs the result as the current settings that every edit formats with.
void UseCurrency(const QString& currency) {
    TFormatSettings s = UKFormatSettings();
    s.CurrencyString = currency.toStdString();
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 0;
    SetCurrentFormatSettings(s);
}

// Leaves the field the way a Tab key does.
void Leave(QWidget* edit) {
    // Sent straight to the widget with sendEvent, so the field handles leaving at once, with no
    // real focus change and no shown window.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

}  // namespace

class ZEBrzEditTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Currency is global state set by UseCurrency, so it is restored after every row rather than
    // once per class.
    void cleanup() { UseCurrency(Pound); }

    // Each row fills the field with stored, types typed if it is not null, and leaves; shown is
    // the final text and textValue what EditTextValue reads from that text.
    void fieldsShowAndGiveBackTheirValues_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("blankIfZero");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("typed");  // null: the field is left untouched
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value");   // Value(), or the date for date types
        QTest::addColumn<double>("textValue");

        // An untouched amount gives back what it was given, not what it shows.
        QTest::newRow("1234.56 untouched") << int(dtCurrency) << 0 << false << Pound << 1234.56 << QString()
                                           << Pound + "1,235" << 1234.56 << 1235.0;
        // Once typed, the value follows the shown text: 1234.56 rounds to 0 decimals as 1,235, and
        // Value() becomes 1235 instead of the untouched 1234.56.
        QTest::newRow("1234.56 typed") << int(dtCurrency) << 0 << false << Pound << 0.0 << "1234.56"
                                       << Pound + "1,235" << 1235.0 << 1235.0;
        QTest::newRow("1.5m") << int(dtCurrency) << 0 << false << Pound << 0.0 << "1.5m" << Pound + "1,500,000"
                              << 1'500'000.0 << 1'500'000.0;
        // With an empty currency string the same "1.5m" ends as "2", with value 2.
        QTest::newRow("1.5m, no symbol") << int(dtCurrency) << 0 << false << QString() << 0.0 << "1.5m" << "2" << 2.0
                                         << 2.0;
        // For this date the field's date and the number read back from its text differ: Date() is
        // 407966 while EditTextValue of "Perp" is 0.
        QTest::newRow("perp") << int(dtDateFull) << 0 << false << Pound << 0.0 << "perp" << "Perp" << 407966.0 << 0.0;
        QTest::newRow("0.055") << int(dtPercentage) << 3 << false << Pound << 5.5 << QString() << "5.500%" << 5.5
                               << 5.5;
        QTest::newRow("blank if zero") << int(dtCurrency) << 0 << true << Pound << 0.0 << QString() << "" << 0.0
                                       << 0.0;
        // Untouched, a monthly field keeps the stored day and time fraction, but a typed 15/3/2021
        // becomes the 1st of the month; both show as Mar/2021, which reads back as 2021.
        QTest::newRow("Mar/2021") << int(dtDateMonthly) << 0 << false << Pound << EncodeDate(2021, 3, 15) + 0.25
                                  << QString() << "Mar/2021" << EncodeDate(2021, 3, 15) + 0.25 << 2021.0;
        QTest::newRow("Mar/2021 typed") << int(dtDateMonthly) << 0 << false << Pound << 0.0 << "15/3/2021"
                                        << "Mar/2021" << EncodeDate(2021, 3, 1) << 2021.0;
    }

    void fieldsShowAndGiveBackTheirValues() {
        QFETCH(int, type);
        QFETCH(int, decimals);
        QFETCH(bool, blankIfZero);
        QFETCH(QString, currency);
        QFETCH(double, stored);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, value);
        QFETCH(double, textValue);
        UseCurrency(currency);
        QWidget window;
        // The window is the parent, so the edit is deleted when the window goes out of scope.
        auto* edit = new TZEBrzEdit(&window, static_cast<TDataType>(type), decimals);
        edit->SetBlankIfZero(blankIfZero);
        edit->SetValue(stored);
        // A null string marks an untouched field; an empty typed string would still be set and
        // left.
        if (!typed.isNull()) {
            edit->setText(typed);
            Leave(edit);
        }
        QCOMPARE(edit->text(), shown);
        QVERIFY(!edit->Error());
        // Date types are checked through Date(), all others through Value().
        if (IsDateDataType(edit->DataType())) QCOMPARE(edit->Date(), value);
        else QCOMPARE(edit->Value(), value);
        QCOMPARE(EditTextValue(edit->text().toStdString()), textValue);
    }

    void percentageFractionsComeBackExactly() {
        QWidget window;
        auto* edit = new TZEBrzEdit(&window, dtPercentage, 3);
        // 0.055 * 100 / 100 is not 0.055 in binary; the field keeps the fraction given.
        edit->SetUserPercentageDisplay(0.055);
        QCOMPARE(edit->text(), QStringLiteral("5.500%"));
        // An exact comparison holds because the fraction given is kept and is not recomputed from
        // the shown percent.
        QCOMPARE(edit->UserPercentageDisplay(), 0.055);
        edit->setText("7.25");
        Leave(edit);
        QCOMPARE(edit->text(), QStringLiteral("7.250%"));
        // Typed 7.25 is taken as a percent, so the fraction becomes 0.0725.
        QCOMPARE(edit->UserPercentageDisplay(), 0.0725);
    }

    void textWithoutANumberIsRefusedAndTheFieldKeepsItsValue() {
        QWidget window;
        // Collects error messages for checking, so none is shown to a user.
        testing::TScriptedGuiPrompts prompts;
        auto* edit = new TZEBrzEdit(&window, dtCurrency, 0);
        edit->setObjectName("edSiteValue");
        edit->SetCaption("Site Value");
        edit->SetValue(1234.56);
        WatchRefusals(&window, prompts);
        // Counts exited signals, so the test can show that leaving with a refused text emits none.
        QSignalSpy exited(edit, &TZEBrzEdit::exited);
        edit->setText("abc");
        Leave(edit);
        QCOMPARE(prompts.Errors.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(prompts.Errors[0]), QStringLiteral("Site Value: \"abc\" is not a number"));
        // The text goes back to the formatted stored value, while Value() stays at the exact
        // 1234.56.
        QCOMPARE(edit->text(), Pound + "1,235");
        QCOMPARE(edit->Value(), 1234.56);
        QVERIFY(edit->Error());
        // Nothing is applied for a refused text.
        QCOMPARE(exited.count(), 0);

        // Formatting a whole window reports the refusal with the control's name.
        auto* date = new TZEBrzEdit(&window, dtDateFull);
        date->setObjectName("edStartDate");
        date->SetCaption("Projected Start Date");
        date->setText("31/02/2021");
        // One report for each refused field in the window: the caption, the quoted text and the
        // control's object name.
        const std::vector<std::string> reports = FormatAllEditBoxes(&window);
        QCOMPARE(reports.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(reports[0]),
                 QStringLiteral("Projected Start Date: \"31/02/2021\" is not a date edStartDate"));
        // Unlike the currency field above, the refused date is cleared rather than restored.
        QCOMPARE(date->text(), QString());
    }

    void aChangedCurrencyReshowsUntouchedFields() {
        QWidget window;
        auto* edit = new TZEBrzEdit(&window, dtCurrency, 0);
        edit->SetValue(2500);
        UseCurrency("$");
        // The value was set under the old currency; FormatData shows it again with "$" and still
        // gives back the exact 2500.
        QVERIFY(edit->FormatData());
        QCOMPARE(edit->text(), QStringLiteral("$2,500"));
        QCOMPARE(edit->Value(), 2500.0);
    }

    void theDateDialogTakesTypedOrPickedDates() {
        const TDateTime start = EncodeDate(2024, 1, 31);
        TDateEntryDialog dialog("Date", "Enter the date", start);
        // Untouched, the date given comes back as it was.
        QVERIFY(dialog.TakeTypedDate());
        QCOMPARE(*dialog.ChosenDate(), start);
        dialog.DateEdit()->setText("perp");
        QVERIFY(dialog.TakeTypedDate());
        QCOMPARE(*dialog.ChosenDate(), 407966.0);
        dialog.DateEdit()->setText("Mar 2021");
        QVERIFY(dialog.TakeTypedDate());
        QCOMPARE(*dialog.ChosenDate(), EncodeDate(2021, 3, 1));
        // A text that is no date is refused and the dialog stays.
        dialog.DateEdit()->setText("soon");
        // A false return is the refusal that keeps the dialog open.
        QVERIFY(!dialog.TakeTypedDate());
        // A day picked from the calendar.
        Q_EMIT dialog.Calendar()->clicked(QDate(2025, 6, 30));
        QCOMPARE(dialog.DateEdit()->text(), QStringLiteral("30-Jun-2025"));
        QVERIFY(dialog.TakeTypedDate());
        QCOMPARE(*dialog.ChosenDate(), EncodeDate(2025, 6, 30));
    }
};

// The moc include after the macro is needed because the Q_OBJECT class is declared in this source
// file.
QUENTIVA_GUI_TEST_MAIN(ZEBrzEditTest)
#include "ZEBrzEdit_test.moc"
