#include "mcp/event_stream.h"

#include "mcp/http_io.h"

namespace talvoy::mcp {
namespace {

using namespace http_io;
constexpr std::chrono::seconds kKeepAlive{15};

}  // namespace

asio::awaitable<void> pump(tcp::socket& socket, std::shared_ptr<Stream> shared, unsigned version) {
    Stream& stream = *shared;
    http::response<http::empty_body> head{http::status::ok, version};
    head.set(http::field::content_type, "text/event-stream");
    head.set(http::field::cache_control, "no-cache");
    head.chunked(true);
    http::response_serializer<http::empty_body> serializer{head};
    if (auto [ec, n] = co_await http::async_write_header(socket, serializer, kAwait); ec) co_return;
    // A client that goes away makes the socket readable (end of file): the stream ends.
    socket.async_wait(tcp::socket::wait_read, [shared](boost::system::error_code) { shared->close(); });
    while (!stream.closed) {
        std::string text;
        if (stream.queue.empty()) {
            // Messages queued meanwhile cancel the wait; those queued before it are sent now.
            stream.wake.expires_after(kKeepAlive);
            auto [waited] = co_await stream.wake.async_wait(kAwait);
            if (!waited) text = ": keep-alive\n\n";
        }
        while (!stream.queue.empty()) {
            text += "event: message\ndata: " + stream.queue.front() + "\n\n";
            stream.queue.pop_front();
        }
        if (text.empty()) continue;
        auto [ec, n] = co_await asio::async_write(socket, http::make_chunk(asio::buffer(text)), kAwait);
        if (ec) break;
    }
    stream.closed = true;
    co_await asio::async_write(socket, http::make_chunk_last(), kAwait);
}

}  // namespace talvoy::mcp
