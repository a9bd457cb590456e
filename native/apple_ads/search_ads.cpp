/*
 * Turns Apple Ads operations into HTTP calls and their replies into JSON values or failure texts
 * for the user. An operation first checks its identifiers, since they are joined into the URL path
 * as they stand, then packs method, path, organisation and body into a Call. The request loop
 * sends that Call, taking token, HTTP client and clock from the AppleAdsAuth it is given, and
 * decides after each reply whether to answer, wait, refresh the token or give up. What comes back
 * still has Apple's "data" wrapper, which the operations remove through data_member or data_array;
 * the campaign report alone keeps it.
 */
#include "apple_ads/search_ads.h"

#include <algorithm>

#include "base/utf8.h"

namespace talvoy::apple_ads {
namespace {

// An explicit list rather than a range: 501 and 599, for example, fail on the first attempt.
bool retriable(long status) {
    return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

// Called anew for each attempt, so that the attempt after a 401 carries the refreshed token and
// not the refused one.
http::Request build(const AppleAdsAuth& auth, const Call& call, const std::string& token) {
    http::Request out;
    out.method = call.method;
    out.url = auth.hosts().api + std::string(kApiBasePath) + call.path;
    out.headers = {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
    if (call.org_id) out.headers.push_back({"X-AP-Context", "orgId=" + *call.org_id});
    if (call.body) {
        out.headers.push_back({"Content-Type", "application/json"});
        out.body = json::compact(*call.body);
    }
    return out;
}

// A successful reply: empty object for an empty body, the item error when there is one.
Result<json::Json> success(const AppleAdsAuth& auth, const std::string& text) {
    // A 204 has no body and a 200 may hold only white space such as " \n"; both must be caught
    // before the parser, which would refuse them as invalid JSON.
    if (base::trim_white_space(text).empty()) return json::Json::object();
    auto parsed = json::parse(text);
    if (!parsed) return fail("Apple Ads returned invalid JSON");
    // A 2xx status does not prove success, as the reply may still list errors. They are looked for
    // before the caller sees "data", and redacted because Apple's text can repeat the token.
    if (auto item = item_errors(*parsed)) return fail(auth.redact(std::move(*item)));
    return std::move(*parsed);
}

using json::member;

// Message "Name taken" with field "name" gives "Name taken [name]". A field that is absent, empty
// or not a string leaves the message as it was.
std::string with_field(std::string message, const json::Json& error) {
    const json::Json* field = member(error, "field");
    if (field && field->is_string() && !field->get<std::string>().empty())
        message += " [" + field->get<std::string>() + "]";
    return message;
}

// For operations that must answer one object. A failed request passes through with its own text;
// `missing` is used only when the request succeeded but the reply has no "data".
Result<json::Json> data_member(Result<json::Json> reply, const char* missing) {
    if (!reply) return reply.failure();
    const json::Json* data = member(*reply, "data");
    if (!data) return fail(missing);
    return *data;
}

// More lenient than data_member: a successful reply whose "data" is absent, null or an object
// gives an empty list, not a failure. Callers cannot tell that from a list with no entries.
Result<std::vector<json::Json>> data_array(Result<json::Json> reply) {
    if (!reply) return reply.failure();
    const json::Json* data = member(*reply, "data");
    if (!data || !data->is_array()) return std::vector<json::Json>{};
    return std::vector<json::Json>(data->begin(), data->end());
}

// Identifiers that have passed numeric_id. A part the operation did not ask for stays empty, so a
// path may use only the parts given to check_ids.
struct Ids {
    std::string org, campaign, ad_group;
};

// Checks from the outside in and stops at the first bad identifier, so one message is reported
// even when several are wrong. Leaving an argument out skips its check; passing an empty text does
// not, and fails.
Result<Ids> check_ids(std::string_view org, std::optional<std::string_view> campaign = std::nullopt,
                      std::optional<std::string_view> ad_group = std::nullopt) {
    Ids ids;
    TALVOY_TRY(ids.org, numeric_id(org, "organization ID"));
    if (campaign) {
        TALVOY_TRY(ids.campaign, numeric_id(*campaign, "campaign ID"));
    }
    if (ad_group) {
        TALVOY_TRY(ids.ad_group, numeric_id(*ad_group, "ad group ID"));
    }
    return ids;
}

// Needs Ids checked with all three parts. Campaign 2, ad group 3 and the negative kind give
// "/campaigns/2/adgroups/3/negativekeywords"; the bulk operations append "/bulk".
std::string keywords_path(const Ids& ids, KeywordKind kind) {
    return "/campaigns/" + ids.campaign + "/adgroups/" + ids.ad_group + "/" +
           (kind == KeywordKind::negative ? "negativekeywords" : "targetingkeywords");
}

// Always fills in the organisation, so a Call built here carries the context header. The default
// resend policy suits reads and repeatable updates; a creating call has to pass throttled_only
// itself.
Call make(std::string method, std::string path, const Ids& ids, std::optional<json::Json> body = std::nullopt,
          Resend resend = Resend::transient) {
    return Call{std::move(method), std::move(path), ids.org, std::move(body), resend};
}

}  // namespace

Result<json::Json> request(AppleAdsAuth& auth, const Call& call) {
    // Holds the latest retried error. It is returned after the loop when the fifth attempt ends in
    // a first 401, which leaves by `continue` and not by a return.
    std::string stored = "Apple Ads request failed";
    bool refreshed = false;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        TALVOY_TRY(const std::string token, auth.access_token(false));
        auto outcome = auth.client().send(build(auth, call, token));
        // Without a response there is no status to judge by, so a transport failure ends the call
        // at once under either resend policy.
        if (!outcome.ok()) {
            return fail(outcome.error().kind == http::TransportError::Kind::body_unreadable
                            ? "Could not read the Apple Ads response"
                            : "Could not reach Apple Ads");
        }
        const long status = outcome.response().status;
        const std::string body = base::utf8_lossy(outcome.response().body);
        if (status >= 200 && status <= 299) return success(auth, body);
        // A 401 uses up one of the attempts but does not wait. The flag lasts for the whole call,
        // so a second 401 ends it even when other failures came between.
        if (status == 401) {
            if (refreshed) return fail("Apple Ads authorization expired. Reconnect the account.");
            refreshed = true;
            // Forces a new token; the next pass picks it up through access_token(false). If the
            // refresh itself fails, that failure is the answer.
            TALVOY_CHECK(auth.access_token(true));
            continue;
        }
        // Answered before apple_error runs, so the user sees this advice in place of Apple's own
        // text.
        if (status == 403)
            return fail("This Apple Ads role cannot manage campaigns. Use an API account manager role.");
        stored = auth.redact(apple_error(status, body));
        const bool resend = call.resend == Resend::transient ? retriable(status) : status == 429;
        // The last attempt returns here without sleeping, which is why five attempts have only
        // four waits.
        if (!resend || attempt + 1 == kMaxAttempts) return fail(stored);
        // Attempts 0, 1, 2 and 3 wait 2, 4, 8 and 16 seconds. The exponent follows the attempt
        // number, not the number of waits, so a 503 right after an initial 401 waits 4 seconds.
        auth.clock().sleep_for(std::chrono::seconds(std::min(2 << attempt, 16)));
    }
    return fail(stored);
}

// The empty test is needed because all_of holds for an empty range. Letting through digits alone
// keeps "/", "?" and ".." out of the paths, and leading zeros survive because nothing is converted
// to a number.
Result<std::string> numeric_id(std::string_view value, std::string_view label) {
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fail("The Apple Ads " + std::string(label) + " must be numeric");
    return std::string(value);
}

std::string apple_error(long status, std::string_view body) {
    auto parsed = json::parse(body);
    // A body that is not JSON becomes a null value, in which the pointer below finds nothing, so
    // the general sentence stays: "<html>" with 400 gives "Apple Ads rejected the request (400 Bad
    // Request)".
    const json::Json value = parsed ? std::move(*parsed) : json::Json();
    std::string detail = "Apple Ads rejected the request";
    const json::Json::json_pointer first("/error/errors/0");
    if (value.contains(first)) {
        const json::Json& error = value.at(first);
        const json::Json* message = member(error, "message");
        // The field is added only beside a message of Apple's own. The result is not redacted
        // here; the request loop does that.
        if (message && message->is_string()) detail = with_field(message->get<std::string>(), error);
    }
    std::string_view reason = http::reason_phrase(status);
    if (reason.empty()) reason = "<unknown status code>";
    return detail + " (" + std::to_string(status) + " " + std::string(reason) + ")";
}

// An absent or null "error" and an empty list all mean no error. Unlike apple_error, this names
// the field even when the message is missing, and it leaves redaction to its caller.
std::optional<std::string> item_errors(const json::Json& reply) {
    const json::Json::json_pointer errors("/error/errors");
    if (!reply.contains(errors)) return std::nullopt;
    const json::Json& list = reply.at(errors);
    if (!list.is_array() || list.empty()) return std::nullopt;
    const json::Json* message = member(list.front(), "message");
    return with_field(message && message->is_string() ? message->get<std::string>()
                                                      : std::string("Apple Ads reported an item error"),
                      list.front());
}

Result<std::vector<json::Json>> get_acls(AppleAdsAuth& auth) {
    return data_array(request(auth, Call{"GET", "/acls", std::nullopt, std::nullopt}));
}

Result<std::vector<json::Json>> list_campaigns(AppleAdsAuth& auth, std::string_view org_id) {
    TALVOY_TRY(auto ids, check_ids(org_id));
    return data_array(request(auth, make("GET", "/campaigns?limit=1000", ids)));
}

Result<json::Json> create_campaign(AppleAdsAuth& auth, std::string_view org_id, const json::Json& campaign) {
    TALVOY_TRY(auto ids, check_ids(org_id));
    return data_member(request(auth, make("POST", "/campaigns", ids, campaign, Resend::throttled_only)),
                       "Apple Ads did not return the created campaign");
}

Result<json::Json> get_campaign(AppleAdsAuth& auth, std::string_view org_id, std::string_view campaign_id) {
    TALVOY_TRY(auto ids, check_ids(org_id, campaign_id));
    return data_member(request(auth, make("GET", "/campaigns/" + ids.campaign, ids)),
                       "Apple Ads did not return the campaign");
}

Result<json::Json> update_campaign(AppleAdsAuth& auth, std::string_view org_id, std::string_view campaign_id,
                                   const json::Json& changes) {
    TALVOY_TRY(auto ids, check_ids(org_id, campaign_id));
    // Repeating a PUT with the same body leaves the same state, so updates keep the default policy
    // and are sent again after a 5xx.
    return data_member(request(auth, make("PUT", "/campaigns/" + ids.campaign, ids, changes)),
                       "Apple Ads did not return the updated campaign");
}

Result<std::vector<json::Json>> list_ad_groups(AppleAdsAuth& auth, std::string_view org_id,
                                               std::string_view campaign_id) {
    TALVOY_TRY(auto ids, check_ids(org_id, campaign_id));
    return data_array(request(auth, make("GET", "/campaigns/" + ids.campaign + "/adgroups?limit=100", ids)));
}

Result<json::Json> create_ad_group(AppleAdsAuth& auth, std::string_view org_id, std::string_view campaign_id,
                                   const json::Json& ad_group) {
    TALVOY_TRY(auto ids, check_ids(org_id, campaign_id));
    return data_member(
        request(auth, make("POST", "/campaigns/" + ids.campaign + "/adgroups", ids, ad_group, Resend::throttled_only)),
        "Apple Ads did not return the created ad group");
}

Result<json::Json> update_ad_group(AppleAdsAuth& auth, std::string_view org_id, std::string_view campaign_id,
                                   std::string_view ad_group_id, const json::Json& changes) {
    TALVOY_TRY(auto ids, check_ids(org_id, campaign_id, ad_group_id));
    return data_member(
        request(auth, make("PUT", "/campaigns/" + ids.campaign + "/adgroups/" + ids.ad_group, ids, changes)),
        "Apple Ads did not return the updated ad group");
}

Result<std::vector<json::Json>> list_keywords(AppleAdsAuth& auth, std::string_view org_id,
                                              std::string_view campaign_id, std::string_view ad_group_id,
                                              KeywordKind kind) {
    TALVOY_TRY(auto ids, check_ids(org_id, campaign_id, ad_group_id));
    return data_array(request(auth, make("GET", keywords_path(ids, kind) + "?limit=1000", ids)));
}

Result<std::vector<json::Json>> bulk_create_keywords(AppleAdsAuth& auth, std::string_view org_id,
                                                     std::string_view campaign_id, std::string_view ad_group_id,
                                                     KeywordKind kind, const json::Json& rows) {
    TALVOY_TRY(auto ids, check_ids(org_id, campaign_id, ad_group_id));
    // A bulk POST creates rows, so it follows the same policy as the single creations.
    return data_array(request(auth, make("POST", keywords_path(ids, kind) + "/bulk", ids, rows, Resend::throttled_only)));
}

Result<std::vector<json::Json>> bulk_update_keywords(AppleAdsAuth& auth, std::string_view org_id,
                                                     std::string_view campaign_id, std::string_view ad_group_id,
                                                     KeywordKind kind, const json::Json& rows) {
    TALVOY_TRY(auto ids, check_ids(org_id, campaign_id, ad_group_id));
    return data_array(request(auth, make("PUT", keywords_path(ids, kind) + "/bulk", ids, rows)));
}

Result<json::Json> campaign_report(AppleAdsAuth& auth, std::string_view org_id, const json::Json& report) {
    TALVOY_TRY(auto ids, check_ids(org_id));
    // Returns the reply whole, "data" wrapper included. Although a POST, it creates nothing, so
    // the default retries apply.
    return request(auth, make("POST", "/reports/campaigns", ids, report));
}

}  // namespace talvoy::apple_ads
