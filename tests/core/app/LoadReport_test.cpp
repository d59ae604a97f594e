// The report the manager shows after a load: what the file lacked or held that the
// loader could not read, next to the costs it changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuenManagerFixture.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::QuenManagerTest;

TEST_F(QuenManagerTest, ADamagedFileIsReportedAfterItLoads) {
    Start();
    std::string text = testing::ReadWholeFile(std::string(QUENTIVA_EXAMPLES_DIR) + "/TestData.qvd");
    text.replace(text.find("[*UNIT]\r\n"), 9, "[*UNIT]\r\nFloorCount=3\r\n");
    text = text.substr(0, text.find("[*LOAN_MANAGER_END]"));
    const std::string file = fTemp.Path() + "damaged.qvd";
    testing::WriteWholeFile(file, text);

    ASSERT_TRUE(Manager().LoadFile(file, true));
    ASSERT_FALSE(Prompts.Log().empty());
    const TPromptRecord& report = Prompts.Log().back();
    EXPECT_EQ(report.Kind, TPromptKind::pkReport);
    EXPECT_EQ(report.Text, "Report");
    EXPECT_EQ(report.Detail, (std::vector<std::string>{
                                 "The file ends before [*LOAN_MANAGER_END]: it may be incomplete",
                                 "The file ends before [*SCHEME_END]: it may be incomplete",
                                 "1 line could not be read",
                             }));

    // A whole file shows no report.
    Prompts.ClearLog();
    Prompts.QueueAnswer(TPromptAnswer::paNo);  // the damaged scheme is not saved
    ASSERT_TRUE(Manager().LoadFile(std::string(QUENTIVA_EXAMPLES_DIR) + "/TestData.qvd", true));
    for (const auto& record : Prompts.Log()) EXPECT_NE(record.Kind, TPromptKind::pkReport);
}

TEST(ChangedOnLoadingReport, LoadMessagesFollowTheChangedCostsAfterAnEmptyLine) {
    EXPECT_EQ(ChangedOnLoadingReportLines({"Misc: Survey"}, false, {"2 lines could not be read"}),
              (std::vector<std::string>{"Basis changed from Fixed Amount Global to Fixed Amount Per Unit", "",
                                        "Misc: Survey", "", "2 lines could not be read"}));
    EXPECT_EQ(ChangedOnLoadingReportLines({}, false, {"2 lines could not be read"}),
              (std::vector<std::string>{"2 lines could not be read"}));
}

}  // namespace
}  // namespace quentiva
