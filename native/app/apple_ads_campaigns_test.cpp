// Apple Ads campaigns through the command table against the stateful fake: the exact requests
// of a creation and an update, resuming after a step whose reply was lost, the journal payload,
// and the list, status, keyword and report commands.
#include "app/test_support.h"
#include "apple_ads/inputs.h"
#include "apple_ads/test_support.h"
#include "jobs/ad_operations.h"
#include "vault/vault.h"

namespace talvoy::app {
namespace {

using namespace talvoy::app::testing;
using fakes::Answer;
using json::Json;
namespace test = apple_ads::test;

constexpr const char* kOperation = "6f1c2a4e-8a31-4c1e-9a57-0d3b1b7e2c11";

class AppleAdsCampaignsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        clock_.set_auto_advance(true);
        fake_.register_client({test::kClientId, test::kTeamId, test::kKeyId, pair_.public_key_pem});
        credential_ = vault::new_reference(vault::kAppleAdsPrefix);
        const vault::AppleAdsSecret secret{test::kClientId, test::kTeamId, test::kKeyId, pair_.private_key_pem, "", 0};
        ASSERT_TRUE(vault::set_secret(*secrets_, credential_, json::compact(vault::to_json(secret))).ok());
        StartupOptions o = options();
        o.secret_store = secrets_;
        o.network = [network = fake_.network()] { return network; };
        ASSERT_EQ(run(*shell_, o), 0);
    }

    Json draft(Json changes = Json::object()) {
        Json out = {{"operationId", kOperation},
                    {"projectId", "p1"},
                    {"credentialId", credential_},
                    {"orgId", "40669820"},
                    {"adamId", "6446000001"},
                    {"currency", "USD"},
                    {"name", " Tide "},
                    {"dailyBudgetAmount", "50"},
                    {"countriesOrRegions", {"US", "GB"}},
                    {"adChannelType", "SEARCH"},
                    {"supplySources", {"APPSTORE_SEARCH_RESULTS"}},
                    {"billingEvent", "TAPS"},
                    {"biddingStrategy", "MANUAL_CPT"},
                    {"adGroupName", "Default ad group"},
                    {"defaultBidAmount", "1.5"},
                    {"keywords", Json::array()},
                    {"negativeKeywords", Json::array()},
                    {"dailyBudgetCeilingMicros", 100'000'000}};
        for (auto& [key, value] : changes.items()) out[key] = value;
        return out;
    }
    Json update(std::int64_t campaign, std::int64_t group, Json changes = Json::object()) {
        Json out = draft();
        out["operationId"] = "0b6f8e52-2d5c-4f43-8f0e-5d2f7d3c9a10";
        out["campaignId"] = std::to_string(campaign);
        out["adGroupId"] = std::to_string(group);
        out["status"] = "ENABLED";
        out["name"] = "Tide Pro";
        out["dailyBudgetAmount"] = "60.5";
        out["adGroupName"] = " Main ";
        out["defaultBidAmount"] = "2";
        for (auto& [key, value] : changes.items()) out[key] = value;
        return out;
    }
    static Json keyword(const std::string& text, const std::string& status = "ACTIVE",
                        std::optional<std::string> bid = std::nullopt) {
        Json out = {{"text", text}, {"matchType", "EXACT"}, {"status", status}};
        if (bid) out["bidAmount"] = *bid;
        return out;
    }

    // "METHOD path?query" of every Search Ads API request since the last clear.
    std::vector<std::string> api_log() {
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests())
            if (r.host == fakes::kSearchAdsHost)
                out.push_back(r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query));
        return out;
    }
    std::vector<fakes::RecordedRequest> api_requests(const std::string& method, const std::string& path_end) {
        std::vector<fakes::RecordedRequest> out;
        for (auto& r : fake_.server().requests())
            if (r.host == fakes::kSearchAdsHost && r.method == method && r.path.ends_with(path_end)) out.push_back(r);
        return out;
    }
    std::optional<std::string> journal(const Json& input, const std::string& kind) {
        const Json record = kind == "create" ? apple_ads::to_json(*apple_ads::read_campaign_draft(input))
                                             : apple_ads::to_json(*apple_ads::read_campaign_update_input(input));
        return jobs::load_ad_operation(data_dir_ / "native-jobs.sqlite3", "apple_ads", input["operationId"], kind,
                                       *jobs::operation_fingerprint(record))
            .value();
    }
    std::string create(const Json& input) { return call("create_apple_ads_campaign", {{"input", input}}); }

    apple_ads::KeyPair pair_ = *apple_ads::generate_key_pair();
    std::shared_ptr<platform::MemorySecretStore> secrets_ = std::make_shared<platform::MemorySecretStore>();
    fakes::FakeAppleSearchAds fake_{test::authority()};
    std::string credential_;
};

