/*
 * Turns the result table of a sensitivity run into a Qt table model and works out each cell's
 * shade. Fill copies the data table into rows: field 1 gives the row's value, and fields 2 onwards
 * give optional results with their display texts and failure tips. It also finds the largest
 * absolute difference from the base cell, which CellColour divides by before asking HeatColour for
 * a shade. Transpose rebuilds the rows column by column and swaps the base coordinates and axis
 * texts, so the shading still refers to the same combination. data and headerData only forward to
 * the CellText, CellTip, CellColour and HeaderText accessors, which the print panel calls as well.
 */
#include "gui/sensitivity/SensitivityGridModel.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "reports/QuenDataTable.h"

namespace quentiva::gui {

namespace {

double Linear(double channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
    // Relative luminance from the linearised channels with the Rec. 709 weights, from 0 for black
    // to 1 for white.
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

QColor Blend(const QColor& from, const QColor& to, double t) {
    // Interpolates each channel linearly and rounds to the nearest integer. t = 0 gives `from`, t
    // = 1 gives `to`, and the inputs' alpha is not carried over.
    auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

}  // namespace

QColor HeatColour(double fraction) {
    // The deepest shades are light enough for black text (luminance above 0.175).
    static const QColor white(255, 255, 255), deepBlue(110, 165, 255), deepOrange(255, 160, 70);
    // The sign picks the hue and the clamped magnitude picks the depth. Fraction -0.5 gives t =
    // 0.5, halfway from white to deep orange: (255, 208, 163). Zero takes the blue branch but with
    // t = 0, so it stays white.
    const double t = std::clamp(std::abs(fraction), 0.0, 1.0);
    return Blend(white, fraction >= 0 ? deepBlue : deepOrange, t);
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter luminance plus 0.05 over the darker plus 0.05, so black on white gives 1.05 /
    // 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TSensitivityGridModel::TSensitivityGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TSensitivityGridModel::Clear() {
    // Clears all data inside one reset bracket so attached views drop every row and column. The
    // colour switch is deliberately kept.
    beginResetModel();
    fHeaders.clear();
    fRows.clear();
    fBaseColumn = fBaseRow = -1;
    fLargest = 0;
    fAcross.clear();
    fDown.clear();
    endResetModel();
}

void TSensitivityGridModel::SetAxisTexts(const QString& across, const QString& down) {
    // Emits nothing; the texts are only read back through AcrossText/DownText. Set them before
    // Transpose so that they are exchanged along with the axes.
    fAcross = across;
    fDown = down;
}

void TSensitivityGridModel::Transpose() {
    // An empty or cleared model has nothing to turn round.
    if (fHeaders.empty()) return;
    beginResetModel();
    // Counts result columns only; header 0 is the blank caption over the value column.
    const std::size_t columns = fHeaders.size() - 1;
    // The new captions are the old row values, after a blank caption for the new value column.
    std::vector<QString> headers{QString()};
    for (const TRow& row : fRows) headers.push_back(row.Value);
    std::vector<TRow> rows(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        TRow& turned = rows[c];
        // Each old result column becomes a row whose value is that column's old caption. Its cells
        // are the old rows' cells in row order, so 3 rows of 2 results become 2 rows of 3 results.
        turned.Value = fHeaders[c + 1];
        for (const TRow& row : fRows) {
            // Relies on every row holding one entry per result caption, which Fill keeps for
            // results, texts and tips alike.
            turned.Results.push_back(row.Results[c]);
            turned.Texts.push_back(row.Texts[c]);
            turned.Tips.push_back(row.Tips[c]);
        }
    }
    fHeaders = std::move(headers);
    fRows = std::move(rows);
    // Swapping the base indices keeps Result(fBaseRow, fBaseColumn) on the same combination, so
    // fLargest stays valid without being recomputed.
    std::swap(fBaseColumn, fBaseRow);
    std::swap(fAcross, fDown);
    endResetModel();
}

void TSensitivityGridModel::Fill(const TQuenDataTable& table, int baseColumn, int baseRow,
                                 const TFailureText& failure) {
    beginResetModel();
    fHeaders.clear();
    fRows.clear();
    // A closed table, or one with fewer than two fields, leaves the model empty. Field 0 is not
    // shown.
    if (table.Active() && table.FieldCount() >= 2) {
        fHeaders.emplace_back();
        for (int f = 2; f < table.FieldCount(); ++f)
            fHeaders.push_back(QString::fromStdString(table.Fields(f).DisplayLabel()));
        for (int r = 0; r < table.RecordCount(); ++r) {
            TRow row;
            row.Value = QString::fromStdString(table.CellText(r, 1));
            for (int f = 2; f < table.FieldCount(); ++f) {
                const TFieldValue v = table.CellValue(r, f);
                // Only a double counts as a result; any other alternative of the field value is
                // treated as a failed combination.
                if (const double* d = std::get_if<double>(&v)) {
                    row.Results.emplace_back(*d);
                    row.Texts.push_back(QString::fromStdString(table.Fields(f).ValueDisplayText(v)));
                    row.Tips.emplace_back();
                } else {
                    row.Results.emplace_back();
                    row.Texts.emplace_back();
                    // The failure callback is indexed by result column, hence f - 2. With no
                    // callback or an empty reason, the tip is the fixed phrase alone.
                    const std::string reason = failure ? failure(r, f - 2) : std::string();
                    row.Tips.push_back(QStringLiteral("Could not be calculated") +
                                       (reason.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(reason)));
                }
            }
            fRows.push_back(std::move(row));
        }
    }
    // The base is stored even when it lies outside the table; Result then returns nothing and
    // every calculated cell is drawn white.
    fBaseColumn = baseColumn;
    fBaseRow = baseRow;
    fLargest = 0;
    // fLargest is the largest absolute difference of any calculated cell from the base: base 100
    // with results from 80 to 130 gives 30. It stays 0 when the base cell is missing or failed.
    if (const auto base = Result(fBaseRow, fBaseColumn)) {
        for (const TRow& row : fRows)
            for (const auto& v : row.Results)
                if (v) fLargest = std::max(fLargest, std::abs(*v - *base));
    }
    endResetModel();
}

void TSensitivityGridModel::SetColourCells(bool value) {
    // Only a real change repaints. The range covers the whole grid because every cell's background
    // and foreground depend on this switch.
    if (fColour == value) return;
    fColour = value;
    if (!fRows.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TSensitivityGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(fRows.size());
}

int TSensitivityGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fHeaders.size());
}

std::optional<double> TSensitivityGridModel::Result(int row, int resultColumn) const {
    // resultColumn does not count the value column, so it is the view column minus one.
    // Out-of-range positions and failed cells both yield nullopt.
    if (row < 0 || row >= rowCount() || resultColumn < 0) return std::nullopt;
    const TRow& r = fRows[static_cast<std::size_t>(row)];
    if (resultColumn >= static_cast<int>(r.Results.size())) return std::nullopt;
    return r.Results[static_cast<std::size_t>(resultColumn)];
}

QString TSensitivityGridModel::CellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    const TRow& r = fRows[static_cast<std::size_t>(row)];
    // Column 0 shows the row's value; other columns show the stored text, which is empty for
    // failed cells.
    return column == 0 ? r.Value : r.Texts[static_cast<std::size_t>(column - 1)];
}

QString TSensitivityGridModel::CellTip(int row, int column) const {
    // Column 0 never has a tip; calculated cells hold empty tips, and columns past the row's cells
    // also return empty.
    if (row < 0 || row >= rowCount() || column < 1) return {};
    const TRow& r = fRows[static_cast<std::size_t>(row)];
    const auto c = static_cast<std::size_t>(column - 1);
    return c < r.Tips.size() ? r.Tips[c] : QString();
}

QString TSensitivityGridModel::HeaderText(int column) const {
    return column >= 0 && column < columnCount() ? fHeaders[static_cast<std::size_t>(column)] : QString();
}

QColor TSensitivityGridModel::CellColour(int row, int column) const {
    // An invalid colour means no background, both when colouring is off and for the value column.
    // Failed cells are grey whatever the base is.
    if (!fColour || column < 1) return {};
    const auto v = Result(row, column - 1);
    if (!v) return FailedCellColour;
    const auto base = Result(fBaseRow, fBaseColumn);
    // With no usable base or no spread, every calculated cell is white.
    if (!base || fLargest <= 0) return HeatColour(0);
    // Value 115, base 100 and largest 30 give 0.5, a mid blue; value 70 gives -1, the deepest
    // orange.
    return HeatColour((*v - *base) / fLargest);
}

QVariant TSensitivityGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole: return CellText(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole: {
            const QColor c = CellColour(index.row(), index.column());
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case Qt::ForegroundRole:
            // Black text is forced only where a background is drawn, matching the contrast the
            // heat shades are chosen for. Other cells keep the view's palette.
            return CellColour(index.row(), index.column()).isValid() ? QVariant(QColor(Qt::black)) : QVariant();
        case Qt::ToolTipRole: {
            const QString tip = CellTip(index.row(), index.column());
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        default: return {};
    }
}

QVariant TSensitivityGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole) return HeaderText(section);
        // Result captions are right-aligned like their numbers; the value column's caption keeps
        // the default alignment.
        if (role == Qt::TextAlignmentRole && section > 0) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

}  // namespace quentiva::gui
