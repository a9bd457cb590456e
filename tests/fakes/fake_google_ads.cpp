/*
 * Answers Google's OAuth endpoints and part of the Google Ads API from memory. A code from consent
 * or grant is traded in token for a refresh and an access token, and check_auth lets API calls
 * through only with an issued access token. Search parses a GAQL query, builds one JSON context
 * per candidate row, then filters and trims it to the selected fields. Mutate edits a copy of the
 * account and swaps it in once all operations have passed. Everything is shared under mutex_; rows
 * and error take no lock and are called with it held.
 */
#include "fakes/fake_google_ads.h"

#include <algorithm>
#include <cctype>

#include "base/encoding.h"
#include "base/hash.h"
#include "url/url.h"

namespace talvoy::fakes {
namespace {

using json::Json;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "ad_group_ad" -> "adGroupAd".
std::string camel(std::string_view snake) {
    std::string out;
    bool upper = false;
    for (const char c : snake) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

// Keeps empty pieces, so the result has at least one entry: "a,,b" gives "a", "" and "b", and an
// empty text gives one empty piece. For the last piece the count is far too large, and substr cuts
// it off at the end of the text.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        out.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

std::map<std::string, std::string> form(const std::string& body) {
    std::map<std::string, std::string> out;
    // A field sent more than once keeps its last value.
    for (auto& [name, value] : url::parse_form(body)) out[name] = value;
    return out;
}

// The GAQL resource behind a mutate service, and back.
const std::map<std::string, std::string>& services() {
    // Keys are the snake-case names used in FROM, values the names used in mutate URLs and stored
    // with each object. The keys in camel case are also the member names by which rows follows
    // links, so an entry added here becomes both mutable and linkable.
    static const std::map<std::string, std::string> table = {
        {"campaign_budget", "campaignBudgets"}, {"campaign", "campaigns"},
        {"ad_group", "adGroups"},               {"ad_group_ad", "adGroupAds"},
        {"asset", "assets"},                    {"campaign_criterion", "campaignCriteria"},
    };
    return table;
}

std::string resource_of_service(const std::string& service) {
    for (const auto& [resource, name] : services())
        if (name == service) return resource;
    return "";
}

// Value at a camel-case dotted path inside an object, or null.
Json at_path(const Json& object, const std::vector<std::string>& path) {
    // A missing key, a level that is no object and a stored null all come back as null. Callers
    // treat the three alike, as a field that is not set.
    const Json* current = &object;
    for (const auto& key : path) {
        if (!current->is_object() || !current->contains(key)) return Json();
        current = &current->at(key);
    }
    return *current;
}

// Creates the levels it needs. operator[] adds a missing key as null, and the next round turns
// that null, or a scalar in the way, into an object. The path must not be empty; camel_path gives
// at least one piece.
void set_path(Json& object, const std::vector<std::string>& path, const Json& value) {
    Json* current = &object;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        if (!current->is_object()) *current = Json::object();
        current = &(*current)[path[i]];
    }
    (*current)[path.back()] = value;
}

// Unlike set_path it creates nothing: when a parent is missing, the field is already gone and the
// object stays as it was.
void erase_path(Json& object, const std::vector<std::string>& path) {
    Json* current = &object;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        if (!current->is_object() || !current->contains(path[i])) return;
        current = &current->at(path[i]);
    }
    if (current->is_object()) current->erase(path.back());
}

std::vector<std::string> camel_path(std::string_view dotted) {
    std::vector<std::string> out;
    for (const auto& piece : split(dotted, '.')) out.push_back(camel(piece));
    return out;
}

// ---- GAQL ------------------------------------------------------------------------------------

struct Token {
    // A text token holds the characters between the quotes, without the quotes. Words cover
    // keywords, dotted fields, numbers and bare dates alike, and the parser decides which is meant
    // by position.
    enum Kind { word, text, symbol } kind;
    std::string value;
};

// Reports trouble through failure and then returns no tokens, so the caller has to look at failure
// and not at the result's size. For example, campaign.id>=10 becomes the word campaign.id, the
// symbol >= and the word 10. Backslashes inside quotes have no special meaning: a string ends at
// the next quote of the same kind.
std::vector<Token> tokenize(const std::string& query, std::string& failure) {
    std::vector<Token> out;
    for (std::size_t i = 0; i < query.size();) {
        const char c = query[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'' || c == '"') {
            const auto end = query.find(c, i + 1);
            if (end == std::string::npos) {
                failure = "unterminated string";
                return {};
            }
            out.push_back({Token::text, query.substr(i + 1, end - i - 1)});
            i = end + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-') {
            std::size_t end = i;
            while (end < query.size() && (std::isalnum(static_cast<unsigned char>(query[end])) ||
                                          query[end] == '_' || query[end] == '.' || query[end] == '-'))
                ++end;
            out.push_back({Token::word, query.substr(i, end - i)});
            i = end;
        } else if ((c == '!' || c == '<' || c == '>') && i + 1 < query.size() && query[i + 1] == '=') {
            // Two-character operators are tried before single ones; otherwise <= would split into
            // < and =, and the parser would take = for the value.
            out.push_back({Token::symbol, query.substr(i, 2)});
            i += 2;
        } else if (c == '=' || c == '<' || c == '>' || c == '(' || c == ')' || c == ',') {
            out.push_back({Token::symbol, std::string(1, c)});
            ++i;
        } else {
            failure = std::string("unexpected character ") + c;
            return {};
        }
    }
    return out;
}

struct Condition {
    // The field stays in the dotted snake case of the query and is turned into a JSON path only
    // when a row is tested. Between carries two values, in one or more, the other operators
    // exactly one.
    std::string field;
    std::string op;  // =, !=, <, <=, >, >=, in, like, between
    std::vector<std::string> values;
};

struct Query {
    std::vector<std::string> fields;
    std::string resource;
    std::vector<Condition> where;
    std::optional<std::size_t> limit;
};

// Reads the tokens left to right with one index, clause by clause: SELECT, FROM, then optional
// WHERE, ORDER BY and LIMIT. The caller must pass an empty failure, because text left in it would
// be taken for a tokenizer error. Field names are not checked here: an unknown one simply finds no
// value in rows.
std::optional<Query> parse_query(const std::string& text, std::string& failure) {
    const auto tokens = tokenize(text, failure);
    if (!failure.empty()) return std::nullopt;
    std::size_t i = 0;
    // Moves on only when the word matches, in any letter case, so an optional clause can be tried
    // without losing the current token. A quoted string never counts as a keyword, even when its
    // text is the same.
    const auto keyword = [&](const char* word) {
        if (i < tokens.size() && tokens[i].kind == Token::word && lower(tokens[i].value) == word) {
            ++i;
            return true;
        }
        return false;
    };
    const auto symbol = [&](const char* s) {
        if (i < tokens.size() && tokens[i].kind == Token::symbol && tokens[i].value == s) {
            ++i;
            return true;
        }
        return false;
    };
    Query q;
    // The comma operator sets failure first and then returns nullopt, so both signals of a failed
    // parse are given in one statement.
    if (!keyword("select")) return failure = "expected SELECT", std::nullopt;
    do {
        if (i >= tokens.size() || tokens[i].kind != Token::word) return failure = "expected a field", std::nullopt;
        q.fields.push_back(tokens[i++].value);
    } while (symbol(","));
    if (!keyword("from") || i >= tokens.size()) return failure = "expected FROM", std::nullopt;
    q.resource = tokens[i++].value;
    if (keyword("where")) {
        do {
            // Needs two tokens ahead, the field and the operator, so both can be read below
            // without another check. The value is checked separately for each operator.
            if (i + 1 >= tokens.size()) return failure = "incomplete condition", std::nullopt;
            Condition c;
            c.field = tokens[i++].value;
            if (tokens[i].kind == Token::symbol) {
                c.op = tokens[i++].value;
                if (i >= tokens.size()) return failure = "missing value", std::nullopt;
                c.values.push_back(tokens[i++].value);
            } else {
                c.op = lower(tokens[i++].value);
                if (c.op == "in") {
                    if (!symbol("(")) return failure = "expected (", std::nullopt;
                    do {
                        if (i >= tokens.size()) return failure = "missing value", std::nullopt;
                        c.values.push_back(tokens[i++].value);
                    } while (symbol(","));
                    if (!symbol(")")) return failure = "expected )", std::nullopt;
                } else if (c.op == "like") {
                    if (i >= tokens.size()) return failure = "missing value", std::nullopt;
                    c.values.push_back(tokens[i++].value);
                } else if (c.op == "between") {
                    // Three tokens must remain, the low value, AND and the high value. This AND is
                    // consumed here, so the loop's own keyword test sees only the one that joins
                    // conditions.
                    if (i + 2 >= tokens.size()) return failure = "missing value", std::nullopt;
                    c.values.push_back(tokens[i++].value);
                    if (!keyword("and")) return failure = "expected AND", std::nullopt;
                    c.values.push_back(tokens[i++].value);
                } else {
                    return failure = "unknown operator " + c.op, std::nullopt;
                }
            }
            q.where.push_back(std::move(c));
        } while (keyword("and"));
    }
    if (keyword("order")) {
        // Sort keys are skipped up to LIMIT or the end and are not applied: rows come out in the
        // order their objects were stored.
        if (!keyword("by")) return failure = "expected BY", std::nullopt;
        while (i < tokens.size() && !(tokens[i].kind == Token::word && lower(tokens[i].value) == "limit")) ++i;
    }
    if (keyword("limit")) {
        if (i >= tokens.size()) return failure = "expected a number", std::nullopt;
        q.limit = std::stoul(tokens[i++].value);
    }
    // Leftover tokens make the query fail, so a clause in the wrong place, such as WHERE after
    // LIMIT, is reported and not ignored.
    if (i != tokens.size()) return failure = "unexpected " + tokens[i].value, std::nullopt;
    return q;
}

// Only % is a wildcard, for any run of characters including none; the rest must match exactly,
// letter case included. For "abc" against "a%c", the a's match, then % tries "bc" against "c" and
// fails, skips one more and matches "c" with "c". The pattern has to cover the whole text.
bool like(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return text.empty();
    if (pattern[0] == '%') {
        for (std::size_t skip = 0; skip <= text.size(); ++skip)
            if (like(text.substr(skip), pattern.substr(1))) return true;
        return false;
    }
    return !text.empty() && text[0] == pattern[0] && like(text.substr(1), pattern.substr(1));
}

std::string scalar(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) return value.dump();
    // Null, objects and arrays all become an empty string, which is why holds is told separately
    // whether the field is present.
    return "";
}

