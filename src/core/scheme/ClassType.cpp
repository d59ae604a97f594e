/*
 * Maps an object to its TQuenClassType by trying dynamic_cast against each domain class in a fixed
 * order. The first class the object is, or derives from, decides.
 */
#include "scheme/ClassType.h"

#include "components/QuenCost.h"
#include "components/QuenCostGroup.h"
#include "components/QuenCostGroupManager.h"
#include "components/QuenUnit.h"
#include "components/QuenUnitManager.h"
#include "components/QuenUnitSale.h"
#include "components/QuenUnitSalesManager.h"
#include "scheme/QuenScheme.h"
#include "finance/QuenLoan.h"
#include "finance/QuenLoanManager.h"

namespace quentiva {

namespace {

// True when the object is a T or derives from T; null gives false.
template <class T, class Base>
bool Is(const Base* object) {
    return dynamic_cast<const T*>(object) != nullptr;
}

}  // namespace

TQuenClassType ClassTypeOf(const IQuenStorage* object) {
    if (object == nullptr) return qnkNone;
    // The earlier tests win, so an object deriving from two listed classes takes the earlier kind.
    if (Is<TQuenScheme>(object)) return qnkScheme;
    // The views derive from the base, not from TQuenUnitManager, so they are no unit manager here.
    if (Is<TQuenUnitManager>(object)) return qnkUnitManager;
    if (Is<TQuenUnit>(object)) return qnkUnit;
    if (Is<TQuenUnitSalesManager>(object)) return qnkUnitSalesManager;
    if (Is<TQuenUnitSale>(object)) return qnkUnitSale;
    if (Is<TQuenCostGroupManager>(object)) return qnkCostGroupManager;
    if (Is<TQuenCostGroup>(object)) return qnkCostGroup;
    if (Is<TQuenCost>(object)) return qnkCost;
    if (Is<TQuenLoan>(object)) return qnkLoan;
    if (Is<TQuenLoanManager>(object)) return qnkLoanManager;
    return qnkNone;
}

TQuenClassType ClassTypeOf(const IQuenSensitivity* object) {
    // Cross-casts from the sensitivity interface. A null pointer, or an object that is not a
    // storage object, gives null and so qnkNone.
    return ClassTypeOf(dynamic_cast<const IQuenStorage*>(object));
}

}  // namespace quentiva
