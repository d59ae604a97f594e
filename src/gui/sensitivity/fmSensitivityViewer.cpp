/*
 * A form that lets the user pick one or two scheme objects and a field of each, runs a sensitivity
 * calculation on a worker thread while a modal progress dialog runs the event loop, and shows the
 * result through TSensitivityGridModel with axis labels. Manager notifications rebind the scheme,
 * rebuild the object lists, and mark the shown table stale after edits; SwapAxis reads that flag
 * to choose between turning the existing table round and running again. fRunning holds back list
 * rebuilding and a second run while a run is in progress, and fFilling silences the combo-box
 * handlers while lists are refilled. The same panel is painted onto a printer or into a PDF
 * written through a file replacement.
 */
#include "gui/sensitivity/fmSensitivityViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <stop_token>
#include <thread>

#include "app/dmQuen.h"
#include "components/QuenUnitManager.h"
#include "foundation/ErrorMessage.h"
#include "foundation/FileReplacement.h"
#include "components/QuenUnitSale.h"
#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"
#include "gui/sensitivity/SensitivityGridModel.h"
#include "render/FileReplacementDevice.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/ZEBrzEdit.h"

namespace quentiva::gui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The exported panel is drawn as finely as the printer's high resolution draws it.
constexpr int PdfResolution = 1200;

}  // namespace

// The controls are built first because SetScheme and the notification handlers use them. Without a
// manager, no scheme is bound and the lists stay empty.
TSensitivityViewerForm::TSensitivityViewerForm(TQuenManager* manager, IQuenGuiPrompts& prompts, QWidget* parent)
    : QWidget(parent), fManager(manager), fPrompts(prompts), FdmSensitivity(std::make_unique<TSensitivityDM>()) {
    setWindowTitle(QStringLiteral("Sensitivity Viewer"));
    setObjectName(QStringLiteral("SensitivityViewer"));
    BuildControls();
    if (fManager) {
        fNewFileTicket = fManager->nfyNewDevelopmentOrFile.GetNotificationTicket("SensitivityViewer");
        // A new development or file replaces the scheme; binding it clears the results and refills
        // the lists.
        fNewFileTicket->SetAfterChangeEvent([this](TZEBNotify*) { SetScheme(&fManager->Scheme()); });
        // Objects come and go: the lists must never offer one that is gone.
        auto refill = [this](TZEBNotify*) {
            // A table of objects that came or went is a past one too.
            fResultsStale = true;
            // Skipped during a run; showEvent refills the lists the next time the form is shown.
            if (!fRunning) FillObjectLists();
        };
        fTreeTicket = fManager->nfyRefreshTreeView.GetNotificationTicket("SensitivityViewer");
        fTreeTicket->SetAfterChangeEvent(refill);
        fDeletedTicket = fManager->nfyObjectHasBeenDeleted.GetNotificationTicket("SensitivityViewer");
        fDeletedTicket->SetAfterChangeEvent(refill);
        // An edited scheme makes the shown table a past one: a swap then calculates anew.
        fDataChangedTicket = fManager->nfyDataChanged.GetNotificationTicket("SensitivityViewer");
        fDataChangedTicket->SetAfterChangeEvent([this](TZEBNotify*) { fResultsStale = true; });
        // The initial binding, done after the tickets exist.
        SetScheme(&fManager->Scheme());
    }
}

TSensitivityViewerForm::~TSensitivityViewerForm() = default;

void TSensitivityViewerForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    fTopPanel = new QWidget(this);
    auto* top = new QHBoxLayout(fTopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel(QStringLiteral("Sensitivity Viewer"), fTopPanel);
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    header->setFont(hf);
    auto* close = new QPushButton(QStringLiteral("&Close"), fTopPanel);
    // Closing only emits closeRequested and hides the form; nothing is destroyed.
    connect(close, &QPushButton::clicked, this, [this] {
        Q_EMIT closeRequested();
        hide();
    });
    top->addWidget(header);
    top->addStretch();
    top->addWidget(close);
    layout->addWidget(fTopPanel);

    auto* groups = new QHBoxLayout;
    // Both item groups are built by one loop. The item index captured by each lambda routes every
    // signal to the right TItemControls.
    for (int item = 0; item < 2; ++item) {
        auto* box = new QGroupBox(item == 0 ? QStringLiteral("Item 1") : QStringLiteral("Item 2"), this);
        auto* form = new QFormLayout(box);
        TItemControls& c = fItems[item];
        c.Object = new QComboBox(box);
        c.Object->setObjectName(item == 0 ? "cmbObject1" : "cmbObject2");
        c.Object->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c.Object->setMinimumContentsLength(24);
        c.Fields = new QComboBox(box);
        c.Fields->setObjectName(item == 0 ? "cmbFields1" : "cmbFields2");
        c.Increment = new TZEBrzEdit(box, dtNumber, 4);
        c.Increment->setObjectName(item == 0 ? "edIncrement" : "edIncrement2");
        c.Increment->SetCaption(QStringLiteral("Increment"));
        c.Increment->SetValue(1);
        c.IncrementType = new QComboBox(box);
        c.IncrementType->setObjectName(item == 0 ? "cmbIncrementType" : "cmbIncrementType2");
        std::vector<std::string> types;
        // The combo index is later cast to TQuenSensitivityType, and FieldChanged and
        // IncrementTypeChanged treat index 0 as a number and 1 as a percentage, so the list order
        // matters.
        FillSensitivityTypeList(types);
        for (const auto& t : types) c.IncrementType->addItem(Q(t));
        c.OriginalValue = new QLabel(box);
        form->addRow(QStringLiteral("Item:"), c.Object);
        form->addRow(QStringLiteral("Value:"), c.Fields);
        form->addRow(QStringLiteral("Increment:"), c.Increment);
        form->addRow(item == 0 ? QStringLiteral("Increment Type:") : QStringLiteral("Increment type:"),
                     c.IncrementType);
        form->addRow(c.OriginalValue);
        groups->addWidget(box);
        if (item == 1) fItem2Group = box;
        // fFilling holds these back while the lists are refilled, so ItemChanged and FieldChanged
        // run once afterwards instead of once for each intermediate index.
        connect(c.Object, &QComboBox::currentIndexChanged, this, [this, item] {
            if (!fFilling) ItemChanged(item);
        });
        connect(c.Fields, &QComboBox::currentIndexChanged, this, [this, item] {
            if (!fFilling) FieldChanged(item);
        });
        // Not held back by fFilling: the edit's data type must always follow the selected
        // increment type.
        connect(c.IncrementType, &QComboBox::currentIndexChanged, this, [this, item] { IncrementTypeChanged(item); });
        connect(c.Increment, &QLineEdit::editingFinished, this, [this, item] {
            TZEBrzEdit* edit = fItems[item].Increment;
            // A text without a number is refused; the previous value stays.
            if (!edit->FormatData()) SetStatus(Q(edit->LastRefusal()));
        });
    }
    layout->addLayout(groups);

    auto* options = new QHBoxLayout;
    fIncludeSecond = new QCheckBox(QStringLiteral("Include second item"), this);
    fIncludeSecond->setChecked(true);
    connect(fIncludeSecond, &QCheckBox::toggled, this, [this](bool on) {
        // A one-item table has nothing to exchange, so Swap Axis is disabled along with the second
        // group.
        fItem2Group->setEnabled(on);
        fSwap->setEnabled(on);
        CheckValidity();
    });
    spResultsEitherSide = new QSpinBox(this);
    spResultsEitherSide->setObjectName("spResultsEitherSide");
    spResultsEitherSide->setRange(0, 100);
    spResultsEitherSide->setValue(3);
    cmbResultType = new QComboBox(this);
    cmbResultType->setObjectName("cmbResultType");
    // ShowResultTable and SetDefaultResultType use the combo index as the result type itself, so
    // the entries are added in enum order starting at srt_SiteValue.
    for (int r = srt_SiteValue; r <= srt_IRR; ++r)
        cmbResultType->addItem(Q(SensitivityResultTypeToText(static_cast<TQuenSensitivityResultType>(r))));
    connect(cmbResultType, &QComboBox::currentIndexChanged, this, [this] { ResultTypeChanged(); });
    fColourCells = new QCheckBox(QStringLiteral("Colour cells"), this);
    fColourCells->setChecked(true);
    options->addWidget(fIncludeSecond);
    options->addSpacing(12);
    options->addWidget(new QLabel(QStringLiteral("Results either side"), this));
    options->addWidget(spResultsEitherSide);
    options->addSpacing(12);
    options->addWidget(new QLabel(QStringLiteral("Result type:"), this));
    options->addWidget(cmbResultType);
    options->addSpacing(12);
    options->addWidget(fColourCells);
    options->addStretch();
    layout->addLayout(options);

    auto* buttons = new QHBoxLayout;
    fBuild = new QPushButton(QStringLiteral("Build Sensitivity Analysis"), this);
    fSwap = new QPushButton(QStringLiteral("Swap Axis"), this);
    fPrint = new QPushButton(QStringLiteral("Print"), this);
    connect(fBuild, &QPushButton::clicked, this, [this] { BuildAnalysis(); });
    connect(fSwap, &QPushButton::clicked, this, [this] { SwapAxis(); });
    connect(fPrint, &QPushButton::clicked, this, [this] { Print(); });
    buttons->addWidget(fBuild);
    buttons->addWidget(fSwap);
    buttons->addWidget(fPrint);
    buttons->addStretch();
    layout->addLayout(buttons);

    lblAnalysisNotValid =
        new QLabel(QStringLiteral("The sensitivity analysis includes the same value being changed for the same item"), this);
    lblAnalysisNotValid->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblAnalysisNotValid->hide();
    lblOriginalValueZero = new QLabel(this);
    lblOriginalValueZero->setStyleSheet(QStringLiteral("color: #8a4b00;"));
    lblOriginalValueZero->hide();
    fStatus = new QLabel(this);
    fStatus->setObjectName("lblStatus");
    fStatus->setWordWrap(true);
    layout->addWidget(lblAnalysisNotValid);
    layout->addWidget(lblOriginalValueZero);
    layout->addWidget(fStatus);

    // The print panel: X-axis label above the grid, Y-axis label down its left side.
    auto* panel = new QWidget(this);
    auto* grid = new QVBoxLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    fXAxis = new QLabel(panel);
    fXAxis->setAlignment(Qt::AlignCenter);
    QFont af = fXAxis->font();
    af.setBold(true);
    fXAxis->setFont(af);
    fYAxis = new QLabel(panel);
    fYAxis->setFont(af);
    fYAxis->setWordWrap(true);
    fModel = new TSensitivityGridModel(this);
    fGrid = new QTableView(panel);
    fGrid->setObjectName("SensitivityGrid");
    fGrid->setModel(fModel);
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->setSelectionMode(QAbstractItemView::NoSelection);
    fGrid->verticalHeader()->hide();
    fGrid->setAlternatingRowColors(false);
    grid->addWidget(fXAxis);
    grid->addWidget(fYAxis);
    grid->addWidget(fGrid, 1);
    layout->addWidget(panel, 1);
    // The checkbox drives the model directly; the model repaints without any relayout.
    connect(fColourCells, &QCheckBox::toggled, fModel, &TSensitivityGridModel::SetColourCells);
    fXAxis->hide();
    fYAxis->hide();
    // Build stays disabled until CheckValidity finds a first object.
    fBuild->setEnabled(false);
}

