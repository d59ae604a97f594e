/*
 * A frameless label that stays on top and shows a notice without taking the focus; ShowText sizes
 * it, centres it and paints it, and ShowFor adds a single-shot timer that closes it.
 */
#include "gui/widgets/FlashMessage.h"

#include <QGuiApplication>
#include <QScreen>

namespace quentiva::gui {

TZEBFlashMessage::TZEBFlashMessage(QWidget* parent)
    : QLabel(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint) {
    setAlignment(Qt::AlignCenter);
    setMargin(24);
    setAutoFillBackground(true);
    setStyleSheet("QLabel { background: #dbe7f3; color: #1f3b5a; border: 2px solid #1f4e79; font-size: 13pt; }");
    setAttribute(Qt::WA_ShowWithoutActivating);
    fTimer.setSingleShot(true);
    connect(&fTimer, &QTimer::timeout, this, &QWidget::close);
}

void TZEBFlashMessage::ShowText(const QString& text) {
    setText(text);
    adjustSize();
    // The label is at least 260 by 90 pixels, however short the text.
    resize(std::max(width(), 260), std::max(height(), 90));
    QRect area;
    if (QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible())
        area = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) move(area.center() - rect().center());
    show();
    raise();
    repaint();
}

void TZEBFlashMessage::ShowFor(const QString& text, double seconds) {
    ShowText(text);
    // Seconds become whole milliseconds, so 2.5 gives 2500; calling it while the timer runs
    // restarts the countdown.
    fTimer.start(static_cast<int>(seconds * 1000));
}

}  // namespace quentiva::gui