TEST_F(AppleAdsCampaignsTest, DraftWithoutKeywordsMakesItsRequestsOnceAndKeepsItsResult) {
    const std::string answer = create(draft());
    ASSERT_EQ(answer.front(), '{') << answer;
    ASSERT_EQ(fake_.campaigns().size(), 1u);
    const std::string id = json::compact(fake_.campaigns()[0]["id"]);
    const std::string group = json::compact(fake_.ad_groups().at(0)["id"]);
    const std::string base = "/api/v5/campaigns/" + id;
    EXPECT_EQ(api_log(), (std::vector<std::string>{"POST /api/v5/campaigns", "GET " + base + "/adgroups?limit=100",
                                                   "POST " + base + "/adgroups", "GET " + base,
                                                   "GET " + base + "/adgroups?limit=100"}));
    EXPECT_EQ(api_requests("POST", "/campaigns").at(0).body,
              R"({"name":"Tide","adamId":6446000001,"adChannelType":"SEARCH","billingEvent":"TAPS",)"
              R"("countriesOrRegions":["US","GB"],"dailyBudgetAmount":{"amount":"50","currency":"USD"},)"
              R"("supplySources":["APPSTORE_SEARCH_RESULTS"],"status":"PAUSED"})");
    EXPECT_EQ(api_requests("POST", "/adgroups").at(0).body,
              R"({"name":"Default ad group","defaultBidAmount":{"amount":"1.5","currency":"USD"},)"
              R"("automatedKeywordsOptIn":false,"status":"ENABLED"})");
    EXPECT_EQ(api_requests("POST", "/campaigns").at(0).header("X-AP-Context"), "orgId=40669820");

    const std::string campaign =
        R"({"id":")" + id + R"(","adGroupId":")" + group +
        R"(","orgId":"40669820","adamId":"6446000001","name":"Tide","dailyBudgetAmount":"50",)"
        R"("countriesOrRegions":["US","GB"],"adChannelType":"SEARCH","supplySources":["APPSTORE_SEARCH_RESULTS"],)"
        R"("billingEvent":"TAPS","biddingStrategy":"MANUAL_CPT","adGroupName":"Default ad group",)"
        R"("defaultBidAmount":"1.5","status":"PAUSED","displayStatus":"PAUSED","servingStatus":"NOT_RUNNING",)"
        R"("servingStateReasons":["PAUSED_BY_USER"],"currency":"USD","managed":true})";
    const std::string result = R"({"campaign":)" + campaign +
                               R"(,"keywords":[],"negativeKeywords":[],"completedSteps":["campaign","adGroup"]})";
    EXPECT_EQ(answer, result);
    EXPECT_EQ(journal(draft(), "create"), R"({"campaignId":")" + id + R"(","adGroupId":")" + group +
                                              R"(","keywordIds":null,"negativeKeywordIds":null,"result":)" + result +
                                              "}");

    // Finished: the same call answers the stored result without a request, credential or not.
    fake_.server().clear_log();
    ASSERT_TRUE(vault::delete_secret(*secrets_, credential_).ok());
    EXPECT_EQ(create(draft()), result);
    EXPECT_EQ(fake_.server().request_count(), 0u);
    EXPECT_EQ(create(draft({{"name", "Tide 2"}})), "failure: The operation ID is already used by different input");
    EXPECT_EQ(call("update_apple_ads_campaign", {{"input", update(1, 2, {{"operationId", kOperation}})}}),
              "failure: The operation ID is already used by different input");
}

