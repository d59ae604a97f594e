#pragma once
// Copy and paste of domain objects through their file text.
#include <memory>

#include "foundation/unQuenInterfaces.h"

namespace quentiva {

// A new, unowned copy of a unit, a cost group or a loan made by writing the object's
// lines and reading them into a fresh object; nothing for any other object. The
// scheme's AddCopiedObject hands the copy to its manager.
std::unique_ptr<IQuenStorage> CopyStorableObject(const IQuenStorage* object);

}  // namespace quentiva
