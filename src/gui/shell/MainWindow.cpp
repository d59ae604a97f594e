/*
 * Builds and runs the main window. The left side bar and the top bar frame two halves: the scheme
 * tree beside a stacked editor area above, and the summary with its chart tabs below. Menus,
 * toolbar and side-bar buttons all trigger the shared TQuenActions. The window subscribes to the
 * manager's notifications to switch editors, refresh the summary and rebind after a new
 * development or file. Start-up work waits for a single-shot timer after construction. Closing
 * asks the manager to save first, then stores the window placement.
 */
#include "gui/shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <tuple>

#include "gui/analysis/CompareWindow.h"
#include "gui/analysis/GoalSeekDialog.h"
#include "gui/analysis/LenderFrame.h"
#include "app/DesktopHandOver.h"
#include "gui/charts/ChartFrames.h"
#include "app/dmQuen.h"
#include "components/QuenCost.h"
#include "components/QuenUnit.h"
#include "gui/editors/frQuenCostGroup.h"
#include "gui/editors/frQuenLoan.h"
#include "gui/editors/frQuenLoanManager.h"
#include "gui/editors/frQuenUnit.h"
#include "finance/QuenLoan.h"
#include "foundation/FormatSettings.h"
#include "scheme/QuenScheme.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/Artwork.h"
#include "gui/shell/DesktopIntegration.h"
#include "gui/widgets/ErrorGuard.h"
#include "gui/editors/ManagerFrames.h"
#include "gui/shell/QuenActions.h"
#include "gui/shell/SavedFilesFrame.h"
#include "gui/editors/SchemeFrame.h"
#include "gui/shell/SchemeTreeFrame.h"
#include "gui/shell/StartFile.h"
#include "gui/shell/SummaryPanel.h"
#include "gui/widgets/ZEBrzEdit.h"
#include "gui/reports/fmReports.h"
#include "gui/sensitivity/fmSensitivityViewer.h"

namespace quentiva::gui {

namespace {

using A = TQuenAction;

// GetRemoteAssistance shows this question, and only OK goes on to start the configured program.
constexpr const char* RemoteAssistanceQuestion =
    "This will allow ZEB Support Staff to access your PC and view your desktop. You should close any sensitive "
    "documents. To enable Remote Support, please press OK below. Otherwise press CANCEL.";
// Used both as the size at construction and as the fallback PlacementGeometry gets when no
// placement is stored.
constexpr QSize DefaultWindowSize(1440, 900);

// A raised, left-aligned button, the common look of every side-bar entry.
QPushButton* SideButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(false);
    button->setStyleSheet("text-align: left; padding: 3px 8px;");
    return button;
}

// Clicking triggers the action, and the action's changed signal keeps the button's enabled state
// in step. The setEnabled call below covers the state the action already has, since changed fires
// only on later changes.
QPushButton* SideButton(QAction* action, QWidget* parent) {
    auto* button = SideButton(action->text(), parent);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    button->setEnabled(action->isEnabled());
    return button;
}

}  // namespace

