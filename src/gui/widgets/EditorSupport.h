#pragma once
// Small pieces every editor panel shares: the updating flag scope, text conversion,
// whole numbers from typed figures, the stored-error message and the keyboard rules
// of the fields (Enter applies and selects, Escape puts the stored value back).
#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace quentiva::gui {

class IQuenGuiPrompts;

inline QString ToQ(const std::string& text) { return QString::fromStdString(text); }
inline std::string FromQ(const QString& text) { return text.toStdString(); }

struct TUpdatingScope {
    bool& Flag;
    bool Was;
    explicit TUpdatingScope(bool& flag) : Flag(flag), Was(flag) { Flag = true; }
    ~TUpdatingScope() { Flag = Was; }
    TUpdatingScope(const TUpdatingScope&) = delete;
    TUpdatingScope& operator=(const TUpdatingScope&) = delete;
};

// A whole number from a typed figure, rounded half to even; beyond the range of
// whole numbers it stays out of range so that the setter refuses it with its message.
int WholeNumberOf(double value);

// The message of a refused store: "This is the error: " and the cause.
std::string StoreErrorMessage(const std::string& cause);

// Escape in any line edit under the root calls restore (which refills the field
// from the model, nothing applied); after Enter in a line edit the whole text is
// selected. The filter belongs to the root.
void InstallFieldKeys(QWidget* root, std::function<void()> restore);

}  // namespace quentiva::gui
