#pragma once
// The five chart panels of the main window: the chart filling the panel, and on its
// right the print, copy and (hidden) edit buttons, plus each chart's own buttons. The
// charts are the report images' charts (render/ReportCharts.h), drawn on screen, and
// rebuild on the manager's data changes (the spend and costs charts on selection
// changes too). Each panel holds its notification tickets until it is destroyed.
#include <QDialog>
#include <QWidget>
#include <memory>

#include "foundation/ZEBNotify.h"
#include "render/ReportCharts.h"
#include "reports/ChartData.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace quentiva {
class TQuenManager;
class TQuenScheme;
}  // namespace quentiva

namespace quentiva::gui {

class TChartFrame : public QWidget {
    Q_OBJECT
public:
    ~TChartFrame() override;

    TChartKind Kind() const { return fKind; }
    QChart* Chart() const;
    QChartView* View() const { return fView; }
    QPushButton* PrintButton() const { return btnPrint; }
    QPushButton* CopyButton() const { return btnCopyToClipboard; }
    QPushButton* EditButton() const { return btnEdit; }
    QAction* EditChartAction() const { return EditChart1; }

    // Rebuilds the chart from the scheme (nothing while no scheme is set).
    void Rebuild();
    // The chart as a picture on white at the panel's size.
    QImage ChartPicture() const;
    // Copies ChartPicture to the clipboard.
    virtual void CopyToClipboard();
    // Shows the print dialog and, when confirmed, prints the chart on one page.
    void PrintChart();
    // Opens the small chart editor (title, legend, series colours and visibility).
    void EditChart();

protected:
    TChartFrame(TQuenManager& manager, TChartKind kind, bool followsSelection, QWidget* parent);

    // The scheme the chart shows; none for a frame whose scheme is not set yet.
    virtual const TQuenScheme* ShownScheme() const;
    virtual TChartStyle Style() const { return {}; }
    // Called after each rebuild with the new chart.
    virtual void ChartBuilt(QChart&) {}
    // Whether the print dialog offers printing to a file.
    virtual bool PrintToFileAllowed() const { return false; }
    // A button added under the print, copy and edit buttons.
    QToolButton* AddSideButton(const QString& text, const QString& hint);
    // Legend entries that show and hide their series when clicked.
    void MakeLegendToggle(QChart& chart);

    TQuenManager& fManager;
    QWidget* pnButtons;

private:
    TChartKind fKind;
    QChartView* fView;
    QPushButton* btnPrint;
    QPushButton* btnCopyToClipboard;
    QPushButton* btnEdit;
    QAction* EditChart1;
    QMenu* pmChart;
    TZEBNotifyTicketHandle fDataChangedTicket;
    TZEBNotifyTicketHandle fSelectionTicket;
};

// "Build Costs": monthly build, additional and interest bars, with the value under the
// mouse in the label below.
class TCashflowChartFrame : public TChartFrame {
    Q_OBJECT
public:
    explicit TCashflowChartFrame(TQuenManager& manager, QWidget* parent = nullptr);
    QLabel* DisplayLabel() const { return lbDisplay; }
    // The label's text for the bar at `index` of the series (from 0); what hovering does.
    void ShowValue(int series, int index);

protected:
    void ChartBuilt(QChart& chart) override;

private:
    QLabel* lbDisplay;
    TSpendChartData fData;
};

// The timeline of builds and sales, for the scheme set on it.
class TTimelineFrame : public TChartFrame {
    Q_OBJECT
public:
    explicit TTimelineFrame(TQuenManager& manager, QWidget* parent = nullptr);
    const TQuenScheme* Scheme() const { return fScheme; }
    void SetScheme(const TQuenScheme* scheme);

protected:
    const TQuenScheme* ShownScheme() const override { return fScheme; }

private:
    const TQuenScheme* fScheme = nullptr;
};

// "Costs Analysis": horizontal bars or a pie, the choice kept in the settings.
class TCostsBreakdownChartFrame : public TChartFrame {
    Q_OBJECT
public:
    explicit TCostsBreakdownChartFrame(TQuenManager& manager, QWidget* parent = nullptr);
    QToolButton* BarButton() const { return btnBar; }
    QToolButton* PieButton() const { return btnPie; }
    // Shows the format whose button is down and keeps the choice.
    void ApplyFormat();

protected:
    TChartStyle Style() const override;

private:
    QToolButton* btnPie;
    QToolButton* btnBar;
};

// "Loan Accumulation" for the scheme set on it.
class TLoanAccumulationFrame : public TChartFrame {
    Q_OBJECT
public:
    explicit TLoanAccumulationFrame(TQuenManager& manager, QWidget* parent = nullptr);
    const TQuenScheme* Scheme() const { return fScheme; }
    void SetScheme(const TQuenScheme* scheme);

protected:
    const TQuenScheme* ShownScheme() const override { return fScheme; }
    void ChartBuilt(QChart& chart) override { MakeLegendToggle(chart); }

private:
    const TQuenScheme* fScheme = nullptr;
};

// "Apportioned Values": profit and costs as a pie, the marks with amounts or percentages.
class TApportionedValuesChartFrame : public TChartFrame {
    Q_OBJECT
public:
    explicit TApportionedValuesChartFrame(TQuenManager& manager, QWidget* parent = nullptr);
    QToolButton* PercentageButton() const { return btnPercentage; }
    QToolButton* CurrencyButton() const { return btnCurrency; }
    // Copies the chart on white and says so for a second.
    void CopyToClipboard() override;

protected:
    TChartStyle Style() const override;
    bool PrintToFileAllowed() const override { return true; }

private:
    QToolButton* btnPercentage;
    QToolButton* btnCurrency;
};

// The small chart editor: the title, whether the legend shows, and each series' colour
// and visibility.
class TEditChartDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEditChartDialog(QChart& chart, QWidget* parent = nullptr);
    ~TEditChartDialog() override;
    QLineEdit* TitleEdit() const { return edTitle; }
    QCheckBox* LegendCheck() const { return cbLegend; }
    // Writes the choices to the chart (on OK).
    void Apply();
    // One row per series (bar set, line or slice) that can be coloured or hidden.
    int SeriesRowCount() const { return static_cast<int>(fRows.size()); }
    QCheckBox* SeriesVisibleCheck(int row) const;

    struct TSeriesRow;

private:
    QChart& fChart;
    QLineEdit* edTitle;
    QCheckBox* cbLegend;
    std::vector<std::unique_ptr<TSeriesRow>> fRows;
};

}  // namespace quentiva::gui
