/*
 * Talks to the Google Play API as a service account. PlayClient::load turns a vault reference into
 * a key and an HTTP client. Each API call goes through PlayClient::json, which asks access_token
 * for a bearer token; that returns the cached one or signs a JWT with the private key and trades
 * it at the key's token endpoint. The edit methods build on json, while download_bytes uses a
 * client passed to it and sends no token. Failures come back as fixed sentences or as the message
 * google_error makes from an answer.
 */
#include "google_play/client.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "asc/guards.h"
#include "base/encoding.h"
#include "base/record.h"
#include "google_play/rules.h"
#include "vault/vault.h"

namespace talvoy::google_play {
namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Gives a null key both for text that does not parse and for a key that is not RSA, since RS256
// can sign with RSA only.
PKey read_rsa_key(std::string_view pem) {
    PKey none(nullptr, EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    if (!bio) return none;
    // No passphrase callback: an encrypted key does not read.
    PKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr),
             EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return none;
    return key;
}

// Form values use the same escaping as path segments, which keeps characters such as "&" and "="
// in a value from splitting the form.
std::string form_encode(std::string_view text) { return path_segment(text); }

}  // namespace

Result<ServiceAccountKey> read_service_account_key(std::string_view text) {
    return json::read_text(text, [](const json::Json& value) -> Result<ServiceAccountKey> {
        json::RecordReader r(value, "ServiceAccountKey", {"client_email", "private_key", "token_uri"});
        ServiceAccountKey out;
        r.required("client_email", out.client_email);
        r.required("private_key", out.private_key);
        r.required("token_uri", out.token_uri);
        return r.finish(std::move(out));
    });
}

// iat is in seconds, not the clock's milliseconds, and exp is counted from it, so both claims rest
// on one reading of the time.
json::Json token_claims(const ServiceAccountKey& key, std::int64_t iat) {
    json::Json claims = json::Json::object();
    claims["iss"] = key.client_email;
    claims["scope"] = kScope;
    claims["aud"] = key.token_uri;
    claims["iat"] = iat;
    claims["exp"] = iat + kAssertionLifetimeSeconds;
    return claims;
}

// The signature covers the exact text "header.claims" after encoding, so that same string must be
// the one returned in front of it.
Result<std::string> sign_rs256(const json::Json& claims, std::string_view private_key_pem) {
    const PKey key = read_rsa_key(private_key_pem);
    if (!key) return fail("Invalid Google Play service account private key");
    const std::string input = base::base64url_encode(R"({"alg":"RS256","typ":"JWT"})") + "." +
                              base::base64url_encode(json::compact(claims));
    const Failure failed = fail("Could not sign the Google Play token request");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return failed;
    const auto* data = reinterpret_cast<const unsigned char*>(input.data());
    std::size_t length = 0;
    // With no buffer, this call only reports the largest possible signature size, for example 256
    // bytes for a 2048-bit key. The second call signs and sets the real length, to which the
    // string is then cut.
    if (EVP_DigestSign(ctx.get(), nullptr, &length, data, input.size()) != 1) return failed;
    std::string signature(length, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                       input.size()) != 1)
        return failed;
    signature.resize(length);
    return input + "." + base::base64url_encode(signature);
}

// The prefix is checked before the vault is asked, so a reference to another kind of secret is not
// looked up here.
Result<PlayClient> PlayClient::load(const Environment& env, std::string_view reference) {
    if (reference.size() < vault::kGooglePlayPrefix.size() || !reference.starts_with(vault::kGooglePlayPrefix))
        return fail("Invalid Google Play credential");
    TALVOY_TRY(const std::string stored, vault::get_secret(env.secrets, reference));
    auto key = read_service_account_key(stored);
    // Replaces the reader's own error with a fixed sentence, so details of the stored key do not
    // reach the caller.
    if (!key) return fail("Stored Google Play service account key is invalid");

    http::Settings settings;
    settings.total_timeout = kRequestTimeout;
    settings.redirects = asc::safe_redirects;
    settings.network = env.network;
    // Every answer stops at kMaxAnswerBytes while it arrives; downloads keep to the smaller
    // kMaxDownloadBytes, which download_bytes checks.
    settings.max_body_bytes = kMaxAnswerBytes;
    std::shared_ptr<const http::Client> client;
    // Building the client can throw; the exception is turned into a Result like the other failures
    // here.
    try {
        client = std::make_shared<const http::Client>(std::move(settings));
    } catch (const std::exception&) {
        return fail("Could not initialize Google Play HTTP client");
    }
    return PlayClient(std::move(*key), std::move(client), env.clock);
}

// The lock is held through the token request too, so callers arriving together wait and then use
// the new token instead of each fetching one. A token with exactly kRefreshMarginSeconds left is
// already renewed, because the comparison is strict.
Result<std::string> PlayClient::access_token() const {
    const std::int64_t now = clock_->now_ms() / 1000;
    std::lock_guard hold(cache_->lock);
    if (cache_->token && now < cache_->token->second - kRefreshMarginSeconds) return cache_->token->first;
    return request_token(now);
}