// ---------------------------------------------------------------- binding

void TSensitivityViewerForm::SetScheme(TQuenScheme* value) {
    // Any shown table belongs to the old scheme, so it is cleared before the lists are refilled.
    FScheme = value;
    FdmSensitivity->SetScheme(value);
    ClearResults();
    FUnitSaleIndex1 = FUnitSaleIndex2 = 0;
    FillObjectLists();
    fItems[0].IncrementType->setCurrentIndex(0);
    fItems[1].IncrementType->setCurrentIndex(0);
    fIncludeSecond->setChecked(true);
    // When the object offers more than one field, item 2 starts on the second one, so the two
    // items do not start on the same value. This goes through the signal and so runs FieldChanged.
    if (fItems[1].Fields->count() > 1) fItems[1].Fields->setCurrentIndex(1);
    SetDefaultResultType();
    SetStatus({});
}

void TSensitivityViewerForm::FillObjectLists() {
    // Keep each item on the object it showed, else on its position.
    const IQuenSensitivity* kept[2] = {ItemObject(0), ItemObject(1)};
    const int positions[2] = {fItems[0].Object->currentIndex(), fItems[1].Object->currentIndex()};
    const QString fields[2] = {fItems[0].Fields->currentText(), fItems[1].Fields->currentText()};
    FstrlObjects.clear();
    if (TQuenScheme* scheme = Scheme()) scheme->GetListOfAllObjectsSensitivityEnabled(FstrlObjects);
    // Both boxes are rebuilt with the handlers silenced; ItemChanged then runs once per item to
    // refill that item's fields.
    fFilling = true;
    for (int item = 0; item < 2; ++item) {
        QComboBox* box = fItems[item].Object;
        box->clear();
        int select = -1;
        for (std::size_t i = 0; i < FstrlObjects.size(); ++i) {
            box->addItem(Q(FstrlObjects[i].Caption));
            // kept must be non-null to match, so a box that had no selection never matches a null
            // entry.
            if (FstrlObjects[i].Object == kept[item] && kept[item]) select = static_cast<int>(i);
        }
        if (select < 0) select = positions[item] >= 0 && positions[item] < box->count() ? positions[item] : 0;
        box->setCurrentIndex(box->count() ? select : -1);
    }
    fFilling = false;
    for (int item = 0; item < 2; ++item) {
        ItemChanged(item);
        // The field text is restored only when the same object is shown again, because another
        // object may list different fields.
        if (ItemObject(item) == kept[item] && kept[item]) {
            const int f = fItems[item].Fields->findText(fields[item]);
            if (f >= 0) fItems[item].Fields->setCurrentIndex(f);
        }
    }
}

IQuenSensitivity* TSensitivityViewerForm::ItemObject(int item) const {
    // Maps the combo index into FstrlObjects; it returns null when nothing is selected or the
    // index is beyond the list.
    const int i = fItems[item].Object->currentIndex();
    if (i < 0 || i >= static_cast<int>(FstrlObjects.size())) return nullptr;
    return FstrlObjects[static_cast<std::size_t>(i)].Object;
}

TQuenSensitivityField TSensitivityViewerForm::ItemField(int item) const {
    const QString text = fItems[item].Fields->currentText();
    // No field text means no field; anything else is parsed from the text.
    if (text.isEmpty()) return sen_NO_FIELD;
    return SensitivityFieldFromText(text.toStdString());
}

bool TSensitivityViewerForm::IsAggregate(const IQuenSensitivity* object) const {
    // Unit managers are the aggregates: they have no single original value and can include other
    // objects in their own variation.
    return dynamic_cast<const TQuenUnitManagerBase*>(object) != nullptr;
}

void TSensitivityViewerForm::ItemChanged(int item) {
    TItemControls& c = fItems[item];
    // Restores the previous flag rather than clearing it, so a call made inside another fill keeps
    // that fill's guard. FieldChanged then runs once for the new first field.
    const bool was = fFilling;
    fFilling = true;
    c.Fields->clear();
    if (IQuenSensitivity* object = ItemObject(item)) {
        std::vector<std::string> list;
        object->GetListOfSensitivityFields(list);
        for (const auto& f : list) c.Fields->addItem(Q(f));
        if (c.Fields->count()) c.Fields->setCurrentIndex(0);
    }
    fFilling = was;
    FieldChanged(item);
}

