#pragma once
// The cost group editor's working copy: one row per line of the group, in order,
// with every field of the line the editor shows plus those it only carries (the
// basis formula, the month and the loading flag), so that a store never loses them.
#include <QAbstractTableModel>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quentiva {
class TQuenCost;
class TQuenCostGroup;
}  // namespace quentiva

namespace quentiva::gui {

struct TCostRow {
    QString ID;
    QString CostName;
    QString GroupName;
    double Amount = 0;  // as the user sees it: money, or percent for the rate bases, positive for revenue
    QString Comments;
    QString Basis = QStringLiteral("Build Costs");
    int SortIndex = 0;
    QString MonthPercentage;
    int LinkedTrigger = 0;
    QString ManualTrigger = QStringLiteral("One payment at start of build");
    QString CostCashflowType = QStringLiteral("Additional Build");
    bool RevenueItem = false;
    bool CashflowTypeNotSet = false;
    QString CostAppliedTo = QStringLiteral("All");
    // Carried from the line, written back unchanged.
    std::string BasisFormula;
    int Month = 0;
    bool BasisManualTypeChangedOnLoading = false;
    // The linked trigger of a line whose basis does not use one (fixed amounts, stamp duty).
    int CarriedLinkedTrigger = 0;
};

bool IsFixedAmountBasis(const QString& basis);
bool IsStampDutyBasis(const QString& basis);
// The amount column's text: currency without decimals, "UK Com"/"UK Resi"/"Scot Resi",
// or the percent with 3 decimals and "%".
QString AmountText(const TCostRow& row);
// A typed amount: the currency symbol, thousands separators and "%" removed; nothing
// when what is left is not a number.
std::optional<double> AmountFromText(const QString& text);

// The rows of a group, as the editor shows them.
std::vector<TCostRow> RowsOfGroup(const TQuenCostGroup& group);
// Rebuilds the group's lines from the rows in row order (sort indexes 1..n); afterwards
// each row's SortIndex is its line's. A row that is refused raises an error naming it,
// with the group part-written: run it inside an edit transaction of the scheme.
void StoreRowsIntoGroup(std::vector<TCostRow>& rows, TQuenCostGroup& group, const std::string& groupName);

class TCostRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCostRowsModel(QObject* parent = nullptr);

    void SetRows(std::vector<TCostRow> rows);
    std::vector<TCostRow>& Rows() { return fRows; }
    const std::vector<TCostRow>& Rows() const { return fRows; }
    TCostRow* Row(int row);
    void AppendRow(const TCostRow& row);
    void RemoveRowAt(int row);
    // Refreshes the row's cells after its fields were changed directly.
    void RowChanged(int row);
    std::optional<std::string> FirstBadCell() const;
    void ClearBadCells() { fBad.clear(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    void rowPosted(int row);

private:
    std::vector<TCostRow> fRows;
    std::map<int, QString> fBad;  // rows whose typed amount is not a number
};

}  // namespace quentiva::gui
