// The App Store Connect client: a stored API key plus one HTTP client, made per operation from a
// credential reference and dropped with it. Every request attempt carries a fresh ES256 token;
// 429 and 5xx answers are retried (never a POST) after the shared retry delay, on the injected
// clock. The calls block the calling thread: run them on the blocking pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "http/client.h"
#include "platform/secret_store.h"
#include "vault/secrets.h"

namespace talvoy::asc {

// What an App Store Connect operation needs of the process: the secret store, where connections
// go (empty in production; tests map the API host to a loopback fake) and the clock.
struct Environment {
    platform::SecretStore& secrets;
    http::Network network;
    base::Clock& clock;
};

// The stored key is the vault's record; the vault owns its JSON form and its reader.
using vault::AscCredentialSecret;

// The failure of one request: the sentence, the error response's body (empty when none arrived)
// and its status (0 when the failure did not come from a response).
struct AscFailure {
    std::string message;
    std::string body;
    std::uint16_t status = 0;

    static AscFailure from_message(std::string text) { return AscFailure{std::move(text), {}, 0}; }
};

class AscResult {
public:
    AscResult(json::Json value) : state_(std::move(value)) {}
    AscResult(AscFailure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    json::Json& value() { return std::get<0>(state_); }
    const json::Json& value() const { return std::get<0>(state_); }
    const AscFailure& failure() const { return std::get<1>(state_); }

private:
    std::variant<json::Json, AscFailure> state_;
};

class AscClient {
public:
    // Fails with "Invalid App Store Connect credential", the vault's texts, "Stored App Store
    // Connect credential is invalid", "Team API key is missing its Issuer ID" or "Could not
    // initialize App Store Connect HTTP client". The secret is read anew on every call.
    static Result<AscClient> load(const Environment& env, std::string_view reference);

    // A new token: claims iss (or sub "user" when no issuer is stored), aud, iat, exp = iat + 900.
    // Fails with "Could not sign ASC token".
    Result<std::string> token() const;

    // One signed JSON:API request under the retry policy. `path` begins with "/" or is a paging
    // link on the API host.
    AscResult request(std::string_view method, std::string_view path,
                      const std::optional<json::Json>& body = std::nullopt) const;
    // The same, with the failure reduced to its sentence.
    Result<json::Json> json(std::string_view method, std::string_view path,
                            const std::optional<json::Json>& body = std::nullopt) const;
    // The "data" elements of every page, following links.next, at most 50 pages.
    Result<std::vector<json::Json>> all(std::string_view path) const;

    const AscCredentialSecret& credential() const { return secret_; }
    // The client's own HTTP client (time-out and redirect policy, no token): upload parts and
    // asset downloads go through it.
    const http::Client& http() const { return *http_; }
    base::Clock& clock() const { return *clock_; }

private:
    AscClient(AscCredentialSecret secret, std::shared_ptr<const http::Client> http, base::Clock& clock)
        : secret_(std::move(secret)), http_(std::move(http)), clock_(&clock) {}

    AscCredentialSecret secret_;
    std::shared_ptr<const http::Client> http_;
    base::Clock* clock_;
};

inline constexpr int kMaxAttempts = 4;
inline constexpr int kMaxPages = 50;
inline constexpr std::chrono::seconds kRequestTimeout{45};
// The largest API answer taken: pages of 200 records with their included resources stay far below.
inline constexpr std::uint64_t kMaxAnswerBytes = std::uint64_t{64} << 20;
inline constexpr std::int64_t kTokenLifetimeSeconds = 900;
// The largest body one exchange of this client may bring: an asset download's cap (30 MB).
inline constexpr std::size_t kMaxBodyBytes = 30 * 1024 * 1024;

}  // namespace talvoy::asc