void TSensitivityViewerForm::FieldChanged(int item) {
    TItemControls& c = fItems[item];
    const TQuenSensitivityField field = ItemField(item);
    bool fixed = false;
    int type = 1;  // Percentage
    // Build duration, number of units and build month start are varied by whole numbers (type 0)
    // with the type locked. The all-units fields stay on percentage but are locked too. Every
    // other field defaults to percentage and can be changed.
    switch (field) {
        case sen_BuildDuration:
        case sen_Sale_NumOfUnits:
        case sen_BuildMonthStart:
            type = 0;
            fixed = true;
            break;
        case sen_All_Units_BuildCost:
        case sen_All_Units_Sale_Value: fixed = true; break;
        default: break;
    }
    // With no field there is nothing to lock.
    if (field == sen_NO_FIELD) fixed = false;
    c.IncrementType->setCurrentIndex(type);
    c.IncrementType->setEnabled(!fixed);
    // The signal fires only when the index actually changes, so the handler is also called
    // directly.
    IncrementTypeChanged(item);
    RefreshOriginalValue(item);
    CheckValidity();
}

void TSensitivityViewerForm::IncrementTypeChanged(int item) {
    TZEBrzEdit* edit = fItems[item].Increment;
    // The value is read before the data type changes and set back afterwards, so it survives the
    // switch between number and percentage.
    const double value = edit->Value();
    edit->SetDataType(fItems[item].IncrementType->currentIndex() == 1 ? dtPercentage : dtNumber);
    edit->SetValue(value);
}

void TSensitivityViewerForm::RefreshOriginalValue(int item) {
    // The items are the scheme's own objects.
    CheckSchemeNotHeld(FScheme, "The sensitivity viewer's original value");
    IQuenSensitivity* object = ItemObject(item);
    const TQuenSensitivityField field = ItemField(item);
    // Nothing is shown with no object or field, or for an aggregate.
    if (!object || IsAggregate(object) || field == sen_NO_FIELD) {
        fItems[item].OriginalValue->clear();
        return;
    }
    fItems[item].OriginalValue->setText(QStringLiteral("Original value = ") +
                                        Q(object->GetOriginalValueForFieldAsString(field)));
}

void TSensitivityViewerForm::CheckValidity() {
    if (fFilling) return;
    CheckSchemeNotHeld(FScheme, "The sensitivity viewer's validity check");
    IQuenSensitivity* o1 = ItemObject(0);
    IQuenSensitivity* o2 = ItemObject(1);
    const TQuenSensitivityField f1 = ItemField(0), f2 = ItemField(1);
    bool invalid = false;
    // The run is invalid when both items vary the same field of the same object, or when either
    // item is a unit manager that includes the other object and field in its own variation. Both
    // directions are checked.
    if (fIncludeSecond->isChecked() && o1 && o2) {
        if (o1 == o2 && f1 == f2) invalid = true;
        else if (auto* a1 = dynamic_cast<const TQuenUnitManagerBase*>(o1))
            invalid = a1->IsObjectIncludedInSensitivity(o2, f1, f2);
        if (!invalid)
            if (auto* a2 = dynamic_cast<const TQuenUnitManagerBase*>(o2))
                invalid = a2->IsObjectIncludedInSensitivity(o1, f2, f1);
    }
    lblAnalysisNotValid->setVisible(invalid);
    if (invalid) {
        lblOriginalValueZero->hide();
        fBuild->setEnabled(false);
        return;
    }
    // Building needs a first object and no run in progress.
    fBuild->setEnabled(o1 != nullptr && !fRunning);
    std::string zero;
    // Only the first zero-valued field is reported, item 1 before item 2.
    if (o1 && f1 != sen_NO_FIELD) zero = o1->IsOriginalValueForFieldZero(f1);
    if (zero.empty() && o2 && f2 != sen_NO_FIELD) zero = o2->IsOriginalValueForFieldZero(f2);
    lblOriginalValueZero->setVisible(!zero.empty());
    lblOriginalValueZero->setText(QStringLiteral("The original value of '") + Q(zero) +
                                  QStringLiteral("' in the sensitivity analysis is zero"));
}

void TSensitivityViewerForm::SetDefaultResultType() {
    const TQuenScheme* scheme = Scheme();
    // Schemes whose residual is taken from the site value default to profit percentage, all others
    // to site value. The blocker stops ResultTypeChanged, and the table is rebuilt here instead.
    const bool fromSite = scheme && scheme->ResidualType() == rtFromSiteValue;
    const QSignalBlocker block(cmbResultType);
    cmbResultType->setCurrentIndex(fromSite ? srt_ProfitPercentage : srt_SiteValue);
    if (FValidAnalysisCarriedOut) ShowResultTable();
}

// ---------------------------------------------------------------- running

double TSensitivityViewerForm::IncrementOf(int item) const {
    const TZEBrzEdit* edit = fItems[item].Increment;
    // Percentage edits report UserPercentageDisplay() instead of Value(). Both the run and
    // CurrentSettings use this, so settings comparisons match what was actually run.
    return edit->DataType() == dtPercentage ? edit->UserPercentageDisplay() : edit->Value();
}

void TSensitivityViewerForm::ClearResults() {
    FValidAnalysisCarriedOut = false;
    // Also resets the turned-round state, so the next table starts in its calculated orientation.
    fTransposed = false;
    FdmSensitivity->cdSensitivityDisplay.Close();
    fModel->Clear();
    fXAxis->hide();
    fYAxis->hide();
}

void TSensitivityViewerForm::SetStatus(const QString& text) { fStatus->setText(text); }
QString TSensitivityViewerForm::StatusText() const { return fStatus->text(); }

