#pragma once
// The horizontal cashflow as a table model for the cashflow grid: a column per month,
// the descriptions as the row headers (so they stay in view however far the grid
// scrolls), heading rows in bold. Widths are measured once per fill.
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <vector>

#include "reports/QuenDataTable.h"

namespace quentiva {
class TQuenScheme;
}

namespace quentiva::gui {

class TCashflowGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCashflowGridModel(QObject* parent = nullptr);

    // Fills from the scheme's horizontal cashflow; measures every column with the font.
    void Fill(TQuenScheme& scheme, const QFont& font);
    void Clear();
    bool IsFilled() const { return fFilled; }
    const TQuenDataTable& Table() const { return fTable; }
    // Widths in pixels of each shown column and of the descriptions, from the last fill.
    const std::vector<int>& ColumnWidths() const { return fWidths; }
    int DescriptionWidth() const { return fDescriptionWidth; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString Text(int row, int column) const;
    QString ColumnCaption(int column) const;
    QString Description(int row) const;
    bool IsHeadingRow(int row) const;

private:
    int FieldOf(int column) const { return fFields[static_cast<std::size_t>(column)]; }
    TQuenDataTable fTable;
    std::vector<int> fFields;  // the table's fields shown, in order (Description, Index, DisplayIndex left out)
    std::vector<std::vector<QString>> fTexts;
    std::vector<QString> fDescriptions;
    std::vector<bool> fHeading;
    std::vector<int> fWidths;
    int fDescriptionWidth = 0;
    QFont fFont, fBold;
    bool fFilled = false;
};

}  // namespace quentiva::gui