// Runs under the token lock.
Result<std::string> PlayClient::request_token(std::int64_t now) const {
    TALVOY_TRY(const std::string assertion, sign_rs256(token_claims(key_, now), key_.private_key));
    // The assertion is sent to an address read from the stored key, so the address must pass the
    // https check first.
    TALVOY_TRY(const asc::SafeUrl url, asc::safe_https_url(key_.token_uri));

    http::Request request;
    request.method = "POST";
    request.url = url.text;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    request.body = "grant_type=" + form_encode(kJwtBearerGrant) + "&assertion=" + form_encode(assertion);
    const http::Outcome outcome = http_->send(request);
    if (!outcome.ok()) return fail("Could not reach the Google token endpoint");
    const http::Response& response = outcome.response();
    // Parsing comes before the status check, so an error answer that is not JSON is reported as
    // invalid JSON, not as a rejected key.
    auto body = json::parse(response.body);
    if (!body) return fail("Google token endpoint returned invalid JSON");
    if (response.status < 200 || response.status > 299)
        return fail("Google rejected the service account key; verify the key is active");
    const auto token = body->is_object() ? body->find("access_token") : body->end();
    if (!body->is_object() || token == body->end() || !token->is_string())
        return fail("Google token endpoint returned no access token");
    std::int64_t lifetime = kDefaultTokenLifetimeSeconds;
    // Only an integer that fits in 64 signed bits replaces the default lifetime; a missing value,
    // a string, a fraction or a larger number leaves it.
    const auto expires = body->find("expires_in");
    if (expires != body->end() && expires->is_number_integer() &&
        (expires->is_number_unsigned() ? expires->get<std::uint64_t>() <= INT64_MAX : true))
        lifetime = expires->get<std::int64_t>();
    // Saturate so a huge lifetime cannot wrap the expiry.
    const std::int64_t expiry = lifetime > INT64_MAX - now ? INT64_MAX : now + lifetime;
    // Reached only on success, so a failed request leaves the cache as it was.
    cache_->token = std::make_pair(token->get<std::string>(), expiry);
    return cache_->token->first;
}

// Sends one API call and repeats it when the answer's status allows a retry. Transport failures
// return at once; only an HTTP answer outside 2xx can lead to another attempt.
Result<json::Json> PlayClient::json(std::string_view method, std::string_view path,
                                    const std::optional<json::Json>& body) const {
    const std::string url = std::string(kApiRoot) + std::string(path);
    // Serialized once, so all attempts send the same bytes.
    const std::optional<std::string> payload =
        body ? std::optional<std::string>(json::compact(*body)) : std::nullopt;
    for (int attempt = 0;; ++attempt) {
        // Asked for on each attempt, because the wait before a retry may outlast the token.
        TALVOY_TRY(const std::string token, access_token());
        http::Request request;
        request.method = std::string(method);
        request.url = url;
        request.headers = {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
        if (payload) {
            request.headers.push_back({"Content-Type", "application/json"});
            request.body = payload;
        }
        const http::Outcome outcome = http_->send(request);
        if (!outcome.ok()) {
            return fail(outcome.error().kind == http::TransportError::Kind::body_unreadable
                            ? "Could not read Google Play response"
                            : "Could not reach Google Play");
        }
        const http::Response& response = outcome.response();
        const auto status = static_cast<std::uint16_t>(response.status);
        if (status >= 200 && status <= 299) {
            // An empty success answer becomes JSON null, so callers that need fields must check
            // the type, as open_edit does.
            if (response.body.empty()) return json::Json();
            auto parsed = json::parse(response.body);
            if (!parsed) return fail("Google Play returned invalid JSON");
            return std::move(*parsed);
        }
        std::string message = google_error(status, response.body);
        // attempt counts from 0: with a maximum of 3, the third try has attempt 2, and 2 + 1 >= 3
        // ends the loop with that answer's message.
        if (attempt + 1 >= kMaxAttempts) return fail(std::move(message));
        const auto delay = asc::retry_delay_seconds(status, asc::retry_after(response),
                                                    static_cast<std::uint32_t>(attempt), clock_->now_ms());
        // No delay means this answer is not to be retried.
        if (!delay) return fail(std::move(message));
        clock_->sleep_for(std::chrono::seconds(*delay));
    }
}

Result<std::string> PlayClient::open_edit(std::string_view package_name) const {
    TALVOY_TRY(const json::Json edit,
               json("POST", "/applications/" + path_segment(package_name) + "/edits", json::Json::object()));
    // The type and key tests must come first, since indexing a const JSON value needs an object
    // that holds the key.
    if (!edit.is_object() || !edit.contains("id") || !edit["id"].is_string())
        return fail("Google Play did not return an edit ID");
    return edit["id"].get<std::string>();
}

// The result is dropped on purpose: callers get no sign of a failed delete, even after the retries
// in json.
void PlayClient::delete_edit(std::string_view package_name, std::string_view edit_id) const {
    (void)json("DELETE", edit_path(package_name, edit_id));
}

std::string edit_path(std::string_view package_name, std::string_view edit_id) {
    return "/applications/" + path_segment(package_name) + "/edits/" + path_segment(edit_id);
}

// Timeouts, redirects and the cap on incoming bytes come from the caller's client; this function
// adds the URL check and the smaller download limit.
Result<std::string> download_bytes(const http::Client& client, std::string_view url) {
    TALVOY_TRY(const asc::SafeUrl safe, asc::safe_https_url(url));
    http::Request request;
    request.url = safe.text;
    const http::Outcome outcome = client.send(request);
    if (!outcome.ok()) {
        return fail(outcome.error().kind == http::TransportError::Kind::body_unreadable
                        ? "Could not read downloaded asset"
                        : "Could not download asset");
    }
    const http::Response& response = outcome.response();
    if (response.status < 200 || response.status > 299)
        return fail("Asset download failed with HTTP " + std::to_string(response.status));
    if (const std::string* length = response.header("content-length")) {
        try {
            // std::stoull throws on text that is not a number or is too large. Both are ignored,
            // because the check on the body's real size below decides anyway.
            if (std::stoull(*length) > kMaxDownloadBytes) return fail("Asset exceeds the 30 MB limit");
        } catch (const std::exception&) {
        }
    }
    if (response.body.size() > kMaxDownloadBytes) return fail("Asset exceeds the 30 MB limit");
    return response.body;
}

}  // namespace talvoy::google_play
