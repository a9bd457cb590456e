/*
 * Pins the JSON form of stored progress and campaign records by writing them, reading them back
 * and feeding in damaged texts. The two kinds of progress follow different rules: creation
 * progress insists on targetingComplete and may be a positional array, while update progress fills
 * in missing flags and must be an object.
 */
#include "google_ads/records.h"

#include <gtest/gtest.h>

#include "google_ads/update.h"

namespace talvoy::google_ads {
namespace {

using json::Json;

TEST(StoredProgress, CreationProgressNeedsTargetingCompleteAndToleratesExtraKeys) {
    GoogleAdsCreateProgress progress;
    progress.budget_resource_name = "customers/1/campaignBudgets/2";
    // Set but empty, so the round trip must give back [] and not null; otherwise the equality
    // check below fails.
    progress.image_assets = std::vector<models::GoogleAdsImageAsset>{};
    const std::string text = json::compact(to_json(progress));
    EXPECT_EQ(text, R"({"budgetResourceName":"customers/1/campaignBudgets/2","campaignResourceName":null,)"
                    R"("targetingComplete":false,"adGroupResourceName":null,"imageAssets":[],"adResourceName":null,)"
                    R"("result":null})");
    EXPECT_EQ(*read_create_progress(text), progress);
    GoogleAdsCreateProgress targeted;
    targeted.targeting_complete = true;
    EXPECT_EQ(*read_create_progress(R"({"targetingComplete":true,"later":1})"), targeted);
    // The third position is targetingComplete, which is why it alone holds false and not null.
    EXPECT_EQ(*read_create_progress(R"([null,null,false,null,null,null,null])"), GoogleAdsCreateProgress{});
    // In turn: the required flag missing, a number in place of a bool, an array that is too short,
    // text that is not JSON, and a repeated key.
    for (const char* broken : {R"({"budgetResourceName":"x"})", R"({"targetingComplete":1})", "[null]", "nope",
                               R"({"targetingComplete":true,"targetingComplete":true})"})
        EXPECT_EQ(read_create_progress(broken).error(), "Stored Google Ads operation progress is invalid") << broken;
}

TEST(StoredProgress, UpdateProgressReadsMissingKeysAsNotDone) {
    // An update in which nothing is done yet, so an empty object is valid here though creation
    // progress refuses it.
    EXPECT_EQ(*read_update_progress("{}"), GoogleAdsUpdateProgress{});
    GoogleAdsUpdateProgress progress;
    progress.budget_complete = true;
    progress.new_ad_group_resource_name = "customers/1/adGroups/3";
    EXPECT_EQ(json::compact(to_json(progress)),
              R"({"budgetComplete":true,"campaignComplete":false,"targetingComplete":false,"imageAssets":null,)"
              R"("newAdGroupResourceName":"customers/1/adGroups/3","newAdResourceName":null,)"
              R"("oldAdGroupRemoved":false,"result":null})");
    EXPECT_EQ(*read_update_progress(json::compact(to_json(progress))), progress);
    // An empty array is refused although no key is required, and a result must hold its campaign.
    for (const char* broken : {R"({"budgetComplete":"yes"})", "[]", "null", R"({"result":{}})"})
        EXPECT_EQ(read_update_progress(broken).error(), "Stored Google Ads operation progress is invalid") << broken;
}

TEST(StoredProgress, CampaignRecordsNeedTheirRequiredKeys) {
    GoogleAdsCampaignRemote campaign;
    campaign.id = "9";
    campaign.resource_name = "customers/1/campaigns/9";
    campaign.name = "Demo";
    campaign.app_id = "1";
    campaign.status = "PAUSED";
    Json written = to_json(campaign);
    // An unset optional is left out of the record and not written as null, as it would be in
    // progress.
    EXPECT_FALSE(written.contains("budgetResourceName"));
    EXPECT_EQ(*read_campaign_remote(written), campaign);
    written.erase("managed");
    EXPECT_EQ(read_campaign_remote(written).error(), "missing field `managed`");
    // Too short a positional record is reported by its length, before any field is named.
    EXPECT_EQ(read_campaign_remote(Json::array({"9"})).error(),
              "invalid length 1, expected struct GoogleAdsCampaignRemote with 16 elements");
}

}  // namespace
}  // namespace talvoy::google_ads
