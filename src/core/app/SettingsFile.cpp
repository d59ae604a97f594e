/*
 * Reads, edits and writes sectioned key=value settings text, keeping every line it does not
 * change. LoadFromText splits the text into a list of lines, and IndexSections builds over that
 * list a table of sections, each holding its entries and the list positions of its header and key
 * lines. Reads go through these indexes. Writes change or insert single lines and extend the index
 * in place, while any removal of lines rebuilds the whole index. ReadTextFile and
 * WriteTextFileAtomically move the text to and from disk, and TSettingsFileCache keeps one parsed
 * copy per file name, reading it again only when the file's stat data change.
 */
#include "app/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"
#include "storage/SchemeText.h"

namespace quentiva {

namespace {

namespace fs = std::filesystem;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed, the same blanks the reader strips from keys and values.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Names match without regard to ASCII case: the index keys are upper-cased.
std::string UpperName(std::string_view name) {
    // Only ASCII letters are folded, so the bytes of a non-ASCII character such as "é" are left as
    // they are.
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool HasLineBreakOrNul(std::string_view text) {
    // The explicit length 3 keeps the NUL in the set; a plain string literal would end at it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A value is stored bare unless reading it back would trim or unquote it.
std::string ValueText(std::string_view value) {
    // Examples: " 5" has a leading blank, so it is written wrapped in double quotes; reading trims
    // the line and then strips those quotes, which gives back " 5". A value such as 'x' is wrapped
    // the same way, so only the outer pair is removed on reading. A lone 'x has no matching pair
    // and is written bare.
    const bool padded = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool quoted = value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back();
    if (padded || quoted) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

// A name failing these checks would either be changed by trimming on reading or cut short at its
// first "]". The throw comes before WriteString touches anything.
void CheckSectionName(std::string_view section) {
    if (section.empty() || TrimBlanks(section) != section || HasLineBreakOrNul(section) ||
        section.find(']') != std::string_view::npos)
        throw EQuentivaError("Invalid settings section name \"" + std::string(section) + "\"");
}

void CheckKeyName(std::string_view key) {
    // A key starting with "[", ";" or "#" would read back as a section line or a comment, and an
    // "=" would split it.
    if (key.empty() || TrimBlanks(key) != key || HasLineBreakOrNul(key) || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';' || key.front() == '#')
        throw EQuentivaError("Invalid settings key \"" + std::string(key) + "\"");
}

void CheckValue(std::string_view key, std::string_view value) {
    // Blanks and quotes are allowed in a value because ValueText protects them; only line breaks
    // and NUL cannot be kept on one line.
    if (HasLineBreakOrNul(value))
        throw EQuentivaError("The setting \"" + std::string(key) + "\" cannot hold a line break");
}

}  // namespace

TSettingsFile::TSettingsFile(std::string fileName) : fFileName(std::move(fileName)) {
    std::error_code ec;
    // If fs::exists fails it gives false, so the file counts as missing; an existing file that
    // cannot be read makes ReadTextFile throw out of the constructor.
    if (fs::exists(fFileName, ec)) LoadFromText(ReadTextFile(fFileName, MaxFileSize));
}

TSettingsFile::TSettingsFile(const TSettingsFile& other) : fFileName(other.fFileName), fLines(other.fLines) {
    // Copied entries would point into the other object's list, so the copy indexes its own lines.
    IndexSections();
}

TSettingsFile& TSettingsFile::operator=(const TSettingsFile& other) {
    if (this != &other) {
        fFileName = other.fFileName;
        fLines = other.fLines;
        IndexSections();
    }
    return *this;
}

void TSettingsFile::LoadFromText(std::string_view text) {
    fLines.clear();
    // Byte-order marks and line ends are not kept (every one of them, so that the text
    // written reads back to the same lines).
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Each "\n" ends one line, and a final "\n" adds no empty line: "a\r\nb\n" gives "a" and "b",
    // which ToText writes back as "a\nb\n".
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fLines.emplace_back(line);
    }
    IndexSections();
}

namespace {

// The name of a section line ("[Name]", blanks around ignored), or nothing.
std::optional<std::string_view> SectionLineName(std::string_view line) {
    // Example: " [ Fonts ] x" gives "Fonts", since text after the first "]" is ignored; "[Fonts"
    // with no "]" gives an empty name.
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[' || HasLineBreakOrNul(line)) return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::string_view();  // a broken section line
    return TrimBlanks(line.substr(1, close - 1));
}

}  // namespace

void TSettingsFile::IndexSections() {
    // Runs after loading, copying and every erase, so entry positions and the first-occurrence
    // rule always match the current lines.
    fSections.clear();
    fSectionIndex.clear();
    // The keys found so far are filed under this section; it stays null before the first section
    // line, so keys there are skipped.
    TSectionEntries* current = nullptr;
    for (auto it = fLines.begin(); it != fLines.end(); ++it) {
        const std::string_view line = TrimBlanks(*it);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        // Stray carriage returns and NULs are no part of any name or value we write.
        if (HasLineBreakOrNul(line)) continue;
        if (const auto name = SectionLineName(line)) {
            // A broken section line, or an empty name: its keys belong nowhere rather
            // than to the previous section.
            if (name->empty()) {
                current = nullptr;
                continue;
            }
            // A name seen again, in any case, reuses its section and records one more header. Keys
            // of the later block then join the same section, and EraseSection can remove both
            // blocks.
            current = FindSection(*name);
            if (current == nullptr)
                current = &AddSection(*name, it);
            else
                current->Headers.push_back(it);
            continue;
        }
        const auto eq = line.find('=');
        if (current == nullptr || eq == std::string_view::npos) continue;
        const std::string_view key = TrimBlanks(line.substr(0, eq));
        std::string_view value = TrimBlanks(line.substr(eq + 1));
        if (key.empty()) continue;
        // Trimming comes before unquoting, so blanks inside quotes survive: k=" a " gives the
        // value " a ".
        if (value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back())
            value = value.substr(1, value.size() - 2);
        // The first occurrence of a key wins.
        if (current->KeyIndex.try_emplace(UpperName(key), current->Entries.size()).second)
            current->Entries.push_back({std::string(key), std::string(value), it});
    }
}

// Sections are held on the heap, so pointers from FindSection and AddSection stay valid while
// fSections grows.
TSettingsFile::TSectionEntries& TSettingsFile::AddSection(std::string_view name, TLineList::iterator header) {
    auto section = std::make_unique<TSectionEntries>();
    section->Name = std::string(name);
    section->Headers.push_back(header);
    fSectionIndex.emplace(UpperName(name), fSections.size());
    fSections.push_back(std::move(section));
    return *fSections.back();
}

std::string TSettingsFile::ToText() const {
    std::string text;
    std::size_t size = 0;
    // The total is counted first so the string is allocated once; every line, the last included,
    // ends with "\n".
    for (const auto& line : fLines) size += line.size() + 1;
    text.reserve(size);
    for (const auto& line : fLines) {
        text += line;
        text += '\n';
    }
    return text;
}

const TSettingsFile::TSectionEntries* TSettingsFile::FindSection(std::string_view section) const {
    const auto it = fSectionIndex.find(UpperName(section));
    return it == fSectionIndex.end() ? nullptr : fSections[it->second].get();
}

TSettingsFile::TSectionEntries* TSettingsFile::FindSection(std::string_view section) {
    const auto it = fSectionIndex.find(UpperName(section));
    return it == fSectionIndex.end() ? nullptr : fSections[it->second].get();
}

const TSettingsFile::TEntry* TSettingsFile::FindEntry(std::string_view section, std::string_view key) const {
    const auto* s = FindSection(section);
    if (s == nullptr) return nullptr;
    const auto it = s->KeyIndex.find(UpperName(key));
    return it == s->KeyIndex.end() ? nullptr : &s->Entries[it->second];
}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
    const auto* e = FindEntry(section, key);
    return e ? e->Value : std::string(defaultValue);
}

// Traces: "+42" gives 42. "42x" stops before "x" and gives the default. "+" leaves nothing to
// parse and gives the default. A number outside int's range makes from_chars report an error,
// which also gives the default.
int TSettingsFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const auto* e = FindEntry(section, key);
    if (e == nullptr) return defaultValue;
    std::string_view text = e->Value;
    if (text.starts_with('+')) text.remove_prefix(1);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return defaultValue;
    return value;
}

bool TSettingsFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    const auto* e = FindEntry(section, key);
    if (e == nullptr) return defaultValue;
    const std::string& v = e->Value;
    if (SameText(v, "true") || SameText(v, "yes")) return true;
    if (SameText(v, "false") || SameText(v, "no")) return false;
    // int's minimum marks "no number", so "2" gives true, "0" false and "maybe" the default.
    constexpr int notANumber = std::numeric_limits<int>::min();
    const int n = ReadInteger(section, key, notANumber);
    if (n == notANumber) return defaultValue;
    return n != 0;
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // The three checks run before any lookup or edit, so a rejected call leaves both the lines and
    // the index unchanged.
    CheckSectionName(section);
    CheckKeyName(key);
    CheckValue(key, value);
    auto* s = FindSection(section);
    if (s == nullptr) {
        // A new section at the end, after an empty line.
        if (!fLines.empty() && !TrimBlanks(fLines.back()).empty()) fLines.emplace_back();
        const auto header = fLines.insert(fLines.end(), "[" + std::string(section) + "]");
        s = &AddSection(section, header);
    }
    const auto known = s->KeyIndex.find(UpperName(key));
    if (known != s->KeyIndex.end()) {
        TEntry& e = s->Entries[known->second];
        // The key keeps its spelling in the file, whatever case the caller used, and the whole
        // line is replaced, indentation included.
        e.Value = std::string(value);
        *e.Line = e.Key + '=' + ValueText(value);
        return;
    }
    // A new key goes after the section's last key (or its first section line).
    const auto after = s->Entries.empty() ? s->Headers.front() : s->Entries.back().Line;
    const auto line = fLines.insert(std::next(after), std::string(key) + '=' + ValueText(value));
    s->KeyIndex.emplace(UpperName(key), s->Entries.size());
    s->Entries.push_back({std::string(key), std::string(value), line});
}

void TSettingsFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TSettingsFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TSettingsFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TSettingsFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindEntry(section, key) != nullptr;
}

