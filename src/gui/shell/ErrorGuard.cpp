#include "shell/ErrorGuard.h"

#include <stdexcept>
#include <string>

namespace quentiva::gui {

void ShowErrorSafely(IQuenGuiPrompts& prompts, const std::exception_ptr& error) noexcept {
    try {
        std::string message = "An unexpected error occurred";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
        prompts.ShowError(message);
    } catch (...) {
        // Showing the error failed; the event loop must still not see it.
    }
}

}  // namespace quentiva::gui
