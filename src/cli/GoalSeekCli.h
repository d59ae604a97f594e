#pragma once
// What solve, breakeven and appraise share about goal seeks and lender figures: the
// input an --item/--field pair names, a target's number, and their JSON.
#include <optional>
#include <string>
#include <vector>

#include "JsonWriter.h"
#include "SensitivityItems.h"
#include "engine/GoalSeek.h"
#include "reports/LenderMetrics.h"

namespace quentiva::cli {

// The input an item and a field text name: a field the item offers, or a unit's
// "Sales duration". Refuses an unknown item or field as the sensitivity command does.
TSeekInput ReadSeekInput(const std::vector<TSensitivityItem>& items, const std::string& itemText,
                         const std::string& fieldText, const std::string& itemOption,
                         const std::string& fieldOption);

// A target's number: money as a plain number, a rate as a fraction (0.2) or with a per
// cent sign (20%). `what` names the value in the error.
double ReadTargetNumber(const std::string& text, bool rate, const std::string& what);

// "profit-on-cost=20%" split into the result and its number.
struct TSeekTarget {
    TSeekResult Result = TSeekResult::SiteValue;
    double Value = 0;
};
TSeekTarget ReadSeekTarget(const std::string& text, const std::string& option);

// The unit's name in JSON ("money", "percent", "months", "month", "count", "change").
const char* SeekUnitName(TSeekUnit unit);

// The figures as an object of appraise's result keys (without IRR and NPV when they
// were not calculated).
void WriteSeekFigures(TJsonWriter& json, const TSeekFigures& figures, bool withReturns = true);
// One goal seek's answer as the members of the current object.
void WriteGoalSeekMembers(TJsonWriter& json, const TGoalSeekAnswer& answer);

// The "lender" block of appraise --json (a member of the current object).
void WriteLenderJson(TJsonWriter& json, const TLenderMetrics& m);

}  // namespace quentiva::cli
