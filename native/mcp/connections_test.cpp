/*
 * Runs the connection operations against a settings file in a temporary folder, a secret store in
 * memory and a fake clock. The tests put users, sessions and the server's settings straight into
 * the state, call an operation, and then compare the places it touches: store, cache, file and
 * state. The token cache is shared by the whole process, unlike the fixture's other parts, so it
 * outlives each test.
 */
#include "mcp/connections.h"

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/testing.h"
#include "platform/memory_secret_store.h"
#include "vault/vault.h"

namespace talvoy::mcp {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ConnectionsTest : public ::testing::Test {
protected:
    void SetUp() override { state_ = McpState::create(folder_ / "mcp.json", "jobs", clock_); }

    // Sets the heartbeat as well, because a registration counts only while it is fresh; tests make
    // it stale by advancing the clock.
    void register_user(const std::string& user) {
        state_.with([&](Inner& inner) {
            inner.registered_user = user;
            inner.heartbeat = clock_.steady();
        });
    }
    // Only changes settings in memory; no server is started and nothing listens on the port.
    void enable() {
        state_.with([](Inner& inner) {
            inner.settings.enabled = true;
            inner.settings.port = 4123;
        });
    }
    // Looks in the store directly, so a cached token cannot hide a missing one.
    std::optional<std::string> item(const std::string& id) { return store_.peek(vault::kCredentialService, id); }
    std::string file() { return base::read_file(folder_ / "mcp.json").value_or(""); }
    // The payload is recorded before the failure is returned, so a refused notice is noted too.
    // notified_ therefore shows how often revoke got as far as telling the page.
    Result<void> revoke_noting(const std::string& id, bool notify_ok = true) {
        return revoke(state_, store_, id, [&, notify_ok](const json::Json& payload) -> Result<void> {
            notified_.push_back(payload);
            if (!notify_ok) return fail("no window");
            return {};
        });
    }

    base::testing::TempFolder folder_{"talvoy-mcp-connections"};
    base::FakeClock clock_;
    platform::MemorySecretStore store_;
    McpState state_;
    std::vector<json::Json> notified_;
};

TEST_F(ConnectionsTest, AddStoresTheTokenAndSavesTheTrimmedRecordOfTheRegisteredUser) {
    EXPECT_EQ(add_connection(state_, store_, "Codex").error(), "Sign in first");
    register_user("u1");
    const auto first = add_connection(state_, store_, "  Codex\t");
    const auto second = add_connection(state_, store_, "Claude");
    ASSERT_TRUE(first && second);
    // The fixed 4 and the [89ab] are the version and variant digits of a random UUID.
    const std::regex id_form("mcp:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (const auto* added : {&*first, &*second}) {
        EXPECT_TRUE(std::regex_match(added->connection.id, id_form)) << added->connection.id;
        EXPECT_TRUE(std::regex_match(added->token, std::regex("[0-9a-f]{64}"))) << added->token;
        EXPECT_EQ(item(added->connection.id), added->token);
        // The token must not reach the settings file.
        EXPECT_EQ(file().find(added->token), std::string::npos);
    }
    EXPECT_NE(first->connection.id, second->connection.id);
    EXPECT_NE(first->token, second->token);
    // A connection without an assistant has no "assistant" key at all.
    EXPECT_EQ(json::compact(to_json(*first)), R"({"connection":{"id":")" + first->connection.id +
                                                  R"(","name":"Codex","userId":"u1"},"token":")" + first->token + "\"}");
    EXPECT_EQ(file(), json::compact(to_json(state_.settings())));
    EXPECT_EQ(state_.settings().connections.size(), 2u);
}

TEST_F(ConnectionsTest, AddRefusesBadNamesAFullListAndLeavesNothingBehindOnFailure) {
    register_user("u1");
    std::string three_byte;
    // The euro sign takes three bytes in UTF-8, so 27 of them make 81 bytes: over the limit of 80,
    // though only 27 characters.
    for (int i = 0; i < 27; ++i) three_byte += "€";
    for (const std::string& name : {std::string("   "), std::string(""), std::string(81, 'a'),
                                    " " + std::string(79, 'a') + " ", three_byte}) {
        EXPECT_EQ(add_connection(state_, store_, name).error(), "Choose a connection name") << name;
    }
    // Exactly 80 bytes is still accepted. This connection's token is the one counted in the store
    // below.
    EXPECT_TRUE(add_connection(state_, store_, std::string(80, 'a')));

    store_.set_unavailable(true);
    EXPECT_EQ(add_connection(state_, store_, "x").error(), vault::kNoKeyringAnswered);
    store_.set_unavailable(false);

    // The folder "missing" is never created, so saving fails after the token has been stored.
    const McpState unwritable = McpState::create(folder_ / "missing" / "mcp.json", "jobs", clock_);
    unwritable.with([](Inner& inner) { inner.registered_user = "u1"; });
    EXPECT_EQ(add_connection(unwritable, store_, "x").error(), kSaveFailed);
    EXPECT_TRUE(unwritable.settings().connections.empty());
    EXPECT_EQ(store_.size(), 1u);  // only the first connection's token

    state_.with([](Inner& inner) {
        inner.settings.connections.clear();
        // These belong to another user, yet they fill the list for u1 as well.
        for (int i = 0; i < 32; ++i) inner.settings.connections.push_back({"mcp:" + std::to_string(i), "n", "u2", {}});
    });
    EXPECT_EQ(add_connection(state_, store_, "x").error(), "Remove an old connection first");
}

