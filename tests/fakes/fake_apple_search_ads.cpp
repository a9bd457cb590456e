/*
 * Plays the Apple ID token endpoint and the Search Ads API from memory. A registered client trades
 * a signed assertion for a bearer token in token(); requests with that token enter api(), which
 * checks token, path and organisation header and lets route_api() walk the path down to campaigns,
 * ad groups, keywords or reports. Resources are kept as the JSON they are answered with, and their
 * ids come from one counter. A single mutex guards the state: api() holds it while routing, so the
 * helpers it calls rely on it and must not lock again. Scripted replies are applied after the
 * model has handled a request.
 */
#include "fakes/fake_apple_search_ads.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "base/encoding.h"
#include "fakes/es256.h"
#include "url/url.h"

namespace talvoy::fakes {
namespace {

using Json = json::Json;

// The audience token() expects in the aud claim of a client's assertion.
constexpr const char* kAudience = "https://appleid.apple.com";

// Shared by all the refusals of token(), so a client cannot tell from the answer which check
// failed.
Answer invalid_client() { return Answer::json(400, {{"error", "invalid_client"}}); }

// Successful answers carry all three members, with null for pagination and error, so a client can
// read them without testing for presence.
Answer data_of(const Json& value) { return Answer::json(200, {{"data", value}, {"pagination", nullptr}, {"error", nullptr}}); }
Answer not_found(const std::string& what) {
    return FakeAppleSearchAds::error(404, "NOT_FOUND", what + " not found");
}
// field names the offending attribute, or is empty when the body as a whole is wrong.
Answer invalid(const std::string& message, const std::string& field) {
    return FakeAppleSearchAds::error(400, "INVALID_ATTRIBUTE_TYPE", message, field);
}

// Cuts a path at its slashes and drops empty pieces, so "/api/v5//campaigns/" gives api, v5,
// campaigns. Without a further slash the end is the size of the path, and the step past it ends
// the loop.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < path.size()) {
        const auto slash = path.find('/', at);
        const auto end = slash == std::string::npos ? path.size() : slash;
        if (end > at) out.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool path_matches(const std::string& pattern, const std::string& path) {
    const auto want = split(pattern), have = split(path);
    if (want.size() != have.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != "*" && want[i] != have[i]) return false;
    return true;
}

// Accepts plain digits alone: "42" gives 42, while "", "-5" and "12a" give nullopt, which
// route_api() turns into a 404. The lambda takes an unsigned char because std::isdigit is
// undefined for negative values.
std::optional<std::int64_t> number_of(const std::string& text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stoll(text);
}

// Requires exactly the two members, both as text: {"amount": "1.50", "currency": "USD"} passes,
// while a numeric amount or an additional member does not.
bool is_money(const Json& value) {
    return value.is_object() && value.size() == 2 && value.contains("amount") && value["amount"].is_string() &&
           value.contains("currency") && value["currency"].is_string();
}

// Used to compare keyword texts without regard to case. It works byte by byte, and the inner cast
// keeps negative chars away from std::tolower.
std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Members a request may carry; anything else is refused as Apple refuses unknown attributes.
std::optional<Answer> unexpected_member(const Json& body, std::initializer_list<const char*> allowed) {
    // Settles that the body is an object, so callers can use contains() and items() on it once
    // this function has returned nullopt. An empty object passes; required members are checked by
    // the callers.
    if (!body.is_object()) return invalid("The request body must be a JSON object", "");
    for (const auto& [key, value] : body.items()) {
        if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }))
            return invalid("Unknown attribute " + key, key);
    }
    return std::nullopt;
}

}  // namespace

// Wraps one error in the same three-member envelope as data_of(), with data null and the error
// inside a list, since a reply may carry several of them, as bulk_create() does.
Answer FakeAppleSearchAds::error(int status, const std::string& message_code, const std::string& message,
                                 const std::string& field) {
    Json item = {{"messageCode", message_code}, {"message", message}, {"field", field}};
    return Answer::json(status, {{"data", nullptr}, {"pagination", nullptr}, {"error", {{"errors", {item}}}}});
}

