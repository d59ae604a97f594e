// The calculation of a scheme that has just been opened.
#include "scheme/QuenScheme.h"

namespace quentiva {

void TQuenScheme::CalculateAsOpened() {
    BuildCashflow();
    UpdateCalculation();
    BuildCashflow();
}

}  // namespace quentiva
