#include "mcp/listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>

#include "mcp/descriptors.h"
#include "mcp/http_io.h"

namespace talvoy::mcp {
namespace {

using namespace http_io;

// After an accept failed with nobody to give up a place (out of descriptors or memory, or a
// connection gone before it was taken).
constexpr std::chrono::milliseconds kAcceptRetry{50};

bool unread(tcp::socket& socket) {
    int waiting = 0;
    return socket.is_open() && ::ioctl(socket.native_handle(), FIONREAD, &waiting) == 0 && waiting > 0;
}

// How the admission ends a connection and sees whether its bytes wait to be read.
Admission::Handle handle_of(const std::shared_ptr<tcp::socket>& shared) {
    const std::weak_ptr<tcp::socket> weak = shared;
    Admission::Handle handle;
    handle.close = [weak] {
        boost::system::error_code ignored;
        if (auto socket = weak.lock()) socket->close(ignored);
    };
    handle.unread = [weak] {
        auto socket = weak.lock();
        return socket && unread(*socket);
    };
    return handle;
}

bool out_of_descriptors(const boost::system::error_code& ec) {
    return ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system;
}

// Whole seconds, at least one.
int seconds_of(std::chrono::milliseconds limit) {
    return std::max<int>(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(limit).count()));
}

}  // namespace

Listener::Listener(tcp::acceptor& acceptor, Admission& admission, std::chrono::milliseconds request, Serve serve)
    : acceptor_(acceptor),
      admission_(admission),
      request_(request),
      serve_(std::move(serve)),
      room_(acceptor.get_executor()) {
    admission_.on_change([this] { room_.cancel(); });
}

void Listener::stop() {
    stopped_ = true;
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    room_.cancel();
}

void Listener::defer_until_first_bytes() {
    const int defer = seconds_of(request_);
    deferring_ = ::setsockopt(acceptor_.native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer, sizeof defer) == 0;
}

asio::awaitable<void> Listener::run() {
    asio::steady_timer pause(acceptor_.get_executor());
    while (!stopped_) {
        auto [ec, socket] = co_await acceptor_.async_accept(kAwait);
        if (stopped_ || ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) break;
        if (ec) {
            // Out of descriptors (which Linux reports even when nobody is connecting): once
            // a connection waits, the one that matters least gives its descriptor up.
            // Otherwise (or with nobody to give one up) the listener stays, and accepting
            // goes on after a moment.
            if (out_of_descriptors(ec)) {
                if (!connection_waiting()) {
                    co_await acceptor_.async_wait(tcp::acceptor::wait_read, kAwait);
                    continue;
                }
                if (admission_.evict_one()) continue;
            }
            pause.expires_after(kAcceptRetry);
            co_await pause.async_wait(kAwait);
            continue;
        }
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto shared = std::make_shared<tcp::socket>(std::move(socket));
        // Handed over without a byte by a deferring listener, it has had its time already.
        const bool first_moments = !deferring_ || unread(*shared);
        if (!co_await place(shared)) continue;
        const std::uint64_t id = admission_.open(handle_of(shared), first_moments);
        serve_(id, std::move(shared));
    }
}

asio::awaitable<bool> Listener::place(const std::shared_ptr<tcp::socket>& socket) {
    for (;;) {
        if (stopped_) co_return false;
        const Room room = admission_.make_room();
        if (room == Room::free || room == Room::made) co_return true;
        if (room == Room::full && turning_away_ < kTurnAwayDescriptors) {
            ++turning_away_;
            asio::co_spawn(acceptor_.get_executor(), turn_away(socket), asio::detached);
            co_return false;
        }
        // Until a place's first moments end, a place changes or a turned-away connection is done.
        if (room == Room::later) {
            const auto release = admission_.next_release();
            if (!release) continue;  // they ended just now
            room_.expires_at(*release);
        } else {
            room_.expires_at(asio::steady_timer::time_point::max());
        }
        co_await room_.async_wait(kAwait);
    }
}

asio::awaitable<void> Listener::turn_away(std::shared_ptr<tcp::socket> socket) {
    co_await answer_busy(socket);
    --turning_away_;
    room_.cancel();
}

bool Listener::connection_waiting() {
    pollfd listener{acceptor_.native_handle(), POLLIN, 0};
    return ::poll(&listener, 1, 0) > 0 && (listener.revents & POLLIN) != 0;
}

}  // namespace talvoy::mcp
