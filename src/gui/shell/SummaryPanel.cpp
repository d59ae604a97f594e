/*
 * Lays out the summary figures in a grid and keeps them in step with the open scheme in both
 * directions. RefreshSummary reads the scheme into every field while fUpdatingFrame is set, then
 * formats the window's edits and updates the saved status and warnings when those widgets were
 * handed over. Leaving one of the three input fields, or clicking a residual choice, runs
 * ApplySummaryInputs, which writes the inputs back and has the manager recalculate and broadcast.
 * Both paths return early while the flag is set, so a refresh never feeds its own values back.
 * Figures with a figure key open an explanation dialog.
 */
#include "gui/shell/SummaryPanel.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <optional>

#include "gui/analysis/ExplainDialog.h"
#include "app/dmQuen.h"
#include "components/QuenUnitManager.h"
#include "reports/SchemeTotals.h"
#include "scheme/QuenScheme.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/ZEBrzEdit.h"

namespace quentiva::gui {

namespace {

// Development costs are negative, so spending more than 30,000 means a total below this figure.
constexpr double SavedStatusSpendThreshold = -30'000;

// Raises the flag for the life of the scope and lowers it on exit, including when the scope is
// left by an exception.
struct TFlagScope {
    bool& Flag;
    explicit TFlagScope(bool& flag) : Flag(flag) { Flag = true; }
    ~TFlagScope() { Flag = false; }
};

}  // namespace

// Both tests are strict, so exactly -30,000 stays sky blue and exactly 15 minutes stays yellow.
// For example, -50,000 after 16 minutes is lime, after 6 minutes yellow, and after 5 minutes sky
// blue.
QColor SavedStatusColour(double totalDevelopmentCosts, int minutesSinceSave) {
    if (totalDevelopmentCosts < SavedStatusSpendThreshold) {
        if (minutesSinceSave > 15) return QColor(0x00, 0xff, 0x00);  // lime
        if (minutesSinceSave > 5) return QColor(0xff, 0xff, 0x00);   // yellow
    }
    return QColor(0x87, 0xce, 0xeb);  // sky blue
}

// A zero or negative minute count adds no suffix. For example, "a.quen" with 0 minutes stays
// "a.quen".
QString SavedStatusText(const std::string& currentFileName, int minutesSinceSave) {
    QString text = currentFileName.empty() ? QStringLiteral("Not Yet Saved") : QString::fromStdString(currentFileName);
    if (minutesSinceSave > 0) text += QStringLiteral(" (Work since saving: %1 min)").arg(minutesSinceSave);
    return text;
}

TSummaryPanel::TSummaryPanel(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent)
    : QWidget(parent), fManager(manager), fPrompts(prompts) {
    setObjectName("pnSummary");
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Builds the right-aligned caption shown beside a figure.
    auto caption = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // Every figure starts in output style. The three inputs are switched later: the DCF rate just
    // below, and the site value and profit by ShowResidualChoice.
    auto output = [this](const char* name, const QString& text, TDataType type, int decimals) {
        auto* edit = new TZEBrzEdit(this, type, decimals);
        edit->setObjectName(name);
        edit->SetCaption(text);
        edit->SetZEBStyle(bsOutput);
        edit->setAlignment(Qt::AlignRight);
        edit->setMinimumWidth(112);
        return edit;
    };

    edStartDate = output("edStartDate", "Start Date", dtDateMonthly, 0);
    edEndDate = output("edEndDate", "End Date", dtDateMonthly, 0);
    edTotalTime = output("edTotalTime", "Total Time", dtNumberSuffix, 0);
    edTotalTime->SetSuffix(" months");
    edBuildCosts = output("edBuildCosts", "Build Costs", dtCurrency, 0);
    edFinanceCosts = output("edFinanceCosts", "Finance", dtCurrency, 0);
    edSalesFees = output("edSalesFees", "Sales Fees", dtCurrency, 0);
    edDevCosts = output("edDevCosts", "Dev Costs", dtCurrency, 0);
    // Columns 0 and 1 hold the seven time and cost figures in rows 0 to 6, each beside its
    // caption.
    int row = 0;
    for (auto [label, edit] : {std::pair{"Start Date", edStartDate}, std::pair{"End Date", edEndDate},
                               std::pair{"Total Time", edTotalTime}, std::pair{"Build Costs", edBuildCosts},
                               std::pair{"Finance", edFinanceCosts}, std::pair{"Sales Fees", edSalesFees},
                               std::pair{"Dev Costs", edDevCosts}}) {
        grid->addWidget(caption(QString::fromLatin1(label)), row, 0);
        grid->addWidget(edit, row++, 1);
    }

    rbSiteValue = new QRadioButton(QStringLiteral("Site Value"), this);
    rbSiteValue->setObjectName("rbSiteValue");
    rbProfit = new QRadioButton(QStringLiteral("Profit"), this);
    rbProfit->setObjectName("rbProfit");
    rbProfit->setToolTip(QStringLiteral("Profit on cost"));
    edSiteValue = output("edSiteValue", "Site Value", dtCurrency, 0);
    edProfit = output("edProfit", "Profit", dtPercentage, 3);
    edProfit->setToolTip(QStringLiteral("Profit on Cost"));
    edProfitAmount = output("edProfitAmount", "Profit Amount", dtCurrency, 0);
    lbProfitOnGDV = new QLabel(this);
    lbProfitOnGDV->setObjectName("lbProfitOnGDV");
    lbProfitOnGDV->setToolTip(QStringLiteral("Profit on Gross Development Value"));
    lbProfitOnGDV->setMinimumWidth(70);
    edIRR = output("edIRR", "IRR", dtPercentage, 3);
    edGrossValue = output("edGrossValue", "Cap Value", dtCurrency, 0);
    edNetValue = output("edNetValue", "Sale Value", dtCurrency, 0);
    edDCFRate = output("edDCFRate", "DCF Rate", dtPercentage, 3);
    edDCFRate->SetZEBStyle(bsInput);
    edDCFValue = output("edDCFValue", "DCF Value", dtCurrency, 0);
    lbDCFRate = caption("DCF Rate");
    lbDCFValue = caption("DCF Value");

    // Column 2 is an empty 16-pixel gap between the cost block and the residual block in columns 3
    // to 6.
    grid->setColumnMinimumWidth(2, 16);
    grid->addWidget(rbSiteValue, 0, 3, Qt::AlignRight);
    grid->addWidget(edSiteValue, 0, 4);
    grid->addWidget(rbProfit, 1, 3, Qt::AlignRight);
    grid->addWidget(edProfit, 1, 4);
    grid->addWidget(edProfitAmount, 1, 5);
    grid->addWidget(lbProfitOnGDV, 1, 6);
    grid->addWidget(caption("IRR"), 2, 3);
    grid->addWidget(edIRR, 2, 4);
    grid->addWidget(caption("Cap Value"), 3, 3);
    grid->addWidget(edGrossValue, 3, 4);
    grid->addWidget(caption("Sale Value"), 4, 3);
    grid->addWidget(edNetValue, 4, 4);
    grid->addWidget(lbDCFRate, 5, 3);
    grid->addWidget(edDCFRate, 5, 4);
    grid->addWidget(lbDCFValue, 6, 3);
    grid->addWidget(edDCFValue, 6, 4);

    btnRefreshCalculations = new QPushButton(QStringLiteral("Refresh Calculations"), this);
    btnRefreshCalculations->setObjectName("btnRefreshCalculations");
    btnRefreshCalculations->setToolTip(QStringLiteral("Forces a refresh of all calculations"));
    cbImmediateRecalculations = new QCheckBox(QStringLiteral("Immediate Recalculations"), this);
    cbImmediateRecalculations->setObjectName("cbImmediateRecalculations");
    cbImmediateRecalculations->setChecked(true);
    // Row 7 holds the checkbox under the cost figures and the refresh button under the residual
    // figures. The stretch on row 8 keeps all rows packed at the top.
    grid->addWidget(btnRefreshCalculations, 7, 4, 1, 2);
    grid->addWidget(cbImmediateRecalculations, 7, 0, 1, 2, Qt::AlignRight);
    grid->setRowStretch(8, 1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    // Each figure opens its explanation: "Explain..." on its menu, or a double click
    // where the field is read-only.
    for (auto [edit, key] : {std::pair{edTotalTime, "TotalNumberOfMonths"},
                             std::pair{edBuildCosts, "cptBuild"},
                             std::pair{edFinanceCosts, "FinanceCosts"}, std::pair{edSalesFees, "cptSaleCosts"},
                             std::pair{edDevCosts, "DevCostsExcludingSite"}, std::pair{edSiteValue, "SiteValue"},
                             std::pair{edProfit, "ProfitPercentage"}, std::pair{edProfitAmount, "ProfitAmount"},
                             std::pair{edIRR, "IRR"}, std::pair{edGrossValue, "GrossValue"},
                             std::pair{edNetValue, "NetValue"}, std::pair{edDCFRate, "DCFRate"},
                             std::pair{edDCFValue, "DCF"}}) {
        // eventFilter and ExplainField look for this key. The start and end dates get no key, so
        // they offer no explanation.
        edit->setProperty("figureKey", QString::fromLatin1(key));
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        edit->installEventFilter(this);
        // The standard menu keeps the line edit's own actions. A new menu is created for each
        // request and popup does not wait, so deleting on close frees each menu.
        connect(edit, &QWidget::customContextMenuRequested, this, [this, edit = edit](const QPoint& at) {
            QMenu* menu = edit->createStandardContextMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addSeparator();
            menu->addAction(QStringLiteral("Explain..."), this, [this, edit] { ExplainField(edit); });
            menu->popup(edit->mapToGlobal(at));
        });
    }

    // The checkbox state is passed straight to the manager; the panel keeps no copy of it.
    connect(cbImmediateRecalculations, &QCheckBox::toggled, this,
            [this](bool checked) { fManager.SetImmediateCalculations(checked); });
    connect(rbSiteValue, &QRadioButton::clicked, this, [this] { ResidualChoiceClicked(); });
    connect(rbProfit, &QRadioButton::clicked, this, [this] { ResidualChoiceClicked(); });
    for (TZEBrzEdit* input : {edSiteValue, edProfit, edDCFRate}) {
        // Formatting first turns the typed text into the stored figure, or refuses it, before
        // ApplySummaryInputs reads the values. The root is the one the last refresh used, or the
        // panel itself before any refresh.
        connect(input, &TZEBrzEdit::exited, this, [this] {
            if (fUpdatingFrame) return;
            FormatAllEditBoxes(fFormatRoot != nullptr ? fFormatRoot : this, fPrompts);
            ApplySummaryInputs();
        });
    }
    WatchRefusals(this, prompts);
}

// Any of these may be null. RefreshSummary then skips the saved status, or skips the warnings when
// either warning widget is missing.
void TSummaryPanel::SetStatusWidgets(QLabel* savedStatus, QWidget* warningsPanel, QPlainTextEdit* warnings) {
    fSavedStatus = savedStatus;
    fWarningsPanel = warningsPanel;
    fWarnings = warnings;
}

// While the DCF value is hidden, RefreshSummary does not recalculate it; once shown again, it is
// filled at the next refresh.
void TSummaryPanel::SetDCFVisible(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{lbDCFRate, edDCFRate, lbDCFValue, edDCFValue})
        w->setVisible(visible);
}

// Exactly one of site value and profit is an input, and the other is the appraisal's result.
void TSummaryPanel::ShowResidualChoice() {
    const bool fromSiteValue = rbSiteValue->isChecked();
    edSiteValue->SetZEBStyle(fromSiteValue ? bsInput : bsOutput);
    edProfit->SetZEBStyle(fromSiteValue ? bsOutput : bsInput);
}

// The root is remembered so that later exits from the input fields format the same widgets.
void TSummaryPanel::RefreshSummary(QWidget* formatRoot) {
    fFormatRoot = formatRoot;
    // While the flag is up, exits and residual clicks caused by filling the fields are ignored.
    TFlagScope updating(fUpdatingFrame);
    TQuenScheme& s = fManager.Scheme();

    edStartDate->SetDate(s.StartDate());
    edEndDate->SetDate(s.EndDate());
    edTotalTime->SetValue(s.TotalNumberOfMonths());
    // Costs are shown as positive amounts.
    const TSchemeTotals totals = SchemeTotals(s);
    // For example, build costs of -250,000 in the totals show as 250,000. The site value keeps its
    // own sign.
    edBuildCosts->SetValue(-totals.BuildCosts);
    edFinanceCosts->SetValue(-totals.FinanceCosts);
    edSalesFees->SetValue(-totals.SaleCosts);
    edDevCosts->SetValue(-totals.DevelopmentCostsExcludingSite());
    edSiteValue->SetValue(totals.SiteValue);
    edProfit->SetUserPercentageDisplay(s.ProfitPercentage());
    edProfitAmount->SetValue(s.ProfitAmount());
    lbProfitOnGDV->setText(QString::fromStdString(s.ProfitOnGDVAsFormattedString()));
    (s.ResidualType() == rtFromSiteValue ? rbSiteValue : rbProfit)->setChecked(true);
    ShowResidualChoice();
    // No IRR empties the field rather than leaving the previous scheme's rate. One that
    // cannot be found reads n/a as the empty field's placeholder: the field holds no
    // figure, so formatting it refuses nothing.
    const std::optional<TIRRFinding> irr = SummaryIRR(s);
    if (irr && irr->Annual)
        edIRR->SetUserPercentageDisplay(*irr->Annual);
    else
        edIRR->ClearValue();
    // Only a finding without an annual rate counts as not available. No finding at all leaves the
    // field empty with no placeholder, tooltip or warning.
    const bool irrNotAvailable = irr && !irr->Annual;
    edIRR->setPlaceholderText(irrNotAvailable ? QString::fromUtf8(IRRNotAvailableText.data(),
                                                                  static_cast<qsizetype>(IRRNotAvailableText.size()))
                                              : QString());
    edIRR->setToolTip(irrNotAvailable ? QString::fromStdString(irr->Reason) : QString());
    edGrossValue->SetValue(s.UnitManager().GetTotalGrossValue());
    edNetValue->SetValue(s.UnitManager().GetTotalNetValue());
    edDCFRate->SetUserPercentageDisplay(s.DCFRate());
    // The discounted value recalculates the whole scheme; only worth it when shown.
    if (edDCFValue->isVisibleTo(this)) edDCFValue->SetValue(s.CalculateDCF());

    // Formatting runs after every field is filled, so each field shows its display form.
    FormatAllEditBoxes(formatRoot != nullptr ? formatRoot : this, fPrompts);

    const int minutes = fManager.TimeSinceLastSaveInMinutes();
    if (fSavedStatus != nullptr) {
        fSavedStatus->setText(SavedStatusText(fManager.CurrentFileName(), minutes));
        QPalette palette = fSavedStatus->palette();
        // The colour is based on total development costs including the site, not on the figure
        // shown in Dev Costs.
        palette.setColor(QPalette::WindowText, SavedStatusColour(totals.DevelopmentCosts, minutes));
        fSavedStatus->setPalette(palette);
    }
    if (fWarningsPanel != nullptr && fWarnings != nullptr) {
        std::vector<std::string> warnings = s.CashflowWarnings();
        // Inputs that calculate but are rarely meant are shown with the calculation's own.
        for (auto& w : s.CheckPlausibility()) warnings.push_back(std::move(w));
        if (irrNotAvailable) warnings.push_back(irr->Reason);
        // The panel is shown only when there is at least one line. The lines come in order:
        // cashflow warnings, then plausibility checks, then the IRR reason.
        fWarningsPanel->setVisible(!warnings.empty());
        QStringList lines;
        for (const auto& w : warnings) lines << QString::fromStdString(w);
        fWarnings->setPlainText(lines.join('\n'));
    }
}

// Inside the guard, a failing step stops the remaining steps and its error is shown through the
// prompts. inputsApplied is emitted either way.
void TSummaryPanel::ApplySummaryInputs() {
    Guarded(fPrompts, [this] {
        TQuenScheme& s = fManager.Scheme();
        // The site value is formatted here as well, because a residual click reaches this method
        // without the exit handler's formatting.
        edSiteValue->FormatData();
        const TResidualType wanted = rbProfit->isChecked() ? rtFromProfit : rtFromSiteValue;
        // Setting the residual type recalculates at once; only a change is worth that.
        if (s.ResidualType() != wanted) s.SetResidualType(wanted);
        // The residual type is set before the figure, so the figure is stored under the new
        // choice. For example, switching to Profit writes the profit percentage, and the site
        // value becomes the result.
        if (wanted == rtFromProfit)
            s.SetProfitPercentage(edProfit->UserPercentageDisplay());
        else
            s.SetSiteValue(edSiteValue->Value());
        s.SetDCFRate(edDCFRate->UserPercentageDisplay());
        // One recalculation and broadcast covers all three inputs, after they have been written.
        fManager.UpdateAndBroadcast();
    });
    Q_EMIT inputsApplied();
}

// The styles are swapped first, so the newly chosen figure is already editable when the scheme
// recalculates.
void TSummaryPanel::ResidualChoiceClicked() {
    if (fUpdatingFrame) return;
    ShowResidualChoice();
    ApplySummaryInputs();
}

// Only double clicks on read-only fields that carry a figure key are consumed. On an input field,
// the double click reaches the edit as usual.
bool TSummaryPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* edit = qobject_cast<TZEBrzEdit*>(watched);
        if (edit != nullptr && edit->isReadOnly() && edit->property("figureKey").isValid()) {
            ExplainField(edit);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The dialog is parented to the top-level window, deletes itself when closed and is shown without
// blocking, so the pointer is returned for callers that drive it. If the constructor throws, the
// guard shows the error and null is returned.
TExplainDialog* TSummaryPanel::ExplainField(QWidget* field) {
    const std::string key = field->property("figureKey").toString().toStdString();
    if (key.empty()) return nullptr;
    TExplainDialog* dialog = nullptr;
    Guarded(fPrompts, [&] { dialog = new TExplainDialog(fManager.Scheme(), key, window()); });
    if (dialog == nullptr) return nullptr;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

}  // namespace quentiva::gui