TEST_F(AppleAdsCampaignsTest, CreationResumesAfterEveryLostReplyWithoutMakingAnythingTwice) {
    const Json input = draft({{"keywords", {keyword("Photo Editor"), keyword("photo editor "), keyword("tide", "ACTIVE", "1")}},
                              {"negativeKeywords", {keyword("free")}}});
    struct Step {
        std::string method, path, message;
    };
    const Step steps[] = {
        {"POST", "/api/v5/campaigns", "Server busy (503 Service Unavailable)"},
        {"POST", "/api/v5/campaigns/*/adgroups", "Server busy (500 Internal Server Error)"},
        {"POST", "/api/v5/campaigns/*/adgroups/*/targetingkeywords/bulk", "Server busy (502 Bad Gateway)"},
        {"GET", "/api/v5/campaigns/*", "Server busy (504 Gateway Timeout)"},
    };
    int status = 503;
    for (const auto& step : steps) {
        // Applied by Apple, but the reply that says so is an error (or never comes).
        for (int i = 0; i < (step.method == "GET" ? 5 : 1); ++i)
            fake_.replace_reply(step.method, step.path,
                                fakes::FakeAppleSearchAds::error(status, "ERROR", "Server busy"));
        EXPECT_EQ(create(input), "failure: " + step.message) << step.path;
        status = status == 503 ? 500 : status == 500 ? 502 : 504;
    }
    fake_.server().clear_log();
    const Json result = Json::parse(create(input));
    EXPECT_EQ(result["completedSteps"], Json({"campaign", "adGroup", "keywords", "negativeKeywords"}));
    EXPECT_EQ(fake_.campaigns().size(), 1u);
    EXPECT_EQ(fake_.ad_groups().size(), 1u);
    // "Photo Editor" and "photo editor " are one keyword: the second create row met Apple's
    // duplicate rule in the first call; every keyword is now held once.
    const auto targeting = fake_.keywords(false);
    ASSERT_EQ(targeting.size(), 2u);
    EXPECT_EQ(targeting[0]["text"], "Photo Editor");
    EXPECT_EQ(targeting[1]["bidAmount"], Json({{"amount", "1"}, {"currency", "USD"}}));
    EXPECT_EQ(fake_.keywords(true).size(), 1u);
    EXPECT_EQ(result["keywords"].size(), 2u);
    EXPECT_TRUE(api_requests("POST", "/bulk").empty());  // the last call found everything in place
    const Json stored = Json::parse(journal(input, "create").value());
    EXPECT_EQ(stored["keywordIds"].size(), 2u);
    EXPECT_EQ(stored["result"], result);
}

TEST_F(AppleAdsCampaignsTest, ARowWithoutCampaignListsFirstAndAFailedListingSendsNothing) {
    fake_.replace_reply("POST", "/api/v5/campaigns", Answer::empty(500));
    EXPECT_EQ(create(draft()), "failure: Apple Ads rejected the request (500 Internal Server Error)");
    EXPECT_EQ(journal(draft(), "create"),
              R"({"campaignId":null,"adGroupId":null,"keywordIds":null,"negativeKeywordIds":null,"result":null})");
    fake_.server().clear_log();
    for (int i = 0; i < 5; ++i)
        fake_.server().script("GET", "/api/v5/campaigns", fakes::FakeAppleSearchAds::error(503, "ERROR", "down"));
    EXPECT_EQ(create(draft()), "failure: down (503 Service Unavailable)");
    EXPECT_TRUE(api_requests("POST", "/campaigns").empty());
    ASSERT_TRUE(Json::parse(create(draft())).is_object());
    EXPECT_EQ(fake_.campaigns().size(), 1u);

    // Listing the ad groups fails: the step ends instead of creating a second ad group.
    const Json other = draft({{"operationId", "1e0b8c57-6a0f-4b9d-9c7e-3a4f5b6c7d8e"}, {"name", "Moon"}});
    fake_.replace_reply("POST", "/api/v5/campaigns/*/adgroups", Answer::empty(500));
    EXPECT_NE(create(other).find("failure: "), std::string::npos);
    fake_.server().script("GET", "/api/v5/campaigns/*/adgroups", Answer::empty(404));
    EXPECT_EQ(create(other), "failure: Apple Ads rejected the request (404 Not Found)");
    ASSERT_TRUE(Json::parse(create(other)).is_object());
    EXPECT_EQ(fake_.ad_groups().size(), 2u);  // one per campaign
}

