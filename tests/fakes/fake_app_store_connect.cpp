/*
 * Serves lists of apps, versions and bundle ids, and the creation of versions, from records that
 * tests add in memory. A request first passes check_token; its handler then copies matching
 * records into JSON resources through to_resource, and page cuts the list into pages joined by
 * "next" links. Tests fill the records and may trust a key beforehand; without one, requests need
 * no token. The handlers and check_token each take the same non-recursive mutex for themselves, so
 * neither may be called with it held.
 */
#include "fakes/fake_app_store_connect.h"

#include <memory>

#include "base/encoding.h"
#include "fakes/es256.h"

namespace talvoy::fakes {

namespace {

using Json = json::Json;

const std::string kBase = std::string("https://") + kAscHost;

Answer unauthorized() {
    return Answer::error(401,
                         "Provide a properly configured and signed bearer token, and make sure that it "
                         "has not expired. Learn more about Generating Tokens for API Requests "
                         "https://developer.apple.com/go/?id=api-generating-tokens");
}

// The offset is written as a JSON string, since offset_of reads it back as one. Offset 2 becomes
// the base64url form of {"offset":"2"}.
std::string cursor_for(std::size_t offset) {
    return base::base64url_encode("{\"offset\":\"" + std::to_string(offset) + "\"}");
}

// A cursor that cannot be decoded or parsed, or that has no offset, means the first page and not
// an error.
std::size_t offset_of(const std::string& cursor) {
    auto decoded = base::base64url_decode(cursor);
    if (!decoded) return 0;
    auto parsed = json::parse(*decoded);
    if (!parsed || !parsed->contains("offset")) return 0;
    return static_cast<std::size_t>(std::stoul(parsed->at("offset").get<std::string>()));
}

// The request's raw query without its cursor parameter.
std::string query_without_cursor(const std::string& query) {
    std::string out;
    std::size_t start = 0;
    // For "limit=2&cursor=abc&x=1" the result is "limit=2&x=1". The loop may run once with start
    // at the end of the query; that part is empty and skipped, and start then moves past the size
    // and ends the loop.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const auto part = query.substr(start, end - start);
        if (!part.empty() && !part.starts_with("cursor=")) out += (out.empty() ? "" : "&") + part;
        start = end + 1;
    }
    return out;
}

Json relationship_links(const std::string& self, const std::string& name) {
    return {{"links", {{"self", self + "/relationships/" + name}, {"related", self + "/" + name}}}};
}

}  // namespace

Json to_resource(const FakeAppStoreConnect::App& app) {
    const std::string self = kBase + "/v1/apps/" + app.id;
    Json attributes = Json::object();
    attributes["name"] = app.name;
    attributes["bundleId"] = app.bundle_id;
    // An app added without a SKU gets one derived from its id: id 42 gives "SKU42".
    attributes["sku"] = app.sku.empty() ? "SKU" + app.id : app.sku;
    attributes["primaryLocale"] = app.primary_locale;
    attributes["isOrEverWasMadeForKids"] = false;
    attributes["contentRightsDeclaration"] = "DOES_NOT_USE_THIRD_PARTY_CONTENT";
    Json resource = Json::object();
    resource["type"] = "apps";
    resource["id"] = app.id;
    resource["attributes"] = std::move(attributes);
    resource["relationships"] = {{"appStoreVersions", relationship_links(self, "appStoreVersions")}};
    resource["links"] = {{"self", self}};
    return resource;
}

Json to_resource(const FakeAppStoreConnect::Version& version) {
    const std::string self = kBase + "/v1/appStoreVersions/" + version.id;
    Json attributes = Json::object();
    attributes["platform"] = version.platform;
    attributes["versionString"] = version.version_string;
    if (!version.app_store_state.empty()) attributes["appStoreState"] = version.app_store_state;
    if (!version.app_version_state.empty()) attributes["appVersionState"] = version.app_version_state;
    if (!version.copyright.empty()) attributes["copyright"] = version.copyright;
    attributes["releaseType"] = version.release_type;
    attributes["downloadable"] = true;
    attributes["createdDate"] = "2026-01-05T10:00:00.000+00:00";
    Json resource = Json::object();
    resource["type"] = "appStoreVersions";
    resource["id"] = version.id;
    resource["attributes"] = std::move(attributes);
    resource["relationships"] = {
        {"app", {{"data", {{"type", "apps"}, {"id", version.app_id}}}}},
        {"appStoreVersionLocalizations", relationship_links(self, "appStoreVersionLocalizations")}};
    resource["links"] = {{"self", self}};
    return resource;
}

