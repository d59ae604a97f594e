/*
 * Supplies the shared field rules: a clamped whole-number conversion, the stored-error text, and a
 * key filter that a root widget owns and installs on its line edits.
 */
#include "gui/widgets/EditorSupport.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <cmath>

namespace quentiva::gui {

int WholeNumberOf(double value) {
    // Infinity, NaN and magnitudes above 2e9 are clamped to ±2,000,000,000, which an int holds, so
    // the cast cannot overflow; NaN becomes positive. For example, 3e9 gives 2,000,000,000.
    if (!std::isfinite(value) || std::fabs(value) > 2e9) return value < 0 ? -2'000'000'000 : 2'000'000'000;
    return static_cast<int>(std::nearbyint(value));
}

std::string StoreErrorMessage(const std::string& cause) { return "This is the error: " + cause; }

namespace {

class TFieldKeys : public QObject {
public:
    TFieldKeys(QObject* parent, std::function<void()> restore) : QObject(parent), fRestore(std::move(restore)) {}

protected:
    // Escape is consumed after restoring, so nothing further, such as an enclosing dialog,
    // receives it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit == nullptr || edit->isReadOnly()) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            fRestore();
            edit->selectAll();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The edit applies itself (and the panel is refilled) first; then its text is selected.
            QPointer<QLineEdit> guard(edit);
            // The event goes to the edit first and is then consumed, so it is not handled twice.
            // The guard skips selecting if the edit was destroyed in the meantime.
            static_cast<QObject*>(edit)->event(event);
            if (guard) guard->selectAll();
            return true;
        }
        return false;
    }

private:
    std::function<void()> fRestore;
};

}  // namespace

void InstallFieldKeys(QWidget* root, std::function<void()> restore) {
    auto* filter = new TFieldKeys(root, std::move(restore));
    // Only the edits that exist at this call are covered, and they all share one filter.
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        // The line edits inside spin boxes and grids' editors are theirs to handle.
        if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) != nullptr) continue;
        edit->installEventFilter(filter);
    }
}

}  // namespace quentiva::gui
