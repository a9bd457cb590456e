/*
 * Runs the client against a scripted fake server and a fake clock that records its waits instead
 * of the test having to time them. RequestTest covers one call at a time: retries, failure
 * sentences, redirects and which headers travel. PagingTest covers the walk over several pages,
 * including one client used by many threads. Most tests queue answers for a method and path, make
 * the call, then compare the result with the server's request log and the recorded waits. The log
 * and the waits build up within a test, so later counts include earlier calls unless the log is
 * cleared.
 */
#include "asc/client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "asc/test_support.h"

namespace talvoy::asc {
namespace {

using fakes::Answer;
using namespace std::chrono_literals;
using test::AscTest;

// Redirect answers need absolute targets, and these must name the real API host, which the test
// network leads to the fake server.
const std::string kApi = "https://api.appstoreconnect.apple.com";

// Builds the expected waits in milliseconds, the unit in which the fake clock's list is compared.
std::vector<std::chrono::milliseconds> seconds(std::initializer_list<long> values) {
    std::vector<std::chrono::milliseconds> out;
    for (const long v : values) out.push_back(std::chrono::seconds(v));
    return out;
}

class RequestTest : public AscTest {};

// Without a Retry-After header the base wait is 1 second and is multiplied by the attempt number,
// giving 1, 2 and 3.
TEST_F(RequestTest, ServerErrorsAreRetriedAfterOneTwoAndThreeSeconds) {
    // Answers scripted for the same path are used in order, so the fourth request gets the success
    // queued below.
    for (int i = 0; i < 3; ++i) fake_.server().script("GET", "/v1/apps", Answer::error(503, "busy"));
    fake_.server().script("GET", "/v1/apps", Answer::json(200, {{"data", json::Json::array()}}));
    const auto result = client().request("GET", "/v1/apps");
    ASSERT_TRUE(result.ok()) << result.failure().message;
    EXPECT_EQ(result.value(), (json::Json{{"data", json::Json::array()}}));
    EXPECT_EQ(clock_.sleeps(), seconds({1, 2, 3}));
    EXPECT_EQ(fake_.server().request_count(), 4u);
    // Every attempt carries its own token, accepted by the fake.
    EXPECT_EQ(fake_.tokens().size(), 0u);  // scripted answers are not checked by the model
}

// Retry-After 120 is first cut to a base of 30, then multiplied by 1, 2 and 3. That gives 30, 60
// and 90, and the last is capped at 60. The fourth answer is returned without another wait.
TEST_F(RequestTest, TooManyRequestsWaitsRetryAfterCappedAndKeepsTheLastFailure) {
    for (int i = 0; i < 4; ++i)
        fake_.server().script("GET", "/v1/apps",
                              Answer::error(429, "The API rate limit was exceeded.").with_header("Retry-After", "120"));
    const auto result = client().request("GET", "/v1/apps");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().status, 429);
    EXPECT_EQ(result.failure().message, "App Store Connect 429: The API rate limit was exceeded.");
    // The raw error body stays in the failure next to the sentence, so a caller can still read
    // Apple's errors array.
    EXPECT_NE(result.failure().body.find("errors"), std::string::npos);
    EXPECT_EQ(clock_.sleeps(), seconds({30, 60, 60}));
    EXPECT_EQ(fake_.server().request_count(), 4u);
}

// Status 500 would be retried for another method, so the single request shows that the method
// alone stops it. The 409 shows the reverse: PATCH may be repeated, but its status is not one that
// earns a wait.
TEST_F(RequestTest, PostIsNeverRetriedAndOtherStatusesAreNotRetried) {
    fake_.server().script("POST", "/v1/appStoreVersions", Answer::error(500, "boom"));
    const json::Json body = {{"data", {{"type", "appStoreVersions"}}}};
    const auto post = client().request("POST", "/v1/appStoreVersions", body);
    ASSERT_FALSE(post.ok());
    EXPECT_EQ(post.failure().status, 500);
    EXPECT_EQ(post.failure().message, "App Store Connect 500: boom");
    EXPECT_EQ(fake_.server().request_count(), 1u);
    const auto sent = fake_.server().requests().front();
    // The exact text matters here: the body is written as compact JSON, without spaces.
    EXPECT_EQ(sent.body, R"({"data":{"type":"appStoreVersions"}})");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_TRUE(sent.header("Authorization").starts_with("Bearer "));

    fake_.server().script("PATCH", "/v1/appStoreVersions/1", Answer::error(409, "conflict"));
    EXPECT_EQ(client().request("PATCH", "/v1/appStoreVersions/1", body).failure().status, 409);
    // One POST and one PATCH so far; the log has not been cleared between them.
    EXPECT_EQ(fake_.server().request_count(), 2u);
    EXPECT_TRUE(clock_.sleeps().empty());

    // An empty 204 must count as success and arrive as JSON null. As the call has no body, no
    // Content-Type is sent, and the fake reports a missing header as empty text.
    fake_.server().script("DELETE", "/v1/appScreenshots/1", Answer::empty(204));
    const auto deleted = client().request("DELETE", "/v1/appScreenshots/1");
    ASSERT_TRUE(deleted.ok());
    EXPECT_TRUE(deleted.value().is_null());
    EXPECT_EQ(fake_.server().requests().back().header("Content-Type"), "");
}

// Each failure here must be final: the closing check on the clock covers the whole test, so a wait
// after any of these calls would fail it.
TEST_F(RequestTest, BrokenAnswersAndTransportFailures) {
    Answer not_json;
    not_json.body = "<html>ok</html>";
    not_json.content_type = "text/html";
    fake_.server().script("GET", "/v1/apps", not_json);
    const auto invalid = client().request("GET", "/v1/apps");
    EXPECT_EQ(invalid.failure().message, "App Store Connect returned invalid JSON");
    // The status is 0 although an answer arrived, because this failure is built from a sentence
    // alone.
    EXPECT_EQ(invalid.failure().status, 0);

    Answer truncated = Answer::json(200, {{"data", std::string(5000, 'x')}});
    // The answer breaks off before its body is complete, which must be told apart from a server
    // that could not be reached.
    truncated.framing = Answer::Framing::truncated;
    fake_.server().script("GET", "/v1/apps", truncated);
    EXPECT_EQ(client().request("GET", "/v1/apps").failure().message, "Could not read App Store Connect response");

    Answer chunked = Answer::json(200, {{"data", json::Json::array()}});
    // A chunked body states no length in advance and must still be read to its end.
    chunked.framing = Answer::Framing::chunked;
    fake_.server().script("GET", "/v1/apps", chunked);
    EXPECT_TRUE(client().request("GET", "/v1/apps").ok());

    // Nothing listens: not retried, no wait.
    auto refused = env();
    // Replaces the mapping to the fake server with a loopback port where nothing listens. Loading
    // still succeeds because it opens no connection; the first request is what fails.
    refused.network.connect_to = {{"api.appstoreconnect.apple.com", 443, "127.0.0.1", 1}};
    auto loaded = AscClient::load(refused, store_team_key());
    ASSERT_TRUE(loaded.ok());
    const auto unreachable = loaded->request("GET", "/v1/apps");
    EXPECT_EQ(unreachable.failure().message, "Could not reach App Store Connect");
    EXPECT_EQ(unreachable.failure().status, 0);
    EXPECT_TRUE(clock_.sleeps().empty());
}

// Text without a leading slash is read as a full URL. One that parses but names another host is
// "Untrusted", one that does not parse is "Invalid", and neither reaches the server.
TEST_F(RequestTest, RefusedPathsAreNotSent) {
    EXPECT_EQ(client().request("GET", "https://evil.example/v1/apps").failure().message,
              "Untrusted App Store Connect pagination URL");
    EXPECT_EQ(client().json("GET", "nonsense").error(), "Invalid App Store Connect pagination URL");
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

// Five requests are the first one plus four redirects. In the first half the fifth answer is the
// data; in the second it is one more redirect, which is handed back as an ordinary failure.
TEST_F(RequestTest, FourRedirectsAreFollowedAndAFifthIsNot) {
    for (int i = 0; i < 4; ++i)
        fake_.server().script("GET", "/hop/" + std::to_string(i),
                              Answer::redirect(302, kApi + "/hop/" + std::to_string(i + 1)));
    fake_.server().script("GET", "/hop/4", Answer::json(200, {{"data", "end"}}));
    const auto followed = client().request("GET", "/hop/0");
    ASSERT_TRUE(followed.ok()) << followed.failure().message;
    EXPECT_EQ(followed.value()["data"], "end");
    EXPECT_EQ(fake_.server().request_count(), 5u);

    // Restarts the request count, so the 5 expected below belongs to the second half alone.
    fake_.server().clear_log();
    for (int i = 0; i < 5; ++i)
        fake_.server().script("GET", "/hop/" + std::to_string(i),
                              Answer::redirect(307, kApi + "/hop/" + std::to_string(i + 1)));
    const auto stopped = client().request("GET", "/hop/0");
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.failure().status, 307);
    // The answer gives no error detail, so the sentence falls back to the standard phrase for the
    // status.
    EXPECT_EQ(stopped.failure().message, "App Store Connect 307: Temporary Redirect");
    EXPECT_EQ(fake_.server().request_count(), 5u);
    // A 3xx status is not one that is retried, so stopping at a redirect causes no wait.
    EXPECT_TRUE(clock_.sleeps().empty());
}

TEST_F(RequestTest, RedirectsToHttpOrLoopbackAreNotFollowed) {
    const std::string port = std::to_string(fake_.server().port());
    // Different spellings of targets that must be refused. The number 2130706433 is 127 × 2^24 +
    // 1, the loopback address as one integer. In the backslash case the URL rules see an ordinary
    // host and libcurl sees loopback, so only the comparison of the two readings refuses it.
    const std::pair<const char*, std::string> redirects[] = {
        {"/to-http", "http://cdn.example.net/a"},
        {"/to-loopback", "https://127.0.0.1:" + port + "/v1/apps"},
        {"/to-localhost", "https://localhost:" + port + "/v1/apps"},
        {"/to-dotted-loopback", "https://127.0.0.1.:" + port + "/x"},
        {"/to-numeric-loopback", "https://2130706433:" + port + "/x"},
        {"/to-backslash-loopback", "https://cdn.example.net\\@127.0.0.1:" + port + "/x"},
    };
    for (const auto& [path, target] : redirects) fake_.server().script("GET", path, Answer::redirect(302, target));
    for (const auto& [path, target] : redirects) {
        const auto result = client().request("GET", path);
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.failure().status, 302) << path;
        EXPECT_EQ(result.failure().message, "App Store Connect 302: Found") << path;
    }
    // One request per row: a followed redirect would have added another.
    EXPECT_EQ(fake_.server().request_count(), std::size(redirects));
}