// Two whole numbers compare by value, so "9" comes before "10", which text order would reverse.
// This matters because ids are stored as strings. Other pairs compare as text, which puts dates
// like 2024-01-31 and 2024-02-01 in the right order.
int compare(const std::string& a, const std::string& b) {
    const auto number = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin() + (s[0] == '-' ? 1 : 0), s.end(), ::isdigit);
    };
    if (number(a) && number(b)) {
        const long long x = std::stoll(a), y = std::stoll(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a < b ? -1 : a > b ? 1 : 0;
}

// A field that is absent satisfies != and fails every other operator. Values arrive as text from
// scalar, so a JSON number and a string with the same digits are equal here.
bool holds(const Condition& c, std::string value, bool present) {
    if (value == "true" || value == "false") {
        // GAQL's boolean literals are TRUE and FALSE in any letter case.
        Condition lowered = c;
        for (auto& v : lowered.values) v = lower(v);
        value = lower(value);
        // Calls itself only if lowering changed something. The second call gets values already in
        // lower case and goes on to the operators, so the recursion ends after one step.
        if (c.values != lowered.values) return holds(lowered, value, present);
    }
    if (c.op == "=") return present && compare(value, c.values[0]) == 0;
    if (c.op == "!=") return !present || compare(value, c.values[0]) != 0;
    if (!present) return false;
    if (c.op == "<") return compare(value, c.values[0]) < 0;
    if (c.op == "<=") return compare(value, c.values[0]) <= 0;
    if (c.op == ">") return compare(value, c.values[0]) > 0;
    if (c.op == ">=") return compare(value, c.values[0]) >= 0;
    if (c.op == "in") return std::any_of(c.values.begin(), c.values.end(), [&](auto& v) { return compare(value, v) == 0; });
    if (c.op == "like") return like(value, c.values[0]);
    if (c.op == "between") return compare(value, c.values[0]) >= 0 && compare(value, c.values[1]) <= 0;
    return false;
}

std::string resource_id_of(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string request_id() { return "fake-" + base::hex_lower(base::random_bytes(6)); }

}  // namespace

// Each API handler is wrapped so that check_auth runs first and its refusal is sent in place of
// the handler's answer; the OAuth routes are not wrapped, as they are where tokens come from.
// check_auth releases mutex_ before the handler takes it. The routes hold a pointer to this
// object, so it must not move while serving.
FakeGoogleAds::FakeGoogleAds(const TestAuthority& authority) : server_(authority, {kGoogleAdsHost, kGoogleOAuthHost, kGoogleAccountsHost}) {
    const auto api = [this](Answer (FakeGoogleAds::*handler)(const RecordedRequest&)) {
        return [this, handler](const RecordedRequest& request) {
            if (auto refused = check_auth(request)) return *refused;
            return (this->*handler)(request);
        };
    };
    server_.route("GET", "/o/oauth2/v2/auth", [this](const RecordedRequest& r) { return consent(r); },
                  kGoogleAccountsHost);
    server_.route("POST", "/token", [this](const RecordedRequest& r) { return token(r); }, kGoogleOAuthHost);
    server_.route("POST", "/revoke", [this](const RecordedRequest& r) { return revoke(r); }, kGoogleOAuthHost);
    server_.route("GET", "/v24/customers:listAccessibleCustomers", api(&FakeGoogleAds::list_accessible),
                  kGoogleAdsHost);
    server_.route("POST", "/v24/customers/*/googleAds:search", api(&FakeGoogleAds::search), kGoogleAdsHost);
    server_.route("POST", "/v24/customers/*/*", api(&FakeGoogleAds::mutate), kGoogleAdsHost);
}

void FakeGoogleAds::set_oauth_client(std::string client_id, std::string client_secret) {
    std::lock_guard lock(mutex_);
    oauth_client_ = {std::move(client_id), std::move(client_secret)};
}

void FakeGoogleAds::set_developer_token(std::string token) {
    std::lock_guard lock(mutex_);
    developer_token_ = std::move(token);
}

// Stands for a user's approval: a test can call it directly to get a code without going through
// consent. The challenge and redirect address are kept for token to check. It locks mutex_ itself,
// so consent calls it without holding the lock.
std::string FakeGoogleAds::grant(const std::string& code_challenge, const std::string& redirect_uri) {
    std::lock_guard lock(mutex_);
    const std::string code = "4/fake-code-" + std::to_string(next_id_++);
    codes_[code] = {code_challenge, redirect_uri};
    return code;
}

void FakeGoogleAds::add_refresh_token(const std::string& refresh_token) {
    std::lock_guard lock(mutex_);
    refresh_tokens_.insert(refresh_token);
}

void FakeGoogleAds::set_token_lifetime(std::int64_t seconds) {
    std::lock_guard lock(mutex_);
    // Goes into expires_in of later token answers; check_auth does not look at it.
    token_lifetime_ = seconds;
}

bool FakeGoogleAds::refresh_token_valid(const std::string& refresh_token) const {
    std::lock_guard lock(mutex_);
    return refresh_tokens_.count(refresh_token) != 0;
}

std::set<std::string> FakeGoogleAds::revoked_tokens() const {
    std::lock_guard lock(mutex_);
    return revoked_;
}

void FakeGoogleAds::add_customer(Customer customer) {
    std::lock_guard lock(mutex_);
    // The id is copied because customer is moved from below. Adding a known id again replaces the
    // customer's details but keeps its objects, its metrics and its place in the order.
    const std::string id = customer.id;
    if (!accounts_.count(id)) account_order_.push_back(id);
    accounts_[id].customer = std::move(customer);
}

// Gives objects in the order they were first stored, including those whose status is REMOVED, so a
// test can check what a removal left behind. An unknown customer gives an empty list.
std::vector<json::Json> FakeGoogleAds::objects(const std::string& customer_id, const std::string& service) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> out;
    const auto account = accounts_.find(customer_id);
    if (account == accounts_.end()) return out;
    for (const auto& name : account->second.order) {
        const auto object = account->second.objects.find(name);
        if (object != account->second.objects.end() && object->second.service == service)
            out.push_back(object->second.value);
    }
    return out;
}

