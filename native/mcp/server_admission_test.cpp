// Who gets a place on the endpoint over real loopback HTTP: the time limits of silent, slow and
// idle connections, the connection cap, and accepting when the process runs out of descriptors.
#include "mcp/server.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "mcp/server_test_support.h"

namespace talvoy::mcp {
namespace {
using namespace testing;

class LimitedServerTest : public ServerTest {
protected:
    // Restarts the server on the same port with these connection limits.
    void restart(ConnectionLimits limits) {
        state_.suspend();
        wait_stopped();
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
};

TEST_F(LimitedServerTest, SilentSlowAndIdleConnectionsAreClosedByTheirTimeLimits) {
    restart({.request = 200ms, .idle = 200ms, .connections = 16});
    Client silent(port_);
    Client slow(port_);
    slow.send("POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\n");  // and nothing more
    Client kept(port_);
    const std::string session = initialize(a_.token);
    EXPECT_EQ(kept.exchange(post(rpc(1, "ping"), a_.token, session_line(session))).status, 200u);
    EXPECT_TRUE(closed_by_server(silent));
    EXPECT_TRUE(closed_by_server(slow));
    EXPECT_TRUE(closed_by_server(kept));
    EXPECT_EQ(Client(port_).exchange(post(rpc(2, "ping"), a_.token, session_line(session))).status, 200u);
}

TEST_F(LimitedServerTest, SlowSendersAtTheCapGiveTheirPlacesToAgents) {
    restart({.request = 5min, .idle = 5min, .grace = 0ms, .connections = 4});
    std::vector<std::unique_ptr<Client>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<Client>(port_));
        slow.back()->send(i % 2 == 0 ? "P" : "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\n");
    }
    // Each agent's connection takes the place of one still sending its head, and keeps it.
    std::vector<std::unique_ptr<Client>> agents;
    std::vector<std::string> sessions;
    for (int i = 0; i < 4; ++i) {
        agents.push_back(std::make_unique<Client>(port_));
        const Reply opened = agents.back()->exchange(post(rpc(1, "initialize", {{"protocolVersion", "2025-11-25"}}), a_.token));
        ASSERT_EQ(opened.status, 200u);
        sessions.emplace_back(opened.headers.at("mcp-session-id"));
    }
    for (const auto& connection : slow) EXPECT_TRUE(closed_by_server(*connection));
    for (std::size_t i = 0; i < agents.size(); ++i) {
        EXPECT_EQ(agents[i]->exchange(post(rpc(2, "ping"), a_.token, session_line(sessions[i]))).status, 200u);
    }
}

TEST_F(LimitedServerTest, AtTheCapANewConnectionWaitsOutTheFirstMomentsOfOthersThenTakesAPlaceOrIsAnswered503) {
    restart({.request = 5min, .idle = 5min, .grace = 1s, .connections = 4});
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
    EXPECT_TRUE(closed_by_server(*slow[0]));

    // Four event streams keep every place busy: a new connection is turned away.
    for (int i = 1; i < 4; ++i) sessions.push_back(initialize(a_.token));
    std::vector<std::unique_ptr<Client>> listeners;
    for (const auto& session : sessions) {
        listeners.push_back(std::make_unique<Client>(port_));
        ASSERT_EQ(listeners.back()->open_stream(stream_request(session)).get().result_int(), 200u);
    }
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(closed_by_server(*slow[i]));
    Reply turned_away;
    EXPECT_TRUE(eventually([&] {
        turned_away = Client(port_).exchange(post(rpc(1, "ping"), a_.token, session_line(sessions[0])));
        return turned_away.status == 503;
    }));
    EXPECT_EQ(turned_away.headers[http::field::connection], "close");
    EXPECT_EQ(turned_away.headers[http::field::retry_after], "1");
    EXPECT_EQ(turned_away.headers[http::field::content_type], "application/json");
    EXPECT_EQ(turned_away.body,
              R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"Service Unavailable: Too many connections"}})");

    listeners.pop_back();  // a place comes free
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
        const auto open = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                             std::filesystem::directory_iterator()));
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, open + 256);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    }
    ~LowDescriptorLimit() { restore(); }
    void fill() {
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) hoard_.push_back(fd);
    }
    void release(std::size_t count) {
        for (; count > 0 && !hoard_.empty(); --count) {
            ::close(hoard_.back());
            hoard_.pop_back();
        }
    }
    void restore() {
        release(hoard_.size());
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
    std::vector<int> hoard_;
};

TEST_F(ServerTest, AcceptingGoesOnAfterTheProcessRanOutOfDescriptors) {
    LowDescriptorLimit limit;
    limit.fill();
    limit.release(16);
    const std::string session = initialize(a_.token);
    limit.release(16);
    Client client(port_);
    limit.fill();  // the server cannot take the waiting connection now
    client.send(post(rpc(1, "ping"), a_.token, session_line(session)));
    std::this_thread::sleep_for(300ms);  // several failed accepts
    limit.restore();
    EXPECT_EQ(client.read().body, R"({"jsonrpc":"2.0","id":1,"result":{}})");
    EXPECT_TRUE(state_.with([](const Inner& inner) { return inner.server_token != nullptr; }));
}

TEST_F(ServerTest, AnAcceptOutOfDescriptorsTakesTheDescriptorOfAWaitingConnection) {
    LowDescriptorLimit limit;
    Client kept(port_);  // the server's only connection, kept alive after its request
    const Reply opened = kept.exchange(post(rpc(1, "initialize", {{"protocolVersion", "2025-11-25"}}), a_.token));
    const std::string session(opened.headers.at("mcp-session-id"));
    Client client;
    limit.fill();
    limit.release(1);
    client.connect(port_);  // takes the last free descriptor: the server has none for it
    const Reply answered = client.exchange(post(rpc(2, "ping"), a_.token, session_line(session)));
    const Reply evicted = kept.read();
    limit.restore();
    EXPECT_EQ(answered.body, R"({"jsonrpc":"2.0","id":2,"result":{}})");
    EXPECT_EQ(evicted.status, 0u);  // closed without an answer
}

}  // namespace
}  // namespace talvoy::mcp
