// The MCP connection commands through the bridge of a running application: what the page gets,
// the file they write and the event that tells the page of a revocation.
#include <future>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "app/test_support.h"
#include "mcp/mcp_state.h"

namespace talvoy::app {
namespace {

using namespace talvoy::app::testing;
using json::Json;

// Starts the application before each test with no user registered. Tests that need a signed-in
// user call register_user(), and the others see the refusals.
class McpCommandsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartupOptions o = options();
        o.secret_store = secrets_;
        ASSERT_EQ(run(*shell_, o), 0);
    }
    std::shared_ptr<mcp::McpState> state() { return shell_->states().get<mcp::McpState>(); }
    // Writes the registration straight into the shared state and so starts no endpoint. Port 4123
    // is then just a setting that shows up in addresses and files; only the last test goes through
    // mcp_register and gets a real listener.
    void register_user(const std::string& user) {
        state()->with([&](mcp::Inner& inner) {
            inner.registered_user = user;
            inner.heartbeat = clock_.steady();
            inner.settings.enabled = true;
            inner.settings.port = 4123;
        });
    }

    // The fixture keeps its own share, so the store lives on even after the application has let go
    // of it.
    std::shared_ptr<platform::MemorySecretStore> secrets_ = std::make_shared<platform::MemorySecretStore>();
};

TEST_F(McpCommandsTest, AddValidateDescribeAndRevokeAConnection) {
    EXPECT_EQ(call("mcp_add_connection", {{"name", "Codex"}}), "failure: Sign in first");
    register_user("u1");
    // The blanks around the name are trimmed, so " Codex " is stored and returned as "Codex".
    const Json added = Json::parse(call("mcp_add_connection", {{"name", " Codex "}}));
    const std::string id = added["connection"]["id"];
    const std::string token = added["token"];
    EXPECT_EQ(added["connection"], (Json{{"id", id}, {"name", "Codex"}, {"userId", "u1"}}));

    EXPECT_EQ(call("mcp_validate", {{"connectionId", id}}), "null");
    // An id that never existed gets the same answer as a revoked one, as the check after the
    // revocation shows.
    EXPECT_EQ(call("mcp_validate", {{"connectionId", "mcp:x"}}), "failure: ACCESS_REVOKED:Connection is unavailable");
    EXPECT_EQ(call("mcp_connection_config", {{"id", id}}),
              R"({"token":")" + token + R"(","url":"http://127.0.0.1:4123/mcp"})");
    // The file lists the connection without its token, although mcp_connection_config can still
    // return it.
    EXPECT_EQ(read(data_dir_ / "mcp.json"), R"({"enabled":true,"port":4123,"connections":[{"id":")" + id +
                                                R"(","name":"Codex","userId":"u1"}]})");

    EXPECT_EQ(call("mcp_revoke", {{"id", id}}), "null");
    const auto emitted = shell_->emitted();
    ASSERT_FALSE(emitted.empty());
    EXPECT_EQ(emitted.back().event, "talvoy:mcp-revoked");
    EXPECT_EQ(emitted.back().payload, Json(id));
    // Revoking twice is a failure and not a silent success, since the first call removed the
    // connection.
    EXPECT_EQ(call("mcp_revoke", {{"id", id}}), "failure: Connection not found");
    EXPECT_EQ(call("mcp_validate", {{"connectionId", id}}), "failure: ACCESS_REVOKED:Connection is unavailable");

    EXPECT_EQ(call("mcp_suspend", Json::object()), "null");
    // The connection is already revoked, yet the answer is now about availability: the missing
    // sign-in is checked before the connection is looked up.
    EXPECT_EQ(call("mcp_validate", {{"connectionId", id}}), "failure: TALVOY_UNAVAILABLE:Open Talvoy and sign in");
    // A search from position 0 that returns 0 is a prefix test, which leaves the rest of the
    // message open. The wrong type is reported even though nobody is signed in any more.
    EXPECT_EQ(call("mcp_add_connection", {{"name", 7}}).rfind("failure: invalid args `name` for command `mcp_add_connection`", 0), 0u);
}

TEST_F(McpCommandsTest, JournalConfigurationAndStatusThroughTheBridge) {
    EXPECT_EQ(call("mcp_journal", Json::object()), "failure: Sign in first");
    register_user("u1");
    // The answer to this write does not contain the new entry; it shows up in the next call, which
    // passes null and only reads.
    EXPECT_EQ(call("mcp_journal", {{"entry", {{"id", "op"}, {"userId", "u1"}, {"status", "running"}}}}), "[]");
    EXPECT_EQ(call("mcp_journal", {{"entry", nullptr}}), R"([{"id":"op","userId":"u1","status":"running"}])");
    EXPECT_EQ(call("mcp_find_operation", {{"id", "op"}}), R"({"id":"op","userId":"u1","status":"running"})");
    EXPECT_EQ(call("mcp_validate_request", {{"id", "r"}}), "failure: REQUEST_INTERRUPTED:Request ended");

    EXPECT_EQ(call("mcp_configure", {{"enabled", false}}), "null");
    EXPECT_EQ(shell_->emitted().back().event, "talvoy:mcp-revoked");
    // Switching the endpoint off concerns no single connection, so the event carries null where a
    // revocation carries an id.
    EXPECT_EQ(shell_->emitted().back().payload, Json(nullptr));
    // The port survives being disabled, so enabling it again can use the same address.
    EXPECT_EQ(call("mcp_status", Json::object()),
              R"({"enabled":false,"running":false,"port":4123,"error":null,"connections":[]})");
}

