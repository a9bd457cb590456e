// The campaign record the campaign commands answer and keep, the result of a creation or an
// update, and the stored progress of a creation. Writers emit every key in declaration order;
// readers take the object or the positional array form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "models/google_ads_campaign.h"

namespace talvoy::google_ads {

struct GoogleAdsCampaignRemote {
    std::string id;
    std::string resource_name;
    std::optional<std::string> budget_resource_name;
    std::optional<std::string> ad_group_resource_name;
    std::optional<std::string> ad_resource_name;
    std::string name;
    std::string app_id;
    std::string status;
    std::int64_t budget_micros = 0;
    std::int64_t target_cpa_micros = 0;
    bool managed = false;
    std::vector<std::string> location_ids;
    std::vector<std::string> language_ids;
    std::vector<std::string> headlines;
    std::vector<std::string> descriptions;
    std::vector<models::GoogleAdsImageAsset> image_assets;

    bool operator==(const GoogleAdsCampaignRemote&) const = default;
};

struct GoogleAdsCampaignResult {
    GoogleAdsCampaignRemote campaign;
    std::vector<std::string> completed_steps;

    bool operator==(const GoogleAdsCampaignResult&) const = default;
};

struct GoogleAdsCreateProgress {
    std::optional<std::string> budget_resource_name;
    std::optional<std::string> campaign_resource_name;
    bool targeting_complete = false;
    std::optional<std::string> ad_group_resource_name;
    std::optional<std::vector<models::GoogleAdsImageAsset>> image_assets;
    std::optional<std::string> ad_resource_name;
    std::optional<GoogleAdsCampaignResult> result;

    bool operator==(const GoogleAdsCreateProgress&) const = default;
};

json::Json to_json(const GoogleAdsCampaignRemote& campaign);
json::Json to_json(const std::vector<GoogleAdsCampaignRemote>& campaigns);
json::Json to_json(const GoogleAdsCampaignResult& result);
json::Json to_json(const GoogleAdsCreateProgress& progress);

Result<GoogleAdsCampaignRemote> read_campaign_remote(const json::Json& value);
Result<GoogleAdsCampaignResult> read_campaign_result(const json::Json& value);
// Any failure is "Stored Google Ads operation progress is invalid".
Result<GoogleAdsCreateProgress> read_create_progress(std::string_view text);

// Decimal text (as number_string gives it) with an optional sign, 0 when it does not fit.
std::int64_t micros_value(const json::Json& value);

}  // namespace talvoy::google_ads
