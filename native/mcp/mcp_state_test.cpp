#include "mcp/mcp_state.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/testing.h"

namespace talvoy::mcp {
namespace {
namespace fs = std::filesystem;

const base::testing::TempFolder& folder() {
    static const base::testing::TempFolder folder("talvoy-mcp-state");
    return folder;
}

fs::path write_settings(const std::string& name, const std::string& text) {
    const fs::path path = folder() / (name + ".json");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(McpState, MissingOrInvalidSettingsGiveTheDefaults) {
    const Settings defaults{};
    const std::pair<const char*, const char*> cases[] = {
        {"no-port", R"({"enabled":true,"connections":[]})"},
        {"broken", R"({"enabled":true,)"},
        {"array", R"([])"},
        {"trailing", R"({"enabled":true,"port":1,"connections":[]} x)"},
        {"port-range", R"({"enabled":true,"port":70000,"connections":[]})"},
        {"bad-assistant", R"({"enabled":true,"port":1,"connections":[{"id":"mcp:1","name":"a","userId":"u","assistant":"x"}]})"},
    };
    for (const auto& [name, text] : cases) {
        const auto path = write_settings(name, text);
        EXPECT_EQ(McpState::create(path, "jobs").settings(), defaults) << name;
        fs::remove(path);
    }
    EXPECT_EQ(McpState::create("/nonexistent/mcp.json", "jobs").settings(), defaults);
}

TEST(McpState, ReadsSettingsIgnoringUnknownKeys) {
    const auto path = write_settings(
        "good",
        R"({"enabled":true,"port":4123,"extra":1,"connections":[)"
        R"({"id":"mcp:1","name":"Codex","userId":"u1","assistant":"codex"},)"
        R"({"id":"mcp:2","name":"Other","userId":"u2","assistant":null}]})");
    const auto state = McpState::create(path, "jobs.sqlite3");
    const Settings expected{true, 4123,
                            {{"mcp:1", "Codex", "u1", "codex"}, {"mcp:2", "Other", "u2", std::nullopt}}};
    EXPECT_EQ(state.settings(), expected);
    EXPECT_EQ(state.journal_path(), "jobs.sqlite3");
    fs::remove(path);
}

TEST(McpState, SuspendIsSharedByCopiesKeepsTheSettingsAndMayRepeat) {
    const auto path = write_settings("suspend", R"({"enabled":true,"port":4123,"connections":[]})");
    const auto state = McpState::create(path, "jobs.sqlite3");
    McpState copy = state;
    EXPECT_FALSE(state.suspended());
    copy.suspend();
    copy.suspend();
    EXPECT_TRUE(state.suspended());
    EXPECT_EQ(state.settings(), (Settings{true, 4123, {}}));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"enabled":true,"port":4123,"connections":[]})");
    fs::remove(path);
}

}  // namespace
}  // namespace talvoy::mcp
