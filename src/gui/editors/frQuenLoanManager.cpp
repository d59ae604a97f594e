/*
 * Provides the editor for the loans node: a debt/equity slider and a button that opens the loan
 * payment viewer for the current scheme. SliderMoved is the only path that writes the balance into
 * the scheme's loan manager. It recalculates through the manager's UpdateAndBroadcast only when
 * the slider is not being held down. UpdateDisplay runs the other way: it reads the debt loan's
 * ratio back into the slider with its signals blocked, so showing the state never writes it back.
 * Both paths first ask the loan manager whether the adjuster can be used.
 */
#include "gui/editors/frQuenLoanManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/dmQuen.h"
#include "gui/editors/LoanPaymentViewer.h"
#include "finance/QuenLoanManager.h"
#include "scheme/QuenScheme.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/GuiPrompts.h"

namespace quentiva::gui {

TQuenLoanManagerFrame::TQuenLoanManagerFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent)
    : QWidget(parent), fManager(manager), fPrompts(prompts) {
    setObjectName("frQuenLoanManager");
    auto* layout = new QVBoxLayout(this);
    auto* advice = new QLabel(
        QStringLiteral("To add a loan, press the Add button at the top of the screen and choose Add Loan."), this);
    advice->setAlignment(Qt::AlignCenter);
    advice->setWordWrap(true);
    layout->addWidget(advice);
    layout->addSpacing(12);
    auto* title = new QLabel(QStringLiteral("Adjust Loan/Equity Balance"), this);
    title->setStyleSheet("font-weight: bold;");
    layout->addWidget(title);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(new QLabel(QStringLiteral("100% Debt"), this));
    tbLoanEquity = new QSlider(Qt::Horizontal, this);
    tbLoanEquity->setObjectName("tbLoanEquity");
    // The position is the equity percentage: 0 is all debt (the left label) and 100 all equity.
    // The starting 100 holds until UpdateDisplay sets the real share.
    tbLoanEquity->setRange(0, 100);
    tbLoanEquity->setValue(100);
    // Arrow keys and ticks move in steps of 2 points and page keys in steps of 10. A drag can
    // still land on any whole percent.
    tbLoanEquity->setTickInterval(2);
    tbLoanEquity->setSingleStep(2);
    tbLoanEquity->setPageStep(10);
    tbLoanEquity->setTickPosition(QSlider::TicksBelow);
    sliderRow->addWidget(tbLoanEquity, 1);
    sliderRow->addWidget(new QLabel(QStringLiteral("100% Equity"), this));
    layout->addLayout(sliderRow);
    lbCounter = new QLabel(QStringLiteral("Details here"), this);
    lbCounter->setObjectName("lbCounter");
    lbCounter->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbCounter);
    lbExplanation = new QLabel(
        QStringLiteral("This feature is only enabled when there are separate loans present for both equity and debt."),
        this);
    lbExplanation->setObjectName("lbExplanation");
    lbExplanation->setWordWrap(true);
    lbExplanation->setStyleSheet("color: #555555;");
    layout->addWidget(lbExplanation);
    layout->addSpacing(12);
    btnLoanPaymentViewer = new QPushButton(QStringLiteral("Loan Payment Viewer"), this);
    btnLoanPaymentViewer->setObjectName("btnLoanPaymentViewer");
    layout->addWidget(btnLoanPaymentViewer, 0, Qt::AlignLeft);
    layout->addStretch();

    // While dragging only the ratios and the label follow; the release, a keyboard
    // step or a click on the groove recalculates.
    connect(tbLoanEquity, &QSlider::valueChanged, this,
            [this](int p) { SliderMoved(p, !tbLoanEquity->isSliderDown()); });
    // While dragging, valueChanged arrives with the slider down and so never recalculates. The
    // release therefore supplies the one recalculation for the whole drag.
    connect(tbLoanEquity, &QSlider::sliderReleased, this, [this] { SliderMoved(tbLoanEquity->value(), true); });
    connect(btnLoanPaymentViewer, &QPushButton::clicked, this,
            [this] { TLoanPaymentViewerForm::ShowViewer(&fManager.Scheme(), this); });
}

void TQuenLoanManagerFrame::UpdateDisplay() {
    const bool usable = fManager.Scheme().LoanManager().CanDebtAdjusterBeUsed();
    tbLoanEquity->setEnabled(usable);
    // The explanation is visible exactly while the slider is disabled.
    lbExplanation->setVisible(!usable);
    if (usable) {
        // The slider and its label show the debt loan's present share; the equity funds
        // the rest (nothing is recalculated).
        const double debt = std::clamp(fManager.Scheme().LoanManager().GetDebtLoan()->DebtRatio(), 0.0, 1.0);
        // Example: a debt ratio of 0.734 rounds to 73, so the slider goes to 27 and the label
        // reads Debt: 73% / 27% Equity. The clamp keeps the position inside 0..100 for ratios
        // outside 0..1.
        const int equity = 100 - static_cast<int>(std::lround(debt * 100));
        // Without the blocker, setValue would reach SliderMoved with the slider up, writing the
        // balance back and recalculating the scheme.
        QSignalBlocker block(tbLoanEquity);
        tbLoanEquity->setValue(equity);
        lbCounter->setText(QStringLiteral("Debt: %1% / %2% Equity").arg(100 - equity).arg(equity));
    }
}

void TQuenLoanManagerFrame::SliderMoved(int position, bool recalculate) {
    TQuenLoanManager& loans = fManager.Scheme().LoanManager();
    // A call while the adjuster is unusable writes nothing and leaves the label as it was.
    if (!loans.CanDebtAdjusterBeUsed()) return;
    // The equity percentage is passed as is; the label shows the debt as its complement, so 30
    // gives Debt: 70% / 30% Equity.
    loans.SetDebtEquityBalance(position);
    lbCounter->setText(QStringLiteral("Debt: %1% / %2% Equity").arg(100 - position).arg(position));
    // The balance above is written even when recalculate is false; only the scheme's recalculation
    // waits for the release.
    if (recalculate) Guarded(fPrompts, [this] { fManager.UpdateAndBroadcast(); });
}

}  // namespace quentiva::gui