std::vector<std::string> TSettingsFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& s : fSections) names.push_back(s->Name);
    return names;
}

std::vector<std::string> TSettingsFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const auto* s = FindSection(section))
        for (const auto& e : s->Entries) keys.push_back(e.Key);
    return keys;
}

void TSettingsFile::DeleteKey(std::string_view section, std::string_view key) {
    const auto* e = FindEntry(section, key);
    if (e == nullptr) return;
    fLines.erase(e->Line);
    // A full reindex follows because the entry positions in KeyIndex shift, and a later duplicate
    // of the key now becomes the first occurrence.
    IndexSections();
}

void TSettingsFile::EraseSection(std::string_view section) {
    const auto* s = FindSection(section);
    if (s == nullptr) return;
    // Each of its blocks: the section line up to the next section line.
    for (const auto header : s->Headers) {
        auto it = header;
        // Comments and blank lines inside a block go with it. A broken "[..." line also stops the
        // erase. The stored headers stay valid because the index is only rebuilt after the loop.
        do {
            it = fLines.erase(it);
        } while (it != fLines.end() && !SectionLineName(*it));
    }
    IndexSections();
}

void TSettingsFile::UpdateFile() const {
    if (fFileName.empty()) throw EQuentivaError("The settings have no file name");
    SaveToFile(fFileName);
}

