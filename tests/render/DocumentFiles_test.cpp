// The document writers' files: every write and the final flush are checked, so a disk
// that fills up (here a file-size limit, which needs no mount) is an error naming the
// reason, and the older document keeps every byte with nothing left beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "foundation/DateTimeUtils.h"
#include "foundation/FileReplacement.h"
#include "render/DocumentWriters.h"
#include "render/RtfWriter.h"
#include "support/AllReportsJob.h"
#include "support/SchemeGenerator.h"
#include "support/SpecialFiles.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::FolderEntries;
using testing::ReadWholeFile;
using testing::TTempFolder;
using testing::WriteWholeFile;

const std::string Older = "older document";

using TWriter = std::function<void(testing::TAllReportsJob& job, const std::string& file)>;

struct TWriterCase {
    const char* Name;
    TWriter Write;
};

const TWriterCase Writers[] = {
    {"pdf in parts",
     [](testing::TAllReportsJob& job, const std::string& file) {
         WriteReportsPdf(job.Reporter, job.Charts, job.Request, {}, file);
     }},
    {"pdf whole",
     [](testing::TAllReportsJob& job, const std::string& file) {
         WritePdf(*AssembleReportDocument(job.Reporter, job.Charts, job.Request), job.Request.Page, {}, file);
     }},
    {"rtf",
     [](testing::TAllReportsJob& job, const std::string& file) {
         WriteRtf(*AssembleReportDocument(job.Reporter, job.Charts, job.Request), job.Request.Page, file);
     }},
    {"odt",
     [](testing::TAllReportsJob& job, const std::string& file) {
         WriteOdt(*AssembleReportDocument(job.Reporter, job.Charts, job.Request), file);
     }},
};

// Run in a child process: each writer under a file-size limit of 16 KB, less than any
// of the documents. Ends with 0 when every one failed with the system's reason and
// left the older file alone, else with the number of the first that did not.
[[noreturn]] void WriteEveryDocumentUnderAFileSizeLimit(const std::string& folder) {
    auto scheme = GenerateScheme({4, 36});
    scheme->UpdateCalculation();
    const rlimit limit{16384, 16384};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int number = 0;
    for (const TWriterCase& writer : Writers) {
        ++number;
        const std::string file = folder + "document";
        WriteWholeFile(file, Older);
        testing::TAllReportsJob job(*scheme, EncodeDate(2024, 1, 9));
        std::string error;
        try {
            writer.Write(job, file);
        } catch (const EQuentivaError& e) {
            error = e.what();
        }
        const bool ok = error == "Cannot save file \"" + file + "\": File too large" && ReadWholeFile(file) == Older &&
                        FolderEntries(folder).size() == 1;
        if (!ok) {
            std::fprintf(stderr, "%s: %s\n", writer.Name, error.c_str());
            std::_Exit(number);
        }
    }
    std::_Exit(0);
}

TEST(DocumentFilesDeathTest, AFullDiskLeavesTheOlderDocumentByteForByte) {
    // Qt and the PDF writer's thread are started afresh in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TTempFolder folder;
    EXPECT_EXIT(WriteEveryDocumentUnderAFileSizeLimit(folder.Path()), ::testing::ExitedWithCode(0), "");
}

// Without a limit the same writers replace the older file through a link, which stays,
// and the replaced file keeps its mode.
TEST(DocumentFiles, WritersReplaceTheFileALinkNamesKeepingItsMode) {
    auto scheme = GenerateScheme({2, 24});
    scheme->UpdateCalculation();
    const TTempFolder folder;
    const std::string target = folder.File("target");
    const std::string link = folder.File("link");
    for (const TWriterCase& writer : Writers) {
        SCOPED_TRACE(writer.Name);
        WriteWholeFile(target, Older);
        ::chmod(target.c_str(), 0640);
        std::filesystem::create_symlink(target, link);
        testing::TAllReportsJob job(*scheme, EncodeDate(2024, 1, 9));
        writer.Write(job, link);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_GT(ReadWholeFile(target).size(), 1000u);
        EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
        EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"link", "target"}));
        std::filesystem::remove(link);
    }
}

}  // namespace
}  // namespace quentiva
