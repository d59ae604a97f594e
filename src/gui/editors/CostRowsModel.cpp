/*
 * Moves a cost group's lines into editable rows and back, and shows the rows as a two-column table
 * of name and amount. RowsOfGroup reads each line into a TCostRow, and AddRowAsLine reverses that
 * conversion when StoreRowsIntoGroup clears the group and re-adds every row. Besides the rows, the
 * model keeps in fBad the raw text of each amount cell whose typed value did not parse. That cell
 * shows the typed text until a good value replaces it, the row is removed or the rows are reset.
 */
#include "gui/editors/CostRowsModel.h"

#include <QColor>
#include <cmath>

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "gui/widgets/EditorSupport.h"
#include "foundation/FormatSettings.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/unQuenTypes.h"

namespace quentiva::gui {

// Matched on the basis's display text, as the rows hold it; these two bases show their amount as
// money rather than a percent.
bool IsFixedAmountBasis(const QString& basis) {
    return basis == QStringLiteral("Fixed amount/scheme") || basis == QStringLiteral("Fixed amount/unit");
}

// Covers every basis whose text starts with "Stamp Duty"; for these the amount cell shows a band
// label and is read-only (see flags).
bool IsStampDutyBasis(const QString& basis) { return basis.startsWith(QStringLiteral("Stamp Duty")); }

// Fixed amounts use the user's currency settings with decimals forced to 0, and the three stamp
// duty bases show a short label in place of their amount. Every other basis shows a percent, so an
// Amount of 5 gives "5.000%".
QString AmountText(const TCostRow& row) {
    if (IsFixedAmountBasis(row.Basis)) {
        TFormatSettings settings = CurrentFormatSettings();
        settings.CurrencyDecimals = 0;
        return ToQ(FormatCurrency(row.Amount, settings));
    }
    if (row.Basis == QStringLiteral("Stamp Duty UK Commercial")) return QStringLiteral("UK Com");
    if (row.Basis == QStringLiteral("Stamp Duty UK Residential")) return QStringLiteral("UK Resi");
    if (row.Basis == QStringLiteral("Stamp Duty Scottish")) return QStringLiteral("Scot Resi");
    return ToQ(FormatFloat("#,##0.000;-#,##0.000;0.000", row.Amount)) + "%";
}

// Removes the current currency string, the thousands separator and any "%" before parsing, so
// "1,250 %" reads as 1250 under a comma separator. Text left empty counts as 0, not as bad input,
// and an infinite or NaN result is refused like unparsable text.
std::optional<double> AmountFromText(const QString& typed) {
    const TFormatSettings& settings = CurrentFormatSettings();
    QString text = typed.trimmed();
    if (!settings.CurrencyString.empty()) text.remove(ToQ(settings.CurrencyString));
    if (!settings.ThousandSeparator.empty()) text.remove(ToQ(settings.ThousandSeparator));
    text.remove('%');
    text = text.trimmed();
    if (text.isEmpty()) return 0.0;
    const std::optional<double> number = TextToFloat(FromQ(text), settings);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

// Row IDs are the line's position in the group. Rate amounts are stored as fractions and shown as
// percent, and revenue lines are negated, so a stored revenue rate of -0.05 becomes -5 and then 5.
std::vector<TCostRow> RowsOfGroup(const TQuenCostGroup& group) {
    std::vector<TCostRow> rows;
    for (int i = 0; i < group.NumberOfCosts(); ++i) {
        const TQuenCost& cost = *group.GetCost(i);
        TCostRow row;
        row.ID = QString::number(i);
        row.CostName = ToQ(cost.CostName());
        row.GroupName = ToQ(group.GroupName());
        row.Amount = cost.IsFixedAmount() ? cost.Amount() : cost.Amount() * 100;
        if (cost.RevenueItem()) row.Amount = -row.Amount;
        row.Basis = ToQ(BasisToText(cost.Basis()));
        row.SortIndex = cost.SortIndex();
        row.RevenueItem = cost.RevenueItem();
        row.CostCashflowType = ToQ(CashflowTypeToText(cost.CashflowType()));
        row.ManualTrigger = ToQ(ManualTriggerToText(cost.ManualTriggerType()));
        // Pre-sale rent uses codes 1 (start of the pre-sale rent period), 2 (sale) and 3 (manual),
        // with 0 for any other trigger; every other basis only tells manual (1) apart from the
        // rest (0). AddRowAsLine reads the same codes back.
        if (cost.Basis() == btPreSaleRent) {
            switch (cost.LinkedTriggerType()) {
                case cltStartPreSaleRentPeriod: row.LinkedTrigger = 1; break;
                case cltSale: row.LinkedTrigger = 2; break;
                case cltManual: row.LinkedTrigger = 3; break;
                default: row.LinkedTrigger = 0; break;
            }
        } else {
            row.LinkedTrigger = cost.LinkedTriggerType() == cltManual ? 1 : 0;
        }
        row.CostAppliedTo = ToQ(AppliedToToText(cost.CostAppliedTo()));
        row.MonthPercentage = ToQ(cost.GetMonthPercentagesAsNameValueString());
        row.CashflowTypeNotSet = cost.CashflowTypeNotSet();
        row.BasisFormula = cost.BasisFormula();
        row.Month = cost.Month();
        row.BasisManualTypeChangedOnLoading = cost.BasisManualTypeChangedOnLoading();
        // The raw enum value, written back as it is for bases that ignore LinkedTrigger.
        row.CarriedLinkedTrigger = static_cast<int>(cost.LinkedTriggerType());
        rows.push_back(row);
    }
    return rows;
}

namespace {

// Adds one row as a new line at the end of the group and undoes RowsOfGroup's scaling. Only the
// two manual bases keep their amount as money; any other basis divides by 100, so 5 goes back to
// 0.05. Revenue amounts are negated again.
void AddRowAsLine(const TCostRow& row, TQuenCostGroup& group) {
    const TBasisType basis = BasisFromText(FromQ(row.Basis));
    const bool fixed = basis == btManualGlobal || basis == btManualPerUnit;
    double amount = fixed ? row.Amount : row.Amount / 100;
    if (row.RevenueItem) amount = -amount;
    TQuenCost& cost = *group.AddCost(FromQ(row.CostName), amount, basis, true);
    cost.SetRevenueItem(row.RevenueItem);
    cost.SetCashflowType(CashflowTypeFromText(FromQ(row.CostCashflowType)));
    cost.SetManualTriggerType(ManualTriggerFromText(FromQ(row.ManualTrigger)));
    if (fixed || cost.IsBandedStampDuty()) {
        // Unused by these bases, and kept as the line had it.
        cost.SetLinkedTriggerType(static_cast<TCostLinkedTriggerType>(row.CarriedLinkedTrigger));
    } else if (basis == btPreSaleRent) {
        switch (row.LinkedTrigger) {
            case 1: cost.SetLinkedTriggerType(cltStartPreSaleRentPeriod); break;
            case 2: cost.SetLinkedTriggerType(cltSale); break;
            case 3: cost.SetLinkedTriggerType(cltManual); break;
            // Code 0, or any unknown code, leaves the trigger to the basis's default.
            default: cost.SetLinkedTriggerTypeFromBasis(); break;
        }
    } else if (row.LinkedTrigger != 0) {
        // Any nonzero code on these bases means manual, although RowsOfGroup only writes 1.
        cost.SetLinkedTriggerType(cltManual);
    } else {
        cost.SetLinkedTriggerTypeFromBasis();
    }
    cost.SetBasisFormula(row.BasisFormula);
    cost.SetMonth(row.Month);
    cost.SetBasisManualTypeChangedOnLoading(row.BasisManualTypeChangedOnLoading);
    // Month percentages are read from the row only when the line is manually allocated.
    if (cost.IsManuallyAllocated()) cost.LoadMonthPercentagesFromString(FromQ(row.MonthPercentage));
    cost.SetCashflowTypeNotSet(row.CashflowTypeNotSet);
    cost.SetCostAppliedTo(AppliedToFromText(FromQ(row.CostAppliedTo)));
}

}  // namespace

// A refused row is named with its position counted from 1. The second pass runs only when every
// row was added, and it reads each line's sort index back by position i, matching the order in
// which the lines were added.
void StoreRowsIntoGroup(std::vector<TCostRow>& rows, TQuenCostGroup& group, const std::string& groupName) {
    group.SetGroupName(groupName);
    group.ClearAllCosts();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
            AddRowAsLine(rows[i], group);
        } catch (const std::exception& error) {
            throw EQuentivaError("Cost row " + std::to_string(i + 1) + " (" + FromQ(rows[i].CostName) +
                                 "): " + error.what());
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].SortIndex = group.GetCost(static_cast<int>(i))->SortIndex();
        rows[i].GroupName = ToQ(groupName);
    }
}

