/*
 * Edits one development unit: its build details and timings, the sale lines shown in a grid model,
 * the valuation fields and the gross-to-net ratio. ShowUnit fills every control from the unit.
 * Each user edit goes through FieldApplied to StoreUnit, which reads and checks all controls into
 * a TUnitInput before touching the unit. It then writes with WriteUnit inside one scheme edit
 * transaction, broadcasts a recalculation, and finally shows the unit again. The fUpdating flag is
 * shared by all of these; while it is set, control signals raised by filling are ignored and
 * data-change notifications do not reload. Scheme notifications store pending edits before a
 * selection change and drop the unit pointer on a new file or a deletion.
 */
#include "gui/editors/frQuenUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "app/dmQuen.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "gui/editors/UnitSalesModel.h"
#include "gui/widgets/EditorSupport.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/widgets/GuiPrompts.h"
#include "gui/widgets/ZEBrzEdit.h"
#include "scheme/QuenScheme.h"
#include "scheme/SchemeEditTransaction.h"

namespace quentiva::gui {

namespace {

// Shown by ShowUnit when the unit is let prior to sale and its sales start less than two months
// after its build end.
constexpr const char* RentWarning = "Warning: Rent will only appear if there is a gap between build and sales.";

// Enter in the grid posts the row being edited (the delegate commits), Escape cancels
// the edit; both are the view's own keys, kept here as the grid's only key rules.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high) {
    // Spin boxes are created with their usual month range; ShowUnit widens it through SetSpin when
    // a unit holds a value outside it.
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setKeyboardTracking(false);  // typed digits apply on Enter or leaving, not per key
    spin->setMaximumWidth(80);
    return spin;
}

// Shows the value even when it lies outside the control's usual range, so that
// filling never changes a value the user did not touch.
void SetSpin(QSpinBox* spin, int value, int low, int high) {
    // Example: a value of 0 against 1..999 gives the range 0..999, so setValue keeps 0 instead of
    // clamping to 1. Each call rebuilds the range from low and high, so an earlier widening does
    // not linger.
    spin->setRange(std::min(low, value), std::max(high, value));
    spin->setValue(value);
}

QLabel* Caption(const QString& text, QWidget* parent) {
    // Captions sit in the first grid column, right-aligned beside their controls.
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The grid's rows say what the unit's sale lines say, field by field.
bool RowsMatchLines(const std::vector<TSaleRow>& rows, const TQuenUnitSalesManager& lines) {
    // A different number of rows counts as an edit without comparing any fields.
    if (lines.NumberOfSales() != static_cast<int>(rows.size())) return false;
    for (int i = 0; i < lines.NumberOfSales(); ++i) {
        const TQuenUnitSale& line = lines.GetUnitSale(i);
        const TSaleRow& row = rows[static_cast<std::size_t>(i)];
        // Doubles are compared exactly, so any difference at all in an area, rate or value counts
        // as an edit.
        if (line.SquareArea() != row.TotalArea || line.Description() != FromQ(row.Description) ||
            line.Rate() != row.ERVpsf || line.UnitCount() != row.Units || line.AreaPerUnit() != row.AreaPerUnit ||
            line.ValuePerUnit() != row.ValuePerUnit)
            return false;
    }
    return true;
}

// Every sale line is marked with the unit's view and capitalisation (a file can say otherwise).
bool LinesCarryUnitFlags(const TQuenUnit& unit) {
    // No sale lines means nothing disagrees, so the result is true.
    const TQuenUnitSalesManager& lines = unit.UnitSalesManager();
    for (int i = 0; i < lines.NumberOfSales(); ++i) {
        const TQuenUnitSale& line = lines.GetUnitSale(i);
        if (line.AdvancedView() != unit.SalesAdvancedView() ||
            line.ParentUnitCapitalised() != unit.CapitalisedValuation())
            return false;
    }
    return true;
}

}  // namespace

// What the store writes, read and converted before the unit is touched.
struct TQuenUnitFrame::TUnitInput {
    std::string Name, Type;
    bool Capitalised = false;
    // Ratio, Yield and PurchasersCosts hold the numbers as the percentage edits display them, read
    // through UserPercentageDisplay.
    double GrossArea = 0, NetArea = 0, Ratio = 0;
    bool UseRatio = false;
    double BuildRate = 0;
    int Lag = 0, BuildStart = 0, BuildDuration = 0;
    bool Tracks = false, AdvancedView = false;
    // RentFree is the rent-free edit's value taken as a whole number of months.
    int SalesStart = 0, SalesDuration = 0, RentFree = 0;
    bool PV = false, SCurve = false;
    double Yield = 0, PurchasersCosts = 0;
    // Basis is the YP combo index, kept within 0..2, the three choices listed in the combo.
    int Basis = 0;
    bool LetPrior = false, Repay = false;
};

TQuenUnitFrame::TQuenUnitFrame(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent)
    : QWidget(parent), fManager(manager), fPrompts(prompts) {
    setObjectName("frQuenUnit");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    pcPages = new QTabWidget(this);
    outer->addWidget(pcPages);
    auto* page = new QWidget(pcPages);
    // The doubled ampersand shows one literal ampersand in the tab text, since a single one would
    // mark a keyboard mnemonic.
    pcPages->addTab(page, QStringLiteral("Build && Sale Details"));
    auto* other = new QWidget(pcPages);
    pcPages->addTab(other, QStringLiteral("Other"));

    // Each numeric field is a TZEBrzEdit built with its data type and decimals. Formatting,
    // refusals and the untouched state that StoreUnit and WriteUnit rely on all come from that
    // edit.
    auto zeb = [](QWidget* parent, const char* name, const QString& caption, TDataType type, int decimals) {
        auto* edit = new TZEBrzEdit(parent, type, decimals);
        edit->setObjectName(name);
        edit->SetCaption(caption);
        edit->setMinimumWidth(90);
        return edit;
    };

    // ---- Build details and timescales ----
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(4, 4, 4, 4);
    auto* build = new QGroupBox(QStringLiteral("Build Details and Timescales"), page);
    auto* bg = new QGridLayout(build);
    bg->setVerticalSpacing(3);
    // r is the grid row. Only the widget that ends a row advances it, so several widgets share one
    // row; sales start, void after build and lag, for example.
    int r = 0;
    edName = new QLineEdit(build);
    edName->setObjectName("edName");
    bg->addWidget(Caption("Name", build), r, 0);
    bg->addWidget(edName, r++, 1, 1, 3);
    cbType = new QComboBox(build);
    cbType->setObjectName("cbType");
    cbType->setEditable(true);
    cbType->addItems({"Commercial", "Residential", "Mixed", "Other"});
    bg->addWidget(Caption("Type", build), r, 0);
    bg->addWidget(cbType, r, 1);
    cbCapitalised = new QCheckBox(QStringLiteral("Capitalised"), build);
    cbCapitalised->setObjectName("cbCapitalised");
    bg->addWidget(cbCapitalised, r++, 2, 1, 2);
    edGrossArea = zeb(build, "edGrossArea", "Gross Area", dtNumberSuffix, 0);
    edGrossArea->SetOptionalDecimals(true);
    bg->addWidget(Caption("Gross Area", build), r, 0);
    bg->addWidget(edGrossArea, r++, 1);
    edBuildRate = zeb(build, "edBuildRate", "Build Rate", dtCurrency, 2);
    bg->addWidget(Caption("Build Rate", build), r, 0);
    bg->addWidget(edBuildRate, r++, 1);
    edTotal = zeb(build, "edTotal", "Total", dtCurrency, 0);
    bg->addWidget(Caption("Total", build), r, 0);
    bg->addWidget(edTotal, r++, 1);
    spBuildStart = Spin(build, "spBuildStart", 1, 999);
    bg->addWidget(Caption("Build starts in month", build), r, 0);
    bg->addWidget(spBuildStart, r++, 1);
    spBuildDuration = Spin(build, "spBuildDuration", 1, 999);
    bg->addWidget(Caption("Duration of build", build), r, 0);
    bg->addWidget(spBuildDuration, r, 1);
    bg->addWidget(new QLabel(QStringLiteral("month(s)"), build), r++, 2);
    cbSCurve = new QCheckBox(QStringLiteral("S Curve"), build);
    cbSCurve->setObjectName("cbSCurve");
    bg->addWidget(cbSCurve, r++, 1);
    spSalesStart = Spin(build, "spSalesStart", 1, 999);
    bg->addWidget(Caption("Sales start", build), r, 0);
    bg->addWidget(spSalesStart, r, 1);
    cbVoidAfterBuild = new QCheckBox(QStringLiteral("Void after build"), build);
    cbVoidAfterBuild->setObjectName("cbVoidAfterBuild");
    cbVoidAfterBuild->setToolTip(QStringLiteral("Lock the void period"));
    bg->addWidget(cbVoidAfterBuild, r, 2);
    // The lag spin shares the sales start row, after the void-after-build box, with its own 0..99
    // range.
    spLag = Spin(build, "spLag", 0, 99);
    spLag->setMaximumWidth(60);
    bg->addWidget(spLag, r++, 3);
    spSalesDuration = Spin(build, "spSalesDuration", 1, 999);
    bg->addWidget(Caption("Duration of sales", build), r, 0);
    bg->addWidget(spSalesDuration, r, 1);
    bg->addWidget(new QLabel(QStringLiteral("month(s)"), build), r++, 2);
    // The stretch row below the last field keeps the fields packed at the top of the group.
    bg->setRowStretch(r, 1);
    bg->setColumnStretch(1, 1);
    pageLayout->addWidget(build, 0);

    // ---- Sales and valuation ----
    auto* sales = new QGroupBox(QStringLiteral("Sales and Valuation Details"), page);
    auto* sl = new QVBoxLayout(sales);
    sl->setSpacing(3);
    auto* netRow = new QHBoxLayout;
    netRow->addWidget(new QLabel(QStringLiteral("Net Area"), sales));
    edNetArea = zeb(sales, "edNetArea", "Net Area", dtNumberSuffix, 0);
    edNetArea->SetOptionalDecimals(true);
    netRow->addWidget(edNetArea);
    netRow->addStretch();
    btnAdd = new QPushButton(QStringLiteral("&Add"), sales);
    btnAdd->setObjectName("btnAdd");
    btnAdd->setToolTip(QStringLiteral("Add an additional sale entry"));
    btnDelete = new QPushButton(QStringLiteral("Delete"), sales);
    btnDelete->setObjectName("btnDelete");
    btnDelete->setToolTip(QStringLiteral("Delete this sale entry"));
    netRow->addWidget(btnAdd);
    netRow->addWidget(btnDelete);
    sl->addLayout(netRow);
    // Hidden until ShowUnit decides whether the rent gap is too short.
    lbRentWarning = new QLabel(QString::fromLatin1(RentWarning), sales);
    lbRentWarning->setObjectName("lbRentWarning");
    lbRentWarning->setWordWrap(true);
    lbRentWarning->setStyleSheet("color: #a00000;");
    lbRentWarning->hide();
    sl->addWidget(lbRentWarning);
    // The model belongs to the frame and the grid only views it. Its Rows are what StoreUnit
    // compares against and writes into the sale lines.
    fSales = new TUnitSalesModel(this);
    grSales = new QTableView(sales);
    grSales->setObjectName("grSales");
    grSales->setModel(fSales);
    grSales->setSelectionBehavior(QAbstractItemView::SelectRows);
    grSales->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected cell start editing it straight away.
    grSales->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    grSales->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grSales->verticalHeader()->setDefaultSectionSize(22);
    grSales->setMinimumHeight(90);
    // A right-click in the grid opens the view menu built further down.
    grSales->setContextMenuPolicy(Qt::CustomContextMenu);
    sl->addWidget(grSales, 1);

    auto* valuation = new QGridLayout;
    valuation->setVerticalSpacing(3);
    edYield = zeb(sales, "edYield", "Yield", dtPercentage, 3);
    valuation->addWidget(Caption("Yield", sales), 0, 0);
    valuation->addWidget(edYield, 0, 1);
    cbYP = new QComboBox(sales);
    cbYP->setObjectName("cbYP");
    cbYP->addItems({"Annually in Arrears", "Quarterly in Advance", "Monthly in Advance"});
    valuation->addWidget(Caption("YP", sales), 0, 2);
    valuation->addWidget(cbYP, 0, 3);
    edPurchasersCosts = zeb(sales, "edPurchasersCosts", "Purchaser's Costs", dtPercentage, 4);
    valuation->addWidget(Caption("Purchaser's Costs", sales), 1, 0);
    valuation->addWidget(edPurchasersCosts, 1, 1);
    edGrossValue = zeb(sales, "edGrossValue", "Gross Value", dtCurrency, 0);
    // The gross and net values are output only: no handler is connected to them and StoreUnit
    // never reads them. ShowUnit refills them from the unit.
    edGrossValue->SetZEBStyle(bsOutput);
    valuation->addWidget(Caption("Gross Value", sales), 1, 2);
    valuation->addWidget(edGrossValue, 1, 3);
    lbRentFreePeriod = Caption("Rent Free Period", sales);
    edRentFree = zeb(sales, "edRentFree", "Rent Free Period", dtNumberSuffix, 0);
    edRentFree->SetSuffix(" month(s)");
    edRentFree->SetOptionalDecimals(true);
    valuation->addWidget(lbRentFreePeriod, 2, 0);
    valuation->addWidget(edRentFree, 2, 1);
    edNetValue = zeb(sales, "edNetValue", "Net Value", dtCurrency, 0);
    edNetValue->SetZEBStyle(bsOutput);
    valuation->addWidget(Caption("Net Value", sales), 2, 2);
    valuation->addWidget(edNetValue, 2, 3);
    auto* rentFreeRow = new QHBoxLayout;
    // ShowUnit replaces this caption with the current currency string.
    lbRentFreeCaption = new QLabel(QStringLiteral("Rent Free \xC2\xA3"), sales);
    lbRentFreeAmount = new QLabel(sales);
    lbRentFreeAmount->setObjectName("lbRentFreeAmount");
    cbPV = new QCheckBox(QStringLiteral("PV"), sales);
    cbPV->setObjectName("cbPV");
    cbPV->setToolTip(QStringLiteral("Tick this if you want to discount the rent free period"));
    rentFreeRow->addWidget(lbRentFreeCaption);
    rentFreeRow->addWidget(lbRentFreeAmount);
    rentFreeRow->addWidget(cbPV);
    rentFreeRow->addStretch();
    valuation->addLayout(rentFreeRow, 3, 0, 1, 2);
    cbLetPriorToSale = new QCheckBox(QStringLiteral("Let Unit prior to Sale"), sales);
    cbLetPriorToSale->setObjectName("cbLetPriorToSale");
    cbRepayLoan = new QCheckBox(QStringLiteral("Repay loan"), sales);
    cbRepayLoan->setObjectName("cbRepayLoan");
    auto* letRow = new QHBoxLayout;
    letRow->addWidget(cbLetPriorToSale);
    letRow->addWidget(cbRepayLoan);
    letRow->addStretch();
    valuation->addLayout(letRow, 3, 2, 1, 2);
    valuation->setColumnStretch(1, 1);
    valuation->setColumnStretch(3, 1);
    sl->addLayout(valuation);
    pageLayout->addWidget(sales, 1);

    // ---- Other ----
    auto* otherLayout = new QHBoxLayout(other);
    cbTrackRatio = new QCheckBox(QStringLiteral("Net Area should track Gross Area using a ratio of "), other);
    cbTrackRatio->setObjectName("cbTrackRatio");
    edRatio = zeb(other, "edRatio", "Gross to net ratio", dtPercentage, 0);
    edRatio->setMaximumWidth(90);
    otherLayout->addWidget(cbTrackRatio, 0, Qt::AlignTop);
    otherLayout->addWidget(edRatio, 0, Qt::AlignTop);
    otherLayout->addStretch();

    // ---- Menus ----
    mnuView = new QMenu(this);
    // The action group makes the standard and advanced views mutually exclusive.
    auto* views = new QActionGroup(this);
    actStandardView = mnuView->addAction(QStringLiteral("Standard View"));
    actAdvancedView = mnuView->addAction(QStringLiteral("Advanced View (Residential Only)"));
    for (QAction* a : {actStandardView, actAdvancedView}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    actStandardView->setChecked(true);
    // triggered fires only on a user choice, not on setChecked, so ShowUnit can tick a view
    // without calling SetView.
    connect(actStandardView, &QAction::triggered, this, [this] { SetView(false); });
    connect(actAdvancedView, &QAction::triggered, this, [this] { SetView(true); });
    connect(grSales, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuView->popup(grSales->viewport()->mapToGlobal(at)); });
    mnuSalePeriod = new QMenu(this);
    actSetAllUnits = mnuSalePeriod->addAction(QStringLiteral("Set all units to this sale period"));
    connect(actSetAllUnits, &QAction::triggered, this, [this] { SetAllUnitsToThisSalePeriod(); });
    // A right-click on sales start, sales duration or lag offers copying those settings to every
    // unit.
    for (QSpinBox* spin : {spSalesStart, spSalesDuration, spLag}) {
        spin->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(spin, &QWidget::customContextMenuRequested, this,
                [this, spin](const QPoint& at) { mnuSalePeriod->popup(spin->mapToGlobal(at)); });
    }

    // ---- Events ----
    connect(edName, &QLineEdit::editingFinished, this, [this] { FieldApplied(edName); });
    // The type combo is editable: typed text applies when its line edit finishes, and a picked
    // item applies on activated.
    connect(cbType->lineEdit(), &QLineEdit::editingFinished, this, [this] { FieldApplied(cbType); });
    connect(cbType, &QComboBox::activated, this, [this] { FieldApplied(cbType); });
    for (TZEBrzEdit* edit : {edGrossArea, edBuildRate, edNetArea, edYield, edPurchasersCosts, edRentFree, edRatio})
        connect(edit, &TZEBrzEdit::exited, this, [this, edit] { FieldApplied(edit); });
    // The total has its own path, because it is turned into a build rate rather than stored with
    // the other fields.
    connect(edTotal, &TZEBrzEdit::exited, this, [this] { TotalApplied(); });
    for (QCheckBox* box : {cbCapitalised, cbSCurve, cbVoidAfterBuild, cbPV, cbLetPriorToSale, cbRepayLoan, cbTrackRatio})
        connect(box, &QCheckBox::clicked, this, [this, box] { FieldApplied(box); });
    // With keyboard tracking off, valueChanged fires on arrow steps, Enter or leaving. The fills
    // in ShowUnit also fire it, but FieldApplied returns while fUpdating is set.
    for (QSpinBox* spin : {spBuildStart, spBuildDuration, spSalesStart, spLag, spSalesDuration})
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] { FieldApplied(spin); });
    connect(cbYP, &QComboBox::activated, this, [this] { FieldApplied(cbYP); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddSaleRow(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteSaleRow(); });
    // The queued call runs FieldApplied only once control is back in the event loop, after the
    // model's signal and the editor commit have both returned.
    connect(fSales, &TUnitSalesModel::rowPosted, this, [this] {
        // After the grid has finished committing its editor.
        QMetaObject::invokeMethod(this, [this] { FieldApplied(grSales); }, Qt::QueuedConnection);
    });
    connect(fSales, &TUnitSalesModel::areasRecalculated, this, [this](double overall) {
        // A total of zero or less, such as from empty rows, leaves the net area edit as it was.
        if (overall <= 0) return;
        edNetArea->SetValue(overall);
        if (!cbTrackRatio->isChecked()) return;
        // The unit's rule gives the gross area at the ratio shown, or none.
        const double ratio = edRatio->UserPercentageDisplay();
        // With no gross area from the rule, the gross field keeps its value.
        if (const std::optional<double> gross = TQuenUnit::GrossAreaForNetArea(overall, ratio))
            edGrossArea->SetValue(*gross);
    });

    // Tab visits the fields in the order they are seen; read-only fields are skipped.
    QWidget* order[] = {edName, cbType, cbCapitalised, edGrossArea, edBuildRate, edTotal, spBuildStart,
                        spBuildDuration, cbSCurve, spSalesStart, cbVoidAfterBuild, spLag, spSalesDuration,
                        edNetArea, btnAdd, btnDelete, grSales, edYield, cbYP, edPurchasersCosts, edRentFree,
                        cbPV, cbLetPriorToSale, cbRepayLoan};
    // Each pair links one field to the next, giving the chain listed above.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    InstallFieldKeys(this, [this] { ShowUnit(); });
    WatchRefusals(this, prompts);
    // Subscribing comes last, after every control exists, since the handlers call ShowUnit and
    // StoreUnit.
    Subscribe();
}

