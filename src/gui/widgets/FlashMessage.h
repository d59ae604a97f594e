#pragma once
// A brief notice: one text label, coloured like the main window, without a frame.
// Shown for a number of seconds it closes itself by its own timer without holding up
// the caller; shown without a timer it is a progress note that its caller closes.
#include <QLabel>
#include <QTimer>

namespace quentiva::gui {

class TZEBFlashMessage : public QLabel {
    Q_OBJECT
public:
    explicit TZEBFlashMessage(QWidget* parent = nullptr);

    // Shows the text centred over the parent (or the screen) and paints it at once,
    // so a long synchronous task that follows does not hide it.
    void ShowText(const QString& text);
    // Shows the text and closes after the seconds given.
    void ShowFor(const QString& text, double seconds);
    bool IsTimed() const { return fTimer.isActive(); }

private:
    QTimer fTimer;
};

}  // namespace quentiva::gui
