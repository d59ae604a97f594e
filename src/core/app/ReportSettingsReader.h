#pragma once
// The one reader of the settings the reports use: the discounted-cashflow option
// ("quentiva2.ini", [DCF] UseDCF), the report fonts ("quentiva.ini", [ReportFonts]),
// the title page's logo ("quentiva.ini", [Reports] LogoPath) and its two texts
// ("UserDetails.txt" and "Disclaimer.txt" in the home folder's "Settings/").
// Reading never writes: no folder is made and no file touched. Whatever cannot be
// read (a missing, unreadable or oversized file, a value of the wrong kind) gives the
// default.
#include <cstddef>
#include <string>

#include "reports/ReportOptions.h"

namespace quentiva {

struct TReportSettings {
    bool UseDCF = false;
    TReportFonts Fonts;
    TTitlePageTexts TitlePage;
};

// Where the settings are read from: the settings folder (the three .ini files) and
// the home folder (whose "Settings/" holds the title-page texts); each ends with "/".
struct TReportSettingsFolders {
    std::string SettingsFolder;
    std::string HomeFolder;
};

// Title-page text files larger than this are not read.
inline constexpr std::size_t MaxTitlePageTextSize = 64 * 1024;

// The folders the application uses, worked out as it does ($QUENTIVA_CONFIG_HOME,
// $XDG_CONFIG_HOME, the "HomeDirectory" setting, $QUENTIVA_HOME, the documents
// folder) but without creating any of them.
TReportSettingsFolders DefaultReportSettingsFolders();

TReportSettings ReadReportSettings(const TReportSettingsFolders& folders);
// The author the documents carry ("quentiva.ini", [Reports] OwnerEmail); empty when
// the settings cannot be read.
std::string ReadReportAuthor(const std::string& settingsFolder);
inline TReportSettings ReadReportSettings() { return ReadReportSettings(DefaultReportSettingsFolders()); }

}  // namespace quentiva
