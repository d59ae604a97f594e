/*
 * Checks whether a path can be opened as a scheme and returns a message saying why not, or an
 * empty string when it can. It tests existence, kind and size through std::filesystem, then parses
 * the whole file into a scratch scheme; any std::exception from reading or parsing becomes the
 * message.
 */
#include "gui/shell/StartFile.h"

#include <exception>
#include <filesystem>

#include "scheme/QuenScheme.h"
#include "storage/SchemeText.h"

namespace quentiva::gui {

namespace fs = std::filesystem;

std::string StartFileProblem(const std::string& fileName) {
    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    // An error from the status query is reported as a missing file too.
    if (ec || !fs::exists(status)) return "'" + fileName + "' cannot be opened: there is no such file";
    if (fs::is_directory(status)) return "'" + fileName + "' cannot be opened: it is a folder, not a scheme file";
    if (!fs::is_regular_file(status)) return "'" + fileName + "' cannot be opened: it is not a plain file";
    // A size of zero counts only when the size query itself succeeded.
    if (fs::file_size(fileName, ec) == 0 && !ec) return "'" + fileName + "' cannot be opened: the file is empty";
    try {
        const TLines lines = ReadLinesFromFile(fileName);
        if (!SchemeTextStart(lines)) return NotASchemeFileMessage(fileName);
        // Read into a scratch scheme first: a file that fails part-way must not
        // replace the development that is open.
        TQuenScheme probe;
        probe.LoadFromLines(lines);
    } catch (const std::exception& e) {
        return "'" + fileName + "' cannot be opened: " + e.what();
    }
    return {};
}

}  // namespace quentiva::gui
