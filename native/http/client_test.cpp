/*
 * Runs the HTTP client against a fake HTTPS server that answers for two host names, and checks
 * both what the client hands back and what the server recorded. In the fixture's tests, answers
 * are scripted first, then a request goes out through a client whose network settings lead to the
 * fake, and last the Outcome is compared with the server's log or its connection count. The
 * certificate authority is shared by the suite, while the server belongs to a single test, so
 * scripts and counts start afresh. The memory and descriptor checks read Linux's /proc. The tests
 * at the end cover the URL and host mapping helpers and need no server.
 */
#include "http/client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "fakes/fake_server.h"

namespace talvoy::http {
namespace {

using fakes::Answer;
using namespace std::chrono_literals;

constexpr const char* kHost = "api.example.com";
constexpr const char* kOtherHost = "cdn.example.net";

class ClientTest : public ::testing::Test {
protected:
    // Runs once before the first fixture object is built. The order matters: the server_ member
    // dereferences authority_ in its initializer, so the authority has to exist by then.
    static void SetUpTestSuite() { authority_ = new fakes::TestAuthority(); }
    static void TearDownTestSuite() { delete authority_; }

    // The defaults suit a plain exchange: no policy, so a redirect comes back as the response, ten
    // seconds in all, and bodies up to 1 << 20 bytes (1 MiB). A timeout of 0ms means no limit.
    Client client(RedirectPolicy policy = nullptr, std::chrono::milliseconds timeout = 10s,
                  std::uint64_t max_body = 1 << 20) {
        Settings settings;
        settings.total_timeout = timeout;
        // Has to be set, because Settings starts at 0, which takes no body at all.
        settings.max_body_bytes = max_body;
        settings.redirects = std::move(policy);
        // Carries both the mapping that sends the real host names to the fake and the CA file that
        // makes its certificate acceptable. Without the second, the handshake fails, as the
        // untrusted certificate test shows.
        settings.network = server_.network();
        return Client(settings);
    }

    static fakes::TestAuthority* authority_;
    // Not static: GoogleTest builds a new fixture object for each test, so requests and
    // connections counted in one test don't show up in the next.
    fakes::FakeServer server_{*authority_, {kHost, kOtherHost}};
};

fakes::TestAuthority* ClientTest::authority_ = nullptr;

// Accepts any target and counts no hops itself, so a scripted chain used with it has to end in an
// answer that is not a redirect.
RedirectPolicy follow_all() {
    return [](const std::string&, const std::vector<std::string>&) { return true; };
}

TEST_F(ClientTest, SendsToTheRealHostNameThroughTheMappingAndKeepsHeadersAndBody) {
    // The script names the path alone. The request adds ?limit=2, which the server logs separately
    // as the query.
    server_.script("POST", "/v1/things", Answer::json(201, {{"ok", true}}).with_header("X-Trace", "7"));
    Request request{"POST", std::string("https://") + kHost + "/v1/things?limit=2",
                    {{"Authorization", "Bearer abc"}, {"Content-Type", "application/json"}},
                    std::string(R"({"a":1})")};
    const auto outcome = client().send(request);
    // Must stop the test on failure, since response() on an Outcome that holds an error throws.
    // The streamed error() is evaluated only when the assertion fails, so it is not reached on
    // success, where it would throw in turn.
    ASSERT_TRUE(outcome.ok()) << outcome.error().detail;
    EXPECT_EQ(outcome.response().status, 201);
    EXPECT_EQ(outcome.response().body, R"({"ok":true})");
    // Asks in lower case for a header sent as X-Trace, so this also covers the caseless lookup.
    ASSERT_NE(outcome.response().header("x-trace"), nullptr);
    EXPECT_EQ(*outcome.response().header("x-trace"), "7");

    const auto logged = server_.requests();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].host, kHost);
    EXPECT_EQ(logged[0].query, "limit=2");
    EXPECT_EQ(logged[0].header("Authorization"), "Bearer abc");
    EXPECT_EQ(logged[0].header("Content-Type"), "application/json");
    EXPECT_EQ(logged[0].body, R"({"a":1})");
}

