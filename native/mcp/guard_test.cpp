// The guard's rules: the Host exactly "127.0.0.1:" and the configured port, byte for byte, and
// the bearer token's form.
#include "mcp/guard.h"

#include <gtest/gtest.h>

#include "base/testing.h"
#include "mcp/connections.h"
#include "platform/memory_secret_store.h"

namespace talvoy::mcp {
namespace {
namespace http = boost::beast::http;

// Gives each test a fresh state on port 4711 with one connection, whose token is kept in agent_.
// Members are destroyed in reverse order, so state_ goes before the clock and the folder it was
// created with.
class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = McpState::create(folder_ / "mcp.json", "jobs", clock_);
        state_.with([&](Inner& inner) {
            inner.settings.enabled = true;
            inner.settings.port = 4711;
            inner.registered_user = "u1";
            inner.heartbeat = clock_.steady();
        });
        agent_ = add_connection(state_, *store_, "A").value();
    }
    // The guard's answer to a head with these Host values (none: no Host) and the agent's token.
    std::variant<unsigned, Connection> admit_hosts(const std::vector<std::string>& hosts) {
        http::fields head;
        // insert keeps repeated fields where set would replace them, so two values reach the guard
        // as two Host headers.
        for (const auto& host : hosts) head.insert(http::field::host, host);
        // The token is the right one in every case, so the Host alone decides the answer.
        head.set(http::field::authorization, "Bearer " + agent_.token);
        return admit(state_, *store_, head);
    }

    base::testing::TempFolder folder_{"talvoy-mcp-guard"};
    base::FakeClock clock_;
    std::shared_ptr<platform::MemorySecretStore> store_ = std::make_shared<platform::MemorySecretStore>();
    McpState state_;
    NewConnection agent_;
};

// The guard compares text and resolves nothing, so other spellings of the same address fail as
// well: 127.1, 0x7f.0.0.1 and 2130706433 (127 * 16777216 + 1) all mean 127.0.0.1.
TEST_F(GuardTest, OnlyTheExactLoopbackAddressAndConfiguredPortPass) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"127.0.0.1:4711"}, true},
        {{"127.0.0.1:4711", "localhost:4711"}, true},  // the first value counts
        {{"localhost:4711", "127.0.0.1:4711"}, false},
        {{}, false},
        {{"127.0.0.1:4712"}, false},
        {{"127.0.0.1:4710"}, false},
        {{"127.0.0.1:47110"}, false},
        {{"127.0.0.1:471"}, false},
        {{"127.0.0.1:04711"}, false},
        {{"127.0.0.1:+4711"}, false},
        {{"127.0.0.1:80"}, false},
        {{"127.0.0.1:"}, false},
        {{"127.0.0.1"}, false},
        {{"127.0.0.1:4711:4711"}, false},
        {{"127.0.0.1:4711."}, false},
        {{"127.0.0.1:4711/"}, false},
        {{"127.0.0.1 :4711"}, false},
        {{"127.0.0.1.:4711"}, false},
        {{"127.0.0.01:4711"}, false},
        {{"127.000.000.001:4711"}, false},
        {{"127.1:4711"}, false},
        {{"0x7f.0.0.1:4711"}, false},
        {{"2130706433:4711"}, false},
        {{"127.0.0.2:4711"}, false},
        {{"0.0.0.0:4711"}, false},
        {{"localhost:4711"}, false},
        {{"LOCALHOST:4711"}, false},
        {{"[::1]:4711"}, false},
        {{"[::ffff:127.0.0.1]:4711"}, false},
        {{"http://127.0.0.1:4711"}, false},
        {{"user@127.0.0.1:4711"}, false},
        {{"127.0.0.1%3A4711"}, false},
        {{"127.0.0.1\xef\xbc\x9a" "4711"}, false},  // a full-width colon
    };
    for (const auto& [hosts, passes] : cases) {
        const auto answer = admit_hosts(hosts);
        const std::string shown = hosts.empty() ? "(none)" : hosts.front();
        if (passes) {
            // Stops the test on the wrong alternative, because std::get would throw there before
            // the failing host was shown.
            ASSERT_TRUE(std::holds_alternative<Connection>(answer)) << shown;
            EXPECT_EQ(std::get<Connection>(answer).id, agent_.connection.id);
        } else {
            ASSERT_TRUE(std::holds_alternative<unsigned>(answer)) << shown;
            // 403 shows that the Host was refused; a token that matched no connection would give
            // 401.
            EXPECT_EQ(std::get<unsigned>(answer), 403u) << shown;
        }
    }
}

// The port is changed after the state was set up, so this fails if the guard keeps a port from
// earlier instead of reading the settings for each request.
TEST_F(GuardTest, TheExpectedHostFollowsThePortInTheSettings) {
    state_.with([](Inner& inner) { inner.settings.port = 50000; });
    EXPECT_EQ(std::get<unsigned>(admit_hosts({"127.0.0.1:4711"})), 403u);
    EXPECT_TRUE(std::holds_alternative<Connection>(admit_hosts({"127.0.0.1:50000"})));
}

TEST(TokenRule, OnlyBearerWithOneSpaceAndTheExactTokenCounts) {
    const std::string token(64, 'a');
    EXPECT_EQ(bearer_token("Bearer " + token), token);
    // The trailing space stays part of the token: 64 + 1 = 65 bytes, so the length check in
    // same_token refuses it.
    EXPECT_EQ(bearer_token("Bearer " + token + " ").size(), 65u);
    EXPECT_FALSE(same_token(bearer_token("Bearer " + token + " "), token));
    EXPECT_EQ(bearer_token("bearer " + token), "");
    // Without its space the word is shorter than the prefix and does not match.
    EXPECT_EQ(bearer_token("Bearer"), "");
    EXPECT_EQ(bearer_token(std::nullopt), "");
    EXPECT_TRUE(same_token(token, token));
    // Same length and a difference only in the last byte, so the comparison has to reach the end
    // to see it.
    EXPECT_FALSE(same_token(token, std::string(63, 'a') + "b"));
}

}  // namespace
}  // namespace talvoy::mcp
