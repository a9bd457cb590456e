/*
 * Turns campaign records, campaign results and creation progress into JSON and back, and reads
 * amounts in micros from JSON values. Writers and readers nest alike: progress holds a result, and
 * a result holds a campaign. A reader hands its key list to a RecordReader, pulls the fields one
 * by one and lets finish answer the record or the failure. The order of that list matters, because
 * the records can also arrive as positional arrays.
 */
#include "google_ads/records.h"

#include <charconv>

#include "base/record.h"
#include "google_ads/client.h"

namespace talvoy::google_ads {
namespace {

using json::Json;

// Keeps the key and writes null when there is no value, unlike json::set_optional, which leaves
// the key out.
Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

Json to_json(const GoogleAdsCampaignRemote& c) {
    Json out = Json::object();
    out["id"] = c.id;
    out["resourceName"] = c.resource_name;
    // These three keys are absent from the output when unset, so the reader below has to take them
    // as optional.
    json::set_optional(out, "budgetResourceName", c.budget_resource_name);
    json::set_optional(out, "adGroupResourceName", c.ad_group_resource_name);
    json::set_optional(out, "adResourceName", c.ad_resource_name);
    out["name"] = c.name;
    out["appId"] = c.app_id;
    out["status"] = c.status;
    out["budgetMicros"] = c.budget_micros;
    out["targetCpaMicros"] = c.target_cpa_micros;
    out["managed"] = c.managed;
    out["locationIds"] = c.location_ids;
    out["languageIds"] = c.language_ids;
    out["headlines"] = c.headlines;
    out["descriptions"] = c.descriptions;
    out["imageAssets"] = models::to_json(c.image_assets);
    return out;
}

Json to_json(const std::vector<GoogleAdsCampaignRemote>& campaigns) {
    Json out = Json::array();
    for (const auto& campaign : campaigns) out.push_back(to_json(campaign));
    return out;
}

Json to_json(const GoogleAdsCampaignResult& result) {
    return Json{{"campaign", to_json(result.campaign)}, {"completedSteps", result.completed_steps}};
}

Json to_json(const GoogleAdsCreateProgress& p) {
    Json out = Json::object();
    out["budgetResourceName"] = optional_text(p.budget_resource_name);
    out["campaignResourceName"] = optional_text(p.campaign_resource_name);
    out["targetingComplete"] = p.targeting_complete;
    out["adGroupResourceName"] = optional_text(p.ad_group_resource_name);
    // An empty list is written as [] and an unset one as null. That keeps "uploaded, but there
    // were no images" apart from "not uploaded yet" when a creation is resumed.
    out["imageAssets"] = p.image_assets ? models::to_json(*p.image_assets) : Json(nullptr);
    out["adResourceName"] = optional_text(p.ad_resource_name);
    out["result"] = p.result ? to_json(*p.result) : Json(nullptr);
    return out;
}

// The results of the single reads are not looked at here; a missing or mistyped field comes out of
// finish, for example as "missing field `managed`". A new field needs its key in the list, a read
// here and a line in the writer, at the same position in all three.
Result<GoogleAdsCampaignRemote> read_campaign_remote(const Json& value) {
    json::RecordReader r(value, "struct GoogleAdsCampaignRemote",
                         {"id", "resourceName", "budgetResourceName", "adGroupResourceName", "adResourceName", "name",
                          "appId", "status", "budgetMicros", "targetCpaMicros", "managed", "locationIds", "languageIds",
                          "headlines", "descriptions", "imageAssets"});
    GoogleAdsCampaignRemote out;
    r.required("id", out.id);
    r.required("resourceName", out.resource_name);
    r.optional("budgetResourceName", out.budget_resource_name);
    r.optional("adGroupResourceName", out.ad_group_resource_name);
    r.optional("adResourceName", out.ad_resource_name);
    r.required("name", out.name);
    r.required("appId", out.app_id);
    r.required("status", out.status);
    r.required("budgetMicros", out.budget_micros);
    r.required("targetCpaMicros", out.target_cpa_micros);
    r.required("managed", out.managed);
    r.required("locationIds", out.location_ids);
    r.required("languageIds", out.language_ids);
    r.required("headlines", out.headlines);
    r.required("descriptions", out.descriptions);
    r.required("imageAssets", out.image_assets, models::read_google_ads_image_asset);
    return r.finish(std::move(out));
}

Result<GoogleAdsCampaignResult> read_campaign_result(const Json& value) {
    json::RecordReader r(value, "struct GoogleAdsCampaignResult", {"campaign", "completedSteps"});
    GoogleAdsCampaignResult out;
    // The campaign goes through its own reader, so a fault inside it fails the whole result.
    r.required("campaign", out.campaign, read_campaign_remote);
    r.required("completedSteps", out.completed_steps);
    return r.finish(std::move(out));
}

Result<GoogleAdsCreateProgress> read_create_progress(std::string_view text) {
    const auto read = [](const Json& value) -> Result<GoogleAdsCreateProgress> {
        json::RecordReader r(value, "struct GoogleAdsCreateProgress",
                             {"budgetResourceName", "campaignResourceName", "targetingComplete", "adGroupResourceName",
                              "imageAssets", "adResourceName", "result"});
        GoogleAdsCreateProgress out;
        r.optional("budgetResourceName", out.budget_resource_name);
        r.optional("campaignResourceName", out.campaign_resource_name);
        // The one required key: resource names may be missing because their steps have not run,
        // but {} is refused.
        r.required("targetingComplete", out.targeting_complete);
        r.optional("adGroupResourceName", out.ad_group_resource_name);
        r.optional("imageAssets", out.image_assets, models::read_google_ads_image_asset);
        r.optional("adResourceName", out.ad_resource_name);
        r.optional("result", out.result, read_campaign_result);
        // A positional array must have exactly seven elements. [null,null,true] holds the required
        // flag in third place and is still refused. The word "short" does not reach the caller,
        // who gets the general message below.
        if (value.is_array() && value.size() != 7) return fail("short");
        return r.finish(std::move(out));
    };
    auto progress = json::read_text(text, read);
    if (!progress) return fail("Stored Google Ads operation progress is invalid");
    return progress;
}

// Answers 0 for text that is not a whole number in range, so a caller cannot tell such text from a
// real zero.
std::int64_t micros_value(const Json& value) {
    std::string text = number_string(value);
    // std::from_chars accepts a minus sign but no plus sign, so the plus is removed first: "+250"
    // gives 250. Without the inner test "+-5" would then be read as -5.
    if (text.starts_with('+')) {
        text.erase(0, 1);
        if (text.starts_with('-')) return 0;
    }
    std::int64_t out = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // std::from_chars stops without an error at the first character it cannot use, so the end must
    // be checked too: "12.5" stops at the point and gives 0. A number too large for 64 bits sets
    // the error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
    return out;
}

}  // namespace talvoy::google_ads
