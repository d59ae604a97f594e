/*
 * Tests for the backup helpers. BackupDateTimePrefix turns a serial date-time into a "yyyy mm dd
 * hh_mm_ss" stamp. BackupFileName joins a folder, that stamp and the source file's name, with the
 * name's last four characters replaced by ".qvd". PurgeOldBackups deletes program-named backups
 * whose modification time is more than sixty days old. Serials count whole days, with the fraction
 * giving the time of day.
 */
#include "app/Backups.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/QuentivaError.h"

namespace quentiva {
namespace {

using testing::TTempFolder;
using testing::WriteWholeFile;

// 5 March 2024 is serial 45356 (1 January 2024 is 45292, plus 31 + 29 + 4 days).
constexpr TDateTime March5th2024 = 45356;

// Adds the time of day as a fraction of 86400 seconds; for example 14:07:09 is 50829 seconds,
// about 0.5883 of a day, added to the day's serial.
TDateTime At(TDateTime day, int h, int m, double s) { return day + (h * 3600 + m * 60 + s) / 86400.0; }

TEST(BackupsTest, DateTimePrefix) {
    struct TCase {
        TDateTime When;
        const char* Expected;
    };
    // A fraction of a second is dropped, so 23:59:59.4 stays in second 59. Serial 1 gives 31
    // December 1899, so serial 0 is the day before.
    const std::vector<TCase> cases = {
        {March5th2024, "2024 03 05 00_00_00"},
        {At(March5th2024, 14, 7, 9), "2024 03 05 14_07_09"},
        {At(March5th2024, 23, 59, 59.4), "2024 03 05 23_59_59"},
        // A time within half a millisecond of midnight belongs to the next day.
        {At(March5th2024, 23, 59, 59.9999), "2024 03 06 00_00_00"},
        {1, "1899 12 31 00_00_00"},
    };
    for (const auto& c : cases) EXPECT_EQ(BackupDateTimePrefix(c.When), c.Expected) << c.When;
    // Checks the hand-derived constant against EncodeDate, so every expected stamp above rests on
    // a confirmed serial.
    EXPECT_EQ(EncodeDate(2024, 3, 5), March5th2024);
}

TEST(BackupsTest, BackupNameDropsTheExtensionAndAddsThePrefix) {
    struct TCase {
        const char* FileName;
        const char* Expected;
    };
    const TDateTime when = At(March5th2024, 14, 7, 9);
    // Folder and extension are dropped and ".qvd" is always added, even for a ".qvt" template.
    // "abc" is shorter than four characters, so nothing of it survives. "ab€.q" is five
    // characters, so only "a" remains.
    const std::vector<TCase> cases = {
        {"/home/u/Quentiva/Tower Block.qvd", "/b/2024 03 05 14_07_09 Tower Block.qvd"},
        {"/home/u/Quentiva/Templates/Office.qvt", "/b/2024 03 05 14_07_09 Office.qvd"},
        {"/home/u/Quentiva/Backup on Exit.qvd", "/b/2024 03 05 14_07_09 Backup on Exit.qvd"},
        {"plain.qvd", "/b/2024 03 05 14_07_09 plain.qvd"},
        // The last four characters go whatever they are.
        {"/x/abc", "/b/2024 03 05 14_07_09 .qvd"},
        // Characters, not bytes: the euro sign is three bytes but one character.
        {"/x/Caf\xC3\xA9\xE2\x82\xAC.txt", "/b/2024 03 05 14_07_09 Caf\xC3\xA9\xE2\x82\xAC.qvd"},
        {"/x/ab\xE2\x82\xAC.q", "/b/2024 03 05 14_07_09 a.qvd"},
    };
    // The folder "/b" has no trailing separator, yet every result has one after it, so
    // BackupFileName adds it.
    for (const auto& c : cases) EXPECT_EQ(BackupFileName("/b", c.FileName, when), c.Expected) << c.FileName;
}

TEST(BackupsTest, TwoSavesOfOneFileDifferOnlyInThePrefix) {
    const std::string first = BackupFileName("/b/", "/h/Scheme.qvd", At(March5th2024, 9, 0, 0));
    const std::string second = BackupFileName("/b/", "/h/Scheme.qvd", At(March5th2024, 9, 0, 1));
    EXPECT_NE(first, second);
    // "/b/" plus the 19-character stamp is 22 characters, so the remainder starts at the space
    // before the scheme's name.
    const std::size_t prefix = std::string("/b/yyyy mm dd hh_mm_ss").size();
    EXPECT_EQ(first.substr(prefix), second.substr(prefix));
    EXPECT_EQ(first.substr(prefix), " Scheme.qvd");
}

// A negative serial, an enormous one and NaN have no calendar date, so each must raise
// EQuentivaError rather than produce a stamp.
TEST(BackupsTest, ImpossibleDatesRaise) {
    for (const double when : {-1.0, 1e300, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(BackupDateTimePrefix(when), EQuentivaError) << when;
}

// Ages of 59 and 61 days bracket the sixty-day limit. "fresh" carries a 2024 stamp but is kept, so
// age comes from the file's modification time, not from the date in its name.
TEST(BackupsTest, PurgeDeletesOnlyBackupsOlderThanSixtyDays) {
    TTempFolder temp;
    const std::string folder = temp.Path() + "Backups/";
    const auto now = std::filesystem::file_time_type::clock::now();
    struct TCase {
        const char* Name;
        int AgeDays;
        bool Kept;
    };
    // Backup names as the program writes them; other names are the user's (see the test below).
    const std::vector<TCase> cases = {{"2024 03 05 14_07_09 fresh.qvd", 0, true},
                                      {"2024 03 05 14_07_09 fiftynine.qvd", 59, true},
                                      {"2024 03 05 14_07_09 sixtyone.qvd", 61, false},
                                      {"2023 03 05 14_07_09 Backup on Exit.qvd", 365, false}};
    for (const auto& c : cases) {
        WriteWholeFile(folder + c.Name, "x");
        std::filesystem::last_write_time(folder + c.Name, now - std::chrono::hours(24 * c.AgeDays));
    }
    PurgeOldBackups(folder);
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(folder + c.Name), c.Kept) << c.Name;
}

}  // namespace
}  // namespace quentiva
