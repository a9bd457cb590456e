/*
 * Loads a stored API key into a client and carries signed calls to the App Store Connect API. The
 * load step checks the reference and the secret before it builds the HTTP client, so a bad
 * credential costs no connection. Each call then goes through request, which signs, sends and
 * sorts the answers; json narrows its failure to a sentence, and all walks pages by calling json
 * again. Calls keep their progress in locals and share only the secret, the HTTP client and the
 * clock.
 */
#include "asc/client.h"

#include <algorithm>

#include "apple_jwt/apple_jwt.h"
#include "asc/guards.h"
#include "vault/vault.h"

namespace talvoy::asc {

Result<AscClient> AscClient::load(const Environment& env, std::string_view reference) {
    // A reference of another store, such as "google_play:1", stops here, before the secret store
    // is read.
    if (reference.size() <= 3 || !reference.starts_with(vault::kAscPrefix))
        return fail("Invalid App Store Connect credential");
    TALVOY_TRY(const std::string stored, vault::get_secret(env.secrets, reference));
    // The vault's reader answers one fixed sentence; ours names the store for the user.
    auto secret = vault::read_asc_credential_secret(stored);
    if (!secret) return fail("Stored App Store Connect credential is invalid");
    // Only team keys need an issuer. A key of another type may lack one, and token then writes the
    // sub claim in place of iss.
    if (secret->key_type == "team" && (!secret->issuer_id || secret->issuer_id->empty()))
        return fail("Team API key is missing its Issuer ID");

    http::Settings settings;
    settings.total_timeout = kRequestTimeout;
    settings.max_body_bytes = kMaxAnswerBytes;
    settings.redirects = safe_redirects;
    settings.network = env.network;
    // Every answer stops at kMaxAnswerBytes while it arrives; asset downloads keep to the smaller
    // kMaxBodyBytes, which download_bytes checks.
    std::shared_ptr<const http::Client> client;
    try {
        client = std::make_shared<const http::Client>(std::move(settings));
    } catch (const std::exception&) {
        return fail("Could not initialize App Store Connect HTTP client");
    }
    // The client keeps the address of env.clock, so the clock must outlive it. Copies of the
    // client share one HTTP client.
    return AscClient(std::move(*secret), std::move(client), env.clock);
}

Result<std::string> AscClient::token() const {
    // Token times are whole seconds, so the milliseconds are cut off: 1700000000999 ms gives iat
    // 1700000000 and exp 1700000900.
    const std::int64_t iat = clock_->now_ms() / 1000;
    json::Json claims = json::Json::object();
    if (secret_.issuer_id) {
        claims["iss"] = *secret_.issuer_id;
    } else {
        claims["sub"] = "user";
    }
    claims["aud"] = "appstoreconnect-v1";
    claims["iat"] = iat;
    claims["exp"] = iat + kTokenLifetimeSeconds;
    auto signed_token = apple_jwt::sign_es256(secret_.key_id, claims, secret_.private_key_pem);
    if (!signed_token) return fail("Could not sign ASC token");
    return std::move(*signed_token);
}

AscResult AscClient::request(std::string_view method, std::string_view path,
                             const std::optional<json::Json>& body) const {
    auto url = api_url(path);
    if (!url) return AscFailure::from_message(url.error());
    // Serialised once, so that every attempt sends the same bytes. No body at all also means no
    // Content-Type header.
    const std::optional<std::string> payload =
        body ? std::optional<std::string>(json::compact(*body)) : std::nullopt;

    for (int attempt = 0;; ++attempt) {
        auto bearer = token();
        if (!bearer) return AscFailure::from_message(bearer.error());
        http::Request request;
        request.method = std::string(method);
        request.url = *url;
        request.headers = {{"Authorization", "Bearer " + *bearer}, {"Accept", "application/json"}};
        if (payload) {
            request.headers.push_back({"Content-Type", "application/json"});
            request.body = payload;
        }

        auto outcome = http_->send(request);
        // A transport failure ends the call at once with status 0; only answers that carry a
        // status reach the retry decision below.
        if (!outcome.ok()) {
            return AscFailure::from_message(
                outcome.error().kind == http::TransportError::Kind::body_unreadable ||
                        outcome.error().kind == http::TransportError::Kind::body_too_large
                    ? "Could not read App Store Connect response"
                    : "Could not reach App Store Connect");
        }
        const http::Response& response = outcome.response();
        const auto status = static_cast<std::uint16_t>(response.status);
        if (status >= 200 && status <= 299) {
            // An empty success, such as 204 after a DELETE, becomes JSON null rather than a parse
            // error.
            if (response.body.empty()) return json::Json();
            auto parsed = json::parse(response.body);
            if (!parsed) return AscFailure::from_message("App Store Connect returned invalid JSON");
            return std::move(*parsed);
        }

        AscFailure failure{apple_error(status, response.body), response.body, status};
        // Attempts count from 0, so with a limit of 4 the last failure is returned at attempt 3,
        // after three waits. A POST is not repeated because the first one may already have created
        // its resource.
        if (attempt + 1 >= kMaxAttempts || method == "POST") return failure;
        const auto delay = retry_delay_seconds(status, retry_after(response),
                                               static_cast<std::uint32_t>(attempt), clock_->now_ms());
        if (!delay) return failure;
        clock_->sleep_for(std::chrono::seconds(*delay));
    }
}

Result<json::Json> AscClient::json(std::string_view method, std::string_view path,
                                   const std::optional<json::Json>& body) const {
    auto result = request(method, path, body);
    if (!result.ok()) return fail(result.failure().message);
    return std::move(result.value());
}

Result<std::vector<json::Json>> AscClient::all(std::string_view path) const {
    std::string next(path);
    std::vector<json::Json> elements;
    for (int pages = 0;; ++pages) {
        // Checked before the fetch, so page 51 is not requested; the elements gathered so far are
        // dropped with the failure.
        if (pages >= kMaxPages) return fail("App Store Connect pagination exceeded the safety limit");
        TALVOY_TRY(json::Json page, json("GET", next));
        const auto data = page.is_object() ? page.find("data") : page.end();
        if (!page.is_object() || data == page.end() || !data->is_array())
            return fail("App Store Connect returned invalid collection data");
        // Moving the elements out leaves the page's links member intact for the lines below.
        for (auto& element : *data) elements.push_back(std::move(element));
        const auto links = page.find("links");
        if (links == page.end() || !links->is_object()) return elements;
        const auto link = links->find("next");
        if (link == links->end() || !link->is_string()) return elements;
        // The link goes back through request, where api_url checks its host before a token is sent
        // to it.
        next = link->get<std::string>();
    }
}

}  // namespace talvoy::asc
