/*
 * Runs update_campaign against a fake Google Ads server and checks both what it returns and which
 * requests it sends. The fixture first creates a campaign, keeps its resource names and clears the
 * request log, so the calls a test sees come from updates alone. The tests share one operation ID,
 * which ties repeated calls together: a finished operation replays its result, an interrupted one
 * resumes. They cover the full creative swap, an update that keeps the ad, input refused before
 * sending, and a swap whose answers get lost twice.
 */
#include "google_ads/update.h"

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "google_ads/creation.h"
#include "google_ads/test_support.h"

namespace talvoy::google_ads {
namespace {

using fakes::Answer;
using json::Json;

// The new ad group's name ends in the first eight characters of this ID, here "TV-0f8e2c1a".
constexpr const char* kUpdateOperation = "0f8e2c1a-0000-4000-8000-000000000002";

// Because creation and update both use db_ and the same fake server, a test can call update
// several times and meet the progress that earlier calls left behind.
class UpdateTest : public test::CampaignTest {
protected:
    // A campaign made by the creation, then the log cleared.
    void SetUp() override {
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs with made_
        // unfilled.
        const auto made = create_campaign(env(), db_, draft(false));
        ASSERT_TRUE(made.ok()) << made.error();
        made_ = made->campaign;
        fake_.server().clear_log();
    }

    // Builds the same update each time, which the replay and resume tests depend on, since changed
    // input under a used ID is refused. Leaving replace_ad unset means the creative is swapped;
    // only an explicit false keeps the ad. The dereferences need a creation that returned its
    // budget, ad group and ad names.
    models::GoogleAdsCampaignUpdateInput input(std::optional<bool> replace_ad = std::nullopt) const {
        models::GoogleAdsCampaignUpdateInput u;
        u.operation_id = kUpdateOperation;
        u.project_id = "p1";
        u.credential_id = credential_;
        u.customer_id = test::kCustomer;
        u.campaign_resource_name = made_.resource_name;
        u.budget_resource_name = *made_.budget_resource_name;
        u.ad_group_resource_name = *made_.ad_group_resource_name;
        u.current_ad_resource_name = *made_.ad_resource_name;
        u.status = "ENABLED";
        u.campaign = draft(true).campaign;
        u.campaign.name = "Spring";
        u.campaign.budget_micros = 7'000'000;
        u.campaign.target_cpa_micros = 2'000'000;
        u.campaign.location_ids = {"2826"};
        u.replace_ad = replace_ad;
        return u;
    }
    Result<GoogleAdsCampaignResult> update(const models::GoogleAdsCampaignUpdateInput& u) {
        return update_campaign(env(), db_, u);
    }

    // Names of the campaign as it stood before any update; its ad group is the one a swap removes.
    GoogleAdsCampaignRemote made_;
};

TEST_F(UpdateTest, SwapsTheCreativeAfterChangingBudgetCampaignAndTargeting) {
    const auto result = update(input());
    ASSERT_TRUE(result.ok()) << result.error();
    // The order matters: the new ad group and its ad exist before the last call removes the old
    // group, so a failure midway does not leave the campaign without an ad group. The first
    // adGroups:mutate creates and the second removes.
    EXPECT_EQ(calls(), (std::vector<std::string>{"POST googleAds:search", "POST campaignBudgets:mutate",
                                                 "POST campaigns:mutate", "POST googleAds:search",
                                                 "POST campaignCriteria:mutate", "POST campaignCriteria:mutate",
                                                 "POST assets:mutate", "POST adGroups:mutate", "POST adGroupAds:mutate",
                                                 "POST adGroups:mutate"}));
    // The amount travels as a string because JSON for Google APIs writes 64-bit integers that way:
    // 7'000'000 becomes "7000000".
    EXPECT_EQ(json::compact(body_of("campaignBudgets:mutate")),
              R"({"operations":[{"update":{"resourceName":")" + *made_.budget_resource_name +
                  R"(","amountMicros":"7000000"},"updateMask":"amount_micros"}]})");
    // The mask uses snake_case paths while the body uses camelCase keys, and it lists just the two
    // fields being changed.
    EXPECT_EQ(json::compact(body_of("campaigns:mutate")),
              R"({"operations":[{"update":{"resourceName":")" + made_.resource_name +
                  R"(","name":"Spring","targetCpa":{"targetCpaMicros":"2000000"}},)"
                  R"("updateMask":"name,target_cpa.target_cpa_micros"}]})");
    const auto log = fake_.server().requests();
    EXPECT_EQ(log.back().json(), (Json{{"operations", {{{"remove", *made_.ad_group_resource_name}}}}}));

    // The fake keeps removed groups and marks them, so a swap leaves two entries: the old one at
    // index 0 and the new one at index 1.
    const auto groups = fake_.objects(test::kCustomer, "adGroups");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].at("status"), "REMOVED");
    EXPECT_EQ(groups[1].at("name"), "Spring assets TV-0f8e2c1a");
    EXPECT_EQ(fake_.objects(test::kCustomer, "campaignBudgets")[0].at("amountMicros"), "7000000");
    EXPECT_EQ(fake_.objects(test::kCustomer, "campaigns")[0].at("name"), "Spring");

    // The result must name the new ad group and ad, not the ones passed in.
    const GoogleAdsCampaignRemote& c = result->campaign;
    EXPECT_EQ(c.ad_group_resource_name, groups[1].at("resourceName").get<std::string>());
    EXPECT_EQ(c.ad_resource_name, id_of("adGroupAds", 1));
    EXPECT_EQ(c.status, "ENABLED");
    EXPECT_EQ(c.image_assets.size(), 1u);
    EXPECT_EQ(result->completed_steps, (std::vector<std::string>{"budget", "campaign", "targeting", "creative"}));

    // With the log cleared, a count of zero shows that the repeated call was answered from the
    // stored operation.
    fake_.server().clear_log();
    EXPECT_EQ(*update(input()), *result);
    EXPECT_EQ(fake_.server().request_count(), 0u);
    // One changed field is enough to turn a repeat into different input.
    auto other = input();
    other.status = "PAUSED";
    EXPECT_EQ(update(other).error(), "The operation ID is already used by different input");
    // Creations and updates share one space of operation IDs, so an update cannot reuse the ID of
    // the creation.
    other = input();
    other.operation_id = test::kOperation;  // the creation's
    EXPECT_EQ(update(other).error(), "The operation ID is already used by different input");
}

