// The Google Ads connection, customer and binding commands through the bridge of a running
// application, against the loopback fake of Google Ads and its OAuth endpoints; the test plays
// the browser from the address the recording opener got.
#include <cstdlib>
#include <future>

#include "app/native_state.h"
#include "app/test_support.h"
#include "google_ads/test_support.h"
#include "url/url.h"
#include "vault/vault.h"

namespace talvoy::app {
namespace {

using namespace talvoy::app::testing;
using namespace std::chrono_literals;
using json::Json;

// Tests call start() themselves before their first command. The fake is seeded there and the
// application runs against it, so a command sent earlier would have no running application to
// answer it.
class GoogleAdsCommandsTest : public AppTest {
protected:
    void start() {
        clock_.set_auto_advance(true);
        fake_.set_oauth_client(google_ads::test::kClientId, google_ads::test::kClientSecret);
        fake_.set_developer_token(google_ads::test::kDeveloperToken);
        // This one account is what list_google_ads_customers is expected to return later, with
        // "Sandbox" as its descriptive name.
        fake_.add_customer(google_ads::test::GoogleAdsTest::customer(google_ads::test::kCustomer, "Sandbox"));
        ::setenv("TALVOY_TEST_OPENER", opened_file().c_str(), 1);
        StartupOptions o = options();
        // The lambda holds its own copy of the host mapping, taken here, so it does not refer back
        // to fake_ when the application asks for the network.
        o.network = [network = fake_.network()] { return network; };
        ASSERT_EQ(run(*shell_, o), 0);
    }
    // The environment belongs to the whole process, so the variable is removed here or a later
    // test in the same run would inherit this test's path.
    void TearDown() override {
        ::unsetenv("TALVOY_TEST_OPENER");
        AppTest::TearDown();
    }
    // start() hands this path to the opener, play_browser() reads the address from it, and a test
    // can take its absence as proof that no browser was opened.
    fs::path opened_file() const { return root_ / "opened"; }

    // Waits for the consent address, lets the fake grant it and follows its redirect to the
    // loopback listener with a plain request.
    void play_browser() {
        std::string consent;
        // Polls up to 4000 times with 5 ms pauses, so roughly 20 seconds at the least before
        // giving up. The stream extraction takes the first word only, which drops a trailing line
        // break.
        for (int i = 0; i < 4000 && consent.empty(); ++i) {
            std::istringstream(read(opened_file())) >> consent;
            if (consent.empty()) std::this_thread::sleep_for(5ms);
        }
        // This client uses the fake's host mapping, since the consent address names a Google host.
        // The status of 302 is asserted because the redirect is read here and followed by hand
        // below.
        http::Settings settings;
        settings.network = fake_.network();
        settings.max_body_bytes = 1 << 20;
        const auto granted = http::Client(settings).send({"GET", consent, {}, std::nullopt});
        ASSERT_TRUE(granted.ok());
        ASSERT_EQ(granted.response().status, 302);
        // The redirect leads to the application's own listener on the loopback interface, so this
        // second client is left with the default network instead of the fake's mapping.
        http::Settings local;
        local.max_body_bytes = 1 << 20;
        const auto redirected = http::Client(local).send({"GET", *granted.response().header("Location"), {}, std::nullopt});
        ASSERT_TRUE(redirected.ok());
        EXPECT_EQ(redirected.response().status, 200);
    }

