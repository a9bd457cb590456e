/*
 * Reads and writes the JSON of ad campaigns: drafts, updates, their images and stored image
 * assets. Drafts and updates share their campaign settings, so both readers fill the same struct
 * through common helpers, and both writers share one for the body. Each reader declares its field
 * names, reads them in that order and lets finish give the value or the failure. The writers for
 * drafts and updates put out their keys in the order the readers list them.
 */
#include "models/google_ads_campaign.h"

#include "base/record.h"

namespace talvoy::models {
namespace {

using json::Json;

// Split from the body because an update has "status" between "appId" and "name", while a draft has
// nothing there. Two helpers let both readers keep to the order of their field lists.
void read_campaign_head(json::RecordReader& r, GoogleAdsCampaignSettings& out) {
    r.required("appId", out.app_id);
}

// A field added here must also go into the name lists of both readers and into
// write_campaign_body, or the forms drift apart.
void read_campaign_body(json::RecordReader& r, GoogleAdsCampaignSettings& out) {
    r.required("name", out.name);
    r.required("budgetMicros", out.budget_micros);
    r.required("targetCpaMicros", out.target_cpa_micros);
    r.required("locationIds", out.location_ids);
    r.required("languageIds", out.language_ids);
    r.required("headlines", out.headlines);
    r.required("descriptions", out.descriptions);
    // Each image is read by its own record reader, so the list holds complete image records.
    r.required("images", out.images, read_google_ads_image_input);
}

// Leaves out appId, which the callers write themselves, since an update puts its status right
// after it.
void write_campaign_body(Json& out, const GoogleAdsCampaignSettings& c) {
    out["name"] = c.name;
    out["budgetMicros"] = c.budget_micros;
    out["targetCpaMicros"] = c.target_cpa_micros;
    out["locationIds"] = c.location_ids;
    out["languageIds"] = c.language_ids;
    out["headlines"] = c.headlines;
    out["descriptions"] = c.descriptions;
    // Built as an array first, so a campaign without images gets [] and not null.
    Json images = Json::array();
    for (const auto& image : c.images) images.push_back(to_json(image));
    out["images"] = std::move(images);
}

// A missing text stays visible as null, so the key is written in either case.
Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

Result<GoogleAdsImageInput> read_google_ads_image_input(const Json& value) {
    json::RecordReader r(value, "struct GoogleAdsImageInput",
                         {"assetId", "name", "mimeType", "dataBase64", "width", "height"});
    GoogleAdsImageInput out;
    r.required("assetId", out.asset_id);
    r.required("name", out.name);
    r.required("mimeType", out.mime_type);
    r.required("dataBase64", out.data_base64);
    r.required("width", out.width);
    r.required("height", out.height);
    return r.finish(std::move(out));
}

// All fields are required except loginCustomerId. The reads follow the 14 names in order, with the
// campaign settings as the last nine: one from the head helper and eight from the body helper.
Result<GoogleAdsCampaignDraft> read_google_ads_campaign_draft(const Json& value) {
    json::RecordReader r(value, "struct GoogleAdsCampaignDraft",
                         {"operationId", "projectId", "credentialId", "customerId", "loginCustomerId", "appId", "name",
                          "budgetMicros", "targetCpaMicros", "locationIds", "languageIds", "headlines", "descriptions",
                          "images"});
    GoogleAdsCampaignDraft out;
    r.required("operationId", out.operation_id);
    r.required("projectId", out.project_id);
    r.required("credentialId", out.credential_id);
    r.required("customerId", out.customer_id);
    r.optional("loginCustomerId", out.login_customer_id);
    read_campaign_head(r, out.campaign);
    read_campaign_body(r, out.campaign);
    return r.finish(std::move(out));
}

Result<GoogleAdsCampaignUpdateInput> read_google_ads_campaign_update_input(const Json& value) {
    // There are 20 names, with replaceAd last. An array of 19 elements therefore ends at images,
    // and the read of replaceAd is skipped, which leaves the field at its default. A new field
    // changes the count, so the 19 in the check below must change with it.
    json::RecordReader r(value, "struct GoogleAdsCampaignUpdateInput",
                         {"operationId", "projectId", "credentialId", "customerId", "loginCustomerId",
                          "campaignResourceName", "budgetResourceName", "adGroupResourceName", "currentAdResourceName",
                          "appId", "status", "name", "budgetMicros", "targetCpaMicros", "locationIds", "languageIds",
                          "headlines", "descriptions", "images", "replaceAd"});
    GoogleAdsCampaignUpdateInput out;
    r.required("operationId", out.operation_id);
    r.required("projectId", out.project_id);
    r.required("credentialId", out.credential_id);
    r.required("customerId", out.customer_id);
    r.optional("loginCustomerId", out.login_customer_id);
    r.required("campaignResourceName", out.campaign_resource_name);
    r.required("budgetResourceName", out.budget_resource_name);
    r.required("adGroupResourceName", out.ad_group_resource_name);
    r.required("currentAdResourceName", out.current_ad_resource_name);
    read_campaign_head(r, out.campaign);
    // Must stay between the two helpers to match its place in the name list; an array carries no
    // names, so there only the order tells the fields apart.
    r.required("status", out.status);
    read_campaign_body(r, out.campaign);
    // The array form may end before its last, optional element.
    if (!(value.is_array() && value.size() == 19)) r.optional("replaceAd", out.replace_ad);
    return r.finish(std::move(out));
}

// Only the resource name and the name are required; an asset may come without an id or dimensions.
Result<GoogleAdsImageAsset> read_google_ads_image_asset(const Json& value) {
    json::RecordReader r(value, "struct GoogleAdsImageAsset", {"assetId", "resourceName", "name", "width", "height"});
    GoogleAdsImageAsset out;
    r.optional("assetId", out.asset_id);
    r.required("resourceName", out.resource_name);
    r.required("name", out.name);
    r.optional("width", out.width);
    r.optional("height", out.height);
    return r.finish(std::move(out));
}

// A list of pairs that each start with a string becomes an object, not an array of arrays.
Json to_json(const GoogleAdsImageInput& image) {
    return Json{{"assetId", image.asset_id},     {"name", image.name},   {"mimeType", image.mime_type},
                {"dataBase64", image.data_base64}, {"width", image.width}, {"height", image.height}};
}

Json to_json(const GoogleAdsCampaignDraft& draft) {
    Json out = Json::object();
    out["operationId"] = draft.operation_id;
    out["projectId"] = draft.project_id;
    out["credentialId"] = draft.credential_id;
    out["customerId"] = draft.customer_id;
    out["loginCustomerId"] = optional_text(draft.login_customer_id);
    out["appId"] = draft.campaign.app_id;
    write_campaign_body(out, draft.campaign);
    return out;
}

// Writes all 20 keys, also when loginCustomerId or replaceAd is empty.
Json to_json(const GoogleAdsCampaignUpdateInput& update) {
    Json out = Json::object();
    out["operationId"] = update.operation_id;
    out["projectId"] = update.project_id;
    out["credentialId"] = update.credential_id;
    out["customerId"] = update.customer_id;
    out["loginCustomerId"] = optional_text(update.login_customer_id);
    out["campaignResourceName"] = update.campaign_resource_name;
    out["budgetResourceName"] = update.budget_resource_name;
    out["adGroupResourceName"] = update.ad_group_resource_name;
    out["currentAdResourceName"] = update.current_ad_resource_name;
    out["appId"] = update.campaign.app_id;
    out["status"] = update.status;
    write_campaign_body(out, update.campaign);
    // Tests whether a value is present, not whether it is true: a stored false is written as
    // false, and only a missing choice becomes null.
    out["replaceAd"] = update.replace_ad ? Json(*update.replace_ad) : Json(nullptr);
    return out;
}

Json to_json(const GoogleAdsImageAsset& asset) {
    Json out = Json::object();
    // The id, width and height are the same three fields that the reader treats as optional.
    json::set_optional(out, "assetId", asset.asset_id);
    out["resourceName"] = asset.resource_name;
    out["name"] = asset.name;
    json::set_optional(out, "width", asset.width);
    json::set_optional(out, "height", asset.height);
    return out;
}

// Keeps the order of the assets and gives [] for an empty list.
Json to_json(const std::vector<GoogleAdsImageAsset>& assets) {
    Json out = Json::array();
    for (const auto& asset : assets) out.push_back(to_json(asset));
    return out;
}

}  // namespace talvoy::models