// Stores the object as given, without the name checks and defaults of mutate; it must carry a
// resourceName. An existing name is replaced in place. A customer id not seen before gets an
// account with an empty customer, which search refuses until add_customer fills it.
void FakeGoogleAds::put_object(const std::string& customer_id, const std::string& service, json::Json object) {
    std::lock_guard lock(mutex_);
    Account& account = accounts_[customer_id];
    const std::string name = object.at("resourceName").get<std::string>();
    if (!account.objects.count(name)) account.order.push_back(name);
    account.objects[name] = {service, std::move(object)};
}

// Each call adds one result row for the campaign. The row's top-level members, such as metrics and
// segments, are laid over the campaign's context in rows.
void FakeGoogleAds::add_campaign_metrics(const std::string& customer_id, const std::string& campaign_id,
                                         json::Json row) {
    std::lock_guard lock(mutex_);
    accounts_[customer_id].metrics[campaign_id].push_back(std::move(row));
}

// Replaces the answer of a later successful mutate on this service, while its changes stay
// applied, as when a reply is lost on the way. The count is how many successes get their normal
// answer first: with 2, the third gets this one. Entries are used in turn, and an entry starts
// counting only when those before it are used up.
void FakeGoogleAds::answer_after_apply(const std::string& service, Answer answer, std::size_t after) {
    std::lock_guard lock(mutex_);
    after_apply_[service].push_back({after, std::move(answer)});
}

