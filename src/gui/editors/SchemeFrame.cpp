/*
 * Edits a scheme's general details: name, address, start date, deferral, dimensions, the hidden
 * inflation settings, the leasehold ground rent and a one-off currency conversion. SetQuenScheme
 * points the frame at a scheme, and Fill copies its values into the editors under fUpdating so the
 * widgets' change signals do not write back. Each finished edit calls ApplyEditor, which writes
 * every field back inside Guarded, broadcasts through the manager, and refills the editors from
 * the scheme if a value is refused. The currency factor is applied only by its button, through
 * ApplyConversion.
 */
#include "gui/editors/SchemeFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <cmath>

#include "app/DesktopHandOver.h"
#include "app/ZEBWebLinks.h"
#include "app/dmQuen.h"
#include "scheme/QuenScheme.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/ZEBrzEdit.h"

namespace quentiva::gui {

namespace {

// Shown when the conversion factor is blank, not a number, or not above zero.
constexpr std::string_view ConversionFactorRefused = "The conversion factor must be a number above 0";

QString ToQ(const std::string& text) { return QString::fromStdString(text); }
std::string FromQ(const QString& text) { return text.toStdString(); }

// Sets the flag for its lifetime and clears it on leaving, even when leaving by an exception. It
// sets false on exit rather than restoring an earlier true, so an inner scope would clear it
// before the outer one ends.
struct TFlagScope {
    bool& Flag;
    explicit TFlagScope(bool& flag) : Flag(flag) { Flag = true; }
    ~TFlagScope() { Flag = false; }
};

// A whole number from a typed figure; beyond the range of whole numbers the value
// stays out of range, so the setter refuses it with its own message.
int WholeNumber(double value) {
    // NaN fails the sign test and so maps to +2,000,000,000. Likewise 3e9 gives 2,000,000,000 and
    // -inf gives -2,000,000,000.
    if (!std::isfinite(value) || std::fabs(value) > 2e9) return value < 0 ? -2'000'000'000 : 2'000'000'000;
    return static_cast<int>(value);
}

}  // namespace

TQuenSchemeFrame::TQuenSchemeFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent)
    : QWidget(parent), fManager(manager), fPrompts(prompts), fWebLinks(std::make_unique<TZEBWebLinks>()) {
    setObjectName("frQuenScheme");
    auto* grid = new QGridLayout(this);
    // Columns 1 and 3 stretch, so editors widen with the frame while the captions in column 0 keep
    // their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setHorizontalSpacing(10);
    int row = 0;
    auto caption = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // Plain text fields apply on editingFinished, rather than on each keystroke.
    auto lineEdit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        connect(edit, &QLineEdit::editingFinished, this, [this] { ApplyEditor(); });
        return edit;
    };
    // Formatted editors apply on their exited signal. Each apply writes the whole scheme, not only
    // the edited field.
    auto zebEdit = [this](const char* name, const QString& text, TDataType type, int decimals) {
        auto* edit = new TZEBrzEdit(this, type, decimals);
        edit->setObjectName(name);
        edit->SetCaption(text);
        connect(edit, &TZEBrzEdit::exited, this, [this] { ApplyEditor(); });
        return edit;
    };

    edSchemeName = lineEdit("edSchemeName");
    grid->addWidget(caption("Scheme Name"), row, 0);
    grid->addWidget(edSchemeName, row++, 1, 1, 3);
    edAddress1 = lineEdit("edAddress1");
    edAddress2 = lineEdit("edAddress2");
    edAddress3 = lineEdit("edAddress3");
    grid->addWidget(caption("Address"), row, 0);
    grid->addWidget(edAddress1, row++, 1, 1, 3);
    grid->addWidget(edAddress2, row++, 1, 1, 3);
    grid->addWidget(edAddress3, row++, 1, 1, 3);
    edTown = lineEdit("edTown");
    grid->addWidget(caption("Town"), row, 0);
    grid->addWidget(edTown, row++, 1);
    edPostCode = lineEdit("edPostCode");
    grid->addWidget(caption("Postcode"), row, 0);
    grid->addWidget(edPostCode, row, 1);
    btnWebLinks = new QToolButton(this);
    btnWebLinks->setObjectName("btnWebLinks");
    btnWebLinks->setText(QStringLiteral("Web Links"));
    btnWebLinks->setPopupMode(QToolButton::InstantPopup);
    btnWebLinks->setToolButtonStyle(Qt::ToolButtonTextOnly);
    mnuLinks = new QMenu(btnWebLinks);
    mnuLinks->setObjectName("mnuLinks");
    btnWebLinks->setMenu(mnuLinks);
    // Disabled until RebuildWebLinks finds a postcode.
    btnWebLinks->setEnabled(false);
    grid->addWidget(btnWebLinks, row++, 2, Qt::AlignLeft);

    edStartDate = zebEdit("edStartDate", "Projected Start Date", dtDateFull, 0);
    grid->addWidget(caption("Projected Start Date"), row, 0);
    grid->addWidget(edStartDate, row++, 1);
    // Whole months and years, but a typed fraction reaches the rounding unrounded
    // (2.5 months is 2, 99.9 years is 99): decimals show only when typed.
    edDefer = zebEdit("edDefer", "Defer Purchase", dtNumberSuffix, 2);
    edDefer->SetOptionalDecimals(true);
    edDefer->SetSuffix("m");
    grid->addWidget(caption("Defer Purchase"), row, 0);
    grid->addWidget(edDefer, row++, 1);

    auto* dimensions = new QWidget(this);
    auto* dimensionsLayout = new QHBoxLayout(dimensions);
    dimensionsLayout->setContentsMargins(0, 0, 0, 0);
    rbImperial = new QRadioButton(QStringLiteral("Imperial"), dimensions);
    rbImperial->setObjectName("rbImperial");
    rbMetric = new QRadioButton(QStringLiteral("Metric"), dimensions);
    rbMetric->setObjectName("rbMetric");
    dimensionsLayout->addWidget(rbImperial);
    dimensionsLayout->addWidget(rbMetric);
    dimensionsLayout->addStretch();
    auto* dimensionsGroup = new QButtonGroup(this);
    dimensionsGroup->addButton(rbImperial, 0);
    dimensionsGroup->addButton(rbMetric, 1);
    // Either radio button applies at once through the group's idClicked.
    connect(dimensionsGroup, &QButtonGroup::idClicked, this, [this] { ApplyEditor(); });
    grid->addWidget(caption("Dimensions"), row, 0);
    grid->addWidget(dimensions, row++, 1);

    // Inflation: hidden, so its values are shown nowhere and written back unchanged.
    gbInflation = new QGroupBox(QStringLiteral("Inflation"), this);
    gbInflation->setObjectName("gbInflation");
    auto* inflationLayout = new QHBoxLayout(gbInflation);
    inflationLayout->addWidget(new QLabel(QStringLiteral("Inflation Rate of:"), gbInflation));
    edInflationRate = new TZEBrzEdit(gbInflation, dtPercentage, 3);
    edInflationRate->setObjectName("edInflationRate");
    edInflationRate->SetCaption("Inflation Rate of:");
    connect(edInflationRate, &TZEBrzEdit::exited, this, [this] { ApplyEditor(); });
    inflationLayout->addWidget(edInflationRate);
    inflationLayout->addWidget(new QLabel(QStringLiteral("pa"), gbInflation));
    inflationLayout->addWidget(new QLabel(QStringLiteral("Applied to"), gbInflation));
    clInflationFields = new QListWidget(gbInflation);
    clInflationFields->setObjectName("clInflationFields");
    for (const char* text : {"Build Costs", "Capitalised Sales", "Non-Capitalised Sales"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(text), clInflationFields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    connect(clInflationFields, &QListWidget::itemChanged, this, [this] { ApplyEditor(); });
    inflationLayout->addWidget(clInflationFields);
    gbInflation->hide();
    grid->addWidget(gbInflation, row++, 0, 1, 4);

    // The leasehold box has no apply of its own. Its clicks go through GroundRentChoiceChanged,
    // which also applies.
    cbLeasehold = new QCheckBox(QStringLiteral("Leasehold Development"), this);
    cbLeasehold->setObjectName("cbLeasehold");
    grid->addWidget(cbLeasehold, row++, 1, 1, 3);
    lbGroundRent = caption("Ground Rent:");
    edGroundRentAmount = zebEdit("edGroundRentAmount", "Ground Rent:", dtCurrency, 2);
    grid->addWidget(lbGroundRent, row, 0);
    grid->addWidget(edGroundRentAmount, row, 1);
    auto* groundRentKind = new QWidget(this);
    auto* kindLayout = new QHBoxLayout(groundRentKind);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    rbGRAmount = new QRadioButton(QStringLiteral("Amount"), groundRentKind);
    rbGRAmount->setObjectName("rbGRAmount");
    rbGRPercentage = new QRadioButton(QStringLiteral("Percentage"), groundRentKind);
    rbGRPercentage->setObjectName("rbGRPercentage");
    kindLayout->addWidget(rbGRAmount);
    kindLayout->addWidget(rbGRPercentage);
    kindLayout->addStretch();
    grid->addWidget(groundRentKind, row++, 2, 1, 2);
    lbYearsRemaining = caption("Years Remaining:");
    edHeadLeaseYearsRemaining = zebEdit("edHeadLeaseYearsRemaining", "Years Remaining:", dtNumber, 2);
    edHeadLeaseYearsRemaining->SetOptionalDecimals(true);
    grid->addWidget(lbYearsRemaining, row, 0);
    grid->addWidget(edHeadLeaseYearsRemaining, row++, 1);
    // clicked fires on user action, not on the setChecked calls in Fill, so filling does not reset
    // the ground rent.
    connect(cbLeasehold, &QCheckBox::clicked, this, [this] { GroundRentChoiceChanged(); });
    connect(rbGRAmount, &QRadioButton::clicked, this, [this] { GroundRentChoiceChanged(); });
    connect(rbGRPercentage, &QRadioButton::clicked, this, [this] { GroundRentChoiceChanged(); });

    auto* conversion = new QLabel(QStringLiteral("Currency Conversion - multiply all currency fields by"), this);
    conversion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(conversion, row, 0, 1, 2);
    edCurrencyConversion = new TZEBrzEdit(this, dtNumber, 2);
    edCurrencyConversion->setObjectName("edCurrencyConversion");
    edCurrencyConversion->SetCaption("Currency Conversion");
    // The factor starts at 1 and is used only when Apply conversion is pressed; leaving the field
    // writes nothing.
    edCurrencyConversion->SetValue(1);
    grid->addWidget(edCurrencyConversion, row, 2);
    btnApplyConversion = new QPushButton(QStringLiteral("Apply conversion"), this);
    btnApplyConversion->setObjectName("btnApplyConversion");
    connect(btnApplyConversion, &QPushButton::clicked, this, [this] { ApplyConversion(); });
    grid->addWidget(btnApplyConversion, row++, 3, Qt::AlignLeft);
    grid->setRowStretch(row, 1);

    for (TZEBrzEdit* edit : findChildren<TZEBrzEdit*>()) edit->setMaximumWidth(180);
    edCurrencyConversion->setMaximumWidth(90);
    WatchRefusals(this, prompts);
    // The manager supplies the link configuration; a chosen address is handed to OpenWithShell.
    fManager.ConfigureWebLinks(*fWebLinks);
    fWebLinks->SetOpener([](const std::string& address) { OpenWithShell(address); });
}

TQuenSchemeFrame::~TQuenSchemeFrame() = default;

// With a null scheme Fill returns at once, so the editors keep showing the previous scheme's
// values.
void TQuenSchemeFrame::SetQuenScheme(TQuenScheme* value) {
    fScheme = value;
    Fill();
}

// Copies every scheme value into its editor. Leasehold and the ground rent kind are set before
// UpdateGroundRentControls, which sets the amount editor's data type, and only then is the amount
// written. The amount is therefore shown as currency or as a percentage to match its kind.
void TQuenSchemeFrame::Fill() {
    if (fScheme == nullptr) return;
    TFlagScope updating(fUpdating);
    const TQuenScheme& s = *fScheme;
    edSchemeName->setText(ToQ(s.SchemeName()));
    edAddress1->setText(ToQ(s.Address1()));
    edAddress2->setText(ToQ(s.Address2()));
    edAddress3->setText(ToQ(s.Address3()));
    edTown->setText(ToQ(s.Town()));
    edPostCode->setText(ToQ(s.PostCode()));
    (s.MetricDimensions() ? rbMetric : rbImperial)->setChecked(true);
    edInflationRate->SetUserPercentageDisplay(s.InflationRate());
    edStartDate->SetDate(s.StartDate());
    edDefer->SetValue(s.DeferInMonths());
    const TQuenInflation inflation = s.InflationFields();
    // Same order as the three list items made in the constructor; ApplyEditor uses the same order.
    const TQuenInflationFields fields[] = {qniBuildCosts, qniCapitalisedSales, qniNonCapitalisedSales};
    for (int i = 0; i < 3; ++i)
        clInflationFields->item(i)->setCheckState(inflation.Contains(fields[i]) ? Qt::Checked : Qt::Unchecked);
    cbLeasehold->setChecked(s.IsLeasehold());
    (s.GroundRentAmountType() == gratPercentage ? rbGRPercentage : rbGRAmount)->setChecked(true);
    UpdateGroundRentControls();
    edGroundRentAmount->SetValue(s.GroundRentAmount());
    edHeadLeaseYearsRemaining->SetValue(s.HeadLeaseYearsRemaining());
    FormatAllEditBoxes(this, fPrompts);
    RebuildWebLinks();
}

// Enables the ground rent controls only for a leasehold scheme, and switches the amount editor
// between currency and percentage to follow the radio buttons.
void TQuenSchemeFrame::UpdateGroundRentControls() {
    const bool leasehold = cbLeasehold->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lbGroundRent, lbYearsRemaining, edGroundRentAmount,
                                                      edHeadLeaseYearsRemaining, rbGRAmount, rbGRPercentage})
        w->setEnabled(leasehold);
    // The figure is read before the type change and written back after it, so it carries across
    // the switch.
    const double amount = edGroundRentAmount->Value();
    const TDataType wanted = rbGRAmount->isChecked() ? dtCurrency : dtPercentage;
    if (edGroundRentAmount->DataType() != wanted) {
        edGroundRentAmount->SetDataType(wanted);
        edGroundRentAmount->SetValue(amount);
    }
    edGroundRentAmount->FormatData();
}