TEST_F(ClientTest, ConnectionsAreKeptAndReusedAcrossRequestsAndClients) {
    server_.route("*", "*", [](const fakes::RecordedRequest&) { return Answer::empty(200); });
    // An ASSERT in here leaves the lambda, not the test, so a failed request is reported and the
    // sending goes on.
    const auto send = [&](const Client& with, const char* host, std::string method = "PUT") {
        Request request{std::move(method), std::string("https://") + host + "/parts/1", {}, std::string(4096, 'p')};
        const auto outcome = with.send(request);
        ASSERT_TRUE(outcome.ok()) << outcome.error().detail;
    };
    const Client first = client();
    for (int i = 0; i < 5; ++i) send(first, kHost);
    // Each of these clients is gone before the next one is made. The connection survives because
    // it is kept for the process, not for the client.
    for (int i = 0; i < 5; ++i) send(client(), kHost);  // a new client each time, as callers make them
    EXPECT_EQ(server_.request_count(), 10u);
    EXPECT_EQ(server_.connection_count(), 1u);

    // Both host names lead to the same fake, yet a connection kept for one must not serve the
    // other. The GET that follows shows that a change of method does not cost a further
    // connection.
    send(first, kOtherHost);
    send(first, kOtherHost, "GET");
    EXPECT_EQ(server_.connection_count(), 2u);  // one more for the other host

    // Requests at the same time each need a connection of their own, and only those.
    server_.clear_log();
    // One Client is shared by four threads on purpose, to exercise the promise that send() is
    // thread-safe. The threads capture locals by reference, so they must be joined before the test
    // returns.
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < 5; ++i) send(first, kHost);
        });
    for (auto& sender : senders) sender.join();
    EXPECT_EQ(server_.request_count(), 20u);
    // An upper bound rather than an exact number: at most four requests are in flight at once, but
    // when threads don't overlap, one can take over a connection another has finished with.
    EXPECT_LE(server_.connection_count(), 4u);
}

// The client's connections to the fake: sockets whose peer is the fake's port.
std::vector<int> connections_to(int port) {
    std::vector<int> found;
    // Each entry is named after an open descriptor's number. The listing includes files, pipes and
    // the descriptor used to read this directory, so the loop has to sort out the sockets.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        // Set anew on each pass, because getpeername overwrites it with the size of the address it
        // found.
        socklen_t length = sizeof peer;
        // Fails for anything that is not a connected socket, which drops those entries. Comparing
        // the peer's port, not the local one, picks the client's end: an accepted socket on the
        // server's side has the client's port as its peer.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port)
            found.push_back(fd);
    }
    return found;
}

TEST_F(ClientTest, KeptConnectionsDoNotPassIntoStartedPrograms) {
    server_.script("GET", "/kept", Answer::empty(204));
    ASSERT_TRUE(client().send({"GET", std::string("https://") + kHost + "/kept", {}, std::nullopt}).ok());
    const auto kept = connections_to(server_.port());
    // Without this, an empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(kept.empty());
    // A descriptor without FD_CLOEXEC would be inherited across exec, and the started program
    // could hold the connection open after this process closed it.
    for (const int fd : kept) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
}

TEST_F(ClientTest, AConnectionThatBrokeOffIsNotUsedAgain) {
    Answer truncated = Answer::json(200, {{"long", std::string(1000, 'x')}});
    truncated.framing = Answer::Framing::truncated;
    server_.script("GET", "/broken", truncated);
    server_.script("GET", "/after", Answer::empty(204));
    const Client with = client();
    EXPECT_FALSE(with.send({"GET", std::string("https://") + kHost + "/broken", {}, std::nullopt}).ok());
    const auto after = with.send({"GET", std::string("https://") + kHost + "/after", {}, std::nullopt});
    ASSERT_TRUE(after.ok()) << after.error().detail;
    EXPECT_EQ(after.response().status, 204);
    // Two connections for two requests: the second request had to open its own, since the first
    // connection ended in the middle of a body.
    EXPECT_EQ(server_.connection_count(), 2u);
}

