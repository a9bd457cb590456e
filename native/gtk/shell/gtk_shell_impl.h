// Internal state of GtkShell, shared by its source files. Main thread only, unless noted.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk/shell/accelerators.h"
#include "gtk/shell/event_hub.h"
#include "gtk/shell/gtk_shell.h"
#include "gtk/shell/web_process_recovery.h"

namespace talvoy::gtk {

struct ShellWindow {
    std::string label;
    config::WindowConfig config;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;  // made once the window has drawn its first frame
    GtkWidget* overlay = nullptr;  // holds the view, and the window buttons over it
    GtkWidget* buttons = nullptr;  // the window buttons floating over the page's top left
    bool wants_buttons = false;    // the window has them; they are made after its first frame
    bool buttons_visible = true;
    GdkEvent* last_press = nullptr;  // the latest button press in the page, for drags
    WebProcessRecovery recovery;     // when the page's web process ends
};

// Runs the task on the main loop after the current event; callable from any thread.
void post_task(std::function<void()> task);

// Handlers of the two URI schemes (scheme_handlers.cpp); `data` is the Impl.
void on_asset_request(WebKitURISchemeRequest* request, gpointer data);
void on_ipc_request(WebKitURISchemeRequest* request, gpointer data);

struct GtkShell::Impl {
    Impl(GtkShell& shell, const assets::AssetTable& assets, std::vector<std::string> argv,
         std::shared_ptr<plugins::Dialogs> dialogs)
        : shell(shell), assets(assets), argv(std::move(argv)), dialogs(std::move(dialogs)) {}

    GtkShell& shell;
    const assets::AssetTable& assets;
    std::vector<std::string> argv;
    std::shared_ptr<plugins::Dialogs> dialogs;  // the page's dialog calls; may be null

    std::optional<config::AppContext> context;
    platform::AppSpec spec;
    bool built = false;
    platform::RunEventHandler on_event;
    platform::MenuEventHandler on_menu;
    std::optional<platform::Menu> menu;
    std::vector<Accelerator> accelerators;

    GtkApplication* app = nullptr;
    WebKitWebContext* web_context = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::vector<std::unique_ptr<ShellWindow>> windows;
    EventHub events;
    std::string invoke_key;
    bool automation = false;
    std::atomic<bool> webdriver_session{false};  // a WebDriver session drives the window
    std::vector<std::function<void()>> when_driven;  // main thread; run once a session has begun

    bool started = false;
    bool ended = false;
    bool restart = false;
    int exit_code = 0;
    std::optional<Failure> failure;
    std::vector<std::string> launch_urls;  // deep links the first launch carried
    bool setup_pending = false;            // the setup hook has not run yet
    guint setup_source = 0;                // the setup hook queued on the loop
    int views_pending = 0;                 // windows on screen still waiting for their view
    std::string webview_data, webview_cache;  // the web context's folders

    ShellWindow* window(std::string_view label);
    ShellWindow* window_of(WebKitWebView* view);

    // Main thread.
    Result<void> create_window(const config::WindowConfig& config);
    // The window's view and its page, then its buttons: what the window needs but its first
    // frame does not (the web context alone takes longer than showing the window).
    void finish_window(ShellWindow& window);
    void make_view(ShellWindow& window);
    void load_start_page(ShellWindow& window);
    void add_window_buttons(ShellWindow& window);
    void queue_setup();
    // Asks the run-event handler whether a window whose page listens for close requests stays
    // open; true when it does (also when nothing handles run events).
    bool keep_window_open();
    void request_exit(std::optional<int> code);
    // Runs the queued setup hook now, if it has not run yet: every event handler calls this
    // first, so no event is handled before the setup hook.
    void ensure_setup();
    void run_setup();
    void end(int code);
    void deliver(const std::vector<Listener>& listeners, std::string_view event, const json::Json& payload);
    void install_accelerators(ShellWindow& window);

    // Plug-in commands (plugin_commands.cpp): answers `call` for "plugin:<name>|<op>".
    void plugin_command(ShellWindow& window, platform::CommandCall call);
};

}  // namespace talvoy::gtk
