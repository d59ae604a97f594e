#pragma once
// Breakeven headroom: for each of a set of inputs, how far it can move before the
// profit is nil, and before the profit on cost falls to a target. The scheme's site
// value is held (a scheme that solves its site value keeps the one it solved), so
// that the profit moves with the input; the searches run on copies of the scheme,
// which is left untouched, spread over the cores.
#include <optional>
#include <string>
#include <vector>

#include "engine/GoalSeek.h"

namespace quentiva {

class TQuenScheme;

// An input named by where it sits in the scheme, so that a copy finds its own: the
// position of its object in the scheme's list of varying objects and the field, or
// the position of a unit whose sales duration varies.
struct TBreakevenInput {
    int ObjectIndex = -1;
    TQuenSensitivityField Field = sen_NO_FIELD;
    int SalesDurationUnit = -1;
};

// The standard set: all units' sale values and build costs, each debt loan's rate,
// every unit's build duration and every unit's sales duration.
std::vector<TBreakevenInput> StandardBreakevenInputs(TQuenScheme& scheme);
// The input of one object's field; refuses an object that is not the scheme's.
TBreakevenInput BreakevenInputOf(TQuenScheme& scheme, const IQuenSensitivity* object, TQuenSensitivityField field);
// The goal-seek input an entry names in this scheme (a copy or the scheme itself).
TSeekInput ResolveBreakevenInput(TQuenScheme& scheme, const TBreakevenInput& input);

struct TBreakevenRow {
    TBreakevenInput Input;
    std::string Caption;    // the item's caption
    std::string FieldText;  // the field
    TSeekUnit Unit = TSeekUnit::Money;
    double CurrentValue = 0;
    // Empty when the input could be searched at all; else why not (no effect, failed).
    std::string Error;
    TGoalSeekAnswer ToNilProfit;
    TGoalSeekAnswer ToTarget;
};

struct TBreakevenResult {
    double SiteValue = 0;           // held through every search
    double TargetProfitOnCost = 0;  // what ToTarget aims at
    TSeekFigures Before;            // the figures with the site value held
    std::vector<TBreakevenRow> Rows;
};

// The profit on cost the "to target" searches aim at when none is given: the scheme's
// required profit when it solves its site value, else the residual's default 15%.
double DefaultBreakevenTarget(const TQuenScheme& scheme);

// Runs both searches for each input on copies of the calculated scheme (threads: 0
// for one per core). An input that cannot be searched gets its row's Error.
TBreakevenResult RunBreakeven(const TQuenScheme& scheme, const std::vector<TBreakevenInput>& inputs,
                              std::optional<double> targetProfitOnCost = std::nullopt, int threads = 0);

// "Sale values can fall by 14.200%, to £23,100,000.00, before the profit is nil", or
// for a scheme short of it "Sale values must rise by 3.100%, to ..., for the profit
// to reach nil"; toTarget speaks of the profit on cost instead.
std::string BreakevenSentence(const TBreakevenRow& row, bool toTarget, double targetProfitOnCost);

}  // namespace quentiva
