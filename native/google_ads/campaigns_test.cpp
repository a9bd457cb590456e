/*
 * Runs the listing, the status switch and the report against a fake Google Ads server. Tests
 * either create a campaign first and let the fake answer from it, or script a search answer with
 * odd rows to pin down how each field is read. Many checks look at what was sent as well as what
 * came back, because a refused input must not cause a request. The log is therefore cleared before
 * a count or a list of calls is compared.
 */
#include "google_ads/campaigns.h"

#include <gtest/gtest.h>

#include "google_ads/creation.h"
#include "google_ads/test_support.h"

namespace talvoy::google_ads {
namespace {

using fakes::Answer;
using json::Json;

// Both listing and reporting post to this path, so one scripted answer here can serve either.
const std::string kSearch = test::kCustomerPath + "googleAds:search";

class CampaignsTest : public test::CampaignTest {
protected:
    GoogleAdsListInput list_input(std::string app_id = "6446000001") const {
        return {credential_, test::kCustomer, std::nullopt, std::move(app_id)};
    }
    // A valid input; the report test changes one field at a time to provoke each refusal.
    GoogleAdsReportInput report_input() const {
        return {credential_, test::kCustomer, std::nullopt, "1002", "2024-01-01", "2024-01-31"};
    }
};

TEST_F(CampaignsTest, ListsTheAppsCampaignsWithTheirBudgets) {
    const auto made = create_campaign(env(), db_, draft(false));
    ASSERT_TRUE(made.ok()) << made.error();
    fake_.server().clear_log();
    const auto listed = list_campaigns(env(), list_input());
    ASSERT_TRUE(listed.ok()) << listed.error();
    // Compares the whole body, so an extra key beside the query would fail the test.
    EXPECT_EQ(fake_.server().requests().back().json(), (Json{{"query", campaign_query("6446000001")}}));
    ASSERT_EQ(listed->size(), 1u);
    const std::string campaign = made->campaign.resource_name;
    // The compact text also fixes the key order and shows that lists the query does not ask for
    // come out as empty arrays. `managed` is false even though create_campaign made this campaign,
    // because the listing sets it so for each row.
    EXPECT_EQ(json::compact(to_json(listed->front())),
              R"({"id":")" + resource_id(campaign) + R"(","resourceName":")" + campaign + R"(","budgetResourceName":")" +
                  *made->campaign.budget_resource_name +
                  R"(","name":"Demo","appId":"6446000001","status":"PAUSED","budgetMicros":5000000,)"
                  R"("targetCpaMicros":1500000,"managed":false,"locationIds":[],"languageIds":[],"headlines":[],)"
                  R"("descriptions":[],"imageAssets":[]})");
    // The same account asked about another app gives an empty list, not an error.
    EXPECT_TRUE(list_campaigns(env(), list_input("6446000002"))->empty());
}

TEST_F(CampaignsTest, RowsAreReadLenientlyInTheirOrder) {
    // Four rows go in and three come out, as the second has no campaign. The first keeps the
    // negative target "-5" and turns the amount "abc" into 0. The third reads "+7" as 7, while
    // 18446744073709551615, the largest unsigned 64-bit number, does not fit the signed field and
    // becomes 0. The last has neither id nor names.
    const Json rows = Json::parse(R"([
        {"campaign":{"id":9,"resourceName":"customers/1234567890/campaigns/9","targetCpa":{"targetCpaMicros":"-5"}},
         "campaignBudget":{"amountMicros":"abc"}},
        {"campaignBudget":{"amountMicros":"1"}},
        {"campaign":{"id":"8","name":"Eight","status":"ENABLED","campaignBudget":"customers/1234567890/campaignBudgets/3",
                     "appCampaignSetting":{"appId":"42"},"targetCpa":{"targetCpaMicros":18446744073709551615}},
         "campaignBudget":{"amountMicros":"+7"}},
        {"campaign":{"targetCpa":{"targetCpaMicros":"-"}}}])");
    fake_.server().script("POST", kSearch, Answer::json(200, {{"results", rows}}));
    const auto listed = list_campaigns(env(), list_input());
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed->size(), 3u);
    EXPECT_EQ((*listed)[0].id, "9");
    EXPECT_EQ((*listed)[0].name, "App campaign");
    // Taken from the request, as this row has no appCampaignSetting.
    EXPECT_EQ((*listed)[0].app_id, "6446000001");
    EXPECT_EQ((*listed)[0].status, "UNKNOWN");
    EXPECT_EQ((*listed)[0].budget_micros, 0);
    EXPECT_EQ((*listed)[0].target_cpa_micros, -5);
    // A missing budget link is left out of the JSON instead of being written as an empty string.
    EXPECT_FALSE(to_json((*listed)[0]).contains("budgetResourceName"));
    EXPECT_EQ((*listed)[1].id, "8");
    EXPECT_EQ((*listed)[1].app_id, "42");
    EXPECT_EQ((*listed)[1].budget_micros, 7);
    EXPECT_EQ((*listed)[1].target_cpa_micros, 0);
    EXPECT_EQ((*listed)[1].budget_resource_name, "customers/1234567890/campaignBudgets/3");
    EXPECT_EQ((*listed)[2].id, "");
    EXPECT_EQ((*listed)[2].resource_name, "");

    // The last value consists of Arabic-Indic digits: only ASCII digits count as numeric.
    for (const char* app : {"123abc", "12 34", "٦٤٤٦"})
        EXPECT_EQ(list_campaigns(env(), list_input(app)).error(), "The App Store app ID must be numeric");
    // An empty login id is not the same as none: it is present, so it goes through the ten-digit
    // check and fails.
    auto empty_login = list_input();
    empty_login.login_customer_id = "";
    EXPECT_EQ(list_campaigns(env(), empty_login).error(), "Google Ads customer ID must contain 10 digits");
}

