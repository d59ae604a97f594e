#pragma once
// Dated backup copies of scheme files, kept in the backups folder for 60 days.
#include <string>
#include <string_view>

#include "foundation/unQuenTypes.h"

namespace quentiva {

inline constexpr double BackupKeepDays = 60;

// "yyyy mm dd hh_mm_ss" of a date-time (to the nearest millisecond, then truncated
// to the second).
std::string BackupDateTimePrefix(TDateTime when);

// The backup of a file name: its file-name part with the last four characters (the
// extension and its dot) removed, preceded by the date-time prefix and a space,
// followed by ".qvd", in the backups folder ("/h/Backups/" + "2024 03 05 14_07_09 Tower.qvd").
std::string BackupFileName(std::string_view backupsFolder, std::string_view fileName, TDateTime when);

// Whether a file name is one this program gives its backups: the date-time prefix, a
// space, a name and ".qvd" ("2024 03 05 14_07_09 Tower.qvd").
bool IsBackupFileName(std::string_view name);

// Deletes the backups in the backups folder last written more than 60 days ago. Only
// names the program writes go: the folder may be shared with the user's own files.
void PurgeOldBackups(const std::string& backupsFolder);

}  // namespace quentiva
