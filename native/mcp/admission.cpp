#include "mcp/admission.h"

#include <tuple>
#include <vector>

namespace talvoy::mcp {

bool Admission::make_room() {
    if (places_.size() < cap_) return true;
    return evict_one();
}

namespace {

// The order of admission.h. An agent's kept connection stays behind every head, sending or not:
// when the endpoint lags, every slow sender has unread bytes and would otherwise look busier.
int rank(Phase phase, bool sending) {
    if (phase == Phase::head) return sending ? 2 : 0;
    if (phase == Phase::refused) return 1;
    return sending ? 4 : 3;
}

}  // namespace

bool Admission::evict_one() {
    // The smallest (rank, stamp) goes.
    auto chosen = places_.end();
    std::tuple<int, std::uint64_t> least;
    for (auto place = places_.begin(); place != places_.end(); ++place) {
        const Phase phase = place->second.phase;
        if (phase == Phase::serving) continue;
        const bool sending = phase != Phase::refused && place->second.handle.unread();
        const std::tuple key(rank(phase, sending), place->second.since);
        if (chosen == places_.end() || key < least) {
            chosen = place;
            least = key;
        }
    }
    if (chosen == places_.end()) return false;
    auto close = std::move(chosen->second.handle.close);
    places_.erase(chosen);
    if (close) close();
    return true;
}

std::uint64_t Admission::open(Handle handle) {
    const std::uint64_t id = next_id_++;
    places_[id] = Place{Phase::head, next_stamp_++, std::move(handle)};
    return id;
}

void Admission::enter(std::uint64_t id, Phase phase) {
    const auto found = places_.find(id);
    if (found == places_.end() || found->second.phase == phase) return;
    found->second.phase = phase;
    found->second.since = next_stamp_++;
}

void Admission::progress(std::uint64_t id) {
    const auto found = places_.find(id);
    if (found == places_.end()) return;
    found->second.phase = Phase::head;
    found->second.since = next_stamp_++;
}

std::optional<Phase> Admission::phase(std::uint64_t id) const {
    const auto found = places_.find(id);
    if (found == places_.end()) return std::nullopt;
    return found->second.phase;
}

void Admission::close_unserved() {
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