// The order matters. The actions and the sensitivity viewer come first because the viewer commands
// and the report panel use them. BuildSideBar creates the warning widgets before SetStatusWidgets
// passes them on. BuildMenus creates fEnableDCF before SetUseDCF uses it. FinishStartUp runs only
// once everything exists.
TQuenMainForm::TQuenMainForm(TQuenManager& manager, IQuenGuiPrompts& prompts, TMainFormOptions options,
                             QWidget* parent)
    : QMainWindow(parent), fManager(manager), fPrompts(prompts), fOptions(std::move(options)) {
    setObjectName("fmQuenMain");
    setWindowTitle(QStringLiteral("Quentiva 2023"));
    setWindowIcon(ApplicationIcon());
    // The links read here decide whether the remote assistance button and the latest-version menu
    // item are enabled, and which program or page they open.
    fLinks = ReadShellLinks(manager.SettingsFolder() + std::string(TQuenManager::SettingsFileName));
    fActions = new TQuenActions(manager, prompts, this);
    // The sensitivity viewer lives as long as this window, hidden until asked for; the
    // reports window borrows it.
    auto* sensitivity = new TSensitivityViewerForm(&manager, prompts, this);
    fSensitivity = sensitivity;
    sensitivity->setWindowFlags(Qt::Window);
    sensitivity->hide();
    // The viewer commands reach the viewer through the sensitivity pointer captured here. For the
    // two commands that show it, the report panel first hands the viewer back, so it is never
    // shown in two places at once.
    fActions->SetViewerCommands([this, sensitivity](TQuenAction action) {
        // The reports shown in the editor area lend the sensitivity viewer to whoever
        // shows it next: it cannot be in two places.
        if (action == TQuenAction::actSensitivityViewer || action == TQuenAction::actShowReports)
            fReportViewer->GiveBackSensitivityViewer();
        switch (action) {
            case TQuenAction::actSensitivityViewer:
                if (sensitivity->isMinimized()) sensitivity->showNormal();
                else sensitivity->show();
                sensitivity->raise();
                sensitivity->activateWindow();
                break;
            case TQuenAction::actShowReports:
                THTMLReportsForm::DisplayReports(fManager, fPrompts, sensitivity, this);
                break;
            case TQuenAction::actEmailReportsAsPDF:
                THTMLViewerFrame::BuildReportsAndEmailAsPDF(fManager, fPrompts, sensitivity);
                break;
            default: break;
        }
    });

    // The upper half: the tree beside the editor area.
    fTree = new TSchemeTreeViewFrame(manager, prompts, this);
    // Each editor frame is one page of this stack. ShowEditorForSelection and the side-bar buttons
    // switch pages by widget, not by index.
    pnItemDetails = new QStackedWidget(this);
    pnItemDetails->setObjectName("pnItemDetails");
    fSchemeFrame = new TQuenSchemeFrame(manager, prompts, pnItemDetails);
    fUnitManagerFrame = new TUnitManagerFrame(pnItemDetails);
    fCostGroupManagerFrame = new TCostGroupManagerFrame(pnItemDetails);
    fUnitFrame = new TQuenUnitFrame(manager, prompts, pnItemDetails);
    fCostGroupFrame = new TQuenCostGroupFrame(manager, prompts, pnItemDetails);
    fLoanFrame = new TQuenLoanFrame(manager, prompts, pnItemDetails);
    fLoanManagerFrame = new TQuenLoanManagerFrame(manager, prompts, pnItemDetails);
    // The reports panel waits hidden behind the editors; it is given the scheme when
    // first shown.
    fReportViewer = new THTMLViewerFrame(manager, prompts, sensitivity, TReportsEnvironment::Desktop(), pnItemDetails);
    fReportViewer->setObjectName("frReportViewer");
    // The first page added, the scheme frame, is the one the stack shows until a selection picks
    // another.
    for (QWidget* frame : std::initializer_list<QWidget*>{fSchemeFrame, fUnitManagerFrame, fCostGroupManagerFrame,
                                                          fUnitFrame, fCostGroupFrame, fLoanFrame,
                                                          fLoanManagerFrame, fReportViewer})
        pnItemDetails->addWidget(frame);
    auto* upper = new QSplitter(Qt::Horizontal, this);
    upper->addWidget(fTree);
    upper->addWidget(pnItemDetails);
    upper->setStretchFactor(0, 0);
    upper->setStretchFactor(1, 1);
    // Stretch factors 0 and 1 give any extra width to the editor area. 330 and 700 are only the
    // starting split.
    upper->setSizes({330, 700});
    // Unit and cost names stay readable beside the editor.
    fTree->setMinimumWidth(240);

    // The lower half: the summary with the chart pages, and the developer tab.
    pcMainTabs = new QTabWidget(this);
    pcMainTabs->setObjectName("pcMainTabs");
    auto* summaryTab = new QWidget(pcMainTabs);
    auto* summaryLayout = new QHBoxLayout(summaryTab);
    // Summary and charts share the width through a splitter: the figures keep what
    // they need, the chart takes the rest, and the user can move the border.
    auto* summaryAndCharts = new QSplitter(Qt::Horizontal, summaryTab);
    fSummary = new TSummaryPanel(manager, prompts, summaryAndCharts);
    summaryAndCharts->addWidget(fSummary);
    summaryAndCharts->addWidget(BuildChartPages());
    summaryAndCharts->setStretchFactor(0, 0);
    summaryAndCharts->setStretchFactor(1, 1);
    summaryAndCharts->setChildrenCollapsible(false);
    summaryLayout->addWidget(summaryAndCharts, 1);
    pcMainTabs->addTab(summaryTab, QStringLiteral("Summary"));
    // Only in developer mode: a tab holding a disabled Do Test button.
    if (fOptions.Developer) {
        fDeveloperTab = new QWidget(pcMainTabs);
        auto* developerLayout = new QVBoxLayout(fDeveloperTab);
        auto* doTest = new QPushButton(QStringLiteral("Do Test"), fDeveloperTab);
        doTest->setEnabled(false);
        doTest->setToolTip(QStringLiteral("Comes with the sensitivity viewer"));
        developerLayout->addWidget(doTest, 0, Qt::AlignLeft);
        developerLayout->addStretch();
        pcMainTabs->addTab(fDeveloperTab, QStringLiteral("Sensitivity"));
    }

    auto* halves = new QSplitter(Qt::Vertical, this);
    halves->addWidget(upper);
    halves->addWidget(pcMainTabs);
    halves->setStretchFactor(0, 1);
    halves->setStretchFactor(1, 1);
    // Both halves grow equally when the window grows, starting at 430 over 330.
    halves->setSizes({430, 330});

    // The top bar over both halves.
    auto* centre = new QWidget(this);
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(6, 4, 6, 6);
    auto* topBar = new QWidget(centre);
    topBar->setObjectName("pnTopBar");
    topBar->setAutoFillBackground(true);
    topBar->setStyleSheet("#pnTopBar { background: #1f4e79; border-radius: 3px; }");
    auto* topLayout = new QHBoxLayout(topBar);
    topLayout->setContentsMargins(10, 5, 10, 5);
    auto* title = new QLabel(QStringLiteral("Development Details"), topBar);
    title->setStyleSheet("color: white; font-size: 13pt; font-weight: bold;");
    // The label starts as Not Yet Saved in the colour SavedStatusColour gives for (0, 0). The
    // summary panel takes it over through SetStatusWidgets.
    lbSavedStatus = new QLabel(QStringLiteral("Not Yet Saved"), topBar);
    lbSavedStatus->setObjectName("lbSavedStatus");
    lbSavedStatus->setStyleSheet("font-weight: bold;");
    QPalette statusPalette = lbSavedStatus->palette();
    statusPalette.setColor(QPalette::WindowText, SavedStatusColour(0, 0));
    lbSavedStatus->setPalette(statusPalette);
    topLayout->addWidget(title);
    topLayout->addSpacing(20);
    topLayout->addWidget(lbSavedStatus, 1);
    centreLayout->addWidget(topBar);
    centreLayout->addWidget(halves, 1);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(BuildSideBar());
    bodyLayout->addWidget(centre, 1);
    setCentralWidget(body);

    fSummary->SetStatusWidgets(lbSavedStatus, pnlWarnings, meWarnings);
    connect(fSummary, &TSummaryPanel::inputsApplied, this, [this] { RefreshRecentFiles(); });
    // The summary's own refresh button fires the same action as the menu entry, so both run the
    // same code.
    connect(fSummary->btnRefreshCalculations, &QPushButton::clicked, fActions->Action(A::actRefreshCalculations),
            &QAction::trigger);
    // A command may have changed the recent files (load, save) after its notifications.
    connect(fActions, &TQuenActions::actionRun, this, [this] { RefreshRecentFiles(); });
    // The notice names only the folder of the handed-over file, shown for 4 as FlashNotice counts.
    connect(fActions, &TQuenActions::fileHandedToMail, this, [this](const QString& path) {
        const QString folder = QString::fromStdString(std::filesystem::path(path.toStdString()).parent_path().string());
        fPrompts.FlashNotice("The file was handed to your e-mail program from " + folder.toStdString(), 4);
    });

    BuildMenus();
    BuildToolBar();
    Subscribe();
    // fStarted is still false here, so this only sets the menu check and the DCF visibility; the
    // summary is not refreshed until StartUp.
    SetUseDCF(manager.GetUseDCF());
    resize(DefaultWindowSize);

    // The window is built: the scheme may calculate from now on.
    manager.FinishStartUp();
    fStartUpTimer.setSingleShot(true);
    connect(&fStartUpTimer, &QTimer::timeout, this, [this] { StartUp(); });
    // A negative delay never starts the timer, so StartUp does not run from here.
    if (fOptions.StartUpDelayMs >= 0) fStartUpTimer.start(fOptions.StartUpDelayMs);
}

