/*
 * Supplies space trimming, ASCII case folding, UTF-8 checking, random and time-stamped names, an
 * age-based file purge and two ways to start another process. IsValidUtf8 calls DecodeUtf8
 * sequence by sequence until the text is used up or one fails. SpawnWithoutShell hands an argument
 * list to posix_spawnp; OpenWithShell checks the file and folder, runs xdg-open through it and
 * reaps the child on a detached thread.
 */
#include "TextHelpers.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "DateTimeUtils.h"
#include "NumberFormat.h"
#include "QuentivaError.h"

// The process environment, handed unchanged to every spawned child.
extern char** environ;

namespace quentiva {

std::string TrimLeadingSpaces(std::string_view text) {
    // Only ' ' counts; a text of nothing but spaces gives npos and so an empty string.
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

std::string TrimTrailingSpaces(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string TrimSpaces(std::string_view text) {
    return TrimTrailingSpaces(TrimLeadingSpaces(text));
}

bool SameText(std::string_view a, std::string_view b) {
    // Texts of different lengths never match. Only A to Z fold, so bytes of multi-byte UTF-8 must
    // be equal.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i) {
    if (i >= text.size()) return std::nullopt;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    // C0 and C1 are refused as lead bytes since they could only start overlong forms of ASCII; F5
    // and above would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return std::nullopt;
    }
    // i is below size here, so size - 1 - i cannot wrap and the test needs no i + extra that could
    // overflow. E2 82 at the end of the text: two bytes needed, one left, nothing.
    if (extra > text.size() - 1 - i) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Three-byte values below U+0800 and four-byte values below U+10000 are overlong; two-byte
    // overlongs were ruled out by the lead byte.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    // i moves only here, so every failure leaves it where it was.
    i += extra + 1;
    return cp;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size())
        if (!DecodeUtf8(text, i)) return false;
    return true;
}

std::string RandomLetters(int count, int range) {
    // One generator per thread, seeded once, so concurrent callers share no state.
    thread_local std::mt19937 generator{std::random_device{}()};
    if (count <= 0) return {};
    // Kept within printable ASCII ('A' to '~') so the text is always valid UTF-8.
    range = std::clamp(range, 1, '~' - 'A' + 1);
    // Range 26 gives 'A' to 'Z'; a range of 0 or less gives only 'A'.
    std::uniform_int_distribution<int> pick(0, range - 1);
    std::string result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) result += static_cast<char>('A' + pick(generator));
    return result;
}

std::string UniqueName(int letters) {
    return FormatFixed(Now() * 1000000.0, 0, UKFormatSettings()) + RandomLetters(letters, 26);
}

void DeleteOldFiles(const std::string& folder, double days) {
    namespace fs = std::filesystem;
    // An empty folder name or a NaN age removes nothing; a negative age puts the limit below zero,
    // so any file not dated in the future goes.
    if (folder.empty() || std::isnan(days)) return;
    const double limitSeconds = days * 86400.0;
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    if (ec) return;
    // increment with an error code instead of ++, so a failing directory read ends the purge
    // instead of throwing.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        // A failure on one file never stops the purge.
        std::error_code fileError;
        // symlink_status looks at a link itself, so a symbolic link is skipped rather than
        // followed to a file elsewhere.
        const fs::file_status status = it->symlink_status(fileError);
        if (fileError || !fs::is_regular_file(status)) continue;
        const auto written = it->last_write_time(fileError);
        if (fileError) continue;
        // Ages are compared as seconds in floating point: no clock arithmetic can overflow.
        const double ageSeconds = std::chrono::duration<double>(now - written).count();
        // A failed removal is left in fileError and the purge moves on.
        if (ageSeconds > limitSeconds) fs::remove(it->path(), fileError);
    }
}

int SpawnWithoutShell(const std::vector<std::string>& argv, const std::string& directory) {
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers point into argv's strings, which outlive the spawn; the list ends with the null
    // pointer posix_spawnp needs.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (!directory.empty()) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
        if (posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
#else
        posix_spawn_file_actions_destroy(&actions);
        return -1;
#endif
    }
    pid_t pid = -1;
    // posix_spawnp searches PATH for args[0] and returns an error number on failure; pid is read
    // only when rc is 0.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

namespace {

// "https://...", "mailto:...": a scheme name of two or more characters, then ":".
bool LooksLikeAddress(const std::string& text) {
    const std::size_t colon = text.find(':');
    // colon < 2 refuses a one-letter scheme, so a Windows-style path such as C:\file is treated as
    // a file.
    if (colon == std::string::npos || colon < 2) return false;
    auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(text[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

void OpenWithShell(const std::string& file, const std::string& /*parameters*/, const std::string& directory) {
    namespace fs = std::filesystem;
    const EQuentivaError failure("Cannot launch ");
    if (file.empty()) throw failure;
    std::error_code ec;
    // An error while checking the directory counts as its not being a folder.
    if (!directory.empty() && !fs::is_directory(fs::path(directory), ec)) throw failure;
    std::string target = file;
    if (!LooksLikeAddress(file)) {
        fs::path path(file);
        // A relative local name is looked for in the directory the opener will run in, so the
        // check and the opener see the same file.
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
        std::thread([pid] {
            int status = 0;
            // waitpid is retried only when a signal interrupts it; any other error ends the
            // thread.
            while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the opener has started all the same, and the system
        // reaps it when this process ends.
    }
}

}  // namespace quentiva