TEST_F(ConnectionsTest, ValidateAndConfigurationNeedAnEnabledServerAndAFreshRegistration) {
    register_user("u1");
    const auto added = add_connection(state_, store_, "Codex").value();
    const auto& id = added.connection.id;
    // The connection exists, but while the server is disabled the lookup reports it as
    // unavailable, not as revoked.
    EXPECT_EQ(validate(state_, id).error(), kUnavailable);  // disabled
    EXPECT_EQ(connection_config(state_, store_, id).error(), kUnavailable);
    enable();
    EXPECT_TRUE(validate(state_, id));
    EXPECT_EQ(validate(state_, "mcp:other").error(), kRevoked);
    const auto config = connection_config(state_, store_, id);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(json::compact(to_json(*config)),
              R"({"token":")" + added.token + R"(","url":"http://127.0.0.1:4123/mcp"})");

    // With the record still there, only the token is missing, so the failure comes from the store
    // and not from the lookup.
    ASSERT_TRUE(vault::delete_secret(store_, id));
    EXPECT_EQ(connection_config(state_, store_, id).error(), "Credential is unavailable");
    // Only the registration ages here: the server stays enabled and the record stays, but 31
    // seconds without a heartbeat are too long.
    clock_.advance(31s);
    EXPECT_EQ(validate(state_, id).error(), kUnavailable);
}

TEST_F(ConnectionsTest, RevokeRemovesTheTokenRecordAndTracesAndTellsThePage) {
    register_user("u1");
    enable();
    const auto mine = add_connection(state_, store_, "Mine").value();
    const auto kept = add_connection(state_, store_, "Kept").value();
    const auto& id = mine.connection.id;
    // Fills the cache, so that the later lookup giving nothing proves the cached copy went along
    // with the stored one.
    ASSERT_EQ(secret(store_, id), mine.token);
    auto waiting = std::make_shared<ReplySlot>();
    // Both connections get traces, so the test shows that the revoked one's are removed and the
    // other's are left.
    state_.with([&](Inner& inner) {
        inner.sessions = {{"s1", id}, {"s2", kept.connection.id}};
        inner.peers = {{"s1", id}};
        inner.last_used[id] = 1;
        inner.last_activity[id] = clock_.steady();
        inner.open_streams[id] = 1;
        inner.pending["r1"].connection_id = id;
        // The test keeps its own share of the slot, so it can see it closed after the pending
        // entry is gone.
        inner.pending["r1"].reply = ReplySender(waiting);
        inner.pending["r2"].connection_id = kept.connection.id;
    });

    // Neither another user nor a state without a user may revoke the connection.
    register_user("u2");
    EXPECT_EQ(revoke_noting(id).error(), "Connection not found");
    state_.with([](Inner& inner) { inner.registered_user.reset(); });
    EXPECT_EQ(revoke_noting(id).error(), "Connection not found");
    register_user("u1");
    // The store now refuses the deletion, so revoke must stop before it changes the record.
    store_.set_refused(true);
    EXPECT_EQ(revoke_noting(id).error(), "Could not delete credential");
    EXPECT_EQ(state_.settings().connections.size(), 2u);
    store_.set_refused(false);

    ASSERT_TRUE(revoke_noting(id));
    // One notice in all: the three failed attempts before never reached the page.
    EXPECT_EQ(notified_, std::vector<json::Json>{json::Json(id)});
    EXPECT_FALSE(item(id));
    EXPECT_EQ(secret(store_, id), std::nullopt);
    EXPECT_TRUE(waiting->closed);
    EXPECT_EQ(state_.settings().connections, std::vector<Connection>{kept.connection});
    EXPECT_EQ(file(), json::compact(to_json(state_.settings())));
    state_.with([&](const Inner& inner) {
        EXPECT_EQ(inner.sessions, (std::map<std::string, std::string>{{"s2", kept.connection.id}}));
        EXPECT_TRUE(inner.peers.empty() && inner.last_used.empty() && inner.last_activity.empty());
        EXPECT_EQ(inner.pending.size(), 1u);
        EXPECT_EQ(inner.open_streams.at(id), 1u);  // counted down by the streams themselves
    });

    // A token already gone from the store still revokes; a failed notice is reported after it.
    ASSERT_TRUE(vault::delete_secret(store_, kept.connection.id));
    EXPECT_EQ(revoke_noting(kept.connection.id, false).error(), "Could not notify Talvoy");
    EXPECT_TRUE(state_.settings().connections.empty());
}

TEST_F(ConnectionsTest, SecretReadsTheStoreOnceAndCachesNothingOnFailure) {
    const std::string id = new_connection_id();
    EXPECT_EQ(secret(store_, id), std::nullopt);
    EXPECT_EQ(secret(store_, id), std::nullopt);
    // A miss is not cached, so both lookups read the store. Below, the first success is the third
    // read and the next lookup comes from the cache, which leaves the count at 3.
    EXPECT_EQ(store_.reads(), 2u);
    ASSERT_TRUE(vault::set_secret(store_, id, "token"));
    EXPECT_EQ(secret(store_, id), "token");
    EXPECT_EQ(secret(store_, id), "token");
    EXPECT_EQ(store_.reads(), 3u);
    // Removes the entry from the cache, which would otherwise keep it after this test.
    forget_secret(id);
}

TEST_F(ConnectionsTest, ConnectingAnAssistantWritesItsEntryAndRevokingTakesItOut) {
    base::testing::ScopedEnv env;
    const fs::path home = folder_ / "home";
    fs::create_directories(home / ".local" / "bin");
    // Home and path point away from the real ones, so the agent's real configuration is not
    // touched and only the file made below makes it look installed.
    env.set("HOME", home.native()).set("PATH", "/nonexistent").unset("CLAUDE_CONFIG_DIR").unset("CODEX_HOME");
    const auto claude = setup::Assistant::claude;
    if (setup::installed(claude)) GTEST_SKIP() << "Claude Code is installed on this computer";
    EXPECT_EQ(connect_assistant(state_, store_, claude).error(), "SETUP_NOT_INSTALLED");
    // An empty file is enough for the agent to count as installed. From here each step meets one
    // more condition and uncovers the next failure.
    std::ofstream(home / ".local" / "bin" / "claude") << "";
    EXPECT_EQ(connect_assistant(state_, store_, claude).error(), "TALVOY_UNAVAILABLE");
    enable();
    // Stands for a running server, which connect_assistant requires besides the enabled setting.
    state_.with([](Inner& inner) { inner.server_token = std::make_shared<CancelToken>(); });
    EXPECT_EQ(connect_assistant(state_, store_, claude).error(), "UNAUTHENTICATED");
    register_user("u1");

    // A connection named like the agent, made earlier without an assistant, is the one used.
    const auto earlier = add_connection(state_, store_, "Claude Code").value();
    ASSERT_TRUE(connect_assistant(state_, store_, claude));
    // The first call finds the connection by its name; the second must find it again and keep its
    // token rather than add another.
    ASSERT_TRUE(connect_assistant(state_, store_, claude));
    EXPECT_EQ(state_.settings().connections.size(), 1u);
    EXPECT_EQ(state_.settings().connections[0].assistant, "claude");
    EXPECT_TRUE(setup::points_here(claude, earlier.token, 4123));
    EXPECT_TRUE(base::read_file(folder_ / "mcp.json")->find(R"("assistant":"claude")") != std::string::npos);

    // Revocation finds the agent's entry through the assistant noted in the record and removes it
    // before the token is deleted.
    ASSERT_TRUE(revoke_noting(earlier.connection.id));
    EXPECT_FALSE(setup::points_here(claude, earlier.token, 4123));
    EXPECT_EQ(base::read_file(home / ".claude.json").value().find("talvoy"), std::string::npos);

    // Another connection's entry is never overwritten; the connection made for it is taken back.
    std::ofstream(home / ".claude.json") << R"({"mcpServers":{"talvoy":{"headers":{"Authorization":"Bearer other"}}}})";
    // The entry holds a different bearer token, so configuring fails after the connection was
    // made. Both its record and its token must be gone afterwards.
    EXPECT_EQ(connect_assistant(state_, store_, claude).error(), "SETUP_CONFLICT");
    EXPECT_TRUE(state_.settings().connections.empty());
    EXPECT_EQ(store_.size(), 0u);

    state_.with([](Inner& inner) {
        // None of these belong to u1, so a new connection would be needed, and it would be the
        // 33rd.
        for (int i = 0; i < 32; ++i) inner.settings.connections.push_back({"mcp:" + std::to_string(i), "n", "u2", {}});
    });
    EXPECT_EQ(connect_assistant(state_, store_, claude).error(), "SETUP_LIMIT");
}

}  // namespace
}  // namespace talvoy::mcp