QString TSensitivityViewerForm::AxisDescription(int item) const {
    const int i = fItems[item].Object->currentIndex();
    const QString field = fItems[item].Fields->currentText();
    // Reads the field text before the range check; an out-of-range selection yields an empty
    // description.
    if (i < 0 || i >= static_cast<int>(FstrlObjects.size())) return {};
    const auto& entry = FstrlObjects[static_cast<std::size_t>(i)];
    // A sale is named with its unit: the nearest unit entry above it in the list.
    if (auto* sale = dynamic_cast<const TQuenUnitSale*>(entry.Object)) {
        // Walks back from the sale to the nearest unit entry above it. If there is none, it falls
        // back to the sale's own caption.
        for (int k = i - 1; k >= 0; --k) {
            if (auto* unit = dynamic_cast<const TQuenUnit*>(FstrlObjects[static_cast<std::size_t>(k)].Object))
                return Q(unit->DisplayName()) + QStringLiteral(": ") + Q(sale->DisplayName()) +
                       QStringLiteral(" - ") + field;
        }
    }
    return Q(entry.Caption) + QStringLiteral(" - ") + field;
}

void TSensitivityViewerForm::BuildAnalysis() {
    if (fRunning || !FScheme) return;
    IQuenSensitivity* o1 = ItemObject(0);
    IQuenSensitivity* o2 = ItemObject(1);
    const bool two = fIncludeSecond->isChecked();
    // These positions are remembered even when the checks below refuse to run.
    FUnitSaleIndex1 = fItems[0].Object->currentIndex();
    FUnitSaleIndex2 = fItems[1].Object->currentIndex();
    const double inc1 = IncrementOf(0), inc2 = IncrementOf(1);
    // The second object is required only when the second item is included.
    if (!o1 || (two && !o2)) {
        SetStatus(QStringLiteral("Choose the item to vary"));
        return;
    }
    if (inc1 == 0 || (two && inc2 == 0)) {
        SetStatus(QStringLiteral("The increment is 0, so there is nothing to vary: nothing was run"));
        return;
    }
    const TQuenSensitivityField f1 = ItemField(0), f2 = ItemField(1);
    const auto t1 = static_cast<TQuenSensitivityType>(fItems[0].IncrementType->currentIndex());
    const auto t2 = static_cast<TQuenSensitivityType>(fItems[1].IncrementType->currentIndex());
    const int n = spResultsEitherSide->value();
    // The settings are captured before anything is cleared, so a later SwapAxis can compare them
    // with the controls.
    const TRunSettings settings = CurrentSettings();
    // The axis texts come from the current selection now, before the run, and are applied to the
    // model when the table is shown.
    fXAxisText = AxisDescription(0);
    fYAxisText = two ? AxisDescription(1) : QString();
    ClearResults();
    SetStatus(QStringLiteral("Running..."));

    std::stop_source stop;
    std::exception_ptr error;
    TSensitivityRunResult result;
    TSensitivityProgress progress;
    progress.StopToken = stop.get_token();
    // Runs on the worker thread. The hook is called there directly, and progressed reaches the
    // dialog through a queued connection.
    progress.OnProgress = [this](int maximum, int position) {
        if (fProgressHook) fProgressHook(maximum, position);
        Q_EMIT progressed(maximum, position);
    };

    // A maximum of 0 shows a busy indicator until the first progress report sets the real maximum.
    QProgressDialog dialog(QStringLiteral("Building the sensitivity analysis..."), QStringLiteral("Cancel"), 0, 0,
                           this);
    dialog.setObjectName("SensitivityProgress");
    dialog.setWindowTitle(QStringLiteral("Sensitivity Viewer"));
    dialog.setWindowModality(Qt::ApplicationModal);
    // With auto-close and auto-reset off, reaching the maximum does not close the dialog before
    // runFinished arrives.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    bool finished = false;
    connect(this, &TSensitivityViewerForm::progressed, &dialog,
            [&dialog](int maximum, int position) {
                if (dialog.maximum() != maximum) dialog.setMaximum(maximum);
                dialog.setValue(position);
            },
            Qt::QueuedConnection);
    // Cancelling hides the dialog, which ends exec(). It is shown again, with the new label, until
    // the worker reports that it has finished.
    connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        stop.request_stop();
        dialog.setLabelText(QStringLiteral("Cancelling..."));
        // The dialog stays up until the worker has stopped.
        if (!finished) dialog.show();
    });
    // Queued, so finished is set on the GUI thread inside the dialog's event loop.
    connect(this, &TSensitivityViewerForm::runFinished, &dialog,
            [&] {
                finished = true;
                dialog.done(0);
            },
            Qt::QueuedConnection);

    // While this is set, notifications leave the lists alone and BuildAnalysis and SwapAxis refuse
    // to start.
    fRunning = true;
    fBuild->setEnabled(false);
    TSensitivityDM* runner = FdmSensitivity.get();
    // result, error and progress are captured by reference; they outlive the thread because it is
    // joined before the function returns.
    std::thread worker([&, runner, o1, o2, f1, f2, t1, t2, inc1, inc2, n, two] {
        try {
            if (two) result = runner->DoSensitivityCalc(o1, o2, f1, f2, t1, t2, inc1, inc2, n, progress);
            else result = runner->DoSensitivityCalc(o1, f1, t1, inc1, n, progress);
        } catch (...) {
            // The exception is carried over to the GUI thread and reported after the join.
            error = std::current_exception();
        }
        // Emitted both on success and after an exception, so the wait below always ends.
        Q_EMIT runFinished();
    });
    while (!finished) dialog.exec();
    worker.join();
    fRunning = false;

    // An error wins over cancellation, and cancellation wins over showing a table.
    if (error) {
        SetStatus(Q(ErrorMessage(error, "Unknown error")));
    } else if (result.Cancelled) {
        SetStatus(QStringLiteral("Cancelled"));
    } else {
        try {
            // Set before ShowResultTable, which does nothing without it. The catch below reverts
            // it by clearing the results.
            FValidAnalysisCarriedOut = true;
            fShownSettings = settings;
            fResultsStale = false;
            ShowResultTable();
            QString status = QStringLiteral("%1 combinations calculated").arg(result.Recorded);
            // With 3 either side for two items, 7 × 7 = 49 combinations; three failures would read
            // "3 of 49 combinations could not be calculated…".
            if (result.Failed > 0)
                status = QStringLiteral("%1 of %2 combinations could not be calculated (empty cells): %3")
                             .arg(result.Failed)
                             .arg(result.Combinations)
                             .arg(Q(result.FirstError));
            SetStatus(status);
        } catch (...) {
            ClearResults();
            SetStatus(Q(ErrorMessage(std::current_exception(), "Unknown error")));
        }
    }
    // Every path that did not leave a table shown ends with the results cleared.
    if (!FValidAnalysisCarriedOut) ClearResults();
    // Re-enables Build now that fRunning is off.
    CheckValidity();
}

