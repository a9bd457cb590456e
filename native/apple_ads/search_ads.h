// The Apple Search Ads API (v5) client: one request function that carries the bearer token and
// the organisation context, retries transient failures on the operation's clock, refreshes the
// token once on 401 and words every failure for the user; around it one function per
// operation. Identifiers stay decimal texts and are checked before they reach a path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apple_ads/auth.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::apple_ads {

inline constexpr int kMaxAttempts = 5;
inline constexpr std::string_view kApiBasePath = "/api/v5";

// Which failures send a request again. A creating POST is sent again only after 429: Apple may
// have applied it before a 5xx, and a second one would make a second object.
enum class Resend { transient, throttled_only };

struct Call {
    std::string method = "GET";
    std::string path;                    // below the base path, beginning with "/"
    std::optional<std::string> org_id;   // the "X-AP-Context" organisation, checked by the caller
    std::optional<json::Json> body;      // sent as compact JSON
    Resend resend = Resend::transient;
};

// One logical call: up to five attempts, waits of 2, 4, 8 and 16 seconds after 429/500/502/503/
// 504, one forced token refresh after a 401. Answers the parsed reply (an empty object for an
// empty body) or the sentence the interface shows.
Result<json::Json> request(AppleAdsAuth& auth, const Call& call);

// `value` unchanged when it is one or more ASCII digits, else "The Apple Ads <label> must be numeric".
Result<std::string> numeric_id(std::string_view value, std::string_view label);
// "<detail> (<status> <reason>)" for an error reply.
std::string apple_error(long status, std::string_view body);
// The first per-item error of a successful reply, when there is one.
std::optional<std::string> item_errors(const json::Json& reply);

// The keyword families of an ad group.
enum class KeywordKind { targeting, negative };

// GET /acls: the access-control entries (no organisation context).
Result<std::vector<json::Json>> get_acls(AppleAdsAuth& auth);
Result<std::vector<json::Json>> list_campaigns(AppleAdsAuth& auth, std::string_view org_id);
Result<json::Json> create_campaign(AppleAdsAuth& auth, std::string_view org_id, const json::Json& campaign);
Result<json::Json> get_campaign(AppleAdsAuth& auth, std::string_view org_id, std::string_view campaign_id);
// `changes` is the whole body, {"campaign": {...}} as Apple's campaign update takes it.
Result<json::Json> update_campaign(AppleAdsAuth& auth, std::string_view org_id, std::string_view campaign_id,
                                   const json::Json& changes);
Result<std::vector<json::Json>> list_ad_groups(AppleAdsAuth& auth, std::string_view org_id,
                                               std::string_view campaign_id);
Result<json::Json> create_ad_group(AppleAdsAuth& auth, std::string_view org_id, std::string_view campaign_id,
                                   const json::Json& ad_group);
Result<json::Json> update_ad_group(AppleAdsAuth& auth, std::string_view org_id, std::string_view campaign_id,
                                   std::string_view ad_group_id, const json::Json& changes);
Result<std::vector<json::Json>> list_keywords(AppleAdsAuth& auth, std::string_view org_id,
                                              std::string_view campaign_id, std::string_view ad_group_id,
                                              KeywordKind kind);
Result<std::vector<json::Json>> bulk_create_keywords(AppleAdsAuth& auth, std::string_view org_id,
                                                     std::string_view campaign_id, std::string_view ad_group_id,
                                                     KeywordKind kind, const json::Json& rows);
Result<std::vector<json::Json>> bulk_update_keywords(AppleAdsAuth& auth, std::string_view org_id,
                                                     std::string_view campaign_id, std::string_view ad_group_id,
                                                     KeywordKind kind, const json::Json& rows);
Result<json::Json> campaign_report(AppleAdsAuth& auth, std::string_view org_id, const json::Json& report);

}  // namespace talvoy::apple_ads
