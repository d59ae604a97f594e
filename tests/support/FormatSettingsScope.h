#pragma once
// Sets the process's number, money and date settings for the life of the object and
// puts the previous ones back after, so that no test leaves its settings to the next:
// the core's scope, made with en_GB figures unless told otherwise.
#include "foundation/FormatSettings.h"
#include "foundation/SavedFormatSettings.h"

namespace quentiva::testing {

class TFormatSettingsScope : public TSavedFormatSettings {
public:
    // en_GB figures: what the tests' expected texts are written in.
    TFormatSettingsScope() : TSavedFormatSettings(UKFormatSettings()) {}
    explicit TFormatSettingsScope(const TFormatSettings& settings) : TSavedFormatSettings(settings) {}
};

// en_GB figures with a decimal comma and full stops between the thousands, as much of
// Europe writes numbers: text made or read under them shows whether a separator is
// taken from the settings or written in.
TFormatSettings CommaFormatSettings();

}  // namespace quentiva::testing
