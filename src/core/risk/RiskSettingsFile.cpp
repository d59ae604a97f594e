/*
 * Turns risk settings into JSON text and back through a Boost property tree, storing every scalar
 * as a string. Variables refer to items by their position in the list that ItemCaptions builds.
 * The writer saves that position as a trimmed caption plus a number counted from 1, and the reader
 * resolves it again by caption. The reader takes variables, then correlations, then targets.
 * Variables whose item or field the scheme lacks are dropped with a message, and the kept list
 * lets correlations be renumbered or dropped with them.
 */
#include "risk/RiskSettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "foundation/FileReplacement.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"
#include "scheme/QuenScheme.h"

namespace quentiva {

namespace {

using TTree = boost::property_tree::ptree;

// Written as is and compared as exact text on reading; any other value refuses the file.
constexpr const char* FileVersion = "1";
// What a missing list reads as (a lasting object: the reader hands back a reference to it).
const TTree NoChildren;

// Position in the vector is the item number the settings hold.
struct TItemCaption {
    std::string Caption;
    IQuenSensitivity* Object = nullptr;
};

// The items as 'quentiva items' lists them: set objects, captions trimmed.
std::vector<TItemCaption> ItemCaptions(TQuenScheme& scheme) {
    TSensitivityObjectList list;
    scheme.GetListOfAllObjectsSensitivityEnabled(list);
    // Entries without an object are skipped, so positions count only the items that have one.
    std::vector<TItemCaption> items;
    for (const auto& e : list)
        if (e.Object != nullptr) items.push_back({TrimSpaces(e.Caption), e.Object});
    return items;
}

std::string Text(const TTree& tree, const std::string& key, const std::string& where) {
    const auto value = tree.get_optional<std::string>(key);
    // `where` names the entry, such as " of variable 2", so the message points at it. The value
    // comes back trimmed.
    if (!value) throw EQuentivaError("the risk settings lack \"" + key + "\"" + where);
    return TrimSpaces(*value);
}

long long WholeNumber(const TTree& tree, const std::string& key, const std::string& where) {
    const std::string text = Text(tree, key, where);
    const auto number = ParseRiskNumber(text);
    // The number must come back unchanged through long long, so "12.5" is refused and "12" reads
    // as 12.
    if (!number || *number != static_cast<double>(static_cast<long long>(*number)))
        throw EQuentivaError("the risk settings' \"" + key + "\"" + where + " is not a whole number: " + text);
    return static_cast<long long>(*number);
}

}  // namespace

std::string ReadRiskSettingsFile(const std::string& fileName) {
    constexpr std::size_t MaxBytes = 1 << 20;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EQuentivaError("cannot read it: " + SystemMessage(errno));
    std::string text;
    char buffer[4096];
    // The loop also takes the short last chunk, counted by gcount. The size test after each append
    // refuses the file once it passes 1048576 bytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > MaxBytes) throw EQuentivaError("it is larger than 1 MiB");
    }
    // The end of the file sets failbit, not badbit, so only a read error throws here.
    if (in.bad()) throw EQuentivaError("cannot read it");
    return text;
}

void WriteRiskSettingsFile(const std::string& fileName, TQuenScheme& scheme, const TRiskSettings& settings) {
    ReplaceFileContent(fileName, RiskSettingsToJson(scheme, settings));
}

std::string RiskVariableLabel(int number, const std::string& caption, TQuenSensitivityField field) {
    return "variable " + std::to_string(number) + " (" + caption + " - " + SensitivityFieldToText(field) + ")";
}

std::string RiskSettingsToJson(TQuenScheme& scheme, const TRiskSettings& settings) {
    const auto items = ItemCaptions(scheme);
    TTree root;
    root.put("version", FileVersion);
    root.put("trials", std::to_string(settings.Trials));
    root.put("seed", std::to_string(settings.Seed));
    root.put("result", RiskResultName(settings.TornadoResult));
    TTree variables;
    for (const auto& v : settings.Variables) {
        TTree variable;
        // An item number outside the list writes an empty caption, though its number is still
        // written.
        const bool known = v.Item >= 0 && static_cast<std::size_t>(v.Item) < items.size();
        variable.put("item", known ? items[static_cast<std::size_t>(v.Item)].Caption : std::string());
        variable.put("number", std::to_string(v.Item + 1));
        variable.put("field", SensitivityFieldToText(v.Field));
        variable.put("change", RiskChangeOf(v.Distribution, v.Type == stype_Percentage).Text());
        // write_json writes children with empty keys as a JSON array.
        variables.push_back({"", variable});
    }
    root.add_child("variables", variables);
    TTree correlations;
    for (const auto& c : settings.Correlations) {
        TTree correlation;
        // Indices are written counted from 1, and the reader subtracts 1.
        correlation.put("first", std::to_string(c.First + 1));
        correlation.put("second", std::to_string(c.Second + 1));
        correlation.put("rho", FloatToFileText(c.Rho));
        correlations.push_back({"", correlation});
    }
    root.add_child("correlations", correlations);
    TTree targets;
    for (const auto& t : settings.Targets) {
        TTree target;
        // A keyless child holding only a value becomes a string in the array.
        target.put_value(RiskTargetText(t));
        targets.push_back({"", target});
    }
    root.add_child("targets", targets);
    std::ostringstream out;
    boost::property_tree::write_json(out, root, true);
    return out.str();
}

