#pragma once
// The sensitivity viewer: pick one or two items of the scheme, a field of each, a step
// and the number of values either side; the analysis runs on a worker thread behind an
// application-modal progress dialog whose Cancel stops it, and the chosen result is
// shown as a table (first item across, second item down), optionally coloured as a
// heat map, swapped, printed or written to PDF.
//
// While a run is on, nothing on this thread reads the scheme: the dialog keeps the user
// out and the window touches neither its lists nor the runner until the worker is done.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "foundation/ZEBNotify.h"
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"
#include "sensitivity/SchemeHold.h"
#include "sensitivity/dmSensitivityManager.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QSpinBox;
class QTableView;
class QProgressDialog;

namespace quentiva {
class TQuenManager;
class TQuenScheme;
}  // namespace quentiva

namespace quentiva::gui {

class IQuenGuiPrompts;
class TSensitivityGridModel;
class TZEBrzEdit;

class TSensitivityViewerForm : public QWidget {
    Q_OBJECT
public:
    // With a manager, the window follows its scheme and refills its lists when objects
    // come and go; without one (tests), SetScheme binds it.
    TSensitivityViewerForm(TQuenManager* manager, IQuenGuiPrompts& prompts, QWidget* parent = nullptr);
    ~TSensitivityViewerForm() override;

    void SetScheme(TQuenScheme* value);
    // Never read while a run works on the scheme (a debug check).
    TQuenScheme* Scheme() const {
        CheckSchemeNotHeld(FScheme, "The sensitivity viewer's Scheme()");
        return FScheme;
    }

    // "Build Sensitivity Analysis": runs on the worker; returns when it has ended.
    void BuildAnalysis();
    // "Swap Axis": exchanges the two items' settings; a table shown for the settings as
    // they were (on an unchanged scheme) is turned round, otherwise the analysis runs again.
    void SwapAxis();
    // The result table (and heat map) drawn as the print panel, centred across the page.
    void PrintTo(QPrinter& printer) const;
    // The print panel as a PDF (A4); raises EQuentivaError when it cannot be written.
    void ExportPdf(const std::string& fileName) const;
    // "Print": the print dialog, then PrintTo.
    void Print();
    // "Sensitivity analysis for <result type> - <scheme>".
    QString PrintTitle() const;

    bool ValidAnalysisCarriedOut() const { return FValidAnalysisCarriedOut; }
    TSensitivityDM& Runner() { return *FdmSensitivity; }
    TSensitivityGridModel& GridModel() const { return *fModel; }
    QString StatusText() const;
    // The top panel (header and close button), hidden while the reports window borrows it.
    QWidget* TopPanel() const { return fTopPanel; }
    // Counts the rebuilds of the result table (a result-type switch adds one, no run).
    int DisplayBuildCount() const { return fDisplayBuilds; }

    // Item selection by position (as the lists show them) and field text.
    void SelectItem(int item, int position);
    void SelectField(int item, const QString& fieldText);
    void SetIncrement(int item, double value);
    void SetIncludeSecondItem(bool value);
    void SetResultsEitherSide(int value);
    void SetResultType(TQuenSensitivityResultType value);
    void SetColourCells(bool value);
    bool BuildEnabled() const;
    // Item lists as shown.
    QStringList ItemCaptions() const;
    QString AxisTextX() const;
    QString AxisTextY() const;
    // Called on the worker thread before each combination's progress report (tests stop
    // runs at a chosen point through it).
    void SetProgressHook(std::function<void(int maximum, int position)> hook) { fProgressHook = std::move(hook); }

Q_SIGNALS:
    // Queued from the worker: a combination finished.
    void progressed(int maximum, int position);
    void runFinished();
    // The "Close" button.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What a shown table was calculated for.
    struct TRunSettings {
        const IQuenSensitivity* Object[2] = {nullptr, nullptr};
        QString Field[2];
        double Increment[2] = {0, 0};
        int Type[2] = {0, 0};
        int EitherSide = 0;
        bool Two = false;
        bool operator==(const TRunSettings&) const = default;
        TRunSettings Swapped() const;
    };
    struct TItemControls {
        QComboBox* Object = nullptr;
        QComboBox* Fields = nullptr;
        TZEBrzEdit* Increment = nullptr;
        QComboBox* IncrementType = nullptr;
        QLabel* OriginalValue = nullptr;
    };
    void BuildControls();
    void FillObjectLists();
    IQuenSensitivity* ItemObject(int item) const;
    TQuenSensitivityField ItemField(int item) const;
    bool IsAggregate(const IQuenSensitivity* object) const;
    void ItemChanged(int item);
    void FieldChanged(int item);
    void IncrementTypeChanged(int item);
    void RefreshOriginalValue(int item);
    void CheckValidity();
    void ShowResultTable();
    void LayOutGrid();
    TRunSettings CurrentSettings() const;
    void ResultTypeChanged();
    void SetDefaultResultType();
    void SetStatus(const QString& text);
    QString AxisDescription(int item) const;
    double IncrementOf(int item) const;
    void ClearResults();
    void PaintPanel(QPainter& painter, const QRectF& page) const;

    TQuenManager* fManager;
    IQuenGuiPrompts& fPrompts;
    TQuenScheme* FScheme = nullptr;
    std::unique_ptr<TSensitivityDM> FdmSensitivity;
    TSensitivityObjectList FstrlObjects;
    int FUnitSaleIndex1 = 0;
    int FUnitSaleIndex2 = 0;
    bool FValidAnalysisCarriedOut = false;
    TRunSettings fShownSettings;
    bool fTransposed = false;     // the table shown is the runner's turned round
    bool fResultsStale = false;   // the scheme changed since the shown table's run
    bool fRunning = false;
    bool fFilling = false;
    int fDisplayBuilds = 0;
    std::function<void(int, int)> fProgressHook;

    TItemControls fItems[2];
    QWidget* fTopPanel = nullptr;
    QWidget* fItem2Group = nullptr;
    QCheckBox* fIncludeSecond = nullptr;
    QSpinBox* spResultsEitherSide = nullptr;
    QComboBox* cmbResultType = nullptr;
    QCheckBox* fColourCells = nullptr;
    QPushButton* fBuild = nullptr;
    QPushButton* fSwap = nullptr;
    QPushButton* fPrint = nullptr;
    QLabel* lblAnalysisNotValid = nullptr;
    QLabel* lblOriginalValueZero = nullptr;
    QLabel* fStatus = nullptr;
    QLabel* fXAxis = nullptr;
    QLabel* fYAxis = nullptr;
    QTableView* fGrid = nullptr;
    TSensitivityGridModel* fModel = nullptr;
    QString fXAxisText, fYAxisText;  // the descriptions of the items as the last run had them

    TZEBNotifyTicketHandle fNewFileTicket, fTreeTicket, fDeletedTicket, fDataChangedTicket;
};

}  // namespace quentiva::gui
