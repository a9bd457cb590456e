/*
 * Checks the value helpers on literal inputs, then drives a real client against a scripted local
 * server with the fixture's secret store and clock. A typical client test queues answers for a
 * method and path, makes a call, and compares the returned value or error with the server's
 * request log, the recorded sleeps and the stored secret. Queued answers are used up in order, and
 * once none is left the fake's own model of Google Ads replies. Logs, sleeps and the refreshed
 * token carry over between calls within a test, so the order of steps matters.
 */
#include "google_ads/client.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "google_ads/test_support.h"
#include "url/url.h"

namespace talvoy::google_ads {
namespace {

using fakes::Answer;
using json::Json;
using namespace std::chrono_literals;
using test::GoogleAdsTest;

// Scripts are keyed on this exact path, so a dashed customer ID only meets its scripted answer if
// the client has normalized it first.
const std::string kSearchPath = "/v24/customers/1234567890/googleAds:search";

// An empty expected value marks an input that must be refused. Only "-" is dropped, so spaces
// fail; "12345678a0" has the right length but holds a letter, and the last case starts with a
// full-width digit, which is three bytes in UTF-8 and no ASCII digit.
TEST(GoogleAdsValues, CustomerIdsKeepOnlyTenDigitsAfterDashesGo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"123-456-7890", "1234567890"}, {"1-2-3-4-5-6-7-8-9-0", "1234567890"}, {"1234567890", "1234567890"},
        {"123 456 7890", ""}, {"12345678901", ""}, {"12345678a0", ""}, {"", ""}, {"１234567890", ""}};
    for (const auto& [text, expected] : cases) {
        const auto id = normalize_customer_id(text);
        if (expected.empty()) {
            ASSERT_FALSE(id.ok()) << text;
            EXPECT_EQ(id.error(), "Google Ads customer ID must contain 10 digits");
        } else {
            ASSERT_TRUE(id.ok()) << text;
            EXPECT_EQ(*id, expected);
        }
    }
}

TEST(GoogleAdsValues, ResourceNamesIdsAndNumbers) {
    EXPECT_EQ(resource_id("customers/1/campaigns/42"), "42");
    EXPECT_EQ(resource_id("42"), "42");
    // A trailing slash gives an empty ID, not the name of the collection before it.
    EXPECT_EQ(resource_id("customers/1/campaigns/"), "");
    EXPECT_EQ(*resource_name(Json::parse(R"({"results":[{"resourceName":"customers/1/campaigns/9"}]})")),
              "customers/1/campaigns/9");
    // No results, an empty list, an object in place of the list, and a name that is not a string
    // must all end in the same error instead of an exception.
    for (const char* reply : {"{}", R"({"results":[]})", R"({"results":{}})", R"({"results":[{"resourceName":7}]})"})
        EXPECT_EQ(resource_name(Json::parse(reply)).error(), "Google Ads did not return a resource name") << reply;

    EXPECT_EQ(number_string(Json(42)), "42");
    EXPECT_EQ(number_string(Json("42")), "42");
    EXPECT_EQ(number_string(Json(-7)), "-7");
    // Fractions, null and booleans give empty text, so a caller never sees a rounded or converted
    // number.
    EXPECT_EQ(number_string(Json(1.5)), "");
    EXPECT_EQ(number_string(Json()), "");
    EXPECT_EQ(number_string(Json(true)), "");
    // 18446744073709551615 is above the signed 64-bit maximum of 9223372036854775807; it must give
    // empty text and not wrap round to -1.
    EXPECT_EQ(number_string(Json(std::numeric_limits<std::uint64_t>::max())), "");
}

