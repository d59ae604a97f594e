/*
 * Turns the command-line texts of the goal-seek commands into a seek input and a target, and
 * writes goal-seek answers and lender figures through a TJsonWriter. ReadSeekTarget splits
 * RESULT=VALUE, looks the result up and passes the value to ReadTargetNumber, which allows a per
 * cent sign only for results that are not money. ReadSeekInput resolves the item first, then
 * either a unit's sales duration or an ordinary field. WriteGoalSeekMembers and WriteLenderJson
 * add members to an object the caller already has open, while WriteSeekFigures opens and closes
 * its own object and so must follow a Key.
 */
#include "GoalSeekCli.h"

#include "CliArguments.h"
#include "CliCommon.h"
#include "components/QuenUnit.h"
#include "foundation/TextHelpers.h"

namespace quentiva::cli {

namespace {

// The key is always written, with a whole number or null, so a missing month still appears as a
// member with a null value rather than being left out.
void OptionalInteger(TJsonWriter& json, std::string_view key, const std::optional<int>& value) {
    json.Key(key);
    if (value)
        json.Integer(*value);
    else
        json.Null();
}

// Same pattern for doubles; OptionalNumber writes null when the optional is empty, and NumberText
// also gives null for a non-finite number.
void OptionalMember(TJsonWriter& json, std::string_view key, const std::optional<double>& value) {
    json.Key(key);
    json.OptionalNumber(value);
}

}  // namespace

TSeekInput ReadSeekInput(const std::vector<TSensitivityItem>& items, const std::string& itemText,
                         const std::string& fieldText, const std::string& itemOption,
                         const std::string& fieldOption) {
    // The item is looked up before the field text is read, so an unknown item is reported even
    // when the field text is also wrong.
    const TSensitivityItem& item = FindItem(items, itemText, itemOption);
    TSeekInput input;
    input.Caption = item.Caption;
    // A unit's sales duration is no sensitivity field, but a goal seek can vary it.
    if (auto* unit = dynamic_cast<TQuenUnit*>(item.Object)) {
        const std::string wanted = TrimSpaces(fieldText);
        // The wanted text is trimmed and compared with SameText against both spellings; on a match
        // only Caption and SalesDurationOf are set, and Object and Field keep their defaults.
        if (SameText(wanted, std::string(SalesDurationFieldText)) || SameText(wanted, "Duration of sales")) {
            input.SalesDurationOf = unit;
            return input;
        }
    }
    // A unit whose field text names anything other than the sales duration also falls through to
    // here, so its ordinary fields are found like any other item's.
    input.Object = item.Object;
    input.Field = FindField(item, fieldText, fieldOption);
    return input;
}

double ReadTargetNumber(const std::string& text, bool rate, const std::string& what) {
    std::string number = TrimSpaces(text);
    // Only a trailing per cent sign counts, checked after the outer spaces are trimmed; for "20 %"
    // the space left after the pop is trimmed again before parsing.
    const bool perCent = !number.empty() && number.back() == '%';
    if (perCent) {
        if (!rate) throw UsageError(what + " " + Quote(text) + " has a per cent sign, but it is an amount of money");
        number.pop_back();
    }
    const auto value = ParseNumber(TrimSpaces(number));
    if (!value) throw UsageError(what + " " + Quote(text) + " is not a number");
    // The value is divided by 100 only when the per cent sign was present.
    return perCent ? *value / 100 : *value;
}

TSeekTarget ReadSeekTarget(const std::string& text, const std::string& option) {
    // Only the first '=' splits the text; everything after it goes to ReadTargetNumber as the
    // value.
    const auto eq = text.find('=');
    if (eq == std::string::npos)
        throw UsageError("the option " + Quote(option) + " takes RESULT=VALUE (for example profit-on-cost=20%), not " +
                         Quote(text));
    const std::string name = TrimSpaces(text.substr(0, eq));
    const auto result = SeekResultFromText(name);
    if (!result) {
        std::string known;
        // The error lists every result's option text, joined by ", " with no separator before the
        // first.
        for (TSeekResult r : SeekResults) known += (known.empty() ? "" : ", ") + std::string(SeekResultOption(r));
        throw UsageError("unknown result " + Quote(name) + " for " + option + "; the results are " + known);
    }
    // The rate flag is the negation of IsMoneyResult, so money results refuse a per cent sign and
    // every other result accepts one.
    return {*result, ReadTargetNumber(text.substr(eq + 1), !IsMoneyResult(*result),
                                      "the target of " + std::string(SeekResultOption(*result)))};
}

const char* SeekUnitName(TSeekUnit unit) {
    switch (unit) {
        case TSeekUnit::Money: return "money";
        case TSeekUnit::Percent: return "percent";
        case TSeekUnit::Months: return "months";
        case TSeekUnit::MonthNumber: return "month";
        case TSeekUnit::Count: return "count";
        case TSeekUnit::Change: return "change";
    }
    // Reached only for a value outside the enumerators the switch lists, which gives an empty
    // name.
    return "";
}

void WriteSeekFigures(TJsonWriter& json, const TSeekFigures& f, bool withReturns) {
    json.BeginObject();
    // With withReturns false, the IRR and NPV keys are left out entirely rather than written as
    // null; the other results keep the order of SeekResults, followed by the three totals.
    for (TSeekResult r : SeekResults)
        if (withReturns || (r != TSeekResult::IRR && r != TSeekResult::NPV)) json.Member(SeekResultKey(r), f.Of(r));
    json.Member("GrossValue", f.GrossValue);
    json.Member("BuildCosts", f.BuildCosts);
    json.Member("TotalDevelopmentCosts", f.TotalDevelopmentCosts);
    json.EndObject();
}

void WriteGoalSeekMembers(TJsonWriter& json, const TGoalSeekAnswer& a) {
    // The members go into the object the caller has open, in a fixed order, so JSON readers always
    // see the same keys.
    json.MemberBool("reached", a.Reached);
    json.Member("message", a.Message);
    json.Member("unit", SeekUnitName(a.Unit));
    json.MemberBool("wholeNumber", a.WholeNumber);
    json.Member("currentValue", a.CurrentValue);
    json.Member("value", a.Value);
    json.Member("change", a.Change);
    OptionalMember(json, "relativeChange", a.RelativeChange);
    OptionalMember(json, "wholeBelow", a.WholeBelow);
    OptionalMember(json, "wholeAbove", a.WholeAbove);
    json.Key("range");
    json.BeginObject();
    json.Member("low", a.RangeLow);
    json.Member("high", a.RangeHigh);
    json.EndObject();
    json.Member("tolerance", a.Tolerance);
    json.Key("before");
    // Before and At are both written with the default withReturns, so they include IRR and NPV.
    WriteSeekFigures(json, a.Before);
    json.Key("at");
    WriteSeekFigures(json, a.At);
    json.Key("trials");
    json.BeginArray();
    for (const auto& t : a.Trials) {
        json.BeginObject();
        json.Member("value", t.Value);
        json.Key("result");
        // Every trial carries both keys: a trial with no error text has its result number and a
        // null error, and one with error text has a null result and the text.
        if (t.Error.empty())
            json.Number(t.Result);
        else
            json.Null();
        json.Key("error");
        if (t.Error.empty())
            json.Null();
        else
            json.String(t.Error);
        json.EndObject();
    }
    json.EndArray();
}

void WriteLenderJson(TJsonWriter& json, const TLenderMetrics& m) {
    // Writes a Key followed by a nested object, so an object must be open at the call; each
    // optional figure that has no value becomes null.
    json.Key("lender");
    json.BeginObject();
    json.MemberBool("HasDebt", m.HasDebt);
    OptionalMember(json, "PeakDebt", m.PeakDebt);
    OptionalInteger(json, "PeakDebtMonth", m.PeakDebtMonth);
    json.Member("PeakEquity", m.PeakEquity);
    OptionalInteger(json, "PeakEquityMonth", m.PeakEquityMonth);
    json.MemberInteger("SitePurchaseMonth", m.SitePurchaseMonth);
    OptionalMember(json, "DayOneDebt", m.DayOneDebt);
    OptionalMember(json, "DayOneDebtShareOfSite", m.DayOneDebtShareOfSite);
    json.Member("TotalDevelopmentCosts", m.TotalDevelopmentCosts);
    OptionalMember(json, "LoanToCost", m.LoanToCost);
    OptionalMember(json, "LoanToGDV", m.LoanToGDV);
    OptionalMember(json, "DebtInterest", m.DebtInterest);
    json.Member("TotalInterest", m.TotalInterest);
    OptionalMember(json, "InterestShareOfCosts", m.InterestShareOfCosts);
    json.Member("ProfitOnCost", m.ProfitOnCost);
    OptionalMember(json, "ProfitOnGDV", m.ProfitOnGDV);
    OptionalMember(json, "ReturnOnPeakEquity", m.ReturnOnPeakEquity);
    json.Member("EquityIn", m.EquityIn);
    json.Member("EquityOut", m.EquityOut);
    OptionalMember(json, "EquityMultiple", m.EquityMultiple);
    OptionalInteger(json, "DebtRepaidMonth", m.DebtRepaidMonth);
    json.Member("DebtRepaidNote", m.DebtRepaidNote);
    OptionalMember(json, "GearedIRR", m.GearedIRR);
    OptionalMember(json, "UngearedIRR", m.UngearedIRR);
    json.EndObject();
}

}  // namespace quentiva::cli
