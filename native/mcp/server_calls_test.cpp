// How the endpoint answers over real loopback HTTP: the protocol's faults and batches, and tool
// calls that go through the page until they are answered, cancelled or abandoned.
#include "mcp/server.h"

#include <future>

#include "mcp/bridge.h"
#include "mcp/protocol.h"
#include "mcp/server_test_support.h"

namespace talvoy::mcp {
namespace {
using namespace testing;

// Plays both the agent, over HTTP, and the page behind the server, and compares what comes back. A
// tool call blocks until the page replies, so it runs on another thread or is sent without being
// read, while the test thread takes the recorded page request with sent() and answers it with
// reply() by its id. sent() comes first because it shows the call has reached the page before the
// test answers, cancels or drops it. The catalogue is written straight into the server's state,
// with no page registering it.
TEST_F(ServerTest, ProtocolFaultsAnswerTheirJsonRpcErrorsWithoutReachingThePage) {
    state_.with([&](Inner& inner) { inner.tools = {Json{{"name", "t"}}}; });
    const Reply unauthorised = Client(port_).exchange(post(rpc(1, "ping"), std::string(64, '0')));
    EXPECT_EQ(unauthorised.status, 401u);
    EXPECT_EQ(unauthorised.headers[http::field::www_authenticate], "Bearer");
    // The guard answers with a bare HTTP status, so an empty body shows that the ping did not get
    // as far as the JSON-RPC layer.
    EXPECT_EQ(unauthorised.body, "");

    const std::string no_version =
        R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Invalid params: protocolVersion is required"}})";
    // A request without params, one with empty params and one whose version is a number must be
    // indistinguishable in their answer. The fault is reported inside a 200 reply because the HTTP
    // exchange itself succeeded.
    for (const std::string& body : {std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})"),
                                   rpc(1, "initialize", Json::object()), rpc(1, "initialize", {{"protocolVersion", 5}})}) {
        const Reply refused = Client(port_).exchange(post(body, a_.token));
        EXPECT_EQ(refused.status, 200u) << body;
        EXPECT_EQ(refused.body, no_version) << body;
        // A refused initialize must hand out no session id; the check on the sessions table after
        // the loop confirms that none was kept either.
        EXPECT_EQ(refused.headers.find("mcp-session-id"), refused.headers.end()) << body;
    }
    EXPECT_TRUE(state_.with([](const Inner& inner) { return inner.sessions.empty(); }));

    const std::string session = initialize(a_.token);
    const std::string not_object =
        R"({"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"Invalid params: arguments must be an object"}})";
    const std::string unknown_cursor =
        R"({"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"Invalid params: unknown cursor"}})";
    // An explicit null is a fault here, for arguments as for a cursor, and is not treated as if
    // the member were absent. A tools/call that leaves arguments out is accepted and reaches the
    // page with an empty object, as the page test below shows.
    const std::pair<std::string, std::string> cases[] = {
        {rpc(2, "tools/call", {{"name", "t"}, {"arguments", Json::array({1, 2})}}), not_object},
        {rpc(2, "tools/call", {{"name", "t"}, {"arguments", "s"}}), not_object},
        {rpc(2, "tools/call", {{"name", "t"}, {"arguments", 5}}), not_object},
        {rpc(2, "tools/call", {{"name", "t"}, {"arguments", nullptr}}), not_object},
        {rpc(2, "tools/list", {{"cursor", "never-issued"}}), unknown_cursor},
        {rpc(2, "tools/list", {{"cursor", nullptr}}), unknown_cursor},
        {rpc(2, "nope/nothing"),
         R"({"jsonrpc":"2.0","id":2,"error":{"code":-32601,"message":"Method not found","data":"nope/nothing"}})"},
    };
    for (const auto& [body, answer] : cases) {
        EXPECT_EQ(Client(port_).exchange(post(body, a_.token, session_line(session))).body, answer) << body;
    }
    // Tool "t" exists, so the bad arguments were refused by the server itself and not by way of
    // the page.
    EXPECT_EQ(sent_count(), 0u);
}

