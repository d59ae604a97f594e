#pragma once
// The desktop's knowledge of the program: the two file types (".qvd" schemes,
// ".qvt" templates) in the user's shared MIME database, a launcher that opens them,
// and the program's icon. Written at start only when their content differs, then the
// desktop's caches are refreshed; every failure is ignored, the program runs anyway.
#include <string>
#include <vector>

#include "app/DesktopHandOver.h"

namespace quentiva::gui {

inline constexpr const char* SchemeMimeType = "application/x-quentiva-scheme";
inline constexpr const char* TemplateMimeType = "application/x-quentiva-template";
inline constexpr const char* DesktopFileName = "quentiva.desktop";

// The user's data folder: $XDG_DATA_HOME, else ~/.local/share; ends with "/".
std::string UserDataFolder();

// The shared-mime-info package of the two types.
std::string MimePackageText();
// The launcher: the program path quoted for the Exec key, "%f", our icon.
std::string DesktopEntryText(const std::string& programPath);
// A path quoted as one argument of a launcher's Exec key.
std::string QuoteExecArgument(const std::string& path);

struct TRegistrationResult {
    std::vector<std::string> FilesWritten;  // full paths
    std::vector<std::string> Commands;      // the programs run, each as its first argument
};

// Writes what differs and, when anything did, runs update-mime-database,
// update-desktop-database and xdg-mime default through the runner. Never throws.
TRegistrationResult RegisterFileTypes(const std::string& programPath, const TProgramRunner& runner = RunProgram);

}  // namespace quentiva::gui
