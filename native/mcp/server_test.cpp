// The endpoint over real loopback HTTP: the guard's refusals, the body limit whatever the
// framing, the transport's sessions and event streams, and starting and stopping the server.
#include "mcp/server.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <filesystem>
#include <future>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include "base/files.h"
#include "base/testing.h"
#include "mcp/connections.h"
#include "mcp/guard.h"
#include "mcp/protocol.h"
#include "mcp/registration.h"
#include "platform/memory_secret_store.h"

namespace talvoy::mcp {
namespace {
namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using json::Json;
using namespace std::chrono_literals;

// Runs the real server inside the test process, with a blocking socket client as the agent and the
// fixture as the page. A request goes from Client to the server's port; a tool call goes on to the
// callback from endpoint(), which keeps it in sent_ until the test answers with reply(). SetUp
// fills the state before start(), and a stop is followed by wait_stopped(), so the server does not
// outlive what it uses. Further fixtures lower the connection and descriptor limits to see which
// connection gives way.
struct Reply {
    // Stays 0 when the connection ended or failed before a whole answer was read; tests use that
    // to recognise a closed connection.
    unsigned status = 0;
    http::fields headers;
    std::string body;
};

// The threads this process runs now.
std::size_t thread_count() {
    // The second iterator is default-constructed, which is the end of a directory walk. The
    // entries are the threads of this process as Linux lists them.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                  std::filesystem::directory_iterator()));
}

// Waits (real time, generously) until `ready` holds.
bool eventually(const std::function<bool()>& ready) {
    // Up to 1000 checks with 10 ms between them, so about ten seconds before giving up. A
    // condition that holds at once costs no wait.
    for (int i = 0; i < 1000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last look, because the condition may have come true during the final sleep.
    return ready();
}

// One TCP connection to the server, used from one thread at a time. Its calls block without a time
// limit, so a test that reads must be sure that an answer or a close will come.
class Client {
public:
    explicit Client(std::uint16_t port) : socket_(io_) { connect(port); }
    Client() : socket_(io_) {}  // connects later, needing one descriptor only then
    void connect(std::uint16_t port) { socket_.connect({asio::ip::make_address("127.0.0.1"), port}); }
    // asio::write goes on until the whole text is sent, which matters for the bodies of many
    // mebibytes, and throws if the connection fails.
    void send(std::string_view bytes) { asio::write(socket_, asio::buffer(bytes)); }
    Reply read() {
        // A parser takes one message, so each read makes a new one; bytes read beyond that message
        // stay in buffer_ for the next.
        http::response_parser<http::string_body> parser;
        // Lifts the parser's own default limit, so that the size of an answer cannot make a read
        // fail.
        parser.body_limit(boost::none);
        boost::system::error_code ec;
        // The form with an error code is used because a close by the server is an expected outcome
        // in several tests and must not throw.
        http::read(socket_, buffer_, parser, ec);
        if (ec) return {};
        Reply reply{parser.get().result_int(), parser.get().base(), parser.get().body()};
        return reply;
    }
    Reply exchange(std::string_view bytes) {
        send(bytes);
        return read();
    }
    // The head of an event stream, then its chunks as they come.
    http::response_parser<http::empty_body>& open_stream(std::string_view bytes) {
        send(bytes);
        // Replaces the parser of an earlier stream, since a parser cannot be used twice. The
        // reference returned is good until the next call.
        stream_.emplace();
        // Reads the head and stops there: the body of an event stream has no end yet, so a full
        // read would block.
        http::read_header(socket_, buffer_, *stream_);
        return *stream_;
    }
    // The next chunk of the stream's body ("<hex size>\r\n<data>\r\n").
    std::string next_chunk() {
        // Reading the head may have brought in the first bytes of the body; they are moved over so
        // that the chunk parser sees them.
        pending_ += boost::beast::buffers_to_string(buffer_.data());
        // Without this the same bytes would be appended again on the next call.
        buffer_.consume(buffer_.size());
        while (pending_.find("\r\n") == std::string::npos) read_more();
        // For "5\r\nhello\r\n" the line ends at 1 and the size is 5, so 1 + 2 + 5 + 2 = 10 bytes
        // must be there. The text starts at 3, and the 10 bytes are then erased.
        const auto line_end = pending_.find("\r\n");
        const std::size_t size = std::stoul(pending_.substr(0, line_end), nullptr, 16);
        while (pending_.size() < line_end + 2 + size + 2) read_more();
        // The closing chunk of a stream has size 0 and so gives an empty string, which tests read
        // as the end of the stream.
        std::string text = pending_.substr(line_end + 2, size);
        pending_.erase(0, line_end + 2 + size + 2);
        return text;
    }

private:
    // Declared before the socket, which is built on it and must be destroyed first.
    asio::io_context io_;
    tcp::socket socket_;
    void read_more() {
        char data[4096];
        // Waits for at least one byte and takes up to 4096. At the end of the connection it
        // throws, so a stream cut off in the middle of a chunk fails the test.
        pending_.append(data, socket_.read_some(asio::buffer(data)));
    }

    // Shared by read() and open_stream(), and kept between calls because one receive can hold the
    // end of one message and the start of the next.
    boost::beast::flat_buffer buffer_;
    // Body bytes of the event stream that have not been handed out yet; next_chunk() removes what
    // it returns.
    std::string pending_;
    std::optional<http::response_parser<http::empty_body>> stream_;
};

// Starts a server with two connections, A and B, for each test and stops it afterwards. The
// helpers build requests for the current port_, so a test that moves the server must update it.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = McpState::create(folder_ / "mcp.json", "jobs", clock_);
        // All of this is set before start(): without a registered user start() does nothing, and
        // without a fresh heartbeat tool calls are turned away.
        state_.with([&](Inner& inner) {
            inner.settings.enabled = true;
            inner.registered_user = "u1";
            inner.heartbeat = clock_.steady();
        });
        a_ = add_connection(state_, *store_, "A").value();
        b_ = add_connection(state_, *store_, "B").value();
        // A fatal failure in SetUp keeps the test body from running, so tests may rely on a server
        // being there.
        ASSERT_TRUE(start(state_, endpoint()));
        // The server settles the port while starting, so it can be read back no earlier than this.
        port_ = state_.settings().port;
    }
    void TearDown() override {
        state_.suspend();
        // The page callback uses members of this fixture, so the server has to be finished before
        // they are destroyed.
        wait_stopped();
    }
    void wait_stopped() {
        // Copies the task out and waits on the copy, so that the wait does not take place inside
        // with().
        auto task = state_.with([](Inner& inner) { return inner.server_task; });
        // No task means there is nothing to wait for. A stop that takes more than ten seconds
        // fails the test instead of hanging it.
        if (task) {
            ASSERT_TRUE(task->wait_for(10s));
        }
    }

