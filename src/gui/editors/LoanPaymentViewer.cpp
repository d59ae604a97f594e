/*
 * Shows a read-only grid of loan drawdowns, with a label column and one column per month of the
 * scheme. WriteOutLoanPayments builds each row once per scheme as a label plus a function that
 * reads the row's figure from one month's payment collection period. data calls that function for
 * the cell's month each time the cell is asked for, so no figure is cached. The form sizes its
 * month columns from the model's text after the scheme is set, and ShowViewer runs the form as a
 * modal dialog.
 */
#include "gui/editors/LoanPaymentViewer.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/widgets/EditorSupport.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "foundation/NumberFormat.h"
#include "ledger/QuenCashflow.h"
#include "scheme/QuenScheme.h"

namespace quentiva::gui {

namespace {

using TFigure = std::optional<double>;

// nullptr when the loan has no record in that month, which shows as an empty cell.
const TQuenLoanPayment* RecordFor(const TQuenPaymentCollectionPeriod& period, const TQuenLoan* loan) {
    return period.LoanPaymentManager().GetLoanPaymentForObject(loan);
}

}  // namespace

TLoanPaymentsModel::TLoanPaymentsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TLoanPaymentsModel::SetScheme(const TQuenScheme* scheme) {
    FScheme = scheme;
    WriteOutLoanPayments();
}

// Resets the whole model; with no scheme it leaves no rows and only the label column.
void TLoanPaymentsModel::WriteOutLoanPayments() {
    beginResetModel();
    fRows.clear();
    fMonths = 0;
    if (FScheme != nullptr) {
        // A negative month count is clamped to 0, which leaves no month columns.
        fMonths = std::max(0, FScheme->TotalNumberOfMonths());
        std::vector<TQuenLoan*> loans;
        FScheme->LoanManager().GetListOfLoansEquityLast(loans);
        const bool split = FScheme->LoanManager().SplitDebtRatio();
        for (const TQuenLoan* loan : loans) {
            const QString name = ToQ(loan->DisplayName());
            // Turns a pointer to one of the record's amount fields into a row function, so the six
            // split rows differ only in the field they read.
            auto field = [loan](double TQuenLoanPayment::*member) {
                return [loan, member](const TQuenPaymentCollectionPeriod& p) -> TFigure {
                    const TQuenLoanPayment* record = RecordFor(p, loan);
                    return record != nullptr ? TFigure(record->*member) : std::nullopt;
                };
            };
            // With the debt ratio split, each loan gets six rows and a blank row comes before each
            // equity loan; without it, each loan gets one Principal row.
            if (split) {
                if (loan->EquityLoan()) fRows.push_back({});  // a blank separator row
                fRows.push_back({name + ": Build Costs", field(&TQuenLoanPayment::FBuildCostsAmount)});
                fRows.push_back(
                    {name + ": Additional Build Costs", field(&TQuenLoanPayment::FAdditionalBuildCostsAmount)});
                fRows.push_back({name + ": Build and Additional Costs",
                                 field(&TQuenLoanPayment::FBuildAndAdditionalBuildCostsAmount)});
                fRows.push_back({name + ": Site Purchase", field(&TQuenLoanPayment::FSitePurchaseAmount)});
                fRows.push_back({name + ": Site Costs", field(&TQuenLoanPayment::FSiteCostsAmount)});
                fRows.push_back({name + ": Misc Costs", field(&TQuenLoanPayment::FMiscCostsAmount)});
            } else {
                fRows.push_back({name + ": Principal", [loan](const TQuenPaymentCollectionPeriod& p) -> TFigure {
                                     const TQuenLoanPayment* record = RecordFor(p, loan);
                                     return record != nullptr ? TFigure(record->GetTotalAmountBorrowed())
                                                              : std::nullopt;
                                 }});
            }
        }
        // Blank rows have an empty label and no function, so data shows nothing in any of their
        // cells.
        fRows.push_back({});
        fRows.push_back({"Total Loans", [](const TQuenPaymentCollectionPeriod& p) -> TFigure {
                             return p.LoanPaymentManager().GetTotalAmountBorrowedExcludingEquity();
                         }});
        fRows.push_back({"Total Equity", [](const TQuenPaymentCollectionPeriod& p) -> TFigure {
                             return p.LoanPaymentManager().GetEquityTotalAmountBorrowed();
                         }});
        fRows.push_back({"Total Loans + Equity", [](const TQuenPaymentCollectionPeriod& p) -> TFigure {
                             return p.LoanPaymentManager().GetTotalAmountBorrowed();
                         }});
        fRows.push_back({});
        fRows.push_back({"Month Total", [](const TQuenPaymentCollectionPeriod& p) -> TFigure {
                             return p.GetTotalForMonth(cptDebtPrincipal) + p.GetTotalForMonth(cptEquityPrincipal);
                         }});
    }
    endResetModel();
}

int TLoanPaymentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TLoanPaymentsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fMonths + 1; }

