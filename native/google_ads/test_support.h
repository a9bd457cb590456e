// Shared set-up of the Google Ads tests: one test authority per process, a fake Google Ads with
// one test customer, an in-memory secret store holding a credential the fake honours, a fake
// clock that moves by its own sleeps.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/clock.h"
#include "fakes/fake_google_ads.h"
#include "google_ads/client.h"
#include "platform/memory_secret_store.h"
#include "base/encoding.h"
#include "jobs/schema.h"
#include "models/google_ads_campaign.h"
#include "vault/vault.h"

namespace talvoy::google_ads::test {

// A function-local static is built on the first call and kept until the process ends. As the
// function is inline, all source files that include this header share the one instance.
inline fakes::TestAuthority& authority() {
    static fakes::TestAuthority instance;
    return instance;
}

inline constexpr const char* kDeveloperToken = "AbCdEfGhIjKlMnOpQrStUv";
inline constexpr const char* kClientId = "1234-abc.apps.googleusercontent.com";
inline constexpr const char* kClientSecret = "GOCSPX-client-secret";
inline constexpr const char* kRefreshToken = "1//stored-refresh-token";
inline constexpr const char* kCustomer = "1234567890";

// The constructor registers the same client, developer token and refresh token with the fake that
// secret() puts into the stored credential. The two must stay in step, or the fake will not honour
// the credential.
class GoogleAdsTest : public ::testing::Test {
protected:
    GoogleAdsTest() {
        clock_.set_auto_advance(true);
        fake_.set_oauth_client(kClientId, kClientSecret);
        fake_.set_developer_token(kDeveloperToken);
        fake_.add_refresh_token(kRefreshToken);
        fake_.add_customer(customer(kCustomer, "Sandbox"));
    }

public:
    // Sets three fields and leaves the others at the fake's defaults; a test that needs a manager
    // or an account out of direct reach changes the returned value before adding it.
    static fakes::FakeGoogleAds::Customer customer(std::string id, std::string name, bool test_account = true) {
        fakes::FakeGoogleAds::Customer out;
        out.id = std::move(id);
        out.descriptive_name = std::move(name);
        out.test_account = test_account;
        return out;
    }

protected:
    Environment env() { return Environment{secrets_, fake_.network(), clock_}; }

    // A stored secret whose access token has expired, so the first call refreshes it.
    GoogleAdsSecret secret() const {
        return {kDeveloperToken, kClientId, kClientSecret, "https://oauth2.googleapis.com/token", kRefreshToken,
                "", 0};
    }
    std::string store(const GoogleAdsSecret& secret) { return store_text(json::compact(vault::to_json(secret))); }
    // Takes raw text, so a test can also store a damaged secret. A failed write is recorded as a
    // test failure, but the reference is still returned.
    std::string store_text(const std::string& text) {
        const auto reference = vault::new_reference(vault::kGoogleAdsPrefix);
        EXPECT_TRUE(vault::set_secret(secrets_, reference, text).ok());
        return reference;
    }
    // Reads the item from the store itself, so a test sees what the code under test left there. It
    // throws because the fatal gtest assertions work only in functions that return void. The text
    // must be a readable secret, as the result is dereferenced unchecked.
    GoogleAdsSecret stored(const std::string& reference) {
        const auto text = secrets_.peek(vault::kCredentialService, reference);
        if (!text) throw std::runtime_error("no item");
        return *vault::read_google_ads_secret(*text);
    }
    GoogleAdsClient client(const std::string& reference) {
        auto loaded = GoogleAdsClient::load(env(), reference);
        if (!loaded) throw std::runtime_error(loaded.error());
        return std::move(*loaded);
    }
    // Stores a new secret under a new reference on each call, so two clients made this way do not
    // share an item.
    GoogleAdsClient client() { return client(store(secret())); }

    platform::MemorySecretStore secrets_;
    base::FakeClock clock_;
    fakes::FakeGoogleAds fake_{authority()};
};

// A jobs store in a folder of its own and a stored credential, for the campaign operations.
inline constexpr const char* kOperation = "1a2b3c4d-0000-4000-8000-000000000001";
// calls() cuts paths by the length of this prefix, so its digits must match kCustomer.
inline const std::string kCustomerPath = "/v24/customers/1234567890/";

// The base constructor has run by the time this one starts, so the secret store is ready when the
// credential is stored.
class CampaignTest : public GoogleAdsTest {
protected:
    // The UUID in the folder name keeps tests that run at the same time apart.
    CampaignTest() : folder_(std::filesystem::temp_directory_path() / ("talvoy-google-ads-" + base::uuid_v4())) {
        std::filesystem::create_directories(folder_);
        db_ = folder_ / "native-jobs.sqlite3";
        if (!jobs::initialize(db_)) throw std::runtime_error("jobs store");
        credential_ = store(secret());
    }
    ~CampaignTest() override {
        std::error_code ignored;
        // The overload with an error code does not throw for file system errors, which would end
        // the process inside a destructor.
        std::filesystem::remove_all(folder_, ignored);
    }

    models::GoogleAdsCampaignDraft draft(bool with_image) const {
        models::GoogleAdsCampaignDraft d;
        d.operation_id = kOperation;
        d.project_id = "p1";
        d.credential_id = credential_;
        // Written with dashes on purpose of contrast with kCustomer: paths and resource names use
        // the bare digits, so the code has to normalize it.
        d.customer_id = "123-456-7890";
        d.campaign.app_id = "6446000001";
        d.campaign.name = "Demo";
        // A micro is a millionth of the currency unit, so this is a budget of 5.00 and the target
        // below is 1.50.
        d.campaign.budget_micros = 5'000'000;
        d.campaign.target_cpa_micros = 1'500'000;
        d.campaign.location_ids = {"2276", "2040"};
        d.campaign.language_ids = {"1000"};
        d.campaign.headlines = {"Sleep better", "Track tides"};
        d.campaign.descriptions = {"Tide times for every beach", "Offline charts"};
        if (with_image) d.campaign.images = {{"a1", "Square", "image/png", "iVBORw==", 1200, 1200}};
        return d;
    }

    // Method and path of every API request (token refreshes left out).
    std::vector<std::string> calls() {
        // With the prefix cut off, a search shows up as "POST googleAds:search". The cut goes by
        // length without comparing, so it gives sensible text just for requests under kCustomer.
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests())
            if (r.path != "/token") out.push_back(r.method + " " + r.path.substr(kCustomerPath.size()));
        return out;
    }
    // Answers the first request in the log whose path matches, or a null value when there is none;
    // later requests to the same path are not seen.
    json::Json body_of(const std::string& suffix) {
        for (const auto& r : fake_.server().requests())
            if (r.path.ends_with(suffix)) return r.json();
        return json::Json();
    }
    // Returns the full resource name and not the bare number. An index past the end throws and so
    // fails the test.
    std::string id_of(const std::string& service, std::size_t index = 0) {
        return fake_.objects(kCustomer, service).at(index).at("resourceName").get<std::string>();
    }

    std::filesystem::path folder_;
    std::filesystem::path db_;
    std::string credential_;
};

}  // namespace talvoy::google_ads::test
