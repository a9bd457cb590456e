/*
 * Exercises the shared state through real files and a fake clock. The first two tests go through
 * create() and persist(): a bad or missing settings file falls back to the defaults, and a good
 * one survives a read, a save and a second read. The fixture's tests build a state from a file,
 * then set up the registration directly under the lock with McpState::with, so lookup and
 * suspend() are checked without a server or a page.
 */
#include "mcp/mcp_state.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/testing.h"

namespace talvoy::mcp {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A function-local static, so one folder is made on first use and shared by the tests; each
// therefore needs file names of its own.
const base::testing::TempFolder& folder() {
    static const base::testing::TempFolder folder("talvoy-mcp-state");
    return folder;
}

// The stream is a temporary, destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is handed out.
fs::path write_settings(const std::string& name, const std::string& text) {
    const fs::path path = folder() / (name + ".json");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string read(const fs::path& path) { return base::read_file(path).value(); }

TEST(McpState, MissingOrInvalidSettingsGiveTheDefaults) {
    const Settings defaults{};
    // Five of the six texts say enabled is true, so a half-accepted file would show up as a
    // difference from the defaults. The port 70000 does not fit the 16-bit field, whose largest
    // value is 65535, and one bad assistant discards the whole file, not just its connection.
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
    const auto missing = McpState::create("/nonexistent/mcp.json", "jobs");
    EXPECT_EQ(missing.settings(), defaults);
    // The defaults are disabled, so the lookup ends as unavailable, not as a revoked connection.
    EXPECT_EQ(missing.connection("mcp:1").error(), kUnavailable);
}

TEST(McpState, SavesCompactSettingsThroughATemporaryFileDroppingUnknownKeysAndNullAssistants) {
    const auto path = write_settings(
        "mcp", R"({"enabled":true,"port":4123,"extra":1,"connections":[)"
               R"({"id":"mcp:1","name":"Codex","userId":"u1","assistant":"codex"},)"
               R"({"id":"mcp:2","name":"Ünï","userId":"u2","assistant":null}]})");
    const auto state = McpState::create(path, "jobs.sqlite3");
    const Settings expected{true, 4123, {{"mcp:1", "Codex", "u1", "codex"}, {"mcp:2", "Ünï", "u2", std::nullopt}}};
    ASSERT_EQ(state.settings(), expected);
    EXPECT_EQ(state.journal_path(), "jobs.sqlite3");

    ASSERT_TRUE(state.persist(state.settings()));
    // Compares bytes, which pins the key order and the compact form as well as the dropped "extra"
    // key and null assistant.
    EXPECT_EQ(read(path), R"({"enabled":true,"port":4123,"connections":[)"
                          R"({"id":"mcp:1","name":"Codex","userId":"u1","assistant":"codex"},)"
                          R"({"id":"mcp:2","name":"Ünï","userId":"u2"}]})");
    EXPECT_FALSE(fs::exists(folder() / "mcp.tmp"));
    // An exact match, not a minimum: any group or other permission bit on the saved file fails the
    // test.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(McpState::create(path, "jobs").settings(), expected);

    // The folder "missing" is never created, so create() falls back to the defaults and persist()
    // has nowhere to put its temporary file.
    const auto unwritable = McpState::create(folder() / "missing" / "mcp.json", "jobs");
    EXPECT_EQ(unwritable.persist(expected).error(), kSaveFailed);
    fs::remove(path);
}

// Holds one enabled state with three connections, two of them sharing the id "mcp:a" under the
// same user, and no registration until a test calls register_user.
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto path = write_settings(
            "lookup", R"({"enabled":true,"port":0,"connections":[)"
                      R"({"id":"mcp:a","name":"A","userId":"u1"},{"id":"mcp:b","name":"B","userId":"u2"},)"
                      R"({"id":"mcp:a","name":"A again","userId":"u1"}]})");
        state_ = McpState::create(path, "jobs", clock_);
        // The settings were read once by create(), so the lookups work from memory and the file
        // can go.
        fs::remove(path);
    }
    void register_user(const std::string& user) {
        state_.with([&](Inner& inner) {
            // User and heartbeat are set together; a lookup needs both.
            inner.registered_user = user;
            inner.heartbeat = clock_.steady();
        });
    }

    base::FakeClock clock_;
    McpState state_;
};

TEST_F(LookupTest, AnswersTheRegisteredUsersFirstMatchWhileTheRegistrationIsFresh) {
    EXPECT_EQ(state_.connection("mcp:a").error(), kUnavailable);
    register_user("u1");
    EXPECT_EQ(state_.connection("mcp:a")->name, "A");
    EXPECT_EQ(state_.connection("mcp:b").error(), kRevoked);  // another user's
    EXPECT_EQ(state_.connection("MCP:a").error(), kRevoked);
    // Exactly 30 seconds is still admitted. Moving the heartbeat back by 1 ns makes the age 30 s +
    // 1 ns, the first value that is refused.
    clock_.advance(30s);
    EXPECT_TRUE(state_.connection("mcp:a"));
    state_.with([](Inner& inner) { inner.heartbeat = *inner.heartbeat - 1ns; });
    EXPECT_EQ(state_.connection("mcp:a").error(), kUnavailable);

    // Registers afresh so that the disabled setting is the only reason left for the refusal.
    register_user("u1");
    state_.with([](Inner& inner) { inner.settings.enabled = false; });
    EXPECT_EQ(state_.connection("mcp:a").error(), kUnavailable);
}

TEST_F(LookupTest, SuspendEndsRegistrationWaitingCallsSessionsAndTheServerButKeepsTheRest) {
    register_user("u1");
    auto token = std::make_shared<CancelToken>();
    bool stopped = false;
    token->on_cancel([&] { stopped = true; });
    // Keeps the receiving ends alive, so the slots can be inspected after suspend() has destroyed
    // their senders.
    std::vector<std::shared_ptr<ReplySlot>> waiting;
    state_.with([&](Inner& inner) {
        inner.tools = {json::Json{{"name", "list_projects"}}};
        inner.server_token = token;
        inner.sessions["s1"] = "mcp:a";
        inner.peers["s1"] = "mcp:a";
        inner.last_used["mcp:a"] = 1;
        for (const char* id : {"r1", "r2", "r3"}) {
            auto& pending = inner.pending[id];
            pending.connection_id = "mcp:a";
            waiting.push_back(std::make_shared<ReplySlot>());
            pending.reply = ReplySender(waiting.back());
        }
    });
    const Settings before = state_.settings();

    state_.suspend();
    // The second call meets an already emptied state and must change nothing more.
    state_.suspend();
    EXPECT_TRUE(stopped);
    for (auto& call : waiting) EXPECT_TRUE(call->closed && !call->answer);
    EXPECT_EQ(state_.connection("mcp:a").error(), kUnavailable);
    state_.with([&](const Inner& inner) {
        EXPECT_FALSE(inner.registered_user || inner.heartbeat || inner.server_token);
        EXPECT_TRUE(inner.pending.empty() && inner.sessions.empty());
        EXPECT_EQ(inner.tools.size(), 1u);
        // Unlike `sessions`, the `peers` table is left as it was.
        EXPECT_EQ(inner.peers.size(), 1u);
        EXPECT_EQ(inner.last_used.size(), 1u);
        EXPECT_EQ(inner.settings, before);
    });
}

}  // namespace
}  // namespace talvoy::mcp
