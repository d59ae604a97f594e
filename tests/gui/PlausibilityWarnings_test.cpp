// Implausible inputs on the desktop: the warnings panel shows each one's warning
// beside the calculation's own and stays hidden for a plausible scheme; the manual
// payments pop-up shows a total other than 100% in red and asks before it stores
// such an allocation.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "GuiTestMain.h"
#include "ScriptedGuiPrompts.h"
#include "ShellFixture.h"
#include "components/QuenUnit.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "gui/editors/ManualPaymentsDialog.h"

using namespace quentiva;
using namespace quentiva::testing;
using gui::TManualPaymentsDialog;

namespace {

const std::string Examples = QUENTIVA_EXAMPLES_DIR;

// Returns the first loan, in the manager's order, whose EquityLoan() is false. It throws when
// every loan is equity or there are none, so a case fails loudly instead of changing a missing
// loan.
TQuenLoan& FirstDebt(TQuenScheme& s) {
    for (int i = 0; i < s.LoanManager().NumberOfLoans(); ++i)
        if (!s.LoanManager().GetLoan(i)->EquityLoan()) return *s.LoanManager().GetLoan(i);
    throw std::runtime_error("no debt loan");
}

// Recalculates before refreshing so the summary reads fresh figures. The text is returned only
// while the panel is visible to the window; an empty result therefore means a hidden panel, which
// is the plausible baseline the cases check first.
QString PanelText(TShell& shell) {
    shell.Scheme().UpdateCalculation();
    shell.Summary().RefreshSummary(shell.Window.get());
    return shell.Window->WarningsPanel()->isVisibleTo(shell.Window.get()) ? shell.Window->Warnings()->toPlainText()
                                                                          : QString();
}

// Any style sheet mentioning a colour counts as red. A label shown normally carries no colour in
// its sheet.
bool Red(const QLabel* label) { return label->styleSheet().contains("color"); }

}  // namespace

class PlausibilityWarningsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each case loads a fresh shell so the changes never add up across cases. The panel must be
    // empty before the change, and afterwards exactly one line must contain the case's text. The
    // match is on a substring, so the gross area case checks only the part before the build rate's
    // figure.
    void thePanelShowsEachImplausibleInput() {
        struct TCase {
            const char* Name;
            std::function<void(TQuenScheme&)> Change;
            QString Warning;
        };
        // TestData: units "Office" and "House & Flats", a loan "Barclays"; en_GB figures.
        const TCase cases[] = {
            {"negative loan rate", [](TQuenScheme& s) { FirstDebt(s).SetInterestRate(-0.05); },
             "Barclays: the Interest Rate is negative (-5%)"},
            {"negative gross area", [](TQuenScheme& s) { s.UnitManager().GetUnit(0).SetGrossArea(-500); },
             "Office: the Gross Area is -500 with a Build Rate of "},
            {"empty unit name", [](TQuenScheme& s) { s.UnitManager().GetUnit(1).SetUnitNameDev(""); },
             "Unit 2: the Name is empty"},
        };
        for (const auto& c : cases) {
            TShell shell;
            shell.Load(Examples + "/TestData.qvd");
            QCOMPARE(PanelText(shell), QString());
            c.Change(shell.Scheme());
            const QString text = PanelText(shell);
            // filter() keeps the lines containing the warning; a size of 1 also rejects a warning
            // shown twice.
            QVERIFY2(text.split('\n').filter(c.Warning).size() == 1, (std::string(c.Name) + ": " + text.toStdString()).c_str());
        }
    }

    // RefreshSummary is called directly, not through PanelText, so no further UpdateCalculation
    // runs between setting the calculation's warning and building the panel. The expected text
    // puts that warning on the first line, above the plausibility warning.
    void thePanelListsTheCalculationsWarningsFirst() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        FirstDebt(shell.Scheme()).SetInterestRate(-0.05);
        shell.Scheme().UpdateCalculation();
        shell.Scheme().CashflowWarnings() = {"A calculation warning"};
        shell.Summary().RefreshSummary(shell.Window.get());
        QCOMPARE(shell.Window->Warnings()->toPlainText(),
                 QStringLiteral("A calculation warning\nBarclays: the Interest Rate is negative (-5%)"));
    }

    // An allocation is lines of "month=fraction". The label shows the fractions' sum times 100
    // with two decimals, for example 0.5 + 0.35 gives "85.00%". Only exactly 100% is uncoloured;
    // an empty allocation totals "0.00%" and is red too.
    void theTotalIsRedUnlessItIsTheWholeCost() {
        struct TCase {
            QString Allocation;
            QString Total;
            bool Red;
        };
        const TCase cases[] = {
            {"1=0.5\r\n2=0.5\r\n", "100.00%", false},
            {"1=0.5\r\n2=0.35\r\n", "85.00%", true},
            {"1=0.7\r\n2=0.5\r\n", "120.00%", true},
            {"", "0.00%", true},
        };
        for (const auto& c : cases) {
            TManualPaymentsDialog d(c.Allocation, 24);
            QCOMPARE(d.lbTotal->text(), c.Total);
            QCOMPARE(Red(d.lbTotal), c.Red);
        }
        // Typing the missing share in turns it back.
        TManualPaymentsDialog d("1=0.5\r\n2=0.35\r\n", 24);
        // Cell (1, 1) is the second payment's share. Editing it recomputes the label: 0.5 + 0.5
        // gives "100.00%", and the colour is cleared.
        d.sgPayments->item(1, 1)->setText("50%");
        QCOMPARE(d.lbTotal->text(), QStringLiteral("100.00%"));
        QVERIFY(!Red(d.lbTotal));
    }

    // Each case edits the second share of a whole allocation. The question gives the gap from
    // 100%: 85% leaves 15.00% unpaid and 120% pays 20.00% too much.
    void aChangedAllocationNotAddingUpIsStoredOnlyWhenConfirmed() {
        struct TCase {
            QString Second;
            std::string Question;
        };
        const TCase cases[] = {
            {"35%",
             "The payments add up to 85.00%, not 100%: 15.00% of the cost would never be paid. Store them as they "
             "are?"},
            {"70%",
             "The payments add up to 120.00%, not 100%: 20.00% more than the cost would be paid. Store them as they "
             "are?"},
        };
        for (const auto& c : cases) {
            TScriptedGuiPrompts prompts;
            TManualPaymentsDialog d("1=0.5\r\n2=0.5\r\n", 24, nullptr, &prompts);
            d.sgPayments->item(1, 1)->setText(c.Second);
            // Answering cancel keeps the dialog open and leaves the allocation it was given
            // untouched.
            prompts.OkCancelAnswers = {false};
            d.accept();
            QCOMPARE(prompts.Confirmations, std::vector<std::string>{c.Question});
            QVERIFY(d.result() != QDialog::Accepted);
            QCOMPARE(d.MonthPercentage(), QStringLiteral("1=0.5\r\n2=0.5\r\n"));  // nothing stored

            // Answering OK asks again, so there are two confirmations in all, then accepts and
            // stores the edited table. The stored text writes each fraction with six decimals.
            // Only the prefix of the second share is checked because it differs between the cases.
            prompts.OkCancelAnswers = {true};
            d.accept();
            QCOMPARE(prompts.Confirmations.size(), std::size_t{2});
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(d.MonthPercentage().startsWith("1=0.500000\r\n2=0."));
        }
    }

    // A whole allocation, and an 85% one the user did not edit, are both accepted without a
    // question; only an edited allocation that does not add up is asked about.
    void wholeOrUnchangedAllocationsAreStoredWithoutAQuestion() {
        const QString cases[] = {"1=0.5\r\n2=0.5\r\n", "1=0.5\r\n2=0.35\r\n"};
        for (const QString& allocation : cases) {
            TScriptedGuiPrompts prompts;
            TManualPaymentsDialog d(allocation, 24, nullptr, &prompts);
            d.accept();
            QVERIFY(prompts.Confirmations.empty());
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
    }
};

QUENTIVA_GUI_TEST_MAIN(PlausibilityWarningsTest)
#include "PlausibilityWarnings_test.moc"
