/*
 * Edits one loan through a grid of captioned controls and a "Loan Applied to" group of checkbox
 * and percentage pairs. Leaving a numeric edit, choosing a loan type, changing the deferral month
 * or ticking a box calls ApplyEditor, which checks every numeric edit, runs WriteLoan inside a
 * scheme edit transaction, then recalculates and refills. Fill copies the loan into the controls
 * while fUpdating is held, so the signals those setters raise do not write back. SetLoan must come
 * first. Any deletion or new-file notification clears FLoan, and Fill, ApplyEditor and
 * SplitDebtRatioClicked then do nothing until SetLoan is called again.
 */
#include "gui/editors/frQuenLoan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "app/dmQuen.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"
#include "gui/widgets/EditorSupport.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/GuiPrompts.h"
#include "gui/widgets/ZEBrzEdit.h"
#include "scheme/QuenScheme.h"
#include "scheme/SchemeEditTransaction.h"

namespace quentiva::gui {

namespace {

// Right-aligned so captions in column 0 line up against their controls in column 1.
QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

TQuenLoanFrame::TQuenLoanFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent)
    : QWidget(parent), fManager(manager), fPrompts(prompts) {
    setObjectName("frQuenLoan");
    // Every TZEBrzEdit made here writes the loan back when the user leaves it, and is capped at
    // 170 pixels wide unless a caller widens it again.
    auto zeb = [this](QWidget* parent, const char* name, const QString& caption, TDataType type, int decimals) {
        auto* edit = new TZEBrzEdit(parent, type, decimals);
        edit->setObjectName(name);
        edit->SetCaption(caption);
        edit->setMaximumWidth(170);
        connect(edit, &TZEBrzEdit::exited, this, [this] { ApplyEditor(); });
        return edit;
    };
    auto* outer = new QHBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    outer->addLayout(grid, 1);
    int r = 0;
    edLender = zeb(this, "edLender", "Lender/Name", dtText, 0);
    // The lender name is the only edit allowed to fill the whole column.
    edLender->setMaximumWidth(QWIDGETSIZE_MAX);
    grid->addWidget(Caption("Lender/Name", this), r, 0);
    grid->addWidget(edLender, r++, 1);
    lbRatio = Caption("Debt %", this);
    edRatio = zeb(this, "edRatio", "Debt %", dtPercentage, 2);
    grid->addWidget(lbRatio, r, 0);
    grid->addWidget(edRatio, r++, 1);
    edInterestRate = zeb(this, "edInterestRate", "Interest Rate", dtPercentage, 2);
    grid->addWidget(Caption("Interest Rate", this), r, 0);
    grid->addWidget(edInterestRate, r++, 1);
    edMaximumAllowed = zeb(this, "edMaximumAllowed", "Loan Cap", dtCurrency, 0);
    edMaximumAllowed->SetZEBStyle(bsNotUsed);
    grid->addWidget(Caption("Loan Cap (enter 0 if no cap)", this), r, 0);
    grid->addWidget(edMaximumAllowed, r++, 1);
    edLoanType = new QComboBox(this);
    edLoanType->setObjectName("edLoanType");
    edLoanType->addItems({"Drawdown", "Drawdown with Interest Repayments"});
    // activated fires only when the user picks an item, so Fill's setCurrentIndex does not trigger
    // a write.
    connect(edLoanType, &QComboBox::activated, this, [this] { ApplyEditor(); });
    grid->addWidget(Caption("Loan Type", this), r, 0);
    grid->addWidget(edLoanType, r++, 1);
    lbPriority = Caption("Priority", this);
    edPriority = zeb(this, "edPriority", "Priority", dtNumber, 0);
    edPriority->SetOptionalDecimals(true);
    grid->addWidget(lbPriority, r, 0);
    grid->addWidget(edPriority, r++, 1);
    lbDefer = Caption("Defer Until Month", this);
    spDeferUntilMonth = new QSpinBox(this);
    spDeferUntilMonth->setObjectName("spDeferUntilMonth");
    spDeferUntilMonth->setRange(1, TQuenLoan::MaxMonth);
    // With keyboard tracking off, valueChanged fires when the value is committed, not on each
    // keystroke. Typing "12" therefore applies 12 once, not 1 and then 12.
    spDeferUntilMonth->setKeyboardTracking(false);
    spDeferUntilMonth->setMaximumWidth(100);
    // This also fires on Fill's setValue, and the fUpdating check in ApplyEditor stops it there.
    connect(spDeferUntilMonth, &QSpinBox::valueChanged, this, [this] { ApplyEditor(); });
    grid->addWidget(lbDefer, r, 0);
    grid->addWidget(spDeferUntilMonth, r++, 1);
    cbSplitDebtRatio = new QCheckBox(QStringLiteral("Split Debt Ratio"), this);
    cbSplitDebtRatio->setObjectName("cbSplitDebtRatio");
    // The split flag goes to SplitDebtRatioClicked rather than ApplyEditor, because it is set on
    // every loan at once.
    connect(cbSplitDebtRatio, &QCheckBox::clicked, this, [this] { SplitDebtRatioClicked(); });
    grid->addWidget(cbSplitDebtRatio, r++, 1);
    // The empty row below the last control takes the spare height, keeping the rows packed at the
    // top.
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(1, 1);

    gbBasedOn = new QGroupBox(QStringLiteral("Loan Applied to"), this);
    gbBasedOn->setObjectName("gbBasedOn");
    auto* based = new QGridLayout(gbBasedOn);
    // Builds one category row: a checkbox and a whole-number percentage edit. A click updates the
    // enabling before writing, so the edit is switched on or off before its value is read.
    auto category = [&](int row, const char* boxName, const QString& text, const char* editName) {
        auto* box = new QCheckBox(text, gbBasedOn);
        box->setObjectName(boxName);
        auto* edit = zeb(gbBasedOn, editName, text, dtPercentage, 0);
        edit->setMaximumWidth(80);
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateEnabling();
            ApplyEditor();
        });
        based->addWidget(box, row, 0);
        based->addWidget(edit, row, 1);
        return std::pair{box, edit};
    };
    std::tie(cbBuild, edBuild) = category(0, "cbBuild", "Build Costs", "edBuild");
    std::tie(cbAdditionalBuild, edAdditionaBuild) =
        category(1, "cbAdditionalBuild", "Additional Build", "edAdditionaBuild");
    std::tie(cbSitePurchase, edSitePurchase) = category(2, "cbSitePurchase", "Site Purchase", "edSitePurchase");
    std::tie(cbSiteCosts, edSiteCosts) = category(3, "cbSiteCosts", "Site Costs", "edSiteCosts");
    std::tie(cbBuildAndAdditional, edBuildAndAdditional) =
        category(4, "cbBuildAndAdditional", "Build && Additional", "edBuildAndAdditional");
    // In button text a single "&" marks a shortcut key, so "&&" is what shows one ampersand.
    cbBuildAndAdditional->setText(QStringLiteral("Build && Additional"));
    std::tie(cbMisc, edMisc) = category(5, "cbMisc", "Misc.Costs", "edMisc");
    based->setRowStretch(6, 1);
    outer->addWidget(gbBasedOn, 0, Qt::AlignTop);

    // Hidden, still filled and written back.
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName("edNotes");
    edNotes->hide();
    // The hidden fee edit is still one of the children that ApplyEditor checks, so a value it
    // cannot format refuses the whole write.
    edLoanFee = zeb(this, "edLoanFee", "Fee", dtCurrency, 0);
    edLoanFee->hide();
    rbFeeIsAmount = new QRadioButton(QStringLiteral("Amount"), this);
    rbFeeIsPercentage = new QRadioButton(QStringLiteral("Percentage"), this);
    rbFeeIsAmount->hide();
    rbFeeIsPercentage->hide();
    // The fee radio buttons only switch the edit's format; they do not write the loan themselves.
    connect(rbFeeIsAmount, &QRadioButton::clicked, this, [this] { SetFeeType(true); });
    connect(rbFeeIsPercentage, &QRadioButton::clicked, this, [this] { SetFeeType(false); });
    cbTrackRatio = new QCheckBox(QStringLiteral("Track Debt"), this);
    cbTrackRatio->setObjectName("cbTrackRatio");
    cbTrackRatio->setToolTip(QStringLiteral("If checked, will always adjust in response to changes in debt ratio"));
    cbTrackRatio->hide();
    connect(cbTrackRatio, &QCheckBox::clicked, this, [this] { ApplyEditor(); });

    InstallFieldKeys(this, [this] { Fill(); });
    WatchRefusals(this, prompts);
    fDeletedTicket = fManager.nfyObjectHasBeenDeleted.GetNotificationTicket("LoanFrame");
    // This clears the pointer on any deletion, not only this loan's, so the frame never reads a
    // deleted loan.
    fDeletedTicket->SetBeforeChangeEvent([this](TZEBNotify*) { FLoan = nullptr; });
    fNewFileTicket = fManager.nfyNewDevelopmentOrFile.GetNotificationTicket("LoanFrame");
    fNewFileTicket->SetBeforeChangeEvent([this](TZEBNotify*) { FLoan = nullptr; });
}

