/*
 * Builds the about and start-up box from fixed-size labels laid over a full-size picture, and
 * centres it on the primary screen. The version label is refilled from the build's version text
 * each time the box is shown. An optional status line scrolls by moving its text one character per
 * timer tick, but only while that line is visible. Any mouse press in the dialog accepts it, which
 * closes it.
 */
#include "gui/shell/AboutBox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "gui/shell/Artwork.h"

#ifndef QUENTIVA_VERSION
// Builds that do not define the version get "0.0.0", so QuentivaVersionText always returns some
// text.
#define QUENTIVA_VERSION "0.0.0"
#endif

namespace quentiva::gui {

namespace {
constexpr int BoxWidth = 608;
constexpr int BoxHeight = 405;
}  // namespace

QString QuentivaVersionText() { return QStringLiteral(QUENTIVA_VERSION); }

TQuenSplashForm::TQuenSplashForm(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
    setObjectName("fmQuenSplash");
    setFixedSize(BoxWidth, BoxHeight);
    setStyleSheet("QDialog { background: white; }");
    // Created first so it sits beneath the labels made after it, since Qt stacks later siblings
    // above earlier ones.
    auto* picture = new QLabel(this);
    picture->setPixmap(AboutPicture(QSize(BoxWidth, BoxHeight)));
    picture->setGeometry(0, 0, BoxWidth, BoxHeight);

    auto* title = new QLabel(QStringLiteral("Quentiva"), this);
    title->setStyleSheet("color: white; font-size: 30pt; font-weight: bold;");
    title->setGeometry(28, 24, 420, 56);
    auto* subtitle = new QLabel(QStringLiteral("Property development appraisal"), this);
    subtitle->setStyleSheet("color: #dce9f5; font-size: 12pt;");
    subtitle->setGeometry(30, 78, 420, 26);
    fVersion = new QLabel(this);
    fVersion->setObjectName("lbVersion");
    fVersion->setStyleSheet("color: white; font-size: 11pt; font-weight: bold;");
    fVersion->setGeometry(30, 108, 300, 24);
    auto* footer = new QLabel(QStringLiteral("Residual appraisals, cashflows, funding and sensitivity"), this);
    footer->setStyleSheet("background: rgba(255, 255, 255, 200); color: #1f3b5a; padding: 3px 8px;");
    // The footer and the scrolling line share the bottom 56 pixels: the footer starts at y = 405 -
    // 56 = 349 and the scrolling line at 377, each 28 high.
    footer->setGeometry(0, BoxHeight - 56, BoxWidth, 28);
    fScrolling = new QLabel(this);
    fScrolling->setObjectName("lbScrolling");
    fScrolling->setStyleSheet("background: #1f4e79; color: white; padding: 3px 8px;");
    fScrolling->setGeometry(0, BoxHeight - 28, BoxWidth, 28);
    fScrollText = QStringLiteral("Quentiva appraises one development scheme: its units, costs and loans, month by "
                                 "month.     Click on the image to close this screen.          ");
    fScrolling->setText(fScrollText);
    fScrolling->hide();
    fScrollTimer.setInterval(120);
    // Each tick moves the text one character to the left: for a text "abcd" at offset 1 the label
    // shows "bcda", and after the last character the offset wraps back to 0.
    connect(&fScrollTimer, &QTimer::timeout, this, [this] {
        fScrollOffset = (fScrollOffset + 1) % static_cast<int>(fScrollText.size());
        fScrolling->setText(fScrollText.mid(fScrollOffset) + fScrollText.left(fScrollOffset));
    });
    // Centres the box on the primary screen's available area; with no primary screen the box keeps
    // its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TQuenSplashForm::SetScrollingVisible(bool visible) {
    fScrolling->setVisible(visible);
    // The timer runs only while the line is shown, so a hidden line causes no ticks.
    if (visible) fScrollTimer.start();
    else fScrollTimer.stop();
}

void TQuenSplashForm::showEvent(QShowEvent* event) {
    // Set at each show rather than in the constructor.
    fVersion->setText(QStringLiteral("Version ") + QuentivaVersionText());
    QDialog::showEvent(event);
}

void TQuenSplashForm::mousePressEvent(QMouseEvent* event) {
    QDialog::mousePressEvent(event);
    // A press anywhere on the dialog, not only on the picture, closes it with the Accepted result.
    accept();
}

}  // namespace quentiva::gui
