// The quentiva command on files that are damaged, hostile or merely unusual: what it
// says about them and what exit code it ends with. The built binary is run on copies
// of the example schemes changed here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/CliTool.h"
#include "support/TempFolder.h"

namespace quentiva {
namespace {

using testing::ParseJson;
using testing::ReadWholeFile;
using testing::RunTool;
using testing::TJson;
using testing::TRun;
using testing::TTempFolder;
using testing::WriteWholeFile;

const std::string Cli = QUENTIVA_CLI_PATH;
const std::string TestData = std::string(QUENTIVA_EXAMPLES_DIR) + "/TestData.qvd";

// The example file with the lines that start with each given name replaced.
std::string ExampleWith(const std::vector<std::pair<std::string, std::string>>& lines) {
    std::string text = ReadWholeFile(TestData);
    for (const auto& [name, value] : lines) {
        const std::regex line("(^|\n)" + name + "=[^\r\n]*");
        text = std::regex_replace(text, line, "$1" + name + "=" + value, std::regex_constants::format_first_only);
    }
    return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---------------------------------------------------------------- site purchase

TEST(QuentivaHardening, CheckAndAppraiseShowASitePurchaseAfterTheLastMonth) {
    const TTempFolder folder;
    const std::string file = folder.File("deferred.qvd");
    // Deferring the purchase by 20 months puts it in month 21, one month past the scheme's last
    // month, 20. The loader warns about it but does not refuse the file.
    WriteWholeFile(file, ExampleWith({{"DeferInMonths", "20"}}));
    const std::string warning =
        "  The site purchase is deferred to month 21, after the last month of the development (month 20): it is "
        "not in the cashflow\n";
    // check and appraise must print the same warning block and both exit with code 0.
    for (const std::string command : {"check", "appraise"}) {
        SCOPED_TRACE(command);
        const TRun run = RunTool({command, file});
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_TRUE(Contains(run.Out, "Warnings:\n" + warning)) << run.Out;
    }
}

// ---------------------------------------------------------------- damaged files

TEST(QuentivaHardening, AFileCutShortIsLoadedAndSaysSo) {
    const TTempFolder folder;
    const std::string whole = ReadWholeFile(TestData);
    const std::string file = folder.File("half.qvd");
    // The file is cut just before the first [*COST_END]. Every section still open at that point
    // gets its own warning, innermost first, and the whole list must appear in that order.
    WriteWholeFile(file, whole.substr(0, whole.find("[*COST_END]")));
    const std::string said =
        "Warnings:\n"
        "  The file ends before [*COST_END]: it may be incomplete\n"
        "  The file ends before [*COST_GROUP_END]: it may be incomplete\n"
        "  The file ends before [*COST_GROUP_MANAGER_END]: it may be incomplete\n"
        "  The file ends before [*LOAN_MANAGER_END]: it may be incomplete\n"
        "  The file ends before [*SCHEME_END]: it may be incomplete\n";
    for (const std::string command : {"check", "appraise"}) {
        SCOPED_TRACE(command);
        const TRun run = RunTool({command, file});
        EXPECT_EQ(run.Code, 0) << run.Err;
        EXPECT_TRUE(Contains(run.Out, said)) << run.Out;
    }
    const TRun json = RunTool({"appraise", "--json", file});
    // In JSON the same messages appear under loadMessages. Only the first one, and the indentation
    // before it, is checked.
    EXPECT_TRUE(Contains(json.Out, "\"loadMessages\": [\n    \"The file ends before [*COST_END]: it may be incomplete\""))
        << json.Out;
}

TEST(QuentivaHardening, TextBeforeTheSchemeMarkerRefusesTheFile) {
    const TTempFolder folder;
    const std::string file = folder.File("stray.qvd");
    // Three bytes and an "x" before the marker make every command refuse the file with exit code 2
    // and the same one-line message. convert is refused before it writes.
    WriteWholeFile(file, "\xEF\xBB\xBFx" + ReadWholeFile(TestData));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", file}, {"appraise", file}, {"convert", file, folder.File("out.qvd")}}) {
        SCOPED_TRACE(args.front());
        const TRun run = RunTool(args);
        EXPECT_EQ(run.Code, 2);
        EXPECT_EQ(run.Err, "quentiva: '" + file + "' is not a Quentiva scheme file: it does not start with [*SCHEME]\n");
    }
    // Blank lines before the marker are passed over.
    WriteWholeFile(file, "\r\n\r\n" + ReadWholeFile(TestData));
    const TRun run = RunTool({"check", file});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Warnings: none\n")) << run.Out;
}

// ---------------------------------------------------------------- saving

TEST(QuentivaHardening, ConvertRefusesToReplaceAReadOnlyFile) {
    const TTempFolder folder;
    const std::string target = folder.File("t.qvd");
    WriteWholeFile(target, "kept\r\n");
    ::chmod(target.c_str(), 0444);
    const TRun run = RunTool({"convert", TestData, target});
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Err, "quentiva: cannot write '" + target + "': '" + target + "' is read-only\n");
    EXPECT_EQ(ReadWholeFile(target), "kept\r\n");
}

// ---------------------------------------------------------------- figures that are not finite

TEST(QuentivaHardening, AFigureThatIsNotFiniteFailsCheckAfterListingWhatItFound) {
    const TTempFolder folder;
    const std::string file = folder.File("rate.qvd");
    // A DCFRate of 1E308 makes the discount rate non-finite. DeferInMonths 25 adds a load warning,
    // which shows that check prints what it found before failing. A failed calculation exits with
    // code 1, against 2 for usage and file errors.
    WriteWholeFile(file, ExampleWith({{"DCFRate", "1E308"}, {"DeferInMonths", "25"}}));
    const std::string error = "quentiva: the calculation of '" + file +
                              "' failed: The discount rate is not a finite number: check the scheme's rates and "
                              "amounts\n";
    const TRun check = RunTool({"check", file});
    EXPECT_EQ(check.Code, 1);
    EXPECT_EQ(check.Err, error);
    // What the load and the calculation found before it failed.
    EXPECT_TRUE(Contains(check.Out, "'" + file + "' loaded: "));
    EXPECT_TRUE(Contains(check.Out, "  The site purchase is deferred to month 26")) << check.Out;
    const TRun appraise = RunTool({"appraise", file});
    EXPECT_EQ(appraise.Code, 1);
    // appraise prints nothing on stdout when the calculation fails, only the error on stderr.
    EXPECT_EQ(appraise.Out, "");
    EXPECT_EQ(appraise.Err, error);
}

// ---------------------------------------------------------------- outside text

TEST(QuentivaHardening, ControlCharactersInTextsAreShownAsQuestionMarks) {
    const TTempFolder folder;
    const std::string file = folder.File("texts.qvd");
    // Escape, bell, a C1 control (0x81 in Windows-1252) and DEL in the scheme's name.
    WriteWholeFile(file, ExampleWith({{"SchemeName", "Evil\x1B[2J\x07Name\x81X\x7F"}}));
    const TRun check = RunTool({"check", file});
    EXPECT_EQ(check.Code, 0);
    EXPECT_TRUE(Contains(check.Out, "Development: Evil?[2J?Name?X? ()")) << check.Out;
    const TRun appraise = RunTool({"appraise", file});
    // The first line of appraise's text output is the scheme's name, cleaned the same way.
    EXPECT_EQ(appraise.Out.substr(0, appraise.Out.find('\n')), "Evil?[2J?Name?X?");
    // JSON keeps every character, escaped.
    const TRun json = RunTool({"appraise", "--json", file});
    EXPECT_TRUE(Contains(json.Out, "\"SchemeName\": \"Evil\\u001b[2J\\u0007Name")) << json.Out;
}

TEST(QuentivaHardening, AnOverlongCurrencySymbolIsNotUsed) {
    const TTempFolder folder;
    std::string text = ReadWholeFile(TestData);
    // Everything from the Currency line to the end of the text is replaced by a 100,000-character
    // symbol. The symbol is refused, and output under 20,000 bytes shows it was not printed
    // repeatedly.
    text.replace(text.find("\r\nCurrency="), std::string::npos, "\r\nCurrency=" + std::string(100000, 'X') + "\r\n");
    const std::string file = folder.File("currency.qvd");
    WriteWholeFile(file, text);
    const TRun run = RunTool({"appraise", file});
    EXPECT_EQ(run.Code, 0);
    EXPECT_LT(run.Out.size(), 20000u);
    EXPECT_TRUE(Contains(run.Out, "  The file's currency symbol is not used: a symbol is at most 8 characters, none "
                                  "of them a control character; the current symbol stays\n"))
        << run.Out.substr(0, 3000);
}

// ---------------------------------------------------------------- sensitivity

TEST(QuentivaHardening, AnAggregateRunBelowMinusOneHundredPercentIsRefused) {
    // -n N gives 2N+1 values, N steps either side of the current one. With step 0.5 and N = 8 the
    // lowest value is -400%, so the run is refused with exit code 1 and nothing on stdout.
    const TRun run = RunTool({"sensitivity", TestData, "--item", "1", "--field", "Build costs", "--step", "0.5", "-n", "8"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(Contains(run.Err, "The step and the number of values take the values below -100%: use a smaller step "
                                  "or fewer values\n"))
        << run.Err;
}

TEST(QuentivaHardening, ACombinationWithoutASiteValueFailsTheCommand) {
    // At -100% nothing is sold: no site value gives the required profit.
    const TRun run = RunTool({"sensitivity", TestData, "--item", "1", "--field", "Sale values", "--step", "1", "-n", "1",
                              "--csv"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err,
              "quentiva: 1 of 3 combinations could not be calculated (their cells are empty): The site value could "
              "not be solved for the required profit within 50 trials\n");
    // The table is printed with the failed cell empty.
    EXPECT_TRUE(Contains(run.Out, "\n,,")) << run.Out;
}

TEST(QuentivaHardening, JsonGivesEachEmptyCellItsOwnReason) {
    // Across: the office's build start month 0, 1, 2 (month 0 puts the demolitions before the
    // development); down: every unit's sale values at -100%, as they are, +100% (with
    // nothing sold no site value gives the required profit).
    const TRun run = RunTool({"sensitivity", TestData, "--item", "Office", "--field", "Build start month", "--step",
                              "1", "--item2", "1", "--field2", "Sale values", "--step2", "100%", "-n", "1", "--json"});
    EXPECT_EQ(run.Code, 1);
    const std::string monthZero = "The cost \"Demolitions\" falls in month 0, before the first month of the "
                                  "development: check the BuildMonthStart of unit \"Office\" (0)";
    const std::string notSolved = "The site value could not be solved for the required profit within 50 trials";
    // stderr gives the count and only the first failure's reason. The JSON lists each failure
    // separately, row by row.
    EXPECT_EQ(run.Err, "quentiva: 5 of 9 combinations could not be calculated (their cells are empty): " + monthZero +
                           "\n");
    const TJson doc = ParseJson(run.Out);
    struct TFailure {
        int Row, Column;
        std::string Message;
    };
    const TFailure expected[] = {
        {.Row = 0, .Column = 0, .Message = monthZero}, {.Row = 0, .Column = 1, .Message = notSolved},
        {.Row = 0, .Column = 2, .Message = notSolved}, {.Row = 1, .Column = 0, .Message = monthZero},
        {.Row = 2, .Column = 0, .Message = monthZero},
    };
    const TJson& errors = doc["errors"];
    ASSERT_EQ(errors.A.size(), std::size(expected)) << run.Out;
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        const TFailure& e = expected[k];
        EXPECT_EQ(errors[k]["row"].N, e.Row) << k;
        EXPECT_EQ(errors[k]["column"].N, e.Column) << k;
        EXPECT_EQ(errors[k]["message"].S, e.Message) << k;
        // Each named cell is the empty one.
        const TJson& cell = doc["rows"][static_cast<std::size_t>(e.Row)][static_cast<std::size_t>(e.Column)];
        EXPECT_EQ(cell.Kind, TJson::Null) << k;
    }
}

TEST(QuentivaHardening, JobsAboveTheNumberOfCoresAreCappedWithOneLine) {
    // hardware_concurrency may return 0, and the max with 1 keeps the count at least 1. Asking for
    // cores + 7 jobs is then always over the limit.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const std::vector<std::string> args = {"sensitivity", TestData, "--item", "1", "--field", "Build costs",
                                           "--step",      "0.1",    "-n",     "2", "--csv"};
    std::vector<std::string> many = args;
    many.insert(many.end(), {"--jobs", std::to_string(cores + 7)});
    const TRun capped = RunTool(many);
    EXPECT_EQ(capped.Code, 0);
    EXPECT_EQ(capped.Err, "quentiva: warning: '--jobs " + std::to_string(cores + 7) + "' is more than the " +
                              std::to_string(cores) + " cores of this computer: " + std::to_string(cores) +
                              " are used\n");
    // The same table as without the option.
    EXPECT_EQ(capped.Out, RunTool(args).Out);
}

}  // namespace
}  // namespace quentiva
