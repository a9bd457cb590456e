// Records of the Apple Ads commands and the readers of Apple's rows that fill them. Apple gives
// identifiers as numbers or strings and nests amounts in money objects; the records hold flat
// texts. The row readers never fail: what is missing or mistyped takes a fixed value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::apple_ads {

// One organisation the credential reaches (one access-control entry).
struct AppleAdsOrg {
    std::string org_id;
    std::string org_name;
    std::string currency;
    std::string time_zone;
    std::optional<std::string> payment_model;
    std::vector<std::string> role_names;
    std::optional<std::string> parent_org_id;

    bool operator==(const AppleAdsOrg&) const = default;
};

// A keyword as Apple holds it.
struct AppleAdsKeywordRemote {
    std::string id;
    std::string ad_group_id;
    std::string text;
    std::string match_type;
    std::optional<std::string> bid_amount;
    std::string status;
    bool deleted = false;

    bool operator==(const AppleAdsKeywordRemote&) const = default;
};

// A campaign with the name and default bid of its first ad group.
struct AppleAdsCampaignRemote {
    std::string id;
    std::optional<std::string> ad_group_id;
    std::optional<std::string> ad_id;
    std::string org_id;
    std::string adam_id;
    std::string name;
    std::string daily_budget_amount;
    std::vector<std::string> countries_or_regions;
    std::string ad_channel_type;
    std::vector<std::string> supply_sources;
    std::string billing_event;
    std::string bidding_strategy;
    std::optional<std::string> target_cpa_amount;
    std::string ad_group_name;
    std::string default_bid_amount;
    std::optional<std::string> custom_product_page_id;
    std::string status;
    std::optional<std::string> display_status;
    std::optional<std::string> serving_status;
    std::vector<std::string> serving_state_reasons;
    std::string currency;
    bool managed = false;

    bool operator==(const AppleAdsCampaignRemote&) const = default;
};

// What a campaign creation or update finished with.
struct AppleAdsCampaignResult {
    AppleAdsCampaignRemote campaign;
    std::vector<AppleAdsKeywordRemote> keywords;
    std::vector<AppleAdsKeywordRemote> negative_keywords;
    std::vector<std::string> completed_steps;

    bool operator==(const AppleAdsCampaignResult&) const = default;
};

// The member as text: a number in decimal notation, a string unchanged, else empty.
std::string id_field(const json::Json& value, std::string_view key);

AppleAdsOrg parse_org(const json::Json& entry);
AppleAdsKeywordRemote parse_keyword(const json::Json& row);
AppleAdsCampaignRemote parse_campaign(const json::Json& campaign, const json::Json* ad_group, bool managed);

json::Json to_json(const AppleAdsOrg& org);
json::Json to_json(const std::vector<AppleAdsOrg>& orgs);
json::Json to_json(const AppleAdsKeywordRemote& keyword);
json::Json to_json(const std::vector<AppleAdsKeywordRemote>& keywords);
json::Json to_json(const AppleAdsCampaignRemote& campaign);
json::Json to_json(const std::vector<AppleAdsCampaignRemote>& campaigns);
json::Json to_json(const AppleAdsCampaignResult& result);

// Readers of what the system wrote itself (results kept in stored progress).
Result<AppleAdsKeywordRemote> read_keyword_remote(const json::Json& value);
Result<AppleAdsCampaignRemote> read_campaign_remote(const json::Json& value);
Result<AppleAdsCampaignResult> read_campaign_result(const json::Json& value);

}  // namespace talvoy::apple_ads
