// Shared set-up of the App Store Connect tests: one test authority per process, a fake App
// Store Connect, an in-memory secret store holding a key the fake trusts, a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "asc/client.h"
#include "base/clock.h"
#include "fakes/fake_app_store_connect.h"
#include "fakes/test_authority.h"
#include "platform/memory_secret_store.h"
#include "vault/vault.h"

namespace talvoy::asc::test {

inline fakes::TestAuthority& authority() {
    static fakes::TestAuthority instance;
    return instance;
}

using fakes::private_key_pem;

// A new P-256 key, as App Store Connect issues .p8 files.
inline std::string new_p8_key() { return private_key_pem(EVP_EC_gen("P-256")); }

// An RSA key in the same PEM form, which ES256 cannot use.
inline std::string rsa_pem() { return private_key_pem(EVP_RSA_gen(2048)); }

inline constexpr const char* kKeyId = "2X9R4HXF34";
inline constexpr const char* kIssuer = "57246542-96fe-1a63-e053-0824d011072a";

class AscTest : public ::testing::Test {
protected:
    AscTest() {
        clock_.set_auto_advance(true);
        fake_.trust_key(kKeyId, pem_);
    }

    Environment env() { return Environment{secrets_, fake_.network(), clock_}; }

    // Stores a key record under a new reference and answers the reference.
    std::string store(const std::string& secret_json) {
        const auto reference = vault::new_reference(vault::kAscPrefix);
        EXPECT_TRUE(vault::set_secret(secrets_, reference, secret_json).ok());
        return reference;
    }
    std::string store_team_key() {
        json::Json secret = {{"keyType", "team"}, {"keyId", kKeyId}, {"issuerId", kIssuer}, {"privateKeyPem", pem_}};
        return store(json::compact(secret));
    }
    AscClient client() {
        auto loaded = AscClient::load(env(), store_team_key());
        if (!loaded) throw std::runtime_error(loaded.error());
        return std::move(*loaded);
    }

    std::string pem_ = new_p8_key();
    platform::MemorySecretStore secrets_;
    base::FakeClock clock_;
    fakes::FakeAppStoreConnect fake_{authority(), {"cdn.example.net"}};
};

}  // namespace talvoy::asc::test