TEST(GoogleAdsValues, ErrorMessagesTakeTheFirstErrorAndItsFieldPath) {
    // The detailed message wins over the top-level one. Of the four path elements, the one with
    // only an index has no name and is skipped, which leaves operations.create.amount_micros.
    const std::string with_path = R"({"error":{"message":"Request contains an invalid argument.","details":[{"errors":[
        {"message":"Too low.","location":{"fieldPathElements":[{"fieldName":"operations","index":0},
        {"index":3},{"fieldName":"create"},{"fieldName":"amount_micros"}]}}]}]}})";
    // With no named element the bracketed path is left out altogether, not printed as empty
    // brackets.
    const std::string no_names = R"({"error":{"message":"top","details":[{"errors":[
        {"message":"Too low.","location":{"fieldPathElements":[{"index":1}]}}]}]}})";
    // The first detailed error has no message here, so the top-level message is used.
    const std::string no_detail_message = R"({"error":{"message":"top","details":[{"errors":[{"location":{}}]}]}})";
    struct Case {
        long status;
        std::string body;
        std::optional<std::string> request;
        std::string expected;
    };
    // A body that is HTML or empty falls back to a fixed sentence. The last status adds up to 599,
    // which has no standard reason phrase, so the placeholder text has to appear.
    const std::vector<Case> cases = {
        {400, with_path, "abc123", "Too low. [operations.create.amount_micros] (400 Bad Request, request abc123)"},
        {400, no_names, std::nullopt, "Too low. (400 Bad Request)"},
        {403, no_detail_message, std::nullopt, "top (403 Forbidden)"},
        {502, "<html>bad gateway</html>", std::nullopt, "Google Ads rejected the request (502 Bad Gateway)"},
        {299 + 300, "", "r", "Google Ads rejected the request (599 <unknown status code>, request r)"},
    };
    for (const auto& c : cases) EXPECT_EQ(google_error(c.status, c.body, c.request), c.expected);
}

TEST(GoogleAdsValues, RedactionReplacesEverySecretButTheClientIdAndTokenUrl) {
    // The fields are set by position, so reordering the struct would quietly change which of these
    // values count as secrets.
    const GoogleAdsSecret secret{"DEV", "client-id", "SECRET", "https://oauth2.googleapis.com/token", "REFRESH",
                                 "ACCESS", 0};
    // "DEVDEV" shows that every occurrence is replaced, not just the first one.
    EXPECT_EQ(redact_google_secrets("DEV SECRET REFRESH ACCESS client-id DEVDEV", secret),
              "[redacted] [redacted] [redacted] [redacted] client-id [redacted][redacted]");
    // An empty secret has to be skipped: an empty search text matches at every position and would
    // spoil the message.
    GoogleAdsSecret empty_access = secret;
    empty_access.access_token.clear();
    EXPECT_EQ(redact_google_secrets("plain text", empty_access), "plain text");
}

class ClientTest : public GoogleAdsTest {};

TEST_F(ClientTest, LoadRefusesOtherKindsMissingItemsAndBrokenSecrets) {
    EXPECT_EQ(GoogleAdsClient::load(env(), "asc:1").error(), "Invalid Google Ads credential");
    // The kind of the reference is checked before the store is touched, hence no reads.
    EXPECT_EQ(secrets_.reads(), 0u);
    EXPECT_EQ(GoogleAdsClient::load(env(), "google_ads:missing").error(), "Credential is unavailable");
    // Removing one field leaves well-formed JSON, so this failure comes from reading the record
    // and not from parsing the text.
    Json partial = vault::to_json(secret());
    partial.erase("expiresAt");
    EXPECT_EQ(GoogleAdsClient::load(env(), store_text(json::compact(partial))).error(),
              "Stored Google Ads credential is invalid");
}