TEST_F(ClientTest, UntrustedCertificateGivesNoResponse) {
    Settings settings;
    settings.total_timeout = 10s;
    settings.network = server_.network();
    // The host mapping stays in place, so the client does reach the fake and fails at the
    // certificate, not at connecting.
    settings.network.extra_ca_file.clear();
    const auto outcome = Client(settings).send({"GET", std::string("https://") + kHost + "/", {}, {}});
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, TransportError::Kind::no_response);
    // The certificate is checked before any request is sent, so the server must not have seen one.
    EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(ClientTest, BodyFramingsAndBrokenBodies) {
    Answer chunked = Answer::json(200, {{"n", 1}});
    chunked.framing = Answer::Framing::chunked;
    server_.script("GET", "/chunked", chunked);
    Answer truncated = Answer::json(200, {{"long", std::string(4000, 'x')}});
    truncated.framing = Answer::Framing::truncated;
    server_.script("GET", "/truncated", truncated);
    server_.script("DELETE", "/empty", Answer::empty(204));

    const auto url = std::string("https://") + kHost;
    const auto whole = client().send({"GET", url + "/chunked", {}, {}});
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole.response().body, R"({"n":1})");
    // A chunked answer announces no length, so the end of the body is found from the chunks
    // themselves.
    EXPECT_EQ(whole.response().header("Content-Length"), nullptr);

    const auto broken = client().send({"GET", url + "/truncated", {}, {}});
    ASSERT_FALSE(broken.ok());
    // The headers did arrive, which sets this apart from no_response. The caller gets the error
    // alone and not the part of the body that came through.
    EXPECT_EQ(broken.error().kind, TransportError::Kind::body_unreadable);

    const auto empty = client().send({"DELETE", url + "/empty", {}, {}});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.response().status, 204);
    EXPECT_TRUE(empty.response().body.empty());
}

// The highest resident size this process has had, and its resident size now, in bytes.
std::uint64_t peak_resident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB. It is a high-water mark for the whole process and never falls,
    // so it includes the peaks of earlier tests.
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}
std::uint64_t resident_now() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    // The fields are counted in pages, and the resident size is the second, so the first is read
    // just to get past it. With 4096-byte pages, 2560 resident pages make 10 MiB.
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// What the process may hold beyond the body: its own buffers, and under AddressSanitizer the
// freed memory its quarantine keeps resident (256 MiB by default) and its shadow memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kMemorySlack = std::uint64_t{16 + 256 + 16} << 20;
#else
// 16 MiB, against 288 MiB (16 + 256 + 16) in the sanitizer build.
constexpr std::uint64_t kMemorySlack = 16 << 20;
#endif

TEST_F(ClientTest, BodiesPastTheLimitAreCutAtTheLimit) {
    constexpr std::uint64_t kLimit = 32 << 20;
    // 32 times the limit, so a client that held the whole body would go far past the ceiling
    // below, even with the sanitizer's slack: 32 + 288 is 320 MiB, against 1024.
    constexpr std::uint64_t kServed = std::uint64_t{1} << 30;
    const auto streamed = [](Answer::Framing framing, std::uint64_t length) {
        Answer answer = Answer::empty(200);
        answer.framing = framing;
        answer.streamed_length = length;
        return answer;
    };
    const auto url = std::string("https://") + kHost;
    // Three ways past the limit: a Content-Length that is already too large, a body without a
    // length that has to be counted as it arrives, and a length just one byte over.
    server_.script("GET", "/declared", streamed(Answer::Framing::streamed_declared, kServed));
    server_.script("GET", "/undeclared", streamed(Answer::Framing::streamed_undeclared, kServed));
    server_.script("GET", "/one-over", streamed(Answer::Framing::streamed_declared, kLimit + 1));

    // Only the limit's worth may ever be held, whatever the server sends.
    const std::uint64_t peak_before = peak_resident();
    // The recorded peak can't go down, so a higher one left by an earlier test has to be allowed.
    // Otherwise the bound is the present size plus the 32 MiB limit and the slack.
    const std::uint64_t ceiling = std::max(peak_before, resident_now() + kLimit + kMemorySlack);
    for (const char* path : {"/declared", "/undeclared", "/one-over"}) {
        const auto outcome = client(nullptr, 60s, kLimit).send({"GET", url + path, {}, {}});
        ASSERT_FALSE(outcome.ok()) << path;
        EXPECT_EQ(outcome.error().kind, TransportError::Kind::body_too_large) << path;
    }
    EXPECT_LE(peak_resident(), ceiling) << "peak before: " << peak_before;

    // A body of exactly the limit is taken whole, announced or not.
    server_.script("GET", "/exact", streamed(Answer::Framing::streamed_undeclared, kLimit));
    // Same method and path as the line before: the answers are used in the order they were
    // scripted, so the first pass of the loop gets the unannounced body and the second the
    // announced one.
    server_.script("GET", "/exact", streamed(Answer::Framing::streamed_declared, kLimit));
    for (int i = 0; i < 2; ++i) {
        const auto exact = client(nullptr, 60s, kLimit).send({"GET", url + "/exact", {}, {}});
        ASSERT_TRUE(exact.ok()) << exact.error().detail;
        EXPECT_EQ(exact.response().body.size(), kLimit);
        EXPECT_EQ(exact.response().body.find_first_not_of('x'), std::string::npos);
    }
}