void TSensitivityViewerForm::ShowResultTable() {
    if (!FValidAnalysisCarriedOut) return;
    const auto type = static_cast<TQuenSensitivityResultType>(cmbResultType->currentIndex());
    // Rebuilds the display dataset for the chosen result type from the stored records.
    FdmSensitivity->BuildDisplayCDS(type);
    ++fDisplayBuilds;
    const int n = fShownSettings.EitherSide;
    // The current value is the N-th from the top end (values below -100% may be gone).
    const int p = FdmSensitivity->NumResultsObj1();
    const int q = FdmSensitivity->AnalysisOn2Objects() ? FdmSensitivity->NumResultsObj2() : 1;
    // The base is n places below the last value. With p = 7 and n = 3 it is column 3, the middle;
    // if dropped values leave p = 5, it is column 1, still 3 from the end.
    const int baseColumn = std::max(0, p - 1 - n);
    const int baseRow = FdmSensitivity->AnalysisOn2Objects() ? std::max(0, q - 1 - n) : 0;
    const TSensitivityDM& runner = *FdmSensitivity;
    fModel->Fill(runner.cdSensitivityDisplay, baseColumn, baseRow,
                 [&runner](int row, int column) { return runner.CombinationError(row, column); });
    fModel->SetAxisTexts(fXAxisText, fYAxisText);
    // A table shown turned round is turned again after every rebuild, so changing the result type
    // keeps the swap.
    if (fTransposed) fModel->Transpose();
    LayOutGrid();
}

void TSensitivityViewerForm::LayOutGrid() {
    fXAxis->setText(fModel->AcrossText());
    fXAxis->setVisible(true);
    fYAxis->setText(QStringLiteral("Down: ") + fModel->DownText());
    // One-item runs have no down text, so the Y label stays hidden.
    fYAxis->setVisible(!fModel->DownText().isEmpty());
    fGrid->resizeColumnsToContents();
    // Result columns get half as much width again as their contents need.
    for (int c = 1; c < fModel->columnCount(); ++c)
        fGrid->setColumnWidth(c, static_cast<int>(std::lround(fGrid->columnWidth(c) * 1.5)));
}

void TSensitivityViewerForm::ResultTypeChanged() {
    // The records stay; only the table is laid out again.
    if (FValidAnalysisCarriedOut && !fRunning) ShowResultTable();
}

TSensitivityViewerForm::TRunSettings TSensitivityViewerForm::CurrentSettings() const {
    // A snapshot of everything that determines a run's table; SwapAxis compares snapshots to
    // decide whether the shown table can be reused.
    TRunSettings s;
    for (int item = 0; item < 2; ++item) {
        s.Object[item] = ItemObject(item);
        s.Field[item] = fItems[item].Fields->currentText();
        s.Increment[item] = IncrementOf(item);
        s.Type[item] = fItems[item].IncrementType->currentIndex();
    }
    s.EitherSide = spResultsEitherSide->value();
    s.Two = fIncludeSecond->isChecked();
    return s;
}

TSensitivityViewerForm::TRunSettings TSensitivityViewerForm::TRunSettings::Swapped() const {
    // Exchanges the per-item entries only; EitherSide and Two stay as they were.
    TRunSettings s = *this;
    std::swap(s.Object[0], s.Object[1]);
    std::swap(s.Field[0], s.Field[1]);
    std::swap(s.Increment[0], s.Increment[1]);
    std::swap(s.Type[0], s.Type[1]);
    return s;
}

