/*
 * Names dated backup copies of scheme files and recognises those names, so that only those names
 * are purged. BackupFileName puts the date-time prefix before the file name shortened by four
 * characters. IsBackupFileName checks for the shape that this produces, and PurgeOldBackups hands
 * that check to DeleteOldFiles as its filter.
 */
#include "app/Backups.h"

#include <cmath>
#include <cstdio>

#include "foundation/AppFolders.h"
#include "app/RecentFiles.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/QuentivaError.h"
#include "app/DesktopHandOver.h"
#include "foundation/TextHelpers.h"

namespace quentiva {

namespace {

// Removes the last `count` characters of UTF-8 text (continuation bytes go with
// their lead byte, so a name never ends in half a character).
std::string DropLastCharacters(std::string_view text, int count) {
    std::size_t end = text.size();
    for (int i = 0; i < count && end > 0; ++i) {
        // Stepping back over continuation bytes stops on a lead byte, so each pass removes one
        // whole character; text shorter than count gives an empty string.
        --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    }
    return std::string(text.substr(0, end));
}

}  // namespace

std::string BackupDateTimePrefix(TDateTime when) {
    constexpr long long msPerDay = 86'400'000;
    if (!std::isfinite(when) || when < 0 || when > 2'958'465.0)  // up to 31 December 9999
        throw EQuentivaError("Invalid date for a backup name");
    // Rounding to whole milliseconds before splitting days from time means a value within half a
    // millisecond of midnight moves to the next day instead of showing 23_59_59.
    const long long totalMs = std::llround(when * static_cast<double>(msPerDay));
    const long long days = totalMs / msPerDay;
    const long long msOfDay = totalMs % msPerDay;
    int year = 0, month = 0, day = 0;
    DecodeDate(static_cast<TDateTime>(days), year, month, day);
    const long long seconds = msOfDay / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%04d %02d %02d %02lld_%02lld_%02lld", year, month, day, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return text;
}

std::string BackupFileName(std::string_view backupsFolder, std::string_view fileName, TDateTime when) {
    return IncludeTrailingPathDelimiter(backupsFolder) + BackupDateTimePrefix(when) + " " +
           DropLastCharacters(ExtractFileName(fileName), 4) + ".qvd";
}

bool IsBackupFileName(std::string_view name) {
    // "yyyy mm dd hh_mm_ss " then the name, then ".qvd".
    constexpr std::string_view shape = "0000 00 00 00_00_00 ";
    constexpr std::string_view extension = ".qvd";
    // The minimum length allows an empty name part, which is what BackupFileName produces from a
    // file name of four characters or fewer.
    if (name.size() < shape.size() + extension.size() || !name.ends_with(extension)) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = name[i];
        if (shape[i] == '0' ? !(c >= '0' && c <= '9') : c != shape[i]) return false;
    }
    return true;
}

void PurgeOldBackups(const std::string& backupsFolder) {
    DeleteOldFiles(backupsFolder, BackupKeepDays, IsBackupFileName);
}

}  // namespace quentiva
