#include "mcp/admission.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace talvoy::mcp {

bool Admission::make_room() {
    if (places_.size() < cap_) return true;
    return evict_one();
}

bool Admission::evict_one() {
    using Entry = std::map<std::uint64_t, Place>::iterator;
    std::vector<Entry> order;
    for (auto place = places_.begin(); place != places_.end(); ++place) {
        if (place->second.phase != Phase::serving) order.push_back(place);
    }
    if (order.empty()) return false;
    auto key = [](Entry entry) { return std::tuple(static_cast<int>(entry->second.phase), entry->second.since); };
    std::sort(order.begin(), order.end(), [&](Entry a, Entry b) { return key(a) < key(b); });
    // The first that is not sending now goes; those sending move behind the others. When all are
    // sending, the first goes all the same.
    Entry chosen = order.front();
    std::vector<Entry> sending;
    for (Entry entry : order) {
        if (entry->second.phase == Phase::refused || !entry->second.handle.unread()) {
            chosen = entry;
            break;
        }
        sending.push_back(entry);
    }
    for (Entry entry : sending) {
        if (entry == chosen) continue;
        entry->second.phase = Phase::head;
        entry->second.since = next_stamp_++;
    }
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
