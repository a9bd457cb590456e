/*
 * Keeps the listeners of all windows in one list, in order of registration, and scans it for each
 * emit. Lookups return copies, so a caller can deliver from the result while listeners are added
 * or dropped. Ids come from one counter shared by all windows.
 */
#include "gtk/shell/event_hub.h"

#include <algorithm>

namespace talvoy::gtk {

std::uint32_t EventHub::listen(std::string window, std::string event, std::optional<std::string> label,
                               std::int64_t handler) {
    const std::uint32_t id = next_id_++;
    listeners_.push_back({id, std::move(window), std::move(event), std::move(label), handler});
    return id;
}

void EventHub::unlisten(std::string_view window, std::uint32_t id) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.window == window; });
}

void EventHub::forget_window(std::string_view window) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.window == window; });
}

std::vector<Listener> EventHub::to_all(std::string_view event) const {
    std::vector<Listener> out;
    for (const auto& l : listeners_)
        if (l.event == event) out.push_back(l);
    return out;
}

std::vector<Listener> EventHub::to_window(std::string_view label, std::string_view event) const {
    std::vector<Listener> out;
    for (const auto& l : listeners_) {
        if (l.event != event) continue;
        // A named label replaces the listener's own window in the match: one in "main" naming
        // "other" is reached through "other" only.
        if (l.label ? *l.label == label : l.window == label) out.push_back(l);
    }
    return out;
}

bool valid_event_name(std::string_view event) {
    // all_of is true for an empty range, so the empty name needs its own refusal.
    if (event.empty()) return false;
    return std::all_of(event.begin(), event.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '/' || c == ':' || c == '_';
    });
}

}  // namespace talvoy::gtk
