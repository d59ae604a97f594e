#pragma once
// The result table of a sensitivity run as a table model: the second item's values down
// the first column, one column per candidate of the first item. With colouring on, each
// result cell is shaded by its difference from the base cell (every varied input at its
// current value): blue above, orange below, deeper as the difference nears the largest;
// combinations that failed are grey with their own error as their tip. Turned round
// (Transpose), it shows the same combinations with the axes exchanged.
#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quentiva {
class TQuenDataTable;
}

namespace quentiva::gui {

// The shade of a cell whose difference from the base is `fraction` of the largest
// difference (-1 .. 1); every shade keeps black text at a contrast of at least 4.5:1.
QColor HeatColour(double fraction);
// Contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);
inline const QColor FailedCellColour{200, 200, 200};

class TSensitivityGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSensitivityGridModel(QObject* parent = nullptr);

    // Why the combination of a result cell (row, result column) failed.
    using TFailureText = std::function<std::string(int row, int resultColumn)>;

    // Copies the table (empty when it is closed); baseColumn/baseRow locate the base
    // cell (-1: none); each failed cell's tip is "Could not be calculated: " + its reason.
    void Fill(const TQuenDataTable& table, int baseColumn, int baseRow, const TFailureText& failure = {});
    void Clear();
    // The descriptions of the item across (the columns' values) and of the item down.
    void SetAxisTexts(const QString& across, const QString& down);
    QString AcrossText() const { return fAcross; }
    QString DownText() const { return fDown; }
    // Exchanges rows and columns: cell (i, j) becomes cell (j, i), the column captions
    // and the row values change places, as do the axis texts and the base cell.
    void Transpose();
    void SetColourCells(bool value);
    bool ColourCells() const { return fColour; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Value of result cell (row, column of results); nothing for a failed cell.
    std::optional<double> Result(int row, int resultColumn) const;
    QString CellText(int row, int column) const;
    // The tip of a failed cell (empty for every other cell).
    QString CellTip(int row, int column) const;
    QString HeaderText(int column) const;
    // The background of a cell as drawn on screen and on paper (invalid: none).
    QColor CellColour(int row, int column) const;

private:
    struct TRow {
        QString Value;
        std::vector<std::optional<double>> Results;
        std::vector<QString> Texts;
        std::vector<QString> Tips;  // empty for calculated cells
    };
    std::vector<QString> fHeaders;  // "" for the value column, then the captions
    std::vector<TRow> fRows;
    int fBaseColumn = -1, fBaseRow = -1;
    QString fAcross, fDown;
    double fLargest = 0;
    bool fColour = true;
};

}  // namespace quentiva::gui
