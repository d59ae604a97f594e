// The shut-down purge of the backups folder, which may be the user's own folder when
// the files location is the documents folder: only the program's backups ever go.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/Backups.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::TTempFolder;
using testing::WriteWholeFile;

TEST(BackupPurge, OnlyTheProgramsOwnBackupNamesAreDeleted) {
    const TTempFolder temp;
    const std::string folder = temp.Path() + "Backups/";
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    struct TCase {
        const char* Name;
        bool Deleted;
    };
    const TCase cases[] = {
        {"2023 11 02 09_15_00 Tower.qvd", true},
        {"2023 11 02 09_15_00 Backup on Exit.qvd", true},
        {"2023 11 02 09_15_00 .qvd", true},  // the backup of a name of four characters or fewer
        {"tax-return-2023.pdf", false},
        {"Tower.qvd", false},
        {"2023 11 02 09_15_00 Tower.qvt", false},
        {"2023 11 02 09_15_00 Tower.qvd.txt", false},
        {"2023-11-02 09_15_00 Tower.qvd", false},
        {"2023 11 02 09:15:00 Tower.qvd", false},
        {"23 11 02 09_15_00 Tower.qvd", false},
        {"2023 11 02 09_15_00Tower.qvd", false},
    };
    for (const auto& c : cases) {
        WriteWholeFile(folder + c.Name, "x");
        std::filesystem::last_write_time(folder + c.Name, longAgo);
        EXPECT_EQ(IsBackupFileName(c.Name), c.Deleted) << c.Name;
    }
    // A backup name the program wrote itself is recognised.
    EXPECT_TRUE(IsBackupFileName(std::filesystem::path(BackupFileName(folder, "/h/Tower.qvd", 45356.5)).filename().string()));
    PurgeOldBackups(folder);
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(folder + c.Name), !c.Deleted) << c.Name;
}

}  // namespace
}  // namespace quentiva
