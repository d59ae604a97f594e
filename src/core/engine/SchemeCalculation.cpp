// TEMPORARY: owned by the calculation engine, which replaces this whole file with the
// real calculation. Until then UpdateCalculation only keeps the warnings list right,
// so that the scheme, its files and their tests link and run.
#include "document/QuenScheme.h"

namespace quentiva {

void TQuenScheme::UpdateCalculation() {
    FstrlCashflowWarnings.clear();
    if (FUpdating || NumberOfUnits() == 0) return;
    if (!CheckLoansAreValid()) FstrlCashflowWarnings.emplace_back(LoanDeferralWarning);
}

}  // namespace quentiva
