/*
 * Runs campaign creation and targeting replacement against a fake Google Ads server, checking the
 * requests sent, the objects the fake ends up holding and the progress row kept in the jobs store.
 * Tests call the fixture's create(), which remembers the draft, and progress() then finds the
 * stored row through that draft's fingerprint. Covered are a full run, a repeat of a finished one,
 * resuming after a lost answer or a refused step, and input turned down before anything is made.
 * Requests are compared in the order sent, so reordering steps in create_campaign breaks these
 * tests.
 */
#include "google_ads/creation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/encoding.h"
#include "google_ads/test_support.h"
#include "jobs/ad_operations.h"
#include "jobs/schema.h"

namespace talvoy::google_ads {
namespace {

namespace fs = std::filesystem;
using fakes::Answer;
using json::Json;

using test::kOperation;
using test::kCustomerPath;

class CreationTest : public test::CampaignTest {
protected:
    std::string progress() {
        const auto fingerprint = jobs::operation_fingerprint(models::to_json(current_));
        const auto row = jobs::load_ad_operation(db_, "google_ads", kOperation, "create", *fingerprint);
        return row.ok() && *row ? **row : "<none>";
    }
    // The draft is stored before the call, so progress() can still compute the fingerprint when
    // creation fails.
    Result<GoogleAdsCampaignResult> create(const models::GoogleAdsCampaignDraft& d) {
        current_ = d;
        return create_campaign(env(), db_, d);
    }

    // Last draft given to create(), or one assigned directly by a test; it must match the stored
    // input exactly, because the row is found by its fingerprint.
    models::GoogleAdsCampaignDraft current_;
};

// The first search is the test-account check and the second looks for criteria already on the new
// campaign. None exist, so a single campaignCriteria mutate follows, with creates only.
TEST_F(CreationTest, CreatesEachObjectOnceWithGooglesBodiesAndKeepsTheProgress) {
    const auto result = create(draft(true));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(calls(), (std::vector<std::string>{"POST googleAds:search", "POST campaignBudgets:mutate",
                                                 "POST campaigns:mutate", "POST googleAds:search",
                                                 "POST campaignCriteria:mutate", "POST adGroups:mutate",
                                                 "POST assets:mutate", "POST adGroupAds:mutate"}));
    // The fake hands out these resource names during the run, so the expected texts below are
    // assembled around them.
    const std::string budget = id_of("campaignBudgets"), campaign = id_of("campaigns"), group = id_of("adGroups"),
                      asset = id_of("assets"), ad = id_of("adGroupAds");
    // Bodies are compared as compact text, which pins key order and value types as well as
    // content. Amounts are sent as strings of micros, millionths of a currency unit: "5000000" is
    // a daily budget of 5.
    EXPECT_EQ(json::compact(body_of("campaignBudgets:mutate")),
              R"({"operations":[{"create":{"name":"Demo budget TV-1a2b3c4d","deliveryMethod":"STANDARD",)"
              R"("amountMicros":"5000000","explicitlyShared":false}}]})");
    // The campaign keeps the draft's plain name, while the budget and the ad group carry the TV
    // tag.
    EXPECT_EQ(json::compact(body_of("campaigns:mutate")),
              R"({"operations":[{"create":{"name":"Demo","campaignBudget":")" + budget +
                  R"(","status":"PAUSED","advertisingChannelType":"MULTI_CHANNEL","advertisingChannelSubType":)"
                  R"("APP_CAMPAIGN","targetCpa":{"targetCpaMicros":"1500000"},"appCampaignSetting":{"appId":)"
                  R"("6446000001","appStore":"APPLE_APP_STORE","biddingStrategyGoalType":)"
                  R"("OPTIMIZE_INSTALLS_TARGET_INSTALL_COST"},"containsEuPoliticalAdvertising":)"
                  R"("DOES_NOT_CONTAIN_EU_POLITICAL_ADVERTISING"}}]})");
    // All targeting goes out in one mutate, locations first in draft order (2276, 2040) and then
    // the language 1000.
    EXPECT_EQ(json::compact(body_of("campaignCriteria:mutate")),
              R"({"operations":[{"create":{"campaign":")" + campaign +
                  R"(","location":{"geoTargetConstant":"geoTargetConstants/2276"}}},{"create":{"campaign":")" +
                  campaign + R"(","location":{"geoTargetConstant":"geoTargetConstants/2040"}}},{"create":)"
                  R"({"campaign":")" + campaign + R"(","language":{"languageConstant":"languageConstants/1000"}}}]})");
    EXPECT_EQ(json::compact(body_of("adGroups:mutate")),
              R"({"operations":[{"create":{"name":"Demo assets TV-1a2b3c4d","status":"ENABLED","campaign":")" +
                  campaign + R"("}}]})");
    EXPECT_EQ(json::compact(body_of("assets:mutate")),
              R"({"operations":[{"create":{"name":"Square","imageAsset":{"data":"iVBORw=="}}}]})");
    EXPECT_EQ(json::compact(body_of("adGroupAds:mutate")),
              R"({"operations":[{"create":{"adGroup":")" + group +
                  R"(","status":"ENABLED","ad":{"appAd":{"headlines":[{"text":"Sleep better"},{"text":"Track tides"}],)"
                  R"("descriptions":[{"text":"Tide times for every beach"},{"text":"Offline charts"}],)"
                  R"("images":[{"asset":")" + asset + R"("}]}}}}]})");

    // In the result the micros are JSON numbers, unlike the strings in the requests above.
    const std::string campaign_json =
        R"({"id":")" + resource_id(campaign) + R"(","resourceName":")" + campaign + R"(","budgetResourceName":")" +
        budget + R"(","adGroupResourceName":")" + group + R"(","adResourceName":")" + ad +
        R"(","name":"Demo","appId":"6446000001","status":"PAUSED","budgetMicros":5000000,"targetCpaMicros":1500000,)"
        R"("managed":true,"locationIds":["2276","2040"],"languageIds":["1000"],"headlines":["Sleep better",)"
        R"("Track tides"],"descriptions":["Tide times for every beach","Offline charts"],"imageAssets":[{"assetId":)"
        R"("a1","resourceName":")" + asset + R"(","name":"Square","width":1200,"height":1200}]})";
    const std::string result_json =
        R"({"campaign":)" + campaign_json + R"(,"completedSteps":["budget","campaign","targeting","ad_group","images","ad"]})";
    EXPECT_EQ(json::compact(to_json(*result)), result_json);
    // The progress record nests the complete result under "result", next to the resource name of
    // each step, so a finished operation can be answered from this row alone.
    EXPECT_EQ(progress(), R"({"budgetResourceName":")" + budget + R"(","campaignResourceName":")" + campaign +
                              R"(","targetingComplete":true,"adGroupResourceName":")" + group +
                              R"(","imageAssets":[{"assetId":"a1","resourceName":")" + asset +
                              R"(","name":"Square","width":1200,"height":1200}],"adResourceName":")" + ad +
                              R"(","result":)" + result_json + "}");

    // A finished operation is answered from the store, without a request.
    fake_.server().clear_log();
    EXPECT_EQ(*create(draft(true)), *result);
    EXPECT_EQ(fake_.server().request_count(), 0u);
    // Only the image bytes differ, yet the same operation ID is refused: the fingerprint covers
    // image data, not just names and amounts.
    auto changed = draft(true);
    changed.campaign.images[0].data_base64 = "AAAAAA==";
    EXPECT_EQ(create(changed).error(), "The operation ID is already used by different input");
}

