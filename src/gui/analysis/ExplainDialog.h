#pragma once
// The explanation of one appraisal figure: the figure, its arithmetic and the tree of
// what makes it. The dialog works on its own copy of the scheme, calculated as after
// opening, so explaining never recalculates the scheme the user is editing.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "reports/ExplainedScheme.h"
#include "reports/FigureExplanation.h"

class QComboBox;
class QLabel;
class QTreeWidget;

namespace quentiva {
class TQuenScheme;
}

namespace quentiva::gui {

// The text of an amount in its unit: money in the currency format, rates as percentages.
QString ExplainAmountText(double value, TFigureUnit unit);

class TExplainDialog : public QDialog {
    Q_OBJECT
public:
    // Raises EQuentivaError when the figure cannot be explained (callers guard it).
    TExplainDialog(const TQuenScheme& scheme, const std::string& key, QWidget* parent = nullptr);
    ~TExplainDialog() override;

    // Explains again for one month of a ledger total (0 for the whole cashflow).
    void ShowMonth(int month);

    const TFigureExplanation& Explanation() const { return fExplanation; }
    QTreeWidget* Tree() const { return fTree; }
    // Null unless the figure is a ledger total.
    QComboBox* MonthSelector() const { return fMonths; }

private:
    void Fill();

    std::unique_ptr<TQuenScheme> fScheme;
    std::vector<TAppraisalFigure> fFigures;
    std::vector<TQuenScheme::TResidualSearch> fSearches;
    std::string fKey;
    TFigureExplanation fExplanation;
    QLabel* fFigure = nullptr;
    QLabel* fDetail = nullptr;
    QComboBox* fMonths = nullptr;
    QTreeWidget* fTree = nullptr;
};

}  // namespace quentiva::gui
