#include "gtk/shell/gtk_shell.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "base/clock.h"
#include "base/encoding.h"
#include "gtk/shell/accelerators.h"
#include "gtk/shell/bridge_script.h"
#include "gtk/shell/capabilities.h"
#include "gtk/shell/gtk_shell_impl.h"
#include "gtk/shell/navigation_policy.h"
#include "gtk/shell/page_painting.h"
#include "gtk/shell/web_extension.h"
#include "gtk/shell/web_process_memory.h"
#include "gtk/shell/webview_folders.h"
#include "plugins/deep_link.h"
#include "plugins/opener.h"
#include "plugins/process.h"

namespace talvoy::gtk {

using platform::AppSpec;
using platform::Menu;
using platform::MenuEventHandler;
using platform::MenuItem;
using platform::RunEvent;
using platform::RunEventHandler;
using platform::xdg_data_dir;

namespace {

using Impl = GtkShell::Impl;

// ---- Main-thread posting ------------------------------------------------------------------

struct Task {
    std::function<void()> run;
};

gboolean run_task(gpointer data) {
    static_cast<Task*>(data)->run();
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<Task*>(data); }


// ---- Window signals -----------------------------------------------------------------------

gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    impl.ensure_setup();
    for (auto& window : impl.windows) {
        if (window->window != widget) continue;
        auto listeners = impl.events.to_window(window->label, close_requested_event);
        if (listeners.empty()) return FALSE;
        // Like a quit: the page decides, unless an earlier request has gone unanswered too long.
        if (!impl.keep_window_open()) return FALSE;
        impl.deliver(listeners, close_requested_event, nullptr);
        return TRUE;
    }
    return FALSE;
}

// The page's own window.close() and a WebDriver's closing of the window: a close request like
// the window's close button.
void on_view_close(WebKitWebView* view, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    ShellWindow* window = impl.window_of(view);
    if (window == nullptr) return;
    if (!on_delete(window->window, nullptr, &impl)) gtk_widget_destroy(window->window);
}

void on_destroy(GtkWidget* widget, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    std::string label;
    std::erase_if(impl.windows, [&](const std::unique_ptr<ShellWindow>& w) {
        if (w->window != widget) return false;
        label = w->label;
        if (w->view == nullptr && w->config.visible && --impl.views_pending == 0) impl.queue_setup();
        if (w->last_press != nullptr) gdk_event_free(w->last_press);
        return true;
    });
    impl.events.forget_window(label);
    // The last window closing asks the loop to end, without an exit code.
    if (impl.windows.empty() && !impl.ended) impl.request_exit(std::nullopt);
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& window = *static_cast<ShellWindow*>(data);
    if (window.last_press != nullptr) gdk_event_free(window.last_press);
    window.last_press = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    // The window's own document is always the embedded interface. The navigation policy refuses
    // the rest before any request; this is the second line: whatever the window starts, is sent
    // to or commits that is not the interface is replaced by the start page.
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && !is_own_page(uri)) {
        webkit_web_view_stop_loading(view);
        webkit_web_view_load_uri(view, (std::string(asset_origin) + "/index.html").c_str());
        return;
    }
    // A new document has no callbacks of the old one.
    if (event == WEBKIT_LOAD_COMMITTED)
        if (ShellWindow* window = impl.window_of(view)) impl.events.forget_window(window->label);
}

ProcessEnd process_end(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return ProcessEnd::exceeded_memory_limit;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return ProcessEnd::asked_for;
        case WEBKIT_WEB_PROCESS_CRASHED: break;
    }
    return ProcessEnd::crashed;
}

