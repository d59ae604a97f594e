/*
 * Converts between a scheme file's bytes and UTF-8 lines, and groups lines into sections. Reading
 * takes a plain file's bytes in pieces under a size limit. It picks a decoding from a byte-order
 * mark (UTF-8, UTF-16 LE or BE, otherwise Windows-1252), re-encodes the text as UTF-8 and splits
 * it at CRLF, LF or CR under a line limit. Writing uses Windows-1252 when every line fits the code
 * page and marked UTF-8 otherwise, checks the same limits, then hands the bytes to the atomic file
 * replacement. Malformed input becomes U+FFFD rather than an error.
 */
#include "storage/SchemeText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/FileReplacement.h"
#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

// Put in place of any sequence that cannot be decoded: malformed UTF-8, an unpaired UTF-16
// surrogate or an odd last byte.
constexpr char32_t Replacement = 0xFFFD;

// Code points of bytes 0x80..0x9F in Windows-1252; the five unassigned bytes map to
// the C1 control of the same number, so every byte reads and writes back unchanged.
constexpr std::array<char32_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One to four bytes, chosen by the code point's size; for example 0xE9 is below 0x800, so it
// becomes 0xC0|(0xE9>>6)=0xC3 followed by 0x80|(0xE9&0x3F)=0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i] and advances i; a malformed sequence gives
// U+FFFD and advances by one byte. `valid` reports whether the sequence was well formed.
char32_t NextUtf8(std::string_view text, std::size_t& i, bool& valid) {
    const auto cp = DecodeUtf8(text, i);
    valid = cp.has_value();
    if (valid) return *cp;
    // Moving on one byte here is what lets each caller's loop get past a bad byte and reach the
    // end of its text.
    ++i;
    return Replacement;
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int Cp1252Byte(char32_t cp) {
    // Code points below 0x80 and from 0xA0 to 0xFF are their own byte; any other is looked up in
    // the table, where entry k stands for byte 0x80+k, and one absent from it gives -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (std::size_t k = 0; k < Cp1252High.size(); ++k)
        if (Cp1252High[k] == cp) return static_cast<int>(0x80 + k);
    return -1;
}

// Re-encodes the text so that each malformed sequence becomes U+FFFD and the result is well-formed
// UTF-8.
std::string Utf8FromUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    bool valid = true;
    while (i < bytes.size()) AppendUtf8(out, NextUtf8(bytes, i, valid));
    return out;
}

// Each 2-byte unit yields at most 3 UTF-8 bytes, hence the reservation of one and a half times the
// input.
std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    auto unit = [&](std::size_t at) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[at]);
        const auto b = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
    };
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        const char32_t u = unit(i);
        i += 2;
        // A high surrogate joins the low surrogate after it into one code point, e.g. 0xD83D then
        // 0xDE00 gives 0x10000+(0x3D<<10)+0x200 = 0x1F600; without one, it becomes U+FFFD and the
        // next unit is read on its own.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < bytes.size()) {
                const char32_t low = unit(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            AppendUtf8(out, Replacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, Replacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    if (i < bytes.size()) AppendUtf8(out, Replacement);  // an odd last byte
    return out;
}

// A CRLF pair counts as one break: "a\r\nb\n" gives "a" and "b", and "a\n\nb" gives "a", "" and
// "b"; a final break leaves start at the end, so no empty line follows.
TLines SplitLines(std::string_view text) {
    TLines lines;
    std::size_t start = 0;
    std::size_t i = 0;
    auto add = [&](std::size_t end) {
        // Checked before each line is added, so at most MaxSchemeFileLines lines are read, the
        // bound CheckSchemeFileLimits applies when writing.
        if (lines.size() >= MaxSchemeFileLines)
            throw EQuentivaError("The file holds too many lines to be a scheme file");
        lines.emplace_back(text.substr(start, end - start));
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            add(i);
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) add(text.size());
    return lines;
}

}  // namespace

// Clears the output first so a reused list keeps no old sections. For lines "[*A]", "x", "[*B]",
// "y" the result is the one section "[*A]" holding "x".
void SplitIntoSections(const TLines& lines, TSectionList& sections) {
    sections.clear();
    if (lines.empty()) return;
    std::size_t marker = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].find("[*") == std::string::npos) continue;
        TSection section;
        section.Name = lines[marker];
        section.Lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(marker + 1),
                             lines.begin() + static_cast<std::ptrdiff_t>(i));
        sections.push_back(std::move(section));
        marker = i;
    }
}

TSectionList SplitIntoSections(const TLines& lines) {
    TSectionList sections;
    SplitIntoSections(lines, sections);
    return sections;
}

// Walks as the copying version does, but moves each marker and its lines out of the argument,
// leaving those entries of `lines` in a moved-from state.
TSectionList SplitIntoSections(TLines&& lines) {
    TSectionList sections;
    if (lines.empty()) return sections;
    std::size_t marker = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].find("[*") == std::string::npos) continue;
        // Only lines before i are taken, so the marker test never sees a taken line.
        TSection& section = sections.emplace_back();
        section.Name = std::move(lines[marker]);
        section.Lines.assign(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(marker + 1)),
                             std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(i)));
        marker = i;
    }
    return sections;
}

