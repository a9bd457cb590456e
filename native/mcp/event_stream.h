// A session's event stream on the MCP endpoint: the messages queued for it and the writer that
// sends them as server-sent events in one chunked response, with a comment every 15 seconds.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include <boost/asio.hpp>

namespace talvoy::mcp {

// Queued messages and a timer that wakes the writer; shared by the session and its writer.
struct Stream {
    explicit Stream(boost::asio::any_io_executor executor) : wake(executor) {}
    boost::asio::steady_timer wake;
    std::deque<std::string> queue;
    bool closed = false;
    void push(std::string message) {
        queue.push_back(std::move(message));
        wake.cancel();
    }
    void close() {
        closed = true;
        wake.cancel();
    }
};

// Writes the stream's head (200, text/event-stream), then its messages as they come, until the
// stream is closed, a write fails or the client goes away; then the last chunk.
boost::asio::awaitable<void> pump(boost::asio::ip::tcp::socket& socket, std::shared_ptr<Stream> stream,
                                  unsigned version);

}  // namespace talvoy::mcp
