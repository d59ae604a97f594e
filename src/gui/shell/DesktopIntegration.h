#pragma once
// The desktop's knowledge of the program: the two file types (".qvd" schemes,
// ".qvt" templates) in the user's shared MIME database, a launcher that opens them,
// and the program's icon. An installed program has them from its package; a program
// run from a build folder writes them into the user's data folder at start, only when
// their content differs, then the desktop's caches are refreshed; every failure is
// ignored, the program runs anyway. The texts are the installed files' own.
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
// The launcher: the installed one with the program path quoted for the Exec key.
std::string DesktopEntryText(const std::string& programPath);
// A path quoted as one argument of a launcher's Exec key.
std::string QuoteExecArgument(const std::string& path);

struct TRegistrationResult {
    std::vector<std::string> FilesWritten;  // full paths
    std::vector<std::string> Commands;      // the programs run, each as its first argument
};

// Whether this program registers the file types at start: only when it runs from a
// build folder.
bool RegistersFileTypesAtStart();

// Hands the user guide's first page to the desktop's opener; raises EQuentivaError
// when the guide is not there or cannot be opened.
void OpenUserGuide();

// Writes what differs and, when anything did, runs update-mime-database,
// update-desktop-database and xdg-mime default through the runner. Never throws.
TRegistrationResult RegisterFileTypes(const std::string& programPath, const TProgramRunner& runner = RunProgram);

}  // namespace quentiva::gui