// For status 400 the outer message is generic and the specific one appears only in the details, so
// a client has to read the nested errors. An empty field_path leaves out the location. The same
// request id goes into the body and the header.
Answer FakeGoogleAds::error(int status, const std::string& status_name, const std::string& message,
                            const json::Json& error_code, const json::Json& field_path) const {
    const std::string id = request_id();
    Json failure = {{"errorCode", error_code}, {"message", message}};
    if (!field_path.empty()) failure["location"] = {{"fieldPathElements", field_path}};
    Json detail = {{"@type", "type.googleapis.com/google.ads.googleads.v24.errors.GoogleAdsFailure"},
                   {"errors", Json::array({failure})},
                   {"requestId", id}};
    Json body = {{"error",
                  {{"code", status},
                   {"message", status == 400 ? "Request contains an invalid argument." : message},
                   {"status", status_name},
                   {"details", Json::array({detail})}}}};
    return Answer::json(status, body).with_header("request-id", id);
}

std::optional<Answer> FakeGoogleAds::check_auth(const RecordedRequest& request) const {
    std::lock_guard lock(mutex_);
    const std::string authorization = request.header("Authorization");
    // A missing header or another scheme leaves this empty, and token never issues an empty access
    // token, so both end in the 401 below.
    const std::string bearer = authorization.starts_with("Bearer ") ? authorization.substr(7) : "";
    if (!access_tokens_.count(bearer)) {
        return error(401, "UNAUTHENTICATED",
                     "Request is missing required authentication credential. Expected OAuth 2 access token, "
                     "login cookie or other valid authentication credential.",
                     {{"authenticationError", "OAUTH_TOKEN_INVALID"}}, Json::array());
    }
    // Checked only once a test has set a developer token; until then any value, or none, is
    // accepted.
    if (developer_token_ && request.header("developer-token") != *developer_token_) {
        return error(401, "UNAUTHENTICATED", "The developer token is not valid.",
                     {{"authenticationError", "DEVELOPER_TOKEN_INVALID"}}, Json::array());
    }
    return std::nullopt;
}

