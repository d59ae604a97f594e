#pragma once
// The editor of the loans node: the debt/equity balance slider (enabled only for one
// debt loan beside the equity) and the button that opens the loan payment viewer.
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace quentiva {
class TQuenManager;
}

namespace quentiva::gui {

class IQuenGuiPrompts;

class TQuenLoanManagerFrame : public QWidget {
    Q_OBJECT
public:
    TQuenLoanManagerFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent = nullptr);

    // Enables the slider exactly when the ratios can be balanced; the slider stays
    // where it is.
    void UpdateDisplay();
    // Sets the two ratios for position p and shows them; recalculates when asked.
    void SliderMoved(int position, bool recalculate);

    QSlider* tbLoanEquity;
    QLabel* lbCounter;
    QLabel* lbExplanation;
    QPushButton* btnLoanPaymentViewer;

private:
    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
};

}  // namespace quentiva::gui
