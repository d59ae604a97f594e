#pragma once
// The loan payment viewer: each loan's drawings month by month from the monthly
// loan ledgers, then the totals of loans, equity, both, and the month's principal
// from the cashflow. A table model, so thousands of months scroll without cells.
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <vector>

class QTableView;

namespace quentiva {
class TQuenScheme;
class TQuenLoan;
class TQuenLoanPayment;
class TQuenPaymentCollectionPeriod;
}  // namespace quentiva

namespace quentiva::gui {

class TLoanPaymentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TLoanPaymentsModel(QObject* parent = nullptr);
    // Sets the scheme and lays out its rows (WriteOutLoanPayments).
    void SetScheme(const TQuenScheme* scheme);
    void WriteOutLoanPayments();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // One row: its label and, per month, the figure when the month has one.
    struct TRow {
        QString Label;
        std::function<std::optional<double>(const TQuenPaymentCollectionPeriod&)> Figure;
    };
    const TQuenScheme* FScheme = nullptr;
    int fMonths = 0;
    std::vector<TRow> fRows;
};

// The window (caption "LoanPaymentViewerForm") holding the grid.
class TLoanPaymentViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoanPaymentViewerForm(QWidget* parent = nullptr);
    void SetScheme(const TQuenScheme* scheme);
    TLoanPaymentsModel* Model() const { return fModel; }
    QTableView* Grid() const { return sgLoans; }
    // Creates the window, fills it, shows it modally and releases it.
    static void ShowViewer(const TQuenScheme* scheme, QWidget* parent);

private:
    TLoanPaymentsModel* fModel;
    QTableView* sgLoans;
};

}  // namespace quentiva::gui
