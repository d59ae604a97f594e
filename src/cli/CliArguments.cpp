/*
 * Parses a command's arguments against its option specs into flags, option values and positionals,
 * and reads whole-number and decimal option text. The constructor does all the checking at once,
 * throwing a UsageError that ends in HelpHint for an unknown, repeated, valueless or surplus
 * argument. Value, ParseWholeNumber and ParseNumber return an empty optional instead of throwing.
 */
#include "CliArguments.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>

#include "CliCommon.h"

namespace quentiva::cli {

// With an empty command the hint names the program alone.
std::string HelpHint(const std::string& command) {
    return " (see '" + std::string(ProgramName) + (command.empty() ? "" : " " + command) + " --help')";
}

TParsedArguments::TParsedArguments(const std::string& command, const std::vector<std::string>& args,
                                   const std::vector<TOptionSpec>& options, std::size_t maxPositionals)
    : fCommand(command) {
    auto find = [&options](const std::string& name) -> const TOptionSpec* {
        for (const auto& o : options)
            if (o.Name == name) return &o;
        return nullptr;
    };
    // After the first "--", every argument is positional, another "--" included.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is positional, but "-5" looks like an option and fails as unknown unless it
        // comes after "--".
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!looksLikeOption) {
            fPositionals.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Only the long "--name=value" form splits at '='; a short option is looked up whole.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const TOptionSpec* option = find(name);
        if (option == nullptr) throw UsageError("unknown option " + Quote(name) + " for " + command + HelpHint(command));
        // A repeated option fails, whether it is a flag or takes a value.
        if (Has(name)) throw UsageError("the option " + Quote(name) + " is given twice" + HelpHint(command));
        if (!option->TakesValue) {
            if (inlineValue) throw UsageError("the option " + Quote(name) + " takes no value" + HelpHint(command));
            fFlags.insert(name);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) throw UsageError("the option " + Quote(name) + " needs a value" + HelpHint(command));
            // The next argument is taken as the value even if it starts with '-'.
            inlineValue = args[++i];
        }
        fValues[name] = *inlineValue;
    }
    // Only the first extra positional is named in the error.
    if (fPositionals.size() > maxPositionals) {
        const std::string extra = fPositionals[maxPositionals];
        throw UsageError("unexpected argument " + Quote(extra) + " for " + command + HelpHint(command));
    }
}

std::optional<std::string> TParsedArguments::Value(const std::string& name) const {
    const auto it = fValues.find(name);
    if (it == fValues.end()) return std::nullopt;
    return it->second;
}

std::optional<long long> ParseWholeNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // A leading '+' is skipped because from_chars does not accept one; "+" alone then fails on
    // first == last.
    if (*first == '+') ++first;
    long long value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Out-of-range text and trailing characters both give nullopt.
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

std::optional<double> ParseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;
    // Plain decimal text only: no "inf", "nan" or hexadecimal forms.
    if (first == last || !std::all_of(first, last, [](char c) {
            return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+';
        }))
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Overflow such as "1e400" is rejected, by the range error or by the finite check.
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace quentiva::cli