// The page's web process ended: the view shows nothing until it loads a page again. WebKit leaves
// that to us; the start page loads once the signal has returned, unless the process keeps ending.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    ShellWindow* window = impl.window_of(view);
    if (window == nullptr) return;
    // The page's callbacks went with it: a close request must not wait for a page that is gone.
    impl.events.forget_window(window->label);
    const ProcessEnd end = process_end(reason);
    const char* what = end == ProcessEnd::exceeded_memory_limit ? "went over its memory limit" : "crashed";
    switch (window->recovery.on_end(end, base::SystemClock::instance().steady())) {
        case Recovery::none: return;
        case Recovery::reload:
            std::fprintf(stderr, "talvoy: the web process of window %s %s; loading the page again\n",
                         window->label.c_str(), what);
            post_task([&impl, label = window->label] {
                if (ShellWindow* again = impl.window(label); again != nullptr && again->view != nullptr)
                    impl.load_start_page(*again);
            });
            return;
        case Recovery::give_up:
            std::fprintf(stderr,
                         "talvoy: the web process of window %s %s (%d ends within %lld s); the page is not loaded "
                         "again\n",
                         window->label.c_str(), what, WebProcessRecovery::max_ends,
                         static_cast<long long>(WebProcessRecovery::span.count()));
            return;
    }
}

// The window goes on screen with its background first: its view (with the web context before the
// first one) and its buttons (the theme's header bar and its icons) take longer to make than the
// window takes to show, and come at the first idle after the window's first frame, long before
// the page paints.
struct AfterFirstFrame {
    Impl* impl;
    std::string label;
};

gboolean finish_window_idle(gpointer data) {
    auto& later = *static_cast<AfterFirstFrame*>(data);
    if (ShellWindow* window = later.impl->window(later.label)) later.impl->finish_window(*window);
    return G_SOURCE_REMOVE;
}

gboolean on_first_draw(GtkWidget* widget, cairo_t*, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_draw), data);
    for (const auto& window : impl.windows) {
        if (window->window != widget) continue;
        // Before default idle work (GTK's redraws and resizes come first): the page must not wait
        // for whatever else is queued.
        g_idle_add_full(G_PRIORITY_HIGH_IDLE + 30, finish_window_idle, new AfterFirstFrame{&impl, window->label},
                        [](gpointer later) { delete static_cast<AfterFirstFrame*>(later); });
    }
    return FALSE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* uri_request = webkit_navigation_action_get_request(action);
    const std::string_view uri = webkit_uri_request_get_uri(uri_request);
    switch (decide_navigation(uri, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                              webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)) {
        case Navigation::load: return FALSE;
        case Navigation::outside:
            if (plugins::check_opener_scope(uri).ok())
                g_app_info_launch_default_for_uri(std::string(uri).c_str(), nullptr, nullptr);
            break;
        case Navigation::refuse: break;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// ---- Menu accelerators ------------------------------------------------------------------

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    impl.ensure_setup();
    if (!impl.on_menu) return FALSE;
    const Accelerator* accelerator = match_accelerator(impl.accelerators, *event);
    if (accelerator == nullptr) return FALSE;
    impl.on_menu(impl.shell, accelerator->id);
    return TRUE;
}

// ---- Application --------------------------------------------------------------------------

std::vector<std::string> deep_links(const std::vector<std::string>& args, const config::AppConfig& config) {
    return plugins::deep_link_urls(args, config::deep_link_schemes(config));
}

gboolean on_setup_idle(gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    impl.setup_source = 0;
    impl.ensure_setup();
    return G_SOURCE_REMOVE;
}

void start(Impl& impl) {
    RunEvent ready;
    ready.kind = RunEvent::Kind::Ready;
    if (impl.on_event) impl.on_event(impl.shell, ready);
    for (const auto& window : impl.context->config.windows) {
        if (auto created = impl.create_window(window); !created.ok()) {
            impl.failure = created.failure();
            return impl.end(101);
        }
    }
    // The window needs nothing the setup hook makes: it goes on screen and gets its view first,
    // and the hook runs once the loop is next idle, or earlier when an event arrives first
    // (ensure_setup).
    impl.setup_pending = static_cast<bool>(impl.spec.setup);
    if (impl.views_pending == 0) impl.queue_setup();
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    gint argc = 0;
    gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
    std::vector<std::string> args(argv, argv + argc);
    g_strfreev(argv);
    if (impl.started) {
        impl.ensure_setup();
        // A second launch: the running application is told, with its arguments.
        const char* cwd = g_application_command_line_get_cwd(command_line);
        for (const auto& plugin : impl.spec.plugins)
            if (plugin.on_second_launch) plugin.on_second_launch(impl.shell, args, cwd != nullptr ? cwd : "");
        if (auto urls = deep_links(args, impl.context->config); !urls.empty())
            (void)impl.shell.emit(plugins::kDeepLinkEvent, json::Json(urls));
        return 0;
    }
    impl.started = true;
    impl.launch_urls = deep_links(args, impl.context->config);
    g_application_hold(G_APPLICATION(impl.app));
    start(impl);
    return 0;
}