TEST_F(AppleAdsCampaignsTest, UpdateSendsTheEnvelopeThenTheBareAdGroupAndResumesAfterTheCampaignStep) {
    const auto campaign = fake_.add_campaign({{"orgId", 40669820}, {"adamId", 6446000001}, {"name", "Tide"},
                                              {"status", "PAUSED"},
                                              {"dailyBudgetAmount", {{"amount", "50"}, {"currency", "USD"}}}});
    const auto group = fake_.add_ad_group(campaign, {{"name", "Default ad group"},
                                                     {"defaultBidAmount", {{"amount", "1"}, {"currency", "USD"}}}});
    const Json input = update(campaign, group, {{"keywords", {keyword("tide", "PAUSED")}}});
    // Every attempt of the ad group PUT fails (a PUT keeps its retries).
    for (int i = 0; i < 5; ++i) fake_.replace_reply("PUT", "/api/v5/campaigns/*/adgroups/*", Answer::empty(500));
    EXPECT_EQ(call("update_apple_ads_campaign", {{"input", input}}),
              "failure: Apple Ads rejected the request (500 Internal Server Error)");
    EXPECT_EQ(journal(input, "update"), R"({"campaignUpdated":true,"adGroupUpdated":false,"result":null})");

    fake_.server().clear_log();
    const std::string answer = call("update_apple_ads_campaign", {{"input", input}});
    ASSERT_EQ(answer.front(), '{') << answer;
    const std::string base = "/api/v5/campaigns/" + std::to_string(campaign);
    const std::string groups = base + "/adgroups/" + std::to_string(group);
    EXPECT_EQ(api_log(), (std::vector<std::string>{
                             "PUT " + groups, "GET " + groups + "/targetingkeywords?limit=1000",
                             "POST " + groups + "/targetingkeywords/bulk",
                             "GET " + groups + "/targetingkeywords?limit=1000",
                             "GET " + groups + "/negativekeywords?limit=1000",
                             "GET " + groups + "/negativekeywords?limit=1000", "GET " + base,
                             "GET " + base + "/adgroups?limit=100"}));
    EXPECT_EQ(api_requests("PUT", groups).at(0).body,
              R"({"name":"Main","defaultBidAmount":{"amount":"2","currency":"USD"}})");
    const Json result = Json::parse(answer);
    EXPECT_EQ(result["completedSteps"], Json({"campaign", "adGroup", "keywords"}));
    EXPECT_EQ(result["campaign"]["name"], "Tide Pro");
    EXPECT_EQ(result["campaign"]["status"], "ENABLED");
    EXPECT_EQ(result["campaign"]["dailyBudgetAmount"], "60.5");
    EXPECT_EQ(result["campaign"]["adGroupName"], "Main");
    EXPECT_EQ(result["keywords"][0]["status"], "PAUSED");

    // The campaign PUT of the first call, inside the envelope Apple's update takes.
    fake_.server().clear_log();
    const Json fresh = update(campaign, group, {{"operationId", "5d7c6b5a-4e3f-4a2b-9c1d-0e9f8a7b6c5d"},
                                                {"biddingStrategy", "MAX_CONVERSIONS"}, {"targetCpaAmount", "3"}});
    ASSERT_EQ(call("update_apple_ads_campaign", {{"input", fresh}}).front(), '{');
    EXPECT_EQ(api_requests("PUT", base).at(0).body,
              R"({"campaign":{"name":"Tide Pro","countriesOrRegions":["US","GB"],)"
              R"("dailyBudgetAmount":{"amount":"60.5","currency":"USD"},"status":"ENABLED",)"
              R"("biddingStrategy":"MAX_CONVERSIONS","targetCpa":{"amount":"3","currency":"USD"}}})");
}

