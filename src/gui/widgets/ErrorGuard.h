#pragma once
// Every slot that calls the core runs its work through Guarded: an error is shown in
// the error box and goes no further, so no exception crosses the event loop.
#include <exception>
#include <utility>

#include "gui/widgets/GuiPrompts.h"

namespace quentiva::gui {

// Shows the error through the prompts; an error while showing it is dropped, since
// there is nobody left to tell.
void ShowErrorSafely(IQuenGuiPrompts& prompts, const std::exception_ptr& error) noexcept;

// Runs the work; returns false when it failed (the error has been shown).
template <class TWork>
bool Guarded(IQuenGuiPrompts& prompts, TWork&& work) noexcept {
    try {
        std::forward<TWork>(work)();
        return true;
    } catch (...) {
        ShowErrorSafely(prompts, std::current_exception());
        return false;
    }
}

}  // namespace quentiva::gui
