/*
 * Converts the JSON arguments of the store commands into typed records, and the publish plan back
 * into JSON. A reader hands the value and an ordered list of member names to a RecordReader, fills
 * a record member by member, and lets finish turn the outcome into a record or a failure. The plan
 * reader passes the locale and artifact readers on for its list elements, and the plan's to_json
 * calls the two smaller to_json functions in the same way. What to_json writes must stay readable
 * by the matching reader, since a plan is stored in that form.
 */
#include "asc/inputs.h"

#include "base/record.h"

namespace talvoy::asc {

namespace {

// A member that takes its default only when absent: null is read (and refused) like any value.
template <class T>
void defaulted(json::RecordReader& r, const json::Json& value, std::string_view key,
               std::size_t index, T& out) {
    // A record may come as an object or as an array whose elements follow the order of the member
    // names. In an array, presence is a matter of length: width has index 6, so an array of six
    // elements ends before it and out keeps its initial 1290. A value of another kind counts as
    // having no member, and nothing is read here.
    const bool present = value.is_object() ? value.contains(std::string(key))
                                           : value.is_array() && value.size() > index;
    if (present) r.required(key, out);
}

}  // namespace

Result<PublishLocaleInput> read_publish_locale_input(const json::Json& value) {
    json::RecordReader r(value, "PublishLocaleInput",
                         {"listing", "appInfoLocalizationId", "versionLocalizationId"});
    PublishLocaleInput out;
    r.required("listing", out.listing, read_listing_locale);
    r.optional("appInfoLocalizationId", out.app_info_localization_id);
    r.optional("versionLocalizationId", out.version_localization_id);
    // The reads above are not checked one by one; a failure in them surfaces through finish, so
    // returning out directly would pass a half-filled record off as a success.
    return r.finish(std::move(out));
}

Result<PublishArtifactInput> read_publish_artifact_input(const json::Json& value) {
    // The order of these names matters: it gives the positions for the array form, and the indexes
    // 1, 6 and 7 passed to defaulted below have to match it. A name inserted before "width" means
    // raising the later indexes too.
    json::RecordReader r(value, "PublishArtifactInput",
                         {"locale", "displayType", "url", "fileName", "checksum", "order", "width",
                          "height", "sourceHash"});
    PublishArtifactInput out;
    r.required("locale", out.locale);
    defaulted(r, value, "displayType", 1, out.display_type);
    r.required("url", out.url);
    r.required("fileName", out.file_name);
    r.required("checksum", out.checksum);
    r.required("order", out.order);
    // The type of the target sets the range: width has 32 unsigned bits, so 4294967296 (2^32) is
    // refused and not wrapped to 0.
    defaulted(r, value, "width", 6, out.width);
    defaulted(r, value, "height", 7, out.height);
    // Unlike the defaulted members, this one accepts null, which leaves the hash empty just as
    // absence does.
    r.optional("sourceHash", out.source_hash);
    return r.finish(std::move(out));
}

Result<PlanAscPublishInput> read_plan_asc_publish_input(const json::Json& value) {
    json::RecordReader r(value, "PlanAscPublishInput",
                         {"projectId", "credentialId", "appId", "versionId", "expectedRemoteFingerprint",
                          "locales", "artifacts"});
    PlanAscPublishInput out;
    r.required("projectId", out.project_id);
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    r.required("versionId", out.version_id);
    r.required("expectedRemoteFingerprint", out.expected_remote_fingerprint);
    // Elements go through the reader given here, so one bad locale or artifact fails the whole
    // plan.
    r.required("locales", out.locales, read_publish_locale_input);
    r.required("artifacts", out.artifacts, read_publish_artifact_input);
    return r.finish(std::move(out));
}

json::Json to_json(const PublishLocaleInput& input) {
    json::Json out = json::Json::object();
    out["listing"] = models::to_json(input.listing);
    // An absent id leaves no key behind, and the reader turns the missing key back into an empty
    // optional.
    json::set_optional(out, "appInfoLocalizationId", input.app_info_localization_id);
    json::set_optional(out, "versionLocalizationId", input.version_localization_id);
    return out;
}

json::Json to_json(const PublishArtifactInput& input) {
    // The compact text follows the order of these assignments, so moving one changes the stored
    // text. Defaults are written like given values: a stored plan keeps 1290 by 2796 even if the
    // defaults change later.
    json::Json out = json::Json::object();
    out["locale"] = input.locale;
    out["displayType"] = input.display_type;
    out["url"] = input.url;
    out["fileName"] = input.file_name;
    out["checksum"] = input.checksum;
    out["order"] = input.order;
    out["width"] = input.width;
    out["height"] = input.height;
    json::set_optional(out, "sourceHash", input.source_hash);
    return out;
}

json::Json to_json(const PlanAscPublishInput& input) {
    json::Json out = json::Json::object();
    out["projectId"] = input.project_id;
    out["credentialId"] = input.credential_id;
    out["appId"] = input.app_id;
    out["versionId"] = input.version_id;
    out["expectedRemoteFingerprint"] = input.expected_remote_fingerprint;
    // Starting from an empty array makes an empty list come out as [], where a missing key would
    // fail the required read later. The reference is done with before "artifacts" is added,
    // because adding a member to out may move the ones already there.
    json::Json& locales = out["locales"] = json::Json::array();
    for (const auto& locale : input.locales) locales.push_back(to_json(locale));
    json::Json& artifacts = out["artifacts"] = json::Json::array();
    for (const auto& artifact : input.artifacts) artifacts.push_back(to_json(artifact));
    return out;
}

Result<TeamIdInput> read_team_id_input(const json::Json& value) {
    json::RecordReader r(value, "TeamIdInput", {"credentialId", "bundleId"});
    TeamIdInput out;
    r.required("credentialId", out.credential_id);
    r.required("bundleId", out.bundle_id);
    return r.finish(std::move(out));
}

Result<VersionsInput> read_versions_input(const json::Json& value) {
    json::RecordReader r(value, "VersionsInput", {"credentialId", "appId"});
    VersionsInput out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    return r.finish(std::move(out));
}

Result<CreateAscVersionInput> read_create_asc_version_input(const json::Json& value) {
    json::RecordReader r(value, "CreateAscVersionInput",
                         {"credentialId", "appId", "versionString", "copyright"});
    CreateAscVersionInput out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    r.required("versionString", out.version_string);
    r.required("copyright", out.copyright);
    return r.finish(std::move(out));
}

Result<PullAscProjectInput> read_pull_asc_project_input(const json::Json& value) {
    // In the array form the third element is the version id, because this list puts it last.
    json::RecordReader r(value, "PullAscProjectInput", {"credentialId", "appId", "versionId"});
    PullAscProjectInput out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    r.required("versionId", out.version_id);
    return r.finish(std::move(out));
}

Result<DownloadAscScreenshotInput> read_download_asc_screenshot_input(const json::Json& value) {
    json::RecordReader r(value, "DownloadAscScreenshotInput", {"credentialId", "url"});
    r.exact_length();
    DownloadAscScreenshotInput out;
    r.required("credentialId", out.credential_id);
    r.required("url", out.url);
    return r.finish(std::move(out));
}

}  // namespace talvoy::asc
