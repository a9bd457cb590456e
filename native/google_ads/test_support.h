// Shared set-up of the Google Ads tests: one test authority per process, a fake Google Ads with
// one test customer, an in-memory secret store holding a credential the fake honours, a fake
// clock that moves by its own sleeps.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/clock.h"
#include "fakes/fake_google_ads.h"
#include "google_ads/client.h"
#include "platform/memory_secret_store.h"
#include "vault/vault.h"

namespace talvoy::google_ads::test {

inline fakes::TestAuthority& authority() {
    static fakes::TestAuthority instance;
    return instance;
}

inline constexpr const char* kDeveloperToken = "AbCdEfGhIjKlMnOpQrStUv";
inline constexpr const char* kClientId = "1234-abc.apps.googleusercontent.com";
inline constexpr const char* kClientSecret = "GOCSPX-client-secret";
inline constexpr const char* kRefreshToken = "1//stored-refresh-token";
inline constexpr const char* kCustomer = "1234567890";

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
    std::string store_text(const std::string& text) {
        const auto reference = vault::new_reference(vault::kGoogleAdsPrefix);
        EXPECT_TRUE(vault::set_secret(secrets_, reference, text).ok());
        return reference;
    }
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
    GoogleAdsClient client() { return client(store(secret())); }

    platform::MemorySecretStore secrets_;
    base::FakeClock clock_;
    fakes::FakeGoogleAds fake_{authority()};
};

}  // namespace talvoy::google_ads::test