    // Destroyed only after TearDown has finished, so the fake still exists while the base fixture
    // does its own clean-up.
    fakes::FakeGoogleAds fake_{google_ads::test::authority()};
};

// Follows one credential through its whole life. The steps build on each other: the id from
// connecting is used for listing and binding, and disconnecting has to undo the stored entry and
// the binding alike.
TEST_F(GoogleAdsCommandsTest, ConnectListBindAndDisconnect) {
    start();
    const Json input = {{"label", "Ads"},
                        {"developerToken", google_ads::test::kDeveloperToken},
                        {"oauthClientJson", json::compact(Json{{"installed",
                                                                {{"client_id", google_ads::test::kClientId},
                                                                 {"client_secret", google_ads::test::kClientSecret}}}})}};
    // The browser needs its own thread: call() blocks until the connect command answers, and that
    // command waits for the redirect which play_browser() delivers. Run one after the other, they
    // would never finish.
    auto browser = std::async(std::launch::async, [this] { play_browser(); });
    const Json summary = Json::parse(call("connect_google_ads", {{"input", input}}));
    browser.get();
    ASSERT_TRUE(summary.is_object()) << summary.dump();
    const std::string id = summary.at("id").get<std::string>();
    // Comparing the whole object also proves that nothing else comes back, such as the developer
    // token or the client secret from the input.
    EXPECT_EQ(summary, (Json{{"id", id}, {"kind", "google_ads"}, {"label", "Ads"}, {"configured", true}}));
    EXPECT_EQ(read(data_dir_ / "credentials.json"), "[" + json::compact(summary) + "]");
    EXPECT_EQ(call("list_credentials", Json::object()), "[" + json::compact(summary) + "]");

    const Json credential = {{"credentialId", id}};
    EXPECT_EQ(call("list_google_ads_customers", {{"input", credential}}),
              R"([{"id":"1234567890","descriptiveName":"Sandbox","currencyCode":"USD","timeZone":"Europe/Berlin",)"
              R"("manager":false,"testAccount":true}])");

    // A project without a binding answers null and not a failure; the same answer is expected
    // again after the disconnect.
    EXPECT_EQ(call("get_google_ads_project_credential", {{"input", {{"projectId", "p1"}}}}), "null");
    // The input may be an array, read by position as projectId and then credentialId. The refused
    // call further down uses the object form of the same record.
    EXPECT_EQ(call("bind_google_ads_project", {{"input", Json::array({"p1", id})}}), "null");
    EXPECT_EQ(call("get_google_ads_project_credential", {{"input", {{"projectId", "p1"}}}}), Json(id).dump());
    // The reference has the prefix of another ad network, and the command refuses it by that form;
    // no such credential was ever stored.
    EXPECT_EQ(call("bind_google_ads_project", {{"input", {{"projectId", "p1"}, {"credentialId", "apple_ads:x"}}}}),
              "failure: Invalid ad network credential");

    // One call has to empty the credential file, drop the binding of p1 and revoke exactly one
    // token at the fake, which the next lines check in turn.
    EXPECT_EQ(call("disconnect_google_ads", {{"input", credential}}), "null");
    EXPECT_EQ(read(data_dir_ / "credentials.json"), "[]");
    EXPECT_EQ(call("get_google_ads_project_credential", {{"input", {{"projectId", "p1"}}}}), "null");
    EXPECT_EQ(fake_.revoked_tokens().size(), 1u);
    EXPECT_EQ(call("list_google_ads_customers", {{"input", credential}}), "failure: Credential is unavailable");
}

// Skips the consent flow and plants a secret directly, then takes one campaign through creation,
// repetition, update, listing, status change and report.
TEST_F(GoogleAdsCommandsTest, CampaignCommandsCreateUpdateListSwitchAndReport) {
    start();
    // The fake did not issue this token through a consent, so it has to be told of it before the
    // application presents it.
    fake_.add_refresh_token(google_ads::test::kRefreshToken);
    const google_ads::GoogleAdsSecret secret{google_ads::test::kDeveloperToken, google_ads::test::kClientId,
                                             google_ads::test::kClientSecret, "https://oauth2.googleapis.com/token",
                                             google_ads::test::kRefreshToken, "", 0};
    // The credential goes in through the process's own secret store.
    auto state = shell_->states().get<NativeState>();
    ASSERT_TRUE(state);
    const std::string id = vault::new_reference(vault::kGoogleAdsPrefix);
    ASSERT_TRUE(vault::set_secret(*state->secrets, id, json::compact(vault::to_json(secret))).ok());

    // The customer id is written with dashes here and without them in the later calls; both forms
    // reach the same account. Amounts are in micros, so 5000000 is a budget of 5 currency units
    // and 1500000 a target of 1.5.
    Json draft = {{"operationId", "1a2b3c4d-0000-4000-8000-000000000001"}, {"projectId", "p1"}, {"credentialId", id},
                  {"customerId", "123-456-7890"}, {"appId", "6446000001"}, {"name", "Demo"},
                  {"budgetMicros", 5000000}, {"targetCpaMicros", 1500000}, {"locationIds", {"2276"}},
                  {"languageIds", {"1000"}}, {"headlines", {"Sleep better", "Track tides"}},
                  {"descriptions", {"Tide times", "Offline charts"}}, {"images", Json::array()}};
    const Json created = Json::parse(call("create_google_ads_campaign", {{"input", draft}}));
    ASSERT_TRUE(created.contains("campaign")) << created.dump();
    EXPECT_EQ(created["completedSteps"], Json({"budget", "campaign", "targeting", "ad_group", "ad"}));
    const Json campaign = created["campaign"];
    // Empties the log so that the count below covers the repeated call alone.
    fake_.server().clear_log();
    // The same operationId with the same draft gives the recorded result back, byte for byte,
    // without a single request. A retry therefore cannot create a second campaign.
    EXPECT_EQ(call("create_google_ads_campaign", {{"input", draft}}), json::compact(created));
    EXPECT_EQ(fake_.server().request_count(), 0u);

    // The resource names come from the creation's answer, so the update addresses the objects made
    // above. With replaceAd false the existing ad is to stay.
    Json update = {{"operationId", "0f8e2c1a-0000-4000-8000-000000000002"}, {"projectId", "p1"}, {"credentialId", id},
                   {"customerId", "1234567890"}, {"campaignResourceName", campaign["resourceName"]},
                   {"budgetResourceName", campaign["budgetResourceName"]},
                   {"adGroupResourceName", campaign["adGroupResourceName"]},
                   {"currentAdResourceName", campaign["adResourceName"]}, {"appId", "6446000001"},
                   {"status", "PAUSED"}, {"name", "Spring"}, {"budgetMicros", 7000000}, {"targetCpaMicros", 1500000},
                   {"locationIds", {"2276"}}, {"languageIds", {"1000"}}, {"headlines", {"Sleep better", "Track tides"}},
                   {"descriptions", {"Tide times", "Offline charts"}}, {"images", Json::array()}, {"replaceAd", false}};
    const Json updated = Json::parse(call("update_google_ads_campaign", {{"input", update}}));
    EXPECT_EQ(updated["campaign"]["name"], "Spring");
    EXPECT_EQ(updated["campaign"]["adGroupResourceName"], campaign["adGroupResourceName"]);
    // A fresh operation id keeps this call from being taken for a repeat of the finished update.
    update["operationId"] = "0f8e2c1a-0000-4000-8000-000000000003";
    // The text after the campaign id would change the meaning of a query built from this name. The
    // name has to be refused by its form, before any request, as the zero count shows.
    update["campaignResourceName"] = "customers/1234567890/campaigns/1 OR campaign.id > 0";
    fake_.server().clear_log();
    EXPECT_EQ(call("update_google_ads_campaign", {{"input", update}}),
              "failure: Google Ads campaign resource name is invalid");
    EXPECT_EQ(fake_.server().request_count(), 0u);

    const Json listed = Json::parse(call("list_google_ads_campaigns",
                                         {{"input", {{"credentialId", id}, {"customerId", "1234567890"},
                                                     {"appId", "6446000001"}}}}));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["name"], "Spring");
    EXPECT_EQ(listed[0]["managed"], false);
    // Positional input has to keep a place for a value that is left out, hence the null in third
    // position.
    EXPECT_EQ(call("set_google_ads_campaign_status",
                   {{"input", Json::array({id, "1234567890", nullptr, campaign["resourceName"], "ENABLED"})}}),
              "null");
    // A valid range without rows is an empty array, not a failure.
    EXPECT_EQ(call("get_google_ads_campaign_report",
                   {{"input", {{"credentialId", id}, {"customerId", "1234567890"}, {"campaignId", campaign["id"]},
                               {"startDate", "2024-01-01"}, {"endDate", "2024-01-31"}}}}),
              "[]");
    // The dates are the valid ones from the call above, so the refusal comes from the campaign id
    // "x" alone: the range message covers that field too.
    EXPECT_EQ(call("get_google_ads_campaign_report",
                   {{"input", {{"credentialId", id}, {"customerId", "1234567890"}, {"campaignId", "x"},
                               {"startDate", "2024-01-01"}, {"endDate", "2024-01-31"}}}}),
              "failure: Invalid Google Ads report range");
}

TEST_F(GoogleAdsCommandsTest, MalformedInputsAreRefusedBeforeAnythingRuns) {
    start();
    // An array of two for a record of three fails on its length, before the content of either
    // element matters.
    EXPECT_EQ(call("connect_google_ads", {{"input", Json::array({"Ads", "token"})}}),
              "failure: invalid args `input` for command `connect_google_ads`: invalid length 2, expected struct "
              "GoogleAdsCredentialInput with 3 elements");
    EXPECT_EQ(call("bind_google_ads_project", {{"input", Json::array({"p1"})}}),
              "failure: invalid args `input` for command `bind_google_ads_project`: invalid length 1, expected struct "
              "BindGoogleAdsProjectInput with 2 elements");
    // No file means the consent page was never opened, so the refusal came before the sign-in
    // began.
    EXPECT_FALSE(fs::exists(opened_file()));
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

}  // namespace
}  // namespace talvoy::app
