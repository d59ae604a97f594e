// The Lender page: its peak debt is the largest monthly debt balance of the ledger,
// it follows a change of the scheme, and without a debt loan the debt figures read
// "n/a (no debt)".
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "GuiTestMain.h"
#include "app/dmQuen.h"
#include "finance/QuenLoan.h"
#include "foundation/NumberFormat.h"
#include "gui/analysis/LenderFrame.h"
#include "ledger/QuenCashflow.h"
#include "support/ScriptedUserPrompts.h"

namespace quentiva::testing {

namespace {

const std::string TestData = std::string(QUENTIVA_EXAMPLES_DIR) + "/TestData.qvd";

QString ValueOf(const QTableWidget& table, const QString& metric) {
    for (int r = 0; r < table.rowCount(); ++r)
        if (table.item(r, 0)->text() == metric) return table.item(r, 1)->text();
    return QStringLiteral("(no row %1)").arg(metric);
}

double LargestDebtBalance(const TQuenScheme& scheme) {
    double peak = 0;
    for (int m = 1; m <= scheme.Cashflow().NumberOfPaymentCollections(); ++m)
        peak = std::max(peak, scheme.Cashflow().GetPaymentCollectionForMonth(m)->TotalLoanBalance());
    return peak;
}

}  // namespace

class LenderFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ShowsTheLedgersFiguresAndNoDebt() {
        TScriptedUserPrompts prompts(false);
        TQuenManager manager(prompts);
        manager.Scheme().LoadFromFile(TestData);
        manager.Scheme().CalculateAsOpened();
        gui::TLenderFrame frame(manager);
        const QTableWidget& table = *frame.Table();
        QCOMPARE(ValueOf(table, "Peak debt"),
                 QString::fromStdString(FormatCurrency(LargestDebtBalance(manager.Scheme()))));

        // The debt loan goes: the page follows the broadcast change.
        TQuenLoanManager& loans = manager.Scheme().LoanManager();
        for (int i = loans.NumberOfLoans() - 1; i >= 0; --i)
            if (!loans.GetLoan(i)->EquityLoan()) loans.DeleteLoan(i);
        manager.UpdateAndBroadcast();
        for (const char* metric : {"Peak debt", "Loan-to-cost", "Loan-to-GDV", "Debt at the site purchase"})
            QCOMPARE(ValueOf(table, metric), QStringLiteral("n/a (no debt)"));
        QCOMPARE(ValueOf(table, "Debt repaid"), QStringLiteral("n/a (no debt)"));
    }
};

}  // namespace quentiva::testing

QUENTIVA_GUI_TEST_MAIN(quentiva::testing::LenderFrameTest)
#include "LenderFrame_test.moc"
