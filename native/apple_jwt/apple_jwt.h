// ES256 JSON Web Tokens as Apple's APIs take them (App Store Connect request tokens, the Apple
// Search Ads client secret): compact JWS, header {"alg":"ES256","typ":"JWT","kid":...}, the
// signature as the 64-byte r || s form rather than OpenSSL's DER.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::apple_jwt {

// Signs `claims` (written as compact JSON in its own member order) with the P-256 private key
// in `private_key_pem`. Fails with "Invalid Apple private key" when the text holds no
// unencrypted EC P-256 private key, and "Could not sign Apple token" when signing fails.
// Neither failure repeats any part of the key.
Result<std::string> sign_es256(std::string_view key_id, const json::Json& claims,
                               std::string_view private_key_pem);

}  // namespace talvoy::apple_jwt