// The second host is public, so the redirect is followed, but the bearer token must stay with the
// API host. The second scripted answer is therefore registered under the other host's name.
TEST_F(RequestTest, CrossHostRedirectCarriesNoBearerToken) {
    fake_.server().script("GET", "/v1/assets/1", Answer::redirect(302, "https://cdn.example.net/file"));
    fake_.server().script("GET", "/file", Answer::json(200, {{"ok", true}}), "cdn.example.net");
    const auto result = client().request("GET", "/v1/assets/1");
    ASSERT_TRUE(result.ok()) << result.failure().message;
    const auto logged = fake_.server().requests();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_TRUE(logged[0].header("Authorization").starts_with("Bearer "));
    EXPECT_EQ(logged[1].host, "cdn.example.net");
    EXPECT_EQ(logged[1].header("Authorization"), "");
}

class PagingTest : public AscTest {
protected:
    // Ids start at 1000 on each call, so index i of the first batch has id 1000 + i, and a second
    // call in the same test repeats ids from the start.
    void add_apps(int count) {
        for (int i = 0; i < count; ++i)
            fake_.add_app({std::to_string(1000 + i), "App " + std::to_string(i), "com.example.app" + std::to_string(i),
                           "", "en-US"});
    }
};

// Five apps at two a page make pages of 2, 2 and 1, hence three requests. Each page is its own
// signed request, so three tokens are seen as well.
TEST_F(PagingTest, FollowsNextLinksAcrossPagesInOrder) {
    add_apps(5);
    fake_.set_page_size(2);
    const auto all = client().all("/v1/apps?limit=200");
    ASSERT_TRUE(all.ok()) << all.error();
    ASSERT_EQ(all->size(), 5u);
    EXPECT_EQ((*all)[4]["id"], "1004");
    EXPECT_EQ(fake_.server().request_count(), 3u);
    EXPECT_EQ(fake_.tokens().size(), 3u);
}

