#include "apple_ads/inputs.h"

#include "base/record.h"

namespace talvoy::apple_ads {
namespace {

using json::Json;

Json keyword_list(const std::vector<AppleAdsKeywordInput>& keywords) {
    Json out = Json::array();
    for (const auto& keyword : keywords) out.push_back(to_json(keyword));
    return out;
}

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The members a draft and an update share; the reader's field list fixes their order.
void read_draft_members(json::RecordReader& r, AppleAdsCampaignDraft& d) {
    r.required("operationId", d.operation_id);
    r.required("projectId", d.project_id);
    r.required("credentialId", d.credential_id);
    r.required("orgId", d.org_id);
    r.required("adamId", d.adam_id);
    r.required("currency", d.currency);
    r.required("name", d.name);
    r.required("dailyBudgetAmount", d.daily_budget_amount);
    r.required("countriesOrRegions", d.countries_or_regions);
    r.required("adChannelType", d.ad_channel_type);
    r.required("supplySources", d.supply_sources);
    r.required("billingEvent", d.billing_event);
    r.required("biddingStrategy", d.bidding_strategy);
    r.optional("targetCpaAmount", d.target_cpa_amount);
    r.required("adGroupName", d.ad_group_name);
    r.required("defaultBidAmount", d.default_bid_amount);
    r.optional("customProductPageId", d.custom_product_page_id);
    r.required("keywords", d.keywords, read_keyword_input);
    r.required("negativeKeywords", d.negative_keywords, read_keyword_input);
    r.required("dailyBudgetCeilingMicros", d.daily_budget_ceiling_micros);
}

}  // namespace

Result<AppleAdsKeywordInput> read_keyword_input(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsKeywordInput", {"text", "matchType", "bidAmount", "status"});
    AppleAdsKeywordInput out;
    r.required("text", out.text);
    r.required("matchType", out.match_type);
    r.optional("bidAmount", out.bid_amount);
    r.required("status", out.status);
    return r.finish(std::move(out));
}

Result<AppleAdsCampaignDraft> read_campaign_draft(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsCampaignDraft",
                         {"operationId", "projectId", "credentialId", "orgId", "adamId", "currency", "name",
                          "dailyBudgetAmount", "countriesOrRegions", "adChannelType", "supplySources", "billingEvent",
                          "biddingStrategy", "targetCpaAmount", "adGroupName", "defaultBidAmount",
                          "customProductPageId", "keywords", "negativeKeywords", "dailyBudgetCeilingMicros"});
    AppleAdsCampaignDraft d;
    read_draft_members(r, d);
    return r.finish(std::move(d));
}

Result<AppleAdsCampaignUpdateInput> read_campaign_update_input(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsCampaignUpdateInput",
                         {"operationId", "projectId", "credentialId", "orgId", "adamId", "campaignId", "adGroupId",
                          "currency", "name", "dailyBudgetAmount", "countriesOrRegions", "adChannelType",
                          "supplySources", "billingEvent", "biddingStrategy", "targetCpaAmount", "adGroupName",
                          "defaultBidAmount", "customProductPageId", "status", "keywords", "negativeKeywords",
                          "dailyBudgetCeilingMicros"});
    AppleAdsCampaignUpdateInput u;
    read_draft_members(r, u);
    r.required("campaignId", u.campaign_id);
    r.required("adGroupId", u.ad_group_id);
    r.required("status", u.status);
    return r.finish(std::move(u));
}

Result<AppleAdsListInput> read_list_input(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsListInput", {"credentialId", "orgId", "adamId"});
    AppleAdsListInput out;
    r.required("credentialId", out.credential_id);
    r.required("orgId", out.org_id);
    r.required("adamId", out.adam_id);
    return r.finish(std::move(out));
}

Result<AppleAdsStatusInput> read_status_input(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsStatusInput", {"credentialId", "orgId", "campaignId", "status"});
    AppleAdsStatusInput out;
    r.required("credentialId", out.credential_id);
    r.required("orgId", out.org_id);
    r.required("campaignId", out.campaign_id);
    r.required("status", out.status);
    return r.finish(std::move(out));
}