    // The page: records each bridge request; tests answer them with reply().
    Endpoint endpoint() {
        return {store_, [this](const Json& request) -> Result<void> {
                    // The request arrives while the test thread may be looking at the list, so
                    // both sides take this mutex.
                    std::lock_guard lock(page_mutex_);
                    sent_.push_back(request);
                    page_changed_.notify_all();
                    // Success here means delivered, not answered: the call stays open until the
                    // test uses reply().
                    return {};
                }};
    }
    // Gives the request with index n, counted from 0 over the whole test, and waits for it if
    // needed. It does not remove the request, so asking again for the same index returns at once.
    Json sent(std::size_t n) {
        std::unique_lock lock(page_mutex_);
        // The predicate covers a request that arrived before the wait began as well as a wake-up
        // for an earlier index.
        page_changed_.wait_for(lock, 10s, [&] { return sent_.size() > n; });
        // After ten seconds without the request a null value is returned, and the comparison in
        // the test then fails.
        return sent_.size() > n ? sent_[n] : Json();
    }
    // Does not wait, so it suits a check made after the answers are in, when nothing more is on
    // its way.
    std::size_t sent_count() {
        std::lock_guard lock(page_mutex_);
        return sent_.size();
    }
    // Counts the calls still waiting for the page or for their withdrawal to be handled.
    std::size_t pending() {
        return state_.with([](const Inner& inner) { return inner.pending.size(); });
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    // A request with the usual head; `extra` holds further header lines.
    std::string post(const std::string& body, const std::string& token, const std::string& extra = "") const {
        // Further lines must end in "\r\n". The body stands last, so a test can cut it off by its
        // length and send the head alone.
        return "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + token +
               "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n" + extra +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    static std::string rpc(int id, const std::string& method, const Json& params = Json::object()) {
        // The params member is written even when empty; tests that need it absent write their JSON
        // by hand.
        return json::compact({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    // Opens a session on a connection of its own, which closes on return; the session lives on and
    // can be used from other connections.
    std::string initialize(const std::string& token, const std::string& revision = "2025-11-25") {
        Client client(port_);
        const Reply reply = client.exchange(post(rpc(1, "initialize", {{"protocolVersion", revision}}), token));
        EXPECT_EQ(reply.status, 200u) << reply.body;
        const auto session = reply.headers.find("mcp-session-id");
        // An answer without the header gives an empty string, which a test can check, and would
        // otherwise meet as an unknown session.
        return session == reply.headers.end() ? "" : std::string(session->value());
    }
    std::string session_line(const std::string& session) const { return "Mcp-Session-Id: " + session + "\r\n"; }
    // The number of entries with recorded activity, used to show that refused requests leave no
    // trace.
    std::size_t activity() {
        return state_.with([](const Inner& inner) { return inner.last_activity.size(); });
    }

    base::testing::TempFolder folder_{"talvoy-mcp-server"};
    // Time stands still until a test advances it, so the heartbeat from SetUp stays fresh however
    // slowly the test runs.
    base::FakeClock clock_;
    std::shared_ptr<platform::MemorySecretStore> store_ = std::make_shared<platform::MemorySecretStore>();
    McpState state_;
    NewConnection a_, b_;
    std::uint16_t port_ = 0;
    // These members are declared after state_ and so are destroyed before it, which is another
    // reason for TearDown to wait for the server.
    std::mutex page_mutex_;
    std::condition_variable page_changed_;
    std::vector<Json> sent_;
};

// Two steps share the rule: bearer_token() cuts the token out of the header, and same_token()
// compares it. What the first lets through, such as a trailing space, the second must refuse.
TEST(TokenRule, OnlyBearerWithOneSpaceAndTheExactTokenCounts) {
    const std::string token(64, 'a');
    EXPECT_EQ(bearer_token("Bearer " + token), token);
    // The 64 characters and the space: nothing is trimmed, so the comparison below fails on the
    // length.
    EXPECT_EQ(bearer_token("Bearer " + token + " ").size(), 65u);
    EXPECT_FALSE(same_token(bearer_token("Bearer " + token + " "), token));
    // The scheme is matched by case, and a header that does not fit gives an empty token, just as
    // a missing header does.
    EXPECT_EQ(bearer_token("bearer " + token), "");
    EXPECT_EQ(bearer_token("Bearer"), "");
    EXPECT_EQ(bearer_token(std::nullopt), "");
    EXPECT_TRUE(same_token(token, token));
    // The two differ in the last character alone, so a comparison that stopped early would be
    // caught.
    EXPECT_FALSE(same_token(token, std::string(63, 'a') + "b"));
}

TEST_F(ServerTest, TheGuardRefusesWithBareStatusesBeforeTouchingAnything) {
    const std::string session = initialize(a_.token);
    ASSERT_FALSE(session.empty());
    // The count at the end must reflect the requests of this test, not the initialize that made
    // its session.
    state_.with([](Inner& inner) { inner.last_activity.clear(); });
    const auto revoked = add_connection(state_, *store_, "C").value();
    // The callback stands in for sending word to the page and reports success, so the revocation
    // itself is what is tested.
    ASSERT_TRUE(revoke(state_, *store_, revoked.connection.id, [](const Json&) -> Result<void> { return {}; }));

    const std::string ping = rpc(2, "ping");
    const std::string port = std::to_string(port_);
    // Each case writes its own Host, Origin and Authorization lines and can leave one out; the
    // length and the ping body stay correct.
    auto with_head = [&](const std::string& head) {
        return "POST /mcp HTTP/1.1\r\n" + head + "Content-Type: application/json\r\nAccept: application/json, "
               "text/event-stream\r\nContent-Length: " + std::to_string(ping.size()) + "\r\n\r\n" + ping;
    };
    const std::string good_auth = "Authorization: Bearer " + a_.token + "\r\n";
    // Host must be the literal address with the port: a name, the IPv6 address, an encoded colon
    // and a missing port are turned away. An Origin header is refused even when it is empty or
    // names the loopback address. Then come the token, with 401, and a session that belongs to
    // another connection, with 403.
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
        // A new connection for each case, so that one refusal cannot influence how the next
        // request is read.
        Client client(port_);
        const Reply reply = client.exchange(request);
        // The message shows the first 200 characters, enough to tell which case failed.
        EXPECT_EQ(reply.status, status) << request.substr(0, 200);
        EXPECT_EQ(reply.body, "") << request.substr(0, 200);
    }
    EXPECT_EQ(activity(), 0u);

    Client other(port_);
    EXPECT_EQ(other.exchange("GET /other HTTP/1.1\r\nHost: " + host() + "\r\n" + good_auth + "\r\n").status, 404u);
    Client client(port_);
    EXPECT_EQ(client.exchange(post(ping, a_.token, session_line(session))).body, R"({"jsonrpc":"2.0","id":2,"result":{}})");
    // One accepted ping leaves one entry, which shows that the earlier zero was not due to
    // activity going unrecorded.
    EXPECT_EQ(activity(), 1u);
}

TEST_F(ServerTest, BodiesAboveSixteenMebibytesAreRefusedWhateverTheFraming) {
    const std::string session = initialize(a_.token);
    // Has no blank line at its end: what each block appends still belongs to the head until it
    // closes it.
    const std::string head = "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + a_.token +
                             "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n" +
                             session_line(session);
    {
        // Sent whole before the answer is read, as Node's fetch does: the answer still arrives.
        Client client(port_);
        // The length is honest and the whole body is sent, so the server has to deal with unread
        // bytes in such a way that its answer is not lost.
        const Reply refused = client.exchange(head + "Content-Length: " + std::to_string(kMaxBodyBytes + 1) +
                                              "\r\n\r\n" + std::string(kMaxBodyBytes + 1, ' '));
        EXPECT_EQ(refused.status, 413u);
        EXPECT_EQ(refused.headers[http::field::connection], "close");
    }
    {
        Client client(port_);  // one chunk too large, announced
        // In hexadecimal the announced chunk is sixteen mebibytes and one byte. The client sends
        // nothing more and waits, so the server must not wait for the data.
        EXPECT_EQ(client.exchange(head + "Transfer-Encoding: chunked\r\n\r\n1000001\r\n").status, 413u);
    }
    std::string padded = rpc(3, "ping");
    // Fills the body with spaces up to the limit; they may follow a JSON value without changing
    // it.
    padded.resize(kMaxBodyBytes, ' ');
    {
        Client client(port_);  // the whole limit in one chunk, then one byte more
        std::ostringstream size;
        // The chunked format writes sizes in hexadecimal; sixteen mebibytes become 1000000.
        size << std::hex << padded.size();
        // The second chunk holds a single space, so it is the running total that goes over the
        // limit.
        EXPECT_EQ(client.exchange(head + "Transfer-Encoding: chunked\r\n\r\n" + size.str() + "\r\n" + padded +
                                  "\r\n1\r\n \r\n0\r\n\r\n")
                      .status,
                  413u);
    }
    Client client(port_);
    // The same body under Content-Length is accepted, so the refusals above are due to one byte
    // more and not to its size as such.
    const Reply read = client.exchange(head + "Content-Length: " + std::to_string(padded.size()) + "\r\n\r\n" + padded);
    EXPECT_EQ(read.status, 200u);
    EXPECT_EQ(read.body, R"({"jsonrpc":"2.0","id":3,"result":{}})");
}

TEST_F(ServerTest, SessionsAnswerInJsonAndHoldOneEventStreamEach) {
    Client client(port_);
    // The version asked for is not supported, and the server answers with 2025-11-25 and leaves
    // the choice to the client.
    const Reply init = client.exchange(post(rpc(1, "initialize", {{"protocolVersion", "1999-01-01"}}), a_.token));
    ASSERT_EQ(init.status, 200u);
    const Json result = Json::parse(init.body)["result"];
    EXPECT_EQ(result["protocolVersion"], "2025-11-25");
    EXPECT_EQ(json::compact(result["capabilities"]), R"({"tools":{"listChanged":true}})");
    const std::string session(init.headers.at("mcp-session-id"));
    // B's request goes over the connection A has just used: the token belongs to a request, not to
    // the TCP connection.
    EXPECT_EQ(Json::parse(client.exchange(post(rpc(1, "initialize", {{"protocolVersion", "2025-06-18"}}), b_.token)).body)
                  ["result"]["protocolVersion"],
              "2025-06-18");

    // The statuses separate faults of the transport from those of the protocol: no session id, a
    // wrong version header or unreadable JSON give 400, an unknown session 404, and a lone
    // notification 202.
    const std::pair<std::string, unsigned> cases[] = {
        {post(rpc(2, "ping"), a_.token), 400},                                      // no session
        {post(rpc(2, "ping"), a_.token, session_line("unknown")), 404},
        {post(rpc(2, "ping"), a_.token, session_line(session) + "MCP-Protocol-Version: 1999-01-01\r\n"), 400},
        {post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", a_.token, session_line(session)), 202},
        {post("{", a_.token, session_line(session)), 400},
        {post(rpc(2, "logging/setLevel"), a_.token, session_line(session)), 200},
    };
    for (const auto& [request, status] : cases) EXPECT_EQ(client.exchange(request).status, status) << request;
    EXPECT_EQ(client.exchange(post(rpc(4, "resources/read"), a_.token, session_line(session))).body,
              R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"Method not found","data":"resources/read"}})");

    const std::string get = "GET /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + a_.token +
                            "\r\nAccept: text/event-stream\r\n" + session_line(session) + "\r\n";
    // The stream keeps its connection busy, so other requests go through other clients.
    Client listener(port_);
    auto& stream = listener.open_stream(get);
    EXPECT_EQ(stream.get().result_int(), 200u);
    EXPECT_EQ(stream.get()[http::field::content_type], "text/event-stream");
    // Looks the count up by A's connection id; a missing entry would throw, so this also requires
    // the entry to remain once it has dropped to 0.
    auto streams = [&] { return state_.with([&](const Inner& inner) { return inner.open_streams.at(a_.connection.id); }); };
    EXPECT_EQ(streams(), 1u);
    EXPECT_EQ(Client(port_).exchange(get).status, 409u);

    // The message is put into the session directly and must come out as one event in one chunk: an
    // event line, a data line and a blank line.
    notify_session(state_, session, {{"jsonrpc", "2.0"}, {"method", "notifications/tools/list_changed"}});
    EXPECT_EQ(listener.next_chunk(),
              "event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/tools/list_changed\"}\n\n");

    const std::string del = "DELETE /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + a_.token +
                            "\r\n" + session_line(session) + "\r\n";
    EXPECT_EQ(client.exchange(del).status, 200u);
    // The DELETE may be answered before the stream has finished closing, so the count is polled.
    EXPECT_TRUE(eventually([&] { return streams() == 0; }));
    EXPECT_EQ(client.exchange(post(rpc(5, "ping"), a_.token, session_line(session))).status, 404u);
    EXPECT_FALSE(state_.with([&](const Inner& inner) { return inner.sessions.contains(session); }));
}

TEST_F(ServerTest, AConnectionAtItsSessionLimitEndsItsOwnOldestSessionAndAFullBindingTableOnlyForgets) {
    // A's session is there to show that B's limit costs B's sessions and not an older one of A's.
    const std::string agent = initialize(a_.token);
    std::vector<std::string> churn;  // B's
    // Brings B exactly to its limit, so that the next initialize has to end one.
    for (std::size_t i = 0; i < kMaxSessionsPerConnection; ++i) churn.push_back(initialize(b_.token));
    // A's session and B's first 255 filled the binding table; B's last one emptied it.
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.sessions.size(); }), 1u);
    // An answer of 200 shows that the session works without a binding. It also refreshes churn[0],
    // which leaves churn[1] as the one unused for longest.
    EXPECT_EQ(Client(port_).exchange(post(rpc(1, "ping"), b_.token, session_line(churn[0]))).status, 200u);
    const std::string newest = initialize(b_.token);  // ends B's least recently used: churn[1]
    // The two refusals for A differ: newest is bound to B and gives 403, while churn[0] is no
    // longer bound and is simply not found among A's sessions. B's own token still opens both.
    const std::tuple<std::string, std::string, unsigned> cases[] = {
        {agent, a_.token, 200},       {churn[1], b_.token, 404}, {churn[0], b_.token, 200},
        {churn[0], a_.token, 404},    // no longer bound, still B's alone
        {newest, a_.token, 403},      {newest, b_.token, 200},   {agent, a_.token, 200}};
    for (const auto& [session, token, status] : cases) {
        EXPECT_EQ(Client(port_).exchange(post(rpc(1, "ping"), token, session_line(session))).status, status) << session;
    }
    // The last session of the loop and newest; the requests in between added no bindings.
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.sessions.size(); }), 2u);
}