TQuenUnitFrame::~TQuenUnitFrame() = default;

void TQuenUnitFrame::Subscribe() {
    fSelectionTicket = fManager.nfySelectionChange.GetNotificationTicket("UnitFrame");
    fSelectionTicket->SetBeforeChangeEvent([this](TZEBNotify*) {
        // Pending edits are stored without a broadcast while the old unit is still current. This
        // happens only when the frame is visible.
        if (fUnit != nullptr && isVisible()) StoreUnit(false);
    });
    fNewFileTicket = fManager.nfyNewDevelopmentOrFile.GetNotificationTicket("UnitFrame");
    // The pointer is cleared both before and after the switch, so nothing from the closed file is
    // shown or stored through this frame.
    fNewFileTicket->SetBeforeChangeEvent([this](TZEBNotify*) { fUnit = nullptr; });
    fNewFileTicket->SetAfterChangeEvent([this](TZEBNotify*) { fUnit = nullptr; });
    fDeletedTicket = fManager.nfyObjectHasBeenDeleted.GetNotificationTicket("UnitFrame");
    // Any deletion clears the unit, not only a deletion of this one, so ShowUnit and StoreUnit do
    // nothing until SetQuenUnit is called again.
    fDeletedTicket->SetBeforeChangeEvent([this](TZEBNotify*) { fUnit = nullptr; });
    fDataChangedTicket = fManager.nfyDataChanged.GetNotificationTicket("UnitFrame");
    fDataChangedTicket->SetAfterChangeEvent([this](TZEBNotify*) {
        // Skipped during this frame's own fill or store, so the controls are not reloaded halfway
        // through a write.
        if (!fUpdating) ShowUnit();
    });
}

