/*
 * Tests for the mail hand-over. XdgEmailArguments turns a TMailMessage into an xdg-email argument
 * list, and ParseRecipients splits a setting into addresses, raising on bad ones.
 * SendMailThroughClient gives that list unchanged to a runner callback and raises on a non-zero
 * exit, and RunProgram starts a program without a shell.
 */
#include "app/MailHandOver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppTestHelpers.h"
#include "document/QuentivaError.h"

namespace quentiva {
namespace {

using Args = std::vector<std::string>;

TEST(MailHandOverTest, ArgumentListKeepsEveryPartSeparate) {
    struct TCase {
        const char* Name;
        TMailMessage Message;
        Args Expected;
    };
    // Recipients are appended bare after all attachments. An option-like attachment such as
    // "--help" follows its "--attach" and is taken as its value.
    const std::vector<TCase> cases = {
        {"attachment only", {"", "", {}, {"/h/Appraisal.qvd"}}, {"xdg-email", "--utf8", "--attach", "/h/Appraisal.qvd"}},
        {"everything",
         {"Development Appraisal", "Report attached.", {"a@x.test", "b@y.test"}, {"/h/a b.pdf", "/h/Cashflow.pdf"}},
         {"xdg-email", "--utf8", "--subject", "Development Appraisal", "--body", "Report attached.", "--attach",
          "/h/a b.pdf", "--attach", "/h/Cashflow.pdf", "a@x.test", "b@y.test"}},
        {"shell characters stay text",
         {"$(rm -rf ~); `x` \"q\"", "", {}, {"/h/it's; rm -rf ~.qvd"}},
         {"xdg-email", "--utf8", "--subject", "$(rm -rf ~); `x` \"q\"", "--attach", "/h/it's; rm -rf ~.qvd"}},
        {"option-like attachment is a value", {"", "", {}, {"--help"}}, {"xdg-email", "--utf8", "--attach", "--help"}},
    };
    for (const auto& c : cases) EXPECT_EQ(XdgEmailArguments(c.Message), c.Expected) << c.Name;
}

TEST(MailHandOverTest, RecipientsFromASetting) {
    EXPECT_EQ(ParseRecipients(""), Args{});
    EXPECT_EQ(ParseRecipients(" , ;"), Args{});
    EXPECT_EQ(ParseRecipients("support@zeb.test"), Args{"support@zeb.test"});
    EXPECT_EQ(ParseRecipients(" a@x.test ;b@y.test,  c@z.test "), (Args{"a@x.test", "b@y.test", "c@z.test"}));
    // These have a leading dash, a space, tab or newline inside, or no "@", and each makes
    // ParseRecipients raise.
    for (const char* bad : {"--attach=/etc/passwd", "-x@y", "a b@x.test", "nobody", "a@x.test\n--attach", "a@\tx"})
        EXPECT_THROW(ParseRecipients(bad), EQuentivaError) << bad;
    // Even with no other field set, an option-looking recipient makes XdgEmailArguments raise.
    TMailMessage message;
    message.Recipients = {"--attach"};
    EXPECT_THROW(XdgEmailArguments(message), EQuentivaError);
}

TEST(MailHandOverTest, SendingRunsTheMailProgramAndReportsFailure) {
    TMailMessage message{"S", "", {"a@x.test"}, {"/h/f.qvd"}};
    Args seen;
    SendMailThroughClient(message, [&](const Args& argv) {
        seen = argv;
        return 0;
    });
    // The runner receives exactly the list XdgEmailArguments builds for the same message.
    EXPECT_EQ(seen, XdgEmailArguments(message));
    // A runner exit code of 3 becomes EQuentivaError.
    EXPECT_THROW(SendMailThroughClient(message, [](const Args&) { return 3; }), EQuentivaError);
}

TEST(MailHandOverTest, ProgramsRunWithoutAShell) {
    testing::TTempFolder temp;
    // Through a shell this would be two commands and a substitution; as one argument
    // it is one odd file name.
    const std::string odd = temp.Path() + "x; touch injected $(echo y) 'q\"";
    // The whole odd name is one argument, so touch creates exactly that file and no file named
    // "x".
    EXPECT_EQ(RunProgram({"touch", odd}), 0);
    EXPECT_TRUE(std::filesystem::exists(odd));
    EXPECT_FALSE(std::filesystem::exists(temp.Path() + "x"));
    // The exit status comes back as it is; a missing program or an empty list raises instead.
    EXPECT_EQ(RunProgram({"false"}), 1);
    EXPECT_THROW(RunProgram({"quentiva-no-such-program-here"}), EQuentivaError);
    EXPECT_THROW(RunProgram({}), EQuentivaError);
}

}  // namespace
}  // namespace quentiva