TEST_F(ServerTest, RevokingAConnectionEndsItsLiveSessions) {
    const std::string session = initialize(a_.token);
    const std::string other = initialize(b_.token);
    Client listener(port_);
    ASSERT_EQ(listener
                  .open_stream("GET /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + a_.token +
                               "\r\nAccept: text/event-stream\r\n" + session_line(session) + "\r\n")
                  .get()
                  .result_int(),
              200u);
    ASSERT_TRUE(revoke(state_, *store_, a_.connection.id, [](const Json&) -> Result<void> { return {}; }));
    // A stream ends with a chunk of size 0, so the agent sees an orderly end and not a broken
    // connection.
    EXPECT_EQ(listener.next_chunk(), "");  // the stream's last chunk: A's session ended
    // B's token passes the guard where A's no longer would, and so shows that the session itself
    // is gone and no longer bound to A.
    EXPECT_EQ(Client(port_).exchange(post(rpc(1, "ping"), b_.token, session_line(session))).status, 404u);
    EXPECT_EQ(Client(port_).exchange(post(rpc(2, "ping"), b_.token, session_line(other))).status, 200u);
}

TEST_F(ServerTest, ProtocolFaultsAnswerTheirJsonRpcErrorsWithoutReachingThePage) {
    state_.with([&](Inner& inner) { inner.tools = {Json{{"name", "t"}}}; });
    const Reply unauthorised = Client(port_).exchange(post(rpc(1, "ping"), std::string(64, '0')));
    EXPECT_EQ(unauthorised.status, 401u);
    EXPECT_EQ(unauthorised.headers[http::field::www_authenticate], "Bearer");
    // A refusal by the guard has no JSON-RPC error in it, unlike the faults that follow.
    EXPECT_EQ(unauthorised.body, "");

    const std::string no_version =
        R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Invalid params: protocolVersion is required"}})";
    // The version may be missing with or without a params object, or have the wrong type; the
    // answer is the same.
    for (const std::string& body : {std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})"),
                                   rpc(1, "initialize", Json::object()), rpc(1, "initialize", {{"protocolVersion", 5}})}) {
        const Reply refused = Client(port_).exchange(post(body, a_.token));
        EXPECT_EQ(refused.status, 200u) << body;
        EXPECT_EQ(refused.body, no_version) << body;
        // Without a session header an agent cannot take the refused initialize for a success.
        EXPECT_EQ(refused.headers.find("mcp-session-id"), refused.headers.end()) << body;
    }
    EXPECT_TRUE(state_.with([](const Inner& inner) { return inner.sessions.empty(); }));

    const std::string session = initialize(a_.token);
    const std::string not_object =
        R"({"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"Invalid params: arguments must be an object"}})";
    const std::string unknown_cursor =
        R"({"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"Invalid params: unknown cursor"}})";
    // Arguments of the wrong type are caught before the call is passed on, and null counts as a
    // wrong type. A cursor that was not handed out is refused instead of starting the list afresh.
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
    // The catalogue has tool "t", so the calls were refused for their arguments and not for an
    // unknown name.
    EXPECT_EQ(sent_count(), 0u);
}

