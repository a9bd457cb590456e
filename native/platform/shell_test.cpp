/*
 * Pins down the rules of the shell's plain types without running a loop: header lookup, the
 * one-shot responder, exit prevention, the state registry and the data folder. Each test builds
 * its own objects; only the folder test depends on process-wide state, the environment.
 */
#include "platform/shell.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "base/testing.h"

namespace talvoy::platform {
namespace {

TEST(Headers, NamesCompareWithoutCaseValuesAsBytes) {
    Headers headers{{"X-Video-Id", "Abc"}};
    EXPECT_EQ(headers.get("x-video-id"), "Abc");
    EXPECT_EQ(headers.get("X-VIDEO-ID"), "Abc");
    // A prefix is no match: 7 characters against 10.
    EXPECT_FALSE(headers.get("x-video").has_value());
}

TEST(Responder, DeliversOnlyTheFirstAnswer) {
    int delivered = 0;
    Responder responder([&](Answer) { ++delivered; });
    responder.respond(Answer::json(nullptr));
    responder.respond(Answer::failure("late"));
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(responder.answered());
}

TEST(RunEvent, OnlyAnExitRequestWithoutCodeCanBePrevented) {
    RunEvent plain(RunEvent::Kind::ExitRequested);
    plain.prevent_exit();
    EXPECT_TRUE(plain.exit_prevented());
    // Code 0 is still a code: the optional holds a value, so prevent_exit must leave the event
    // alone.
    RunEvent coded(RunEvent::Kind::ExitRequested, 0);
    coded.prevent_exit();
    EXPECT_FALSE(coded.exit_prevented());
}

TEST(StateRegistry, KeepsTheFirstStateOfAType) {
    StateRegistry registry;
    EXPECT_TRUE(registry.manage(std::make_shared<int>(1)));
    // The type is the key, so a second int is turned away whatever its value.
    EXPECT_FALSE(registry.manage(std::make_shared<int>(2)));
    EXPECT_EQ(*registry.get<int>(), 1);
    EXPECT_EQ(registry.get<double>(), nullptr);
}

TEST(XdgDataDir, PrefersXdgDataHomeThenHome) {
    base::testing::ScopedEnv env;
    env.set("HOME", "/home/ana").set("XDG_DATA_HOME", "/data");
    EXPECT_EQ(*xdg_data_dir("com.x"), "/data/com.x");
    // A relative folder counts as unset, so the lookup moves on to HOME.
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(*xdg_data_dir("com.x"), "/home/ana/.local/share/com.x");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(*xdg_data_dir("com.x"), "/home/ana/.local/share/com.x");
    unsetenv("HOME");
    EXPECT_FALSE(xdg_data_dir("com.x").ok());
}

}  // namespace
}  // namespace talvoy::platform
