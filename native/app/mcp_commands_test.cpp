// The MCP connection commands through the bridge of a running application: what the page gets,
// the file they write and the event that tells the page of a revocation.
#include "app/test_support.h"
#include "mcp/mcp_state.h"

namespace talvoy::app {
namespace {

using namespace talvoy::app::testing;
using json::Json;

class McpCommandsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartupOptions o = options();
        o.secret_store = secrets_;
        ASSERT_EQ(run(*shell_, o), 0);
    }
    std::shared_ptr<mcp::McpState> state() { return shell_->states().get<mcp::McpState>(); }
    void register_user(const std::string& user) {
        state()->with([&](mcp::Inner& inner) {
            inner.registered_user = user;
            inner.heartbeat = clock_.steady();
            inner.settings.enabled = true;
            inner.settings.port = 4123;
        });
    }

    std::shared_ptr<platform::MemorySecretStore> secrets_ = std::make_shared<platform::MemorySecretStore>();
};

TEST_F(McpCommandsTest, AddValidateDescribeAndRevokeAConnection) {
    EXPECT_EQ(call("mcp_add_connection", {{"name", "Codex"}}), "failure: Sign in first");
    register_user("u1");
    const Json added = Json::parse(call("mcp_add_connection", {{"name", " Codex "}}));
    const std::string id = added["connection"]["id"];
    const std::string token = added["token"];
    EXPECT_EQ(added["connection"], (Json{{"id", id}, {"name", "Codex"}, {"userId", "u1"}}));

    EXPECT_EQ(call("mcp_validate", {{"connectionId", id}}), "null");
    EXPECT_EQ(call("mcp_validate", {{"connectionId", "mcp:x"}}), "failure: ACCESS_REVOKED:Connection is unavailable");
    EXPECT_EQ(call("mcp_connection_config", {{"id", id}}),
              R"({"token":")" + token + R"(","url":"http://127.0.0.1:4123/mcp"})");
    EXPECT_EQ(read(data_dir_ / "mcp.json"), R"({"enabled":true,"port":4123,"connections":[{"id":")" + id +
                                                R"(","name":"Codex","userId":"u1"}]})");

    EXPECT_EQ(call("mcp_revoke", {{"id", id}}), "null");
    const auto emitted = shell_->emitted();
    ASSERT_FALSE(emitted.empty());
    EXPECT_EQ(emitted.back().event, "talvoy:mcp-revoked");
    EXPECT_EQ(emitted.back().payload, Json(id));
    EXPECT_EQ(call("mcp_revoke", {{"id", id}}), "failure: Connection not found");
    EXPECT_EQ(call("mcp_validate", {{"connectionId", id}}), "failure: ACCESS_REVOKED:Connection is unavailable");

    EXPECT_EQ(call("mcp_suspend", Json::object()), "null");
    EXPECT_EQ(call("mcp_validate", {{"connectionId", id}}), "failure: TALVOY_UNAVAILABLE:Open Talvoy and sign in");
    EXPECT_EQ(call("mcp_add_connection", {{"name", 7}}).rfind("failure: invalid args `name` for command `mcp_add_connection`", 0), 0u);
}

}  // namespace
}  // namespace talvoy::app
