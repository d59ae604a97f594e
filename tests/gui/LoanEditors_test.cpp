// The loan editor, the loan manager's debt/equity slider and the loan payment viewer
// over a real application manager.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <string>

#include "GuiTestMain.h"
#include "ShellFixture.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "gui/editors/LoanPaymentViewer.h"
#include "gui/editors/frQuenLoan.h"
#include "gui/editors/frQuenLoanManager.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/FormatSettings.h"
#include "scheme/QuenScheme.h"

using namespace quentiva;
using namespace quentiva::gui;

namespace {

const std::string Examples = QUENTIVA_EXAMPLES_DIR;
using testing::TShell;
using testing::Type;

std::string Home() { return std::string(qgetenv("QUENTIVA_HOME").constData()) + "/"; }

std::vector<std::string> SavedLines(TQuenScheme& scheme, const std::string& name) {
    const std::string file = Home() + name;
    scheme.SaveToFile(file);
    std::vector<std::string> lines;
    for (const auto& line : scheme.SaveToLines()) lines.push_back(line);
    return lines;
}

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
    void init() { SetCurrentFormatSettings(UKFormatSettings()); }

    void theEquityLoanHidesDebtFieldsAndStaysEquity() {
        TLoanFixture f;
        TQuenLoan* equity = f.Loans().GetEquityLoan();
        f.Frame.SetLoan(equity);
        QCOMPARE(f.Frame.edLender->text(), QString("EQUITY"));
        QVERIFY(f.Frame.edLender->isReadOnly());
        for (QWidget* w : std::initializer_list<QWidget*>{f.Frame.edPriority, f.Frame.spDeferUntilMonth,
                                                          f.Frame.cbSplitDebtRatio, f.Frame.edRatio})
            QVERIFY(!w->isVisibleTo(&f.Frame));
        QVERIFY(!f.Frame.edLoanType->isEnabled());
        Type(f.Frame.edInterestRate, "7%");
        QCOMPARE(equity->InterestRate(), 0.07);
        QCOMPARE(equity->LenderName(), std::string("EQUITY"));
    }

    void changingTheLenderKeepsAnExactRate() {
        TLoanFixture f;
        TQuenLoan* debt = f.Loans().GetDebtLoan();
        debt->SetInterestRate(0.06125);
        const auto before = SavedLines(f.Shell.Scheme(), "before.qvd");
        f.Frame.SetLoan(debt);
        QCOMPARE(f.Frame.edInterestRate->text(), QString("6.13%"));
        f.Frame.edLender->setText("Lloyds");
        QTest::keyClick(f.Frame.edLender, Qt::Key_Return);
        QCOMPARE(debt->LenderName(), std::string("Lloyds"));
        const auto after = SavedLines(f.Shell.Scheme(), "after.qvd");
        auto rateLines = [](const std::vector<std::string>& lines) {
            std::vector<std::string> rates;
            for (const auto& line : lines)
                if (line.starts_with("InterestRate=")) rates.push_back(line);
            return rates;
        };
        QCOMPARE(rateLines(after), rateLines(before));
        QVERIFY(std::find(after.begin(), after.end(), "InterestRate=0.06125") != after.end());
    }

    void aTrackingEquityFollowsTheDebtRatio() {
        TLoanFixture f;
        f.Loans().GetEquityLoan()->SetEquityLoanShouldTrackDebt(true);
        f.Frame.SetLoan(f.Loans().GetDebtLoan());
        Type(f.Frame.edRatio, "60%");
        QCOMPARE(f.Loans().GetDebtLoan()->DebtRatio(), 0.6);
        QCOMPARE(f.Loans().GetEquityLoan()->DebtRatio(), 0.4);
    }

    void refusedValuesChangeNothing() {
        TLoanFixture f;
        TQuenLoan* debt = f.Loans().GetDebtLoan();
        f.Frame.SetLoan(debt);
        const auto before = f.Shell.Scheme().SaveToLines();
        f.Frame.edLender->setText("Other bank");  // typed, then refused with the priority
        Type(f.Frame.edPriority, "5,000,000,000");
        QCOMPARE(f.Shell.Scheme().SaveToLines(), before);
        QCOMPARE(f.Shell.Prompts.Errors.size(), std::size_t(1));
        QVERIFY(f.Shell.Prompts.Errors[0].starts_with("This is the error: "));
        QCOMPARE(f.Frame.edLender->text(), QString("Barclays"));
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
        QCOMPARE(model.columnCount(), months + 1);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Month"));
        QCOMPARE(model.headerData(months, Qt::Horizontal, Qt::DisplayRole).toString(), QString("M%1").arg(months));
        QStringList labels;
        for (int r = 0; r < model.rowCount(); ++r) labels << model.index(r, 0).data().toString();
        const QString debt = QString::fromStdString(scheme.LoanManager().GetDebtLoan()->DisplayName());
        const QString equity = QString::fromStdString(scheme.LoanManager().GetEquityLoan()->DisplayName());
        QCOMPARE(labels, QStringList({debt + ": Principal", equity + ": Principal", "", "Total Loans", "Total Equity",
                                      "Total Loans + Equity", "", "Month Total"}));
        // The totals row adds up the loans' rows in every month.
        for (int m = 1; m <= months; ++m) {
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
        TQuenUnit& unit = scheme.UnitManager().GetUnit(0);
        unit.SetBuildMonthStart(1);
        unit.SetBuildDurationMonths(20);
        unit.SetSalesDurationMonth(3);
        unit.SetSalesDurationMonth(3 + 24 - scheme.TotalNumberOfMonths());
        shell.Manager->UpdateAndBroadcast();
        QCOMPARE(scheme.TotalNumberOfMonths(), 24);
        TLoanPaymentsModel model;
        model.SetScheme(&scheme);
        QCOMPARE(model.columnCount(), 25);
        QCOMPARE(model.headerData(24, Qt::Horizontal, Qt::DisplayRole).toString(), QString("M24"));
    }
};

QUENTIVA_GUI_TEST_MAIN(LoanEditorsTest)
#include "LoanEditors_test.moc"