TRiskSettingsRead RiskSettingsFromJson(TQuenScheme& scheme, const std::string& text) {
    TTree root;
    try {
        std::istringstream in(text);
        boost::property_tree::read_json(in, root);
    } catch (const boost::property_tree::json_parser_error& e) {
        throw EQuentivaError("the risk settings are not JSON: line " + std::to_string(e.line()) + ": " + e.message());
    }
    // The version is checked before any other key is read.
    if (Text(root, "version", "") != FileVersion)
        throw EQuentivaError("the risk settings are of version " + Text(root, "version", "") + ", not " + FileVersion);
    TRiskSettingsRead read;
    TRiskSettings& s = read.Settings;
    const long long trials = WholeNumber(root, "trials", "");
    // Counts outside the range stay outside it but fit an int, so they remain invalid for later
    // checks: 10^12 becomes MaxRiskTrials + 1, and -5 becomes -1.
    s.Trials = static_cast<int>(std::clamp<long long>(trials, -1, MaxRiskTrials + 1LL));
    const long long seed = WholeNumber(root, "seed", "");
    // A negative seed would wrap when converted to uint64_t, so it is refused.
    if (seed < 0) throw EQuentivaError("the risk settings' \"seed\" is negative");
    s.Seed = static_cast<std::uint64_t>(seed);
    const std::string result = Text(root, "result", "");
    const auto tornado = RiskResultFromName(result);
    if (!tornado) throw EQuentivaError("the risk settings' \"result\" names no result: " + result);
    s.TornadoResult = *tornado;

    const auto items = ItemCaptions(scheme);
    // Position in the file (from 0) to position among the variables kept, or -1.
    std::vector<int> kept;
    int number = 0;
    for (const auto& [key, variable] : root.get_child("variables", NoChildren)) {
        ++number;
        const std::string where = " of variable " + std::to_string(number);
        const std::string caption = Text(variable, "item", where);
        const std::string fieldText = Text(variable, "field", where);
        const TQuenSensitivityField field = SensitivityFieldFromText(fieldText);
        // The label uses the field text as written, so it stays readable even for an unknown
        // field.
        const std::string label = "variable " + std::to_string(number) + " (" + caption + " - " + fieldText + ")";
        const std::string changeText = Text(variable, "change", where);
        TRiskChange change;
        try {
            change = ParseRiskChange(changeText);
        } catch (const EQuentivaError& e) {
            // Parse errors are prefixed with the variable's label.
            throw EQuentivaError(label + ": " + e.what());
        }
        if (const std::string problem = change.Written.Problem(); !problem.empty())
            throw EQuentivaError(label + ": " + problem);
        // The item of that caption; of several, the one at the number written.
        const long long written = WholeNumber(variable, "number", where) - 1;
        int item = -1;
        // The first item with the caption is taken, then replaced only by one with the same
        // caption at the written position. Example: "Office" at positions 2 and 5 with number "6"
        // picks 5; with number "9" it stays at 2.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].Caption == caption && (item < 0 || static_cast<long long>(i) == written))
                item = static_cast<int>(i);
        std::vector<std::string> offered;
        if (item >= 0) items[static_cast<std::size_t>(item)].Object->GetListOfSensitivityFields(offered);
        // The field counts only if the item lists it among its sensitivity fields, compared after
        // converting the text.
        const bool offers = std::any_of(offered.begin(), offered.end(),
                                        [field](const std::string& t) { return SensitivityFieldFromText(t) == field; });
        if (item < 0 || field == sen_NO_FIELD || !offers) {
            // An unknown item is reported in preference to the field. Otherwise the message is
            // about the field, whether unknown or not offered.
            read.Dropped.push_back(label + " was dropped: " +
                                   (item < 0 ? "the scheme has no item \"" + caption + "\""
                                             : "the item does not offer the field \"" + fieldText + "\""));
            // -1 marks the file position as dropped, which keeps kept aligned with the file's
            // variable numbers.
            kept.push_back(-1);
            continue;
        }
        kept.push_back(static_cast<int>(s.Variables.size()));
        // The name counts only kept variables, so numbers close up after a drop, while the
        // messages use the file's numbering.
        s.Variables.push_back({.Item = item,
                               .Field = field,
                               .Type = change.Percentage ? stype_Percentage : stype_Amount,
                               .Distribution = change.Change(),
                               .Name = RiskVariableLabel(static_cast<int>(s.Variables.size()) + 1, caption, field)});
    }
    number = 0;
    for (const auto& [key, correlation] : root.get_child("correlations", NoChildren)) {
        const std::string where = " of correlation " + std::to_string(++number);
        const long long first = WholeNumber(correlation, "first", where) - 1;
        const long long second = WholeNumber(correlation, "second", where) - 1;
        const auto rho = ParseRiskNumber(Text(correlation, "rho", where));
        if (!rho) throw EQuentivaError("the risk settings' \"rho\"" + where + " is not a number");
        // -2 means the index lies outside the file's variables, -1 that the variable was dropped,
        // and anything else is its new position.
        auto keptAt = [&kept](long long i) { return i >= 0 && i < static_cast<long long>(kept.size()) ? kept[static_cast<std::size_t>(i)] : -2; };
        if (keptAt(first) == -2 || keptAt(second) == -2)
            throw EQuentivaError("correlation " + std::to_string(number) + " of the risk settings names a variable "
                                 "the file does not hold");
        // A correlation with a dropped variable goes with it.
        if (keptAt(first) < 0 || keptAt(second) < 0) continue;
        // Rho is not range-checked here. The pair is stored by its new positions.
        s.Correlations.push_back({keptAt(first), keptAt(second), *rho});
    }
    // Each target is read as a plain string value and handed to ParseRiskTarget.
    for (const auto& [key, target] : root.get_child("targets", NoChildren))
        s.Targets.push_back(ParseRiskTarget(target.get_value<std::string>()));
    return read;
}

}  // namespace quentiva
