/*
 * Lets the user pick a result, a target, an item and one of that item's fields, then search for
 * the field value that reaches the target. The items are the scheme's sensitivity-enabled objects,
 * and the field list is refilled whenever the item changes. Solve turns the form into a
 * TSeekInput, runs GoalSeek on the scheme, and keeps both the answer and the input it was found
 * for. Apply writes that answer's value through ApplySeekValue to that stored input and emits
 * applied. Any edit to the question disables the Apply button until Solve runs again.
 */
#include "gui/analysis/GoalSeekDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "components/QuenUnit.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "scheme/QuenScheme.h"

namespace quentiva::gui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Money results are shown as currency. Anything else is taken as a fraction and shown in per cent
// with three decimals, so 0.2 gives "20.000%".
std::string ResultText(TSeekResult result, double value) {
    return IsMoneyResult(result) ? FormatCurrency(value) : FormatFloat("0.000", value * 100) + "%";
}

}  // namespace

TGoalSeekDialog::TGoalSeekDialog(TQuenScheme& scheme, QWidget* parent) : QDialog(parent), fScheme(scheme) {
    setWindowTitle(QStringLiteral("Goal Seek"));
    setObjectName("GoalSeekDialog");
    fScheme.GetListOfAllObjectsSensitivityEnabled(fObjects);

    fResult = new QComboBox(this);
    // The enum value is stored as the item data, and Solve casts it back.
    for (TSeekResult r : SeekResults) {
        std::string caption(SeekResultCaption(r));
        // The cast to unsigned char keeps std::toupper defined for characters above 127.
        caption[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(caption[0])));
        fResult->addItem(Q(caption), static_cast<int>(r));
    }
    fTarget = new QLineEdit(this);
    fTarget->setPlaceholderText(QStringLiteral("money, or a rate in per cent (20 for 20%)"));
    fItem = new QComboBox(this);
    // Item index N is entry N of fObjects. FillFields and CurrentInput both depend on this match.
    for (const auto& o : fObjects) fItem->addItem(Q(TrimSpaces(o.Caption)));
    fField = new QComboBox(this);
    connect(fItem, &QComboBox::currentIndexChanged, this, [this] { FillFields(); });
    // Fills the field list for the first item, since no index change has fired yet.
    FillFields();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Set"), fResult);
    form->addRow(QStringLiteral("To"), fTarget);
    form->addRow(QStringLiteral("By changing"), fItem);
    form->addRow(QStringLiteral("Field"), fField);

    fAnswerText = new QLabel(this);
    fAnswerText->setWordWrap(true);
    fAnswerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fTrials = new QPlainTextEdit(this);
    fTrials->setReadOnly(true);
    fTrials->setMinimumHeight(140);

    auto* buttons = new QDialogButtonBox(this);
    fSolve = buttons->addButton(QStringLiteral("&Solve"), QDialogButtonBox::ActionRole);
    fApply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    // Apply stays disabled until Solve reaches an answer that differs from the current value.
    fApply->setEnabled(false);
    connect(fSolve, &QPushButton::clicked, this, [this] { Solve(); });
    connect(fApply, &QPushButton::clicked, this, [this] {
        // The dialog closes only when Apply succeeds. On failure it stays open with the reason
        // shown.
        if (Apply()) accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A changed question makes the last answer stale.
    for (QComboBox* box : {fResult, fItem, fField})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { fApply->setEnabled(false); });
    // textEdited fires only on user edits, so setting the text from code leaves Apply as it is.
    connect(fTarget, &QLineEdit::textEdited, this, [this] { fApply->setEnabled(false); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fAnswerText);
    layout->addWidget(fTrials);
    layout->addWidget(buttons);
    resize(520, 420);
}

// Clears the list first. An index outside fObjects, such as -1 when there are no objects, leaves
// the list empty, and Solve reports that.
void TGoalSeekDialog::FillFields() {
    fField->clear();
    const int at = fItem->currentIndex();
    if (at < 0 || at >= static_cast<int>(fObjects.size())) return;
    IQuenSensitivity* object = fObjects[static_cast<std::size_t>(at)].Object;
    std::vector<std::string> texts;
    object->GetListOfSensitivityFields(texts);
    for (const auto& t : texts) fField->addItem(Q(t));
    // Only units get the extra sales-duration entry, which is not among their sensitivity fields.
    if (dynamic_cast<TQuenUnit*>(object) != nullptr) fField->addItem(Q(std::string(SalesDurationFieldText)));
}

// Uses .at(), which throws for index -1; Solve checks the index before calling this. The
// sales-duration entry fills only SalesDurationOf. Any other field fills Object and Field instead.
TSeekInput TGoalSeekDialog::CurrentInput() const {
    TSeekInput input;
    const auto& entry = fObjects.at(static_cast<std::size_t>(fItem->currentIndex()));
    input.Caption = TrimSpaces(entry.Caption);
    const std::string field = fField->currentText().toStdString();
    if (field == SalesDurationFieldText) {
        input.SalesDurationOf = dynamic_cast<TQuenUnit*>(entry.Object);
    } else {
        input.Object = entry.Object;
        input.Field = SensitivityFieldFromText(field);
    }
    return input;
}

bool TGoalSeekDialog::Solve() {
    // Drops the previous answer before anything can fail, so a failed Solve leaves nothing for
    // Apply.
    fAnswer.reset();
    fSolvedInput.reset();
    fApply->setEnabled(false);
    fTrials->clear();
    const auto result = static_cast<TSeekResult>(fResult->currentData().toInt());
    // Trims the typed text before parsing it. Empty or non-numeric text is rejected below.
    const auto typed = TextToFloat(TrimSpaces(fTarget->text().toStdString()));
    if (!typed) {
        fAnswerText->setText(QStringLiteral("The target \"%1\" is not a number.").arg(fTarget->text()));
        return false;
    }
    if (fItem->currentIndex() < 0 || fField->currentIndex() < 0) {
        fAnswerText->setText(QStringLiteral("Choose an item and a field."));
        return false;
    }
    // Rates are typed in per cent, as the summary shows them.
    const double target = IsMoneyResult(result) ? *typed : *typed / 100;
    // The input is captured now so the answer can later be applied to exactly what was solved.
    const TSeekInput input = CurrentInput();
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct TRestoreCursor {
            // The destructor restores the cursor both on normal exit and when GoalSeek throws. The
            // object is destroyed at the end of the try block, before the catch runs.
            ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restoreCursor;
        fAnswer = GoalSeek(fScheme, input, result, target);
    } catch (const std::exception& e) {
        fAnswerText->setText(Q(e.what()));
        return false;
    }
    const TGoalSeekAnswer& a = *fAnswer;
    fSolvedInput = input;
    QString text;
    if (a.Reached) {
        // A reached answer reads like "Plot A - Price: 1,200 (now 1,000) gives a profit of
        // 20.000%".
        text = QStringLiteral("%1: %2 (now %3) gives a %4 of %5.")
                   .arg(Q(input.Caption + " - " + input.FieldText()), Q(SeekValueText(a.Unit, a.Value)),
                        Q(SeekValueText(a.Unit, a.CurrentValue)), Q(std::string(SeekResultCaption(result))),
                        Q(ResultText(result, a.At.Of(result))));
        // A found value equal to the current one would change nothing, so Apply stays off.
        fApply->setEnabled(a.Value != a.CurrentValue);
    } else {
        text = Q(a.Message);
    }
    fAnswerText->setText(text);
    QString trials;
    int n = 0;
    // Lists the trials numbered from 1. Each line shows the value tried and either the result it
    // gave or the failure text.
    for (const auto& t : a.Trials)
        trials += QStringLiteral("%1  %2  %3\n")
                      .arg(++n)
                      .arg(Q(SeekValueText(a.Unit, t.Value)),
                           t.Error.empty() ? Q(ResultText(result, t.Result)) : Q("failed: " + t.Error));
    fTrials->setPlainText(trials);
    // Returns false both when the search cannot run and when it runs but does not reach the
    // target.
    return a.Reached;
}

bool TGoalSeekDialog::Apply() {
    // Needs a reached answer and the input it was found for, as only a successful Solve leaves
    // both set.
    if (!fAnswer || !fSolvedInput || !fAnswer->Reached) return false;
    try {
        // A throw here shows the reason, emits nothing and keeps the dialog open.
        ApplySeekValue(*fSolvedInput, fAnswer->Value);
    } catch (const std::exception& e) {
        fAnswerText->setText(Q(e.what()));
        return false;
    }
    Q_EMIT applied();
    return true;
}

}  // namespace quentiva::gui
