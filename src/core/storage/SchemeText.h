#pragma once
// The text side of scheme files: splitting lines into marker sections, decoding a
// file's bytes into lines, encoding lines into bytes, and reading and replacing files.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/FileReplacement.h"
#include "foundation/unQuenInterfaces.h"

namespace quentiva {

// Scheme files are small (a large scheme holds a few thousand lines); anything far
// beyond these limits is refused rather than read into memory.
inline constexpr std::uintmax_t MaxSchemeFileBytes = 64u * 1024u * 1024u;
inline constexpr std::size_t MaxSchemeFileLines = 2'000'000;

// Turns a file's lines into a flat, ordered list of sections. Line 0 is the first
// marker whatever it holds; every later line containing "[*" is a marker. Each
// section pairs a marker with the lines up to the next marker; the lines after the
// last marker belong to no section.
void SplitIntoSections(const TLines& lines, TSectionList& sections);
TSectionList SplitIntoSections(const TLines& lines);
// The same, taking the lines' texts over instead of copying them.
TSectionList SplitIntoSections(TLines&& lines);

// The position of the "[*SCHEME]" line that a scheme text starts with once its
// leading blank lines are passed over; nullopt when anything else comes first (or
// nothing does).
std::optional<std::size_t> SchemeTextStart(const TLines& lines);
// "'<file>' is not a Quentiva scheme file: it does not start with [*SCHEME]"
std::string NotASchemeFileMessage(std::string_view fileName);

// Decodes file content into UTF-8 lines: a UTF-8 or UTF-16 (LE/BE) byte-order mark
// selects that encoding, otherwise Windows-1252. Lines end at CRLF, LF or CR; a final
// line break does not start another line. Undecodable sequences become U+FFFD.
// Raises EQuentivaError when the content holds more than MaxSchemeFileLines lines.
TLines LinesFromBytes(std::string_view bytes);

// Encodes lines as file content, each line followed by CRLF: Windows-1252 when every
// character fits, otherwise UTF-8 with a byte-order mark so that nothing is lost.
std::string BytesFromLines(const TLines& lines);

// Windows-1252 <-> UTF-8 for one text. FitsWindows1252 is false for text with a
// character outside the code page (or text that is not valid UTF-8).
std::string Windows1252ToUtf8(std::string_view text);
bool FitsWindows1252(std::string_view utf8);

// Whole file content; EQuentivaError when the file cannot be opened or read, or is
// larger than MaxSchemeFileBytes.
std::string ReadFileBytes(const std::string& fileName);
TLines ReadLinesFromFile(const std::string& fileName);

// Raises EQuentivaError naming the file when content of that many lines or bytes
// would be refused by the reader (MaxSchemeFileLines, MaxSchemeFileBytes).
void CheckSchemeFileLimits(const std::string& fileName, std::size_t lineCount, std::size_t byteCount);

// Replaces the file atomically (TFileReplacement): the content goes to a temporary
// file (".NAME.XXXXXX") in the same folder, is flushed to disk and renamed over the old
// file. A link is followed to the file it names and that file is replaced, keeping its
// permissions. Refused before anything is written: a file that is read-only ("'x' is
// read-only"), one with other names (hard links) that a replacement would separate
// from it, a link that leads nowhere or round in a loop, anything but a plain file.
// The writer's own temporary files of the same name older than a day are removed
// first. On any failure the old file is left as it was, the temporary file is removed
// and EQuentivaError is raised; a file-size limit is such a failure, not a signal.
void WriteFileBytesAtomically(const std::string& fileName, std::string_view bytes);
// The same for a scheme file's lines, refused when the reader could not read it back.
void WriteLinesToFile(const std::string& fileName, const TLines& lines);

}  // namespace quentiva