QVariant TLoanPaymentsModel::data(const QModelIndex& index, int role) const {
    // The model reads the scheme through this pointer whenever a cell is asked for, so the scheme
    // must stay alive while the table shows it.
    if (!index.isValid() || FScheme == nullptr || index.row() >= static_cast<int>(fRows.size())) return {};
    const TRow& row = fRows[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    if (index.column() == 0) return row.Label;
    if (!row.Figure) return {};
    const TQuenPaymentCollectionPeriod* period = nullptr;
    try {
        // Column m is month m, since column 0 holds the label.
        period = FScheme->Cashflow().GetPaymentCollectionForMonth(index.column());
    } catch (...) {
        return {};  // a ledger that does not reach the month shows nothing there
    }
    if (period == nullptr) return {};
    const TFigure figure = row.Figure(*period);
    if (!figure) return {};
    // Amounts always show two decimals, whatever the user's currency setting says.
    TFormatSettings settings = CurrentFormatSettings();
    settings.CurrencyDecimals = 2;
    return ToQ(FormatCurrency(*figure, settings));
}

QVariant TLoanPaymentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    // Months are numbered from 1, so column 3 is headed "M3".
    return section == 0 ? QStringLiteral("Month") : QStringLiteral("M%1").arg(section);
}

TLoanPaymentViewerForm::TLoanPaymentViewerForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LoanPaymentViewerForm");
    setWindowTitle(QStringLiteral("LoanPaymentViewerForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fModel = new TLoanPaymentsModel(this);
    sgLoans = new QTableView(this);
    sgLoans->setObjectName("sgLoans");
    sgLoans->setModel(fModel);
    sgLoans->verticalHeader()->hide();
    sgLoans->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // SetScheme replaces this size once the figures are known.
    sgLoans->horizontalHeader()->setDefaultSectionSize(100);
    sgLoans->verticalHeader()->setDefaultSectionSize(22);
    sgLoans->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(sgLoans);
    resize(980, 420);
}

void TLoanPaymentViewerForm::SetScheme(const TQuenScheme* scheme) {
    fModel->SetScheme(scheme);
    // Every month column as wide as the widest figure, so that no amount is cut.
    const QFontMetrics metrics(sgLoans->font());
    // The width of "M0000" is the lower bound, so headers up to four digits fit. Each month column
    // then gets the widest cell text plus 16 pixels, for example 84 + 16 = 100. Measuring
    // evaluates every cell once.
    int widest = metrics.horizontalAdvance(QStringLiteral("M0000"));
    for (int column = 1; column < fModel->columnCount(); ++column)
        for (int row = 0; row < fModel->rowCount(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(fModel->index(row, column).data().toString()));
    sgLoans->horizontalHeader()->setDefaultSectionSize(widest + 16);
    sgLoans->resizeColumnToContents(0);
}

// The dialog lives on the stack and exec blocks until it closes, so the scheme only needs to stay
// valid for that time.
void TLoanPaymentViewerForm::ShowViewer(const TQuenScheme* scheme, QWidget* parent) {
    TLoanPaymentViewerForm form(parent);
    form.SetScheme(scheme);
    form.exec();
}

}  // namespace quentiva::gui