TQuenMainForm::~TQuenMainForm() {
    // The sensitivity viewer goes home before the panel that may hold it is destroyed.
    fReportViewer->Deinitialise();
}

// Six chart tabs share the manager. The Spend, Costs, Values and Lender frames get only the
// manager; Timeline and Loans also get the scheme pointer.
QWidget* TQuenMainForm::BuildChartPages() {
    auto* charts = new QTabWidget(this);
    charts->setObjectName("pcCharts");
    charts->setUsesScrollButtons(false);
    // The scheme object stays the same when a development is created or opened (its
    // content is replaced), so the timeline and loans charts are given it once.
    auto* timeline = new TTimelineFrame(fManager, charts);
    timeline->SetScheme(&fManager.Scheme());
    auto* loans = new TLoanAccumulationFrame(fManager, charts);
    loans->SetScheme(&fManager.Scheme());
    charts->addTab(new TCashflowChartFrame(fManager, charts), QStringLiteral("Spend"));
    charts->addTab(timeline, QStringLiteral("Timeline"));
    charts->addTab(new TCostsBreakdownChartFrame(fManager, charts), QStringLiteral("Costs"));
    charts->addTab(loans, QStringLiteral("Loans"));
    charts->addTab(new TApportionedValuesChartFrame(fManager, charts), QStringLiteral("Values"));
    charts->addTab(new TLenderFrame(fManager, charts), QStringLiteral("Lender"));
    return charts;
}

