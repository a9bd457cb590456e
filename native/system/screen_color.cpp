/*
 * Asks the desktop portal over the session bus to let the user pick a colour, and hands the answer
 * to a callback. pick_screen_color creates a Pick that travels as a raw pointer through the GLib
 * callbacks: on_bus subscribes to the answer signal and then makes the call, on_called handles the
 * call's reply, and on_response handles the colour itself. The last two can come in either order,
 * so finish answers once and release_if_done deletes the Pick when both are over. A GLib main loop
 * must be running for the callbacks to arrive.
 */
#include "system/screen_color.h"

#include <gio/gio.h>

#include <atomic>
#include <utility>

#include "system/color.h"

namespace talvoy::system {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// One pick in flight: lives until it has answered and its method call has returned.
struct Pick {
    std::function<void(ColorAnswer)> done;
    GDBusConnection* bus = nullptr;
    // Zero means that no signal subscription is held.
    guint subscription = 0;
    std::string request_path;
    // While this is set, on_called still holds a pointer to the Pick, so it must not be deleted
    // even if it has answered.
    bool call_pending = false;
    bool answered = false;

    ~Pick() {
        // The reference came from g_bus_get_finish; the pointer is null when the connection
        // failed.
        if (bus != nullptr) g_object_unref(bus);
    }
};

void release_if_done(Pick* pick) {
    // If the colour arrives before the method reply, on_response leaves the Pick alive and
    // on_called deletes it. Callers must not touch the Pick afterwards.
    if (pick->answered && !pick->call_pending) delete pick;
}

void finish(Pick* pick, ColorAnswer answer) {
    // A later outcome, such as a failed call after the colour has come, is dropped.
    if (pick->answered) return;
    pick->answered = true;
    if (pick->subscription != 0) g_dbus_connection_signal_unsubscribe(pick->bus, pick->subscription);
    pick->subscription = 0;
    // Moved out first, so the callback and what it captured end with this function and not with
    // the Pick.
    auto done = std::move(pick->done);
    done(std::move(answer));
}

std::string error_text(GError* error) {
    // Takes off the D-Bus error name that GLib puts in front of a remote message. The function
    // takes over the error and frees it after copying the text.
    if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
    std::string text = error->message;
    g_error_free(error);
    return text;
}

// Code 0 brings a colour and 1 a cancel, which is an empty optional and not a failure; other codes
// keep the failure set at the start.
ColorAnswer read_response(GVariant* parameters) {
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    ColorAnswer answer = fail("The screen colour picker failed");
    if (response == 1) {
        answer = std::optional<std::string>();  // the user cancelled
    } else if (response == 0) {
        double red = 0, green = 0, blue = 0;
        // The lookup also fails when the value is not three doubles, so a wrongly typed colour
        // counts as missing.
        if (g_variant_lookup(results, "color", "(ddd)", &red, &green, &blue)) {
            answer = std::optional<std::string>(rgb_to_hex(red, green, blue));
        } else {
            answer = fail("The screen colour picker gave no colour");
        }
    }
    g_variant_unref(results);
    return answer;
}

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
    auto* pick = static_cast<Pick*>(data);
    finish(pick, read_response(parameters));
    release_if_done(pick);
}

void listen(Pick* pick, const std::string& path) {
    // Drops the subscription to the earlier path, so one Pick has at most one.
    if (pick->subscription != 0) g_dbus_connection_signal_unsubscribe(pick->bus, pick->subscription);
    pick->request_path = path;
    pick->subscription = g_dbus_connection_signal_subscribe(pick->bus, kPortalName, "org.freedesktop.portal.Request",
                                                            "Response", path.c_str(), nullptr,
                                                            G_DBUS_SIGNAL_FLAGS_NONE, on_response, pick,
                                                            nullptr);
}

void on_called(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pick = static_cast<Pick*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Cleared before release_if_done below, which would otherwise keep an answered Pick for good.
    pick->call_pending = false;
    if (reply == nullptr) {
        finish(pick, fail(error_text(error)));
    } else {
        const gchar* handle = nullptr;
        // The handle points into the reply, so the reply is released only after listen has copied
        // the path.
        g_variant_get(reply, "(&o)", &handle);
        // Portals older than the handle_token convention answer a request path of their own.
        if (!pick->answered && pick->request_path != handle) listen(pick, handle);
        g_variant_unref(reply);
    }
    release_if_done(pick);
}

std::string request_token() {
    // The counter gives picks of one process different tokens, and so different request paths.
    static std::atomic<unsigned> counter{0};
    return "talvoy_color_" + std::to_string(++counter);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    auto* pick = static_cast<Pick*>(data);
    GError* error = nullptr;
    pick->bus = g_bus_get_finish(result, &error);
    if (pick->bus == nullptr) {
        finish(pick, fail(error_text(error)));
        // No call has been made yet, so the answered Pick is deleted right here.
        return release_if_done(pick);
    }

    // The request object's path is known in advance; listen before calling so that no answer
    // can arrive unheard.
    std::string sender = g_dbus_connection_get_unique_name(pick->bus) + 1;  // without ':'
    // The portal builds the path from the sender in this form: ":1.42" becomes "1_42", and the
    // first pick listens at request/1_42/talvoy_color_1 below the portal's path.
    for (char& c : sender)
        if (c == '.') c = '_';
    const std::string token = request_token();
    listen(pick, std::string(kPortalPath) + "/request/" + sender + "/" + token);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // Set before the call goes out, so that an early colour cannot delete the Pick that on_called
    // will receive.
    pick->call_pending = true;
    g_dbus_connection_call(pick->bus, kPortalName, kPortalPath, "org.freedesktop.portal.Screenshot", "PickColor",
                           g_variant_new("(sa{sv})", "", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                           -1, nullptr, on_called, pick);
}

}  // namespace

// Returns at once; done runs later from the main loop, once, with a colour, a cancel or a failure.
void pick_screen_color(std::function<void(ColorAnswer)> done) {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new Pick{.done = std::move(done), .bus = nullptr, .subscription = 0, .request_path = {}, .call_pending = false, .answered = false});
}

}  // namespace talvoy::system
