/*
 * Starts other programs through posix_spawnp with an argument vector and no shell, either waiting
 * for their exit status (RunProgram) or leaving them to run (SpawnWithoutShell, OpenWithShell).
 * OpenWithShell checks the working directory and any local file, hands one target to xdg-open,
 * then reaps the opener on a detached thread. SendMailThroughClient checks recipients, copies each
 * attachment to a plain-named file, builds the xdg-email arguments through XdgEmailArguments and
 * passes them to a replaceable runner; a nonzero status becomes an error. DeleteOldFiles removes
 * regular files past an age limit from one folder and skips any entry it cannot inspect.
 */
#include "app/DesktopHandOver.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

// The process's environment; passing it to posix_spawnp gives each child the same environment as
// this process.
extern char** environ;

namespace quentiva {

namespace {

// Starts argv[0] (looked up on PATH) with exactly these arguments in `directory`
// (empty: this process's). Returns 0 and the child's id, or the error number.
int Spawn(const std::vector<std::string>& argv, const std::string& directory, pid_t& pid) {
    // An empty program name would leave posix_spawnp nothing to look up on PATH, so it is refused
    // with ENOENT before any file actions are made.
    if (argv.empty() || argv[0].empty()) return ENOENT;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The cast only matches posix_spawnp's char* const[] parameter; the pointers refer into argv's
    // strings, which stay alive through the spawn below.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // The list must end with a null pointer, as the exec family requires.
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (const int rc = posix_spawn_file_actions_init(&actions); rc != 0) return rc;
    // Setting the child's directory needs posix_spawn_file_actions_addchdir_np from glibc 2.29; on
    // other systems any non-empty directory fails with ENOSYS and nothing starts.
    if (!directory.empty()) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
        if (const int rc = posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()); rc != 0) {
            // Every return after a successful init destroys the file actions first.
            posix_spawn_file_actions_destroy(&actions);
            return rc;
        }
#else
        posix_spawn_file_actions_destroy(&actions);
        return ENOSYS;
#endif
    }
    // posix_spawnp returns an error number rather than setting errno, and pid is only meaningful
    // when it returns 0.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace

int SpawnWithoutShell(const std::vector<std::string>& argv, const std::string& directory) {
    pid_t pid = -1;
    // Every spawn error, including ENOSYS for a directory that cannot be applied, becomes -1, so
    // callers cannot tell the causes apart.
    return Spawn(argv, directory, pid) == 0 ? static_cast<int>(pid) : -1;
}

int RunProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) throw EQuentivaError("No program to run");
    pid_t pid = -1;
    if (const int rc = Spawn(argv, {}, pid); rc != 0)
        throw EQuentivaError("Cannot start " + argv.front() + ": " + std::strerror(rc));
    int status = 0;
    // waitpid is retried after a signal interrupts it (EINTR); any other failure means the child
    // can no longer be waited for.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw EQuentivaError("Lost track of " + argv.front() + ": " + std::strerror(errno));
    }
    // A child ended by a signal has no exit status and gives -1, which callers treat as failure
    // like any nonzero status.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