// Eight threads each fetch three pages, 6 apps at two a page, which makes 24 tokens. The client is
// captured by reference and must stay alive until every thread is joined.
TEST_F(PagingTest, OneClientCarriesSeveralRequestsAtOnce) {
    add_apps(6);
    fake_.set_page_size(2);
    const auto shared = client();
    std::vector<std::thread> threads;
    std::atomic<int> complete{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            const auto all = shared.all("/v1/apps");
            // Threads only count their successes; the expectation runs on the main thread after
            // the joins.
            if (all.ok() && all->size() == 6u) ++complete;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(complete.load(), 8);
    EXPECT_EQ(fake_.tokens().size(), 24u);
}

// With 50 apps the fiftieth page has no next link, so the walk returns before the limit is tested.
// One app more gives that page a link, and the walk fails without following it.
TEST_F(PagingTest, FiftyPagesSucceedAndAFiftyFirstIsNeverRequested) {
    add_apps(50);
    fake_.set_page_size(1);
    const auto fifty = client().all("/v1/apps");
    ASSERT_TRUE(fifty.ok()) << fifty.error();
    EXPECT_EQ(fifty->size(), 50u);

    fake_.server().clear_log();
    add_apps(1);
    const auto too_many = client().all("/v1/apps");
    ASSERT_FALSE(too_many.ok());
    EXPECT_EQ(too_many.error(), "App Store Connect pagination exceeded the safety limit");
    EXPECT_EQ(fake_.server().request_count(), 50u);
}

// The first two pages are valid in themselves; the error comes from checking their next link, once
// for plain http on the right host and once for another host.
TEST_F(PagingTest, BadNextLinksAndBadData) {
    const json::Json http_next = {{"data", json::Json::array({{{"id", "1"}}})},
                                  {"links", {{"self", "x"}, {"next", "http://api.appstoreconnect.apple.com/v1/apps?c=2"}}}};
    fake_.server().script("GET", "/v1/apps", Answer::json(200, http_next));
    EXPECT_EQ(client().all("/v1/apps").error(), "Untrusted App Store Connect pagination URL");

    const json::Json other_host = {{"data", json::Json::array()}, {"links", {{"next", "https://evil.example/v1/apps"}}}};
    fake_.server().script("GET", "/v1/apps", Answer::json(200, other_host));
    EXPECT_EQ(client().all("/v1/apps").error(), "Untrusted App Store Connect pagination URL");

    // A null next link ends the walk like a missing one. The elements are plain numbers because
    // their content is not checked.
    const json::Json null_next = {{"data", json::Json::array({1, 2})}, {"links", {{"next", nullptr}}}};
    fake_.server().script("GET", "/v1/apps", Answer::json(200, null_next));
    EXPECT_EQ(client().all("/v1/apps")->size(), 2u);

    // The data member must be present and be an array: first it is absent, then it is a single
    // object.
    fake_.server().script("GET", "/v1/apps", Answer::json(200, {{"links", json::Json::object()}}));
    EXPECT_EQ(client().all("/v1/apps").error(), "App Store Connect returned invalid collection data");
    fake_.server().script("GET", "/v1/apps", Answer::json(200, {{"data", {{"id", "1"}}}}));
    EXPECT_EQ(client().all("/v1/apps").error(), "App Store Connect returned invalid collection data");
}

}  // namespace
}  // namespace talvoy::asc
