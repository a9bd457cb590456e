// The transport's sessions over real loopback HTTP: their answers and event streams, the limit
// of sessions a connection holds, and revoking a connection.
#include "mcp/server.h"

#include "mcp/connections.h"
#include "mcp/server_test_support.h"

namespace talvoy::mcp {
namespace {
using namespace testing;

// Follows sessions from initialize, which returns the id in a header, through requests that quote
// that id, to their end by DELETE, by the session limit or by revocation. The state's sessions
// table binds an id to its connection, and the tests look at it beside the HTTP answers, because a
// session can live on after its binding is forgotten. Event streams are read on a connection of
// their own, since an open stream occupies it. Connections A and B give each test one side to act
// on and one to compare with.
TEST_F(ServerTest, SessionsAnswerInJsonAndHoldOneEventStreamEach) {
    Client client(port_);
    // An unknown revision is not an error: the server offers its own, here 2025-11-25. A known
    // older one, asked for by B below, is echoed.
    const Reply init = client.exchange(post(rpc(1, "initialize", {{"protocolVersion", "1999-01-01"}}), a_.token));
    ASSERT_EQ(init.status, 200u);
    const Json result = Json::parse(init.body)["result"];
    EXPECT_EQ(result["protocolVersion"], "2025-11-25");
    EXPECT_EQ(json::compact(result["capabilities"]), R"({"tools":{"listChanged":true}})");
    const std::string session(init.headers.at("mcp-session-id"));
    EXPECT_EQ(Json::parse(client.exchange(post(rpc(1, "initialize", {{"protocolVersion", "2025-06-18"}}), b_.token)).body)
                  ["result"]["protocolVersion"],
              "2025-06-18");

    // A missing session id is a bad request, while an unknown one is not found, which tells an
    // agent to initialize again. The version header is checked even in a good session, and broken
    // JSON gives 400.
    const std::pair<std::string, unsigned> cases[] = {
        {post(rpc(2, "ping"), a_.token), 400},                                      // no session
        {post(rpc(2, "ping"), a_.token, session_line("unknown")), 404},
        {post(rpc(2, "ping"), a_.token, session_line(session) + "MCP-Protocol-Version: 1999-01-01\r\n"), 400},
        {post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", a_.token, session_line(session)), 202},
        {post("{", a_.token, session_line(session)), 400},
        {post(rpc(2, "logging/setLevel"), a_.token, session_line(session)), 200},
    };
    // The same connection carries every case, so these refusals, unlike those of the guard with an
    // unread body, must leave it open.
    for (const auto& [request, status] : cases) EXPECT_EQ(client.exchange(request).status, status) << request;
    EXPECT_EQ(client.exchange(post(rpc(4, "resources/read"), a_.token, session_line(session))).body,
              R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"Method not found","data":"resources/read"}})");

    const std::string get = stream_request(session);
    Client listener(port_);
    auto& stream = listener.open_stream(get);
    EXPECT_EQ(stream.get().result_int(), 200u);
    EXPECT_EQ(stream.get()[http::field::content_type], "text/event-stream");
    // at() throws for a missing key, so the count for A must stay in the table as 0 after its
    // stream has closed.
    auto streams = [&] { return state_.with([&](const Inner& inner) { return inner.open_streams.at(a_.connection.id); }); };
    EXPECT_EQ(streams(), 1u);
    // A session holds one stream; the second request is refused while the first stays open and
    // still gets the message below.
    EXPECT_EQ(Client(port_).exchange(get).status, 409u);

    notify_session(state_, session, {{"jsonrpc", "2.0"}, {"method", "notifications/tools/list_changed"}});
    EXPECT_EQ(listener.next_chunk(),
              "event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/tools/list_changed\"}\n\n");

    EXPECT_EQ(client.exchange(end_request(session)).status, 200u);
    // The stream is wound up separately from the DELETE's answer, so its count is polled.
    EXPECT_TRUE(eventually([&] { return streams() == 0; }));
    EXPECT_EQ(client.exchange(post(rpc(5, "ping"), a_.token, session_line(session))).status, 404u);
    EXPECT_FALSE(state_.with([&](const Inner& inner) { return inner.sessions.contains(session); }));
}

TEST_F(ServerTest, AConnectionAtItsSessionLimitEndsItsOwnOldestSessionAndAFullBindingTableOnlyForgets) {
    // Opened first, so that A's session is the oldest of all when B reaches its limit.
    const std::string agent = initialize(a_.token);
    std::vector<std::string> churn;  // B's
    for (std::size_t i = 0; i < kMaxSessionsPerConnection; ++i) churn.push_back(initialize(b_.token));
    // A's session and B's first 255 filled the binding table; B's last one emptied it.
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.sessions.size(); }), 1u);
    // Using churn[0] makes it more recent than churn[1], which changes which session is dropped
    // next.
    EXPECT_EQ(Client(port_).exchange(post(rpc(1, "ping"), b_.token, session_line(churn[0]))).status, 200u);
    const std::string newest = initialize(b_.token);  // ends B's least recently used: churn[1]
    // A's token gives 404 for churn[0], whose binding is gone, but 403 for newest, which is known
    // to be B's. The last case repeats the first to show that A's session outlived B's churn.
    const std::tuple<std::string, std::string, unsigned> cases[] = {
        {agent, a_.token, 200},       {churn[1], b_.token, 404}, {churn[0], b_.token, 200},
        {churn[0], a_.token, 404},    // no longer bound, still B's alone
        {newest, a_.token, 403},      {newest, b_.token, 200},   {agent, a_.token, 200}};
    for (const auto& [session, token, status] : cases) {
        EXPECT_EQ(Client(port_).exchange(post(rpc(1, "ping"), token, session_line(session))).status, status) << session;
    }
    // B's last session of the loop and newest are bound; using forgotten sessions did not bind
    // them again.
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.sessions.size(); }), 2u);
}

TEST_F(ServerTest, RevokingAConnectionEndsItsLiveSessions) {
    const std::string session = initialize(a_.token);
    // B's session is the control: it must outlive the revocation of A.
    const std::string other = initialize(b_.token);
    Client listener(port_);
    ASSERT_EQ(listener.open_stream(stream_request(session)).get().result_int(), 200u);
    ASSERT_TRUE(revoke(state_, *store_, a_.connection.id, [](const Json&) -> Result<void> { return {}; }));
    EXPECT_EQ(listener.next_chunk(), "");  // the stream's last chunk: A's session ended
    // A's own token would now stop at 401, so B's is used to reach the session lookup. A 404
    // rather than 403 shows that the binding to A is gone too.
    EXPECT_EQ(Client(port_).exchange(post(rpc(1, "ping"), b_.token, session_line(session))).status, 404u);
    EXPECT_EQ(Client(port_).exchange(post(rpc(2, "ping"), b_.token, session_line(other))).status, 200u);
}

}  // namespace
}  // namespace talvoy::mcp
