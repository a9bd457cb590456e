#include "app/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace talvoy::app {
namespace {

using ::testing::HasSubstr;

TEST(CommandLine, AnswersHelpAndVersionAndLeavesEverythingElseToTheWindow) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {{"talvoy", "--version"}, "talvoy 1.2.3\n"},
        {{"talvoy", "talvoy://auth/callback?code=1", "--version"}, "talvoy 1.2.3\n"},
        {{"talvoy"}, std::nullopt},
        {{}, std::nullopt},
        {{"talvoy", "talvoy://auth/callback?code=--help"}, std::nullopt},
        {{"--help"}, std::nullopt},  // the program's own name is no option
        {{"talvoy", "--helpful"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto answer = answer_command_line(c.args, "1.2.3");
        ASSERT_EQ(answer.has_value(), c.text.has_value()) << ::testing::PrintToString(c.args);
        if (answer) {
            EXPECT_EQ(answer->text, *c.text);
            EXPECT_EQ(answer->status, 0);
        }
    }
    for (const char* option : {"--help", "-h"}) {
        const auto help = answer_command_line({"talvoy", option, "--version"}, "1.2.3");
        ASSERT_TRUE(help.has_value());
        EXPECT_THAT(help->text, HasSubstr("Usage: talvoy [talvoy:ADDRESS]"));
        EXPECT_THAT(help->text, HasSubstr("--version"));
    }
}

}  // namespace
}  // namespace talvoy::app
