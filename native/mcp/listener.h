// The endpoint's door: accepts connections and gives each a place among them (mcp/admission.h).
// While the only connections that could give up a place are in their first moments, the next
// connection waits in the listen backlog until those end; when every place holds an agent's work
// it is answered 503 with Retry-After (a few at a time, on descriptors set aside for it; beyond
// those it waits in the backlog too). The kernel hands over a connection only once its first
// bytes have come (TCP_DEFER_ACCEPT, for the request time), so one that sends nothing holds no
// place meanwhile, and an agent's connection arrives with its request.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <boost/asio.hpp>

#include "mcp/admission.h"

namespace talvoy::mcp {

class Listener {
public:
    using Serve = std::function<void(std::uint64_t id, std::shared_ptr<boost::asio::ip::tcp::socket>)>;

    // `request` is how long a connection may take to send its request; `serve` takes each placed
    // connection.
    Listener(boost::asio::ip::tcp::acceptor& acceptor, Admission& admission, std::chrono::milliseconds request,
             Serve serve);

    // Once the acceptor listens: the kernel hands over a connection once its first bytes have
    // come, or once the request time has passed.
    void defer_until_first_bytes();
    // Accepts until stop() or until the listener fails.
    boost::asio::awaitable<void> run();
    // Closes the listener; a connection waiting for a place is closed.
    void stop();

private:
    boost::asio::awaitable<bool> place(const std::shared_ptr<boost::asio::ip::tcp::socket>& socket);
    boost::asio::awaitable<void> turn_away(std::shared_ptr<boost::asio::ip::tcp::socket> socket);
    bool connection_waiting();

    boost::asio::ip::tcp::acceptor& acceptor_;
    Admission& admission_;
    std::chrono::milliseconds request_;
    Serve serve_;
    // Woken when a place changes or a turned-away connection is done.
    boost::asio::steady_timer room_;
    std::size_t turning_away_ = 0;
    bool deferring_ = false;
    bool stopped_ = false;
};

}  // namespace talvoy::mcp