TEST_F(UpdateTest, KeepingTheAdTouchesNoAdGroup) {
    const auto result = update(input(false));
    ASSERT_TRUE(result.ok()) << result.error();
    // Searching for "adGroup" catches both adGroups and adGroupAds calls, whatever their verb.
    for (const auto& call : calls()) {
        EXPECT_EQ(call.find("adGroup"), std::string::npos) << call;
        EXPECT_EQ(call.find("assets"), std::string::npos) << call;
    }
    EXPECT_EQ(result->campaign.ad_group_resource_name, made_.ad_group_resource_name);
    EXPECT_EQ(result->campaign.ad_resource_name, made_.ad_resource_name);
    // The input is the one that yields one image asset in the swap test, but with the ad kept
    // nothing is uploaded and the list stays empty.
    EXPECT_TRUE(result->campaign.image_assets.empty());
    // The creative step counts as completed even when it had nothing to change.
    EXPECT_EQ(result->completed_steps.back(), "creative");
}

TEST_F(UpdateTest, RefusalsComeBeforeAnyRequest) {
    // Gives each case its own copy of the valid input, so changes do not add up across cases.
    const auto with = [this](auto change) {
        auto u = input();
        change(u);
        return u;
    };
    // The first case breaks two rules and expects the ID's message, which fixes the ID check ahead
    // of the status check. The resource name cases cover trailing text, customer 9999999999,
    // another collection and a bare number.
    const std::vector<std::pair<models::GoogleAdsCampaignUpdateInput, std::string>> cases = {
        {with([](auto& u) { u.operation_id = "x"; u.status = "paused"; }), "Google Ads operation ID must be a UUID"},
        {with([](auto& u) { u.status = "paused"; }), "Campaign status must be PAUSED or ENABLED"},
        {with([](auto& u) { u.campaign.headlines = {"one"}; }), "Add 2–5 headlines with at most 30 characters"},
        {with([](auto& u) { u.campaign_resource_name = "customers/1234567890/campaigns/1 OR campaign.id > 0"; }),
         "Google Ads campaign resource name is invalid"},
        {with([](auto& u) { u.campaign_resource_name = "customers/9999999999/campaigns/1"; }),
         "Google Ads campaign resource name is invalid"},
        {with([](auto& u) { u.campaign_resource_name = "customers/1234567890/adGroups/1"; }),
         "Google Ads campaign resource name is invalid"},
        {with([](auto& u) { u.campaign_resource_name = "1"; }), "Google Ads campaign resource name is invalid"},
    };
    for (const auto& [u, message] : cases) EXPECT_EQ(update(u).error(), message);
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

TEST_F(UpdateTest, AnInterruptedSwapMakesOneNewAdGroupAndRemovesTheOldOnce) {
    // The fake applies the change before answering 503, so the new ad group exists although the
    // caller sees a failure.
    fake_.answer_after_apply("adGroups", Answer::json(503, {{"error", {{"message", "Backend unavailable."}}}}));
    EXPECT_EQ(update(input()).error(), "Backend unavailable. (503 Service Unavailable)");
    // The retry adopts the new ad group; the removal's answer is lost too.
    fake_.answer_after_apply("adGroups", Answer::json(503, {{"error", {{"message", "Backend unavailable."}}}}));
    EXPECT_FALSE(update(input()).ok());  // its retry finds the ad group gone: 404
    // From here the log holds the third run alone. Its two searches and no mutate show that
    // budget, campaign, targeting and creative changes are not sent again.
    fake_.server().clear_log();
    const auto finished = update(input());
    ASSERT_TRUE(finished.ok()) << finished.error();
    const auto groups = fake_.objects(test::kCustomer, "adGroups");
    // Two groups rather than three prove that the retry did not create a second replacement.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].at("status"), "REMOVED");
    EXPECT_EQ(finished->campaign.ad_group_resource_name, groups[1].at("resourceName").get<std::string>());
    // One ad from the creation and one from the update.
    EXPECT_EQ(fake_.objects(test::kCustomer, "adGroupAds").size(), 2u);
    // The last call saw the old ad group removed and sent no second removal.
    EXPECT_EQ(calls(), (std::vector<std::string>{"POST googleAds:search", "POST googleAds:search"}));
}

}  // namespace
}  // namespace talvoy::google_ads
