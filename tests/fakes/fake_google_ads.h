// A loopback fake of the Google Ads REST API (googleads.googleapis.com, version v24) and of
// Google's OAuth token endpoint (oauth2.googleapis.com: /token and /revoke).
//
// OAuth: the consent page (accounts.google.com/o/oauth2/v2/auth) grants at once and redirects to
// the redirect URI with a code and the state; `grant` does the same in process. A code is bound
// to its PKCE challenge and redirect URI, which the token endpoint exchanges once for a refresh and an access token;
// refresh tokens give new access tokens until they are revoked. API calls need a live access
// token and an accepted developer token, else 401 as Google answers it.
//
// The API keeps a small stateful model: customers (test flag, manager links) and, per
// customer, the objects that mutates create, update and remove, by resource name. Searches run
// a subset of GAQL: SELECT fields of the FROM resource and of resources it links to, WHERE
// conditions joined by AND (=, !=, <, <=, >, >=, IN, LIKE, BETWEEN), LIMIT. Names are unique as
// Google enforces it: budgets and campaigns per customer, ad groups per campaign. Errors carry
// Google's body with field paths and a "request-id" header. Scripted answers of the underlying
// server win over the model.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "fakes/fake_server.h"

namespace talvoy::fakes {

inline constexpr const char* kGoogleAdsHost = "googleads.googleapis.com";
inline constexpr const char* kGoogleOAuthHost = "oauth2.googleapis.com";
inline constexpr const char* kGoogleAccountsHost = "accounts.google.com";

class FakeGoogleAds {
public:
    struct Customer {
        std::string id;  // ten digits
        std::string descriptive_name = "Test account";
        std::string currency_code = "USD";
        std::string time_zone = "Europe/Berlin";
        bool manager = false;
        bool test_account = true;
        std::vector<std::string> clients;  // ids of direct clients, for managers
        bool accessible = true;            // listed by listAccessibleCustomers
    };

    explicit FakeGoogleAds(const TestAuthority& authority);

    FakeServer& server() { return server_; }
    http::Network network() const { return server_.network(); }

    // The OAuth client and developer token Google accepts (any when never set).
    void set_oauth_client(std::string client_id, std::string client_secret);
    void set_developer_token(std::string token);
    // The consent page's part: a new single-use authorization code for this PKCE challenge and
    // redirect URI.
    std::string grant(const std::string& code_challenge, const std::string& redirect_uri);
    // A refresh token Google honours, as a connection leaves it.
    void add_refresh_token(const std::string& refresh_token);
    // Access tokens live this long (seconds, "expires_in").
    void set_token_lifetime(std::int64_t seconds);
    bool refresh_token_valid(const std::string& refresh_token) const;
    std::set<std::string> revoked_tokens() const;

    void add_customer(Customer customer);
    // Every object of one resource kind ("campaignBudgets", "campaigns", ...) of a customer, in
    // creation order; removed ones have "status" "REMOVED".
    std::vector<json::Json> objects(const std::string& customer_id, const std::string& service) const;
    // Puts an object in place as if made earlier (its "resourceName" decides where).
    void put_object(const std::string& customer_id, const std::string& service, json::Json object);
    // Metrics rows of a campaign: {"segments": {"date"}, "metrics": {...}} as search answers them.
    void add_campaign_metrics(const std::string& customer_id, const std::string& campaign_id, json::Json row);
    // A mutate of this service (the next one after `after` others) is applied, then answered
    // with `answer` instead of its results: an answer lost on the way (a status, or a delay of
    // Answer::never).
    void answer_after_apply(const std::string& service, Answer answer, std::size_t after = 0);

private:
    struct Object {
        std::string service;
        json::Json value;
    };
    struct Account {
        Customer customer;
        std::vector<std::string> order;          // resource names in creation order
        std::map<std::string, Object> objects;   // by resource name
        std::map<std::string, std::vector<json::Json>> metrics;  // by campaign id
    };

    std::optional<Answer> check_auth(const RecordedRequest& request) const;
    Answer consent(const RecordedRequest& request);
    Answer token(const RecordedRequest& request);
    Answer revoke(const RecordedRequest& request);
    Answer list_accessible(const RecordedRequest& request);
    Answer search(const RecordedRequest& request);
    Answer mutate(const RecordedRequest& request);
    Answer error(int status, const std::string& status_name, const std::string& message,
                 const json::Json& error_code, const json::Json& field_path) const;
    std::vector<json::Json> rows(Account& account, const std::string& query, std::string& failure);

    FakeServer server_;
    mutable std::mutex mutex_;
    std::optional<std::pair<std::string, std::string>> oauth_client_;
    std::optional<std::string> developer_token_;
    struct Grant {
        std::string challenge, redirect_uri;
    };
    std::map<std::string, Grant> codes_;
    std::set<std::string> refresh_tokens_;
    std::set<std::string> revoked_;
    std::set<std::string> access_tokens_;
    std::int64_t token_lifetime_ = 3599;
    std::map<std::string, Account> accounts_;
    std::vector<std::string> account_order_;
    struct LostAnswer {
        std::size_t after;
        Answer answer;
    };
    std::map<std::string, std::vector<LostAnswer>> after_apply_;
    std::int64_t next_id_ = 1000;
};

}  // namespace talvoy::fakes
