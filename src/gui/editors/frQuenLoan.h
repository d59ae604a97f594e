#pragma once
// The loan editor: lender, debt ratio, rate, cap, type, priority, deferral and the
// split of the debt ratio over cost categories. The equity loan shows "EQUITY" and
// hides what only debt has. Hidden controls are filled and written back unchanged.
#include <QWidget>

#include "foundation/ZEBNotify.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace quentiva {
class TQuenLoan;
class TQuenManager;
}  // namespace quentiva

namespace quentiva::gui {

class IQuenGuiPrompts;
class TZEBrzEdit;

class TQuenLoanFrame : public QWidget {
    Q_OBJECT
public:
    TQuenLoanFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent = nullptr);
    ~TQuenLoanFrame() override;

    TQuenLoan* Loan() const { return FLoan; }
    void SetLoan(TQuenLoan* value);
    void Fill();
    // Writes the controls into the loan (all or nothing) and recalculates.
    void ApplyEditor();
    void SplitDebtRatioClicked();

    TZEBrzEdit* edLender;
    QLabel* lbRatio;
    TZEBrzEdit* edRatio;
    TZEBrzEdit* edInterestRate;
    TZEBrzEdit* edMaximumAllowed;
    QComboBox* edLoanType;
    QLabel* lbPriority;
    TZEBrzEdit* edPriority;
    QLabel* lbDefer;
    QSpinBox* spDeferUntilMonth;
    QCheckBox* cbSplitDebtRatio;
    QGroupBox* gbBasedOn;
    QCheckBox* cbBuild;
    TZEBrzEdit* edBuild;
    QCheckBox* cbAdditionalBuild;
    TZEBrzEdit* edAdditionaBuild;
    QCheckBox* cbSitePurchase;
    TZEBrzEdit* edSitePurchase;
    QCheckBox* cbSiteCosts;
    TZEBrzEdit* edSiteCosts;
    QCheckBox* cbBuildAndAdditional;
    TZEBrzEdit* edBuildAndAdditional;
    QCheckBox* cbMisc;
    TZEBrzEdit* edMisc;
    QPlainTextEdit* edNotes;
    TZEBrzEdit* edLoanFee;
    QRadioButton* rbFeeIsAmount;
    QRadioButton* rbFeeIsPercentage;
    QCheckBox* cbTrackRatio;

private:
    void UpdateEnabling();
    void SetFeeType(bool amount);
    // Writes the editor into the loan; ApplyEditor runs it as one all-or-nothing edit.
    void WriteLoan(TQuenLoan& loan);

    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    TQuenLoan* FLoan = nullptr;
    bool fUpdating = false;
    TZEBNotifyTicketHandle fDeletedTicket;
    TZEBNotifyTicketHandle fNewFileTicket;
};

}  // namespace quentiva::gui