namespace {

// "https://...", "mailto:...": a scheme name of two or more characters, then ":".
bool LooksLikeAddress(const std::string& text) {
    const std::size_t colon = text.find(':');
    // At least two characters must come before the colon, so "ab:x" passes while a one-letter
    // prefix such as "C:" does not.
    if (colon == std::string::npos || colon < 2) return false;
    auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(text[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        // Only letters, digits, '+', '-' and '.' may follow the first letter: "git+ssh:x" passes,
        // "my file:1" fails at the space.
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

void OpenWithShell(const std::string& file, const std::string& /*parameters*/, const std::string& directory) {
    namespace fs = std::filesystem;
    // Every failure throws this same error, so the message never names the cause.
    const EQuentivaError failure("Cannot launch ");
    if (file.empty()) throw failure;
    std::error_code ec;
    // With an error_code, is_directory returns false instead of throwing, so a missing and an
    // unreadable directory are both rejected.
    if (!directory.empty() && !fs::is_directory(fs::path(directory), ec)) throw failure;
    std::string target = file;
    if (!LooksLikeAddress(file)) {
        fs::path path(file);
        // A relative name is checked inside `directory`, the folder the opener runs in, so the
        // check and the opener look at the same file.
        if (path.is_relative() && !directory.empty()) path = fs::path(directory) / path;
        if (!fs::exists(path, ec)) throw failure;
        // A name starting with "-" would read as an option of the opener.
        if (!target.empty() && target.front() == '-') target = "./" + target;
    }
    const int pid = SpawnWithoutShell({"xdg-open", target}, directory);
    if (pid <= 0) throw failure;
    // The opener may run as long as the program it starts; it is reaped in the
    // background so that neither the caller waits nor a zombie is left behind.
    try {
        // The lambda captures pid by value, so the thread keeps its own copy after this function
        // returns.
        std::thread([pid] {
            int status = 0;
            // The loop ends on success or on any error other than EINTR; the status itself is not
            // used.
            while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the opener has started all the same, and the system
        // reaps it when this process ends.
    }
}

namespace {

void CheckRecipient(std::string_view address) {
    // Plain only when non-empty, not led by '-' (which xdg-email would take as an option) and
    // holding an '@'; the checks below can only turn it false.
    bool plain = !address.empty() && address.front() != '-' && address.find('@') != std::string_view::npos;
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) plain = false;
    // What would make the address carry fields of its own, or several addresses.
    if (address.find_first_of("?&%\"',") != std::string_view::npos) plain = false;
    // SameText compares without regard to case, so "MAILTO:a@b" is refused as well, although it
    // holds an '@'.
    if (address.size() >= 7 && SameText(address.substr(0, 7), "mailto:")) plain = false;
    if (!plain) throw EQuentivaError("Invalid e-mail recipient \"" + std::string(address) + "\"");
}

// Space is allowed, so plain names may hold spaces but never '/', quotes or non-ASCII bytes.
bool IsPlainCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
           c == '-' || c == '_';
}

// A path of plain names joined by "/".
bool IsPlainPath(std::string_view path) {
    if (path.empty()) return false;
    std::size_t start = 0;
    // Empty parts (from a leading, doubled or trailing '/') and "." are accepted; every other part
    // must pass IsPlainFileName, so ".." and a "-name" fail. E.g. "/tmp/a b.txt" gives "", "tmp"
    // and "a b.txt", all accepted.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (!part.empty() && part != "." && !IsPlainFileName(part)) return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

// Only spaces and tabs are trimmed; a CR or other control character stays and makes CheckRecipient
// reject the recipient.
std::string_view TrimBlank(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<std::string> ParseRecipients(std::string_view text) {
    std::vector<std::string> recipients;
    while (!text.empty()) {
        const auto cut = text.find_first_of(",;");
        const std::string_view part = TrimBlank(text.substr(0, cut));
        // The text moves past the separator before the emptiness check, so the loop advances even
        // over empty pieces.
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        if (part.empty()) continue;
        CheckRecipient(part);
        recipients.emplace_back(part);
    }
    return recipients;
}

std::vector<std::string> XdgEmailArguments(const TMailMessage& message) {
    std::vector<std::string> argv{"xdg-email", "--utf8"};
    // An empty subject or body is left out, not passed as an empty argument.
    if (!message.Subject.empty()) {
        argv.push_back("--subject");
        argv.push_back(message.Subject);
    }
    if (!message.Body.empty()) {
        argv.push_back("--body");
        argv.push_back(message.Body);
    }
    for (const auto& file : message.Attachments) {
        if (file.empty()) throw EQuentivaError("An attachment has no file name");
        // Checked here too, so a caller that builds a message directly, without the copies
        // SendMailThroughClient makes, is held to plain paths.
        if (!IsPlainPath(file))
            throw EQuentivaError("The attachment \"" + file + "\" has a name the mail program could misread");
        argv.push_back("--attach");
        argv.push_back(file);
    }
    for (const auto& r : message.Recipients) {
        // Recipients are checked again because a TMailMessage may be filled without
        // ParseRecipients.
        CheckRecipient(r);
        argv.push_back("--to");
        argv.push_back(r);
    }
    return argv;
}

bool IsPlainFileName(std::string_view name) {
    // A leading '.' is refused, which also rules out "." and ".."; a '.' further in, as in
    // "a.txt", is allowed.
    if (name.empty() || name.front() == '-' || name.front() == '.') return false;
    for (const char c : name)
        if (!IsPlainCharacter(c)) return false;
    return true;
}

std::string PlainFileName(std::string_view name) {
    std::string plain;
    // E.g. "Report (1).pdf" becomes "Report _1_.pdf"; each byte of a multibyte UTF-8 character
    // becomes its own '_'.
    for (const char c : name) plain += IsPlainCharacter(c) ? c : '_';
    // Only the first character is patched: ".-x" becomes "_-x".
    if (!plain.empty() && (plain.front() == '-' || plain.front() == '.')) plain.front() = '_';
    return plain.empty() ? std::string("Attachment") : plain;
}

std::string MakePlainAttachmentCopy(const std::string& file, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A failure to create the folder is not reported here; it shows up as the copy error below.
    fs::create_directories(folder, ec);
    const fs::path copy = fs::path(folder) / PlainFileName(fs::path(file).filename().string());
    // overwrite_existing lets a copy left by an earlier send be replaced.
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) throw EQuentivaError("Cannot copy \"" + file + "\" for the mail program: " + ec.message());
    return copy.string();
}

void SendMailThroughClient(const TMailMessage& message, const TProgramRunner& runner,
                           const std::string& attachmentFolder) {
    namespace fs = std::filesystem;
    // Checked before anything is copied.
    for (const auto& r : message.Recipients) CheckRecipient(r);
    // The caller's message stays as it was; only this copy's attachment paths are rewritten.
    TMailMessage handed = message;
    if (!handed.Attachments.empty()) {
        std::string folder = attachmentFolder;
        // An empty folder also fails IsPlainPath, so it takes the same fallback as a folder with
        // unplain characters.
        if (!IsPlainPath(folder)) {
            std::error_code ec;
            folder = (fs::temp_directory_path(ec) / "quentiva-mail").string();
            if (ec || !IsPlainPath(folder)) folder = "/tmp/quentiva-mail";
        }
        for (auto& file : handed.Attachments) {
            if (file.empty()) throw EQuentivaError("An attachment has no file name");
            // Each copy's path is a plain folder plus a PlainFileName, so it passes the
            // IsPlainPath check in XdgEmailArguments.
            file = MakePlainAttachmentCopy(file, folder);
        }
    }
    const auto argv = XdgEmailArguments(handed);
    const int status = runner(argv);
    if (status != 0)
        throw EQuentivaError("The mail program could not take the message (xdg-email ended with status " +
                             std::to_string(status) + ")");
}

// ---- Old files ----

void DeleteOldFiles(const std::string& folder, double days) {
    // A predicate that accepts every name makes this the all-files case of the overload below.
    DeleteOldFiles(folder, days, [](std::string_view) { return true; });
}

void DeleteOldFiles(const std::string& folder, double days, const std::function<bool(std::string_view)>& isDeletable) {
    namespace fs = std::filesystem;
    // NaN would make every age comparison false, so it stops the purge up front; with days 0 the
    // limit is 0 seconds and any file written before now goes.
    if (folder.empty() || std::isnan(days)) return;
    // 86400 seconds per day; e.g. 1.5 days gives a limit of 129600 seconds.
    const double limitSeconds = days * 86400.0;
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    if (ec) return;
    // increment(ec) reports failure through ec instead of throwing; the check at the top of each
    // pass ends the purge on it.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        // A failure on one file never stops the purge.
        std::error_code fileError;
        // symlink_status looks at the entry itself, so a symbolic link, even one to a regular
        // file, is skipped and never removed.
        const fs::file_status status = it->symlink_status(fileError);
        if (fileError || !fs::is_regular_file(status)) continue;
        if (!isDeletable(it->path().filename().string())) continue;
        const auto written = it->last_write_time(fileError);
        if (fileError) continue;
        // Ages are compared as seconds in floating point: no clock arithmetic can overflow.
        const double ageSeconds = std::chrono::duration<double>(now - written).count();
        if (ageSeconds > limitSeconds) fs::remove(it->path(), fileError);
    }
}

}  // namespace quentiva
