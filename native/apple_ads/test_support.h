// Shared set-up of the Apple Ads tests: one test authority per process, the loopback fake of
// Apple's token endpoint and Search Ads API with a registered client, an in-memory keyring and
// a fake clock whose sleeps return at once and are recorded.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "apple_ads/auth.h"
#include "apple_ads/key_pair.h"
#include "base/clock.h"
#include "fakes/fake_apple_search_ads.h"
#include "platform/memory_secret_store.h"
#include "vault/vault.h"

namespace talvoy::apple_ads::test {

inline fakes::TestAuthority& authority() {
    static fakes::TestAuthority instance;
    return instance;
}

inline constexpr const char* kClientId = "SEARCHADS.27478e71-3bb0-4588-998c-182e2b405577";
inline constexpr const char* kTeamId = "SEARCHADS.27478e71-3bb0-4588-998c-182e2b405577";
inline constexpr const char* kKeyId = "bacaebda-e219-41ee-a907-e2c25b24d1b2";

// An access-control entry as Apple lists it.
inline json::Json acl(std::int64_t org_id, const std::string& name) {
    return {{"orgName", name},       {"orgId", org_id},
            {"currency", "USD"},     {"timeZone", "America/Los_Angeles"},
            {"paymentModel", "LOC"}, {"roleNames", json::Json::array({"API Account Manager"})}};
}

class AppleAdsTest : public ::testing::Test {
protected:
    AppleAdsTest() {
        clock_.set_auto_advance(true);
        fake_.register_client({kClientId, kTeamId, kKeyId, pair_.public_key_pem});
    }

    Environment env() { return Environment{secrets_, fake_.network(), clock_}; }

    AppleAdsSecret secret(std::string token = "", std::int64_t expires_at = 0) const {
        return AppleAdsSecret{kClientId, kTeamId, kKeyId, pair_.private_key_pem, std::move(token), expires_at};
    }
    // Stores a secret under a new reference and answers the reference.
    std::string store(const AppleAdsSecret& stored) {
        const auto reference = vault::new_reference(vault::kAppleAdsPrefix);
        EXPECT_TRUE(vault::set_secret(secrets_, reference, json::compact(vault::to_json(stored))).ok());
        return reference;
    }
    AppleAdsAuth load(const std::string& reference) {
        auto loaded = AppleAdsAuth::load(env(), reference);
        if (!loaded) throw std::runtime_error(loaded.error());
        return std::move(*loaded);
    }
    AppleAdsAuth stored_auth() { return load(store(secret())); }

    std::int64_t now_seconds() { return clock_.now_ms() / 1000; }
    std::vector<base::Millis> sleeps() { return clock_.sleeps(); }

    KeyPair pair_ = *generate_key_pair();
    platform::MemorySecretStore secrets_;
    base::FakeClock clock_;
    fakes::FakeAppleSearchAds fake_{authority()};
};

}  // namespace talvoy::apple_ads::test
