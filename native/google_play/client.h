// The Google Play Developer API client: a stored service-account key plus one HTTP client,
// made per operation from a credential reference and dropped with it. An access token comes
// from the key's token endpoint (JWT-bearer grant, RS256 assertion) and serves the client
// until 300 seconds before it expires. 429 and 5xx answers are retried after the shared retry
// delay, on the injected clock. The calls block the calling thread: run them on the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "asc/client.h"
#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "http/client.h"

namespace talvoy::google_play {

// What an operation needs of the process: secrets, where connections go, the clock.
using Environment = asc::Environment;

// Google's published host of the Developer API and the Android Publisher OAuth scope.
inline constexpr std::string_view kApiHost = "androidpublisher.googleapis.com";
inline constexpr std::string_view kApiRoot = "https://androidpublisher.googleapis.com/androidpublisher/v3";
inline constexpr std::string_view kUploadRoot =
    "https://androidpublisher.googleapis.com/upload/androidpublisher/v3";
inline constexpr std::string_view kScope = "https://www.googleapis.com/auth/androidpublisher";
inline constexpr std::string_view kJwtBearerGrant = "urn:ietf:params:oauth:grant-type:jwt-bearer";

inline constexpr int kMaxAttempts = 4;
inline constexpr std::chrono::seconds kRequestTimeout{45};
inline constexpr std::int64_t kAssertionLifetimeSeconds = 3600;
inline constexpr std::int64_t kRefreshMarginSeconds = 300;
inline constexpr std::int64_t kDefaultTokenLifetimeSeconds = 3600;
// The largest asset a download accepts; the HTTP client's body limit must allow it.
inline constexpr std::size_t kMaxDownloadBytes = 31'457'280;
// The most any answer of Google's may hold before the transfer is cut off.
inline constexpr std::uint64_t kMaxAnswerBytes = std::uint64_t{64} << 20;

// The members of a service-account key file that are read; the rest are ignored.
struct ServiceAccountKey {
    std::string client_email;
    std::string private_key;
    std::string token_uri;
};
Result<ServiceAccountKey> read_service_account_key(std::string_view text);

// The assertion's claims, written in this order: iss, scope, aud, iat, exp = iat + 3600.
json::Json token_claims(const ServiceAccountKey& key, std::int64_t iat);

// A compact RS256 JWS of `claims` ({"alg":"RS256","typ":"JWT"}). Fails with "Invalid Google
// Play service account private key" or "Could not sign the Google Play token request".
Result<std::string> sign_rs256(const json::Json& claims, std::string_view private_key_pem);

class PlayClient {
public:
    // Fails with "Invalid Google Play credential", the vault's texts, "Stored Google Play
    // service account key is invalid" or "Could not initialize Google Play HTTP client".
    static Result<PlayClient> load(const Environment& env, std::string_view reference);

    // The cached token, or a new one from the key's token endpoint. The lock is held across the
    // exchange, so callers of one client never start two exchanges at once.
    Result<std::string> access_token() const;

    // One authorised request below the API root; JSON null for an empty 2xx body.
    Result<json::Json> json(std::string_view method, std::string_view path,
                            const std::optional<json::Json>& body = std::nullopt) const;

    // POST /applications/{package}/edits; the new edit's id.
    Result<std::string> open_edit(std::string_view package_name) const;
    // DELETE of the edit; its outcome is dropped.
    void delete_edit(std::string_view package_name, std::string_view edit_id) const;

    const http::Client& http() const { return *http_; }
    base::Clock& clock() const { return *clock_; }

private:
    struct TokenCache {
        std::mutex lock;
        std::optional<std::pair<std::string, std::int64_t>> token;  // text, expiry in epoch seconds
    };

    PlayClient(ServiceAccountKey key, std::shared_ptr<const http::Client> http, base::Clock& clock)
        : key_(std::move(key)), http_(std::move(http)), clock_(&clock), cache_(std::make_unique<TokenCache>()) {}

    Result<std::string> request_token(std::int64_t now) const;

    ServiceAccountKey key_;
    std::shared_ptr<const http::Client> http_;
    base::Clock* clock_;
    std::unique_ptr<TokenCache> cache_;
};

// "/applications/<package>/edits/<edit>", both segments encoded.
std::string edit_path(std::string_view package_name, std::string_view edit_id);

// GET of an https asset under the URL guard, at most kMaxDownloadBytes. Fails with the
// guard's text, "Could not download asset", "Asset download failed with HTTP <status>",
// "Asset exceeds the 30 MB limit" or "Could not read downloaded asset".
Result<std::string> download_bytes(const http::Client& client, std::string_view url);

}  // namespace talvoy::google_play
