/*
 * Reads and writes the costs chart's bar-or-pie choice in the home folder's settings file.
 */
#include "app/ChartSettings.h"

#include "app/SettingsFile.h"
#include "foundation/AppFolders.h"
#include "foundation/QuentivaError.h"

namespace quentiva {

namespace {
constexpr const char* Section = "CostsChart";
constexpr const char* Key = "Format";
}  // namespace

std::string CostsChartSettingsFileName() { return DefaultQuentivaHomeFolder() + "Quentiva.ini"; }

// Any EQuentivaError raised while opening or reading the file gives true; exceptions of other
// types still propagate.
bool ReadCostsChartBarFormat() {
    try {
        return TSettingsFile(CostsChartSettingsFileName()).ReadBool(Section, Key, true);
    } catch (const EQuentivaError&) {
        // Swallowed: an unreadable settings file leaves the chart in its default format.
        return true;
    }
}

void WriteCostsChartBarFormat(bool barFormat) {
    TSettingsFile file(CostsChartSettingsFileName());
    file.WriteBool(Section, Key, barFormat);
    file.UpdateFile();
}

}  // namespace quentiva
