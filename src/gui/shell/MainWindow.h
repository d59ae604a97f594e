#pragma once
// The application's main window: the scheme tree beside the editor of the selected
// object, the summary with the charts below, the side bar with navigation, recent
// files and warnings, the menus and the tool bar. It owns no data: it reads the open
// scheme through the application manager, runs the manager's commands and follows
// its notifiers.
#include <QMainWindow>
#include <QTimer>
#include <optional>
#include <string>

#include "foundation/ZEBNotify.h"
#include "gui/widgets/ShellSettings.h"

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace quentiva {
class TQuenManager;
}

namespace quentiva::gui {

class IQuenGuiPrompts;
class TCostGroupManagerFrame;
class THTMLViewerFrame;
class TSensitivityViewerForm;
class TQuenCostGroupFrame;
class TQuenLoanFrame;
class TQuenLoanManagerFrame;
class TQuenUnitFrame;
class TQuenActions;
class TQuenSchemeFrame;
class TSavedFilesFrame;
class TSchemeTreeViewFrame;
class TSummaryPanel;
class TUnitManagerFrame;

struct TMainFormOptions {
    // The file named on the command line; none: the template chooser.
    std::optional<std::string> StartFile;
    // The one-shot start-up timer; negative: the caller runs StartUp itself.
    int StartUpDelayMs = 2000;
    // Register the file types at start (off for tests that have no data folder of their own).
    bool RegisterFileTypes = true;
    // The developer menu and tab (QUENTIVA_DEVELOPER=1).
    bool Developer = false;
};

class TQuenMainForm : public QMainWindow {
    Q_OBJECT
public:
    TQuenMainForm(TQuenManager& manager, IQuenGuiPrompts& prompts, TMainFormOptions options = {},
                  QWidget* parent = nullptr);
    ~TQuenMainForm() override;

    // The start-up step: binds the views, loads the command-line file or offers the
    // templates, checks for updates and registers the file types.
    void StartUp();
    // Shows the editor of the displayed object in the editor area.
    void ShowEditorForSelection();
    void RefreshSummary();
    // Reloads the recent-files list.
    void RefreshRecentFiles();
    // Shows the saved-files browser over the editor area.
    void ShowSavedFiles();
    // Shows the reports of the open scheme in the editor area ("Reports" in the side
    // bar); "Development Details" shows the editor again.
    void ShowReportViewer();
    void SetUseDCF(bool use);

    // Parts, for the tests and the screenshots.
    TQuenActions& Actions() const { return *fActions; }
    TSchemeTreeViewFrame* Tree() const { return fTree; }
    TQuenSchemeFrame* SchemeFrame() const { return fSchemeFrame; }
    TSummaryPanel* Summary() const { return fSummary; }
    TSavedFilesFrame* SavedFiles() const { return fSavedFiles; }
    THTMLViewerFrame* ReportViewer() const { return fReportViewer; }
    TSensitivityViewerForm* SensitivityViewer() const { return fSensitivity; }
    TCostGroupManagerFrame* CostGroupManagerFrame() const { return fCostGroupManagerFrame; }
    TQuenUnitFrame* UnitFrame() const { return fUnitFrame; }
    TQuenCostGroupFrame* CostGroupFrame() const { return fCostGroupFrame; }
    TQuenLoanFrame* LoanFrame() const { return fLoanFrame; }
    TQuenLoanManagerFrame* LoanManagerFrame() const { return fLoanManagerFrame; }
    QStackedWidget* ItemDetails() const { return pnItemDetails; }
    QTabWidget* MainTabs() const { return pcMainTabs; }
    QLabel* SavedStatus() const { return lbSavedStatus; }
    QWidget* WarningsPanel() const { return pnlWarnings; }
    QPlainTextEdit* Warnings() const { return meWarnings; }
    QListWidget* RecentFiles() const { return lbRecentFiles; }
    QAction* EnableDCFAction() const { return fEnableDCF; }
    QMenu* DeveloperMenu() const { return fDeveloperMenu; }
    QPushButton* RemoteAssistanceButton() const { return fRemoteAssistance; }
    QPushButton* TutorialButton() const { return fTutorial; }
    QAction* LatestVersionAction() const { return fLatestVersion; }
    const TShellLinks& Links() const { return fLinks; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    QWidget* BuildSideBar();
    QWidget* BuildChartPages();
    void Subscribe();
    // As for a new development or file: rebind the tree, reload the recent files and
    // apply the residual choice.
    void BindToScheme();
    void OpenStartFile(const std::string& fileName);
    void RefreshCalculationsRequested();
    // Development Details: the editor of the selection in place of the reports or the
    // saved files.
    void ShowMainForm();
    void GetRemoteAssistance();
    void OpenAddress(const std::string& address);
    void RestoreWindowState();
    void SaveWindowState();
    void ShowAbout();
    void DeveloperResize(int width, int height);

    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    TMainFormOptions fOptions;
    TShellLinks fLinks;
    TQuenActions* fActions;
    QTimer fStartUpTimer;
    bool fStarted = false;
    bool fWindowStateRestored = false;

    QLabel* lbSavedStatus;
    TSchemeTreeViewFrame* fTree;
    QStackedWidget* pnItemDetails;
    TQuenSchemeFrame* fSchemeFrame;
    TUnitManagerFrame* fUnitManagerFrame;
    TCostGroupManagerFrame* fCostGroupManagerFrame;
    TQuenUnitFrame* fUnitFrame;
    TQuenCostGroupFrame* fCostGroupFrame;
    TQuenLoanFrame* fLoanFrame;
    TQuenLoanManagerFrame* fLoanManagerFrame;
    TSavedFilesFrame* fSavedFiles = nullptr;
    THTMLViewerFrame* fReportViewer;
    bool fReportViewerBound = false;
    TSensitivityViewerForm* fSensitivity;
    QTabWidget* pcMainTabs;
    TSummaryPanel* fSummary;
    QListWidget* lbRecentFiles;
    QWidget* pnlWarnings;
    QPlainTextEdit* meWarnings;
    QProgressBar* fDownloadProgress;
    QAction* fEnableDCF;
    QAction* fLatestVersion;
    QMenu* fDeveloperMenu = nullptr;
    QWidget* fDeveloperTab = nullptr;
    QPushButton* fRemoteAssistance;
    QPushButton* fTutorial;

    TZEBNotifyTicketHandle fSelectionTicket;
    TZEBNotifyTicketHandle fDataChangedTicket;
    TZEBNotifyTicketHandle fShowMainFormTicket;
    TZEBNotifyTicketHandle fRefreshCalculationsTicket;
    TZEBNotifyTicketHandle fNewDevelopmentTicket;
};

}  // namespace quentiva::gui
