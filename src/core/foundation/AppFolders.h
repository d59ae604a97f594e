#pragma once
// Where the application keeps its files on a Linux desktop. Every folder text ends
// with "/".
//   settings folder: $QUENTIVA_CONFIG_HOME, else $XDG_CONFIG_HOME/quentiva/, else
//                    ~/.config/quentiva/; the program's own folder when none can be made
//   home folder:     the "HomeDirectory" setting when present, else $QUENTIVA_HOME, else
//                    the user's documents folder + "Quentiva/"
#include <string>
#include <string_view>

namespace quentiva {

// The text with a "/" at the end (unchanged when it has one; "/" for the empty text is
// not given: the empty text stays empty).
std::string IncludeTrailingPathDelimiter(std::string_view folder);

// Creates the folder with its parents when missing; raises EQuentivaError naming it
// when that fails or the path is not a folder. Returns the folder with a trailing "/".
std::string ForceFolder(std::string_view folder);

bool FolderExists(std::string_view folder);
bool FileExists(std::string_view fileName);

// The user's home folder ($HOME, else the password database), with a trailing "/".
std::string UserHomeFolder();

// The user's documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs in the XDG
// configuration folder, else ~/Documents/. Not created.
std::string UserDocumentsFolder();

// The settings folder as described above, not created (for readers, which make no
// folder).
std::string QuentivaSettingsFolderPath();
// The same folder, created when missing; the program's own folder when it cannot be made.
std::string QuentivaSettingsFolder();

// The home folder to use when the settings name none (not created).
std::string DefaultQuentivaHomeFolder();

// The one home-folder rule, created when missing: `chosen` (the "HomeDirectory"
// setting) when given and it can be made, else DefaultQuentivaHomeFolder(). A chosen
// folder that has gone (an unplugged drive) falls back to the default; raises
// EQuentivaError when the default cannot be made either.
std::string QuentivaHomeFolder(std::string_view chosen = {});

// The folder holding the running program, with a trailing "/".
std::string ProgramFolder();

}  // namespace quentiva
