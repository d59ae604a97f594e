// The quentiva command-line tool: appraises a scheme, lists and runs sensitivity
// tables, checks and converts scheme files. Every error ends in one line on stderr
// and an exit code: 2 for bad usage or unreadable input, 1 for a failed calculation.
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "CliArguments.h"
#include "CliCommon.h"
#include "Commands.h"
#include "TextTable.h"

namespace {

using namespace quentiva::cli;

// Holds one entry per subcommand: the name as typed, the function that runs it (writing to the
// given stream and returning the exit code), and the function that returns its help text.
struct TCommand {
    const char* Name;
    int (*Run)(const TArguments&, std::ostream&);
    std::string (*Help)();
};

constexpr TCommand Commands[] = {
    {"appraise", RunAppraise, AppraiseHelp},   {"items", RunItems, ItemsHelp},
    {"sensitivity", RunSensitivity, SensitivityHelp}, {"check", RunCheck, CheckHelp},
    {"convert", RunConvert, ConvertHelp},     {"report", RunReport, ReportHelp},
    {"explain", RunExplain, ExplainHelp},
    {"compare", RunCompare, CompareHelp},
    {"solve", RunSolve, SolveHelp},
    {"breakeven", RunBreakeven, BreakevenHelp},
    {"risk", RunRisk, RiskHelp},
};

bool AsksForHelp(const TArguments& args) {
    for (const auto& a : args) {
        // Arguments after "--" are never read as a help request, so a "--help" there reaches the
        // command itself.
        if (a == "--") return false;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

int Fail(const std::string& message, int code) {
    // stdout is flushed first, so the error line comes after any output the command already wrote.
    std::fflush(stdout);
    // One line, whatever the texts the message quotes hold.
    std::fprintf(stderr, "%s: %s\n", ProgramName, PrintableText(message, false).c_str());
    return code;
}

int Run(const std::vector<std::string>& argv) {
    if (argv.empty()) return Fail("no command given" + HelpHint(""), ExitBadInput);
    const std::string& name = argv.front();
    const TArguments args(argv.begin() + 1, argv.end());
    // "help NAME" prints that command's help. "help" alone, "--help" and "-h" (with or without
    // anything after them) print the tool's help.
    if (name == "--help" || name == "-h" || name == "help") {
        if (name == "help" && !args.empty()) {
            for (const auto& command : Commands)
                if (args.front() == command.Name) {
                    std::cout << command.Help();
                    return ExitOk;
                }
            return Fail("unknown command " + Quote(args.front()) + HelpHint(""), ExitBadInput);
        }
        std::cout << ToolHelp();
        return ExitOk;
    }
    if (name == "--version") {
        std::cout << ProgramName << ' ' << Version << '\n';
        return ExitOk;
    }
    for (const auto& command : Commands) {
        if (name != command.Name) continue;
        // A help request anywhere before "--" takes precedence over running the command, whatever
        // other options are given.
        if (AsksForHelp(args)) {
            std::cout << command.Help();
            return ExitOk;
        }
        return command.Run(args, std::cout);
    }
    // A leading dash marks a misplaced option, not an unknown command name.
    if (!name.empty() && name[0] == '-') return Fail("unknown option " + Quote(name) + HelpHint(""), ExitBadInput);
    return Fail("unknown command " + Quote(name) + HelpHint(""), ExitBadInput);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    try {
        const int code = Run(args);
        std::cout.flush();
        // A command that returned success still fails if its output could not be written.
        if (!std::cout) return Fail("cannot write the output", ExitCalculationFailed);
        return code;
    } catch (const ECliError& e) {
        return Fail(e.what(), e.Code());
    } catch (const std::bad_alloc&) {
        return Fail("out of memory", ExitCalculationFailed);
    } catch (const std::exception& e) {
        return Fail(e.what(), ExitCalculationFailed);
    } catch (...) {
        return Fail("unexpected error", ExitCalculationFailed);
    }
}
