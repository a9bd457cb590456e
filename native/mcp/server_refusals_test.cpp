// What the endpoint refuses over real loopback HTTP before a request reaches the protocol: the
// guard's bare statuses, the body limit whatever the framing, a refusal sent at once to a body
// awaiting 100-continue, and a head too large.
#include "mcp/server.h"

#include <sstream>

#include "mcp/connections.h"
#include "mcp/server_test_support.h"

namespace talvoy::mcp {
namespace {
using namespace testing;

// Writes raw HTTP requests, many of them malformed on purpose, and reads back the status, the
// headers and at times the body. Each test first opens a session with a good token, then changes
// one part of a request that would otherwise succeed, so the refusal can be traced to that part.
// Most refusals get a connection of their own, since several of them end it. A good request at or
// near the end shows that the server still serves and where the limit lies.
TEST_F(ServerTest, TheGuardRefusesWithBareStatusesBeforeTouchingAnything) {
    const std::string session = initialize(a_.token);
    ASSERT_FALSE(session.empty());
    // Opening the session recorded some activity; clearing it lets the later counts speak for the
    // requests below alone.
    state_.with([](Inner& inner) { inner.last_activity.clear(); });
    // This token was valid once, so its 401 shows that revoking takes effect and not merely that
    // unknown tokens fail.
    const auto revoked = add_connection(state_, *store_, "C").value();
    ASSERT_TRUE(revoke(state_, *store_, revoked.connection.id, [](const Json&) -> Result<void> { return {}; }));

    const std::string ping = rpc(2, "ping");
    const std::string port = std::to_string(port_);
    // The caller supplies the Host, Origin, Authorization and session lines; the rest is a
    // well-formed ping with a matching length.
    auto with_head = [&](const std::string& head) {
        return "POST /mcp HTTP/1.1\r\n" + head + "Content-Type: application/json\r\nAccept: application/json, "
               "text/event-stream\r\nContent-Length: " + std::to_string(ping.size()) + "\r\n\r\n" + ping;
    };
    const std::string good_auth = "Authorization: Bearer " + a_.token + "\r\n";
    // The cases also fix the order of the checks. A bad Origin with a bad token gives 403, so
    // Origin is judged before the token. An unserved path without a token gives 401, so the token
    // is judged before the path. The 403 for B's good token comes from using A's session.
    const std::pair<std::string, unsigned> cases[] = {
        {with_head("Host: localhost:" + port + "\r\n" + good_auth), 403},
        {with_head("Host: 127.0.0.1\r\n" + good_auth), 403},
        {with_head("Host: [::1]:" + port + "\r\n" + good_auth), 403},
        {with_head("Host: 127.0.0.1%3A" + port + "\r\n" + good_auth), 403},
        {with_head(good_auth), 403},
        {with_head("Host: " + host() + "\r\nOrigin: null\r\n" + good_auth), 403},
        {with_head("Host: " + host() + "\r\nOrigin:\r\n" + good_auth), 403},
        {with_head("Host: " + host() + "\r\nOrigin: http://127.0.0.1\r\nAuthorization: bearer x\r\n"), 403},
        {with_head("Host: " + host() + "\r\nAuthorization: bearer " + a_.token + "\r\n"), 401},
        {with_head("Host: " + host() + "\r\n"), 401},
        {with_head("Host: " + host() + "\r\nAuthorization: Bearer \r\n"), 401},
        {with_head("Host: " + host() + "\r\nAuthorization: Bearer " + std::string(64, '0') + "\r\n"), 401},
        {with_head("Host: " + host() + "\r\nAuthorization: Bearer " + revoked.token + "\r\n"), 401},
        {with_head("Host: " + host() + "\r\nAuthorization: Bearer " + b_.token + "\r\n" + session_line(session)), 403},
        {"GET /other HTTP/1.1\r\nHost: " + host() + "\r\n\r\n", 401},
    };
    for (const auto& [request, status] : cases) {
        Client client(port_);
        const Reply reply = client.exchange(request);
        EXPECT_EQ(reply.status, status) << request.substr(0, 200);
        EXPECT_EQ(reply.body, "") << request.substr(0, 200);
    }
    // None of the refused requests counted as activity, not even the one with B's valid token.
    EXPECT_EQ(activity(), 0u);

    Client other(port_);
    // With a good token the same path gets as far as being looked up, and is not found.
    EXPECT_EQ(other.exchange("GET /other HTTP/1.1\r\nHost: " + host() + "\r\n" + good_auth + "\r\n").status, 404u);
    Client client(port_);
    EXPECT_EQ(client.exchange(post(ping, a_.token, session_line(session))).body, R"({"jsonrpc":"2.0","id":2,"result":{}})");
    EXPECT_EQ(activity(), 1u);
}

TEST_F(ServerTest, BodiesAboveSixteenMebibytesAreRefusedWhateverTheFraming) {
    const std::string session = initialize(a_.token);
    // The head stops before its blank line so that each block can add its own framing.
    const std::string head = "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + a_.token +
                             "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n" +
                             session_line(session);
    {
        // Sent whole before the answer is read, as Node's fetch does: the answer still arrives.
        Client client(port_);
        const Reply refused = client.exchange(head + "Content-Length: " + std::to_string(kMaxBodyBytes + 1) +
                                              "\r\n\r\n" + std::string(kMaxBodyBytes + 1, ' '));
        EXPECT_EQ(refused.status, 413u);
        EXPECT_EQ(refused.headers[http::field::connection], "close");
    }
    {
        Client client(port_);  // one chunk too large, announced
        // Chunk sizes are hexadecimal: 1000001 is 16,777,217 bytes, one more than sixteen
        // mebibytes. No data follows, so the refusal has to come from the announced size.
        EXPECT_EQ(client.exchange(head + "Transfer-Encoding: chunked\r\n\r\n1000001\r\n").status, 413u);
    }
    std::string padded = rpc(3, "ping");
    // JSON allows trailing spaces, so the ping stays valid while its body grows to exactly the
    // limit.
    padded.resize(kMaxBodyBytes, ' ');
    {
        Client client(port_);  // the whole limit in one chunk, then one byte more
        std::ostringstream size;
        size << std::hex << padded.size();
        // Neither chunk is too large by itself; the limit has to be applied to their sum.
        EXPECT_EQ(client.exchange(head + "Transfer-Encoding: chunked\r\n\r\n" + size.str() + "\r\n" + padded +
                                  "\r\n1\r\n \r\n0\r\n\r\n")
                      .status,
                  413u);
    }
    Client client(port_);
    // The limit is inclusive: a body of exactly that size is read and answered.
    const Reply read = client.exchange(head + "Content-Length: " + std::to_string(padded.size()) + "\r\n\r\n" + padded);
    EXPECT_EQ(read.status, 200u);
    EXPECT_EQ(read.body, R"({"jsonrpc":"2.0","id":3,"result":{}})");
}

TEST_F(ServerTest, ABodyAwaitingContinueIsAskedForAndAnOversizedHeadIsAnswered431) {
    const std::string session = initialize(a_.token);
    const std::string ping = rpc(1, "ping");
    const std::string head = post(ping, a_.token, session_line(session) + "Expect: 100-continue\r\n");
    Client client(port_);
    // post() puts the body last, so cutting its length off the end leaves the complete head, blank
    // line included.
    client.send(head.substr(0, head.size() - ping.size()));
    EXPECT_EQ(client.read().status, 100u);
    client.send(ping);
    EXPECT_EQ(client.read().body, R"({"jsonrpc":"2.0","id":1,"result":{}})");

    // A refused request gets its refusal at once, without being asked for its body: a bad token,
    // a method or a path the endpoint does not serve.
    const std::string put = "PUT" + head.substr(4, head.size() - ping.size() - 4);
    // The offsets skip the text being replaced: "POST" is 4 characters and "POST /mcp" is 9. The
    // body is cut off as well, so just the head is sent.
    const std::string elsewhere = "POST /elsewhere" + head.substr(9, head.size() - ping.size() - 9);
    const std::string bad_token = post(ping, std::string(64, '0'), "Expect: 100-continue\r\n");
    const std::pair<std::string, unsigned> refusals[] = {
        {bad_token.substr(0, bad_token.size() - ping.size()), 401}, {put, 405}, {elsewhere, 404}};
    // The client sends no body and still gets an answer. The connection then closes, since the
    // announced body was not sent.
    for (const auto& [request, status] : refusals) {
        const Reply refused = Client(port_).exchange(request);
        EXPECT_EQ(refused.status, status) << request;
        EXPECT_EQ(refused.headers[http::field::connection], "close") << request;
    }
    // A 405 must name the methods that are served.
    EXPECT_EQ(Client(port_).exchange(put).headers[http::field::allow], "GET, POST, DELETE");

    Client oversized(port_);
    const Reply too_large =
        oversized.exchange(post(ping, a_.token, session_line(session) + "X-Padding: " + std::string(20000, 'x') + "\r\n"));
    EXPECT_EQ(too_large.status, 431u);
    EXPECT_EQ(too_large.headers[http::field::connection], "close");
    // Status 0 is how the client reports that no further answer came: the connection is closed
    // after the 431.
    EXPECT_EQ(oversized.read().status, 0u);
}

}  // namespace
}  // namespace talvoy::mcp
