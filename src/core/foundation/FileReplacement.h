#pragma once
// Replacing a file so that a failure at any point leaves the old one as it was.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

#include "foundation/QuentivaError.h"

namespace quentiva {

// The writer's own temporary files older than this are left-overs of a write that was
// killed; one still running elsewhere is younger.
inline constexpr double StaleTemporaryFileSeconds = 24 * 60 * 60;

// A refused or failed replacement. what() is the whole message ("Cannot save file
// \"x\": it is not a plain file", or "'x' is read-only"); FileName() the file as
// given and Reason() the part after its name ("it is not a plain file", "it is
// read-only"), for callers that name the file in their own words.
class EFileReplacementError : public EQuentivaError {
public:
    EFileReplacementError(const std::string& message, std::string fileName, std::string reason)
        : EQuentivaError(message), fFileName(std::move(fileName)), fReason(std::move(reason)) {}
    const std::string& FileName() const { return fFileName; }
    const std::string& Reason() const { return fReason; }

private:
    std::string fFileName;
    std::string fReason;
};

// Replaces one file safely: the new content goes to a temporary file created
// exclusively beside the target (".NAME.XXXXXX", mkstemp, never through a link), is
// flushed to disk and renamed over the target only on Commit(). A link is written
// through to its target; the target keeps its mode; a read-only target, a target
// with other names (hard links), a dangling or looping link and anything that is not
// a plain file (device, FIFO, socket, folder) are refused before anything is written.
// Destroyed without Commit(), the temporary file is removed and the target is left
// exactly as it was. Every failure raises EQuentivaError (EFileReplacementError) with
// the reason. The writer's own temporary files of the same target older than a day are
// removed when a replacement begins; a file-size limit makes a write fail with a
// message instead of ending the program.
class TFileReplacement {
public:
    explicit TFileReplacement(std::string fileName);
    ~TFileReplacement();  // removes the temporary file unless committed
    TFileReplacement(TFileReplacement&& other) noexcept;
    TFileReplacement& operator=(TFileReplacement&& other) noexcept;
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // As given.
    const std::string& FileName() const { return fFileName; }
    // For writers that open a file by name (libxlsxwriter, QPdfWriter, QFile): they
    // write there, close their file, then Commit() is called.
    const std::string& TemporaryPath() const { return fTemporary; }
    // Checked write to the temporary file; a failure removes it and raises.
    void Write(std::string_view bytes);
    // Flushes to disk, gives the file the target's mode, renames it over the target and
    // syncs the folder. Raises when the replacement was cancelled or failed before.
    void Commit();
    // Removes the temporary file now; the target stays as it was.
    void Cancel();

private:
    [[noreturn]] void Fail(const std::string& reason);

    std::string fFileName;
    std::string fTarget;     // the file replaced: the link's target for a link
    std::string fTemporary;  // empty once committed or cancelled
    int fFd = -1;
    mode_t fMode = 0;
};

// Whole content at once.
void ReplaceFileContent(const std::string& fileName, std::string_view bytes);

// The system's text for an errno value ("No space left on device").
std::string SystemMessage(int error);

}  // namespace quentiva