Json to_resource(const FakeAppStoreConnect::BundleId& bundle) {
    Json attributes = Json::object();
    // A bundle id added without a name shows its identifier as the name.
    attributes["name"] = bundle.name.empty() ? bundle.identifier : bundle.name;
    attributes["platform"] = bundle.platform;
    attributes["identifier"] = bundle.identifier;
    attributes["seedId"] = bundle.seed_id;
    Json resource = Json::object();
    resource["type"] = "bundleIds";
    resource["id"] = bundle.id;
    resource["attributes"] = std::move(attributes);
    resource["links"] = {{"self", kBase + "/v1/bundleIds/" + bundle.id}};
    return resource;
}

FakeAppStoreConnect::FakeAppStoreConnect(const TestAuthority& authority, std::vector<std::string> extra_hosts)
    : server_(authority, [&] {
          // The list is completed inside the initializer because server_ needs all its hosts when
          // it is constructed. The fake's own hosts go in front of the extra ones.
          extra_hosts.insert(extra_hosts.begin(), {kAscHost, kAscPartHost, kAscImageHost});
          return extra_hosts;
      }()) {
    // Adapts a member function to a route handler with the token check in front. This local name
    // hides the member function guarded, which wraps a ready Handler; that is why the builds route
    // below has to name the class to reach it.
    auto guarded = [this](Answer (FakeAppStoreConnect::*handler)(const RecordedRequest&)) {
        return [this, handler](const RecordedRequest& request) {
            // check_token has released the mutex by the time it returns, so the handler can lock
            // it again.
            if (auto refused = check_token(request)) return *refused;
            return (this->*handler)(request);
        };
    };
    server_.route("GET", "/v1/apps", guarded(&FakeAppStoreConnect::list_apps), kAscHost);
    // The star becomes the request's first capture, which list_versions reads as the app id.
    server_.route("GET", "/v1/apps/*/appStoreVersions", guarded(&FakeAppStoreConnect::list_versions), kAscHost);
    server_.route("POST", "/v1/appStoreVersions", guarded(&FakeAppStoreConnect::create_version), kAscHost);
    server_.route("GET", "/v1/bundleIds", guarded(&FakeAppStoreConnect::list_bundle_ids), kAscHost);
    server_.route("GET", "/v1/reviewSubmissions", guarded(&FakeAppStoreConnect::list_review_submissions), kAscHost);
    // No upload of the fake becomes a processed build: the list of builds is empty, as Apple's is
    // while an upload is still processing.
    const auto no_builds = [this](const RecordedRequest& request) { return page(request, {}); };
    server_.route("GET", "/v1/builds", FakeAppStoreConnect::guarded(no_builds), kAscHost);
    add_listing_routes();
}

// The handler is moved into the closure, so the route owns it and nothing has to outlive the
// constructor's locals.
Handler FakeAppStoreConnect::guarded(Handler handler) {
    return [this, handler = std::move(handler)](const RecordedRequest& request) {
        if (auto refused = check_token(request)) return *refused;
        return handler(request);
    };
}

// The first trusted key turns token checking on for the guarded routes. Trusting the same id again
// replaces its key.
void FakeAppStoreConnect::trust_key(const std::string& key_id, const std::string& pem) {
    std::lock_guard lock(mutex_);
    keys_[key_id] = pem;
}

// This is an upper bound on a page: a request's own "limit" can lower it but not raise it, so a
// small size forces clients to follow "next" links.
void FakeAppStoreConnect::set_page_size(std::size_t size) {
    std::lock_guard lock(mutex_);
    page_size_ = size;
}

void FakeAppStoreConnect::add_app(App app) {
    std::lock_guard lock(mutex_);
    apps_.push_back(std::move(app));
}

void FakeAppStoreConnect::add_version(Version version) {
    std::lock_guard lock(mutex_);
    versions_.push_back(std::move(version));
}

void FakeAppStoreConnect::add_bundle_id(BundleId bundle) {
    std::lock_guard lock(mutex_);
    bundle_ids_.push_back(std::move(bundle));
}

std::vector<FakeAppStoreConnect::Version> FakeAppStoreConnect::versions() const {
    std::lock_guard lock(mutex_);
    return versions_;
}

std::vector<FakeAppStoreConnect::Token> FakeAppStoreConnect::tokens() const {
    std::lock_guard lock(mutex_);
    return tokens_;
}

