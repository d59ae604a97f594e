#pragma once
// The title page's settings as the reports viewer shows them above the title page:
// the contact details, the disclaimer and the logo, saved to the settings folder on
// request. The texts keep CR LF line ends, as the title page expects them.
#include <QGroupBox>

#include "reports/ReportOptions.h"

class QLineEdit;
class QPlainTextEdit;

namespace quentiva {
class TQuenManager;
}

namespace quentiva::gui {

class IQuenGuiPrompts;

class TTitlePagePanel : public QGroupBox {
    Q_OBJECT
public:
    TTitlePagePanel(TQuenManager& manager, IQuenGuiPrompts& prompts, QWidget* parent = nullptr);

    TTitlePageTexts Texts() const;
    void SetTexts(const TTitlePageTexts& texts);
    // Writes UserDetails.txt and Disclaimer.txt to the settings folder and the logo's
    // path to the settings file.
    void Save();
    // Asks for a picture; a chosen one becomes the logo and the title page is shown again.
    void SelectLogo();

Q_SIGNALS:
    // "Show Changes" or a new logo: the title page is to be made again with the texts.
    void ChangesToShow();

private:
    TQuenManager& fManager;
    IQuenGuiPrompts& fPrompts;
    QPlainTextEdit* memUserDetails = nullptr;
    QPlainTextEdit* memDisclaimer = nullptr;
    QLineEdit* edLogoPath = nullptr;
};

}  // namespace quentiva::gui
