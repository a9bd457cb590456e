/*
 * Turns App Store Connect's JSON answers into one release status: the live version, the version
 * being worked on, an open review submission and recent builds. get_status checks the app ID,
 * loads the client and hands over to read_status, which makes three or four GET requests and
 * passes each document to the parse functions. These go through small lookup helpers that treat a
 * missing or mistyped value as absent, so an incomplete document gives emptier fields instead of
 * an exception. The to_json functions write the result back out and leave absent values out.
 */
#include "asc_release/status.h"

#include <algorithm>

#include "asc/guards.h"
#include "base/record.h"
#include "url/url.h"

namespace talvoy::asc_release {
namespace {

using json::Json;

// Joined with commas because it goes into the query as one filter value. UNRESOLVED_ISSUES has to
// stay in the list, as read_status relies on it to mark a version as rejected.
constexpr std::string_view kOpenSubmissionStates =
    "READY_FOR_REVIEW,WAITING_FOR_REVIEW,IN_REVIEW,UNRESOLVED_ISSUES,CANCELING,COMPLETING";

// Returns a shared null when `value` is no object or lacks the key, so calls can be nested without
// checks in between. The result refers into `value`, which must outlive it.
const Json& member(const Json& value, std::string_view key) {
    static const Json kNull;
    if (!value.is_object()) return kNull;
    const auto found = value.find(std::string(key));
    return found == value.end() ? kNull : *found;
}

// Missing, null and non-string values give an empty string; use non_empty where absence has to
// stay visible.
std::string text(const Json& value, std::string_view key) {
    const Json& found = member(value, key);
    return found.is_string() ? found.get<std::string>() : std::string();
}

std::optional<std::string> non_empty(const Json& value, std::string_view key) {
    std::string found = text(value, key);
    if (found.empty()) return std::nullopt;
    return found;
}

const Json& attributes(const Json& item) { return member(item, "attributes"); }

// Leaves the key out when there is no value, so readers see a missing key and not a null.
template <class T>
void put(Json& out, const char* key, const std::optional<T>& value) {
    if (value) out[key] = to_json(*value);
}

}  // namespace

Result<AppleReleaseStatusInput> read_apple_release_status_input(const Json& value) {
    json::RecordReader r(value, "AppleReleaseStatusInput", {"credentialId", "appId"});
    AppleReleaseStatusInput out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    return r.finish(std::move(out));
}

Json to_json(const AppleBuild& build) {
    Json out = Json::object();
    out["id"] = build.id;
    out["buildNumber"] = build.build_number;
    json::set_optional(out, "versionString", build.version_string);
    json::set_optional(out, "uploadedAt", build.uploaded_at);
    out["processingState"] = build.processing_state;
    json::set_optional(out, "usesNonExemptEncryption", build.uses_non_exempt_encryption);
    out["expired"] = build.expired;
    return out;
}

Json to_json(const AppleVersion& version) {
    Json out = Json::object();
    out["id"] = version.id;
    out["versionString"] = version.version_string;
    out["state"] = version.state;
    out["phase"] = version.phase;
    json::set_optional(out, "releaseType", version.release_type);
    json::set_optional(out, "createdAt", version.created_at);
    put(out, "build", version.build);
    return out;
}

Json to_json(const AppleSubmission& submission) {
    Json out = Json::object();
    out["id"] = submission.id;
    out["state"] = submission.state;
    json::set_optional(out, "submittedAt", submission.submitted_at);
    return out;
}

Json to_json(const AppleReleaseStatus& status) {
    Json out = Json::object();
    put(out, "live", status.live);
    put(out, "current", status.current);
    put(out, "submission", status.submission);
    // Set before the loop so that a status without builds still has an empty array.
    out["builds"] = Json::array();
    for (const auto& build : status.builds) out["builds"].push_back(to_json(build));
    put(out, "newestBuild", status.newest_build);
    out["fetchedAt"] = status.fetched_at;
    return out;
}

// Looks the state up in a table of groups: "METADATA_REJECTED" gives "rejected", for example. An
// unlisted state, or an empty one, gives "other", which pick_versions still accepts as the current
// version.
std::string phase_of(std::string_view state) {
    static const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> kTable = {
        {{"READY_FOR_SALE", "READY_FOR_DISTRIBUTION"}, "live"},
        {{"PREPARE_FOR_SUBMISSION", "READY_FOR_REVIEW", "DEVELOPER_REJECTED"}, "draft"},
        {{"WAITING_FOR_REVIEW"}, "waiting"},
        {{"IN_REVIEW"}, "in_review"},
        {{"REJECTED", "METADATA_REJECTED", "INVALID_BINARY"}, "rejected"},
        {{"PENDING_DEVELOPER_RELEASE"}, "pending_release"},
        {{"ACCEPTED", "PENDING_APPLE_RELEASE", "PROCESSING_FOR_DISTRIBUTION", "PREORDER_READY_FOR_SALE"}, "releasing"},
        {{"PENDING_CONTRACT", "WAITING_FOR_EXPORT_COMPLIANCE"}, "blocked"},
        {{"REPLACED_WITH_NEW_VERSION", "REMOVED_FROM_SALE", "DEVELOPER_REMOVED_FROM_SALE", "NOT_APPLICABLE"}, "finished"},
    };
    for (const auto& [states, phase] : kTable)
        if (std::find(states.begin(), states.end(), state) != states.end()) return std::string(phase);
    return "other";
}

// Follows relationships, then the relationship's name, data and id. A gap at any level, such as a
// null data for an empty relationship, ends as nullopt.
std::optional<std::string> related_id(const Json& resource, std::string_view relationship) {
    const Json& id = member(member(member(member(resource, "relationships"), relationship), "data"), "id");
    if (!id.is_string()) return std::nullopt;
    return id.get<std::string>();
}

bool submission_has_version(const Json& document, std::string_view version_id) {
    const Json& data = member(document, "data");
    if (!data.is_array()) return false;
    // An item without a version gives nullopt, which is unequal to every ID, even an empty one.
    return std::any_of(data.begin(), data.end(),
                       [&](const Json& item) { return related_id(item, "appStoreVersion") == version_id; });
}

// Form encoding suits query values only: it writes a space as "+", which in a path would mean a
// plus sign.
std::string urlencoding(std::string_view text) { return url::form_urlencode(text); }

std::vector<AppleBuild> parse_builds(const Json& document) {
    // Apple keeps the marketing version outside the build, so it is collected by ID first: with
    // p-1 mapped to "1.2", a build related to p-1 gets "1.2" below.
    std::unordered_map<std::string, std::string> versions;
    const Json& included = member(document, "included");
    if (included.is_array())
        for (const auto& item : included)
            if (text(item, "type") == "preReleaseVersions" && member(item, "type").is_string())
                versions[text(item, "id")] = text(attributes(item), "version");

    std::vector<AppleBuild> builds;
    const Json& data = member(document, "data");
    if (!data.is_array()) return builds;
    for (const auto& item : data) {
        const std::string id = text(item, "id");
        // A build without an ID could not be referred to, and included_builds uses the ID as its
        // key.
        if (id.empty()) continue;
        const Json& a = attributes(item);
        AppleBuild build;
        build.id = id;
        build.build_number = text(a, "version");
        if (const auto pre_release = related_id(item, "preReleaseVersion")) {
            const auto found = versions.find(*pre_release);
            // Stays unset when the version is not included or is empty, so that parse_version can
            // fill it in later.
            if (found != versions.end() && !found->second.empty()) build.version_string = found->second;
        }
        build.uploaded_at = non_empty(a, "uploadedDate");
        // A build without a state is taken as still processing, not as ready.
        build.processing_state = non_empty(a, "processingState").value_or("PROCESSING");
        // Unset means that the question has not been answered, which differs from an answer of
        // false.
        const Json& encryption = member(a, "usesNonExemptEncryption");
        if (encryption.is_boolean()) build.uses_non_exempt_encryption = encryption.get<bool>();
        const Json& expired = member(a, "expired");
        build.expired = expired.is_boolean() && expired.get<bool>();
        builds.push_back(std::move(build));
    }
    return builds;
}

// Copies the included builds into a document of their own so that parse_builds can read them. That
// document has no `included` part, so these builds come out without a version string.
BuildMap included_builds(const Json& document) {
    Json builds = Json::array();
    const Json& included = member(document, "included");
    if (included.is_array())
        for (const auto& item : included)
            if (member(item, "type") == "builds") builds.push_back(item);
    BuildMap map;
    // The key is looked up before the assignment moves the build's contents. When an ID occurs
    // twice, the later build stays.
    for (auto& build : parse_builds(Json{{"data", std::move(builds)}})) map[build.id] = std::move(build);
    return map;
}

AppleVersion parse_version(const Json& item, const BuildMap& builds) {
    const Json& a = attributes(item);
    AppleVersion version;
    version.id = text(item, "id");
    version.version_string = text(a, "versionString");
    // The newer attribute wins; appStoreState is used when it is missing or empty. With neither,
    // the state is empty and the phase is "other".
    version.state = non_empty(a, "appVersionState").value_or(text(a, "appStoreState"));
    version.phase = phase_of(version.state);
    version.release_type = non_empty(a, "releaseType");
    version.created_at = non_empty(a, "createdDate");
    if (const auto build_id = related_id(item, "build")) {
        const auto found = builds.find(*build_id);
        // A build that is named but not included is left out, as nothing but its ID would be
        // known.
        if (found != builds.end()) {
            version.build = found->second;
            // Builds from included_builds lack the version string, and the version they are
            // attached to supplies it.
            if (!version.build->version_string) version.build->version_string = version.version_string;
        }
    }
    return version;
}

// The builds are gathered first because a version holds just the ID of its build.
std::vector<AppleVersion> parse_versions(const Json& document) {
    const BuildMap builds = included_builds(document);
    std::vector<AppleVersion> versions;
    const Json& data = member(document, "data");
    if (data.is_array())
        for (const auto& item : data) versions.push_back(parse_version(item, builds));
    return versions;
}

AppleSubmission parse_submission(const Json& item) {
    return AppleSubmission{text(item, "id"), text(attributes(item), "state"), non_empty(attributes(item), "submittedDate")};
}

// Sorts newest first, then takes the first live version and the first that is neither live nor
// finished. Given a newer "draft", an older "live" and a "finished" one, the result is the live
// one and the draft; either can be absent.
std::pair<std::optional<AppleVersion>, std::optional<AppleVersion>> pick_versions(std::vector<AppleVersion> versions) {
    // Dates are compared as text, the later one first. Versions without a date go to the end and
    // keep the order of the answer, which the stable sort preserves.
    std::stable_sort(versions.begin(), versions.end(), [](const AppleVersion& a, const AppleVersion& b) {
        if (a.created_at && b.created_at) return *a.created_at > *b.created_at;
        return a.created_at.has_value() && !b.created_at.has_value();
    });
    std::optional<AppleVersion> live;
    std::optional<AppleVersion> current;
    for (const auto& version : versions) {
        if (!live && version.phase == "live") live = version;
        if (!current && version.phase != "live" && version.phase != "finished") current = version;
    }
    return {std::move(live), std::move(current)};
}

// Without `version` the list covers the app's iOS builds of all versions. The app ID goes into the
// query as it is, so the caller must have checked it, while the version is encoded. Builds come
// newest upload first, so a limit of 1 gives the newest.
Result<std::vector<AppleBuild>> read_builds(const asc::AscClient& client, std::string_view app_id,
                                            const std::optional<std::string>& version, std::uint32_t limit) {
    const std::string filter = version ? "&filter%5BpreReleaseVersion.version%5D=" + urlencoding(*version) : "";
    TALVOY_TRY(const auto document,
               client.json("GET", "/v1/builds?filter%5Bapp%5D=" + std::string(app_id) +
                                      "&filter%5BpreReleaseVersion.platform%5D=IOS" + filter +
                                      "&sort=-uploadedDate&limit=" + std::to_string(limit) +
                                      "&include=preReleaseVersion&fields%5Bbuilds%5D=version,uploadedDate,"
                                      "processingState,usesNonExemptEncryption,expired,preReleaseVersion"
                                      "&fields%5BpreReleaseVersions%5D=version"));
    return parse_builds(document);
}

// A failed request ends the read with that failure; no partly filled status is returned. `app_id`
// must already be checked, since it becomes part of the path.
Result<AppleReleaseStatus> read_status(const asc::AscClient& client, std::string_view app_id, base::Clock& clock) {
    const std::string app(app_id);
    TALVOY_TRY(const auto versions,
               client.json("GET", "/v1/apps/" + app +
                                      "/appStoreVersions?filter%5Bplatform%5D=IOS&limit=20&include=build"
                                      "&fields%5BappStoreVersions%5D=versionString,appStoreState,appVersionState,"
                                      "releaseType,createdDate,build&fields%5Bbuilds%5D=version,uploadedDate,"
                                      "processingState,usesNonExemptEncryption,expired"));
    AppleReleaseStatus status;
    std::tie(status.live, status.current) = pick_versions(parse_versions(versions));

    TALVOY_TRY(const auto submissions,
               client.json("GET", "/v1/reviewSubmissions?filter%5Bapp%5D=" + app + "&filter%5Bplatform%5D=IOS"
                                  "&filter%5Bstate%5D=" + std::string(kOpenSubmissionStates) + "&limit=5"));
    const Json& open = member(submissions, "data");
    // Up to five may come back, but the status has room for one and takes the first.
    if (open.is_array() && !open.empty()) status.submission = parse_submission(open.front());

    // Without a current version there is nothing to choose a build for, so this request is skipped
    // and the list stays empty.
    if (status.current) {
        TALVOY_TRY(status.builds, read_builds(client, app_id, status.current->version_string, 20));
    }
    // Asked separately because the newest upload may belong to another version than the current
    // one and would then be missing from the list above.
    TALVOY_TRY(const auto newest, read_builds(client, app_id, std::nullopt, 1));
    if (!newest.empty()) status.newest_build = newest.front();

    // The version's own state need not show the rejection, so the submission decides: a "draft"
    // becomes "rejected". Only the phase changes; `state` keeps what Apple sent. This has to run
    // after both were read.
    if (status.current && status.submission && status.submission->state == "UNRESOLVED_ISSUES")
        status.current->phase = "rejected";
    // Integer division drops the milliseconds: 12345678 becomes 12345000.
    status.fetched_at = clock.now_ms() / 1000 * 1000;
    return status;
}

Result<AppleReleaseStatus> get_status(const asc::Environment& env, const AppleReleaseStatusInput& input) {
    // Comes before the credential is loaded, so an invalid ID fails without touching the key.
    TALVOY_CHECK(asc::require_id(input.app_id));
    TALVOY_TRY(const auto client, asc::AscClient::load(env, input.credential_id));
    return read_status(client, input.app_id, env.clock);
}

}  // namespace talvoy::asc_release
