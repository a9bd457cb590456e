// Readers of the Apple Ads campaign and keyword command inputs (object or positional form,
// structure only), and the compact JSON of the two resumable inputs, which their operation
// fingerprint is made from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::apple_ads {

struct AppleAdsKeywordInput {
    std::string text;
    std::string match_type;
    std::optional<std::string> bid_amount;
    std::string status;
};

// The fields a campaign draft and a campaign update share, in the draft's order.
struct AppleAdsCampaignDraft {
    std::string operation_id;
    std::string project_id;
    std::string credential_id;
    std::string org_id;
    std::string adam_id;
    std::string currency;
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
    std::vector<AppleAdsKeywordInput> keywords;
    std::vector<AppleAdsKeywordInput> negative_keywords;
    std::int64_t daily_budget_ceiling_micros = 0;
};

struct AppleAdsCampaignUpdateInput : AppleAdsCampaignDraft {
    std::string campaign_id;
    std::string ad_group_id;
    std::string status;
};

struct AppleAdsListInput {
    std::string credential_id, org_id, adam_id;
};
struct AppleAdsStatusInput {
    std::string credential_id, org_id, campaign_id, status;
};
struct AppleAdsKeywordSyncInput {
    std::string credential_id, org_id, campaign_id, ad_group_id, currency;
    std::vector<AppleAdsKeywordInput> keywords, negative_keywords;
};
struct AppleAdsKeywordStatusInput {
    std::string credential_id, org_id, campaign_id, ad_group_id, keyword_id, status;
};
struct AppleAdsReportInput {
    std::string credential_id, org_id, campaign_id, start_date, end_date;
};

Result<AppleAdsKeywordInput> read_keyword_input(const json::Json& value);
Result<AppleAdsCampaignDraft> read_campaign_draft(const json::Json& value);
Result<AppleAdsCampaignUpdateInput> read_campaign_update_input(const json::Json& value);
Result<AppleAdsListInput> read_list_input(const json::Json& value);
Result<AppleAdsStatusInput> read_status_input(const json::Json& value);
Result<AppleAdsKeywordSyncInput> read_keyword_sync_input(const json::Json& value);
Result<AppleAdsKeywordStatusInput> read_keyword_status_input(const json::Json& value);
Result<AppleAdsReportInput> read_report_input(const json::Json& value);

// {"text", "matchType", "bidAmount" only when there is one, "status"}
json::Json to_json(const AppleAdsKeywordInput& keyword);
// Every member in declaration order, the optional texts as null when none.
json::Json to_json(const AppleAdsCampaignDraft& draft);
json::Json to_json(const AppleAdsCampaignUpdateInput& input);

}  // namespace talvoy::apple_ads
