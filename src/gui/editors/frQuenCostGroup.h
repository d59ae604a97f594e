#pragma once
// The cost group editor: the group's name and a grid of its lines, the details of
// the current line by its basis (amount, trigger, heading, applied-to, revenue flag,
// manual payments), "Add", "Copy", "Delete" and a chart of the line's payments.
// Every edit rebuilds the group's lines from all rows, all or nothing.
#include <QWidget>

#include "foundation/ZEBNotify.h"

class QChartView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace quentiva {
class TQuenCost;
class TQuenCostGroup;
class TQuenManager;
}  // namespace quentiva

namespace quentiva::gui {

class IQuenGuiPrompts;
class TCostRowsModel;
class TManualPaymentsDialog;
struct TCostRow;

class TQuenCostGroupFrame : public QWidget {
    Q_OBJECT
public:
    TQuenCostGroupFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent = nullptr);
    ~TQuenCostGroupFrame() override;

    TQuenCostGroup* CostGroup() const { return fGroup; }
    void SetCostGroup(TQuenCostGroup* group);
    void ShowCostGroup();
    // Rebuilds the lines from the rows (all or nothing); true when stored.
    bool StoreCostGroup(bool broadcast);
    void AddRow();
    void CopyRow();
    void DeleteRow();
    // Shows the details of the row (also when it finds no line: then no line details).
    void ShowDetails(int row);
    // The model line of the current row, looked up by its SortIndex; none when it has none.
    TQuenCost* CurrentLine() const;
    int CurrentRow() const;
    void SelectRow(int row);
    // Opens the payments pop-up; `script` (tests) runs on the open pop-up before it closes.
    void EditManualPayments();
    void SetPaymentsScript(std::function<void(TManualPaymentsDialog&)> script) { fPaymentsScript = std::move(script); }

    TCostRowsModel* Rows() const { return fRows; }

    QLineEdit* edGroupName;
    QTableView* grCosts;
    QGroupBox* gbDetails;
    QLineEdit* edCostName;
    QLabel* lbAmount;
    QLineEdit* edAmount;
    QComboBox* cbBasis;
    QLabel* lbTrigger;
    QComboBox* cbLinkedTrigger;
    QComboBox* cbManualTrigger;
    QComboBox* cbCashflowType;
    QComboBox* cbCostAppliedTo;
    QCheckBox* cbRevenueItem;
    QLabel* lbManualPayments;
    QPushButton* edManualPayments;
    QLabel* lbWarning;
    QPushButton* btnAdd;
    QPushButton* btnCopy;
    QPushButton* btnDelete;
    QChartView* chCost;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUpTriggers(const TCostRow& row);
    void DefaultHeading(TCostRow& row, bool forcedBefore);
    void UpdateManualEnabling();
    void DetailEdited(bool store = true);
    void BasisChanged();
    void DrawCostChart();
    void Subscribe();

    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    TQuenCostGroup* fGroup = nullptr;
    TCostRowsModel* fRows;
    bool fShowing = false;
    bool fDontUpdateDisplay = false;
    int fShownRow = -1;
    std::function<void(TManualPaymentsDialog&)> fPaymentsScript;
    TZEBNotifyTicketHandle fSelectionTicket;
    TZEBNotifyTicketHandle fDeletedTicket;
    TZEBNotifyTicketHandle fNewFileTicket;
    TZEBNotifyTicketHandle fCostListTicket;
    TZEBNotifyTicketHandle fDataChangedTicket;
};

}  // namespace quentiva::gui