GtkWidget* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    return impl.windows.empty() ? nullptr : GTK_WIDGET(impl.windows.front()->view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, impl.context->config.product_name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(impl.context->package.version.major),
                                        static_cast<guint64>(impl.context->package.version.minor),
                                        static_cast<guint64>(impl.context->package.version.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
    impl.webdriver_session = true;
    // Posted, so the session has the window (and its host mapping is in force) when they run.
    for (auto& action : std::exchange(impl.when_driven, {})) post_task(std::move(action));
}

std::filesystem::path cache_dir(std::string_view identifier) {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/')
        return std::filesystem::path(cache) / std::string(identifier);
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return std::filesystem::path(home) / ".cache" / std::string(identifier);
    return std::filesystem::temp_directory_path() / std::string(identifier);
}

// A test window may send everything the page addresses, loopback aside, through a proxy the
// test names in TALVOY_TEST_PAGE_PROXY (a loopback port that refuses, say), so no page of a
// test run reaches a production host. Honoured only under automation.
void apply_test_page_proxy(const Impl& impl, WebKitWebsiteDataManager* manager) {
    if (!impl.automation) return;
    const char* proxy = std::getenv("TALVOY_TEST_PAGE_PROXY");
    if (proxy == nullptr || *proxy == '\0') return;
    const char* const loopback[] = {"localhost", "127.0.0.1", "::1", nullptr};
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy, loopback);
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
}

// The web context's folders, found before any window shows: a start that cannot have them fails
// with no window.
Result<void> find_webview_folders(Impl& impl) {
    if (!impl.webview_data.empty()) return {};
    const auto& identifier = impl.context->config.identifier;
    TALVOY_TRY(auto data_dir, xdg_data_dir(identifier));
    impl.webview_data = (data_dir / "webview").string();
    impl.webview_cache = (cache_dir(identifier) / "webview").string();
    keep_webview_folders_private(impl.webview_data, impl.webview_cache);
    return {};
}

void create_web_context(Impl& impl) {
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", impl.webview_data.c_str(), "base-cache-directory", impl.webview_cache.c_str(), nullptr);
    apply_test_page_proxy(impl, manager);
    WebKitMemoryPressureSettings* pressure = web_process_memory_pressure();
    impl.web_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                       "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    load_web_extension(impl.web_context, impl.context->config.identifier);
    // The page is one application served from the program's own scheme: WebKit's memory cache
    // would keep every picture it has shown (renders of many megabytes once decoded) long after
    // the page dropped them, to speed up documents this page never loads again.
    webkit_web_context_set_cache_model(impl.web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 (impl.webview_data + "/" + kCookieFile).c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_object_unref(manager);

    webkit_web_context_register_uri_scheme(impl.web_context, std::string(asset_scheme).c_str(), on_asset_request,
                                           &impl, nullptr);
    webkit_web_context_register_uri_scheme(impl.web_context, std::string(ipc_scheme).c_str(), on_ipc_request, &impl,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl.web_context);
    for (const auto scheme : {asset_scheme, ipc_scheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, std::string(scheme).c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(scheme).c_str());
    }
    if (impl.automation) {
        webkit_web_context_set_automation_allowed(impl.web_context, TRUE);
        g_signal_connect(impl.web_context, "automation-started", G_CALLBACK(on_automation_started), &impl);
    }

    impl.content = webkit_user_content_manager_new();
    WebKitUserScript* script =
        webkit_user_script_new(bridge_script(ipc_base, impl.invoke_key, asset_scheme).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(impl.content, script);
    webkit_user_script_unref(script);
}

// Without a compositor the theme draws a solid frame of its own around a window that draws its
// own decorations; ours has none, so the page reaches the window's edges.
const char* window_css =
    "window.talvoy-window.solid-csd decoration { margin: 0; padding: 0; border: none; box-shadow: none; } "
    "window.talvoy-window.solid-csd { margin: 0; padding: 0; border: none; } "
    "headerbar.talvoy-buttons { background: transparent; border: none; box-shadow: none; min-height: 0; "
    "padding: 6px 8px; } "
    // The buttons stand on the dark sidebar: light glyphs (over 12:1 on it), a light wash on hover.
    "headerbar.talvoy-buttons button.titlebutton { color: #e4e4e7; background: transparent; border: none; "
    "box-shadow: none; -gtk-icon-shadow: none; } "
    "headerbar.talvoy-buttons button.titlebutton:hover { background: rgba(255, 255, 255, 0.14); } "
    "headerbar.talvoy-buttons button.titlebutton:active { background: rgba(255, 255, 255, 0.24); } "
    "headerbar.talvoy-buttons button.titlebutton:backdrop { color: #a1a1aa; }";

void redraw_page_under_buttons(GtkWidget* view) {
    gtk_widget_queue_draw(view);
}

// The strip of the expanded sidebar the window buttons stand in: from the window's left edge to the
// page's sidebar toggle (212 px from the left), so buttons the desktop puts on the right end there.
constexpr int buttons_strip_width = 212;

}  // namespace

void post_task(std::function<void()> task) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task{std::move(task)}, free_task);
}

