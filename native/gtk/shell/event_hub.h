// The listeners that pages registered for named events, and who receives an emitted event.
// Used on the main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoy::gtk {

struct Listener {
    std::uint32_t id = 0;          // the event id the page unlistens with
    std::string window;            // label of the window whose page listens
    std::string event;
    std::optional<std::string> label;  // target {kind: "AnyLabel", label}; none for {kind: "Any"}
    std::int64_t handler = 0;      // the page's callback id
};

class EventHub {
public:
    std::uint32_t listen(std::string window, std::string event, std::optional<std::string> label,
                         std::int64_t handler);
    // Drops the listener of this window with this id; unknown ids are ignored.
    void unlisten(std::string_view window, std::uint32_t id);
    // Drops every listener of a window (its page reloaded or it closed).
    void forget_window(std::string_view window);

    // Every listener of the event, in every window.
    std::vector<Listener> to_all(std::string_view event) const;
    // Listeners addressed through one window label: those in that window that listen to any
    // target, and those anywhere that named the label.
    std::vector<Listener> to_window(std::string_view label, std::string_view event) const;

private:
    std::uint32_t next_id_ = 1;
    std::vector<Listener> listeners_;
};

// Names of valid events: letters, digits, "-", "/", ":" and "_", not empty.
bool valid_event_name(std::string_view event);

}  // namespace talvoy::gtk
