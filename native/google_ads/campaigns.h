// Reading and switching campaigns: the App campaigns of one App Store app, the pause and enable
// switch (test accounts only), and a campaign's daily metrics.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "google_ads/client.h"
#include "google_ads/records.h"
#include "models/google_ads_metric.h"

namespace talvoy::google_ads {

struct GoogleAdsListInput {
    std::string credential_id;
    std::string customer_id;
    std::optional<std::string> login_customer_id;
    std::string app_id;
};
Result<GoogleAdsListInput> read_google_ads_list_input(const json::Json& value);

struct GoogleAdsStatusInput {
    std::string credential_id;
    std::string customer_id;
    std::optional<std::string> login_customer_id;
    std::string campaign_resource_name;
    std::string status;
};
Result<GoogleAdsStatusInput> read_google_ads_status_input(const json::Json& value);

struct GoogleAdsReportInput {
    std::string credential_id;
    std::string customer_id;
    std::optional<std::string> login_customer_id;
    std::string campaign_id;
    std::string start_date;
    std::string end_date;
};
Result<GoogleAdsReportInput> read_google_ads_report_input(const json::Json& value);

// The campaign query for an app id that has passed the digits check.
std::string campaign_query(const std::string& app_id);
std::string report_query(const GoogleAdsReportInput& input);

// At most 100 App campaigns of the app, newest first, read leniently; `managed` false.
Result<std::vector<GoogleAdsCampaignRemote>> list_campaigns(const Environment& env, const GoogleAdsListInput& input);
Result<void> set_campaign_status(const Environment& env, const GoogleAdsStatusInput& input);
Result<std::vector<models::GoogleAdsMetric>> campaign_report(const Environment& env, const GoogleAdsReportInput& input);

}  // namespace talvoy::google_ads
