/*
 * Lists App campaigns, switches one between paused and enabled, and reads daily metrics, all
 * through GoogleAdsClient. The read functions turn JSON into input structs, and the three
 * operations check the values they depend on before they load a client, so a bad one costs no
 * request. Listing and reporting build a query, send it with search and convert the rows; an odd
 * field gets a default or drops its row instead of failing the call. The status switch has to pass
 * the test account check before it mutates.
 */
#include "google_ads/campaigns.h"

#include <algorithm>
#include <cstdlib>

#include "base/record.h"
#include "google_ads/creation.h"

namespace talvoy::google_ads {
namespace {

using json::Json;
using json::member;

std::string text_or(const Json* value, std::string fallback) {
    return value != nullptr && value->is_string() ? value->get<std::string>() : fallback;
}

// Null covers both a missing list and one of the wrong type; the callers treat it as no rows.
const Json* rows_of(const Json& reply) {
    const Json* results = member(reply, "results");
    return results != nullptr && results->is_array() ? results : nullptr;
}

// Checks the shape only: "2024-1-01" has nine characters and fails, while "2024-13-45" passes.
// Since nothing but digits and dashes gets through, a date cannot close the quotes around it in
// report_query.
bool is_date(std::string_view text) {
    if (text.size() != 10) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : !(text[i] >= '0' && text[i] <= '9')) return false;
    }
    return true;
}

// A number as is; a string read as a decimal float (0 when it is not one); anything else 0.
double counter(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return 0;
    const std::string text = value.get<std::string>();
    // strtod skips leading white space and would read " 5" as 5, so such text is refused first.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // The whole text must be consumed: "2.5" gives 2.5, but "12x" stops after 12 and gives 0.
    return end == text.c_str() + text.size() ? parsed : 0;
}

GoogleAdsCampaignRemote campaign_from_row(const Json& row, const Json& campaign, const std::string& app_id) {
    GoogleAdsCampaignRemote out;
    out.id = campaign.contains("id") ? number_string(campaign.at("id")) : "";
    out.resource_name = text_or(member(campaign, "resourceName"), "");
    // The key campaignBudget occurs twice with different meanings: inside the campaign it is a
    // string naming the budget, beside the campaign it is an object holding the amount.
    if (const Json* budget = member(campaign, "campaignBudget"); budget != nullptr && budget->is_string())
        out.budget_resource_name = budget->get<std::string>();
    out.name = text_or(member(campaign, "name"), "App campaign");
    const Json* setting = member(campaign, "appCampaignSetting");
    // A row without an app id gets the one asked for, which is the one the query filtered on.
    out.app_id = text_or(setting != nullptr ? member(*setting, "appId") : nullptr, app_id);
    out.status = text_or(member(campaign, "status"), "UNKNOWN");
    const Json* budget = member(row, "campaignBudget");
    const Json* amount = budget != nullptr ? member(*budget, "amountMicros") : nullptr;
    out.budget_micros = amount != nullptr ? micros_value(*amount) : 0;
    const Json* target = member(campaign, "targetCpa");
    const Json* cpa = target != nullptr ? member(*target, "targetCpaMicros") : nullptr;
    out.target_cpa_micros = cpa != nullptr ? micros_value(*cpa) : 0;
    out.managed = false;
    return out;
}

}  // namespace

Result<GoogleAdsListInput> read_google_ads_list_input(const Json& value) {
    json::RecordReader r(value, "struct GoogleAdsListInput", {"credentialId", "customerId", "loginCustomerId", "appId"});
    GoogleAdsListInput out;
    r.required("credentialId", out.credential_id);
    r.required("customerId", out.customer_id);
    r.optional("loginCustomerId", out.login_customer_id);
    r.required("appId", out.app_id);
    return r.finish(std::move(out));
}

// The status is only read here; set_campaign_status decides which values are allowed.
Result<GoogleAdsStatusInput> read_google_ads_status_input(const Json& value) {
    json::RecordReader r(value, "struct GoogleAdsStatusInput",
                         {"credentialId", "customerId", "loginCustomerId", "campaignResourceName", "status"});
    GoogleAdsStatusInput out;
    r.required("credentialId", out.credential_id);
    r.required("customerId", out.customer_id);
    r.optional("loginCustomerId", out.login_customer_id);
    r.required("campaignResourceName", out.campaign_resource_name);
    r.required("status", out.status);
    return r.finish(std::move(out));
}

// The campaign id and dates are only read here; campaign_report checks them before they reach a
// query.
Result<GoogleAdsReportInput> read_google_ads_report_input(const Json& value) {
    json::RecordReader r(value, "struct GoogleAdsReportInput",
                         {"credentialId", "customerId", "loginCustomerId", "campaignId", "startDate", "endDate"});
    GoogleAdsReportInput out;
    r.required("credentialId", out.credential_id);
    r.required("customerId", out.customer_id);
    r.optional("loginCustomerId", out.login_customer_id);
    r.required("campaignId", out.campaign_id);
    r.required("startDate", out.start_date);
    r.required("endDate", out.end_date);
    return r.finish(std::move(out));
}