TEST_F(ServerTest, BatchesAreTakenInSessionsThatAgreedTheRevisionWithBatchesOnly) {
    state_.with([&](Inner& inner) { inner.tools = {Json{{"name", "t"}}}; });
    // The revision agreed here decides how later bodies in this session are read: 2025-03-26 is
    // the one that allows arrays of messages.
    const std::string batched = initialize(a_.token, "2025-03-26");
    const std::string invalid = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})";
    const std::string requests = R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","id":"b","method":"nope"}])";
    // Notifications add nothing to the answer: two of them alone give 202 and no body. In the
    // third case four elements give three answers: ping 2 succeeds, initialize is refused inside a
    // batch under its own id 3, and the bare 7 has no id to echo, so its error carries null. An
    // empty array gets one error object, not an array.
    const std::tuple<std::string, unsigned, std::string> cases[] = {
        {requests, 200,
         R"([{"jsonrpc":"2.0","id":1,"result":{}},)"
         R"({"jsonrpc":"2.0","id":"b","error":{"code":-32601,"message":"Method not found","data":"nope"}}])"},
        {R"([{"jsonrpc":"2.0","method":"notifications/initialized"},)"
         R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":9}}])",
         202, ""},
        {R"([{"jsonrpc":"2.0","method":"notifications/initialized"},{"jsonrpc":"2.0","id":2,"method":"ping"},)"
         R"({"jsonrpc":"2.0","id":3,"method":"initialize","params":{"protocolVersion":"2025-03-26"}},7])",
         200,
         R"([{"jsonrpc":"2.0","id":2,"result":{}},)"
         R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"Invalid Request"}},)" +
             std::string(invalid) + "]"},
        {"[]", 400, invalid},
    };
    for (const auto& [body, status, answer] : cases) {
        const Reply reply = Client(port_).exchange(post(body, a_.token, session_line(batched)));
        EXPECT_EQ(reply.status, status) << body;
        EXPECT_EQ(reply.body, answer) << body;
    }

    // The exchange blocks until the tool call is answered, so it needs its own thread while this
    // one plays the page.
    auto called = std::async(std::launch::async, [&] {
        const std::string body = "[" + rpc(4, "tools/call", {{"name", "t"}}) + "," + rpc(5, "ping") + "]";
        return Client(port_).exchange(post(body, a_.token, session_line(batched))).body;
    });
    reply(state_, sent(0)["id"], Json(1), std::nullopt);
    // The ping needs no page, yet its answer arrives together with the tool's, in the order of the
    // batch. The page's number 1 becomes the text "1" in the tool result.
    EXPECT_EQ(called.get(), R"([{"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":"1"}],"isError":false}},)"
                            R"({"jsonrpc":"2.0","id":5,"result":{}}])");

    // The very batch that succeeded above is refused as a whole in sessions of the later
    // revisions, with one error and a 400.
    for (const char* revision : {"2025-06-18", "2025-11-25"}) {
        const Reply refused = Client(port_).exchange(post(requests, a_.token, session_line(initialize(a_.token, revision))));
        EXPECT_EQ(refused.status, 400u) << revision;
        EXPECT_EQ(refused.body, invalid) << revision;
    }
}

