#include "app/ReportSettingsReader.h"

#include <filesystem>
#include <system_error>

#include "app/SettingsFile.h"
#include "app/SettingsNames.h"
#include "foundation/AppFolders.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"
#include "storage/SchemeText.h"

namespace quentiva {

namespace {

constexpr const char* UserDetailsFile = "UserDetails.txt";
constexpr const char* DisclaimerFile = "Disclaimer.txt";

// A settings file for reading; one that is missing, unreadable or too large reads as empty.
TSettingsFile ReadSettings(const std::string& fileName) {
    try {
        return TSettingsFile(fileName);
    } catch (const EQuentivaError&) {
        return TSettingsFile();
    }
}

// A memo's text from a file: its lines joined by CR LF (no line end after the last),
// UTF-8 when the file is valid UTF-8, else Windows-1252. Nothing when the file is
// missing, unreadable or above the size limit.
bool ReadMemoFile(const std::string& fileName, std::string& text) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    std::string bytes;
    try {
        bytes = ReadTextFile(fileName, MaxTitlePageTextSize);
    } catch (const EQuentivaError&) {
        return false;
    }
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    if (!IsValidUtf8(bytes)) bytes = Windows1252ToUtf8(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            if (i + 1 < bytes.size()) out += "\r\n";
        } else {
            out += c;
        }
    }
    text = std::move(out);
    return true;
}

}  // namespace

TReportSettingsFolders DefaultReportSettingsFolders() {
    TReportSettingsFolders folders;
    folders.SettingsFolder = QuentivaSettingsFolderPath();
    // A chosen home folder that has gone falls back to the default, as it does for the application.
    const std::string chosen =
        ReadSettings(folders.SettingsFolder + std::string(ini::MainFile))
            .ReadString(ini::UserDirectorySection, ini::HomeDirectoryKey, "");
    folders.HomeFolder = !chosen.empty() && FolderExists(chosen) ? IncludeTrailingPathDelimiter(chosen)
                                                                  : DefaultQuentivaHomeFolder();
    return folders;
}

std::string ReadReportAuthor(const std::string& settingsFolder) {
    return ReadSettings(IncludeTrailingPathDelimiter(settingsFolder) + std::string(ini::MainFile))
        .ReadString(ini::ReportsSection, ini::OwnerEmailKey, "");
}

TReportSettings ReadReportSettings(const TReportSettingsFolders& folders) {
    TReportSettings settings;
    const std::string settingsFolder = IncludeTrailingPathDelimiter(folders.SettingsFolder);
    if (!settingsFolder.empty()) {
        settings.UseDCF =
            ReadSettings(settingsFolder + std::string(ini::DCFFile)).ReadBool(ini::DCFSection, ini::UseDCFKey, false);

        const TSettingsFile main = ReadSettings(settingsFolder + std::string(ini::MainFile));
        TReportFonts& f = settings.Fonts;
        using namespace ini;
        f.BodyFontName = main.ReadString(ReportFontsSection, BodyFontNameKey, f.BodyFontName);
        f.HeaderFontName = main.ReadString(ReportFontsSection, HeaderFontNameKey, f.HeaderFontName);
        f.TitleFontName = main.ReadString(ReportFontsSection, TitleFontNameKey, f.TitleFontName);
        f.BodyFontSize = main.ReadInteger(ReportFontsSection, BodyFontSizeKey, f.BodyFontSize);
        f.HeaderFontSize = main.ReadInteger(ReportFontsSection, HeaderFontSizeKey, f.HeaderFontSize);
        f.TitleFontSize = main.ReadInteger(ReportFontsSection, TitleFontSizeKey, f.TitleFontSize);
        settings.TitlePage.LogoPath = main.ReadString(ReportsSection, LogoPathKey, "");
    }
    const std::string home = IncludeTrailingPathDelimiter(folders.HomeFolder);
    if (!home.empty()) {
        ReadMemoFile(home + "Settings/" + UserDetailsFile, settings.TitlePage.UserDetails);
        ReadMemoFile(home + "Settings/" + DisclaimerFile, settings.TitlePage.Disclaimer);
    }
    return settings;
}

}  // namespace quentiva
