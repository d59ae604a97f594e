#pragma once
// The manual payments pop-up of a cost line: a grid of months and percentages (600
// rows, more when the allocation has more lines), the total, "Clear All", the
// autofill of equal or S-curved payments and a bar chart. OK (or Enter) stores the
// allocation when every filled row is valid, asking first when a changed allocation
// does not add up to 100%; Escape closes it leaving it as it was.
#include <QDialog>
#include <QString>
#include <optional>
#include <string>

class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace quentiva::gui {

class IQuenGuiPrompts;
class TZEBrzEdit;

// Lines month=fraction (6 decimals) from the grid, or the first row that is wrong.
struct TPaymentsReading {
    QString MonthPercentage;
    int Count = 0;
    std::int64_t Total = 0;  // millionths
    int LastMonth = 0;
    std::optional<std::string> Problem;
    int ProblemRow = -1;
};

class TManualPaymentsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MinimumRows = 600;
    static constexpr int HighestMonth = 3200;

    // lastSchemeMonth: months beyond it are warned about and still stored. Without
    // prompts an allocation not adding up to 100% is stored without a question.
    TManualPaymentsDialog(const QString& monthPercentage, int lastSchemeMonth, QWidget* parent = nullptr,
                          IQuenGuiPrompts* prompts = nullptr);

    // The allocation OK accepted.
    const QString& MonthPercentage() const { return fAccepted; }
    TPaymentsReading ReadGrid() const;
    void ClearAll();
    void InsertEqualPayments();
    void InsertSCurvedPayments();

    QTableWidget* sgPayments;
    QLabel* lbTotal;
    QLabel* lbWarning;
    QLabel* lbProblem;
    TZEBrzEdit* edStart;
    QSpinBox* spNumber;
    TZEBrzEdit* edInterval;
    QPushButton* btnClearAll;
    QPushButton* btnEqual;
    QPushButton* btnSCurved;
    QPushButton* btnOK;
    QChartView* chPayments;

    void accept() override;

private:
    void Fill(const QString& monthPercentage);
    void InsertPayments(bool sCurved);
    // Reads the grid back: total, warning, chart; marks a wrong row.
    void Refresh();

    int fLastSchemeMonth;
    IQuenGuiPrompts* fPrompts;
    QString fAccepted;
    // The allocation as the grid first read it.
    QString fOpened;
    bool fFilling = false;
};

// "Payments x n (Click for details)".
QString PaymentsCaption(const QString& monthPercentage);

}  // namespace quentiva::gui