void TSensitivityViewerForm::SwapAxis() {
    if (fRunning) return;
    // A table shown for exactly these settings, on an unchanged scheme, already holds every
    // combination of the swapped run: it is turned round instead of calculated again.
    const bool shownIsCurrent = FValidAnalysisCarriedOut && !fResultsStale && fIncludeSecond->isChecked() &&
                                CurrentSettings() == fShownSettings;
    // Both items are recorded before either is changed, because every change fires handlers that
    // reset fields and types.
    const int object1 = fItems[0].Object->currentIndex(), object2 = fItems[1].Object->currentIndex();
    const QString field1 = fItems[0].Fields->currentText(), field2 = fItems[1].Fields->currentText();
    const double inc1 = fItems[0].Increment->Value(), inc2 = fItems[1].Increment->Value();
    const int type1 = fItems[0].IncrementType->currentIndex(), type2 = fItems[1].IncrementType->currentIndex();
    fItems[0].Object->setCurrentIndex(object2);
    fItems[1].Object->setCurrentIndex(object1);
    // Called directly as well, because when both items show the same object the index does not
    // change and no signal fires.
    ItemChanged(0);
    ItemChanged(1);
    // Fields are looked up by text; a text the object does not list gives -1, which leaves no
    // field selected.
    fItems[0].Fields->setCurrentIndex(fItems[0].Fields->findText(field2));
    fItems[1].Fields->setCurrentIndex(fItems[1].Fields->findText(field1));
    // The types are set after the fields because each field change resets its item's increment
    // type. The increments come last, since a type change only carries the old value across.
    fItems[0].IncrementType->setCurrentIndex(type2);
    fItems[1].IncrementType->setCurrentIndex(type1);
    fItems[0].Increment->SetValue(inc2);
    fItems[1].Increment->SetValue(inc1);
    CheckValidity();
    // The table is reused only if the controls now read exactly as the shown run with its items
    // exchanged; any edit or a refused field forces a new run.
    if (shownIsCurrent && CurrentSettings() == fShownSettings.Swapped()) {
        fShownSettings = CurrentSettings();
        fTransposed = !fTransposed;
        // The remembered positions follow the items across.
        std::swap(FUnitSaleIndex1, FUnitSaleIndex2);
        fModel->Transpose();
        LayOutGrid();
        return;
    }
    // Otherwise the swapped settings are calculated anew.
    BuildAnalysis();
}

// ---------------------------------------------------------------- showing

void TSensitivityViewerForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The lists and checks are left alone during a run.
    if (fRunning) return;
    FillObjectLists();
    // An open display table with no records is cleared rather than shown as an empty result.
    if (FdmSensitivity->cdSensitivityDisplay.Active() && FdmSensitivity->cdSensitivityDisplay.RecordCount() == 0)
        ClearResults();
    CheckValidity();
    // Gives the form a usable size when it is first shown very small.
    if (height() < 100) resize(800, 600);
}

// ---------------------------------------------------------------- settings used by the tests and the reports window

void TSensitivityViewerForm::SelectItem(int item, int position) { fItems[item].Object->setCurrentIndex(position); }
void TSensitivityViewerForm::SelectField(int item, const QString& fieldText) {
    // A text the item does not list gives -1, which clears the field selection.
    fItems[item].Fields->setCurrentIndex(fItems[item].Fields->findText(fieldText));
}
void TSensitivityViewerForm::SetIncrement(int item, double value) { fItems[item].Increment->SetValue(value); }
void TSensitivityViewerForm::SetIncludeSecondItem(bool value) { fIncludeSecond->setChecked(value); }
void TSensitivityViewerForm::SetResultsEitherSide(int value) { spResultsEitherSide->setValue(value); }
void TSensitivityViewerForm::SetResultType(TQuenSensitivityResultType value) { cmbResultType->setCurrentIndex(value); }
void TSensitivityViewerForm::SetColourCells(bool value) { fColourCells->setChecked(value); }
bool TSensitivityViewerForm::BuildEnabled() const { return fBuild->isEnabled(); }
QStringList TSensitivityViewerForm::ItemCaptions() const {
    QStringList list;
    // Only item 1's box is read; FillObjectLists fills both boxes from the same list.
    for (int i = 0; i < fItems[0].Object->count(); ++i) list << fItems[0].Object->itemText(i);
    return list;
}
QString TSensitivityViewerForm::AxisTextX() const { return fModel->AcrossText(); }
QString TSensitivityViewerForm::AxisTextY() const { return fModel->DownText(); }

// ---------------------------------------------------------------- printing

QString TSensitivityViewerForm::PrintTitle() const {
    // The scheme's name is left blank when no scheme is bound.
    return QStringLiteral("Sensitivity analysis for ") + cmbResultType->currentText() + QStringLiteral(" - ") +
           (Scheme() ? Q(Scheme()->DisplayName()) : QString());
}