void TQuenUnitFrame::SetQuenUnit(TQuenUnit* unit) {
    // Nothing is stored here for the previous unit; the selection notification's before-change
    // handler does that.
    fUnit = unit;
    ShowUnit();
}

void TQuenUnitFrame::ShowUnit() {
    // With no unit, the controls keep whatever they last showed.
    if (fUnit == nullptr) return;
    // The flag is set across the fill, so every signal the fill raises returns early in
    // FieldApplied.
    TUpdatingScope updating(fUpdating);
    const TQuenUnit& u = *fUnit;
    const bool metric = fManager.Scheme().MetricDimensions();
    // The scheme's metric flag picks both the area suffix and the rate heading in the grid.
    const std::string areaSuffix = metric ? " sq m" : " sq ft";
    const QString rentLabel = metric ? QStringLiteral("ERV psm") : QStringLiteral("ERV psf");
    edGrossArea->SetSuffix(areaSuffix);
    edNetArea->SetSuffix(areaSuffix);

    edName->setText(ToQ(u.UnitNameDev()));
    cbType->setEditText(ToQ(u.UnitType()));
    cbCapitalised->setChecked(u.CapitalisedValuation());
    edGrossArea->SetValue(u.GrossArea());
    edBuildRate->SetValue(u.BuildRate());
    edTotal->SetValue(u.BuildTotal());
    SetSpin(spBuildStart, u.BuildMonthStart(), 1, 999);
    SetSpin(spBuildDuration, u.BuildDurationMonths(), 1, 999);
    cbSCurve->setChecked(u.SCurveBuildCosts());
    SetSpin(spSalesStart, u.SalesStartMonth(), 1, 999);
    cbVoidAfterBuild->setChecked(u.SalesStartTracksBuildEnd());
    SetSpin(spLag, u.SalesStartLag(), 0, 99);
    SetSpin(spSalesDuration, u.SalesDurationMonth(), 1, 999);
    edNetArea->SetValue(u.NetArea());
    edYield->SetUserPercentageDisplay(u.ValuationYield());
    // The basis enum value is used directly as the combo index, the same index StoreUnit reads
    // back as Basis.
    cbYP->setCurrentIndex(static_cast<int>(u.ValuationBasis()));
    edPurchasersCosts->SetUserPercentageDisplay(u.PurchasersCostsForValuation());
    edGrossValue->SetValue(u.GetGrossValue());
    edNetValue->SetValue(u.GetNetValue());
    edRentFree->SetValue(u.RentFreePeriod());
    lbRentFreeAmount->setText(ToQ(FormatFloat("#,##0;-#,##0;0", u.RentFreeAmount())));
    lbRentFreeCaption->setText(QStringLiteral("Rent Free ") + ToQ(CurrentFormatSettings().CurrencyString));
    cbPV->setChecked(u.RentFreeUsesPV());
    cbLetPriorToSale->setChecked(u.LetPriorToSale());
    cbRepayLoan->setChecked(u.RepayLoansFromPreSaleRent());
    cbTrackRatio->setChecked(u.UseGrossToNetRatio());
    edRatio->SetUserPercentageDisplay(u.GrossToNetRatio());

    // While tracking the ratio, the net area is derived and read-only and the ratio is editable;
    // otherwise it is the other way round.
    edNetArea->SetToReadOnly(u.UseGrossToNetRatio());
    edRatio->SetToReadOnly(!u.UseGrossToNetRatio());
    // When sales start tracks the build end, its month comes from the unit, so the control is
    // disabled.
    spSalesStart->setEnabled(!u.SalesStartTracksBuildEnd());
    cbRepayLoan->setEnabled(u.LetPriorToSale());
    // Example: a build ending in month 12 with sales starting in month 13 gives a gap of 1, so the
    // warning shows; a start in month 14 hides it.
    lbRentWarning->setVisible(u.LetPriorToSale() && u.SalesStartMonth() - u.BuildMonthEnd() < 2);

    (u.SalesAdvancedView() ? actAdvancedView : actStandardView)->setChecked(true);
    fSales->SetLook(u.CapitalisedValuation(), u.SalesAdvancedView(), u.ValuationBasis(), rentLabel);
    fSales->LoadFromUnit(u);
    // The hint tooltip appears only while the grid has no rows.
    if (fSales->rowCount() == 0) grSales->setToolTip(QStringLiteral("<Click here to add sales details>"));
    else grSales->setToolTip({});
    ApplyLook();
    // Formatting runs last, after the values and read-only states are all in place.
    FormatAllEditBoxes(this, fPrompts);
}