// ---- Impl ---------------------------------------------------------------------------------

ShellWindow* GtkShell::Impl::window(std::string_view label) {
    for (auto& w : windows)
        if (w->label == label) return w.get();
    return nullptr;
}

ShellWindow* GtkShell::Impl::window_of(WebKitWebView* view) {
    for (auto& w : windows)
        if (w->view == view) return w.get();
    return nullptr;
}

Result<void> GtkShell::Impl::create_window(const config::WindowConfig& config) {
    TALVOY_CHECK(find_webview_folders(*this));
    auto shell_window = std::make_unique<ShellWindow>();
    ShellWindow& w = *shell_window;
    w.label = config.label;
    w.config = config;
    w.window = gtk_application_window_new(app);
    GtkWindow* window = GTK_WINDOW(w.window);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(config.width), static_cast<int>(config.height));
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_accept_focus(window, config.focus);

    GtkCssProvider* css = gtk_css_provider_new();
    const auto& bg = config.background;
    const std::string background = "window { background-color: rgba(" + std::to_string(bg.red) + "," +
                                   std::to_string(bg.green) + "," + std::to_string(bg.blue) + "," +
                                   std::to_string(bg.alpha / 255.0) + "); } " + window_css;
    gtk_css_provider_load_from_data(css, background.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(w.window), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    w.overlay = gtk_overlay_new();
    if (config.title_bar_overlay) {
        // The page reaches the window's top edge; the window buttons float over its top left.
        // A title bar that is set but never shown keeps the window manager's title bar away
        // without taking the theme's title-bar height, padding and background.
        GtkWidget* no_title_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_set_no_show_all(no_title_bar, TRUE);
        gtk_window_set_titlebar(window, no_title_bar);
        gtk_style_context_add_class(gtk_widget_get_style_context(w.window), "talvoy-window");
        w.wants_buttons = true;
    }
    gtk_container_add(GTK_CONTAINER(w.window), w.overlay);
    // The page's minimum is the window's until the view holds it: geometry hints would count the
    // window's own frame in.
    gtk_widget_set_size_request(w.overlay, static_cast<int>(config.min_width), static_cast<int>(config.min_height));

    g_signal_connect(w.window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(w.window, "key-press-event", G_CALLBACK(on_key_press), this);

    windows.push_back(std::move(shell_window));
    if (!config.visible) make_view(w);  // a hidden window draws no frame to wait for
    else views_pending++;
    if (w.view == nullptr || w.wants_buttons) g_signal_connect_after(w.window, "draw", G_CALLBACK(on_first_draw), this);
    if (config.visible) gtk_widget_show_all(w.window);
    return {};
}

void GtkShell::Impl::finish_window(ShellWindow& w) {
    if (w.view == nullptr) {
        make_view(w);
        if (--views_pending == 0) queue_setup();
    }
    add_window_buttons(w);
}

void GtkShell::Impl::make_view(ShellWindow& w) {
    std::optional<PrivateFileModes> private_modes;  // the first view starts WebKit's processes
    if (web_context == nullptr) {
        private_modes.emplace();
        create_web_context(*this);
    }
    const config::WindowConfig& config = w.config;
    w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                          content, "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    const auto& bg = config.background;
    const GdkRGBA rgba{bg.red / 255.0, bg.green / 255.0, bg.blue / 255.0, bg.alpha / 255.0};
    webkit_web_view_set_background_color(w.view, &rgba);
    if (draw_canvases_on_processor())
        webkit_settings_set_enable_2d_canvas_acceleration(webkit_web_view_get_settings(w.view), FALSE);
#ifndef NDEBUG
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(w.view), TRUE);
#endif
    g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(w.view, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(w.view, "button-press-event", G_CALLBACK(on_button_press), &w);
    g_signal_connect(w.view, "key-press-event", G_CALLBACK(on_key_press), this);
    gtk_container_add(GTK_CONTAINER(w.overlay), GTK_WIDGET(w.view));
    gtk_widget_show(GTK_WIDGET(w.view));
    // Showing a window gives the keyboard focus to its first widget that takes it; the view came
    // after the window was shown, so it takes the focus itself.
    if (gtk_window_get_focus(GTK_WINDOW(w.window)) == nullptr) gtk_widget_grab_focus(GTK_WIDGET(w.view));
    load_start_page(w);
}

void GtkShell::Impl::load_start_page(ShellWindow& w) {
    std::string page = w.config.url;
    while (!page.empty() && page.front() == '/') page.erase(0, 1);
    webkit_web_view_load_uri(w.view, (std::string(asset_origin) + "/" + page).c_str());
}

void GtkShell::Impl::queue_setup() {
    if (setup_pending && setup_source == 0 && !ended) setup_source = g_idle_add(on_setup_idle, this);
}

void GtkShell::Impl::add_window_buttons(ShellWindow& w) {
    if (!w.wants_buttons || w.buttons != nullptr) return;
    w.buttons = gtk_header_bar_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(w.buttons), "talvoy-buttons");
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(w.buttons), TRUE);
    // No layout of its own: the header bar follows the desktop's gtk-decoration-layout, also when it
    // changes, showing only the buttons it names on the side it names them.
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(w.buttons), nullptr);
    gtk_widget_set_size_request(w.buttons, buttons_strip_width, -1);
    // The header bar makes its buttons anew when the layout changes; the page under them is drawn
    // again too, or the strip would show the window's bare background until the page next paints.
    g_signal_connect_object(gtk_widget_get_settings(w.buttons), "notify::gtk-decoration-layout", G_CALLBACK(redraw_page_under_buttons),
                            w.view, static_cast<GConnectFlags>(G_CONNECT_SWAPPED | G_CONNECT_AFTER));
    gtk_widget_set_halign(w.buttons, GTK_ALIGN_START);
    gtk_widget_set_valign(w.buttons, GTK_ALIGN_START);
    gtk_overlay_add_overlay(GTK_OVERLAY(w.overlay), w.buttons);
    gtk_widget_show_all(w.buttons);
    gtk_widget_set_visible(w.buttons, w.buttons_visible);
}