TQuenLoanFrame::~TQuenLoanFrame() = default;

void TQuenLoanFrame::SetLoan(TQuenLoan* value) {
    FLoan = value;
    Fill();
}

// An amount is currency with 0 decimals and a percentage has 3 decimals. FormatData re-renders the
// current content in the new format.
void TQuenLoanFrame::SetFeeType(bool amount) {
    edLoanFee->SetDataType(amount ? dtCurrency : dtPercentage);
    edLoanFee->SetDecimalPlaces(amount ? 0 : 3);
    edLoanFee->FormatData();
}

void TQuenLoanFrame::Fill() {
    if (FLoan == nullptr) return;
    TUpdatingScope updating(fUpdating);
    const TQuenLoan& loan = *FLoan;
    const bool equity = loan.EquityLoan();
    edLender->setText(ToQ(loan.LenderName()));
    edRatio->SetUserPercentageDisplay(loan.DebtRatio());
    edInterestRate->SetUserPercentageDisplay(loan.InterestRate());
    edNotes->setPlainText(ToQ(loan.Notes()));
    edMaximumAllowed->SetValue(loan.MaximumBalance());
    edPriority->SetValue(loan.PriorityIndex());
    cbTrackRatio->setChecked(loan.EquityLoanShouldTrackDebt());
    cbTrackRatio->setEnabled(equity);
    edLoanType->setEnabled(!equity);
    // Index 1 is shown only for a debt loan whose type is not ltDrawDown. The equity loan always
    // shows index 0, with the combo disabled.
    edLoanType->setCurrentIndex(!equity && loan.LoanType() != ltDrawDown ? 1 : 0);
    if (loan.ArrangementFeeIsAmount()) {
        rbFeeIsAmount->setChecked(true);
        SetFeeType(true);
        edLoanFee->SetValue(loan.ArrangementFeeAmount());
    } else {
        rbFeeIsPercentage->setChecked(true);
        SetFeeType(false);
        edLoanFee->SetUserPercentageDisplay(loan.ArrangementFeePercentage());
    }
    const int defer = loan.GetDeferUntilMonth();
    // A loan with no deferral (-1) shows 1, the spin box's minimum; WriteLoan relies on this
    // pairing.
    spDeferUntilMonth->setValue(defer == -1 ? 1 : defer);
    cbSplitDebtRatio->setChecked(loan.SplitDebtRatio());
    cbBuild->setChecked(loan.LinkToBuildCosts());
    cbAdditionalBuild->setChecked(loan.LinkToAdditionalBuildCosts());
    cbSitePurchase->setChecked(loan.LinkToSitePurchase());
    cbSiteCosts->setChecked(loan.LinkToSiteCosts());
    cbBuildAndAdditional->setChecked(loan.LinkToBuildAndAdditionalCosts());
    cbMisc->setChecked(loan.LinkToMiscCosts());
    edBuild->SetUserPercentageDisplay(loan.PercentageOfBuildCosts());
    edAdditionaBuild->SetUserPercentageDisplay(loan.PercentageOfAdditionalBuildCosts());
    edSitePurchase->SetUserPercentageDisplay(loan.PercentageOfSitePurchase());
    edSiteCosts->SetUserPercentageDisplay(loan.PercentageOfSiteCosts());
    edBuildAndAdditional->SetUserPercentageDisplay(loan.PercentageOfBuildAndAdditionalCosts());
    edMisc->SetUserPercentageDisplay(loan.PercentageOfMiscCosts());
    // UpdateEnabling reads the checkboxes, so it must come after they are set.
    UpdateEnabling();
    // This runs after the lender text was set from the loan, so the equity loan always displays
    // "EQUITY".
    if (equity) {
        edLender->setText(QStringLiteral("EQUITY"));
        edLender->SetZEBStyle(bsOutput);
    } else {
        edLender->SetZEBStyle(bsInput);
    }
    // These controls apply only to debt, so the equity loan hides them.
    for (QWidget* w : std::initializer_list<QWidget*>{lbPriority, edPriority, lbDefer, spDeferUntilMonth,
                                                      cbSplitDebtRatio, lbRatio, edRatio})
        w->setVisible(!equity);
    FormatAllEditBoxes(this, fPrompts);
}

