/*
 * Reads apps, versions and team identifiers from App Store Connect, creates versions, and turns
 * app and version summaries into JSON. The commands that take an app or bundle identifier check
 * their input first, then load a client from the credential, then send the request, so refused
 * input costs neither a credential read nor a request. List answers pass through the item readers,
 * and an element without attributes is skipped rather than failing the list. Whether a version is
 * editable is derived from its state in one place, is_editable_state.
 */
#include "asc/apps.h"

#include <algorithm>
#include <array>

#include "asc/guards.h"
#include "base/utf8.h"

namespace talvoy::asc {

namespace {

// A state outside this list, the empty one included, counts as not editable, so READY_FOR_SALE
// gives false. A change here affects both listed and newly created versions.
constexpr std::array<std::string_view, 5> kEditableStates = {
    "PREPARE_FOR_SUBMISSION", "DEVELOPER_REJECTED", "REJECTED", "METADATA_REJECTED", "INVALID_BINARY"};

using json::member;

std::string non_empty_text(const json::Json& value, std::string_view key, std::string fallback) {
    std::string found = text(value, key);
    return found.empty() ? std::move(fallback) : found;
}

// Trims Unicode white space from both ends; `count` receives the remaining code points.
std::string trim(std::string_view s, std::size_t& count) {
    // Counting code points rather than bytes lets a two-byte letter such as é count once against
    // the caller's limit.
    const std::string_view trimmed = base::trim_white_space(s);
    count = base::code_point_count(trimmed);
    return std::string(trimmed);
}

}  // namespace

json::Json to_json(const AscAppSummary& app) {
    json::Json out = json::Json::object();
    out["id"] = app.id;
    out["name"] = app.name;
    out["bundleId"] = app.bundle_id;
    out["platform"] = app.platform;
    return out;
}

json::Json to_json(const AscVersionSummary& version) {
    json::Json out = json::Json::object();
    out["id"] = version.id;
    out["versionString"] = version.version_string;
    out["platform"] = version.platform;
    out["state"] = version.state;
    out["editable"] = version.editable;
    return out;
}

json::Json to_json(const std::vector<AscAppSummary>& apps) {
    // Starting from an array makes an empty list come out as [] and not null.
    json::Json out = json::Json::array();
    for (const auto& app : apps) out.push_back(to_json(app));
    return out;
}

json::Json to_json(const std::vector<AscVersionSummary>& versions) {
    json::Json out = json::Json::array();
    for (const auto& version : versions) out.push_back(to_json(version));
    return out;
}

bool is_editable_state(std::string_view state) {
    return std::find(kEditableStates.begin(), kEditableStates.end(), state) != kEditableStates.end();
}

std::optional<AscAppSummary> read_app_item(const json::Json& element) {
    const json::Json* attributes = member(element, "attributes");
    if (attributes == nullptr) return std::nullopt;
    // The platform is fixed because the request in list_apps asks only for name and bundleId.
    return AscAppSummary{text(element, "id"), text(*attributes, "name"), text(*attributes, "bundleId"), "IOS"};
}

std::optional<AscVersionSummary> read_version_item(const json::Json& element) {
    const json::Json* attributes = member(element, "attributes");
    if (attributes == nullptr) return std::nullopt;
    AscVersionSummary version;
    version.id = text(element, "id");
    version.version_string = text(*attributes, "versionString");
    version.platform = non_empty_text(*attributes, "platform", "IOS");
    version.state = text(*attributes, "appStoreState");
    // An element with an empty appStoreState and the appVersionState READY_FOR_DISTRIBUTION gets
    // the latter. The editable flag has to be computed after this choice, or it would judge the
    // empty text.
    if (version.state.empty()) version.state = text(*attributes, "appVersionState");
    version.editable = is_editable_state(version.state);
    return version;
}

Result<std::vector<AscAppSummary>> list_apps(const Environment& env, std::string_view credential_id) {
    TALVOY_TRY(const AscClient client, AscClient::load(env, credential_id));
    // %5B and %5D are the encoded square brackets of fields[apps]. The limit applies to one page,
    // and client.all joins the pages.
    TALVOY_TRY(const auto elements, client.all("/v1/apps?limit=200&fields%5Bapps%5D=name,bundleId"));
    std::vector<AscAppSummary> apps;
    for (const auto& element : elements)
        if (auto app = read_app_item(element)) apps.push_back(std::move(*app));
    return apps;
}

Result<std::vector<AscVersionSummary>> list_versions(const Environment& env, const VersionsInput& input) {
    // The identifier becomes part of the request path below, so a text such as ../100 has to be
    // refused before that.
    TALVOY_CHECK(require_id(input.app_id));
    TALVOY_TRY(const AscClient client, AscClient::load(env, input.credential_id));
    TALVOY_TRY(const auto elements,
               client.all("/v1/apps/" + input.app_id + "/appStoreVersions?limit=200&filter%5Bplatform%5D=IOS"));
    std::vector<AscVersionSummary> versions;
    for (const auto& element : elements)
        if (auto version = read_version_item(element)) versions.push_back(std::move(*version));
    return versions;
}

Result<AscVersionSummary> create_version(const Environment& env, const CreateAscVersionInput& input) {
    TALVOY_CHECK(require_id(input.app_id));
    std::size_t count = 0;
    const std::string version_string = trim(input.version_string, count);
    // all_of holds for an empty text, so the lower bound on count is what refuses a version made
    // only of spaces.
    const bool valid_version = count >= 1 && count <= 64 &&
                               std::all_of(version_string.begin(), version_string.end(),
                                           [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (!valid_version) return fail("Enter a valid version number such as 1.1");
    // count is reused here, which works because valid_version has already taken the version's
    // length into account.
    const std::string copyright = trim(input.copyright, count);
    if (count < 1 || count > 255)
        return fail("Copyright is required and can contain at most 255 characters");

    TALVOY_TRY(const AscClient client, AscClient::load(env, input.credential_id));
    json::Json attributes = json::Json::object();
    attributes["platform"] = "IOS";
    attributes["versionString"] = version_string;
    attributes["copyright"] = copyright;
    attributes["releaseType"] = "MANUAL";
    json::Json app = json::Json::object();
    app["type"] = "apps";
    app["id"] = input.app_id;
    json::Json data = json::Json::object();
    data["type"] = "appStoreVersions";
    data["attributes"] = std::move(attributes);
    data["relationships"] = {{"app", {{"data", std::move(app)}}}};
    json::Json body = json::Json::object();
    body["data"] = std::move(data);

    TALVOY_TRY(const json::Json answer, client.json("POST", "/v1/appStoreVersions", body));
    const json::Json* created = member(answer, "data");
    if (created == nullptr) return fail("App Store Connect did not return the new version");
    const json::Json* attrs = member(*created, "attributes");
    // Takes the place of absent attributes so that the reads below end in their fallbacks. It must
    // live as long as a, which may refer to it.
    const json::Json none = json::Json::object();
    const json::Json& a = attrs ? *attrs : none;
    AscVersionSummary version;
    version.id = text(*created, "id");
    version.version_string = non_empty_text(a, "versionString", version_string);
    version.platform = non_empty_text(a, "platform", "IOS");
    version.state = non_empty_text(a, "appStoreState", "PREPARE_FOR_SUBMISSION");
    version.editable = is_editable_state(version.state);
    return version;
}

Result<std::optional<std::string>> team_id(const Environment& env, const TeamIdInput& input) {
    const auto& bundle = input.bundle_id;
    // The bundle identifier goes into the query unescaped, so a space or & must not get through.
    // The unsigned char parameter matters because isalnum is undefined for negative values other
    // than EOF.
    const bool plausible = !bundle.empty() && std::all_of(bundle.begin(), bundle.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == '.';
    });
    if (!plausible) return std::optional<std::string>();
    TALVOY_TRY(const AscClient client, AscClient::load(env, input.credential_id));
    auto elements = client.all("/v1/bundleIds?filter%5Bidentifier%5D=" + bundle +
                               "&fields%5BbundleIds%5D=identifier,seedId&limit=20");
    // Unlike in list_apps, a failed request ends here as nullopt and its message is dropped.
    if (!elements) return std::optional<std::string>();
    for (const auto& element : *elements) {
        const json::Json* attributes = member(element, "attributes");
        // The identifier is compared again, case included, so com.example.tide.widget is passed
        // over when com.example.tide was asked for.
        if (attributes == nullptr || text(*attributes, "identifier") != bundle) continue;
        std::string seed = text(*attributes, "seedId");
        // A match with a seed of another length, say 9 characters, does not end the search; later
        // elements are still tried.
        if (seed.size() == 10) return std::optional<std::string>(std::move(seed));
    }
    return std::optional<std::string>();
}

Result<AscAppSummary> test_connection(const Environment& env, std::string_view credential_id) {
    TALVOY_TRY(auto apps, list_apps(env, credential_id));
    if (apps.empty()) return fail("Connection works, but this key cannot access any apps");
    return std::move(apps.front());
}

}  // namespace talvoy::asc
