/*
 * Converts the Google Play records between JSON and structs, and picks out the parts of a publish
 * input that a publish needs. Each reader gives a RecordReader the record's name and its keys in
 * declaration order, fills a local struct member by member, and lets finish return either that
 * struct or the error. The writers add keys in the same order, so what they write can be read back
 * to an equal record. Nested records go through their own reader and writer, which keeps one
 * definition of each shape.
 */
#include "models/google_play.h"

#include <algorithm>

#include "base/record.h"
#include "base/utf8.h"

namespace talvoy::models {
namespace {

// Picks the to_json overload by element type and keeps the order of the items. An empty vector
// gives [] and not null.
template <class T>
json::Json list(const std::vector<T>& items) {
    json::Json out = json::Json::array();
    for (const auto& item : items) out.push_back(to_json(item));
    return out;
}

// Both command inputs have the same two members. The record name is passed in so that a failure
// names the command's own input and not the struct they share.
Result<PlayAppInput> read_app_input(const json::Json& value, const char* record) {
    json::RecordReader r(value, record, {"credentialId", "packageName"});
    PlayAppInput out;
    r.required("credentialId", out.credential_id);
    r.required("packageName", out.package_name);
    // The reads above report nothing to this function, so a failure comes to light only in what
    // finish returns. It has to be the last call, after each member has been read.
    return r.finish(std::move(out));
}

// True for "" as well as for text made only of white space, such as " \n\t ".
bool blank(const std::string& text) { return base::trim_white_space(text).empty(); }

}  // namespace

Result<PlayListingLocale> read_play_listing_locale(const json::Json& value) {
    json::RecordReader r(value, "struct PlayListingLocale",
                         {"locale", "title", "shortDescription", "fullDescription", "video", "releaseNotes"});
    PlayListingLocale out;
    r.required("locale", out.locale);
    r.required("title", out.title);
    r.required("shortDescription", out.short_description);
    r.required("fullDescription", out.full_description);
    // An empty video is fine, but the key itself must be there, unlike releaseNotes below.
    r.required("video", out.video);
    // Input without this key still reads and gets "", which the writer then writes out as a normal
    // member.
    r.defaulted("releaseNotes", out.release_notes, std::string());
    return r.finish(std::move(out));
}

Result<PlayRemoteImage> read_play_remote_image(const json::Json& value) {
    json::RecordReader r(value, "struct PlayRemoteImage", {"id", "locale", "imageType", "sha256", "url", "order"});
    PlayRemoteImage out;
    r.required("id", out.id);
    r.required("locale", out.locale);
    r.required("imageType", out.image_type);
    // A null here leaves the field without a value, and the writer then omits the key.
    r.optional("sha256", out.sha256);
    r.required("url", out.url);
    r.required("order", out.order);
    return r.finish(std::move(out));
}

Result<PlayPulledLocalization> read_play_pulled_localization(const json::Json& value) {
    json::RecordReader r(value, "struct PlayPulledLocalization", {"listing"});
    PlayPulledLocalization out;
    r.required("listing", out.listing, read_play_listing_locale);
    return r.finish(std::move(out));
}

Result<PlayPullResult> read_play_pull_result(const json::Json& value) {
    json::RecordReader r(value, "struct PlayPullResult",
                         {"packageName", "fingerprint", "pulledAt", "localizations", "images"});
    PlayPullResult out;
    r.required("packageName", out.package_name);
    r.required("fingerprint", out.fingerprint);
    r.required("pulledAt", out.pulled_at);
    // The extra argument is the reader for one element, so a bad entry in the array fails the
    // whole pull result.
    r.required("localizations", out.localizations, read_play_pulled_localization);
    r.required("images", out.images, read_play_remote_image);
    return r.finish(std::move(out));
}

// Keys outside this list do not cause a failure: an artifact that also carries width and height is
// read, and those two are dropped when it is written again.
Result<PlayPublishArtifactInput> read_play_publish_artifact_input(const json::Json& value) {
    json::RecordReader r(value, "struct PlayPublishArtifactInput",
                         {"locale", "url", "fileName", "checksum", "order", "imageType", "sourceHash"});
    PlayPublishArtifactInput out;
    r.required("locale", out.locale);
    r.required("url", out.url);
    r.required("fileName", out.file_name);
    r.required("checksum", out.checksum);
    // The field is unsigned, so -1, 1.5 and "1" are all refused.
    r.required("order", out.order);
    r.required("imageType", out.image_type);
    r.optional("sourceHash", out.source_hash);
    return r.finish(std::move(out));
}

Result<PlanPlayPublishInput> read_plan_play_publish_input(const json::Json& value) {
    json::RecordReader r(value, "struct PlanPlayPublishInput",
                         {"projectId", "credentialId", "packageName", "expectedRemoteFingerprint", "locales",
                          "artifacts"});
    PlanPlayPublishInput out;
    r.required("projectId", out.project_id);
    r.required("credentialId", out.credential_id);
    r.required("packageName", out.package_name);
    r.required("expectedRemoteFingerprint", out.expected_remote_fingerprint);
    r.required("locales", out.locales, read_play_listing_locale);
    // An empty array is accepted, but a missing key is an error, so a caller with nothing to
    // upload must still send [].
    r.required("artifacts", out.artifacts, read_play_publish_artifact_input);
    return r.finish(std::move(out));
}

Result<PlayPublishPlan> read_play_publish_plan(const json::Json& value) {
    json::RecordReader r(value, "struct PlayPublishPlan",
                         {"id", "operations", "warnings", "remoteFingerprint", "expiresAt", "keptImageSets"});
    PlayPublishPlan out;
    // Fills the members that come before keptImageSets in the key list; plan_members_json is its
    // counterpart on the writing side.
    read_plan_members(r, out);
    // A stored plan that lacks this key still reads, with an empty list.
    r.defaulted("keptImageSets", out.kept_image_sets, std::vector<std::string>());
    return r.finish(std::move(out));
}

Result<PlayAppInput> read_test_play_connection_input(const json::Json& value) {
    return read_app_input(value, "struct TestPlayConnectionInput");
}

Result<PlayAppInput> read_pull_play_project_input(const json::Json& value) {
    return read_app_input(value, "struct PullPlayProjectInput");
}

Result<DownloadPlayImageInput> read_download_play_image_input(const json::Json& value) {
    json::RecordReader r(value, "struct DownloadPlayImageInput", {"credentialId", "url"});
    DownloadPlayImageInput out;
    r.required("credentialId", out.credential_id);
    r.required("url", out.url);
    return r.finish(std::move(out));
}

// Members come out in the order they are assigned, so moving a line here changes the compact text
// even though the record stays equal.
json::Json to_json(const PlayListingLocale& listing) {
    json::Json out = json::Json::object();
    out["locale"] = listing.locale;
    out["title"] = listing.title;
    out["shortDescription"] = listing.short_description;
    out["fullDescription"] = listing.full_description;
    out["video"] = listing.video;
    out["releaseNotes"] = listing.release_notes;
    return out;
}

json::Json to_json(const PlayRemoteImage& image) {
    json::Json out = json::Json::object();
    out["id"] = image.id;
    out["locale"] = image.locale;
    out["imageType"] = image.image_type;
    // Called between imageType and url so that a present hash lands in its declared place. An
    // absent one adds no key at all.
    json::set_optional(out, "sha256", image.sha256);
    out["url"] = image.url;
    out["order"] = image.order;
    return out;
}

json::Json to_json(const PlayPulledLocalization& localization) {
    json::Json out = json::Json::object();
    out["listing"] = to_json(localization.listing);
    return out;
}

json::Json to_json(const PlayPullResult& pull) {
    json::Json out = json::Json::object();
    out["packageName"] = pull.package_name;
    out["fingerprint"] = pull.fingerprint;
    out["pulledAt"] = pull.pulled_at;
    out["localizations"] = list(pull.localizations);
    out["images"] = list(pull.images);
    return out;
}

json::Json to_json(const PlayPublishArtifactInput& artifact) {
    json::Json out = json::Json::object();
    out["locale"] = artifact.locale;
    out["url"] = artifact.url;
    out["fileName"] = artifact.file_name;
    out["checksum"] = artifact.checksum;
    out["order"] = artifact.order;
    out["imageType"] = artifact.image_type;
    json::set_optional(out, "sourceHash", artifact.source_hash);
    return out;
}

json::Json to_json(const PlanPlayPublishInput& input) {
    json::Json out = json::Json::object();
    out["projectId"] = input.project_id;
    out["credentialId"] = input.credential_id;
    out["packageName"] = input.package_name;
    out["expectedRemoteFingerprint"] = input.expected_remote_fingerprint;
    out["locales"] = list(input.locales);
    out["artifacts"] = list(input.artifacts);
    return out;
}

json::Json to_json(const PlayPublishPlan& plan) {
    // The shared members go in first, which leaves keptImageSets as the last key. It is written
    // even when empty.
    json::Json out = plan_members_json(plan);
    out["keptImageSets"] = plan.kept_image_sets;
    return out;
}

json::Json to_json(const PlayAppSummary& summary) {
    json::Json out = json::Json::object();
    out["packageName"] = summary.package_name;
    out["name"] = summary.name;
    out["defaultLanguage"] = summary.default_language;
    return out;
}

// Trimming serves only the test for blankness; the pair takes the untrimmed text. Two listings
// with the same locale give two pairs, as nothing merges them, and input with only blank notes
// gives an empty result.
std::vector<std::pair<std::string, std::string>> release_note_pairs(const PlanPlayPublishInput& input) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& listing : input.locales)
        if (!blank(listing.release_notes)) pairs.emplace_back(listing.locale, listing.release_notes);
    return pairs;
}

// Both names are compared exactly, so "en-us" does not match "en-US". The result holds copies,
// which leaves the input in its listed order, and is empty when nothing matches.
std::vector<PlayPublishArtifactInput> artifacts_of_set(const PlanPlayPublishInput& input,
                                                       const std::string& locale,
                                                       const std::string& image_type) {
    std::vector<PlayPublishArtifactInput> out;
    for (const auto& artifact : input.artifacts)
        if (artifact.locale == locale && artifact.image_type == image_type) out.push_back(artifact);
    // A plain sort could swap artifacts of equal order. With b, a, c listed at orders 1, 0, 1 the
    // result is a, b, c: a moves to the front and b stays ahead of c.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return out;
}

}  // namespace talvoy::models
