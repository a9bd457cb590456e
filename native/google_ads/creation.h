// Creating a paused App campaign as a resumable operation: budget, campaign, targeting, ad group,
// image assets and app ad, the progress saved in the jobs store after every step. A call that
// resumes first adopts what a request whose answer was lost had already made.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "google_ads/client.h"
#include "google_ads/records.h"
#include "models/google_ads_campaign.h"

namespace talvoy::google_ads {

inline constexpr std::string_view kProvider = "google_ads";

Result<GoogleAdsCampaignResult> create_campaign(const Environment& env, const std::filesystem::path& db,
                                                const models::GoogleAdsCampaignDraft& draft);

// Stores a progress record of an operation of this kind ("create" or "update") in the journal.
Result<void> save_progress(const std::filesystem::path& db, std::string_view kind, const std::string& operation_id,
                           const std::string& project_id, const std::string& fingerprint, const json::Json& progress);

Result<void> save_create_progress(const std::filesystem::path& db, const std::string& operation_id,
                                  const std::string& project_id, const std::string& fingerprint,
                                  const GoogleAdsCreateProgress& progress);

// Removes the campaign's positive location and language criteria (at most 100) and creates one
// per given id, locations first.
Result<void> replace_targeting(GoogleAdsClient& client, const std::string& customer_id,
                               const std::optional<std::string>& login_customer_id,
                               const std::string& campaign_resource_name, const std::vector<std::string>& location_ids,
                               const std::vector<std::string>& language_ids);

// One "assets" mutate per image, in order.
Result<std::vector<models::GoogleAdsImageAsset>> upload_images(GoogleAdsClient& client, const std::string& customer_id,
                                                               const std::optional<std::string>& login_customer_id,
                                                               const std::vector<models::GoogleAdsImageInput>& images);

json::Json app_ad_create(const std::string& ad_group_resource_name, const std::vector<std::string>& headlines,
                         const std::vector<std::string>& descriptions,
                         const std::vector<models::GoogleAdsImageAsset>& assets);

// What a create whose answer was lost left behind: the string at `pointer` of the first row of
// `query` whose `name_pointer` string equals `name` (any row when `name_pointer` is null).
Result<std::optional<std::string>> find_made(GoogleAdsClient& client, const std::string& customer_id,
                                             const std::optional<std::string>& login_customer_id,
                                             const std::string& query, const char* pointer,
                                             const char* name_pointer = nullptr, const std::string& name = "");

// GAQL lookups of an ad group named "<name> assets TV-<tag>" in a campaign, and of the live ad in
// an ad group; both resource names must have been checked with is_resource_name.
std::string ad_group_lookup(const std::string& campaign_resource_name, const std::string& tag);
std::string ad_lookup(const std::string& ad_group_resource_name);

// Any of the standard textual forms of a UUID.
bool is_uuid(std::string_view text);
// Every character an ASCII digit; the empty text passes.
bool is_numeric_app_id(std::string_view text);

}  // namespace talvoy::google_ads