TEST_F(ClientTest, ASinkTakesTheBodyPieceByPieceWithinTheLimit) {
    constexpr std::uint64_t kLimit = 64 << 20;
    const auto url = std::string("https://") + kHost;
    Answer big = Answer::empty(200);
    big.framing = Answer::Framing::streamed_declared;
    big.streamed_length = kLimit;
    server_.script("GET", "/big", big);
    // One byte over and with no length announced, so the excess shows only by counting, even
    // though the body goes to a sink and is not held.
    big.streamed_length = kLimit + 1;
    big.framing = Answer::Framing::streamed_undeclared;
    server_.script("GET", "/over", big);
    server_.script("GET", "/moved", Answer::redirect(302, "/elsewhere"));
    server_.script("GET", "/stop", Answer::json(200, {{"a", 1}}));

    std::uint64_t taken = 0;
    std::size_t largest_piece = 0;
    Request request{"GET", url + "/big", {}, {}};
    Watch watch;
    watch.body_sink = [&](std::string_view piece) {
        taken += piece.size();
        largest_piece = std::max(largest_piece, piece.size());
        // Answers false at the first byte that is not the filler, which would end the exchange as
        // aborted. A successful outcome therefore also vouches for the content.
        return piece.find_first_not_of('x') == std::string_view::npos;
    };
    // A quarter of the limit plus the slack: 16 + 16 = 32 MiB in a plain build, half of the 64 MiB
    // body, so holding it whole would show. The present size is used and not the peak, which
    // earlier tests may have raised.
    const std::uint64_t ceiling = resident_now() + kLimit / 4 + kMemorySlack;
    auto outcome = client(nullptr, 60s, kLimit).send(request, watch);
    ASSERT_TRUE(outcome.ok()) << outcome.error().detail;
    EXPECT_EQ(taken, kLimit);
    EXPECT_TRUE(outcome.response().body.empty());
    EXPECT_LT(largest_piece, std::size_t{1} << 20);
    EXPECT_LE(resident_now(), ceiling);

    request.url = url + "/over";
    outcome = client(nullptr, 60s, kLimit).send(request, watch);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, TransportError::Kind::body_too_large);

    // The /over exchange went through the same sink and added to the count, so it has to be
    // cleared before checking that the redirect delivers nothing.
    taken = 0;
    request.url = url + "/moved";
    outcome = client(nullptr, 60s, kLimit).send(request, watch);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.response().status, 302);
    EXPECT_EQ(taken, 0u);

    request.url = url + "/stop";
    watch.body_sink = [](std::string_view) { return false; };
    outcome = client(nullptr, 60s, kLimit).send(request, watch);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, TransportError::Kind::aborted);
}

