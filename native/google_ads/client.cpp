/*
 * Talks to the Google Ads API on behalf of one stored credential. load takes the secret from the
 * vault, and request then gets a token for each attempt, sends, and returns either parsed JSON or
 * a single redacted error line. The access token and its expiry in secret_ are state that changes
 * over time: refresh replaces them and writes the record back to the vault. search and mutate are
 * thin layers over request. mutate does not check the account itself, so a caller that may write
 * only to test accounts must call verify_test_customer first.
 */
#include "google_ads/client.h"

#include <algorithm>
#include <limits>

#include "url/url.h"
#include "vault/vault.h"

namespace talvoy::google_ads {
namespace {

bool is_success(long status) { return status >= 200 && status <= 299; }

// True for empty text as well, which lets request treat no body and a body of white space alike.
bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

// "request-id", else "google-ads-request-id", kept only when it is tab or visible ASCII.
std::optional<std::string> request_id(const http::Response& response) {
    const std::string* value = response.header("request-id");
    // The second header is tried only when the first is absent, not when the first has unusable
    // characters.
    if (value == nullptr) value = response.header("google-ads-request-id");
    if (value == nullptr) return std::nullopt;
    const bool visible = std::all_of(value->begin(), value->end(), [](unsigned char c) {
        return c == '\t' || (c >= 32 && c <= 126);
    });
    // The id ends up inside an error message, so one with control characters is dropped whole.
    if (!visible) return std::nullopt;
    return *value;
}

// Throttling and gateway trouble may pass with time; other statuses, 500 among them, are reported
// at once.
bool retriable(long status) { return status == 429 || status == 502 || status == 503 || status == 504; }

}  // namespace

Result<std::shared_ptr<const http::Client>> make_http_client(const http::Network& network,
                                                             std::chrono::milliseconds limit) {
    http::Settings settings;
    settings.total_timeout = limit;
    settings.max_body_bytes = kMaxAnswerBytes;
    settings.network = network;
    settings.user_agent.clear();
    // Building the client can throw; the exception becomes a Result here, so load needs no handler
    // of its own.
    try {
        return std::shared_ptr<const http::Client>(std::make_shared<const http::Client>(std::move(settings)));
    } catch (const std::exception&) {
        return fail("Could not initialize Google Ads client");
    }
}

// Makes one attempt and hands back the raw outcome, so the caller can tell a transport failure
// from a bad status. Encoding the fields keeps characters such as & or = in a secret from
// splitting the form.
http::Outcome post_form(const http::Client& http, const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& fields) {
    http::Request request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = url::form_encode(fields);
    return http.send(request);
}

Result<OAuthTokenResponse> read_token_response(std::string_view body) {
    auto parsed = json::parse(body);
    if (!parsed || !parsed->is_object()) return fail("Google returned an invalid OAuth response");
    const json::Json& reply = *parsed;
    const auto access = reply.find("access_token");
    const auto expires = reply.find("expires_in");
    // Both the token and a whole-number lifetime are required: 3600 is accepted, "3600" and 3600.0
    // are not.
    if (access == reply.end() || !access->is_string() || expires == reply.end() || !expires->is_number_integer())
        return fail("Google returned an invalid OAuth response");
    // is_number_integer is also true for unsigned values. One above 9223372036854775807 would not
    // fit the signed field, so it is refused before the conversion.
    if (expires->is_number_unsigned() &&
        expires->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail("Google returned an invalid OAuth response");
    OAuthTokenResponse out;
    out.access_token = access->get<std::string>();
    out.expires_in = expires->get<std::int64_t>();
    const auto refresh = reply.find("refresh_token");
    // The refresh token is optional, and an answer without one is still valid.
    if (refresh != reply.end() && refresh->is_string()) out.refresh_token = refresh->get<std::string>();
    return out;
}

// Sends nothing: the stored token's age is first looked at when a request asks for access_token.
Result<GoogleAdsClient> GoogleAdsClient::load(const Environment& env, std::string_view reference) {
    TALVOY_TRY(const std::string stored, vault::load_secret(env.secrets, reference, vault::kGoogleAdsPrefix,
                                                             "Invalid Google Ads credential"));
    auto secret = vault::read_google_ads_secret(stored);
    if (!secret) return fail("Stored Google Ads credential is invalid");
    TALVOY_TRY(auto http, make_http_client(env.network));
    return GoogleAdsClient(env, std::string(reference), std::move(*secret), std::move(http));
}

// The path must start with a slash, as nothing is put between it and the version.
std::string GoogleAdsClient::api_url(std::string_view path) const {
    return settings_.api_base + "/" + settings_.api_version + std::string(path);
}

Result<void> GoogleAdsClient::refresh() {
    const auto outcome = post_form(*http_, secret_.token_uri,
                                   {{"client_id", secret_.client_id},
                                    {"client_secret", secret_.client_secret},
                                    {"refresh_token", secret_.refresh_token},
                                    {"grant_type", "refresh_token"}});
    if (!outcome.ok()) {
        // Here an answer arrived but its body could not be read, so it is reported like a
        // malformed one, not like a failed connection.
        if (outcome.error().kind == http::TransportError::Kind::body_unreadable)
            return fail("Google returned an invalid OAuth response");
        return fail("Could not refresh Google Ads authorization");
    }
    if (!is_success(outcome.response().status))
        return fail("Google Ads authorization expired. Reconnect the account.");
    TALVOY_TRY(auto token, read_token_response(outcome.response().body));
    secret_.access_token = token.access_token;
    // The answer gives a lifetime, the record an end time: at second 1000, a lifetime of 3600
    // gives 4600. Memory is updated before the vault, so if storing fails, this call fails but the
    // client already holds the new token.
    secret_.expires_at = now_seconds(*clock_) + token.expires_in;
    // The whole record is written back, so the next client starts with this token.
    std::string text;
    // Turning the record into text can throw; callers get a failed Result instead.
    try {
        text = json::compact(vault::to_json(secret_));
    } catch (const std::exception&) {
        return fail("Could not store refreshed Google authorization");
    }
    TALVOY_CHECK(vault::set_secret(*secrets_, credential_id_, text));
    return {};
}

Result<std::string> GoogleAdsClient::access_token() {
    // Refreshes a little before the end, so a token does not run out while a request is under way.
    // A token that ends exactly at the margin is refreshed too.
    if (secret_.expires_at <= now_seconds(*clock_) + kRefreshMarginSeconds) TALVOY_CHECK(refresh());
    return secret_.access_token;
}

// Sends up to kMaxAttempts times, going round again only for statuses that the retry rule allows.
// A transport failure, a token failure or unreadable JSON ends the call at once.
Result<json::Json> GoogleAdsClient::request(std::string_view method, const std::string& url,
                                            const std::optional<std::string>& login_customer_id,
                                            const std::optional<json::Json>& body, Retry retry) {
    // Serialized once, before the loop, so each attempt sends the same text.
    const std::optional<std::string> payload =
        body ? std::optional<std::string>(json::compact(*body)) : std::nullopt;
    // Holds the latest retriable error, which is what the caller gets once the attempts are used
    // up.
    std::string remembered;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // Asked for inside the loop, because the waits between attempts can bring the token close
        // to its end.
        TALVOY_TRY(const std::string token, access_token());
        http::Request request;
        request.method = std::string(method);
        request.url = url;
        request.headers = {{"Authorization", "Bearer " + token},
                           {"developer-token", secret_.developer_token},
                           {"Accept", "application/json"}};
        // Presence decides, not content: an empty string reaches the ten-digit check and fails
        // there.
        if (login_customer_id) {
            TALVOY_TRY(const std::string login, normalize_customer_id(*login_customer_id));
            request.headers.push_back({"login-customer-id", login});
        }
        if (payload) {
            request.headers.push_back({"Content-Type", "application/json"});
            request.body = payload;
        }

        const auto outcome = http_->send(request);
        if (!outcome.ok()) {
            return fail(outcome.error().kind == http::TransportError::Kind::body_unreadable
                            ? "Could not read Google Ads response"
                            : "Could not reach Google Ads");
        }
        const http::Response& response = outcome.response();
        if (is_success(response.status)) {
            // Success without a body becomes an empty object, so callers can look for keys without
            // a special case.
            if (is_blank(response.body)) return json::Json::object();
            auto parsed = json::parse(response.body);
            if (!parsed) return fail("Google Ads returned invalid JSON");
            return std::move(*parsed);
        }
        // Redaction comes before the message is returned or remembered, as Google's text may
        // repeat a value that was sent.
        std::string message = redact_google_secrets(
            google_error(response.status, response.body, request_id(response)), secret_);
        // With throttled_only, just 429 is repeated; a 503 then ends the call with its message.
        const bool again = retry == Retry::throttled_only ? response.status == 429 : retriable(response.status);
        if (!again) return fail(std::move(message));
        remembered = std::move(message);
        // The wait doubles: 300 ms after the first attempt, 600 ms after the second, 1200 ms after
        // a third.
        clock_->sleep_for(base::Millis(300 << attempt));
    }
    return fail(std::move(remembered));
}

Result<json::Json> GoogleAdsClient::search(std::string_view customer_id, const std::string& query,
                                           const std::optional<std::string>& login_customer_id) {
    // The path needs bare digits: "123-456-7890" becomes 1234567890, and a malformed id fails
    // before anything is sent.
    TALVOY_TRY(const std::string id, normalize_customer_id(customer_id));
    return request("POST", api_url("/customers/" + id + "/googleAds:search"), login_customer_id,
                   search_payload(query));
}

Result<json::Json> GoogleAdsClient::mutate(std::string_view customer_id, std::string_view service,
                                           const std::vector<json::Json>& operations,
                                           const std::optional<std::string>& login_customer_id) {
    TALVOY_TRY(const std::string id, normalize_customer_id(customer_id));
    json::Json body = json::Json::object();
    body["operations"] = json::Json(operations);
    // A create that ended in 503 may still have gone through, and repeating it could make a second
    // object, so creates are repeated only after 429. One create among the operations puts the
    // whole batch under this narrower rule.
    const bool creates = std::any_of(operations.begin(), operations.end(),
                                     [](const json::Json& op) { return op.is_object() && op.contains("create"); });
    return request("POST", api_url("/customers/" + id + "/" + std::string(service) + ":mutate"),
                   login_customer_id, body, creates ? Retry::throttled_only : Retry::throttled_and_unavailable);
}

Result<void> GoogleAdsClient::verify_test_customer(std::string_view customer_id,
                                                   const std::optional<std::string>& login_customer_id) {
    TALVOY_TRY(const json::Json reply,
               search(customer_id, "SELECT customer.id, customer.test_account FROM customer LIMIT 1",
                      login_customer_id));
    // find is used only on an object; any other reply falls through to the refusal below.
    const auto results = reply.is_object() ? reply.find("results") : reply.end();
    if (results != reply.end() && results->is_array() && !results->empty()) {
        const json::Json::json_pointer pointer("/customer/testAccount");
        const json::Json& first = results->front();
        // Only a JSON true passes: a missing field, "true" or 1 counts as no test account. A
        // failed search has already returned its own error, so an account that could not be
        // checked is not accepted either.
        if (first.contains(pointer) && first.at(pointer) == json::Json(true)) return {};
    }
    return fail("Talvoy only writes to Google Ads test accounts");
}

json::Json search_payload(const std::string& query) { return json::Json{{"query", query}}; }

// Builds one line from the most specific text available: a fixed sentence, replaced by the
// top-level message, replaced by the first detailed error with its field path. A full result reads
// like "Too long [operations.create.name] (400 Bad Request, request abc)".
std::string google_error(long status, std::string_view body, const std::optional<std::string>& request_id) {
    // A body that is not JSON becomes null; the lookups then find nothing and the fixed sentence
    // stands.
    json::Json reply = json::parse(body).value_or(json::Json());
    const auto at = [&reply](const char* pointer) -> const json::Json* {
        const json::Json::json_pointer p(pointer);
        // A lookup that throws counts as a missing value, so an oddly shaped body still yields a
        // message with the status.
        try {
            return reply.contains(p) ? &reply.at(p) : nullptr;
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    std::string message = "Google Ads rejected the request";
    if (const json::Json* top = at("/error/message"); top != nullptr && top->is_string())
        message = top->get<std::string>();
    if (const json::Json* first = at("/error/details/0/errors/0"); first != nullptr && first->is_object()) {
        const auto text = first->find("message");
        if (text != first->end() && text->is_string()) {
            message = text->get<std::string>();
            std::string path;
            const json::Json::json_pointer elements("/location/fieldPathElements");
            if (first->contains(elements) && first->at(elements).is_array()) {
                for (const json::Json& element : first->at(elements)) {
                    const auto name = element.is_object() ? element.find("fieldName") : element.end();
                    // Elements without a text name are passed over, so the dots join only real
                    // names.
                    if (name == element.end() || !name->is_string()) continue;
                    if (!path.empty()) path += '.';
                    path += name->get<std::string>();
                }
            }
            if (!path.empty()) message += " [" + path + "]";
        }
    }
    std::string_view reason = http::reason_phrase(status);
    // Codes without a known phrase still get a readable label next to the number.
    if (reason.empty()) reason = "<unknown status code>";
    message += " (" + std::to_string(status) + " " + std::string(reason);
    if (request_id) message += ", request " + *request_id;
    return message + ")";
}

std::string redact_google_secrets(std::string message, const GoogleAdsSecret& secret) {
    for (const std::string* value :
         {&secret.developer_token, &secret.client_secret, &secret.refresh_token, &secret.access_token}) {
        // An empty value would match at each position, and the loop below would insert
        // placeholders without end.
        if (value->empty()) continue;
        // The search resumes behind the ten characters just inserted, so a secret that is itself
        // part of "[redacted]" cannot match there again and loop forever.
        for (std::size_t at = message.find(*value); at != std::string::npos;
             at = message.find(*value, at + std::string_view("[redacted]").size())) {
            message.replace(at, value->size(), "[redacted]");
        }
    }
    return message;
}

// Drops dashes wherever they stand and then requires exactly ten ASCII digits, so spaces, letters
// and empty text fail.
Result<std::string> normalize_customer_id(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (c != '-') digits += c;
    const bool valid = digits.size() == 10 &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!valid) return fail("Google Ads customer ID must contain 10 digits");
    return digits;
}

// Reads the first result only, which suits a mutation with a single operation; names further down
// the list are not returned.
Result<std::string> resource_name(const json::Json& reply) {
    const auto results = reply.is_object() ? reply.find("results") : reply.end();
    if (results != reply.end() && results->is_array() && !results->empty() && results->front().is_object()) {
        const auto name = results->front().find("resourceName");
        if (name != results->front().end() && name->is_string()) return name->get<std::string>();
    }
    return fail("Google Ads did not return a resource name");
}

// "customers/1234567890/campaigns/9" gives "9"; a name without a slash comes back whole, and one
// that ends in a slash gives an empty id.
std::string resource_id(std::string_view name) {
    const auto slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// The customer id is compared as given, so it must already be in bare digits: one with dashes
// would not match a name that has none.
bool is_resource_name(std::string_view name, std::string_view customer_id, std::string_view collection) {
    const std::string prefix = "customers/" + std::string(customer_id) + "/" + std::string(collection) + "/";
    if (customer_id.empty() || !name.starts_with(prefix)) return false;
    const std::string_view id = name.substr(prefix.size());
    const auto digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Names in these two collections end in two numbers joined by a tilde. "12~34" passes; "12"
    // has no tilde, and "1~2~3" fails because its second part, "2~3", is not all digits.
    if (collection == "adGroupAds" || collection == "campaignCriteria") {
        const auto tilde = id.find('~');
        return tilde != std::string_view::npos && digits(id.substr(0, tilde)) && digits(id.substr(tilde + 1));
    }
    return digits(id);
}

// Accepts an id as text or as a number, so "8" and 8 both give "8". Fractions, null and other
// types give an empty string.
std::string number_string(const json::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    // Tested before the signed case, because is_number_integer also holds for unsigned values and
    // a large one would come out negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return "";
        return std::to_string(number);
    }
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    return "";
}

std::int64_t now_seconds(base::Clock& clock) {
    const std::int64_t ms = clock.now_ms();
    // Rounds down on both sides of zero, whereas plain division rounds toward zero: 1999 ms gives
    // 1, -1 ms gives -1 and -1000 ms gives -1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

}  // namespace talvoy::google_ads
