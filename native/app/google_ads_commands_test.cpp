// The Google Ads connection, customer and binding commands through the bridge of a running
// application, against the loopback fake of Google Ads and its OAuth endpoints; the test plays
// the browser from the address the recording opener got.
#include <cstdlib>
#include <future>

#include "app/native_state.h"
#include "app/test_support.h"
#include "google_ads/test_support.h"
#include "url/url.h"

namespace talvoy::app {
namespace {

using namespace talvoy::app::testing;
using namespace std::chrono_literals;
using json::Json;

class GoogleAdsCommandsTest : public AppTest {
protected:
    void start() {
        clock_.set_auto_advance(true);
        fake_.set_oauth_client(google_ads::test::kClientId, google_ads::test::kClientSecret);
        fake_.set_developer_token(google_ads::test::kDeveloperToken);
        fake_.add_customer(google_ads::test::GoogleAdsTest::customer(google_ads::test::kCustomer, "Sandbox"));
        ::setenv("TALVOY_TEST_OPENER", opened_file().c_str(), 1);
        StartupOptions o = options();
        o.network = [network = fake_.network()] { return network; };
        ASSERT_EQ(run(*shell_, o), 0);
    }
    void TearDown() override {
        ::unsetenv("TALVOY_TEST_OPENER");
        AppTest::TearDown();
    }
    fs::path opened_file() const { return root_ / "opened"; }

    // Waits for the consent address, lets the fake grant it and follows its redirect to the
    // loopback listener with a plain request.
    void play_browser() {
        std::string consent;
        for (int i = 0; i < 4000 && consent.empty(); ++i) {
            std::istringstream(read(opened_file())) >> consent;
            if (consent.empty()) std::this_thread::sleep_for(5ms);
        }
        http::Settings settings;
        settings.network = fake_.network();
        const auto granted = http::Client(settings).send({"GET", consent, {}, std::nullopt});
        ASSERT_TRUE(granted.ok());
        ASSERT_EQ(granted.response().status, 302);
        http::Settings local;
        const auto redirected = http::Client(local).send({"GET", *granted.response().header("Location"), {}, std::nullopt});
        ASSERT_TRUE(redirected.ok());
        EXPECT_EQ(redirected.response().status, 200);
    }

    fakes::FakeGoogleAds fake_{google_ads::test::authority()};
};

TEST_F(GoogleAdsCommandsTest, ConnectListBindAndDisconnect) {
    start();
    const Json input = {{"label", "Ads"},
                        {"developerToken", google_ads::test::kDeveloperToken},
                        {"oauthClientJson", json::compact(Json{{"installed",
                                                                {{"client_id", google_ads::test::kClientId},
                                                                 {"client_secret", google_ads::test::kClientSecret}}}})}};
    auto browser = std::async(std::launch::async, [this] { play_browser(); });
    const Json summary = Json::parse(call("connect_google_ads", {{"input", input}}));
    browser.get();
    ASSERT_TRUE(summary.is_object()) << summary.dump();
    const std::string id = summary.at("id").get<std::string>();
    EXPECT_EQ(summary, (Json{{"id", id}, {"kind", "google_ads"}, {"label", "Ads"}, {"configured", true}}));
    EXPECT_EQ(read(data_dir_ / "credentials.json"), "[" + json::compact(summary) + "]");
    EXPECT_EQ(call("list_credentials", Json::object()), "[" + json::compact(summary) + "]");

    const Json credential = {{"credentialId", id}};
    EXPECT_EQ(call("list_google_ads_customers", {{"input", credential}}),
              R"([{"id":"1234567890","descriptiveName":"Sandbox","currencyCode":"USD","timeZone":"Europe/Berlin",)"
              R"("manager":false,"testAccount":true}])");

    EXPECT_EQ(call("get_google_ads_project_credential", {{"input", {{"projectId", "p1"}}}}), "null");
    EXPECT_EQ(call("bind_google_ads_project", {{"input", Json::array({"p1", id})}}), "null");
    EXPECT_EQ(call("get_google_ads_project_credential", {{"input", {{"projectId", "p1"}}}}), Json(id).dump());
    EXPECT_EQ(call("bind_google_ads_project", {{"input", {{"projectId", "p1"}, {"credentialId", "apple_ads:x"}}}}),
              "failure: Invalid ad network credential");

    EXPECT_EQ(call("disconnect_google_ads", {{"input", credential}}), "null");
    EXPECT_EQ(read(data_dir_ / "credentials.json"), "[]");
    EXPECT_EQ(call("get_google_ads_project_credential", {{"input", {{"projectId", "p1"}}}}), "null");
    EXPECT_EQ(fake_.revoked_tokens().size(), 1u);
    EXPECT_EQ(call("list_google_ads_customers", {{"input", credential}}), "failure: Credential is unavailable");
}

TEST_F(GoogleAdsCommandsTest, MalformedInputsAreRefusedBeforeAnythingRuns) {
    start();
    EXPECT_EQ(call("connect_google_ads", {{"input", Json::array({"Ads", "token"})}}),
              "failure: invalid args `input` for command `connect_google_ads`: invalid length 2, expected struct "
              "GoogleAdsCredentialInput with 3 elements");
    EXPECT_EQ(call("bind_google_ads_project", {{"input", Json::array({"p1"})}}),
              "failure: invalid args `input` for command `bind_google_ads_project`: invalid length 1, expected struct "
              "BindGoogleAdsProjectInput with 2 elements");
    EXPECT_FALSE(fs::exists(opened_file()));
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

}  // namespace
}  // namespace talvoy::app