// A fixed-width column of side buttons, the recent files list, a hidden progress bar, the exit
// button and a hidden warnings panel.
QWidget* TQuenMainForm::BuildSideBar() {
    auto* side = new QWidget(this);
    side->setObjectName("pnSideBar");
    side->setFixedWidth(196);
    side->setAutoFillBackground(true);
    side->setStyleSheet("#pnSideBar { background: #e6eef6; }");
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* development = new QGroupBox(QStringLiteral("Development"), side);
    auto* devLayout = new QVBoxLayout(development);
    devLayout->addWidget(SideButton(fActions->Action(A::actShowMainForm), development));
    devLayout->addWidget(SideButton(fActions->Action(A::actShowReports), development));
    devLayout->addWidget(SideButton(fActions->Action(A::actSensitivityViewer), development));
    auto* savedFiles = SideButton(QStringLiteral("Saved Files"), development);
    savedFiles->setObjectName("btnSavedFiles");
    connect(savedFiles, &QPushButton::clicked, this, [this] { ShowSavedFiles(); });
    devLayout->addWidget(savedFiles);
    auto* reports = SideButton(QStringLiteral("Reports"), development);
    reports->setObjectName("btnReportsPanel");
    reports->setToolTip(QStringLiteral("Show the reports here, in place of the editor"));
    connect(reports, &QPushButton::clicked, this, [this] { ShowReportViewer(); });
    devLayout->addWidget(reports);
    layout->addWidget(development);

    auto* support = new QGroupBox(QStringLiteral("Support"), side);
    auto* supportLayout = new QVBoxLayout(support);
    auto* helpFile = SideButton(QStringLiteral("Help File"), support);
    // The Help File button is created but kept hidden, so the Support box shows the buttons after
    // it.
    helpFile->hide();
    supportLayout->addWidget(helpFile);
    fTutorial = SideButton(QStringLiteral("Tutorial Videos"), support);
    fTutorial->setObjectName("btnTutorialVideos");
    const std::string tutorial = fManager.TutorialsPageAddress();
    // Enabled only if the address is a web address when the bar is built. A click reads the
    // address again, and OpenAddress ignores it if it is not a web address.
    fTutorial->setEnabled(IsWebAddress(tutorial));
    connect(fTutorial, &QPushButton::clicked, this, [this] { OpenAddress(fManager.TutorialsPageAddress()); });
    supportLayout->addWidget(fTutorial);
    fRemoteAssistance = SideButton(QStringLiteral("Get Remote Assistance"), support);
    fRemoteAssistance->setObjectName("btnRemoteAssistance");
    fRemoteAssistance->setEnabled(!fLinks.RemoteSupport.empty());
    connect(fRemoteAssistance, &QPushButton::clicked, this, [this] { GetRemoteAssistance(); });
    supportLayout->addWidget(fRemoteAssistance);
    supportLayout->addWidget(SideButton(fActions->Action(A::actSendFileToZEB), support));
    auto* update = SideButton(QStringLiteral("Check for Update"), support);
    // The check runs on the click and its message is flashed for 2, whatever the result.
    connect(update, &QPushButton::clicked, this, [this] {
        const TUpdateCheckResult result = fManager.CheckForUpdates();
        fPrompts.FlashNotice(result.Message, 2);
    });
    supportLayout->addWidget(update);
    layout->addWidget(support);

    layout->addWidget(new QLabel(QStringLiteral("Your recently used files"), side));
    lbRecentFiles = new QListWidget(side);
    lbRecentFiles->setObjectName("lbRecentFiles");
    // The clicked row's index picks the recent file, so the list must match the manager's order.
    // It is rebuilt after the load because a load can change that order.
    connect(lbRecentFiles, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int index = lbRecentFiles->row(item);
        Guarded(fPrompts, [this, index] { fManager.LoadFromRecentFileIndex(index); });
        RefreshRecentFiles();
    });
    layout->addWidget(lbRecentFiles, 1);
    fDownloadProgress = new QProgressBar(side);
    fDownloadProgress->hide();
    layout->addWidget(fDownloadProgress);
    auto* exit = SideButton(QStringLiteral("Exit Quentiva"), side);
    exit->setObjectName("btnExit");
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(exit);

    // The warnings panel starts hidden; the summary panel receives it with meWarnings through
    // SetStatusWidgets.
    pnlWarnings = new QWidget(side);
    pnlWarnings->setObjectName("pnlWarnings");
    auto* warningsLayout = new QVBoxLayout(pnlWarnings);
    warningsLayout->setContentsMargins(0, 4, 0, 0);
    auto* warningsLabel = new QLabel(QStringLiteral("Warnings"), pnlWarnings);
    warningsLabel->setStyleSheet("color: #a00000; font-weight: bold;");
    warningsLayout->addWidget(warningsLabel);
    meWarnings = new QPlainTextEdit(pnlWarnings);
    meWarnings->setObjectName("meWarnings");
    meWarnings->setReadOnly(true);
    meWarnings->setMaximumHeight(150);
    warningsLayout->addWidget(meWarnings);
    pnlWarnings->hide();
    layout->addWidget(pnlWarnings);
    return side;
}