TEST_F(ClientTest, AnAbortCheckEndsAStalledExchange) {
    Answer stalled = Answer::json(200, {{"late", true}});
    stalled.delay = Answer::never;
    server_.script("PUT", "/part", stalled);
    // Queued behind the stalled answer for the second send, which repeats the same request.
    server_.script("PUT", "/part", Answer::empty(200));
    std::atomic<int> looks{0};
    Request request{"PUT", std::string("https://") + kHost + "/part", {}, std::string(1000, 'p')};
    Watch watch;
    // True on the third look. At about 100 ms between looks, the exchange is given up after
    // roughly 300 ms.
    watch.abort = [&] { return ++looks == 3; };
    // 0ms switches the time limit off, so the abort check is what ends this exchange, not a
    // time-out.
    auto outcome = client(nullptr, 0ms).send(request, watch);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, TransportError::Kind::aborted);
    // Exactly three: once the check has answered true it must not be asked again.
    EXPECT_EQ(looks, 3);

    watch.abort = [] { return false; };
    outcome = client(nullptr, 0ms).send(request, watch);
    ASSERT_TRUE(outcome.ok()) << outcome.error().detail;
    EXPECT_EQ(outcome.response().status, 200);
    // The repeated request must carry its whole body again, although the first attempt was cut
    // off.
    EXPECT_EQ(server_.requests().back().body, std::string(1000, 'p'));
}

TEST_F(ClientTest, TimeLimitAndRefusedConnectionGiveNoResponse) {
    Answer slow = Answer::json(200, {{"late", true}});
    // Five times the client's 300 ms limit, so the time runs out before any header arrives and the
    // kind is no_response, not body_unreadable.
    slow.delay = 1500ms;
    server_.script("GET", "/slow", slow);
    const auto late = client(nullptr, 300ms).send({"GET", std::string("https://") + kHost + "/slow", {}, {}});
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().kind, TransportError::Kind::no_response);

    Settings settings;
    settings.total_timeout = 5s;
    settings.network.connect_to.push_back({kHost, 443, "127.0.0.1", 1});  // nothing listens there
    const auto refused = Client(settings).send({"GET", std::string("https://") + kHost + "/", {}, {}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, TransportError::Kind::no_response);
}

TEST_F(ClientTest, RedirectsAreHandedBackWithoutAPolicy) {
    server_.script("GET", "/a", Answer::redirect(302, "/b"));
    const auto outcome = client().send({"GET", std::string("https://") + kHost + "/a", {}, {}});
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.response().status, 302);
    // The target was never requested: a single request reached the server.
    EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(ClientTest, PolicySeesEveryHopAndTheVisitedChain) {
    const auto base = std::string("https://") + kHost;
    server_.script("GET", "/a", Answer::redirect(301, "/b"));
    server_.script("GET", "/b", Answer::redirect(307, base + "/c?x=1"));
    server_.script("GET", "/c", Answer::json(200, {{"done", true}}));
    // Keeps copies of both arguments, so each call's view of the chain can be compared after the
    // exchange has ended.
    std::vector<std::pair<std::string, std::vector<std::string>>> asked;
    const auto outcome = client([&](const std::string& target, const std::vector<std::string>& visited) {
                             asked.emplace_back(target, visited);
                             return true;
                         }).send({"GET", base + "/a", {}, {}});
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.response().status, 200);
    EXPECT_EQ(outcome.response().url, base + "/c?x=1");
    // One call for each of the two redirects and none for the final 200. It also guards the
    // indexing below.
    ASSERT_EQ(asked.size(), 2u);
    // The server sent the relative /b, and the policy sees it already resolved to a full URL.
    EXPECT_EQ(asked[0].first, base + "/b");
    EXPECT_EQ(asked[0].second, std::vector<std::string>{base + "/a"});
    EXPECT_EQ(asked[1].first, base + "/c?x=1");
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The single-element list above has no such comma and needs none.
    EXPECT_EQ(asked[1].second, (std::vector<std::string>{base + "/a", base + "/b"}));
}

TEST_F(ClientTest, CredentialsAreDroppedWhenARedirectLeavesTheHost) {
    const auto base = std::string("https://") + kHost;
    // The last argument ties the answer to one host, so the test depends on each hop going to the
    // right name and not just to the right path.
    server_.script("GET", "/same", Answer::redirect(302, "/next"), kHost);
    server_.script("GET", "/next", Answer::redirect(302, std::string("https://") + kOtherHost + "/away"),
                   kHost);
    server_.script("GET", "/away", Answer::json(200, {{"ok", true}}), kOtherHost);
    const auto outcome =
        client(follow_all()).send({"GET", base + "/same", {{"Authorization", "Bearer secret"}, {"Accept", "application/json"}}, {}});
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.response().status, 200);
    const auto logged = server_.requests();
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].header("Authorization"), "Bearer secret");
    // /next is on the same host, so the credentials go along.
    EXPECT_EQ(logged[1].header("Authorization"), "Bearer secret");
    EXPECT_EQ(logged[2].host, kOtherHost);
    // The recorded request gives an empty string for a header that was not sent. Accept, checked
    // next, still arrives, so the hop drops credentials and not all of the caller's headers.
    EXPECT_EQ(logged[2].header("Authorization"), "");
    EXPECT_EQ(logged[2].header("Accept"), "application/json");
}

