// The secret documents of the store and ad-network credentials. The clients that read them
// rely on these forms: compact JSON objects with their keys in exactly this order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::vault {

// An App Store Connect API key (reference "asc:<uuid>").
struct AscCredentialSecret {
    std::string key_type;                 // "keyType", as the user chose it
    std::string key_id;                   // "keyId"
    std::optional<std::string> issuer_id; // "issuerId", null when none was given
    std::string private_key_pem;          // "privateKeyPem", unencrypted PKCS #8

    bool operator==(const AscCredentialSecret&) const = default;
};

// A Google Ads authorization (reference "google_ads:<uuid>").
struct GoogleAdsSecret {
    std::string developer_token;  // "developerToken"
    std::string client_id;        // "clientId"
    std::string client_secret;    // "clientSecret"
    std::string token_uri;        // "tokenUri"
    std::string refresh_token;    // "refreshToken"
    std::string access_token;     // "accessToken"
    std::int64_t expires_at = 0;  // "expiresAt", Unix seconds

    bool operator==(const GoogleAdsSecret&) const = default;
};

// An Apple Ads API authorization (reference "apple_ads:<uuid>").
struct AppleAdsSecret {
    std::string client_id;        // "clientId"
    std::string team_id;          // "teamId"
    std::string key_id;           // "keyId"
    std::string private_key_pem;  // "privateKeyPem", P-256
    std::string access_token;     // "accessToken"
    std::int64_t expires_at = 0;  // "expiresAt", Unix seconds

    bool operator==(const AppleAdsSecret&) const = default;
};

json::Json to_json(const AscCredentialSecret& secret);
json::Json to_json(const GoogleAdsSecret& secret);
json::Json to_json(const AppleAdsSecret& secret);

// Strict readers of the stored text. Every failure is "Stored credential is invalid": a
// reason could quote the secret. Callers answer with their own sentence.
Result<AscCredentialSecret> read_asc_credential_secret(std::string_view text);
Result<GoogleAdsSecret> read_google_ads_secret(std::string_view text);
Result<AppleAdsSecret> read_apple_ads_secret(std::string_view text);

}  // namespace talvoy::vault
