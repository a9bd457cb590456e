// The HTTP plumbing of the MCP endpoint's connections, apart from MCP itself: answers without a
// body or in JSON, header lookups, the deadline of a connection's phase, and the reads and writes
// around a request: its head and body (counting progress for the connection's place), "100
// Continue", the 503 at the door and the rest of a refused request.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "base/json.h"
#include "mcp/admission.h"
#include "mcp/mcp_state.h"

namespace talvoy::mcp::http_io {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
inline constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);
// What a refused request may still send: twice the body limit.
inline constexpr std::size_t kDiscardBytes = 32 * 1024 * 1024;

bool contains_ci(std::string_view text, std::string_view part);
// The value of a request's header, empty when absent.
std::string_view field(const Request& request, std::string_view name);
Response bare(unsigned status, unsigned version);
Response json_response(unsigned status, unsigned version, const json::Json& body);
// A JSON-RPC error without an id.
Response rpc_failure(unsigned status, unsigned version, int code, std::string message);

// Closes a connection's socket when the phase it was armed for takes too long.
class Deadline {
public:
    Deadline(asio::any_io_executor executor, std::shared_ptr<tcp::socket> socket)
        : timer_(executor), socket_(std::move(socket)) {}
    void arm(std::chrono::milliseconds limit);
    void disarm();

private:
    asio::steady_timer timer_;
    std::shared_ptr<tcp::socket> socket_;
    std::shared_ptr<std::uint64_t> round_ = std::make_shared<std::uint64_t>(0);
};

// Reads until the parser holds a whole request head (the parser's limit of 8 KiB, beyond which
// it fails with header_limit). Each read that brings a whole line counts as progress for the
// connection's place; a request that does not come whole at once puts a kept-alive connection
// back among those in a head.
asio::awaitable<boost::system::error_code> read_head(tcp::socket& socket, boost::beast::flat_buffer& buffer,
                                                     http::request_parser<http::string_body>& parser,
                                                     Admission& admission, std::uint64_t id);

// Sends "100 Continue" when an HTTP/1.1 head asks for it before sending its body; false when
// the write failed.
asio::awaitable<bool> ask_for_body(tcp::socket& socket, const Request& head);

// Reads the rest of an admitted request's body; every 4 KiB counts as progress for the
// connection's place.
asio::awaitable<boost::system::error_code> read_body(tcp::socket& socket, boost::beast::flat_buffer& buffer,
                                                     http::request_parser<http::string_body>& parser,
                                                     Admission& admission, std::uint64_t id);

// Cancels `abandon` when the peer closes the connection while its request waits.
void watch_for_hang_up(tcp::socket& socket, std::shared_ptr<CancelToken> abandon);

// A new connection while every place holds an agent's work: 503 with "Retry-After: 1" and a
// JSON-RPC error, then what the client sent is read and dropped (for a second at most) before
// the connection closes, so that the client reads the answer instead of a reset connection.
asio::awaitable<void> answer_busy(std::shared_ptr<tcp::socket> socket);

// After a refusal sent with "Connection: close": what the client still sends is read and
// dropped (up to `limit` bytes, within the request's time) until it closes, so that a client
// that sends its whole body before reading sees the answer instead of a reset connection.
asio::awaitable<void> discard_rest(tcp::socket& socket, std::size_t limit = kDiscardBytes);

}  // namespace talvoy::mcp::http_io
