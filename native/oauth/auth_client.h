// The client of the hosted backend used for sign-in and the current user.
#pragma once

#include <optional>
#include <string>

namespace talvoy::oauth {

// Not connected to any backend deployment until sign-in gives it one.
struct AuthClient {
    std::optional<std::string> deployment_url;
    bool connected() const { return deployment_url.has_value(); }
};

}  // namespace talvoy::oauth
