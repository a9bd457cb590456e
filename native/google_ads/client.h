// The Google Ads API client: a stored authorization plus one HTTP client, made per command from
// a credential reference and dropped with it. The access token is refreshed before an attempt
// when five minutes or less remain, and the refreshed secret is written back to its item.
// 429, 502, 503 and 504 are retried with waits of 300, 600, 1200 and 2400 ms on the injected
// clock. Calls block the calling thread: run them on the blocking pool.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "google_ads/settings.h"
#include "http/client.h"
#include "platform/secret_store.h"
#include "vault/secrets.h"

namespace talvoy::google_ads {

// Google's answers here are small JSON documents; a longer one is cut off while it arrives.
inline constexpr std::uint64_t kMaxAnswerBytes = std::uint64_t{32} << 20;

using vault::GoogleAdsSecret;

// What a Google Ads operation needs of the process.
struct Environment {
    platform::SecretStore& secrets;
    http::Network network;
    base::Clock& clock;
    Settings settings = {};
};

// The one place Google Ads HTTP clients are made: the exchange time-out and the network.
// Fails only when the client cannot be built.
Result<std::shared_ptr<const http::Client>> make_http_client(const http::Network& network,
                                                             std::chrono::milliseconds limit = kExchangeTimeout);

// One POST of an application/x-www-form-urlencoded body, fields in the given order.
http::Outcome post_form(const http::Client& http, const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& fields);

// The reply of Google's token endpoint.
struct OAuthTokenResponse {
    std::string access_token;
    std::int64_t expires_in = 0;
    std::string refresh_token;  // empty when the reply has none
};
// Fails (without a reason worth showing) unless "access_token" is a string and "expires_in" an
// integer; "refresh_token" is read when it is a string.
Result<OAuthTokenResponse> read_token_response(std::string_view body);

class GoogleAdsClient {
public:
    // Fails with "Invalid Google Ads credential", the vault's texts, "Stored Google Ads
    // credential is invalid" or "Could not initialize Google Ads client".
    static Result<GoogleAdsClient> load(const Environment& env, std::string_view reference);

        // Which refusals are sent again. A lost answer to a create is no reason to send it again:
    // Google may have made the object, and a second one of the same name is refused.
    enum class Retry { throttled_and_unavailable, throttled_only };

    // One authorised call: token refresh when due, retries of 429 (and 502/503/504 unless only
    // throttling is retried). An empty successful body reads as {}.
    Result<json::Json> request(std::string_view method, const std::string& url,
                               const std::optional<std::string>& login_customer_id = std::nullopt,
                               const std::optional<json::Json>& body = std::nullopt,
                               Retry retry = Retry::throttled_and_unavailable);
    Result<json::Json> search(std::string_view customer_id, const std::string& query,
                              const std::optional<std::string>& login_customer_id = std::nullopt);
    // Operations that create are retried only after 429.
    Result<json::Json> mutate(std::string_view customer_id, std::string_view service,
                              const std::vector<json::Json>& operations,
                              const std::optional<std::string>& login_customer_id = std::nullopt);
    // Fails with "Talvoy only writes to Google Ads test accounts" unless the customer's
    // customer.testAccount is true.
    Result<void> verify_test_customer(std::string_view customer_id,
                                      const std::optional<std::string>& login_customer_id = std::nullopt);

    // "<api base>/<version><path>".
    std::string api_url(std::string_view path) const;
    const GoogleAdsSecret& secret() const { return secret_; }
    const std::string& credential_id() const { return credential_id_; }
    const http::Client& http() const { return *http_; }

private:
    GoogleAdsClient(const Environment& env, std::string reference, GoogleAdsSecret secret,
                    std::shared_ptr<const http::Client> http)
        : secrets_(&env.secrets), clock_(&env.clock), settings_(env.settings),
          credential_id_(std::move(reference)), secret_(std::move(secret)), http_(std::move(http)) {}

    Result<std::string> access_token();
    Result<void> refresh();

    platform::SecretStore* secrets_;
    base::Clock* clock_;
    Settings settings_;
    std::string credential_id_;
    GoogleAdsSecret secret_;
    std::shared_ptr<const http::Client> http_;
};

inline constexpr int kMaxAttempts = 4;
inline constexpr std::int64_t kRefreshMarginSeconds = 300;

// {"query": query}.
json::Json search_payload(const std::string& query);
// "<message>[ [<field path>]] (<status> <reason>[, request <id>])" from Google's error body.
std::string google_error(long status, std::string_view body, const std::optional<std::string>& request_id);
// Replaces the developer token, client secret, refresh token and access token (non-empty ones)
// with "[redacted]".
std::string redact_google_secrets(std::string message, const GoogleAdsSecret& secret);
// Removes "-" and requires exactly 10 digits: "Google Ads customer ID must contain 10 digits".
Result<std::string> normalize_customer_id(std::string_view text);
// The first result's "resourceName" of a mutate reply: "Google Ads did not return a resource name".
Result<std::string> resource_name(const json::Json& reply);
// The text after the last "/".
std::string resource_id(std::string_view name);
// Whether `name` is "customers/<customer id>/<collection>/<id>", the id digits (or, for
// "adGroupAds" and "campaignCriteria", digits "~" digits): safe to splice into a query.
bool is_resource_name(std::string_view name, std::string_view customer_id, std::string_view collection);
// Decimal text of a signed 64-bit integer, a string as is, else "".
std::string number_string(const json::Json& value);
// Unix seconds of the given clock.
std::int64_t now_seconds(base::Clock& clock);

}  // namespace talvoy::google_ads