// No value means the request may go on; an Answer is the refusal to send back.
std::optional<Answer> FakeAppStoreConnect::check_token(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    // With no trusted keys, requests pass unchecked and tokens() stays empty, even if they carry a
    // token.
    if (keys_.empty()) return std::nullopt;
    const std::string authorization = request.header("Authorization");
    if (!authorization.starts_with("Bearer ")) return unauthorized();
    // The lookup runs inside verify_es256_jwt while the mutex is held, so it reads keys_ directly
    // and must not lock. An unknown key id gives no key, which ends in a 401.
    auto verified = verify_es256_jwt(authorization.substr(7), [this](const std::string& kid) {
        const auto key = keys_.find(kid);
        return key == keys_.end() ? std::nullopt : std::optional<std::string>(key->second);
    });
    if (!verified || verified->claims.value("aud", "") != "appstoreconnect-v1") return unauthorized();
    // Reached only after the signature and the audience have been accepted, so refused tokens do
    // not show in tokens().
    tokens_.push_back(Token{std::move(verified->header), std::move(verified->claims)});
    return std::nullopt;
}

Answer FakeAppStoreConnect::page(const RecordedRequest& request, const std::vector<Json>& items) {
    // With a page size of 2, limit=200 still gives 2 items, while limit=1 gives 1.
    std::size_t limit = page_size_;
    if (const auto asked = request.param("limit"); !asked.empty()) {
        const auto value = std::stoul(asked);
        if (value < 1 || value > 200)
            return Answer::error(400, "The parameter 'limit' can not be greater than 200");
        limit = std::min<std::size_t>(limit, value);
    }
    const std::size_t offset = offset_of(request.param("cursor"));
    // With 5 items and a limit of 2, the first page ends at 2 and links to offset 2. The page at
    // offset 4 ends at min(5, 6) = 5, holds one item and has no "next".
    const std::size_t end = std::min(items.size(), offset + limit);
    Json data = Json::array();
    // The start is clamped too, so a cursor past the end gives an empty page.
    for (std::size_t i = std::min(offset, items.size()); i < end; ++i) data.push_back(items[i]);
    const std::string self = kBase + request.path + (request.query.empty() ? "" : "?" + request.query);
    Json links = Json::object();
    links["self"] = self;
    // The link is present only while items remain, and its absence tells a client to stop. The old
    // cursor is dropped so that the link carries just the new one, while the filters and limit are
    // kept.
    if (end < items.size()) {
        const auto rest = query_without_cursor(request.query);
        links["next"] = kBase + request.path + "?" + (rest.empty() ? "" : rest + "&") + "cursor=" + cursor_for(end);
    }
    Json body = Json::object();
    body["data"] = std::move(data);
    body["links"] = std::move(links);
    // The total counts the items after filtering, over all pages, not those on this page.
    body["meta"] = {{"paging", {{"total", items.size()}, {"limit", limit}}}};
    return Answer::json(200, body);
}

Answer FakeAppStoreConnect::list_apps(const RecordedRequest& request) {
    std::vector<Json> items;
    {
        // The lock covers only the copying of records into JSON; page then works on that local
        // list.
        std::lock_guard lock(mutex_);
        const std::string fields = request.param("fields[apps]");
        for (const auto& app : apps_) {
            Json resource = to_resource(app);
            if (!fields.empty()) {
                Json kept = Json::object();
                // Commas around both the list and the key make this a match of whole names:
                // "names" becomes ",names,", which does not contain ",name,". Names that match no
                // attribute are ignored, and a field list also drops the relationships.
                for (const auto& [key, value] : resource["attributes"].items())
                    if (("," + fields + ",").find("," + key + ",") != std::string::npos) kept[key] = value;
                resource["attributes"] = std::move(kept);
                resource.erase("relationships");
            }
            items.push_back(std::move(resource));
        }
    }
    return page(request, items);
}

Answer FakeAppStoreConnect::list_versions(const RecordedRequest& request) {
    const std::string& app_id = request.captures.at(0);
    const std::string platform = request.param("filter[platform]");
    std::vector<Json> items;
    {
        std::lock_guard lock(mutex_);
        // Separates an unknown app, which gets a 404, from a known app without matching versions,
        // which gets an empty page.
        const bool known = std::any_of(apps_.begin(), apps_.end(), [&](const App& a) { return a.id == app_id; });
        if (!known) {
            return Answer::error(404, "There is no resource of type 'apps' with id '" + app_id + "'");
        }
        for (const auto& version : versions_)
            if (version.app_id == app_id && (platform.empty() || version.platform == platform))
                items.push_back(to_resource(version));
    }
    return page(request, items);
}

