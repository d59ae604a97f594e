#include "SchemeSource.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "CliCommon.h"
#include "foundation/ErrorMessage.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"

namespace quentiva::cli {

namespace {

namespace fs = std::filesystem;

std::string CannotRead(const std::string& fileName, const std::string& why) {
    return "cannot read " + Quote(fileName) + ": " + why;
}

void NoteLoadReport(TLoadedScheme& loaded) {
    loaded.Scheme->CostGroupManager().GetListOfAllCostsChangedOnLoading(loaded.CostsChangedOnLoading);
    loaded.EquityTrancheAdded = loaded.Scheme->LoanManager().EquityTrancheAddedOnLoading();
}

// Reads the file into a fresh scheme, calculating as the load does; returns the
// calculation's error, if any. Reading errors were ruled out by the trial read.
std::optional<std::string> LoadAndCalculate(TLoadedScheme& loaded, const std::string& fileName) {
    try {
        loaded.Scheme->LoadFromFile(fileName);
        loaded.Scheme->CalculateAsOpened();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

TLoadedScheme ReadFile(const std::string& fileName, bool keepCalculationFailure) {
    const TLines lines = ReadSchemeFileLines(fileName);
    // A trial read without any calculation tells a file that cannot be loaded (an
    // input error) from a scheme whose calculation fails.
    {
        TQuenScheme trial;
        trial.SetTemporaryObject(true);
        try {
            trial.PopulateFromFile(lines);
        } catch (...) {
            throw InputError(CannotRead(fileName, ErrorMessage(std::current_exception(), "unknown error")));
        }
    }
    TLoadedScheme loaded;
    loaded.Scheme = std::make_unique<TQuenScheme>();
    loaded.Name = fileName;
    if (auto failure = LoadAndCalculate(loaded, fileName)) {
        if (!keepCalculationFailure)
            throw CalculationError("the calculation of " + Quote(fileName) + " failed: " + *failure);
        loaded.CalculationFailure = std::move(failure);
    }
    NoteLoadReport(loaded);
    return loaded;
}

}  // namespace

TLines ReadSchemeFileLines(const std::string& fileName) {
    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    if (ec || !fs::exists(status)) {
        if (ec && ec != std::errc::no_such_file_or_directory) throw InputError(CannotRead(fileName, ec.message()));
        throw InputError(CannotRead(fileName, "no such file"));
    }
    if (fs::is_directory(status)) throw InputError(CannotRead(fileName, "it is a folder, not a scheme file"));
    // Devices and pipes could make the reader wait for ever.
    if (!fs::is_regular_file(status)) throw InputError(CannotRead(fileName, "it is not a regular file"));

    std::string bytes;
    try {
        bytes = ReadFileBytes(fileName);
    } catch (const std::exception& e) {
        throw InputError(CannotRead(fileName, e.what()));
    }
    if (bytes.empty()) throw InputError(CannotRead(fileName, "the file is empty"));
    // Scheme files are text; only UTF-16 text (which starts with its byte-order mark) holds zero bytes.
    const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                             (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    if (!utf16 && bytes.find('\0') != std::string::npos)
        throw InputError(CannotRead(fileName, "it is not a scheme file (it holds binary data)"));
    TLines lines;
    try {
        lines = LinesFromBytes(bytes);
    } catch (const std::exception& e) {
        throw InputError(CannotRead(fileName, e.what()));
    }
    if (!SchemeTextStart(lines)) throw InputError(NotASchemeFileMessage(fileName));
    return lines;
}

std::vector<std::string> WarningsOf(const TLoadedScheme& loaded) {
    std::vector<std::string> warnings = loaded.Scheme->LoadMessages();
    const auto& calculation = loaded.Scheme->CashflowWarnings();
    warnings.insert(warnings.end(), calculation.begin(), calculation.end());
    for (auto& w : loaded.Scheme->CheckPlausibility()) warnings.push_back(std::move(w));
    return warnings;
}

std::unique_ptr<TQuenScheme> MakeBuiltInSample() {
    auto scheme = std::make_unique<TQuenScheme>();
    // Filled like a file being read: nothing calculates until the data is complete.
    scheme->SetUpdating(true);
    scheme->UnitManager().CreateTestData();
    scheme->CostGroupManager().CreateTestData();
    scheme->LoanManager().CreateTestData();
    scheme->SetStartDate(EncodeDate(2024, 1, 1));
    scheme->SetProfitPercentage(0.15);
    scheme->SetResidualType(rtFromProfit);
    scheme->SetUpdating(false);
    return scheme;
}

TLoadedScheme LoadScheme(const std::optional<std::string>& fileName) {
    if (fileName) return ReadFile(*fileName, false);
    TLoadedScheme loaded;
    loaded.Scheme = MakeBuiltInSample();
    loaded.Name = SampleName;
    loaded.IsSample = true;
    try {
        // The calculation a load ends with, then the desktop's.
        loaded.Scheme->UpdateCalculation();
        loaded.Scheme->CalculateAsOpened();
    } catch (const std::exception& e) {
        throw CalculationError(std::string("the calculation of ") + SampleName + " failed: " + e.what());
    }
    return loaded;
}

TLoadedScheme LoadSchemeForConversion(const std::string& fileName) { return ReadFile(fileName, true); }

}  // namespace quentiva::cli
