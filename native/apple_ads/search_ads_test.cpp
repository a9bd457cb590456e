// The request layer against the fake: attempts and waits on the fake clock, the one forced
// token refresh, creating POSTs that are never sent twice after a 5xx, error wording and
// redaction, and the identifier checks before any request.
#include "apple_ads/search_ads.h"

#include "apple_ads/test_support.h"

namespace talvoy::apple_ads {
namespace {

using fakes::Answer;
using fakes::FakeAppleSearchAds;
using json::Json;
using test::AppleAdsTest;
using namespace std::chrono_literals;

// The error code is fixed because the client never reads it; only status and message affect the
// outcome.
Answer status_answer(int status, const std::string& message) {
    return FakeAppleSearchAds::error(status, "ERROR", message);
}
// For bodies the JSON helpers cannot express: empty, blank or malformed.
Answer raw(int status, std::string body) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}
// One entry, so a successful listing shows up as the outcome "1".
const Json kCampaigns = {{"data", Json::array({{{"id", 1}}})}};

// Adds a view of the fake's log that holds API traffic alone to the shared fixture.
class SearchAdsTest : public AppleAdsTest {
protected:
    // The log also holds token requests, made to another host. Dropping them keeps the counts
    // below equal to the number of attempts.
    std::vector<fakes::RecordedRequest> api_requests() {
        std::vector<fakes::RecordedRequest> out;
        for (auto& r : fake_.server().requests())
            if (r.host == fakes::kSearchAdsHost) out.push_back(std::move(r));
        return out;
    }
};

// Each row scripts a series of replies to one list_campaigns call, then compares four things: the
// final outcome, the attempts, the waits and the tokens issued.
TEST_F(SearchAdsTest, RetriesWaitOnTheClockAndEndWithTheRightMessage) {
    struct Case {
        std::string name;
        std::vector<Answer> answers;
        std::string outcome;  // the reply's "data" size, or the failure
        std::size_t requests;
        std::vector<base::Millis> waits;
        std::size_t tokens;  // token requests, the first one included
    };
    // Five 503 replies end with the text of the last one, "m5", after four waits. The 401 rows
    // have no waits but two tokens, and the 501 and 599 rows show that not every 5xx is tried
    // again.
    const Case cases[] = {
        {"five 503",
         {status_answer(503, "m1"), status_answer(503, "m2"), status_answer(503, "m3"), status_answer(503, "m4"),
          status_answer(503, "m5")},
         "m5 (503 Service Unavailable)", 5, {2s, 4s, 8s, 16s}, 1},
        {"503 then 200", {status_answer(503, "busy"), Answer::json(200, kCampaigns)}, "1", 2, {2s}, 1},
        {"429 502 504 500 then 200",
         {status_answer(429, "a"), status_answer(502, "b"), status_answer(504, "c"), status_answer(500, "d"),
          Answer::json(200, kCampaigns)},
         "1", 5, {2s, 4s, 8s, 16s}, 1},
        {"401 then 200", {status_answer(401, "expired"), Answer::json(200, kCampaigns)}, "1", 2, {}, 2},
        {"401 twice", {status_answer(401, "x"), status_answer(401, "y")},
         "Apple Ads authorization expired. Reconnect the account.", 2, {}, 2},
        {"404", {FakeAppleSearchAds::error(404, "NOT_FOUND", "Campaign not found")},
         "Campaign not found (404 Not Found)", 1, {}, 1},
        {"400 not JSON", {raw(400, "<html>")}, "Apple Ads rejected the request (400 Bad Request)", 1, {}, 1},
        {"409 with field", {FakeAppleSearchAds::error(409, "DUPLICATE", "Name taken", "name")},
         "Name taken [name] (409 Conflict)", 1, {}, 1},
        {"403", {status_answer(403, "no")},
         "This Apple Ads role cannot manage campaigns. Use an API account manager role.", 1, {}, 1},
        {"501", {status_answer(501, "nope")}, "nope (501 Not Implemented)", 1, {}, 1},
        {"599", {raw(599, "")}, "Apple Ads rejected the request (599 <unknown status code>)", 1, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The request log restarts with each case, while issued tokens and sleeps pile up over the
        // whole test. Those two are therefore measured against the counts taken here.
        fake_.server().clear_log();
        const auto tokens_before = fake_.issued_tokens().size();
        const auto sleeps_before = sleeps().size();
        for (const auto& answer : c.answers) fake_.server().script("GET", "/api/v5/campaigns", answer);
        // A fresh secret with no token for each case, so the first token request is always
        // counted. Sharing one auth would let later cases reuse a token and show 0 where 1 is
        // expected.
        auto auth = stored_auth();
        auto listed = list_campaigns(auth, "40669820");
        EXPECT_EQ(listed ? std::to_string(listed->size()) : listed.error(), c.outcome);
        EXPECT_EQ(api_requests().size(), c.requests);
        const auto all = sleeps();
        // Compares only the waits added by this case, in order, so a right total with wrong steps
        // would still fail.
        EXPECT_EQ(std::vector<base::Millis>(all.begin() + static_cast<long>(sleeps_before), all.end()), c.waits);
        EXPECT_EQ(fake_.issued_tokens().size() - tokens_before, c.tokens);
    }
}

// Sets the two resend policies side by side: a creation stops after a 500 but goes on after a 429,
// while a report goes on after a 503.
TEST_F(SearchAdsTest, CreatingPostsAreSentAgainOnlyAfterThrottling) {
    const Json campaign = {{"name", "Tide"}, {"adamId", 6446000001}};
    // The same 500 in a listing would lead to a second attempt; here the count below must stay at
    // 1.
    fake_.server().script("POST", "/api/v5/campaigns", status_answer(500, "Internal error"));
    auto auth = stored_auth();
    EXPECT_EQ(create_campaign(auth, "1", campaign).error(), "Internal error (500 Internal Server Error)");
    EXPECT_EQ(api_requests().size(), 1u);

    fake_.server().clear_log();
    fake_.server().script("POST", "/api/v5/campaigns", status_answer(429, "slow down"));
    fake_.server().script("POST", "/api/v5/campaigns", Answer::json(200, {{"data", {{"id", 99}}}}));
    EXPECT_EQ(create_campaign(auth, "1", campaign).value(), (Json{{"id", 99}}));
    const auto sent = api_requests();
    ASSERT_EQ(sent.size(), 2u);
    // "name" comes before "adamId" as in the literal above, so this also pins that keys keep their
    // insertion order and are not sorted.
    EXPECT_EQ(sent[0].body, R"({"name":"Tide","adamId":6446000001})");
    // The body must be the same on the second attempt, so sending may not consume the Call.
    EXPECT_EQ(sent[1].body, sent[0].body);

    // The report is only read, so it keeps the retries of every other call.
    fake_.server().clear_log();
    fake_.server().script("POST", "/api/v5/reports/campaigns", status_answer(503, "busy"));
    // A null "data" is enough for success, because campaign_report returns the reply without
    // unwrapping it.
    fake_.server().script("POST", "/api/v5/reports/campaigns", Answer::json(200, {{"data", nullptr}}));
    EXPECT_TRUE(campaign_report(auth, "1", Json::object()).ok());
    EXPECT_EQ(api_requests().size(), 2u);
}

// Uses campaign_report since it hands back the whole reply, which lets each row compare exactly
// what the success path produced.
TEST_F(SearchAdsTest, SuccessfulRepliesAreReadWithTheirItemErrors) {
    struct Case {
        std::string name;
        Answer answer;
        std::string outcome;  // compact reply or failure
    };
    // Two entries, of which only the first may reach the user: "Duplicate keyword [text]", with no
    // trace of "second".
    const Json two_errors = {{"data", nullptr},
                             {"error",
                              {{"errors",
                                {{{"message", "Duplicate keyword"}, {"field", "text"}},
                                 {{"message", "second"}, {"field", "x"}}}}}}};
    const Case cases[] = {
        {"204 empty", raw(204, ""), "{}"},
        {"200 blank", raw(200, " \n"), "{}"},
        {"not JSON", raw(200, "{"), "Apple Ads returned invalid JSON"},
        {"empty error list", Answer::json(200, {{"data", 1}, {"error", {{"errors", Json::array()}}}}),
         R"({"data":1,"error":{"errors":[]}})"},
        {"null error", Answer::json(200, {{"data", 1}, {"error", nullptr}}), R"({"data":1,"error":null})"},
        {"two item errors", Answer::json(200, two_errors), "Duplicate keyword [text]"},
        {"empty field", Answer::json(200, {{"error", {{"errors", {{{"message", "Bad"}, {"field", ""}}}}}}}), "Bad"},
        {"no message", Answer::json(200, {{"error", {{"errors", {{{"field", "bid"}}}}}}}),
         "Apple Ads reported an item error [bid]"},
    };
    auto auth = stored_auth();
    for (const auto& c : cases) {
        fake_.server().script("POST", "/api/v5/reports/campaigns", c.answer);
        auto reply = campaign_report(auth, "7", Json::object());
        EXPECT_EQ(reply ? json::compact(*reply) : reply.error(), c.outcome) << c.name;
    }
}

// Covers both ways Apple's text reaches the user: an error status, worded by apple_error, and a
// 200 that lists an item error.
TEST_F(SearchAdsTest, ErrorTextsNeverCarryTheTokenOrTheKey) {
    auto auth = stored_auth();
    // Fetched beforehand so that the scripted reply can quote the very token the client holds and
    // must blank out.
    const std::string token = auth.access_token(false).value();
    fake_.server().script("GET", "/api/v5/acls",
                          status_answer(400, "bad token " + token + " and key " + pair_.private_key_pem));
    EXPECT_EQ(get_acls(auth).error(), "bad token [redacted] and key [redacted] (400 Bad Request)");
    fake_.server().script("GET", "/api/v5/acls",
                          Answer::json(200, {{"error", {{"errors", {{{"message", "item " + token}}}}}}}));
    EXPECT_EQ(get_acls(auth).error(), "item [redacted]");
}

// Sends one call without and two with an organisation, then reads the headers from the log in the
// order of sending.
TEST_F(SearchAdsTest, OnlyTheAclListingGoesWithoutAnOrganisationContext) {
    fake_.add_acl(test::acl(40669820, "Tide"));
    auto auth = stored_auth();
    ASSERT_EQ(get_acls(auth).value().size(), 1u);
    fake_.server().script("GET", "/api/v5/campaigns/*", Answer::json(200, {{"data", {{"id", 5}}}}));
    ASSERT_TRUE(get_campaign(auth, "40669820", "5").ok());
    // A 200 with an empty object has no "data", which a single-object operation must report as a
    // failure.
    fake_.server().script("GET", "/api/v5/campaigns/*", Answer::json(200, Json::object()));
    EXPECT_EQ(get_campaign(auth, "40669820", "5").error(), "Apple Ads did not return the campaign");

    const auto sent = api_requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].path, "/api/v5/acls");
    // The fake answers an empty text for a header that was not sent, so this checks for absence;
    // the User-Agent line below does the same.
    EXPECT_EQ(sent[0].header("X-AP-Context"), "");
    EXPECT_EQ(sent[0].header("Accept"), "application/json");
    EXPECT_EQ(sent[0].header("User-Agent"), "");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + fake_.issued_tokens().back());
    EXPECT_EQ(sent[1].path, "/api/v5/campaigns/5");
    EXPECT_EQ(sent[1].header("X-AP-Context"), "orgId=40669820");
}

