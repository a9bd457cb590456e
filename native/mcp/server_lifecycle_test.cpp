// Starting and stopping the server over real loopback HTTP, and the page's registrations that
// start it and change the catalogue its sessions are told of.
#include "mcp/server.h"

#include <filesystem>
#include <future>

#include "base/files.h"
#include "mcp/bridge.h"
#include "mcp/registration.h"
#include "mcp/server_test_support.h"

namespace talvoy::mcp {
namespace {
using namespace testing;

// The threads this process runs now.
std::size_t thread_count() {
    // Linux keeps one entry per thread in this directory, so the distance from its first entry to
    // the end iterator is the count.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                  std::filesystem::directory_iterator()));
}

TEST_F(ServerTest, StartsOnceSavesItsPortStopsOnSuspendAndReportsATakenPort) {
    EXPECT_NE(port_, 0);
    // The port picked at start must already be on disk, in the same compact form as the settings
    // in memory.
    EXPECT_EQ(base::read_file(folder_ / "mcp.json").value(), json::compact(to_json(state_.settings())));
    // Comparing the token before and after the second start shows that the running server was left
    // in place and not replaced.
    const auto token = state_.with([](const Inner& inner) { return inner.server_token; });
    ASSERT_TRUE(start(state_, endpoint()));  // running: nothing to do
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.server_token; }), token);

    state_.suspend();
    wait_stopped();
    ASSERT_TRUE(start(state_, endpoint()));  // nobody registered: nothing to do
    EXPECT_FALSE(state_.with([](const Inner& inner) { return inner.server_token; }));

    // A plain listener takes the saved port: the start fails until the port is set back to 0.
    asio::io_context io;
    // Constructing the acceptor binds and listens at once, and it keeps the port until the test
    // ends.
    tcp::acceptor squatter(io, {asio::ip::make_address("127.0.0.1"), port_});
    // The stop left nobody registered, and without a user start() would succeed without doing
    // anything, so the port clash would not be met.
    state_.with([&](Inner& inner) { inner.registered_user = "u1"; });
    EXPECT_EQ(start(state_, endpoint()).error(), kPortInUse);
    // A failed start must leave no token behind, or the state would look as if a server were
    // running.
    EXPECT_FALSE(state_.with([](const Inner& inner) { return inner.server_token; }));
    state_.with([&](Inner& inner) { inner.settings.port = 0; });
    ASSERT_TRUE(start(state_, endpoint()));
    const auto moved = state_.settings().port;
    // The squatter still holds the old port, so the server must have moved to another one.
    EXPECT_NE(moved, port_);
    // The fixture's helpers build addresses and Host lines from port_, so it has to follow the
    // move before the next request.
    port_ = moved;
    EXPECT_FALSE(initialize(a_.token).empty());
}

TEST_F(ServerTest, AStopThatWasWaitedForLeavesNoThreadOfTheServerOrItsCallsRunning) {
    state_.suspend();
    wait_stopped();
    // The baseline is taken with the server stopped, so that the threads of the first run are not
    // counted in it.
    const std::size_t before = thread_count();
    state_.with([&](Inner& inner) {
        inner.registered_user = "u1";
        inner.heartbeat = clock_.steady();
        inner.tools = {Json{{"name", "t"}}};
    });
    ASSERT_TRUE(start(state_, endpoint()));
    const std::string session = initialize(a_.token);
    {
        // The inner scope destroys the future before the final count, so the thread made by the
        // test itself is not mistaken for one of the server's.
        auto answer = std::async(std::launch::async, [&] {
            // A tool call is used because it waits on the page, which brings in the work done for
            // calls as well as the server's own.
            return Client(port_).exchange(post(rpc(2, "tools/call", {{"name", "t"}}), a_.token, session_line(session)));
        });
        reply(state_, sent(0)["id"], Json(true), std::nullopt);
        EXPECT_EQ(answer.get().status, 200u);
    }
    state_.suspend();
    wait_stopped();
    EXPECT_EQ(thread_count(), before);
}

TEST_F(ServerTest, RegistrationsKeepTheCatalogueTellLiveSessionsOfChangesAndForgetAnotherUsersTables) {
    const std::string session = initialize(a_.token);
    // Enters the session in peers by hand, where an authorised tools/list would otherwise have put
    // it.
    state_.with([&](Inner& inner) { inner.peers[session] = a_.connection.id; });
    Client listener(port_);
    ASSERT_EQ(listener.open_stream(stream_request(session)).get().result_int(), 200u);

    const std::vector<Json> one = {Json{{"name", "a"}}};
    ASSERT_TRUE(register_page(state_, "u1", one, endpoint()));  // first catalogue: nobody is told
    ASSERT_TRUE(register_page(state_, "u1", one, endpoint()));  // same bytes: nobody is told
    // No catalogue given means keep the one there is, which is different from an empty list.
    ASSERT_TRUE(register_page(state_, "u1", std::nullopt, endpoint()));
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.tools; }), one);
    // An empty list is a real catalogue without tools; it differs from the one held, so the open
    // stream is told.
    ASSERT_TRUE(register_page(state_, "u1", std::vector<Json>{}, endpoint()));
    EXPECT_EQ(listener.next_chunk(), "event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"" + std::string(kListChanged) +
                                         "\"}\n\n");

    // Another user's registration drops sessions, peers and pending calls, even though the
    // catalogue given is one already seen.
    ASSERT_TRUE(register_page(state_, "u2", one, endpoint()));
    state_.with([](const Inner& inner) {
        EXPECT_TRUE(inner.sessions.empty() && inner.peers.empty() && inner.pending.empty());
        EXPECT_EQ(inner.registered_user, "u2");
    });
    // The server is still running and A's token still passes; it is the session that is unknown
    // now.
    EXPECT_EQ(Client(port_).exchange(post(rpc(1, "ping"), a_.token, session_line(session))).status, 404u);
}

TEST_F(ServerTest, ARegistrationStartsTheServerAndKeepsAFailedStartsMessage) {
    state_.suspend();
    wait_stopped();
    asio::io_context io;
    tcp::acceptor squatter(io, {asio::ip::make_address("127.0.0.1"), port_});
    // The registration reports the failed start, yet the user stays registered and the message is
    // kept for later reading.
    EXPECT_EQ(register_page(state_, "u1", std::nullopt, endpoint()).error(), kPortInUse);
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.last_error; }), kPortInUse);
    EXPECT_EQ(state_.with([](const Inner& inner) { return inner.registered_user; }), "u1");
    // Frees the port so that the same registration can now succeed and clear the message.
    squatter.close();
    ASSERT_TRUE(register_page(state_, "u1", std::nullopt, endpoint()));
    EXPECT_FALSE(state_.with([](const Inner& inner) { return inner.last_error; }));
    EXPECT_FALSE(initialize(a_.token).empty());
}

}  // namespace
}  // namespace talvoy::mcp
