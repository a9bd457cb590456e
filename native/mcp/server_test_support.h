// Shared by the server's tests: a loopback HTTP client whose every read has a deadline, and the
// fixture that runs the endpoint for two connections with a page that records what it is sent.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include "base/testing.h"
#include "mcp/connections.h"
#include "mcp/server.h"
#include "platform/memory_secret_store.h"

// Not in an unnamed namespace: the fixtures are the same classes in every file that uses them.
namespace talvoy::mcp::testing {
namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using json::Json;
using namespace std::chrono_literals;

struct Reply {
    unsigned status = 0;  // 0: the connection ended without an answer
    http::fields headers;
    std::string body;
};

using base::testing::eventually;

// How long one read waits for the server: 5 s on a quiet machine, stretched by the tests' load
// setting TALVOY_TEST_TIME_SCALE (1 to 4), as the MCP tests' other bounds are.
inline std::chrono::milliseconds read_deadline() {
    const char* setting = std::getenv("TALVOY_TEST_TIME_SCALE");
    const double scale = setting ? std::strtod(setting, nullptr) : 1.0;
    return std::chrono::milliseconds(static_cast<long>(5000 * (scale >= 1.0 ? std::min(scale, 4.0) : 1.0)));
}

class Client {
public:
    explicit Client(std::uint16_t port) : socket_(io_) { connect(port); }
    Client() : socket_(io_) {}  // connects later, needing one descriptor only then
    void connect(std::uint16_t port) { socket_.connect({asio::ip::make_address("127.0.0.1"), port}); }
    void send(std::string_view bytes) {
        asio::write(socket_, asio::buffer(bytes));
        last_sent_ = bytes.substr(0, std::min<std::size_t>(bytes.find("\r\n"), 60));
    }
    // The next answer; status 0 when the connection ends without one.
    Reply read() {
        http::response_parser<http::string_body> parser;
        parser.body_limit(boost::none);
        if (await("answer", [&](auto done) { http::async_read(socket_, buffer_, parser, done); }).error) return {};
        return {parser.get().result_int(), parser.get().base(), parser.get().body()};
    }
    Reply exchange(std::string_view bytes) {
        send(bytes);
        return read();
    }
    // The head of an event stream, then its chunks as they come.
    http::response_parser<http::empty_body>& open_stream(std::string_view bytes) {
        send(bytes);
        stream_.emplace();
        check(await("event stream head",
                    [&](auto done) { http::async_read_header(socket_, buffer_, *stream_, done); }));
        return *stream_;
    }
    // The next chunk of the stream's body ("<hex size>\r\n<data>\r\n").
    std::string next_chunk() {
        pending_ += boost::beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        while (pending_.find("\r\n") == std::string::npos) read_more();
        const auto line_end = pending_.find("\r\n");
        const std::size_t size = std::stoul(pending_.substr(0, line_end), nullptr, 16);
        while (pending_.size() < line_end + 2 + size + 2) read_more();
        std::string text = pending_.substr(line_end + 2, size);
        pending_.erase(0, line_end + 2 + size + 2);
        return text;
    }

private:
    struct Outcome {
        boost::system::error_code error;
        std::size_t bytes = 0;
    };
    // Runs one read until it completes or the deadline passes. A read still waiting then fails
    // the test: the server kept open a connection it should have answered or closed.
    template <typename Start>
    Outcome await(std::string_view what, Start start) {
        std::optional<Outcome> outcome;
        start([&outcome](boost::system::error_code error, std::size_t bytes) { outcome = Outcome{error, bytes}; });
        const auto deadline = read_deadline();
        io_.restart();
        io_.run_for(deadline);
        if (!outcome) {
            ADD_FAILURE() << "no " << what << " within " << deadline.count() << " ms after "
                          << (last_sent_.empty() ? "connecting" : "\"" + last_sent_ + "\"")
                          << ": the server kept the connection open without answering or closing it";
            socket_.cancel();
            io_.restart();
            io_.run();  // the cancelled read completes
        }
        return *outcome;
    }
    // A stream that cannot go on ends the test here, as a failed read of it would.
    static void check(const Outcome& outcome) {
        if (outcome.error) throw boost::system::system_error(outcome.error);
    }
    void read_more() {
        char data[4096];
        const Outcome outcome =
            await("event stream data", [&](auto done) { socket_.async_read_some(asio::buffer(data), done); });
        check(outcome);
        pending_.append(data, outcome.bytes);
    }