TEST_F(SearchAdsTest, IdentifiersMustBeAsciiDigitsAndAreCheckedBeforeAnyRequest) {
    // The fourth value is made of Arabic-Indic digits, whose UTF-8 bytes all lie outside '0' to
    // '9'. The first shows that white space is refused, not trimmed.
    for (const char* bad : {" 123", "12a", "", "١٢", "1.0"})
        EXPECT_EQ(numeric_id(bad, "campaign ID").error(), "The Apple Ads campaign ID must be numeric") << bad;
    // Identifiers remain texts: a round trip through an integer would turn this into "42".
    EXPECT_EQ(numeric_id("0042", "campaign ID").value(), "0042");

    auto auth = stored_auth();
    // All three identifiers are bad, and the organisation is the one named because it is checked
    // first.
    EXPECT_EQ(list_keywords(auth, "x", "y", "z", KeywordKind::targeting).error(),
              "The Apple Ads organization ID must be numeric");
    // Joined into the path unchecked, "../3" would point at a different resource.
    EXPECT_EQ(update_ad_group(auth, "1", "2", "../3", Json::object()).error(),
              "The Apple Ads ad group ID must be numeric");
    EXPECT_EQ(list_ad_groups(auth, "1", "").error(), "The Apple Ads campaign ID must be numeric");
    // Counts requests to every host of the fake, so not even a token was fetched before the checks
    // failed.
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

TEST_F(SearchAdsTest, KeywordOperationsNameTheirKindInThePath) {
    auto auth = stored_auth();
    // "data" is an object here where a list is expected, so the listing must come out empty and
    // not fail.
    fake_.server().script("GET", "/api/v5/campaigns/2/adgroups/3/negativekeywords",
                          Answer::json(200, {{"data", Json::object()}}));
    fake_.server().script("POST", "/api/v5/campaigns/2/adgroups/3/targetingkeywords/bulk",
                          Answer::json(200, {{"data", Json::array({1, 2})}}));
    EXPECT_EQ(list_keywords(auth, "1", "2", "3", KeywordKind::negative).value().size(), 0u);
    // No rows are sent and two come back: the result is taken from the reply, never from the
    // input.
    EXPECT_EQ(bulk_create_keywords(auth, "1", "2", "3", KeywordKind::targeting, Json::array()).value().size(), 2u);
    const auto sent = api_requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].path, "/api/v5/campaigns/2/adgroups/3/negativekeywords");
    EXPECT_EQ(sent[0].query, "limit=1000");
    EXPECT_EQ(sent[1].path, "/api/v5/campaigns/2/adgroups/3/targetingkeywords/bulk");
}

}  // namespace
}  // namespace talvoy::apple_ads