TEST_F(AppleAdsCampaignsTest, ListStatusKeywordsAndReportAnswerInsideTheCall) {
    const auto mine = fake_.add_campaign({{"orgId", 1}, {"adamId", 77}, {"name", "Mine"}, {"status", "ENABLED"},
                                          {"dailyBudgetAmount", {{"amount", "5"}, {"currency", "EUR"}}}});
    fake_.add_campaign({{"orgId", 1}, {"adamId", 78}, {"name", "Other app"}, {"status", "ENABLED"}});
    fake_.add_campaign({{"orgId", 1}, {"adamId", "77"}, {"name", "Gone"}, {"deleted", true}, {"status", "ENABLED"}});
    const auto group = fake_.add_ad_group(mine, {{"name", "G"}, {"defaultBidAmount", {{"amount", "0.5"}, {"currency", "EUR"}}}});
    const Json list = {{"input", {{"credentialId", credential_}, {"orgId", "1"}, {"adamId", "77"}}}};
    const Json listed = Json::parse(call("list_apple_ads_campaigns", list));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["adGroupId"], std::to_string(group));
    EXPECT_EQ(listed[0]["managed"], false);
    EXPECT_EQ(listed[1]["status"], "REMOVED");
    EXPECT_EQ(listed[1]["defaultBidAmount"], "0");

    const Json status = {{"credentialId", credential_}, {"orgId", "1"}, {"campaignId", std::to_string(mine)}, {"status", "PAUSED"}};
    EXPECT_EQ(call("set_apple_ads_campaign_status", {{"input", status}}), "null");
    EXPECT_EQ(fake_.campaigns()[0]["status"], "PAUSED");
    EXPECT_EQ(api_requests("PUT", "/campaigns/" + std::to_string(mine)).back().body, R"({"campaign":{"status":"PAUSED"}})");

    const Json sync = {{"credentialId", credential_}, {"orgId", "1"}, {"campaignId", std::to_string(mine)},
                       {"adGroupId", std::to_string(group)}, {"currency", "EUR"},
                       {"keywords", {keyword("Fotobearbeitung", "ACTIVE", "0.8")}}, {"negativeKeywords", {keyword("gratis")}}};
    const Json synced = Json::parse(call("sync_apple_ads_keywords", {{"input", sync}}));
    ASSERT_EQ(synced["keywords"].size(), 1u);
    EXPECT_EQ(synced["keywords"][0]["bidAmount"], "0.8");
    EXPECT_EQ(synced["negativeKeywords"][0]["text"], "gratis");
    const Json keyword_status = {{"credentialId", credential_}, {"orgId", "1"}, {"campaignId", std::to_string(mine)},
                                 {"adGroupId", std::to_string(group)}, {"keywordId", synced["keywords"][0]["id"]},
                                 {"status", "PAUSED"}};
    EXPECT_EQ(call("set_apple_ads_keyword_status", {{"input", keyword_status}}), "null");
    EXPECT_EQ(fake_.keywords(false)[0]["status"], "PAUSED");

    fake_.set_report(mine, {{{"date", "2026-12-01"}, {"impressions", 120}, {"taps", 7}, {"totalInstalls", 3},
                             {"installs", 5}, {"localSpend", {{"amount", "12.34"}, {"currency", "EUR"}}}},
                            {{"date", ""}, {"impressions", 1}},
                            {{"date", "2026-12-02"}, {"installs", 5}, {"localSpend", {{"amount", "12.345"}}}}});
    const Json report = {{"credentialId", credential_}, {"orgId", "1"}, {"campaignId", std::to_string(mine)},
                         {"startDate", "2026-12-01"}, {"endDate", "2026-12-02"}};
    EXPECT_EQ(call("get_apple_ads_campaign_report", {{"input", report}}),
              R"([{"date":"2026-12-01","impressions":120.0,"clicks":7.0,"costMicros":12340000.0,"conversions":3.0},)"
              R"({"date":"2026-12-02","impressions":0.0,"clicks":0.0,"costMicros":0.0,"conversions":5.0}])");
    EXPECT_EQ(api_requests("POST", "/reports/campaigns").at(0).body,
              R"({"startTime":"2026-12-01","endTime":"2026-12-02","granularity":"DAILY","timeZone":"UTC",)"
              R"("returnRecordsWithNoMetrics":true,"returnRowTotals":false,"returnGrandTotals":false,)"
              R"("selector":{"conditions":[{"field":"campaignId","operator":"IN","values":[")" +
                  std::to_string(mine) +
                  R"("]}],"orderBy":[{"field":"campaignId","sortOrder":"ASCENDING"}],)"
                  R"("pagination":{"offset":0,"limit":1000}}})");
}