void TQuenSchemeFrame::GroundRentChoiceChanged() {
    // No reset or write while Fill is running.
    if (fUpdating) return;
    // Switching between an amount and a percentage starts the ground rent at zero.
    edGroundRentAmount->SetValue(0);
    UpdateGroundRentControls();
    ApplyEditor();
}

// Builds the menu from the scheme's postcode. The button is disabled and the menu emptied first,
// so with no scheme or an empty postcode the button stays disabled and has no items.
void TQuenSchemeFrame::RebuildWebLinks() {
    btnWebLinks->setEnabled(false);
    mnuLinks->clear();
    if (fScheme == nullptr || fScheme->PostCode().empty()) return;
    fWebLinks->ClearValues();
    fWebLinks->SetPostCode(fScheme->PostCode());
    std::vector<TWebLinkMenuItem> items;
    fWebLinks->PopulateMenu(items);
    for (const TWebLinkMenuItem& item : items) {
        QAction* action = mnuLinks->addAction(ToQ(item.Caption));
        const TWebLink* link = item.Link;
        // A service without a configured address builds no address: its item does nothing.
        action->setEnabled(link != nullptr && !link->GetLinkAddress().empty());
        // The link pointer is captured per item, so each action visits its own link.
        connect(action, &QAction::triggered, this, [this, link] {
            Guarded(fPrompts, [this, link] {
                if (link != nullptr) fWebLinks->VisitLink(*link);
            });
        });
    }
    // Enabled once the menu is built, even if every item in it is disabled.
    btnWebLinks->setEnabled(true);
}