TEST_F(ServerTest, BatchesAreTakenInSessionsThatAgreedTheRevisionWithBatchesOnly) {
    state_.with([&](Inner& inner) { inner.tools = {Json{{"name", "t"}}}; });
    // Asks for 2025-03-26 because bodies below are arrays, which the server accepts in sessions of
    // that revision.
    const std::string batched = initialize(a_.token, "2025-03-26");
    const std::string invalid = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})";
    const std::string requests = R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","id":"b","method":"nope"}])";
    // An element that cannot be read as a request spoils its own place and not the batch: the bare
    // 7 gives an error with a null id, while ping 2 beside it succeeds. With nothing but
    // notifications there is nothing to answer, hence 202.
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

    // The thread refers to local variables of the test, which is sound because get() below waits
    // for it before they go.
    auto called = std::async(std::launch::async, [&] {
        const std::string body = "[" + rpc(4, "tools/call", {{"name", "t"}}) + "," + rpc(5, "ping") + "]";
        return Client(port_).exchange(post(body, a_.token, session_line(batched))).body;
    });
    reply(state_, sent(0)["id"], Json(1), std::nullopt);
    // The whole batch is held back until the page has answered call 4, and then comes as one array
    // in the order asked.
    EXPECT_EQ(called.get(), R"([{"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":"1"}],"isError":false}},)"
                            R"({"jsonrpc":"2.0","id":5,"result":{}}])");

    for (const char* revision : {"2025-06-18", "2025-11-25"}) {
        // Each revision gets a new session, since the revision is settled by initialize and
        // decides here that an array is an invalid request.
        const Reply refused = Client(port_).exchange(post(requests, a_.token, session_line(initialize(a_.token, revision))));
        EXPECT_EQ(refused.status, 400u) << revision;
        EXPECT_EQ(refused.body, invalid) << revision;
    }
}