// Approves at once and redirects with a code, with no page in between. Only S256 is accepted,
// because token compares the challenge with a SHA-256 hash. The state is sent back unchanged so
// the client can match the reply to its request.
Answer FakeGoogleAds::consent(const RecordedRequest& request) {
    const std::string redirect = request.param("redirect_uri");
    if (redirect.empty() || request.param("code_challenge_method") != "S256" || request.param("response_type") != "code")
        return Answer::json(400, {{"error", "invalid_request"}});
    const std::string code = grant(request.param("code_challenge"), redirect);
    return Answer::redirect(302, redirect + "/?" + url::form_encode({{"state", request.param("state")},
                                                                     {"code", code},
                                                                     {"scope", "https://www.googleapis.com/auth/adwords"}}));
}

// Handles both grant types and issues a new access token for each success. The client check comes
// first, so a wrong client gets 401 without using up the code. Only the code exchange returns a
// refresh token; a refresh leaves the existing one valid for further use.
Answer FakeGoogleAds::token(const RecordedRequest& request) {
    const auto fields = form(request.body);
    const auto field = [&fields](const char* name) {
        const auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second;
    };
    const auto refuse = [](const char* code, const char* description) {
        return Answer::json(400, {{"error", code}, {"error_description", description}});
    };
    std::lock_guard lock(mutex_);
    if (oauth_client_ && (field("client_id") != oauth_client_->first || field("client_secret") != oauth_client_->second))
        return Answer::json(401, {{"error", "invalid_client"}, {"error_description", "Unauthorized"}});
    Json reply = {{"expires_in", token_lifetime_}, {"scope", "https://www.googleapis.com/auth/adwords"},
                  {"token_type", "Bearer"}};
    if (field("grant_type") == "authorization_code") {
        const auto grant = codes_.find(field("code"));
        if (grant == codes_.end()) return refuse("invalid_grant", "Malformed auth code.");
        // Copied because the erase below ends the life of the stored entry.
        const Grant g = grant->second;
        codes_.erase(grant);  // a code is used once, whatever the outcome
        if (g.redirect_uri != field("redirect_uri")) return refuse("redirect_uri_mismatch", "Bad Request");
        // Repeats the client's own derivation, the unpadded base64url form of the verifier's
        // SHA-256 hash, and compares it with the challenge given at consent.
        if (base::base64url_encode(base::sha256(field("code_verifier"))) != g.challenge)
            return refuse("invalid_grant", "Missing code verifier.");
        const std::string refresh = "1//fake-refresh-" + std::to_string(next_id_++);
        refresh_tokens_.insert(refresh);
        reply["refresh_token"] = refresh;
    } else if (field("grant_type") == "refresh_token") {
        if (!refresh_tokens_.count(field("refresh_token"))) return refuse("invalid_grant", "Token has been expired or revoked.");
    } else {
        return refuse("unsupported_grant_type", "Invalid grant_type.");
    }
    const std::string access = "ya29.fake-access-" + std::to_string(next_id_++);
    access_tokens_.insert(access);
    reply["access_token"] = access;
    return Answer::json(200, reply);
}

Answer FakeGoogleAds::revoke(const RecordedRequest& request) {
    const auto fields = form(request.body);
    const auto token = fields.find("token");
    std::lock_guard lock(mutex_);
    // erase reports zero for a token that is not held, so an unknown token and a second revocation
    // of the same one both answer 400. Only refresh tokens are looked up here.
    if (token == fields.end() || !refresh_tokens_.erase(token->second))
        return Answer::json(400, {{"error", "invalid_token"}, {"error_description", "Bad Request"}});
    revoked_.insert(token->second);
    return Answer::json(200, Json::object());
}

Answer FakeGoogleAds::list_accessible(const RecordedRequest&) {
    std::lock_guard lock(mutex_);
    Json names = Json::array();
    for (const auto& id : account_order_)
        if (accounts_.at(id).customer.accessible) names.push_back("customers/" + id);
    return Answer::json(200, {{"resourceNames", names}});
}

