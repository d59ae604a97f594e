#pragma once
// Sets the process's number, money and date settings for the life of the object and
// puts the previous ones back after, so that no test leaves its settings to the next.
#include "foundation/FormatSettings.h"

namespace quentiva::testing {

class TFormatSettingsScope {
public:
    // en_GB figures: what the tests' expected texts are written in.
    TFormatSettingsScope() : TFormatSettingsScope(UKFormatSettings()) {}
    explicit TFormatSettingsScope(const TFormatSettings& settings) : fSaved(CurrentFormatSettings()) {
        SetCurrentFormatSettings(settings);
    }
    ~TFormatSettingsScope() { SetCurrentFormatSettings(fSaved); }
    TFormatSettingsScope(const TFormatSettingsScope&) = delete;
    TFormatSettingsScope& operator=(const TFormatSettingsScope&) = delete;

private:
    TFormatSettings fSaved;
};

// en_GB figures with a decimal comma and full stops between the thousands, as much of
// Europe writes numbers: text made or read under them shows whether a separator is
// taken from the settings or written in.
TFormatSettings CommaFormatSettings();

}  // namespace quentiva::testing
