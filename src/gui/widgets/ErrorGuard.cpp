#include "gui/widgets/ErrorGuard.h"

#include "foundation/ErrorMessage.h"

#include <stdexcept>
#include <string>

namespace quentiva::gui {

void ShowErrorSafely(IQuenGuiPrompts& prompts, const std::exception_ptr& error) noexcept {
    try {
        prompts.ShowError(ErrorMessage(error, "An unexpected error occurred"));
    } catch (...) {
        // Showing the error failed; the event loop must still not see it.
    }
}

}  // namespace quentiva::gui