// The images step is left out of the completed steps instead of being listed as done, but the ad
// body and the progress record still carry an empty array.
TEST_F(CreationTest, WithoutImagesNoAssetIsMadeAndTheAdHasNone) {
    const auto result = create(draft(false));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->completed_steps, (std::vector<std::string>{"budget", "campaign", "targeting", "ad_group", "ad"}));
    EXPECT_EQ(body_of("adGroupAds:mutate")["operations"][0]["create"]["ad"]["appAd"]["images"], Json::array());
    EXPECT_TRUE(fake_.objects(test::kCustomer, "assets").empty());
    EXPECT_NE(progress().find(R"("imageAssets":[],)"), std::string::npos);
}

// Each round lets the fake apply one kind of mutate and then answer 503, so the object exists
// although the caller saw a failure. The second call with the same draft must finish without
// making a duplicate of anything that can be looked up.
TEST_F(CreationTest, ALostAnswerIsNotSentAgainAndTheRetryAdoptsWhatWasMade) {
    for (const char* service : {"campaignBudgets", "campaigns", "adGroups", "assets", "adGroupAds"}) {
        SCOPED_TRACE(service);
        fake_.answer_after_apply(service, Answer::json(503, {{"error", {{"message", "Backend unavailable."}}}}));
        auto d = draft(true);
        // A new ID and name make each round an operation of its own. Reusing the ID with a changed
        // name would be refused as different input.
        d.operation_id = base::uuid_v4();
        d.campaign.name = std::string("Demo ") + service;
        const auto failed = create(d);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), "Backend unavailable. (503 Service Unavailable)");
        const auto finished = create(d);
        ASSERT_TRUE(finished.ok()) << finished.error();
    }
    // One of each per operation; only the image, which nothing links to, was uploaded twice.
    EXPECT_EQ(fake_.objects(test::kCustomer, "campaignBudgets").size(), 5u);
    EXPECT_EQ(fake_.objects(test::kCustomer, "campaigns").size(), 5u);
    EXPECT_EQ(fake_.objects(test::kCustomer, "adGroups").size(), 5u);
    EXPECT_EQ(fake_.objects(test::kCustomer, "adGroupAds").size(), 5u);
    // Four rounds upload one image each and the round that loses the assets answer uploads two: 4
    // + 2 = 6.
    EXPECT_EQ(fake_.objects(test::kCustomer, "assets").size(), 6u);
    EXPECT_TRUE(clock_.sleeps().empty());  // the 503s of creates were not retried
}

