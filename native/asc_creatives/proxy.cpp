/*
 * Turns a request of the creatives views into App Store Connect calls and answers the resulting
 * JSON. send first lets request_target check the request against the two tables and build the
 * path, and loads the credential after that, so a refused request neither reads a key nor reaches
 * the network. When a GET answers an array in data, gather_pages follows the next links and folds
 * the later pages into the first document.
 */
#include "asc_creatives/proxy.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/record.h"
#include "url/url.h"

namespace talvoy::asc_creatives {
namespace {

using json::Json;

// writable opens POST, PATCH and DELETE together; the table does not tell them apart.
struct Resource {
    std::string_view name;
    bool writable;
};

constexpr std::array<Resource, 17> kResources = {{
    {"apps", false},
    {"appStoreVersions", false},
    {"appStoreVersionLocalizations", true},
    {"appAssetLibraries", false},
    {"appAssetLibraryRefData", false},
    {"appAssetLibraryImages", true},
    {"appAssetLibraryVideos", true},
    {"appAssetLibraryPlacements", true},
    {"appAssetLibraryPlacementOrderingRequests", true},
    {"appCustomProductPages", true},
    {"appCustomProductPageVersions", true},
    {"appCustomProductPageLocalizations", true},
    {"appStoreVersionExperiments", true},
    {"appStoreVersionExperimentTreatments", true},
    {"appStoreVersionExperimentTreatmentLocalizations", true},
    {"reviewSubmissions", true},
    {"reviewSubmissionItems", true},
}};

// One list serves all resources; whether a particular parent has the relationship is left to the
// server's answer.
constexpr std::array<std::string_view, 15> kRelationships = {
    "items", "images", "videos", "placements", "assetLibrary", "searchKeywords", "reviewSubmissions",
    "appCustomProductPages", "appStoreVersionLocalizations", "appCustomProductPageVersions",
    "appStoreVersionExperimentsV2", "relationships/searchKeywords", "appCustomProductPageLocalizations",
    "appStoreVersionExperimentTreatments", "appStoreVersionExperimentTreatmentLocalizations"};

// The same keywords have two spellings in the list above: this one may be changed, plain
// "searchKeywords" can just be read.
constexpr std::string_view kWritableRelationship = "relationships/searchKeywords";

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid.
const Resource* find_resource(std::string_view name) {
    const auto found = std::find_if(kResources.begin(), kResources.end(), [&](const Resource& r) { return r.name == name; });
    return found == kResources.end() ? nullptr : &*found;
}

// Keeps an identifier within one path segment: '/', '?', '%', '.' and spaces are refused, so it
// can neither change the path nor begin a query.
bool is_identifier(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string encoded_query(const std::map<std::string, std::string>& query) {
    std::string out;
    for (const auto& [key, value] : query) {  // std::map: ascending byte order of the keys
        if (!out.empty()) out += '&';
        out += url::form_urlencode(key) + "=" + url::form_urlencode(value);
    }
    return out;
}

// Appends the elements of `from` (when an array) to `into[key]`; `into[key]` must be an array.
Result<void> append(Json& into, const char* key, const Json& from, bool create) {
    // A page that lacks the member, or has something other than an array there, adds nothing and
    // is not a failure.
    if (!from.is_array()) return {};
    // create is set for "included", which the first page may lack while a later one has it. "data"
    // is already known to be an array when send starts the gathering.
    if (!into.contains(key) && create) into[key] = Json::array();
    if (!into.contains(key) || !into[key].is_array()) return fail("Invalid Apple collection");
    for (const auto& item : from) into[key].push_back(item);
    return {};
}

// Answers a null value when value is no object or lacks the key, so that lookups can be chained
// without checks. The reference leads into value and must not outlive it.
const Json& member(const Json& value, const char* key) {
    static const Json kNull;
    if (!value.is_object()) return kNull;
    const auto found = value.find(key);
    return found == value.end() ? kNull : *found;
}

Result<void> gather_pages(const asc::AscClient& client, Json& document) {
    for (int followed = 0;; ++followed) {
        const Json& next = member(member(document, "links"), "next");
        if (!next.is_string()) return {};
        // followed counts the pages already fetched here, so the first page and 100 more are
        // accepted. A link to one beyond that fails the whole request instead of answering a
        // shortened list.
        if (followed == kMaxFollowingPages) return fail("Too many Apple results. Narrow the filters.");
        // next refers into document, so its text is copied out here, before the lines below change
        // the document.
        TALVOY_TRY(const auto page, client.json("GET", next.get<std::string>()));
        TALVOY_CHECK(append(document, "data", member(page, "data"), false));
        TALVOY_CHECK(append(document, "included", member(page, "included"), true));
        // The next round reads its link from here. A page without links leaves null, which ends
        // the loop, and the caller sees the links of the last page.
        document["links"] = member(page, "links");
    }
}

}  // namespace

// Checks the shape alone; whether resource, method and identifier are permitted is decided in
// request_target.
Result<Request> read_request(const Json& value) {
    json::RecordReader r(value, "Request", {"credentialId", "resource", "id", "relationship", "method", "body", "query"});
    Request out;
    r.required("credentialId", out.credential_id);
    r.required("resource", out.resource);
    r.optional("id", out.id);
    r.optional("relationship", out.relationship);
    r.optional("method", out.method);
    r.optional("body", out.body);
    r.optional("query", out.query);
    return r.finish(std::move(out));
}

Result<std::string> resource(std::string_view name) {
    if (!find_resource(name)) return fail("Unsupported Apple creative resource");
    return std::string(name);
}

Result<std::pair<std::string, std::string>> request_target(const Request& request) {
    TALVOY_TRY(const auto name, resource(request.resource));
    // An absent method means GET. The comparison is case-sensitive, so "get" is refused.
    const std::string method = request.method.value_or("GET");
    if (method != "GET" && method != "POST" && method != "PATCH" && method != "DELETE") return fail("Unsupported method");
    if (method != "GET" && !find_resource(name)->writable) return fail("This resource is read only in Creatives");

    // Of the listed resources, appStoreVersionExperiments alone goes to version 2 of the API.
    std::string path = (name == "appStoreVersionExperiments" ? "/v2/" : "/v1/") + name;
    if (request.id) {
        if (!is_identifier(*request.id)) return fail("Invalid Apple resource identifier");
        path += "/" + *request.id;
    }
    if (request.relationship) {
        const auto& relationship = *request.relationship;
        if (!request.id) return fail("A relationship needs a parent");
        if (std::find(kRelationships.begin(), kRelationships.end(), relationship) == kRelationships.end())
            return fail("Unsupported Apple relationship");
        if (method != "GET" && relationship != kWritableRelationship) return fail("Relationship is read only");
        path += "/" + relationship;
    }
    // A query that is present but empty still adds the question mark: "/v1/apps?".
    if (request.query) path += "?" + encoded_query(*request.query);
    return std::pair{method, path};
}

Result<Json> send(const asc::Environment& env, const Request& request) {
    TALVOY_TRY(const auto target, request_target(request));
    TALVOY_TRY(const auto client, asc::AscClient::load(env, request.credential_id));
    const auto& [method, path] = target;
    TALVOY_TRY(auto document, client.json(method, path, request.body));
    // A single resource has an object in data and is answered as it came, even if it carries a
    // next link.
    if (method == "GET" && member(document, "data").is_array()) TALVOY_CHECK(gather_pages(client, document));
    return document;
}

}  // namespace talvoy::asc_creatives
