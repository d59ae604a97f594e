/*
 * Keeps an editable copy of a unit's sale lines for a table view, one TSaleRow per line, and lays
 * out its columns by the look chosen in SetLook. LoadFromUnit fills the rows, and data and setData
 * reach a row's fields through FieldOfColumn, so the same row serves either column layout. Numeric
 * edits pass through NumberOfCell. Text that is not a number is kept in fBadCells, keyed by row
 * and field; it is shown tinted with a tooltip and reported by FirstBadCell until a number
 * replaces it. Each accepted edit recomputes the row total through TSaleLineFigures and emits
 * rowPosted, and per-unit area edits also emit areasRecalculated.
 */
#include "gui/editors/UnitSalesModel.h"

#include <QColor>
#include <cmath>

#include "components/QuenUnit.h"
#include "components/QuenUnitSale.h"
#include "gui/widgets/EditorSupport.h"
#include "foundation/NumberFormat.h"

namespace quentiva::gui {

namespace {

// Area cells show two decimals; the money format below shows whole numbers.
constexpr const char* AreaFormat = "###,###,###.00;(###,###,###);0";
constexpr const char* MoneyFormat = "###,###,###;(###,###,###);0";

// Formats through the foundation number formatter, then converts to QString for the view.
QString Fmt(const char* format, double value) { return ToQ(FormatFloat(format, value)); }

// A typed cell: plain or formatted number text ("1,250", "£3,000"); nothing for text
// without a number or with letters other than a currency sign.
std::optional<double> NumberOfCell(const QVariant& value) {
    // Values that are already numeric pass straight through, without the text checks below.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int) return value.toDouble();
    const QString text = value.toString().trimmed();
    // An emptied cell counts as zero, so clearing a cell never marks it bad.
    if (text.isEmpty()) return 0.0;
    bool digit = false;
    // Scans every character: at least one digit must appear and no letter may, so "12a" and "abc"
    // are refused while "£3,000" goes on to the parser.
    for (const QChar c : text) {
        if (c.isDigit()) digit = true;
        else if (c.isLetter()) return std::nullopt;
    }
    if (!digit) return std::nullopt;
    const double number = NumberFromDisplayText(FromQ(text));
    // A parse that yields infinity or NaN is refused like text without digits.
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

}  // namespace

// Starts in the standard capitalised look, annually in arrears, with the default rent label, so
// the column list exists before any unit is loaded.
TUnitSalesModel::TUnitSalesModel(QObject* parent) : QAbstractTableModel(parent) {
    SetLook(true, false, dtAnnuallyInArrears, fRentLabel);
}

// The reset wraps the whole rebuild so attached views drop their cached rows; bad-cell marks are
// cleared because they name rows of the old list.
void TUnitSalesModel::LoadFromUnit(const TQuenUnit& unit) {
    beginResetModel();
    fRows.clear();
    fBadCells.clear();
    const TQuenUnitSalesManager& sales = unit.UnitSalesManager();
    for (int i = 0; i < sales.NumberOfSales(); ++i) {
        const TQuenUnitSale& line = sales.GetUnitSale(i);
        TSaleRow row;
        // The ID is the line's position in the unit's sales, counting from 0.
        row.ID = QString::number(i);
        row.Description = ToQ(line.Description());
        row.TotalArea = line.SquareArea();
        row.ERVpsf = line.Rate();
        row.Units = line.UnitCount();
        row.AreaPerUnit = line.AreaPerUnit();
        row.ValuePerUnit = line.ValuePerUnit();
        row.TotalERV = line.TotalERV();
        fRows.push_back(row);
    }
    endResetModel();
}

// A full reset is needed because the column count changes: six columns, led by Units, in the
// per-unit view and four otherwise. Marks in fBadCells are keyed by field, not column, so they
// survive a look change.
void TUnitSalesModel::SetLook(bool capitalised, bool perUnitView, TDevValuationType basis, const QString& rentLabel) {
    beginResetModel();
    fCapitalised = capitalised;
    fPerUnit = perUnitView;
    fBasis = basis;
    fRentLabel = rentLabel;
    using F = TSaleField;
    if (fPerUnit) fColumns = {F::Units, F::Description, F::AreaPerUnit, F::TotalArea, F::ValuePerUnit, F::TotalERV};
    else fColumns = {F::Description, F::TotalArea, F::ERVpsf, F::TotalERV};
    endResetModel();
}

// Linear search over the current columns; gives -1 for a field the look does not show, such as
// Units in the standard view.
int TUnitSalesModel::ColumnOf(TSaleField field) const {
    for (std::size_t i = 0; i < fColumns.size(); ++i)
        if (fColumns[i] == field) return static_cast<int>(i);
    return -1;
}

// The new row's total is worked out from its defaults in the current look rather than left at
// zero.
void TUnitSalesModel::AppendRow() {
    const int row = static_cast<int>(fRows.size());
    beginInsertRows({}, row, row);
    TSaleRow added;
    added.ID = QString::number(row);
    added.TotalERV = RowTotal(added);
    fRows.push_back(added);
    endInsertRows();
}

// An out-of-range row returns false and leaves the model untouched.
bool TUnitSalesModel::RemoveRowAt(int row) {
    if (row < 0 || row >= static_cast<int>(fRows.size())) return false;
    beginRemoveRows({}, row, row);
    fRows.erase(fRows.begin() + row);
    // The marks of the removed row go; those below move up with their rows.
    std::map<std::pair<int, TSaleField>, QString> moved;
    // Marks are keyed by row number, so they must follow the rows: removing row 2 with marks on
    // rows 1, 2 and 4 keeps row 1, drops row 2 and moves row 4's mark to row 3.
    for (const auto& [key, text] : fBadCells) {
        if (key.first == row) continue;
        moved[{key.first > row ? key.first - 1 : key.first, key.second}] = text;
    }
    fBadCells = std::move(moved);
    endRemoveRows();
    return true;
}

// Sums TotalArea over every row; a row whose area cell is marked bad still counts its last
// accepted area, since refused text never reaches the row.
double TUnitSalesModel::OverallArea() const {
    double sum = 0;
    for (const TSaleRow& row : fRows) sum += row.TotalArea;
    return sum;
}

// fBadCells is a std::map ordered by row and then by TSaleField's declared order, so "first" is
// the lowest row and, within it, the earliest field, not the leftmost column; the row is shown
// counting from 1.
std::optional<std::string> TUnitSalesModel::FirstBadCell() const {
    if (fBadCells.empty()) return std::nullopt;
    const auto& [key, text] = *fBadCells.begin();
    return "Sale row " + std::to_string(key.first + 1) + ", " + FromQ(Label(key.second)) + ": '" + FromQ(text) +
           "' is not a number";
}

// Hands the row's inputs and the grid's look to TSaleLineFigures, which works out the total; the
// row's TotalERV and AreaPerUnit are not passed.
TSaleLineFigures TUnitSalesModel::Figures(const TSaleRow& row) const {
    return {.Capitalised = fCapitalised,
            .PerUnitView = fPerUnit,
            .Basis = fBasis,
            .SquareArea = row.TotalArea,
            .Rate = row.ERVpsf,
            .UnitCount = row.Units,
            .ValuePerUnit = row.ValuePerUnit};
}

double TUnitSalesModel::RowTotal(const TSaleRow& row) const { return Figures(row).Total(); }

// Labels follow the look: when capitalised the rate column is the rent label plus the basis's
// period suffix, otherwise it reads "Value".
QString TUnitSalesModel::Label(TSaleField field) const {
    switch (field) {
        case TSaleField::ID: return QStringLiteral("ID");
        case TSaleField::Description: return QStringLiteral("Description");
        case TSaleField::TotalArea:
            if (fCapitalised) return QStringLiteral("Area");
            return fPerUnit ? QStringLiteral("Total Area") : QStringLiteral("Area/Units");
        case TSaleField::ERVpsf:
            if (fCapitalised) return fRentLabel + ToQ(RentPeriodSuffix(fBasis));
            return QStringLiteral("Value");
        case TSaleField::Units: return QStringLiteral("Units");
        case TSaleField::AreaPerUnit: return QStringLiteral("Area / unit");
        case TSaleField::ValuePerUnit: return QStringLiteral("Value / Unit");
        case TSaleField::TotalERV: return fCapitalised ? QStringLiteral("Total ERV") : QStringLiteral("Total Value");
    }
    return {};
}

// The rate shows two decimals when capitalised and whole numbers otherwise.
QString TUnitSalesModel::Text(const TSaleRow& row, TSaleField field) const {
    switch (field) {
        case TSaleField::ID: return row.ID;
        case TSaleField::Description: return row.Description;
        case TSaleField::TotalArea: return Fmt(AreaFormat, row.TotalArea);
        case TSaleField::ERVpsf:
            return Fmt(fCapitalised ? "###,###,###.00;(###,###,###.00);-" : "###,###,###;(###,###,###);-", row.ERVpsf);
        case TSaleField::Units: return QString::number(row.Units);
        case TSaleField::AreaPerUnit: return Fmt(AreaFormat, row.AreaPerUnit);
        case TSaleField::ValuePerUnit: return Fmt(MoneyFormat, row.ValuePerUnit);
        case TSaleField::TotalERV: return Fmt(MoneyFormat, row.TotalERV);
    }
    return {};
}

int TUnitSalesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TUnitSalesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fColumns.size());
}

