// A loopback fake of Apple's OAuth token endpoint (appleid.apple.com) and the Apple Search Ads
// API v5 (api.searchads.apple.com), following Apple's pages "Implementing OAuth for the Apple
// Search Ads API" (client-credentials grant with an ES256 client assertion, scope
// "searchadsorg"), "Get User ACL", "Create a Campaign", "Get All Campaigns", "Update a
// Campaign" (the changes wrapped in {"campaign": ...}), "Create an Ad Group", "Update an Ad
// Group", "Get All Targeting Keywords in an Ad Group", "Create Targeting Keywords" / "Create Ad
// Group Negative Keywords" (bulk; a duplicate keyword gives 200 with an item error), "Update
// Targeting Keywords" and "Get Campaign-Level Reports". The token endpoint verifies the
// assertion with the public key registered for the client; API calls need a token it issued
// and, except the ACL listing, an "X-AP-Context: orgId=..." header. Errors use Apple's envelope
// {"data": null, "error": {"errors": [{"messageCode", "message", "field"}]}}. Scripted answers
// of the underlying server win over the model.
#pragma once

#include <cstdint>
#include <functional>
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

    // Campaigns, ad groups and keywords as Apple's objects, in creation order.
    std::vector<json::Json> campaigns() const;
    std::vector<json::Json> ad_groups() const;
    std::vector<json::Json> keywords(bool negative) const;
    // Seeds a campaign as Apple would hold it (an "id" is given when missing); answers its id.
    std::int64_t add_campaign(json::Json campaign);
    std::int64_t add_ad_group(std::int64_t campaign_id, json::Json ad_group);
    // The day entries ("granularity") the report answers for one campaign.
    void set_report(std::int64_t campaign_id, json::Json days);

    // The next request matching method and path pattern ("*" matches one segment) is applied by
    // the model, then answered with `answer` in place of the model's reply: a delay of
    // Answer::never stands for a reply that is never sent.
    void replace_reply(const std::string& method, const std::string& path, Answer answer);
    // Told of every request whose reply was replaced, once the model applied it.
    void on_replaced(std::function<void(const RecordedRequest&)> observer);

    // Apple's error envelope with one error.
    static Answer error(int status, const std::string& message_code, const std::string& message,
                        const std::string& field = "");

private:
    Answer token(const RecordedRequest& request);
    std::optional<Answer> check_bearer(const RecordedRequest& request) const;
    Answer acls(const RecordedRequest& request);
    Answer api(const RecordedRequest& request);
    Answer route_api(const RecordedRequest& request, const std::vector<std::string>& segments,
                     const std::string& org_id);
    Answer create_campaign(const json::Json& body, const std::string& org_id);
    Answer update_campaign(json::Json& campaign, const json::Json& body);
    Answer create_ad_group(std::int64_t campaign_id, const json::Json& body, const std::string& org_id);
    Answer bulk_create(std::int64_t ad_group_id, bool negative, const json::Json& rows);
    Answer bulk_update(std::int64_t ad_group_id, bool negative, const json::Json& rows);
    Answer report(const json::Json& body);
    json::Json* find_campaign(std::int64_t id);
    json::Json* find_ad_group(std::int64_t campaign_id, std::int64_t id);

    FakeServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, Client> clients_;  // by client id
    std::int64_t token_lifetime_ = 3600;
    std::vector<std::string> issued_;
    std::set<std::string> valid_;
    std::vector<json::Json> assertions_;
    std::vector<json::Json> acls_;
    std::vector<json::Json> campaigns_;
    std::vector<json::Json> ad_groups_;
    std::vector<json::Json> keywords_[2];  // targeting, negative
    std::map<std::int64_t, json::Json> reports_;
    struct Replacement {
        std::string method, path;
        Answer answer;
    };
    std::vector<Replacement> replacements_;
    std::function<void(const RecordedRequest&)> on_replaced_;
    std::int64_t next_id_ = 542370000;
};

}  // namespace talvoy::fakes
