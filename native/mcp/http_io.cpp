/*
 * Moves bytes between a connection's socket and Beast's parser and builds the endpoint's plain and
 * JSON answers. The head and body readers work on the caller's buffer, so bytes that arrive beyond
 * the head stay there for the body. Socket errors come back as values through kAwait instead of
 * exceptions. The reads have no time limit of their own: a Deadline closes the socket, and the
 * pending operation then ends with an error.
 */
#include "mcp/http_io.h"

#include <array>
#include <cctype>

#include "mcp/protocol.h"
#include "mcp/server.h"

namespace talvoy::mcp::http_io {
namespace {

constexpr std::size_t kHeadReadBytes = 4096;
constexpr std::size_t kBodyProgressBytes = 4096;
// Breaks the build if the body limit changes without the 32 MiB written out in the header.
static_assert(kDiscardBytes == 2 * kMaxBodyBytes);
// How long, and how much of what it sent, a turned-away connection is read before it is closed.
constexpr std::chrono::seconds kTurnAwayTime{1};
constexpr std::size_t kTurnAwayBytes = 64 * 1024;

}  // namespace

bool contains_ci(std::string_view text, std::string_view part) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        // tolower is undefined for negative values, which a plain char can hold, hence the cast to
        // unsigned char.
        for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

std::string_view field(const Request& request, std::string_view name) {
    const auto found = request.find(name);
    return found == request.end() ? std::string_view() : std::string_view(found->value().data(), found->value().size());
}

Response bare(unsigned status, unsigned version) {
    Response response{static_cast<http::status>(status), version};
    // An explicit length of 0 tells a client on a kept-alive connection that no body follows.
    response.content_length(0);
    return response;
}

Response json_response(unsigned status, unsigned version, const json::Json& body) {
    Response response{static_cast<http::status>(status), version};
    response.set(http::field::content_type, "application/json");
    response.body() = json::compact(body);
    response.prepare_payload();
    return response;
}

Response rpc_failure(unsigned status, unsigned version, int code, std::string message) {
    return json_response(status, version, error_message(nullptr, {code, std::move(message)}));
}

// Each arm and disarm starts a new round, and a handler closes the socket only in its own round.
// Cancelling alone is not enough, because the handler of an expired timer may already be queued
// without an error: armed as round 1 and disarmed to 2, it sees 2 and returns. The handler shares
// ownership of socket and counter, so it may run after the Deadline is gone.
void Deadline::arm(std::chrono::milliseconds limit) {
    const std::uint64_t round = ++*round_;
    timer_.expires_after(limit);
    timer_.async_wait([socket = socket_, round, current = round_](boost::system::error_code ec) {
        if (ec || *current != round) return;
        boost::system::error_code ignored;
        socket->close(ignored);
    });
}

void Deadline::disarm() {
    ++*round_;
    timer_.cancel();
}

asio::awaitable<boost::system::error_code> read_head(tcp::socket& socket, boost::beast::flat_buffer& buffer,
                                                     http::request_parser<http::string_body>& parser,
                                                     Admission& admission, std::uint64_t id) {
    std::size_t scanned = 0;
    for (;;) {
        // The buffer is parsed before the first read, since it may already hold the next request
        // of a kept-alive connection; reading first could wait for bytes that never come.
        if (buffer.size() > 0) {
            boost::system::error_code ec;
            buffer.consume(parser.put(buffer.data(), ec));
            if (ec != http::error::need_more) co_return ec;
            const std::string_view seen(static_cast<const char*>(buffer.data().data()), buffer.size());
            // The parser leaves an incomplete head in the buffer, so only the new bytes are
            // searched. After "GET / HT" `scanned` is 8, and the search for a line end resumes
            // there.
            if (seen.find('\n', scanned) != std::string_view::npos) {
                admission.progress(id);
            } else if (admission.phase(id) == Phase::waiting) {
                admission.enter(id, Phase::head);
            }
            scanned = seen.size();
        }
        auto [ec, n] = co_await socket.async_read_some(buffer.prepare(kHeadReadBytes), kAwait);
        if (ec) co_return ec;
        buffer.commit(n);
    }
}

asio::awaitable<bool> ask_for_body(tcp::socket& socket, const Request& head) {
    // A head that asks for nothing counts as success, so the caller goes on to the body.
    if (head.version() != 11 || !contains_ci(field(head, "expect"), "100-continue")) co_return true;
    static const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
    auto [ec, n] = co_await asio::async_write(socket, asio::buffer(go_on), kAwait);
    co_return !ec;
}

asio::awaitable<boost::system::error_code> read_body(tcp::socket& socket, boost::beast::flat_buffer& buffer,
                                                     http::request_parser<http::string_body>& parser,
                                                     Admission& admission, std::uint64_t id) {
    std::size_t since_progress = 0;
    while (!parser.is_done()) {
        auto [ec, n] = co_await http::async_read_some(socket, buffer, parser, kAwait);
        if (ec) co_return ec;
        since_progress += n;
        if (since_progress >= kBodyProgressBytes) {
            admission.progress(id);
            // The surplus is dropped: two reads of 3000 bytes count as one progress, and the next
            // count starts at 0, not at 1904.
            since_progress = 0;
        }
    }
    co_return boost::system::error_code();
}

void watch_for_hang_up(tcp::socket& socket, std::shared_ptr<CancelToken> abandon) {
    socket.async_wait(tcp::socket::wait_read, [&socket, abandon](boost::system::error_code ec) {
        if (ec || abandon->cancelled()) return;
        char byte;
        // Peeking leaves the byte for the next read of the connection. A result of 0 means the
        // peer closed its side; waiting data or an error leaves the request running. The wait is
        // not renewed, so data sent early ends the watch.
        const auto peeked = ::recv(socket.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked == 0) abandon->cancel();
    });
}

asio::awaitable<void> answer_busy(std::shared_ptr<tcp::socket> socket) {
    Deadline deadline(co_await asio::this_coro::executor, socket);
    // One limit covers both the write and the reading afterwards.
    deadline.arm(kTurnAwayTime);
    // The version is fixed at 1.1 because no request has been parsed.
    Response busy = rpc_failure(503, 11, -32000, "Service Unavailable: Too many connections");
    busy.set(http::field::retry_after, "1");
    busy.keep_alive(false);
    auto [ec, n] = co_await http::async_write(*socket, busy, kAwait);
    if (!ec) co_await discard_rest(*socket, kTurnAwayBytes);
    deadline.disarm();
    boost::system::error_code ignored;
    socket->close(ignored);
}

asio::awaitable<void> discard_rest(tcp::socket& socket, std::size_t limit) {
    boost::system::error_code ignored;
    // Closing only the sending side tells the client that the answer is complete, while its own
    // bytes can still be read.
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    std::array<char, 65536> scratch;
    std::size_t discarded = 0;
    // The limit is checked before each read, so the last one can pass it by up to 65535 bytes.
    while (discarded < limit && socket.is_open()) {
        auto [ec, n] = co_await socket.async_read_some(asio::buffer(scratch), kAwait);
        if (ec) break;
        discarded += n;
    }
}

}  // namespace talvoy::mcp::http_io