Result<AppleAdsKeywordSyncInput> read_keyword_sync_input(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsKeywordSyncInput",
                         {"credentialId", "orgId", "campaignId", "adGroupId", "currency", "keywords",
                          "negativeKeywords"});
    AppleAdsKeywordSyncInput out;
    r.required("credentialId", out.credential_id);
    r.required("orgId", out.org_id);
    r.required("campaignId", out.campaign_id);
    r.required("adGroupId", out.ad_group_id);
    r.required("currency", out.currency);
    r.required("keywords", out.keywords, read_keyword_input);
    r.required("negativeKeywords", out.negative_keywords, read_keyword_input);
    return r.finish(std::move(out));
}

Result<AppleAdsKeywordStatusInput> read_keyword_status_input(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsKeywordStatusInput",
                         {"credentialId", "orgId", "campaignId", "adGroupId", "keywordId", "status"});
    AppleAdsKeywordStatusInput out;
    r.required("credentialId", out.credential_id);
    r.required("orgId", out.org_id);
    r.required("campaignId", out.campaign_id);
    r.required("adGroupId", out.ad_group_id);
    r.required("keywordId", out.keyword_id);
    r.required("status", out.status);
    return r.finish(std::move(out));
}

Result<AppleAdsReportInput> read_report_input(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsReportInput",
                         {"credentialId", "orgId", "campaignId", "startDate", "endDate"});
    AppleAdsReportInput out;
    r.required("credentialId", out.credential_id);
    r.required("orgId", out.org_id);
    r.required("campaignId", out.campaign_id);
    r.required("startDate", out.start_date);
    r.required("endDate", out.end_date);
    return r.finish(std::move(out));
}

Json to_json(const AppleAdsKeywordInput& keyword) {
    Json out = Json::object();
    out["text"] = keyword.text;
    out["matchType"] = keyword.match_type;
    json::set_optional(out, "bidAmount", keyword.bid_amount);
    out["status"] = keyword.status;
    return out;
}

Json to_json(const AppleAdsCampaignDraft& d) {
    Json out = Json::object();
    out["operationId"] = d.operation_id;
    out["projectId"] = d.project_id;
    out["credentialId"] = d.credential_id;
    out["orgId"] = d.org_id;
    out["adamId"] = d.adam_id;
    out["currency"] = d.currency;
    out["name"] = d.name;
    out["dailyBudgetAmount"] = d.daily_budget_amount;
    out["countriesOrRegions"] = d.countries_or_regions;
    out["adChannelType"] = d.ad_channel_type;
    out["supplySources"] = d.supply_sources;
    out["billingEvent"] = d.billing_event;
    out["biddingStrategy"] = d.bidding_strategy;
    out["targetCpaAmount"] = optional_text(d.target_cpa_amount);
    out["adGroupName"] = d.ad_group_name;
    out["defaultBidAmount"] = d.default_bid_amount;
    out["customProductPageId"] = optional_text(d.custom_product_page_id);
    out["keywords"] = keyword_list(d.keywords);
    out["negativeKeywords"] = keyword_list(d.negative_keywords);
    out["dailyBudgetCeilingMicros"] = d.daily_budget_ceiling_micros;
    return out;
}

Json to_json(const AppleAdsCampaignUpdateInput& u) {
    // The draft's members with the update's own ones in their places.
    const Json draft = to_json(static_cast<const AppleAdsCampaignDraft&>(u));
    Json out = Json::object();
    for (const auto& [key, value] : draft.items()) {
        out[key] = value;
        if (key == "adamId") {
            out["campaignId"] = u.campaign_id;
            out["adGroupId"] = u.ad_group_id;
        } else if (key == "customProductPageId") {
            out["status"] = u.status;
        }
    }
    return out;
}

}  // namespace talvoy::apple_ads
