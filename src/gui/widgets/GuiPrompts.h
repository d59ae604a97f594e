#pragma once
// The questions and messages of the windows beyond those the application manager
// asks: error boxes, the OK/Cancel confirmation, the date-entry dialog and notices.
// Windows ask through this interface only, so the tests script the answers.
#include <optional>
#include <string>
#include <string_view>

#include "app/UserPrompts.h"
#include "foundation/unQuenTypes.h"

namespace quentiva::gui {

class IQuenGuiPrompts : public IQuenUserPrompts {
public:
    // An error box titled with the application's title.
    virtual void ShowError(std::string_view message) = 0;
    // OK gives true, Cancel false.
    virtual bool ConfirmOkCancel(std::string_view message) = 0;
    // A date typed with the formatted edit's rules or picked from a calendar; nothing
    // when the user cancels.
    virtual std::optional<TDateTime> AskForDate(std::string_view caption, std::string_view prompt,
                                                TDateTime initial) = 0;
};

}  // namespace quentiva::gui
