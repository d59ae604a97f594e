/*
 * Tests for FindInstallFolders, which takes the program folder and finds the examples folder,
 * default template and user guide. It finds them either in an installed share/ tree beside the
 * program folder or through a build-folder note placed next to the program. Each layout is written
 * into a fresh scratch tree around "bin/", and the result is compared field by field.
 * FromBuildFolder reports whether the note was used.
 */
#include "app/InstallFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace quentiva {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;
using testing::WriteWholeFile;

// A program folder "bin/" inside a scratch tree, with the files of a layout around it.
// Expected paths are relative to the tree; "" expects nothing found.
struct TLayoutCase {
    const char* Name;
    // Paths relative to the tree root, each written as a one-byte file before the search.
    std::vector<std::string> Files = {};
    std::string Note = {};  // the build folder's note beside the program; "" for none
    // The expected examples folder relative to the root, or "" when it must not be found; the two
    // fields below work the same way.
    std::string Examples = {};
    std::string DefaultTemplate = {};
    std::string UserGuide = {};
    bool FromBuildFolder = false;
};

const std::string InstalledExamples = "share/quentiva/examples/WorkedExample.qvd";
const std::string InstalledTemplate = "share/quentiva/templates/DefaultTemplate_UK_VAT_20.qvt";
const std::string InstalledGuide = "share/doc/quentiva/guide/index.html";
// "@" stands for the tree root and is replaced before the note is written, so "@/source/" becomes
// the root plus "source/".
const std::string NoteToSourceAndBuild =
    "; written by the build\n[Folders]\nExamples=@/source/examples/\n"
    "DefaultTemplate=@/source/examples/DefaultTemplate_UK_VAT_20.qvt\nUserGuide=@/build/docs/guide/index.html\n";

// The share/ files win over a note, and then FromBuildFolder is false. A note whose places are
// gone, or that cannot be read as settings, still sets FromBuildFolder but finds nothing. Examples
// elsewhere in the tree are not found.
const TLayoutCase LayoutCases[] = {
    {.Name = "installed tree",
     .Files = {InstalledExamples, InstalledTemplate, InstalledGuide},
     .Examples = "share/quentiva/examples/",
     .DefaultTemplate = InstalledTemplate,
     .UserGuide = InstalledGuide,
     .FromBuildFolder = false},
    {.Name = "installed tree without the guide",
     .Files = {InstalledExamples, InstalledTemplate},
     .Examples = "share/quentiva/examples/",
     .DefaultTemplate = InstalledTemplate,
     .FromBuildFolder = false},
    {.Name = "build folder note",
     .Files = {"source/examples/TestData.qvd", "source/examples/DefaultTemplate_UK_VAT_20.qvt",
               "build/docs/guide/index.html"},
     .Note = NoteToSourceAndBuild,
     .Examples = "source/examples/",
     .DefaultTemplate = "source/examples/DefaultTemplate_UK_VAT_20.qvt",
     .UserGuide = "build/docs/guide/index.html",
     .FromBuildFolder = true},
    {.Name = "the install tree wins over a note",
     .Files = {InstalledExamples, InstalledTemplate, "source/examples/TestData.qvd"},
     .Note = NoteToSourceAndBuild,
     .Examples = "share/quentiva/examples/",
     .DefaultTemplate = InstalledTemplate,
     .FromBuildFolder = false},
    {.Name = "a note naming places that are gone",
     .Note = NoteToSourceAndBuild,
     .FromBuildFolder = true},
    {.Name = "a note that is no settings text", .Note = "\x01\x02 not [ a = note", .FromBuildFolder = true},
    {.Name = "neither", .Files = {"elsewhere/examples/TestData.qvd"}, .FromBuildFolder = false},
};

// Turns an expected relative path into a full one, keeping "" as "" so nothing-found cases compare
// against an empty result.
std::string Expected(const std::string& root, const std::string& relative) {
    return relative.empty() ? std::string() : root + relative;
}

TEST(InstallFolders, FoundFromTheProgramFolder) {
    for (const TLayoutCase& layout : LayoutCases) {
        SCOPED_TRACE(layout.Name);
        const TTempFolder scratch;
        // The scratch path is resolved first, and every expected path and the note's "@" are built
        // from this form.
        const std::string root = fs::weakly_canonical(scratch.Path()).string() + "/";
        fs::create_directories(root + "bin");
        for (const std::string& file : layout.Files) WriteWholeFile(root + file, "x");
        if (!layout.Note.empty()) {
            std::string note = layout.Note;
            for (std::size_t at = note.find('@'); at != std::string::npos; at = note.find('@'))
                note.replace(at, 1, root.substr(0, root.size() - 1));
            WriteWholeFile(root + "bin/" + std::string(BuildFolderNoteName), note);
        }

        const TInstallFolders found = FindInstallFolders(root + "bin/");
        EXPECT_EQ(found.Examples, Expected(root, layout.Examples));
        EXPECT_EQ(found.DefaultTemplate, Expected(root, layout.DefaultTemplate));
        EXPECT_EQ(found.UserGuide, Expected(root, layout.UserGuide));
        EXPECT_EQ(found.FromBuildFolder, layout.FromBuildFolder);
    }
}

// A folder with the note's name counts as no note, so FromBuildFolder is false and nothing is
// found.
TEST(InstallFolders, ANoteThatIsAFolderCountsAsNone) {
    const TTempFolder scratch;
    fs::create_directories(scratch.Path() + "bin/" + std::string(BuildFolderNoteName));
    const TInstallFolders found = FindInstallFolders(scratch.Path() + "bin/");
    EXPECT_FALSE(found.FromBuildFolder);
    EXPECT_TRUE(found.Examples.empty());
}

}  // namespace
}  // namespace quentiva
