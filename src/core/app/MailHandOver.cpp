/*
 * Builds an xdg-email argument list from a TMailMessage and runs it through a replaceable runner,
 * turning a nonzero exit status into EQuentivaError. RunProgram starts the program with
 * posix_spawnp, no shell, and waits for its exit status. ParseRecipients splits a configured text
 * into checked addresses, and the same check runs again when the arguments are built.
 */
#include "MailHandOver.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "document/QuentivaError.h"

// The process's environment; passing it to posix_spawnp gives the child the same environment.
extern char** environ;

namespace quentiva {

namespace {

void CheckRecipient(std::string_view address) {
    // Plain only when non-empty, not led by '-' (which would read as an option) and holding an
    // '@'; any control character, space or DEL below turns it false.
    bool plain = !address.empty() && address.front() != '-' && address.find('@') != std::string_view::npos;
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) plain = false;
    if (!plain) throw EQuentivaError("Invalid e-mail recipient \"" + std::string(address) + "\"");
}

std::string_view TrimBlank(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) throw EQuentivaError("No program to run");
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // With no file actions or attributes the child starts in this process's working directory; a
    // nonzero rc is an error number, not errno.
    const int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) throw EQuentivaError("Cannot start " + argv.front() + ": " + std::strerror(rc));
    int status = 0;
    // waitpid is retried after EINTR; any other failure means the child can no longer be waited
    // for.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw EQuentivaError("Lost track of " + argv.front() + ": " + std::strerror(errno));
    }
    // A child ended by a signal has no exit status and gives -1.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

std::vector<std::string> ParseRecipients(std::string_view text) {
    std::vector<std::string> recipients;
    while (!text.empty()) {
        // Commas and semicolons both separate; the text moves on before the emptiness check, so
        // empty pieces are skipped without stalling the loop.
        const auto cut = text.find_first_of(",;");
        const std::string_view part = TrimBlank(text.substr(0, cut));
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        if (part.empty()) continue;
        CheckRecipient(part);
        recipients.emplace_back(part);
    }
    return recipients;
}

std::vector<std::string> XdgEmailArguments(const TMailMessage& message) {
    std::vector<std::string> argv{"xdg-email", "--utf8"};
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
        argv.push_back("--attach");
        argv.push_back(file);
    }
    for (const auto& r : message.Recipients) {
        CheckRecipient(r);
        argv.push_back(r);
    }
    return argv;
}

void SendMailThroughClient(const TMailMessage& message, const TProgramRunner& runner) {
    // Arguments are built first, so an invalid recipient or nameless attachment throws before any
    // program runs.
    const auto argv = XdgEmailArguments(message);
    const int status = runner(argv);
    if (status != 0)
        throw EQuentivaError("The mail program could not take the message (xdg-email ended with status " +
                             std::to_string(status) + ")");
}

}  // namespace quentiva