    asio::io_context io_;
    tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
    std::string pending_;
    std::string last_sent_;  // the start of what was sent last, for a failure's message
    std::optional<http::response_parser<http::empty_body>> stream_;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = McpState::create(folder_ / "mcp.json", "jobs", clock_);
        state_.with([&](Inner& inner) {
            inner.settings.enabled = true;
            inner.registered_user = "u1";
            inner.heartbeat = clock_.steady();
        });
        a_ = add_connection(state_, *store_, "A").value();
        b_ = add_connection(state_, *store_, "B").value();
        ASSERT_TRUE(start(state_, endpoint()));
        port_ = state_.settings().port;
    }
    void TearDown() override {
        state_.suspend();
        wait_stopped();
    }
    void wait_stopped() {
        auto task = state_.with([](Inner& inner) { return inner.server_task; });
        if (task) {
            ASSERT_TRUE(task->wait_for(10s));
        }
    }

    // The page: records each bridge request; tests answer them with reply().
    Endpoint endpoint() {
        return {store_, [this](const Json& request) -> Result<void> {
                    std::lock_guard lock(page_mutex_);
                    sent_.push_back(request);
                    page_changed_.notify_all();
                    return {};
                }};
    }
    Json sent(std::size_t n) {
        std::unique_lock lock(page_mutex_);
        page_changed_.wait_for(lock, 10s, [&] { return sent_.size() > n; });
        return sent_.size() > n ? sent_[n] : Json();
    }
    std::size_t sent_count() {
        std::lock_guard lock(page_mutex_);
        return sent_.size();
    }
    std::size_t pending() {
        return state_.with([](const Inner& inner) { return inner.pending.size(); });
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    // A request with the usual head; `extra` holds further header lines.
    std::string post(const std::string& body, const std::string& token, const std::string& extra = "") const {
        return "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + token +
               "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream\r\n" + extra +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    static std::string rpc(int id, const std::string& method, const Json& params = Json::object()) {
        return json::compact({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    std::string initialize(const std::string& token, const std::string& revision = "2025-11-25") {
        Client client(port_);
        const Reply reply = client.exchange(post(rpc(1, "initialize", {{"protocolVersion", revision}}), token));
        EXPECT_EQ(reply.status, 200u) << reply.body;
        const auto session = reply.headers.find("mcp-session-id");
        return session == reply.headers.end() ? "" : std::string(session->value());
    }
    std::string session_line(const std::string& session) const { return "Mcp-Session-Id: " + session + "\r\n"; }
    // A's request for the session's event stream, and A's request that ends the session.
    std::string stream_request(const std::string& session) const {
        return "GET /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + a_.token +
               "\r\nAccept: text/event-stream\r\n" + session_line(session) + "\r\n";
    }
    std::string end_request(const std::string& session) const {
        return "DELETE /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + a_.token + "\r\n" +
               session_line(session) + "\r\n";
    }
    std::size_t activity() {
        return state_.with([](const Inner& inner) { return inner.last_activity.size(); });
    }

    base::testing::TempFolder folder_{"talvoy-mcp-server"};
    base::FakeClock clock_;
    std::shared_ptr<platform::MemorySecretStore> store_ = std::make_shared<platform::MemorySecretStore>();
    McpState state_;
    NewConnection a_, b_;
    std::uint16_t port_ = 0;
    std::mutex page_mutex_;
    std::condition_variable page_changed_;
    std::vector<Json> sent_;
};

}  // namespace talvoy::mcp::testing
