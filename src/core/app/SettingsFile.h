#pragma once
// The sections-and-keys settings files ("quentiva.ini" and its siblings), read and
// written without any toolkit so that the command-line tool needs none.
//
// Format: "[Section]" lines open a section, "Key=Value" lines follow; blank lines and
// lines starting with ";" or "#" are ignored, as are keys before the first section.
// Section and key names match without regard to ASCII case; when a name occurs twice
// the first occurrence wins. Keys and values are trimmed of spaces and tabs, and a
// value wrapped in a matching pair of quotes loses them, so values that would not
// survive that are written quoted. The text is UTF-8 (a UTF-8 byte-order mark is
// skipped), lines end with LF on writing and with LF or CRLF on reading.
//
// Rewriting keeps the file as it was but for the values written: comments, blank
// lines, lines before the first section, unknown keys and their order all stay, and a
// new key goes after the last key of its section. Sections and keys are indexed, so
// reading and writing take time in proportion to the size of the file.
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quentiva {

class TSettingsFile {
public:
    // Files larger than this are refused rather than read.
    static constexpr std::size_t MaxFileSize = 4 * 1024 * 1024;

    TSettingsFile() = default;
    // A copy indexes its own lines.
    TSettingsFile(const TSettingsFile& other);
    TSettingsFile& operator=(const TSettingsFile& other);
    TSettingsFile(TSettingsFile&&) noexcept = default;
    TSettingsFile& operator=(TSettingsFile&&) noexcept = default;
    // Reads the file when it exists; a missing file gives empty settings. A file that
    // exists but cannot be read, or is not a plain file (a pipe would hold the program
    // up), raises EQuentivaError.
    explicit TSettingsFile(std::string fileName);

    const std::string& FileName() const { return fFileName; }

    // Replaces the content with the settings parsed from the text (never fails).
    void LoadFromText(std::string_view text);
    std::string ToText() const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Integers in decimal with an optional sign; anything else gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // "1"/"0" as written, any other whole number (non-zero is true), and
    // "true"/"false"/"yes"/"no"; anything else gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Names and values that could not be read back unchanged (line breaks, "]" in a
    // section name, "=" in a key, empty names) raise EQuentivaError and change nothing.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;  // the key names
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

    // Writes the settings to FileName, creating its folder when missing. The file is
    // replaced atomically (temporary file, then rename), through a symbolic link to the
    // file it names, keeping the file's permissions; failures raise EQuentivaError.
    void UpdateFile() const;
    void SaveToFile(const std::string& fileName) const;

private:
    // The file's lines as they stand; a line a key was written to is rewritten.
    using TLineList = std::list<std::string>;
    struct TEntry {
        std::string Key;
        std::string Value;
        TLineList::iterator Line;
    };
    struct TSectionEntries {
        std::string Name;
        std::vector<TEntry> Entries;
        std::unordered_map<std::string, std::size_t> KeyIndex;  // upper-cased key -> entry
        // Every "[Name]" line of the section (a name may come back later in the file).
        std::vector<TLineList::iterator> Headers;
    };

    const TSectionEntries* FindSection(std::string_view section) const;
    TSectionEntries* FindSection(std::string_view section);
    const TEntry* FindEntry(std::string_view section, std::string_view key) const;
    TSectionEntries& AddSection(std::string_view name, TLineList::iterator header);
    void IndexSections();

    std::string fFileName;
    TLineList fLines;
    std::vector<std::unique_ptr<TSectionEntries>> fSections;
    std::unordered_map<std::string, std::size_t> fSectionIndex;  // upper-cased name -> section
};

// Caches a settings file read leniently: a file that cannot be read counts as empty,
// like a missing one, so a damaged file never stops the program. The file is read
// again only when it changed (size, time or file), so an operation that reads several
// settings reads the file once.
class TSettingsFileCache {
public:
    const TSettingsFile& Read(const std::string& fileName);

private:
    struct TStamp {
        bool Exists = false;
        unsigned long long Device = 0, Inode = 0;
        long long Size = 0, Seconds = 0, Nanoseconds = 0;
        bool operator==(const TStamp&) const = default;
    };
    struct TCached {
        TStamp Stamp;
        TSettingsFile Settings;
    };
    static TStamp StampOf(const std::string& fileName);
    std::unordered_map<std::string, TCached> fFiles;
};

// Writes text to a file atomically: a temporary file in the same folder is written,
// flushed and renamed over the target, creating the folder when missing. Raises
// EQuentivaError naming the file when anything fails; the old file is then intact.
void WriteTextFileAtomically(const std::string& fileName, std::string_view text);

// Reads a whole file; raises EQuentivaError naming the file and the reason when it
// cannot be read, is not a plain file (opened without waiting, so a pipe cannot hold
// the program up) or is larger than maxSize bytes.
std::string ReadTextFile(const std::string& fileName, std::size_t maxSize);

}  // namespace quentiva