void GtkShell::Impl::ensure_setup() {
    if (!setup_pending) return;
    setup_pending = false;
    if (setup_source != 0) g_source_remove(std::exchange(setup_source, 0));
    run_setup();
}

void GtkShell::Impl::run_setup() {
    if (ended) return;
    if (auto setup = spec.setup(shell); !setup.ok()) {
        failure = setup.failure();
        end(101);
    }
}

bool GtkShell::Impl::keep_window_open() {
    if (!on_event) return true;
    RunEvent event(RunEvent::Kind::CloseRequested);
    on_event(shell, event);
    return event.window_kept();
}

void GtkShell::Impl::request_exit(std::optional<int> code) {
    if (ended) return;
    ensure_setup();
    if (ended) return;
    RunEvent event;
    event.kind = RunEvent::Kind::ExitRequested;
    event.exit_code = code;
    if (on_event) on_event(shell, event);
    if (event.exit_prevented()) return;
    end(code.value_or(0));
}

void GtkShell::Impl::end(int code) {
    if (ended) return;
    ended = true;
    setup_pending = false;
    if (setup_source != 0) g_source_remove(std::exchange(setup_source, 0));
    exit_code = code;
    RunEvent event;
    event.kind = RunEvent::Kind::Exit;
    event.exit_code = code;
    if (on_event) on_event(shell, event);
    while (!windows.empty()) gtk_widget_destroy(windows.back()->window);
    if (restart) {
        // Give up the instance's bus name now, so the program started again becomes the
        // running instance instead of handing its arguments to this one.
        if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app))) {
            const char* id = context->config.identifier.c_str();
            GVariant* released = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
                g_variant_new("(s)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            if (released != nullptr) g_variant_unref(released);
        }
    }
    if (started) g_application_release(G_APPLICATION(app));
    g_application_quit(G_APPLICATION(app));
}

