// Checking the ES256 JSON Web Tokens that clients send to the fakes of Apple's services.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace talvoy::fakes {

struct VerifiedJwt {
    json::Json header, claims;
};

// The key (PEM of a private or public P-256 key) trusted for a key id, or none.
using KeyLookup = std::function<std::optional<std::string>(const std::string& key_id)>;

// The token's header and claims (both JSON objects) when it is a compact JWS with "alg"
// "ES256" whose signature (r || s) verifies with the key `key_for` gives for its "kid".
std::optional<VerifiedJwt> verify_es256_jwt(std::string_view token, const KeyLookup& key_for);

}  // namespace talvoy::fakes
