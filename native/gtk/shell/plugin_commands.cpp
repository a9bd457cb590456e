// The plug-in commands the page may call ("plugin:<name>|<op>") once the capability check
// has passed: events, the window, the page's memory, the process, the opener, dialogs, deep links
// and the updater.
#include <webkit2/webkit2.h>

#include <charconv>
#include <memory>

#include "base/executor.h"
#include "gtk/shell/bridge_script.h"
#include "gtk/shell/capabilities.h"
#include "gtk/shell/gtk_shell_impl.h"
#include "gtk/shell/web_extension.h"
#include "plugins/call_args.h"
#include "plugins/dialogs.h"
#include "plugins/opener.h"
#include "plugins/updater_commands.h"

namespace talvoy::gtk {

using platform::Answer;
using platform::CommandCall;

namespace {

using Impl = GtkShell::Impl;

// An absent member and one of another type both give nullopt, so callers report them alike, mostly
// as a missing argument.
std::optional<std::string> string_arg(const json::Json& args, const char* key) {
    const json::Json* value = plugins::member(args, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A target {kind: "Any"} or {kind: "AnyLabel", label}: the label, or none for any.
Result<std::optional<std::string>> read_target(const json::Json& args, std::string_view command) {
    // No target at all means any window, and a bare string is taken as a label. In the object form
    // the label is what counts: a kind other than "Any" is accepted as long as a string label
    // comes with it.
    const json::Json* target = plugins::member(args, "target");
    if (target == nullptr) return std::optional<std::string>{};
    if (target->is_string()) return std::optional<std::string>(target->get<std::string>());
    const auto kind = string_arg(*target, "kind");
    if (kind == "Any") return std::optional<std::string>{};
    if (auto label = string_arg(*target, "label")) return std::optional<std::string>(*label);
    return fail(plugins::invalid_args(command, "target", "unknown event target"));
}

// The event name is required and checked before the operation is looked at, so even unlisten must
// carry a valid one. There is no test of op for the last case: whatever is not listen, unlisten or
// emit is delivered as an event with an optional target.
Answer event_command(Impl& impl, ShellWindow& window, std::string_view op, const json::Json& args,
                     std::string_view command) {
    const auto event = string_arg(args, "event");
    if (!event) return Answer::failure(plugins::missing_arg(command, "event"));
    if (!valid_event_name(*event))
        return Answer::failure("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    if (op == "listen") {
        const json::Json* handler = plugins::member(args, "handler");
        if (handler == nullptr || !handler->is_number_integer())
            return Answer::failure(plugins::missing_arg(command, "handler"));
        auto target = read_target(args, command);
        if (!target.ok()) return Answer::failure(target.error());
        // The listener is stored under the calling window's label, taken from the window itself
        // and not from the arguments, so a page registers only for its own window. The answer is
        // what the page later passes back as eventId.
        return Answer::json(impl.events.listen(window.label, *event, *target, handler->get<std::int64_t>()));
    }
    if (op == "unlisten") {
        const json::Json* id = plugins::member(args, "eventId");
        // Ids are unsigned, so a negative number is refused here just like a missing one.
        if (id == nullptr || !id->is_number_unsigned())
            return Answer::failure(plugins::missing_arg(command, "eventId"));
        impl.events.unlisten(window.label, id->get<std::uint32_t>());
        return Answer::json(nullptr);
    }
    const json::Json* payload = plugins::member(args, "payload");
    // An event sent without a payload reaches its listeners with null.
    const json::Json value = payload != nullptr ? *payload : json::Json(nullptr);
    if (op == "emit") {
        impl.deliver(impl.events.to_all(*event), *event, value);
        return Answer::json(nullptr);
    }
    auto target = read_target(args, command);
    if (!target.ok()) return Answer::failure(target.error());
    // With no label in the target this does the same as emit.
    impl.deliver(*target ? impl.events.to_window(**target, *event) : impl.events.to_all(*event), *event, value);
    return Answer::json(nullptr);
}

// Answers at once from the state of the GTK window. An operation that changes the window answers
// null without waiting for the window manager to act.
Answer window_command(Impl&, ShellWindow& w, std::string_view op) {
    GtkWindow* window = GTK_WINDOW(w.window);
    if (op == "start_dragging") {
        // The drag starts from the press that the page is handling.
        if (w.last_press != nullptr) {
            // GTK needs the button, root coordinates and time of the real press to hand the drag
            // to the window manager. With no press recorded nothing moves, yet the call still
            // succeeds with null.
            const GdkEventButton& press = w.last_press->button;
            gtk_window_begin_move_drag(window, static_cast<gint>(press.button), static_cast<gint>(press.x_root),
                                       static_cast<gint>(press.y_root), press.time);
        }
        return Answer::json(nullptr);
    }
    if (op == "internal_toggle_maximize") {
        if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
        else gtk_window_maximize(window);
        return Answer::json(nullptr);
    }
    // GTK gives a null title for a window that has none; the page gets an empty string.
    if (op == "title") return Answer::json(gtk_window_get_title(window) ? gtk_window_get_title(window) : "");
    if (op == "is_maximized") return Answer::json(static_cast<bool>(gtk_window_is_maximized(window)));
    if (op == "is_focused") return Answer::json(static_cast<bool>(gtk_window_is_active(window)));
    if (op == "is_visible") return Answer::json(static_cast<bool>(gtk_widget_get_visible(w.window)));
    if (op == "is_resizable") return Answer::json(static_cast<bool>(gtk_window_get_resizable(window)));
    if (op == "is_decorated") return Answer::json(static_cast<bool>(gtk_window_get_decorated(window)));
    if (op == "scale_factor") return Answer::json(gtk_widget_get_scale_factor(w.window));
    if (op == "inner_size") {
        // GTK measures in logical pixels and the page is told device pixels: a view of 800 by 600
        // at scale 2 is reported as 1600 by 1200. The size is the web view's, not that of the
        // whole window.
        const int scale = gtk_widget_get_scale_factor(w.window);
        GtkAllocation allocation;
        gtk_widget_get_allocation(GTK_WIDGET(w.view), &allocation);
        return Answer::json({{"width", allocation.width * scale}, {"height", allocation.height * scale}});
    }
    return Answer::failure("Command plugin:window|" + std::string(op) + " is not available on this system");
}

// The updater, made from the configuration on first use (main thread); its offers live until
// the page closes them or the process ends.
Result<std::shared_ptr<plugins::Updater>> shared_updater(const config::AppContext& context) {
    // Filled only on success, so a failed attempt is returned to its caller and the next call
    // tries again.
    static std::shared_ptr<plugins::Updater> updater;
    if (!updater) {
        TALVOY_TRY(auto made, plugins::make_updater(context));
        updater = std::move(made);
    }
    return updater;
}

// The page's channel for a call's events: a callback the page registered with the bridge
// (registerCallback), given as its id or as "__CHANNEL__:<id>". Each message reaches that
// callback in the calling window, in order, through the main thread. None without onEvent.
plugins::ChannelSink channel_of(Impl& impl, const std::string& label, const json::Json& args) {
    const json::Json* channel = plugins::member(args, "onEvent");
    std::optional<std::int64_t> id;
    // Two forms are read: a plain integer, or the prefix followed by digits. Anything else leaves
    // the id empty and the call goes on without a channel.
    if (channel != nullptr && channel->is_number_integer()) {
        id = channel->get<std::int64_t>();
    } else if (channel != nullptr && channel->is_string()) {
        std::string_view text = channel->get_ref<const std::string&>();
        constexpr std::string_view prefix = "__CHANNEL__:";
        std::int64_t value = 0;
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole rest must be a number: "__CHANNEL__:42" gives 42, while "__CHANNEL__:42x"
            // gives no channel.
            if (error == std::errc() && end == text.data() + text.size()) id = value;
        }
    }
    if (!id) return nullptr;
    Impl* shell = &impl;
    // The sink holds the window's label rather than a pointer, because the window may close while
    // a long call still reports. It does hold a plain pointer to the shell, which must outlive it.
    return [shell, label, id = *id](const json::Json& message) {
        // The message is turned into text before posting, so the caller's reference need not last
        // until the task runs. The window is looked up inside the task, and a message for a closed
        // one is dropped.
        shell->shell.post_to_main([shell, label, id, text = json::compact(message)] {
            if (ShellWindow* target = shell->window(label))
                webkit_web_view_evaluate_javascript(target->view, delivery_script(id, text).c_str(), -1, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr);
        });
    };
}

}  // namespace

// Routes one call by its plug-in and operation. The caller has already checked the permission and
// that the name starts with "plugin:". A call that matches a plug-in but none of its operations
// mostly falls through to the refusal at the end, so that line must stay last.
void GtkShell::Impl::plugin_command(ShellWindow& w, CommandCall call) {
    const std::string name = call.name;
    const std::size_t bar = name.find('|');
    // 7 is the length of "plugin:". In "plugin:window|title" the bar is at 13, so 13 - 7 = 6
    // characters give "window" and the rest after the bar gives "title". Without a bar the
    // operation is empty.
    const std::string plugin = name.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    const std::string op = bar == std::string::npos ? std::string() : name.substr(bar + 1);
    // Stands in for the arguments when the payload is not JSON, such as raw bytes. It is static
    // because args is a reference to it.
    static const json::Json no_args = json::Json::object();
    const json::Json* payload = std::get_if<json::Json>(&call.payload);
    const json::Json& args = payload != nullptr ? *payload : no_args;
    auto respond = [&](Answer answer) { call.responder.respond(std::move(answer)); };

    if (plugin == "event") return respond(event_command(*this, w, op, args, name));
    if (plugin == "window") return respond(window_command(*this, w, op));
    if (plugin == "app") {
        if (op == "name") return respond(Answer::json(context->config.product_name));
        if (op == "version") return respond(Answer::json(context->config.version));
        if (op == "identifier") return respond(Answer::json(context->config.identifier));
        if (op == "shell_version")
            return respond(Answer::json(std::to_string(webkit_get_major_version()) + "." +
                                        std::to_string(webkit_get_minor_version()) + "." +
                                        std::to_string(webkit_get_micro_version())));
    }
    if (plugin == "webview" && op == "release_memory") {
        // With no view there is no page memory to release, so the call succeeds at once.
        if (w.view == nullptr) return respond(Answer::json(nullptr));
        // The answer comes after this method has returned, so the responder moves into a shared
        // pointer that the callback keeps alive. From here on respond must not be used, as it
        // refers to the moved-from responder.
        auto responder = std::make_shared<platform::Responder>(std::move(call.responder));
        return release_page_memory(w.view, [responder](Result<void> released) {
            responder->respond(released.ok() ? Answer::json(nullptr) : Answer::failure(released.error()));
        });
    }
    if (plugin == "process") {
        if (op == "restart") restart = true;
        const json::Json* code = plugins::member(args, "code");
        // The answer is handed over before the exit is asked for, and the restart flag is set
        // before both, so it is in place when the shell exits.
        respond(Answer::json(nullptr));
        // Only exit takes a code from the page: exit with code 3 ends with 3, while a restart or a
        // code that is not an integer ends with 0.
        shell.exit(op == "exit" && code != nullptr && code->is_number_integer() ? code->get<int>() : 0);
        return;
    }
    if (plugin == "opener" && op == "open_url") {
        const auto url = string_arg(args, "url");
        if (!url) return respond(Answer::failure(plugins::missing_arg(name, "url")));
        // The system's default handler, or the recording double of tests (TALVOY_TEST_OPENER).
        if (auto opened = plugins::open_url_from_page(*plugins::make_opener(), *url); !opened.ok())
            return respond(Answer::failure(opened.error()));
        return respond(Answer::json(nullptr));
    }
    // A false result falls through to the final refusal, which uses the same responder, so the
    // helper may return false only if it has left the responder unused. The updater call below
    // relies on the same rule.
    if (plugin == "dialog" && dialogs && plugins::answer_dialog_call(*dialogs, op, args, call.responder)) return;
    if (plugin == "updater") {
        auto updater = shared_updater(*context);
        if (!updater.ok()) return respond(Answer::failure(updater.error()));
        if (plugins::answer_updater_call(*updater, op, args, call.responder, channel_of(*this, w.label, args),
                                         base::Executor::shared()))
            return;
    }
    if (plugin == "resources" && op == "close") {
        // The outcome is ignored and the page gets null either way, even when the updater could
        // not be made.
        if (auto updater = shared_updater(*context); updater.ok()) (void)plugins::close_update_resource(**updater, args);
        return respond(Answer::json(nullptr));
    }
    // Null, not an empty list, tells the page that the program was started without a link.
    if (plugin == "deep-link" && op == "get_current")
        return respond(launch_urls.empty() ? Answer::json(nullptr) : Answer::json(launch_urls));
    respond(Answer::failure("Command " + name + " is not available on this system"));
}

}  // namespace talvoy::gtk
