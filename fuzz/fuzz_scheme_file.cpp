// Any bytes as a scheme file: reading either loads or raises EQuentivaError, and
// whatever loaded writes out and reads back to the same scheme. The calculation is
// left out: this target is about the reader.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "scheme/QuenScheme.h"
#include "foundation/QuentivaError.h"
#include "storage/SchemeText.h"

namespace {

using quentiva::TPropertyValue;

bool SameValue(const TPropertyValue& a, const TPropertyValue& b) {
    if (a.index() != b.index()) return false;
    if (const double* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return *x == y || std::fabs(*x - y) <= 1e-14 * std::fmax(std::fabs(*x), std::fabs(y));
    }
    return a == b;
}

template <class T>
void CheckSameProperties(const T& a, const T& b) {
    for (const auto& p : T::PublishedProperties())
        if (!SameValue(p.Get(a), p.Get(b))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quentiva;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TQuenScheme first;
    try {
        first.PopulateFromFile(LinesFromBytes(bytes));
    } catch (const EQuentivaError&) {
        if (first.Updating()) std::abort();
        return 0;
    }
    if (first.Updating()) std::abort();

    // What loaded is written as a file and read back.
    const std::string written = BytesFromLines(first.SaveToLines());
    TQuenScheme second;
    try {
        second.PopulateFromFile(LinesFromBytes(written));
    } catch (const EQuentivaError&) {
        // A scheme the reader accepted must load again from its own file.
        std::abort();
    }
    CheckSameProperties(first, second);
    if (first.NumberOfUnits() != second.NumberOfUnits()) std::abort();
    if (first.CostGroupManager().NumberOfCostGroups() != second.CostGroupManager().NumberOfCostGroups()) std::abort();
    if (first.LoanManager().NumberOfLoans() != second.LoanManager().NumberOfLoans()) std::abort();
    for (int i = 0; i < first.NumberOfUnits(); ++i)
        if (first.UnitManager().GetUnit(i).UnitNameDev() != second.UnitManager().GetUnit(i).UnitNameDev()) std::abort();
    for (int i = 0; i < first.LoanManager().NumberOfLoans(); ++i)
        if (first.LoanManager().GetLoan(i)->Notes() != second.LoanManager().GetLoan(i)->Notes()) std::abort();
    return 0;
}
