#pragma once
// Everything that hands work to the desktop or to another program: starting programs
// without a shell, opening a file or address with the desktop's opener (xdg-open),
// handing a message with attachments to the mail program (xdg-email), and clearing
// old files out of the program's own folders. Every argument travels as its own
// element of an argument list; no shell ever sees them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quentiva {

// ---- Programs ----

// Starts a program found on PATH with exactly these arguments (argv[0] first), in
// the given working directory (empty: this process's). No shell is involved.
// Returns the child's process id, or -1 when it could not be started; the caller
// waits for it.
int SpawnWithoutShell(const std::vector<std::string>& argv, const std::string& directory);

// Runs a program (argv[0], looked up on PATH) with the arguments and waits for it;
// returns its exit status. Raises EQuentivaError when it cannot be started.
int RunProgram(const std::vector<std::string>& argv);
using TProgramRunner = std::function<int(const std::vector<std::string>& argv)>;

// Hands a file or address to the desktop's opener (xdg-open) as one argument of an
// argument list, never through a shell; raises "Cannot launch " when it fails: the
// opener cannot be started, the working directory is unusable, or a local file
// does not exist. The opener takes one file or address only, so `parameters` are
// not passed on; `directory`, when given, is the opener's working directory and the
// folder a relative file name is found in.
void OpenWithShell(const std::string& file, const std::string& parameters = {}, const std::string& directory = {});

// ---- Mail ----

struct TMailMessage {
    std::string Subject;
    std::string Body;
    std::vector<std::string> Recipients;
    std::vector<std::string> Attachments;  // full paths
};

// Splits a configured recipients text at commas and semicolons, trimming each; an
// empty text gives no recipients. A recipient that is not a plain address raises
// EQuentivaError: one with spaces or control characters, a leading "-", no "@", or
// anything a mail program would read as more than an address ("mailto:", "?", "&",
// "%", quotes, a comma).
std::vector<std::string> ParseRecipients(std::string_view text);

// Whether a file name (without folders) is plain: letters, digits, spaces and ".-_"
// only, not starting with "-" or ".".
bool IsPlainFileName(std::string_view name);
// The file name with every character that is not plain replaced by "_" (and a leading
// "-" or "." too); "Attachment" when nothing is left.
std::string PlainFileName(std::string_view name);

// The argument list for xdg-email: "xdg-email", "--utf8", the subject and body, each
// attachment as "--attach FILE", each recipient as "--to ADDRESS" (a bare address
// would be read as a mailto address that can carry fields of its own). Raises
// EQuentivaError for an invalid recipient or an attachment whose path is not plain
// (folders and name of plain characters and "/").
std::vector<std::string> XdgEmailArguments(const TMailMessage& message);

// A copy of the file under its plain name in `folder` (created when missing), for
// handing to the mail program; the path of the copy. Raises EQuentivaError when the
// file cannot be copied.
std::string MakePlainAttachmentCopy(const std::string& file, const std::string& folder);

// Runs xdg-email for the message, each attachment handed over as a copy under a plain
// name in `attachmentFolder` (a folder whose path is plain; the system's temporary
// folder when it is empty or not plain), so that no file name can add fields to the
// message; raises EQuentivaError when it cannot be started or reports failure.
void SendMailThroughClient(const TMailMessage& message, const TProgramRunner& runner = RunProgram,
                           const std::string& attachmentFolder = {});

// ---- Old files ----

// Deletes every plain file directly inside the folder last written more than
// `days` days ago; errors on single files are ignored.
void DeleteOldFiles(const std::string& folder, double days);
// The same for the files whose name the predicate accepts; every other file stays.
void DeleteOldFiles(const std::string& folder, double days, const std::function<bool(std::string_view)>& isDeletable);

}  // namespace quentiva
