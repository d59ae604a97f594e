/*
 * Tests how a scheme's list of sections is searched and how its sections are handed to the objects
 * a manager owns. FindSection returns the first index whose name matches regardless of letter
 * case, or the list's size when none does. ReadOwnedObjects walks the sections between two given
 * indices, asks a factory for a new object for each object it meets, and gives each object its
 * sections through PopulateFromFile. TRecorder stands in for those objects: it keeps the names it
 * was last given and how often it was read, so each case can compare both against its table.
 */
#include "storage/SectionLoading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

using Names = std::vector<std::string>;

// An owned object that records the names of the sections it was read from.
class TRecorder : public IQuenStorage {
public:
    // Saving plays no part in these tests, so writing adds nothing.
    void AddToFile(TLines&) const override {}
    // Read is cleared on each call, so it holds only the last call's names; Reads counts the
    // calls, so a second read of the same object shows up as 2.
    void PopulateFromFile(const TSectionList& sections) override {
        ++Reads;
        Read.clear();
        for (const auto& section : sections) Read.push_back(section.Name);
    }
    std::string DisplayName() const override { return "recorder"; }

    int Reads = 0;
    Names Read;
};

// Each section gets the given name and no lines, since every check here is on names.
TSectionList Sections(const Names& names) {
    TSectionList sections;
    for (const auto& name : names) sections.push_back({name, {}});
    return sections;
}

// Walks the list between its "[*M]" and "[*M_END]" sections with objects "[*O]" ... "[*O_END]".
std::vector<std::unique_ptr<TRecorder>> Walk(const TSectionList& sections) {
    std::vector<std::unique_ptr<TRecorder>> objects;
    // A marker that FindSection cannot find comes back as the list's size and is passed on
    // unchanged, which the cases without a manager or without its end rely on.
    ReadOwnedObjects(sections, FindSection(sections, "[*M]"), FindSection(sections, "[*M_END]"), "[*O]",
                     "[*O_END]", [&objects]() -> IQuenStorage& {
                         // Each recorder sits behind its own unique_ptr, so the reference handed
                         // back stays valid when the vector grows and moves its pointers.
                         objects.push_back(std::make_unique<TRecorder>());
                         return *objects.back();
                     });
    return objects;
}

// With "[*b]" before "[*B]", index 1 shows both the first match and the ignored letter case; the
// missing "[*C]" gives 4, the list's size, and an empty list gives 0.
TEST(SectionLoading, FindSectionTakesTheFirstMatchLetterCaseIgnored) {
    const TSectionList sections = Sections({"[*A]", "[*b]", "[*B]", "[*C_END]"});
    EXPECT_EQ(FindSection(sections, "[*B]"), 1u);
    EXPECT_EQ(FindSection(sections, "[*c_end]"), 3u);
    EXPECT_EQ(FindSection(sections, "[*C]"), 4u);
    EXPECT_EQ(FindSection({}, "[*A]"), 0u);
}

TEST(SectionLoading, EachObjectReadsItsOwnSectionsOnceWhateverTheEndMarkers) {
    struct TCase {
        const char* Name;
        Names Sections;
        // Per object, the names of the sections it read; an object that never read has none.
        std::vector<Names> Objects;
    };
    const TCase cases[] = {
        {"two objects",
         {"[*S]", "[*M]", "[*O]", "[*X]", "[*O_END]", "[*O]", "[*O_END]", "[*M_END]"},
         {{"[*O]", "[*X]", "[*O_END]"}, {"[*O]", "[*O_END]"}}},
        {"doubled end marker",
         {"[*M]", "[*O]", "[*X]", "[*O_END]", "[*O_END]", "[*O]", "[*Y]", "[*O_END]", "[*M_END]"},
         {{"[*O]", "[*X]", "[*O_END]"}, {"[*O]", "[*Y]", "[*O_END]"}}},
        // What stands before a stray end marker belongs to no object and is dropped with it.
        {"stray end marker before the first object",
         {"[*M]", "[*X]", "[*O_END]", "[*O]", "[*O_END]", "[*M_END]"},
         {{"[*O]", "[*O_END]"}}},
        // Sections between objects go to the next object, as they always have.
        {"sections between objects",
         {"[*M]", "[*O]", "[*O_END]", "[*Z]", "[*O]", "[*O_END]", "[*M_END]"},
         {{"[*O]", "[*O_END]"}, {"[*Z]", "[*O]", "[*O_END]"}}},
        {"object without an end marker reads nothing",
         {"[*M]", "[*O]", "[*X]", "[*M_END]", "[*O_END]"},
         {{}}},
        // Marker names are compared exactly inside the walk.
        {"lower-case markers are plain sections",
         {"[*M]", "[*o]", "[*O]", "[*o_end]", "[*O_END]", "[*M_END]"},
         {{"[*o]", "[*O]", "[*o_end]", "[*O_END]"}}},
        {"no end of the manager", {"[*M]", "[*O]", "[*O_END]"}, {}},
        {"no manager", {"[*O]", "[*O_END]", "[*M_END]"}, {}},
        {"end of the manager first", {"[*M_END]", "[*O]", "[*O_END]", "[*M]"}, {}},
        {"objects after the end of the manager", {"[*M]", "[*M_END]", "[*O]", "[*O_END]"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto objects = Walk(Sections(c.Sections));
        ASSERT_EQ(objects.size(), c.Objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(objects[i]->Read, c.Objects[i]) << "object " << i;
            // An object the factory made but never read counts with Reads at 0.
            EXPECT_EQ(objects[i]->Reads, c.Objects[i].empty() ? 0 : 1) << "object " << i;
        }
    }
}

TEST(SectionLoading, AnObjectThatFailsToReadEndsTheWalk) {
    class TFailing : public TRecorder {
    public:
        void PopulateFromFile(const TSectionList&) override { throw EQuentivaError("cannot read"); }
    };
    int added = 0;
    std::vector<std::unique_ptr<TRecorder>> objects;
    const TSectionList sections = Sections({"[*M]", "[*O]", "[*O_END]", "[*O]", "[*O_END]", "[*M_END]"});
    // 0 and 5 are the indices of "[*M]" and "[*M_END]" in this list.
    EXPECT_THROW(ReadOwnedObjects(sections, 0, 5, "[*O]", "[*O_END]",
                                  [&]() -> IQuenStorage& {
                                      ++added;
                                      objects.push_back(std::make_unique<TFailing>());
                                      return *objects.back();
                                  }),
                 EQuentivaError);
    // The factory ran once: the first object's exception leaves ReadOwnedObjects before a second
    // object is asked for.
    EXPECT_EQ(added, 1);
}

}  // namespace
}  // namespace quentiva
