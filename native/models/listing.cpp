/*
 * Converts App Store listings, pull snapshots and publish plans between JSON and structs. Reading
 * goes from the outside in: the pull reader hands the elements of its arrays to the localization
 * and screenshot readers, and a localization hands its texts to the listing reader. Writing
 * follows the same tree through the to_json overloads, and the text functions at the end print the
 * finished value. A key is spelled in the reader's key list, in the read call and in the writer,
 * and these must agree for a round trip to work.
 */
#include "models/listing.h"

#include "base/record.h"

namespace talvoy::models {

std::string default_display_type() { return "APP_IPHONE_67"; }

// All nine texts must be present, though each may be empty: "subtitle":"" passes, while leaving
// the key out fails.
Result<ListingLocale> read_listing_locale(const json::Json& value) {
    json::RecordReader r(value, "ListingLocale",
                         {"locale", "name", "subtitle", "description", "promotionalText", "keywords",
                          "supportUrl", "marketingUrl", "whatsNew"});
    ListingLocale out;
    r.required("locale", out.locale);
    r.required("name", out.name);
    r.required("subtitle", out.subtitle);
    r.required("description", out.description);
    r.required("promotionalText", out.promotional_text);
    r.required("keywords", out.keywords);
    r.required("supportUrl", out.support_url);
    r.required("marketingUrl", out.marketing_url);
    r.required("whatsNew", out.whats_new);
    return r.finish(std::move(out));
}

// Only the app info identifier may be missing or null; a localization without a version identifier
// is refused.
Result<PulledLocalization> read_pulled_localization(const json::Json& value) {
    json::RecordReader r(value, "PulledLocalization",
                         {"listing", "appInfoLocalizationId", "versionLocalizationId"});
    PulledLocalization out;
    r.required("listing", out.listing, read_listing_locale);
    r.optional("appInfoLocalizationId", out.app_info_localization_id);
    r.required("versionLocalizationId", out.version_localization_id);
    return r.finish(std::move(out));
}

// Width, height and order are unsigned, so -1 or 1.5 as a width fails with "expected u64" instead
// of being converted. The checksum and the image identifier may be missing or null.
Result<RemoteScreenshot> read_remote_screenshot(const json::Json& value) {
    json::RecordReader r(value, "RemoteScreenshot",
                         {"id", "setId", "locale", "displayType", "fileName", "width", "height", "checksum",
                          "imageId", "downloadUrl", "order"});
    RemoteScreenshot out;
    r.required("id", out.id);
    r.required("setId", out.set_id);
    r.required("locale", out.locale);
    r.required("displayType", out.display_type);
    r.required("fileName", out.file_name);
    r.required("width", out.width);
    r.required("height", out.height);
    r.optional("checksum", out.checksum);
    r.optional("imageId", out.image_id);
    r.required("downloadUrl", out.download_url);
    r.required("order", out.order);
    return r.finish(std::move(out));
}

Result<AscPullResult> read_asc_pull_result(const json::Json& value) {
    json::RecordReader r(value, "AscPullResult",
                         {"appId", "versionId", "fingerprint", "pulledAt", "localizations", "screenshots"});
    AscPullResult out;
    r.required("appId", out.app_id);
    r.required("versionId", out.version_id);
    r.required("fingerprint", out.fingerprint);
    r.required("pulledAt", out.pulled_at);
    // The function passed along reads one element, not the array, so a bad localization or
    // screenshot makes the whole pull fail.
    r.required("localizations", out.localizations, read_pulled_localization);
    r.required("screenshots", out.screenshots, read_remote_screenshot);
    return r.finish(std::move(out));
}

// A plan may come without its kept sets, but not without the shared members. A value that is no
// object has no keys to look up, so it takes the required path as well; a bare null then fails
// with "expected struct AscPublishPlan".
Result<AscPublishPlan> read_asc_publish_plan(const json::Json& value) {
    json::RecordReader r(value, "AscPublishPlan",
                         {"id", "operations", "warnings", "remoteFingerprint", "expiresAt", "keptScreenshotSets"});
    AscPublishPlan out;
    read_plan_members(r, out);
    // Absent takes the empty list; null is read like any value, and refused.
    if (!value.is_object() || value.contains("keptScreenshotSets"))
        r.required("keptScreenshotSets", out.kept_screenshot_sets);
    return r.finish(std::move(out));
}

// The order of the assignments is the order of the keys in the text, so a new member belongs at
// the place where the struct declares it.
json::Json to_json(const ListingLocale& listing) {
    json::Json out = json::Json::object();
    out["locale"] = listing.locale;
    out["name"] = listing.name;
    out["subtitle"] = listing.subtitle;
    out["description"] = listing.description;
    out["promotionalText"] = listing.promotional_text;
    out["keywords"] = listing.keywords;
    out["supportUrl"] = listing.support_url;
    out["marketingUrl"] = listing.marketing_url;
    out["whatsNew"] = listing.whats_new;
    return out;
}

json::Json to_json(const PulledLocalization& localization) {
    json::Json out = json::Json::object();
    out["listing"] = to_json(localization.listing);
    // An absent identifier adds no key, which leaves an object of two members instead of three.
    json::set_optional(out, "appInfoLocalizationId", localization.app_info_localization_id);
    out["versionLocalizationId"] = localization.version_localization_id;
    return out;
}

// Starting from an array value makes an empty list print as [] and not as null.
json::Json to_json(const std::vector<PulledLocalization>& localizations) {
    json::Json out = json::Json::array();
    for (const auto& localization : localizations) out.push_back(to_json(localization));
    return out;
}

json::Json to_json(const RemoteScreenshot& screenshot) {
    json::Json out = json::Json::object();
    out["id"] = screenshot.id;
    out["setId"] = screenshot.set_id;
    out["locale"] = screenshot.locale;
    out["displayType"] = screenshot.display_type;
    out["fileName"] = screenshot.file_name;
    out["width"] = screenshot.width;
    out["height"] = screenshot.height;
    json::set_optional(out, "checksum", screenshot.checksum);
    json::set_optional(out, "imageId", screenshot.image_id);
    out["downloadUrl"] = screenshot.download_url;
    out["order"] = screenshot.order;
    return out;
}

json::Json to_json(const AscPullResult& pull) {
    json::Json out = json::Json::object();
    out["appId"] = pull.app_id;
    out["versionId"] = pull.version_id;
    out["fingerprint"] = pull.fingerprint;
    out["pulledAt"] = pull.pulled_at;
    out["localizations"] = to_json(pull.localizations);
    // Screenshots have no list overload, so their array is built here and then moved in to save a
    // copy.
    json::Json screenshots = json::Json::array();
    for (const auto& screenshot : pull.screenshots) screenshots.push_back(to_json(screenshot));
    out["screenshots"] = std::move(screenshots);
    return out;
}

json::Json to_json(const AscPublishPlan& plan) {
    // The shared members go in first, which puts the kept sets at the end. Their key is written
    // even for an empty list, although the reader would accept its absence.
    json::Json out = plan_members_json(plan);
    out["keptScreenshotSets"] = plan.kept_screenshot_sets;
    return out;
}

// Compact and pretty text differ only in layout, so either one reads back to an equal pull.
std::string compact_text(const AscPullResult& pull) { return json::compact(to_json(pull)); }
std::string pretty_text(const AscPullResult& pull) { return json::pretty(to_json(pull)); }
std::string compact_text(const AscPublishPlan& plan) { return json::compact(to_json(plan)); }

}  // namespace talvoy::models