Answer FakeAppStoreConnect::create_version(const RecordedRequest& request) {
    const Json body = request.json();
    // Each level is tested for being an object and holding the key before it is indexed, because
    // the body comes from the client and may have any shape. A null pointer stands for a body
    // without "data".
    const Json* data = body.is_object() && body.contains("data") ? &body["data"] : nullptr;
    if (data == nullptr || !data->is_object() || data->value("type", "") != "appStoreVersions" ||
        !data->contains("attributes") || !data->contains("relationships"))
        return Answer::error(422, "The request entity is not valid");
    const Json& attributes = (*data)["attributes"];
    // Stays empty when the app relationship is missing or incomplete, and the lookup below then
    // fails with a 404 like that for an unknown id.
    std::string app_id;
    if (const auto& rel = (*data)["relationships"]; rel.is_object() && rel.contains("app") &&
                                                   rel["app"].is_object() && rel["app"].contains("data"))
        app_id = rel["app"]["data"].value("id", "");
    const std::string version_string = attributes.value("versionString", "");
    if (version_string.empty() || attributes.value("platform", "").empty())
        return Answer::error(409, "You must provide a value for the attribute 'versionString' with this request");

    // Held from the app lookup through to the insertion, so two requests at once cannot both find
    // the way free and create the same version.
    std::lock_guard lock(mutex_);
    if (std::none_of(apps_.begin(), apps_.end(), [&](const App& a) { return a.id == app_id; }))
        return Answer::error(404, "There is no resource of type 'apps' with id '" + app_id + "'");
    for (const auto& version : versions_) {
        // Only versions of the same app and platform stand in the way; one for another platform
        // does not block this one.
        if (version.app_id != app_id || version.platform != attributes.value("platform", "")) continue;
        // The same version string is refused whatever state the existing version is in.
        if (version.version_string == version_string)
            return Answer::error(409, "You cannot create a new version of the App in the current state.");
        // A different version string is refused as well while an earlier version is open: 1.0 in
        // PREPARE_FOR_SUBMISSION blocks 1.1, but 1.0 in a state not named here does not.
        if (version.app_store_state == "PREPARE_FOR_SUBMISSION" || version.app_store_state == "WAITING_FOR_REVIEW" ||
            version.app_store_state == "IN_REVIEW")
            return Answer::error(409, "You cannot create a new version of the App in the current state.");
    }
    Version created;
    created.id = "fake-version-" + std::to_string(next_id_++);
    created.app_id = app_id;
    created.version_string = version_string;
    created.platform = attributes.value("platform", "IOS");
    // The new version starts in one of the blocking states, so a second create for the same app
    // and platform gets a 409.
    created.app_store_state = "PREPARE_FOR_SUBMISSION";
    created.app_version_state = "PREPARE_FOR_SUBMISSION";
    created.copyright = attributes.value("copyright", "");
    created.release_type = attributes.value("releaseType", "MANUAL");
    // Stored as a copy, because created is still needed to build the answer.
    versions_.push_back(created);
    Json answer = Json::object();
    answer["data"] = to_resource(created);
    answer["links"] = {{"self", kBase + "/v1/appStoreVersions/" + created.id}};
    return Answer::json(201, answer);
}

Answer FakeAppStoreConnect::list_bundle_ids(const RecordedRequest& request) {
    // No filter lists every bundle id. A filter of com.example.app also returns
    // com.example.app.widget, so a client that wants one identifier has to compare the results
    // itself.
    const std::string wanted = request.param("filter[identifier]");
    std::vector<Json> items;
    {
        std::lock_guard lock(mutex_);
        // Apple's identifier filter is not an exact match: it also lists longer identifiers.
        for (const auto& bundle : bundle_ids_)
            if (wanted.empty() || bundle.identifier.starts_with(wanted)) items.push_back(to_resource(bundle));
    }
    return page(request, items);
}

// Apple lists review submissions only for one app (filter[app] is required); the fake holds
// none, as for an app that was never sent to review (tests script one when they need it).
Answer FakeAppStoreConnect::list_review_submissions(const RecordedRequest& request) {
    // Only the presence of the filter is checked. Its value is not compared with the known apps,
    // so an unknown app id gets an empty page rather than a 404.
    if (request.param("filter[app]").empty())
        return Answer::error(400, "The parameter 'filter[app]' is required.");
    return page(request, {});
}

}  // namespace talvoy::fakes
