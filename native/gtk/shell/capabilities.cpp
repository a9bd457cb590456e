/*
 * Decides whether a page may call a plug-in command, by looking the whole command string up in a
 * table compiled into the program. The window and origin test comes first, and the table is
 * searched only once that has passed. The yes-or-no answer is made in one place, and the form that
 * returns an error builds on it, so the two cannot disagree. Nothing here changes at run time, so
 * the answer depends on the three arguments alone.
 */
#include "gtk/shell/capabilities.h"

#include <algorithm>
#include <array>
#include <string>

namespace talvoy::gtk {
namespace {

// The resolved capability of the window "main": every command its grants allow.
constexpr std::array<std::string_view, 104> allowed_commands = {
    // core:app
    "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name", "plugin:app|register_listener",
    "plugin:app|remove_listener", "plugin:app|shell_version", "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    // core:event
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    // core:image
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size",
    // core:menu
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new",
    "plugin:menu|popup", "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at",
    "plugin:menu|set_accelerator", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu", "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked",
    "plugin:menu|set_enabled", "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    // core:path
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    // core:resources
    "plugin:resources|close",
    // core:tray
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template", "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path", "plugin:tray|set_title",
    "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    // core:webview
    "plugin:webview|release_memory", "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position", "plugin:webview|webview_size",
    // core:window (defaults) and start_dragging (own grant)
    "plugin:window|activity_name", "plugin:window|available_monitors", "plugin:window|current_monitor",
    "plugin:window|cursor_position", "plugin:window|get_all_windows", "plugin:window|inner_position",
    "plugin:window|inner_size", "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled",
    "plugin:window|is_focused", "plugin:window|is_fullscreen", "plugin:window|is_maximizable",
    "plugin:window|is_maximized", "plugin:window|is_minimizable", "plugin:window|is_minimized",
    "plugin:window|is_resizable", "plugin:window|is_visible", "plugin:window|monitor_from_point",
    "plugin:window|outer_position", "plugin:window|outer_size", "plugin:window|primary_monitor",
    "plugin:window|scale_factor", "plugin:window|scene_identifier", "plugin:window|start_dragging",
    "plugin:window|theme", "plugin:window|title",
    // dialog, opener, process, updater, deep-link
    "plugin:dialog|message", "plugin:dialog|open", "plugin:opener|open_url", "plugin:process|exit",
    "plugin:process|restart", "plugin:updater|check", "plugin:updater|download",
    "plugin:updater|download_and_install", "plugin:updater|install", "plugin:deep-link|get_current",
};

}  // namespace

bool command_allowed(std::string_view command, std::string_view window, bool local) {
    // Both conditions must hold whatever the command is: a remote caller is refused even in
    // "main", and a local page in another window is refused too. The label is compared whole, so
    // "mainx" does not pass.
    if (!local || window != capability_window) return false;
    // The search compares complete strings, with no wildcards, prefixes or trimming, and needs no
    // sorted table. "plugin:window|title" is found, while "plugin:window|set_title" runs to the
    // end and is refused. Keep the array's declared size equal to its number of entries: a larger
    // size would pad it with empty views, and an empty command would then match.
    return std::find(allowed_commands.begin(), allowed_commands.end(), command) != allowed_commands.end();
}

// Takes its verdict from command_allowed and adds only the error, so a new rule belongs there and
// reaches both functions.
Result<void> check_command(std::string_view command, std::string_view window, bool local) {
    if (command_allowed(command, window, local)) return {};
    // The text repeats the command exactly as received and does not say whether the window, the
    // origin or the table refused it. The tests compare it word for word.
    return fail("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace talvoy::gtk
