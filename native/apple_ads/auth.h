// The authorisation of Apple Ads operations: the client assertion signed with the account's
// private key, the client-credentials token exchange, token reuse and write-back, and the
// redaction of secrets from texts that came from Apple. An AppleAdsAuth belongs to one
// operation and is dropped with it; its calls block the calling thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "http/client.h"
#include "platform/secret_store.h"
#include "vault/secrets.h"

namespace talvoy::apple_ads {

using vault::AppleAdsSecret;

// Apple's services, as origins without a trailing slash. The sign-in origin is also the
// audience of the client assertion.
struct Hosts {
    std::string sign_in = "https://appleid.apple.com";
    std::string api = "https://api.searchads.apple.com";
};

// What an Apple Ads operation needs of the process.
struct Environment {
    platform::SecretStore& secrets;
    http::Network network;  // empty in production; tests map Apple's hosts to a loopback fake
    base::Clock& clock;
    Hosts hosts = {};
};

inline constexpr std::chrono::seconds kRequestTimeout{60};
// The largest reply an Apple Ads client reads (a keyword listing of 1,000 rows is far below).
inline constexpr std::size_t kMaxResponseBytes = 16u << 20;
inline constexpr std::int64_t kAssertionLifetimeSeconds = 1800;
inline constexpr std::int64_t kTokenMarginSeconds = 300;
inline constexpr std::string_view kTokenPath = "/auth/oauth2/token";

// The ES256 client assertion: claims iss = team ID, sub = client ID, aud = `audience`,
// iat = now, exp = iat + 1800, header kid = key ID. Fails with the signer's message.
Result<std::string> client_secret(const AppleAdsSecret& secret, std::string_view audience, base::Clock& clock);

// The HTTP client of every Apple Ads request: 60 seconds per exchange, no redirects.
// Fails with "Could not initialize the Apple Ads client".
Result<std::shared_ptr<const http::Client>> http_client(const http::Network& network);

class AppleAdsAuth {
public:
    // A stored credential; refreshed tokens are written back to its keyring item. Fails with
    // "Invalid Apple Ads credential", the vault's message, "Stored Apple Ads credential is
    // invalid" or the client's failure. Nothing is sent.
    static Result<AppleAdsAuth> load(const Environment& env, std::string_view reference);
    // A credential that is being verified: nothing is written anywhere.
    static Result<AppleAdsAuth> verifying(const Environment& env, AppleAdsSecret secret);

    // The cached token while it has more than 300 seconds left (unless `force`), else a new one
    // from the token endpoint, kept in the secret and, when persisting, written back.
    Result<std::string> access_token(bool force);

    // `message` with the private key text and the current access token replaced by "[redacted]".
    std::string redact(std::string message) const;

    const AppleAdsSecret& secret() const { return secret_; }
    const std::string& credential_id() const { return credential_id_; }
    const http::Client& client() const { return *client_; }
    const Hosts& hosts() const { return hosts_; }
    base::Clock& clock() const { return *clock_; }

private:
    AppleAdsAuth(const Environment& env, std::string credential_id, AppleAdsSecret secret,
                 std::shared_ptr<const http::Client> client, bool persist)
        : credential_id_(std::move(credential_id)),
          secret_(std::move(secret)),
          client_(std::move(client)),
          persist_(persist),
          secrets_(&env.secrets),
          clock_(&env.clock),
          hosts_(env.hosts) {}

    Result<void> store_token(const json::Json& reply);

    std::string credential_id_;
    AppleAdsSecret secret_;
    std::shared_ptr<const http::Client> client_;
    bool persist_;
    platform::SecretStore* secrets_;
    base::Clock* clock_;
    Hosts hosts_;
};

}  // namespace talvoy::apple_ads
