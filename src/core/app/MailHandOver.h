#pragma once
// Hands a message with attachments to the desktop's mail program through xdg-email.
// Subject, body, recipients and attachments each travel as their own argument of an
// argument list; no shell ever sees them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quentiva {

struct TMailMessage {
    std::string Subject;
    std::string Body;
    std::vector<std::string> Recipients;
    std::vector<std::string> Attachments;  // full paths
};

// Runs a program (argv[0], looked up on PATH) with the arguments and waits for it;
// returns its exit status. Raises EQuentivaError when it cannot be started.
int RunProgram(const std::vector<std::string>& argv);
using TProgramRunner = std::function<int(const std::vector<std::string>& argv)>;

// Splits a configured recipients text at commas and semicolons, trimming each; an
// empty text gives no recipients. A recipient that is not a plain address (spaces,
// control characters, a leading "-", no "@") raises EQuentivaError.
std::vector<std::string> ParseRecipients(std::string_view text);

// The argument list for xdg-email ("xdg-email", "--utf8", options, then recipients).
// Raises EQuentivaError for an invalid recipient.
std::vector<std::string> XdgEmailArguments(const TMailMessage& message);

// Runs xdg-email for the message; raises EQuentivaError when it cannot be started or
// reports failure.
void SendMailThroughClient(const TMailMessage& message, const TProgramRunner& runner = RunProgram);

}  // namespace quentiva