TEST_F(CampaignsTest, StatusIsSwitchedOnlyInTestAccounts) {
    const auto made = create_campaign(env(), db_, draft(false));
    ASSERT_TRUE(made.ok());
    // The dashed form is accepted on input; the client strips the dashes before it builds the
    // path.
    GoogleAdsStatusInput input{credential_, "123-456-7890", std::nullopt, made->campaign.resource_name, "ENABLED"};
    fake_.server().clear_log();
    for (const char* status : {"enabled", "Paused", ""}) {
        input.status = status;
        EXPECT_EQ(set_campaign_status(env(), input).error(), "Campaign status must be PAUSED or ENABLED");
    }
    // The status is checked before the client is loaded, so the three refusals send nothing at
    // all.
    EXPECT_EQ(fake_.server().request_count(), 0u);

    input.status = "ENABLED";
    ASSERT_TRUE(set_campaign_status(env(), input).ok());
    EXPECT_EQ(json::compact(body_of("campaigns:mutate")),
              R"({"operations":[{"update":{"resourceName":")" + made->campaign.resource_name +
                  R"(","status":"ENABLED"},"updateMask":"status"}]})");
    EXPECT_EQ(fake_.objects(test::kCustomer, "campaigns")[0].at("status"), "ENABLED");
    EXPECT_TRUE(set_campaign_status(env(), input).ok());  // the same status again

    // This customer is not a test account, so the valid status that worked above must now be
    // refused.
    fake_.add_customer(customer("5555555555", "Production", false));
    input.customer_id = "5555555555";
    fake_.server().clear_log();
    EXPECT_EQ(set_campaign_status(env(), input).error(), "Talvoy only writes to Google Ads test accounts");
    // The one call is the account check; no mutate follows it.
    EXPECT_EQ(calls(), std::vector<std::string>{"POST googleAds:search"});
}

TEST_F(CampaignsTest, ReportSendsItsQueryAndReadsDaysLeniently) {
    // Only the first two rows survive. The second has all four metrics, so its unusable values
    // become 0 and the row stays, with the same date as the first. The third lacks clicks, the
    // fourth has a number as its date and the fifth has no date.
    const Json rows = Json::parse(R"([
        {"segments":{"date":"2024-01-01"},"metrics":{"impressions":"1234","clicks":"5","costMicros":"990000","conversions":2.5}},
        {"segments":{"date":"2024-01-01"},"metrics":{"impressions":"many","clicks":0,"costMicros":null,"conversions":true}},
        {"segments":{"date":"2024-01-02"},"metrics":{"impressions":"1","costMicros":"1","conversions":"1"}},
        {"segments":{"date":20240103},"metrics":{"impressions":"1","clicks":"1","costMicros":"1","conversions":"1"}},
        {"metrics":{"impressions":"1","clicks":"1","costMicros":"1","conversions":"1"}}])");
    fake_.server().script("POST", kSearch, Answer::json(200, {{"results", rows}}));
    const auto report = campaign_report(env(), report_input());
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(fake_.server().requests().back().json().at("query"),
              "SELECT segments.date, metrics.impressions, metrics.clicks, metrics.cost_micros, metrics.conversions "
              "FROM campaign WHERE campaign.id = 1002 AND segments.date BETWEEN '2024-01-01' AND '2024-01-31' "
              "ORDER BY segments.date ASC");
    EXPECT_EQ(json::compact(models::to_json(*report)),
              R"([{"date":"2024-01-01","impressions":1234.0,"clicks":5.0,"costMicros":990000.0,"conversions":2.5},)"
              R"({"date":"2024-01-01","impressions":0.0,"clicks":0.0,"costMicros":0.0,"conversions":0.0}])");

    // An answer without a results list is an empty report, not a failure.
    fake_.server().script("POST", kSearch, Answer::json(200, Json::object()));
    EXPECT_TRUE(campaign_report(env(), report_input())->empty());

    fake_.server().clear_log();
    // Applies one change to a valid input, so each refusal can only come from that change.
    const auto with = [this](auto change) {
        auto input = report_input();
        change(input);
        return campaign_report(env(), input);
    };
    EXPECT_EQ(with([](auto& r) { r.start_date = "2024-1-01"; }).error(), "Invalid Google Ads report range");
    EXPECT_EQ(with([](auto& r) { r.end_date = "2024/01/31"; }).error(), "Invalid Google Ads report range");
    EXPECT_EQ(with([](auto& r) { r.campaign_id = "10-02"; }).error(), "Invalid Google Ads report range");
    EXPECT_EQ(with([](auto& r) { r.campaign_id = "1 OR 1=1"; }).error(), "Invalid Google Ads report range");
    EXPECT_EQ(fake_.server().request_count(), 0u);
    // Only the shape of a date is checked, so month 13 still goes out in a query.
    EXPECT_TRUE(with([](auto& r) { r.start_date = "2024-13-45"; }).ok());
}

}  // namespace
}  // namespace talvoy::google_ads
