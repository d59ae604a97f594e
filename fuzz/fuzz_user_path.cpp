// The whole path a user takes with a file: open it, calculate it (the appraisal and
// its return measures), save it and open the saved file again. Any bytes either load
// or raise EQuentivaError; a loaded scheme either calculates or raises EQuentivaError
// (never another error, never a crash); whatever saved opens again, with the same
// units, costs and loans, and saves to the same text.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/QuentivaError.h"
#include "scheme/QuenScheme.h"
#include "storage/SchemeText.h"

namespace {

// One folder for the whole run, removed at exit. The name lives on the heap for the
// whole process: the exit handler runs after static objects are destroyed.
const std::string& Folder() {
    static const std::string& folder = *new std::string([] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quentiva-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
        return pattern + "/";
    }());
    return folder;
}

// Runs the step; true when it succeeded, false when it raised EQuentivaError. Any
// other exception is a fault.
template <class Step>
bool Succeeds(Step step) {
    try {
        step();
        return true;
    } catch (const quentiva::EQuentivaError&) {
        return false;
    } catch (...) {
        std::abort();
    }
}

// The text of a scheme without the figures a calculation writes back, which depend on
// where the site value search started.
quentiva::TLines InputLines(const quentiva::TQuenScheme& scheme) {
    quentiva::TLines lines = scheme.SaveToLines();
    std::erase_if(lines, [](const std::string& line) {
        return line.starts_with("SiteValue=") || line.starts_with("ProfitAmount=") ||
               line.starts_with("ProfitPercentage=");
    });
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quentiva;
    const std::string input = Folder() + "input.qvd";
    WriteFileBytesAtomically(input, std::string_view(reinterpret_cast<const char*>(data), size));

    // Open: the load's own calculation may fail after the file was read in full.
    TQuenScheme scheme;
    bool calculated = false;
    const bool loaded = Succeeds([&] {
        try {
            scheme.LoadFromFile(input);
            calculated = true;
        } catch (const EQuentivaError&) {
            // Whether the file was read or its calculation failed: the trial read tells.
            TQuenScheme trial;
            trial.SetTemporaryObject(true);
            trial.PopulateFromFile(ReadLinesFromFile(input));
        }
    });
    if (scheme.Updating()) std::abort();
    if (!loaded) return 0;

    // Calculate as the desktop does, then the return measures.
    if (calculated) {
        Succeeds([&] {
            scheme.BuildCashflow();
            scheme.UpdateCalculation();
            scheme.BuildCashflow();
            (void)scheme.CalculateIRR();
            (void)scheme.CalculateNPV();
            (void)scheme.CalculateDCF();
            (void)scheme.ProfitOnGDV();
        });
    }

    // Save; a scheme the writer refuses (too large for the reader) leaves no file.
    const std::string saved = Folder() + "saved.qvd";
    std::error_code ec;
    std::filesystem::remove(saved, ec);
    if (!Succeeds([&] { scheme.SaveToFile(saved); })) {
        if (std::filesystem::exists(saved)) std::abort();
        return 0;
    }

    // Open the saved file again: it reads whole, whatever its calculation does.
    TQuenScheme reopened;
    Succeeds([&] { reopened.LoadFromFile(saved); });
    if (reopened.Updating()) std::abort();
    if (!reopened.LoadMessages().empty()) std::abort();
    if (reopened.NumberOfUnits() != scheme.NumberOfUnits() ||
        reopened.CostGroupManager().NumberOfCostGroups() != scheme.CostGroupManager().NumberOfCostGroups() ||
        reopened.LoanManager().NumberOfLoans() != scheme.LoanManager().NumberOfLoans())
        std::abort();
    if (InputLines(reopened) != InputLines(scheme)) std::abort();
    return 0;
}
