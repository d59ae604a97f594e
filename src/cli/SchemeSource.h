#pragma once
// Where a command's scheme comes from: a scheme file, read and checked with one clear
// error line for anything that is not a readable scheme, or the built-in sample.
// Either way the scheme is calculated as the desktop application calculates a file
// it has just opened, so the figures are the ones a user sees.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scheme/QuenScheme.h"
#include "foundation/unQuenInterfaces.h"

namespace quentiva::cli {

inline constexpr const char* EquityTrancheAddedLine =
    "The file holds no equity tranche: a default equity tranche has been added";
inline constexpr const char* SampleName = "the built-in sample";

struct TLoadedScheme {
    std::unique_ptr<TQuenScheme> Scheme;
    // The file name as given, or SampleName.
    std::string Name;
    bool IsSample = false;
    // "group: cost" for every cost whose basis the loader changed.
    std::vector<std::string> CostsChangedOnLoading;
    // The file held no equity tranche and the loader added the default one.
    bool EquityTrancheAdded = false;
    // The error of the calculation, when it failed (only kept by LoadSchemeForConversion).
    std::optional<std::string> CalculationFailure;
};

// What a command lists under "Warnings:": what the load could not take from the file
// (end markers it lacks, lines it skipped), the calculation's warnings, then the
// inputs that calculate but are rarely meant (CheckPlausibility).
std::vector<std::string> WarningsOf(const TLoadedScheme& loaded);

// The file's lines, after checking that it exists, is a readable regular file, is not
// empty and holds text; refuses with an input error naming the file.
TLines ReadSchemeFileLines(const std::string& fileName);

// The scheme of a file (or the built-in sample when none is given), loaded and then
// calculated as every face calculates an opened scheme (TQuenScheme::CalculateAsOpened).
// A file that cannot be read or loaded is an input error; a calculation that fails a
// calculation error.
TLoadedScheme LoadScheme(const std::optional<std::string>& fileName);

// A file loaded for rewriting or checking: as LoadScheme, but a calculation that fails
// is kept in CalculationFailure instead of ending the command (the file's content is
// complete).
TLoadedScheme LoadSchemeForConversion(const std::string& fileName);

// A new scheme (not from a template) filled with the unit, cost group and loan
// managers' sample data, starting on 1 January 2024, solving the site value for a
// 15% profit on cost; not yet calculated.
std::unique_ptr<TQuenScheme> MakeBuiltInSample();

}  // namespace quentiva::cli
