/*
 * Holds connections in a map and, when one must go, scans it for the smallest (rank, stamp) pair.
 * Ranks are worked out afresh from phase, clock and unread bytes, while stamps come from one
 * rising counter, so two places do not tie. Callers ask make_room before open, which adds a place
 * without checking the cap. No lock is taken here, so calls must not overlap.
 */
#include "mcp/admission.h"

#include <tuple>
#include <vector>

namespace talvoy::mcp {

// The end is exclusive: with 500 ms of grace from time 0, a place is protected at 499 and not at
// 500.
bool Admission::in_first_moments(const Place& place, base::SteadyTime now) {
    return (place.phase == Phase::head || place.phase == Phase::body) && now < place.kept_until;
}

std::optional<int> Admission::rank(const Place& place, base::SteadyTime now) const {
    switch (place.phase) {
        case Phase::refused:
            return 0;
        case Phase::head:
        case Phase::body:
            if (in_first_moments(place, now)) return std::nullopt;
            return place.handle.unread() ? 2 : 1;
        case Phase::waiting:
            // Its next request has come: an agent's, about to be read.
            if (place.handle.unread()) return std::nullopt;
            return 3;
        case Phase::serving:
            return std::nullopt;
    }
    return std::nullopt;
}

Room Admission::make_room() {
    if (places_.size() < cap_) return Room::free;
    if (evict_one()) return Room::made;
    return next_release() ? Room::later : Room::full;
}

// Rank outweighs age: a refused place stamped 9 gives (0, 9) and goes before a silent head stamped
// 3, (1, 3).
bool Admission::evict_one() {
    // The smallest (rank, stamp) goes.
    const base::SteadyTime now = clock_->steady();
    auto chosen = places_.end();
    std::tuple<int, std::uint64_t> least;
    for (auto place = places_.begin(); place != places_.end(); ++place) {
        const auto ranked = rank(place->second, now);
        if (!ranked) continue;
        const std::tuple key(*ranked, place->second.since);
        if (chosen == places_.end() || key < least) {
            chosen = place;
            least = key;
        }
    }
    if (chosen == places_.end()) return false;
    // An agent's kept-alive connection waits while a connection in its first moments will soon
    // be one that may go: closing it could meet the agent's next request on the way.
    if (chosen->second.phase == Phase::waiting && next_release()) return false;
    // The callback is moved out and the place erased first, so a callback that calls forget finds
    // nothing to remove.
    auto close = std::move(chosen->second.handle.close);
    places_.erase(chosen);
    if (close) close();
    return true;
}

std::optional<base::SteadyTime> Admission::next_release() const {
    const base::SteadyTime now = clock_->steady();
    std::optional<base::SteadyTime> first;
    for (const auto& [id, place] : places_) {
        if (in_first_moments(place, now) && (!first || place.kept_until < *first)) first = place.kept_until;
    }
    return first;
}

// Without first moments kept_until equals now, which already counts as ended.
std::uint64_t Admission::open(Handle handle, bool first_moments) {
    const std::uint64_t id = next_id_++;
    const base::SteadyTime now = clock_->steady();
    places_[id] = Place{Phase::head, next_stamp_++, first_moments ? now + grace_ : now, std::move(handle)};
    return id;
}

void Admission::enter(std::uint64_t id, Phase phase) {
    const auto found = places_.find(id);
    // Re-entering the same phase changes nothing, so repeated calls cannot renew the grace or the
    // stamp.
    if (found == places_.end() || found->second.phase == phase) return;
    Place& place = found->second;
    if (phase == Phase::body || (phase == Phase::head && place.phase == Phase::waiting)) {
        place.kept_until = clock_->steady() + grace_;
    }
    place.phase = phase;
    place.since = next_stamp_++;
    // Comes last because the callback may change the map and leave `place` dangling.
    changed();
}

void Admission::progress(std::uint64_t id) {
    const auto found = places_.find(id);
    if (found == places_.end()) return;
    if (found->second.phase == Phase::waiting) {
        enter(id, Phase::head);
    } else {
        // Only the stamp moves; kept_until stays, so steady progress does not lengthen the first
        // moments.
        found->second.since = next_stamp_++;
    }
}

std::optional<Phase> Admission::phase(std::uint64_t id) const {
    const auto found = places_.find(id);
    if (found == places_.end()) return std::nullopt;
    return found->second.phase;
}

void Admission::forget(std::uint64_t id) {
    if (places_.erase(id) > 0) changed();
}

void Admission::close_unserved() {
    // Callbacks run after the loop, so one that calls back into this object cannot invalidate the
    // iterator.
    std::vector<std::function<void()>> closing;
    for (auto place = places_.begin(); place != places_.end();) {
        if (place->second.phase == Phase::serving) {
            ++place;
            continue;
        }
        closing.push_back(std::move(place->second.handle.close));
        place = places_.erase(place);
    }
    for (auto& close : closing) {
        if (close) close();
    }
}

}  // namespace talvoy::mcp
