#pragma once
// The "Reports" window: a viewer panel in its own modal window, its place and size
// remembered under "ReportsFormPos" of the window-state store.
#include <QDialog>

#include "gui/reports/frHTMLViewer.h"

namespace quentiva::gui {

class THTMLReportsForm : public QDialog {
    Q_OBJECT
public:
    THTMLReportsForm(TQuenManager& manager, IQuenGuiPrompts& prompts, TSensitivityViewerForm* sensitivity,
                     TReportsEnvironment environment = TReportsEnvironment::Desktop(), QWidget* parent = nullptr);
    ~THTMLReportsForm() override;

    THTMLViewerFrame& Viewer() const { return *fViewer; }

    // "View Reports...": the window for the manager's scheme, shown modally, then the
    // sensitivity viewer given back. A report that cannot be made is shown as
    // "Not enough information to generate reports:" and the error.
    static void DisplayReports(TQuenManager& manager, IQuenGuiPrompts& prompts, TSensitivityViewerForm* sensitivity,
                               QWidget* parent = nullptr);

protected:
    void done(int result) override;

private:
    void RestorePlacement();
    void SavePlacement() const;

    TQuenManager& fManager;
    THTMLViewerFrame* fViewer;
};

}  // namespace quentiva::gui