// The token host has a single route. For the API host the listed methods all lead to api(), which
// does its own path matching, so a new resource is added in route_api() and not here.
FakeAppleSearchAds::FakeAppleSearchAds(const TestAuthority& authority)
    : server_(authority, {kAppleIdHost, kSearchAdsHost}) {
    server_.route("POST", "/auth/oauth2/token", [this](const RecordedRequest& r) { return token(r); }, kAppleIdHost);
    for (const char* method : {"GET", "POST", "PUT", "DELETE"})
        server_.route(method, "*", [this](const RecordedRequest& r) { return api(r); }, kSearchAdsHost);
}

std::vector<Json> FakeAppleSearchAds::campaigns() const {
    std::lock_guard lock(mutex_);
    return campaigns_;
}

std::vector<Json> FakeAppleSearchAds::ad_groups() const {
    std::lock_guard lock(mutex_);
    return ad_groups_;
}

std::vector<Json> FakeAppleSearchAds::keywords(bool negative) const {
    std::lock_guard lock(mutex_);
    // Slot 1 holds negative keywords and slot 0 targeting keywords; bulk_create(), bulk_update()
    // and the keyword listing use the same index.
    return keywords_[negative ? 1 : 0];
}

// Stores a campaign as given, without the checks and defaults of create_campaign(). The test has
// to set orgId for the campaign to appear in that organisation's list, as a missing one counts as
// 0. An id of its own is kept but does not move the counter, so it should stay clear of the
// numbers handed out.
std::int64_t FakeAppleSearchAds::add_campaign(Json campaign) {
    std::lock_guard lock(mutex_);
    if (!campaign.contains("id")) campaign["id"] = next_id_++;
    campaigns_.push_back(campaign);
    return campaign["id"].get<std::int64_t>();
}

std::int64_t FakeAppleSearchAds::add_ad_group(std::int64_t campaign_id, Json ad_group) {
    std::lock_guard lock(mutex_);
    if (!ad_group.contains("id")) ad_group["id"] = next_id_++;
    // The argument wins over a campaignId in the JSON, so the group is found under the campaign
    // named in the call.
    ad_group["campaignId"] = campaign_id;
    ad_groups_.push_back(ad_group);
    return ad_group["id"].get<std::int64_t>();
}

// days is handed back unchanged as the granularity of the campaign's report row. Another call for
// the same campaign replaces it.
void FakeAppleSearchAds::set_report(std::int64_t campaign_id, Json days) {
    std::lock_guard lock(mutex_);
    reports_[campaign_id] = std::move(days);
}

// Queues an answer for one request with this method and path, where the path may hold * segments.
// Several entries for the same path are used up in the order they were added.
void FakeAppleSearchAds::replace_reply(const std::string& method, const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    replacements_.push_back({method, path, std::move(answer)});
}

// The observer is called after api() has released the lock, so it may use the public methods of
// this class, for instance to look at the state behind a replaced reply.
void FakeAppleSearchAds::on_replaced(std::function<void(const RecordedRequest&)> observer) {
    std::lock_guard lock(mutex_);
    on_replaced_ = std::move(observer);
}

void FakeAppleSearchAds::register_client(Client client) {
    std::lock_guard lock(mutex_);
    // std::move is just a cast here, so client_id can still be read as the key before the
    // assignment takes the contents. Registering an id again replaces its key and team.
    clients_[client.client_id] = std::move(client);
}

// Changes the expires_in that later token answers announce. check_bearer() looks at the set of
// valid tokens and not at a clock, so a test that wants a token to stop working calls
// revoke_tokens().
void FakeAppleSearchAds::set_token_lifetime(std::int64_t seconds) {
    std::lock_guard lock(mutex_);
    token_lifetime_ = seconds;
}

// Tokens issued so far are refused from now on. issued_ is left alone, so the history remains and
// the numbering in token() goes on.
void FakeAppleSearchAds::revoke_tokens() {
    std::lock_guard lock(mutex_);
    valid_.clear();
}

std::vector<std::string> FakeAppleSearchAds::issued_tokens() const {
    std::lock_guard lock(mutex_);
    return issued_;
}