// Starts the server again with small connection limits. Tests of this kind measure real time,
// because the limits are kept by real timers and not by the fake clock.
class LimitedServerTest : public ServerTest {
protected:
    // Restarts the server on the same port with these connection limits.
    void restart(ConnectionLimits limits) {
        state_.suspend();
        // The port must be free again before the new server can take the same one.
        wait_stopped();
        // The stop cleared the registration, so user and heartbeat are set again; otherwise
        // start() would report success and run nothing.
        state_.with([&](Inner& inner) {
            inner.registered_user = "u1";
            inner.heartbeat = clock_.steady();
        });
        Endpoint limited = endpoint();
        limited.limits = limits;
        ASSERT_TRUE(start(state_, limited));
    }
    // Whether the server closed the connection (its next read ends without an answer).
    static bool closed_by_server(Client& client) { return client.read().status == 0; }
    std::string stream_request(const std::string& session) const {
        return "GET /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + a_.token +
               "\r\nAccept: text/event-stream\r\n" + session_line(session) + "\r\n";
    }
};

TEST_F(LimitedServerTest, SilentSlowAndIdleConnectionsAreClosedByTheirTimeLimits) {
    // The limit on receiving a request applies to the silent and slow connections, the idle limit
    // to the one whose request was answered.
    restart({.request = 200ms, .idle = 200ms, .connections = 16});
    Client silent(port_);
    Client slow(port_);
    slow.send("POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\n");  // and nothing more
    // Connected before the session is opened, so its ping has to arrive within the request limit
    // that is already running.
    Client kept(port_);
    const std::string session = initialize(a_.token);
    EXPECT_EQ(kept.exchange(post(rpc(1, "ping"), a_.token, session_line(session))).status, 200u);
    // These reads return when the server closes the connection, so no sleep is needed.
    EXPECT_TRUE(closed_by_server(silent));
    EXPECT_TRUE(closed_by_server(slow));
    EXPECT_TRUE(closed_by_server(kept));
    // The session is reached over a new connection: closing idle connections does not end
    // sessions.
    EXPECT_EQ(Client(port_).exchange(post(rpc(2, "ping"), a_.token, session_line(session))).status, 200u);
}

TEST_F(LimitedServerTest, SlowSendersAtTheCapGiveTheirPlacesToAgents) {
    // Five minutes keep the time limits out of play, and no grace means that a place can be taken
    // at once. With four places, the four slow senders fill the server.
    restart({.request = 5min, .idle = 5min, .grace = 0ms, .connections = 4});
    std::vector<std::unique_ptr<Client>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<Client>(port_));
        // Half of them stop after one byte and half after a complete Host line; neither has
        // finished its head, so both kinds may be displaced.
        slow.back()->send(i % 2 == 0 ? "P" : "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\n");
    }
    // Each agent's connection takes the place of one still sending its head, and keeps it.
    std::vector<std::unique_ptr<Client>> agents;
    std::vector<std::string> sessions;
    for (int i = 0; i < 4; ++i) {
        agents.push_back(std::make_unique<Client>(port_));
        // Uses a connection of its own instead of initialize(), which would close it and free the
        // place that this test wants held.
        const Reply opened = agents.back()->exchange(post(rpc(1, "initialize", {{"protocolVersion", "2025-11-25"}}), a_.token));
        ASSERT_EQ(opened.status, 200u);
        sessions.emplace_back(opened.headers.at("mcp-session-id"));
    }
    for (const auto& connection : slow) EXPECT_TRUE(closed_by_server(*connection));
    // All four agents still answer on their first connections, so the newcomers displaced slow
    // senders and not one another.
    for (std::size_t i = 0; i < agents.size(); ++i) {
        EXPECT_EQ(agents[i]->exchange(post(rpc(2, "ping"), a_.token, session_line(sessions[i]))).status, 200u);
    }
}

