// Where the Google Ads integration goes: the API's origin, Google's OAuth endpoints and the
// scope it asks for. Production uses the defaults; nothing else in the domain names a host.
#pragma once

#include <chrono>
#include <string>

namespace talvoy::google_ads {

struct Settings {
    std::string api_base = "https://googleads.googleapis.com";
    std::string api_version = "v24";
    std::string auth_uri = "https://accounts.google.com/o/oauth2/v2/auth";
    std::string token_uri = "https://oauth2.googleapis.com/token";
    std::string revoke_uri = "https://oauth2.googleapis.com/revoke";
    std::string scope = "https://www.googleapis.com/auth/adwords";
};

// Every exchange with Google (API calls, refreshes, the code exchange, revocation) ends within
// this time.
inline constexpr std::chrono::seconds kExchangeTimeout{60};

}  // namespace talvoy::google_ads
