#include "app/SettingsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "foundation/QuentivaError.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

namespace fs = std::filesystem;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A value is stored bare unless reading it back would trim or unquote it.
std::string ValueText(std::string_view value) {
    const bool padded = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool quoted = value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back();
    if (padded || quoted) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

void CheckSectionName(std::string_view section) {
    if (section.empty() || TrimBlanks(section) != section || HasLineBreakOrNul(section) ||
        section.find(']') != std::string_view::npos)
        throw EQuentivaError("Invalid settings section name \"" + std::string(section) + "\"");
}

void CheckKeyName(std::string_view key) {
    if (key.empty() || TrimBlanks(key) != key || HasLineBreakOrNul(key) || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';' || key.front() == '#')
        throw EQuentivaError("Invalid settings key \"" + std::string(key) + "\"");
}

void CheckValue(std::string_view key, std::string_view value) {
    if (HasLineBreakOrNul(value))
        throw EQuentivaError("The setting \"" + std::string(key) + "\" cannot hold a line break");
}

}  // namespace

TSettingsFile::TSettingsFile(std::string fileName) : fFileName(std::move(fileName)) {
    std::error_code ec;
    if (fs::exists(fFileName, ec)) LoadFromText(ReadTextFile(fFileName, MaxFileSize));
}

void TSettingsFile::LoadFromText(std::string_view text) {
    fSections.clear();
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    TSectionEntries* current = nullptr;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = TrimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        // Stray carriage returns and NULs are no part of any name or value we write.
        if (HasLineBreakOrNul(line)) continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos) {
                // A broken section line: its keys belong nowhere rather than to the previous section.
                current = nullptr;
                continue;
            }
            const std::string_view name = TrimBlanks(line.substr(1, close - 1));
            if (name.empty()) {
                current = nullptr;
                continue;
            }
            current = FindSection(name);
            if (current == nullptr) {
                fSections.push_back({std::string(name), {}});
                current = &fSections.back();
            }
            continue;
        }
        const auto eq = line.find('=');
        if (current == nullptr || eq == std::string_view::npos) continue;
        const std::string_view key = TrimBlanks(line.substr(0, eq));
        std::string_view value = TrimBlanks(line.substr(eq + 1));
        if (key.empty()) continue;
        if (value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back())
            value = value.substr(1, value.size() - 2);
        bool known = false;
        for (const auto& e : current->Entries)
            if (SameText(e.Key, key)) {
                known = true;
                break;
            }
        if (!known) current->Entries.push_back({std::string(key), std::string(value)});
    }
}

std::string TSettingsFile::ToText() const {
    std::string text;
    for (const auto& s : fSections) {
        if (!text.empty()) text += '\n';
        text += '[' + s.Name + "]\n";
        for (const auto& e : s.Entries) text += e.Key + '=' + ValueText(e.Value) + '\n';
    }
    return text;
}

const TSettingsFile::TSectionEntries* TSettingsFile::FindSection(std::string_view section) const {
    for (const auto& s : fSections)
        if (SameText(s.Name, section)) return &s;
    return nullptr;
}

TSettingsFile::TSectionEntries* TSettingsFile::FindSection(std::string_view section) {
    for (auto& s : fSections)
        if (SameText(s.Name, section)) return &s;
    return nullptr;
}

const TSettingsFile::TEntry* TSettingsFile::FindEntry(std::string_view section, std::string_view key) const {
    const auto* s = FindSection(section);
    if (s == nullptr) return nullptr;
    for (const auto& e : s->Entries)
        if (SameText(e.Key, key)) return &e;
    return nullptr;
}

std::string TSettingsFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
    const auto* e = FindEntry(section, key);
    return e ? e->Value : std::string(defaultValue);
}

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
    constexpr int notANumber = std::numeric_limits<int>::min();
    const int n = ReadInteger(section, key, notANumber);
    if (n == notANumber) return defaultValue;
    return n != 0;
}

void TSettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    CheckSectionName(section);
    CheckKeyName(key);
    CheckValue(key, value);
    auto* s = FindSection(section);
    if (s == nullptr) {
        fSections.push_back({std::string(section), {}});
        s = &fSections.back();
    }
    for (auto& e : s->Entries)
        if (SameText(e.Key, key)) {
            e.Value = std::string(value);
            return;
        }
    s->Entries.push_back({std::string(key), std::string(value)});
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
    for (const auto& s : fSections) names.push_back(s.Name);
    return names;
}

std::vector<std::string> TSettingsFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const auto* s = FindSection(section))
        for (const auto& e : s->Entries) keys.push_back(e.Key);
    return keys;
}

void TSettingsFile::DeleteKey(std::string_view section, std::string_view key) {
    auto* s = FindSection(section);
    if (s == nullptr) return;
    std::erase_if(s->Entries, [&](const TEntry& e) { return SameText(e.Key, key); });
}

void TSettingsFile::EraseSection(std::string_view section) {
    std::erase_if(fSections, [&](const TSectionEntries& s) { return SameText(s.Name, section); });
}

void TSettingsFile::UpdateFile() const {
    if (fFileName.empty()) throw EQuentivaError("The settings have no file name");
    SaveToFile(fFileName);
}

void TSettingsFile::SaveToFile(const std::string& fileName) const { WriteTextFileAtomically(fileName, ToText()); }

void WriteTextFileAtomically(const std::string& fileName, std::string_view text) {
    const auto fail = [&](const std::string& why) {
        return EQuentivaError("Cannot write the file \"" + fileName + "\": " + why);
    };
    const fs::path target(fileName);
    std::error_code ec;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::create_directories(folder, ec);
    if (ec) throw fail(ec.message());
    // A fresh name next to the target; O_EXCL makes sure no other file is reused, and
    // the mode lets the umask decide the permissions as for any new file.
    std::string temp;
    int fd = -1;
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                          std::to_string(counter++) + ".tmp"))
                   .string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw fail(std::strerror(errno));
    bool ok = true;
    std::string why;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            why = std::strerror(errno);
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (ok && std::rename(temp.c_str(), fileName.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw fail(why);
    }
}

std::string ReadTextFile(const std::string& fileName, std::size_t maxSize) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EQuentivaError("Cannot read the file \"" + fileName + "\"");
    std::string text;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (text.size() + got > maxSize) throw EQuentivaError("The file \"" + fileName + "\" is too large");
        text.append(buffer, got);
    }
    if (in.bad()) throw EQuentivaError("Cannot read the file \"" + fileName + "\"");
    return text;
}

}  // namespace quentiva
