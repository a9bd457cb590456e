/*
 * Exercises registration, lookup and removal of listeners without any real window or page. Each
 * listener gets a distinct handler number, and the expected lists of those numbers show who would
 * receive an event. The lists are compared in order, so the tests also pin delivery to the order
 * of registration.
 */
#include "gtk/shell/event_hub.h"

#include <gtest/gtest.h>

namespace talvoy::gtk {
namespace {

std::vector<std::int64_t> handlers(const std::vector<Listener>& listeners) {
    std::vector<std::int64_t> out;
    for (const auto& l : listeners) out.push_back(l.handler);
    return out;
}

TEST(EventHub, EmitReachesEveryListenerOfTheEvent) {
    EventHub hub;
    hub.listen("main", "quit-requested", std::nullopt, 1);
    hub.listen("main", "quit-requested", std::string("main"), 2);
    hub.listen("other", "quit-requested", std::nullopt, 3);
    hub.listen("main", "creative-video-progress", std::nullopt, 4);
    // Handler 2 names a target label and is still included, because to_all looks at the event name
    // alone; 4 listens to another event.
    EXPECT_EQ(handlers(hub.to_all("quit-requested")), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_TRUE(hub.to_all("nothing").empty());
}

TEST(EventHub, EmitToAWindowReachesItsListenersAndThoseNamingIt) {
    EventHub hub;
    hub.listen("main", "e", std::nullopt, 1);             // in main, any target
    hub.listen("other", "e", std::string("main"), 2);     // elsewhere, naming main
    hub.listen("main", "e", std::string("other"), 3);     // in main, naming another window
    hub.listen("other", "e", std::nullopt, 4);
    // Handler 3 sits in "main" but named "other", so it moves to the second list.
    EXPECT_EQ(handlers(hub.to_window("main", "e")), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(handlers(hub.to_window("other", "e")), (std::vector<std::int64_t>{3, 4}));
}

TEST(EventHub, UnlistenAndForgetWindow) {
    EventHub hub;
    const auto a = hub.listen("main", "e", std::nullopt, 1);
    const auto b = hub.listen("main", "e", std::nullopt, 2);
    hub.listen("other", "e", std::nullopt, 3);
    EXPECT_NE(a, b);
    // Removal needs both the id and the owning window to match, so handler 1 stays until the next
    // call.
    hub.unlisten("other", a);  // another window cannot drop it
    hub.unlisten("main", a);
    hub.unlisten("main", 999);
    EXPECT_EQ(handlers(hub.to_all("e")), (std::vector<std::int64_t>{2, 3}));
    hub.forget_window("main");
    EXPECT_EQ(handlers(hub.to_all("e")), (std::vector<std::int64_t>{3}));
}

TEST(EventHub, EventNames) {
    for (const char* name : {"quit-requested", "talvoy:mcp-request", "deep-link://new-url", "a_b"})
        EXPECT_TRUE(valid_event_name(name)) << name;
    for (const char* name : {"", "has space", "semi;colon", "quote'", "paren("})
        EXPECT_FALSE(valid_event_name(name)) << name;
}

}  // namespace
}  // namespace talvoy::gtk
