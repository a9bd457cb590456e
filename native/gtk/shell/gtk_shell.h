// The desktop shell on GTK 3 and WebKitGTK: one GtkApplication (single instance on the session
// bus), the configured windows each holding a webview that shows the embedded interface from
// the scheme "talvoy-app", commands from the page by fetch to the scheme "ipc" (JSON or raw
// bytes with headers), events to the page, the application's key accelerators, and the
// plug-in commands the page may call.
//
// Test setting: TALVOY_AUTOMATION=1 lets WebKitWebDriver drive the window.
#pragma once

#include <memory>

#include "assets/asset_table.h"
#include "platform/shell.h"

namespace talvoy::plugins {
class Dialogs;
}

namespace talvoy::gtk {

inline constexpr std::string_view asset_scheme = "talvoy-app";
inline constexpr std::string_view asset_origin = "talvoy-app://localhost";
inline constexpr std::string_view ipc_scheme = "ipc";
inline constexpr std::string_view ipc_base = "ipc://localhost/";
// The event a window's page receives when the user asks to close the window; while the page
// listens to it, the window stays open and the page decides, unless the run-event handler lets
// the close go ahead (an unanswered quit request forced).
inline constexpr std::string_view close_requested_event = "talvoy://close-requested";

class GtkShell final : public platform::Shell {
public:
    // `assets` must outlive the shell; `argv` is handed to GApplication, so a second launch
    // reaches the running instance with its arguments. `dialogs` answer the page's dialog
    // calls; without them those calls are not available.
    GtkShell(const assets::AssetTable& assets, std::vector<std::string> argv,
             std::shared_ptr<plugins::Dialogs> dialogs);
    ~GtkShell() override;
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;

    Result<void> build(const config::AppContext& context, platform::AppSpec spec) override;
    Result<int> run(platform::RunEventHandler on_event) override;
    void exit(int code) override;
    void post_to_main(std::function<void()> task) override;
    Result<platform::Menu> default_menu() override;
    Result<void> set_menu(platform::Menu menu) override;
    void on_menu_event(platform::MenuEventHandler handler) override;
    std::vector<std::string> webview_windows() override;
    Result<void> unminimize(const std::string& window) override;
    Result<void> show(const std::string& window) override;
    Result<void> set_focus(const std::string& window) override;
    Result<void> set_window_buttons_visible(const std::string& window, bool visible) override;
    Result<void> emit(std::string_view event, const json::Json& payload) override;
    Result<void> emit_to(std::string_view window, std::string_view event, const json::Json& payload) override;
    Result<std::filesystem::path> app_data_dir() override;

    // Whether a WebDriver session has taken the window (only ever with TALVOY_AUTOMATION=1).
    // Safe from any thread.
    bool driven_by_webdriver() const;
    // Runs `action` on the main thread once a WebDriver session has taken the window (at once,
    // posted, when one already has); never in a window no session takes. Main thread.
    void when_driven_by_webdriver(std::function<void()> action);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvoy::gtk