TEST_F(ClientTest, SeeOtherTurnsAPostIntoAGetWithoutBody) {
    const auto base = std::string("https://") + kHost;
    server_.script("POST", "/form", Answer::redirect(303, "/result"));
    // Scripted for GET, the method the client has to switch to after a 303.
    server_.script("GET", "/result", Answer::json(200, {{"ok", true}}));
    const auto outcome = client(follow_all()).send(
        {"POST", base + "/form", {{"Content-Type", "application/json"}}, std::string("{}")});
    ASSERT_TRUE(outcome.ok());
    const auto logged = server_.requests();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].method, "GET");
    EXPECT_TRUE(logged[1].body.empty());
    // Content-Type described the body, so it has to go together with it.
    EXPECT_EQ(logged[1].header("Content-Type"), "");
}

TEST(UrlHelpers, ResolveLocationAndOrigin) {
    // A relative reference replaces the last path segment and drops the base's query. In the next
    // case, //b.example/p takes nothing but the scheme from the base.
    EXPECT_EQ(resolve_location("https://a.example/x/y?q=1", "z"), "https://a.example/x/z");
    EXPECT_EQ(resolve_location("https://a.example/x/y", "//b.example/p"), "https://b.example/p");
    EXPECT_EQ(resolve_location("https://a.example/x", "http://c.example/"), "http://c.example/");
    EXPECT_EQ(resolve_location("not a url", "/p"), "");

    // The host comes back in lower case, and the port the URL leaves out is filled in as 443 from
    // the scheme.
    EXPECT_EQ(origin_of("https://API.Example.com/v1"), (Origin{"https", "api.example.com", 443}));
    EXPECT_EQ(origin_of("https://a.example:8443/"), (Origin{"https", "a.example", 8443}));
    EXPECT_FALSE(origin_of("nonsense").has_value());
    EXPECT_EQ(reason_phrase(404), "Not Found");
    EXPECT_EQ(reason_phrase(599), "");
}

TEST(HostMapping, ReadsCurlsFormAndRefusesBrokenOnes) {
    auto plain = parse_connect_to("api.appstoreconnect.apple.com:443:127.0.0.1:40123");
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->host, "api.appstoreconnect.apple.com");
    EXPECT_EQ(plain->port, 443);
    EXPECT_EQ(plain->address, "127.0.0.1");
    EXPECT_EQ(plain->to_port, 40123);
    auto v6 = parse_connect_to("a.example:8443:[::1]:9");
    ASSERT_TRUE(v6.ok());
    // The colons inside the brackets don't separate fields, and the brackets stay part of the
    // address.
    EXPECT_EQ(v6->address, "[::1]");
    EXPECT_EQ(v6->to_port, 9);

    // In order: the last port missing, port 0, no host, no address, a port that is not a number, a
    // port just above the highest, 65535, and a trailing space.
    for (const char* broken : {"a.example:443:127.0.0.1", "a.example:443:127.0.0.1:0", ":443:127.0.0.1:1",
                               "a.example:443::1", "a.example:x:127.0.0.1:1", "a.example:443:127.0.0.1:65536",
                               "a.example:443:127.0.0.1:1 "}) {
        auto read = parse_connect_to(broken);
        ASSERT_FALSE(read.ok()) << broken;
        // The message must quote the text exactly as given, including the trailing space of the
        // last case.
        EXPECT_TRUE(read.error().starts_with("invalid host mapping `" + std::string(broken) + "`: ")) << read.error();
    }
}

}  // namespace
}  // namespace talvoy::http
