/*
 * Runs the two commands against a settings file in a temporary folder, an in-memory secret store
 * and a clock moved by hand, so the connected window is tested without waiting. The first test
 * writes activity straight into Inner and checks the reported JSON. The second opens real loopback
 * ports, and its steps depend on their order: most start from the port, switch or registration the
 * earlier ones left.
 */
#include "mcp/settings_commands.h"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include "base/testing.h"
#include "mcp/connections.h"
#include "platform/memory_secret_store.h"
#include "vault/vault.h"

namespace talvoy::mcp {
namespace {
using json::Json;
using namespace std::chrono_literals;

// Starts with u1 registered and the server off; configure_to records what the page is sent in
// events_.
class SettingsCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = McpState::create(folder_ / "mcp.json", "jobs", clock_);
        state_.with([&](Inner& inner) {
            inner.registered_user = "u1";
            inner.heartbeat = clock_.steady();
        });
    }
    // Waits so that no server task is still running when the fixture's members are destroyed.
    void TearDown() override {
        state_.suspend();
        if (auto task = state_.with([](Inner& inner) { return inner.server_task; })) {
            ASSERT_TRUE(task->wait_for(10s));
        }
    }
    Result<void> configure_to(bool enabled, std::optional<std::uint16_t> port) {
        return configure(state_, enabled, port, [this](const Json& payload) -> Result<void> {
            events_.push_back(payload);
            return {};
        }, {store_, {}});
    }
    Json status_now() { return status(state_, store_.get(), {}); }

    base::testing::TempFolder folder_{"talvoy-mcp-settings"};
    base::FakeClock clock_;
    std::shared_ptr<platform::MemorySecretStore> store_ = std::make_shared<platform::MemorySecretStore>();
    McpState state_;
    std::vector<Json> events_;
};

TEST_F(SettingsCommandsTest, StatusListsTheRegisteredUsersConnectionsWithActivityAndSetup) {
    const auto mine = add_connection(state_, *store_, "Mine").value();
    const auto assisted = add_connection(state_, *store_, "Codex").value();
    state_.with([&](Inner& inner) {
        // Belongs to u2, so it must not be listed. It lands at index 2, which leaves Codex at 1.
        inner.settings.connections.push_back({"mcp:other", "Other", "u2", std::nullopt});
        inner.settings.connections[1].assistant = "codex";
        inner.last_activity[mine.connection.id] = clock_.steady();
        inner.last_used[mine.connection.id] = 1234;
    });
    clock_.advance(119s);
    Json answer = status_now();
    // Mine has no assistant and so no setupOk. Codex has one, but status_now passes an empty
    // check, which gives false.
    EXPECT_EQ(json::compact(answer), R"({"enabled":false,"running":false,"port":0,"error":null,"connections":[)"
                                     R"({"id":")" + mine.connection.id + R"(","name":"Mine","userId":"u1","connected":true,"lastUsedAt":1234},)"
                                     R"({"id":")" + assisted.connection.id + R"(","name":"Codex","userId":"u1","assistant":"codex",)"
                                     R"("connected":false,"lastUsedAt":null,"setupOk":false}]})");
    // Now exactly 120 s after the activity, just outside the window; an open stream alone then
    // makes it connected again.
    clock_.advance(1s);
    EXPECT_EQ(status_now()["connections"][0]["connected"], false);
    state_.with([&](Inner& inner) { inner.open_streams[mine.connection.id] = 1; });
    EXPECT_EQ(status_now()["connections"][0]["connected"], true);

    const auto checked = status(state_, store_.get(), [&](const std::string& assistant, const std::string& token, std::uint16_t port) {
        return assistant == "codex" && token == assisted.token && port == 0;
    });
    EXPECT_EQ(checked["connections"][1]["setupOk"], true);
    ASSERT_TRUE(vault::delete_secret(*store_, assisted.connection.id));
    forget_secret(assisted.connection.id);
    // This check accepts anything, so false can only come from the lookup finding no token.
    EXPECT_EQ(status(state_, store_.get(), [](auto&&...) { return true; })["connections"][1]["setupOk"], false);

    // Suspending leaves nobody registered, so the connections still stored are not listed.
    state_.suspend();
    EXPECT_EQ(status_now()["connections"], Json::array());
}

TEST_F(SettingsCommandsTest, ConfigureStopsSavesTellsThePageAndStartsWhenItCan) {
    // Port 0 lets the system pick a free port. Status then reports the picked one, and later calls
    // keep it by passing nullopt.
    ASSERT_TRUE(configure_to(true, 0));
    EXPECT_EQ(events_, std::vector<Json>{Json(nullptr)});
    const Json running = status_now();
    EXPECT_TRUE(running["running"]);
    const std::uint16_t port = running["port"];
    EXPECT_NE(port, 0);

    ASSERT_TRUE(configure_to(false, std::nullopt));
    EXPECT_EQ(json::compact(status_now()), R"({"enabled":false,"running":false,"port":)" + std::to_string(port) +
                                                R"(,"error":null,"connections":[]})");

    // Another program takes the saved port.
    if (auto task = state_.with([](Inner& inner) { return inner.server_task; })) {
        // The acceptor below can bind the port only once the old server has let go of it.
        ASSERT_TRUE(task->wait_for(10s));
    }
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor squatter(io, {boost::asio::ip::make_address("127.0.0.1"), port});
    EXPECT_EQ(configure_to(true, std::nullopt).error(), kPortInUse);
    EXPECT_EQ(status_now()["error"], kPortInUse);
    EXPECT_FALSE(status_now()["running"]);
    ASSERT_TRUE(configure_to(true, 0));
    // The acceptor still holds the old port, so the system has to pick another.
    EXPECT_NE(status_now()["port"], port);
    EXPECT_EQ(status_now()["error"], nullptr);

    state_.suspend();  // nobody registered: saved, not started
    ASSERT_TRUE(configure_to(true, std::nullopt));
    EXPECT_FALSE(status_now()["running"]);
    // A second state created from the same file shows what reached the disk, not what state_ holds
    // in memory.
    EXPECT_EQ(McpState::create(folder_ / "mcp.json", "jobs").settings().enabled, true);

    // The parent folder does not exist, so the save fails and configure stops there.
    const McpState unwritable = McpState::create(folder_ / "missing" / "mcp.json", "jobs", clock_);
    EXPECT_EQ(configure(unwritable, true, 1, [](const Json&) -> Result<void> { return {}; }, {store_, {}}).error(),
              kSaveFailed);
    EXPECT_EQ(configure_to(true, std::nullopt).ok(), true);
    // The callback's own "x" is replaced by the fixed message.
    EXPECT_EQ(configure(state_, true, std::nullopt, [](const Json&) -> Result<void> { return fail("x"); }, {store_, {}})
                  .error(),
              "Could not notify Talvoy");
}

}  // namespace
}  // namespace talvoy::mcp
