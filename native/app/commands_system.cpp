// Window and system helpers, the colour picker and the quit acknowledgement.
#include "app/commands.h"
#include "app/placeholder.h"
#include "app/quit.h"

namespace talvoy::app {
namespace {

Result<Reply> quit_ack(Invocation& call) {
    call.services().quit.acknowledge();
    return nullptr;
}

Result<Reply> set_traffic_lights_visible(Invocation& call) {
    TALVOY_TRY(const bool visible, call.arg<bool>("visible"));
    TALVOY_TRY(const std::string window, call.calling_window());
    (void)visible;
    (void)window;
    return fail(std::string(kNotAvailable));
}

}  // namespace

void add_system_commands(CommandTable& t) {
    t.add("os_version", Mode::Sync, not_available());
    t.add("applications_folder_icon", Mode::Async, not_available());
    t.add("set_traffic_lights_visible", Mode::Sync, set_traffic_lights_visible);
    t.add("pick_screen_color", Mode::Async, not_available());
    t.add("quit_ack", Mode::Sync, quit_ack);
}

}  // namespace talvoy::app