TEST_F(ClientTest, RefreshesWhenFiveMinutesOrLessRemainAndWritesTheTokenBack) {
    const std::int64_t now = clock_.now_ms() / 1000;
    GoogleAdsSecret fresh = secret();
    fresh.access_token = "still-good";
    // One second above the margin of 300, so the stored token is sent as it is.
    fresh.expires_at = now + 301;
    auto unchanged = client(store(fresh));
    fake_.server().script("GET", "/v24/customers:listAccessibleCustomers", Answer::json(200, Json::object()));
    ASSERT_TRUE(unchanged.request("GET", unchanged.api_url("/customers:listAccessibleCustomers")).ok());
    EXPECT_EQ(fake_.server().requests().back().header("Authorization"), "Bearer still-good");

    fake_.server().clear_log();
    GoogleAdsSecret due = secret();
    due.access_token = "about-to-expire";
    // Exactly at the margin. Together with the 301 case this pins the comparison as inclusive.
    due.expires_at = now + 300;
    const std::string reference = store(due);
    auto refreshed = client(reference);
    const auto reply = refreshed.request("GET", refreshed.api_url("/customers:listAccessibleCustomers"));
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(*reply, (Json{{"resourceNames", {"customers/1234567890"}}}));

    const auto log = fake_.server().requests();
    // The token request has to come first, since the API request carries the token it returned.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/token");
    EXPECT_EQ(log[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[0].body, url::form_encode({{"client_id", test::kClientId},
                                             {"client_secret", test::kClientSecret},
                                             {"refresh_token", test::kRefreshToken},
                                             {"grant_type", "refresh_token"}}));
    const GoogleAdsSecret written = stored(reference);
    EXPECT_EQ(log[1].header("Authorization"), "Bearer " + written.access_token);
    EXPECT_EQ(log[1].header("developer-token"), test::kDeveloperToken);
    EXPECT_EQ(log[1].header("Accept"), "application/json");
    EXPECT_EQ(log[1].header("login-customer-id"), "");
    // Exact equality works because the test clock does not move between reading `now` and the
    // refresh.
    EXPECT_EQ(written.expires_at, now + 3599);
    // Putting the old token and expiry back into a copy lets one comparison cover all the other
    // fields.
    GoogleAdsSecret rest = written;
    rest.access_token = due.access_token;
    rest.expires_at = due.expires_at;
    EXPECT_EQ(rest, due);  // only the token and its expiry changed
    // The client's own copy must match the stored one; otherwise its next call would still work
    // from the old token and expiry.
    EXPECT_EQ(refreshed.secret(), written);
}

TEST_F(ClientTest, RefreshFailuresEndTheCallAtOnce) {
    struct Case {
        Answer answer;
        std::string expected;
    };
    // A 503 from the token endpoint ends the call, although the same status from the API is
    // retried. The two 200 replies fail on their content: one lacks "expires_in", the other has it
    // as a string.
    const std::vector<Case> cases = {
        {Answer::json(503, {{"error", "unavailable"}}), "Google Ads authorization expired. Reconnect the account."},
        {Answer::json(400, {{"error", "invalid_grant"}}), "Google Ads authorization expired. Reconnect the account."},
        {Answer::json(200, {{"access_token", "a"}}), "Google returned an invalid OAuth response"},
        {Answer::json(200, {{"access_token", "a"}, {"expires_in", "3599"}}), "Google returned an invalid OAuth response"},
    };
    for (const auto& c : cases) {
        fake_.server().clear_log();
        fake_.server().script("POST", "/token", c.answer);
        // The fixture's default secret is already due for a refresh, so the first request of each
        // search goes to the token endpoint.
        const std::string reference = store(secret());
        auto google = client(reference);
        const auto reply = google.search(test::kCustomer, "SELECT customer.id FROM customer");
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(reply.error(), c.expected);
        EXPECT_EQ(fake_.server().request_count(), 1u);  // never retried, nothing sent to the API
        // A failed refresh must leave the stored item as it was, including the refresh token that
        // a later attempt needs.
        EXPECT_EQ(stored(reference), secret());
    }
    EXPECT_TRUE(clock_.sleeps().empty());
}

TEST_F(ClientTest, ThrottledAndUnavailableRepliesAreRetriedWithDoublingWaits) {
    auto google = client();
    // Each answer gets its own request ID, so the error text shows which one was reported: r3, the
    // last.
    for (int i = 0; i < 4; ++i)
        fake_.server().script("POST", kSearchPath,
                              Answer::json(503, {{"error", {{"message", "The service is unavailable."}}}})
                                  .with_header("request-id", "r" + std::to_string(i)));
    const auto failed = google.search("123-456-7890", "SELECT customer.id FROM customer");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "The service is unavailable. (503 Service Unavailable, request r3)");
    EXPECT_EQ(clock_.sleeps(), (std::vector<base::Millis>{300ms, 600ms, 1200ms, 2400ms}));

    // Only one 429 is queued, so the second attempt is answered by the fake's model and succeeds.
    fake_.server().script("POST", kSearchPath, Answer::json(429, Json::object()));
    const auto recovered = google.search(test::kCustomer, "SELECT customer.id FROM customer");
    ASSERT_TRUE(recovered.ok()) << recovered.error();
    EXPECT_EQ(recovered->at("results").size(), 1u);
    // The sleep log is never cleared in this test: four waits from the failed search and one from
    // this recovery make five.
    EXPECT_EQ(clock_.sleeps().size(), 5u);

    // A 500 is not treated as temporary, and a 401 does not lead to a refresh and a second try;
    // each of these sends exactly one request.
    for (const int status : {500, 401, 400}) {
        fake_.server().clear_log();
        fake_.server().script("POST", kSearchPath, Answer::json(status, Json::object()));
        EXPECT_FALSE(google.search(test::kCustomer, "SELECT customer.id FROM customer").ok());
        EXPECT_EQ(fake_.server().request_count(), 1u) << status;
    }
    EXPECT_EQ(clock_.sleeps().size(), 5u);
}