TEST_F(AppleAdsCampaignsTest, InputAndRuleFailuresAnswerTheirTextsBeforeAnyRequest) {
    struct Case {
        std::string command;
        Json input;
        std::string answer;
    };
    const Json base_status = {{"credentialId", credential_}, {"orgId", "1"}, {"campaignId", "2"}, {"status", "paused"}};
    const std::vector<Case> cases = {
        {"create_apple_ads_campaign", draft({{"dailyBudgetAmount", 1.5}}),
         "invalid args `input` for command `create_apple_ads_campaign`: invalid type: floating point `1.5`, expected a string"},
        {"create_apple_ads_campaign", draft({{"dailyBudgetCeilingMicros", "1"}}),
         "invalid args `input` for command `create_apple_ads_campaign`: invalid type: string, expected i64"},
        {"create_apple_ads_campaign", draft({{"keywords", {{{"text", "a"}, {"matchType", "EXACT"}}}}}),
         "invalid args `input` for command `create_apple_ads_campaign`: missing field `status`"},
        {"list_apple_ads_campaigns", Json::array({credential_, "1"}),
         "invalid args `input` for command `list_apple_ads_campaigns`: invalid length 2, expected struct AppleAdsListInput with 3 elements"},
        {"create_apple_ads_campaign", draft({{"name", " T "}}), "Campaign name must contain 2–200 characters"},
        {"create_apple_ads_campaign", draft({{"currency", "U$D"}}), "Invalid campaign currency"},
        {"create_apple_ads_campaign", draft({{"dailyBudgetAmount", "0.00"}}), "Daily budget must be a positive amount"},
        {"create_apple_ads_campaign", draft({{"defaultBidAmount", "50.01"}}), "Default bid cannot exceed the daily budget"},
        {"create_apple_ads_campaign", draft({{"dailyBudgetAmount", "200.01"}, {"dailyBudgetCeilingMicros", 500'000'000}}),
         "Daily budget exceeds the connection's budget limit"},
        {"create_apple_ads_campaign", draft({{"countriesOrRegions", {"US", "gb"}}}), "Choose 1–60 two-letter country codes"},
        {"create_apple_ads_campaign", draft({{"supplySources", {"APPSTORE_SEARCH_RESULTS", "APPSTORE_TODAY_TAB"}}}),
         "Search campaigns can only use App Store search results"},
        {"create_apple_ads_campaign", draft({{"targetCpaAmount", "0"}}), "Target cost per install requires automated bidding"},
        {"create_apple_ads_campaign", draft({{"biddingStrategy", "MAX_CONVERSIONS"}, {"targetCpaAmount", "0"}}),
         "Automated bidding needs a target cost per install"},
        {"create_apple_ads_campaign", draft({{"customProductPageId", "x"}}), "Custom product pages are not supported yet"},
        {"create_apple_ads_campaign", draft({{"negativeKeywords", {keyword("free", "ACTIVE", "0")}}}),
         "Keyword bids must be positive amounts"},
        {"create_apple_ads_campaign", draft({{"adamId", "12a4"}}), "The App Store app ID must be numeric"},
        {"create_apple_ads_campaign", draft({{"operationId", "not-a-uuid"}}), "Apple Ads operation ID must be a UUID"},
        {"update_apple_ads_campaign", update(1, 2, {{"status", "ACTIVE"}}), "Invalid campaign status"},
        {"set_apple_ads_campaign_status", base_status, "Invalid campaign status"},
        {"set_apple_ads_keyword_status",
         {{"credentialId", credential_}, {"orgId", "1"}, {"campaignId", "2"}, {"adGroupId", "3"}, {"keywordId", "4a"}, {"status", "ACTIVE"}},
         "The Apple Ads keyword ID must be numeric"},
        {"get_apple_ads_campaign_report",
         {{"credentialId", credential_}, {"orgId", "1"}, {"campaignId", "2"}, {"startDate", "2024-1-05"}, {"endDate", "2024-01-05"}},
         "Invalid report dates"},
        {"list_apple_ads_campaigns", {{"credentialId", "asc:1"}, {"orgId", "1"}, {"adamId", "1"}}, "Invalid Apple Ads credential"},
        {"list_apple_ads_campaigns", {{"credentialId", credential_}, {"orgId", "1 "}, {"adamId", "1"}},
         "The Apple Ads organization ID must be numeric"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(c.command, {{"input", c.input}}), "failure: " + c.answer) << c.answer;
    EXPECT_TRUE(api_log().empty());
}

}  // namespace
}  // namespace talvoy::app
