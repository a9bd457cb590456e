// The Google Ads campaign records the interface sends (a draft to create, an update) and the
// image asset record the campaign commands give back and keep in their stored progress. Their
// compact JSON, keys in declaration order, is the input of the operation fingerprint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::models {

struct GoogleAdsImageInput {
    std::string asset_id;
    std::string name;
    std::string mime_type;
    std::string data_base64;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const GoogleAdsImageInput&) const = default;
};

// The fields the draft and the update share, in the order both declare them.
struct GoogleAdsCampaignSettings {
    std::string app_id;
    std::string name;
    std::int64_t budget_micros = 0;
    std::int64_t target_cpa_micros = 0;
    std::vector<std::string> location_ids;
    std::vector<std::string> language_ids;
    std::vector<std::string> headlines;
    std::vector<std::string> descriptions;
    std::vector<GoogleAdsImageInput> images;

    bool operator==(const GoogleAdsCampaignSettings&) const = default;
};

struct GoogleAdsCampaignDraft {
    std::string operation_id;
    std::string project_id;
    std::string credential_id;
    std::string customer_id;
    std::optional<std::string> login_customer_id;
    GoogleAdsCampaignSettings campaign;

    bool operator==(const GoogleAdsCampaignDraft&) const = default;
};

struct GoogleAdsCampaignUpdateInput {
    std::string operation_id;
    std::string project_id;
    std::string credential_id;
    std::string customer_id;
    std::optional<std::string> login_customer_id;
    std::string campaign_resource_name;
    std::string budget_resource_name;
    std::string ad_group_resource_name;
    std::string current_ad_resource_name;
    std::string status;
    GoogleAdsCampaignSettings campaign;  // appId comes before status on the wire
    std::optional<bool> replace_ad;

    bool operator==(const GoogleAdsCampaignUpdateInput&) const = default;
};

struct GoogleAdsImageAsset {
    std::optional<std::string> asset_id;
    std::string resource_name;
    std::string name;
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;

    bool operator==(const GoogleAdsImageAsset&) const = default;
};

Result<GoogleAdsImageInput> read_google_ads_image_input(const json::Json& value);
Result<GoogleAdsCampaignDraft> read_google_ads_campaign_draft(const json::Json& value);
// The array form may leave off the last element, `replaceAd`.
Result<GoogleAdsCampaignUpdateInput> read_google_ads_campaign_update_input(const json::Json& value);
Result<GoogleAdsImageAsset> read_google_ads_image_asset(const json::Json& value);

json::Json to_json(const GoogleAdsImageInput& image);
json::Json to_json(const GoogleAdsCampaignDraft& draft);
json::Json to_json(const GoogleAdsCampaignUpdateInput& update);
json::Json to_json(const GoogleAdsImageAsset& asset);
json::Json to_json(const std::vector<GoogleAdsImageAsset>& assets);

}  // namespace talvoy::models
