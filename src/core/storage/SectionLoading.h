#pragma once
// The walk over a scheme file's sections with which a manager reads the objects it owns.
#include <cstddef>
#include <functional>
#include <string_view>

#include "foundation/unQuenInterfaces.h"

namespace quentiva {

// The index of the first section whose name matches, letter case ignored;
// sections.size() when none does.
std::size_t FindSection(const TSectionList& sections, std::string_view name);

// Reads a manager's objects from the sections after `first` up to and including
// `last` (nothing when `last` is sections.size() or not after `first`). A section
// named exactly `objectStart` adds an object through addObject; every section joins a
// working list; a section named exactly `objectEnd` makes the object added since the
// previous end marker read itself from that list, and empties it. An end marker
// without such an object reads nothing, so a stray one never reads an object twice.
void ReadOwnedObjects(const TSectionList& sections, std::size_t first, std::size_t last,
                      std::string_view objectStart, std::string_view objectEnd,
                      const std::function<IQuenStorage&()>& addObject);

}  // namespace quentiva
