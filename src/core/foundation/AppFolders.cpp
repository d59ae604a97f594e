/*
 * Works out the application's folders on a Linux desktop from environment variables, the password
 * database and the XDG user-dirs file. Each folder text it returns ends in "/", except an empty
 * one. The path builders only compute text; ForceFolder is the one step that creates folders. The
 * settings and home functions wrap ForceFolder with fallbacks: the program's folder for settings,
 * and the default home when a chosen one cannot be made. ProgramFolder reads the /proc/self/exe
 * link and falls back to the working folder.
 */
#include "foundation/AppFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace fs = std::filesystem;

namespace {

// An unset variable and one set to empty both come back as empty text, which every caller here
// treats as absent.
std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file: a line
// XDG_DOCUMENTS_DIR="$HOME/Documents" or with an absolute path; empty when absent.
std::string DocumentsFromUserDirs(const std::string& fileName, const std::string& home) {
    std::ifstream in(fileName);
    std::string line;
    // The first XDG_DOCUMENTS_DIR line decides and later ones are never read. A file that cannot
    // be opened yields no lines, so the result is empty.
    while (std::getline(in, line)) {
        const std::string trimmed = TrimSpaces(line);
        std::string_view text = trimmed;
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
        if (!text.starts_with(key)) continue;
        text.remove_prefix(key.size());
        // Quotes are stripped only when both ends carry one.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        std::string path;
        if (text.starts_with("$HOME")) {
            // home already ends in "/", so "$HOME/Docs" keeps just "Docs": with home /home/u/ the
            // path is /home/u/Docs. A bare "$HOME" gives home itself, which the check below turns
            // into empty.
            path = home + std::string(text.substr(text.starts_with("$HOME/") ? 6 : 5));
        } else if (text.starts_with('/')) {
            path = std::string(text);
        } else {
            // Any other form, such as a relative path, counts as no setting.
            return {};
        }
        // A documents entry equal to the home folder means "not set" to the XDG tools.
        if (IncludeTrailingPathDelimiter(path) == home) return {};
        return IncludeTrailingPathDelimiter(path);
    }
    return {};
}

}  // namespace

std::string IncludeTrailingPathDelimiter(std::string_view folder) {
    std::string result(folder);
    // Empty stays empty, so callers can still tell that a value was missing.
    if (!result.empty() && result.back() != '/') result += '/';
    return result;
}

std::string ForceFolder(std::string_view folder) {
    const std::string path = IncludeTrailingPathDelimiter(folder);
    if (path.empty()) throw EQuentivaError("Cannot create a folder without a name");
    std::error_code ec;
    // The error_code overload reports failure without throwing. The is_directory test then also
    // catches a path that exists but is not a folder.
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec))
        throw EQuentivaError("Cannot create the folder \"" + path + "\"" + (ec ? ": " + ec.message() : ""));
    return path;
}

bool FolderExists(std::string_view folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    // The error_code overload turns an unreadable path into false rather than an exception.
    return fs::is_directory(fs::path(folder), ec);
}

bool FileExists(std::string_view fileName) {
    if (fileName.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(fileName), ec);
}

std::string UserHomeFolder() {
    std::string home = EnvironmentValue("HOME");
    if (home.empty()) {
        // The password database is consulted only when HOME is unset or empty.
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) home = pw->pw_dir;
    }
    // A last resort, so the result is never empty.
    if (home.empty()) home = "/tmp";
    return IncludeTrailingPathDelimiter(home);
}

std::string UserDocumentsFolder() {
    const std::string home = UserHomeFolder();
    std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    if (config.empty()) config = home + ".config";
    const std::string documents = DocumentsFromUserDirs(IncludeTrailingPathDelimiter(config) + "user-dirs.dirs", home);
    // Missing, unreadable or unusable settings give ~/Documents/, whose existence is not checked.
    return documents.empty() ? home + "Documents/" : documents;
}

std::string QuentivaSettingsFolderPath() {
    const std::string folder = EnvironmentValue("QUENTIVA_CONFIG_HOME");
    if (!folder.empty()) return IncludeTrailingPathDelimiter(folder);
    const std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    return (config.empty() ? UserHomeFolder() + ".config/" : IncludeTrailingPathDelimiter(config)) + "quentiva/";
}

std::string QuentivaSettingsFolder() {
    try {
        return ForceFolder(QuentivaSettingsFolderPath());
    } catch (const EQuentivaError&) {
        // The settings still need a home when the configuration folder cannot be made.
        return ProgramFolder();
    }
}

std::string DefaultQuentivaHomeFolder() {
    const std::string folder = EnvironmentValue("QUENTIVA_HOME");
    if (!folder.empty()) return IncludeTrailingPathDelimiter(folder);
    return UserDocumentsFolder() + "Quentiva/";
}

std::string QuentivaHomeFolder(std::string_view chosen) {
    if (!chosen.empty()) {
        try {
            return ForceFolder(chosen);
        } catch (const EQuentivaError&) {
            // Swallowed: a chosen folder that cannot be made falls back to the default.
        }
    }
    return ForceFolder(DefaultQuentivaHomeFolder());
}

std::string ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without the link, for example where /proc is not mounted, the current working folder is
    // used; current_path also reports failure through ec.
    if (ec || !exe.has_parent_path()) return IncludeTrailingPathDelimiter(fs::current_path(ec).string());
    return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

}  // namespace quentiva
