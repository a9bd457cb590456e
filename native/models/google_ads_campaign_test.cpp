/*
 * Checks the readers and writers of the campaign records against literal JSON and exact error
 * texts. The draft tests start from draft_json and alter their own copies, while the update test
 * grows and shrinks one positional array to walk the allowed lengths. Since the compact form is
 * compared as a whole string, a renamed, moved or dropped key fails here.
 */
#include "models/google_ads_campaign.h"

#include <gtest/gtest.h>

namespace talvoy::models {
namespace {

using json::Json;

// Holds 13 of the draft's 14 members: loginCustomerId is left out, so tests that need the
// positional form must supply its slot themselves.
Json draft_json() {
    return Json::parse(R"({"operationId":"5b0c7c52-7d0f-4f6b-9f0e-1c1a3f0b2d11","projectId":"p1",
        "credentialId":"google_ads:x","customerId":"123-456-7890","appId":"6446000001","name":"Tide",
        "budgetMicros":5000000,"targetCpaMicros":1500000,"locationIds":["2276"],"languageIds":["1000"],
        "headlines":["One","Two"],"descriptions":["First","Second"],
        "images":[{"assetId":"a1","name":"Square","mimeType":"image/png","dataBase64":"AAAA","width":1200,"height":1200}]})");
}

TEST(GoogleAdsCampaignRecords, DraftReadsByKeyOrPositionAndWritesEveryKeyInOrder) {
    const auto by_key = read_google_ads_campaign_draft(draft_json());
    ASSERT_TRUE(by_key.ok()) << by_key.error();
    EXPECT_FALSE(by_key->login_customer_id.has_value());
    const std::string written = json::compact(to_json(*by_key));
    EXPECT_EQ(written,
              R"({"operationId":"5b0c7c52-7d0f-4f6b-9f0e-1c1a3f0b2d11","projectId":"p1","credentialId":"google_ads:x",)"
              R"("customerId":"123-456-7890","loginCustomerId":null,"appId":"6446000001","name":"Tide",)"
              R"("budgetMicros":5000000,"targetCpaMicros":1500000,"locationIds":["2276"],"languageIds":["1000"],)"
              R"("headlines":["One","Two"],"descriptions":["First","Second"],"images":[{"assetId":"a1",)"
              R"("name":"Square","mimeType":"image/png","dataBase64":"AAAA","width":1200,"height":1200}]})");
    // The array is built from the written text, not from draft_json, because the writer adds
    // loginCustomerId as null and so gives all 14 slots. This relies on items() yielding members
    // in written order.
    Json positional = Json::array();
    const Json reread = Json::parse(written);
    for (const auto& [key, value] : reread.items()) positional.push_back(value);
    // Slot 13 is images, the last member. Swapping its object for an array shows that a nested
    // record may be positional too.
    positional[13][0] = Json::array({"a1", "Square", "image/png", "AAAA", 1200, 1200});
    EXPECT_EQ(*read_google_ads_campaign_draft(positional), *by_key);
}

TEST(GoogleAdsCampaignRecords, ReadingFailuresNameTheRecord) {
    Json duplicate_free = draft_json();
    duplicate_free.erase("name");
    Json wrong_image = draft_json();
    // The fault sits inside a nested image, so the error has to travel up through the draft
    // reader.
    wrong_image["images"][0]["width"] = -1;
    Json fifteen = Json::array();
    const Json draft = draft_json();
    for (const auto& [key, value] : draft.items()) fifteen.push_back(value);
    // With the null at index 4 the 13 values become a valid 14, and "extra" then makes 15. Without
    // it the array would end at 14 and the length error would not arise.
    fifteen.insert(fifteen.begin() + 4, nullptr);  // loginCustomerId
    fifteen.push_back("extra");
    // Too short and too long arrays have different wordings: the first names the record and its
    // full length, the second does not.
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json::array({"a", "b", "c"}), "invalid length 3, expected struct GoogleAdsCampaignDraft with 14 elements"},
        {fifteen, "invalid length 15, expected fewer elements in array"},
        {duplicate_free, "missing field `name`"},
        {wrong_image, "invalid value: integer `-1`, expected u32"},
        {Json("draft"), "invalid type: string, expected struct GoogleAdsCampaignDraft"},
    };
    for (const auto& [value, message] : cases) EXPECT_EQ(read_google_ads_campaign_draft(value).error(), message);
}

TEST(GoogleAdsCampaignRecords, UpdateMayLeaveOffReplaceAdAndWritesItAsNull) {
    // Nineteen elements, each slot filled but the last. appId is at index 9 and status at index
    // 10, ahead of the campaign name, so the shared settings are not one unbroken run.
    Json update = Json::array({"op", "p1", "google_ads:x", "1234567890", nullptr, "customers/1234567890/campaigns/1",
                               "customers/1234567890/campaignBudgets/2", "customers/1234567890/adGroups/3",
                               "customers/1234567890/adGroupAds/3~4", "6446000001", "PAUSED", "Tide", 1, 2,
                               Json::array({"2276"}), Json::array({"1000"}), Json::array({"a", "b"}),
                               Json::array({"c", "d"}), Json::array()});
    const auto nineteen = read_google_ads_campaign_update_input(update);
    ASSERT_TRUE(nineteen.ok()) << nineteen.error();
    EXPECT_FALSE(nineteen->replace_ad.has_value());
    const Json written = to_json(*nineteen);
    EXPECT_EQ(written.at("replaceAd"), Json(nullptr));
    EXPECT_EQ(written.at("status"), "PAUSED");
    update.push_back(false);
    // An explicit false must stay distinct from no value, which is why the field is compared with
    // a filled optional.
    EXPECT_EQ(read_google_ads_campaign_update_input(update)->replace_ad, std::optional<bool>(false));
    // The first erase takes off the false just added and the second takes off images, so more than
    // the one optional slot is now missing.
    update.erase(update.size() - 1);
    update.erase(update.size() - 1);  // 18 elements
    EXPECT_EQ(read_google_ads_campaign_update_input(update).error(),
              "invalid length 18, expected struct GoogleAdsCampaignUpdateInput with 20 elements");
}

// A null assetId and a missing height both read as no value, and neither key is written back. The
// draft and update differ here: they write null.
TEST(GoogleAdsCampaignRecords, ImageAssetsLeaveOutWhatTheyDoNotHold) {
    const auto asset = read_google_ads_image_asset(
        Json::parse(R"({"assetId":null,"resourceName":"customers/1/assets/9","name":"Square","width":1200})"));
    ASSERT_TRUE(asset.ok());
    EXPECT_EQ(json::compact(to_json(*asset)), R"({"resourceName":"customers/1/assets/9","name":"Square","width":1200})");
    // The array form needs all five elements, even though the missing one, height, may be left out
    // of the object form.
    EXPECT_EQ(read_google_ads_image_asset(Json::array({"a", "r", "n", nullptr})).error(),
              "invalid length 4, expected struct GoogleAdsImageAsset with 5 elements");
}

}  // namespace
}  // namespace talvoy::models
