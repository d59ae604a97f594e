#include "foundation/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <mutex>
#include <system_error>
#include <utility>

namespace quentiva {

namespace fs = std::filesystem;

std::string SystemMessage(int error) { return std::error_code(error, std::generic_category()).message(); }

namespace {

// A file-size limit must end a write with a message, not end the program: with the
// signal ignored, the write that goes past the limit fails with EFBIG instead.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

// The temporary files this writer leaves beside a file when a write is killed:
// "." + name + "." + six letters or digits (mkstemp's pattern).
bool IsOwnTemporaryName(std::string_view entry, std::string_view target) {
    if (entry.size() != target.size() + 8 || entry[0] != '.' || entry.substr(1, target.size()) != target ||
        entry[target.size() + 1] != '.')
        return false;
    for (char c : entry.substr(target.size() + 2))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Removes the writer's own temporary files of `target` older than a day; every other
// file, and anything that is not a plain file, is left alone.
void RemoveStaleTemporaryFiles(const fs::path& folder, const std::string& target) {
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!IsOwnTemporaryName(it->path().filename().string(), target)) continue;
        if (!fs::is_regular_file(it->symlink_status(fileError)) || fileError) continue;
        const auto written = it->last_write_time(fileError);
        if (fileError) continue;
        if (std::chrono::duration<double>(now - written).count() > StaleTemporaryFileSeconds)
            fs::remove(it->path(), fileError);  // a file that cannot go stays; the write goes on
    }
}

// The process's umask, read without changing it (setting it back and forth would race
// with files other threads create meanwhile); set and reset only where the system
// does not tell it.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) != 0) continue;
        try {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        } catch (const std::exception&) {
            break;
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The permissions a new file gets under the process's umask.
mode_t NewFileMode() { return static_cast<mode_t>(0666 & ~CurrentUmask()); }

EFileReplacementError Refusal(const std::string& fileName, const std::string& reason) {
    return EFileReplacementError("Cannot save file \"" + fileName + "\": " + reason, fileName, reason);
}

}  // namespace

TFileReplacement::TFileReplacement(std::string fileName) : fFileName(std::move(fileName)) {
    IgnoreFileSizeSignal();
    std::error_code ec;
    fs::path target(fFileName);
    // Replace what a link points to, not the link itself; a link that leads nowhere
    // would be replaced by a plain file, so it is refused.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (ec) {
            if (ec == std::errc::too_many_symbolic_link_levels)
                throw Refusal(fFileName, "it is a link that leads round in a loop");
            throw Refusal(fFileName, "it is a link to a file that does not exist");
        }
        target = resolved;
    }
    if (target.filename().empty()) throw Refusal(fFileName, "no file name");
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    // Only looked at, never opened: opening a FIFO or a device could wait or act.
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) throw Refusal(fFileName, "it is not a plain file");
        // Replacing needs only the folder's permission: the file's own is honoured here.
        if ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            throw EFileReplacementError("'" + fFileName + "' is read-only", fFileName, "it is read-only");
        // Replacing would leave the file's other names with the old content.
        if (existing.st_nlink > 1)
            throw Refusal(fFileName, "it has " + std::to_string(existing.st_nlink - 1) +
                                         " other name(s) (hard links) that saving would separate from it; save it "
                                         "under a new name");
        fMode = existing.st_mode & 07777;
    } else {
        fMode = NewFileMode();
    }
    RemoveStaleTemporaryFiles(folder, target.filename().string());

    // mkstemp creates the file exclusively: a name already taken, by a planted link
    // too, is never opened but passed over for another.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw Refusal(fFileName, SystemMessage(errno));
    fFd = fd;
    fTarget = target.string();
    fTemporary = pattern;
}

TFileReplacement::~TFileReplacement() { Cancel(); }

TFileReplacement::TFileReplacement(TFileReplacement&& other) noexcept
    : fFileName(std::move(other.fFileName)),
      fTarget(std::move(other.fTarget)),
      fTemporary(std::exchange(other.fTemporary, std::string())),
      fFd(std::exchange(other.fFd, -1)),
      fMode(other.fMode) {}

TFileReplacement& TFileReplacement::operator=(TFileReplacement&& other) noexcept {
    if (this != &other) {
        Cancel();
        fFileName = std::move(other.fFileName);
        fTarget = std::move(other.fTarget);
        fTemporary = std::exchange(other.fTemporary, std::string());
        fFd = std::exchange(other.fFd, -1);
        fMode = other.fMode;
    }
    return *this;
}

void TFileReplacement::Cancel() {
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
    if (!fTemporary.empty()) ::unlink(fTemporary.c_str());
    fTemporary.clear();
}

void TFileReplacement::Fail(const std::string& reason) {
    Cancel();
    throw Refusal(fFileName, reason);
}

void TFileReplacement::Write(std::string_view bytes) {
    if (fFd < 0) throw Refusal(fFileName, "the file was closed before it was complete");
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fFd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(SystemMessage(errno));
        }
        written += static_cast<std::size_t>(n);
    }
}

void TFileReplacement::Commit() {
    if (fTemporary.empty()) throw Refusal(fFileName, "the file was closed before it was complete");
    ::close(fFd);
    fFd = -1;
    // Opened again by name: a writer that wrote there by name may have put a new file
    // in its place. Never through a link, and only a plain file is accepted.
    const int fd = ::open(fTemporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) Fail(SystemMessage(errno));
    fFd = fd;
    struct stat written {};
    if (::fstat(fd, &written) != 0) Fail(SystemMessage(errno));
    if (!S_ISREG(written.st_mode)) Fail("the file written is not a plain file");
    (void)::fchmod(fd, fMode);  // a file system without modes keeps its own
    if (::fsync(fd) != 0) Fail(SystemMessage(errno));
    const int closed = ::close(fd);
    fFd = -1;
    if (closed != 0) Fail(SystemMessage(errno));
    if (::rename(fTemporary.c_str(), fTarget.c_str()) != 0) Fail(SystemMessage(errno));
    fTemporary.clear();
    // Make the rename itself durable; a folder that cannot be synced is no error.
    fs::path folder = fs::path(fTarget).parent_path();
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

void ReplaceFileContent(const std::string& fileName, std::string_view bytes) {
    TFileReplacement replacement(fileName);
    replacement.Write(bytes);
    replacement.Commit();
}

}  // namespace quentiva
