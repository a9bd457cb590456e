// Who keeps a place among the endpoint's HTTP connections when it is full. Agents with a token
// keep theirs: a connection that has not sent a whole request head goes first (the one whose
// last whole head line is oldest), then one whose request was refused, then a kept-alive one
// waiting for its next request (the one waiting longest). A connection serving an admitted
// request (its body, the page's answer, an event stream) is never taken. One in a head or
// waiting whose bytes have come but not yet been read is sending now: it moves behind the others
// of its phase and behind the refused ones, and a kept-alive one stays behind every head, sending
// or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace talvoy::mcp {

enum class Phase {
    head,     // a new connection, or one part way through a request head
    refused,  // its request was refused; only the rest of that request may still come
    waiting,  // kept alive after an admitted request, waiting for the next one
    serving,  // an admitted request is read or answered, or its event stream is open
};

class Admission {
public:
    explicit Admission(std::size_t cap) : cap_(cap) {}

    std::size_t cap() const { return cap_; }
    std::size_t size() const { return places_.size(); }
    bool contains(std::uint64_t id) const { return places_.contains(id); }

    // Makes room for one more connection when the endpoint is full (closing the connection that
    // matters least); false when every place is serving an admitted request.
    bool make_room();
    // Closes the connection that matters least whatever the count (the process ran out of
    // descriptors); false when every place is serving.
    bool evict_one();
    // What the admission needs of a connection: ending it, and whether bytes wait to be read.
    struct Handle {
        std::function<void()> close;
        std::function<bool()> unread = [] { return false; };
    };
    // A new connection in the head phase.
    std::uint64_t open(Handle handle);
    // Moves to another phase; a new phase counts from now.
    void enter(std::uint64_t id, Phase phase);
    // A whole head line arrived: the connection moves behind the others that are in a head.
    void progress(std::uint64_t id);
    std::optional<Phase> phase(std::uint64_t id) const;
    void forget(std::uint64_t id) { places_.erase(id); }
    // Closes every connection that is not serving (the server stops).
    void close_unserved();

private:
    struct Place {
        Phase phase = Phase::head;
        std::uint64_t since = 0;
        Handle handle;
    };
    std::size_t cap_;
    std::map<std::uint64_t, Place> places_;
    std::uint64_t next_id_ = 0;
    std::uint64_t next_stamp_ = 0;
};

}  // namespace talvoy::mcp