// The app id is pasted between quotes without escaping, which is why it must be digits. Rows are
// sorted by falling id, so the limit of 100 cuts off the lowest ids.
std::string campaign_query(const std::string& app_id) {
    return "SELECT campaign.id, campaign.resource_name, campaign.name, campaign.status, campaign.campaign_budget, "
           "campaign.app_campaign_setting.app_id, campaign.target_cpa.target_cpa_micros, "
           "campaign_budget.amount_micros FROM campaign WHERE campaign.advertising_channel_sub_type = 'APP_CAMPAIGN' "
           "AND campaign.app_campaign_setting.app_store = 'APPLE_APP_STORE' AND campaign.app_campaign_setting.app_id = '" +
           app_id + "' AND campaign.status != 'REMOVED' ORDER BY campaign.id DESC LIMIT 100";
}

// The campaign id stands outside quotes, so it must be pure digits or it would change the query.
// BETWEEN includes both ends: 2024-01-01 to 2024-01-31 covers 31 days.
std::string report_query(const GoogleAdsReportInput& input) {
    return "SELECT segments.date, metrics.impressions, metrics.clicks, metrics.cost_micros, metrics.conversions FROM "
           "campaign WHERE campaign.id = " + input.campaign_id + " AND segments.date BETWEEN '" + input.start_date +
           "' AND '" + input.end_date + "' ORDER BY segments.date ASC";
}

Result<std::vector<GoogleAdsCampaignRemote>> list_campaigns(const Environment& env, const GoogleAdsListInput& input) {
    if (!is_numeric_app_id(input.app_id)) return fail("The App Store app ID must be numeric");
    TALVOY_TRY(auto client, GoogleAdsClient::load(env, input.credential_id));
    TALVOY_TRY(const Json reply, client.search(input.customer_id, campaign_query(input.app_id), input.login_customer_id));
    std::vector<GoogleAdsCampaignRemote> out;
    if (const Json* rows = rows_of(reply)) {
        for (const Json& row : *rows) {
            const Json* campaign = member(row, "campaign");
            // A row without a campaign object is skipped; the others keep the order of the answer.
            if (campaign != nullptr && campaign->is_object()) out.push_back(campaign_from_row(row, *campaign, input.app_id));
        }
    }
    return out;
}

Result<void> set_campaign_status(const Environment& env, const GoogleAdsStatusInput& input) {
    // The comparison is exact, so "enabled" is refused, and so is REMOVED.
    if (input.status != "ENABLED" && input.status != "PAUSED") return fail("Campaign status must be PAUSED or ENABLED");
    TALVOY_TRY(auto client, GoogleAdsClient::load(env, input.credential_id));
    // Must stay ahead of the mutation: for an account that is not a test account the function
    // returns here and nothing is written.
    TALVOY_CHECK(client.verify_test_customer(input.customer_id, input.login_customer_id));
    // The mask limits the update to the status, so the campaign's other fields stay as they are.
    // With no "create" key, the operation also gets mutate's wider retry rule; repeating it just
    // sets the same status again.
    const Json op = {{"update", {{"resourceName", input.campaign_resource_name}, {"status", input.status}}},
                     {"updateMask", "status"}};
    TALVOY_CHECK(client.mutate(input.customer_id, "campaigns", {op}, input.login_customer_id));
    return {};
}

Result<std::vector<models::GoogleAdsMetric>> campaign_report(const Environment& env, const GoogleAdsReportInput& input) {
    // The app id check serves the campaign id too, as both must be digits.
    if (!is_numeric_app_id(input.campaign_id) || !is_date(input.start_date) || !is_date(input.end_date))
        return fail("Invalid Google Ads report range");
    TALVOY_TRY(auto client, GoogleAdsClient::load(env, input.credential_id));
    TALVOY_TRY(const Json reply, client.search(input.customer_id, report_query(input), input.login_customer_id));
    std::vector<models::GoogleAdsMetric> out;
    const Json* rows = rows_of(reply);
    if (rows == nullptr) return out;
    for (const Json& row : *rows) {
        const Json::json_pointer date("/segments/date");
        if (!row.is_object() || !row.contains(date) || !row.at(date).is_string()) continue;
        const Json* metrics = member(row, "metrics");
        if (metrics == nullptr) continue;
        const Json *impressions = member(*metrics, "impressions"), *clicks = member(*metrics, "clicks"),
                   *cost = member(*metrics, "costMicros"), *conversions = member(*metrics, "conversions");
        // A missing key drops the row, but a key with an unusable value does not: null or "many"
        // gets past this line and becomes 0 in counter.
        if (!impressions || !clicks || !cost || !conversions) continue;
        // Rows with the same date are not merged; each becomes its own entry.
        out.push_back({row.at(date).get<std::string>(), counter(*impressions), counter(*clicks), counter(*cost),
                       counter(*conversions)});
    }
    return out;
}

}  // namespace talvoy::google_ads