void GtkShell::Impl::deliver(const std::vector<Listener>& listeners, std::string_view event,
                             const json::Json& payload) {
    for (const auto& listener : listeners) {
        ShellWindow* target = window(listener.window);
        if (target == nullptr || target->view == nullptr) continue;
        json::Json message = json::Json::object();
        message["event"] = event;
        message["id"] = listener.id;
        message["payload"] = payload;
        const std::string script = delivery_script(listener.handler, json::compact(message));
        webkit_web_view_evaluate_javascript(target->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    }
}

// ---- GtkShell -----------------------------------------------------------------------------

GtkShell::GtkShell(const assets::AssetTable& assets, std::vector<std::string> argv,
                   std::shared_ptr<plugins::Dialogs> dialogs)
    : impl_(std::make_unique<Impl>(*this, assets, std::move(argv), std::move(dialogs))) {
    impl_->invoke_key = base::hex_lower(base::random_bytes(16));
    const char* automation = std::getenv("TALVOY_AUTOMATION");
    impl_->automation = automation != nullptr && std::string_view(automation) == "1";
}

bool GtkShell::driven_by_webdriver() const { return impl_->automation && impl_->webdriver_session; }

void GtkShell::when_driven_by_webdriver(std::function<void()> action) {
    if (driven_by_webdriver())
        post_task(std::move(action));
    else
        impl_->when_driven.push_back(std::move(action));
}

GtkShell::~GtkShell() {
    if (impl_->content != nullptr) g_object_unref(impl_->content);
    if (impl_->web_context != nullptr) g_object_unref(impl_->web_context);
    if (impl_->app != nullptr) g_object_unref(impl_->app);
}

Result<void> GtkShell::build(const config::AppContext& context, AppSpec spec) {
    if (impl_->built) return fail("the application is already built");
    if (context.config.identifier.empty() || !g_application_id_is_valid(context.config.identifier.c_str()))
        return fail("invalid application identifier " + context.config.identifier);
    impl_->context = context;
    impl_->spec = std::move(spec);
    impl_->built = true;
    return {};
}

Result<int> GtkShell::run(RunEventHandler on_event) {
    Impl& impl = *impl_;
    if (!impl.built) return fail("the application was not built");
    impl.on_event = std::move(on_event);
    const char* id = impl.context->config.identifier.c_str();
    impl.app = gtk_application_new(id, G_APPLICATION_HANDLES_COMMAND_LINE);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(impl.app), nullptr, &error)) {
        // Without a session bus there is no way to find a running instance: run on our own.
        std::fprintf(stderr, "talvoy: running without single-instance check: %s\n",
                     error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
        g_object_unref(impl.app);
        impl.app = gtk_application_new(id, GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                             G_APPLICATION_NON_UNIQUE));
    }
    g_signal_connect(impl.app, "command-line", G_CALLBACK(on_command_line), &impl);

    std::vector<char*> args;
    for (auto& arg : impl.argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const int status = g_application_run(G_APPLICATION(impl.app), static_cast<int>(impl.argv.size()), args.data());

    if (impl.failure) return *impl.failure;
    if (!impl.started) return status;  // handed over to the running instance
    if (impl.restart && !impl.argv.empty()) {
        // The program's path as it reads now: after an update it names the new file.
        if (auto program = plugins::running_program_path(); program.ok()) execv(program->c_str(), args.data());
        std::fprintf(stderr, "talvoy: could not restart: %s\n", std::strerror(errno));
    }
    return impl.exit_code;
}