// Claims of the assertions that led to a token; refused ones are not recorded.
std::vector<Json> FakeAppleSearchAds::assertions() const {
    std::lock_guard lock(mutex_);
    return assertions_;
}

void FakeAppleSearchAds::add_acl(Json entry) {
    std::lock_guard lock(mutex_);
    acls_.push_back(std::move(entry));
}

// The client-credentials grant: the assertion must be signed by the client's registered key
// under its key id, issued by its team for itself, for Apple's audience, with its times.
Answer FakeAppleSearchAds::token(const RecordedRequest& request) {
    // emplace keeps the first value of a repeated field. Looking up a missing field with [] yields
    // an empty string, which fails the comparisons below like any wrong value.
    std::map<std::string, std::string> form;
    for (auto& [name, value] : url::parse_form(request.body)) form.emplace(name, value);
    if (form["grant_type"] != "client_credentials" || form["scope"] != "searchadsorg") return invalid_client();
    std::lock_guard lock(mutex_);
    const auto client = clients_.find(form["client_id"]);
    if (client == clients_.end()) return invalid_client();
    // The callback supplies the public key only when the kid in the token is the one registered
    // for this client. For another kid it returns nothing, and the request is refused.
    auto verified = verify_es256_jwt(form["client_secret"], [&](const std::string& kid) {
        return kid == client->second.key_id ? std::optional<std::string>(client->second.public_key_pem)
                                            : std::nullopt;
    });
    if (!verified) return invalid_client();
    // The issuer must be the team and the subject the client itself. Of exp and iat, the test here
    // is for presence.
    const Json& claims = verified->claims;
    if (claims.value("iss", "") != client->second.team_id || claims.value("sub", "") != client->first ||
        claims.value("aud", "") != kAudience || !claims.contains("exp") || !claims.contains("iat"))
        return invalid_client();
    assertions_.push_back(claims);
    // The number counts the tokens issued, starting at 1, and makes them easy to tell apart in a
    // failing test. The tail of 12 random bytes, 24 hex digits, keeps tokens from being
    // predictable. A first token looks like "ats-1-" followed by those digits.
    const std::string token = "ats-" + std::to_string(issued_.size() + 1) + "-" +
                              base::hex_lower(base::random_bytes(12));
    issued_.push_back(token);
    valid_.insert(token);
    return Answer::json(200, {{"access_token", token},
                              {"token_type", "Bearer"},
                              {"expires_in", token_lifetime_},
                              {"scope", "searchadsorg"}});
}

// Returns the refusal, or nullopt for a valid token; 7 is the length of "Bearer " with its space.
// The lock ends with this function, which api() depends on, as it takes the same mutex right
// afterwards.
std::optional<Answer> FakeAppleSearchAds::check_bearer(const RecordedRequest& request) const {
    const std::string authorization = request.header("Authorization");
    std::lock_guard lock(mutex_);
    if (authorization.starts_with("Bearer ") && valid_.contains(authorization.substr(7))) return std::nullopt;
    return error(401, "UNAUTHORIZED", "Invalid or expired access token");
}

// Runs under the lock held by api() and therefore does not take it.
Answer FakeAppleSearchAds::acls(const RecordedRequest&) { return data_of(Json(acls_)); }

Answer FakeAppleSearchAds::api(const RecordedRequest& request) {
    if (auto refused = check_bearer(request)) return *refused;
    const auto segments = split(request.path);
    // A usable path has at least three segments: api, v5 and a resource.
    if (segments.size() < 3 || segments[0] != "api" || segments[1] != "v5") return not_found("Resource");
    // Declared outside the locked block because both are used after it has ended.
    std::function<void(const RecordedRequest&)> observer;
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        // Answered before the X-AP-Context check, since a client asks here which organisations it
        // may use and cannot name one yet. The header is expected as "orgId=123"; 6 is the length
        // of "orgId=".
        if (segments.size() == 3 && segments[2] == "acls" && request.method == "GET") return acls(request);
        const std::string context = request.header("X-AP-Context");
        if (!context.starts_with("orgId=") || !number_of(context.substr(6)))
            return error(400, "MISSING_CONTEXT", "X-AP-Context header with an orgId is required");
        // The model acts first and a scripted reply then takes the place of its answer. A replaced
        // POST to campaigns therefore still creates the campaign, which lets a test play a reply
        // lost after the server did its work. Requests turned away above use up no replacement.
        answer = route_api(request, {segments.begin() + 2, segments.end()}, context.substr(6));
        for (auto it = replacements_.begin(); it != replacements_.end(); ++it) {
            if (it->method == request.method && path_matches(it->path, request.path)) {
                answer = std::move(it->answer);
                // Erasing invalidates the iterator, so the loop has to end here. That also limits
                // a request to one replacement.
                replacements_.erase(it);
                observer = on_replaced_;
                break;
            }
        }
    }
    // Called without the lock, because the observer may call methods that take it.
    if (observer) observer(request);
    return answer;
}