TEST_F(McpCommandsTest, ImageInspectionTakesTheRawBodyUpToTenMebibytes) {
    // Just the eight bytes of the PNG signature: enough to recognise the format, but with no
    // header to read dimensions from.
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    // Sends the body as bytes instead of JSON arguments, and returns a failure's message bare,
    // without the "failure: " prefix that call() gives.
    const auto answer_to = [&](const std::string& body) {
        const int id = shell_->invoke("mcp_inspect_image", platform::Bytes(body.begin(), body.end()), {});
        const auto answer = shell_->wait_answer(id);
        if (!answer) return std::string("<no answer>");
        if (const auto* failure = std::get_if<Failure>(&answer->value)) return failure->message;
        return json::compact(std::get<Json>(answer->value));
    };
    // 10 MiB is 10 * 1024 * 1024 = 10485760 bytes. One byte more is refused for its size, while
    // exactly the limit passes that check and fails on its format, so the limit is inclusive.
    EXPECT_EQ(answer_to(std::string(10'485'761, 'x')), "INVALID_IMAGE:Maximum image size is 10 MiB");
    EXPECT_EQ(answer_to(std::string(10'485'760, 'x')), "INVALID_IMAGE:Unknown image format");
    EXPECT_EQ(answer_to(png), "INVALID_IMAGE:Cannot read image dimensions");
    EXPECT_EQ(answer_to(""), "INVALID_IMAGE:Images must be between 1 byte and 10 MiB");
}

// One POST to the local endpoint; the answer's body.
std::string post_mcp(std::uint16_t port, const std::string& token, const std::string& session, const Json& message) {
    namespace http = boost::beast::http;
    // Every call opens a new connection and blocks until the answer is complete, so a caller that
    // must act in the meantime has to run it on another thread.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    http::request<http::string_body> request{http::verb::post, "/mcp", 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    request.set(http::field::authorization, "Bearer " + token);
    request.set(http::field::content_type, "application/json");
    request.set(http::field::accept, "application/json, text/event-stream");
    // The first message has no session yet and must go out without the header; later ones pass the
    // id that message returned.
    if (!session.empty()) request.set("mcp-session-id", session);
    request.body() = json::compact(message);
    // Sets the content length from the body, so it has to come after the body is assigned.
    request.prepare_payload();
    http::write(socket, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    // An answer that carries a session id returns that id in place of the body. That is how the
    // initialize call below gets its session, while a tool call gets its result.
    if (const auto id = response.find("mcp-session-id"); id != response.end()) return std::string(id->value());
    return response.body();
}

TEST_F(McpCommandsTest, ARegistrationStartsTheEndpointAndToolCallsReachTheMainWindowAndReturnThroughReply) {
    register_user("u1");
    // Port 0 lets the system pick a free one, so parallel runs do not collide. The registration
    // puts the real port into the settings, where it is read back below.
    state()->with([](mcp::Inner& inner) { inner.settings.port = 0; });
    const Json added = Json::parse(call("mcp_add_connection", {{"name", "Codex"}}));
    const std::string token = added["token"];
    const Json tools = Json::array({{{"name", "list_projects"}}});
    ASSERT_EQ(call("mcp_register", {{"userId", "u1"}, {"tools", tools}}), "null");
    const auto port = state()->settings().port;
    ASSERT_NE(port, 0);

    const std::string session = post_mcp(port, token, "", {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                                                           {"params", {{"protocolVersion", "2025-11-25"}}}});
    // The tool call stays open until mcp_reply delivers its result, and this thread has to send
    // that reply, so the request runs on another one.
    auto answer = std::async(std::launch::async, [&] {
        return post_mcp(port, token, session,
                        {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"}, {"params", {{"name", "list_projects"}}}});
    });
    std::optional<Json> request;
    // Looks for the event up to 2000 times with 5 ms pauses, about 10 seconds, and accepts it only
    // when it is addressed to the main window.
    for (int i = 0; i < 2000 && !request; ++i) {
        for (const auto& e : shell_->emitted()) {
            if (e.event == "talvoy:mcp-request" && e.target == "main") request = e.payload;
        }
        if (!request) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(request);
    EXPECT_EQ((*request)["name"], "list_projects");
    // The reply is matched by the id from the event, while the HTTP client still gets its answer
    // under its own id 2.
    EXPECT_EQ(call("mcp_reply", {{"id", (*request)["id"]}, {"result", {{"projects", Json::array()}}}}), "null");
    // The result travels as text content, so its JSON is a string inside the JSON answer and its
    // quotes are escaped.
    EXPECT_EQ(answer.get(), R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"type":"text","text":"{\"projects\":[]}"}],"isError":false}})");
    // A reply nobody waits for is ignored without a failure.
    EXPECT_EQ(call("mcp_reply", {{"id", "unknown"}}), "null");
    EXPECT_EQ(call("mcp_suspend", Json::object()), "null");
    // Takes the task out of the state first and waits afterwards, so the wait does not happen
    // inside with().
    const auto server = state()->with([](mcp::Inner& inner) { return inner.server_task; });
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->wait_for(std::chrono::seconds(10)));  // the server has ended
}

}  // namespace
}  // namespace talvoy::app
