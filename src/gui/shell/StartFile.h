#pragma once
// The file named on the command line, checked before it replaces the default
// development: a missing file, a folder, an empty file or one that does not read as a
// scheme gives a message and leaves the open development alone.
#include <string>

namespace quentiva::gui {

// Empty when the file reads as a scheme; otherwise the message to show.
std::string StartFileProblem(const std::string& fileName);

}  // namespace quentiva::gui