// s is the path without "api" and "v5": "/api/v5/campaigns/7/adgroups/9" arrives as campaigns, 7,
// adgroups, 9. The function goes one level deeper at a time and resolves each parent before its
// children, so an unknown campaign gives a 404 whatever follows it. The caller holds mutex_.
Answer FakeAppleSearchAds::route_api(const RecordedRequest& request, const std::vector<std::string>& s,
                                     const std::string& org_id) {
    const std::string& method = request.method;
    // An empty body becomes null, which the handlers of writes refuse as not being an object or
    // array.
    const Json body = request.body.empty() ? Json() : request.json();
    if (s.size() == 2 && s[0] == "reports" && s[1] == "campaigns" && method == "POST") return report(body);
    if (s.empty() || s[0] != "campaigns") return not_found("Resource");
    if (s.size() == 1) {
        if (method == "POST") return create_campaign(body, org_id);
        if (method != "GET") return not_found("Resource");
        Json list = Json::array();
        // A campaign is listed only for the organisation in the request's header, compared as
        // text.
        for (const auto& c : campaigns_)
            if (std::to_string(c.value("orgId", std::int64_t{0})) == org_id) list.push_back(c);
        return data_of(list);
    }
    const auto campaign_id = number_of(s[1]);
    // Points into campaigns_, so it must not be used after something is added to that vector. The
    // branches below do not add campaigns.
    Json* campaign = campaign_id ? find_campaign(*campaign_id) : nullptr;
    if (!campaign) return not_found("Campaign");
    if (s.size() == 2) {
        if (method == "GET") return data_of(*campaign);
        if (method == "PUT") return update_campaign(*campaign, body);
        return not_found("Resource");
    }
    if (s[2] != "adgroups") return not_found("Resource");
    if (s.size() == 3) {
        if (method == "POST") return create_ad_group(*campaign_id, body, org_id);
        Json list = Json::array();
        for (const auto& g : ad_groups_)
            if (g["campaignId"] == *campaign_id) list.push_back(g);
        return data_of(list);
    }
    const auto group_id = number_of(s[3]);
    // Looks for both ids together, so a group addressed through a campaign it does not belong to
    // is not found.
    Json* group = group_id ? find_ad_group(*campaign_id, *group_id) : nullptr;
    if (!group) return not_found("Ad group");
    if (s.size() == 4) {
        if (method == "GET") return data_of(*group);
        if (method != "PUT") return not_found("Resource");
        if (auto refused = unexpected_member(body, {"name", "defaultBidAmount", "status", "automatedKeywordsOptIn"}))
            return *refused;
        // Members are replaced whole, including a nested defaultBidAmount. The check above has
        // already run over all names, so an unknown one leaves the group as it was.
        for (const auto& [key, value] : body.items()) (*group)[key] = value;
        return data_of(*group);
    }
    // At least five segments are left here, as the shorter paths have returned above.
    const bool negative = s[4] == "negativekeywords";
    if (!negative && s[4] != "targetingkeywords") return not_found("Resource");
    if (s.size() == 5 && method == "GET") {
        Json list = Json::array();
        for (const auto& k : keywords_[negative ? 1 : 0])
            if (k["adGroupId"] == *group_id) list.push_back(k);
        return data_of(list);
    }
    if (s.size() == 6 && s[5] == "bulk" && method == "POST") return bulk_create(*group_id, negative, body);
    if (s.size() == 6 && s[5] == "bulk" && method == "PUT") return bulk_update(*group_id, negative, body);
    return not_found("Resource");
}