// Each category edit is enabled only while its box is ticked; for example, with Build ticked and
// Misc not, edBuild is enabled and edMisc is not. The group shows only for a debt loan with split
// on, and split disables the single ratio edit.
void TQuenLoanFrame::UpdateEnabling() {
    const bool equity = FLoan != nullptr && FLoan->EquityLoan();
    const std::array<std::pair<QCheckBox*, TZEBrzEdit*>, 6> categories{
        {{cbBuild, edBuild},
         {cbAdditionalBuild, edAdditionaBuild},
         {cbSitePurchase, edSitePurchase},
         {cbSiteCosts, edSiteCosts},
         {cbBuildAndAdditional, edBuildAndAdditional},
         {cbMisc, edMisc}}};
    for (const auto& [box, edit] : categories) edit->setEnabled(box->isChecked());
    const bool split = cbSplitDebtRatio->isChecked();
    gbBasedOn->setVisible(!equity && split);
    lbRatio->setEnabled(!split);
    edRatio->setEnabled(!split);
}

void TQuenLoanFrame::ApplyEditor() {
    if (fUpdating || FLoan == nullptr) return;
    TQuenLoan& loan = *FLoan;
    std::string refusal;
    // Every non-text TZEBrzEdit is checked, including hidden ones and those inside the group. The
    // first refusal stops the scan, and nothing is written.
    for (TZEBrzEdit* edit : findChildren<TZEBrzEdit*>()) {
        if (edit->DataType() != dtText && !edit->FormatData()) {
            refusal = edit->LastRefusal();
            break;
        }
    }
    // One all-or-nothing edit: a refusal puts the loan back, and the other loan whose
    // ratio follows it.
    if (refusal.empty()) {
        try {
            TSchemeEditTransaction::Apply(fManager.Scheme(), {&loan}, [&] { WriteLoan(loan); });
        } catch (const std::exception& error) {
            // A setter throwing inside the transaction becomes the refusal text shown below.
            refusal = error.what();
        }
    }
    if (!refusal.empty()) {
        fPrompts.ShowError(StoreErrorMessage(refusal));
        // Refilling puts the controls back to the values the loan kept.
        Fill();
        return;
    }
    Guarded(fPrompts, [this] { fManager.UpdateAndBroadcast(); });
    // Refilling after the recalculation shows the figures as it left them, not as typed.
    Fill();
}

