// quentiva check and quentiva convert: what loading a file does to it, and rewriting
// a file in the current format.
#include <cstdio>
#include <sstream>
#include <string>

#include "CliArguments.h"
#include "CliCommon.h"
#include "Commands.h"
#include "SchemeSource.h"
#include "TextTable.h"

namespace quentiva::cli {

int RunCheck(const TArguments& args, std::ostream& out) {
    const TParsedArguments parsed("check", args, {}, 1);
    if (parsed.Positionals().empty()) throw UsageError("check needs a FILE" + HelpHint("check"));
    // What the load found is listed also when the calculation fails; the failure then ends the command.
    const TLoadedScheme loaded = LoadSchemeForConversion(parsed.Positionals().front());

    std::ostringstream text;
    text << Quote(loaded.Name) << " loaded: " << loaded.Scheme->DisplayName() << '\n';
    const auto warnings = WarningsOf(loaded);
    text << "Warnings:" << (warnings.empty() ? " none\n" : "\n");
    for (const auto& w : warnings) text << "  " << w << '\n';
    text << "Costs whose basis was changed on loading:" << (loaded.CostsChangedOnLoading.empty() ? " none\n" : "\n");
    for (const auto& c : loaded.CostsChangedOnLoading) text << "  " << c << '\n';
    if (loaded.EquityTrancheAdded) text << EquityTrancheAddedLine << '\n';
    out << PrintableText(text.str());
    if (loaded.CalculationFailure)
        throw CalculationError("the calculation of " + Quote(loaded.Name) + " failed: " + *loaded.CalculationFailure);
    return ExitOk;
}

int RunConvert(const TArguments& args, std::ostream& out) {
    const TParsedArguments parsed("convert", args, {}, 2);
    if (parsed.Positionals().size() < 2) throw UsageError("convert needs IN and OUT" + HelpHint("convert"));
    const std::string& input = parsed.Positionals()[0];
    const std::string& output = parsed.Positionals()[1];
    const TLoadedScheme loaded = LoadSchemeForConversion(input);
    // The file was read in full; a scheme that cannot be calculated is still worth rewriting.
    if (loaded.CalculationFailure)
        std::fprintf(stderr, "%s: warning: the calculation of '%s' failed: %s\n", ProgramName, input.c_str(),
                     loaded.CalculationFailure->c_str());
    try {
        loaded.Scheme->SaveToFile(output);
    } catch (const std::exception& e) {
        throw InputError("cannot write " + Quote(output) + ": " + e.what());
    }
    out << "Converted " << Quote(input) << " to " << Quote(output) << '\n';
    return ExitOk;
}

}  // namespace quentiva::cli
