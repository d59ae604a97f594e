/*
 * Locates sections by name and gives each owned object the run of sections between its start and
 * end markers, including any sections that came after the previous end marker.
 */
#include "storage/SectionLoading.h"

#include "foundation/TextHelpers.h"

namespace quentiva {

std::size_t FindSection(const TSectionList& sections, std::string_view name) {
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (SameText(sections[i].Name, name)) return i;
    // Not-found is sections.size(), the value ReadOwnedObjects treats as an empty range.
    return sections.size();
}

void ReadOwnedObjects(const TSectionList& sections, std::size_t first, std::size_t last,
                      std::string_view objectStart, std::string_view objectEnd,
                      const std::function<IQuenStorage&()>& addObject) {
    if (last >= sections.size() || last <= first) return;
    TSectionList working;
    IQuenStorage* open = nullptr;
    for (std::size_t i = first + 1; i <= last; ++i) {
        const TSection& section = sections[i];
        // Only a pointer to the added object is kept, so the reference addObject returns must stay
        // valid until the end marker.
        if (section.Name == objectStart) open = &addObject();
        working.push_back(section);
        if (section.Name == objectEnd) {
            if (open != nullptr) open->PopulateFromFile(working);
            // The object is closed: a second end marker has nothing to read into.
            open = nullptr;
            working.clear();
        }
    }
}

}  // namespace quentiva