void TSettingsFile::SaveToFile(const std::string& fileName) const { WriteTextFileAtomically(fileName, ToText()); }

void WriteTextFileAtomically(const std::string& fileName, std::string_view text) {
    const fs::path target(fileName);
    std::error_code ec;
    // A bare file name has no parent path; the current folder is used then, and create_directories
    // leaves it alone.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::create_directories(folder, ec);
    if (ec) throw EQuentivaError("Cannot write the file \"" + fileName + "\": " + ec.message());
    // The scheme writer's replacement: through a link to the file it names, keeping
    // the file's permissions, refusing anything but a plain file.
    WriteFileBytesAtomically(fileName, text);
}

std::string ReadTextFile(const std::string& fileName, std::size_t maxSize) {
    const auto fail = [&fileName](const std::string& why) {
        return EQuentivaError("Cannot read the file \"" + fileName + "\": " + why);
    };
    // Opened without waiting, so that a pipe or a device cannot hold the program up.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw fail(std::strerror(errno));
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closer{fd};
    struct stat status {};
    // The check is made on the opened descriptor, so it applies to the very file that is read.
    if (::fstat(fd, &status) != 0) throw fail(std::strerror(errno));
    if (!S_ISREG(status.st_mode)) throw fail("it is not a plain file");
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw fail(std::strerror(errno));
        }
        if (got == 0) break;
        // The limit counts the bytes actually read, so a file that grows while it is read is still
        // stopped; exactly maxSize bytes are accepted.
        if (text.size() + static_cast<std::size_t>(got) > maxSize) throw EQuentivaError("The file \"" + fileName + "\" is too large");
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// ---- the cache ----

TSettingsFileCache::TStamp TSettingsFileCache::StampOf(const std::string& fileName) {
    struct stat status {};
    TStamp stamp;
    // A failed stat leaves Exists false, so two failed checks compare equal and a missing file is
    // not looked for again each time.
    if (::stat(fileName.c_str(), &status) != 0) return stamp;
    stamp.Exists = true;
    // Device and inode change when the file is replaced by a rename, even when its size and time
    // match.
    stamp.Device = static_cast<unsigned long long>(status.st_dev);
    stamp.Inode = static_cast<unsigned long long>(status.st_ino);
    stamp.Size = static_cast<long long>(status.st_size);
    stamp.Seconds = static_cast<long long>(status.st_mtim.tv_sec);
    stamp.Nanoseconds = static_cast<long long>(status.st_mtim.tv_nsec);
    return stamp;
}

const TSettingsFile& TSettingsFileCache::Read(const std::string& fileName) {
    // The stamp is taken before reading, so a change made during the read leaves a stamp that no
    // longer matches, and the next Read reads again.
    const TStamp stamp = StampOf(fileName);
    const auto known = fFiles.find(fileName);
    // The reference stays at one address while other names are added, since unordered_map elements
    // do not move on rehash. A later Read of the same name that finds a change replaces the
    // content behind it.
    if (known != fFiles.end() && known->second.Stamp == stamp) return known->second.Settings;
    TSettingsFile settings;
    try {
        settings = TSettingsFile(fileName);
    } catch (const EQuentivaError&) {
        // Swallowed: a settings file that cannot be read counts as empty, like a missing one.
        settings = TSettingsFile();
    }
    TCached& cached = fFiles[fileName];
    cached.Stamp = stamp;
    cached.Settings = std::move(settings);
    return cached.Settings;
}

}  // namespace quentiva