// File, Edit, Options and Help menus, plus a developer menu in developer mode. Most entries reuse
// fActions so their enabled state and shortcuts stay shared.
void TQuenMainForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(fActions->Action(A::actNewDevelopment));
    file->addAction(fActions->Action(A::actRefreshCalculations));
    file->addAction(fActions->Action(A::actLoadScheme));
    file->addAction(fActions->Save());
    file->addAction(fActions->SaveAs());
    file->addAction(fActions->Action(A::actSaveScheme));
    file->addAction(fActions->Action(A::actMakeCurrentDataDefault));
    QAction* compare = file->addAction(QStringLiteral("Compare with..."));
    compare->setObjectName("actCompareWith");
    connect(compare, &QAction::triggered, this,
            [this] { CompareWithFile(fManager.Scheme(), fManager.CurrentFileName(), fPrompts, this); });
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("Close"));
    close->setShortcut(QKeySequence::Quit);
    connect(close, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(fActions->Cut());
    edit->addAction(fActions->Copy());
    edit->addAction(fActions->Paste());
    edit->addAction(fActions->SelectAll());
    edit->addAction(fActions->Undo());
    edit->addSeparator();
    edit->addAction(fActions->Action(A::actCopyCurrentObject));

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    // Each caption goes with a symbol string, passed as UTF-8 bytes to SetCurrencySettings.
    const std::pair<const char*, std::string> currencies[] = {
        {"Switch Display to UKP", "\xC2\xA3"},
        {"Switch Display to USD", "$"},
        {"Switch Display to Euro", "\xE2\x82\xAC"},
        {"Switch Display to No Currency Symbol", ""},
    };
    for (const auto& [caption, symbol] : currencies) {
        QAction* action = options->addAction(QString::fromLatin1(caption));
        // The symbol is copied into the outer lambda because the array dies when BuildMenus
        // returns. The inner lambda's reference then points at that copy while it runs.
        connect(action, &QAction::triggered, this, [this, symbol = symbol] {
            Guarded(fPrompts, [this, &symbol] { fManager.SetCurrencySettings(symbol); });
        });
    }
    options->addSeparator();
    fEnableDCF = options->addAction(QStringLiteral("Enable DCF"));
    fEnableDCF->setCheckable(true);
    // The manager is told inside the guard, and the menu check and summary follow the clicked
    // state in any case.
    connect(fEnableDCF, &QAction::triggered, this, [this](bool checked) {
        Guarded(fPrompts, [this, checked] { fManager.SetUseDCF(checked); });
        SetUseDCF(checked);
    });
    options->addSeparator();
    QAction* goalSeek = options->addAction(QStringLiteral("Goal Seek..."));
    goalSeek->setObjectName("actGoalSeek");
    // Each click makes a new dialog that deletes itself on close; open() shows it window-modal
    // without blocking this call.
    connect(goalSeek, &QAction::triggered, this, [this] {
        auto* dialog = new TGoalSeekDialog(fManager.Scheme(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Apply has set the field: recalculate and show it everywhere, as an editor does.
        connect(dialog, &TGoalSeekDialog::applied, this,
                [this] { Guarded(fPrompts, [this] { fManager.UpdateAndBroadcast(); }); });
        dialog->open();
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* guide = help->addAction(QStringLiteral("User Guide"));
    guide->setObjectName("actUserGuide");
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 opens the guide. A missing guide raises EQuentivaError inside Guarded rather than
    // reaching the event loop.
    connect(guide, &QAction::triggered, this, [this] { Guarded(fPrompts, [] { OpenUserGuide(); }); });
    fLatestVersion = help->addAction(QStringLiteral("Get Latest Version from Web Site..."));
    // Disabled when the settings file gave no installer link.
    fLatestVersion->setEnabled(!fLinks.Installer.empty());
    connect(fLatestVersion, &QAction::triggered, this, [this] { OpenAddress(fLinks.Installer); });
    QAction* about = help->addAction(QStringLiteral("About..."));
    connect(about, &QAction::triggered, this, [this] { ShowAbout(); });

    if (fOptions.Developer) {
        fDeveloperMenu = menuBar()->addMenu(QStringLiteral("ZEB"));
        // Each tuple is a caption with the width and height passed to DeveloperResize.
        for (const auto& [caption, w, h] : {std::tuple{"1024 x 768", 1032, 748}, std::tuple{"800 x 600", 808, 580},
                                            std::tuple{"1280 x 1024", 1288, 1004}}) {
            QAction* resizeAction = fDeveloperMenu->addAction(QString::fromLatin1(caption));
            // w and h are copied through init-captures because C++17 lambdas cannot capture
            // structured bindings directly.
            connect(resizeAction, &QAction::triggered, this, [this, w = w, h = h] { DeveloperResize(w, h); });
        }
        QAction* unitTests = fDeveloperMenu->addAction(QStringLiteral("Run Unit Tests"));
        unitTests->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F10")));
        unitTests->setEnabled(false);  // the tests run through ctest, not inside the program
        QAction* testCreator = fDeveloperMenu->addAction(QStringLiteral("Show Test Creator Form"));
        testCreator->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F11")));
        testCreator->setEnabled(false);
        QAction* testData = fDeveloperMenu->addAction(QStringLiteral("Test Data"));
        testData->setEnabled(false);
        QAction* currency = fDeveloperMenu->addAction(QStringLiteral("Enter different currency string"));
        connect(currency, &QAction::triggered, this, [this] {
            Guarded(fPrompts, [this] {
                // The prompt starts with the current currency string. A cancelled prompt returns
                // an empty answer and nothing changes; otherwise the trimmed text is applied and a
                // new development is started.
                const auto answer = fPrompts.AskForText(QuenTexts::ApplicationTitle, "Enter new currency format",
                                                        CurrentFormatSettings().CurrencyString);
                if (!answer) return;
                fManager.SetCurrencySettings(QString::fromStdString(*answer).trimmed().toStdString());
                fManager.actNewDevelopment();
            });
        });
        fDeveloperMenu->addAction(fActions->Action(A::actSensitivityViewer));
    }
}

// A fixed, text-only toolbar. Add New and Email are instant-popup buttons whose menus hold shared
// actions.
void TQuenMainForm::BuildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Main"));
    bar->setObjectName("tbMain");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(fActions->Action(A::actNewDevelopment));
    bar->addAction(fActions->Action(A::actSaveScheme));
    bar->addAction(fActions->Action(A::actLoadScheme));

    auto* addNew = new QToolButton(bar);
    addNew->setObjectName("btnAddNew");
    addNew->setText(QStringLiteral("Add New"));
    addNew->setPopupMode(QToolButton::InstantPopup);
    auto* addMenu = new QMenu(addNew);
    addMenu->addAction(fActions->Action(A::actAddUnit));
    addMenu->addAction(fActions->Action(A::actAddLoan));
    addMenu->addAction(fActions->Action(A::actAddCostGroup));
    addMenu->addSeparator();
    addMenu->addAction(fActions->Action(A::actCopyCurrentObject));
    addNew->setMenu(addMenu);
    bar->addWidget(addNew);

    bar->addAction(fActions->Action(A::actShowReports));
    bar->addAction(fActions->Action(A::actDeleteCurrentObject));

    auto* email = new QToolButton(bar);
    email->setObjectName("btnEmail");
    email->setText(QStringLiteral("Email"));
    email->setPopupMode(QToolButton::InstantPopup);
    auto* emailMenu = new QMenu(email);
    emailMenu->addAction(fActions->Action(A::actEmailFile));
    emailMenu->addAction(fActions->Action(A::actEmailReportsAsPDF));
    email->setMenu(emailMenu);
    bar->addWidget(email);

    // The tree's context menu offers the same commands, Add Cost among them.
    fTree->Tree()->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const A action : {A::actAddUnit, A::actAddCostGroup, A::actAddCost, A::actAddLoan, A::actCopyCurrentObject,
                           A::actDeleteCurrentObject})
        fTree->Tree()->addAction(fActions->Action(action));
}

// Each ticket is kept as a member so its subscription lasts as long as the window; all of them
// register under the name MainForm.
void TQuenMainForm::Subscribe() {
    // After the tree, so that a rebuilt tree is there when the window reacts.
    fSelectionTicket = fManager.nfySelectionChange.GetNotificationTicket("MainForm");
    // The editor is switched before the summary refresh, so both reflect the same new selection.
    fSelectionTicket->SetAfterChangeEvent([this](TZEBNotify*) {
        ShowEditorForSelection();
        RefreshSummary();
    });
    fDataChangedTicket = fManager.nfyDataChanged.GetNotificationTicket("MainForm");
    fDataChangedTicket->SetAfterChangeEvent([this](TZEBNotify*) { RefreshSummary(); });
    fShowMainFormTicket = fManager.nfyShowMainForm.GetNotificationTicket("MainForm");
    fShowMainFormTicket->SetAfterChangeEvent([this](TZEBNotify*) { ShowMainForm(); });
    fRefreshCalculationsTicket = fManager.nfyRefreshCalculations.GetNotificationTicket("MainForm");
    fRefreshCalculationsTicket->SetAfterChangeEvent([this](TZEBNotify*) { RefreshCalculationsRequested(); });
    fNewDevelopmentTicket = fManager.nfyNewDevelopmentOrFile.GetNotificationTicket("MainForm");
    fNewDevelopmentTicket->SetAfterChangeEvent([this](TZEBNotify*) { BindToScheme(); });
}

// Rebinds the tree to the manager's scheme and reloads the recent files. The scheme object itself
// stays the same across new developments, as BuildChartPages relies on.
void TQuenMainForm::BindToScheme() {
    Guarded(fPrompts, [this] {
        fTree->SetScheme(&fManager.Scheme());
        RefreshRecentFiles();
    });
    // The tree selected the scheme, which refreshed the summary from it; the inputs
    // it shows go back unchanged.
    fSummary->ApplySummaryInputs();
}

// Picks the stack page for the kind of object the manager shows, binding the frame to it. The
// scheme is bound before its page is shown; units, cost groups and loans are bound after. A kind
// with no case, or a cost with no parent group, leaves the current page as it was.
void TQuenMainForm::ShowEditorForSelection() {
    Guarded(fPrompts, [this] {
        TQuenScheme& scheme = fManager.Scheme();
        switch (fManager.CurrentlyDisplayedType()) {
            case qnkScheme:
                fSchemeFrame->SetQuenScheme(&scheme);
                pnItemDetails->setCurrentWidget(fSchemeFrame);
                break;
            // The unit manager frame was built without the manager and is shown without being
            // bound.
            case qnkUnitManager: pnItemDetails->setCurrentWidget(fUnitManagerFrame); break;
            case qnkCostGroupManager:
                fCostGroupManagerFrame->SetCostGroupManager(&scheme.CostGroupManager());
                pnItemDetails->setCurrentWidget(fCostGroupManagerFrame);
                break;
            case qnkUnit:
                pnItemDetails->setCurrentWidget(fUnitFrame);
                fUnitFrame->SetQuenUnit(dynamic_cast<TQuenUnit*>(fManager.CurrentlyDisplayedObject()));
                break;
            case qnkCostGroup:
                pnItemDetails->setCurrentWidget(fCostGroupFrame);
                fCostGroupFrame->SetCostGroup(dynamic_cast<TQuenCostGroup*>(fManager.CurrentlyDisplayedObject()));
                break;
            case qnkCost:
                // A cost is edited in its group.
                if (auto* cost = dynamic_cast<TQuenCost*>(fManager.CurrentlyDisplayedObject());
                    cost != nullptr && cost->ParentCostGroup() != nullptr) {
                    pnItemDetails->setCurrentWidget(fCostGroupFrame);
                    fCostGroupFrame->SetCostGroup(cost->ParentCostGroup());
                }
                break;
            case qnkLoan:
                pnItemDetails->setCurrentWidget(fLoanFrame);
                fLoanFrame->SetLoan(dynamic_cast<TQuenLoan*>(fManager.CurrentlyDisplayedObject()));
                break;
            case qnkLoanManager:
                pnItemDetails->setCurrentWidget(fLoanManagerFrame);
                fLoanManagerFrame->UpdateDisplay();
                break;
            default: break;  // other kinds leave the editor area as it is
        }
    });
}

// The summary is given this window along with the refresh request.
void TQuenMainForm::RefreshSummary() {
    Guarded(fPrompts, [this] { fSummary->RefreshSummary(this); });
}

// The list is cleared and refilled in the manager's order, which the double-click handler relies
// on when it uses the row as a recent-file index.
void TQuenMainForm::RefreshRecentFiles() {
    std::vector<std::string> names;
    fManager.GetDisplayVersionOfRecentFiles(names);
    lbRecentFiles->clear();
    for (const auto& name : names) lbRecentFiles->addItem(QString::fromStdString(name));
}

// The saved files frame is created and added to the stack on first use only. Every later show
// returns it to the home folder.
void TQuenMainForm::ShowSavedFiles() {
    if (fSavedFiles == nullptr) {
        fSavedFiles = new TSavedFilesFrame(fManager, fPrompts, pnItemDetails);
        pnItemDetails->addWidget(fSavedFiles);
    }
    fSavedFiles->ShowHomeFolder();
    pnItemDetails->setCurrentWidget(fSavedFiles);
}

// Binding is attempted until it succeeds once. On failure the error shows the
// not-enough-information text with the exception's message, and the current page stays.
void TQuenMainForm::ShowReportViewer() {
    if (!fReportViewerBound) {
        // Bound once; a scheme the reports cannot be made of is tried again next time.
        try {
            fReportViewer->SetScheme(&fManager.Scheme());
            fReportViewerBound = true;
        } catch (const std::exception& e) {
            fPrompts.ShowError(std::string(QuenTexts::NotEnoughInformationForReports) + "\n" + e.what());
            return;
        }
    }
    // Shown, it makes again whatever went old while it was hidden.
    pnItemDetails->setCurrentWidget(fReportViewer);
}

// If the page is still the reports or saved files after ShowEditorForSelection, the selection
// chose no editor of its own, so the scheme editor is bound and shown instead.
void TQuenMainForm::ShowMainForm() {
    // Hiding the reports gives the sensitivity viewer back.
    ShowEditorForSelection();
    QWidget* shown = pnItemDetails->currentWidget();
    if (shown == fReportViewer || (fSavedFiles != nullptr && shown == fSavedFiles)) {
        // A selection without an editor of its own: the scheme's.
        Guarded(fPrompts, [this] { fSchemeFrame->SetQuenScheme(&fManager.Scheme()); });
        pnItemDetails->setCurrentWidget(fSchemeFrame);
    }
}

// Before StartUp has run, only the check and the DCF visibility change. Afterwards the summary is
// recalculated too.
void TQuenMainForm::SetUseDCF(bool use) {
    fEnableDCF->setChecked(use);
    fSummary->SetDCFVisible(use);
    if (fStarted) RefreshSummary();
}

// The focus move happens only when the summary tab, index 0, is current, because the button is on
// that tab.
void TQuenMainForm::RefreshCalculationsRequested() {
    // Moving the focus makes an edit being typed apply itself; then everything is
    // calculated again.
    if (pcMainTabs->currentIndex() == 0) fSummary->btnRefreshCalculations->setFocus(Qt::OtherFocusReason);
    Guarded(fPrompts, [this] { fManager.UpdateAndBroadcast(); });
}

// Runs at most once. The timer is stopped first so a direct call does not leave it pending. It
// sets the version, binds the scheme, then opens the start file or the template chooser, reloads
// the recent files and checks for updates. File types are registered with this executable's own
// path only when the option asks for it.
void TQuenMainForm::StartUp() {
    fStartUpTimer.stop();
    if (fStarted) return;
    fStarted = true;
    fManager.SetVersionNo(QuentivaVersionText().toStdString());
    BindToScheme();
    if (fOptions.StartFile) {
        OpenStartFile(*fOptions.StartFile);
    } else {
        Guarded(fPrompts, [this] { fManager.ShowTemplateChooser(); });
    }
    RefreshRecentFiles();
    (void)fManager.CheckForUpdates();  // no update service is configured: nothing to show
    if (fOptions.RegisterFileTypes) (void)RegisterFileTypes(QCoreApplication::applicationFilePath().toStdString());
}

// A non-empty problem from StartFileProblem is shown and nothing is loaded. Otherwise the load
// runs inside Guarded.
void TQuenMainForm::OpenStartFile(const std::string& fileName) {
    const std::string problem = StartFileProblem(fileName);
    if (!problem.empty()) {
        fPrompts.ShowError(problem);
        return;
    }
    Guarded(fPrompts, [this, &fileName] { fManager.LoadFile(fileName, true); });
}

// Anything that is not a web address is dropped without a message.
void TQuenMainForm::OpenAddress(const std::string& address) {
    if (!IsWebAddress(address)) return;
    Guarded(fPrompts, [&address] { OpenWithShell(address); });
}

// Does nothing when no remote support program is configured or the user cancels. The program path
// is started detached with an empty argument list, and a failed start is reported with that path.
void TQuenMainForm::GetRemoteAssistance() {
    if (fLinks.RemoteSupport.empty()) return;
    if (!fPrompts.ConfirmOkCancel(RemoteAssistanceQuestion)) return;
    // The configured program, started with no arguments and no shell.
    if (!QProcess::startDetached(QString::fromStdString(fLinks.RemoteSupport), {}))
        fPrompts.ShowError("Cannot start the remote support program " + fLinks.RemoteSupport);
}

// A modal about box with its scrolling part shown, destroyed when exec returns.
void TQuenMainForm::ShowAbout() {
    TQuenSplashForm about(this);
    about.SetScrollingVisible(true);
    about.exec();
}

// showNormal first takes the window out of the maximised state, so the resize applies to its
// normal size.
void TQuenMainForm::DeveloperResize(int width, int height) {
    showNormal();
    resize(width, height);
}

// The stored placement is applied on the first show only. Later shows, such as after a minimise,
// keep wherever the user put the window.
void TQuenMainForm::showEvent(QShowEvent* event) {
    if (!fWindowStateRestored) {
        fWindowStateRestored = true;
        RestoreWindowState();
    }
    QMainWindow::showEvent(event);
}

// Gathers every screen's available area and reads the stored placement inside Guarded.
// PlacementGeometry chooses the rectangle from these and the default size. Maximising comes after
// setGeometry, so restoring the window returns to the stored rectangle.
void TQuenMainForm::RestoreWindowState() {
    std::vector<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
    std::optional<TWindowPlacement> stored;
    Guarded(fPrompts, [this, &stored] { stored = ReadWindowPlacement(fManager.WindowStateFileName()); });
    setGeometry(PlacementGeometry(stored, screens, DefaultWindowSize));
    if (stored && stored->Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

// normalGeometry is preferred so a maximised window stores its restored size with the maximised
// flag. geometry is the fallback when normalGeometry is not valid.
void TQuenMainForm::SaveWindowState() {
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    TWindowPlacement placement{g.left(), g.top(), g.width(), g.height(), isMaximized()};
    try {
        WriteWindowPlacement(fManager.WindowStateFileName(), placement);
    } catch (...) {
        // The placement is a convenience; closing goes on.
    }
}

// canClose starts false, so if the save call throws it is never set and the close is refused. The
// placement is saved only for a close that goes ahead.
void TQuenMainForm::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    Guarded(fPrompts, [this, &canClose] { canClose = fManager.SaveAndCanContinueWithAction(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    SaveWindowState();
    event->accept();
}

}  // namespace quentiva::gui
