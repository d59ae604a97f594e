#pragma once
// The scheme summary of the main window: the residual appraisal's inputs (site value
// or profit on cost, discount rate) and its results, with the saved status and the
// warnings it also keeps up to date. It reads the open scheme and writes only its
// three inputs.
#include <QColor>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quentiva {
class TQuenManager;
}

namespace quentiva::gui {

class IQuenGuiPrompts;
class TExplainDialog;
class TZEBrzEdit;

// The colour of the saved-status text: sky blue, turning yellow after more than 5 and
// lime after more than 15 minutes without saving once more than 30,000 has been spent
// (total development costs below -30,000).
QColor SavedStatusColour(double totalDevelopmentCosts, int minutesSinceSave);
// "Not Yet Saved" or the current file, with " (Work since saving: N min)" after a minute.
QString SavedStatusText(const std::string& currentFileName, int minutesSinceSave);

class TSummaryPanel : public QWidget {
    Q_OBJECT
public:
    TSummaryPanel(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent = nullptr);

    // Fills every figure from the scheme; the window's edits are formatted through
    // `formatRoot` (the whole window).
    void RefreshSummary(QWidget* formatRoot);
    // Writes the residual choice, the site value or profit and the discount rate,
    // then recalculates and broadcasts.
    void ApplySummaryInputs();
    void SetDCFVisible(bool visible);
    bool IsUpdating() const { return fUpdatingFrame; }

    // The saved status and warnings the refresh keeps up to date (shown elsewhere).
    void SetStatusWidgets(QLabel* savedStatus, QWidget* warningsPanel, QPlainTextEdit* warnings);

    // Opens the explanation of the figure the field shows (null when it shows none or
    // the figure cannot be explained; the error has then been shown).
    TExplainDialog* ExplainField(QWidget* field);

    TZEBrzEdit* edStartDate;
    TZEBrzEdit* edEndDate;
    TZEBrzEdit* edTotalTime;
    TZEBrzEdit* edBuildCosts;
    TZEBrzEdit* edFinanceCosts;
    TZEBrzEdit* edSalesFees;
    TZEBrzEdit* edDevCosts;
    QRadioButton* rbSiteValue;
    TZEBrzEdit* edSiteValue;
    QRadioButton* rbProfit;
    TZEBrzEdit* edProfit;
    TZEBrzEdit* edProfitAmount;
    QLabel* lbProfitOnGDV;
    TZEBrzEdit* edIRR;
    TZEBrzEdit* edGrossValue;
    TZEBrzEdit* edNetValue;
    QLabel* lbDCFRate;
    TZEBrzEdit* edDCFRate;
    QLabel* lbDCFValue;
    TZEBrzEdit* edDCFValue;
    QPushButton* btnRefreshCalculations;
    QCheckBox* cbImmediateRecalculations;

Q_SIGNALS:
    // The inputs were applied (the window reloads its recent-files list).
    void inputsApplied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ResidualChoiceClicked();
    void ShowResidualChoice();

    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    QWidget* fFormatRoot = nullptr;
    bool fUpdatingFrame = false;
    QLabel* fSavedStatus = nullptr;
    QWidget* fWarningsPanel = nullptr;
    QPlainTextEdit* fWarnings = nullptr;
};

}  // namespace quentiva::gui
