// Who keeps a place among the endpoint's HTTP connections when it is full. Never closed: a
// connection serving an admitted request (the page's answer, an event stream), a kept-alive one
// whose next request has come but is not yet read (only an agent with a token is kept alive), and
// one in the first moments of a request (`grace`): a new connection in its first request, an
// admitted request's body once its head is read, a kept-alive connection's next head once it has
// begun; each has had no time to send the rest. Of the others the first to go is one whose
// request was refused (only the rest of it may still come), then one in a request's head or an
// admitted request's body, the one whose last progress (a whole head line, 4 KiB of body, or its
// opening) is oldest, then a kept-alive one waiting for its next request, the one waiting longest,
// but only while no connection is in its first moments. One in a head or body whose bytes have
// come but not been read is sending now: it goes after the others in a head or body. When none can
// go the new connection waits (`later`: until the first moments end) or is turned away (`full`:
// every place holds an agent's work).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "base/clock.h"

namespace talvoy::mcp {

enum class Phase {
    head,     // a new connection, or one part way through a request head
    body,     // an admitted request's body is coming
    refused,  // its request was refused; only the rest of that request may still come
    waiting,  // kept alive after an admitted request, waiting for the next one
    serving,  // an admitted request is answered, or its event stream is open
};

// What a new connection meets at the cap.
enum class Room {
    free,   // below the cap
    made,   // the connection that mattered least was closed
    later,  // only connections in their first moments could go: wait until next_release()
    full,   // every place holds an agent's work
};

class Admission {
public:
    Admission(std::size_t cap, base::Clock& clock, std::chrono::milliseconds grace)
        : cap_(cap), clock_(&clock), grace_(grace) {}

    std::size_t cap() const { return cap_; }
    std::size_t size() const { return places_.size(); }
    bool contains(std::uint64_t id) const { return places_.contains(id); }

    // Makes room for one more connection, closing the one that matters least when full.
    Room make_room();
    // Closes the connection that matters least whatever the count (the process ran out of
    // descriptors); false when none may go.
    bool evict_one();
    // When the earliest first moments end, if any place is in them.
    std::optional<base::SteadyTime> next_release() const;
    // Called whenever a place is given up or changes phase: room may have come free.
    void on_change(std::function<void()> changed) { changed_ = std::move(changed); }

    // What the admission needs of a connection: ending it, and whether bytes wait to be read.
    struct Handle {
        std::function<void()> close;
        std::function<bool()> unread = [] { return false; };
    };
    // A new connection in the head phase; in its first moments unless it has had its time already.
    std::uint64_t open(Handle handle, bool first_moments = true);
    // Moves to another phase; a new phase counts from now (a body's first moments begin).
    void enter(std::uint64_t id, Phase phase);
    // A whole head line or a piece of body arrived: the connection moves behind the others in a
    // head or body (a kept-alive one is in a head again, in its first moments).
    void progress(std::uint64_t id);
    std::optional<Phase> phase(std::uint64_t id) const;
    void forget(std::uint64_t id);
    // Closes every connection that is not serving (the server stops).
    void close_unserved();

private:
    struct Place {
        Phase phase = Phase::head;
        std::uint64_t since = 0;
        base::SteadyTime kept_until;
        Handle handle;
    };
    // In a head or body whose first moments have not ended.
    static bool in_first_moments(const Place& place, base::SteadyTime now);
    // Lower goes first; none while the place may not go.
    std::optional<int> rank(const Place& place, base::SteadyTime now) const;
    void changed() const {
        if (changed_) changed_();
    }

    std::size_t cap_;
    base::Clock* clock_;
    std::chrono::milliseconds grace_;
    std::map<std::uint64_t, Place> places_;
    std::function<void()> changed_;
    std::uint64_t next_id_ = 0;
    std::uint64_t next_stamp_ = 0;
};

}  // namespace talvoy::mcp
