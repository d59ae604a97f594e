/*
 * Copies a unit, cost group or loan by writing its lines, splitting them into sections and
 * populating a new object of the same class from them. The class tests run unit, group, loan, and
 * the first match picks the class.
 */
#include "scheme/ObjectCopy.h"

#include "storage/SchemeText.h"
#include "components/QuenCostGroup.h"
#include "components/QuenUnit.h"
#include "finance/QuenLoan.h"

namespace quentiva {

std::unique_ptr<IQuenStorage> CopyStorableObject(const IQuenStorage* object) {
    if (object == nullptr) return nullptr;
    const bool isUnit = dynamic_cast<const TQuenUnit*>(object) != nullptr;
    const bool isGroup = dynamic_cast<const TQuenCostGroup*>(object) != nullptr;
    const bool isLoan = dynamic_cast<const TQuenLoan*>(object) != nullptr;
    // Any other object is refused before any lines are written.
    if (!isUnit && !isGroup && !isLoan) return nullptr;

    TLines lines;
    object->AddToFile(lines);
    const TSectionList sections = SplitIntoSections(lines);
    if (isUnit) {
        auto unit = std::make_unique<TQuenUnit>();
        unit->PopulateFromFile(sections);
        return unit;
    }
    if (isGroup) {
        auto group = std::make_unique<TQuenCostGroup>();
        group->PopulateFromFile(sections);
        return group;
    }
    // A loan reads the lines of the first section.
    auto loan = std::make_unique<TQuenLoan>();
    loan->PopulateFromFile(sections);
    return loan;
}

}  // namespace quentiva