TEST_F(ClientTest, RepliesAreReadAsJsonAndErrorsAreRedacted) {
    auto google = client();
    // The refresh must be over before the token is copied, because a scripted error below quotes
    // the token the client really holds.
    ASSERT_TRUE(google.search(test::kCustomer, "SELECT customer.id FROM customer").ok());  // refreshes
    const std::string access = google.secret().access_token;

    // Five answers are queued up front and used in order by the five searches at the end, so the
    // two lists must stay in step.
    fake_.server().script("POST", kSearchPath, Answer::json(200, Json()).with_header("x", "y"));
    Answer blank = Answer::empty(200);
    // A body of nothing but white space counts as empty and reads as {}, unlike the literal null
    // before it.
    blank.body = " \n\t ";
    fake_.server().script("POST", kSearchPath, blank);
    Answer text = Answer::empty(200);
    text.body = "not json";
    fake_.server().script("POST", kSearchPath, text);
    fake_.server().script("POST", kSearchPath,
                          Answer::json(403, {{"error", {{"message", "token " + access + " and " +
                                                                       test::kDeveloperToken + " refused"}}}})
                              .with_header("google-ads-request-id", "g-1"));
    Answer odd_id = Answer::json(404, Json::object());
    // "request-id" is present but not plain ASCII. The expected error has no ID at all, so the
    // client does not fall back to the second header, which the answer before this one shows it
    // reads when it is the only one.
    odd_id.headers = {{"request-id", "caf\xc3\xa9"}, {"google-ads-request-id", "g-2"}};
    fake_.server().script("POST", kSearchPath, odd_id);

    EXPECT_EQ(*google.search(test::kCustomer, "q"), Json());  // "null" is JSON
    EXPECT_EQ(*google.search(test::kCustomer, "q"), Json::object());
    EXPECT_EQ(google.search(test::kCustomer, "q").error(), "Google Ads returned invalid JSON");
    EXPECT_EQ(google.search(test::kCustomer, "q").error(),
              "token [redacted] and [redacted] refused (403 Forbidden, request g-1)");
    EXPECT_EQ(google.search(test::kCustomer, "q").error(), "Google Ads rejected the request (404 Not Found)");
}

