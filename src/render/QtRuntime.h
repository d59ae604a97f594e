#pragma once
// Qt for programs that draw without a display: the command starts it only when an
// output needs it, on the offscreen platform whatever the environment says, and keeps
// Qt's own warnings off the terminal unless QUENTIVA_QT_DEBUG is set.
#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>

QT_BEGIN_NAMESPACE
class QApplication;
QT_END_NAMESPACE

namespace quentiva {

class TQtRuntime {
public:
    // Uses the application object when one runs (the desktop); else checks that the
    // offscreen platform plugin exists and starts one on it. Raises EQuentivaError
    // when the plugin is missing (Qt would abort the process).
    TQtRuntime();
    ~TQtRuntime();
    TQtRuntime(const TQtRuntime&) = delete;
    TQtRuntime& operator=(const TQtRuntime&) = delete;

    // Where the offscreen plugin is looked for, and whether it was found; nothing when
    // it was found.
    static std::optional<std::string> MissingOffscreenPlugin();

private:
    std::unique_ptr<QApplication> fApplication;
};

}  // namespace quentiva
