#pragma once
// What every command of the quentiva tool shares: the version, the exit codes and
// the one kind of error that ends a command with a message line.
#include <stdexcept>
#include <string>

namespace quentiva::cli {

#ifdef QUENTIVA_VERSION
inline constexpr const char* Version = QUENTIVA_VERSION;
#else
inline constexpr const char* Version = "0.1.0";
#endif

inline constexpr const char* ProgramName = "quentiva";

enum TExitCode : int {
    ExitOk = 0,
    // A calculation raised an error.
    ExitCalculationFailed = 1,
    // Bad usage, or input that cannot be read.
    ExitBadInput = 2
};

// Ends a command: the message becomes the line "quentiva: <message>" on stderr.
class ECliError : public std::runtime_error {
public:
    ECliError(const std::string& message, TExitCode code) : std::runtime_error(message), fCode(code) {}
    TExitCode Code() const { return fCode; }

private:
    TExitCode fCode;
};

inline ECliError UsageError(const std::string& message) { return ECliError(message, ExitBadInput); }
inline ECliError InputError(const std::string& message) { return ECliError(message, ExitBadInput); }
inline ECliError CalculationError(const std::string& message) {
    return ECliError(message, ExitCalculationFailed);
}

// 'text' in single quotes, as error lines name files, items and fields.
inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

}  // namespace quentiva::cli