Json* FakeAppleSearchAds::find_campaign(std::int64_t id) {
    for (auto& c : campaigns_)
        if (c["id"] == id) return &c;
    return nullptr;
}

Json* FakeAppleSearchAds::find_ad_group(std::int64_t campaign_id, std::int64_t id) {
    for (auto& g : ad_groups_)
        if (g["id"] == id && g["campaignId"] == campaign_id) return &g;
    return nullptr;
}

Answer FakeAppleSearchAds::create_campaign(const Json& body, const std::string& org_id) {
    // Comes first because the checks below need an object. It also keeps a client from setting id,
    // orgId or the status members that are filled in further down.
    if (auto refused = unexpected_member(body, {"name", "adamId", "adChannelType", "billingEvent", "countriesOrRegions",
                                                "dailyBudgetAmount", "budgetAmount", "supplySources", "status",
                                                "biddingStrategy", "targetCpa"}))
        return *refused;
    if (!body.contains("name") || !body["name"].is_string() || body["name"].get<std::string>().empty())
        return invalid("name is required", "name");
    if (!body.contains("adamId") || !body["adamId"].is_number_integer()) return invalid("adamId is required", "adamId");
    if (!body.contains("dailyBudgetAmount") || !is_money(body["dailyBudgetAmount"]))
        return invalid("dailyBudgetAmount must be a money object", "dailyBudgetAmount");
    if (body.contains("targetCpa") && !is_money(body["targetCpa"])) return invalid("targetCpa must be money", "targetCpa");
    // The stored campaign is the request plus the members the server assigns. The answer is the
    // same JSON, so a client reads back what it sent. A body without status counts as ENABLED and
    // displays as RUNNING.
    Json campaign = body;
    campaign["id"] = next_id_++;
    campaign["orgId"] = std::stoll(org_id);
    campaign["servingStatus"] = "NOT_RUNNING";
    campaign["servingStateReasons"] = Json::array({"PAUSED_BY_USER"});
    campaign["displayStatus"] = body.value("status", "ENABLED") == "PAUSED" ? "PAUSED" : "RUNNING";
    campaign["deleted"] = false;
    campaigns_.push_back(campaign);
    return data_of(campaign);
}

Answer FakeAppleSearchAds::update_campaign(Json& campaign, const Json& body) {
    // "Update a Campaign" takes the changes inside "campaign"; a bare object is refused.
    if (!body.is_object() || !body.contains("campaign") || !body["campaign"].is_object())
        return invalid("campaign is required", "campaign");
    const Json& changes = body["campaign"];
    // Checks all names before the first one is written, so a refusal leaves the campaign
    // unchanged. Members such as adamId can be given on creation but are not accepted here.
    if (auto refused = unexpected_member(changes, {"name", "countriesOrRegions", "dailyBudgetAmount", "budgetAmount",
                                                   "status", "biddingStrategy", "targetCpa"}))
        return *refused;
    for (const auto& [key, value] : changes.items()) campaign[key] = value;
    // displayStatus follows status, so it is recomputed when status is among the changes and kept
    // otherwise.
    if (changes.contains("status"))
        campaign["displayStatus"] = changes["status"] == "PAUSED" ? "PAUSED" : "RUNNING";
    return data_of(campaign);
}

// route_api() has already found the campaign, so campaign_id is known to exist.
Answer FakeAppleSearchAds::create_ad_group(std::int64_t campaign_id, const Json& body, const std::string& org_id) {
    if (auto refused = unexpected_member(body, {"name", "defaultBidAmount", "automatedKeywordsOptIn", "status",
                                                "pricingModel", "startTime", "endTime"}))
        return *refused;
    if (!body.contains("name") || !body["name"].is_string()) return invalid("name is required", "name");
    if (!body.contains("defaultBidAmount") || !is_money(body["defaultBidAmount"]))
        return invalid("defaultBidAmount must be a money object", "defaultBidAmount");
    Json group = body;
    group["id"] = next_id_++;
    group["campaignId"] = campaign_id;
    group["orgId"] = std::stoll(org_id);
    group["deleted"] = false;
    ad_groups_.push_back(group);
    return data_of(group);
}