void TSensitivityViewerForm::PaintPanel(QPainter& painter, const QRectF& page) const {
    // Laid out in points at the page's scale; the table shrinks to the page width.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    QFont bold = font;
    bold.setBold(true);
    QFont title = bold;
    title.setPointSizeF(12);
    const double dpi = painter.device()->logicalDpiX();
    // Converts points to device pixels: at 1200 dpi one point is about 16.7 pixels.
    const double pt = dpi / 72.0;
    const QFontMetricsF fm(font, painter.device());
    const int rows = fModel->rowCount(), columns = fModel->columnCount();
    std::vector<double> widths(static_cast<std::size_t>(columns), 0);
    for (int c = 0; c < columns; ++c) {
        double w = fm.horizontalAdvance(fModel->HeaderText(c));
        for (int r = 0; r < rows; ++r) w = std::max(w, fm.horizontalAdvance(fModel->CellText(r, c)));
        // Adds 4 points of padding on each side of the widest header or cell text.
        widths[static_cast<std::size_t>(c)] = w + 8 * pt;
    }
    const double rowHeight = fm.height() + 4 * pt;
    const QString across = fModel->AcrossText(), down = fModel->DownText();
    // Leaves 1.5 rows of width for the rotated down label; there is none for one-item runs.
    const double yLabelWidth = down.isEmpty() ? 0 : rowHeight * 1.5;
    double tableWidth = 0;
    for (double w : widths) tableWidth += w;
    // The table only ever shrinks. A 12000-pixel table on a 9000-pixel page with no label draws at
    // 0.75; max(1.0, …) avoids dividing by zero for an empty table.
    const double scale = std::min(1.0, (page.width() - yLabelWidth) / std::max(1.0, tableWidth));

    painter.save();
    painter.setFont(title);
    const QRectF titleRect(page.left(), page.top(), page.width(), rowHeight * 2);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, PrintTitle());
    double y = titleRect.bottom() + rowHeight;
    painter.setFont(bold);
    // Centres the label and table across the page, or starts at the left edge when they are wider.
    const double left = page.left() + std::max(0.0, (page.width() - yLabelWidth - tableWidth * scale) / 2);
    const double tableLeft = left + yLabelWidth;
    painter.drawText(QRectF(tableLeft, y, tableWidth * scale, rowHeight), Qt::AlignCenter, across);
    y += rowHeight * 1.5;
    const double tableTop = y;

    // The table is drawn in its own unscaled coordinates and scaled as a whole.
    painter.translate(tableLeft, tableTop);
    painter.scale(scale, scale);
    // A zero-width pen is cosmetic: grid lines stay one device pixel wide whatever the scale.
    painter.setPen(QPen(QColor(160, 160, 160), 0));
    double x = 0;
    for (int c = 0; c < columns; ++c) {
        const double w = widths[static_cast<std::size_t>(c)];
        painter.setFont(bold);
        const QRectF head(x, 0, w, rowHeight);
        painter.fillRect(head, QColor(230, 230, 230));
        painter.setPen(Qt::black);
        painter.drawText(head.adjusted(4 * pt, 0, -4 * pt, 0), (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                         fModel->HeaderText(c));
        painter.setFont(c == 0 ? bold : font);
        for (int r = 0; r < rows; ++r) {
            const QRectF cell(x, rowHeight * (r + 1), w, rowHeight);
            // The same shade as on screen: grey for failed cells, and none when colouring is off
            // or in the value column.
            const QColor back = fModel->CellColour(r, c);
            if (back.isValid()) painter.fillRect(cell, back);
            painter.setPen(Qt::black);
            painter.drawText(cell.adjusted(4 * pt, 0, -4 * pt, 0),
                             (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, fModel->CellText(r, c));
            painter.setPen(QPen(QColor(160, 160, 160), 0));
            painter.drawRect(cell);
        }
        painter.setPen(QPen(QColor(160, 160, 160), 0));
        // Header borders are drawn after their column's cells.
        painter.drawRect(head);
        x += w;
    }
    painter.restore();

    if (!down.isEmpty()) {
        // The second item's label reads upwards beside the rows.
        painter.save();
        painter.setFont(bold);
        // The label spans the header and every row, scaled like the table.
        const double height = rowHeight * (rows + 1) * scale;
        painter.translate(left, tableTop + height);
        // Rotating -90 degrees around the table's bottom-left makes the text read upwards along
        // its left side.
        painter.rotate(-90);
        painter.drawText(QRectF(0, 0, height, yLabelWidth), Qt::AlignCenter | Qt::TextWordWrap, down);
        painter.restore();
    }
}

void TSensitivityViewerForm::PrintTo(QPrinter& printer) const {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(PrintTitle());
    QPainter painter;
    // Starting the painter can fail, for example for an unavailable printer; this is reported as
    // an error rather than ignored.
    if (!painter.begin(&printer)) throw EQuentivaError("The printer could not be started");
    // The page rect is moved to the origin because the painter's origin already sits at the
    // top-left of the printable area.
    PaintPanel(painter, printer.pageRect(QPrinter::DevicePixel).translated(-printer.pageRect(QPrinter::DevicePixel).topLeft()));
    painter.end();
}

void TSensitivityViewerForm::ExportPdf(const std::string& fileName) const {
    // Throws rather than writing an empty file when no table is shown.
    if (!FValidAnalysisCarriedOut) throw EQuentivaError("There is no sensitivity analysis to export");
    // Drawn into a replacement of the file: a failed write leaves the older file as it was.
    TFileReplacement out(fileName);
    TFileReplacementDevice device(out);
    {
        QPdfWriter writer(&device);
        writer.setResolution(PdfResolution);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(PrintTitle());
        QPainter painter;
        if (!painter.begin(&writer)) throw EQuentivaError("Cannot write the file " + fileName);
        // The printable area in pixels at the writer's 1200 dpi, inside the 15 mm margins.
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        PaintPanel(painter, page.translated(-page.topLeft()));
        if (!painter.end()) throw EQuentivaError("Cannot write the file " + fileName);
    }
    // The device is checked before Commit, so a failed write throws and never replaces the file.
    device.CheckComplete();
    out.Commit();
}

void TSensitivityViewerForm::Print() {
    // Without a shown table there is nothing to print, and a cancelled print dialog does nothing.
    if (!FValidAnalysisCarriedOut) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    Guarded(fPrompts, [&] { PrintTo(printer); });
}

}  // namespace quentiva::gui