// Writes every editor back into the scheme in one guarded step, and does nothing while Fill runs
// or when there is no scheme. A refusal makes Fill restore the editors from the scheme. Success
// rebuilds the web links, because the postcode may have changed.
void TQuenSchemeFrame::ApplyEditor() {
    if (fUpdating || fScheme == nullptr) return;
    const bool applied = Guarded(fPrompts, [this] {
        TQuenScheme& s = *fScheme;
        edInflationRate->FormatData();
        // The setters that may refuse a value go first, and are undone together, so a
        // refusal writes nothing.
        const TDateTime oldStart = s.StartDate();
        const int oldDefer = s.DeferInMonths();
        const int oldYears = s.HeadLeaseYearsRemaining();
        try {
            s.SetStartDate(edStartDate->Date());
            // Halves go to the even whole number (2.5 months is 2).
            s.SetDeferInMonths(WholeNumber(std::nearbyint(edDefer->Value())));
            // Years truncate, so 99.9 gives 99, while the deferral rounds.
            s.SetHeadLeaseYearsRemaining(WholeNumber(std::trunc(edHeadLeaseYearsRemaining->Value())));
        } catch (...) {
            // Restores all three, including any accepted before the refusal. It then rethrows, so
            // the remaining setters are skipped and Guarded sees the failure.
            s.SetStartDate(oldStart);
            s.SetDeferInMonths(oldDefer);
            s.SetHeadLeaseYearsRemaining(oldYears);
            throw;
        }
        // Reached only when the three checked setters all accepted; the plain fields follow.
        s.SetAddress1(FromQ(edAddress1->text()));
        s.SetAddress2(FromQ(edAddress2->text()));
        s.SetAddress3(FromQ(edAddress3->text()));
        s.SetTown(FromQ(edTown->text()));
        s.SetPostCode(FromQ(edPostCode->text()));
        s.SetSchemeName(FromQ(edSchemeName->text()));
        s.SetInflationRate(edInflationRate->UserPercentageDisplay());
        s.SetMetricDimensions(rbMetric->isChecked());
        TQuenInflation inflation;
        const TQuenInflationFields fields[] = {qniBuildCosts, qniCapitalisedSales, qniNonCapitalisedSales};
        // The set is rebuilt from scratch, so an unchecked item drops out.
        for (int i = 0; i < 3; ++i)
            if (clInflationFields->item(i)->checkState() == Qt::Checked) inflation.Include(fields[i]);
        s.SetInflationFields(inflation);
        s.SetIsLeasehold(cbLeasehold->isChecked());
        s.SetGroundRentAmount(edGroundRentAmount->Value());
        s.SetGroundRentAmountType(rbGRAmount->isChecked() ? gratAmount : gratPercentage);
        // Called only after the leasehold flag, amount and type are written.
        s.SetHeadleaseDetails();
        // One broadcast covers the whole batch of changes.
        fManager.UpdateAndBroadcast();
    });
    // A refused value: the fields show what the scheme holds again.
    if (!applied) Fill();
    else RebuildWebLinks();
}

// Multiplies the scheme's currency fields by the typed factor. A blank, unreadable, non-finite,
// zero or negative factor is refused with a message and reset to 1. After a successful scale the
// editor goes back to 1, so pressing again scales by 1 and changes nothing: a factor of 1.2 is
// applied once.
void TQuenSchemeFrame::ApplyConversion() {
    if (fScheme == nullptr) return;
    const bool formatted = edCurrencyConversion->FormatData();
    const double factor = edCurrencyConversion->Value();
    if (!formatted || edCurrencyConversion->text().trimmed().isEmpty() || !std::isfinite(factor) || factor <= 0) {
        // 0 would zero every amount and a negative factor turn costs into receipts.
        edCurrencyConversion->SetValue(1);
        fPrompts.ShowError(ConversionFactorRefused);
        return;
    }
    Guarded(fPrompts, [this, factor] {
        fScheme->ScaleCurrencyFields(factor);
        edCurrencyConversion->SetValue(1);
        fManager.UpdateAndBroadcast();
        fManager.nfyRefreshTreeView.SendAfterChangeMessage();
    });
    // Reset again outside the guard, so the factor returns to 1 even when scaling fails.
    edCurrencyConversion->SetValue(1);
}

}  // namespace quentiva::gui
