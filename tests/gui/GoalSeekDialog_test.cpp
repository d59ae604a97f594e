// The Goal Seek dialog: Solve leaves the scheme as it was and offers Apply; Apply sets
// the field, after which the appraisal meets the target; a bad target is refused.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "GuiTestMain.h"
#include "components/QuenUnit.h"
#include "gui/analysis/GoalSeekDialog.h"
#include "support/AppraisedScheme.h"

namespace quentiva::testing {

namespace {

const std::string TestData = std::string(QUENTIVA_EXAMPLES_DIR) + "/TestData.qvd";

void Choose(gui::TGoalSeekDialog& d, const QString& result, const QString& target, const QString& item,
            const QString& field) {
    d.ResultBox()->setCurrentText(result);
    d.TargetEdit()->setText(target);
    d.ItemBox()->setCurrentText(item);
    d.FieldBox()->setCurrentText(field);
}

}  // namespace

class GoalSeekDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void SolveThenApplyMeetsTheTarget() {
        auto scheme = OpenScheme(TestData);
        const TLines before = scheme->SaveToLines();
        gui::TGoalSeekDialog dialog(*scheme);
        Choose(dialog, "Site value", "15000000", "Office", "Build cost");
        QVERIFY(dialog.Solve());
        QCOMPARE(scheme->SaveToLines(), before);
        QVERIFY(dialog.ApplyButton()->isEnabled());

        QSignalSpy applied(&dialog, &gui::TGoalSeekDialog::applied);
        QVERIFY(dialog.Apply());
        QCOMPARE(applied.count(), 1);
        TQuenUnit& office = scheme->UnitManager().GetUnit(0);
        QVERIFY(office.BuildRate() != 125);
        scheme->CalculateAsOpened();
        // The site value is solved for the profit: exact within that search's band, twice.
        const double band = 2 * 0.0001 * 0.15 * std::fabs(scheme->Cashflow().GetTotalDevelopmentCosts());
        QVERIFY2(std::fabs(scheme->SiteValue() - 15000000) <= band, std::to_string(scheme->SiteValue()).c_str());
    }

    void BadTargetIsRefused() {
        auto scheme = OpenScheme(TestData);
        gui::TGoalSeekDialog dialog(*scheme);
        Choose(dialog, "Profit on cost", "lots", "Office", "Build cost");
        QVERIFY(!dialog.Solve());
        QCOMPARE(dialog.AnswerLabel()->text(), QStringLiteral("The target \"lots\" is not a number."));
        QVERIFY(!dialog.ApplyButton()->isEnabled());
        QVERIFY(!dialog.Apply());
        // The profit on cost of a scheme that solves its site value moves with nothing.
        Choose(dialog, "Profit on cost", "20", "Office", "Build cost");
        QVERIFY(!dialog.Solve());
        QCOMPARE(dialog.AnswerLabel()->text(),
                 QStringLiteral("Changing Office's Build cost does not change the profit on cost"));
    }
};

}  // namespace quentiva::testing

QUENTIVA_GUI_TEST_MAIN(quentiva::testing::GoalSeekDialogTest)
#include "GoalSeekDialog_test.moc"
