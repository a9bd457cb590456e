// The small, pure rules that guard sign-in: the deployment address the interface hands over,
// the permitted providers, the authorization URL from the backend, the callback URL that comes
// back through the application's own scheme, and what an access token says about itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::oauth {

// Where the hosted backend serves deployments: client endpoints under the cloud domain, HTTP
// endpoints (the issuers of access tokens) under the site domain. They must match the provider
// the deployment runs on.
inline constexpr std::string_view kCloudDomain = "convex.cloud";
inline constexpr std::string_view kSiteDomain = "convex.site";

// The application's URL scheme and the one place sign-in comes back to.
inline constexpr std::string_view kUrlScheme = "talvoy";
inline constexpr std::string_view kRedirectTarget = "talvoy://auth/callback";

struct AuthConfig {
    std::string deployment_url;  // "deploymentUrl"
    bool operator==(const AuthConfig&) const = default;
};

// Reads {"deploymentUrl": "..."} (or a one-element array); the reader's name is
// "struct AuthConfig".
Result<AuthConfig> read_auth_config(const json::Json& value);

// The deployment address in its standard form without trailing slashes, when it is an https
// address under the cloud domain.
Result<std::string> validate_config(const AuthConfig& config);
// One of "google", "github", "apple", exactly.
Result<void> check_provider(std::string_view provider);
Result<void> validate_authorization_url(std::string_view url);
// The authorization code of a "talvoy://auth/callback?..." URL.
Result<std::string> validate_callback(std::string_view url);

// False only when the token's issuer clearly names another deployment than `deployment_url`.
bool issued_for(std::string_view access_token, std::string_view deployment_url);
// The token's "exp" claim when it is a whole number of seconds from 0 to 2^64-1.
std::optional<std::uint64_t> jwt_expiry(std::string_view access_token);
// Whole seconds since the Unix epoch; 0 before it.
std::uint64_t now_seconds(base::Clock& clock);

}  // namespace talvoy::oauth
