// Keyword synchronisation: brings one keyword list of an ad group in line with a wanted list by
// difference. Missing keywords are created in one bulk request, keywords whose status (or, for
// targeting keywords, bid) differs are changed in one bulk request, keywords the wanted list
// does not name are left alone; the list is then read again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apple_ads/auth.h"
#include "apple_ads/inputs.h"
#include "apple_ads/records.h"
#include "apple_ads/search_ads.h"

namespace talvoy::apple_ads {

// The identity of a keyword: its text trimmed of Unicode white space and lower-cased by the
// Unicode rules, U+001F, then the match type as given.
std::string keyword_key(std::string_view text, std::string_view match_type);

// {"text" (trimmed), "matchType", "status", "bidAmount" (targeting keywords with a bid only)}
json::Json keyword_create_row(const AppleAdsKeywordInput& keyword, std::string_view currency, bool negative);

// The create and change rows that bring `existing` in line with `wanted`.
struct KeywordDifference {
    json::Json creates = json::Json::array();
    json::Json changes = json::Json::array();
};
KeywordDifference keyword_difference(const std::vector<AppleAdsKeywordRemote>& existing,
                                     const std::vector<AppleAdsKeywordInput>& wanted, std::string_view currency,
                                     bool negative);

struct AdGroupRef {
    std::string org_id, campaign_id, ad_group_id;
};

// Synchronises one kind of one ad group and answers its keywords as Apple then holds them.
Result<std::vector<AppleAdsKeywordRemote>> sync_keyword_kind(AppleAdsAuth& auth, const AdGroupRef& group,
                                                             std::string_view currency,
                                                             const std::vector<AppleAdsKeywordInput>& wanted,
                                                             bool negative);

// The command bodies: {"keywords", "negativeKeywords"} after both synchronisations; null.
Result<json::Json> sync_keywords(const Environment& env, const AppleAdsKeywordSyncInput& input);
Result<json::Json> set_keyword_status(const Environment& env, const AppleAdsKeywordStatusInput& input);

}  // namespace talvoy::apple_ads