QVariant TUnitSalesModel::data(const QModelIndex& index, int role) const {
    // Rows past the end return an empty value instead of indexing fRows.
    if (!index.isValid() || index.row() >= static_cast<int>(fRows.size())) return {};
    const TSaleRow& row = fRows[index.row()];
    const TSaleField field = FieldOfColumn(index.column());
    const auto bad = fBadCells.find({index.row(), field});
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // A marked cell shows its typed text in both roles, so reopening the editor gives back
        // what was typed.
        if (bad != fBadCells.end()) return bad->second;
        // For numeric fields the edit role hands the editor the raw number while the display role
        // gets formatted text.
        if (role == Qt::EditRole && field != TSaleField::Description && field != TSaleField::ID) {
            switch (field) {
                case TSaleField::TotalArea: return row.TotalArea;
                case TSaleField::ERVpsf: return row.ERVpsf;
                case TSaleField::Units: return row.Units;
                case TSaleField::AreaPerUnit: return row.AreaPerUnit;
                case TSaleField::ValuePerUnit: return row.ValuePerUnit;
                case TSaleField::TotalERV: return row.TotalERV;
                default: break;
            }
        }
        return Text(row, field);
    }
    // Every column except Description is right-aligned.
    if (role == Qt::TextAlignmentRole && field != TSaleField::Description)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::BackgroundRole && bad != fBadCells.end()) return QColor(255, 210, 210);
    if (role == Qt::ToolTipRole && bad != fBadCells.end()) return QStringLiteral("Not a number");
    return {};
}