TEST_F(ServerTest, ABodyAwaitingContinueIsAskedForAndAnOversizedHeadIsAnswered431) {
    const std::string session = initialize(a_.token);
    const std::string ping = rpc(1, "ping");
    // The Expect line goes in through the further header lines, and the length still announces the
    // body that is held back.
    const std::string head = post(ping, a_.token, session_line(session) + "Expect: 100-continue\r\n");
    Client client(port_);
    client.send(head.substr(0, head.size() - ping.size()));
    // The interim answer is read as a message of its own; the real answer comes after the body.
    EXPECT_EQ(client.read().status, 100u);
    client.send(ping);
    EXPECT_EQ(client.read().body, R"({"jsonrpc":"2.0","id":1,"result":{}})");

    // A refused request gets its refusal at once, without being asked for its body: a bad token,
    // a method or a path the endpoint does not serve.
    const std::string put = "PUT" + head.substr(4, head.size() - ping.size() - 4);
    // Cuts off the method and path, 9 characters, and puts others in their place; the remaining
    // head, with its good token, is unchanged.
    const std::string elsewhere = "POST /elsewhere" + head.substr(9, head.size() - ping.size() - 9);
    const std::string bad_token = post(ping, std::string(64, '0'), "Expect: 100-continue\r\n");
    const std::pair<std::string, unsigned> refusals[] = {
        {bad_token.substr(0, bad_token.size() - ping.size()), 401}, {put, 405}, {elsewhere, 404}};
    // The read would hang if the server waited for the body, so getting a status at all is part of
    // the check.
    for (const auto& [request, status] : refusals) {
        const Reply refused = Client(port_).exchange(request);
        EXPECT_EQ(refused.status, status) << request;
        EXPECT_EQ(refused.headers[http::field::connection], "close") << request;
    }
    EXPECT_EQ(Client(port_).exchange(put).headers[http::field::allow], "GET, POST, DELETE");

    Client oversized(port_);
    const Reply too_large =
        oversized.exchange(post(ping, a_.token, session_line(session) + "X-Padding: " + std::string(20000, 'x') + "\r\n"));
    EXPECT_EQ(too_large.status, 431u);
    EXPECT_EQ(too_large.headers[http::field::connection], "close");
    // A second read finds no further answer: the rest of the oversized head is not taken for a new
    // request.
    EXPECT_EQ(oversized.read().status, 0u);
}

TEST_F(LimitedServerTest, AtTheCapANewConnectionWaitsOutTheFirstMomentsOfOthersThenTakesAPlaceOrIsAnswered503) {
    restart({.request = 5min, .idle = 5min, .grace = 1s, .connections = 4});
    // Taken before the first connection is made, so the time measured below can only be longer
    // than the real wait for the grace period.
    const auto opened = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Client>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<Client>(port_));
        slow.back()->send("P");
    }
    // Every place is in its first moments: the agent's connection waits in the backlog until the
    // first of them ends, then takes its place.
    std::vector<std::string> sessions;
    sessions.push_back(initialize(a_.token));
    EXPECT_GE(std::chrono::steady_clock::now() - opened, 1s);
    // The first to connect was the first to come out of its grace period, so it is the one that
    // gave way.
    EXPECT_TRUE(closed_by_server(*slow[0]));

    // Four event streams keep every place busy: a new connection is turned away.
    for (int i = 1; i < 4; ++i) sessions.push_back(initialize(a_.token));
    std::vector<std::unique_ptr<Client>> listeners;
    for (const auto& session : sessions) {
        // A stream has a finished request behind it, so unlike a half-sent head it cannot be
        // displaced.
        listeners.push_back(std::make_unique<Client>(port_));
        ASSERT_EQ(listeners.back()->open_stream(stream_request(session)).get().result_int(), 200u);
    }
    // The other slow senders must be gone before the places can be full of streams.
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(closed_by_server(*slow[i]));
    Reply turned_away;
    // Tries again until the answer is 503, since a single attempt may come before the server has
    // settled.
    EXPECT_TRUE(eventually([&] {
        turned_away = Client(port_).exchange(post(rpc(1, "ping"), a_.token, session_line(sessions[0])));
        return turned_away.status == 503;
    }));
    EXPECT_EQ(turned_away.headers[http::field::connection], "close");
    EXPECT_EQ(turned_away.headers[http::field::retry_after], "1");
    EXPECT_EQ(turned_away.headers[http::field::content_type], "application/json");
    // The refusal comes before the request is looked at, so its id is unknown and the error
    // carries null.
    EXPECT_EQ(turned_away.body,
              R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"Service Unavailable: Too many connections"}})");

    // Destroying the last client closes its socket. The ping uses the first session, whose stream
    // is still open.
    listeners.pop_back();  // a place comes free
    // The server has to notice the hang-up first, so early attempts may still be turned away.
    EXPECT_TRUE(eventually([&] {
        return Client(port_).exchange(post(rpc(2, "ping"), a_.token, session_line(sessions[0]))).status == 200;
    }));
}

// This process's descriptor limit lowered to 256 above those it has open, with descriptors to
// hold it full; the limit comes back when the test ends.
class LowDescriptorLimit {
public:
    LowDescriptorLimit() {
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_), 0);
        rlimit low = saved_;
        // The walk through the directory uses a descriptor itself and may count it; the margin of
        // 256 makes that unimportant.
        const auto open = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                             std::filesystem::directory_iterator()));
        // Lowers the soft limit alone and does not raise one that is already smaller. With 20 open
        // and 1024 allowed it becomes 276. The hard limit is untouched, so the old value can be
        // set again.
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, open + 256);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    }
    ~LowDescriptorLimit() { restore(); }
    void fill() {
        // Opens descriptors until the system refuses one and keeps them, so that neither side,
        // both being in this process, can open another.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) hoard_.push_back(fd);
    }
    void release(std::size_t count) {
        // Stops early when none are left, so asking for more than are held is harmless.
        for (; count > 0 && !hoard_.empty(); --count) {
            ::close(hoard_.back());
            hoard_.pop_back();
        }
    }
    void restore() {
        // Closes what is held before raising the limit. A second call, as from the destructor
        // after a test has restored by hand, finds nothing to close and sets the same limit again.
        release(hoard_.size());
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
    // Owned here: each entry is open until release() closes it.
    std::vector<int> hoard_;
};

TEST_F(ServerTest, AcceptingGoesOnAfterTheProcessRanOutOfDescriptors) {
    LowDescriptorLimit limit;
    limit.fill();
    // Client and server share the limit, so the exchange needs descriptors for both ends of the
    // connection.
    limit.release(16);
    const std::string session = initialize(a_.token);
    limit.release(16);
    // The connect succeeds without the server's help, because the system completes it and queues
    // it for accepting.
    Client client(port_);
    limit.fill();  // the server cannot take the waiting connection now
    // Sending needs no new descriptor; the request waits in the socket until the server takes the
    // connection.
    client.send(post(rpc(1, "ping"), a_.token, session_line(session)));
    std::this_thread::sleep_for(300ms);  // several failed accepts
    limit.restore();
    // The answer arrives on the connection that was waiting, so the failed accepts neither dropped
    // it nor stopped the loop.
    EXPECT_EQ(client.read().body, R"({"jsonrpc":"2.0","id":1,"result":{}})");
    EXPECT_TRUE(state_.with([](const Inner& inner) { return inner.server_token != nullptr; }));
}