TCostRowsModel::TCostRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Clears every bad-cell mark, since the old row numbers no longer apply to the new rows.
void TCostRowsModel::SetRows(std::vector<TCostRow> rows) {
    beginResetModel();
    fRows = std::move(rows);
    fBad.clear();
    endResetModel();
}

// Returns a pointer into the vector, which SetRows, AppendRow or RemoveRowAt can invalidate;
// nullptr when out of range.
TCostRow* TCostRowsModel::Row(int row) {
    if (row < 0 || row >= static_cast<int>(fRows.size())) return nullptr;
    return &fRows[static_cast<std::size_t>(row)];
}

void TCostRowsModel::AppendRow(const TCostRow& row) {
    const int at = static_cast<int>(fRows.size());
    beginInsertRows({}, at, at);
    fRows.push_back(row);
    endInsertRows();
}

// Marks follow their rows: the removed row's mark is dropped and later marks move up one, so marks
// on rows 2 and 5 become 2 and 4 after row 3 is removed.
void TCostRowsModel::RemoveRowAt(int row) {
    if (row < 0 || row >= static_cast<int>(fRows.size())) return;
    beginRemoveRows({}, row, row);
    fRows.erase(fRows.begin() + row);
    std::map<int, QString> moved;
    for (const auto& [r, text] : fBad)
        if (r != row) moved[r > row ? r - 1 : r] = text;
    fBad = std::move(moved);
    endRemoveRows();
}

