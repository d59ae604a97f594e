#pragma once
// Where the program's shared files are: the sample schemes, the default template and
// the user guide. An installed program finds them in its own install tree (bin/ beside
// share/quentiva/ and share/doc/quentiva/), reached from the program's folder, so a tree
// installed under any prefix, or unpacked into a scratch root, finds its own files and
// never the source tree. A program run from a build folder finds instead a note the
// build leaves beside it (BuildFolderNoteName) naming the source examples and the built
// guide; only such a program registers the file types in the user's own folders.
#include <string>
#include <string_view>

namespace quentiva {

inline constexpr std::string_view BuildFolderNoteName = "quentiva-build-folder.ini";

struct TInstallFolders {
    std::string Examples;         // folder of the sample schemes with a trailing "/"; empty when absent
    std::string DefaultTemplate;  // the default template file; empty when absent
    std::string UserGuide;        // the guide's index.html; empty when absent
    bool FromBuildFolder = false; // the program runs from a build folder
};

// The shared files of a program in `programFolder`. The install tree wins over a build
// folder's note; a note that cannot be read counts as none. Never throws.
TInstallFolders FindInstallFolders(const std::string& programFolder);

// The shared files of the running program, found once.
const TInstallFolders& InstallFolders();

}  // namespace quentiva
