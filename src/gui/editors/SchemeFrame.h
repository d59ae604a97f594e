#pragma once
// The editor of the scheme itself: name and address, projected start date, purchase
// deferral, dimensions, leasehold ground rent, a currency conversion of all money
// inputs and the web links for the site's postcode.
#include <QWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace quentiva {
class TQuenManager;
class TQuenScheme;
class TZEBWebLinks;
}  // namespace quentiva

namespace quentiva::gui {

class IQuenGuiPrompts;
class TZEBrzEdit;

class TQuenSchemeFrame : public QWidget {
    Q_OBJECT
public:
    TQuenSchemeFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent = nullptr);
    ~TQuenSchemeFrame() override;

    // Sets the scheme and fills the controls from it.
    void SetQuenScheme(TQuenScheme* value);
    // Writes the controls to the scheme and recalculates (ignored while filling).
    void ApplyEditor();
    // "Apply conversion": multiplies the scheme's money inputs by the factor typed.
    void ApplyConversion();

    // The controls, for the tests.
    QLineEdit* edSchemeName;
    QLineEdit* edAddress1;
    QLineEdit* edAddress2;
    QLineEdit* edAddress3;
    QLineEdit* edTown;
    QLineEdit* edPostCode;
    QToolButton* btnWebLinks;
    QMenu* mnuLinks;
    TZEBrzEdit* edStartDate;
    TZEBrzEdit* edDefer;
    QRadioButton* rbImperial;
    QRadioButton* rbMetric;
    QGroupBox* gbInflation;
    TZEBrzEdit* edInflationRate;
    QListWidget* clInflationFields;
    QCheckBox* cbLeasehold;
    QLabel* lbGroundRent;
    TZEBrzEdit* edGroundRentAmount;
    QRadioButton* rbGRAmount;
    QRadioButton* rbGRPercentage;
    QLabel* lbYearsRemaining;
    TZEBrzEdit* edHeadLeaseYearsRemaining;
    TZEBrzEdit* edCurrencyConversion;
    QPushButton* btnApplyConversion;

private:
    void Fill();
    // Enables the ground-rent controls for a leasehold scheme and gives the amount
    // edit the data type of the chosen kind.
    void UpdateGroundRentControls();
    void GroundRentChoiceChanged();
    void RebuildWebLinks();

    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    TQuenScheme* fScheme = nullptr;
    bool fUpdating = false;
    std::unique_ptr<TZEBWebLinks> fWebLinks;
};

}  // namespace quentiva::gui
