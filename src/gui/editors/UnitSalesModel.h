#pragma once
// The sales grid's working copy of a unit's sale lines: one row per line, the
// standard view (Description, area, rent or price, total) or the per-unit view
// (Units, Description, area per unit, area, value per unit, total value), the
// calculated fields, and cells that hold typed text that is not a number until the
// store refuses them.
#include <QAbstractTableModel>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/unQuenTypes.h"

namespace quentiva {
class TQuenUnit;
struct TSaleLineFigures;
}

namespace quentiva::gui {

enum class TSaleField { ID, Description, TotalArea, ERVpsf, Units, AreaPerUnit, ValuePerUnit, TotalERV };

struct TSaleRow {
    QString ID;
    QString Description;
    double TotalArea = 0;
    double ERVpsf = 0;
    int Units = 1;
    double AreaPerUnit = 1;
    double ValuePerUnit = 1;
    double TotalERV = 0;
};

class TUnitSalesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TUnitSalesModel(QObject* parent = nullptr);

    // Rebuilds the rows from the unit's lines and takes its capitalisation and basis.
    void LoadFromUnit(const TQuenUnit& unit);
    void SetLook(bool capitalised, bool perUnitView, TDevValuationType basis, const QString& rentLabel);
    bool PerUnitView() const { return fPerUnit; }
    bool Capitalised() const { return fCapitalised; }

    const std::vector<TSaleRow>& Rows() const { return fRows; }
    // A new row: ID the row count, Units 1, AreaPerUnit 1.
    void AppendRow();
    bool RemoveRowAt(int row);
    double OverallArea() const;
    // The first cell holding text that is not a number: "Row r, column: 'text' is not a number".
    std::optional<std::string> FirstBadCell() const;

    TSaleField FieldOfColumn(int column) const { return fColumns.at(static_cast<std::size_t>(column)); }
    int ColumnOf(TSaleField field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    // A row's edit was posted (the panel stores the unit).
    void rowPosted(int row);
    // The per-unit view recalculated an area; the panel shows the new overall area.
    void areasRecalculated(double overallArea);

private:
    // The row's figures in the grid's look, as a stored line would hold them.
    TSaleLineFigures Figures(const TSaleRow& row) const;
    double RowTotal(const TSaleRow& row) const;
    QString Label(TSaleField field) const;
    QString Text(const TSaleRow& row, TSaleField field) const;

    std::vector<TSaleRow> fRows;
    std::vector<TSaleField> fColumns;
    std::map<std::pair<int, TSaleField>, QString> fBadCells;
    bool fCapitalised = true;
    bool fPerUnit = false;
    TDevValuationType fBasis = dtAnnuallyInArrears;
    QString fRentLabel = QStringLiteral("ERV psf");
};

}  // namespace quentiva::gui