void TQuenUnitFrame::ApplyLook() {
    // The checkbox, not the unit, decides the look, so SetView can apply it before the store runs.
    const bool capitalised = cbCapitalised->isChecked();
    edYield->setEnabled(capitalised);
    cbYP->setEnabled(capitalised);
    for (QWidget* w : std::initializer_list<QWidget*>{lbRentFreePeriod, edRentFree, lbRentFreeCaption,
                                                      lbRentFreeAmount, cbPV})
        w->setVisible(capitalised);
}

bool TQuenUnitFrame::StoreUnit(bool broadcast) {
    // Returns false when there is no unit; callers then skip ShowUnit.
    if (fUnit == nullptr) return false;
    TUpdatingScope updating(fUpdating);
    std::optional<std::string> refusal;
    TUnitInput in;
    // ---- Read and convert everything first ----
    for (TZEBrzEdit* edit : {edGrossArea, edBuildRate, edNetArea, edYield, edPurchasersCosts, edRentFree, edRatio}) {
        if (!edit->FormatData()) {
            refusal = edit->LastRefusal();
            break;
        }
    }
    // The grid is checked only when every edit has passed.
    if (!refusal) refusal = fSales->FirstBadCell();
    // Values are read only when everything is valid, so nothing is converted from text that was
    // refused.
    if (!refusal) {
        in.Name = FromQ(edName->text());
        in.Type = FromQ(cbType->currentText());
        in.Capitalised = cbCapitalised->isChecked();
        in.GrossArea = edGrossArea->Value();
        in.NetArea = edNetArea->Value();
        in.Ratio = edRatio->UserPercentageDisplay();
        in.UseRatio = cbTrackRatio->isChecked();
        in.BuildRate = edBuildRate->Value();
        in.Lag = spLag->value();
        in.BuildStart = spBuildStart->value();
        in.BuildDuration = spBuildDuration->value();
        in.Tracks = cbVoidAfterBuild->isChecked();
        in.AdvancedView = actAdvancedView->isChecked();
        in.SalesStart = spSalesStart->value();
        in.SalesDuration = spSalesDuration->value();
        in.RentFree = WholeNumberOf(edRentFree->Value());
        in.PV = cbPV->isChecked();
        in.SCurve = cbSCurve->isChecked();
        in.Yield = edYield->UserPercentageDisplay();
        in.PurchasersCosts = edPurchasersCosts->UserPercentageDisplay();
        // The clamp also covers a combo with no selection: an index of -1 becomes 0.
        in.Basis = std::clamp(cbYP->currentIndex(), 0, 2);
        in.LetPrior = cbLetPriorToSale->isChecked();
        in.Repay = cbRepayLoan->isChecked();
    }
    if (!refusal) {
        // ---- Write, undone as a whole when a setter refuses ----
        TQuenUnit& u = *fUnit;
        // The grid is written over the sale lines only when it differs from them as they
        // were shown; otherwise the lines keep what the area setters gave them.
        const bool gridEdited = !RowsMatchLines(fSales->Rows(), u.UnitSalesManager());
        try {
            TSchemeEditTransaction::Apply(fManager.Scheme(), {&u}, [&] { WriteUnit(u, in, gridEdited); });
        } catch (const std::exception& error) {
            // A setter's exception becomes the refusal message; the transaction has already undone
            // its writes.
            refusal = error.what();
        }
    }
    // On refusal the error is shown and the unit is shown again, so the controls drop the rejected
    // input. The result is false.
    if (refusal) {
        fPrompts.ShowError(StoreErrorMessage(*refusal));
        fUpdating = false;
        ShowUnit();
        return false;
    }
    if (broadcast) {
        // The flag is cleared before broadcasting, so this frame's data-change handler reloads the
        // unit from the recalculated scheme. Broadcast is false on the selection-change path.
        fUpdating = false;
        Guarded(fPrompts, [this] { fManager.UpdateAndBroadcast(); });
    }
    return true;
}

