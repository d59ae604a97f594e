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
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quentiva {

class TSettingsFile {
public:
    // Files larger than this are refused rather than read.
    static constexpr std::size_t MaxFileSize = 4 * 1024 * 1024;

    TSettingsFile() = default;
    // Reads the file when it exists; a missing file gives empty settings. A file that
    // exists but cannot be read raises EQuentivaError.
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
    // replaced atomically (temporary file, then rename); failures raise EQuentivaError.
    void UpdateFile() const;
    void SaveToFile(const std::string& fileName) const;

private:
    struct TEntry {
        std::string Key;
        std::string Value;
    };
    struct TSectionEntries {
        std::string Name;
        std::vector<TEntry> Entries;
    };

    const TSectionEntries* FindSection(std::string_view section) const;
    TSectionEntries* FindSection(std::string_view section);
    const TEntry* FindEntry(std::string_view section, std::string_view key) const;

    std::string fFileName;
    std::vector<TSectionEntries> fSections;
};

// Writes text to a file atomically: a temporary file in the same folder is written,
// flushed and renamed over the target, creating the folder when missing. Raises
// EQuentivaError naming the file when anything fails; the old file is then intact.
void WriteTextFileAtomically(const std::string& fileName, std::string_view text);

// Reads a whole file; raises EQuentivaError naming the file when it cannot be read or
// is larger than maxSize bytes.
std::string ReadTextFile(const std::string& fileName, std::size_t maxSize);

}  // namespace quentiva
