#pragma once
// The unit editor: the unit's build and sale timing, areas, build rate, valuation
// and its sale lines in a grid. Every edit is stored into the unit (all fields and
// rows read first, the unit changed only when all are valid), the scheme
// recalculated and the panel refilled from the unit.
#include <QWidget>

#include "foundation/ZEBNotify.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace quentiva {
class TQuenManager;
class TQuenUnit;
}  // namespace quentiva

namespace quentiva::gui {

class IQuenGuiPrompts;
class TUnitSalesModel;
class TZEBrzEdit;

class TQuenUnitFrame : public QWidget {
    Q_OBJECT
public:
    TQuenUnitFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent = nullptr);
    ~TQuenUnitFrame() override;

    TQuenUnit* QuenUnit() const { return fUnit; }
    // Remembers the unit and shows it.
    void SetQuenUnit(TQuenUnit* unit);
    void ShowUnit();
    // Reads every field and row, then writes them into the unit; on a refusal the unit
    // is left as it was, the error shown and the panel refilled. True when stored.
    bool StoreUnit(bool broadcast);
    // The field-edit event: reformat, post, store with broadcast, show, area follow-up.
    void FieldApplied(QWidget* source);
    void AddSaleRow();
    void DeleteSaleRow();
    void SetView(bool perUnit);
    void SetAllUnitsToThisSalePeriod();

    TUnitSalesModel* SalesModel() const { return fSales; }

    QTabWidget* pcPages;
    QLineEdit* edName;
    QComboBox* cbType;
    QCheckBox* cbCapitalised;
    TZEBrzEdit* edGrossArea;
    TZEBrzEdit* edBuildRate;
    TZEBrzEdit* edTotal;
    QSpinBox* spBuildStart;
    QSpinBox* spBuildDuration;
    QCheckBox* cbSCurve;
    QSpinBox* spSalesStart;
    QCheckBox* cbVoidAfterBuild;
    QSpinBox* spLag;
    QSpinBox* spSalesDuration;
    TZEBrzEdit* edNetArea;
    QLabel* lbRentWarning;
    QTableView* grSales;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    TZEBrzEdit* edYield;
    QComboBox* cbYP;
    TZEBrzEdit* edPurchasersCosts;
    TZEBrzEdit* edGrossValue;
    TZEBrzEdit* edNetValue;
    QLabel* lbRentFreePeriod;
    TZEBrzEdit* edRentFree;
    QLabel* lbRentFreeCaption;
    QLabel* lbRentFreeAmount;
    QCheckBox* cbPV;
    QCheckBox* cbLetPriorToSale;
    QCheckBox* cbRepayLoan;
    QCheckBox* cbTrackRatio;
    TZEBrzEdit* edRatio;
    QMenu* mnuView;
    QAction* actStandardView;
    QAction* actAdvancedView;
    QMenu* mnuSalePeriod;
    QAction* actSetAllUnits;

private:
    struct TUnitInput;
    void ApplyLook();
    // Writes what was read into the unit; the store runs it as one all-or-nothing edit.
    void WriteUnit(TQuenUnit& unit, const TUnitInput& in, bool gridEdited);
    void TotalApplied();
    void Subscribe();

    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    TQuenUnit* fUnit = nullptr;
    bool fUpdating = false;
    TUnitSalesModel* fSales;
    TZEBNotifyTicketHandle fSelectionTicket;
    TZEBNotifyTicketHandle fNewFileTicket;
    TZEBNotifyTicketHandle fDeletedTicket;
    TZEBNotifyTicketHandle fDataChangedTicket;
};

}  // namespace quentiva::gui