void TQuenUnitFrame::WriteUnit(TQuenUnit& u, const TUnitInput& in, bool gridEdited) {
    // Only what differs from the unit is written: a setter with side effects
    // (the tracked sale start, the derived net area) runs only for a real change.
    auto put = [](auto current, auto wanted, auto&& setter) {
        if (current != wanted) setter(wanted);
    };
    put(u.UnitNameDev(), in.Name, [&](const std::string& v) { u.SetUnitNameDev(v); });
    put(u.UnitType(), in.Type, [&](const std::string& v) { u.SetUnitType(v); });
    put(u.CapitalisedValuation(), in.Capitalised, [&](bool v) { u.SetCapitalisedValuation(v); });
    // Areas, ratio, rate, rent free, yield and costs are written only when their edit was touched,
    // not when the value differs.
    if (!edGrossArea->IsUntouched()) u.SetGrossArea(in.GrossArea);
    // While the ratio is tracked, the net area is never written from the control.
    if (!in.UseRatio && !edNetArea->IsUntouched()) u.SetNetArea(in.NetArea);
    if (!edRatio->IsUntouched()) u.SetGrossToNetRatio(in.Ratio);
    put(u.UseGrossToNetRatio(), in.UseRatio, [&](bool v) { u.SetUseGrossToNetRatio(v); });
    if (!edBuildRate->IsUntouched() || !edGrossArea->IsUntouched()) u.SetBuildRate(in.BuildRate);
    put(u.SalesStartLag(), in.Lag, [&](int v) { u.SetSalesStartLag(v); });
    put(u.BuildMonthStart(), in.BuildStart, [&](int v) { u.SetBuildMonthStart(v); });
    put(u.BuildDurationMonths(), in.BuildDuration, [&](int v) { u.SetBuildDurationMonths(v); });
    put(u.SalesStartTracksBuildEnd(), in.Tracks, [&](bool v) { u.SetSalesStartTracksBuildEnd(v); });
    put(u.SalesAdvancedView(), in.AdvancedView, [&](bool v) { u.SetSalesAdvancedView(v); });
    // A tracked sales start is left to the unit.
    if (!in.Tracks) put(u.SalesStartMonth(), in.SalesStart, [&](int v) { u.SetSalesStartMonth(v); });
    put(u.SalesDurationMonth(), in.SalesDuration, [&](int v) { u.SetSalesDurationMonth(v); });
    if (!edRentFree->IsUntouched()) u.SetRentFreePeriod(in.RentFree);
    put(u.RentFreeUsesPV(), in.PV, [&](bool v) { u.SetRentFreeUsesPV(v); });
    TQuenUnitSalesManager& lines = u.UnitSalesManager();
    // A rewrite also happens when any line's view or capitalisation flag disagrees with the
    // unit's, which rebuilds every line with the current flags.
    const bool rewrite = gridEdited || !LinesCarryUnitFlags(u);
    if (rewrite) lines.ClearAllUnitSales();
    put(u.SCurveBuildCosts(), in.SCurve, [&](bool v) { u.SetSCurveBuildCosts(v); });
    if (rewrite) {
        for (const TSaleRow& row : fSales->Rows()) {
            // Each line is created from its total area, then given the rest of its row. Its flags
            // come from the unit after the unit's own setters above have run.
            TQuenUnitSale& line = lines.AddUnitSale(row.TotalArea);
            line.SetDescription(FromQ(row.Description));
            line.SetRate(row.ERVpsf);
            line.SetUnitCount(row.Units);
            line.SetAreaPerUnit(row.AreaPerUnit);
            line.SetValuePerUnit(row.ValuePerUnit);
            line.SetAdvancedView(u.SalesAdvancedView());
            line.SetParentUnitCapitalised(u.CapitalisedValuation());
        }
    }
    if (!edYield->IsUntouched()) u.SetValuationYield(in.Yield);
    if (!edPurchasersCosts->IsUntouched()) u.SetPurchasersCostsForValuation(in.PurchasersCosts);
    // The basis is compared as an int, the form in which the input holds it.
    put(static_cast<int>(u.ValuationBasis()), in.Basis,
        [&](int v) { u.SetValuationBasis(static_cast<TDevValuationType>(v)); });
    put(u.LetPriorToSale(), in.LetPrior, [&](bool v) { u.SetLetPriorToSale(v); });
    put(u.RepayLoansFromPreSaleRent(), in.Repay, [&](bool v) { u.SetRepayLoansFromPreSaleRent(v); });
}

