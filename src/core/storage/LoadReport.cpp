/*
 * Checks a scheme file's marker structure and the sections no loader reads, and keeps a per-thread
 * stack of skipped-line tallies. MissingEndMarkers treats open objects as a stack: an end marker
 * closes its object and anything still open inside it. UnreadSectionLines counts the non-blank
 * lines of every section after the first that is not under a known start marker. The two message
 * functions turn those findings into text. Tallies nest through a thread-local pointer, so each
 * must be destroyed in the reverse order of its construction, on the same thread.
 */
#include "storage/LoadReport.h"

#include <algorithm>
#include <array>

namespace quentiva {

namespace {

// The innermost live tally of this thread, or null. Each tally's constructor pushes itself here
// and its destructor restores the one it displaced.
thread_local TSkippedLineTally* CurrentTally = nullptr;

// The object markers of the format, in file order; each pairs "[*NAME]" with "[*NAME_END]".
constexpr std::array<std::string_view, 11> ObjectNames = {
    "SCHEME", "UNIT_MANAGER", "UNIT", "UNITSALES_MANAGER", "UNITSALE", "COST_GROUP_MANAGER",
    "COST_GROUP", "COST", "MONTH_PERCENTAGE", "LOAN_MANAGER", "LOAN"};
// What every complete file ends, in file order.
constexpr std::array<std::string_view, 4> RequiredEnds = {"[*UNIT_MANAGER_END]", "[*COST_GROUP_MANAGER_END]",
                                                          "[*LOAN_MANAGER_END]", "[*SCHEME_END]"};

std::string StartMarker(std::string_view name) { return "[*" + std::string(name) + "]"; }
std::string EndMarker(std::string_view name) { return "[*" + std::string(name) + "_END]"; }

// The object a marker line opens or closes (exact text, as the loaders compare).
bool MarkerOf(std::string_view line, std::string_view& name, bool& isEnd) {
    // Four characters is the shortest possible marker, as in "[*X]". Only then is the line
    // compared with both forms of every known name, so unknown names and lines with surrounding
    // spaces never match.
    if (line.size() < 4 || !line.starts_with("[*") || line.back() != ']') return false;
    for (const auto candidate : ObjectNames) {
        if (line == StartMarker(candidate)) {
            name = candidate;
            isEnd = false;
            return true;
        }
        if (line == EndMarker(candidate)) {
            name = candidate;
            isEnd = true;
            return true;
        }
    }
    return false;
}

// An empty line counts as blank too. Only spaces and tabs are ignored.
bool IsBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

TSkippedLineTally::TSkippedLineTally() : fPrevious(CurrentTally) { CurrentTally = this; }

TSkippedLineTally::~TSkippedLineTally() { CurrentTally = fPrevious; }

void TSkippedLineTally::NoteSkippedLines(int lines) {
    if (CurrentTally != nullptr) CurrentTally->Add(lines);
}

bool TSkippedLineTally::Active() { return CurrentTally != nullptr; }

std::vector<std::string> MissingEndMarkers(const TLines& lines) {
    std::vector<std::string_view> open;
    std::vector<std::string> seenEnds;
    for (const auto& line : lines) {
        if (line.find("[*") == std::string::npos) continue;
        std::string_view name;
        bool isEnd = false;
        if (!MarkerOf(line, name, isEnd)) continue;
        if (!isEnd) {
            open.push_back(name);
            continue;
        }
        seenEnds.push_back(line);
        // An end closes its object and whatever was left open inside it.
        const auto it = std::find(open.rbegin(), open.rend(), name);
        // The innermost open object of that name is erased together with everything above it. An
        // end with no matching open object is only recorded in seenEnds. Example: with SCHEME,
        // UNIT_MANAGER and UNIT open, "[*UNIT_MANAGER_END]" leaves only SCHEME open.
        if (it != open.rend()) open.erase(std::next(it).base(), open.end());
    }
    std::vector<std::string> missing;
    const auto isTopLevel = [](std::string_view end) {
        return std::find(RequiredEnds.begin(), RequiredEnds.end(), end) != RequiredEnds.end();
    };
    // Objects still open, innermost first. The top-level ends are left to the next loop so that
    // they come out in their fixed order. For a file that stops after [*SCHEME], [*UNIT_MANAGER],
    // [*UNIT], the result is [*UNIT_END] followed by all four required ends.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        const std::string end = EndMarker(*it);
        if (!isTopLevel(end)) missing.push_back(end);
    }
    // A required end is missing when it never appeared or when its object was opened again after
    // it. substr(2, size - 7) strips "[*" and "_END]": "[*SCHEME_END]", 13 characters long, gives
    // "SCHEME".
    for (const auto end : RequiredEnds)
        if (std::find(seenEnds.begin(), seenEnds.end(), end) == seenEnds.end() ||
            std::find(open.begin(), open.end(), end.substr(2, end.size() - 7)) != open.end())
            missing.emplace_back(end);
    return missing;
}

int UnreadSectionLines(const TSectionList& sections) {
    int count = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::string_view name;
        bool isEnd = false;
        // The first section is the scheme's whatever its marker says.
        if (i == 0 || (MarkerOf(sections[i].Name, name, isEnd) && !isEnd)) continue;
        for (const auto& line : sections[i].Lines)
            if (!IsBlankLine(line)) ++count;
    }
    return count;
}

std::string FileEndsBeforeMessage(std::string_view endMarker) {
    return "The file ends before " + std::string(endMarker) + ": it may be incomplete";
}

std::string UnreadLinesMessage(int count) {
    // A count of zero gives "0 lines".
    return std::to_string(count) + (count == 1 ? " line" : " lines") + " could not be read";
}

}  // namespace quentiva