namespace {

Json customer_json(const FakeGoogleAds::Customer& c) {
    return {{"resourceName", "customers/" + c.id}, {"id", c.id},
            {"descriptiveName", c.descriptive_name}, {"currencyCode", c.currency_code},
            {"timeZone", c.time_zone}, {"manager", c.manager}, {"testAccount", c.test_account}};
}

}  // namespace

// Works in two stages: gather a full context for each candidate row, then apply the conditions and
// copy out the selected fields. An empty result is valid when nothing matches, so the caller has
// to test failure to recognise a bad query. It reads accounts_ and needs mutex_ held by the
// caller.
std::vector<json::Json> FakeGoogleAds::rows(Account& account, const std::string& text, std::string& failure) {
    const auto query = parse_query(text, failure);
    if (!query) return {};
    // Candidate contexts: resource key -> object, one per row before the selection.
    std::vector<Json> contexts;
    const std::string& resource = query->resource;
    if (resource == "customer") {
        contexts.push_back({{"customer", customer_json(account.customer)}});
    } else if (resource == "customer_client") {
        // The account itself is listed at level 0 and its direct clients at level 1; clients of
        // clients are not followed. A client id without an account of its own is left out. The
        // level is sent as a string.
        const auto client = [&](const FakeGoogleAds::Customer& c, int level) {
            Json value = customer_json(c);
            value["resourceName"] = "customers/" + account.customer.id + "/customerClients/" + c.id;
            value["clientCustomer"] = "customers/" + c.id;
            value["level"] = std::to_string(level);
            value["status"] = "ENABLED";
            return Json{{"customerClient", value}};
        };
        contexts.push_back(client(account.customer, 0));
        for (const auto& id : account.customer.clients)
            if (accounts_.count(id)) contexts.push_back(client(accounts_.at(id).customer, 1));
    } else if (services().count(resource)) {
        const std::string service = services().at(resource);
        for (const auto& name : account.order) {
            const Object& object = account.objects.at(name);
            if (object.service != service) continue;
            Json context = {{camel(resource), object.value}};
            // Attributed resources: follow links such as campaign.campaignBudget, adGroup.campaign.
            for (int hop = 0; hop < 2; ++hop) {
                // Additions go into a copy, because context is being iterated and must not change.
                // Links found in one pass are followed in the next: an ad_group_ad gains its
                // adGroup in the first and that group's campaign in the second, while the
                // campaign's budget would take a third. A member already present is kept, and a
                // link to an unknown object is skipped.
                Json linked = context;
                for (const auto& [key, value] : context.items()) {
                    for (const auto& [other, other_service] : services()) {
                        const std::string member = camel(other);
                        if (linked.contains(member) || !value.contains(member) || !value.at(member).is_string())
                            continue;
                        const auto target = account.objects.find(value.at(member).get<std::string>());
                        if (target != account.objects.end()) linked[member] = target->second.value;
                    }
                }
                context = std::move(linked);
            }
            context["customer"] = customer_json(account.customer);
            // Selecting a metric or segment turns a campaign into one row per stored metrics
            // entry. With three entries for one campaign and none for another, the first gives
            // three rows and the second none. Without such fields each campaign gives exactly one
            // row.
            const bool segmented = std::any_of(query->fields.begin(), query->fields.end(), [](const std::string& f) {
                return f.starts_with("metrics.") || f.starts_with("segments.");
            });
            if (segmented && resource == "campaign") {
                for (const Json& metrics : account.metrics[object.value.value("id", "")]) {
                    Json row = context;
                    for (const auto& [key, value] : metrics.items()) row[key] = value;
                    contexts.push_back(std::move(row));
                }
            } else {
                contexts.push_back(std::move(context));
            }
        }
    } else {
        failure = "unknown resource " + resource;
        return {};
    }

    std::vector<Json> out;
    for (const Json& context : contexts) {
        // Conditions look at the full context, so a query can filter on a field that it does not
        // select. All conditions must hold; a query without any keeps every row.
        const bool kept = std::all_of(query->where.begin(), query->where.end(), [&](const Condition& c) {
            const Json value = at_path(context, camel_path(c.field));
            return holds(c, scalar(value), !value.is_null());
        });
        if (!kept) continue;
        Json row = Json::object();
        for (const auto& field : query->fields) {
            const auto path = camel_path(field);
            const Json value = at_path(context, path);
            // Unset fields are left out of the row, so a client sees a missing key and not a null.
            if (!value.is_null()) set_path(row, path, value);
            // The resourceName of each resource touched comes along unasked: selecting
            // campaign.name gives a campaign object with both name and resourceName. Metrics and
            // segments are excluded, as they are not resources.
            if (path.size() > 1 && path[0] != "metrics" && path[0] != "segments") {
                const Json name = at_path(context, {path[0], "resourceName"});
                if (name.is_string()) row[path[0]]["resourceName"] = name;
            }
        }
        out.push_back(std::move(row));
        if (query->limit && out.size() >= *query->limit) break;
    }
    return out;
}

