// The loan editor, the loan manager's debt/equity slider and the loan payment viewer
// over a real application manager.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <functional>
#include <string>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/FormatSettings.h"
#include "foundation/QuentivaError.h"
#include "gui/editors/LoanPaymentViewer.h"
#include "gui/editors/frQuenLoan.h"
#include "gui/editors/frQuenLoanManager.h"
#include "gui/widgets/ZEBrzEdit.h"
#include "scheme/QuenScheme.h"

using namespace quentiva;
using namespace quentiva::gui;

namespace {

const std::string Examples = QUENTIVA_EXAMPLES_DIR;
using testing::TShell;
using testing::Type;

// The temporary home folder from the test main, with a trailing slash so file names can be
// appended.
std::string Home() { return std::string(qgetenv("QUENTIVA_HOME").constData()) + "/"; }

// Joins the saved lines with newlines so two states of a scheme compare as one string and QVERIFY2
// can name the failing case.
std::string SchemeText(const TQuenScheme& scheme) {
    std::string text;
    for (const auto& line : scheme.SaveToLines()) text += line + "\n";
    return text;
}

// Writes the file, which runs the save path, but the lines returned come from SaveToLines, not
// from reading the file back.
std::vector<std::string> SavedLines(TQuenScheme& scheme, const std::string& name) {
    const std::string file = Home() + name;
    scheme.SaveToFile(file);
    std::vector<std::string> lines;
    for (const auto& line : scheme.SaveToLines()) lines.push_back(line);
    return lines;
}

// Shell is declared before Frame, so it is built first and the frame can take its manager and
// prompts; the file is loaded in the constructor body, after the frame exists.
struct TLoanFixture {
    TShell Shell;
    TQuenLoanFrame Frame;
    TLoanFixture() : Frame(*Shell.Manager, Shell.Prompts) {
        Shell.Load(Examples + "/TestData.qvd");
        Frame.show();
    }
    TQuenLoanManager& Loans() { return Shell.Scheme().LoanManager(); }
};

}  // namespace

class LoanEditorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function, so each one starts from the same en_GB number settings.
    void init() { SetCurrentFormatSettings(UKFormatSettings()); }

    void theEquityLoanHidesDebtFieldsAndStaysEquity() {
        TLoanFixture f;
        TQuenLoan* equity = f.Loans().GetEquityLoan();
        // For the equity loan the lender is fixed as "EQUITY", cannot be edited, and the debt-only
        // fields are hidden.
        f.Frame.SetLoan(equity);
        QCOMPARE(f.Frame.edLender->text(), QString("EQUITY"));
        QVERIFY(f.Frame.edLender->isReadOnly());
        for (QWidget* w : std::initializer_list<QWidget*>{f.Frame.edPriority, f.Frame.spDeferUntilMonth,
                                                          f.Frame.cbSplitDebtRatio, f.Frame.edRatio})
            QVERIFY(!w->isVisibleTo(&f.Frame));
        QVERIFY(!f.Frame.edLoanType->isEnabled());
        // A rate may still be typed for equity: "7%" stores 0.07 and leaves the lender name as it
        // was.
        Type(f.Frame.edInterestRate, "7%");
        QCOMPARE(equity->InterestRate(), 0.07);
        QCOMPARE(equity->LenderName(), std::string("EQUITY"));
    }

    void changingTheLenderKeepsAnExactRate() {
        TLoanFixture f;
        TQuenLoan* debt = f.Loans().GetDebtLoan();
        // 0.06125 is shown to two decimals as 6.13%; the test checks that storing another field
        // does not write that rounded rate back into the loan.
        debt->SetInterestRate(0.06125);
        const auto before = SavedLines(f.Shell.Scheme(), "before.qvd");
        f.Frame.SetLoan(debt);
        QCOMPARE(f.Frame.edInterestRate->text(), QString("6.13%"));
        f.Frame.edLender->setText("Lloyds");
        // Return commits the lender edit, which stores the whole editor.
        QTest::keyClick(f.Frame.edLender, Qt::Key_Return);
        QCOMPARE(debt->LenderName(), std::string("Lloyds"));
        const auto after = SavedLines(f.Shell.Scheme(), "after.qvd");
        // Only the InterestRate lines are compared, because the lender change alters other lines.
        auto rateLines = [](const std::vector<std::string>& lines) {
            std::vector<std::string> rates;
            for (const auto& line : lines)
                if (line.starts_with("InterestRate=")) rates.push_back(line);
            return rates;
        };
        QCOMPARE(rateLines(after), rateLines(before));
        // The exact rate, not 0.0613, must still be in the saved text.
        QVERIFY(std::find(after.begin(), after.end(), "InterestRate=0.06125") != after.end());
    }

    void aTrackingEquityFollowsTheDebtRatio() {
        TLoanFixture f;
        f.Loans().GetEquityLoan()->SetEquityLoanShouldTrackDebt(true);
        f.Frame.SetLoan(f.Loans().GetDebtLoan());
        // With tracking on, a 60% debt ratio gives the equity 1 - 0.6 = 0.4.
        Type(f.Frame.edRatio, "60%");
        QCOMPARE(f.Loans().GetDebtLoan()->DebtRatio(), 0.6);
        QCOMPARE(f.Loans().GetEquityLoan()->DebtRatio(), 0.4);
    }

    void refusedValuesChangeNothing() {
        TLoanFixture f;
        TQuenLoan* debt = f.Loans().GetDebtLoan();
        f.Frame.SetLoan(debt);
        const auto before = f.Shell.Scheme().SaveToLines();
        // The lender is typed but not committed; the priority commit then stores every field and
        // is refused as a whole.
        f.Frame.edLender->setText("Other bank");  // typed, then refused with the priority
        Type(f.Frame.edPriority, "5,000,000,000");
        // Nothing of the refused store, not even the lender, reaches the scheme.
        QCOMPARE(f.Shell.Scheme().SaveToLines(), before);
        QCOMPARE(f.Shell.Prompts.Errors.size(), std::size_t(1));
        QVERIFY(f.Shell.Prompts.Errors[0].starts_with("This is the error: "));
        // After the refusal the editor shows the loan again, so the typed lender is replaced by
        // the stored one.
        QCOMPARE(f.Frame.edLender->text(), QString("Barclays"));
    }

    void refusedStoresLeaveTheFileTextIdentical() {
        // What is typed before the store; the store refuses part of it.
        struct TCase {
            const char* Name;
            bool Equity;    // the loan shown
            bool Tracking;  // the equity keeps its ratio at 1 minus the debt's
            std::function<void(TQuenLoanFrame&)> Typed;
            const char* Refused;  // the last typing, into this field
            const char* Text;
            const char* Message;  // how the refusal begins
        };
        // Three refusals: two on the debt loan, with and without a tracking equity, and one on the
        // equity loan's rate.
        const TCase cases[] = {
            {"a lender and a rate, then a priority out of range", false, false,
             [](TQuenLoanFrame& frame) {
                 frame.edLender->setText("Other bank");
                 frame.edInterestRate->setText("9%");
             },
             "edPriority", "5,000,000,000", "This is the error: "},
            {"a debt ratio the tracking equity would follow, then a priority out of range", false, true,
             [](TQuenLoanFrame& frame) { frame.edRatio->setText("60%"); }, "edPriority", "5,000,000,000",
             "This is the error: "},
            {"an equity rate that is no number", true, true, [](TQuenLoanFrame&) {}, "edInterestRate", "abc%",
             "Interest Rate: \"abc%\" is not"},
        };
        for (const TCase& c : cases) {
            TLoanFixture f;
            // Tracking is set before SetLoan so the frame shows the loan in that state.
            f.Loans().GetEquityLoan()->SetEquityLoanShouldTrackDebt(c.Tracking);
            TQuenLoan* loan = c.Equity ? f.Loans().GetEquityLoan() : f.Loans().GetDebtLoan();
            f.Frame.SetLoan(loan);
            const std::string before = SchemeText(f.Shell.Scheme());
            // The lender shown before any typing, against which the editor is checked after the
            // refusal.
            const QString lender = f.Frame.edLender->text();
            // Cleared so that exactly one refusal, the one from this case, is counted.
            f.Shell.Prompts.Errors.clear();
            c.Typed(f.Frame);
            // The edit is found by object name, so Refused must match the widget's object name
            // exactly.
            Type(f.Frame.findChild<TZEBrzEdit*>(c.Refused), c.Text);
            QVERIFY2(SchemeText(f.Shell.Scheme()) == before, c.Name);
            QVERIFY2(f.Shell.Prompts.Errors.size() == 1, c.Name);
            QVERIFY2(f.Shell.Prompts.Errors[0].starts_with(c.Message), f.Shell.Prompts.Errors[0].c_str());
            QCOMPARE(f.Frame.edLender->text(), lender);  // the editor shows the loan again
        }
    }

    void theSliderSplitsAsBeforeOnEveryExample() {
        // Debt takes 100 - p percent and equity p percent, each from its whole percent, so
        // the ratios are the exact literals; whether or not the equity tracks the debt (none
        // of the examples' equity loans does).
        struct TPosition {
            int P;
            double Debt, Equity;
            const char* Counter;
        };
        // Each position p gives debt (100 - p) / 100 and equity p / 100: p 58 gives 0.42 and 0.58,
        // and the ends 0 and 100 give a loan of 0.
        const TPosition positions[] = {{30, 0.7, 0.3, "Debt: 70% / 30% Equity"},
                                       {58, 0.42, 0.58, "Debt: 42% / 58% Equity"},
                                       {2, 0.98, 0.02, "Debt: 98% / 2% Equity"},
                                       {100, 0, 1, "Debt: 0% / 100% Equity"},
                                       {0, 1, 0, "Debt: 100% / 0% Equity"}};
        for (const char* example : {"TestData.qvd", "LeaseholdLetUnits.qvd", "WorkedExample.qvd"}) {
            for (const bool tracking : {false, true}) {
                TShell shell;
                shell.Load(Examples + "/" + example);
                TQuenLoanManager& loans = shell.Scheme().LoanManager();
                loans.GetEquityLoan()->SetEquityLoanShouldTrackDebt(tracking);
                TQuenLoanManagerFrame frame(*shell.Manager, shell.Prompts);
                frame.show();
                frame.UpdateDisplay();
                for (const TPosition& at : positions) {
                    // Names the example, tracking flag and position in a failure message.
                    const QString where = QString("%1, tracking %2, p %3").arg(example).arg(tracking).arg(at.P);
                    // Settle elsewhere first, so every position is a move.
                    frame.tbLoanEquity->setValue(at.P == 50 ? 52 : 50);
                    frame.tbLoanEquity->setValue(at.P);
                    // Exact equality, not a fuzzy compare, because each ratio is taken from a
                    // whole percent.
                    QVERIFY2(loans.GetDebtLoan()->DebtRatio() == at.Debt, qPrintable(where));
                    QVERIFY2(loans.GetEquityLoan()->DebtRatio() == at.Equity, qPrintable(where));
                    QCOMPARE(frame.lbCounter->text(), QString(at.Counter));
                }
            }
        }
        // The split takes a whole percent from 0 to 100 and nothing else.
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        const std::string before = SchemeText(shell.Scheme());
        // 101 and -1 must both throw, and the scheme text must be unchanged after both.
        QVERIFY_THROWS_EXCEPTION(EQuentivaError, shell.Scheme().LoanManager().SetDebtEquityBalance(101));
        QVERIFY_THROWS_EXCEPTION(EQuentivaError, shell.Scheme().LoanManager().SetDebtEquityBalance(-1));
        QVERIFY(SchemeText(shell.Scheme()) == before);
    }

    void theSliderBalancesAndRecalculates() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TQuenLoanManagerFrame frame(*shell.Manager, shell.Prompts);
        frame.show();
        frame.UpdateDisplay();
        QVERIFY(frame.tbLoanEquity->isEnabled());
        QVERIFY(!frame.lbExplanation->isVisibleTo(&frame));
        frame.tbLoanEquity->setFocus();
        // Set to 32, then one Left key step of 2 lands on 30, so debt 0.7 and equity 0.3.
        frame.tbLoanEquity->setValue(32);
        QTest::keyClick(frame.tbLoanEquity, Qt::Key_Left);  // one keyboard step of 2
        QCOMPARE(frame.tbLoanEquity->value(), 30);
        TQuenLoanManager& loans = shell.Scheme().LoanManager();
        QCOMPARE(loans.GetDebtLoan()->DebtRatio(), 0.7);
        QCOMPARE(loans.GetEquityLoan()->DebtRatio(), 0.3);
        QCOMPARE(frame.lbCounter->text(), QString("Debt: 70% / 30% Equity"));
        // The figures are those of a fresh calculation of the same inputs.
        const std::string saved = Home() + "slider.qvd";
        shell.Scheme().SaveToFile(saved);
        TQuenScheme fresh;
        fresh.LoadFromFile(saved);
        QCOMPARE(fresh.LoanManager().GetDebtLoan()->DebtRatio(), 0.7);
        fresh.SetUpdating(false);
        fresh.UpdateCalculation();
        QCOMPARE(shell.Scheme().SiteValue(), fresh.SiteValue());
        QCOMPARE(shell.Scheme().ProfitAmount(), fresh.ProfitAmount());

        // With a third loan the slider is disabled and the explanation label appears.
        shell.Scheme().LoanManager().AddLoan("Third", 0.07);
        frame.UpdateDisplay();
        QVERIFY(!frame.tbLoanEquity->isEnabled());
        QVERIFY(frame.lbExplanation->isVisibleTo(&frame));
    }

    void theViewerHasAColumnPerMonthAndTheTotals() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TQuenScheme& scheme = shell.Scheme();
        TLoanPaymentViewerForm form;
        form.SetScheme(&scheme);
        const TLoanPaymentsModel& model = *form.Model();
        const int months = scheme.TotalNumberOfMonths();
        // Column 0 holds the row labels under the header "Month"; columns 1 to months are headed
        // M1 up to M followed by the last month's number.
        QCOMPARE(model.columnCount(), months + 1);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Month"));
        QCOMPARE(model.headerData(months, Qt::Horizontal, Qt::DisplayRole).toString(), QString("M%1").arg(months));
        QStringList labels;
        for (int r = 0; r < model.rowCount(); ++r) labels << model.index(r, 0).data().toString();
        const QString debt = QString::fromStdString(scheme.LoanManager().GetDebtLoan()->DisplayName());
        const QString equity = QString::fromStdString(scheme.LoanManager().GetEquityLoan()->DisplayName());
        // The empty labels are spacer rows between the loan rows and the totals and before the
        // month total.
        QCOMPARE(labels, QStringList({debt + ": Principal", equity + ": Principal", "", "Total Loans", "Total Equity",
                                      "Total Loans + Equity", "", "Month Total"}));
        // The totals row adds up the loans' rows in every month.
        for (int m = 1; m <= months; ++m) {
            // Row 5 is "Total Loans + Equity"; only a non-empty text for each month is checked
            // here, not the sum.
            const QString total = model.index(5, m).data().toString();
            QVERIFY2(!total.isEmpty(), qPrintable(QString("month %1").arg(m)));
        }
    }

    void twentyFourMonthsGiveTwentyFiveColumns() {
        TShell shell;
        shell.Load(Examples + "/TestData.qvd");
        TQuenScheme& scheme = shell.Scheme();
        // Shorten the scheme to 24 months: one unit built and sold inside them.
        while (scheme.UnitManager().NumberOfUnits() > 1) scheme.UnitManager().DeleteUnit(1);
        // The one remaining unit is built from month 1 for 20 months.
        TQuenUnit& unit = scheme.UnitManager().GetUnit(0);
        unit.SetBuildMonthStart(1);
        unit.SetBuildDurationMonths(20);
        unit.SetSalesDurationMonth(3);
        // The second call shifts the sales duration by the gap between 24 and the total the first
        // call produced: a total of 26 gives 3 + 24 - 26 = 1.
        unit.SetSalesDurationMonth(3 + 24 - scheme.TotalNumberOfMonths());
        shell.Manager->UpdateAndBroadcast();
        QCOMPARE(scheme.TotalNumberOfMonths(), 24);
        TLoanPaymentsModel model;
        model.SetScheme(&scheme);
        // 24 months give 24 month columns plus the label column, the last headed M24.
        QCOMPARE(model.columnCount(), 25);
        QCOMPARE(model.headerData(24, Qt::Horizontal, Qt::DisplayRole).toString(), QString("M24"));
    }
};

QUENTIVA_GUI_TEST_MAIN(LoanEditorsTest)
#include "LoanEditors_test.moc"