TEST_F(ServerTest, AnAcceptOutOfDescriptorsTakesTheDescriptorOfAWaitingConnection) {
    LowDescriptorLimit limit;
    Client kept(port_);  // the server's only connection, kept alive after its request
    // The answered request leaves this connection idle but open, which makes it the one the server
    // can give up.
    const Reply opened = kept.exchange(post(rpc(1, "initialize", {{"protocolVersion", "2025-11-25"}}), a_.token));
    const std::string session(opened.headers.at("mcp-session-id"));
    // Built before the descriptors run out, because its io_context needs some of its own; the
    // socket is opened by connect().
    Client client;
    limit.fill();
    limit.release(1);
    client.connect(port_);  // takes the last free descriptor: the server has none for it
    // An answer is possible only if the server frees a descriptor, and closing the idle connection
    // gives it one.
    const Reply answered = client.exchange(post(rpc(2, "ping"), a_.token, session_line(session)));
    const Reply evicted = kept.read();
    // Restored before the checks, so that reporting a failure does not itself run short of
    // descriptors.
    limit.restore();
    EXPECT_EQ(answered.body, R"({"jsonrpc":"2.0","id":2,"result":{}})");
    EXPECT_EQ(evicted.status, 0u);  // closed without an answer
}

TEST_F(ServerTest, StartsOnceSavesItsPortStopsOnSuspendAndReportsATakenPort) {
    EXPECT_NE(port_, 0);
    // Start both chooses the port and saves it, so that a later start can ask for the same one.
    EXPECT_EQ(base::read_file(folder_ / "mcp.json").value(), json::compact(to_json(state_.settings())));
    const auto token = state_.with([](const Inner& inner) { return inner.server_token; });
    ASSERT_TRUE(start(state_, endpoint()));  // running: nothing to do
    // The same token as before: a second start has not replaced the running server.
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.server_token; }), token);

    state_.suspend();
    wait_stopped();
    ASSERT_TRUE(start(state_, endpoint()));  // nobody registered: nothing to do
    EXPECT_FALSE(state_.with([](const Inner& inner) { return inner.server_token; }));

    // A plain listener takes the saved port: the start fails until the port is set back to 0.
    asio::io_context io;
    tcp::acceptor squatter(io, {asio::ip::make_address("127.0.0.1"), port_});
    // Registers the user again by hand, since start() does nothing without one and would not try
    // the port.
    state_.with([&](Inner& inner) { inner.registered_user = "u1"; });
    EXPECT_EQ(start(state_, endpoint()).error(), kPortInUse);
    EXPECT_FALSE(state_.with([](const Inner& inner) { return inner.server_token; }));
    // Port 0 lets the system choose a free one; the saved port would go on failing while the other
    // listener is there.
    state_.with([&](Inner& inner) { inner.settings.port = 0; });
    ASSERT_TRUE(start(state_, endpoint()));
    const auto moved = state_.settings().port;
    EXPECT_NE(moved, port_);
    port_ = moved;
    // A's token is still accepted after the restart: connections do not end with the server.
    EXPECT_FALSE(initialize(a_.token).empty());
}

TEST_F(ServerTest, ToolRequestsGoThroughThePageAndAnswerInProtocolForm) {
    const Json tools = Json::array({{{"name", "list_projects"}, {"inputSchema", {{"type", "object"}}}},
                                    {{"name", "edit_design"}, {"inputSchema", {{"type", "object"}}}}});
    state_.with([&](Inner& inner) { inner.tools = tools.get<std::vector<Json>>(); });
    const std::string session = initialize(a_.token);
    auto ask = [&](const std::string& body) {
        // Copies what the thread needs, since the text passed in may be gone before the thread
        // reads it.
        return std::async(std::launch::async,
                          [this, body, session] { return Client(port_).exchange(post(body, a_.token, session_line(session))).body; });
    };

    auto listed = ask(rpc(2, "tools/list"));
    // A listing is not answered from the catalogue straight away: the page first has to approve
    // the connection for the registered user.
    const Json authorize = sent(0);
    EXPECT_EQ(json::compact(authorize), R"({"id":")" + authorize["id"].get<std::string>() + R"(","connectionId":")" +
                                            a_.connection.id + R"(","userId":"u1","name":"__authorize","arguments":{}})");
    reply(state_, authorize["id"], Json(true), std::nullopt);
    // After approval the catalogue comes from the server's state, in its order and with its
    // schemas; the page has sent just true.
    EXPECT_EQ(listed.get(), json::compact(result_message(2, {{"tools", tools}})));
    EXPECT_TRUE(state_.with([&](const Inner& inner) { return inner.peers.contains(session); }));

    auto refused = ask(rpc(3, "tools/list"));
    // An error in place of a result refuses the listing; its text reaches the agent as it is,
    // under the request's id 3.
    reply(state_, sent(1)["id"], std::nullopt, std::string("UNAUTHENTICATED:Account changed"));
    EXPECT_EQ(refused.get(), R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"UNAUTHENTICATED:Account changed"}})");

    auto called = ask(rpc(4, "tools/call", {{"name", "edit_design"}}));
    EXPECT_EQ(sent(2)["arguments"], Json::object());
    // The page answered without an error of its own, but the result object has an "error" member,
    // and that makes it a failed tool call.
    reply(state_, sent(2)["id"], Json{{"error", nullptr}}, std::nullopt);
    EXPECT_EQ(Json::parse(called.get())["result"]["isError"], true);

    // Neither name is in the catalogue, so both fail before the page is asked.
    for (const char* name : {"__authorize", "List_projects"}) {
        EXPECT_EQ(ask(rpc(5, "tools/call", {{"name", name}})).get(),
                  R"({"jsonrpc":"2.0","id":5,"error":{"code":-32602,"message":"Unknown tool"}})");
    }
    // Moves the fake clock past the point where the page counts as present; the tool itself is
    // still in the catalogue.
    clock_.advance(31s);
    EXPECT_EQ(ask(rpc(6, "tools/call", {{"name", "edit_design"}})).get(),
              R"({"jsonrpc":"2.0","id":6,"error":{"code":-32600,"message":"TALVOY_UNAVAILABLE:Open Talvoy and sign in"}})");
    EXPECT_EQ(sent_count(), 3u);
}