// An edit the user has not touched leaves the loan's value as it is, so only changed figures are
// written.
void TQuenLoanFrame::WriteLoan(TQuenLoan& loan) {
    const bool equity = loan.EquityLoan();
    // The setters that refuse go first.
    if (!edPriority->IsUntouched()) loan.SetPriorityIndex(WholeNumberOf(edPriority->Value()));
    // If the loan had -1 and the spin still shows the 1 that Fill put there, the loan's stored
    // month is written back instead of 1. Applying some other field therefore does not set a
    // deferral. If the user picks 5, then 5 is written.
    loan.SetDeferUntilMonth(spDeferUntilMonth->value() == 1 && loan.GetDeferUntilMonth() == -1
                                ? loan.StoredDeferUntilMonth()
                                : spDeferUntilMonth->value());
    loan.SetLoanType(edLoanType->currentIndex() == 1 ? ltDrawDownWithInterestRepayments : ltDrawDown);
    // The equity loan's lender stays "EQUITY".
    loan.SetLenderName(equity ? std::string("EQUITY") : FromQ(edLender->text()));
    if (!edRatio->IsUntouched()) loan.SetDebtRatio(edRatio->UserPercentageDisplay());
    if (!edInterestRate->IsUntouched()) loan.SetInterestRate(edInterestRate->UserPercentageDisplay());
    loan.SetNotes(FromQ(edNotes->toPlainText()));
    if (!edMaximumAllowed->IsUntouched()) loan.SetMaximumBalance(edMaximumAllowed->Value());
    loan.SetEquityLoanShouldTrackDebt(cbTrackRatio->isChecked());
    loan.SetArrangementFeeIsAmount(rbFeeIsAmount->isChecked());
    if (!edLoanFee->IsUntouched()) {
        if (rbFeeIsAmount->isChecked())
            loan.SetArrangementFeeAmount(edLoanFee->Value());
        else
            loan.SetArrangementFeePercentage(edLoanFee->UserPercentageDisplay());
    }
    // This is called after the debt ratio is written and before the split and link setters,
    // passing true for a debt loan. Because it runs inside the transaction, it is undone together
    // with everything else on a refusal.
    fManager.Scheme().LoanManager().AdjustEquityRatioIfNeeded(!equity);
    loan.SetSplitDebtRatio(cbSplitDebtRatio->isChecked());
    loan.SetLinkToBuildCosts(cbBuild->isChecked());
    loan.SetLinkToAdditionalBuildCosts(cbAdditionalBuild->isChecked());
    loan.SetLinkToSitePurchase(cbSitePurchase->isChecked());
    loan.SetLinkToSiteCosts(cbSiteCosts->isChecked());
    loan.SetLinkToBuildAndAdditionalCosts(cbBuildAndAdditional->isChecked());
    loan.SetLinkToMiscCosts(cbMisc->isChecked());
    // Each category edit is paired with its setter, in the same order as in UpdateEnabling. Only
    // the touched edits write their percentage.
    const std::array<std::pair<TZEBrzEdit*, void (TQuenLoan::*)(double)>, 6> shares{
        {{edBuild, &TQuenLoan::SetPercentageOfBuildCosts},
         {edAdditionaBuild, &TQuenLoan::SetPercentageOfAdditionalBuildCosts},
         {edSitePurchase, &TQuenLoan::SetPercentageOfSitePurchase},
         {edSiteCosts, &TQuenLoan::SetPercentageOfSiteCosts},
         {edBuildAndAdditional, &TQuenLoan::SetPercentageOfBuildAndAdditionalCosts},
         {edMisc, &TQuenLoan::SetPercentageOfMiscCosts}}};
    for (const auto& [edit, setter] : shares)
        if (!edit->IsUntouched()) (loan.*setter)(edit->UserPercentageDisplay());
}

// Sets the split flag on every loan through the loan manager, outside ApplyEditor's transaction
// and checks. Fill then shows or hides the group to match.
void TQuenLoanFrame::SplitDebtRatioClicked() {
    if (fUpdating || FLoan == nullptr) return;
    Guarded(fPrompts, [this] {
        fManager.Scheme().LoanManager().SetAllLoansSplitDebtRatioProperty(cbSplitDebtRatio->isChecked());
        // The figures follow the new split at once.
        fManager.UpdateAndBroadcast();
    });
    Fill();
}

}  // namespace quentiva::gui