TEST_F(ClientTest, SearchAndMutateSendTheirBodiesAndTheLoginCustomer) {
    auto google = client();
    ASSERT_TRUE(google.search("123-456-7890", "SELECT customer.id FROM customer", "987-654-3210").ok());
    const auto search = fake_.server().requests().back();
    EXPECT_EQ(search.path, kSearchPath);
    EXPECT_EQ(search.body, R"({"query":"SELECT customer.id FROM customer"})");
    // The login customer goes through the same normalization as the customer in the path.
    EXPECT_EQ(search.header("login-customer-id"), "9876543210");
    EXPECT_EQ(search.header("Content-Type"), "application/json");

    const auto created = google.mutate(test::kCustomer, "campaignBudgets",
                                       {Json{{"create", {{"name", "B"}, {"amountMicros", "5000000"}}}}});
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(fake_.server().requests().back().path, "/v24/customers/1234567890/campaignBudgets:mutate");
    EXPECT_EQ(fake_.server().requests().back().body,
              R"({"operations":[{"create":{"name":"B","amountMicros":"5000000"}}]})");
    // The returned name is compared with the ID the fake kept, which ties the reply to the object
    // that was really created.
    EXPECT_EQ(*resource_name(*created), "customers/1234567890/campaignBudgets/" +
                                            fake_.objects(test::kCustomer, "campaignBudgets").at(0).at("id").get<std::string>());

    // Bad IDs, for either the customer or the login customer, must fail before anything is sent,
    // so the request count may not move.
    const std::size_t sent = fake_.server().request_count();
    EXPECT_EQ(google.search(test::kCustomer, "q", "12345").error(), "Google Ads customer ID must contain 10 digits");
    EXPECT_EQ(google.mutate("123", "campaigns", {}).error(), "Google Ads customer ID must contain 10 digits");
    EXPECT_EQ(fake_.server().request_count(), sent);
}

TEST_F(ClientTest, AnUnreachableApiFailsWithoutWaiting) {
    // Binding with port 0 makes the kernel pick a free port, and getsockname reads it back. The
    // socket never listens and is closed, so a connection to that port should be refused.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(listener);  // nothing listens there now

    // Only the API host is pointed at the dead port; the other mappings stay as they were.
    Environment closed = env();
    for (auto& mapping : closed.network.connect_to)
        if (mapping.host == fakes::kGoogleAdsHost) mapping.to_port = ntohs(address.sin_port);
    // The token has an hour left, so no refresh is due and the failure can only come from the API
    // call.
    GoogleAdsSecret live = secret();
    live.access_token = "live";
    live.expires_at = clock_.now_ms() / 1000 + 3600;
    auto google = GoogleAdsClient::load(closed, store(live));
    ASSERT_TRUE(google.ok());
    EXPECT_EQ(google->search(test::kCustomer, "q").error(), "Could not reach Google Ads");
    // A transport failure is not among the retried cases, so no wait may be recorded.
    EXPECT_TRUE(clock_.sleeps().empty());
}

TEST_F(ClientTest, OnlyTestAccountsPassTheWriteGuard) {
    auto google = client();
    const auto answer = [](const Json& results) {
        Json body = Json::object();
        // A null value stands for a reply without a "results" key, which is a different case from
        // an empty list.
        if (!results.is_null()) body["results"] = results;
        return Answer::json(200, body);
    };
    // Only the boolean true passes. False, a missing flag, the string "true", no rows and no
    // results at all must each block writing.
    const std::vector<std::pair<Json, bool>> cases = {
        {Json::array({{{"customer", {{"testAccount", true}}}}}), true},
        {Json::array({{{"customer", {{"testAccount", false}}}}}), false},
        {Json::array({{{"customer", {{"id", "1"}}}}}), false},
        {Json::array({{{"customer", {{"testAccount", "true"}}}}}), false},
        {Json::array(), false},
        {Json(), false},
    };
    for (const auto& [results, passes] : cases) {
        fake_.server().script("POST", kSearchPath, answer(results));
        const auto verdict = google.verify_test_customer(test::kCustomer);
        EXPECT_EQ(verdict.ok(), passes) << results.dump();
        if (!passes) {
            EXPECT_EQ(verdict.error(), "Talvoy only writes to Google Ads test accounts");
        }
    }
    // The last scripted request is still the newest in the log here, so this has to run before the
    // calls below.
    EXPECT_EQ(fake_.server().requests().back().body,
              R"({"query":"SELECT customer.id, customer.test_account FROM customer LIMIT 1"})");
    // The fake's own model answers the same query.
    EXPECT_TRUE(google.verify_test_customer(test::kCustomer).ok());
    // The same refusal again, this time from a customer held in the fake's model and not from a
    // scripted reply.
    fake_.add_customer(customer("5555555555", "Production", false));
    EXPECT_FALSE(google.verify_test_customer("5555555555").ok());
}

}  // namespace
}  // namespace talvoy::google_ads