void TQuenUnitFrame::FieldApplied(QWidget* source) {
    // Filling controls or having no unit makes every control signal a no-op.
    if (fUpdating || fUnit == nullptr) return;
    // Choosing Residential clears Capitalised before the store, so the unit is written as not
    // capitalised.
    if (source == cbType && cbType->currentText() == QStringLiteral("Residential")) cbCapitalised->setChecked(false);
    // The sale lines follow an area edit inside the store (the unit's net-area rule);
    // showing the unit again brings them into the grid.
    if (StoreUnit(true)) ShowUnit();
}

void TQuenUnitFrame::TotalApplied() {
    if (fUpdating || fUnit == nullptr) return;
    // A total that fails to format is dropped here without a store.
    if (!edTotal->FormatData()) return;
    const double total = edTotal->Value();
    // The rate follows the total; the scheme is recalculated by the next store.
    if (Guarded(fPrompts, [this, total] { fUnit->SetBuildTotal(total); })) ShowUnit();
}

void TQuenUnitFrame::AddSaleRow() {
    if (fUnit == nullptr) return;
    // Only the model gains a row; the unit sees it at the next store, for example once the grid
    // posts the row.
    fSales->AppendRow();
    grSales->setFocus();
    // The first cell of the new last row is made current, so typing starts there.
    grSales->setCurrentIndex(fSales->index(fSales->rowCount() - 1, 0));
}