Answer FakeGoogleAds::search(const RecordedRequest& request) {
    const Json body = request.json();
    std::lock_guard lock(mutex_);
    const auto account = accounts_.find(request.captures.at(0));
    // An account that only exists because put_object or add_campaign_metrics created it has no
    // customer id and is treated like an unknown one.
    if (account == accounts_.end() || account->second.customer.id.empty())
        return error(403, "PERMISSION_DENIED", "The caller does not have permission",
                     {{"authorizationError", "USER_PERMISSION_DENIED"}}, Json::array());
    if (!body.is_object() || !body.contains("query") || !body.at("query").is_string())
        return error(400, "INVALID_ARGUMENT", "Error in query.", {{"queryError", "UNEXPECTED_END_OF_QUERY"}},
                     Json::array({{{"fieldName", "query"}}}));
    std::string failure;
    auto found = rows(account->second, body.at("query").get<std::string>(), failure);
    if (!failure.empty())
        return error(400, "INVALID_ARGUMENT", "Error in query: " + failure + ".",
                     {{"queryError", "UNRECOGNIZED_FIELD"}}, Json::array({{{"fieldName", "query"}}}));
    Json reply = Json::object();
    // With no matches the results key is missing altogether, and clients have to cope with that.
    // All rows go into one answer, without a page token.
    if (!found.empty()) reply["results"] = found;
    reply["fieldMask"] = "";
    reply["queryResourceConsumption"] = "1";
    return Answer::json(200, reply);
}