// Spaces and tabs around each line are ignored and blank lines skipped; the first line with text
// decides, compared through SameText.
std::optional<std::size_t> SchemeTextStart(const TLines& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (SameText(line, "[*SCHEME]")) return i;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string NotASchemeFileMessage(std::string_view fileName) {
    return "'" + std::string(fileName) + "' is not a Quentiva scheme file: it does not start with [*SCHEME]";
}

// Bytes 0x80..0x9F go through the table and every other byte to the code point of the same number,
// e.g. 0xE9 to U+00E9, written as 0xC3 0xA9.
std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 && c <= 0x9F)
            AppendUtf8(out, Cp1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

bool FitsWindows1252(std::string_view utf8) {
    std::size_t i = 0;
    bool valid = true;
    while (i < utf8.size()) {
        const char32_t cp = NextUtf8(utf8, i, valid);
        if (!valid || Cp1252Byte(cp) < 0) return false;
    }
    return true;
}

// A mark is stripped before decoding. Unmarked bytes are read as Windows-1252, which is what
// BytesFromLines writes when every line fits, so a written file reads back through the decoding it
// was written with.
TLines LinesFromBytes(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return SplitLines(Utf8FromUtf8(bytes.substr(3)));
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return SplitLines(Utf8FromUtf16(bytes.substr(2), false));
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return SplitLines(Utf8FromUtf16(bytes.substr(2), true));
    return SplitLines(Windows1252ToUtf8(bytes));
}

// Each line is counted with its two CRLF bytes, and three more are reserved for the UTF-8 mark.
std::string BytesFromLines(const TLines& lines) {
    bool fits = true;
    std::size_t total = 0;
    for (const auto& line : lines) {
        total += line.size() + 2;
        if (fits && !FitsWindows1252(line)) fits = false;
    }
    std::string out;
    out.reserve(total + 3);
    // Every line passed FitsWindows1252, so each code point has a byte and Cp1252Byte never gives
    // -1 in this branch.
    if (fits) {
        for (const auto& line : lines) {
            std::size_t i = 0;
            bool valid = true;
            while (i < line.size()) out += static_cast<char>(Cp1252Byte(NextUtf8(line, i, valid)));
            out += "\r\n";
        }
    } else {
        // Lines go through Utf8FromUtf8, so any malformed bytes in them are written as U+FFFD.
        out += "\xEF\xBB\xBF";
        for (const auto& line : lines) {
            out += Utf8FromUtf8(line);
            out += "\r\n";
        }
    }
    return out;
}

std::string ReadFileBytes(const std::string& fileName) {
    // Opened without waiting, so that a pipe or a device never holds the reader up;
    // anything but a plain file is then refused.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        throw EQuentivaError("Cannot open file \"" + fileName + "\": " + SystemMessage(error));
    }
    // Closes the descriptor on every way out of the function, including each throw below.
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        throw EQuentivaError("Cannot read file \"" + fileName + "\": " + SystemMessage(error));
    }
    if (S_ISDIR(status.st_mode)) throw EQuentivaError("Cannot open file \"" + fileName + "\": it is a folder");
    if (!S_ISREG(status.st_mode))
        throw EQuentivaError("Cannot open file \"" + fileName + "\": it is not a plain file");
    std::string bytes;
    std::array<char, 65536> buffer{};
    // Read in pieces rather than trusting the reported size.
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            const int error = errno;
            // A read interrupted by a signal is retried; any other failure is raised with the
            // system's message.
            if (error == EINTR) continue;
            throw EQuentivaError("Cannot read file \"" + fileName + "\": " + SystemMessage(error));
        }
        if (got == 0) break;
        // Checked before appending, so content of exactly MaxSchemeFileBytes is accepted and one
        // byte more is refused, matching the bound CheckSchemeFileLimits uses.
        if (bytes.size() + static_cast<std::size_t>(got) > MaxSchemeFileBytes)
            throw EQuentivaError("File \"" + fileName + "\" is too large to be a scheme file");
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return bytes;
}

TLines ReadLinesFromFile(const std::string& fileName) { return LinesFromBytes(ReadFileBytes(fileName)); }

void CheckSchemeFileLimits(const std::string& fileName, std::size_t lineCount, std::size_t byteCount) {
    if (lineCount > MaxSchemeFileLines)
        throw EQuentivaError("Cannot save file \"" + fileName + "\": the scheme needs " + std::to_string(lineCount) +
                             " lines, more than the " + std::to_string(MaxSchemeFileLines) +
                             " a scheme file may hold, so it could not be opened again");
    if (byteCount > MaxSchemeFileBytes)
        throw EQuentivaError("Cannot save file \"" + fileName + "\": the scheme needs " + std::to_string(byteCount) +
                             " bytes, more than the " + std::to_string(MaxSchemeFileBytes) +
                             " a scheme file may hold, so it could not be opened again");
}

void WriteFileBytesAtomically(const std::string& fileName, std::string_view bytes) {
    ReplaceFileContent(fileName, bytes);
}

void WriteLinesToFile(const std::string& fileName, const TLines& lines) {
    // A file the reader would refuse is never written, and the old one stays.
    CheckSchemeFileLimits(fileName, lines.size(), 0);
    const std::string bytes = BytesFromLines(lines);
    CheckSchemeFileLimits(fileName, lines.size(), bytes.size());
    WriteFileBytesAtomically(fileName, bytes);
}

}  // namespace quentiva
