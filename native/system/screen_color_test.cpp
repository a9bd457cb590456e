// The portal colour pick against a fake desktop portal on a private session bus.
#include "system/screen_color.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

namespace talvoy::system {
namespace {

// GDBus checks each incoming call against this description, so a pick whose arguments aren't
// (sa{sv}) gets an error reply before on_pick_color runs.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.Screenshot">
    <method name="PickColor">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
  </interface>
</node>)";

// What the fake portal answers: a Response code and, for code 0, the colour (when given).
struct Script {
    guint32 response = 0;
    bool with_color = true;
    double red = 0, green = 0, blue = 0;
    std::string handle_token;  // what the last call asked for
};

// Answers one call in two steps: the method reply carries the request's object path, then a
// Response signal on that path carries the result. GDBus dispatches it on the main context of the
// thread that registered it, so the loop in pick() serves it and the script needs no lock.
void on_pick_color(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*, const gchar*,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* script = static_cast<Script*>(data);
    const gchar* parent = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&s@a{sv})", &parent, &options);
    const gchar* token = "fallback";
    g_variant_lookup(options, "handle_token", "&s", &token);
    // The token points into the data of options, so it is copied here and into path before options
    // is released.
    script->handle_token = token;
    // The request path holds the caller's unique name without its colon and with dots as
    // underscores: ":1.5" becomes "1_5".
    std::string name = sender + 1;
    for (char& c : name)
        if (c == '.') c = '_';
    const std::string path = "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));

    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (script->with_color)
        g_variant_builder_add(&results, "{sv}", "color",
                              g_variant_new("(ddd)", script->red, script->green, script->blue));
    // Building the tuple also ends the results builder, so nothing is left to free. Naming sender
    // as the destination keeps the signal from other connections on the bus.
    g_dbus_connection_emit_signal(connection, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", script->response, &results), nullptr);
}

// One private bus serves the whole suite, while each test gets its own portal connection and a
// fresh Script.
class ScreenColorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);  // sets DBUS_SESSION_BUS_ADDRESS for this process
    }
    static void TearDownTestSuite() {
        g_test_dbus_stop(bus_);
        g_object_unref(bus_);
    }
    void TearDown() override {
        if (portal_ != nullptr) {
            // Closing the connection gives up the portal's name, so the next test starts on a bus
            // without a portal.
            g_dbus_connection_close_sync(portal_, nullptr, nullptr);
            g_object_unref(portal_);
        }
    }

    // Puts the fake portal on the bus under the portal's well-known name.
    void start_portal() {
        portal_ = g_dbus_connection_new_for_address_sync(
            g_test_dbus_get_bus_address(bus_),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_NE(portal_, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable{on_pick_color, nullptr, nullptr, {}};
        // The handler gets a pointer to script_, so a test can change the answer between picks.
        // The object is registered before the name is requested, so it is in place once calls can
        // arrive under that name.
        ASSERT_NE(g_dbus_connection_register_object(portal_, "/org/freedesktop/portal/desktop",
                                                    node->interfaces[0], &vtable, &script_, nullptr, nullptr),
                  0u);
        g_dbus_node_info_unref(node);
        GVariant* owned = g_dbus_connection_call_sync(
            portal_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(owned, nullptr);
        g_variant_unref(owned);
    }

    // Runs a pick on this thread's main loop until it answers.
    ColorAnswer pick() {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        std::optional<ColorAnswer> answer;
        int calls = 0;
        pick_screen_color([&](ColorAnswer a) {
            ++calls;
            answer = std::move(a);
            g_main_loop_quit(loop);
        });
        // A pick has no time limit of its own, so this ends the loop after 10 seconds and a
        // missing answer fails the test instead of hanging it.
        const guint guard = g_timeout_add_seconds(10, [](gpointer l) {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
        }, loop);
        g_main_loop_run(loop);
        g_source_remove(guard);
        // Let anything still queued run, to catch a second answer.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_main_loop_unref(loop);
        // Checked after the queue is drained, so zero calls and a late second call both fail.
        EXPECT_EQ(calls, 1);
        return answer.value_or(fail("<no answer>"));
    }

    static GTestDBus* bus_;
    GDBusConnection* portal_ = nullptr;
    Script script_;
};

GTestDBus* ScreenColorTest::bus_ = nullptr;

TEST_F(ScreenColorTest, WithoutAPortalThePickFails) {
    auto answer = pick();
    ASSERT_FALSE(answer);
    // The error must name the missing service, so a failure for some other reason doesn't pass.
    EXPECT_NE(answer.error().find("org.freedesktop.portal.Desktop"), std::string::npos) << answer.error();
}

TEST_F(ScreenColorTest, AnswersThePickedColourOrNothingWhenCancelled) {
    start_portal();
    script_.red = 1;
    script_.green = 0.5;
    script_.blue = 0;
    auto picked = pick();
    ASSERT_TRUE(picked) << picked.error();
    EXPECT_EQ(*picked, std::optional<std::string>("#ff8000"));
    EXPECT_FALSE(script_.handle_token.empty());

    // Cancelling counts as a success without a value, not as a failure.
    script_.response = 1;
    auto cancelled = pick();
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_EQ(*cancelled, std::nullopt);

    script_.response = 2;
    EXPECT_EQ(pick().error(), "The screen colour picker failed");
    // Back to 0, so that the missing colour alone causes the next failure.
    script_.response = 0;
    script_.with_color = false;
    EXPECT_EQ(pick().error(), "The screen colour picker gave no colour");
}

}  // namespace
}  // namespace talvoy::system
