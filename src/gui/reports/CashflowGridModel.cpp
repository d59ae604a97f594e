/*
 * Turns the scheme's horizontal cashflow dataset into a flat Qt table model whose text and widths
 * are worked out once per fill. Fill resets the model, has the reporter fill fTable, picks the
 * fields that become columns, formats every cell to a string, flags heading rows and measures
 * pixel widths. data and headerData then read only these cached vectors, never the table. fTexts,
 * fDescriptions and fHeading gain one entry per record together, and fWidths has one entry per
 * entry of fFields; Clear empties them all and closes the table.
 */
#include "gui/reports/CashflowGridModel.h"

#include <QFontMetrics>
#include <algorithm>

#include "reports/dmQuenReporter.h"
#include "scheme/QuenScheme.h"

namespace quentiva::gui {

TCashflowGridModel::TCashflowGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TCashflowGridModel::Clear() {
    // The reset bracket makes attached views drop their rows before the vectors they index are
    // emptied; afterwards IsFilled reports false.
    beginResetModel();
    fTable.Close();
    fFields.clear();
    fTexts.clear();
    fDescriptions.clear();
    fHeading.clear();
    fWidths.clear();
    fFilled = false;
    endResetModel();
}

void TCashflowGridModel::Fill(TQuenScheme& scheme, const QFont& font) {
    // Everything is rebuilt inside one reset, so a view never sees texts from one fill with widths
    // or heading flags from another.
    beginResetModel();
    fFields.clear();
    fTexts.clear();
    fDescriptions.clear();
    fHeading.clear();
    fWidths.clear();
    fFont = font;
    fBold = font;
    fBold.setBold(true);
    TdmdQuenReporter::GetDataSetForHorizontalCashflow(scheme, fTable);
    // The negative-index checks below treat a missing field as absent, so a dataset without
    // DisplayIndex has no heading rows and one without Description has blank row headers.
    const int description = fTable.FieldIndex("Description");
    const int displayIndex = fTable.FieldIndex("DisplayIndex");
    const int indexField = fTable.FieldIndex("Index");
    // Every remaining field becomes a column in table order, and fFields maps each model column
    // back to its table field.
    for (int f = 0; f < fTable.FieldCount(); ++f)
        if (f != description && f != displayIndex && f != indexField) fFields.push_back(f);
    const int rows = fTable.RecordCount();
    const QFontMetrics plain(fFont), bold(fBold);
    fWidths.assign(fFields.size(), 0);
    // Each width starts as the caption measured in bold; the cell texts can only widen it.
    for (std::size_t c = 0; c < fFields.size(); ++c)
        fWidths[c] = bold.horizontalAdvance(QString::fromStdString(fTable.Fields(fFields[c]).DisplayLabel()));
    fDescriptionWidth = 0;
    // Figures are set in digits of one width, so each column is measured by its
    // longest text (plain and bold), not by every cell.
    std::vector<QString> longestPlain(fFields.size()), longestBold(fFields.size());
    for (int r = 0; r < rows; ++r) {
        // A row is a heading when its DisplayIndex text parses to a positive integer: "3" gives a
        // heading, while "0", an empty cell or text atoi cannot read gives a plain row.
        const bool heading = displayIndex >= 0 && fTable.CellText(r, displayIndex) != "" &&
                             std::atoi(fTable.CellText(r, displayIndex).c_str()) > 0;
        fHeading.push_back(heading);
        const QFontMetrics& m = heading ? bold : plain;
        fDescriptions.push_back(description >= 0 ? QString::fromStdString(fTable.CellText(r, description)) : QString());
        // The row-header width is the widest description measured in that row's own font.
        fDescriptionWidth = std::max(fDescriptionWidth, m.horizontalAdvance(fDescriptions.back()));
        std::vector<QString> texts;
        texts.reserve(fFields.size());
        std::vector<QString>& longest = heading ? longestBold : longestPlain;
        for (std::size_t c = 0; c < fFields.size(); ++c) {
            const TQuenField& field = fTable.Fields(fFields[c]);
            texts.push_back(QString::fromStdString(field.ValueDisplayText(fTable.CellValue(r, fFields[c]))));
            // Only the text with the most characters is kept per column, separately for plain and
            // bold rows, so a bold figure is later measured in bold.
            if (texts.back().size() > longest[c].size()) longest[c] = texts.back();
        }
        fTexts.push_back(std::move(texts));
    }
    for (std::size_t c = 0; c < fFields.size(); ++c)
        fWidths[c] = std::max({fWidths[c], plain.horizontalAdvance(longestPlain[c]),
                               bold.horizontalAdvance(longestBold[c])});
    // The same 5 + 8 pixels are added to every column and to the description width.
    for (int& w : fWidths) w += 5 + 8;
    fDescriptionWidth += 5 + 8;
    fFilled = true;
    endResetModel();
}

int TCashflowGridModel::rowCount(const QModelIndex& parent) const {
    // The model is flat, so any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(fTexts.size());
}

int TCashflowGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fFields.size());
}

QString TCashflowGridModel::Text(int row, int column) const {
    // Out-of-range cells give an empty string rather than indexing past the cached rows.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    return fTexts[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

QString TCashflowGridModel::ColumnCaption(int column) const {
    if (column < 0 || column >= columnCount()) return {};
    // FieldOf turns the model column into the table's field index, because the hidden fields leave
    // gaps.
    return QString::fromStdString(fTable.Fields(FieldOf(column)).DisplayLabel());
}

QString TCashflowGridModel::Description(int row) const {
    return row >= 0 && row < rowCount() ? fDescriptions[static_cast<std::size_t>(row)] : QString();
}

bool TCashflowGridModel::IsHeadingRow(int row) const {
    return row >= 0 && row < rowCount() && fHeading[static_cast<std::size_t>(row)];
}

QVariant TCashflowGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole: return Text(index.row(), index.column());
        // Every figure cell is right-aligned whatever its row.
        case Qt::TextAlignmentRole: return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::FontRole: return IsHeadingRow(index.row()) ? fBold : fFont;
        case Qt::BackgroundRole:
            // Odd rows are shaded light grey: row 0 has no background and row 1 is grey.
            return index.row() % 2 == 1 ? QVariant(QColor(238, 238, 238)) : QVariant();
        default: return {};
    }
}

QVariant TCashflowGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? ColumnCaption(section) : Description(section);
    // Only heading rows get a bold vertical header; every other header font is left to the view.
    if (role == Qt::FontRole && orientation == Qt::Vertical && IsHeadingRow(section)) return fBold;
    if (role == Qt::TextAlignmentRole)
        return orientation == Qt::Horizontal ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                             : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

}  // namespace quentiva::gui
