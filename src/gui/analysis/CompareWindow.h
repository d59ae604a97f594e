#pragma once
// The open scheme compared with a scheme file: the figures side by side, the inputs
// that differ and the bridge from one result to the other. The file is read into a
// scheme of its own and the open scheme is compared through a copy, so neither the
// open scheme nor the application's currency is touched.
#include <QWidget>
#include <string>

#include "reports/SchemeComparison.h"

class QLabel;
class QTabWidget;
class QTableWidget;

namespace quentiva {
class TQuenScheme;
}

namespace quentiva::gui {

class IQuenGuiPrompts;

class TCompareWindow : public QWidget {
    Q_OBJECT
public:
    // Raises the reading or calculation error of the file (callers guard it).
    TCompareWindow(const TQuenScheme& open, const std::string& openName, const std::string& file,
                   QWidget* parent = nullptr);

    const TSchemeComparison& Comparison() const { return fComparison; }
    QTableWidget* Figures() const { return fFigures; }
    QTableWidget* Inputs() const { return fInputs; }
    QTableWidget* Bridge() const { return fBridge; }
    // Shown only when the two schemes are in different currencies.
    QLabel* CurrencyBanner() const { return fBanner; }

private:
    TSchemeComparison fComparison;
    QLabel* fBanner = nullptr;
    QTabWidget* fTabs = nullptr;
    QTableWidget* fFigures = nullptr;
    QTableWidget* fInputs = nullptr;
    QTableWidget* fBridge = nullptr;
};

// Asks for a scheme or template file and opens its comparison with the open scheme as
// a window of its own; null when the user cancels or the file cannot be compared
// (the error has then been shown).
TCompareWindow* CompareWithFile(const TQuenScheme& open, const std::string& openName, IQuenGuiPrompts& prompts,
                                QWidget* parent);

}  // namespace quentiva::gui