// Adds keywords row by row and can succeed in part: duplicates are reported in error while the
// other rows are created and returned in data. Because duplicates are left out, positions in data
// need not match those in the request.
Answer FakeAppleSearchAds::bulk_create(std::int64_t ad_group_id, bool negative, const Json& rows) {
    if (!rows.is_array()) return invalid("The request body must be an array", "");
    auto& list = keywords_[negative ? 1 : 0];
    Json created = Json::array();
    Json errors = Json::array();
    for (const auto& row : rows) {
        if (auto refused = unexpected_member(row, {"text", "matchType", "status", "bidAmount"})) return *refused;
        if (negative && row.contains("bidAmount")) return invalid("Negative keywords have no bid", "bidAmount");
        const std::string text = row.value("text", ""), match = row.value("matchType", "");
        // A duplicate has the same group, match type and text, ignoring case, and is not deleted.
        // If "Chess" exists as EXACT, then "chess" as EXACT is reported and "chess" as BROAD is
        // created. Rows added earlier in this request are in the list too, so a repeated row is
        // caught as well.
        const bool duplicate = std::any_of(list.begin(), list.end(), [&](const Json& k) {
            return k["adGroupId"] == ad_group_id && !k.value("deleted", false) &&
                   lower(k.value("text", "")) == lower(text) && k.value("matchType", "") == match;
        });
        if (duplicate) {
            errors.push_back({{"messageCode", "DUPLICATE_KEYWORD"}, {"message", "Keyword " + text + " already exists"},
                              {"field", "text"}});
            continue;
        }
        Json keyword = row;
        keyword["id"] = next_id_++;
        keyword["adGroupId"] = ad_group_id;
        keyword["deleted"] = false;
        list.push_back(keyword);
        created.push_back(keyword);
    }
    // The status is 200 even when rows were reported, so a client has to look at error to notice
    // them.
    return Answer::json(200, {{"data", created},
                              {"pagination", nullptr},
                              {"error", errors.empty() ? Json(nullptr) : Json{{"errors", errors}}}});
}

Answer FakeAppleSearchAds::bulk_update(std::int64_t ad_group_id, bool negative, const Json& rows) {
    if (!rows.is_array()) return invalid("The request body must be an array", "");
    auto& list = keywords_[negative ? 1 : 0];
    Json updated = Json::array();
    for (const auto& row : rows) {
        if (auto refused = unexpected_member(row, {"id", "status", "bidAmount"})) return *refused;
        // The group is part of the match, so a keyword of another group counts as not found. A row
        // without an id matches nothing.
        auto found = std::find_if(list.begin(), list.end(), [&](const Json& k) {
            return k["adGroupId"] == ad_group_id && row.contains("id") && k["id"] == row["id"];
        });
        if (found == list.end()) return invalid("Keyword not found", "id");
        for (const auto& [key, value] : row.items()) (*found)[key] = value;
        // Copies the keyword after the change, so the answer shows complete keywords in the order
        // of the request.
        updated.push_back(*found);
    }
    return data_of(updated);
}

Answer FakeAppleSearchAds::report(const Json& body) {
    // Points at the first value of the first selector condition, which is taken as the campaign
    // id. contains() with a pointer is false when a step of the path is missing, so an incomplete
    // selector gets the 400 below.
    const Json::json_pointer values("/selector/conditions/0/values/0");
    if (!body.is_object() || !body.contains(values) || !body.at(values).is_string())
        return invalid("selector conditions are required", "selector");
    Json rows = Json::array();
    const auto id = number_of(body.at(values).get<std::string>());
    // A campaign without a report, or a value that is not a number, gives an empty row list with
    // status 200 rather than an error.
    if (id && reports_.contains(*id)) rows.push_back({{"metadata", {{"campaignId", *id}}}, {"granularity", reports_[*id]}});
    return data_of({{"reportingDataResponse", {{"row", rows}}}});
}

}  // namespace talvoy::fakes