void GtkShell::exit(int code) {
    Impl* impl = impl_.get();
    post_task([impl, code] { impl->request_exit(code); });
}

void GtkShell::post_to_main(std::function<void()> task) { post_task(std::move(task)); }

Result<Menu> GtkShell::default_menu() {
    using Kind = MenuItem::Kind;
    const std::string& name = impl_->context ? impl_->context->config.product_name : std::string("Talvoy");
    auto predefined = [](std::string text, std::string accelerator = {}) {
        MenuItem item;
        item.kind = Kind::Predefined;
        item.text = std::move(text);
        item.accelerator = std::move(accelerator);
        return item;
    };
    MenuItem separator;
    separator.kind = Kind::Separator;
    auto submenu = [](std::string text, std::vector<MenuItem> items) {
        MenuItem item;
        item.kind = Kind::Submenu;
        item.text = std::move(text);
        item.items = std::move(items);
        return item;
    };
    Menu menu;
    menu.entries = {
        submenu(name, {predefined("About " + name), separator, predefined("Hide " + name, "Ctrl+H"), separator,
                       predefined("Quit " + name, "Ctrl+Q")}),
        submenu("Edit", {predefined("Undo", "Ctrl+Z"), predefined("Redo", "Ctrl+Shift+Z"), separator,
                         predefined("Cut", "Ctrl+X"), predefined("Copy", "Ctrl+C"), predefined("Paste", "Ctrl+V"),
                         predefined("Select All", "Ctrl+A")}),
        submenu("Window", {predefined("Minimize", "Ctrl+M"), predefined("Maximize"), separator,
                           predefined("Close Window", "Ctrl+W")}),
    };
    return menu;
}

Result<void> GtkShell::set_menu(Menu menu) {
    // There is no menu bar over the page: the menu's custom items act through their
    // accelerators, the predefined editing items through the page's own key handling.
    impl_->accelerators = menu_accelerators(menu);
    impl_->menu = std::move(menu);
    return {};
}

void GtkShell::on_menu_event(MenuEventHandler handler) { impl_->on_menu = std::move(handler); }

std::vector<std::string> GtkShell::webview_windows() {
    std::vector<std::string> labels;
    for (const auto& w : impl_->windows) labels.push_back(w->label);
    return labels;
}

Result<void> GtkShell::unminimize(const std::string& label) {
    ShellWindow* w = impl_->window(label);
    if (w == nullptr) return fail("window not found");
    gtk_window_deiconify(GTK_WINDOW(w->window));
    return {};
}

Result<void> GtkShell::show(const std::string& label) {
    ShellWindow* w = impl_->window(label);
    if (w == nullptr) return fail("window not found");
    gtk_widget_show_all(w->window);
    return {};
}

Result<void> GtkShell::set_focus(const std::string& label) {
    ShellWindow* w = impl_->window(label);
    if (w == nullptr) return fail("window not found");
    gtk_window_present(GTK_WINDOW(w->window));
    return {};
}

Result<void> GtkShell::set_window_buttons_visible(const std::string& label, bool visible) {
    ShellWindow* w = impl_->window(label);
    if (w == nullptr) return fail("window not found");
    w->buttons_visible = visible;
    if (w->buttons != nullptr) gtk_widget_set_visible(w->buttons, visible);
    return {};
}

Result<void> GtkShell::emit(std::string_view event, const json::Json& payload) {
    if (!valid_event_name(event)) return fail("invalid event name " + std::string(event));
    Impl* impl = impl_.get();
    post_task([impl, event = std::string(event), payload] { impl->deliver(impl->events.to_all(event), event, payload); });
    return {};
}

Result<void> GtkShell::emit_to(std::string_view label, std::string_view event, const json::Json& payload) {
    if (!valid_event_name(event)) return fail("invalid event name " + std::string(event));
    Impl* impl = impl_.get();
    post_task([impl, label = std::string(label), event = std::string(event), payload] {
        impl->deliver(impl->events.to_window(label, event), event, payload);
    });
    return {};
}

Result<std::filesystem::path> GtkShell::app_data_dir() {
    if (!impl_->context) return fail("the application was not built");
    return xdg_data_dir(impl_->context->config.identifier);
}

}  // namespace talvoy::gtk