// The 400 stops the first call at the ad group, after budget, campaign and targeting were
// recorded. The second call sends none of those again: it checks the account, searches for an ad
// group that may already have been made, finds none and carries on from there.
TEST_F(CreationTest, AResumedCallSkipsRecordedStepsAndKeepsTheTag) {
    fake_.server().script("POST", kCustomerPath + "adGroups:mutate",
                          Answer::json(400, {{"error", {{"message", "Request contains an invalid argument."}}}}));
    EXPECT_FALSE(create(draft(true)).ok());
    // Clears the first call's requests so that calls() lists only the resumed one.
    fake_.server().clear_log();
    ASSERT_TRUE(create(draft(true)).ok());
    EXPECT_EQ(calls(), (std::vector<std::string>{"POST googleAds:search", "POST googleAds:search", "POST adGroups:mutate",
                                                 "POST assets:mutate", "POST adGroupAds:mutate"}));
    EXPECT_EQ(fake_.objects(test::kCustomer, "adGroups").at(0).at("name"), "Demo assets TV-1a2b3c4d");
}

TEST_F(CreationTest, RefusalsBeforeAnyRequestLeaveNoRow) {
    const auto with = [this](auto change) {
        auto d = draft(false);
        change(d);
        return d;
    };
    // The first case breaks two rules and expects the name's message, which pins the order of the
    // checks. The empty app ID needs its own refusal because is_numeric_app_id accepts empty text,
    // and the Arabic-Indic digits show that only ASCII digits count.
    const std::vector<std::pair<models::GoogleAdsCampaignDraft, std::string>> cases = {
        {with([](auto& d) { d.campaign.name = "x"; d.campaign.app_id = "x"; }), "Campaign name must contain 2–200 characters"},
        {with([](auto& d) { d.campaign.app_id = ""; }), "The App Store app ID must be numeric"},
        {with([](auto& d) { d.campaign.app_id = "64460a"; }), "The App Store app ID must be numeric"},
        {with([](auto& d) { d.campaign.app_id = "٦٤٤٦"; }), "The App Store app ID must be numeric"},
        {with([](auto& d) { d.operation_id = "1a2b3c4d"; }), "Google Ads operation ID must be a UUID"},
        {with([](auto& d) { d.customer_id = "5555555555"; }), "Talvoy only writes to Google Ads test accounts"},
    };
    // The last case needs this account to exist, since whether it is a test account is learned by
    // searching for it.
    fake_.add_customer(customer("5555555555", "Production", false));
    for (const auto& [d, message] : cases) EXPECT_EQ(create(d).error(), message);
    for (const auto& c : calls()) EXPECT_EQ(c, "POST googleAds:search");  // only the test-account check
    // Rebuilds the draft that got as far as the account check, so progress() looks for the row
    // that a too early save would have left.
    current_ = draft(false);
    current_.customer_id = "5555555555";
    EXPECT_EQ(progress(), "<none>");
    // Braces, upper case, the URN prefix and missing hyphens are all accepted, so an ID need not
    // be in the usual lower-case hyphenated form.
    EXPECT_TRUE(is_uuid("{1A2B3C4D-0000-4000-8000-000000000001}"));
    EXPECT_TRUE(is_uuid("urn:uuid:1a2b3c4d000040008000000000000001"));
}

// The campaign starts with a positive location (1), a negative location (2), a positive language
// (3) and a device criterion (4). Only 1 and 3 may go; removing 2 would lift an exclusion.
TEST_F(CreationTest, TargetingRemovesOnlyPositiveLocationAndLanguageCriteria) {
    const std::string campaign = "customers/1234567890/campaigns/77";
    fake_.put_object(test::kCustomer, "campaigns", {{"resourceName", campaign}, {"id", "77"}, {"name", "Old"}});
    const auto criterion = [&](const char* id, const char* type, bool negative) {
        fake_.put_object(test::kCustomer, "campaignCriteria",
                         {{"resourceName", "customers/1234567890/campaignCriteria/77~" + std::string(id)},
                          {"campaign", campaign}, {"type", type}, {"negative", negative}});
    };
    criterion("1", "LOCATION", false);
    criterion("2", "LOCATION", true);
    criterion("3", "LANGUAGE", false);
    criterion("4", "DEVICE", false);
    auto google = client(credential_);
    ASSERT_TRUE(replace_targeting(google, test::kCustomer, std::nullopt, campaign, {"2276"}, {"1000"}).ok());
    const auto log = fake_.server().requests();
    // The last request creates the new criteria, so the one before it is the removal, with both
    // criteria in a single mutate.
    EXPECT_EQ(log[log.size() - 2].json(),
              Json::parse(R"({"operations":[{"remove":"customers/1234567890/campaignCriteria/77~1"},)"
                          R"({"remove":"customers/1234567890/campaignCriteria/77~3"}]})"));
    EXPECT_EQ(fake_.objects(test::kCustomer, "campaignCriteria").size(), 4u);  // 2 kept, 2 new
}

}  // namespace
}  // namespace talvoy::google_ads
