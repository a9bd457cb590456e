/*
 * Gets an access token for Apple Ads and keeps it for reuse. A credential comes from the vault
 * through load or straight from the caller through verifying, and the two differ in whether a new
 * token is written back. access_token answers from the cached secret while it can; otherwise it
 * signs an assertion, posts it to the sign-in host and passes the reply to store_token, which
 * updates the secret that redact and later calls read.
 */
#include "apple_ads/auth.h"

#include "apple_jwt/apple_jwt.h"
#include "base/record.h"
#include "vault/vault.h"

namespace talvoy::apple_ads {
namespace {

constexpr const char* kInvalidCredential = "Invalid Apple Ads credential";
constexpr const char* kInvalidTokenReply = "Apple returned an invalid token response";

// application/x-www-form-urlencoded value: unreserved characters as they are, the rest %XX.
std::string form_value(std::string_view text) {
    // Each escaped byte becomes two digits, high half first: '/' is 0x2F, so c >> 4 gives '2' and
    // c & 0xf gives 'F', making "%2F".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and the shifts below need an
    // index from 0 to 15.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

struct TokenResponse {
    std::string access_token;
    std::int64_t expires_in = 0;
};

Result<TokenResponse> read_token_response(const json::Json& value) {
    json::RecordReader r(value, "struct TokenResponse", {"access_token", "expires_in"});
    TokenResponse out;
    r.required("access_token", out.access_token);
    r.required("expires_in", out.expires_in);
    return r.finish(std::move(out));
}

// Whole seconds, rounded down: 1999 ms gives 1. Token expiry and the assertion's claims both use
// this unit.
std::int64_t now_seconds(base::Clock& clock) { return clock.now_ms() / 1000; }

void replace_all(std::string& text, const std::string& secret) {
    // An empty text is found at every position, so without this return the message would fill up
    // with markers.
    if (secret.empty()) return;
    // The search resumes 10 characters on, the length of "[redacted]", so a secret that also
    // occurs inside the marker cannot make the loop run forever.
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 10))
        text.replace(at, secret.size(), "[redacted]");
}

}  // namespace

Result<std::string> client_secret(const AppleAdsSecret& secret, std::string_view audience, base::Clock& clock) {
    const std::int64_t iat = now_seconds(clock);
    json::Json claims = json::Json::object();
    // auth_test compares the claims as text, so the order of these assignments matters.
    claims["iss"] = secret.team_id;
    claims["sub"] = secret.client_id;
    claims["aud"] = audience;
    claims["iat"] = iat;
    claims["exp"] = iat + kAssertionLifetimeSeconds;
    return apple_jwt::sign_es256(secret.key_id, claims, secret.private_key_pem);
}

Result<std::shared_ptr<const http::Client>> http_client(const http::Network& network) {
    http::Settings settings;
    settings.total_timeout = kRequestTimeout;
    settings.network = network;
    settings.max_body_bytes = kMaxResponseBytes;
    settings.user_agent.clear();  // the library's default: no User-Agent header
    // The constructor may throw; callers expect a Result, so the exception ends here.
    try {
        return std::make_shared<const http::Client>(std::move(settings));
    } catch (const std::exception&) {
        return fail("Could not initialize the Apple Ads client");
    }
}

Result<AppleAdsAuth> AppleAdsAuth::load(const Environment& env, std::string_view reference) {
    // The prefix is checked before the vault is read, so a reference to another kind of credential
    // never reaches the store.
    if (reference.size() < vault::kAppleAdsPrefix.size() || !reference.starts_with(vault::kAppleAdsPrefix))
        return fail(kInvalidCredential);
    TALVOY_TRY(const std::string stored, vault::get_secret(env.secrets, reference));
    auto secret = vault::read_apple_ads_secret(stored);
    if (!secret) return fail("Stored Apple Ads credential is invalid");
    TALVOY_TRY(auto client, http_client(env.network));
    return AppleAdsAuth(env, std::string(reference), std::move(*secret), std::move(client), true);
}

Result<AppleAdsAuth> AppleAdsAuth::verifying(const Environment& env, AppleAdsSecret secret) {
    TALVOY_TRY(auto client, http_client(env.network));
    // The empty credential ID is never used as a key, since store_token returns before the write
    // when persist_ is false.
    return AppleAdsAuth(env, "", std::move(secret), std::move(client), false);
}

Result<std::string> AppleAdsAuth::access_token(bool force) {
    // At now = 1000 a token that expires at 1300 is renewed and one that expires at 1301 is
    // reused. An expires_at of 0 therefore always leads to a request.
    if (!force && secret_.expires_at > now_seconds(*clock_) + kTokenMarginSeconds) return secret_.access_token;
    // The audience is the bare sign-in origin, without kTokenPath.
    TALVOY_TRY(const std::string assertion, client_secret(secret_, hosts_.sign_in, *clock_));

    http::Request request;
    request.method = "POST";
    request.url = hosts_.sign_in + std::string(kTokenPath);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = "grant_type=client_credentials&client_id=" + form_value(secret_.client_id) +
                   "&client_secret=" + form_value(assertion) + "&scope=searchadsorg";
    auto outcome = client_->send(request);
    if (!outcome.ok()) {
        // An unreadable body means that the host did answer, so it is worded as a bad reply and
        // not as an unreachable service.
        if (outcome.error().kind == http::TransportError::Kind::body_unreadable) return fail(kInvalidTokenReply);
        return fail("Could not reach Apple Ads sign-in");
    }
    const auto& response = outcome.response();
    // The status is judged before the body is parsed, so a token inside an error reply is never
    // accepted.
    if (response.status < 200 || response.status > 299)
        return fail("Apple Ads rejected the credential. Check the Client ID, Team ID, Key ID and key.");
    auto reply = json::parse(response.body);
    if (!reply) return fail(kInvalidTokenReply);
    // A failure to write the token back fails this call as well.
    TALVOY_CHECK(store_token(*reply));
    return secret_.access_token;
}

Result<void> AppleAdsAuth::store_token(const json::Json& reply) {
    auto token = read_token_response(reply);
    if (!token) return fail(kInvalidTokenReply);
    secret_.access_token = std::move(token->access_token);
    // The reply gives a lifetime, the secret keeps a moment: 1200 received at second 5000 is
    // stored as 6200.
    secret_.expires_at = now_seconds(*clock_) + token->expires_in;
    if (!persist_) return {};
    std::string text;
    try {
        text = json::compact(vault::to_json(secret_));
    } catch (const std::exception&) {
        return fail("Could not store the refreshed Apple Ads authorization");
    }
    return vault::set_secret(*secrets_, credential_id_, text);
}

std::string AppleAdsAuth::redact(std::string message) const {
    // Only these two values are replaced; the client, team and key IDs stay readable in the
    // message.
    replace_all(message, secret_.private_key_pem);
    replace_all(message, secret_.access_token);
    return message;
}

}  // namespace talvoy::apple_ads
