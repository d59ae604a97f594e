#include "support/FormatSettingsScope.h"

#include <string>

namespace quentiva::testing {

TFormatSettings CommaFormatSettings() {
    TFormatSettings settings = UKFormatSettings();
    // Whole strings moved in: g++ 12 at -O2 misreads a literal assigned to a string
    // inlined here as an overlapping copy (-Wrestrict).
    settings.DecimalSeparator = std::string(1, ',');
    settings.ThousandSeparator = std::string(1, '.');
    return settings;
}

}  // namespace quentiva::testing
