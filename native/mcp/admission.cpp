#include "mcp/admission.h"

#include <tuple>
#include <vector>

namespace talvoy::mcp {

bool Admission::make_room() {
    if (places_.size() < cap_) return true;
    return evict_one();
}

bool Admission::evict_one() {
    auto first = places_.end();
    auto key = [](const Place& place) { return std::tuple(static_cast<int>(place.phase), place.since); };
    for (auto place = places_.begin(); place != places_.end(); ++place) {
        if (place->second.phase == Phase::serving) continue;
        if (first == places_.end() || key(place->second) < key(first->second)) first = place;
    }
    if (first == places_.end()) return false;
    auto close = std::move(first->second.close);
    places_.erase(first);
    if (close) close();
    return true;
}

std::uint64_t Admission::open(std::function<void()> close) {
    const std::uint64_t id = next_id_++;
    places_[id] = Place{Phase::head, next_stamp_++, std::move(close)};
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
        closing.push_back(std::move(place->second.close));
        place = places_.erase(place);
    }
    for (auto& close : closing) {
        if (close) close();
    }
}

}  // namespace talvoy::mcp
