#include "gui/shell/DesktopIntegration.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/InstallFolders.h"
#include "app/SettingsFile.h"
#include "foundation/AppFolders.h"
#include "foundation/QuentivaError.h"
#include "gui/QuentivaDesktopEntry.h"
#include "gui/QuentivaIcon.h"
#include "gui/QuentivaMimePackage.h"

namespace quentiva::gui {

namespace fs = std::filesystem;

namespace {

// Writes the file when its content differs; true when it wrote.
bool WriteWhenDifferent(const std::string& fileName, std::string_view text) {
    try {
        if (FileExists(fileName) && ReadTextFile(fileName, 1024 * 1024) == text) return false;
        WriteTextFileAtomically(fileName, text);
        return true;
    } catch (...) {
        return false;  // a read-only data folder: the program still runs
    }
}

}  // namespace

std::string UserDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
        std::string folder = xdg;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/";
}

std::string MimePackageText() { return std::string(embedded::QuentivaMimePackage); }

std::string QuoteExecArgument(const std::string& path) {
    // Inside the quotes of an Exec argument '"', '`', '$' and '\' take a backslash;
    // the key's own string escaping then doubles every backslash. '%' is doubled
    // because field codes start with it.
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
            quoted += c;
        } else if (c == '\\') {
            quoted += "\\\\\\\\";
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string DesktopEntryText(const std::string& programPath) {
    // The installed launcher finds the program on PATH; this one names it in full.
    std::string text(embedded::QuentivaDesktopEntry);
    const std::string installedExec = "\nExec=quentiva-gui %f\n";
    const std::size_t at = text.find(installedExec);
    if (at != std::string::npos)
        text.replace(at, installedExec.size(), "\nExec=" + QuoteExecArgument(programPath) + " %f\n");
    return text;
}

bool RegistersFileTypesAtStart() { return InstallFolders().FromBuildFolder; }

void OpenUserGuide() {
    const std::string& guide = InstallFolders().UserGuide;
    if (guide.empty())
        throw EQuentivaError("The user guide is not installed. It is built to HTML with the program when "
                             "cmark is present, and comes with the Debian package.");
    OpenWithShell(guide);
}

TRegistrationResult RegisterFileTypes(const std::string& programPath, const TProgramRunner& runner) {
    TRegistrationResult result;
    try {
        const std::string data = UserDataFolder();
        const std::string mimeFolder = data + "mime/";
        const std::string applications = data + "applications/";
        const std::string mimeFile = mimeFolder + "packages/quentiva.xml";
        const std::string desktopFile = applications + DesktopFileName;
        const std::string iconFile = data + "icons/hicolor/scalable/apps/quentiva.svg";
        if (WriteWhenDifferent(mimeFile, MimePackageText())) result.FilesWritten.push_back(mimeFile);
        if (WriteWhenDifferent(desktopFile, DesktopEntryText(programPath))) result.FilesWritten.push_back(desktopFile);
        if (WriteWhenDifferent(iconFile, embedded::QuentivaIconSvg)) result.FilesWritten.push_back(iconFile);
        if (result.FilesWritten.empty()) return result;

        const std::vector<std::vector<std::string>> commands = {
            {"update-mime-database", mimeFolder},
            {"update-desktop-database", applications},
            {"xdg-mime", "default", DesktopFileName, SchemeMimeType, TemplateMimeType},
        };
        for (const auto& argv : commands) {
            result.Commands.push_back(argv.front());
            try {
                (void)runner(argv);
            } catch (...) {
                // A desktop without these tools still runs the program.
            }
        }
    } catch (...) {
        // Registration is a convenience; it never stops the program.
    }
    return result;
}

}  // namespace quentiva::gui
