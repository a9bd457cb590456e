/*
 * Turns the texts of one locale into App Store Connect requests. The texts live on two resources:
 * name and subtitle on an app info localization, the others on a version localization.
 * patch_metadata looks up the first, creates or patches it, and then hands over to
 * patch_version_metadata. That last step takes the version localization id from the entry, so for
 * a new locale the caller must run ensure_version_localization first and store its result there.
 */
#include "asc/listing_writes.h"

#include <algorithm>

#include "asc/apps.h"
#include "asc/guards.h"
#include "asc/listing_rules.h"

namespace talvoy::asc {

namespace {

using json::Json;

// Gives an empty object for a resource of any other shape, so callers can look up keys without
// testing the shape themselves.
Json attributes_of(const Json& resource) {
    return resource.is_object() && resource.contains("attributes") && resource["attributes"].is_object()
               ? resource["attributes"]
               : Json::object();
}

// The comparison is exact, so "DE-de" does not match "de-DE". A locale that is missing or not a
// string is no match.
bool has_locale(const Json& resource, std::string_view locale) {
    const Json attributes = attributes_of(resource);
    const auto found = attributes.find("locale");
    return found != attributes.end() && found->is_string() && found->get_ref<const std::string&>() == locale;
}

// Makes READY_FOR_SALE read "ready for sale" inside a sentence. The lambda takes unsigned char
// because std::tolower is undefined for the negative values a plain char can hold.
std::string spoken_state(std::string state) {
    std::replace(state.begin(), state.end(), '_', ' ');
    std::transform(state.begin(), state.end(), state.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return state;
}

// Builds a JSON:API to-one relationship, such as {"data":{"type":"appInfos","id":"ai-1"}}.
Json linkage(const char* type, const std::string& id) { return {{"data", {{"type", type}, {"id", id}}}}; }

// An empty marketing URL goes out as null and empty notes are left out, while the other texts are
// sent as they stand, even when empty. Name and subtitle are missing because they belong to the
// app info localization.
Json create_version_localization_body(std::string_view version_id, const ListingLocale& listing) {
    Json attributes = Json::object();
    attributes["locale"] = listing.locale;
    attributes["description"] = listing.description;
    attributes["keywords"] = listing.keywords;
    attributes["marketingUrl"] = listing.marketing_url.empty() ? Json(nullptr) : Json(listing.marketing_url);
    attributes["promotionalText"] = listing.promotional_text;
    attributes["supportUrl"] = listing.support_url;
    if (!listing.whats_new.empty()) attributes["whatsNew"] = listing.whats_new;
    Json data = Json::object();
    data["type"] = "appStoreVersionLocalizations";
    data["attributes"] = std::move(attributes);
    data["relationships"] = {{"appStoreVersion", linkage("appStoreVersions", std::string(version_id))}};
    return {{"data", std::move(data)}};
}

}  // namespace

Result<void> require_editable_version(const AscClient& client, std::string_view version_id) {
    // The path is built first, so an id that id_path refuses ends the call before a request is
    // sent.
    TALVOY_TRY(const auto path, id_path("/v1/appStoreVersions/", version_id));
    TALVOY_TRY(const Json answer, client.json("GET", path));
    // An answer that is not an object is treated as one without attributes, so it ends as a
    // version without a state and passes.
    const Json attributes = answer.is_object() ? attributes_of(answer.value("data", Json())) : Json::object();
    // appStoreState decides whenever it is filled: READY_FOR_SALE is refused even if
    // appVersionState says PREPARE_FOR_SUBMISSION. The second key is read only when the first is
    // empty.
    std::string state = text(attributes, "appStoreState");
    if (state.empty()) state = text(attributes, "appVersionState");
    if (state.empty() || is_editable_state(state)) return {};
    return fail("This version is " + spoken_state(state) +
                " in App Store Connect, so Apple will not let its screenshots or texts change. Withdraw the "
                "submission, or add a new version, then publish again.");
}

Result<std::optional<std::string>> find_version_localization(const AscClient& client, std::string_view version_id,
                                                             std::string_view locale) {
    TALVOY_TRY(const auto path, id_path("/v1/appStoreVersions/", version_id, "/appStoreVersionLocalizations?limit=200"));
    TALVOY_TRY(const auto resources, client.all(path));
    for (const Json& resource : resources)
        if (has_locale(resource, locale)) return std::optional<std::string>(text(resource, "id"));
    // Not finding the locale is a success holding nullopt, which callers can tell from a failed
    // request.
    return std::optional<std::string>();
}

Result<AppInfoLookup> find_app_info_localization(const AscClient& client, std::string_view app_id,
                                                 std::string_view locale) {
    TALVOY_TRY(const auto path, id_path("/v1/apps/", app_id, "/appInfos?limit=200"));
    TALVOY_TRY(const auto infos, client.all(path));
    // The first App Info is the fallback returned at the end, so its id must be there before the
    // search begins.
    if (infos.empty() || text(infos.front(), "id").empty())
        return fail("App Store Connect did not return an editable App Info resource");
    // Costs one more look-up for each App Info until the locale turns up. If the second one holds
    // it, the call has made three: the list, then the localizations of both.
    for (const Json& info : infos) {
        const std::string info_id = text(info, "id");
        TALVOY_TRY(const auto localizations_path,
                   id_path("/v1/appInfos/", info_id, "/appInfoLocalizations?limit=200"));
        TALVOY_TRY(const auto localizations, client.all(localizations_path));
        for (const Json& localization : localizations)
            if (has_locale(localization, locale)) return AppInfoLookup{info_id, text(localization, "id")};
    }
    return AppInfoLookup{text(infos.front(), "id"), std::nullopt};
}

// Goes from cheapest to dearest: a known id needs no request, then comes the search, then the
// POST. Searching first avoids a second localization for a locale that already has one.
Result<std::string> ensure_version_localization(const AscClient& client, std::string_view version_id,
                                                const PublishLocaleInput& entry) {
    if (entry.version_localization_id) return *entry.version_localization_id;
    TALVOY_TRY(const auto found, find_version_localization(client, version_id, entry.listing.locale));
    if (found) return *found;
    TALVOY_TRY(const Json answer, client.json("POST", "/v1/appStoreVersionLocalizations",
                                              create_version_localization_body(version_id, entry.listing)));
    const std::string id = answer.is_object() ? text(answer.value("data", Json()), "id") : "";
    // An accepted POST without an id still fails here, since the version patch could not address
    // the localization.
    if (id.empty()) return fail("App Store Connect did not return the new localization ID");
    return id;
}

Result<void> patch_metadata(const AscClient& client, std::string_view app_id, const PublishLocaleInput& entry,
                            const std::optional<ListingLocale>& previous) {
    const ListingLocale& next = entry.listing;
    // The look-up runs even when the entry brings its own localization id, so an app without an
    // App Info fails at this point either way.
    TALVOY_TRY(const auto lookup, find_app_info_localization(client, app_id, next.locale));
    if (!entry.app_info_localization_id && !lookup.localization_id) {
        // This id travels in the body and not through id_path, so it is checked here.
        TALVOY_CHECK(require_id(lookup.app_info_id));
        Json data = Json::object();
        data["type"] = "appInfoLocalizations";
        // Both texts are sent whatever `previous` holds, because the new localization has nothing
        // to keep.
        data["attributes"] = {{"locale", next.locale}, {"name", next.name}, {"subtitle", next.subtitle}};
        data["relationships"] = {{"appInfo", linkage("appInfos", lookup.app_info_id)}};
        TALVOY_CHECK(client.json("POST", "/v1/appInfoLocalizations", Json{{"data", std::move(data)}}));
    } else {
        // The entry's id wins over the one found. The final "" is never used, since this branch is
        // entered only when one of the two ids is set.
        const std::string target = entry.app_info_localization_id.value_or(lookup.localization_id.value_or(""));
        Json attributes = Json::object();
        if (!previous || previous->name != next.name) attributes["name"] = next.name;
        if (!previous || previous->subtitle != next.subtitle) attributes["subtitle"] = next.subtitle;
        // With name and subtitle unchanged there is no request, and the target id is not checked
        // either.
        if (!attributes.empty()) {
            TALVOY_TRY(const auto path, id_path("/v1/appInfoLocalizations/", target));
            Json data = {{"type", "appInfoLocalizations"}, {"id", target}, {"attributes", std::move(attributes)}};
            TALVOY_CHECK(client.json("PATCH", path, Json{{"data", std::move(data)}}));
        }
    }
    // Runs after either branch. If it fails, the name and subtitle sent above stay written.
    return patch_version_metadata(client, entry, previous);
}

Result<void> patch_version_metadata(const AscClient& client, const PublishLocaleInput& entry,
                                    const std::optional<ListingLocale>& previous) {
    Json attributes = version_metadata_attributes(previous, entry.listing);
    // Comes before the id check on purpose of order: an entry without a version localization id is
    // an error only when there is something to send.
    if (attributes.empty()) return {};
    if (!entry.version_localization_id) return fail("Missing App Store version localization ID");
    const std::string& id = *entry.version_localization_id;
    TALVOY_TRY(const auto path, id_path("/v1/appStoreVersionLocalizations/", id));
    // JSON:API wants the id of an updated resource in the body as well as in the path.
    Json data = {{"type", "appStoreVersionLocalizations"}, {"id", id}, {"attributes", std::move(attributes)}};
    TALVOY_CHECK(client.json("PATCH", path, Json{{"data", std::move(data)}}));
    return {};
}

}  // namespace talvoy::asc