void TCostRowsModel::RowChanged(int row) {
    if (row < 0 || row >= rowCount()) return;
    Q_EMIT dataChanged(index(row, 0), index(row, 1));
}

// std::map keeps its keys ordered, so this reports the lowest bad row, counted from 1: row 0
// appears as "Cost row 1".
std::optional<std::string> TCostRowsModel::FirstBadCell() const {
    if (fBad.empty()) return std::nullopt;
    return "Cost row " + std::to_string(fBad.begin()->first + 1) + ": '" + FromQ(fBad.begin()->second) +
           "' is not an amount";
}

int TCostRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TCostRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TCostRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TCostRow& row = fRows[static_cast<std::size_t>(index.row())];
    const auto bad = fBad.find(index.row());
    // A marked amount cell shows the typed text on a pink background in place of the formatted
    // amount; revenue rows draw both cells in green.
    const bool badAmount = index.column() == 1 && bad != fBad.end();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (index.column() == 0) return row.CostName;
        if (badAmount) return bad->second;
        return AmountText(row);
    }
    if (role == Qt::TextAlignmentRole && index.column() == 1) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::BackgroundRole && badAmount) return QColor(255, 210, 210);
    if (role == Qt::ForegroundRole && row.RevenueItem) return QColor(0, 110, 0);
    return {};
}

QVariant TCostRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return section == 0 ? QStringLiteral("Cost or Revenue") : QStringLiteral("Amount");
}

Qt::ItemFlags TCostRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const TCostRow& row = fRows[static_cast<std::size_t>(index.row())];
    // A stamp duty amount cell shows a label rather than a number, so only the name of such a row
    // can be edited.
    if (index.column() == 0 || !IsStampDutyBasis(row.Basis)) f |= Qt::ItemIsEditable;
    return f;
}

// A typed amount that fails to parse leaves Amount unchanged and marks the cell, and a later good
// value clears the mark. Returns true either way and emits rowPosted after every edit it accepts.
bool TCostRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount()) return false;
    TCostRow& row = fRows[static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        row.CostName = value.toString();
    } else {
        const std::optional<double> amount = AmountFromText(value.toString());
        if (amount) {
            row.Amount = *amount;
            fBad.erase(index.row());
        } else {
            fBad[index.row()] = value.toString();
        }
    }
    RowChanged(index.row());
    Q_EMIT rowPosted(index.row());
    return true;
}

}  // namespace quentiva::gui
