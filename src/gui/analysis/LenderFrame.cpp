/*
 * Shows the lender metrics of the manager's scheme as a read-only two-column table of names and
 * values. The constructor builds the table, subscribes to the manager's data-changed notification,
 * and fills the table once. Each notification runs Refresh. Refresh recalculates every metric with
 * CalculateLenderMetrics and rewrites all the rows. A metric with no value shows as "n/a" with a
 * reason chosen for that row.
 */
#include "gui/analysis/LenderFrame.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/dmQuen.h"
#include "foundation/NumberFormat.h"
#include "reports/LenderMetrics.h"
#include "scheme/QuenScheme.h"

namespace quentiva::gui {

namespace {

// The four helpers format a present value, or return "n/a (reason)" when the optional is empty.
// Rate turns 0.65 into "65.000%", and Times turns 1.5 into "1.50x".
std::string Money(const std::optional<double>& v, const std::string& none) {
    return v ? FormatCurrency(*v) : "n/a (" + none + ")";
}
std::string Rate(const std::optional<double>& v, const std::string& none) {
    return v ? FormatFloat("0.000", *v * 100) + "%" : "n/a (" + none + ")";
}
std::string Times(const std::optional<double>& v, const std::string& none) {
    return v ? FormatFloat("0.00", *v) + "x" : "n/a (" + none + ")";
}
std::string MonthText(const std::optional<int>& m, const std::string& none) {
    return m ? "month " + std::to_string(*m) : "n/a (" + none + ")";
}

}  // namespace

TLenderFrame::TLenderFrame(TQuenManager& manager, QWidget* parent) : QWidget(parent), fManager(manager) {
    setObjectName("frLender");
    fTable = new QTableWidget(0, 2, this);
    fTable->setHorizontalHeaderLabels({QStringLiteral("Metric"), QStringLiteral("Value")});
    fTable->verticalHeader()->setVisible(false);
    fTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    fTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    fTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fTable);
    // The ticket is kept in a member, and its handler calls Refresh on this frame after every data
    // change.
    fDataChangedTicket = manager.nfyDataChanged.GetNotificationTicket("LenderFrame");
    fDataChangedTicket->SetAfterChangeEvent([this](TZEBNotify*) { Refresh(); });
    Refresh();
}

void TLenderFrame::Refresh() {
    // All the texts are built before the table is touched. An exception therefore replaces the
    // rows whole instead of leaving some of them old.
    std::vector<std::pair<std::string, std::string>> rows;
    try {
        const TLenderMetrics m = CalculateLenderMetrics(fManager.Scheme());
        // With debt, a missing debt figure reads "none". Without debt, every debt row gives the
        // reason "no debt".
        const std::string noDebt = m.HasDebt ? "none" : "no debt";
        rows = {
            {"Peak debt", Money(m.PeakDebt, noDebt)},
            {"Peak debt month", MonthText(m.PeakDebtMonth, noDebt)},
            {"Peak equity", FormatCurrency(m.PeakEquity)},
            {"Peak equity month", MonthText(m.PeakEquityMonth, "no equity")},
            {"Debt at the site purchase", Money(m.DayOneDebt, noDebt)},
            {"  as a share of the site value", Rate(m.DayOneDebtShareOfSite, m.HasDebt ? "no site value" : noDebt)},
            {"Loan-to-cost", Rate(m.LoanToCost, noDebt)},
            {"Loan-to-GDV", Rate(m.LoanToGDV, noDebt)},
            {"Debt interest", Money(m.DebtInterest, noDebt)},
            {"Total interest", FormatCurrency(m.TotalInterest)},
            {"  as a share of total costs", Rate(m.InterestShareOfCosts, "no costs")},
            {"Profit on cost", FormatFloat("0.000", m.ProfitOnCost * 100) + "%"},
            {"Profit on GDV", Rate(m.ProfitOnGDV, "no GDV")},
            {"Return on peak equity", Rate(m.ReturnOnPeakEquity, "no equity")},
            {"Equity multiple", Times(m.EquityMultiple, "no equity")},
            {"Debt repaid", MonthText(m.DebtRepaidMonth, m.DebtRepaidNote)},
            {"IRR (geared)", Rate(m.GearedIRR, "none found")},
            {"IRR (ungeared)", Rate(m.UngearedIRR, "none found")},
        };
    } catch (const std::exception& e) {
        // A scheme that cannot be read shows why rather than stale figures.
        rows = {{"Not available", e.what()}};
    }
    // Setting the row count to the list size drops leftover rows. For example, going from the 18
    // metric rows to the single error row leaves one row.
    fTable->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        // The table takes ownership of each item it is given.
        fTable->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(rows[static_cast<std::size_t>(r)].first)));
        auto* value = new QTableWidgetItem(QString::fromStdString(rows[static_cast<std::size_t>(r)].second));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fTable->setItem(r, 1, value);
    }
}

}  // namespace quentiva::gui
