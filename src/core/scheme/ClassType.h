#pragma once
// The kind of a domain object, by its class (a descendant counts as its class).
#include "foundation/unQuenInterfaces.h"
#include "foundation/unQuenTypes.h"

namespace quentiva {

// qnkNone for no object and for any other class, the capitalised and
// non-capitalised unit manager views included.
TQuenClassType ClassTypeOf(const IQuenStorage* object);
TQuenClassType ClassTypeOf(const IQuenSensitivity* object);

}  // namespace quentiva
