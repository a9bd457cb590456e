// The desktop webview shell as the rest of the program sees it: building the application with
// its plug-ins and callbacks, the run loop and its events, the application menu, windows,
// events to the page, posting to the main thread, the managed-state registry and delivery of
// command calls from the page. The GTK implementation and the in-process fake implement it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "config/app_config.h"

namespace talvoy::platform {

class Shell;

using Bytes = std::vector<std::uint8_t>;

// ---- Command calls ----------------------------------------------------------------------

// Request headers of a call; names compare case-insensitively, values are bytes.
class Headers {
public:
    Headers() = default;
    Headers(std::initializer_list<std::pair<std::string, std::string>> entries);
    void set(std::string name, std::string value);
    // The value of the first header with this name (any case), or nothing.
    std::optional<std::string> get(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// What the page sent: a JSON value (keyed commands) or raw bytes (raw-body commands).
using Payload = std::variant<json::Json, Bytes>;

// The one answer of a call: a JSON value, raw bytes, or a failure whose message reaches the
// page unchanged as the rejection of its call.
struct Answer {
    std::variant<json::Json, Bytes, Failure> value;

    static Answer json(json::Json v) { return Answer{std::move(v)}; }
    static Answer bytes(Bytes v) { return Answer{std::move(v)}; }
    static Answer failure(std::string message) { return Answer{Failure{std::move(message)}}; }

    bool ok() const { return value.index() != 2; }
};

// One-shot answer channel. The first answer is delivered; later ones are dropped. Safe to
// move to another thread; answering from any thread is allowed.
class Responder {
public:
    Responder() = default;
    explicit Responder(std::function<void(Answer)> sink) : sink_(std::move(sink)) {}
    Responder(Responder&&) noexcept = default;
    Responder& operator=(Responder&&) noexcept = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    void respond(Answer answer) {
        if (!sink_) return;
        auto sink = std::move(sink_);
        sink_ = nullptr;
        sink(std::move(answer));
    }
    bool answered() const { return !sink_; }

private:
    std::function<void(Answer)> sink_;
};

// A command call as the bridge delivers it, on the main thread.
struct CommandCall {
    std::string name;
    Payload payload = json::Json::object();
    Headers headers;
    // Label of the window that holds the calling webview; empty when the webview has no
    // window of its own.
    std::optional<std::string> window;
    Responder responder;
};

// Takes a call and returns true when it will answer it (moving from the call), or false
// when the name is unknown; then the call is untouched and the bridge answers it with
// command_not_found().
using InvokeHandler = std::function<bool(Shell&, CommandCall&)>;

// The bridge's answer for a name that no handler took.
inline std::string command_not_found(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

// ---- Run loop -------------------------------------------------------------------------------

struct RunEvent {
    enum class Kind {
        Ready,          // the loop is ready (windows and setup follow)
        ExitRequested,  // something asked the loop to end
        CloseRequested, // the user asked to close a window whose page listens for that
        Exit,           // the loop is ending
        Other,          // window events and everything else
    };
    RunEvent() = default;
    RunEvent(Kind kind, std::optional<int> exit_code = std::nullopt)
        : kind(kind), exit_code(exit_code) {}

    Kind kind = Kind::Other;
    // For ExitRequested: the exit code, when the request carries one. A request with a code
    // cannot be prevented.
    std::optional<int> exit_code;

    // Cancels an exit request without exit code; ignored for every other event.
    void prevent_exit() {
        if (kind == Kind::ExitRequested && !exit_code) prevented_ = true;
    }
    bool exit_prevented() const { return prevented_; }
    // Keeps the window of a close request open: its page is told and decides. Ignored for every
    // other event.
    void keep_window() {
        if (kind == Kind::CloseRequested) prevented_ = true;
    }
    bool window_kept() const { return prevented_; }

private:
    bool prevented_ = false;
};

using RunEventHandler = std::function<void(Shell&, RunEvent&)>;

// Called once on the main thread after the configured windows exist and before any command
// is delivered. A failure stops the loop; its message ends start-up.
using SetupHook = std::function<Result<void>(Shell&)>;

// ---- Plug-ins -------------------------------------------------------------------------------

// A second launch of the program: its arguments and working folder.
using SecondLaunchHandler =
    std::function<void(Shell&, std::vector<std::string> args, std::string cwd)>;

struct Plugin {
    std::string name;  // "single-instance", "dialog", "opener", "process", "updater", "deep-link"
    json::Json settings = nullptr;             // from the configuration's plug-in settings
    SecondLaunchHandler on_second_launch;      // single instance only
};

// ---- Menu -----------------------------------------------------------------------------------

struct MenuItem {
    enum class Kind { Predefined, Custom, Separator, Submenu };
    Kind kind = Kind::Custom;
    std::string id;           // custom items: the identifier menu events carry
    std::string text;         // shown text (predefined items: the platform's text)
    std::string accelerator;  // e.g. "CmdOrCtrl+Q"
    bool enabled = true;
    std::vector<MenuItem> items;  // submenu entries
};

// The menu bar: its entries in order.
struct Menu {
    std::vector<MenuItem> entries;
};

using MenuEventHandler = std::function<void(Shell&, std::string_view item_id)>;

// ---- Managed state --------------------------------------------------------------------------

// State objects registered once by type and borrowed by commands for the life of the process.
class StateRegistry {
public:
    // Registers a state; returns false (and keeps the first) when one of that type exists.
    template <class T>
    bool manage(std::shared_ptr<T> state) {
        std::lock_guard lock(mutex_);
        const bool added = states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
        if (added) order_.emplace_back(typeid(T));
        return added;
    }
    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        const auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }
    template <class T>
    bool has() const {
        return get<T>() != nullptr;
    }
    // The registered types, in registration order.
    std::vector<std::type_index> order() const {
        std::lock_guard lock(mutex_);
        return order_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::type_index> order_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

// ---- The shell ------------------------------------------------------------------------------

struct AppSpec {
    std::vector<Plugin> plugins;  // in registration order
    SetupHook setup;
    InvokeHandler invoke;
};

class Shell {
public:
    virtual ~Shell() = default;

    // Builds the application from the context and its plug-ins, hooks and handler. The failure text follows
    // "error while building Talvoy: ".
    virtual Result<void> build(const config::AppContext& context, AppSpec spec) = 0;

    // Runs the loop: Ready, then the configured windows, then the setup hook, then events
    // until an exit request goes ahead. Returns the exit code of that request, or the failure
    // of window creation or of the setup hook.
    virtual Result<int> run(RunEventHandler on_event) = 0;

    // Asks the loop to end with this code. The request reaches the run-event handler with its
    // code and is never prevented.
    virtual void exit(int code) = 0;

    // Runs the closure on the main thread, after the current event. Callable from any thread.
    virtual void post_to_main(std::function<void()> task) = 0;

    // The platform's default application menu, and setting the application's menu.
    virtual Result<Menu> default_menu() = 0;
    virtual Result<void> set_menu(Menu menu) = 0;
    virtual void on_menu_event(MenuEventHandler handler) = 0;

    // Labels of the open windows that hold a webview, in creation order.
    virtual std::vector<std::string> webview_windows() = 0;
    virtual Result<void> unminimize(const std::string& window) = 0;
    virtual Result<void> show(const std::string& window) = 0;
    virtual Result<void> set_focus(const std::string& window) = 0;
    // Hides or shows the window's standard buttons (close, minimise, maximise) that float over
    // the page's top left corner. Main thread. A shell without such buttons does nothing.
    virtual Result<void> set_window_buttons_visible(const std::string& window, bool visible) {
        (void)window;
        (void)visible;
        return {};
    }

    // Events to the page: to every listener, or to one window's listeners.
    virtual Result<void> emit(std::string_view event, const json::Json& payload) = 0;
    virtual Result<void> emit_to(std::string_view window, std::string_view event,
                                 const json::Json& payload) = 0;

    // The per-user application data folder named after the configured identifier.
    virtual Result<std::filesystem::path> app_data_dir() = 0;

    StateRegistry& states() { return states_; }

private:
    StateRegistry states_;
};

// The per-user data folder for an identifier: $XDG_DATA_HOME/<identifier>, or
// $HOME/.local/share/<identifier> when XDG_DATA_HOME is unset, empty or not absolute.
// Fails when neither variable gives an absolute folder.
Result<std::filesystem::path> xdg_data_dir(std::string_view identifier);

}  // namespace talvoy::platform