QVariant TUnitSalesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Vertical headers number rows from 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return {};
    return Label(FieldOfColumn(section));
}

Qt::ItemFlags TUnitSalesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool TUnitSalesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= static_cast<int>(fRows.size())) return false;
    const int r = index.row();
    TSaleRow& row = fRows[r];
    const TSaleField field = FieldOfColumn(index.column());
    // ID and Description are stored as typed, without checks.
    if (field == TSaleField::Description || field == TSaleField::ID) {
        (field == TSaleField::ID ? row.ID : row.Description) = value.toString();
    } else {
        const std::optional<double> number = NumberOfCell(value);
        // Units is also refused above 2e9 in size, keeping the value within the int range of
        // TSaleRow::Units before WholeNumberOf.
        if (!number || (field == TSaleField::Units && std::fabs(*number) > 2e9)) {
            // A refused cell leaves the row's stored values unchanged but still returns true so
            // the editor closes; the typed text stays on show, tinted, and rowPosted still fires.
            fBadCells[{r, field}] = value.toString();
            Q_EMIT dataChanged(index, index);
            Q_EMIT rowPosted(r);
            return true;
        }
        // A valid entry clears any earlier mark on this cell.
        fBadCells.erase({r, field});
        bool areaChanged = false;
        switch (field) {
            case TSaleField::TotalArea:
                row.TotalArea = *number;
                if (fPerUnit) {
                    // In the per-unit view a typed total area is spread over the units, e.g. 1,000
                    // over 4 units gives 250 each; with fewer than one unit the whole area becomes
                    // the area per unit.
                    row.AreaPerUnit = row.Units < 1 ? row.TotalArea : row.TotalArea / row.Units;
                    areaChanged = true;
                }
                break;
            case TSaleField::ERVpsf: row.ERVpsf = *number; break;
            case TSaleField::Units:
                row.Units = WholeNumberOf(*number);
                if (fPerUnit) {
                    // The total area follows the new count, e.g. 3 units of 250 give 750.
                    row.TotalArea = row.Units * row.AreaPerUnit;
                    areaChanged = true;
                }
                break;
            case TSaleField::AreaPerUnit:
                row.AreaPerUnit = *number;
                if (fPerUnit) {
                    row.TotalArea = row.Units * row.AreaPerUnit;
                    areaChanged = true;
                }
                break;
            case TSaleField::ValuePerUnit: row.ValuePerUnit = *number; break;
            default: break;
        }
        // The one field worked backwards: SetTotal adjusts the figures' rate or value per unit,
        // and the total it settles on plus both inputs are copied back to the row.
        if (field == TSaleField::TotalERV) {
            // A typed total sets the rate (or value per unit) behind it.
            TSaleLineFigures figures = Figures(row);
            row.TotalERV = figures.SetTotal(*number);
            row.ERVpsf = figures.Rate;
            row.ValuePerUnit = figures.ValuePerUnit;
        } else {
            // Any other field recomputes the total from the row's inputs.
            row.TotalERV = RowTotal(row);
        }
        if (areaChanged) Q_EMIT areasRecalculated(OverallArea());
    }
    // The whole row is repainted because one edit can change the area, area per unit and total
    // together.
    Q_EMIT dataChanged(this->index(r, 0), this->index(r, columnCount() - 1));
    Q_EMIT rowPosted(r);
    return true;
}

}  // namespace quentiva::gui
