// Changing a managed App campaign as a resumable operation: budget, name and target CPA,
// targeting, and (unless told not to) a creative swap: new images, a new ad group with a new
// ad, then the old ad group removed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "google_ads/client.h"
#include "google_ads/records.h"
#include "models/google_ads_campaign.h"

namespace talvoy::google_ads {

struct GoogleAdsUpdateProgress {
    bool budget_complete = false;
    bool campaign_complete = false;
    bool targeting_complete = false;
    std::optional<std::vector<models::GoogleAdsImageAsset>> image_assets;
    std::optional<std::string> new_ad_group_resource_name;
    std::optional<std::string> new_ad_resource_name;
    bool old_ad_group_removed = false;
    std::optional<GoogleAdsCampaignResult> result;

    bool operator==(const GoogleAdsUpdateProgress&) const = default;
};

json::Json to_json(const GoogleAdsUpdateProgress& progress);
// Missing keys read as false or null. Any failure is "Stored Google Ads operation progress is invalid".
Result<GoogleAdsUpdateProgress> read_update_progress(std::string_view text);

Result<void> save_update_progress(const std::filesystem::path& db, const std::string& operation_id,
                                  const std::string& project_id, const std::string& fingerprint,
                                  const GoogleAdsUpdateProgress& progress);

Result<GoogleAdsCampaignResult> update_campaign(const Environment& env, const std::filesystem::path& db,
                                                const models::GoogleAdsCampaignUpdateInput& input);

}  // namespace talvoy::google_ads
