// Window and system helpers, the colour picker and the quit acknowledgement.
#include <exception>
#include <memory>

#include "app/commands.h"
#include "app/main_thread.h"
#include "app/quit.h"
#include "system/folder_icon.h"
#include "system/os_version.h"
#include "system/screen_color.h"
#include "system/user_dirs.h"

namespace talvoy::app {
namespace {

// Only passes the acknowledgement on to the quit service; the null reply carries no information.
Result<Reply> quit_ack(Invocation& call) {
    call.services().quit.acknowledge();
    return nullptr;
}

// Answers as soon as the window work is posted; the shell changes the buttons on its own turn.
Result<Reply> set_traffic_lights_visible(Invocation& call) {
    TALVOY_TRY(const bool visible, call.arg<bool>("visible"));
    // The window's name is fetched now and moved into the posted work, which may run after this
    // call has ended and so must not touch it.
    TALVOY_TRY(std::string window, call.calling_window());
    platform::Shell& shell = call.app();
    shell.post_to_main([&shell, window = std::move(window), visible] {
        (void)shell.set_window_buttons_visible(window, visible);  // a window that is gone changes nothing
    });
    return nullptr;
}

Result<Reply> os_version(Invocation&) { return json::Json(system::os_version()); }

// Separates failure from absence: an error or an exception gives the fixed message, while no cache
// folder or no icon gives null. The disk work runs on the executor, and get() waits for it.
Result<Reply> applications_folder_icon(Invocation& call) {
    auto made = call.services()
                    .executor
                    .run_blocking([]() -> Result<std::optional<std::string>> {
                        // Exceptions are turned into a Result inside the task, so get() does not
                        // rethrow them here.
                        try {
                            const auto cache = system::cache_folder(system::process_environment());
                            if (!cache) return std::optional<std::string>();
                            const auto file = *cache / "com.brenvaltiko.talvoy" / system::kFolderIconCacheName;
                            return system::folder_icon_data_url(file, [] {
                                return system::find_theme_icon(system::icon_theme_folders(),
                                                               system::desktop_icon_theme(), "folder");
                            });
                        } catch (const std::exception&) {
                            return fail("Could not read the Applications icon");
                        }
                    })
                    .get();
    if (!made) return fail("Could not read the Applications icon");
    if (!*made) return nullptr;
    // The first star opens the Result and the second the optional; both were checked just above.
    return json::Json(**made);
}

// The picker is started on the main thread and answers through done. The message is for a picker
// that goes away without calling it, while an empty colour is a normal answer and becomes null.
Result<Reply> pick_screen_color(Invocation& call) {
    TALVOY_TRY(auto color, on_main_thread<std::optional<std::string>>(
                               call.app(), "The screen colour picker closed without an answer",
                               [](auto done) { system::pick_screen_color(std::move(done)); }));
    if (!color) return nullptr;
    return json::Json(*color);
}

}  // namespace

// The two handlers that wait, for the icon work or for the user's pick, are Async; the others are
// Sync.
void add_system_commands(CommandTable& t) {
    t.add("os_version", Mode::Sync, os_version);
    t.add("applications_folder_icon", Mode::Async, applications_folder_icon);
    t.add("set_traffic_lights_visible", Mode::Sync, set_traffic_lights_visible, {"visible"});
    t.add("pick_screen_color", Mode::Async, pick_screen_color);
    t.add("quit_ack", Mode::Sync, quit_ack);
}

}  // namespace talvoy::app
