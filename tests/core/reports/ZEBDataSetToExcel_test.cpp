// The spreadsheet export: column names, the money number format, how texts enter
// cells, and files that are replaced only when complete. What a sheet shows is read
// back with LibreOffice in the command's tests (tests/cli/quentiva_report_test.cpp).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/QuentivaError.h"
#include "reports/ZEBDataSetToExcel.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ReadWholeFile;
using testing::TTempFolder;
using testing::WriteWholeFile;

TEST(ZEBDataSetToExcel, ColumnLettersCountLikeTheSpreadsheet) {
    struct Case {
        int Column;
        const char* Letters;
    };
    const Case cases[] = {{1, "A"},     {26, "Z"},     {27, "AA"},    {52, "AZ"},   {53, "BA"},
                          {702, "ZZ"}, {703, "AAA"}, {2401, "CNI"}, {16384, "XFD"}};
    for (const Case& c : cases) EXPECT_EQ(TZEBDataSetToExcel::ColumnLetters(c.Column), c.Letters) << c.Column;
}

TEST(ZEBDataSetToExcel, MoneyFormatsQuoteTheCurrency) {
    EXPECT_EQ(TZEBDataSetToExcel::CurrencyNumberFormat("kr"), "\"kr\"###,##0.00");
    EXPECT_EQ(TZEBDataSetToExcel::CurrencyNumberFormat("CHF"), "\"CHF\"###,##0.00");
    EXPECT_EQ(TZEBDataSetToExcel::CurrencyNumberFormat("\xC2\xA3"), "\"\xC2\xA3\"###,##0.00");
    EXPECT_EQ(TZEBDataSetToExcel::CurrencyNumberFormat(""), "###,##0.00");
    // A quote cannot be quoted: every character is escaped instead.
    EXPECT_EQ(TZEBDataSetToExcel::CurrencyNumberFormat("a\"b"), "\\a\\\"\\b###,##0.00");
}

TEST(ZEBDataSetToExcel, TextsEnterCellsAsTextCutToWholeCharacters) {
    EXPECT_EQ(TZEBDataSetToExcel::CellText("Say \"hi\""), "Say 'hi'");
    EXPECT_EQ(TZEBDataSetToExcel::CellText("FORMULA=1+1"), "FORMULA=1+1");
    std::string pounds;
    for (int i = 0; i < 300; ++i) pounds += "\xC2\xA3";
    const std::string cut = TZEBDataSetToExcel::CellText(pounds);
    EXPECT_EQ(cut.size(), 2u * TZEBDataSetToExcel::MaxTextCharacters);
    EXPECT_EQ(TZEBDataSetToExcel::CellText("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

class ExcelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fTable.AddField("Description", TQuenFieldType::ftString);
        fTable.AddField("Amount", TQuenFieldType::ftCurrency);
        fTable.CreateDataSet();
        fTable.Append();
        fTable.FieldByName("Description").SetAsString("Build");
        fTable.FieldByName("Amount").SetAsFloat(-500);
        fTable.Post();
        fExporter.DataSet = &fTable;
    }
    // The folder's entries other than the named file.
    int OtherEntries(const std::string& name) const {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(fFolder.Path()))
            if (entry.path().filename() != name) ++n;
        return n;
    }
    TTempFolder fFolder;
    TQuenDataTable fTable;
    TZEBDataSetToExcel fExporter;
};

TEST_F(ExcelFileTest, AWorkbookReplacesTheOlderFileWhenComplete) {
    const std::string file = fFolder.File("cashflow.xlsx");
    WriteWholeFile(file, "older");
    fExporter.Execute(file);
    EXPECT_EQ(ReadWholeFile(file).substr(0, 2), "PK");  // a zip container
    EXPECT_EQ(OtherEntries("cashflow.xlsx"), 0);
}

TEST_F(ExcelFileTest, FailuresSayWhyAndLeaveTheOlderFile) {
    const std::string file = fFolder.File("cashflow.xlsx");
    WriteWholeFile(file, "older");
    auto errorOf = [this](const std::string& target) -> std::string {
        try {
            fExporter.Execute(target);
        } catch (const EQuentivaError& e) {
            return e.what();
        }
        return "<no error>";
    };
    const std::string prefix = TZEBDataSetToExcel::ErrorPrefix;

    // Columns are addressed by number up to the sheet's last, XFD.
    fExporter.StartCol = TZEBDataSetToExcel::MaxColumns;
    EXPECT_EQ(errorOf(file), prefix + "the table needs 16385 columns; a sheet holds 16384");
    fExporter.StartCol = TZEBDataSetToExcel::MaxColumns - 1;
    EXPECT_EQ(errorOf(file), "<no error>");
    WriteWholeFile(file, "older");

    fExporter.StartCol = 1;
    const std::string missing = fFolder.File("gone/cashflow.xlsx");
    EXPECT_EQ(errorOf(missing), prefix + "the folder " + fFolder.File("gone") + " does not exist");
    EXPECT_FALSE(std::filesystem::exists(fFolder.File("gone")));

    fTable.Close();
    EXPECT_EQ(errorOf(file).substr(0, prefix.size()), prefix);
    EXPECT_EQ(ReadWholeFile(file), "older");
    EXPECT_EQ(OtherEntries("cashflow.xlsx"), 0);
}

// Run in a child process under a file-size limit of 4 KB, less than a workbook: the
// export fails saying why, the older file keeps its bytes and nothing is left beside
// it; ends with 0 when all of that holds.
[[noreturn]] void ExportUnderAFileSizeLimit(const TZEBDataSetToExcel& exporter, const std::string& folder,
                                            const std::string& file) {
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    try {
        exporter.Execute(file);
    } catch (const EQuentivaError& e) {
        error = e.what();
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    const bool ok = error.rfind(TZEBDataSetToExcel::ErrorPrefix, 0) == 0 &&
                    error.find("File too large") != std::string::npos && ReadWholeFile(file) == "older" && entries == 1;
    std::_Exit(ok ? 0 : 1);
}

TEST_F(ExcelFileTest, AFullDiskLeavesTheOlderFileAndSaysWhy) {
    const std::string file = fFolder.File("cashflow.xlsx");
    WriteWholeFile(file, "older");
    // Rows enough that the workbook's sheet cannot fit under the limit.
    for (int i = 0; i < 2000; ++i) {
        fTable.Append();
        fTable.FieldByName("Description").SetAsString("Row " + std::to_string(i) + " of a long table of costs");
        fTable.FieldByName("Amount").SetAsFloat(i * 1.25);
        fTable.Post();
    }
    EXPECT_EXIT(ExportUnderAFileSizeLimit(fExporter, fFolder.Path(), file), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quentiva