// Applies the operations in order to a copy of the account, so a later one can build on an earlier
// one. The first bad operation returns at once and the copy is dropped, leaving the stored account
// untouched.
Answer FakeGoogleAds::mutate(const RecordedRequest& request) {
    const std::string& target = request.captures.at(1);
    if (!target.ends_with(":mutate")) return Answer::json(404, {{"error", {{"code", 404}, {"status", "NOT_FOUND"}}}});
    // Cuts off the seven characters of the suffix: "campaigns:mutate" becomes "campaigns".
    const std::string service = target.substr(0, target.size() - 7);
    const std::string resource = resource_of_service(service);
    const Json body = request.json();
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(request.captures.at(0));
    if (resource.empty() || found == accounts_.end())
        return error(404, "NOT_FOUND", "Unknown service or customer.", {{"requestError", "RESOURCE_NAME_MALFORMED"}},
                     Json::array());
    if (!body.is_object() || !body.contains("operations") || !body.at("operations").is_array() ||
        body.at("operations").empty())
        return error(400, "INVALID_ARGUMENT", "The request has no operations.",
                     {{"mutateError", "OPERATION_REQUIRED"}}, Json::array({{{"fieldName", "operations"}}}));

    Account working = found->second;  // all operations apply together or not at all
    const std::string& customer = working.customer.id;
    Json results = Json::array();
    // A removed object counts as gone for updates, removals and name clashes, though it stays
    // stored. An object without a status counts as live.
    const auto live = [&](const std::string& name) {
        const auto object = working.objects.find(name);
        return object != working.objects.end() && object->second.value.value("status", "") != "REMOVED";
    };
    // Builds the location of an error, such as operations at index 1, then create, then name.
    // Callers pass a null field when the operation as a whole is at fault.
    const auto path_of = [](std::size_t index, const char* kind, const char* field) {
        Json path = Json::array({{{"fieldName", "operations"}, {"index", index}}, {{"fieldName", kind}}});
        if (field != nullptr) path.push_back({{"fieldName", field}});
        return path;
    };
    std::size_t index = 0;
    for (const Json& op : body.at("operations")) {
        if (op.contains("create")) {
            Json value = op.at("create");
            // The counter is not part of the copied account, so ids taken by a refused request are
            // not given out again and gaps can appear.
            const std::string id = std::to_string(next_id_++);
            std::string name = "customers/" + customer + "/" + service + "/" + id;
            const std::string value_name = value.value("name", "");
            // Looks for a live object of the same service with the same name. An empty scope
            // compares across the whole account; "campaign" limits it to ad groups of the same
            // campaign, so two campaigns can each have a group called Main. Since it searches the
            // working copy, two equal names within one request clash too.
            const auto clash = [&](const std::string& scope_member) {
                return std::any_of(working.objects.begin(), working.objects.end(), [&](const auto& entry) {
                    const Json& other = entry.second.value;
                    return entry.second.service == service && live(entry.first) && other.value("name", "") == value_name &&
                           (scope_member.empty() || other.value(scope_member, "") == value.value(scope_member, ""));
                });
            };
            // Budgets without a name are exempt, so several can exist side by side.
            if (service == "campaignBudgets" && !value_name.empty() && clash(""))
                return error(400, "INVALID_ARGUMENT", "Campaign budget with the same name already exists.",
                             {{"campaignBudgetError", "DUPLICATE_NAME"}}, path_of(index, "create", "name"));
            if (service == "campaigns" && clash(""))
                return error(400, "INVALID_ARGUMENT", "A campaign already exists with this name.",
                             {{"campaignError", "DUPLICATE_CAMPAIGN_NAME"}}, path_of(index, "create", "name"));
            if (service == "adGroups" && clash("campaign"))
                return error(400, "INVALID_ARGUMENT", "AdGroup with the same name already exists for the campaign.",
                             {{"adGroupError", "DUPLICATE_ADGROUP_NAME"}}, path_of(index, "create", "name"));
            if (service == "adGroupAds") {
                // These names join parent and own id: group 12 with new id 34 gives
                // adGroupAds/12~34. The ad inside gets the same id and a resource name of its own.
                // Campaign criteria below are named the same way after their campaign.
                const std::string group = resource_id_of(value.value("adGroup", ""));
                name = "customers/" + customer + "/adGroupAds/" + group + "~" + id;
                value["ad"]["id"] = id;
                value["ad"]["resourceName"] = "customers/" + customer + "/ads/" + id;
            } else if (service == "campaignCriteria") {
                const std::string campaign = resource_id_of(value.value("campaign", ""));
                name = "customers/" + customer + "/campaignCriteria/" + campaign + "~" + id;
                value["criterionId"] = id;
                if (!value.contains("negative")) value["negative"] = false;
                value["type"] = value.contains("location") ? "LOCATION" : value.contains("language") ? "LANGUAGE" : "UNKNOWN";
            } else {
                // The id is a string, the form in which rows uses it to find a campaign's metrics.
                value["id"] = id;
                if (!value.contains("status")) value["status"] = "ENABLED";
            }
            value["resourceName"] = name;
            working.order.push_back(name);
            working.objects[name] = {service, std::move(value)};
            results.push_back({{"resourceName", name}});
        } else if (op.contains("update")) {
            const Json& update = op.at("update");
            const std::string name = update.value("resourceName", "");
            // Has to pass before the lookup below, since at throws for an unknown name.
            if (!live(name))
                return error(404, "NOT_FOUND", "Resource was not found.", {{"mutateError", "RESOURCE_NOT_FOUND"}},
                             path_of(index, "update", "resource_name"));
            Json& current = working.objects.at(name).value;
            // The mask alone decides what changes: a field sent but not listed is ignored, and a
            // field listed but not sent, or sent as null, is cleared. Mask entries are in snake
            // case, so network_settings.target_search leads to networkSettings and then
            // targetSearch. An empty mask changes nothing, yet the operation still succeeds.
            for (const auto& field : split(op.value("updateMask", ""), ',')) {
                if (field.empty()) continue;
                const auto path = camel_path(field);
                const Json value = at_path(update, path);
                if (value.is_null()) {
                    erase_path(current, path);
                } else {
                    set_path(current, path, value);
                }
            }
            results.push_back({{"resourceName", name}});
        } else if (op.contains("remove") && op.at("remove").is_string()) {
            const std::string name = op.at("remove").get<std::string>();
            if (!live(name))
                return error(404, "NOT_FOUND", "Resource was not found.", {{"mutateError", "RESOURCE_NOT_FOUND"}},
                             path_of(index, "remove", nullptr));
            // Criteria disappear entirely, while other objects stay with status REMOVED and can
            // still be queried. Name and object have to be erased together, because rows looks up
            // every name in the order list with at, which throws if the object is missing.
            if (service == "campaignCriteria") {
                working.objects.erase(name);
                working.order.erase(std::find(working.order.begin(), working.order.end(), name));
            } else {
                working.objects.at(name).value["status"] = "REMOVED";
            }
            results.push_back({{"resourceName", name}});
        } else {
            return error(400, "INVALID_ARGUMENT", "Mutate operations must have 'create', 'update', or 'remove' specified.",
                         {{"mutateError", "OPERATION_REQUIRED"}}, Json::array({{{"fieldName", "operations"}, {"index", index}}}));
        }
        ++index;
    }
    // Only here do the changes become visible. It comes before the substitute answers below, so a
    // client that receives one of those finds its changes in place when it searches.
    found->second = std::move(working);
    auto lost = after_apply_.find(service);
    if (lost != after_apply_.end() && !lost->second.empty()) {
        LostAnswer& next = lost->second.front();
        // Only the front entry is counted, and only by mutates that got this far; refused requests
        // do not use it up. Removing it on use lets the next success see the entry behind it.
        if (next.after == 0) {
            Answer answer = next.answer;
            lost->second.erase(lost->second.begin());
            return answer;
        }
        --next.after;
    }
    return Answer::json(200, {{"results", results}});
}

}  // namespace talvoy::fakes
