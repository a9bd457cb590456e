#include "fakes/fake_apple_search_ads.h"

#include "base/encoding.h"
#include "fakes/es256.h"
#include "url/url.h"

namespace talvoy::fakes {
namespace {

using Json = json::Json;

constexpr const char* kAudience = "https://appleid.apple.com";

Answer invalid_client() { return Answer::json(400, {{"error", "invalid_client"}}); }

}  // namespace

Answer FakeAppleSearchAds::error(int status, const std::string& message_code, const std::string& message,
                                 const std::string& field) {
    Json item = {{"messageCode", message_code}, {"message", message}, {"field", field}};
    return Answer::json(status, {{"data", nullptr}, {"pagination", nullptr}, {"error", {{"errors", {item}}}}});
}

FakeAppleSearchAds::FakeAppleSearchAds(const TestAuthority& authority)
    : server_(authority, {kAppleIdHost, kSearchAdsHost}) {
    server_.route("POST", "/auth/oauth2/token", [this](const RecordedRequest& r) { return token(r); }, kAppleIdHost);
    server_.route("GET", "/api/v5/acls", [this](const RecordedRequest& r) {
        if (auto refused = check_bearer(r)) return *refused;
        return acls(r);
    }, kSearchAdsHost);
}

void FakeAppleSearchAds::register_client(Client client) {
    std::lock_guard lock(mutex_);
    clients_[client.client_id] = std::move(client);
}

void FakeAppleSearchAds::set_token_lifetime(std::int64_t seconds) {
    std::lock_guard lock(mutex_);
    token_lifetime_ = seconds;
}

void FakeAppleSearchAds::revoke_tokens() {
    std::lock_guard lock(mutex_);
    valid_.clear();
}

std::vector<std::string> FakeAppleSearchAds::issued_tokens() const {
    std::lock_guard lock(mutex_);
    return issued_;
}

std::vector<Json> FakeAppleSearchAds::assertions() const {
    std::lock_guard lock(mutex_);
    return assertions_;
}

void FakeAppleSearchAds::add_acl(Json entry) {
    std::lock_guard lock(mutex_);
    acls_.push_back(std::move(entry));
}

// The client-credentials grant: the assertion must be signed by the client's registered key
// under its key id, issued by its team for itself, for Apple's audience, and not expired.
Answer FakeAppleSearchAds::token(const RecordedRequest& request) {
    std::map<std::string, std::string> form;
    for (auto& [name, value] : url::parse_form(request.body)) form.emplace(name, value);
    if (form["grant_type"] != "client_credentials" || form["scope"] != "searchadsorg") return invalid_client();
    std::lock_guard lock(mutex_);
    const auto client = clients_.find(form["client_id"]);
    if (client == clients_.end()) return invalid_client();
    auto verified = verify_es256_jwt(form["client_secret"], [&](const std::string& kid) {
        return kid == client->second.key_id ? std::optional<std::string>(client->second.public_key_pem)
                                            : std::nullopt;
    });
    if (!verified) return invalid_client();
    const Json& claims = verified->claims;
    if (claims.value("iss", "") != client->second.team_id || claims.value("sub", "") != client->first ||
        claims.value("aud", "") != kAudience || !claims.contains("exp") || !claims.contains("iat"))
        return invalid_client();
    assertions_.push_back(claims);
    const std::string token = "ats-" + std::to_string(issued_.size() + 1) + "-" +
                              base::hex_lower(base::random_bytes(12));
    issued_.push_back(token);
    valid_.insert(token);
    return Answer::json(200, {{"access_token", token},
                              {"token_type", "Bearer"},
                              {"expires_in", token_lifetime_},
                              {"scope", "searchadsorg"}});
}

std::optional<Answer> FakeAppleSearchAds::check_bearer(const RecordedRequest& request) const {
    const std::string authorization = request.header("Authorization");
    std::lock_guard lock(mutex_);
    if (authorization.starts_with("Bearer ") && valid_.contains(authorization.substr(7))) return std::nullopt;
    return error(401, "UNAUTHORIZED", "Invalid or expired access token");
}

Answer FakeAppleSearchAds::acls(const RecordedRequest&) {
    std::lock_guard lock(mutex_);
    return Answer::json(200, {{"data", acls_}, {"pagination", nullptr}, {"error", nullptr}});
}

}  // namespace talvoy::fakes
