/*
 * Finds the shared examples folder, default template and user guide from the program's folder,
 * trying an install tree first and the build folder's settings note second. ExistingFolder and
 * ExistingFile turn each candidate into a canonical path, or the empty text when it is not a
 * folder or regular file. InstallFolders computes this once per process through a function-local
 * static.
 */
#include "app/InstallFolders.h"

#include <filesystem>

#include "app/SettingsFile.h"
#include "foundation/AppFolders.h"

// The install tree's folders as seen from its bin folder; the build passes the ones it
// installs to.
#ifndef QUENTIVA_DATA_FROM_BIN
#define QUENTIVA_DATA_FROM_BIN "../share/quentiva"
#endif
#ifndef QUENTIVA_DOC_FROM_BIN
#define QUENTIVA_DOC_FROM_BIN "../share/doc/quentiva"
#endif

namespace quentiva {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TemplateFileName = "DefaultTemplate_UK_VAT_20.qvt";

std::string ExistingFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    // weakly_canonical resolves the ".." of the relative install paths:
    // "/opt/q/bin/../share/quentiva/examples" becomes "/opt/q/share/quentiva/examples" before the
    // trailing "/" is added.
    return IncludeTrailingPathDelimiter(fs::weakly_canonical(folder, ec).string());
}

std::string ExistingFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    return fs::weakly_canonical(file, ec).string();
}

}  // namespace

TInstallFolders FindInstallFolders(const std::string& programFolder) {
    TInstallFolders found;
    try {
        const fs::path bin(programFolder);
        const fs::path data = bin / QUENTIVA_DATA_FROM_BIN;
        std::error_code ec;
        // When the install tree's data folder exists the build note is never read, even if some of
        // the three files are missing from it.
        if (fs::is_directory(data, ec)) {
            found.Examples = ExistingFolder(data / "examples");
            found.DefaultTemplate = ExistingFile(data / "templates" / TemplateFileName);
            found.UserGuide = ExistingFile(bin / QUENTIVA_DOC_FROM_BIN / "guide" / "index.html");
            return found;
        }
        const fs::path note = bin / BuildFolderNoteName;
        if (!fs::is_regular_file(note, ec)) return found;
        // Any exception while reading the note lands in the catch below, which empties the result,
        // FromBuildFolder included.
        const TSettingsFile settings(note.string());
        found.FromBuildFolder = true;
        // An empty or missing key gives an empty path, which fails the existence check and leaves
        // the field empty.
        found.Examples = ExistingFolder(settings.ReadString("Folders", "Examples", ""));
        found.DefaultTemplate = ExistingFile(settings.ReadString("Folders", "DefaultTemplate", ""));
        found.UserGuide = ExistingFile(settings.ReadString("Folders", "UserGuide", ""));
    } catch (...) {
        // Swallowed: a note that cannot be read leaves the program without shared files,
        // which it runs without.
        found = {};
    }
    return found;
}

const TInstallFolders& InstallFolders() {
    // Initialised once, on the first call, in a thread-safe way; later changes on disk are not
    // seen.
    static const TInstallFolders folders = FindInstallFolders(ProgramFolder());
    return folders;
}

}  // namespace quentiva