TEST_F(ServerTest, AWaitingCallLeavesPendingWhenTheAgentCancelsEndsTheSessionOrHangsUp) {
    state_.with([&](Inner& inner) { inner.tools = {Json{{"name", "t"}}}; });
    const std::string session = initialize(a_.token);
    const std::string call = post(rpc(7, "tools/call", {{"name", "t"}}), a_.token, session_line(session));
    // A notification names the request it cancels in params and has no id of its own, so it is
    // answered with 202. It goes over another connection because the agent's is waiting.
    const std::string cancel = post(
        json::compact({{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", 7}}}}),
        a_.token, session_line(session));
    const std::string del = "DELETE /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + a_.token +
                            "\r\n" + session_line(session) + "\r\n";
    {
        Client agent(port_);
        agent.send(call);
        // Without this wait the cancellation might come before the call exists and so have nothing
        // to cancel.
        sent(0);
        EXPECT_EQ(Client(port_).exchange(cancel).status, 202u);
        const Reply withdrawn = agent.read();  // no answer: the request's event stream ends empty
        EXPECT_EQ(withdrawn.status, 200u);
        EXPECT_EQ(withdrawn.headers[http::field::content_type], "text/event-stream");
        EXPECT_EQ(withdrawn.body, "");
        EXPECT_EQ(pending(), 0u);
    }
    {
        Client agent(port_);
        agent.send(call);
        sent(1);
        // Shows that the call really is waiting before the hang-up, so that the zero below means
        // something.
        EXPECT_EQ(pending(), 1u);
    }  // hangs up
    EXPECT_TRUE(eventually([&] { return pending() == 0; }));
    {
        Client agent(port_);
        agent.send(call);
        sent(2);
        // The session ends under a call that is still waiting, and the call must go with it. This
        // case is last because the session cannot be used again.
        EXPECT_EQ(Client(port_).exchange(del).status, 200u);
        EXPECT_TRUE(eventually([&] { return pending() == 0; }));
    }
}

TEST_F(ServerTest, AStopThatWasWaitedForLeavesNoThreadOfTheServerOrItsCallsRunning) {
    state_.suspend();
    wait_stopped();
    // Counted after a complete stop, so the final number must match it exactly.
    const std::size_t before = thread_count();
    state_.with([&](Inner& inner) {
        inner.registered_user = "u1";
        inner.heartbeat = clock_.steady();
        inner.tools = {Json{{"name", "t"}}};
    });
    ASSERT_TRUE(start(state_, endpoint()));
    const std::string session = initialize(a_.token);
    {
        // The thread of this exchange ends with the inner block, when the future is destroyed, and
        // so is not counted at the end.
        auto answer = std::async(std::launch::async, [&] {
            return Client(port_).exchange(post(rpc(2, "tools/call", {{"name", "t"}}), a_.token, session_line(session)));
        });
        reply(state_, sent(0)["id"], Json(true), std::nullopt);
        EXPECT_EQ(answer.get().status, 200u);
    }
    state_.suspend();
    // Waiting here is what makes the count reliable; suspend() alone may return while threads are
    // still winding down.
    wait_stopped();
    EXPECT_EQ(thread_count(), before);
}

TEST_F(ServerTest, RegistrationsKeepTheCatalogueTellLiveSessionsOfChangesAndForgetAnotherUsersTables) {
    const std::string session = initialize(a_.token);
    // Puts the session where an authorised listing would have put it, without going through the
    // page.
    state_.with([&](Inner& inner) { inner.peers[session] = a_.connection.id; });
    const std::string get = "GET /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + a_.token +
                            "\r\nAccept: text/event-stream\r\n" + session_line(session) + "\r\n";
    Client listener(port_);
    ASSERT_EQ(listener.open_stream(get).get().result_int(), 200u);

    const std::vector<Json> one = {Json{{"name", "a"}}};
    ASSERT_TRUE(register_page(state_, "u1", one, endpoint()));  // first catalogue: nobody is told
    ASSERT_TRUE(register_page(state_, "u1", one, endpoint()));  // same bytes: nobody is told
    // A registration without a catalogue renews the user and leaves the tools as they were.
    ASSERT_TRUE(register_page(state_, "u1", std::nullopt, endpoint()));
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.tools; }), one);
    // Going from one tool to none is a change, so the message reaches the open stream.
    ASSERT_TRUE(register_page(state_, "u1", std::vector<Json>{}, endpoint()));
    EXPECT_EQ(listener.next_chunk(), "event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"" + std::string(kListChanged) +
                                         "\"}\n\n");

    ASSERT_TRUE(register_page(state_, "u2", one, endpoint()));
    state_.with([](const Inner& inner) {
        // Nothing of the first user's sessions or waiting calls may remain visible to the second.
        EXPECT_TRUE(inner.sessions.empty() && inner.peers.empty() && inner.pending.empty());
        EXPECT_EQ(inner.registered_user, "u2");
    });
    EXPECT_EQ(Client(port_).exchange(post(rpc(1, "ping"), a_.token, session_line(session))).status, 404u);
}

TEST_F(ServerTest, ARegistrationStartsTheServerAndKeepsAFailedStartsMessage) {
    state_.suspend();
    wait_stopped();
    asio::io_context io;
    // Takes the port that the settings still name, which is where the registration will try to
    // start.
    tcp::acceptor squatter(io, {asio::ip::make_address("127.0.0.1"), port_});
    EXPECT_EQ(register_page(state_, "u1", std::nullopt, endpoint()).error(), kPortInUse);
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.last_error; }), kPortInUse);
    // The failed start does not undo the registration.
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.registered_user; }), "u1");
    squatter.close();
    // The same call succeeds once the port is free, and the old message must not linger after
    // that.
    ASSERT_TRUE(register_page(state_, "u1", std::nullopt, endpoint()));
    EXPECT_FALSE(state_.with([](const Inner& inner) { return inner.last_error; }));
    EXPECT_FALSE(initialize(a_.token).empty());
}

}  // namespace
}  // namespace talvoy::mcp
