// A loopback fake of Apple's OAuth token endpoint (appleid.apple.com) and the Apple Search Ads
// API v5 (api.searchads.apple.com), following Apple's pages "Implementing OAuth for the Apple
// Search Ads API" (client-credentials grant with an ES256 client assertion, scope
// "searchadsorg") and "Get User ACL" (GET /api/v5/acls). The token endpoint verifies the
// assertion with the public key registered for the client; API calls need a token it issued.
// Errors use Apple's envelope {"data": null, "error": {"errors": [{"messageCode", "message",
// "field"}]}}. Scripted answers of the underlying server win over the model.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "fakes/fake_server.h"

namespace talvoy::fakes {

inline constexpr const char* kAppleIdHost = "appleid.apple.com";
inline constexpr const char* kSearchAdsHost = "api.searchads.apple.com";

class FakeAppleSearchAds {
public:
    struct Client {
        std::string client_id, team_id, key_id, public_key_pem;
    };

    explicit FakeAppleSearchAds(const TestAuthority& authority);

    FakeServer& server() { return server_; }
    http::Network network() const { return server_.network(); }

    void register_client(Client client);
    // Lifetime ("expires_in") of the tokens issued from now on.
    void set_token_lifetime(std::int64_t seconds);
    // Every token issued so far stops working (API calls answer 401).
    void revoke_tokens();
    // The tokens issued so far, in order.
    std::vector<std::string> issued_tokens() const;
    // Claims of every accepted client assertion, in order.
    std::vector<json::Json> assertions() const;

    // The access-control entries GET /acls answers, in order.
    void add_acl(json::Json entry);

    // Apple's error envelope with one error.
    static Answer error(int status, const std::string& message_code, const std::string& message,
                        const std::string& field = "");

private:
    Answer token(const RecordedRequest& request);
    std::optional<Answer> check_bearer(const RecordedRequest& request) const;
    Answer acls(const RecordedRequest& request);

    FakeServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, Client> clients_;  // by client id
    std::int64_t token_lifetime_ = 3600;
    std::vector<std::string> issued_;
    std::set<std::string> valid_;
    std::vector<json::Json> assertions_;
    std::vector<json::Json> acls_;
};

}  // namespace talvoy::fakes
