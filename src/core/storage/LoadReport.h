#pragma once
// What a load could not take from a scheme file, so that a damaged file says so
// instead of appraising quietly with parts missing: the end markers a file lacks and
// the number of lines the reader had to skip.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/unQuenInterfaces.h"

namespace quentiva {

// Counts the lines that the property reader skips on this thread while it lives
// (tallies nest; only the innermost counts). Loads without a tally count nothing.
class TSkippedLineTally {
public:
    TSkippedLineTally();
    ~TSkippedLineTally();
    TSkippedLineTally(const TSkippedLineTally&) = delete;
    TSkippedLineTally& operator=(const TSkippedLineTally&) = delete;

    int Count() const { return fCount; }
    void Add(int lines) { fCount += lines; }
    // Adds to the current tally of this thread, if there is one.
    static void NoteSkippedLine() { NoteSkippedLines(1); }
    static void NoteSkippedLines(int lines);
    // Whether this thread has a tally to count into.
    static bool Active();

private:
    TSkippedLineTally* fPrevious;
    int fCount = 0;
};

// The end markers a file's structure lacks at its end, in the order a complete file
// would hold them: those of the objects still open where the file stops, innermost
// first, then those of the three managers and of the scheme that never came.
std::vector<std::string> MissingEndMarkers(const TLines& lines);

// The lines, blank ones left out, of the sections that no loader reads: those under
// an end marker or under a marker the format does not know.
int UnreadSectionLines(const TSectionList& sections);

// "The file ends before [*X_END]: it may be incomplete"
std::string FileEndsBeforeMessage(std::string_view endMarker);
// "12 lines could not be read" ("1 line ...")
std::string UnreadLinesMessage(int count);

}  // namespace quentiva