TEST_F(ServerTest, ToolRequestsGoThroughThePageAndAnswerInProtocolForm) {
    const Json tools = Json::array({{{"name", "list_projects"}, {"inputSchema", {{"type", "object"}}}},
                                    {{"name", "edit_design"}, {"inputSchema", {{"type", "object"}}}}});
    state_.with([&](Inner& inner) { inner.tools = tools.get<std::vector<Json>>(); });
    const std::string session = initialize(a_.token);
    auto ask = [&](const std::string& body) {
        // The body and session are captured by copy because the thread outlives this call, and the
        // body passed in is usually a temporary that dies with the caller's statement.
        return std::async(std::launch::async,
                          [this, body, session] { return Client(port_).exchange(post(body, a_.token, session_line(session))).body; });
    };

    auto listed = ask(rpc(2, "tools/list"));
    const Json authorize = sent(0);
    // The id is made by the server, so the expected text borrows it from the message itself; the
    // other members are compared exactly, order included.
    EXPECT_EQ(json::compact(authorize), R"({"id":")" + authorize["id"].get<std::string>() + R"(","connectionId":")" +
                                            a_.connection.id + R"(","userId":"u1","name":"__authorize","arguments":{}})");
    reply(state_, authorize["id"], Json(true), std::nullopt);
    EXPECT_EQ(listed.get(), json::compact(result_message(2, {{"tools", tools}})));
    // The authorised listing has also entered the session in peers.
    EXPECT_TRUE(state_.with([&](const Inner& inner) { return inner.peers.contains(session); }));

    // A second listing asks the page again, so an earlier approval is not reused. The page's error
    // text passes through unchanged as the JSON-RPC message.
    auto refused = ask(rpc(3, "tools/list"));
    reply(state_, sent(1)["id"], std::nullopt, std::string("UNAUTHENTICATED:Account changed"));
    EXPECT_EQ(refused.get(), R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"UNAUTHENTICATED:Account changed"}})");

    // The call leaves out arguments, and the page must still receive an object.
    auto called = ask(rpc(4, "tools/call", {{"name", "edit_design"}}));
    EXPECT_EQ(sent(2)["arguments"], Json::object());
    // The mere presence of an "error" member marks the tool result as failed, even when its value
    // is null.
    reply(state_, sent(2)["id"], Json{{"error", nullptr}}, std::nullopt);
    EXPECT_EQ(Json::parse(called.get())["result"]["isError"], true);

    // The internal name used for authorisation is not callable by an agent, and names match by
    // case. Both are answered without a reply from the page; otherwise get() would wait here.
    for (const char* name : {"__authorize", "List_projects"}) {
        EXPECT_EQ(ask(rpc(5, "tools/call", {{"name", name}})).get(),
                  R"({"jsonrpc":"2.0","id":5,"error":{"code":-32602,"message":"Unknown tool"}})");
    }
    // The heartbeat is not renewed, so after 31 seconds the page counts as gone and the call fails
    // at once instead of waiting.
    clock_.advance(31s);
    EXPECT_EQ(ask(rpc(6, "tools/call", {{"name", "edit_design"}})).get(),
              R"({"jsonrpc":"2.0","id":6,"error":{"code":-32600,"message":"TALVOY_UNAVAILABLE:Open Talvoy and sign in"}})");
    // Two authorisations and one edit_design call; the refused calls added nothing.
    EXPECT_EQ(sent_count(), 3u);
}

TEST_F(ServerTest, AWaitingCallLeavesPendingWhenTheAgentCancelsEndsTheSessionOrHangsUp) {
    state_.with([&](Inner& inner) { inner.tools = {Json{{"name", "t"}}}; });
    const std::string session = initialize(a_.token);
    // The same bytes, with request id 7, are sent in each block below, which works because the id
    // is free again once the earlier call has left pending.
    const std::string call = post(rpc(7, "tools/call", {{"name", "t"}}), a_.token, session_line(session));
    const std::string cancel = post(
        json::compact({{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", 7}}}}),
        a_.token, session_line(session));
    const std::string del = end_request(session);
    {
        Client agent(port_);
        agent.send(call);
        // Waits until the page has the call, so the cancellation cannot overtake it.
        sent(0);
        EXPECT_EQ(Client(port_).exchange(cancel).status, 202u);
        const Reply withdrawn = agent.read();  // no answer: the request's event stream ends empty
        EXPECT_EQ(withdrawn.status, 200u);
        EXPECT_EQ(withdrawn.headers[http::field::content_type], "text/event-stream");
        EXPECT_EQ(withdrawn.body, "");
        // Checked without polling: by the time the stream has ended, the entry must already be
        // gone.
        EXPECT_EQ(pending(), 0u);
    }
    {
        Client agent(port_);
        agent.send(call);
        // Recorded page requests are not cleared between blocks, so the second call is number 1
        // and the third number 2.
        sent(1);
        EXPECT_EQ(pending(), 1u);
    }  // hangs up
    // Nothing is read back after a hang-up, so the test has to poll until the server has noticed
    // it.
    EXPECT_TRUE(eventually([&] { return pending() == 0; }));
    {
        Client agent(port_);
        agent.send(call);
        sent(2);
        // Ending the session comes last because the prepared call would be useless without it.
        EXPECT_EQ(Client(port_).exchange(del).status, 200u);
        EXPECT_TRUE(eventually([&] { return pending() == 0; }));
    }
}

}  // namespace
}  // namespace talvoy::mcp
