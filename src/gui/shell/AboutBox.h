#pragma once
// The about box and holder of the version text: a borderless, always-on-top white
// window of 608 x 405 with the program's own picture, the product name, a footer, the
// version and a scrolling line. A click on the picture closes it.
#include <QDialog>
#include <QTimer>

class QLabel;

namespace quentiva::gui {

// The version text of this build.
QString QuentivaVersionText();

class TQuenSplashForm : public QDialog {
    Q_OBJECT
public:
    explicit TQuenSplashForm(QWidget* parent = nullptr);
    // Shows the scrolling status line (the about box does; the start-up holder does not).
    void SetScrollingVisible(bool visible);
    QLabel* VersionLabel() const { return fVersion; }

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* fVersion;
    QLabel* fScrolling;
    QString fScrollText;
    int fScrollOffset = 0;
    QTimer fScrollTimer;
};

}  // namespace quentiva::gui
