#include "vault/secrets.h"

#include <gtest/gtest.h>

namespace talvoy::vault {
namespace {

TEST(SecretDocuments, AreCompactWithTheirKeysInOrderAndReadBack) {
    const AscCredentialSecret asc{"individual", "K1", std::nullopt, "pem"};
    EXPECT_EQ(json::compact(to_json(asc)),
              R"({"keyType":"individual","keyId":"K1","issuerId":null,"privateKeyPem":"pem"})");
    EXPECT_EQ(read_asc_credential_secret(json::compact(to_json(asc))).value(), asc);

    const GoogleAdsSecret google{"dev", "cid", "cs", "https://oauth2.googleapis.com/token", "rt", "at", 1767225600};
    EXPECT_EQ(json::compact(to_json(google)),
              R"({"developerToken":"dev","clientId":"cid","clientSecret":"cs",)"
              R"("tokenUri":"https://oauth2.googleapis.com/token","refreshToken":"rt","accessToken":"at",)"
              R"("expiresAt":1767225600})");
    EXPECT_EQ(read_google_ads_secret(json::compact(to_json(google))).value(), google);

    const AppleAdsSecret apple{"SEARCHADS.1", "SEARCHADS.1", "kid", "pem", "", 0};
    EXPECT_EQ(json::compact(to_json(apple)),
              R"({"clientId":"SEARCHADS.1","teamId":"SEARCHADS.1","keyId":"kid","privateKeyPem":"pem",)"
              R"("accessToken":"","expiresAt":0})");
    EXPECT_EQ(read_apple_ads_secret(json::compact(to_json(apple))).value(), apple);
    // A credential stored before it had a token: no token, expiry 0.
    EXPECT_EQ(read_apple_ads_secret(
                  R"({"clientId":"SEARCHADS.1","teamId":"SEARCHADS.1","keyId":"kid","privateKeyPem":"pem"})")
                  .value(),
              apple);
}

TEST(SecretDocuments, AFailedReadNeverQuotesTheDocument) {
    for (const char* text : {R"({"keyType":"team","keyId":"K","privateKeyPem":7})",
                             R"({"keyType":"team","keyId":"K","issuerId":"top-secret-value"})",
                             "top-secret-value", "[\"top-secret-value\"]"}) {
        EXPECT_EQ(read_asc_credential_secret(text).error(), "Stored credential is invalid") << text;
    }
    EXPECT_EQ(read_google_ads_secret(R"({"developerToken":"top-secret-value"})").error(),
              "Stored credential is invalid");
    EXPECT_EQ(read_apple_ads_secret(R"({"clientId":"c","expiresAt":"top-secret-value"})").error(),
              "Stored credential is invalid");
}

}  // namespace
}  // namespace talvoy::vault