void TQuenUnitFrame::DeleteSaleRow() {
    // At least one row is always kept: with one row, Delete does nothing.
    if (fUnit == nullptr || fSales->rowCount() <= 1) return;
    // With no current cell, the last row goes; with three rows, row 2 is removed.
    const int row = grSales->currentIndex().isValid() ? grSales->currentIndex().row() : fSales->rowCount() - 1;
    fSales->RemoveRowAt(row);
    if (StoreUnit(true)) ShowUnit();
}

void TQuenUnitFrame::SetView(bool perUnit) {
    if (fUnit == nullptr) return;
    (perUnit ? actAdvancedView : actStandardView)->setChecked(true);
    // Choosing the advanced view clears Capitalised before the look and the store use it.
    if (perUnit) cbCapitalised->setChecked(false);
    // The look comes from the controls, and the store then writes AdvancedView from the checked
    // action.
    fSales->SetLook(cbCapitalised->isChecked(), perUnit, static_cast<TDevValuationType>(cbYP->currentIndex()),
                    fManager.Scheme().MetricDimensions() ? QStringLiteral("ERV psm") : QStringLiteral("ERV psf"));
    ApplyLook();
    if (StoreUnit(true)) ShowUnit();
}

void TQuenUnitFrame::SetAllUnitsToThisSalePeriod() {
    if (fUnit == nullptr) return;
    // Any answer other than Yes leaves all units unchanged.
    if (fPrompts.Ask("Set all units to have the same sales settings?", TPromptButtons::pbYesNo) !=
        TPromptAnswer::paYes)
        return;
    Guarded(fPrompts, [this] {
        // The values come from the controls, and the whole scheme is recalculated inside the same
        // guard.
        fManager.Scheme().UnitManager().SetSalesDetails(spSalesStart->value(), spSalesDuration->value(),
                                                        spLag->value(), cbVoidAfterBuild->isChecked());
        fManager.UpdateAndBroadcast();
    });
    // The unit is shown again whether or not the guarded call succeeded.
    ShowUnit();
}

}  // namespace quentiva::gui
