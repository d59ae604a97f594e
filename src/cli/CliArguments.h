#pragma once
// Command-line arguments of one command: flags, options with a value ("--step 0.1"
// or "--step=0.1") and positional arguments, checked against what the command accepts.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quentiva::cli {

struct TOptionSpec {
    std::string Name;      // "--step", "-n"
    bool TakesValue = false;
};

class TParsedArguments {
public:
    // Refuses unknown options, a missing value, an option given twice and more
    // positional arguments than maxPositionals, naming the command in the message.
    TParsedArguments(const std::string& command, const std::vector<std::string>& args,
                     const std::vector<TOptionSpec>& options, std::size_t maxPositionals);

    bool Has(const std::string& name) const { return fFlags.count(name) != 0 || fValues.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;
    const std::vector<std::string>& Positionals() const { return fPositionals; }
    const std::string& Command() const { return fCommand; }

private:
    std::string fCommand;
    std::set<std::string> fFlags;
    std::map<std::string, std::string> fValues;
    std::vector<std::string> fPositionals;
};

// " (see 'quentiva <command> --help')", the hint that ends a usage error.
std::string HelpHint(const std::string& command);

// A whole number written in decimal digits with an optional sign; nothing otherwise.
std::optional<long long> ParseWholeNumber(const std::string& text);
// A finite number written with "." as decimal separator (whatever the locale, so
// scripts behave alike everywhere); nothing otherwise.
std::optional<double> ParseNumber(const std::string& text);

}  // namespace quentiva::cli
