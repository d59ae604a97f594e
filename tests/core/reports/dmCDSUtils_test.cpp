// Copying records between tables: the cost group editor's lines (one table shaped like
// its grid) duplicated within the table, and copies into a table of other fields.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "reports/dmCDSUtils.h"
#include "support/FormatSettingsScope.h"

namespace quentiva {
namespace {

using FT = TQuenFieldType;
using testing::TFormatSettingsScope;

// The cost group editor's table, with a date field for the date rules.
void DefineCostLines(TQuenDataTable& t) {
    t.AddField("ID", FT::ftString, 15);
    t.AddField("CostName", FT::ftString, 50);
    t.AddField("GroupName", FT::ftString, 50);
    t.AddField("Amount", FT::ftFloat);
    t.AddField("Basis", FT::ftString, 50);
    t.AddField("SortIndex", FT::ftInteger);
    t.AddField("MonthPercentage", FT::ftString, 4200);
    t.AddField("LinkedTrigger", FT::ftInteger);
    t.AddField("RevenueItem", FT::ftBoolean);
    t.AddField("CashflowTypeNotSet", FT::ftBoolean);
    t.AddField("Agreed", FT::ftDate);
    t.CreateDataSet();
}

struct TLine {
    const char* Name;
    TFieldValue Amount;
    bool Revenue;
    double Agreed;
};

void AddLine(TQuenDataTable& t, const TLine& line, int sortIndex) {
    t.Append();
    t.FieldByName("ID").SetAsInteger(t.RecordCount());
    t.FieldByName("CostName").SetAsString(line.Name);
    t.FieldByName("GroupName").SetAsString("Misc Revenue");
    t.FieldByName("Amount").SetValue(line.Amount);
    t.FieldByName("Basis").SetAsString("Fixed amount/scheme");
    t.FieldByName("SortIndex").SetAsInteger(sortIndex);
    t.FieldByName("MonthPercentage").SetAsString("3=0.5000\r\n4=0.5000");
    t.FieldByName("LinkedTrigger").SetAsInteger(0);
    t.FieldByName("RevenueItem").SetAsBoolean(line.Revenue);
    t.FieldByName("CashflowTypeNotSet").SetAsBoolean(false);
    t.FieldByName("Agreed").SetAsDateTime(line.Agreed);
    t.Post();
}

TEST(CopyDataFromCDS, TheCurrentLineCopiedWithinItsTableKeepsWhatItIs) {
    TFormatSettingsScope format;
    TQuenDataTable lines;
    DefineCostLines(lines);
    struct TCase {
        TLine Line;
        std::string Amount;  // AsString of the copy
        bool AgreedNull;
    };
    const TCase cases[] = {
        {.Line = {"Grant", 25000.0, true, 45300}, .Amount = "25000", .AgreedNull = false},
        // A line with no amount keeps none rather than 0, and a zero date stays empty.
        {.Line = {"Rebate", std::monostate{}, true, 0}, .Amount = "", .AgreedNull = true},
        {.Line = {"Legal Fees", 0.0, false, -3}, .Amount = "0", .AgreedNull = true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) AddLine(lines, cases[i].Line, static_cast<int>(i) + 1);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Line.Name);
        lines.MoveTo(static_cast<int>(i));
        const int before = lines.RecordCount();
        TdmdCDSUtils::cp_CopyDataFromCDS(lines, lines, false, true);
        ASSERT_EQ(lines.RecordCount(), before + 1);
        // The copy is the new last record and the current one.
        EXPECT_EQ(lines.RecNo(), before);
        EXPECT_EQ(lines.FieldByName("CostName").AsString(), c.Line.Name);
        EXPECT_EQ(lines.FieldByName("Amount").AsString(), c.Amount);
        EXPECT_EQ(lines.FieldByName("Amount").IsNull(), std::holds_alternative<std::monostate>(c.Line.Amount));
        EXPECT_EQ(lines.FieldByName("RevenueItem").AsBoolean(), c.Line.Revenue);
        EXPECT_FALSE(lines.FieldByName("CashflowTypeNotSet").IsNull());
        EXPECT_EQ(lines.FieldByName("Agreed").IsNull(), c.AgreedNull);
        EXPECT_EQ(lines.FieldByName("SortIndex").AsInteger(), static_cast<int>(i) + 1);
        EXPECT_EQ(lines.FieldByName("MonthPercentage").AsString(), "3=0.5000\r\n4=0.5000");
        // The line copied is unchanged.
        EXPECT_EQ(lines.CellText(static_cast<int>(i), "CostName"), c.Line.Name);
    }
}

TEST(CopyDataFromCDS, AllRecordsIntoATableOfOtherFields) {
    TQuenDataTable lines;
    DefineCostLines(lines);
    AddLine(lines, {"Grant", 2.6, true, 45300}, 1);
    AddLine(lines, {"Fees", 4.0, false, 45301}, 2);
    lines.MoveTo(1);

    TQuenDataTable summary;
    summary.AddField("CostName", FT::ftString, 5);
    summary.AddField("Amount", FT::ftInteger);  // whole numbers: 2.6 becomes 3
    summary.AddField("RevenueItem", FT::ftBoolean);
    summary.AddField("Note", FT::ftString);
    summary.CreateDataSet();
    std::vector<int> counts;
    TdmdCDSUtils().CopyDataFromCDS(lines, summary, [&counts](int n) { counts.push_back(n); }, false, false);
    ASSERT_EQ(summary.RecordCount(), 2);
    EXPECT_EQ(summary.CellText(0, "CostName"), "Grant");
    EXPECT_EQ(summary.CellText(0, "Amount"), "3");
    EXPECT_EQ(summary.CellText(0, "RevenueItem"), "True");
    EXPECT_EQ(summary.CellText(1, "RevenueItem"), "False");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(summary.CellValue(1, "Note")));
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    EXPECT_TRUE(lines.Eof());

    // Over the current record: each source record in turn, the last one stays.
    summary.MoveTo(0);
    TdmdCDSUtils::cp_CopyDataFromCDS(lines, summary, true, false);
    EXPECT_EQ(summary.RecordCount(), 2);
    EXPECT_EQ(summary.CellText(0, "CostName"), "Fees");

    // Every record copied into its own table once, not again and again.
    TdmdCDSUtils::cp_CopyDataFromCDS(lines, lines, false, false);
    EXPECT_EQ(lines.RecordCount(), 4);
    EXPECT_EQ(lines.CellText(3, "CostName"), "Fees");
}

}  // namespace
}  // namespace quentiva
