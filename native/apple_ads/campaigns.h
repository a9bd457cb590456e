// Apple Ads campaigns: creation and update as resumable operations kept in the jobs store's ad
// journal (each step is recorded once it is done, so a repeated call with the same operation
// identifier and input goes on where the last one stopped), the list of an app's campaigns, the
// status switch and the daily report.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apple_ads/auth.h"
#include "apple_ads/inputs.h"
#include "apple_ads/records.h"
#include "base/json.h"
#include "base/result.h"
#include "models/google_ads_metric.h"

namespace talvoy::apple_ads {

inline constexpr std::string_view kProvider = "apple_ads";
inline constexpr std::size_t kMaxListedCampaigns = 25;

// The progress of a creation; every member stays none until its step is done.
struct AppleAdsCreateProgress {
    std::optional<std::string> campaign_id;
    std::optional<std::string> ad_group_id;
    std::optional<std::vector<std::string>> keyword_ids;
    std::optional<std::vector<std::string>> negative_keyword_ids;
    std::optional<AppleAdsCampaignResult> result;
};
struct AppleAdsUpdateProgress {
    bool campaign_updated = false;
    bool ad_group_updated = false;
    std::optional<AppleAdsCampaignResult> result;
};

json::Json to_json(const AppleAdsCreateProgress& progress);
json::Json to_json(const AppleAdsUpdateProgress& progress);
Result<AppleAdsCreateProgress> read_create_progress(const json::Json& value);
Result<AppleAdsUpdateProgress> read_update_progress(const json::Json& value);

// Hyphenated, plain 32-digit, braced or "urn:uuid:" UUID text, either letter case.
bool is_uuid(std::string_view text);

// The POST /campaigns body of a validated draft; the campaign is always created paused.
Result<json::Json> campaign_create_body(const AppleAdsCampaignDraft& draft);

// Stores `progress` as the operation's journal payload.
Result<void> save_progress(const std::filesystem::path& jobs_db, const std::string& operation_id,
                           const std::string& project_id, std::string_view kind, const std::string& fingerprint,
                           const json::Json& progress);

Result<AppleAdsCampaignResult> create_campaign(const Environment& env, const std::filesystem::path& jobs_db,
                                               const AppleAdsCampaignDraft& draft);
Result<AppleAdsCampaignResult> update_campaign(const Environment& env, const std::filesystem::path& jobs_db,
                                               const AppleAdsCampaignUpdateInput& input);
Result<std::vector<AppleAdsCampaignRemote>> list_campaigns(const Environment& env, const AppleAdsListInput& input);
Result<void> set_campaign_status(const Environment& env, const AppleAdsStatusInput& input);
Result<std::vector<models::GoogleAdsMetric>> report(const Environment& env, const AppleAdsReportInput& input);

}  // namespace talvoy::apple_ads
